// Dropping the input queued for the dialog, noting a request to close it.
#include "QueuedInput.h"

namespace {

// The three ranges of input messages: non-client mouse, keyboard, mouse.
const UINT INPUT_RANGES[][2] = {
    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
    {WM_KEYFIRST, WM_KEYLAST},
    {WM_MOUSEFIRST, WM_MOUSELAST},
};

// Reads close requests out of the dropped messages, as the dialog manager and
// the default window processing would have read them.
class CloseRequest {
public:
    void Note(const MSG& msg)
    {
        switch (msg.message) {
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) m_bAsked = true;  // IDCANCEL
            break;
        case WM_SYSKEYDOWN:
            // Alt+F4: SC_CLOSE. A system key without Alt (a key pressed while
            // no window has the focus) closes nothing.
            if (msg.wParam == VK_F4 && (HIWORD(msg.lParam) & KF_ALTDOWN) != 0) m_bAsked = true;
            break;
        case WM_NCLBUTTONDOWN:
            m_bCloseBoxPressed = msg.wParam == HTCLOSE;
            break;
        case WM_NCLBUTTONUP:
            if (m_bCloseBoxPressed && msg.wParam == HTCLOSE) m_bAsked = true;
            m_bCloseBoxPressed = false;
            break;
        case WM_NCLBUTTONDBLCLK:
            if (msg.wParam == HTSYSMENU) m_bAsked = true;
            break;
        default:
            break;
        }
    }

    bool Asked() const { return m_bAsked; }

private:
    bool m_bAsked = false;
    bool m_bCloseBoxPressed = false;
};

}  // namespace

// The window filter of PeekMessage takes the messages of the window and of its
// child windows.
bool DropQueuedInput(HWND window)
{
    CloseRequest close;
    for (const auto& range : INPUT_RANGES) {
        MSG msg;
        while (PeekMessageA(&msg, window, range[0], range[1], PM_REMOVE)) close.Note(msg);
    }
    return close.Asked();
}
