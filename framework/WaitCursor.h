// The wait cursor, shown while the program does synchronous work on its one
// thread (the user interface takes no input meanwhile).
#pragma once

#include <windows.h>

// Shows the wait cursor for its lifetime: BeginWaitCursor in the
// constructor, EndWaitCursor in the destructor. Waits nest; the cursor from
// before the outermost one comes back when it ends. Meanwhile the windows of
// the framework answer WM_SETCURSOR with the wait cursor (AfxKeepWaitCursor),
// so it holds also where the pointer moves over them and something on the
// thread (a host library's message loop, say) lets the system ask for it.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// While a wait lasts: shows the wait cursor and returns true, the answer to
// a WM_SETCURSOR. Otherwise false, and the cursor is left alone.
bool AfxKeepWaitCursor();
