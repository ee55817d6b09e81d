/*
 * Turns an entry's content into pixels with the decoder its content type selects, and answers
 * questions about size, memory and kind without decoding. Thumbnails go through the full decode
 * first and are scaled afterwards, while the pixel memory figure is worked out from the header's
 * extent. No state is kept between calls.
 */
#include "preview/model/EntryImage.h"

#include "archive/ContentType.h"
#include "common/Diagnostics.h"
#include "texture/DdsDecoder.h"
#include "texture/Thumbnail.h"

#include <algorithm>

namespace vm {

bool IsImageEntryType(int32_t contentType) { return IsTextureContainerType(contentType) || contentType == DDS; }

std::optional<TexturePixels> DecodeEntryImage(std::span<const uint8_t> content, int32_t contentType, std::string& why,
    const std::atomic<bool>* stop)
{
    // Clears text left from the caller's earlier use, so a non-empty reason after return means an
    // unsupported DDS pixel format.
    why.clear();
    if (IsTextureContainerType(contentType)) {
        TextureDecodeResult decoded = DecodeTexture(content, stop);
        if (!decoded.ok())
            return std::nullopt;
        return std::move(decoded.image);
    }
    if (contentType != DDS)
        return std::nullopt;
    DdsHeaderInfo info;
    std::optional<TexturePixels> pixels = DecodeDds(content, &info, stop);
    // The stop flag is tested before the status, since a cancelled decode also yields no pixels
    // and would otherwise be reported below as a failure.
    if (pixels || (stop && stop->load(std::memory_order_relaxed)))
        return pixels;
    if (info.status == DdsStatus::Unsupported)
        why = DdsStatusText(info);
    else if (info.status == DdsStatus::Ok)
        WriteDiagnostic("Not enough memory to decode the texture!\n");
    else
        WriteDiagnostic(DdsStatusText(info) + "!\n");
    return std::nullopt;
}

std::optional<TexturePixels> DecodeEntryThumbnail(std::span<const uint8_t> content, int32_t contentType, uint32_t box,
    std::string& why, const std::atomic<bool>* stop)
{
    std::optional<TexturePixels> image = DecodeEntryImage(content, contentType, why, stop);
    // An image with a zero side is returned unscaled, so callers can receive an empty extent.
    if (!image || image->width == 0 || image->height == 0)
        return image;
    std::optional<TexturePixels> thumb = ScaleToThumbnail(image->pixels.span(), image->width, image->height, box);
    if (!thumb)
        WriteDiagnostic("Not enough memory to decode the texture!\n");
    return thumb;
}

ImageExtent ImageExtentOf(std::span<const uint8_t> content, int32_t contentType)
{
    if (IsTextureContainerType(contentType)) {
        const TextureHeader header = ReadTextureHeader(content);
        return {header.width, header.height};
    }
    if (contentType == DDS) {
        const DdsHeaderInfo info = ReadDdsHeader(content);
        return {info.width, info.height};
    }
    return {};
}

uint64_t ImagePixelBytes(std::span<const uint8_t> content, int32_t contentType)
{
    const ImageExtent extent = ImageExtentOf(content, contentType);
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits, but here gives
    // 17179869184 bytes.
    return uint64_t(extent.width) * extent.height * 4;
}

bool MayBeImage(std::span<const uint8_t> head, int32_t contentType)
{
    if (IsImageEntryType(contentType))
        return true;
    // An entry already classified as another type is refused whatever its bytes; the length test
    // keeps the four-byte comparison below within `head`.
    if (contentType != NotRead || head.size() < 4)
        return false;
    for (const char* magic : {"ATEX", "ATTX", "DDS "})
        if (std::equal(head.begin(), head.begin() + 4, magic))
            return true;
    return false;
}

std::string ImageVariantText(std::span<const uint8_t> content, int32_t contentType)
{
    if (contentType == DDS)
        return "DDS " + ReadDdsHeader(content).formatName;
    return std::string(ContentTypeName(contentType));
}

} // namespace vm
