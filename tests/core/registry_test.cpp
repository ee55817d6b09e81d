// The install location lookup: the Wine registry file parser, the "Path" value
// rules, and the Windows path opened through a Wine prefix.

#include "platform/registry/RegistryLookup.h"
#include "platform/registry/TextCodec.h"
#include "platform/registry/WineRegistry.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vm;
using namespace vm::test;

namespace {

// Lines as Wine writes them, with every escape and data form it uses.
const std::string kSystemReg = R"(WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\Machine

#arch=win64

[Software\\Vendor\\Game] 1797408410
#time=1dd8d3467498c22
@="default text"
"Blob"=hex:00,01,ff
"Expand"=str(2):"%ProgramFiles%\\X"
"InstallDir"="C:\\Games\\X\\"
"Multi"=str(7):"a\0b\0"
"Path"="C:\\Games\\X\\Game.exe"
"Quote"="say \"hi\" \\ end"
"Unicode"="Gr\xf6\x00dfe \xf1 \x65e5\x672c"
"Version"=dword:00000010

[Software\\Vendor\\Esc] 1797408477
"Ctl_then_digit7"="\0017"
"Ctl_then_x"="\1x"
"EmbeddedNul"="a\0b"
"Emoji_surrogates"="\xd83d\xde00"
"Empty"=""
"Esc1b"="\e"
"LongBinary"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,\
  14,15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,\
  2d,2e,2f,30,31,32,33,34,35,36,37,38,39,3a,3b,3c,3d,3e,3f
"NlCr"="a\nb\r"
"NonAscii_then_hexdigit"="\x00e9a"
"NonAscii_then_other"="\xe9g"
"None"=hex(0):01,02
"OddLength"=hex(1):61,00,00,00,00
"Qword"=hex(b):88,77,66,55,44,33,22,11
"Tab"="a\tb"
"Umlaut\xfc"="5"
"Val\"Quote"="1"
"Val=Eq"="2"
"Val\\Backslash"="3"
"Val]Bracket"="4"
"BadHex"="\x"
"BadOctal"="\400"
"BadEscape"="\q"
"Unterminated"="abc
"TrailingBackslash"="abc\
"BadList"=hex:0g,01
"BrokenContinuation"=hex:01,\
[Software\\Vendor\\Key\[Open] 1797408480
"v"="open"
[Software\\Vendor\\Spiel \xfc \x65e5] 1797408481
"v"="spiel"
)";

std::vector<uint8_t> Utf16Data(std::u16string_view s, bool terminator = true)
{
    std::vector<uint8_t> out;
    for (char16_t u : s) {
        out.push_back(uint8_t(u));
        out.push_back(uint8_t(u >> 8));
    }
    if (terminator)
        out.insert(out.end(), {0, 0});
    return out;
}

std::optional<RegistryValue> Find(std::u16string_view key, std::u16string_view value)
{
    return FindWineRegistryValue(kSystemReg, key, value).value;
}

void WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(WineRegistry, DecodesEveryStringEscape)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Path", u"C:\\Games\\X\\Game.exe"},
        {u"Quote", u"say \"hi\" \\ end"},
        {u"Unicode", u"Gr\u00f6\u00dfe \u00f1 \u65e5\u672c"},
        {u"InstallDir", u"C:\\Games\\X\\"},
        {u"", u"default text"},
    };
    for (const auto& [name, text] : cases) {
        auto v = Find(u"Software\\Vendor\\Game", name);
        ASSERT_TRUE(v) << unicode::Utf16ToUtf8(name);
        EXPECT_EQ(v->type, kRegSz);
        EXPECT_EQ(v->data, Utf16Data(text)) << unicode::Utf16ToUtf8(name);
    }
    const std::pair<std::u16string, std::u16string> esc[] = {
        {u"Ctl_then_digit7", u"\u00017"},
        {u"Ctl_then_x", u"\u0001x"},
        {u"EmbeddedNul", std::u16string(u"a\0b", 3)},
        {u"Emoji_surrogates", u"\U0001F600"},
        {u"Empty", u""},
        {u"Esc1b", u"\u001b"},
        {u"NlCr", u"a\nb\r"},
        {u"NonAscii_then_hexdigit", u"\u00e9a"},
        {u"NonAscii_then_other", u"\u00e9g"},
        {u"Tab", u"a\tb"},
        {u"Umlaut\u00fc", u"5"},
        {u"Val\"Quote", u"1"},
        {u"Val=Eq", u"2"},
        {u"Val\\Backslash", u"3"},
        {u"Val]Bracket", u"4"},
    };
    for (const auto& [name, text] : esc) {
        auto v = Find(u"Software\\Vendor\\Esc", name);
        ASSERT_TRUE(v) << unicode::Utf16ToUtf8(name);
        EXPECT_EQ(v->data, Utf16Data(text)) << unicode::Utf16ToUtf8(name);
    }
}

