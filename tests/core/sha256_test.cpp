// SHA-256 against the published test vectors (FIPS 180-2, appendix B, and
// the NIST examples), on every engine this processor runs, and the engines
// against each other however the input is cut into pieces.

#include "compare/Sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace vm;

namespace {

// Engines are asked for at run time, so a test looping over this list constructs no hash on one
// that reports itself unavailable here.
std::vector<Sha256Engine> AvailableEngines()
{
    std::vector<Sha256Engine> engines;
    for (Sha256Engine e : {Sha256Engine::Portable, Sha256Engine::ShaExtensions})
        if (Sha256EngineAvailable(e))
            engines.push_back(e);
    return engines;
}

// The span borrows the string's bytes. A temporary, as in BytesOf("abc"), lasts only to the end of
// the full expression, so the result must be used within it.
std::span<const uint8_t> BytesOf(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST(Sha256, PublishedVectorsOnEveryEngine)
{
    const struct {
        std::string message;
        const char* digest;
    } vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 448 bits: the padding needs a second block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The million-byte message is exactly 15,625 blocks of 64 bytes, so its padding falls in a
    // block of its own.
    for (Sha256Engine engine : AvailableEngines()) {
        for (const auto& v : vectors) {
            Sha256 hash(engine);
            hash.Update(BytesOf(v.message));
            EXPECT_EQ(ToHex(hash.Finish()), v.digest)
                << "engine " << int(engine) << ", " << v.message.size() << " bytes";
        }
    }
    // The one-shot call names no engine, so this checks whichever it uses by default.
    EXPECT_EQ(ToHex(Sha256::Of(BytesOf("abc"))), vectors[1].digest);
}

TEST(Sha256, EnginesAgreeWhateverThePieces)
{
    const std::vector<Sha256Engine> engines = AvailableEngines();
    // The loop below constructs both engines by name, so it must not be reached unless both are
    // available.
    if (engines.size() < 2)
        GTEST_SKIP() << "this processor has no SHA extensions: only the portable engine runs";
    // The fixed seed gives the same bytes and the same cuts on every run, so a failure can be
    // repeated.
    std::mt19937 rng(33);
    std::vector<uint8_t> data(70000);
    for (uint8_t& b : data)
        b = uint8_t(rng());
    // Every length around the block and padding boundaries, and long ones.
    std::vector<size_t> lengths;
    // Padding adds at least 9 bytes: 55 bytes still fit one block (55 + 9 = 64), 56 need two.
    for (size_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    lengths.insert(lengths.end(), {4095, 4096, 4097, 65535, 70000});
    for (size_t n : lengths) {
        Sha256 whole(Sha256Engine::Portable);
        whole.Update({data.data(), n});
        const Sha256Digest expected = whole.Finish();
        Sha256 pieces(Sha256Engine::ShaExtensions);
        for (size_t done = 0; done < n;) {
            // A piece is 1 to 150 bytes, capped at what is left: with n = 200, a first cut of 150
            // leaves at most 50. It is never zero, so the loop ends. For n = 0, Finish runs
            // without any Update.
            const size_t piece = std::min(n - done, size_t(1 + rng() % 150));
            pieces.Update({data.data() + done, piece});
            done += piece;
        }
        EXPECT_EQ(ToHex(pieces.Finish()), ToHex(expected)) << n << " bytes";
    }
}
