// Drives find in the dump with arbitrary typed text and data: the
// hexadecimal and text pattern parsers, then the search from any offset in
// both directions. Checks what it can check: a parsed hex pattern printed
// back as hexadecimal text parses to the same bytes, and every reported
// match really is the pattern at that offset, found first or last as asked.
//
// Input: a mode byte, a 32-bit start offset, the typed text as UTF-16 units
// (length-prefixed), the rest is the data searched.

#include "dumpctrl/model/DumpCopy.h"
#include "dumpctrl/model/DumpFind.h"
#include "dumpctrl/model/DumpTypes.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool MatchesAt(const std::vector<uint8_t>& data, const std::vector<uint8_t>& pattern, int64_t at)
{
    return at >= 0 && size_t(at) + pattern.size() <= data.size()
        && std::memcmp(data.data() + at, pattern.data(), pattern.size()) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider in(bytes, size);
    const bool hex = in.ConsumeBool();
    const int64_t from = in.ConsumeIntegralInRange<int64_t>(-70000, 70000);
    std::u16string text;
    const size_t units = in.ConsumeIntegralInRange<size_t>(0, 6000);
    for (size_t i = 0; i < units && in.remaining_bytes() >= 2; ++i)
        text.push_back(in.ConsumeIntegral<char16_t>());
    const std::vector<uint8_t> data = in.ConsumeRemainingBytes<uint8_t>();

    const vm::FindPattern pattern = hex ? vm::ParseHexPattern(text) : vm::TextPattern(text);
    Check(pattern.bytes.size() <= vm::kMaxFindPatternBytes);
    if (!pattern.error.empty())
        return 0;
    if (hex) {
        // Printed back the way Ctrl+C copies bytes, the pattern reads the same.
        const std::string copied = vm::CopyHexText(pattern.bytes, 0, 0, int64_t(pattern.bytes.size()) - 1);
        const vm::FindPattern again = vm::ParseHexPattern(std::u16string(copied.begin(), copied.end()));
        Check(again.error.empty() && again.bytes == pattern.bytes);
    }

    for (const bool forward : {true, false}) {
        const std::optional<vm::FindHit> hit = vm::FindBytes(data, pattern.bytes, from, forward);
        if (!hit)
            continue;
        Check(MatchesAt(data, pattern.bytes, hit->offset));
        // No match lies between the start and the hit on the way there.
        const int64_t clamped = std::clamp<int64_t>(from, -1, int64_t(data.size()));
        if (forward && !hit->wrapped) {
            Check(hit->offset >= from);
            for (int64_t at = std::max<int64_t>(clamped, 0); at < hit->offset && at < clamped + 64; ++at)
                Check(!MatchesAt(data, pattern.bytes, at));
        }
        if (!forward && !hit->wrapped) {
            Check(hit->offset <= from);
            for (int64_t at = std::min<int64_t>(clamped, int64_t(data.size())); at > hit->offset && at > clamped - 64;
                 --at)
                Check(!MatchesAt(data, pattern.bytes, at));
        }
    }
    return 0;
}
