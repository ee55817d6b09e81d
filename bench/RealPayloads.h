#pragma once
// Payloads made of this machine's own files, for decoding real data: text
// (the documentation, manual and info pages under /usr/share, compressed
// ones decompressed) and binary (the shared libraries of
// /usr/lib/x86_64-linux-gnu). Each is made once and kept in the benchmarks'
// temp folder, so that later runs and the instruction-count driver see the
// same bytes even after packages change.

#include <cstddef>
#include <string>

namespace vm::bench {

// Bytes each real payload holds (fewer when the machine has less).
constexpr size_t kRealPayloadBytes = size_t(50) << 20;

// "text" or "binary".
const std::string& RealPayload(const std::string& kind);

} // namespace vm::bench
