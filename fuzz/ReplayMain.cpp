// The entry point of a fuzz target built without libFuzzer: it runs the
// target once over each input named on the command line, a file or every
// file of a folder (in name order), as libFuzzer does when given files. A
// broken property aborts, as in a fuzzing run; a read failure, a folder
// without a file or an empty list of inputs ends with status 2, so a corpus
// that went missing or was emptied fails too. With --draws it also prints,
// for each input, the draws the target made from it (see FuzzDraws.h).
//
//   fuzz_TARGET [--draws] FILE|FOLDER...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzDraws.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
#ifdef VECTRIM_FUZZ_INITIALIZE
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
#endif

namespace {

bool ReadInput(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef VECTRIM_FUZZ_INITIALIZE
    LLVMFuzzerInitialize(&argc, &argv);
#endif
    const bool draws = argc > 1 && std::strcmp(argv[1], "--draws") == 0;
    std::vector<std::filesystem::path> inputs;
    for (int i = draws ? 2 : 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code error;
        if (!std::filesystem::is_directory(arg, error)) {
            inputs.push_back(arg);
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(arg, error)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        if (error) {
            std::fprintf(stderr, "replay: cannot list %s\n", argv[i]);
            return 2;
        }
        if (files.empty()) {
            std::fprintf(stderr, "replay: no input in %s\n", argv[i]);
            return 2;
        }
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no input (usage: %s FILE|FOLDER...)\n", argc > 0 ? argv[0] : "fuzz_TARGET");
        return 2;
    }
    std::vector<uint8_t> bytes;
    static const uint8_t none = 0;  // libFuzzer hands an empty input a valid address too
    for (const std::filesystem::path& input : inputs) {
        if (!ReadInput(input, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", input.string().c_str());
            return 2;
        }
        // Named before it runs, so that a failing input is the last one named.
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", input.string().c_str(), bytes.size());
        std::fflush(stderr);
        std::string log;
        FuzzDrawLog = draws ? &log : nullptr;
        LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
        FuzzDrawLog = nullptr;
        if (draws) std::printf("input %s\n%s", input.filename().string().c_str(), log.c_str());
    }
    std::printf("replay: %zu inputs, every property held\n", inputs.size());
    return 0;
}
