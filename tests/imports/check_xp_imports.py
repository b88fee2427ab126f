"""Checks that the programs users run start on Windows XP SP3:

  check_xp_imports.py PROGRAM.exe...

The image header declares no Windows later than XP (5.1) as the oldest it
runs on, in its operating system and its subsystem version: XP refuses a
later one as "not a valid Win32 application". A version older than the first
Windows NT (3.10), 0.0 above all, is no version a linker writes: the header
was read wrongly. Every
function a program imports must be in XP_SP3_EXPORTS under its DLL.
Windows' loader refuses a program that imports a function its DLLs lack,
before any of the program's code runs, so a function added to a program
that is not in the list fails here; add it to the list only once Microsoft's
documentation gives it a minimum supported client of Windows XP or earlier
(for msvcrt.dll: the library that XP SP3 ships). A later function that is
worth having is found at run time (GetProcAddress) instead.

The programs are read from the files themselves (tests/support/pe_image.py).
"""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pe_image  # noqa: E402

# What the programs may import, by DLL (upper case): each entry exported by
# that DLL on Windows XP SP3. It holds what the programs import when built
# by the mingw-w64 compilers of Debian 12 (GCC 12) and Debian 13 (GCC 14),
# whose runtimes differ; GCC 14's also refers to GetThreadId (Vista), which
# framework/ThreadIdBeforeVista.cpp stands in for.
XP_SP3_EXPORTS = {
    "KERNEL32.DLL": {
        "CloseHandle", "CreateFileA", "CreateSemaphoreW", "DeleteCriticalSection",
        "EnterCriticalSection", "FindResourceA", "FormatMessageA", "FreeLibrary", "GetConsoleMode",
        "GetCurrentDirectoryA", "GetCurrentDirectoryW", "GetCurrentThreadId", "GetEnvironmentVariableA",
        "GetEnvironmentVariableW", "GetFileAttributesW", "GetLastError", "GetModuleFileNameA",
        "GetModuleFileNameW", "GetModuleHandleA", "GetModuleHandleW", "GetProcAddress", "GetStartupInfoA",
        "GetStartupInfoW", "GetStdHandle", "GetSystemDirectoryA", "GetSystemDirectoryW", "GetVersion",
        "GetWindowsDirectoryA", "GetWindowsDirectoryW", "InitializeCriticalSection",
        "IsDBCSLeadByteEx", "LeaveCriticalSection", "LoadLibraryA", "LoadLibraryW", "LoadResource",
        "LocalFree", "LockResource", "lstrcmpA", "lstrlenW", "MultiByteToWideChar", "QueryPerformanceCounter",
        "QueryPerformanceFrequency", "ReadFile", "ReleaseSemaphore", "SetErrorMode", "SetLastError",
        "SetUnhandledExceptionFilter", "SizeofResource", "Sleep", "TlsAlloc", "TlsFree",
        "TlsGetValue", "TlsSetValue", "TryEnterCriticalSection", "VirtualProtect", "VirtualQuery", "WaitForSingleObject",
        "WideCharToMultiByte", "WriteConsoleW", "WriteFile",
    },
    "USER32.DLL": {
        "AppendMenuA", "BeginPaint", "CallNextHookEx", "CallWindowProcA", "CharUpperA",
        "CreateDialogIndirectParamA", "DefWindowProcA", "DestroyWindow", "DispatchMessageA",
        "DrawIcon", "EnableWindow", "EndPaint", "EnumDisplayMonitors", "GetActiveWindow",
        "GetClassNameA", "GetClientRect", "GetDlgItem", "GetFocus", "GetKeyState",
        "GetLastActivePopup", "GetMessageA", "GetMonitorInfoA", "GetParent", "GetPropA",
        "GetSystemMenu", "GetSystemMetrics", "GetWindow", "GetWindowLongA", "GetWindowRect",
        "GetWindowTextA", "GetWindowTextLengthA", "IsChild", "IsDialogMessageA", "IsIconic",
        "IsWindowEnabled", "IsWindowVisible", "LoadCursorA", "LoadIconA", "LoadStringA",
        "MessageBoxA", "MonitorFromWindow", "PeekMessageA", "PostMessageA", "PostQuitMessage",
        "RemovePropA", "SendMessageA", "SetActiveWindow", "SetCursor", "SetFocus", "SetPropA",
        "SetWindowLongA", "SetWindowPos", "SetWindowsHookExA", "SetWindowTextA", "ShowWindow",
        "TranslateMessage", "UnhookWindowsHookEx", "WinHelpA",
    },
    "MSVCRT.DLL": {
        "__getmainargs", "__initenv", "__mb_cur_max", "__p__acmdln", "__p__commode", "__p__fmode",
        "__p__wcmdln", "__wgetmainargs", "__winitenv",
        "__set_app_type", "__setusermatherr", "_amsg_exit", "_cexit", "_close", "_errno",
        "_initterm", "_iob", "_ismbblead", "_onexit", "_read", "abort", "atoi", "calloc", "exit", "fflush",
        "fprintf", "fputc", "fputs", "free", "fwrite", "getenv", "localeconv", "malloc", "memchr", "memcmp",
        "memcpy", "memmove", "memset", "realloc", "setlocale", "signal", "strchr", "strcmp",
        "strerror", "strlen", "strncmp", "strtoul", "vfprintf", "wcslen",
    },
}

