#include "preview/batch/BatchExport.h"

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "common/Diagnostics.h"
#include "common/SafeFileWriter.h"
#include "common/Utf8Path.h"
#include "platform/imaging/ImageEncoding.h"
#include "preview/model/EntryImage.h"
#include "preview/model/ExportRules.h"
#include "texture/DdsDecoder.h"

#include <filesystem>

namespace vm {
namespace {

constexpr size_t kFailuresKept = 20;

class Run {
public:
    Run(BatchExportObserver& observer, BatchExportTotals& totals, std::optional<FileIdentity> archiveFile)
        : observer_(observer)
        , totals_(totals)
        , archiveFile_(archiveFile)
    {
    }

    void Fail(const std::string& message)
    {
        ++totals_.failed;
        if (totals_.failures.size() < kFailuresKept)
            totals_.failures.push_back(message);
        observer_.OnFailure(message);
    }

    // Writes one file; true when it was written.
    bool Write(const std::string& path, std::span<const uint8_t> bytes)
    {
        const ExistingFile mode = choice_ == ExistingChoice::Replace ? ExistingFile::Replace : ExistingFile::Keep;
        WriteOutcome outcome = WriteFileSafely(path, bytes, {mode, LinkPolicy::DoNotFollow, archiveFile_});
        if (outcome.status == WriteStatus::AlreadyExists && !asked_) {
            asked_ = true;
            choice_ = observer_.OnFirstExisting(path);
            if (choice_ == ExistingChoice::Cancel) {
                totals_.cancelled = totals_.stopped = true;
                return false;
            }
            if (choice_ == ExistingChoice::Replace)
                outcome = WriteFileSafely(path, bytes, {ExistingFile::Replace, LinkPolicy::DoNotFollow, archiveFile_});
        }
        switch (outcome.status) {
        case WriteStatus::Written:
            totals_.bytes += bytes.size();
            return true;
        case WriteStatus::AlreadyExists:
            ++totals_.existing;
            return false;
        case WriteStatus::Failed:
            Fail("cannot write \"" + path + "\": " + outcome.message);
            if (IsFolderWideWriteError(outcome.systemError))
                totals_.stopped = true;
            return false;
        }
        return false;
    }

    bool NameIsTaken(const std::string& path) const
    {
        std::error_code ec;
        return std::filesystem::symlink_status(PathFromUtf8(path), ec).type() != std::filesystem::file_type::not_found;
    }

    // An image is only made when its file will be written: a name that is
    // taken and kept saves the decoding.
    bool WillKeep(const std::string& path) const
    {
        return asked_ && choice_ == ExistingChoice::Skip && NameIsTaken(path);
    }

private:
    BatchExportObserver& observer_;
    BatchExportTotals& totals_;
    // The archive being read: never a target.
    std::optional<FileIdentity> archiveFile_;
    bool asked_ = false;
    ExistingChoice choice_ = ExistingChoice::Skip;
};

// Why a read leaves nothing to write for an entry that should have content;
// empty when the content is there or the entry has none at all.
std::string ReadFailure(uint32_t index, const EntryContent& read)
{
    const std::string entry = "entry " + std::to_string(index) + ": ";
    if (!read.storedComplete)
        return entry + "its stored bytes run past the end of the file or cannot be read";
    switch (read.status) {
    case ContentStatus::Unreadable:
        return entry + "its stored bytes cannot be read";
    case ContentStatus::Undecodable:
        return entry + "its content cannot be decompressed";
    case ContentStatus::Read:
    case ContentStatus::NoContent:
        break;
    }
    return {};
}

// Writes one entry's files: its content raw, a texture also (or instead) as
// an image.
void ExportEntry(DatArchive& archive, uint32_t index, const std::filesystem::path& folder,
    const BatchExportOptions& options, Run& run, BatchExportTotals& totals)
{
    const DiagnosticEntryScope namesEntry(index);
    EntryContent read = archive.ReadEntryAtIndex(index);
    if (const std::string failure = ReadFailure(index, read); !failure.empty()) {
        run.Fail(failure);
        return;
    }
    if (!read.content) {
        ++totals.noContent;
        return;
    }
    const ArchiveEntry& e = archive.entries()[index];
    const int32_t type = LoadContentType(e);
    const std::string base = Utf8FromPath(folder / ExportBaseName(e.index, type));

    bool imageMade = false;
    if (options.imageFormat && HasImageForm(type, *read.content)) {
        const std::string imagePath = base + options.imageFormat->extension;
        if (run.WillKeep(imagePath)) {
            ++totals.existing;
            imageMade = true;
        } else {
            std::vector<uint8_t> encoded;
            std::string error;
            if (EncodeEntryImage(type, *read.content, *options.imageFormat, encoded, error)) {
                imageMade = true;
                totals.images += run.Write(imagePath, encoded);
            } else if (!error.empty()) {
                run.Fail("entry " + std::to_string(index) + ": " + error);
            }
        }
    }
    if (totals.stopped)
        return;
    // The raw content: always for extract-all; in the window for every
    // entry without an image, a texture that cannot be decoded included.
    if (options.rawForImages || !imageMade)
        totals.written += run.Write(base + RawExportFilterFor(type).extension, *read.content);
}

} // namespace

bool HasImageForm(int32_t contentType, std::span<const uint8_t> content)
{
    // A DDS file in a pixel format that is not decoded is exported raw, like
    // any entry that is not an image.
    if (contentType == DDS)
        return ReadDdsHeader(content).status != DdsStatus::Unsupported;
    return IsTextureContainerType(contentType);
}

bool EncodeEntryImage(int32_t contentType, std::span<const uint8_t> content, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error)
{
    error.clear();
    encoded.clear();
    if (!IsImageEntryType(contentType))
        return false;
    std::optional<TexturePixels> texture = DecodeEntryImage(content, contentType, error);
    if (!texture || texture->width == 0 || texture->height == 0)
        return false;
    return EncodeImage(texture->pixels.span(), texture->width, texture->height, format, encoded, error);
}

BatchExportTotals ExportEntries(DatArchive& archive, std::span<const uint32_t> entries,
    const BatchExportOptions& options, BatchExportObserver& observer)
{
    BatchExportTotals totals;
    totals.entries = uint32_t(entries.size());
    Run run(observer, totals, archive.Identity());
    const std::filesystem::path folder = PathFromUtf8(options.folder);
    uint32_t done = 0;
    for (uint32_t index : entries) {
        if (totals.stopped)
            break;
        if (!observer.Progress(done++, totals.bytes)) {
            totals.cancelled = totals.stopped = true;
            break;
        }
        if (index < archive.EntryCount())
            ExportEntry(archive, index, folder, options, run, totals);
    }
    if (!totals.stopped)
        observer.Progress(done, totals.bytes);
    return totals;
}

} // namespace vm
