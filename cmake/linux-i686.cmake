# Toolchain for 32-bit Linux programs of the same sources, with Debian's
# multilib gcc (-m32): 32-bit size_t, 2 GiB of address space and the 32-bit
# kernels, as the 32-bit Windows programs have them, but runnable here.
# cmake --preset i686 (build-i686/). The tests run natively where the kernel
# runs 32-bit programs, and otherwise under qemu-i386-static (user-mode
# emulation, no kernel support needed): NUVREL_I686_EMULATOR says which,
# empty for natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
# The 64-bit libraries in /usr/lib/x86_64-linux-gnu are never taken.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)

# The 32-bit loader itself is a 32-bit program: where it starts, so do ours.
execute_process(COMMAND /lib/ld-linux.so.2 --version
                RESULT_VARIABLE nuvrel_i686_native OUTPUT_QUIET ERROR_QUIET)
if(nuvrel_i686_native EQUAL 0)
  set(NUVREL_I686_EMULATOR "" CACHE STRING "What runs the 32-bit programs (empty: the kernel)")
else()
  find_program(NUVREL_QEMU_I386 qemu-i386-static REQUIRED)
  set(NUVREL_I686_EMULATOR ${NUVREL_QEMU_I386} CACHE STRING "What runs the 32-bit programs (empty: the kernel)")
endif()
if(NUVREL_I686_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NUVREL_I686_EMULATOR})
endif()
