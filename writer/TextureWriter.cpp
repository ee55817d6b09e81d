/*
 * Turns pictures into texture containers and draws the sample pictures themselves. EncodeTexture
 * has the pixels encoded into blocks and passes them to WriteTextureContainer, which codes runs of
 * simple blocks into a bit stream and then appends the rest word by word. Two flag lists, one for
 * alpha and one for colour, link these steps: a part marked by a sub-stream is left out of the
 * plain data, and later sub-streams skip it, so their order matters. ExpectedDecodedBlocks applies
 * the border mirroring to a block array in the same way.
 */
#include "writer/TextureWriter.h"

#include "common/ByteReader.h"
#include "texture/TextureDecoder.h"
#include "writer/DxtEncoder.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vm {
namespace {

// Bits packed into little-endian 32-bit words, each word filled from its
// most significant bit.
class BitWriter {
public:
    // Takes the low `count` bits of `value`, highest first, so Put(2, 2) adds 1 and then 0. A word
    // is stored at its 32nd bit, which may fall in the middle of a field.
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            current_ = (current_ << 1) | ((value >> i) & 1);
            if (++used_ == 32) {
                words_.push_back(current_);
                current_ = 0;
                used_ = 0;
            }
        }
    }

    // Leaves the writer unchanged and pads a partly filled last word with zeros at its low end:
    // after the bits 101 that word is 0xA0000000.
    std::vector<uint32_t> Finish() const
    {
        std::vector<uint32_t> words = words_;
        if (used_ > 0)
            words.push_back(current_ << (32 - used_));
        return words;
    }

private:
    std::vector<uint32_t> words_;
    uint32_t current_ = 0;
    int used_ = 0;
};

// Prefix code for a run of 1 to 18 blocks: 1 for one block, 01 for eighteen, and 00 with four more
// bits for the rest. A run of 2 gives 001111, a run of 17 gives 000000. A length of 0 would start
// with 01 like a run of 18, so callers must not pass it.
void PutRunLength(BitWriter& out, uint32_t length)
{
    if (length == 1)
        out.Put(1, 1);
    else if (length == 18)
        out.Put(1, 2);
    else
        out.Put(17 - length, 6); // 00nnnn
}

// Selector codes: the colour sub-streams use one bit; the alpha sub-streams
// use 0, 10 (alpha zero) and 11 (preamble alpha).
void PutSelector(BitWriter& out, uint32_t selector, bool alphaSelector)
{
    if (!alphaSelector)
        out.Put(selector, 1);
    else if (selector == 0)
        out.Put(0, 1);
    else
        out.Put(selector == 1 ? 2 : 3, 2);
}

// One bit per block, as the decoder keeps them.
using Flags = std::vector<bool>;

// Codes a sub-stream whose counted blocks (those not in `skip`) take the
// given selectors, in runs of equal selectors of at most 18 blocks. A
// sub-stream with no counted block still carries one run, because the
// decoder reads one before it finds that no block is left.
void PutRuns(BitWriter& out, const std::vector<uint32_t>& selectors, bool alphaSelector)
{
    if (selectors.empty()) {
        PutRunLength(out, 1);
        PutSelector(out, 0, alphaSelector);
        return;
    }
    size_t i = 0;
    while (i < selectors.size()) {
        size_t end = i;
        while (end < selectors.size() && selectors[end] == selectors[i] && end - i < 18)
            ++end;
        PutRunLength(out, uint32_t(end - i));
        PutSelector(out, selectors[i], alphaSelector);
        i = end;
    }
}

struct BlockArray {
    std::vector<uint8_t> bytes;
    uint32_t blockSize = 0;
    uint32_t count = 0;

