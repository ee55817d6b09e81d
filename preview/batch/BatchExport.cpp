/*
 * Exports a list of archive entries into one folder, as encoded images, raw content or both.
 * ExportEntries walks the list and decides the form, while Run does the writing and keeps the
 * answer about existing files for the whole run. Both work on the same totals, and totals.stopped
 * is how a cancel or a folder-wide write error inside Run ends the loop. A failure of a single
 * entry is counted and reported, and the loop goes on.
 */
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

// Limits the list of messages, not the count: with 50 failures `failed` is 50, the list holds 20,
// and the observer hears of all 50.
constexpr size_t kFailuresKept = 20;

class Run {
public:
    Run(const BatchExportOptions& options, BatchExportObserver& observer, BatchExportTotals& totals)
        : options_(options)
        , observer_(observer)
        , totals_(totals)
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
        // Until the question has been answered choice_ is Skip, so the first write to a taken name
        // leaves that file alone and reports AlreadyExists.
        const ExistingFile mode = choice_ == ExistingChoice::Replace ? ExistingFile::Replace : ExistingFile::Keep;
        WriteOutcome outcome = WriteFileSafely(path, bytes, {mode, LinkPolicy::DoNotFollow});
        // Asked once per run. Replace writes this file again and makes later calls replace at
        // once; Skip falls through and is counted as existing; Cancel stops the run without
        // counting the file.
        if (outcome.status == WriteStatus::AlreadyExists && !asked_) {
            asked_ = true;
            choice_ = observer_.OnFirstExisting(path);
            if (choice_ == ExistingChoice::Cancel) {
                totals_.cancelled = totals_.stopped = true;
                return false;
            }
            if (choice_ == ExistingChoice::Replace)
                outcome = WriteFileSafely(path, bytes, {ExistingFile::Replace, LinkPolicy::DoNotFollow});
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
            // Such an error would meet the following files as well, so the run stops instead of
            // failing once for each.
            if (IsFolderWideWriteError(outcome.systemError))
                totals_.stopped = true;
            return false;
        }
        return false;
    }

    bool NameIsTaken(const std::string& path) const
    {
        // symlink_status does not follow links, so a link whose target is gone still takes the
        // name. A status that cannot be read counts as taken too.
        std::error_code ec;
        return std::filesystem::symlink_status(PathFromUtf8(path), ec).type() != std::filesystem::file_type::not_found;
    }

    // An image is only made when its file will be written: a name that is
    // taken and kept saves the decoding.
    bool WillKeep(const std::string& path) const
    {
        // False until the question has been asked: the first taken name must reach Write, which
        // asks it.
        return asked_ && choice_ == ExistingChoice::Skip && NameIsTaken(path);
    }

private:
    const BatchExportOptions& options_;
    BatchExportObserver& observer_;
    BatchExportTotals& totals_;
    bool asked_ = false;
    ExistingChoice choice_ = ExistingChoice::Skip;
};

} // namespace

// A DDS header with any other status still counts as an image, so a damaged file is tried and its
// decoding error can be reported.
bool HasImageForm(int32_t contentType, std::span<const uint8_t> content)
{
    // A DDS file in a pixel format that is not decoded is exported raw, like
    // any entry that is not an image.
    if (contentType == DDS)
        return ReadDdsHeader(content).status != DdsStatus::Unsupported;
    return IsTextureContainerType(contentType);
}

// For a type that is not an image this returns false with `error` empty, which ExportEntries takes
// as nothing to report. A decoded texture without width or height never reaches the encoder.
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
    Run run(options, observer, totals);
    const std::filesystem::path folder = PathFromUtf8(options.folder);
    uint32_t done = 0;
    for (uint32_t index : entries) {
        if (totals.stopped)
            break;
        // Reports the entries dealt with before this one: three entries give 0, 1 and 2 here, and
        // 3 after the loop. Entries skipped below count as well.
        if (!observer.Progress(done++, totals.bytes)) {
            totals.cancelled = totals.stopped = true;
            break;
        }
        // An index outside the archive is passed over without being counted as a failure.
        if (index >= archive.EntryCount())
            continue;
        const DiagnosticEntryScope namesEntry(index);
        EntryContent read = archive.ReadEntryAtIndex(index);
        if (!read.storedComplete) {
            run.Fail(
                "entry " + std::to_string(index) + ": its stored bytes run past the end of the file or cannot be read");
            continue;
        }
        if (!read.content) {
            ++totals.noContent;
            continue;
        }
        const ArchiveEntry& e = archive.entries()[index];
        const int32_t type = LoadContentType(e);
        // The extension is appended to this as text later, so a dot in the base name does no harm.
        const std::string base = Utf8FromPath(folder / ExportBaseName(e.index, type));

        bool imageWritten = false;
        // Set once the image form is settled, even if its file was kept or could not be written.
        // It stays false when encoding fails, and the raw content is then written instead.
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
                    imageWritten = run.Write(imagePath, encoded);
                    totals.images += imageWritten;
                } else if (!error.empty()) {
                    run.Fail("entry " + std::to_string(index) + ": " + error);
                }
            }
        }
        // The image's write may have cancelled or stopped the run; the raw file must not follow
        // it.
        if (totals.stopped)
            break;
        // The raw content: always for extract-all; in the window for every
        // entry without an image, a texture that cannot be decoded included.
        if (options.rawForImages || !imageMade)
            totals.written += run.Write(base + RawExportFilterFor(type).extension, *read.content);
    }
    // A stopped run gets no final report, so the observer does not see it as complete.
    if (!totals.stopped)
        observer.Progress(done, totals.bytes);
    return totals;
}

} // namespace vm
