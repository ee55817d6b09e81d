#include "texture/TextureDecoder.h"

#include "common/ByteReader.h"
#include "common/CheckedSize.h"
#include "common/Diagnostics.h"
#include "texture/DxtImage.h"
#include "texture/TextureBitReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace vm {
namespace {

constexpr uint32_t kMirroredSize = 256;
constexpr uint32_t kMirroredBlocksPerRow = kMirroredSize / 4;

// One bit per block, kept in calloc'd memory so that a failed allocation is a
// return value rather than an exception.
class BlockFlags {
public:
    bool Allocate(uint32_t count)
    {
        auto buffer = ByteBuffer::Zeroed((size_t(count) + 63) / 64 * 8);
        if (!buffer)
            return false;
        bits_ = std::move(*buffer);
        return true;
    }
    // Every access is a whole 64-bit word, so that reading a word right
    // after setting a flag in it is served from the store.
    bool Test(uint32_t i) const { return (Word(i / 64) >> (i % 64)) & 1; }
    void Set(uint32_t i) { SetWord(i / 64, uint64_t(1) << (i % 64)); }
    // Flags of blocks 64w..64w+63, block 64w in bit 0.
    uint64_t Word(uint32_t w) const { return LoadLE64At(bits_.data() + 8 * size_t(w)); }
    void SetWord(uint32_t w, uint64_t bits) { StoreLE64(bits_.data() + 8 * size_t(w), Word(w) | bits); }
    uint32_t WordCount() const { return uint32_t(bits_.size() / 8); }
    uint32_t CountSet() const
    {
        uint32_t n = 0;
        for (uint32_t w = 0; w < WordCount(); ++w)
            n += uint32_t(std::popcount(Word(w)));
        return n;
    }

private:
    ByteBuffer bits_;
};

// Copies the next `Size` raw bytes into each block not flagged in `done`,
// at `partOffset` within the block, in block order, and advances `rawOffset`.
// Bytes past the entry's end read as zero.
template <uint32_t Size>
void CopyRawParts(std::span<const uint8_t> entry, uint64_t& rawOffset, const BlockFlags& done, uint32_t blockCount,
    std::span<uint8_t> blocks, uint32_t blockSize, uint32_t partOffset)
{
    const uint64_t needed = uint64_t(blockCount - done.CountSet()) * Size;
    if (rawOffset > entry.size() || entry.size() - rawOffset < needed) {
        // Runs into the end: every load checked.
        for (uint32_t i = 0; i < blockCount; ++i) {
            if (done.Test(i))
                continue;
            uint8_t* part = blocks.data() + size_t(i) * blockSize + partOffset;
            if constexpr (Size == 8)
                StoreLE64(part, LoadLE64(entry, rawOffset));
            else
                StoreLE32(part, LoadLE32(entry, rawOffset));
            rawOffset += Size;
        }
        return;
    }
    const uint8_t* source = entry.data() + rawOffset;
    for (uint32_t w = 0; w < done.WordCount(); ++w) {
        const uint32_t first = 64 * w;
        const uint32_t n = std::min<uint32_t>(64, blockCount - first);
        uint8_t* part = blocks.data() + size_t(first) * blockSize + partOffset;
        const uint64_t flags = done.Word(w);
        if (flags == 0) {
            for (uint32_t j = 0; j < n; ++j, part += blockSize, source += Size)
                std::memcpy(part, source, Size);
            continue;
        }
        for (uint32_t j = 0; j < n; ++j, part += blockSize) {
            if ((flags >> j) & 1)
                continue;
            std::memcpy(part, source, Size);
            source += Size;
        }
    }
    rawOffset += needed;
}

bool IsBorderCoordinate(uint32_t v)
{
    const uint32_t m = v % 32;
    return m <= 1 || m >= 30;
}

// Walks the blocks from block 0 in runs: each run is a run length and a
// selector; blocks in `skip` are passed over without counting, and every
// counted block of a run with a non-zero selector gets the payload.
template <typename ReadSelector, typename Write>
void RunSubStream(TextureBitReader& reader, uint32_t blockCount, const BlockFlags& skip, ReadSelector readSelector,
    Write write)
{
    uint32_t i = 0;
    do {
        uint32_t length = reader.ReadRunLength();
        const uint32_t selector = readSelector();
        while (length > 0 && i < blockCount) {
            // The flags from block i to the end of its word: the blocks up to
            // the next skipped one are counted at once.
            const uint64_t rest = skip.Word(i / 64) >> (i % 64);
            if (rest & 1) {
                ++i;
                continue;
            }
            const uint32_t unskipped = std::min<uint32_t>(uint32_t(std::countr_zero(rest)), 64 - i % 64);
            const uint32_t n = std::min({length, unskipped, blockCount - i});
            if (selector != 0)
                for (uint32_t k = 0; k < n; ++k)
                    write(i + k, selector);
            i += n;
            length -= n;
        }
        while (i < blockCount && skip.Test(i))
            ++i;
    } while (i < blockCount);
}

// Selector of the alpha sub-streams: 0 leave, 10 alpha zero (1), 11 alpha k (2).
uint32_t ReadAlphaSelector(TextureBitReader& reader)
{
    if (reader.Read(1) == 0)
        return 0;
    return 1 + reader.Read(1);
}

std::span<const uint8_t> StreamArea(std::span<const uint8_t> entry, uint32_t streamSize)
{
    const uint64_t end = std::min<uint64_t>(uint64_t(streamSize) + 12, entry.size());
    if (end <= kTextureHeaderSize)
        return {};
    return entry.subspan(kTextureHeaderSize, size_t(end - kTextureHeaderSize));
}

// Messages for a block stream that is missing or cut short; decoding goes on
// with the bytes there are.
void ReportStreamDiagnostics(std::span<const uint8_t> entry, const TextureHeader& header)
{
    if (entry.size() <= kTextureHeaderSize)
        WriteDiagnostic("Error 567h\n");
    if (header.streamSize <= 8)
        WriteDiagnostic("Error 569h\n");
    if (entry.size() < uint64_t(header.streamSize) + 12)
        WriteDiagnostic("Error 56Ah\n");
}

} // namespace

