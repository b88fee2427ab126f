// The thread id the programs' runtime gets in place of GetThreadId, which
// Windows XP lacks: the system's answer where it has one, and the client id
// that XP's ntdll gives, for the current thread and another one. Under Wine
// both paths run (Wine has GetThreadId, so the XP path is called directly).
#include <gtest/gtest.h>

#include <windows.h>

#include "ThreadIdBeforeVista.h"

// The import pointer the runtime calls through, as the link resolved it.
extern "C" DWORD(WINAPI* vectrimLinkedGetThreadId)(HANDLE) __asm__("__imp__GetThreadId@4");

namespace {

DWORD WINAPI WaitForEvent(void* event) {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

using ThreadIdFn = DWORD (*)(HANDLE);

DWORD ByHandle(HANDLE thread) { return ThreadIdOfHandle(thread); }

}  // namespace

TEST(ThreadIdTest, EachWayGivesTheThreadsOwnId) {
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    DWORD otherId = 0;
    const HANDLE other = CreateThread(nullptr, 0, WaitForEvent, release, 0, &otherId);
    ASSERT_NE(other, nullptr);

    const struct { const char* name; ThreadIdFn id; } ways[] = {
        {"ThreadIdOfHandle", ByHandle},
        {"ThreadIdFromClientId", ThreadIdFromClientId},
    };
    for (const auto& way : ways) {
        EXPECT_EQ(way.id(GetCurrentThread()), GetCurrentThreadId()) << way.name << ", this thread";
        EXPECT_EQ(way.id(other), otherId) << way.name << ", another thread";
    }

    SetEvent(release);
    WaitForSingleObject(other, INFINITE);
    CloseHandle(other);
    CloseHandle(release);
}

TEST(ThreadIdTest, ClientIdOfNoThreadIsZeroWithInvalidHandle) {
    SetLastError(0);
    EXPECT_EQ(ThreadIdFromClientId(nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ThreadIdTest, TheRuntimesImportOfGetThreadIdIsOurs) {
    EXPECT_EQ(vectrimLinkedGetThreadId, &ThreadIdOfHandle);
}
