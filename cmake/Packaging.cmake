# The Debian package, built with `cpack -G DEB` from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quazzle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quazzle developers")
set(CPACK_PACKAGE_CONTACT ${QUAZZLE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline private chat that answers from a datafile you teach")
set(CPACK_PACKAGE_DESCRIPTION
    "Quazzle imitates a private chat on an IRC channel, entirely offline.
Every line you type is split into words, each word is looked up in a
plain text datafile of answers and keywords, and the answer with the most
matching keywords is written back. The /new command teaches it new answers.

Two programs: quazzle draws a full-screen chat on an 80x25 colour terminal
with curses; quazzle-portable uses only standard input and output and can
be driven from a pipe. An example datafile and banner are included.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# An amusement, but installed as an ordinary program (/usr/bin, manual section 1) rather than
# in /usr/games, where the games section's programs go.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# dpkg-shlibdeps works out the exact libraries the packaged programs link (the C and C++
# runtimes, and the curses runtime for quazzle); without it, name them here.
find_program(QUAZZLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUAZZLE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(quazzle_depends "libc6")
    if(NOT QUAZZLE_STATIC_CXX_RUNTIME)
        string(APPEND quazzle_depends ", libstdc++6, libgcc-s1")
    endif()
    if(TARGET quazzle)
        string(APPEND quazzle_depends ", libncursesw6, libtinfo6")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS ${quazzle_depends})
endif()

include(CPack)