TextureHeader ReadTextureHeader(std::span<const uint8_t> entry)
{
    TextureHeader header;
    for (int i = 0; i < 4; ++i) {
        header.magic[i] = LoadU8(entry, uint64_t(i));
        header.format[i] = LoadU8(entry, uint64_t(4 + i));
    }
    header.width = LoadLE16(entry, 8);
    header.height = LoadLE16(entry, 10);
    header.streamSize = LoadLE32(entry, 12);
    header.streamFlags = LoadLE32(entry, 16);
    return header;
}

std::optional<BlockLayout> LayoutForVariant(char variant)
{
    switch (variant) {
    case '1':
        return BlockLayout::ColorOnly;
    case '2':
    case '3':
    case 'N':
        return BlockLayout::ExplicitAlpha;
    case '4':
    case '5':
    case 'L':
        return BlockLayout::InterpolatedAlpha;
    default:
        return std::nullopt;
    }
}

bool IsMirroredBorderBlock(uint32_t blockIndex)
{
    return IsBorderCoordinate(blockIndex % kMirroredBlocksPerRow)
        || IsBorderCoordinate(blockIndex / kMirroredBlocksPerRow);
}

// The border blocks of one row of a mirrored texture, block x in bit x: the
// whole row, or columns 0, 1, 30 and 31 of each half.
uint64_t MirroredBorderMask(uint32_t row)
{
    static_assert(kMirroredBlocksPerRow == 64);
    constexpr uint64_t kBorderColumns = 0xC0000003C0000003ull;
    return IsBorderCoordinate(row) ? ~uint64_t(0) : kBorderColumns;
}

MirrorSource MirroredBorderSource(uint32_t blockIndex)
{
    uint32_t bx = blockIndex % kMirroredBlocksPerRow;
    uint32_t by = blockIndex / kMirroredBlocksPerRow;
    MirrorSource source;
    // 0 <-> 3, 1 <-> 2, 30 <-> 29, 31 <-> 28 within each half.
    if (IsBorderCoordinate(bx)) {
        bx ^= 3;
        source.horizontal = true;
    }
    if (IsBorderCoordinate(by)) {
        by ^= 3;
        source.vertical = true;
    }
    source.blockIndex = by * kMirroredBlocksPerRow + bx;
    return source;
}

