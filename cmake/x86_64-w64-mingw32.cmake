# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix),
# the programs and tests run under Wine (wine, wine64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
# The compilers with posix threads, which std::thread needs. GoogleTest is then built
# from the sources Debian ships in googletest (COSINUS_GTEST_SOURCES below), since the
# installed libgtest is built for the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(COSINUS_SYSROOT /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH ${COSINUS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthreads linked into each .exe, which then runs on any
# Windows (and under Wine) without their DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest (and the test discovery of GoogleTest) runs every target program through Wine,
# with a Wine prefix of its own in the build folder (made on its first start) and
# Wine's own messages off. Wine's server should be started before ctest and stopped
# after (`wineserver -p`, `wineboot`, then `wineserver -k`): a test that starts it
# can otherwise leave it holding ctest's pipe open.
find_program(COSINUS_WINE64 wine64 PATHS /usr/lib/wine REQUIRED)
find_program(COSINUS_ENV env REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${COSINUS_ENV} WINEPREFIX=${CMAKE_BINARY_DIR}/wine
  WINEDEBUG=-all ${COSINUS_WINE64})

set(COSINUS_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest sources built with the project")
