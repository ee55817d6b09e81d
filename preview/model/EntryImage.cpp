/*
 * Chooses the texture or DDS decoder by content type and splits failures in two: text returned
 * through `why`, or a line written to the diagnostics. A type that is neither gives no pixels and
 * leaves both silent.
 */
#include "preview/model/EntryImage.h"

#include "archive/ContentType.h"
#include "common/Diagnostics.h"
#include "texture/DdsDecoder.h"

namespace vm {

bool IsImageEntryType(int32_t contentType) { return IsTextureContainerType(contentType) || contentType == DDS; }

std::optional<TexturePixels> DecodeEntryImage(std::span<const uint8_t> content, int32_t contentType, std::string& why)
{
    why.clear();
    if (IsTextureContainerType(contentType))
        return DecodeTexture(content);
    if (contentType != DDS)
        return std::nullopt;
    DdsHeaderInfo info;
    std::optional<TexturePixels> pixels = DecodeDds(content, &info);
    if (pixels)
        return pixels;
    // `info` is read only after decoding gave no pixels. A status of Ok then means the header was
    // accepted, so the failure is reported as lack of memory.
    if (info.status == DdsStatus::Unsupported)
        why = DdsStatusText(info);
    else if (info.status == DdsStatus::Ok)
        WriteDiagnostic("Not enough memory to decode the texture!\n");
    else
        WriteDiagnostic(DdsStatusText(info) + "!\n");
    return std::nullopt;
}

std::string ImageVariantText(std::span<const uint8_t> content, int32_t contentType)
{
    if (contentType == DDS)
        return "DDS " + ReadDdsHeader(content).formatName;
    return std::string(ContentTypeName(contentType));
}

} // namespace vm
