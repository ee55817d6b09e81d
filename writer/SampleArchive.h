#pragma once
// The sample archive: a few hundred entries of every content kind, compressed
// and stored, with damaged ones among them. It stands in for the game's
// archive where the game is not installed, and feeds tests and benchmarks.

#include "writer/ArchiveWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// The entries of the sample archive, in table order (deterministic).
std::vector<WriterEntry> BuildSampleEntries();

// The bytes of the sample archive (about 1.3 MB).
std::vector<uint8_t> BuildSampleArchive();

// Writes the sample archive to `path`, whole or not at all (through
// WriteFileSafely). False with `error` set on failure.
[[nodiscard]] bool WriteSampleArchive(const std::string& path, std::string& error);

// A sound entry's bytes made as the sample's are: `frames` MPEG-1 layer III
// frames (128 kbit/s, 44.1 kHz, 26.1 ms each) of a slowly varying signal,
// after a small ID3v2 tag when `id3Tag`. The same bytes for the same seed.
std::vector<uint8_t> MakeSampleSound(uint32_t seed, size_t frames, bool id3Tag);

// Deterministic text in the style of the game's script files (";*** ..."),
// about `bytes` long.
std::string MakeLoreText(uint32_t seed, size_t bytes);

} // namespace vm
