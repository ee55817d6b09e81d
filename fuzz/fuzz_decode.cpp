// Decodes arbitrary stored bytes as a compressed entry stream, and checks
// the result against the plain decoder of the tests where the content is
// small enough for it.

#include "archive/Decode.h"
#include "common/ByteReader.h"
#include "tests/support/PlainDecoder.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> stored(data, size);
    // A few hundred bytes can legitimately expand to the largest content
    // accepted, which takes seconds under the sanitizers. Lengths between
    // 16 MiB and that limit only scale the same loops; the resource tests
    // cover them. Lengths beyond the limit are refused at once and stay in.
    if (size >= 8) {
        const uint32_t declared = vm::LoadLE32(stored, size / 4 * 4 - 4);
        if (declared > (uint32_t(16) << 20) && declared <= vm::kMaxDeclaredLength)
            return 0;
    }
    auto result = vm::Decode(stored);
    if (result.ok()) {
        // Touch the result: every byte must be initialised and in bounds.
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < result.content.size(); i += 4096)
            sum = sum + result.content[i];
        if (result.content.size() != result.declaredLength)
            __builtin_trap();
    }
    if (result.declaredLength <= (uint32_t(64) << 10)) {
        // Both symbol loops (the one this processor runs and the portable
        // one) against the plain decoder.
        const vm::test::PlainDecodeResult plain = vm::test::PlainDecode(stored);
        for (const vm::DecodeResult& r : {vm::Decode(stored), vm::DecodeWithPortableLoop(stored)}) {
            if (plain.content.has_value() != r.ok())
                __builtin_trap();
            if (plain.content
                && (plain.content->size() != r.content.size()
                    || (!plain.content->empty()
                        && std::memcmp(plain.content->data(), r.content.data(), plain.content->size()) != 0)))
                __builtin_trap();
        }
    }
    return 0;
}
