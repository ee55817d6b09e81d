// Decodes arbitrary entry bytes as a DDS file, as the preview and the
// command line do for DDS entries.

#include "texture/DdsDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    const vm::DdsHeaderInfo info = vm::ReadDdsHeader(file);
    (void)vm::DdsStatusText(info);
    // Images are legal up to the decoder's limit but large ones make every
    // run slow; their size checks are covered by the tests. Keep the fuzzer
    // on the header.
    if (info.status == vm::DdsStatus::Ok && uint64_t(info.width) * info.height > (uint64_t(1) << 18))
        return 0;
    vm::DdsHeaderInfo seen;
    auto image = vm::DecodeDds(file, &seen);
    if (image.has_value() != (info.status == vm::DdsStatus::Ok) || seen.status != info.status)
        __builtin_trap();
    if (image
        && (image->width != info.width || image->height != info.height
            || image->pixels.size() != size_t(image->width) * image->height * 4))
        __builtin_trap();
    return 0;
}
