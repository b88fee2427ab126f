// winprobe: reads the windows of other programs through Win32 and prints what
// it finds as JSON, one object per line, for the end-to-end tests and the
// walkthrough. It runs in the same Wine prefix and display as the program it
// looks at.
//
//   winprobe COMMAND [ARGS...]   runs one command and exits with its status
//   winprobe serve               reads commands from standard input, one a line,
//                                fields separated by tabs; after each command
//                                it prints "end STATUS" and flushes
//
// Commands (TITLE is a window caption, matched exactly; ms are milliseconds):
//   list [all]                 top-level windows (visible ones unless "all")
//   wait TITLE [ms]            waits until a visible top-level window has TITLE
//   gone TITLE [ms]            waits until no visible top-level window has TITLE
//   dialog                     the main dialog "Vectrim" and all its controls
//   msgbox                     every visible message box: owner, caption, text,
//                              icon and which system icon it shows, buttons
//   press-ok                   posts WM_COMMAND IDOK to every visible message box
//   close                      posts WM_COMMAND IDOK to every visible message box
//                              and IDCANCEL to every other visible dialog
//   settext ID TEXT            sends WM_SETTEXT to control ID of the main dialog
//   clipboard TEXT             puts TEXT on the clipboard, as text; in TEXT
//                              \r, \n, \t and \\ stand for CR, LF, tab and \
//   setpos L T R B             SetWindowPos of the main dialog to that rectangle
//   cover L T R B [R G B]      shows a topmost window of the probe's own over
//                              that screen rectangle, painted in one colour
//                              (magenta, or red, green and blue 0 to 255)
//   uncover                    destroys the window of "cover"
//
// Status: 0 done or found, 1 not found or timed out, 2 usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DrawnPixels.h"

namespace {

constexpr int kMoveButtonId = 1009;
constexpr int kMessageTextId = 0xFFFF;
constexpr int kMessageIconId = 1088;

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string Hex(const void* p) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "\"0x%lx\"", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(p)));
    return buf;
}

std::string RectJson(const RECT& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    return buf;
}

std::string Text(HWND h) {
    // WM_GETTEXT with a timeout, so a hung window cannot stop the probe.
    char buf[1024] = {};
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf),
                             SMTO_ABORTIFHUNG, 2000, &len))
        return std::string();
    return std::string(buf, std::strlen(buf));
}

std::string ClassOf(HWND h) {
    char buf[256] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

struct EnumContext {
    std::vector<HWND>* found;
    bool all;
};

BOOL CALLBACK CollectTopLevel(HWND h, LPARAM lp) {
    auto* c = reinterpret_cast<EnumContext*>(lp);
    if (c->all || IsWindowVisible(h)) c->found->push_back(h);
    return TRUE;
}

std::vector<HWND> TopLevelWindows(bool all) {
    std::vector<HWND> found;
    EnumContext ctx{&found, all};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&ctx));
    return found;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> found;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) found.push_back(c);
    return found;
}

HWND FindVisible(const std::string& title) {
    for (HWND h : TopLevelWindows(false))
        if (Text(h) == title) return h;
    return nullptr;
}

// The main dialog: a dialog-class window captioned "Vectrim" with the Move button.
HWND FindMainDialog() {
    for (HWND h : TopLevelWindows(true))
        if (ClassOf(h) == "#32770" && Text(h) == "Vectrim" && GetDlgItem(h, kMoveButtonId)) return h;
    return nullptr;
}

bool IsMessageBox(HWND h) {
    return ClassOf(h) == "#32770" && GetDlgItem(h, kMessageTextId) != nullptr &&
           GetDlgItem(h, kMoveButtonId) == nullptr;
}

std::vector<HWND> MessageBoxes() {
    std::vector<HWND> found;
    for (HWND h : TopLevelWindows(false))
        if (IsMessageBox(h)) found.push_back(h);
    return found;
}

std::string WindowJson(HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    RECT r{};
    GetWindowRect(h, &r);
    HWND owner = GetWindow(h, GW_OWNER);
    std::string s = "{\"hwnd\":" + Hex(h) + ",\"pid\":" + std::to_string(pid) +
                    ",\"class\":" + JsonString(ClassOf(h)) + ",\"title\":" + JsonString(Text(h)) +
                    ",\"visible\":" + (IsWindowVisible(h) ? "true" : "false") +
                    ",\"enabled\":" + (IsWindowEnabled(h) ? "true" : "false") + ",\"rect\":" + RectJson(r) +
                    ",\"owner\":" + (owner ? Hex(owner) : "null") + "}";
    return s;
}

