#pragma once
// Small helpers shared by tests: temporary files, captured diagnostics and
// captured user messages.

#include "archive/MessageSink.h"
#include "common/Diagnostics.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vm::test {

// A fresh directory under the system's temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes the bytes to a file in the directory and returns its path.
    std::string Write(const std::string& name, std::span<const uint8_t> bytes) const;

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Collects everything written to the diagnostics channel while alive.
class CapturedDiagnostics {
public:
    CapturedDiagnostics();
    ~CapturedDiagnostics();
    const std::string& text() const { return *text_; }
    int LineCount() const;

private:
    std::shared_ptr<std::string> text_ = std::make_shared<std::string>();
    DiagnosticSink previous_;
};

struct CapturedMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
};

class CapturingMessageSink : public MessageSink {
public:
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override
    {
        messages.push_back({text, caption, icon});
    }
    std::vector<CapturedMessage> messages;
};

} // namespace vm::test
