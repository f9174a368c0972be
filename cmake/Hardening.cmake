# The hardening Debian's dpkg-buildflags gives by default, for Release builds (the package
# is one): optimisation at -O2, fortified C library calls, stack protection, position-
# independent executables, read-only relocations bound at start-up, and format checks.
#
# A flag is added only when the caller's own CMAKE_CXX_FLAGS or CMAKE_EXE_LINKER_FLAGS (set
# from CXXFLAGS and LDFLAGS on the first configure) say nothing about it, so that a packager's
# choice, -D_FORTIFY_SOURCE=3 or -fno-stack-protector for instance, always stands.
# QUAZZLE_HARDENING=OFF leaves them all out.
if(NOT QUAZZLE_HARDENING)
    return()
endif()

set(quazzle_release "$<CONFIG:Release>")
set(quazzle_release_program "$<AND:$<CONFIG:Release>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>")

# Each flag, then the pattern that shows the caller has chosen for that flag already.
set(quazzle_hardening_compile_flags
    "-O2" "(^| )-O"
    "-D_FORTIFY_SOURCE=2" "_FORTIFY_SOURCE"
    "-fstack-protector-strong" "-f(no-)?stack-protector"
    "-fstack-clash-protection" "stack-clash-protection"
    "-fPIE" "-f(no-)?(pie|PIE|pic|PIC)"
    "-Wformat" "-W(no-)?format(=| |$)"
    "-Werror=format-security" "format-security"
)
set(quazzle_hardening_link_flags
    "-pie" "(^| )-(no-)?pie|-static"
    "-Wl,-z,relro" "relro"
    "-Wl,-z,now" "-z,? *(now|lazy)"
)

while(quazzle_hardening_compile_flags)
    list(POP_FRONT quazzle_hardening_compile_flags flag pattern)
    if(NOT " ${CMAKE_CXX_FLAGS}" MATCHES "${pattern}")
        add_compile_options("$<${quazzle_release}:${flag}>")
    endif()
endwhile()
while(quazzle_hardening_link_flags)
    list(POP_FRONT quazzle_hardening_link_flags flag pattern)
    if(NOT " ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "${pattern}")
        add_link_options("$<${quazzle_release_program}:${flag}>")
    endif()
endwhile()