// Pixels of a screen area.
std::vector<DWORD> ScreenPixels(const RECT& r, int& w, int& h) {
    w = r.right - r.left;
    h = r.bottom - r.top;
    return PixelsDrawnBy(w, h, [&](HDC mem, HDC screen) {
        BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    });
}

// The icon drawn on a solid background, as pixels like ScreenPixels gives.
std::vector<DWORD> IconPixels(HICON icon, int w, int h, COLORREF background) {
    return PixelsDrawnBy(w, h, [&](HDC mem, HDC) {
        RECT all{0, 0, w, h};
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(mem, &all, brush);
        DeleteObject(brush);
        DrawIconEx(mem, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    });
}

// Tells which system icon a message box shows by comparing the pixels on the
// screen with the system icons drawn here; only the icon's opaque pixels count.
std::string IconKind(HWND iconCtl) {
    RECT r{};
    GetWindowRect(iconCtl, &r);
    int w = 0, h = 0;
    std::vector<DWORD> shown = ScreenPixels(r, w, h);
    if (shown.empty()) return "unknown";
    struct Kind { const char* name; LPCSTR id; } kinds[] = {
        {"hand", IDI_HAND}, {"exclamation", IDI_EXCLAMATION},
        {"asterisk", IDI_ASTERISK}, {"question", IDI_QUESTION}};
    std::string best = "unknown";
    double bestScore = 0.0;
    for (const Kind& k : kinds) {
        HICON icon = LoadIconA(nullptr, k.id);
        if (!icon) continue;
        std::vector<DWORD> onBlack = IconPixels(icon, w, h, RGB(0, 0, 0));
        std::vector<DWORD> onWhite = IconPixels(icon, w, h, RGB(255, 255, 255));
        size_t opaque = 0, same = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (onBlack[i] != onWhite[i]) continue;
            ++opaque;
            if (onBlack[i] == shown[i]) ++same;
        }
        double score = opaque ? static_cast<double>(same) / opaque : 0.0;
        if (score > bestScore) {
            bestScore = score;
            best = k.name;
        }
    }
    return bestScore >= 0.9 ? best : "unknown";
}

bool ParseMs(const std::vector<std::string>& a, size_t i, DWORD& ms) {
    ms = 10000;
    if (a.size() > i) ms = static_cast<DWORD>(std::strtoul(a[i].c_str(), nullptr, 10));
    return true;
}

int CmdList(const std::vector<std::string>& a) {
    bool all = a.size() > 1 && a[1] == "all";
    for (HWND h : TopLevelWindows(all)) std::printf("%s\n", WindowJson(h).c_str());
    return 0;
}

int CmdWait(const std::vector<std::string>& a, bool present) {
    if (a.size() < 2) return 2;
    DWORD ms;
    ParseMs(a, 2, ms);
    DWORD start = GetTickCount();
    for (;;) {
        HWND h = FindVisible(a[1]);
        if (present && h) {
            std::printf("%s\n", WindowJson(h).c_str());
            return 0;
        }
        if (!present && !h) return 0;
        if (GetTickCount() - start >= ms) return 1;
        Sleep(50);
    }
}

