// Temporary folders and whole-file reads for the simulator tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPath.h"

namespace simtest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        m_path = fs::temp_directory_path() / ("vectrim-sim-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(m_path);
    }
    // The error_code overload keeps a failed removal from throwing, which would end the program
    // when it happens in a destructor.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // A copy would name the same folder, and the first of the two to be destroyed would remove it
    // under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Binary mode keeps line endings as they are. A file that cannot be opened reads as an empty
// string, not as an error.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // ASSERT_TRUE returns from this function only: the test is marked as failed, but the caller
    // carries on.
    ASSERT_TRUE(out.good()) << path;
}

// Lines are split at the newline alone, so a carriage return stays at the end of its line. A final
// newline adds no empty line: "a\nb\n" gives two.
inline std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

using ::BuildPath;

// The sample board.
inline std::string SamplePath() { return BuildPath(VECTRIM_SIM_SAMPLE_PATH); }

}  // namespace simtest
