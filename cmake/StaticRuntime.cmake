# The C++ runtime (libstdc++ and libgcc) linked into the Release programs. Start-up is the
# whole cost of answering from the small datafiles users have, and with the shared runtime
# most of it is the dynamic loader mapping and binding libstdc++: quazzle-portable answered an
# empty datafile in 2.0x the time of a C hello-world built with the same hardening, and does
# in 1.17x with the runtime linked in (0.58x of the shared build's time; one run, medians of
# 80 pairs on one processor). Only what a program uses is linked: 0.16 MB more stripped for
# quazzle-portable. bench/compare.sh checks the ratio.
#
# A distribution whose policy is to link the shared runtime builds with
# -DQUAZZLE_STATIC_CXX_RUNTIME=OFF; so does a caller whose LDFLAGS already choose.
if(NOT QUAZZLE_STATIC_CXX_RUNTIME OR " ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-static")
    return()
endif()
set(quazzle_release_program "$<AND:$<CONFIG:Release>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>")
add_link_options("$<${quazzle_release_program}:-static-libstdc++>"
    "$<${quazzle_release_program}:-static-libgcc>")
