// Windows as objects: CWnd ties an HWND to a C++ object whose message map
// handles its messages, with default processing for everything else.
#pragma once

#include <windows.h>

#include <string>

#include "MessageMap.h"

// Text of the framework: an owned 8-bit string.
using CString = std::string;

class CDataExchange;

// Whether a keyboard message is the keyboard's repeat of a key held down: a
// key-down or character message with the previous key state (bit 30 of
// lParam) set. A key-down that starts a press has it clear. The bit is set
// when the key is read from the keyboard, so a repeat still queued after the
// key was released is told as one too.
bool IsKeyRepeat(const MSG& msg);

// The system's message box, in which a held key is one press: the keyboard's
// repeats of a key held down (IsKeyRepeat) press none of its
// buttons. So a key held to press Move, whose pass ends with a message, does
// not close that message unread with the repeats that follow the press, also
// those still queued after the release; a new press answers it. A press
// within the box starts with a key-down that is no repeat and answers it as
// before. Every message box of the framework is shown by this.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // The object attached to a window of this program, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Exchanges every member with its control (Dialog data exchange,
    // DataExchange.h): FALSE writes the members into the controls, TRUE reads
    // the controls into the members. Returns FALSE when a read failed. Control
    // notifications that arrive while it runs are dropped.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // A message box owned by this window (ShowMessageBox); a null caption
    // gives the application's title.
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    BOOL IsIconic() const;
    HMENU GetSystemMenu(BOOL bRevert) const;

    // Help context of the window (F1): 0 when it has none.
    virtual DWORD GetHelpContext() const { return 0; }

    // Handles one message of the window: the message map first, then default
    // processing. Every message of an attached window comes here.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual void DoDataExchange(CDataExchange*) {}

    // Default processing of the message being handled: the window class's
    // own procedure (for a dialog, the system's dialog procedure).
    LRESULT Default();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Ties the object to a window that is being created and subclasses it, so
    // that every later message, the first WM_NCCREATE included, reaches
    // WindowProc. Called from the creation hook (Dialog.cpp).
    void Attach(HWND hWnd);

    friend LRESULT CALLBACK FrameworkCreationHook(int, WPARAM, LPARAM);

private:
    static LRESULT CALLBACK WindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnWindowDestroyed();

    WNDPROC m_pfnSuper = nullptr;   // the class procedure replaced by the subclassing
    MSG m_currentMsg = {};          // the message that Default() passes on
    bool m_bInDataExchange = false; // control notifications are dropped while set
};

// Painting of a window inside WM_PAINT: BeginPaint in the constructor,
// EndPaint in the destructor.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

    HDC m_hDC = nullptr;
    PAINTSTRUCT m_ps = {};

private:
    HWND m_hWnd;
};
