// vectrim-design: looks at simulated design files.
//
//   vectrim-design check DESIGN          reads the file, reports its first error
//   vectrim-design draw DESIGN OUT.svg   draws the board as SVG
//   vectrim-design diff BEFORE AFTER     lists the items that moved and by how much
//
// Exit status: 0 success (diff: no differences), 1 diff: differences found,
// 2 usage error or a file that cannot be read, written or parsed.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include <vector>

#include "SimDesign.h"
#include "SimDiff.h"
#include "SimFile.h"
#include "SimSvg.h"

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
        std::string message;
        if (!vsim::WriteTextFile(argv[3], vsim::DrawDesignSvg(design, BaseName(argv[2])), message)) {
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
