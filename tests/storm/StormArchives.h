#pragma once
// The archives the window storm opens: the sample archive and damaged
// variants of it, made by the writer and by seeded mutation, so that a seed
// names the same files on every run.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vm::storm {

struct StormArchive {
    std::string name; // what went wrong with it, for the log
    std::string path;
};

// Writes the archives into `folder` and returns them; the intact sample
// first. Mutations are drawn from `seed`.
std::vector<StormArchive> WriteStormArchives(const std::filesystem::path& folder, uint64_t seed);

} // namespace vm::storm
