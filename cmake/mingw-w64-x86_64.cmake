# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads,
# so std::thread works):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVELLUMARK_GUI=OFF
# Programs are linked statically, so they need no MinGW runtime DLLs beside
# them. Where Wine is installed, ctest runs the test programs through it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vm_mingw x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_vm_mingw}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_vm_mingw}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_vm_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_vm_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VELLUMARK_WINE NAMES wine)
if(VELLUMARK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELLUMARK_WINE})
endif()
