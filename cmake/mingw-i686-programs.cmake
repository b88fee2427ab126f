# Cross-compiles the programs users run, Vectrim.exe and vectrim-check.exe,
# for 32-bit Windows from XP SP3 on. Each runs one thread, so they are built
# with the -win32 compilers, whose static runtime calls Win32 directly: the
# thread library of the -posix compilers (libwinpthread), linked statically,
# imports GetTickCount64, which Windows XP lacks, and XP's loader refuses a
# program that imports it. The -win32 runtime of newer compilers refers to
# GetThreadId (Vista) instead, which framework/ThreadIdBeforeVista.cpp stands
# in for. Everything else (GoogleTest needs std::mutex) keeps the -posix
# compilers of mingw-i686.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)

set(CMAKE_C_COMPILER   i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
