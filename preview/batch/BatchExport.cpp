#include "preview/batch/BatchExport.h"

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "common/Diagnostics.h"
#include "common/HardwareThreads.h"
#include "common/SafeFileWriter.h"
#include "common/ThreadName.h"
#include "common/Utf8Path.h"
#include "platform/imaging/ImageEncoding.h"
#include "preview/model/EntryImage.h"
#include "preview/model/ExportRules.h"
#include "texture/DdsDecoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace vm {
namespace {

// Limits the list of messages, not the count: with 50 failures `failed` is 50, the list holds 20,
// and the observer hears of all 50.
constexpr size_t kFailuresKept = 20;

// The memory an entry's image takes while it is made: the pixels, the
// encoder's working memory and the encoded file, each at most about the size
// of the pixels.
size_t ImageMemory(int32_t contentType, std::span<const uint8_t> content)
{
    uint64_t width = 0, height = 0;
    if (contentType == DDS) {
        const DdsHeaderInfo info = ReadDdsHeader(content);
        width = info.width;
        height = info.height;
    } else {
        const TextureHeader header = ReadTextureHeader(content);
        width = header.width;
        height = header.height;
    }
    return size_t(std::min<uint64_t>(width * height * 4 * 3, uint64_t(1) << 40));
}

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

// What writing one entry's files came to, kept until every entry before it
// is finished, so that failures are told in the entries' order.
struct EntryReport {
    uint32_t index = 0;
    uint64_t bytes = 0;                   // written
    std::vector<std::string> diagnostics; // the readers' and decoders' messages
    std::vector<std::string> failures;
    bool stopsRun = false; // a write error every later file would meet
    bool cutShort = false; // cancelled while it waited for the question's answer
};

// One run of ExportEntries. Its threads take the entries in order, export
// each (read, decode, encode, write) and finish them in any order; the
// thread that finishes the first unfinished entry reports every entry that
// is then finished in a row: its failures, and the progress. An entry only
// starts while the memory the entries in flight hold stays within the
// budget (the first unfinished entry always may), and the one question
// about taken names is asked for the first taken name in the entries' order.
class ExportRun {
public:
    ExportRun(DatArchive& archive, std::span<const uint32_t> entries, const BatchExportOptions& options,
        BatchExportObserver& observer)
        : archive_(archive)
        , entries_(entries)
        , options_(options)
        , observer_(observer)
        , folder_(PathFromUtf8(options.folder))
        , archiveFile_(archive.Identity())
        , count_(uint32_t(entries.size()))
        , doneBytes_(entries.size(), kNotDone)
    {
        totals_.entries = count_;
    }

    BatchExportTotals Run()
    {
        if (!observer_.Progress(0, 0)) {
            totals_.cancelled = totals_.stopped = true;
            return totals_;
        }
        const unsigned jobs
            = std::max(1u, std::min(options_.jobs ? options_.jobs : UsableHardwareThreads(), std::max(count_, 1u)));
        // On one thread the calling thread does the work; otherwise it only
        // waits, so that the system spreads the workers over the processors
        // rather than keep one of them on the calling thread's.
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < jobs && jobs > 1; ++t) {
            try {
                workers.emplace_back([this] {
                    NameThisThread("vm-export");
                    Work();
                });
            } catch (const std::system_error&) {
                break; // fewer threads: the run still completes
            }
        }
        if (workers.empty())
            Work();
        for (std::thread& t : workers)
            t.join();

