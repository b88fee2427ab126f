// The wait cursor, shown while the program does synchronous work on its one
// thread (the user interface takes no input meanwhile).
#pragma once

#include <windows.h>

// Shows the wait cursor for its lifetime: BeginWaitCursor in the
// constructor, EndWaitCursor in the destructor. Waits nest; the cursor from
// before the outermost one comes back when it ends.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
