# What both Windows targets share: the cross compilers of Debian's mingw-w64
# (the -posix thread variants, for std::thread), programs linked with their
# C and C++ run-times and threads library inside them, and Wine to run the
# tests. Included by mingw-w64-i686.cmake and mingw-w64-x86_64.cmake, which
# set NUVREL_MINGW_TRIPLE and NUVREL_WINE first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${NUVREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUVREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NUVREL_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${NUVREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC for Windows does not realign the stack for 32- and 64-byte vectors
# (the Windows unwinder cannot describe it), yet spills them with aligned
# moves, which fault on the 16-byte stack. The assembler writes every
# aligned vector move as the unaligned one, which is as fast on aligned data
# and cannot fault.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# No DLL beside the programs: the run-times and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under Wine, in a prefix of its own inside the build folder, quiet.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh ${NUVREL_WINE}
    ${CMAKE_BINARY_DIR}/wineprefix)
