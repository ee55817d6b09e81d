#include "bench/RealPayloads.h"

#include "bench/BenchFolder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace vm::bench {
namespace fs = std::filesystem;
namespace {

// No file gives more than this, so that a few large files do not make up
// the whole payload.
constexpr size_t kMaxBytesPerFile = size_t(1) << 20;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first kMaxBytesPerFile bytes of the file, or all of a shorter one.
std::string ReadStart(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string out(kMaxBytesPerFile, '\0');
    in.read(out.data(), std::streamsize(out.size()));
    out.resize(size_t(in.gcount()));
    return out;
}

// The file's bytes, decompressed when it is gzip-compressed (as most manual
// pages and changelogs are).
std::string ReadMaybeGzip(const fs::path& path)
{
    if (path.extension() != ".gz")
        return ReadStart(path);
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    std::string out;
    char buffer[1 << 16];
    int n;
    while (out.size() < kMaxBytesPerFile && (n = gzread(file, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    gzclose(file);
    return out;
}

// Text: no NUL byte, and control characters other than tab, line feed,
// carriage return and form feed in at most one byte in a thousand.
bool LooksLikeText(const std::string& bytes)
{
    if (bytes.empty())
        return false;
    size_t odd = 0;
    for (unsigned char c : bytes) {
        if (c == 0)
            return false;
        odd += c < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
    }
    return odd * 1000 <= bytes.size();
}

// Regular files below the folders, in an order that mixes the folders but
// is the same on every run: sorted by a hash of the path.
std::vector<fs::path> FilesBelow(const std::vector<fs::path>& roots, bool recursive, const std::string& nameHas)
{
    std::vector<std::pair<uint64_t, fs::path>> files;
    auto add = [&](const fs::directory_entry& entry) {
        if (!entry.is_regular_file() || entry.is_symlink())
            return;
        const std::string name = entry.path().filename().string();
        if (!nameHas.empty() && name.find(nameHas) == std::string::npos)
            return;
        uint64_t h = 1469598103934665603ull; // FNV-1a of the path
        for (unsigned char c : entry.path().string())
            h = (h ^ c) * 1099511628211ull;
        files.emplace_back(h, entry.path());
    };
    for (const fs::path& root : roots) {
        std::error_code ec;
        if (recursive) {
            for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                add(*it);
        } else {
            for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
                add(*it);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<fs::path> paths;
    for (auto& f : files)
        paths.push_back(std::move(f.second));
    return paths;
}

std::string Collect(const std::string& kind)
{
    std::string out;
    out.reserve(kRealPayloadBytes);
    if (kind == "text") {
        for (const fs::path& path : FilesBelow({"/usr/share/doc", "/usr/share/man", "/usr/share/info"}, true, "")) {
            std::string bytes = ReadMaybeGzip(path);
            if (!LooksLikeText(bytes))
                continue;
            out.append(bytes, 0, std::min(bytes.size(), kRealPayloadBytes - out.size()));
            if (out.size() == kRealPayloadBytes)
                break;
        }
    } else {
        for (const fs::path& path : FilesBelow({"/usr/lib/x86_64-linux-gnu"}, false, ".so")) {
            const std::string bytes = ReadStart(path);
            out.append(bytes, 0, std::min(bytes.size(), kRealPayloadBytes - out.size()));
            if (out.size() == kRealPayloadBytes)
                break;
        }
    }
    return out;
}

} // namespace

const std::string& RealPayload(const std::string& kind)
{
    static std::mutex lock;
    static std::map<std::string, std::string> payloads;
    const std::lock_guard<std::mutex> guard(lock);
    auto it = payloads.find(kind);
    if (it != payloads.end())
        return it->second;
    const fs::path path = BenchFolder() / ("real-" + kind + ".payload");
    std::string bytes;
    if (fs::exists(path)) {
        bytes = ReadWhole(path);
    } else {
        bytes = Collect(kind);
        fs::create_directories(path.parent_path());
        const fs::path temp = path.string() + ".tmp";
        std::ofstream(temp, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        fs::rename(temp, path);
    }
    if (bytes.size() < kRealPayloadBytes)
        std::fprintf(stderr, "real %s payload: only %zu bytes on this machine\n", kind.c_str(), bytes.size());
    return payloads.emplace(kind, std::move(bytes)).first->second;
}

} // namespace vm::bench
