// Containers from the writer decode to exactly the pixels of the blocks it
// was given, whichever sub-streams carry them; the block encoder makes
// pictures that survive the trip recognisably.

#include "common/ByteReader.h"
#include "common/Diagnostics.h"
#include "texture/DxtImage.h"
#include "texture/TextureDecoder.h"
#include "writer/DxtEncoder.h"
#include "writer/TextureWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vm {
namespace {

// Copies into a vector so that decoder output compares with == against plain vectors, and a
// mismatch is reported by the test framework.
std::vector<uint8_t> Bytes(const ByteBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

// What the decoder should produce from a block array.
std::vector<uint8_t> Reference(std::span<const uint8_t> blocks, char variant, uint16_t width, uint16_t height,
    uint32_t flags)
{
    // The variant must be one that has a layout, because the result is dereferenced unchecked. The
    // flags matter only through the expected blocks, so callers pass 0 when the flags change how
    // blocks are stored but not which pixels come back.
    const BlockLayout layout = *LayoutForVariant(variant);
    const auto pixels
        = DecodeBlockImage(layout, ExpectedDecodedBlocks(blocks, layout, width, height, flags), width, height);
    EXPECT_TRUE(pixels);
    std::vector<uint8_t> out = Bytes(*pixels);
    // The block image holds straight alpha, while the decoder premultiplies DXTL, so the same step
    // is repeated here. Red 248 with alpha 128, for example, has to become 124.
    if (variant == 'L')
        PremultiplyAlpha(out);
    return out;
}

std::vector<uint8_t> Decoded(const std::vector<uint8_t>& container)
{
    const auto t = DecodeTexture(container);
    EXPECT_TRUE(t.ok());
    // A failed decode yields an empty vector, so a caller comparing contents or sizes fails there
    // instead of reading pixels that do not exist.
    return t.ok() ? Bytes(t.image.pixels) : std::vector<uint8_t> {};
}

TextureContainerOptions Options(char variant, uint32_t flags = 0)
{
    TextureContainerOptions options;
    options.variant = variant;
    options.streamFlags = flags;
    return options;
}

// Tells which run flags the decoder acts on for a variant's layout; the others are ignored. It
// depends on the layout alone, so variants sharing a layout share the answer. Mirrored borders are
// left out because they are not a run sub-stream.
uint32_t HonouredRunFlags(char variant)
{
    switch (*LayoutForVariant(variant)) {
    case BlockLayout::ColorOnly:
        return TransparentRuns | SolidColorRuns;
    case BlockLayout::ExplicitAlpha:
        return ExplicitAlphaRuns | SolidColorRuns;
    case BlockLayout::InterpolatedAlpha:
        return InterpolatedAlphaRuns | SolidColorRuns;
    }
    return 0;
}

// Blocks are encoded once per picture and variant, then written under six flag sets and two
// magics, 168 containers in all. Encoding loss is already in the blocks, so the comparison can be
// exact.
TEST(TextureWriterTest, EveryVariantAndSubStreamRoundTripsExactly)
{
    const uint16_t w = 64, h = 48;
    for (SamplePicture kind : {SamplePicture::Shapes, SamplePicture::Logo}) {
        const std::vector<uint8_t> rgba = MakeSamplePicture(kind, w, h);
        for (char variant : {'1', '2', '3', '4', '5', 'N', 'L'}) {
            const std::vector<uint8_t> blocks = EncodeBlocks(*LayoutForVariant(variant), rgba, w, h);
            // One expectation serves all the flag sets below, since runs change only the storage
            // of a block and not its content.
            const std::vector<uint8_t> expected = Reference(blocks, variant, w, h, 0);
            const uint32_t honoured = HonouredRunFlags(variant);
            // Size without sub-streams, the yardstick for the checks below: 20 header bytes plus
            // 192 blocks, so 1556 bytes with 8-byte blocks and 3092 with 16-byte ones.
            const size_t rawSize = WriteTextureContainer(blocks, w, h, Options(variant)).size();

            for (uint32_t flags : {0u, uint32_t(TransparentRuns), uint32_t(ExplicitAlphaRuns),
                     uint32_t(InterpolatedAlphaRuns), uint32_t(SolidColorRuns), 0x1Fu}) {
                SCOPED_TRACE(std::string("variant ") + variant + " flags " + std::to_string(flags) + " picture "
                    + std::to_string(int(kind)));
                for (const auto& magic :
                    {std::array<char, 4> {'A', 'T', 'E', 'X'}, std::array<char, 4> {'A', 'T', 'T', 'X'}}) {
                    TextureContainerOptions options = Options(variant, flags);
                    options.magic = magic;
                    const std::vector<uint8_t> container = WriteTextureContainer(blocks, w, h, options);
                    ASSERT_EQ(Decoded(container), expected);
                    // Both pictures have blocks for every honoured sub-stream
                    // together; unhonoured bits leave the raw layout alone.
                    if (flags == 0x1F) {
                        EXPECT_LT(container.size(), rawSize);
                    } else if ((flags & honoured) == 0) {
                        // A single honoured flag gets no size check, because a run costs at least
                        // two bits even when it selects no blocks, so a smaller container is not
                        // guaranteed.
                        EXPECT_EQ(container.size(), rawSize);
                    }
                }
            }
        }
    }
}

TEST(TextureWriterTest, RunsCoverPicturesMadeOfThem)
{
    // All transparent: one run word, no raw data.
    const std::vector<uint8_t> clear(32 * 32 * 4, 0);
    const auto transparent = EncodeTexture(clear, 32, 32, Options('1', TransparentRuns));
    // The 64 blocks split into runs of 18, 18, 18 and 10. With a selector bit each they take 3 + 3
    // + 3 + 7 = 16 bits, which fit the one word after the 20-byte header.
    EXPECT_EQ(transparent.size(), 24u);
    EXPECT_EQ(Decoded(transparent), std::vector<uint8_t>(32 * 32 * 4, 0));

    // One solid colour on every 16-byte layout: only the alpha parts go raw
    // without alpha runs; with them, nothing does.
    std::vector<uint8_t> teal(32 * 32 * 4);
    for (size_t i = 0; i < teal.size(); i += 4) {
        teal[i] = 0x20;
        teal[i + 1] = 0x90;
        teal[i + 2] = 0x88;
        teal[i + 3] = 0xFF;
    }
    for (char variant : {'1', '3', '5'}) {
        SCOPED_TRACE(variant);
        const auto solid = EncodeTexture(teal, 32, 32, Options(variant, HonouredRunFlags(variant)));
        // DXT5 is the largest case: 8 bits of alpha value and 20 of alpha runs, then 24 bits of
        // colour and 16 of colour runs. These 68 bits need three words, giving 32 bytes; a single
        // raw block would exceed the bound.
        EXPECT_LE(solid.size(), 32u);
        const auto t = DecodeTexture(solid);
        ASSERT_TRUE(t.ok());
        const uint32_t pixel = LoadLE32(t.image.pixels, 0);
        // Solid colours are approximated from two 565 endpoints, hence the tolerance. Grey 128,
        // for instance, is stored as 0x8410 and 0x7BEF with every index 3, which puts red near
        // 123.
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), 0x20, 10);
        EXPECT_NEAR(int((pixel >> 8) & 0xFF), 0x90, 10);
        EXPECT_NEAR(int(pixel & 0xFF), 0x88, 10);
        for (size_t i = 0; i < t.image.pixels.size(); i += 4)
            ASSERT_EQ(LoadLE32(t.image.pixels, i), pixel);
    }
}

