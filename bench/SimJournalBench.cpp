// The simulated host at scale, under Wine: one All Items Move pass over a
// board of N selected items (default 100,000), through the program's own
// move pass and Dbx32.dll binding, with the host's journal off and on.
//
//   sim_journal_bench DBX32.DLL [ITEMS] [ROUNDS]
//
// Each round times a pass with the journal off, then one with it on (open,
// the whole selection, every move, the save at close) and prints both; the
// last line gives the best time of each and their ratio. ITEMS is 1 to
// MAX_ITEMS, ROUNDS 1 to MAX_ROUNDS (default 3); anything else is refused with
// the usage (exit 2). A pass that says anything (no selected items, an item
// outside the workspace), or after which the saved board does not hold its
// moves, has failed: the bench says so and exits 1. Not a test: run it
// through scripts/bench-sim-journal.sh.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Dbx32Binding.h"
#include "MovePass.h"

namespace {

// The vias stand 100 DBU apart from x = 1,000,000 on: the last of MAX_ITEMS
// stays far inside the workspace through every round's 1 mil moves.
constexpr long FIRST_X = 1000000;
constexpr long SPACING = 100;
constexpr long STEP = 2540;  // a pass's move, 1 mil
constexpr long MAX_ITEMS = 10000000;
constexpr long MAX_ROUNDS = 100;

int Usage() {
    std::fprintf(stderr, "usage: scripts/bench-sim-journal.sh [ITEMS] [ROUNDS]\n"
                         "   or: sim_journal_bench DBX32.DLL [ITEMS] [ROUNDS]\n"
                         "ITEMS: 1 to %ld (default 100000); ROUNDS: 1 to %ld (default 3)\n",
                 MAX_ITEMS, MAX_ROUNDS);
    return 2;
}

// A whole decimal number from 1 to max, digits only.
bool ReadCount(const char* text, long max, int& count) {
    long value = 0;
    if (*text == '\0') return false;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (*c - '0');
        if (value > max) return false;
    }
    if (value < 1) return false;
    count = static_cast<int>(value);
    return true;
}

std::string TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "vectrim-journal-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// A board of n selected vias in a row, far from the edges. False when the
// file cannot be written whole.
bool WriteBoard(const std::string& path, int n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fprintf(f, "workspace 0 0 2000000000 2000000000\n") > 0;
    for (int i = 0; i < n && ok; ++i) {
        ok = std::fprintf(f, "via V%d %ld 1000000 fixed=0 selected=1\n", i, FIRST_X + i * SPACING) > 0;
    }
    return std::fclose(f) == 0 && ok;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// The x of via `index` in the board's file, as the host last saved it; -1
// when the file or the via cannot be read.
long ViaX(const std::string& board, int index) {
    std::FILE* f = std::fopen(board.c_str(), "rb");
    if (!f) return -1;
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    const std::string line = "\nvia V" + std::to_string(index) + " ";
    const std::size_t at = text.find(line);
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + line.size(), nullptr, 10);
}

// The pass's time, or a negative number when the pass said something.
double Pass(Dbx32Binding& bridge) {
    MoveRequest request;
    request.fromX = "0";
    request.fromY = "0";
    request.toX = "1";
    request.toY = "0";
    request.unit = CoordinateUnit::Mils;
    request.allItems = true;
    DbxContext context;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    const MoveMessage message = RunMovePass(request, context, bridge);
    QueryPerformanceCounter(&end);
    if (message.HasMessage()) {
        std::fprintf(stderr, "sim_journal_bench: the pass FAILED: it said \"%s\"\n", message.text);
        return -1.0;
    }
    return Seconds(start, end);
}

}  // namespace

int main(int argc, char** argv) {
    int items = 100000;
    int rounds = 3;
    if (argc < 2 || argc > 4 || (argc > 2 && !ReadCount(argv[2], MAX_ITEMS, items)) ||
        (argc > 3 && !ReadCount(argv[3], MAX_ROUNDS, rounds))) {
        return Usage();
    }
    const std::string folder = TempFolder();
    const std::string board = folder + "\\board.txt";
    const std::string journal = folder + "\\journal.txt";
    SetEnvironmentVariableA("VECTRIM_SIM_DESIGN", board.c_str());
    SetEnvironmentVariableA("VECTRIM_SIM_LOG", (folder + "\\log.txt").c_str());

    auto removeFiles = [&] {
        DeleteFileA(journal.c_str());
        DeleteFileA(board.c_str());
        DeleteFileA((board + ".tmp").c_str());
        DeleteFileA((folder + "\\log.txt").c_str());
        RemoveDirectoryA(folder.c_str());
    };
    Dbx32Binding bridge(argv[1]);
    if (!bridge.IsAvailable()) {
        std::fprintf(stderr, "sim_journal_bench: cannot bind %s\n", argv[1]);
        removeFiles();
        return 1;
    }
    if (!WriteBoard(board, items)) {
        std::fprintf(stderr, "sim_journal_bench: cannot write the board %s\n", board.c_str());
        removeFiles();
        return 1;
    }
    double bestOff = 1e9, bestOn = 1e9;
    bool failed = false;
    int passes = 0;
    // A pass that said nothing has failed too when the saved board does not
    // hold its first and last via moved by it (the host could not save).
    auto moved = [&](double seconds) {
        if (seconds < 0.0) return false;
        ++passes;
        for (int index : {0, items - 1}) {
            const long want = FIRST_X + index * SPACING + passes * STEP;
            const long have = ViaX(board, index);
            if (have != want) {
                std::fprintf(stderr, "sim_journal_bench: the pass FAILED: the saved board has V%d at x=%ld, not %ld\n",
                             index, have, want);
                return false;
            }
        }
        return true;
    };
    for (int round = 1; round <= rounds; ++round) {
        SetEnvironmentVariableA("VECTRIM_SIM_JOURNAL", nullptr);
        const double off = Pass(bridge);
        const bool offMoved = moved(off);
        SetEnvironmentVariableA("VECTRIM_SIM_JOURNAL", journal.c_str());
        DeleteFileA(journal.c_str());
        const double on = offMoved ? Pass(bridge) : -1.0;
        failed = !offMoved || !moved(on);
        if (failed) break;
        std::printf("round %d: %d items, journal off %.2f s, on %.2f s\n", round, items, off, on);
        std::fflush(stdout);
        bestOff = off < bestOff ? off : bestOff;
        bestOn = on < bestOn ? on : bestOn;
    }
    if (!failed) {
        std::printf("best: journal off %.2f s, on %.2f s, on/off %.2f\n", bestOff, bestOn, bestOn / bestOff);
    }
    removeFiles();
    return failed ? 1 : 0;
}
