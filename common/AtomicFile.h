#pragma once
// Writing a whole file so that a failure never leaves a partial file behind:
// the bytes go to a temporary file in the same folder, which is renamed over
// the destination only once everything is written.

#include <cstdint>
#include <span>
#include <string>

namespace vm {

enum class OverwriteMode { Replace, KeepExisting };

// Writes `bytes` to `path`. With KeepExisting an existing file is left alone
// and the call fails. On failure `error` says why and nothing is left behind.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, OverwriteMode mode,
    std::string& error);

} // namespace vm
