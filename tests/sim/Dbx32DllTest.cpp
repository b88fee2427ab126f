// The simulated host's Dbx32.dll, loaded from its build path and called the
// way the program calls it: through the program's binding, which finds the
// export names and calls through its thunk, with records addressed by byte
// offset. Its other builds (plain, decorated, cdecl, incomplete) at the end.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Dbx32Binding.h"
#include "DbxAbi.h"
#include "SimTestFiles.h"

using simtest::BuildPath;
using simtest::ReadLines;
using simtest::WriteFile;

namespace {


// The DLL bound by the program's own binding, as Vectrim.exe binds it, but
// from the given path; the module handle is kept for looking at the exports.
struct Dll : Dbx32Binding {
    explicit Dll(const std::string& path) : Dbx32Binding(path.c_str()), module(GetModuleHandleA(path.c_str())) {}
    bool Complete() const { return IsAvailable(); }

    HMODULE module;
};

// A caller-owned record the size of DbxItem, not cleared, read by offset:
// the parts' places come from the record's list of parts, whose offsets the
// declaration's static_asserts fix.
struct Record {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(sizeof(DbxItem), 0xA5);
    DbxItem* item() { return reinterpret_cast<DbxItem*>(bytes.data()); }
    static const DbxItemPart& Part(int32_t itemType) { return *DbxPartOf(itemType); }
    DbxComponent* component() { return reinterpret_cast<DbxComponent*>(bytes.data() + Part(DBX_ITEM_COMPONENT).offset); }
    DbxLine* line() { return reinterpret_cast<DbxLine*>(bytes.data() + Part(DBX_ITEM_LINE).offset); }
    DbxVia* via() { return reinterpret_cast<DbxVia*>(bytes.data() + Part(DBX_ITEM_VIA).offset); }
    int32_t At(std::size_t offset) const {
        int32_t v;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    }
    int32_t type() const { return At(offsetof(DbxItem, itemType)); }
    int32_t Fixed(int32_t itemType) const { return At(Part(itemType).offset + Part(itemType).fixedOffset); }
    int32_t componentFixed() const { return Fixed(DBX_ITEM_COMPONENT); }
    int32_t lineFixed() const { return Fixed(DBX_ITEM_LINE); }
    int32_t viaFixed() const { return Fixed(DBX_ITEM_VIA); }
};

void SetEnv(const char* name, const std::string& value) { SetEnvironmentVariableA(name, value.c_str()); }
void ClearEnv(const char* name) { SetEnvironmentVariableA(name, nullptr); }

// The file's identity (volume and index), 0 when it cannot be opened.
uint64_t FileId(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return 0;
    return (uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow) ^ (uint64_t{info.dwVolumeSerialNumber} << 48);
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

const char DESIGN[] =
    "# test board\n"
    "workspace 0 0 2540000 2032000\n"
    "component U1 762000 1016000 fixed=0 selected=1\n"
    "line T1 0 0 254000 254000 fixed=1 selected=1\n"
    "via V1 1270000 762000 fixed=0 selected=1\n"
    "text L1 127000 1905000 fixed=0 selected=1\n"
    "component J1 2300000 1016000 fixed=0 selected=1\n"
    "via V2 10 10 fixed=1 selected=1\n";

class Dbx32Dll : public ::testing::Test {
protected:
    void SetUp() override {
        design = folder.File("design.txt");
        journal = folder.File("journal.txt");
        log = folder.File("log.txt");
        WriteFile(design, DESIGN);
        SetEnv("VECTRIM_SIM_DESIGN", design);
        SetEnv("VECTRIM_SIM_JOURNAL", journal);
        SetEnv("VECTRIM_SIM_LOG", log);
        ASSERT_NE(dll.module, nullptr) << "cannot load " << BuildPath(VECTRIM_SIM_DLL_PATH);
        ASSERT_TRUE(dll.Complete());
        std::memset(&context, 0xA5, sizeof context);
    }
    void TearDown() override {
        ClearEnv("VECTRIM_SIM_DESIGN");
        ClearEnv("VECTRIM_SIM_JOURNAL");
        ClearEnv("VECTRIM_SIM_LOG");
        ClearEnv("VECTRIM_SIM_CALL_DELAY_MS");
    }
    int32_t Open() { return dll.TOpenDesign(DBX_OPEN_MODE, DBX_OPEN_VERSION, DBX_OPEN_KIND, &context); }

    simtest::TempFolder folder;
    std::string design, journal, log;
    Dll dll{BuildPath(VECTRIM_SIM_DLL_PATH)};
    DbxContext context;
};

}  // namespace

TEST_F(Dbx32Dll, ExportsThePlainNamesOnly) {
    // Each operation's name, as dbx_operations_tests pins it.
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        const char* name = DbxOperationName(static_cast<DbxOperation>(i));
        EXPECT_NE(GetProcAddress(dll.module, name), nullptr) << name;
        EXPECT_EQ(GetProcAddress(dll.module, ("_" + std::string(name) + "@16").c_str()), nullptr) << name;
    }
    EXPECT_EQ(GetProcAddress(dll.module, "TOpenDesign@16"), nullptr);
}

