// vectrim-design: looks at simulated design files.
//
//   vectrim-design check DESIGN          reads the file, reports its first error
//   vectrim-design draw DESIGN OUT.svg   draws the board as SVG
//   vectrim-design diff BEFORE AFTER     lists the items that moved and by how much
//
// Exit status: 0 success (diff: no differences), 1 diff: differences found,
// 2 usage error or a file that cannot be read, written or parsed.
//
// draw never loses the file it replaces: the picture goes to a new file
// beside OUT.svg, which replaces it in one step once it is whole, so OUT.svg
// is the old picture or the new one, also on a full disk or when the tool is
// interrupted. An output that is the design file itself (through another
// path or a hard link too) is refused.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "SimDesign.h"
#include "SimDiff.h"
#include "SimFile.h"
#include "SimSvg.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace {

int Usage() {
    std::fputs(
        "usage: vectrim-design check DESIGN\n"
        "       vectrim-design draw DESIGN OUT.svg\n"
        "       vectrim-design diff BEFORE AFTER\n",
        stderr);
    return 2;
}

bool Load(const char* path, vsim::Design& design) {
    std::string message;
    if (vsim::LoadDesignFile(path, design, message)) return true;
    std::fprintf(stderr, "vectrim-design: %s\n", message.c_str());
    return false;
}

std::string BaseName(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a file is, told apart from every other file: its device (volume) and
// inode (file index). A file reached through two paths or hard links has one.
struct FileIdentity {
    unsigned long long device = 0, inode = 0;
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};

bool IdentifyFile(const std::string& path, FileIdentity& id) {
#ifdef _WIN32
    // The C library's stat gives no inode on Windows: the volume's serial
    // number and the file's index are its device and inode.
    HANDLE file = CreateFileW(vsim::WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!ok) return false;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    return true;
#endif
}

// The file an output path names: a symbolic link is followed to the file it
// points to, which is replaced and the link kept (POSIX; on Windows the path
// itself).
std::string OutputTarget(const std::string& path) {
#ifndef _WIN32
    std::string target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(target.c_str(), &link[0], link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) break;
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = target.find_last_of('/');
        target = link[0] == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
    }
    return target;
#else
    return path;
#endif
}

// The new file beside the one it replaces while it is written, so that an
// interrupt (Ctrl-C, TERM, HUP) removes it on the way out. On Windows the
// C runtime runs Ctrl-C's handler in a thread of its own while the file may
// still be open in the main one, and an open file cannot be removed there:
// the new file can then stay beside OUT.svg (OUT.svg itself is whole either
// way). Wine cannot show which.
#ifdef _WIN32
wchar_t g_partial[4096];
#else
char g_partial[4096];
#endif

