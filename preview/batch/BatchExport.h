#pragma once
// Writing many entries into one folder: the window's "Export all shown..."
// and vellumark-cli extract-all share this code, so both write the same
// files for the same entries. Every file is named "<index>_<Type><ext>":
// the content raw with its kind's extension, and a texture also (or only) as
// an image. Files are written whole or not at all, never through a link
// planted in the folder and never over the archive being read, and a name
// that is taken is replaced only as the observer decides (once per run).
// Qt-free; images go through the system's encoders.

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
};

enum class ExistingChoice { Replace, Skip, Cancel };

class BatchExportObserver {
public:
    virtual ~BatchExportObserver() = default;
    // Before each entry: entries done and bytes written so far. False
    // cancels the run before that entry.
    virtual bool Progress(uint32_t done, uint64_t bytes) { return true; }
    // The first time a file's name is taken: what to do with it and with
    // every later one of the run.
    virtual ExistingChoice OnFirstExisting(const std::string& path) = 0;
    // A file that could not be written or an entry that could not be read
    // whole, with the reason ("cannot write "...": No space left on device").
    virtual void OnFailure(const std::string& message) {}
};

struct BatchExportTotals {
    uint32_t entries = 0;   // entries asked for
    uint32_t written = 0;   // raw files written
    uint32_t images = 0;    // images written
    uint32_t noContent = 0; // entries that have no content at all (nothing to write)
    uint32_t existing = 0;  // files skipped because the name was taken
    uint32_t failed = 0;
    uint64_t bytes = 0;
    // Stopped at an error every later file would meet (the folder is gone or
    // read-only, the disk is full), or cancelled by the observer.
    bool stopped = false;
    bool cancelled = false;
    // The first failures, for a summary.
    std::vector<std::string> failures;
};

// Writes `entries` (entry indexes) of the archive into options.folder, which
// must exist. Each entry is read whatever its type (and classified on its
// first read); an entry whose stored bytes cannot be read whole, or whose
// content cannot be decompressed, counts as failed. May run on any thread
// beside the window and the scan.
BatchExportTotals ExportEntries(DatArchive& archive, std::span<const uint32_t> entries,
    const BatchExportOptions& options, BatchExportObserver& observer);

// Decodes an image entry (a texture container or a DDS file) and encodes it
// in `format`, in memory. False with `error` empty when the texture cannot be
// decoded (the decoder has written its message), or set when the DDS pixel
// format is not decoded or the image cannot be encoded.
bool EncodeEntryImage(int32_t contentType, std::span<const uint8_t> content, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error);

// Whether the entry is exported as an image: a texture container, or a DDS
// file in a pixel format that is decoded.
bool HasImageForm(int32_t contentType, std::span<const uint8_t> content);

} // namespace vm