WINDOWS_XP = (5, 1)
WINDOWS_NT_FIRST = (3, 10)
PROGRAMS = []

# Where the optional header keeps the versions (the PE format's offsets from
# its start): what the tests write into a copy of a program.
OS_VERSION_AT = 40
SUBSYSTEM_VERSION_AT = 48


def declared_problems(image):
    """What in the versions an image's header declares keeps it from
    starting on Windows XP, or shows that the header was misread."""
    found = []
    for what, version in (("operating system version", image.os_version),
                          ("subsystem version", image.subsystem_version)):
        if version > WINDOWS_XP:
            found.append("%s %d.%d is later than Windows XP (5.1)" % ((what,) + version))
        elif version < WINDOWS_NT_FIRST:
            found.append("%s %d.%d is older than any Windows NT: the header was misread" % ((what,) + version))
    return found


def with_version(data, at, version):
    """The bytes of an image with the version at this offset of its optional
    header replaced."""
    optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
    changed = bytearray(data)
    struct.pack_into("<HH", changed, optional + at, *version)
    return bytes(changed)


def outside_xp(functions):
    """The (DLL, function) pairs that XP_SP3_EXPORTS does not hold."""
    return sorted((dll, name) for dll, name in functions
                  if name not in XP_SP3_EXPORTS.get(dll.upper(), ()))


class XpImportsTest(unittest.TestCase):
    def test_programs_import_only_what_windows_xp_sp3_exports(self):
        self.assertTrue(PROGRAMS, "no program given")
        for path in PROGRAMS:
            with self.subTest(os.path.basename(path)):
                functions = pe_image.PeImage(path).import_functions()
                # A reader that found nothing would pass anything.
                self.assertIn(("KERNEL32.dll".upper(), "GetProcAddress"),
                              {(dll.upper(), name) for dll, name in functions})
                outside = outside_xp(functions)
                self.assertEqual(outside, [], "%s imports what Windows XP SP3 lacks: %s" % (
                    path, ", ".join("%s!%s" % f for f in outside)))

    def test_programs_declare_a_windows_no_later_than_xp(self):
        self.assertTrue(PROGRAMS, "no program given")
        for path in PROGRAMS:
            with self.subTest(os.path.basename(path)):
                self.assertEqual(declared_problems(pe_image.PeImage(path)), [])

    def test_a_header_that_asks_for_a_later_windows_is_refused(self):
        # A copy of the first program with one version changed: the reader
        # gives exactly the version written, and the check takes XP (5.1) as
        # the latest it lets through, for either field.
        with open(PROGRAMS[0], "rb") as f:
            data = f.read()
        cases = [
            ((4, 0), True), ((5, 0), True), ((5, 1), True), ((3, 10), True),
            ((5, 2), False), ((6, 0), False), ((10, 0), False), ((3, 9), False), ((0, 0), False),
        ]
        for at, field in ((OS_VERSION_AT, "os_version"), (SUBSYSTEM_VERSION_AT, "subsystem_version")):
            for version, runs_on_xp in cases:
                with self.subTest(field=field, version=version):
                    image = pe_image.PeImage(data=with_version(data, at, version))
                    self.assertEqual(getattr(image, field), version)
                    self.assertEqual(declared_problems(image) == [], runs_on_xp, declared_problems(image))

    def test_a_later_function_or_an_unlisted_dll_is_outside(self):
        self.assertEqual(outside_xp([("kernel32.dll", "GetTickCount64"),
                                     ("KERNEL32.dll", "GetTickCount64"),
                                     ("KERNEL32.dll", "GetProcAddress"),
                                     ("api-ms-win-core-synch-l1-2-0.dll", "Sleep"),
                                     ("USER32.dll", "#2")]),
                         [("KERNEL32.dll", "GetTickCount64"),
                          ("USER32.dll", "#2"),
                          ("api-ms-win-core-synch-l1-2-0.dll", "Sleep"),
                          ("kernel32.dll", "GetTickCount64")])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print("usage: check_xp_imports.py PROGRAM.exe...", file=sys.stderr)
        sys.exit(2)
    PROGRAMS = sys.argv[1:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
