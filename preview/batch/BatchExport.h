#pragma once
// Writing many entries into one folder: the window's "Export all shown..."
// and vellumark-cli extract-all share this code, so both write the same
// files for the same entries. Every file is named "<index>_<Type><ext>":
// the content raw with its kind's extension, and a texture also (or only) as
// an image. Files are written whole or not at all, never through a link
// planted in the folder and never over the archive being read, and a name
// that is taken is replaced only as the observer decides (once per run).
// Entries are read, decoded, encoded and written on several threads at once,
// within a memory budget, and reported in their order. Qt-free; images go
// through the encoders of platform/imaging.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {

class DatArchive;
struct ImageExportFormat;

struct BatchExportOptions {
    std::string folder;
    // Textures are also written as images in this format; null: no images.
    const ImageExportFormat* imageFormat = nullptr;
    // A texture's content is written raw as well as an image (extract-all);
    // false: only the image, or the raw content when no image can be made.
    bool rawForImages = true;
    // Only images are written (vellumark-cli thumbnails): an entry without
    // an image form writes nothing (counted in noImage), and a texture that
    // cannot be decoded is a failure instead of being written raw.
    bool imagesOnly = false;
    // Images are reduced to fit a square of this many pixels
    // (texture/Thumbnail.h); 0: written at their own size.
    uint32_t thumbnailSize = 0;
    // Threads that read, decode, encode and write entries (with 1 the
    // calling thread itself); 0: one for every processor the program may run
    // on.
    unsigned jobs = 0;
    // The memory the entries in flight may hold at once (stored bytes,
    // content, pixels, the encoder's working memory and the file): a thread
    // whose next entry does not fit waits, except for the first entry not
    // finished yet, which always goes on.
    size_t memoryBudget = size_t(512) << 20;
};

enum class ExistingChoice { Replace, Skip, Cancel };

// Called on the run's threads, one call at a time, in the entries' order.
class BatchExportObserver {
public:
    virtual ~BatchExportObserver() = default;
    // Before the first entry and each time more of the entries are done, in
    // order: how many (the first `done` entries are finished) and the bytes
    // they wrote. False cancels the run: no entry starts writing after it,
    // and the files being written are finished (whole files only).
    virtual bool Progress(uint32_t done, uint64_t bytes) { return true; }
    // The first time a file's name is taken, in the entries' order (every
    // entry before it is finished): what to do with it and with every later
    // one of the run.
    virtual ExistingChoice OnFirstExisting(const std::string& path) = 0;
    // A file that could not be written or an entry that could not be read
    // whole, with the reason ("cannot write "...": No space left on device).
    virtual void OnFailure(const std::string& message) {}
};

struct BatchExportTotals {
    uint32_t entries = 0;   // entries asked for
    uint32_t written = 0;   // raw files written
    uint32_t images = 0;    // images written
    uint32_t noContent = 0; // entries that have no content at all (nothing to write)
    uint32_t existing = 0;  // files skipped because the name was taken
    uint32_t noImage = 0;   // with imagesOnly: entries that are not images that are decoded
    uint32_t failed = 0;
    uint64_t bytes = 0;
    // Stopped at an error every later file would meet (the folder is gone or
    // read-only, the disk is full; entries after it in the order are not
    // reported as failed), or cancelled by the observer.
    bool stopped = false;
    bool cancelled = false;
    // The first failures, for a summary.
    std::vector<std::string> failures;
};

// Writes `entries` (entry indexes) of the archive into options.folder, which
// must exist. Each entry is read whatever its type (and classified on its
// first read); an entry whose stored bytes cannot be read whole, or whose
// content cannot be decompressed, counts as failed. May run on any thread
// beside the window and the scan; returns when every thread it started has
// ended.
BatchExportTotals ExportEntries(DatArchive& archive, std::span<const uint32_t> entries,
    const BatchExportOptions& options, BatchExportObserver& observer);

// Decodes an image entry (a texture container or a DDS file) and encodes it
// in `format`, in memory; a `thumbnailSize` above 0 reduces it to fit that
// square first. False with `error` empty when the texture cannot be
// decoded (the decoder has written its message), or set when the DDS pixel
// format is not decoded or the image cannot be encoded.
bool EncodeEntryImage(int32_t contentType, std::span<const uint8_t> content, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error, uint32_t thumbnailSize = 0);

// Whether the entry is exported as an image: a texture container, or a DDS
// file in a pixel format that is decoded.
bool HasImageForm(int32_t contentType, std::span<const uint8_t> content);

} // namespace vm