        // What no thread reported: entries after a gap that cancelling left.
        std::lock_guard lock(mutex_);
        for (auto& [position, report] : reports_)
            Tell(report);
        reports_.clear();
        totals_.written = written_.load();
        totals_.images = images_.load();
        totals_.noContent = noContent_.load();
        totals_.existing = existing_.load();
        totals_.noImage = noImage_.load();
        totals_.bytes = bytes_.load();
        return totals_;
    }

private:
    // Holds the memory an entry's read takes from the budget until the
    // entry is finished; the stored bytes of a compressed entry are given
    // back once they are decoded.
    class EntryMemory : public ReadMemoryGate {
    public:
        EntryMemory(ExportRun& run, uint32_t position)
            : run_(run)
            , position_(position)
        {
        }
        void BeforeAllocating(size_t bytes) override
        {
            Take(bytes);
            if (reads_++ == 0)
                stored_ = bytes;
        }
        void Take(size_t bytes)
        {
            run_.Reserve(position_, bytes);
            held_ += bytes;
        }
        void ReadEnded()
        {
            if (reads_ == 2) {
                run_.Release(stored_);
                held_ -= stored_;
            }
        }
        size_t held() const { return held_; }

    private:
        ExportRun& run_;
        uint32_t position_;
        size_t held_ = 0;
        size_t stored_ = 0;
        int reads_ = 0;
    };

    void Work()
    {
        // Reused from entry to entry, so that its pages are touched once.
        std::vector<uint8_t> encoded;
        while (true) {
            if (stopTaking_.load(std::memory_order_acquire))
                return;
            const uint32_t position = next_.fetch_add(1);
            if (position >= count_)
                return;
            if (stopTaking_.load(std::memory_order_acquire)) {
                Finish(position, 0, {}); // taken as the run stopped: not started
                return;
            }
            Export(position, encoded);
            if (encoded.capacity() > (size_t(16) << 20)) {
                encoded.clear();
                encoded.shrink_to_fit();
            }
        }
    }

    void Export(uint32_t position, std::vector<uint8_t>& encoded)
    {
        const uint32_t index = entries_[position];
        if (index >= archive_.EntryCount())
            return Finish(position, 0, {});
        EntryReport report;
        report.index = index;
        EntryMemory memory(*this, position);
        {
            const DiagnosticEntryScope namesEntry(index);
            DiagnosticCapture messages; // told in the entries' order, by Finish
            ExportContent(position, index, memory, encoded, report);
            report.diagnostics = messages.Take();
        }
        Finish(position, memory.held(), std::move(report));
    }

    void ExportContent(uint32_t position, uint32_t index, EntryMemory& memory, std::vector<uint8_t>& encoded,
        EntryReport& report)
    {
        EntryContent read = archive_.ReadEntryAtIndex(index, &memory);
        memory.ReadEnded();
        if (std::string failure = ReadFailure(index, read); !failure.empty()) {
            report.failures.push_back(std::move(failure));
            return;
        }
        if (!read.content) {
            noContent_.fetch_add(1);
            return;
        }
        // Stopped or cancelled while the entry was read: it writes nothing.
        if (stopTaking_.load(std::memory_order_acquire))
            return;
        const std::span<const uint8_t> content = read.content->span();
        const ArchiveEntry& e = archive_.entries()[index];
        const int32_t type = LoadContentType(e);
        const std::string base = Utf8FromPath(folder_ / ExportBaseName(e.index, type));

        bool imageMade = false;
        const bool imageForm = options_.imageFormat && HasImageForm(type, content);
        if (options_.imagesOnly && !imageForm) {
            noImage_.fetch_add(1);
            return;
        }
        if (imageForm) {
            const std::string imagePath = base + options_.imageFormat->extension;
            // An image is only made when its file will be written: a name
            // that is taken and kept saves the decoding.
            if (decided_.load(std::memory_order_acquire) == Decision::Skip && NameIsTaken(imagePath)) {
                existing_.fetch_add(1);
                imageMade = true;
            } else {
                memory.Take(ImageMemory(type, content));
                std::string error;
                if (EncodeEntryImage(type, content, *options_.imageFormat, encoded, error, options_.thumbnailSize)) {
                    imageMade = true;
                    images_.fetch_add(Write(position, imagePath, encoded, report) ? 1 : 0);
                } else if (!error.empty()) {
                    report.failures.push_back("entry " + std::to_string(index) + ": " + error);
                } else if (options_.imagesOnly) {
                    report.failures.push_back("entry " + std::to_string(index) + ": the texture cannot be decoded");
                }
            }
        }
        if (options_.imagesOnly)
            return;
        // The raw content: always for extract-all; in the window for every
        // entry without an image, a texture that cannot be decoded included.
        if (!report.stopsRun && !report.cutShort && (options_.rawForImages || !imageMade))
            written_.fetch_add(Write(position, base + RawExportFilterFor(type).extension, content, report) ? 1 : 0);
    }