TEST_F(Dbx32Dll, OpenSelectMoveCloseCycle) {
    ASSERT_EQ(Open(), 0);
    Record r;
    ASSERT_EQ(dll.TGetFirstSelectedItem(&context, r.item()), 0);
    EXPECT_EQ(r.type(), 9);  // U1
    EXPECT_EQ(r.componentFixed(), 0);
    EXPECT_EQ(r.lineFixed(), 0);  // parts of other kinds are cleared, not left as the caller's bytes
    EXPECT_EQ(dll.TMoveComponent(&context, 254000, -254000, r.component()), 0);

    ASSERT_EQ(dll.TGetNextSelectedItem(&context, r.item()), 0);
    EXPECT_EQ(r.type(), 5);  // T1, fixed: TMoveItem moves it all the same
    EXPECT_EQ(r.lineFixed(), 1);
    EXPECT_EQ(dll.TMoveItem(&context, 254000, 0, r.item()), 0);

    ASSERT_EQ(dll.TGetNextSelectedItem(&context, r.item()), 0);
    EXPECT_EQ(r.type(), 4);  // V1
    EXPECT_EQ(r.viaFixed(), 0);
    EXPECT_NE(dll.TMoveLine(&context, 1, 1, r.line()), 0);  // not a line
    EXPECT_EQ(dll.TMoveVia(&context, 0, 254000, r.via()), 0);

    ASSERT_EQ(dll.TGetNextSelectedItem(&context, r.item()), 0);
    EXPECT_EQ(r.type(), 7);  // L1, text
    EXPECT_EQ(dll.TMoveItem(&context, -127000, 0, r.item()), 0);

    ASSERT_EQ(dll.TGetNextSelectedItem(&context, r.item()), 0);
    EXPECT_EQ(r.type(), 9);  // J1, 240000 DBU from the right edge
    EXPECT_NE(dll.TMoveComponent(&context, 240001, 0, r.component()), 0);
    EXPECT_EQ(dll.TMoveComponent(&context, 240000, 0, r.component()), 0);

    ASSERT_EQ(dll.TGetNextSelectedItem(&context, r.item()), 0);
    EXPECT_EQ(r.type(), 4);  // V2, fixed
    EXPECT_EQ(r.viaFixed(), 1);
    EXPECT_NE(dll.TGetNextSelectedItem(&context, r.item()), 0);
    EXPECT_EQ(dll.TCloseDesign(&context, ""), 0);

    EXPECT_EQ(simtest::ReadFile(design),
              "# test board\n"
              "workspace 0 0 2540000 2032000\n"
              "component U1 1016000 762000 fixed=0 selected=1\n"
              "line T1 254000 0 508000 254000 fixed=1 selected=1\n"
              "via V1 1270000 1016000 fixed=0 selected=1\n"
              "text L1 0 1905000 fixed=0 selected=1\n"
              "component J1 2540000 1016000 fixed=0 selected=1\n"
              "via V2 10 10 fixed=1 selected=1\n");
    EXPECT_FALSE(simtest::fs::exists(design + ".tmp"));
    const std::vector<std::string> j = ReadLines(journal);
    ASSERT_EQ(j.size(), 16u);
    EXPECT_EQ(j[0].rfind("TOpenDesign mode=0 version=16000 kind=\"pcb\" -> 0 ctx=", 0), 0u) << j[0];
    EXPECT_NE(j[0].find("items=6 selected=6"), std::string::npos) << j[0];
    EXPECT_NE(j[2].find(" dx=254000 dy=-254000 item=U1 -> 0"), std::string::npos) << j[2];
    EXPECT_NE(j[11].find(" dx=240001 dy=0 item=J1 -> 3 outside workspace"), std::string::npos) << j[11];
    EXPECT_NE(j[15].find("text=\"\" -> 0 saved"), std::string::npos) << j[15];
    EXPECT_FALSE(simtest::fs::exists(log));  // nothing went wrong
}

