// The archive file through Win32 calls: wide and long paths, the system's
// error texts for failed reads, and files that are not regular files.

#include "archive/ArchiveFile.h"
#include "common/Utf8Path.h"
#include "common/Win32Text.h"
#include "tests/support/TestFiles.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace vm;
using namespace vm::test;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7);
    return bytes;
}

} // namespace

TEST(ArchiveFileWin32, OpensNamesOutsideAsciiAndBeyondTheClassicPathLimit)
{
    TempDir dir;
    // A folder name of 220 characters puts the whole path past 260.
    const std::string folder = Utf8FromPath(dir.path()) + "\\" + std::string(220, 'd') + "\\\xC3\x9C\xE2\x9C\x93";
    fs::create_directories(PathFromUtf8(folder));
    const std::string path = folder + "\\R\xC3\xA4tsel.dat"; // "Rätsel.dat"
    ASSERT_GT(win32::Wide(path).size(), size_t(MAX_PATH));
    const auto bytes = Counting(5000);
    {
        std::ofstream out(PathFromUtf8(path), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    ArchiveFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    EXPECT_EQ(file.Size(), 5000u);
    std::vector<uint8_t> part(100);
    EXPECT_EQ(file.ReadAt(4950, part.data(), part.size(), error), 50u); // the file ends: short, no error
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + 50, bytes.begin() + 4950));
    EXPECT_EQ(file.ReadAt(6000, part.data(), part.size(), error), 0u);
    EXPECT_TRUE(error.empty()) << error;
}

TEST(ArchiveFileWin32, FailedOpensAndReadsGiveTheSystemsText)
{
    TempDir dir;
    ArchiveFile file;
    std::string error;
    EXPECT_FALSE(file.Open(Utf8FromPath(dir.path() / "missing.dat"), error));
    EXPECT_EQ(error, win32::ErrorText(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(file.Open(Utf8FromPath(dir.path()), error)); // a folder
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(file.IsOpen());

    uint8_t byte = 0;
    EXPECT_EQ(file.ReadAt(0, &byte, 1, error), 0u);
    EXPECT_EQ(error, win32::ErrorText(ERROR_INVALID_HANDLE));

    const std::string path = dir.Write("locked.dat", Counting(4096));
    ASSERT_TRUE(file.Open(path, error)) << error;
    EXPECT_EQ(file.ReadAt(-1, &byte, 1, error), 0u);
    EXPECT_EQ(error, win32::ErrorText(ERROR_NEGATIVE_SEEK));

    // ReadFile itself fails (here: the buffer cannot be written): the read
    // stops and says why.
    void* readOnly = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(file.ReadAt(1024, static_cast<uint8_t*>(readOnly), 16, error), 0u);
    EXPECT_EQ(error, win32::ErrorText(ERROR_NOACCESS));
    VirtualFree(readOnly, 0, MEM_RELEASE);
    std::vector<uint8_t> buffer(16);
    EXPECT_EQ(file.ReadAt(1024, buffer.data(), 16, error), 16u);
    EXPECT_TRUE(error.empty()) << error;
}

TEST(ArchiveFileWin32, APipeIsRefusedWithoutWaitingForIt)
{
    // A pipe has no size and a read of it waits for a writer: refused at once.
    const std::wstring name = L"\\\\.\\pipe\\vellumark-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server
        = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    ArchiveFile file;
    std::string error;
    EXPECT_FALSE(file.Open(win32::Utf8(name), error));
    EXPECT_EQ(error, "Not a regular file (a pipe, a device or a socket)");
    EXPECT_FALSE(file.IsOpen());
    CloseHandle(server);
}
