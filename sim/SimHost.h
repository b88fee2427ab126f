// The simulated host editor behind our own Dbx32.dll: the design-bridge
// operations of dbx/DbxOperationList.h over designs read from design files.
//
// Portable C++17: the Windows DLL forwards its exports to one SimHost, and the
// native tests drive the same code directly. Each TOpenDesign reads the design
// file into a session of its own; moves change the session's copy, and
// TCloseDesign writes it back (through a replaceable save function, atomic in
// both implementations) when anything moved.
//
// Every call is written to the journal, one line each:
//   OPERATION ARGUMENTS -> STATUS [NOTE]
// The journal file is kept open from a TOpenDesign to the TCloseDesign that
// leaves no design attached; every line is flushed as it is written, so the
// file is complete at every moment (also when the caller crashes).
// and every log line (why an open, a save or a call failed) goes to the
// journal as "log MESSAGE" and to the log file, or to the fallback sink when
// no log file is configured. Line formats are listed in sim/README.md.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "DbxBridge.h"
#include "DbxRecords.h"
#include "SimDesign.h"

namespace vsim {

// Results of the simulated bridge. 0 is success; the program only tells 0
// from non-zero, the codes are for the journal and the tests.
enum SimStatus : int32_t {
    SIM_OK = 0,
    SIM_BAD_CONTEXT = 1,        // null, never attached, failed or closed context
    SIM_BAD_RECORD = 2,         // null record, or one this session did not fill
    SIM_OUTSIDE_WORKSPACE = 3,  // a point would leave the workspace
    SIM_OVERFLOW = 4,           // a coordinate would leave the 32-bit range
    SIM_WRONG_KIND = 5,         // a kind-specific move given a part of another kind's item
    SIM_FIXED = 6,              // a kind-specific move of a fixed item
    SIM_OPEN_FAILED = 7,        // no design file, or a malformed one
    SIM_NO_MORE_ITEMS = 8,      // selection empty or exhausted
    SIM_SAVE_FAILED = 9,        // TCloseDesign could not write the design back
    SIM_BAD_ARGUMENT = 10,      // TOpenDesign with a kind other than "pcb"
};

// What the bridge writes into the bridge-owned bytes of a record it fills: at
// the start of DbxItem::bridgeData0 and of bridgeData0 of each part
// (DBX_ITEM_PARTS), so that a move call given only a part finds its item.
struct RecordTag {
    static constexpr uint32_t MAGIC = 0x54495356;  // "VSIT"
    uint32_t magic = MAGIC;
    uint32_t session = 0;  // handle of the session that filled the record
    uint32_t index = 0;    // the item's index in the design (file order)
    int32_t kind = 0;      // the item's kind code
    int32_t slot = 0;      // where the tag sits: 0 the item, else the part's kind code
};
static_assert(sizeof(RecordTag) == 20, "RecordTag is 20 bytes");

void WriteTag(uint8_t* bytes, const RecordTag& tag);
RecordTag ReadTag(const uint8_t* bytes);

// Layout of DbxContext as this bridge fills it.
struct ContextTag {
    static constexpr uint32_t MAGIC = 0x58435356;  // "VSCX"
    uint32_t magic = MAGIC;
    uint32_t session = 0;  // 0: not attached
    uint32_t check = 0;    // session ^ CHECK
    static constexpr uint32_t CHECK = 0xA5C3F00Fu;
};

// Paths in UTF-8 (sim/SimFile.h), whatever the platform.
struct SimConfig {
    std::string designPath;   // the design file TOpenDesign reads
    std::string journalPath;  // empty: no journal
    std::string logPath;      // empty: log lines go to the fallback sink
};

class SimHost : public DbxBridge {
public:
    // Writes text to path so that an interrupted write never leaves a partial
    // design behind. False with a message on failure.
    using SaveFn = std::function<bool(const std::string& path, const std::string& text, std::string& message)>;
    using LogSink = std::function<void(const std::string& line)>;

    // Portable defaults: save through a temporary file renamed over the
    // design; log lines without a log file go to stderr.
    SimHost();
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    void SetConfig(const SimConfig& config) { m_config = config; }
    const SimConfig& Config() const { return m_config; }
    void SetSaveFunction(SaveFn save) { m_save = std::move(save); }
    void SetLogFallback(LogSink sink) { m_logFallback = std::move(sink); }

    DBX_OPERATIONS(DBX_BRIDGE_OVERRIDE)

    // The design a context is attached to, or nullptr.
    const Design* AttachedDesign(const DbxContext* context) const;
    std::size_t SessionCount() const { return m_sessions.size(); }

    // Writes a log line (journal, then log file or fallback sink).
    void Log(const std::string& message);
    // Writes a line of the host's own to the journal as it stands.
    void JournalNote(const std::string& line) { Journal(line); }

    // The portable save: PATH.tmp written and flushed, then renamed over PATH.
    static bool SaveByRename(const std::string& path, const std::string& text, std::string& message);

private:
    struct Session {
        std::string path;
        Design design;
        bool started = false;  // TGetFirstSelectedItem was called
        std::size_t cursor = 0;  // index after the last item returned
        bool dirty = false;
    };

    Session* Find(const DbxContext* context, uint32_t* handle = nullptr);
    std::string ContextText(const DbxContext* context);
    int32_t Fetch(const char* op, DbxContext* context, DbxItem* item, bool first);
    int32_t Move(const char* op, DbxContext* context, int32_t dx, int32_t dy, const uint8_t* tagBytes, int32_t slot);
    int32_t CloseSession(uint32_t handle, std::string& note);
    void Journal(const std::string& line);
    void CloseJournal();

    SimConfig m_config;
    SaveFn m_save;
    LogSink m_logFallback;
    std::map<uint32_t, Session> m_sessions;
    uint32_t m_nextHandle = 1;
    // The journal file stays open while a design is attached, so that a pass
    // over many items does not open and close it for every line.
    std::FILE* m_journalFile = nullptr;
    std::string m_journalFilePath;
};

}  // namespace vsim