TEST_F(Dbx32Dll, CloseReplacesTheDesignFileInOneStep) {
    // The design is not rewritten in place: a complete new file takes the
    // place of the old one, which is seen as a change of the file's identity.
    const uint64_t before = FileId(design);
    ASSERT_NE(before, 0u);
    ASSERT_EQ(Open(), 0);
    Record r;
    ASSERT_EQ(dll.TGetFirstSelectedItem(&context, r.item()), 0);
    ASSERT_EQ(dll.TMoveItem(&context, 2540, 0, r.item()), 0);
    ASSERT_EQ(dll.TCloseDesign(&context, ""), 0) << simtest::ReadFile(log);

    EXPECT_NE(FileId(design), before);
    const std::string now = simtest::ReadFile(design);
    EXPECT_NE(now.find("component U1 764540 1016000 fixed=0 selected=1\n"), std::string::npos) << now;
    EXPECT_EQ(now.size(), std::string(DESIGN).size());
    std::vector<std::string> names;
    for (const auto& entry : simtest::fs::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), 2u);  // the design and the journal, no temporary file
}

TEST_F(Dbx32Dll, FailedSaveLeavesTheDesignAsItWas) {
    ASSERT_TRUE(CreateDirectoryA((design + ".tmp").c_str(), nullptr));  // the new file cannot be made
    ASSERT_EQ(Open(), 0);
    Record r;
    ASSERT_EQ(dll.TGetFirstSelectedItem(&context, r.item()), 0);
    ASSERT_EQ(dll.TMoveItem(&context, 2540, 0, r.item()), 0);
    EXPECT_NE(dll.TCloseDesign(&context, ""), 0);
    EXPECT_EQ(simtest::ReadFile(design), DESIGN);
    const std::vector<std::string> l = ReadLines(log);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NE(l[0].find("TCloseDesign: the moves are lost: " + design + ".tmp: cannot create the file"),
              std::string::npos)
        << l[0];
}

