# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu),
# the programs and tests run under qemu-user (qemu-user):
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# GoogleTest is then built from the sources Debian ships in googletest
# (COSINUS_GTEST_SOURCES below), since the installed libgtest is built for the host.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's C library and loader, where Debian's cross packages put them.
set(COSINUS_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${COSINUS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Highway's headers for the target (the same for every architecture, in /usr/include/hwy),
# where Debian's multiarch libhwy-dev:arm64 is installed, with the arm64 C library that qemu
# then runs (below): the program needs no library of Highway. CMakeLists.txt takes these
# headers alone, not the rest of the host's /usr/include. Without them the build has the
# portable kernel.
if(EXISTS /usr/lib/aarch64-linux-gnu/libhwy.so AND EXISTS /usr/include/hwy/highway.h)
  set(COSINUS_HWY_ENTETES /usr/include/hwy)
endif()

# ctest (and the test discovery of GoogleTest) runs every target program through this.
# Where the multiarch arm64 C library is installed (with libhwy-dev:arm64), the loader
# finds it through the host's /etc/ld.so.cache whatever the prefix: qemu then takes the
# multiarch loader and libraries from / so that one glibc build serves the whole
# process (under the cross sysroot's loader the two builds mix and threads spin).
find_program(COSINUS_QEMU qemu-aarch64 REQUIRED)
if(EXISTS /lib/ld-linux-aarch64.so.1 AND EXISTS /lib/aarch64-linux-gnu/libc.so.6
   AND EXISTS /usr/lib/aarch64-linux-gnu/libstdc++.so.6)
  set(COSINUS_QEMU_RACINE /)
else()
  set(COSINUS_QEMU_RACINE ${COSINUS_SYSROOT})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${COSINUS_QEMU} -L ${COSINUS_QEMU_RACINE})

set(COSINUS_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest sources built with the project")