    uint8_t* at(uint32_t i) { return bytes.data() + size_t(i) * blockSize; }
    // The colour part is the last 8 bytes of a block: it starts at byte 0 of an 8-byte block and
    // at byte 8 of a 16-byte one.
    ColorPart color(uint32_t i) const
    {
        const size_t offset = size_t(i) * blockSize + blockSize - 8;
        return {LoadLE32(bytes, offset), LoadLE32(bytes, offset + 4)};
    }
    uint64_t alpha(uint32_t i) const { return LoadLE64(bytes, uint64_t(i) * blockSize); }
};

// The map is walked in ascending order and only a strictly higher count replaces the best, so a
// tie goes to the smallest value. An empty map gives `fallback`.
template <typename T>
T MostCommon(const std::map<T, uint32_t>& counts, T fallback)
{
    T best = fallback;
    uint32_t bestCount = 0;
    for (const auto& [value, count] : counts) {
        if (count > bestCount) {
            best = value;
            bestCount = count;
        }
    }
    return best;
}

bool IsUniform(const BlockAlphas& alphas)
{
    return std::all_of(alphas.begin(), alphas.end(), [&](uint8_t a) { return a == alphas[0]; });
}

bool IsUniform(const BlockPixels& pixels)
{
    return std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels[0]; });
}

// A preamble colour whose synthesized block decodes to `pixel` everywhere,
// searched near the pixel's own value (the synthesis aims at bit-replicating
// decoders, so the colour that lands on a value can lie a few steps above it).
std::array<uint8_t, 3> SolidColorFor(uint32_t pixel, bool colorOnly)
{
    const int red = int((pixel >> 16) & 0xFF);
    const int green = int((pixel >> 8) & 0xFF);
    const int blue = int(pixel & 0xFF);
    // Each channel is tried from 4 below to 11 above its own value, and the first hit wins. For
    // red 250 that is 246 to 255, then 255 again because of the cap; negative values are skipped.
    for (int dr = 0; dr < 16; ++dr) {
        for (int dg = 0; dg < 16; ++dg) {
            for (int db = 0; db < 16; ++db) {
                const int r = std::min(255, red - 4 + dr);
                const int g = std::min(255, green - 4 + dg);
                const int b = std::min(255, blue - 4 + db);
                if (r < 0 || g < 0 || b < 0)
                    continue;
                const ColorPart part = SynthesizeSolidColorBlock(uint8_t(r), uint8_t(g), uint8_t(b), colorOnly);
                const BlockPixels decoded = DecodeColorBlock(part, !colorOnly);
                if (IsUniform(decoded) && decoded[0] == pixel)
                    return {uint8_t(r), uint8_t(g), uint8_t(b)};
            }
        }
    }
    return {uint8_t(red), uint8_t(green), uint8_t(blue)};
}

// The flag takes effect only for 256 by 256 explicit-alpha textures. The writer and
// ExpectedDecodedBlocks share this test so that they agree on when borders are mirrored.
bool MirroredBordersHonoured(BlockLayout layout, uint16_t width, uint16_t height, uint32_t flags)
{
    return (flags & MirroredBorders) && layout == BlockLayout::ExplicitAlpha && width == 256 && height == 256;
}

} // namespace

BlockLayout WriterLayoutForVariant(char variant)
{
    return LayoutForVariant(variant).value_or(BlockLayout::InterpolatedAlpha);
}