    // Writes one file; true when it was written.
    bool Write(uint32_t position, const std::string& path, std::span<const uint8_t> bytes, EntryReport& report)
    {
        const Decision decided = decided_.load(std::memory_order_acquire);
        const ExistingFile mode = decided == Decision::Replace ? ExistingFile::Replace : ExistingFile::Keep;
        WriteOutcome outcome = WriteFileSafely(path, bytes, OptionsFor(mode));
        if (outcome.status == WriteStatus::AlreadyExists && decided == Decision::Undecided) {
            const std::optional<ExistingChoice> choice = Decide(position, path);
            if (!choice || *choice == ExistingChoice::Cancel) {
                report.cutShort = true; // nothing more of this entry
                return false;
            }
            if (*choice == ExistingChoice::Replace)
                outcome = WriteFileSafely(path, bytes, OptionsFor(ExistingFile::Replace));
        }
        switch (outcome.status) {
        case WriteStatus::Written:
            bytes_.fetch_add(bytes.size());
            report.bytes += bytes.size();
            return true;
        case WriteStatus::AlreadyExists:
            existing_.fetch_add(1);
            return false;
        case WriteStatus::Failed:
            report.failures.push_back("cannot write \"" + path + "\": " + outcome.message);
            if (IsFolderWideWriteError(outcome.systemError)) {
                report.stopsRun = true;
                stopTaking_.store(true, std::memory_order_release);
            }
            return false;
        }
        return false;
    }

    // Never through a link planted in the folder, never over the archive
    // being read; a new file is created under its name at once.
    WriteOptions OptionsFor(ExistingFile mode) const
    {
        return {.existing = mode,
            .links = LinkPolicy::DoNotFollow,
            .protectedFile = archiveFile_,
            .newFile = NewFile::InPlace};
    }

    static bool NameIsTaken(const std::string& path)
    {
        std::error_code ec;
        return std::filesystem::symlink_status(PathFromUtf8(path), ec).type() != std::filesystem::file_type::not_found;
    }

    // The answer to the one question about taken names, asked by the entry
    // that meets the first taken name once every entry before it is
    // finished; others meeting one meanwhile wait for the answer. Empty when
    // the run was cancelled meanwhile.
    std::optional<ExistingChoice> Decide(uint32_t position, const std::string& path)
    {
        std::unique_lock lock(mutex_);
        while (true) {
            if (choice_)
                return choice_;
            if (totals_.cancelled || pastFolderWideError_)
                return std::nullopt;
            if (!asking_ && finished_ == position) {
                // No entry can be reported while this one, the first not
                // finished, waits: the observer is not called meanwhile.
                asking_ = true;
                lock.unlock();
                const ExistingChoice choice = observer_.OnFirstExisting(path);
                lock.lock();
                asking_ = false;
                choice_ = choice;
                decided_.store(choice == ExistingChoice::Replace ? Decision::Replace
                        : choice == ExistingChoice::Skip         ? Decision::Skip
                                                                 : Decision::Cancel,
                    std::memory_order_release);
                if (choice == ExistingChoice::Cancel) {
                    totals_.cancelled = totals_.stopped = true;
                    stopTaking_.store(true, std::memory_order_release);
                }
                changed_.notify_all();
                return choice_;
            }
            changed_.wait(lock);
        }
    }

