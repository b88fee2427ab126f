// Keyboard and mouse input that reached the dialog while it could take none.
//
// During a Move pass the dialog's thread reads no input, so what the user
// types or clicks meanwhile waits in the queue. None of it is carried out
// afterwards (a Move clicked or an Enter typed during a pass would run a
// second pass), except a request to close the dialog, which the dialog then
// carries out itself.
#pragma once

#include <windows.h>

// Removes from the thread's queue every keyboard and mouse message for the
// window and its controls, the non-client ones (caption, frame, close box)
// included. True when those held a request to close the window: Esc, Alt+F4,
// a click on the close box (pressed and released on it), or a double click on
// the system menu's icon. Posted messages that are not input stay queued, so a
// close that another program asks for with a message is not lost either.
bool DropQueuedInput(HWND window);
