// The message a Move pass ends with, and the texts of the program's own
// messages.
#pragma once

#include <cstdint>

// The message box a pass asks the dialog to show, if any. The texts are
// static strings.
struct MoveMessage {
    const char* text = nullptr;     // nullptr: show nothing
    const char* caption = nullptr;
    uint32_t style = 0;             // MB_* flags

    bool HasMessage() const { return text != nullptr; }
};

// Message box styles the pass uses (values of MB_OK | MB_ICONEXCLAMATION and
// MB_OK | MB_ICONERROR, spelled out so the core needs no Windows header).
constexpr uint32_t MOVE_MESSAGE_STYLE = 0x30;
constexpr uint32_t CONNECTION_MESSAGE_STYLE = 0x10;

constexpr const char* MOVE_CAPTION = "Vectrim";
constexpr const char* CONNECTION_CAPTION = "Connection error";
constexpr const char* CONNECTION_TEXT = "Communication with PCAD PCB\ncannot be established!";

// Texts of the pass's own messages, all captioned MOVE_CAPTION with
// MOVE_MESSAGE_STYLE.
constexpr const char* NO_SELECTED_ITEMS_TEXT = "No Selected Items!";
constexpr const char* ITEM_OUTSIDE_TEXT = "Item Outside the Workspace!";
constexpr const char* COMPONENT_OUTSIDE_TEXT = "Component Outside the Workspace!";
constexpr const char* LINE_OUTSIDE_TEXT = "Line Outside the Workspace!";
constexpr const char* VIA_OUTSIDE_TEXT = "Via Outside the Workspace!";
constexpr const char* FIXED_ITEMS_TEXT = "Fixed Items cannot be moved!";
// A coordinate or an offset that does not fit a signed 32-bit DBU value: the
// pass refuses the command before it attaches to the design.
constexpr const char* OUT_OF_RANGE_TEXT = "Coordinates out of range!";
