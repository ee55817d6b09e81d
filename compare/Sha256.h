#pragma once
// SHA-256 (FIPS 180-4): the strong hash by which two entries' contents are
// compared. Portable C++, and on x86-64 processors with the SHA extensions a
// second block function built on them, chosen once at run time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vm {

using Sha256Digest = std::array<uint8_t, 32>;

// The block functions; both give the same digests.
enum class Sha256Engine {
    Portable,
    ShaExtensions, // x86-64 SHA-NI with SSE4.1
};

// Whether this processor (and this build) can run the engine.
bool Sha256EngineAvailable(Sha256Engine engine);
// The fastest engine available.
Sha256Engine FastestSha256Engine();

class Sha256 {
public:
    // With the fastest engine, or the one given (which must be available).
    Sha256();
    explicit Sha256(Sha256Engine engine);

    void Update(std::span<const uint8_t> bytes);
    // The digest of everything given; the object is then spent.
    Sha256Digest Finish();

    static Sha256Digest Of(std::span<const uint8_t> bytes);

private:
    void Blocks(const uint8_t* data, size_t blocks);

    Sha256Engine engine_;
    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_ {};
    size_t pendingBytes_ = 0;
    uint64_t totalBytes_ = 0;
};

// Lower-case hexadecimal, 64 digits.
std::string ToHex(const Sha256Digest& digest);

} // namespace vm