std::vector<uint8_t> WriteTextureContainer(std::span<const uint8_t> blocks, uint16_t width, uint16_t height,
    const TextureContainerOptions& options)
{
    const BlockLayout layout = WriterLayoutForVariant(options.variant);
    const bool colorOnly = layout == BlockLayout::ColorOnly;
    const uint32_t flags = options.streamFlags;

    BlockArray array;
    array.blockSize = BlockSize(layout);
    // A 6 by 8 texture counts 48 / 16 = 3 blocks. The product is taken in 64 bits because two
    // large 16-bit sides would overflow an int.
    array.count = uint32_t(uint64_t(width) * height / 16);
    // Too few input bytes leave zeros at the end, and surplus ones are ignored.
    array.bytes.assign(size_t(array.count) * array.blockSize, 0);
    std::copy_n(blocks.begin(), std::min(blocks.size(), array.bytes.size()), array.bytes.begin());

    Flags alphaDone(array.count, false);
    Flags colorDone(array.count, false);
    BitWriter bits;

    // Walks the blocks not in `skip`, asks `choose` for each one's selector
    // and marks the chosen ones in `marks`, as the decoder will.
    const auto subStream = [&](const Flags& skip, bool alphaSelector, auto choose, std::vector<Flags*> marks) {
        // `skip` may be one of the lists in `marks`. That works because block i is tested before
        // it is marked, and no later block looks at its mark.
        std::vector<uint32_t> selectors;
        for (uint32_t i = 0; i < array.count; ++i) {
            if (skip[i])
                continue;
            const uint32_t selector = choose(i);
            selectors.push_back(selector);
            if (selector != 0)
                for (Flags* m : marks)
                    (*m)[i] = true;
        }
        PutRuns(bits, selectors, alphaSelector);
    };

    if (flags != 0 && array.count > 0) {
        if (MirroredBordersHonoured(layout, width, height, flags)) {
            // Mirrored blocks are marked before any sub-stream runs: they are rebuilt from other
            // blocks, so they get neither a selector nor plain data.
            for (uint32_t i = 0; i < array.count; ++i) {
                if (IsMirroredBorderBlock(i)) {
                    alphaDone[i] = true;
                    colorDone[i] = true;
                }
            }
        }
        // A block counts as transparent only if all its pixels decode to 0, colour included.
        // Marking it in colorDone also keeps it out of the solid-colour runs below.
        if ((flags & TransparentRuns) && colorOnly) {
            subStream(colorDone, false,
                [&](uint32_t i) {
                    const BlockPixels pixels = DecodeColorBlock(array.color(i), false);
                    return uint32_t(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0; }));
                },
                {&colorDone, &alphaDone});
        }
        if ((flags & ExplicitAlphaRuns) && layout == BlockLayout::ExplicitAlpha) {
            std::map<uint8_t, uint32_t> counts;
            for (uint32_t i = 0; i < array.count; ++i) {
                const uint64_t part = array.alpha(i);
                // Sixteen 4-bit alphas are all equal when the lowest one times 0x1111111111111111
                // gives back the whole part: 0x7777777777777777 passes with 7. Zero is not counted
                // because it has a selector of its own.
                if (!alphaDone[i] && part != 0 && part == (part & 0xF) * 0x1111111111111111ull)
                    ++counts[uint8_t(part & 0xF)];
            }
            const uint8_t k = options.runAlpha ? uint8_t(*options.runAlpha & 0xF) : MostCommon<uint8_t>(counts, 15);
            bits.Put(k, 4);
            const uint64_t filled = uint64_t(k) * 0x1111111111111111ull;
            subStream(alphaDone, true,
                [&](uint32_t i) -> uint32_t {
                    const uint64_t part = array.alpha(i);
                    return part == 0 ? 1 : part == filled ? 2 : 0;
                },
                {&alphaDone});
        }
        if ((flags & InterpolatedAlphaRuns) && layout == BlockLayout::InterpolatedAlpha) {
            std::map<uint8_t, uint32_t> counts;
            for (uint32_t i = 0; i < array.count; ++i) {
                // Blocks are compared by decoded alpha, not by bytes, so different encodings of
                // the same uniform alpha share a run.
                const BlockAlphas alphas = DecodeInterpolatedAlpha(array.alpha(i));
                if (!alphaDone[i] && IsUniform(alphas) && alphas[0] != 0)
                    ++counts[alphas[0]];
            }
            const uint8_t k = options.runAlpha ? *options.runAlpha : MostCommon<uint8_t>(counts, 255);
            bits.Put(k, 8);
            subStream(alphaDone, true,
                [&](uint32_t i) -> uint32_t {
                    const BlockAlphas alphas = DecodeInterpolatedAlpha(array.alpha(i));
                    if (!IsUniform(alphas))
                        return 0;
                    return alphas[0] == 0 ? 1 : alphas[0] == k ? 2 : 0;
                },
                {&alphaDone});
        }
        if (flags & SolidColorRuns) {
            std::array<uint8_t, 3> color {};
            if (options.solidColor) {
                color = *options.solidColor;
            } else {
                std::map<uint32_t, uint32_t> counts;
                for (uint32_t i = 0; i < array.count; ++i) {
                    const BlockPixels pixels = DecodeColorBlock(array.color(i), !colorOnly);
                    // Only opaque one-colour blocks vote. They vote with decoded values, which the
                    // synthesis may not reproduce if given them directly, hence the search in
                    // SolidColorFor.
                    if (!colorDone[i] && IsUniform(pixels) && pixels[0] >> 24 == 0xFF)
                        ++counts[pixels[0]];
                }
                color = SolidColorFor(MostCommon<uint32_t>(counts, 0xFF000000u), colorOnly);
            }
            bits.Put((uint32_t(color[0]) << 16) | (uint32_t(color[1]) << 8) | color[2], 24);
            // Blocks are compared with what the preamble colour really decodes to, so a badly
            // chosen colour yields fewer runs, not wrong pixels.
            const BlockPixels solid
                = DecodeColorBlock(SynthesizeSolidColorBlock(color[0], color[1], color[2], colorOnly), !colorOnly);
            subStream(colorDone, false,
                [&](uint32_t i) { return uint32_t(DecodeColorBlock(array.color(i), !colorOnly) == solid); },
                {&colorDone});
        }
    }

    // The header needs at least 20 bytes, since the flags end at byte 19. The size at byte 12
    // stays zero until the payload is complete.
    std::vector<uint8_t> out(kTextureHeaderSize, 0);
    std::copy(options.magic.begin(), options.magic.end(), out.begin());
    out[4] = 'D';
    out[5] = 'X';
    out[6] = 'T';
    out[7] = uint8_t(options.variant);
    StoreLE16(out.data() + 8, width);
    StoreLE16(out.data() + 10, height);
    StoreLE32(out.data() + 16, flags);

    const auto append32 = [&](uint32_t word) {
        const size_t at = out.size();
        out.resize(at + 4);
        StoreLE32(out.data() + at, word);
    };
    if (flags != 0)
        for (uint32_t word : bits.Finish())
            append32(word);
    // Plain data follows in three planes: the alpha parts, low word first, then the colour
    // endpoints, then the index words. A marked block leaves no gap, so a reader needs the same
    // marks to match words to blocks.
    if (!colorOnly) {
        for (uint32_t i = 0; i < array.count; ++i) {
            if (!alphaDone[i]) {
                append32(uint32_t(array.alpha(i)));
                append32(uint32_t(array.alpha(i) >> 32));
            }
        }
    }
    for (uint32_t i = 0; i < array.count; ++i)
        if (!colorDone[i])
            append32(array.color(i).endpoints);
    for (uint32_t i = 0; i < array.count; ++i)
        if (!colorDone[i])
            append32(array.color(i).indices);

    // The stored size counts from byte 12, so it includes the size field itself and leaves out the
    // first 12 bytes.
    StoreLE32(out.data() + 12, uint32_t(out.size() - 12));
    return out;
}

