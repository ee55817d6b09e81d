// Text at the Win32 boundary: the paths file calls are given and the system's
// error texts.

#include "common/Win32Text.h"

#include <windows.h>
#include <gtest/gtest.h>

using namespace vm;

TEST(Win32Text, FilePathsAreAbsoluteAndExtendedLength)
{
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    std::wstring cwd = current;
    // A drive's root already ends in a backslash; the expected paths below append names directly
    // to this.
    if (cwd.back() != L'\\')
        cwd += L'\\';
    const std::wstring drive = cwd.substr(0, 2);

    struct Case {
        std::string in;
        std::wstring out;
    };
    const Case cases[] = {
        {"a.png", L"\\\\?\\" + cwd + L"a.png"},
        {"sub/dir\\..\\b.png", L"\\\\?\\" + cwd + L"sub\\b.png"},
        {"C:\\out\\.\\x.png", L"\\\\?\\C:\\out\\x.png"},
        {"c:/out/x.png", L"\\\\?\\c:\\out\\x.png"},
        {"\\from-root.png", L"\\\\?\\" + drive + L"\\from-root.png"},
        {"\\\\server\\share\\x.png", L"\\\\?\\UNC\\server\\share\\x.png"},
        {"\\\\?\\C:\\kept\\as\\given", L"\\\\?\\C:\\kept\\as\\given"},
        {"\\\\.\\NUL", L"\\\\.\\NUL"},
        {"NUL", L"\\\\.\\NUL"},
        {"C:\\\xC3\x9C\\\xF0\x9F\x8C\xB2", L"\\\\?\\C:\\\u00DC\\\U0001F332"},
        {"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::FilePath(c.in), c.out) << c.in;
}

TEST(Win32Text, ConversionsAndErrorTexts)
{
    EXPECT_EQ(win32::Wide("\xC3\xA4\xF0\x9F\x8C\xB2"), L"\u00E4\U0001F332");
    EXPECT_EQ(win32::Utf8(L"\u00E4\U0001F332"), "\xC3\xA4\xF0\x9F\x8C\xB2");
    // The literal is split because "\xFFb" would read as one hex escape. The byte FF never occurs
    // in UTF-8 and becomes U+FFFD.
    EXPECT_EQ(win32::Wide("a\xFF"
                          "b"),
        L"a\uFFFDb");

    const std::string text = win32::ErrorText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(text.empty());
    // System messages normally end in a line break, which must be gone here.
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
    // A code without a system message falls back to its decimal number, here 805306367.
    EXPECT_EQ(win32::ErrorText(0x2FFFFFFF), "error " + std::to_string(0x2FFFFFFF));
}