TEST(TextureWriterTest, MirroredBordersStoreOnlyInnerBlocks)
{
    const std::vector<uint8_t> rgba = MakeSamplePicture(SamplePicture::Logo, 256, 256);
    const std::vector<uint8_t> blocks = EncodeBlocks(BlockLayout::ExplicitAlpha, rgba, 256, 256);
    for (uint32_t flags : {uint32_t(MirroredBorders), 0x1Fu}) {
        const auto container = WriteTextureContainer(blocks, 256, 256, Options('3', flags));
        // The reference needs the same flags here: the picture's own border blocks are not stored,
        // and the decoder rebuilds them from their neighbours, so the pixels differ from a plain
        // decode.
        EXPECT_EQ(Decoded(container), Reference(blocks, '3', 256, 256, flags));
        if (flags == MirroredBorders) {
            // Each 128x128 quarter has 32x32 blocks and loses two on every side, leaving 28x28 =
            // 784, or 3136 over four quarters. Only the mirrored flag alone gives a fixed size, as
            // runs would shorten the raw data.
            EXPECT_EQ(container.size(), 20u + 3136 * 16);
        }
    }
    // Ignored on DXT5: every block stored.
    const std::vector<uint8_t> blocks5 = EncodeBlocks(BlockLayout::InterpolatedAlpha, rgba, 256, 256);
    const auto dxt5 = WriteTextureContainer(blocks5, 256, 256, Options('5', MirroredBorders));
    EXPECT_EQ(dxt5.size(), 20u + 4096 * 16);
    EXPECT_EQ(Decoded(dxt5), Reference(blocks5, '5', 256, 256, 0));
}