TEST_F(Dbx32Dll, MissingOrMalformedDesignFailsWithALogLine) {
    const std::string missing = folder.File("none.txt");
    SetEnv("VECTRIM_SIM_DESIGN", missing);
    EXPECT_NE(Open(), 0);
    Record r;
    EXPECT_NE(dll.TGetFirstSelectedItem(&context, r.item()), 0);
    EXPECT_NE(dll.TMoveItem(&context, 1, 1, r.item()), 0);
    EXPECT_NE(dll.TCloseDesign(&context, ""), 0);

    SetEnv("VECTRIM_SIM_DESIGN", design);
    WriteFile(design, "workspace 0 0 100 100\nvia V1 50 50 fixed=0 selected=1\nvia V2 50 500 fixed=0 selected=1\n");
    EXPECT_NE(Open(), 0);
    EXPECT_NE(dll.TCloseDesign(&context, ""), 0);
    DbxContext garbage;
    std::memset(&garbage, 0x5A, sizeof garbage);
    EXPECT_NE(dll.TCloseDesign(&garbage, ""), 0);

    const std::vector<std::string> l = ReadLines(log);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NE(l[0].find("TOpenDesign: " + missing + ": cannot open the design file"), std::string::npos) << l[0];
    EXPECT_NE(l[1].find("TOpenDesign: " + design + ":3: point (50, 500) of \"V2\" lies outside the workspace"),
              std::string::npos)
        << l[1];
    EXPECT_TRUE(Contains(ReadLines(journal), "log TOpenDesign: " + design + ":3:"));
}

// VECTRIM_SIM_CALL_DELAY_MS holds up each of the operations of dbx/DbxOperationList.h, the
// fetches, the open and the close as well as the moves, and a refused call as
// well as one that succeeds. Only lower bounds are checked: the delay is a
// sleep, which a loaded machine can lengthen but not shorten.
TEST_F(Dbx32Dll, CallDelayHoldsUpEveryOperation) {
    constexpr DWORD DELAY_MS = 60;
    SetEnv("VECTRIM_SIM_CALL_DELAY_MS", std::to_string(DELAY_MS));
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    struct Timed {
        std::string call;
        double ms;
    };
    std::vector<Timed> times;
    auto timed = [&](const char* call, const auto& f) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        const int32_t result = f();
        QueryPerformanceCounter(&end);
        times.push_back({call, 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                                   static_cast<double>(frequency.QuadPart)});
        return result;
    };
    Record r;
    EXPECT_EQ(timed("TOpenDesign", [&] { return Open(); }), 0);
    EXPECT_EQ(timed("TGetFirstSelectedItem", [&] { return dll.TGetFirstSelectedItem(&context, r.item()); }), 0);
    EXPECT_EQ(timed("TMoveComponent", [&] { return dll.TMoveComponent(&context, 2540, 0, r.component()); }), 0);
    EXPECT_EQ(timed("TGetNextSelectedItem", [&] { return dll.TGetNextSelectedItem(&context, r.item()); }), 0);
    EXPECT_NE(timed("TMoveLine (T1 is fixed: refused)", [&] { return dll.TMoveLine(&context, 2540, 0, r.line()); }),
              0);
    EXPECT_EQ(dll.TGetNextSelectedItem(&context, r.item()), 0);
    EXPECT_EQ(timed("TMoveVia", [&] { return dll.TMoveVia(&context, 2540, 0, r.via()); }), 0);
    EXPECT_EQ(timed("TMoveItem", [&] { return dll.TMoveItem(&context, 2540, 0, r.item()); }), 0);
    EXPECT_EQ(timed("TCloseDesign", [&] { return dll.TCloseDesign(&context, ""); }), 0);
    ClearEnv("VECTRIM_SIM_CALL_DELAY_MS");

    ASSERT_EQ(times.size(), 8u);
    for (const Timed& t : times) {
        // A little below the delay: the sleep and the counter need not start
        // on the same tick.
        EXPECT_GE(t.ms, DELAY_MS - 5.0) << t.call << " took " << t.ms << " ms";
    }
}