extern "C" void RemovePartialAndEnd(int signal) {
#ifdef _WIN32
    if (g_partial[0]) _wremove(g_partial);
#else
    if (g_partial[0]) std::remove(g_partial);
#endif
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void WatchPartial(const std::string& path) {
#ifdef _WIN32
    std::swprintf(g_partial, sizeof g_partial / sizeof g_partial[0], L"%ls", vsim::WideFromUtf8(path).c_str());
#else
    std::snprintf(g_partial, sizeof g_partial, "%s", path.c_str());
#endif
    for (int signal : {SIGINT, SIGTERM
#ifdef SIGHUP
                       , SIGHUP
#endif
         }) {
        std::signal(signal, path.empty() ? SIG_DFL : RemovePartialAndEnd);
    }
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const unsigned chunk = static_cast<unsigned>(text.size() - done < (1u << 20) ? text.size() - done : 1u << 20);
        const auto n = write(fd, text.data() + done, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FlushToDisk(int fd) {
#ifdef _WIN32
    return _commit(fd) == 0;
#else
    return fsync(fd) == 0 || errno == EINVAL;  // EINVAL: a file that cannot be synced (a pipe, a device)
#endif
}

unsigned long ProcessId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

std::string Why(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// stat and open by a UTF-8 path: on Windows the wide functions, as for every
// file the tool reads (SimFile.h).
#ifdef _WIN32
typedef struct _stat PathStat;
int StatPath(const std::string& path, PathStat& st) { return _wstat(vsim::WideFromUtf8(path).c_str(), &st); }
int OpenPath(const std::string& path, int flags, int mode = 0) {
    return _wopen(vsim::WideFromUtf8(path).c_str(), flags, mode);
}
#else
typedef struct stat PathStat;
int StatPath(const std::string& path, PathStat& st) { return stat(path.c_str(), &st); }
int OpenPath(const std::string& path, int flags, int mode = 0) { return open(path.c_str(), flags, mode); }
#endif

// Writes text to what path names, whole or not at all. A regular file (or
// none yet) is replaced by a new file written beside it, flushed, and
// renamed over it; the old file's permissions are kept. Anything else a
// path may name (a device such as /dev/null, a pipe) is written in place.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& message) {
    const std::string target = OutputTarget(path);
    PathStat old;
    const bool exists = StatPath(target, old) == 0;
    if (exists && (old.st_mode & S_IFMT) != S_IFREG) {
        const int fd = OpenPath(target, O_WRONLY | O_BINARY);
        if (fd < 0) {
            message = path + ": cannot open the file" + Why(errno);
            return false;
        }
        bool ok = WriteAll(fd, text);
        const int error = errno;
        ok = close(fd) == 0 && ok;
        if (!ok) message = path + ": cannot write the file" + Why(error);
        return ok;
    }
    const std::size_t slash = target.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string partial;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        partial = folder + "." + BaseName(target) + "." + std::to_string(ProcessId()) + "-" +
                  std::to_string(attempt) + ".tmp";
        fd = OpenPath(partial, O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        message = path + ": cannot create the file" + Why(errno);
        return false;
    }
    WatchPartial(partial);
    bool ok = WriteAll(fd, text);
    int error = errno;
#ifndef _WIN32
    if (ok && exists && fchmod(fd, old.st_mode & 07777) != 0) ok = false, error = errno;
#endif
    if (ok && !FlushToDisk(fd)) ok = false, error = errno;
    if (close(fd) != 0 && ok) ok = false, error = errno;
    if (!ok) {
        message = path + ": cannot write the file" + Why(error);
    } else {
#ifdef _WIN32
        ok = MoveFileExW(vsim::WideFromUtf8(partial).c_str(), vsim::WideFromUtf8(target).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!ok) message = path + ": cannot replace the file (Windows error " + std::to_string(GetLastError()) + ")";
#else
        ok = std::rename(partial.c_str(), target.c_str()) == 0;
        if (!ok) message = path + ": cannot replace the file" + Why(errno);
#endif
    }
    if (!ok) vsim::RemoveFile(partial);
    WatchPartial("");
    return ok;
}

}  // namespace

int Main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "check" && argc == 3) {
        vsim::Design design;
        if (!Load(argv[2], design)) return 2;
        std::size_t selected = 0;
        for (const vsim::Item& item : design.items) selected += item.selected ? 1 : 0;
        std::printf("%s: %lu items, %lu selected\n", argv[2], static_cast<unsigned long>(design.items.size()),
                    static_cast<unsigned long>(selected));
        return 0;
    }
    if (command == "draw" && argc == 4) {
        vsim::Design design;
        if (!Load(argv[2], design)) return 2;
        FileIdentity in, out;
        if (IdentifyFile(argv[2], in) && IdentifyFile(argv[3], out) && in == out) {
            std::fprintf(stderr, "vectrim-design: %s: the output is the design file %s; draw into another file\n",
                         argv[3], argv[2]);
            return 2;
        }
        std::string message;
        if (!ReplaceFile(argv[3], vsim::DrawDesignSvg(design, BaseName(argv[2])), message)) {
            std::fprintf(stderr, "vectrim-design: %s\n", message.c_str());
            return 2;
        }
        return 0;
    }
    if (command == "diff" && argc == 4) {
        vsim::Design before, after;
        if (!Load(argv[2], before) || !Load(argv[3], after)) return 2;
        vsim::DesignDiff diff = vsim::DiffDesigns(before, after);
        std::fputs(diff.report.c_str(), stdout);
        return diff.different ? 1 : 0;
    }
    return Usage();
}

#if defined(_WIN32)
// The arguments in the system's own characters, as UTF-8 for the file
// functions (SimFile.h): a path in any language is reached.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(vsim::Utf8FromWide(argv[i], std::wcslen(argv[i])));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    return Main(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
