#include "compare/NewSideReader.h"

#include <algorithm>

namespace vm {

NewSideReader::NewSideReader(DatArchive& oldArchive, DatArchive& newArchive, const std::vector<uint32_t>& oldOfNew)
    : old_(oldArchive)
    , new_(newArchive)
    , oldOfNew_(oldOfNew)
    , seen_(newArchive.EntryCount(), 0)
{
}

bool NewSideReader::StoredBytesShowSame(const ArchiveEntry& o, const ArchiveEntry& e, const EntryRead& read)
{
    if (read.status == ContentStatus::NoContent)
        return o.contentFlag == 0;
    // The same stored bytes decode to the same content; any compression
    // value but 0 names the same stream format.
    if (read.status != ContentStatus::Read || !read.storedComplete || o.contentFlag == 0
        || (o.compression == 0) != (e.compression == 0) || o.size != e.size)
        return false;
    return old_.StoredBytesEqual(o, read.stored);
}

void NewSideReader::Consume(uint32_t index, const EntryRead& read)
{
    seen_[index] = 1;
    const ArchiveEntry& e = new_.entries()[index];
    const uint32_t partner = oldOfNew_[index];
    SideRecord record;
    record.index = index;
    record.state = ContentStateOf(read);
    if (record.state == ContentState::Present)
        record.size = uint32_t(read.content.size());
    if (partner != kNoEntry) {
        const ArchiveEntry& o = old_.entries()[partner];
        if (StoredBytesShowSame(o, e, read)) {
            record.provenSame = true;
            // Same content and kind; only a compression value can differ.
            Keep(record, read.shared, o.compression != e.compression);
            return;
        }
    }
    // A hash is needed to compare with the old partner's content, or with
    // the old partners of the records that repeat this one.
    if (record.state == ContentState::Present && (partner != kNoEntry || read.shared)) {
        record.hash = Sha256::Of(read.content);
        record.hashed = true;
    }
    Keep(record, read.shared, true);
}

void NewSideReader::ConsumeRepeat(uint32_t index, uint32_t first)
{
    seen_[index] = 1;
    std::lock_guard<std::mutex> lock(mutex_);
    SideRecord record;
    auto it = repeated_.find(first);
    if (it != repeated_.end()) {
        record = it->second;
    } else {
        // The first kept nothing: its stored bytes are its old partner's.
        record.provenSame = true;
    }
    record.index = index;
    if (record.provenSame) {
        // The first one's content is its old partner's.
        record.provenSame = false;
        record.sameAsOld = oldOfNew_[first];
    }
    records_.push_back(record);
}

void NewSideReader::Keep(const SideRecord& record, bool repeated, bool needed)
{
    // Every large record might be repeated, so only those with something
    // to keep are remembered for their repeats.
    if (!needed)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(record);
    if (repeated)
        repeated_.emplace(record.index, record);
}

SideRecords NewSideReader::TakeRecords()
{
    SideRecords records = std::move(records_);
    records_.clear();
    repeated_.clear();
    std::sort(records.begin(), records.end(),
        [](const SideRecord& a, const SideRecord& b) { return a.index < b.index; });
    return records;
}

} // namespace vm
