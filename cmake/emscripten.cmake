# The page's build: Debian's emscripten toolchain, with what every program
# of this build needs. C++ exceptions are caught (the readers' failures are
# exceptions), memory grows up to the 4 GiB a 32-bit address space holds,
# and em++ runs with Debian's Node modules in reach, which its link step
# needs (acorn) where the `node` first on the path is not Debian's.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB")
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
