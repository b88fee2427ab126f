// The design-bridge operations of the simulated host (dbx/DbxOperationList.h).
#include "SimHost.h"

#include "SimFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vsim {

// Tags are copied bytewise in both directions, so the record's byte array needs no particular
// alignment.
void WriteTag(uint8_t* bytes, const RecordTag& tag) { std::memcpy(bytes, &tag, sizeof tag); }

RecordTag ReadTag(const uint8_t* bytes) {
    RecordTag tag;
    std::memcpy(&tag, bytes, sizeof tag);
    return tag;
}

namespace {

// Stamps a context with a session handle. The check value is derived from the handle, so
// ReadContext can tell a stamped context from other bytes. Handle 0 marks a context as detached,
// because Find takes 0 as no session.
void WriteContext(DbxContext* context, uint32_t session) {
    ContextTag tag;
    tag.session = session;
    tag.check = session ^ ContextTag::CHECK;
    std::memset(context->opaque, 0, sizeof context->opaque);
    std::memcpy(context->opaque, &tag, sizeof tag);
}

// The session handle a context holds, or 0 when it is not one of ours.
uint32_t ReadContext(const DbxContext* context) {
    if (!context) return 0;
    ContextTag tag;
    std::memcpy(&tag, context->opaque, sizeof tag);
    // Both the magic and the check must agree before the handle is believed, since a context that
    // was never opened may hold arbitrary bytes.
    if (tag.magic != ContextTag::MAGIC || tag.check != (tag.session ^ ContextTag::CHECK)) return 0;
    return tag.session;
}

// A caller's text for the journal: quoted, at most 200 characters, with
// quotes, backslashes and non-printable bytes escaped.
std::string TextArg(const char* text) {
    if (!text) return "null";
    std::string s = "\"";
    std::size_t n = 0;
    // The limit counts characters of the input, not of the output: a newline counts as one but is
    // written as the four characters \x0A.
    for (; text[n] && n < 200; ++n) {
        // Without the unsigned type, bytes from 0x80 up could be negative and would print as more
        // than two hex digits.
        unsigned char c = static_cast<unsigned char>(text[n]);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        } else {
            s += static_cast<char>(c);
        }
    }
    // A character left at n means the limit ended the loop, so dots after the closing quote mark
    // the text as cut.
    s += text[n] ? "\"..." : "\"";
    return s;
}

std::string Offset(int32_t dx, int32_t dy) { return " dx=" + std::to_string(dx) + " dy=" + std::to_string(dy); }

// Every operation's journal line ends with this, for example " -> 0" without a note; the note
// follows after a space.
std::string Result(int32_t status, const std::string& note) {
    return " -> " + std::to_string(status) + (note.empty() ? "" : " " + note);
}

// The file is opened and closed for each line, so it is not held between messages. If it cannot be
// opened the line is dropped.
void AppendLine(const std::string& path, const std::string& line) {
    std::FILE* f = OpenFile(path, "ab");
    if (!f) return;
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
}

}  // namespace

SimHost::SimHost()
    : m_save(&SimHost::SaveByRename),
      m_logFallback([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }) {}

// The text goes to a temporary file beside the design and then takes its name, so a failed write
// leaves the old design file as it was. Each failure path removes the temporary file and fills
// message.
bool SimHost::SaveByRename(const std::string& path, const std::string& text, std::string& message) {
    const std::string temp = path + ".tmp";
    if (!WriteTextFile(temp, text, message)) {
        RemoveFile(temp);
        return false;
    }
    // Replaces an existing file in one step, on every platform; the paths
    // are UTF-8.
    std::error_code error;
    std::filesystem::rename(std::filesystem::u8path(temp), std::filesystem::u8path(path), error);
    if (error) {
        message = path + ": cannot replace the design file (" + error.message() + ")";
        RemoveFile(temp);
        return false;
    }
    return true;
}

SimHost::~SimHost() { CloseJournal(); }

// Clearing the pointer and the path makes a second call harmless, and lets Journal open the file
// afresh.
void SimHost::CloseJournal() {
    if (m_journalFile) std::fclose(m_journalFile);
    m_journalFile = nullptr;
    m_journalFilePath.clear();
}