int CmdDialog() {
    HWND dlg = FindMainDialog();
    if (!dlg) return 1;
    DWORD tid = GetWindowThreadProcessId(dlg, nullptr);
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    bool threadInfo = GetGUIThreadInfo(tid, &gti) != FALSE;
    HWND focus = threadInfo ? gti.hwndFocus : nullptr;
    RECT cr{};
    GetClientRect(dlg, &cr);
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    std::string s = WindowJson(dlg);
    s.pop_back();
    s += ",\"client\":" + RectJson(RECT{origin.x, origin.y, origin.x + cr.right, origin.y + cr.bottom});
    s += ",\"focus\":";
    s += focus ? std::to_string(GetDlgCtrlID(focus)) : "null";
    // Whether the dialog is its thread's active window.
    s += ",\"active\":" + std::string(threadInfo && gti.hwndActive == dlg ? "true" : "false");
    s += ",\"controls\":[";
    bool first = true;
    for (HWND c : Children(dlg)) {
        RECT r{};
        GetWindowRect(c, &r);
        LONG style = GetWindowLongA(c, GWL_STYLE);
        std::string cls = ClassOf(c);
        std::string checked = "null";
        if (_stricmp(cls.c_str(), "Button") == 0) {
            DWORD_PTR state = 0;
            SendMessageTimeoutA(c, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
            checked = state == BST_CHECKED ? "true" : "false";
        }
        DWORD_PTR limit = 0;
        std::string limitJson = "null";
        if (_stricmp(cls.c_str(), "Edit") == 0 &&
            SendMessageTimeoutA(c, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, 2000, &limit))
            limitJson = std::to_string(limit);
        if (!first) s += ",";
        first = false;
        s += "{\"id\":" + std::to_string(static_cast<int>(static_cast<short>(GetDlgCtrlID(c)))) +
             ",\"class\":" + JsonString(cls) + ",\"text\":" + JsonString(Text(c)) +
             ",\"checked\":" + checked + ",\"enabled\":" + (IsWindowEnabled(c) ? "true" : "false") +
             ",\"visible\":" + (IsWindowVisible(c) ? "true" : "false") + ",\"style\":" +
             std::to_string(static_cast<unsigned long>(style)) + ",\"limit\":" + limitJson +
             ",\"rect\":" + RectJson(r) + "}";
    }
    s += "]}";
    std::printf("%s\n", s.c_str());
    return 0;
}

int CmdMsgBox() {
    std::vector<HWND> boxes = MessageBoxes();
    for (HWND box : boxes) {
        std::string s = WindowJson(box);
        s.pop_back();
        HWND owner = GetWindow(box, GW_OWNER);
        s += ",\"owner_title\":" + (owner ? JsonString(Text(owner)) : std::string("null"));
        GUITHREADINFO gti{};
        gti.cbSize = sizeof gti;
        bool active = GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gti) && gti.hwndActive == box;
        s += ",\"active\":" + std::string(active ? "true" : "false");
        s += ",\"text\":" + JsonString(Text(GetDlgItem(box, kMessageTextId)));
        HWND icon = GetDlgItem(box, kMessageIconId);
        bool hasIcon = icon && IsWindowVisible(icon);
        s += ",\"icon\":" + std::string(hasIcon ? "true" : "false");
        s += ",\"icon_kind\":" + (hasIcon ? JsonString(IconKind(icon)) : std::string("null"));
        s += ",\"buttons\":[";
        bool first = true;
        for (HWND c : Children(box)) {
            if (_stricmp(ClassOf(c).c_str(), "Button") != 0 || !IsWindowVisible(c)) continue;
            RECT r{};
            GetWindowRect(c, &r);
            if (!first) s += ",";
            first = false;
            s += "{\"id\":" + std::to_string(GetDlgCtrlID(c)) + ",\"text\":" + JsonString(Text(c)) +
                 ",\"rect\":" + RectJson(r) + "}";
        }
        s += "]}";
        std::printf("%s\n", s.c_str());
    }
    return boxes.empty() ? 1 : 0;
}

int CmdPressOk() {
    std::vector<HWND> boxes = MessageBoxes();
    for (HWND box : boxes) PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return boxes.empty() ? 1 : 0;
}

int CmdClose() {
    std::vector<HWND> dialogs;
    for (HWND h : TopLevelWindows(false))
        if (ClassOf(h) == "#32770") dialogs.push_back(h);
    for (HWND h : dialogs)
        PostMessageA(h, WM_COMMAND, MAKEWPARAM(IsMessageBox(h) ? IDOK : IDCANCEL, BN_CLICKED), 0);
    return dialogs.empty() ? 1 : 0;
}

int CmdSetText(const std::vector<std::string>& a) {
    if (a.size() < 3) return 2;
    HWND dlg = FindMainDialog();
    if (!dlg) return 1;
    HWND c = GetDlgItem(dlg, std::atoi(a[1].c_str()));
    if (!c) return 1;
    DWORD_PTR res = 0;
    if (!SendMessageTimeoutA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a[2].c_str()), SMTO_ABORTIFHUNG,
                             5000, &res))
        return 1;
    std::printf("{\"id\":%s,\"text\":%s}\n", a[1].c_str(), JsonString(Text(c)).c_str());
    return 0;
}