std::vector<uint8_t> EncodeTexture(std::span<const uint8_t> rgba, uint16_t width, uint16_t height,
    const TextureContainerOptions& options)
{
    const BlockLayout layout = WriterLayoutForVariant(options.variant);
    TextureContainerOptions chosen = options;
    // A colour chosen here comes from the source pixels and spares WriteTextureContainer its own
    // search. Without a one-colour block it stays unset, and that search runs after all.
    if ((options.streamFlags & SolidColorRuns) && !options.solidColor) {
        // The most common colour of one-colour blocks; its blocks were
        // encoded with the same synthesis the runs use.
        std::map<uint32_t, uint32_t> counts;
        for (uint32_t by = 0; by < height / 4u; ++by) {
            for (uint32_t bx = 0; bx < width / 4u; ++bx) {
                const RgbaBlock pixels = LoadRgbaBlock(rgba, width, bx, by);
                bool uniform = true;
                for (uint32_t p : pixels) {
                    uniform &= (p & 0xFFFFFF) == (pixels[0] & 0xFFFFFF);
                    // In colour-only blocks transparency is part of the colour data, so a block
                    // with any alpha below 128 does not vote. In other layouts alpha is stored
                    // apart and ignored here.
                    if (layout == BlockLayout::ColorOnly)
                        uniform &= (p >> 24) >= 128;
                }
                if (uniform)
                    ++counts[pixels[0] & 0xFFFFFF];
            }
        }
        if (!counts.empty()) {
            const uint32_t c = MostCommon<uint32_t>(counts, 0);
            chosen.solidColor = std::array<uint8_t, 3> {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        }
    }
    const std::vector<uint8_t> blocks = EncodeBlocks(layout, rgba, width, height);
    return WriteTextureContainer(blocks, width, height, chosen);
}

std::vector<uint8_t> ExpectedDecodedBlocks(std::span<const uint8_t> blocks, BlockLayout layout, uint16_t width,
    uint16_t height, uint32_t streamFlags)
{
    const uint32_t blockSize = BlockSize(layout);
    const uint32_t count = uint32_t(uint64_t(width) * height / 16);
    std::vector<uint8_t> out(size_t(count) * blockSize, 0);
    std::copy_n(blocks.begin(), std::min(blocks.size(), out.size()), out.begin());
    if (!MirroredBordersHonoured(layout, width, height, streamFlags))
        return out;
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsMirroredBorderBlock(i))
            continue;
        const MirrorSource source = MirroredBorderSource(i);
        ExplicitAlphaBlock block;
        std::copy_n(out.begin() + size_t(source.blockIndex) * blockSize, blockSize, block.begin());
        if (source.horizontal)
            block = MirrorBlockHorizontally(block);
        if (source.vertical)
            block = MirrorBlockVertically(block);
        std::copy_n(block.begin(), blockSize, out.begin() + size_t(i) * blockSize);
    }
    return out;
}

