// The application manifest of Vectrim.exe: the resource the loader reads, its
// entries, and what the system does with it (under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "BuildPath.h"

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found)
{
    reinterpret_cast<std::vector<ULONG_PTR>*>(found)->push_back(reinterpret_cast<ULONG_PTR>(name));
    return TRUE;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found)
{
    reinterpret_cast<std::vector<WORD>*>(found)->push_back(language);
    return TRUE;
}

// The manifest resources of a module: their ids (all of them numbered) and
// the text of manifest 1.
struct Manifests {
    std::vector<ULONG_PTR> ids;
    std::vector<WORD> languagesOf1;
    std::string text;
};

Manifests ReadManifests(HMODULE module)
{
    Manifests found;
    EnumResourceNamesA(module, RT_MANIFEST, CollectName, reinterpret_cast<LONG_PTR>(&found.ids));
    EnumResourceLanguagesA(module, RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID, CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&found.languagesOf1));
    HRSRC resource = FindResourceA(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const char* data = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (data != nullptr) found.text.assign(data, SizeofResource(module, resource));
    return found;
}

// The elements named so in the manifest (any namespace prefix), each as its
// attribute text and its content.
struct Element {
    std::string attributes;
    std::string content;

    std::string Attribute(const std::string& name) const
    {
        std::smatch m;
        const std::regex pattern("(^|\\s)" + name + "\\s*=\\s*\"([^\"]*)\"");
        return std::regex_search(attributes, m, pattern) ? m[2].str() : std::string("<none>");
    }
};

std::vector<Element> Elements(const std::string& xml, const std::string& name)
{
    std::vector<Element> found;
    const std::regex open("<(?:\\w+:)?" + name + "\\b([^>]*?)(/?)>");
    for (std::sregex_iterator it(xml.begin(), xml.end(), open), end; it != end; ++it) {
        Element element;
        element.attributes = (*it)[1].str();
        if ((*it)[2].str().empty()) {
            const size_t start = static_cast<size_t>(it->position() + it->length());
            const size_t close = xml.find("</", start);
            if (close != std::string::npos) element.content = xml.substr(start, close - start);
        }
        found.push_back(element);
    }
    return found;
}

class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        exe = LoadLibraryExA(BuildPath(VECTRIM_EXE_PATH).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(exe, nullptr) << BuildPath(VECTRIM_EXE_PATH);
        manifests = ReadManifests(exe);
        xml = manifests.text;
    }
    void TearDown() override
    {
        if (exe != nullptr) FreeLibrary(exe);
    }

    HMODULE exe = nullptr;
    Manifests manifests;
    std::string xml;
};

// One manifest, resource 1 (the one the loader reads for a process), in one
// language; no other manifest from the toolchain beside it.
TEST_F(ManifestTest, ExecutableHasOneProcessManifest)
{
    EXPECT_EQ(manifests.ids, std::vector<ULONG_PTR>{1});
    EXPECT_EQ(manifests.languagesOf1.size(), 1u);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(xml.compare(0, 5, "<?xml"), 0);
    EXPECT_NE(xml.find("urn:schemas-microsoft-com:asm.v1"), std::string::npos);
}

TEST_F(ManifestTest, RunsAsInvoker)
{
    const std::vector<Element> levels = Elements(xml, "requestedExecutionLevel");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].Attribute("level"), "asInvoker");
    EXPECT_EQ(levels[0].Attribute("uiAccess"), "false");
}

// Windows Vista, 7, 8, 8.1 and 10/11, by the identifiers the system looks for.
TEST_F(ManifestTest, DeclaresTheSupportedSystems)
{
    std::set<std::string> ids;
    for (const Element& os : Elements(xml, "supportedOS")) ids.insert(Lower(os.Attribute("Id")));
    const std::set<std::string> expected = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Windows Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
    };
    EXPECT_EQ(ids, expected);
}

// Per-monitor awareness (version 2) where the system knows dpiAwareness, and
// system awareness as the fallback: the second value of dpiAwareness for a
// system that does not know the first, dpiAware for systems before it.
TEST_F(ManifestTest, DeclaresPerMonitorV2WithSystemAwarenessAsFallback)
{
    const std::vector<Element> dpiAware = Elements(xml, "dpiAware");
    ASSERT_EQ(dpiAware.size(), 1u);
    EXPECT_EQ(dpiAware[0].Attribute("xmlns"), "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
    EXPECT_EQ(Lower(dpiAware[0].content), "true");

    const std::vector<Element> dpiAwareness = Elements(xml, "dpiAwareness");
    ASSERT_EQ(dpiAwareness.size(), 1u);
    EXPECT_EQ(dpiAwareness[0].Attribute("xmlns"), "http://schemas.microsoft.com/SMI/2016/WindowsSettings");
    std::vector<std::string> values;
    const std::string list = Lower(dpiAwareness[0].content);
    const std::regex value("[a-z0-9]+");
    for (std::sregex_iterator it(list.begin(), list.end(), value), end; it != end; ++it) values.push_back(it->str());
    EXPECT_EQ(values, (std::vector<std::string>{"permonitorv2", "system"}));
}

// The dependency on Common Controls 6, which draws the controls with the
// system's visual styles.
TEST_F(ManifestTest, DependsOnCommonControls6)
{
    std::vector<Element> dependencies;
    for (const Element& identity : Elements(xml, "assemblyIdentity")) {
        if (identity.Attribute("name") == "Microsoft.Windows.Common-Controls") dependencies.push_back(identity);
    }
    ASSERT_EQ(dependencies.size(), 1u);
    const Element& controls = dependencies[0];
    EXPECT_EQ(controls.Attribute("type"), "win32");
    EXPECT_EQ(controls.Attribute("version"), "6.0.0.0");
    EXPECT_EQ(controls.Attribute("publicKeyToken"), "6595b64144ccf1df");
    const std::string architecture = controls.Attribute("processorArchitecture");
    EXPECT_TRUE(architecture == "*" || architecture == "x86") << architecture;
    // It stands inside a dependentAssembly of a dependency.
    const size_t at = xml.find("Microsoft.Windows.Common-Controls");
    EXPECT_LT(xml.rfind("<dependentAssembly", at), at);
    EXPECT_LT(xml.rfind("<dependency", at), at);
}

// The test binaries carry the program's resources, its manifest included, so
// they run as the program does; the system then gives the process Common
// Controls 6 from its side-by-side store for the controls it creates.
TEST_F(ManifestTest, ProcessGetsCommonControls6)
{
    EXPECT_EQ(ReadManifests(GetModuleHandleA(nullptr)).text, xml);

    HWND button = CreateWindowExA(0, "Button", "OK", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(button, nullptr);
    HMODULE controls = GetModuleHandleA("comctl32.dll");
    ASSERT_NE(controls, nullptr) << "no Common Controls library in the process";
    char path[1024] = {};
    GetModuleFileNameA(controls, path, sizeof path);
    const std::string loaded = Lower(path);
    EXPECT_NE(loaded.find("microsoft.windows.common-controls"), std::string::npos) << path;
    EXPECT_NE(loaded.find("_6.0."), std::string::npos) << path;
    DestroyWindow(button);
}

}  // namespace