int CmdClipboard(const std::vector<std::string>& a) {
    if (a.size() < 2) return 2;
    std::string t;
    for (size_t i = 0; i < a[1].size(); ++i) {
        const char c = a[1][i];
        if (c != '\\' || i + 1 == a[1].size()) {
            t += c;
            continue;
        }
        const char e = a[1][++i];
        t += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    if (!OpenClipboard(nullptr)) return 1;
    EmptyClipboard();
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, t.size() + 1);
    bool set = false;
    if (text) {
        std::memcpy(GlobalLock(text), t.c_str(), t.size() + 1);
        GlobalUnlock(text);
        set = SetClipboardData(CF_TEXT, text) != nullptr;
        if (!set) GlobalFree(text);
    }
    CloseClipboard();
    return set ? 0 : 1;
}

int CmdSetPos(const std::vector<std::string>& a) {
    if (a.size() < 5) return 2;
    HWND dlg = FindMainDialog();
    if (!dlg) return 1;
    int l = std::atoi(a[1].c_str()), t = std::atoi(a[2].c_str());
    int r = std::atoi(a[3].c_str()), b = std::atoi(a[4].c_str());
    return SetWindowPos(dlg, nullptr, l, t, r - l, b - t, SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
}

// The window of "cover": a plain popup in one colour, by default one the
// program never shows.
HWND g_cover = nullptr;
COLORREF g_coverColour = RGB(255, 0, 255);

LRESULT CALLBACK CoverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(hWnd, &client);
        HBRUSH brush = CreateSolidBrush(g_coverColour);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        return 1;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// Dispatches the probe's own messages for ms milliseconds, so that its cover
// window is drawn (or its end is carried out) before the command answers.
void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < ms; elapsed = GetTickCount() - start) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
}

int CmdCover(const std::vector<std::string>& a) {
    if ((a.size() != 5 && a.size() != 8) || g_cover) return 2;
    g_coverColour = a.size() == 8
        ? RGB(std::atoi(a[5].c_str()), std::atoi(a[6].c_str()), std::atoi(a[7].c_str()))
        : RGB(255, 0, 255);
    static const char kClass[] = "WinProbeCover";
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CoverProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        registered = RegisterClassA(&wc) != 0;
    }
    int l = std::atoi(a[1].c_str()), t = std::atoi(a[2].c_str());
    int r = std::atoi(a[3].c_str()), b = std::atoi(a[4].c_str());
    g_cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClass, "cover", WS_POPUP, l, t,
                              r - l, b - t, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!g_cover) return 1;
    ShowWindow(g_cover, SW_SHOWNOACTIVATE);
    UpdateWindow(g_cover);
    PumpFor(300);
    return 0;
}

int CmdUncover() {
    if (!g_cover) return 1;
    DestroyWindow(g_cover);
    g_cover = nullptr;
    PumpFor(50);
    return 0;
}

int Run(const std::vector<std::string>& a) {
    if (a.empty()) return 2;
    const std::string& c = a[0];
    if (c == "list") return CmdList(a);
    if (c == "wait") return CmdWait(a, true);
    if (c == "gone") return CmdWait(a, false);
    if (c == "dialog") return CmdDialog();
    if (c == "msgbox") return CmdMsgBox();
    if (c == "press-ok") return CmdPressOk();
    if (c == "close") return CmdClose();
    if (c == "settext") return CmdSetText(a);
    if (c == "clipboard") return CmdClipboard(a);
    if (c == "setpos") return CmdSetPos(a);
    if (c == "cover") return CmdCover(a);
    if (c == "uncover") return CmdUncover();
    std::fprintf(stderr, "winprobe: unknown command %s\n", c.c_str());
    return 2;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

int Serve() {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, stdin)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty()) continue;
        if (line == "quit") break;
        int rc = Run(SplitTabs(line));
        std::printf("end %d\n", rc);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (!a.empty() && a[0] == "serve") return Serve();
    int rc = Run(a);
    std::fflush(stdout);
    return rc;
}
