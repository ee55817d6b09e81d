#pragma once
// What the selection of a list row gives the preview: the entry is read again
// (and classified, on its first read) and, when it is an image, decoded;
// unless that is more than the interface thread should wait for, which is
// then left to a thread of its own.

#include "common/ByteBuffer.h"
#include "texture/TextureDecoder.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vm {

class DatArchive;

// A selection that reads or decodes at least this much is not done on the
// interface thread.
constexpr uint64_t kBackgroundDecodeBytes = uint64_t(8) << 20;

struct SelectionRead {
    uint32_t index = 0; // the entry
    // Too large to be read or decoded here: the rest is for a thread of its
    // own, with `content` when it was read here already (an image to decode).
    bool inBackground = false;
    // The content; none when the entry has none, or when it is read in the
    // background.
    std::optional<ByteBuffer> content;
    // The image decoded here; none for an entry that is no image, or whose
    // image cannot be decoded.
    std::optional<TexturePixels> pixels;
};

// The selection of list row `row` (a display row within the entry count).
// Without `forPreview` the entry is only read (and so classified): no image
// is decoded and nothing is left for the background.
SelectionRead ReadSelection(DatArchive& archive, uint32_t row, bool forPreview);

// While a large content is read in the background: whether the start that
// is `ready` shows in the hex dump as it grows. Not for an entry that may
// turn out to be an image, which shows once it is decoded.
bool ShowsGrowingContent(std::span<const uint8_t> ready, int32_t contentType);

} // namespace vm
