// The install location from the real registry: the key written the way an
// installer or a user would (reg.exe, as "wine reg add" runs it), in the
// 64-bit and the 32-bit view, and read back by the Win32 lookup.

#include "platform/registry/RegistryLookup.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

using namespace vm;
using namespace vm::test;

namespace {

const char* const kKey = "HKLM\\SOFTWARE\\Talvorn\\Rhunevale";

enum class View { Native, Wow32 };

std::vector<std::string> WithView(std::vector<std::string> args, View view)
{
    args.push_back(view == View::Wow32 ? "/reg:32" : "/reg:64");
    return args;
}

void RemoveKeys()
{
    for (View view : {View::Native, View::Wow32})
        RunProcess("reg", WithView({"delete", "HKLM\\SOFTWARE\\Talvorn", "/f"}, view));
}

void AddValue(View view, const std::string& type, const std::string& data)
{
    const ProcessResult r
        = RunProcess("reg", WithView({"add", kKey, "/v", "Path", "/t", type, "/d", data, "/f"}, view));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

void AddKeyOnly(View view)
{
    const ProcessResult r = RunProcess("reg", WithView({"add", kKey, "/v", "Other", "/d", "1", "/f"}, view));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

struct Setting {
    View view;
    const char* type; // nullptr: the key without a "Path" value
    std::string data;
};

} // namespace

TEST(RegistryWin32, LooksInBothViewsAndAcceptsOnlyShortStrings)
{
    const std::string limit(kMaxInstallPathUnits - 1 - 4, 'p'); // with "C:\\x" and the terminator: 512 units
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        bool keyOpened;
        std::u16string archivePath;
    };
    const Case cases[] = {
        {"no key in either view", {}, false, u""},
        {"64-bit view", {{View::Native, "REG_SZ", "C:\\Games\\X\\Game.exe"}}, true, u"C:\\Games\\X\\RV.dat"},
        {"32-bit view", {{View::Wow32, "REG_SZ", "D:\\Old\\Rhunevale.exe"}}, true, u"D:\\Old\\RV.dat"},
        {"both views: the 32-bit one, where a 32-bit installer writes",
            {{View::Native, "REG_SZ", "C:\\New\\Game.exe"}, {View::Wow32, "REG_SZ", "C:\\Old\\Game.exe"}}, true,
            u"C:\\Old\\RV.dat"},
        {"an unreadable 32-bit value falls back to the 64-bit one",
            {{View::Wow32, "REG_DWORD", "7"}, {View::Native, "REG_SZ", "C:\\New\\Game.exe"}}, true, u"C:\\New\\RV.dat"},
        {"no backslash", {{View::Native, "REG_SZ", "Game.exe"}}, true, u"Game.exe\\RV.dat"},
        {"expandable string, not expanded", {{View::Native, "REG_EXPAND_SZ", "%ProgramFiles%\\T\\Game.exe"}}, true,
            u"%ProgramFiles%\\T\\RV.dat"},
        {"value missing", {{View::Native, nullptr, ""}}, true, u""},
        {"wrong type", {{View::Native, "REG_DWORD", "1"}}, true, u""},
        {"list of strings", {{View::Native, "REG_MULTI_SZ", "C:\\a\\b"}}, true, u""},
        {"longest accepted: 511 characters and the terminator", {{View::Native, "REG_SZ", "C:\\x" + limit}}, true,
            u"C:\\RV.dat"},
        {"too long: 512 characters", {{View::Native, "REG_SZ", "C:\\x" + limit + "p"}}, true, u""},
        {"outside ASCII", {{View::Native, "REG_SZ", "C:\\Spiele\\R\xC3\xBCnen \xE2\x9C\x93\\Game.exe"}}, true,
            u"C:\\Spiele\\R\u00FCnen \u2713\\RV.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveKeys();
        for (const Setting& s : c.settings) {
            if (s.type == nullptr)
                AddKeyOnly(s.view);
            else
                AddValue(s.view, s.type, s.data);
        }
        const ArchiveLocation location = LookupArchiveLocation();
        EXPECT_EQ(location.keyOpened, c.keyOpened);
        EXPECT_EQ(location.archivePath, c.archivePath);
        // A relative path is not opened from this program's current folder.
        EXPECT_EQ(location.openPath.empty(), c.archivePath.empty() || IsRelativeWindowsPath(c.archivePath));
    }
    RemoveKeys();

    // The path to open is the same path in UTF-8.
    AddValue(View::Native, "REG_SZ", "C:\\Spiele\\R\xC3\xBCnen\\Game.exe");
    EXPECT_EQ(LookupArchiveLocation().openPath, "C:\\Spiele\\R\xC3\xBCnen\\RV.dat");
    RemoveKeys();
}
