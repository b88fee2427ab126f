#include "ThreadIdBeforeVista.h"

namespace {

// What NtQueryInformationThread fills for its information class 0
// (ThreadBasicInformation): the exit status, the thread's environment block
// and its client id (process and thread), then affinity and priorities.
struct ThreadBasicInformation {
    LONG exitStatus;
    PVOID environmentBlock;
    HANDLE uniqueProcess;
    HANDLE uniqueThread;
    ULONG_PTR affinityMask;
    LONG priority;
    LONG basePriority;
};

constexpr int THREAD_BASIC_INFORMATION_CLASS = 0;

using NtQueryInformationThreadFn = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
using GetThreadIdFn = DWORD(WINAPI*)(HANDLE);

// A function of a module the process has loaded, or null.
template <typename Fn>
Fn SystemFunction(const wchar_t* module, const char* name) {
    const HMODULE handle = GetModuleHandleW(module);
    const FARPROC found = handle ? GetProcAddress(handle, name) : nullptr;
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

DWORD ThreadIdFromClientId(HANDLE thread) {
    const auto query = SystemFunction<NtQueryInformationThreadFn>(L"ntdll.dll", "NtQueryInformationThread");
    ThreadBasicInformation info{};
    // A negative NTSTATUS is an error.
    if (!query || query(thread, THREAD_BASIC_INFORMATION_CLASS, &info, sizeof info, nullptr) < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(info.uniqueThread));
}

DWORD WINAPI ThreadIdOfHandle(HANDLE thread) {
    // Looked up on every call: the runtime asks only when it joins or compares
    // threads, which these one-thread programs never do, and a function-local
    // static would take the runtime's own locks.
    const auto system = SystemFunction<GetThreadIdFn>(L"kernel32.dll", "GetThreadId");
    return system ? system(thread) : ThreadIdFromClientId(thread);
}

// The runtime calls GetThreadId through the import pointer the linker would
// otherwise take from kernel32's import library; defined here, it points at
// ThreadIdOfHandle and kernel32's GetThreadId is never imported. The name is
// the i686 one (stdcall, four bytes of arguments).
extern "C" {
DWORD(WINAPI* vectrimGetThreadIdImport)(HANDLE) __asm__("__imp__GetThreadId@4") = ThreadIdOfHandle;
}
