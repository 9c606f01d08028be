# Cross-compiles for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686) and runs the
# results under Wine.
#
# The POSIX thread model of the compiler is used (its C++ runtime has the complete thread
# support); the C and C++ runtimes and winpthread are linked statically, so that every binary
# needs only the system's DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TERRAIN_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TERRAIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TERRAIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TERRAIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TERRAIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Floating point in SSE2 registers, as the native build and the hosts' own compiler do it: the x87
# unit would keep intermediates in 80 bits and change results that are meant in single or double
# precision. The hosts call in with a stack aligned to 4 bytes only; functions that need more
# realign it themselves.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine, through a wrapper that keeps the Wine prefix in the build
# directory (see cmake/wine-run.sh.in).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