bool DecodeBlockStream(std::span<const uint8_t> entry, BlockLayout layout, uint16_t width, uint16_t height,
    std::span<uint8_t> blocks)
{
    const uint32_t blockSize = BlockSize(layout);
    const uint32_t declaredBlocks = uint32_t((uint64_t(width) * height) / 16);
    if (declaredBlocks == 0) {
        WriteDiagnostic("BlockCount zero\n");
        return true;
    }
    const uint32_t blockCount = uint32_t(std::min<uint64_t>(declaredBlocks, blocks.size() / blockSize));
    if (blockCount == 0)
        return true;

    BlockFlags alphaDone;
    BlockFlags colorDone;
    if (!alphaDone.Allocate(blockCount) || !colorDone.Allocate(blockCount))
        return false;

    const TextureHeader header = ReadTextureHeader(entry);
    ReportStreamDiagnostics(entry, header);

    const uint32_t flags = header.streamFlags;
    const bool hasAlphaPart = layout != BlockLayout::ColorOnly;
    const uint32_t colorOffset = blockSize - 8; // the colour part is the last 8 bytes
    const bool mirrored = (flags & MirroredBorders) && layout == BlockLayout::ExplicitAlpha && width == kMirroredSize
        && height == kMirroredSize && blockCount == kMirroredBlocksPerRow * 64;

    uint64_t rawOffset = kTextureHeaderSize;
    if (flags != 0) {
        // The area's words are those the header declares, whether or not
        // the entry holds all of their bytes.
        const uint64_t areaWords = header.streamSize > 8 ? (uint64_t(header.streamSize) - 8) / 4 : 0;
        TextureBitReader reader(StreamArea(entry, header.streamSize), areaWords);
        if (mirrored) {
            // One flag word is one row of 64 blocks.
            for (uint32_t row = 0; row < blockCount / kMirroredBlocksPerRow; ++row) {
                alphaDone.SetWord(row, MirroredBorderMask(row));
                colorDone.SetWord(row, MirroredBorderMask(row));
            }
        }

        if ((flags & TransparentRuns) && layout == BlockLayout::ColorOnly) {
            RunSubStream(
                reader, blockCount, colorDone, [&] { return reader.Read(1); },
                [&](uint32_t i, uint32_t) {
                    // color0 0xFFFE <= color1 0xFFFF with every index 3: transparent black.
                    uint8_t* block = blocks.data() + size_t(i) * blockSize;
                    StoreLE32(block + colorOffset, 0xFFFFFFFEu);
                    StoreLE32(block + colorOffset + 4, 0xFFFFFFFFu);
                    colorDone.Set(i);
                    alphaDone.Set(i);
                });
        }
        if ((flags & ExplicitAlphaRuns) && layout == BlockLayout::ExplicitAlpha) {
            const uint64_t k = reader.Read(4);
            const uint64_t filled = k * 0x1111111111111111ull;
            RunSubStream(
                reader, blockCount, alphaDone, [&] { return ReadAlphaSelector(reader); },
                [&](uint32_t i, uint32_t selector) {
                    StoreLE64(blocks.data() + size_t(i) * blockSize, selector == 2 ? filled : 0);
                    alphaDone.Set(i);
                });
        }
        if ((flags & InterpolatedAlphaRuns) && layout == BlockLayout::InterpolatedAlpha) {
            const uint64_t k = reader.Read(8);
            // alpha0 = alpha1 = k with every index 0.
            const uint64_t filled = k | (k << 8);
            RunSubStream(
                reader, blockCount, alphaDone, [&] { return ReadAlphaSelector(reader); },
                [&](uint32_t i, uint32_t selector) {
                    StoreLE64(blocks.data() + size_t(i) * blockSize, selector == 2 ? filled : 0);
                    alphaDone.Set(i);
                });
        }
        if (flags & SolidColorRuns) {
            const uint32_t rgb = reader.Read(24);
            const ColorPart solid = SynthesizeSolidColorBlock(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb),
                layout == BlockLayout::ColorOnly);
            RunSubStream(
                reader, blockCount, colorDone, [&] { return reader.Read(1); },
                [&](uint32_t i, uint32_t) {
                    uint8_t* block = blocks.data() + size_t(i) * blockSize;
                    StoreLE32(block + colorOffset, solid.endpoints);
                    StoreLE32(block + colorOffset + 4, solid.indices);
                    colorDone.Set(i);
                });
        }
        // The raw data start at the first whole word after the bits consumed.
        rawOffset += 4 * ((reader.BitsConsumed() + 31) / 32);
    }

    // Raw data: alpha parts of the blocks still without one, then the
    // endpoint words and then the index words of the blocks still without a
    // colour part. Bytes past the entry's end read as zero.
    if (hasAlphaPart)
        CopyRawParts<8>(entry, rawOffset, alphaDone, blockCount, blocks, blockSize, 0);
    CopyRawParts<4>(entry, rawOffset, colorDone, blockCount, blocks, blockSize, colorOffset);
    CopyRawParts<4>(entry, rawOffset, colorDone, blockCount, blocks, blockSize, colorOffset + 4);

    if (mirrored) {
        for (uint32_t row = 0; row < blockCount / kMirroredBlocksPerRow; ++row) {
            for (uint64_t mask = MirroredBorderMask(row); mask != 0; mask &= mask - 1) {
                const uint32_t i = row * kMirroredBlocksPerRow + uint32_t(std::countr_zero(mask));
                const MirrorSource source = MirroredBorderSource(i);
                ExplicitAlphaBlock block;
                std::copy_n(blocks.data() + size_t(source.blockIndex) * blockSize, blockSize, block.begin());
                if (source.horizontal)
                    block = MirrorBlockHorizontally(block);
                if (source.vertical)
                    block = MirrorBlockVertically(block);
                std::copy_n(block.begin(), blockSize, blocks.data() + size_t(i) * blockSize);
            }
        }
    }
    return true;
}