// Without VECTRIM_SIM_DESIGN the DLL opens design.txt in its own folder.
TEST(Dbx32DllDefault, OpensDesignBesideTheDll) {
    simtest::TempFolder folder;
    const std::string copy = folder.File("Dbx32.dll");
    ASSERT_TRUE(CopyFileA(BuildPath(VECTRIM_SIM_DLL_PATH).c_str(), copy.c_str(), FALSE));
    ClearEnv("VECTRIM_SIM_DESIGN");
    SetEnv("VECTRIM_SIM_LOG", folder.File("log.txt"));
    {
        Dll dll(copy);
        ASSERT_TRUE(dll.Complete());
        char loaded[MAX_PATH] = {};
        GetModuleFileNameA(dll.module, loaded, MAX_PATH);
        EXPECT_STREQ(loaded, copy.c_str());

        DbxContext context;
        EXPECT_NE(dll.TOpenDesign(0, 16000, "pcb", &context), 0);
        const std::vector<std::string> l = ReadLines(folder.File("log.txt"));
        ASSERT_EQ(l.size(), 1u);
        EXPECT_NE(l[0].find(folder.File("design.txt") + ": cannot open the design file"), std::string::npos) << l[0];

        WriteFile(folder.File("design.txt"), "workspace 0 0 10 10\nvia V1 5 5 fixed=0 selected=1\n");
        ASSERT_EQ(dll.TOpenDesign(0, 16000, "pcb", &context), 0);
        DbxItem item;
        EXPECT_EQ(dll.TGetFirstSelectedItem(&context, &item), 0);
        EXPECT_EQ(item.itemType, 4);
        EXPECT_EQ(dll.TCloseDesign(&context, ""), 0);
    }
    ClearEnv("VECTRIM_SIM_LOG");
}

// Without VECTRIM_SIM_DESIGN, in a folder named outside the ANSI code page
// (Russian and Chinese letters), the DLL opens the design.txt beside it, and
// the moves are saved there; the journal is named by a wide path too.
TEST(Dbx32DllDefault, OpensDesignBesideTheDllInAFolderOfAnyName) {
    simtest::TempFolder root;
    const std::filesystem::path folder = root.Path() / L"\u041F\u0440\u043E\u0435\u043A\u0442\u044B" /
                                         L"\u043F\u043B\u0430\u0442\u0430 \u57FA\u677F";
    std::filesystem::create_directories(folder);
    const std::wstring dll = (folder / L"Dbx32.dll").wstring();
    const std::wstring design = (folder / L"design.txt").wstring();
    const std::wstring journal = (folder / L"journal.txt").wstring();
    ASSERT_TRUE(CopyFileW(std::filesystem::path(BuildPath(VECTRIM_SIM_DLL_PATH)).wstring().c_str(), dll.c_str(),
                          FALSE));
    {
        std::ofstream out(folder / L"design.txt", std::ios::binary);
        out << "workspace 0 0 100 100\nvia V1 5 5 fixed=0 selected=1\n";
    }
    ClearEnv("VECTRIM_SIM_DESIGN");
    SetEnvironmentVariableW(L"VECTRIM_SIM_JOURNAL", journal.c_str());
    {
        // Loaded by its wide path first, then bound by its bare name as the
        // program binds it: the binding takes the module already loaded.
        HMODULE module = LoadLibraryW(dll.c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        {
            Dbx32Binding binding;
            ASSERT_TRUE(binding.IsAvailable());
            DbxContext context;
            ASSERT_EQ(binding.TOpenDesign(0, 16000, "pcb", &context), 0);
            DbxItem item;
            ASSERT_EQ(binding.TGetFirstSelectedItem(&context, &item), 0);
            EXPECT_EQ(binding.TMoveVia(&context, 10, 20, &item.via), 0);
            EXPECT_EQ(binding.TCloseDesign(&context, ""), 0);
        }
        FreeLibrary(module);
    }
    SetEnvironmentVariableW(L"VECTRIM_SIM_JOURNAL", nullptr);
    std::ifstream in(folder / L"design.txt", std::ios::binary);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("via V1 15 25 fixed=0 selected=1"), std::string::npos) << saved.str();
    std::ifstream calls(folder / L"journal.txt", std::ios::binary);
    std::stringstream lines;
    lines << calls.rdbuf();
    EXPECT_NE(lines.str().find("TCloseDesign ctx=1 text=\"\" -> 0 saved"), std::string::npos) << lines.str();
}

