// The resources of the built Vectrim.exe, read from the file as the system
// loads them: the About box's template, the version information and the icon
// group. The main dialog's template is pinned by dialog_tests
// (MainDialogTest.TemplateHoldsThePromisedControls), beside the windows made
// from it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BuildPath.h"
#include "DialogTemplate.h"

namespace {

// Loads the built program once for the suite as plain data, copies single resources out of it as
// bytes and compares them with values written down here. The dialog template goes through
// ParseDialog, the icon group is read field by field through Reader, and the version information
// is first turned into a tree of nodes and then searched by key. A resource that cannot be found
// arrives as an empty byte vector, so its absence shows up as a parsing or comparison failure in
// the test that asked for it.
constexpr WORD ABOUT_TEMPLATE = 100;
constexpr WORD ICON_GROUP = 128;
constexpr WORD BUTTON_CLASS = 0x0080;
constexpr WORD STATIC_CLASS = 0x0082;

std::string ProgramPath() { return BuildPath(VECTRIM_EXE_PATH); }

// The tests share one module handle, opened before the first and released after the last. They
// only read through it, so their order does not matter.
class ResourceTest : public ::testing::Test {
protected:
    static HMODULE s_program;

    static void SetUpTestSuite()
    {
        // As a data file the program is mapped without running its entry point or resolving its
        // imports. A failure leaves the handle null, which SetUp reports.
        s_program = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite()
    {
        if (s_program != nullptr) FreeLibrary(s_program);
        s_program = nullptr;
    }
    // A fatal failure here keeps the test body from running. Without it, a null module would make
    // FindResourceExA search the test's own executable.
    void SetUp() override { ASSERT_NE(s_program, nullptr) << "cannot load " << ProgramPath(); }

    // The bytes of a resource in US English, the language of every resource
    // of the program; empty when there is none.
    static std::vector<BYTE> Resource(LPCSTR type, WORD id)
    {
        HRSRC found = FindResourceExA(s_program, type, MAKEINTRESOURCEA(id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        if (found == nullptr) return {};
        // The resource memory belongs to the module and needs no release of its own. Copying the
        // bytes lets the result outlive FreeLibrary.
        HGLOBAL loaded = LoadResource(s_program, found);
        const BYTE* data = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
        if (data == nullptr) return {};
        return std::vector<BYTE>(data, data + SizeofResource(s_program, found));
    }
};

HMODULE ResourceTest::s_program = nullptr;

// Writes a number the way the expected texts show it, in decimal: 0x0080 becomes "#128" and 0x0082
// becomes "#130".
std::string Ordinal(WORD value) { return "#" + std::to_string(value); }

TEST_F(ResourceTest, AboutBoxTemplate)
{
    const DialogTemplate about = ParseDialog(Resource(RT_DIALOG, ABOUT_TEMPLATE));
    // Checked before the fields, so that a partial parse is not reported as a row of wrong values.
    ASSERT_FALSE(about.failed) << "template 100 is missing or cut short";
    EXPECT_EQ(about.style, 0x80C800C0u);
    EXPECT_EQ(about.exStyle, 0u);
    EXPECT_EQ(about.x, 0);
    EXPECT_EQ(about.y, 0);
    EXPECT_EQ(about.cx, 170);
    EXPECT_EQ(about.cy, 47);
    EXPECT_EQ(about.menu, "");
    EXPECT_EQ(about.windowClass, "");
    EXPECT_EQ(about.caption, "About Vectrim");
    EXPECT_EQ(about.font, "MS Sans Serif");
    EXPECT_EQ(about.pointSize, 8);

    // An empty text stands for the maker's lines, whose wording is free.
    const struct {
        WORD windowClass;
        int32_t id;
        DWORD style;
        short x, y, cx, cy;
        const char* text;
    } rows[] = {
        {STATIC_CLASS, -1, 0x50000003, 7, 7, 20, 20, "#128"},
        {STATIC_CLASS, -1, 0x50000080, 39, 7, 91, 8, "Vectrim, Version 1.0"},
        {STATIC_CLASS, -1, 0x50000000, 39, 19, 67, 8, ""},
        {BUTTON_CLASS, IDOK, 0x50030001, 133, 7, 30, 14, "OK"},
        {STATIC_CLASS, -1, 0x50000000, 39, 31, 82, 11, ""},
    };
    // Fatal because the loop indexes both lists with the same i. The rows are in template order,
    // so swapped controls fail too.
    ASSERT_EQ(about.items.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const DialogItem& item = about.items[i];
        EXPECT_EQ(item.windowClass, Ordinal(rows[i].windowClass));
        EXPECT_EQ(item.id, rows[i].id);
        EXPECT_EQ(item.style, rows[i].style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.x, rows[i].x);
        EXPECT_EQ(item.y, rows[i].y);
        EXPECT_EQ(item.cx, rows[i].cx);
        EXPECT_EQ(item.cy, rows[i].cy);
        if (*rows[i].text != '\0') {
            EXPECT_EQ(item.text, rows[i].text);
        } else {
            // Free wording must still be real text: a leading '#' would mean an ordinal. Indexing
            // an empty std::string at 0 yields the terminator, so the second check is valid even
            // when the first fails.
            EXPECT_FALSE(item.text.empty());
            EXPECT_NE(item.text[0], '#');
        }
    }
}

// One node of a version resource: a key, its value and its children.
struct VersionNode {
    std::string key;
    WORD type = 0;  // 1: the value is text
    // Raw bytes, kept even for text, which TextValue converts on demand.
    std::vector<BYTE> value;
    std::vector<VersionNode> children;
};

// Reads the node at offset "at" and, recursively, its children. Offsets count from the start of
// the resource, which is what the 4-byte alignment refers to. On success next is the node's end
// without padding; on failure it is untouched and node may be partly filled.
bool ParseVersionNode(const std::vector<BYTE>& bytes, size_t at, VersionNode& node, size_t& next)
{
    Reader in(bytes, at);
    const WORD length = in.Get<WORD>();
    const WORD valueLength = in.Get<WORD>();
    node.type = in.Get<WORD>();
    node.key = in.Text();
    in.AlignTo4();
    const size_t end = at + length;
    // The stored length counts characters for text and bytes for binary data: "1, 0, 0, 1" with
    // its terminator is 11 characters, so 22 bytes.
    const size_t valueBytes = node.type == 1 ? valueLength * sizeof(WCHAR) : valueLength;
    // A length of at least 6, the three header words, also guarantees that the loop over children
    // advances. The last test keeps the copy below within the node.
    if (in.Failed() || length < 6 || end > bytes.size() || in.At() + valueBytes > end) return false;
    node.value.assign(bytes.begin() + in.At(), bytes.begin() + in.At() + valueBytes);
    // Rounds up to a multiple of 4: a value ending at 62 puts the first child at 64, one ending at
    // 92 leaves it at 92.
    size_t child = (in.At() + valueBytes + 3) & ~size_t{3};
    while (child < end) {
        VersionNode sub;
        size_t after = 0;
        if (!ParseVersionNode(bytes, child, sub, after)) return false;
        node.children.push_back(sub);
        child = (after + 3) & ~size_t{3};
    }
    next = end;
    return true;
}

// Decodes low byte first (0x41, 0x00 is 'A') up to the first null or the last whole pair.
// Characters beyond ASCII become '?', enough to tell that text is present.
std::string TextValue(const VersionNode& node)
{
    std::string text;
    for (size_t i = 0; i + 1 < node.value.size(); i += 2) {
        const WORD c = static_cast<WORD>(node.value[i] | node.value[i + 1] << 8);
        if (c == 0) break;
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

// Looks at direct children only and returns the first match, or null. The pointer refers into the
// parent's vector, so it holds only while that node lives unchanged.
const VersionNode* Child(const VersionNode& node, const std::string& key)
{
    for (const VersionNode& child : node.children) {
        if (child.key == key) return &child;
    }
    return nullptr;
}

TEST_F(ResourceTest, VersionResource)
{
    const std::vector<BYTE> bytes = Resource(RT_VERSION, 1);
    VersionNode root;
    size_t end = 0;
    ASSERT_TRUE(ParseVersionNode(bytes, 0, root, end)) << "no readable version resource";
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    // Copied because a byte vector promises no alignment for the structure; the size check above
    // keeps the copy in bounds.
    std::memcpy(&fixed, root.value.data(), sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // The high word comes first: 1.0 here and 0.1 in the lower half make the "1, 0, 0, 1" of the
    // strings below.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

    const VersionNode* strings = Child(root, "StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->children.size(), 1u) << "one string block";
    const VersionNode& block = strings->children[0];
    // Language 0x0409 and code page 0x04B0 in hexadecimal; the Translation value at the end must
    // name the same pair, as little-endian words.
    EXPECT_EQ(block.key, "040904B0");
    const std::map<std::string, std::string> named = {
        {"CompanyName", ""},
        {"FileDescription", "Vectrim MFC Application"},
        {"FileVersion", "1, 0, 0, 1"},
        {"InternalName", "Vectrim"},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "Vectrim.EXE"},
        {"ProductName", "Vectrim Application"},
        {"ProductVersion", "1, 0, 0, 1"},
    };
    std::map<std::string, std::string> found;
    // The map merges repeated keys, which is why its size is later compared with the number of
    // children.
    for (const VersionNode& entry : block.children) found[entry.key] = TextValue(entry);
    std::vector<std::string> further;
    for (const auto& entry : found) {
        const auto expected = named.find(entry.first);
        if (expected == named.end()) {
            further.push_back(entry.first);
            EXPECT_FALSE(entry.second.empty()) << "the maker's line " << entry.first;
        } else {
            EXPECT_EQ(entry.second, expected->second) << entry.first;
        }
    }
    // The loop above visits only keys that exist, so absent ones need this pass in the other
    // direction.
    for (const auto& entry : named) EXPECT_EQ(found.count(entry.first), 1u) << "missing " << entry.first;
    EXPECT_EQ(further.size(), 1u) << "one key beyond the eight, the maker's line";
    EXPECT_EQ(block.children.size(), found.size()) << "a key given twice";

    const VersionNode* variables = Child(root, "VarFileInfo");
    ASSERT_NE(variables, nullptr);
    const VersionNode* translation = Child(*variables, "Translation");
    ASSERT_NE(translation, nullptr);
    const std::vector<BYTE> expectedTranslation = {0x09, 0x04, 0xB0, 0x04};
    EXPECT_EQ(translation->value, expectedTranslation);
}

// Enumeration callback; the last argument carries the address of the caller's vector. An ordinal
// name is a number in the pointer itself, so it must be recognised before the name is read as a
// string. TRUE continues the enumeration.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names)
{
    reinterpret_cast<std::vector<std::string>*>(names)->push_back(
        IS_INTRESOURCE(name) ? Ordinal(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))) : std::string(name));
    return TRUE;
}

// Icon 128 is the program's only icon group, so the shell shows it too: two
// images of 16 colours, 32 x 32 and 16 x 16, each as the group describes it.
TEST_F(ResourceTest, IconGroupHoldsTwoSixteenColourImages)
{
    std::vector<std::string> groups;
    EnumResourceNamesA(s_program, RT_GROUP_ICON, CollectName, reinterpret_cast<LONG_PTR>(&groups));
    EXPECT_EQ(groups, std::vector<std::string>{Ordinal(ICON_GROUP)});

    // A header of three words, then 14 bytes per image, 34 in all for two. Reader moves forward
    // with each Get, so the order of the reads is the layout.
    const std::vector<BYTE> group = Resource(RT_GROUP_ICON, ICON_GROUP);
    Reader in(group);
    EXPECT_EQ(in.Get<WORD>(), 0);  // reserved
    EXPECT_EQ(in.Get<WORD>(), 1);  // icons
    const WORD count = in.Get<WORD>();
    ASSERT_FALSE(in.Failed()) << "no icon group 128";
    ASSERT_EQ(count, 2);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        const BYTE width = in.Get<BYTE>();
        const BYTE height = in.Get<BYTE>();
        const BYTE colours = in.Get<BYTE>();
        in.Skip(1);
        const WORD planes = in.Get<WORD>();
        const WORD bits = in.Get<WORD>();
        const DWORD bytes = in.Get<DWORD>();
        // The group only describes the images; this id names the separate RT_ICON resource holding
        // the pixels.
        const WORD id = in.Get<WORD>();
        ASSERT_FALSE(in.Failed());
        sizes.push_back(width);
        EXPECT_EQ(height, width);
        EXPECT_EQ(colours, 16);
        EXPECT_EQ(planes, 1);
        EXPECT_EQ(bits, 4);

        // The image itself: a bitmap of the stated size (its height counts the
        // colour and the mask rows) with 4 bits per pixel.
        const std::vector<BYTE> image = Resource(RT_ICON, id);
        ASSERT_EQ(image.size(), bytes);
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::memcpy(&header, image.data(), sizeof header);
        EXPECT_EQ(header.biWidth, width);
        // For the 32 x 32 image the header must say 64.
        EXPECT_EQ(header.biHeight, 2 * height);
        EXPECT_EQ(header.biBitCount, 4);
    }
    // Sorted so that either order of the images in the group passes.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 32}));
}

}  // namespace
