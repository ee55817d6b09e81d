#pragma once
// Archives generated once per machine for the benchmarks, kept in the temp
// folder between runs.

#include "bench/BenchFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vm::bench {

// An archive of `entries` small entries with varied ids, sizes and flags,
// and an auxiliary list of one record for every four entries.
std::string IndexArchive(uint32_t entries);

// An archive of `entries` small compressed text entries (64 to 1024 bytes):
// scanning it costs little per entry, so what each report costs shows.
std::string SmallEntryArchive(uint32_t entries);

// An archive of compressed entries of 4 to 200 KB (about 50 KB on average),
// a mix of text-like and binary-like content, of about `totalBytes` of content.
std::string ContentArchive(uint64_t totalBytes);

// An archive of `textures` compressed texture containers (DXT1 for opaque,
// DXT5 for translucent pictures) cut from the real pictures (RealImages.h),
// 128 to 512 pixels square (about 100,000 pixels on average).
std::string TextureArchive(uint32_t textures);

// The same archives with one entry in `patchEvery` (the middle one of each
// run of that many) holding other content of the same size: the old and new
// archive of a patch.
std::string PatchedSmallEntryArchive(uint32_t entries, uint32_t patchEvery);
std::string PatchedContentArchive(uint64_t totalBytes, uint32_t patchEvery);

// An archive of `records` records that all point at one compressed stream
// declaring 1 GiB of content (zeros).
std::string RepeatedStreamArchive(uint32_t records);

// Archives of large entries for the selection's benchmarks; each starts with
// two small text entries (index 1 conventionally holds the auxiliary list).
//  - LargeEntryArchive: entry 2 is a compressed entry of kLargeEntryBytes of
//    text and binary records, shown in the hex dump;
//  - LargeTextureArchive: entries 2 and 3 are compressed DXT5 textures of
//    16384 x 16384 texels (kLargeTextureBytes of blocks each, a 1 GiB image);
//  - ClaimingTextureArchive: entry 2 is an uncompressed 20-byte DXT1 header
//    that claims 65535 x 4096 texels and holds no blocks.
constexpr size_t kLargeEntryBytes = 300'000'000;
constexpr size_t kLargeTextureBytes = size_t(16384) * 16384;
std::string LargeEntryArchive();
std::string LargeTextureArchive();
std::string ClaimingTextureArchive();

// Deterministic payloads of about `bytes`: text-like (words, lines) and
// binary-like (structured records with noise).
std::string TextPayload(size_t bytes);
std::string BinaryPayload(size_t bytes);

} // namespace vm::bench