    void Reserve(uint32_t position, size_t bytes)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
            [&] { return reserved_ == 0 || reserved_ + bytes <= options_.memoryBudget || position == finished_; });
        reserved_ += bytes;
    }

    void Release(size_t bytes)
    {
        std::lock_guard lock(mutex_);
        reserved_ -= bytes;
        changed_.notify_all();
    }

    void Finish(uint32_t position, size_t reserved, EntryReport report)
    {
        std::lock_guard lock(mutex_);
        reserved_ -= reserved;
        doneBytes_[position] = report.bytes;
        if (!report.failures.empty() || !report.diagnostics.empty() || report.stopsRun)
            reports_.emplace(position, std::move(report));
        if (position == finished_) {
            while (finished_ < count_ && doneBytes_[finished_] != kNotDone) {
                finishedBytes_ += doneBytes_[finished_];
                if (const auto it = reports_.find(finished_); it != reports_.end()) {
                    Tell(it->second);
                    reports_.erase(it);
                }
                ++finished_;
            }
            if (!totals_.stopped && !observer_.Progress(finished_, finishedBytes_)) {
                totals_.cancelled = totals_.stopped = true;
                stopTaking_.store(true, std::memory_order_release);
            }
        }
        changed_.notify_all();
    }

    // Under the lock: an entry's messages, and its failures for the totals
    // and the observer.
    // After the entry whose write error every later file meets, the entries
    // that were already in flight are not told as failed.
    void Tell(const EntryReport& report)
    {
        if (pastFolderWideError_)
            return;
        if (!report.diagnostics.empty()) {
            const DiagnosticEntryScope namesEntry(report.index);
            for (const std::string& text : report.diagnostics)
                WriteDiagnostic(text);
        }
        for (const std::string& message : report.failures) {
            ++totals_.failed;
            if (totals_.failures.size() < kFailuresKept)
                totals_.failures.push_back(message);
            observer_.OnFailure(message);
        }
        if (report.stopsRun)
            totals_.stopped = pastFolderWideError_ = true;
    }

    enum class Decision { Undecided, Replace, Skip, Cancel };

    DatArchive& archive_;
    std::span<const uint32_t> entries_;
    const BatchExportOptions& options_;
    BatchExportObserver& observer_;
    const std::filesystem::path folder_;
    const std::optional<FileIdentity> archiveFile_;
    const uint32_t count_;

    std::atomic<uint32_t> next_ {0};
    std::atomic<bool> stopTaking_ {false};
    std::atomic<Decision> decided_ {Decision::Undecided};
    std::atomic<uint32_t> written_ {0}, images_ {0}, noContent_ {0}, existing_ {0}, noImage_ {0};
    std::atomic<uint64_t> bytes_ {0};
    std::mutex mutex_;
    std::condition_variable changed_;
    // Under mutex_:
    static constexpr uint64_t kNotDone = ~uint64_t(0);
    std::vector<uint64_t> doneBytes_;         // per position: the bytes it wrote, once finished
    uint64_t finishedBytes_ = 0;              // written by the positions below finished_
    uint32_t finished_ = 0;                   // every position below is finished and reported
    std::map<uint32_t, EntryReport> reports_; // failures of finished positions past finished_
    size_t reserved_ = 0;                     // memory the entries in flight hold
    bool asking_ = false;
    std::optional<ExistingChoice> choice_;
    bool pastFolderWideError_ = false;
    BatchExportTotals totals_;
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

bool EncodeEntryImage(int32_t contentType, std::span<const uint8_t> content, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error, uint32_t thumbnailSize)
{
    error.clear();
    encoded.clear();
    if (!IsImageEntryType(contentType))
        return false;
    std::optional<TexturePixels> texture = thumbnailSize > 0
        ? DecodeEntryThumbnail(content, contentType, thumbnailSize, error)
        : DecodeEntryImage(content, contentType, error);
    if (!texture || texture->width == 0 || texture->height == 0)
        return false;
    return EncodeImage(texture->pixels.span(), texture->width, texture->height, format, encoded, error);
}

BatchExportTotals ExportEntries(DatArchive& archive, std::span<const uint32_t> entries,
    const BatchExportOptions& options, BatchExportObserver& observer)
{
    return ExportRun(archive, entries, options, observer).Run();
}

} // namespace vm