// Opens the file on demand and follows a change of the configured path by closing the old file
// first. A file that cannot be opened loses the line but does not fail the operation.
void SimHost::Journal(const std::string& line) {
    if (m_journalFile && m_journalFilePath != m_config.journalPath) CloseJournal();
    if (m_config.journalPath.empty()) return;
    if (!m_journalFile) {
        m_journalFile = OpenFile(m_config.journalPath, "ab");
        if (!m_journalFile) return;
        m_journalFilePath = m_config.journalPath;
    }
    std::fputs(line.c_str(), m_journalFile);
    std::fputc('\n', m_journalFile);
    // Each line is flushed at once, so that a reader sees it while the file is still held open.
    std::fflush(m_journalFile);
    // Outside an attachment the file is not held open: another program may
    // read, move or delete it between passes.
    if (m_sessions.empty()) CloseJournal();
}

// A message goes to the journal and also to one more place: the log file if one is configured,
// otherwise the fallback, if set.
void SimHost::Log(const std::string& message) {
    Journal("log " + message);
    const std::string line = "Dbx32 (simulated): " + message;
    if (!m_config.logPath.empty()) {
        AppendLine(m_config.logPath, line);
    } else if (m_logFallback) {
        m_logFallback(line);
    }
}

// The handle is filled in only on success. The pointer refers into m_sessions and is no longer
// valid once CloseSession has erased that session.
SimHost::Session* SimHost::Find(const DbxContext* context, uint32_t* handle) {
    uint32_t h = ReadContext(context);
    auto it = h ? m_sessions.find(h) : m_sessions.end();
    if (it == m_sessions.end()) return nullptr;
    if (handle) *handle = h;
    return &it->second;
}

const Design* SimHost::AttachedDesign(const DbxContext* context) const {
    uint32_t h = ReadContext(context);
    auto it = h ? m_sessions.find(h) : m_sessions.end();
    return it == m_sessions.end() ? nullptr : &it->second.design;
}

std::string SimHost::ContextText(const DbxContext* context) {
    uint32_t h = 0;
    return Find(context, &h) ? "ctx=" + std::to_string(h) : std::string("ctx=?");
}

// Attaches a context to a freshly loaded copy of the configured design. Each way out writes one
// journal line with the call and its result, and the context receives a handle only after the load
// succeeded.
int32_t SimHost::TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context) {
    const std::string call =
        "TOpenDesign mode=" + std::to_string(mode) + " version=" + std::to_string(version) + " kind=" + TextArg(kind);
    if (!context) {
        Log("TOpenDesign: no context record given");
        Journal(call + Result(SIM_BAD_CONTEXT, "null context"));
        return SIM_BAD_CONTEXT;
    }
    uint32_t previous = 0;
    if (Find(context, &previous)) {
        // The context is still attached: release it the way TCloseDesign
        // would, so that its moves are kept, before attaching it again.
        Log("TOpenDesign: context " + std::to_string(previous) + " was still attached; closing it first");
        std::string note;
        CloseSession(previous, note);
    }
    // Marks the context as detached before the remaining checks, so that after a failed open,
    // later calls with it are answered as not attached.
    WriteContext(context, 0);
    if (!kind || std::strcmp(kind, "pcb") != 0) {
        Log("TOpenDesign: design kind " + TextArg(kind) + " is not \"pcb\"");
        Journal(call + Result(SIM_BAD_ARGUMENT, "not a pcb"));
        return SIM_BAD_ARGUMENT;
    }
    Session session;
    session.path = m_config.designPath;
    std::string message;
    if (session.path.empty()) {
        Log("TOpenDesign: no design file is configured");
        Journal(call + Result(SIM_OPEN_FAILED, "no design"));
        return SIM_OPEN_FAILED;
    }
    if (!LoadDesignFile(session.path, session.design, message)) {
        Log("TOpenDesign: " + message);
        Journal(call + Result(SIM_OPEN_FAILED, "no design"));
        return SIM_OPEN_FAILED;
    }
    std::size_t selected = 0;
    for (const Item& item : session.design.items) selected += item.selected ? 1 : 0;
    const uint32_t handle = m_nextHandle++;
    // The count is taken now because the next line moves the session away, items included; the
    // path is likewise read back from m_sessions below.
    const std::size_t count = session.design.items.size();
    // The session is stored before the call is journaled, so Journal finds an attachment and keeps
    // its file open.
    m_sessions[handle] = std::move(session);
    WriteContext(context, handle);
    Journal(call + Result(SIM_OK, "ctx=" + std::to_string(handle) + " design=\"" + m_sessions[handle].path + "\"" +
                                      " items=" + std::to_string(count) + " selected=" + std::to_string(selected)));
    return SIM_OK;
}

