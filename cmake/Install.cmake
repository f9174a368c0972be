# Install rules: both programs, the manual pages, the example files and the README.
# Included at the end of the top-level CMakeLists.txt, so that every program target exists.
include(GNUInstallDirs)

install(TARGETS quazzle-portable RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quazzle)
    install(TARGETS quazzle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# One manual page serves both programs: the version is filled in, and quazzle-portable(1)
# is a symbolic link to quazzle(1).
set(QUAZZLE_MANUAL_DIR ${PROJECT_BINARY_DIR}/man)
configure_file(${PROJECT_SOURCE_DIR}/man/quazzle.1 ${QUAZZLE_MANUAL_DIR}/quazzle.1 @ONLY)
file(CREATE_LINK quazzle.1 ${QUAZZLE_MANUAL_DIR}/quazzle-portable.1 SYMBOLIC)
install(FILES ${QUAZZLE_MANUAL_DIR}/quazzle.1 ${QUAZZLE_MANUAL_DIR}/quazzle-portable.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/examples/quazzle.dat ${PROJECT_SOURCE_DIR}/examples/quazzle.ban
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
if(EXISTS ${PROJECT_SOURCE_DIR}/README.md)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
