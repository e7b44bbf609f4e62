# Toolchain for 64-bit Windows programs (x86_64-w64-mingw32), run under
# Wine's 64-bit loader: cmake -B build-win64 --toolchain cmake/mingw-w64-x86_64.cmake
set(NUVREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NUVREL_WINE wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