namespace {

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

uint8_t ToByte(double v) { return uint8_t(std::lround(Clamp01(v) * 255.0)); }

// Coverage of a shape edge at signed distance d (negative inside), with a
// one-pixel soft edge.
double Coverage(double d) { return Clamp01(0.5 - d); }

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// Source-over of straight-alpha colours.
Rgba Over(const Rgba& top, const Rgba& bottom)
{
    const double a = top.a + bottom.a * (1 - top.a);
    // Returning here avoids a division by zero and leaves a fully transparent result with its
    // colours at 0.
    if (a <= 0)
        return {};
    const auto mix = [&](double t, double u) { return (t * top.a + u * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// Red grows to the right, blue falls from 1 to 0.3 downwards, and green peaks at 0.85 in the
// bottom left. Alpha is 1 throughout.
Rgba GradientPixel(double u, double v) { return {u, 0.35 + 0.5 * v * (1 - u), 1 - 0.7 * v, 1}; }

Rgba ShapesPixel(double x, double y, double w, double h)
{
    const bool dark = (int(x) / 16 + int(y) / 16) % 2 == 1;
    Rgba pixel = dark ? Rgba {0.20, 0.24, 0.32, 1} : Rgba {0.86, 0.88, 0.90, 1};

    const double cx = w / 2;
    const double cy = h / 2;
    const double radius = std::min(w, h) * 0.36;
    const double distance = std::hypot(x - cx, y - cy);
    // A translucent orange disc whose alpha fades over its outer sixth.
    const double fade = Clamp01((radius - distance) / (radius / 6));
    // The ground is opaque, so the disc and the square leave alpha at 1. Only the hole lowers it,
    // and its pixels keep their colour.
    pixel = Over({0.96, 0.55, 0.12, 0.8 * fade}, pixel);
    // An opaque square in the top left quarter.
    const double half = std::min(w, h) * 0.12;
    const double square = std::max(std::abs(x - w * 0.22), std::abs(y - h * 0.22)) - half;
    pixel = Over({0.15, 0.65, 0.35, Coverage(square)}, pixel);
    // A fully transparent hole in the middle of the disc.
    pixel.a *= 1 - Coverage(distance - radius * 0.3);
    return pixel;
}

Rgba LogoPixel(double x, double y, double w, double h)
{
    const double s = std::min(w, h) / 2;
    const double u = (x - w / 2) / s; // -1..1 across the shorter side
    const double v = (y - h / 2) / s;
    const double r = std::hypot(u, v);
    // Distances below are in units of half the shorter side and are divided by px because Coverage
    // expects pixels. At 256 by 256 px is 1/128; edges stay one pixel soft at other sizes too.
    const double px = 1 / s; // one pixel in these units

    // Starts fully transparent, so what no shape covers stays so, such as the gap between the
    // disc's edge at 0.62 and the ring's inner edge at 0.66.
    Rgba pixel;
    // A ring shaded from gold at the top to bronze at the bottom.
    const double ring = std::abs(r - 0.78) - 0.12;
    const double shade = 0.5 + 0.5 * v;
    pixel = Over({1.0 - 0.3 * shade, 0.82 - 0.35 * shade, 0.30 - 0.2 * shade, Coverage(ring / px)}, pixel);
    // A translucent blue disc inside the ring.
    pixel = Over({0.18, 0.36, 0.78, 0.55 * Coverage((r - 0.62) / px)}, pixel);
    // A white chevron: two thick strokes meeting at the bottom.
    const auto stroke = [&](double x0, double y0, double x1, double y1) {
        const double dx = x1 - x0;
        const double dy = y1 - y0;
        // Finds the nearest point on the stroke's centre line; clamping to its ends rounds them.
        // 0.09 is half the stroke width, and taking the smaller of two such distances joins the
        // strokes.
        const double t = Clamp01(((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy));
        return std::hypot(u - (x0 + t * dx), v - (y0 + t * dy)) - 0.09;
    };
    const double chevron = std::min(stroke(-0.38, -0.35, 0.0, 0.38), stroke(0.38, -0.35, 0.0, 0.38));
    pixel = Over({0.97, 0.97, 0.95, Coverage(chevron / px)}, pixel);
    return pixel;
}

} // namespace

std::vector<uint8_t> MakeSamplePicture(SamplePicture kind, uint16_t width, uint16_t height)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
    const double w = width;
    const double h = height;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Pixels are sampled at their centres, so a gradient 128 pixels wide starts at 0.5 /
            // 128 and ends at 127.5 / 128.
            const double fx = x + 0.5;
            const double fy = y + 0.5;
            Rgba pixel;
            switch (kind) {
            case SamplePicture::Gradient:
                pixel = GradientPixel(fx / w, fy / h);
                break;
            case SamplePicture::Shapes:
                pixel = ShapesPixel(fx, fy, w, h);
                break;
            case SamplePicture::Logo:
                pixel = LogoPixel(fx, fy, w, h);
                break;
            }
            uint8_t* out = rgba.data() + (size_t(y) * width + x) * 4;
            out[0] = ToByte(pixel.r);
            out[1] = ToByte(pixel.g);
            out[2] = ToByte(pixel.b);
            out[3] = ToByte(pixel.a);
        }
    }
    return rgba;
}

} // namespace vm
