# Toolchain for 32-bit Windows programs (i686-w64-mingw32), the platform the
# tool was designed for, run under Wine's 32-bit loader where the machine
# runs 32-bit programs: cmake -B build-win32 --toolchain cmake/mingw-w64-i686.cmake
set(NUVREL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NUVREL_WINE wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
