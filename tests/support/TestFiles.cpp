/*
 * Gives tests a directory of their own, whole-file reads and writes, and an in-memory copy of
 * diagnostics; directory and redirection each end with the object that set them up.
 */
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>

namespace vm::test {

TempDir::TempDir()
{
    static std::atomic<unsigned> counter {0};
    std::random_device rd;
    for (;;) {
        path_ = std::filesystem::temp_directory_path()
            / ("vellumark-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        // False means the name already exists, so the loop tries another; other failures throw.
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, std::span<const uint8_t> bytes) const
{
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CapturedDiagnostics::CapturedDiagnostics()
{
    // The sink shares ownership of the string. Nested captures must end in reverse order, since
    // each destructor reinstates the sink it replaced.
    auto text = text_;
    previous_ = SetDiagnosticSink([text](std::string_view t) { text->append(t); });
}

CapturedDiagnostics::~CapturedDiagnostics() { SetDiagnosticSink(std::move(previous_)); }

int CapturedDiagnostics::LineCount() const { return int(std::count(text_->begin(), text_->end(), '\n')); }

} // namespace vm::test