TEST(TextureWriterTest, OddSizesAndTheUnsupportedVariant)
{
    // None of these sizes is made of whole blocks. 10x10 counts 100 / 16 = 6 blocks but draws only
    // 2x2 of them, and 2x64 counts eight and draws none, so undrawn pixels have to match as well.
    for (auto [w, h] : {std::pair<uint16_t, uint16_t> {6, 8}, {2, 64}, {10, 10}}) {
        const std::vector<uint8_t> rgba = MakeSamplePicture(SamplePicture::Gradient, w, h);
        const std::vector<uint8_t> blocks = EncodeBlocks(BlockLayout::ColorOnly, rgba, w, h);
        const auto container = EncodeTexture(rgba, w, h, Options('1', SolidColorRuns));
        EXPECT_EQ(Decoded(container), Reference(blocks, '1', w, h, 0));
    }

    std::string messages;
    // The sink refers to the local string, so the previous one must be restored before the test
    // returns. The check in between is non-fatal, which keeps the restore reachable.
    const auto previous = SetDiagnosticSink([&](std::string_view text) { messages += text; });
    const auto rgba = MakeSamplePicture(SamplePicture::Logo, 16, 16);
    EXPECT_EQ(DecodeTexture(EncodeTexture(rgba, 16, 16, Options('A'))).status, TextureStatus::Unsupported);
    SetDiagnosticSink(previous);
    EXPECT_EQ(messages, "Unsupported compression format! (A)\n");
}

// Mean absolute error of the decoded picture against its source: colour
// over the visible pixels, alpha over all.
struct PictureError {
    double color = 0;
    double alpha = 0;
};

// The source is RGBA and the decoded picture BGRA, so red at i is compared with i + 2. Both must
// have the same size, and at least one source pixel needs alpha of 128 or more, or the colour mean
// becomes 0 / 0.
PictureError MeanError(const std::vector<uint8_t>& rgba, const std::vector<uint8_t>& bgra)
{
    double color = 0, alpha = 0;
    size_t visible = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i + 3] >= 128) {
            color += std::abs(int(rgba[i]) - bgra[i + 2]) + std::abs(int(rgba[i + 1]) - bgra[i + 1])
                + std::abs(int(rgba[i + 2]) - bgra[i]);
            // Counts channels rather than pixels, making the colour result a mean per channel.
            visible += 3;
        }
        alpha += std::abs(int(rgba[i + 3]) - bgra[i + 3]);
    }
    return {color / double(visible), alpha / double(rgba.size() / 4)};
}

TEST(TextureWriterTest, EncodedPicturesStayCloseToTheirSource)
{
    // Explicit alpha tops out at 240, so opaque pixels lose 15 there; DXT1
    // keeps one bit of alpha, checked pixel by pixel instead.
    struct Case {
        char variant;
        // Exclusive upper limit. An alpha error cannot pass 255, so 256 switches the check off for
        // DXT1.
        double alphaBound;
    };
    for (SamplePicture kind : {SamplePicture::Gradient, SamplePicture::Shapes, SamplePicture::Logo}) {
        const std::vector<uint8_t> rgba = MakeSamplePicture(kind, 128, 128);
        for (Case c : {Case {'1', 256.0}, Case {'3', 16.0}, Case {'5', 1.0}}) {
            SCOPED_TRACE(std::to_string(int(kind)) + c.variant);
            const auto decoded = Decoded(EncodeTexture(rgba, 128, 128, Options(c.variant, 0x1F)));
            ASSERT_EQ(decoded.size(), rgba.size());
            const PictureError error = MeanError(rgba, decoded);
            EXPECT_LT(error.color, 4.0);
            EXPECT_LT(error.alpha, c.alphaBound);
            if (c.variant == '1') {
                // Alpha 127 must decode to 0 and 128 to 255; the index printed on failure is the
                // pixel number.
                for (size_t i = 3; i < rgba.size(); i += 4)
                    ASSERT_EQ(decoded[i], rgba[i] >= 128 ? 255 : 0) << i / 4;
            }
        }
    }
}

TEST(TextureWriterTest, SamplePicturesHaveTheirAlphaCharacter)
{
    const auto alphaRange = [](const std::vector<uint8_t>& rgba) {
        int zero = 0, full = 0, partial = 0;
        // The nested conditional selects one of the three counters itself, and the increment
        // applies to whichever it picked.
        for (size_t i = 3; i < rgba.size(); i += 4)
            (rgba[i] == 0 ? zero : rgba[i] == 255 ? full : partial)++;
        return std::array<int, 3> {zero, full, partial};
    };
    const auto gradient = alphaRange(MakeSamplePicture(SamplePicture::Gradient, 64, 64));
    // Neither fully clear nor partial pixels are allowed, so the gradient is opaque throughout.
    EXPECT_EQ(gradient[0] + gradient[2], 0);
    for (SamplePicture kind : {SamplePicture::Shapes, SamplePicture::Logo}) {
        const auto range = alphaRange(MakeSamplePicture(kind, 64, 64));
        EXPECT_GT(range[0], 0);
        EXPECT_GT(range[1], 0);
        EXPECT_GT(range[2], 0);
    }
    // Two calls must agree byte for byte, also at a size that is not a multiple of four, because
    // other tests regenerate pictures and expect the same input.
    EXPECT_EQ(MakeSamplePicture(SamplePicture::Logo, 33, 17), MakeSamplePicture(SamplePicture::Logo, 33, 17));
}

} // namespace
} // namespace vm