// Ends a session and writes its design if a move changed it. The note tells the caller's journal
// line what happened to the file.
int32_t SimHost::CloseSession(uint32_t handle, std::string& note) {
    auto it = m_sessions.find(handle);
    if (it == m_sessions.end()) return SIM_BAD_CONTEXT;
    Session session = std::move(it->second);
    // The session is erased before saving, so the handle is gone whatever the save returns: a
    // failed save cannot be retried through the same context.
    m_sessions.erase(it);
    // Without a move the design file is not touched at all.
    if (!session.dirty) {
        note = "unchanged";
        return SIM_OK;
    }
    std::string message;
    if (!m_save(session.path, WriteDesign(session.design), message)) {
        Log("TCloseDesign: the moves are lost: " + message);
        note = "save failed";
        return SIM_SAVE_FAILED;
    }
    note = "saved \"" + session.path + "\"";
    return SIM_OK;
}

// The context's text is taken before closing, while the handle can still be found. The context is
// then detached even when the save failed, and the status tells the caller so.
int32_t SimHost::TCloseDesign(DbxContext* context, const char* text) {
    const std::string call = "TCloseDesign " + ContextText(context) + " text=" + TextArg(text);
    uint32_t handle = 0;
    if (!Find(context, &handle)) {
        Journal(call + Result(SIM_BAD_CONTEXT, "not attached"));
        return SIM_BAD_CONTEXT;
    }
    std::string note;
    int32_t status = CloseSession(handle, note);
    WriteContext(context, 0);
    Journal(call + Result(status, note));
    return status;
}

// Serves both selection calls. The cursor is the index where the next search starts: with items 1
// and 3 of five selected, the first call returns 1 and sets it to 2, the next returns 3 and sets
// it to 4, and the third finds nothing and sets it to 5. The record is left as it was on every
// failure.
int32_t SimHost::Fetch(const char* op, DbxContext* context, DbxItem* record, bool first) {
    const std::string call = std::string(op) + " " + ContextText(context);
    uint32_t handle = 0;
    Session* session = Find(context, &handle);
    if (!session) {
        Journal(call + Result(SIM_BAD_CONTEXT, "not attached"));
        return SIM_BAD_CONTEXT;
    }
    if (!record) {
        Journal(call + Result(SIM_BAD_RECORD, "null record"));
        return SIM_BAD_RECORD;
    }
    if (!first && !session->started) {
        Journal(call + Result(SIM_NO_MORE_ITEMS, "no TGetFirstSelectedItem before"));
        return SIM_NO_MORE_ITEMS;
    }
    // A first call may come at any time and restarts the selection from the beginning.
    if (first) {
        session->started = true;
        session->cursor = 0;
    }
    const std::vector<Item>& items = session->design.items;
    std::size_t i = session->cursor;
    while (i < items.size() && !items[i].selected) ++i;
    if (i >= items.size()) {
        session->cursor = items.size();
        Journal(call + Result(SIM_NO_MORE_ITEMS, first ? "no selected items" : "end of selection"));
        return SIM_NO_MORE_ITEMS;
    }
    session->cursor = i + 1;

    const Item& item = items[i];
    // Clears whatever an earlier item left in the record, so that only this item's type, flag and
    // tags are in it.
    std::memset(record, 0, sizeof *record);
    record->itemType = static_cast<int32_t>(item.kind);
    RecordTag tag;
    tag.session = handle;
    tag.index = static_cast<uint32_t>(i);
    tag.kind = static_cast<int32_t>(item.kind);
    // Slot 0 marks the record as a whole; each part below gets its own item type instead. Move
    // compares the slot, so a call accepts only the piece of the record it is meant for.
    tag.slot = 0;
    WriteTag(record->bridgeData0, tag);
    for (const DbxItemPart& part : DBX_ITEM_PARTS) {
        tag.slot = part.itemType;
        WriteTag(DbxPartBytes(*record, part), tag);
    }
    // Into the part of the item's kind; a kind without a part has no flag.
    const int32_t fixed = item.fixed ? 1 : 0;
    if (const DbxItemPart* part = DbxPartOf(record->itemType)) DbxSetPartFixed(*record, *part, fixed);
    Journal(call + Result(SIM_OK, "item=" + item.name + " type=" + std::to_string(record->itemType) +
                                      " fixed=" + std::to_string(fixed)));
    return SIM_OK;
}

