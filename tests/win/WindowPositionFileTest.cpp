/*
 * Exercises the reading and writing of the small text file that keeps a window's rectangle,
 * against real files on disk. The fixture moves the process into a temporary directory of its own,
 * the helpers put, hold or fetch raw bytes there, and the tests compare those bytes and the
 * returned rectangles with exact values. Reading is tested at two levels: ReadWindowPositionFile
 * gives what the file holds, while ReadKeptWindowRect also decides whether it may be applied to a
 * window of a given size. Because the current directory belongs to the whole process, tests from
 * this fixture can't run in parallel threads.
 */
#include "WindowPositionFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rewinds first because a handle that has just written stands at the end of its data and would
// otherwise read nothing. A failed read ends the loop like end of file, so an invalid handle gives
// an empty string.
std::string ReadBytes(HANDLE file)
{
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got != 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

// Each test runs in a fresh, empty current directory, so the bare file name
// resolves there.
class WindowPositionFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
        GetCurrentDirectoryA(MAX_PATH, m_oldDir);
        // GetTempPathA ends its result with a backslash, so the name is appended directly. Process
        // id and tick count keep runs apart; if the directory exists already, CreateDirectoryA
        // fails and the test body is skipped.
        m_dir = std::string(temp) + "vectrim-pos-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount());
        ASSERT_TRUE(CreateDirectoryA(m_dir.c_str(), nullptr));
        ASSERT_TRUE(SetCurrentDirectoryA(m_dir.c_str()));
    }

    void TearDown() override
    {
        // Leave the directory before removing it: Windows won't remove a process's current
        // directory, nor one that still holds a file.
        SetCurrentDirectoryA(m_oldDir);
        DeleteFileA((m_dir + "\\" + POSITION_FILE_NAME).c_str());
        RemoveDirectoryA(m_dir.c_str());
    }

    static bool Exists() { return GetFileAttributesA(POSITION_FILE_NAME) != INVALID_FILE_ATTRIBUTES; }

    static std::string FileBytes()
    {
        // Sharing both read and write lets this open succeed while another handle with both kinds
        // of access is still open.
        HANDLE file = CreateFileA(POSITION_FILE_NAME, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        std::string bytes = ReadBytes(file);
        CloseHandle(file);
        return bytes;
    }

    static void PutFile(const std::string& bytes)
    {
        HANDLE file = CreateFileA(POSITION_FILE_NAME, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD put = 0;
        ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
        CloseHandle(file);
    }

    // Another handle on the file, as a second program would hold it.
    static HANDLE HoldFile(DWORD share)
    {
        // OPEN_ALWAYS keeps existing content, unlike the CREATE_ALWAYS in PutFile. A share of 0
        // makes every later open fail until this handle is closed.
        return CreateFileA(POSITION_FILE_NAME, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    char m_oldDir[MAX_PATH] = {};
    std::string m_dir;
};

const WindowRect kSmall{100, 200, 500, 450};
// 12 bytes for the section line and 5 for each of four values make 32, the length the tests
// compare.
const char kSmallBytes[] = "[position]\r\n100\r\n200\r\n500\r\n450\r\n";
// The size of the window the kept rectangle is read for: kSmall's.
const WindowSize kOwnSize{400, 250};

TEST_F(WindowPositionFileTest, MissingFileIsCreatedEmptyAndPlacesNothing)
{
    ASSERT_FALSE(Exists());
    // The sevens are a marker: a failed read must leave the caller's rectangle untouched.
    WindowRect out{7, 7, 7, 7};
    EXPECT_FALSE(ReadKeptWindowRect(kOwnSize, out));
    EXPECT_EQ(out, (WindowRect{7, 7, 7, 7}));
    ASSERT_TRUE(Exists());
    EXPECT_EQ(FileBytes(), "");
    EXPECT_EQ(GetFileAttributesA(POSITION_FILE_NAME) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(WindowPositionFileTest, WriteThenReadRoundTrips)
{
    ASSERT_TRUE(WriteKeptWindowRect(kSmall));
    EXPECT_EQ(FileBytes(), std::string(kSmallBytes, 32));
    // A second write must replace the first, not append to it.
    ASSERT_TRUE(WriteKeptWindowRect(kSmall));
    EXPECT_EQ(FileBytes(), std::string(kSmallBytes, 32));
    WindowRect out;
    ASSERT_TRUE(ReadKeptWindowRect(kOwnSize, out));
    EXPECT_EQ(out, kSmall);
    // A window of another size goes to the kept corner with its own size.
    ASSERT_TRUE(ReadKeptWindowRect(WindowSize{672, 358}, out));
    EXPECT_EQ(out, (WindowRect{100, 200, 772, 558}));

    // Off every monitor: the file holds it, but it is not applied.
    const WindowRect offScreen{-31280, -4, -30980, 196};
    ASSERT_TRUE(WriteKeptWindowRect(offScreen));
    EXPECT_EQ(FileBytes(), "[position]\r\n-31280\r\n-4\r\n-30980\r\n196\r\n");
    // The plain read has no monitor check, so it returns the 300 x 200 rectangle that
    // ReadKeptWindowRect refuses below.
    ASSERT_TRUE(ReadWindowPositionFile(out));
    EXPECT_EQ(out, offScreen);
    out = kSmall;
    EXPECT_FALSE(ReadKeptWindowRect(kOwnSize, out));
    EXPECT_EQ(out, kSmall);
}

TEST_F(WindowPositionFileTest, OnlyASizedRectangleOnAMonitorIsApplied)
{
    const std::vector<WindowRect> areas = MonitorWorkAreas();
    ASSERT_FALSE(areas.empty());
    const WindowRect work = areas.front();
    ASSERT_GT(work.right - work.left, 200);
    ASSERT_GT(work.bottom - work.top, 200);

    struct Case {
        const char* name;
        std::string bytes;
        bool apply;
    };
    const auto corner = std::to_string(work.left) + "\r\n" + std::to_string(work.top) + "\r\n";
    // Each row changes one property of the file. The negative size spans 100 - 500 = -400 across
    // and is refused even though a successful read takes only the corner from the file. The last
    // row also needs a monitor that shows a window placed at 100, 200.
    const Case cases[] = {
        {"at the work area's corner", "[position]\r\n" + corner + std::to_string(work.left + 100) +
                                          "\r\n" + std::to_string(work.top + 100) + "\r\n",
         true},
        {"section line only", "[position]\r\n", false},
        {"two values only", "[position]\r\n100\r\n200\r\n", false},
        {"negative size", "[position]\r\n500\r\n450\r\n100\r\n200\r\n", false},
        {"wrong section line", "[Position]\r\n100\r\n200\r\n500\r\n450\r\n", false},
        {"ends by CR only", "[position]\r100\r200\r500\r450\r", false},
        // Only the first lines matter; a file past the read cap still gives them.
        {"oversized file", kSmallBytes + std::string(200 * 1024, 'x'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutFile(c.bytes);
        WindowRect out;
        EXPECT_EQ(ReadKeptWindowRect(kOwnSize, out), c.apply);
    }
}

TEST_F(WindowPositionFileTest, SharedHandleStillReadsAndWrites)
{
    HANDLE other = HoldFile(FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    const std::string old = "[position]\r\n1\r\n2\r\n301\r\n402\r\n";
    ASSERT_TRUE(WriteFile(other, old.data(), static_cast<DWORD>(old.size()), &put, nullptr));

    WindowRect out;
    ASSERT_TRUE(ReadWindowPositionFile(out));
    EXPECT_EQ(out, (WindowRect{1, 2, 301, 402}));

    EXPECT_TRUE(WriteKeptWindowRect(kSmall));
    // Reading through the handle opened before the write shows that the same file was rewritten;
    // had it been replaced by a new one, this handle would still see the old 28 bytes.
    EXPECT_EQ(ReadBytes(other), std::string(kSmallBytes, 32));
    CloseHandle(other);
}

TEST_F(WindowPositionFileTest, HandleWithoutSharingFailsSilently)
{
    PutFile(kSmallBytes);
    HANDLE other = HoldFile(0);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    WindowRect out{7, 7, 7, 7};
    EXPECT_FALSE(ReadKeptWindowRect(kOwnSize, out));
    EXPECT_EQ(out, (WindowRect{7, 7, 7, 7}));
    EXPECT_FALSE(WriteKeptWindowRect({1, 2, 3, 4}));
    // Must come before FileBytes, whose own open would fail while this handle denies sharing.
    CloseHandle(other);
    EXPECT_EQ(FileBytes(), std::string(kSmallBytes, 32));
}

TEST_F(WindowPositionFileTest, RewriteEmptiesALongerFileFirst)
{
    // 62 bytes of extreme 32-bit values plus 300 digits make 362; writing 32 bytes without
    // truncating would leave 330 old ones behind.
    PutFile("[position]\r\n-2147483648\r\n-2147483648\r\n2147483647\r\n2147483647\r\n" +
            std::string(300, '9'));
    ASSERT_TRUE(WriteKeptWindowRect(kSmall));
    EXPECT_EQ(FileBytes(), std::string(kSmallBytes, 32));
}

}  // namespace
