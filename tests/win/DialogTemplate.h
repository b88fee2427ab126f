// Dialog templates as they lie in a module's resources, both forms (DIALOG
// and DIALOGEX), read field by field; and the little-endian reader the
// resource tests share.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Reads little-endian values and the name fields of resource formats, with
// every read checked against the end.
class Reader {
public:
    explicit Reader(const std::vector<BYTE>& bytes, size_t at = 0, size_t end = SIZE_MAX)
        : m_bytes(bytes), m_at(at), m_end(std::min(end, bytes.size()))
    {
    }

    template <typename T>
    T Get()
    {
        T value{};
        if (m_at + sizeof value > m_end) {
            m_failed = true;
            return value;
        }
        std::memcpy(&value, &m_bytes[m_at], sizeof value);
        m_at += sizeof value;
        return value;
    }
    // A NUL-terminated UTF-16 text of ASCII characters.
    std::string Text()
    {
        std::string text;
        for (WORD c = Get<WORD>(); c != 0 && !m_failed; c = Get<WORD>()) text += c < 0x80 ? static_cast<char>(c) : '?';
        return text;
    }
    // A dialog template's name field: 0x0000 none, 0xFFFF and an ordinal, or a text.
    std::string NameOrOrdinal()
    {
        const WORD first = Get<WORD>();
        if (first == 0x0000) return "";
        if (first == 0xFFFF) return "#" + std::to_string(Get<WORD>());
        m_at -= sizeof first;
        return Text();
    }
    void AlignTo4() { m_at = (m_at + 3) & ~size_t{3}; }
    void Skip(size_t count) { m_at += count; }
    size_t At() const { return m_at; }
    bool Failed() const { return m_failed || m_at > m_end; }

private:
    const std::vector<BYTE>& m_bytes;
    size_t m_at;
    size_t m_end;
    bool m_failed = false;
};

struct DialogItem {
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int32_t id = 0;
    std::string windowClass, text;  // "#128" for an ordinal
};

struct DialogTemplate {
    bool extended = false;
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, windowClass, caption, font;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::vector<DialogItem> items;
    bool failed = false;
};

// Both forms: the classic template (DIALOG) and the extended one (DIALOGEX).
inline DialogTemplate ParseDialog(const std::vector<BYTE>& bytes)
{
    DialogTemplate dialog;
    Reader in(bytes);
    WORD count = 0;
    if (bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF) {
        dialog.extended = true;
        in.Skip(8);  // version, signature, help id
        dialog.exStyle = in.Get<DWORD>();
        dialog.style = in.Get<DWORD>();
    } else {
        dialog.style = in.Get<DWORD>();
        dialog.exStyle = in.Get<DWORD>();
    }
    count = in.Get<WORD>();
    dialog.x = in.Get<short>();
    dialog.y = in.Get<short>();
    dialog.cx = in.Get<short>();
    dialog.cy = in.Get<short>();
    dialog.menu = in.NameOrOrdinal();
    dialog.windowClass = in.NameOrOrdinal();
    dialog.caption = in.Text();
    if ((dialog.style & DS_SETFONT) != 0) {
        dialog.pointSize = in.Get<WORD>();
        if (dialog.extended) {
            dialog.weight = in.Get<WORD>();
            dialog.italic = in.Get<BYTE>();
            dialog.charset = in.Get<BYTE>();
        }
        dialog.font = in.Text();
    }
    for (WORD i = 0; i < count && !in.Failed(); ++i) {
        in.AlignTo4();
        DialogItem item;
        if (dialog.extended) {
            in.Skip(4);  // help id
            item.exStyle = in.Get<DWORD>();
            item.style = in.Get<DWORD>();
        } else {
            item.style = in.Get<DWORD>();
            item.exStyle = in.Get<DWORD>();
        }
        item.x = in.Get<short>();
        item.y = in.Get<short>();
        item.cx = in.Get<short>();
        item.cy = in.Get<short>();
        item.id = dialog.extended ? in.Get<int32_t>() : in.Get<short>();
        item.windowClass = in.NameOrOrdinal();
        item.text = in.NameOrOrdinal();
        in.Skip(in.Get<WORD>());  // creation data
        dialog.items.push_back(item);
    }
    dialog.failed = in.Failed() || dialog.items.size() != count;
    return dialog;
}

// The bytes of a dialog template of the module in US English, the language
// of every resource of the program; empty when there is none.
inline std::vector<BYTE> DialogTemplateBytes(HMODULE module, WORD id)
{
    HRSRC found = FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const BYTE* data = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (data == nullptr) return {};
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
}
