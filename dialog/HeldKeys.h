// Keys held down. While a key is held, the keyboard repeats it: further
// key-down messages, and the characters TranslateMessage makes of them,
// which the framework tells from a press (IsKeyRepeat).
//
// A held key is one press: of the keystrokes that press Move, only the press
// starts a Move, not the repeats. The dialog manager would press Move for
// each of them, so the main dialog drops them before it sees them.
#pragma once

#include <windows.h>

// The mnemonic of a control's text: the character after the first "&" that
// is not part of "&&" ("&Move" gives 'M'); 0 when there is none.
char MnemonicOf(const char* text);

// Whether msg is a repeat of a held keystroke that presses the default button
// with this mnemonic: Enter (WM_KEYDOWN of VK_RETURN), the mnemonic with Alt
// (WM_SYSCHAR) and, where the focus takes no characters, without it
// (WM_CHAR); the character compared without regard to case. A key-down or
// character that starts a press, a key-up, and every other key or message
// give false.
bool IsRepeatOfAMovePress(const MSG& msg, char mnemonic, bool focusTakesCharacters);
