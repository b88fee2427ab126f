// The delay of every call and the message dispatch of the move calls.
#include "SimCallPacing.h"

#include <windows.h>

#include <string>

namespace vsim {

namespace {

// user32 is loaded only when a call dispatches, so that the DLL itself imports
// nothing beyond KERNEL32 and the C run-time library.
struct User32 {
    decltype(&PeekMessageA) peek = nullptr;
    decltype(&TranslateMessage) translate = nullptr;
    decltype(&DispatchMessageA) dispatch = nullptr;
    decltype(&PostQuitMessage) postQuit = nullptr;
    decltype(&MsgWaitForMultipleObjects) wait = nullptr;
    decltype(&GetCursor) getCursor = nullptr;
    decltype(&LoadCursorA) loadCursor = nullptr;

    bool Load() {
        if (peek != nullptr) return true;
        HMODULE module = LoadLibraryA("user32.dll");
        if (module == nullptr) return false;
        decltype(peek) foundPeek = nullptr;
        const bool all = Find(module, "GetCursor", getCursor) && Find(module, "LoadCursorA", loadCursor) &&
                         Find(module, "TranslateMessage", translate) && Find(module, "DispatchMessageA", dispatch) &&
                         Find(module, "PostQuitMessage", postQuit) &&
                         Find(module, "MsgWaitForMultipleObjects", wait) && Find(module, "PeekMessageA", foundPeek);
        if (all) peek = foundPeek;  // set last: it marks the set as loaded
        return all;
    }

    template <typename Fn>
    static bool Find(HMODULE module, const char* name, Fn& fn) {
        fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return fn != nullptr;
    }

    const char* CursorName() const {
        HCURSOR cursor = getCursor();
        if (cursor == nullptr) return "none";
        if (cursor == loadCursor(nullptr, IDC_WAIT)) return "wait";
        if (cursor == loadCursor(nullptr, IDC_ARROW)) return "arrow";
        if (cursor == loadCursor(nullptr, IDC_IBEAM)) return "ibeam";
        return "other";
    }
};

User32 s_user32;

bool IsMouseMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// Takes, translates and dispatches every message of the thread, as a message
// loop does, until ms milliseconds have passed. A WM_QUIT is put back and ends
// the dispatching, so that the caller's own loop still sees it.
void Dispatch(SimHost& host, const char* op, uint32_t ms) {
    if (!s_user32.Load()) {
        host.Log(std::string(op) + ": cannot load user32.dll to dispatch messages");
        return;
    }
    const DWORD start = GetTickCount();
    unsigned messages = 0;
    unsigned mouse = 0;
    for (bool quit = false; !quit;) {
        MSG msg;
        while (s_user32.peek(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                s_user32.postQuit(static_cast<int>(msg.wParam));
                quit = true;
                break;
            }
            ++messages;
            if (IsMouseMessage(msg.message)) ++mouse;
            s_user32.translate(&msg);
            s_user32.dispatch(&msg);
        }
        const DWORD elapsed = GetTickCount() - start;
        if (quit || elapsed >= ms) break;
        s_user32.wait(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
    host.JournalNote("dispatch " + std::string(op) + " ms=" + std::to_string(ms) + " messages=" +
                     std::to_string(messages) + " mouse=" + std::to_string(mouse) + " cursor=" +
                     s_user32.CursorName());
}

}  // namespace

uint32_t ParseMilliseconds(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    uint32_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        const uint32_t digit = static_cast<uint32_t>(*p - '0');
        if (value > (UINT32_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

void PaceCall(SimHost& host, const char* op, bool moveCall, const CallPacing& pacing) {
    if (pacing.delayMs != 0) Sleep(pacing.delayMs);
    if (moveCall && pacing.dispatchMs != 0) Dispatch(host, op, pacing.dispatchMs);
}

}  // namespace vsim
