# Cross-building for 64-bit ARM with Debian's cross compiler and its arm64 libraries
# (multiarch): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake. The programs and
# tests built so run on such a machine, or here under qemu-user, which ctest uses by itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 libraries are in the system's own folders, under their multiarch names, and
# pkg-config finds their .pc files there.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# The programs then run with the arm64 libraries installed by multiarch (libc6:arm64,
# libstdc++6:arm64), found where the arm64 loader looks: the cross compiler's own copies in
# /usr/aarch64-linux-gnu (qemu's -L) hang in fork under qemu 7.2.
find_program(QUAZZLE_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(QUAZZLE_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QUAZZLE_QEMU_AARCH64}")
endif()