void PremultiplyAlpha(std::span<uint8_t> pixels)
{
    for (size_t p = 0; p + 4 <= pixels.size(); p += 4) {
        const uint32_t alpha = pixels[p + 3];
        for (size_t c = 0; c < 3; ++c)
            pixels[p + c] = uint8_t(uint32_t(pixels[p + c]) * alpha / 255);
    }
}

namespace {

TextureDecodeResult Failed(TextureStatus status) { return {status, {}}; }

TextureDecodeResult FinishTexture(std::optional<ByteBuffer> pixels, const TextureHeader& header,
    const std::atomic<bool>* stop)
{
    if (!pixels) {
        // Stopped on request: nothing went wrong.
        if (stop && stop->load(std::memory_order_relaxed))
            return Failed(TextureStatus::Stopped);
        WriteDiagnostic("Not enough memory to decode the texture!\n");
        return Failed(TextureStatus::OutOfMemory);
    }
    if (header.variant() == 'L')
        PremultiplyAlpha(pixels->span());

    TextureDecodeResult result;
    result.status = TextureStatus::Decoded;
    result.image.pixels = std::move(*pixels);
    result.image.width = header.width;
    result.image.height = header.height;
    return result;
}

} // namespace

TextureDecodeResult DecodeTexture(std::span<const uint8_t> entry, const std::atomic<bool>* stop)
{
    const TextureHeader header = ReadTextureHeader(entry);
    const auto is = [](const uint8_t* bytes, const char* text) { return std::equal(bytes, bytes + 4, text); };
    if (!is(header.magic, "ATEX") && !is(header.magic, "ATTX")) {
        WriteDiagnostic("File NOT an ATEX/ATTX file!\n");
        return Failed(TextureStatus::NotContainer);
    }
    if (header.format[0] != 'D' || header.format[1] != 'X' || header.format[2] != 'T') {
        WriteDiagnostic("File NOT DXT compressed!\n");
        return Failed(TextureStatus::NotDxt);
    }
    const auto layout = LayoutForVariant(header.variant());
    if (!layout) {
        WriteDiagnostic(std::string("Unsupported compression format! (") + header.variant() + ")\n");
        return Failed(TextureStatus::Unsupported);
    }

    const uint64_t pixelCount = uint64_t(header.width) * header.height;
    if (pixelCount > kMaxTexturePixels) {
        WriteDiagnostic("Texture too large to decode!\n");
        return Failed(TextureStatus::TooLarge);
    }
    if (stop && stop->load(std::memory_order_relaxed))
        return Failed(TextureStatus::Stopped);
    // With no run sub-stream and every raw byte present, the raw data are the
    // block array split into planes: the pixels are decoded straight from
    // the entry, without assembling the blocks first.
    const uint64_t blockCount = pixelCount / 16;
    const uint64_t rawBytes = blockCount * BlockSize(*layout);
    if (header.streamFlags == 0 && blockCount > 0 && entry.size() >= kTextureHeaderSize
        && entry.size() - kTextureHeaderSize >= rawBytes) {
        ReportStreamDiagnostics(entry, header);
        auto pixels = DecodePlanarBlockImage(*layout, entry.subspan(kTextureHeaderSize, size_t(rawBytes)), blockCount,
            header.width, header.height, BlockLoop::Fastest, stop);
        return FinishTexture(std::move(pixels), header, stop);
    }

    // The block array holds exactly the blocks the stream can fill.
    const auto blockBytes = AllocatableSize(CheckedMul(pixelCount / 16, BlockSize(*layout)));
    std::optional<ByteBuffer> blocks = blockBytes ? ByteBuffer::Zeroed(*blockBytes) : std::nullopt;
    if (!blocks || !DecodeBlockStream(entry, *layout, header.width, header.height, blocks->span())) {
        WriteDiagnostic("Not enough memory to decode the texture!\n");
        return Failed(TextureStatus::OutOfMemory);
    }

    auto pixels = DecodeBlockImage(*layout, blocks->span(), header.width, header.height, BlockLoop::Fastest, stop);
    blocks.reset();
    return FinishTexture(std::move(pixels), header, stop);
}

} // namespace vm
