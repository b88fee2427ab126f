// The simulated host at scale, under Wine: one All Items Move pass over a
// board of N selected items (default 100,000), through the program's own
// move pass and Dbx32.dll binding, with the host's journal off and on.
//
//   sim_journal_bench DBX32.DLL [ITEMS] [ROUNDS]
//
// Each round times a pass with the journal off, then one with it on (open,
// the whole selection, every move, the save at close) and prints both; the
// last line gives the best time of each and their ratio. Not a test: run it
// through scripts/bench-sim-journal.sh.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Dbx32Binding.h"
#include "MovePass.h"

namespace {

std::string TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "vectrim-journal-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// A board of n selected vias in a row, far from the edges.
void WriteBoard(const std::string& path, int n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fprintf(f, "workspace 0 0 2000000000 2000000000\n");
    for (int i = 0; i < n; ++i) std::fprintf(f, "via V%d %d 1000000 fixed=0 selected=1\n", i, 1000000 + i * 100);
    std::fclose(f);
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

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
    if (message.HasMessage()) std::printf("  the pass said: %s\n", message.text);
    return Seconds(start, end);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sim_journal_bench DBX32.DLL [ITEMS] [ROUNDS]\n");
        return 2;
    }
    const int items = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::string folder = TempFolder();
    const std::string board = folder + "\\board.txt";
    const std::string journal = folder + "\\journal.txt";
    WriteBoard(board, items);
    SetEnvironmentVariableA("VECTRIM_SIM_DESIGN", board.c_str());
    SetEnvironmentVariableA("VECTRIM_SIM_LOG", (folder + "\\log.txt").c_str());

    Dbx32Binding bridge(argv[1]);
    if (!bridge.IsAvailable()) {
        std::fprintf(stderr, "cannot bind %s\n", argv[1]);
        return 1;
    }
    double bestOff = 1e9, bestOn = 1e9;
    for (int round = 1; round <= rounds; ++round) {
        SetEnvironmentVariableA("VECTRIM_SIM_JOURNAL", nullptr);
        const double off = Pass(bridge);
        SetEnvironmentVariableA("VECTRIM_SIM_JOURNAL", journal.c_str());
        DeleteFileA(journal.c_str());
        const double on = Pass(bridge);
        std::printf("round %d: %d items, journal off %.2f s, on %.2f s\n", round, items, off, on);
        std::fflush(stdout);
        bestOff = off < bestOff ? off : bestOff;
        bestOn = on < bestOn ? on : bestOn;
    }
    std::printf("best: journal off %.2f s, on %.2f s, on/off %.2f\n", bestOff, bestOn, bestOn / bestOff);
    DeleteFileA(journal.c_str());
    DeleteFileA(board.c_str());
    DeleteFileA((folder + "\\log.txt").c_str());
    RemoveDirectoryA(folder.c_str());
    return 0;
}