TEST(WineRegistry, ReadsTheOtherDataForms)
{
    auto expand = Find(u"Software\\Vendor\\Game", u"Expand");
    ASSERT_TRUE(expand);
    EXPECT_EQ(expand->type, kRegExpandSz);
    EXPECT_EQ(expand->data, Utf16Data(u"%ProgramFiles%\\X"));

    auto multi = Find(u"Software\\Vendor\\Game", u"Multi");
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->type, kRegMultiSz);
    EXPECT_EQ(multi->data, Utf16Data(std::u16string(u"a\0b\0", 4)));

    auto dword = Find(u"Software\\Vendor\\Game", u"Version");
    ASSERT_TRUE(dword);
    EXPECT_EQ(dword->type, kRegDword);
    EXPECT_EQ(dword->data, (std::vector<uint8_t> {0x10, 0, 0, 0}));

    auto blob = Find(u"Software\\Vendor\\Game", u"Blob");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->type, kRegBinary);
    EXPECT_EQ(blob->data, (std::vector<uint8_t> {0x00, 0x01, 0xff}));

    auto longBinary = Find(u"Software\\Vendor\\Esc", u"LongBinary");
    ASSERT_TRUE(longBinary);
    ASSERT_EQ(longBinary->data.size(), 64u); // three lines joined
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(longBinary->data[i], i);

    auto odd = Find(u"Software\\Vendor\\Esc", u"OddLength");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->type, kRegSz);
    EXPECT_EQ(odd->data.size(), 5u);

    auto qword = Find(u"Software\\Vendor\\Esc", u"Qword");
    ASSERT_TRUE(qword);
    EXPECT_EQ(qword->type, 0xbu);
}

TEST(WineRegistry, NamesCompareWithoutCaseAndKeepTheirEscapes)
{
    EXPECT_TRUE(Find(u"SOFTWARE\\VENDOR\\GAME", u"PATH"));
    EXPECT_TRUE(Find(u"software\\vendor\\esc", u"UMLAUT\u00dc"));
    auto open = Find(u"Software\\Vendor\\Key[Open", u"v");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->data, Utf16Data(u"open"));
    EXPECT_TRUE(Find(u"Software\\Vendor\\SPIEL \u00dc \u65e5", u"v"));
    EXPECT_FALSE(FindWineRegistryValue(kSystemReg, u"Software\\Vendor", u"Path").keyFound);
    EXPECT_FALSE(FindWineRegistryValue(kSystemReg, u"Software\\Vendor\\Game\\Sub", u"Path").keyFound);
}

TEST(WineRegistry, MalformedLinesGiveNoValueButKeepTheKey)
{
    for (std::u16string_view name : {u"BadHex", u"BadOctal", u"BadEscape", u"Unterminated", u"TrailingBackslash",
             u"BadList", u"BrokenContinuation", u"Missing"}) {
        const auto found = FindWineRegistryValue(kSystemReg, u"Software\\Vendor\\Esc", name);
        EXPECT_TRUE(found.keyFound);
        EXPECT_FALSE(found.value) << unicode::Utf16ToUtf8(name);
    }
    // A broken continuation swallows at most the following line: the next
    // key after it is still found.
    EXPECT_TRUE(Find(u"Software\\Vendor\\Spiel \u00fc \u65e5", u"v"));
    EXPECT_FALSE(FindWineRegistryValue("REGEDIT4\n[Software\\\\Vendor\\\\Game]\n\"Path\"=\"x\"\n",
        u"Software\\Vendor\\Game", u"Path")
                     .keyFound);
}

