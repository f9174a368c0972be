# Install rules: both programs, the manual pages, the example files, the README, and the
# copyright, changelog and lintian overrides a Debian package carries.
# Included at the end of the top-level CMakeLists.txt, so that every program target exists.
include(GNUInstallDirs)

install(TARGETS quazzle-portable RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quazzle)
    install(TARGETS quazzle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# A stripped install (cmake --install --strip, and cpack) also drops the compilers' notes in
# the .comment section, as Debian's dh_strip does.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program $<TARGET_FILE_NAME:quazzle-portable> $<$<TARGET_EXISTS:quazzle>:quazzle>)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

set(QUAZZLE_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
set(QUAZZLE_MANUAL_DIR ${PROJECT_BINARY_DIR}/man)

# One manual page serves both programs. The source's title line names no version, so that it
# reads right as it is; the built page names the package's version.
set(quazzle_manual_source ${PROJECT_SOURCE_DIR}/man/quazzle.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quazzle_manual_source})
file(READ ${quazzle_manual_source} quazzle_manual)
string(REGEX REPLACE "^(\\.TH [^\n]* \"Quazzle)\"" "\\1 ${PROJECT_VERSION}\"" quazzle_manual
       "${quazzle_manual}")
file(CONFIGURE OUTPUT ${QUAZZLE_MANUAL_DIR}/quazzle.1 CONTENT "${quazzle_manual}" @ONLY)

# Manual pages and the changelog are installed compressed the way Debian wants them: the
# most compression, and no file name or time stamp in the gzip header.
find_program(QUAZZLE_GZIP gzip REQUIRED)
function(quazzle_gzip source target)
    add_custom_command(OUTPUT ${target}
        COMMAND ${QUAZZLE_GZIP} -9 -n -c ${source} > ${target}
        DEPENDS ${source}
        COMMENT "Compressing ${target}" VERBATIM)
endfunction()

quazzle_gzip(${QUAZZLE_MANUAL_DIR}/quazzle.1 ${QUAZZLE_MANUAL_DIR}/quazzle.1.gz)
quazzle_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${QUAZZLE_PACKAGING_DIR}/changelog.gz)
add_custom_target(quazzle_compressed_documents ALL
    DEPENDS ${QUAZZLE_MANUAL_DIR}/quazzle.1.gz ${QUAZZLE_PACKAGING_DIR}/changelog.gz)
file(CREATE_LINK quazzle.1.gz ${QUAZZLE_MANUAL_DIR}/quazzle-portable.1.gz SYMBOLIC)
install(FILES ${QUAZZLE_MANUAL_DIR}/quazzle.1.gz ${QUAZZLE_MANUAL_DIR}/quazzle-portable.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright file in Debian's machine-readable format, with the licence text of LICENSE.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE quazzle_licence_lines)
list(POP_FRONT quazzle_licence_lines)  # the title line, "MIT License"
set(QUAZZLE_LICENCE_TEXT "")
foreach(line IN LISTS quazzle_licence_lines)
    if(line MATCHES "^Copyright ")
        set(QUAZZLE_COPYRIGHT_HOLDER "${line}")
        continue()
    endif()
    if(line STREQUAL "")
        set(line ".")
    endif()
    string(APPEND QUAZZLE_LICENCE_TEXT "\n ${line}")
endforeach()
string(REGEX REPLACE "^\n \\.\n \\." "" QUAZZLE_LICENCE_TEXT "${QUAZZLE_LICENCE_TEXT}")
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" QUAZZLE_COPYRIGHT_HOLDER
       "${QUAZZLE_COPYRIGHT_HOLDER}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${QUAZZLE_PACKAGING_DIR}/copyright
               @ONLY)

install(FILES ${QUAZZLE_PACKAGING_DIR}/copyright ${QUAZZLE_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quazzle)

install(FILES ${PROJECT_SOURCE_DIR}/examples/quazzle.dat ${PROJECT_SOURCE_DIR}/examples/quazzle.ban
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
if(EXISTS ${PROJECT_SOURCE_DIR}/README.md)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
