#pragma once
// Archives generated once per machine for the benchmarks, kept in the temp
// folder between runs.

#include <cstdint>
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

// An archive of `records` records that all point at one compressed stream
// declaring 1 GiB of content (zeros).
std::string RepeatedStreamArchive(uint32_t records);

// Deterministic payloads of about `bytes`: text-like (words, lines) and
// binary-like (structured records with noise).
std::string TextPayload(size_t bytes);
std::string BinaryPayload(size_t bytes);

} // namespace vm::bench