TEST(WineRegistry, EveryTruncationOfTheFileIsReadSafely)
{
    // Cut anywhere (inside escapes, lists, continuations): no read past the
    // text, and the parse ends.
    for (size_t n = 0; n <= kSystemReg.size(); ++n) {
        const std::string cut = kSystemReg.substr(0, n);
        FindWineRegistryValue(cut, u"Software\\Vendor\\Esc", u"LongBinary");
        FindWineRegistryValue(cut, u"Software\\Vendor\\Game", u"Unicode");
    }
}

TEST(WineRegistry, OverlongValuesAreRejected)
{
    std::string text = "WINE REGISTRY Version 2\n[K]\n\"Long\"=\"" + std::string(kMaxRegistryStringUnits + 10, 'a')
        + "\"\n\"Fine\"=\"ok\"\n";
    const auto longOne = FindWineRegistryValue(text, u"K", u"Long");
    EXPECT_TRUE(longOne.keyFound);
    EXPECT_FALSE(longOne.value);
    EXPECT_TRUE(FindWineRegistryValue(text, u"K", u"Fine").value);
}

TEST(InstallPath, ValueRules)
{
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> data;
        std::optional<std::u16string> expected;
    };
    const Case cases[] = {
        {"string", kRegSz, Utf16Data(u"C:\\Games\\X\\Game.exe"), u"C:\\Games\\X\\Game.exe"},
        {"expandable string, not expanded", kRegExpandSz, Utf16Data(u"%X%\\G.exe"), u"%X%\\G.exe"},
        {"text ends at the first terminator", kRegSz, Utf16Data(std::u16string(u"a\0b", 3)), u"a"},
        {"512 units with the terminator", kRegSz, Utf16Data(std::u16string(511, u'x')), std::u16string(511, u'x')},
        {"513 units", kRegSz, Utf16Data(std::u16string(512, u'x')), std::nullopt},
        {"no terminator", kRegSz, Utf16Data(u"abc", false), std::nullopt},
        {"odd length", kRegSz, {0x61, 0, 0, 0, 0}, std::nullopt},
        {"empty data", kRegSz, {}, std::nullopt},
        {"binary type", kRegBinary, Utf16Data(u"abc"), std::nullopt},
        {"multi-string type", kRegMultiSz, Utf16Data(u"abc"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadInstallPathValue(c.type, c.data), c.expected) << c.what;

    EXPECT_EQ(ArchivePathFromInstallPath(u"C:\\Games\\X\\Game.exe"), u"C:\\Games\\X\\RV.dat");
    EXPECT_EQ(ArchivePathFromInstallPath(u"C:\\Games\\X\\"), u"C:\\Games\\X\\RV.dat");
    EXPECT_EQ(ArchivePathFromInstallPath(u"Game.exe"), u"Game.exe\\RV.dat");
    EXPECT_EQ(ArchivePathFromInstallPath(u""), u"\\RV.dat");
}

TEST(InstallPath, FoundInAWinePrefixAndOpenedWithTheRealCase)
{
#ifdef _WIN32
    GTEST_SKIP() << "a Wine prefix's drive links are Unix symbolic links, which Windows cannot make";
#endif
    TempDir prefix;
    namespace fs = std::filesystem;
    fs::create_directories(prefix.path() / "drive_c" / "Program Files" / "talvorn");
    fs::create_directories(prefix.path() / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix.path() / "dosdevices" / "c:");
    WriteText(prefix.path() / "drive_c" / "Program Files" / "talvorn" / "rv.DAT", "x");
    // Only the 32-bit view holds the key; the plain key exists without "Path".
    WriteText(prefix.path() / "system.reg",
        "WINE REGISTRY Version 2\n#arch=win64\n\n"
        "[Software\\\\Talvorn\\\\Rhunevale] 1\n\"Other\"=\"1\"\n\n"
        "[Software\\\\Wow6432Node\\\\Talvorn\\\\Rhunevale] 1\n#time=1\n"
        "\"Path\"=\"C:\\\\PROGRAM FILES\\\\Talvorn\\\\Rhunevale.exe\"\n");

    const auto location = LookupArchiveLocationInWinePrefix(prefix.path());
    EXPECT_TRUE(location.keyOpened);
    EXPECT_EQ(location.archivePath, u"C:\\PROGRAM FILES\\Talvorn\\RV.dat");
    EXPECT_EQ(fs::path(location.openPath),
        prefix.path() / "dosdevices" / "c:" / "Program Files" / "talvorn" / "rv.DAT");
    EXPECT_TRUE(fs::exists(location.openPath));

    // A component that does not exist is kept as written, and so is the rest.
    EXPECT_EQ(WindowsPathInWinePrefix(prefix.path(), u"c:\\program files\\Other\\.\\..\\Talvorn\\New\\RV.dat"),
        prefix.path() / "dosdevices" / "c:" / "Program Files" / "talvorn" / "New" / "RV.dat");
}

// Install paths without a drive letter: never resolved against this
// program's own current folder.
TEST(InstallPath, PathsWithoutADriveLetter)
{
    const std::filesystem::path prefix = "/prefix";
    const std::filesystem::path devices = prefix / "dosdevices";
    const struct {
        std::u16string_view windows;
        std::filesystem::path expected;
    } cases[] = {
        {u"\\\\server\\share\\Rhunevale\\RV.dat", devices / "unc" / "server" / "share" / "Rhunevale" / "RV.dat"},
        {u"\\\\?\\UNC\\server\\share\\RV.dat", devices / "unc" / "server" / "share" / "RV.dat"},
        {u"\\\\?\\D:\\Games\\RV.dat", devices / "d:" / "Games" / "RV.dat"},
        {u"\\Games\\..\\..\\RV.dat", devices / "c:" / "RV.dat"}, // from the root of the system drive
        {u"Games\\RV.dat", {}},                                  // relative: refused
        {u"..\\RV.dat", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowsPathInWinePrefix(prefix, c.windows), c.expected)
            << std::string(c.windows.begin(), c.windows.end());
        EXPECT_EQ(IsRelativeWindowsPath(c.windows), c.expected.empty());
    }

    TempDir wine;
    WriteText(wine.path() / "system.reg",
        "WINE REGISTRY Version 2\n[Software\\\\Talvorn\\\\Rhunevale] 1\n\"Path\"=\"Games\\\\Rhunevale.exe\"\n");
    const auto location = LookupArchiveLocationInWinePrefix(wine.path());
    EXPECT_EQ(location.archivePath, u"Games\\RV.dat");
    EXPECT_TRUE(location.openPath.empty());
}

TEST(InstallPath, MissingKeyAndUnreadableValue)
{
    TempDir prefix;
    EXPECT_FALSE(LookupArchiveLocationInWinePrefix(prefix.path()).keyOpened); // no system.reg at all

    WriteText(prefix.path() / "system.reg", "WINE REGISTRY Version 2\n[Software\\\\Talvorn] 1\n\"Path\"=\"C:\\\\x\"\n");
    EXPECT_FALSE(LookupArchiveLocationInWinePrefix(prefix.path()).keyOpened);

    WriteText(prefix.path() / "system.reg",
        "WINE REGISTRY Version 2\n[Software\\\\Talvorn\\\\Rhunevale] 1\n\"Path\"=dword:00000001\n");
    const auto location = LookupArchiveLocationInWinePrefix(prefix.path());
    EXPECT_TRUE(location.keyOpened);
    EXPECT_TRUE(location.archivePath.empty());
    EXPECT_TRUE(location.openPath.empty());
}
