// Opens arbitrary bytes as an archive and reads every entry, by index as the
// scan does and by row as the list's selection does, and previews what the
// selection classified as a texture.

#include "archive/DatArchive.h"
#include "archive/Decode.h"
#include "common/ByteReader.h"
#include "common/Diagnostics.h"
#include "texture/TextureDecoder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace {

constexpr uint32_t kLarge = uint32_t(16) << 20;

// Whether reading the entry is legitimate but seconds of work under the
// sanitizers for nothing smaller entries do not reach: a stored size above
// 16 MiB (AddressSanitizer poisons a freed buffer's whole shadow, 1/8 of its
// size, although the bytes past the end of the file were never touched), or
// a stream declaring between 16 MiB and the largest content accepted (see
// fuzz_decode.cpp). resource_limits_test covers both.
bool TooCostlyUnderSanitizers(vm::DatArchive& archive, const vm::ArchiveEntry& entry)
{
    if (entry.contentFlag == 0)
        return false;
    if (entry.size > int32_t(kLarge))
        return true;
    if (entry.compression == 0)
        return false;
    auto stored = archive.ReadStored(entry);
    if (!stored || stored->size() < 8)
        return false;
    const uint32_t declared = vm::LoadLE32(stored->span(), stored->size() / 4 * 4 - 4);
    return declared > kLarge && declared <= vm::kMaxDeclaredLength;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        vm::SetDiagnosticSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    const int fd = memfd_create("archive", 0);
    if (fd < 0)
        return 0;
    if (size > 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    {
        vm::DatArchive archive;
        const uint32_t count = archive.Open("/proc/self/fd/" + std::to_string(fd));
        if (count != archive.EntryCount() || archive.displayOrder().size() != count)
            __builtin_trap();
        for (uint32_t i = 0; i < count; ++i) {
            if (TooCostlyUnderSanitizers(archive, archive.entries()[i]))
                continue;
            (void)archive.ReadEntryForScan(i);
            if (TooCostlyUnderSanitizers(archive, archive.EntryAtRow(i)))
                continue;
            auto byRow = archive.ReadEntryAtRow(i);
            const int32_t type = vm::LoadContentType(archive.EntryAtRow(i));
            if (byRow && type >= 1 && type <= 14) {
                // Images above 2^18 pixels: see fuzz_texture.cpp.
                const vm::TextureHeader header = vm::ReadTextureHeader(byRow->span());
                if (uint64_t(header.width) * header.height <= (uint64_t(1) << 18))
                    (void)vm::DecodeTexture(byRow->span());
            }
        }
    }
    close(fd);
    return 0;
}