int32_t SimHost::TGetFirstSelectedItem(DbxContext* context, DbxItem* item) {
    return Fetch("TGetFirstSelectedItem", context, item, true);
}

int32_t SimHost::TGetNextSelectedItem(DbxContext* context, DbxItem* item) {
    return Fetch("TGetNextSelectedItem", context, item, false);
}

// Shared by the four move calls. A slot of 0 stands for the whole record; any other value is the
// item type the call takes. The checks run from the context to the tag, the slot, the kind and the
// fixed flag, and the design changes only after all of them pass.
int32_t SimHost::Move(const char* op, DbxContext* context, int32_t dx, int32_t dy, const uint8_t* tagBytes,
                      int32_t slot) {
    std::string call = std::string(op) + " " + ContextText(context) + Offset(dx, dy);
    uint32_t handle = 0;
    Session* session = Find(context, &handle);
    if (!session) {
        Journal(call + " item=?" + Result(SIM_BAD_CONTEXT, "not attached"));
        return SIM_BAD_CONTEXT;
    }
    if (!tagBytes) {
        Journal(call + " item=?" + Result(SIM_BAD_RECORD, "null record"));
        return SIM_BAD_RECORD;
    }
    const RecordTag tag = ReadTag(tagBytes);
    std::vector<Item>& items = session->design.items;
    // The index is tested before it is used in the kind comparison, so the order of these
    // conditions matters. Comparing the session refuses a record fetched under another attachment,
    // whose index could name a different item here.
    if (tag.magic != RecordTag::MAGIC || tag.session != handle || tag.index >= items.size() ||
        tag.kind != static_cast<int32_t>(items[tag.index].kind)) {
        Journal(call + " item=?" + Result(SIM_BAD_RECORD, "not a record of this design"));
        return SIM_BAD_RECORD;
    }
    Item& item = items[tag.index];
    call += " item=" + item.name;
    if (tag.slot != slot) {
        Journal(call + Result(SIM_BAD_RECORD, "not the record this call takes"));
        return SIM_BAD_RECORD;
    }
    // Only the calls for one kind check the kind and the fixed flag; TMoveItem passes 0 and so
    // also moves fixed items.
    if (slot != 0) {
        // The slot alone does not prove the kind, because Fetch tags every part of the record. The
        // via part of a line's record passes the slot check in TMoveVia and is refused here.
        if (static_cast<int32_t>(item.kind) != slot) {
            Journal(call + Result(SIM_WRONG_KIND, std::string("item is a ") + KindKeyword(item.kind)));
            return SIM_WRONG_KIND;
        }
        if (item.fixed) {
            Journal(call + Result(SIM_FIXED, "item is fixed"));
            return SIM_FIXED;
        }
    }
    const MoveStatus status = MoveItem(session->design, tag.index, dx, dy);
    int32_t result = SIM_OK;
    if (status == MoveStatus::OutsideWorkspace) result = SIM_OUTSIDE_WORKSPACE;
    if (status == MoveStatus::Overflow) result = SIM_OVERFLOW;
    // A move by (0, 0) can succeed but changes nothing, so it does not cause a save when the
    // design is closed.
    if (status == MoveStatus::Ok && (dx != 0 || dy != 0)) session->dirty = true;
    Journal(call + Result(result, result == SIM_OK ? std::string() : MoveStatusText(status)));
    return result;
}

int32_t SimHost::TMoveItem(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item) {
    // A null item is passed on as null tag bytes, so that Move refuses it and journals the call.
    // The other move calls do the same.
    return Move("TMoveItem", context, dx, dy, item ? item->bridgeData0 : nullptr, 0);
}

int32_t SimHost::TMoveComponent(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* component) {
    return Move("TMoveComponent", context, dx, dy, component ? component->bridgeData0 : nullptr, DBX_ITEM_COMPONENT);
}

int32_t SimHost::TMoveLine(DbxContext* context, int32_t dx, int32_t dy, DbxLine* line) {
    return Move("TMoveLine", context, dx, dy, line ? line->bridgeData0 : nullptr, DBX_ITEM_LINE);
}

int32_t SimHost::TMoveVia(DbxContext* context, int32_t dx, int32_t dy, DbxVia* via) {
    return Move("TMoveVia", context, dx, dy, via ? via->bridgeData0 : nullptr, DBX_ITEM_VIA);
}

}  // namespace vsim