// The simulated host as other compilers and settings build it: the binding
// finds every export name form and calls both conventions correctly.
TEST(Dbx32DllVariants, EachBuildIsBoundAndCalledInItsConvention) {
    struct Variant {
        const char* folder;
        const char* form;  // NAME for the operation's name, @N for @ and its argument bytes
        DbxConvention convention;
    };
    const Variant variants[] = {
        {"stdcall-plain", "NAME", DbxConvention::Stdcall},
        {"stdcall-underscore-at", "_NAME@N", DbxConvention::Stdcall},
        {"stdcall-at", "NAME@N", DbxConvention::Stdcall},
        {"stdcall-underscore", "_NAME", DbxConvention::Stdcall},
        {"cdecl-plain", "NAME", DbxConvention::Cdecl},
        {"cdecl-underscore", "_NAME", DbxConvention::Cdecl},
    };
    simtest::TempFolder folder;
    const std::string design = folder.File("design.txt");
    SetEnv("VECTRIM_SIM_DESIGN", design);
    SetEnv("VECTRIM_SIM_LOG", folder.File("log.txt"));
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.folder);
        WriteFile(design, DESIGN);
        Dll dll(BuildPath(VECTRIM_SIM_VARIANTS_DIR) + "\\" + v.folder + "\\Dbx32.dll");
        ASSERT_TRUE(dll.Complete());
        for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
            const DbxOperation op = static_cast<DbxOperation>(i);
            std::string expected = v.form;
            const std::size_t at = expected.find("@N");
            if (at != std::string::npos) expected.replace(at, 2, "@" + std::to_string(DbxArgumentBytes(op)));
            expected.replace(expected.find("NAME"), 4, DbxOperationName(op));
            EXPECT_EQ(dll.ExportName(op), expected);
            EXPECT_EQ(dll.Convention(op), DbxConvention::NotCalled);
        }

        // Many calls in a row: a convention handled wrongly would have moved
        // the stack by now.
        DbxContext context;
        Record r;
        ASSERT_EQ(dll.TOpenDesign(0, 16000, "pcb", &context), 0);
        ASSERT_EQ(dll.TGetFirstSelectedItem(&context, r.item()), 0);
        int fetched = 1;
        do {
            EXPECT_EQ(dll.TMoveItem(&context, 0, 0, r.item()), 0);
        } while (dll.TGetNextSelectedItem(&context, r.item()) == 0 && ++fetched);
        EXPECT_EQ(fetched, 6);
        ASSERT_EQ(dll.TGetFirstSelectedItem(&context, r.item()), 0);
        EXPECT_EQ(dll.TMoveComponent(&context, 2540, 0, r.component()), 0);  // U1
        ASSERT_EQ(dll.TGetNextSelectedItem(&context, r.item()), 0);
        EXPECT_EQ(dll.TMoveLine(&context, 2540, 0, r.line()), 6);  // T1 is fixed
        ASSERT_EQ(dll.TGetNextSelectedItem(&context, r.item()), 0);
        EXPECT_EQ(dll.TMoveVia(&context, 2540, 0, r.via()), 0);  // V1
        EXPECT_EQ(dll.TCloseDesign(&context, ""), 0);
        for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
            EXPECT_EQ(dll.Convention(static_cast<DbxOperation>(i)), v.convention) << i;
        }
        const std::string after = simtest::ReadFile(design);
        EXPECT_NE(after.find("component U1 764540 1016000 "), std::string::npos) << after;
        EXPECT_NE(after.find("via V1 1272540 762000 "), std::string::npos) << after;
    }
    ClearEnv("VECTRIM_SIM_DESIGN");
    ClearEnv("VECTRIM_SIM_LOG");
}

