// The id of the thread a handle stands for, on every Windows from XP SP3 on.
//
// GetThreadId is a Windows Vista function. The thread support in the static
// runtime of newer mingw-w64 compilers (GCC 13 and later, win32 thread model)
// refers to it, and a program that imports it does not start on Windows XP:
// the loader refuses it before any of its code runs. The programs link
// ThreadIdBeforeVista.cpp, which stands in for that import.
#pragma once

#include <windows.h>

// GetThreadId where the system has it; on Windows XP the thread's client id,
// as ntdll reports it (ThreadIdFromClientId).
DWORD WINAPI ThreadIdOfHandle(HANDLE thread);

// The thread's id from NtQueryInformationThread, which every Windows NT has;
// 0 with ERROR_INVALID_HANDLE where it does not answer. ThreadIdOfHandle uses
// it on systems without GetThreadId; a test calls it on any system.
DWORD ThreadIdFromClientId(HANDLE thread);
