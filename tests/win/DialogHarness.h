// Drives the real dialogs in process: the test's thread runs DoModal, a driver
// thread posts window messages to it and reads the controls back.
//
// Synchronisation: Driver::OnDialogThread posts a task to the dialog's thread
// and waits until a message hook has run it there, from inside whatever
// message loop the thread is in (the dialog's own or a message box's). Posted
// messages are taken from the queue in order, so when the task has run, every
// message posted before it has been handled, or is blocked in the modal loop
// it opened.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "Framework.h"

// The application object of the Windows test binaries: the program's Help
// entry, with the call of the Help engine recorded instead of made.
class TestApp : public CWinApp {
public:
    struct HelpRequest {
        HWND owner;
        std::string file;
        UINT command;
        ULONG_PTR data;
    };
    std::vector<HelpRequest> helpRequests;
    BOOL helpResult = TRUE;  // what the recorded Help engine call returns

    BOOL WinHelp(HWND hWndOwner, const char* helpFile, UINT command, ULONG_PTR data) override;

    DECLARE_MESSAGE_MAP()
};

TestApp& TheTestApp();

class Driver {
public:
    Driver(DWORD dialogThread, CDialog& dialog, const std::atomic<bool>& runEnded)
        : m_thread(dialogThread), m_dialog(dialog), m_runEnded(runEnded)
    {
    }

    // Runs fn on the dialog's thread and returns once it has run, or without
    // running it once DoModal has returned.
    void OnDialogThread(const std::function<void()>& fn);
    void Sync() { OnDialogThread([] {}); }

    // The dialog's window once it is visible.
    HWND WaitForDialog();
    // The visible message boxes of the dialog's thread owned by owner (any
    // owner when null).
    std::vector<HWND> MessageBoxes(HWND owner = nullptr);
    HWND WaitForMessageBox(HWND owner);
    // A visible dialog of the thread with this caption that is no message box.
    HWND FindDialog(const char* caption);
    // Posts IDOK to a message box and waits until it is gone.
    void CloseMessageBox(HWND box);

    // Posted BM_CLICK (button down moves the focus, button up clicks).
    void Click(HWND button);
    // Focuses the edit through the dialog manager (which selects its text) and
    // types the text, character by character.
    void Type(HWND edit, const char* text);
    // Posts WM_KEYDOWN, or WM_SYSKEYDOWN with Alt held when sys is set.
    void Key(HWND target, UINT vk, bool sys = false);
    // Sets or clears a modifier key in the dialog thread's keyboard state.
    void SetKeyState(int vk, bool down);

    HWND Focus();
    static std::string Text(HWND hWnd);
    static std::string BoxText(HWND box) { return Text(GetDlgItem(box, 0xFFFF)); }
    static bool Checked(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

    // Polls until the condition holds; the run ends if it never does.
    void WaitUntil(const std::function<bool()>& condition, const char* what);

    DWORD m_thread;

private:
    CDialog& m_dialog;
    const std::atomic<bool>& m_runEnded;
};

// Runs dialog.DoModal() on this thread as the application's main window while
// script drives it from another thread. When the script returns, whatever is
// still open is closed (message boxes with IDOK, dialogs with IDCANCEL).
// Returns DoModal's result.
INT_PTR RunModal(CDialog& dialog, const std::function<void(Driver&)>& script);