// A build that lacks any one of the operations of dbx/DbxOperationList.h is loaded but not bound:
// no call reaches it, and the binding names every operation it found.
TEST(Dbx32DllVariants, LibraryLackingAnOperationIsNotBound) {
    simtest::TempFolder folder;
    const std::string journal = folder.File("journal.txt");
    SetEnv("VECTRIM_SIM_JOURNAL", journal);
    for (int missing = 0; missing < DBX_OPERATION_COUNT; ++missing) {
        const std::string name = DbxOperationName(static_cast<DbxOperation>(missing));
        SCOPED_TRACE("without " + name);
        Dll dll(BuildPath(VECTRIM_SIM_VARIANTS_DIR) + "\\no-" + name + "\\Dbx32.dll");
        EXPECT_TRUE(dll.IsLoaded());
        EXPECT_FALSE(dll.Complete());
        for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
            const DbxOperation op = static_cast<DbxOperation>(i);
            EXPECT_EQ(dll.ExportName(op), i == missing ? "" : DbxOperationName(op));
        }
        DbxContext context;
        DbxItem item;
        EXPECT_EQ(dll.TOpenDesign(0, 16000, "pcb", &context), Dbx32Binding::UNAVAILABLE);
        EXPECT_EQ(dll.TGetFirstSelectedItem(&context, &item), Dbx32Binding::UNAVAILABLE);
        EXPECT_EQ(dll.TMoveLine(&context, 0, 0, &item.line), Dbx32Binding::UNAVAILABLE);
        EXPECT_EQ(dll.TCloseDesign(&context, ""), Dbx32Binding::UNAVAILABLE);
        for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
            EXPECT_EQ(dll.Convention(static_cast<DbxOperation>(i)), DbxConvention::NotCalled);
        }
        EXPECT_FALSE(simtest::fs::exists(journal));
    }
    ClearEnv("VECTRIM_SIM_JOURNAL");

    Dbx32Binding none((folder.File("absent") + "\\Dbx32.dll").c_str());
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_NE(none.LoadError(), 0u);
    EXPECT_EQ(none.LibraryPath(), L"");
}

// While the binding loads the library, Windows shows no box of its own for a
// damaged or foreign library or for a search that touches a drive without
// media; afterwards the process's error mode is what it was, whether the load
// succeeded or not. The simulated host reports the mode it was loaded under.
TEST(Dbx32DllLoad, LoadsUnderNoErrorBoxesAndRestoresTheErrorMode) {
    simtest::TempFolder folder;
    const std::string host = folder.File("Dbx32.dll");  // a copy, so that this load runs its start-up
    ASSERT_TRUE(CopyFileA(BuildPath(VECTRIM_SIM_DLL_PATH).c_str(), host.c_str(), FALSE));
    ASSERT_TRUE(CreateDirectoryA(folder.File("damaged").c_str(), nullptr));
    const std::string damaged = folder.File("damaged\\Dbx32.dll");
    WriteFile(damaged, "MZ but no library behind it");

    const UINT noBoxes = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    const UINT callers = SEM_NOGPFAULTERRORBOX;  // a mode of the caller's, unlike the one for the load
    const UINT original = SetErrorMode(callers);
    ASSERT_EQ(GetErrorMode(), callers);
    const struct {
        const char* name;
        std::string path;
        bool loads;
    } cases[] = {
        {"the simulated host", host, true},
        {"a damaged library", damaged, false},
        {"no library", folder.File("absent\\Dbx32.dll"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dll dll(c.path);
        EXPECT_EQ(GetErrorMode(), callers) << "the caller's mode after the load";
        EXPECT_EQ(dll.IsLoaded(), c.loads);
        if (!c.loads) {
            EXPECT_NE(dll.LoadError(), 0u);
            continue;
        }
        using Report = UINT(WINAPI*)();
        const auto report = reinterpret_cast<Report>(GetProcAddress(dll.module, "SimLoadErrorMode"));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report() & noBoxes, noBoxes) << "mode during the load: " << report();
    }
    SetErrorMode(original);
}
