// The keystrokes that press Move, told from the keyboard's repeats of them.
#include "HeldKeys.h"

#include "Dialog.h"

namespace {

// The upper-case form of a character of the ANSI code page, as the dialog
// manager compares mnemonics.
char UpperCase(char c)
{
    return static_cast<char>(reinterpret_cast<UINT_PTR>(
        CharUpperA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<unsigned char>(c))))));
}

bool IsMnemonic(WPARAM character, char mnemonic)
{
    return mnemonic != 0 && character <= 0xFF && UpperCase(static_cast<char>(character)) == UpperCase(mnemonic);
}

}  // namespace

char MnemonicOf(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c != '&') continue;
        if (c[1] != '&') return c[1];
        ++c;  // "&&" is a plain "&"
    }
    return 0;
}

bool IsRepeatOfAMovePress(const MSG& msg, char mnemonic, bool focusTakesCharacters)
{
    if (!IsKeyRepeat(msg)) return false;
    switch (msg.message) {
    case WM_KEYDOWN:
        return msg.wParam == VK_RETURN;
    case WM_SYSCHAR:
        return IsMnemonic(msg.wParam, mnemonic);
    case WM_CHAR:
        return !focusTakesCharacters && IsMnemonic(msg.wParam, mnemonic);
    default:
        return false;
    }
}
