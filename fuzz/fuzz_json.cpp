// The JSON writer of vellumark-cli's --json output against arbitrary text and
// arbitrary nesting: every document it writes must pass a strict JSON reader,
// and text that was valid UTF-8 must read back unchanged. A path on the
// command line is the user's text and lands in these documents as it is.

#include "cli/JsonWriter.h"
#include "tests/support/JsonChecker.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The whole input as a key and as a value.
void WholeInputAsText(std::string_view text)
{
    std::string out;
    vm::cli::JsonWriter json(out);
    json.BeginObject().Key(text).String(text).EndObject();
    Check(json.Complete());
    auto doc = vm::test::ParseJsonStrict(out);
    Check(doc.has_value() && doc->members.size() == 1);
    if (vm::test::IsValidUtf8(text))
        Check(doc->members[0].first == text && doc->members[0].second.text == text);
}

// The input as a program for the writer: each byte picks the next step, and
// strings and numbers take their bytes from the input.
void InputAsDocument(std::string_view input)
{
    std::string out;
    vm::cli::JsonWriter json(out);
    std::vector<bool> inObject;      // per open container
    std::vector<size_t> keysWritten; // per open container
    size_t pos = 0;
    auto take = [&](size_t n) {
        std::string_view part = input.substr(std::min(pos, input.size()), n);
        pos += part.size();
        return part;
    };
    auto value = [&](uint8_t op) {
        switch (op % 6) {
        case 0:
            json.BeginObject();
            inObject.push_back(true);
            keysWritten.push_back(0);
            return;
        case 1:
            json.BeginArray();
            inObject.push_back(false);
            keysWritten.push_back(0);
            return;
        case 2: {
            const std::string_view length = take(1);
            json.String(take(length.empty() ? 0 : uint8_t(length[0]) % 32));
            return;
        }
        case 3: {
            int64_t v = 0;
            const std::string_view bytes = take(8);
            if (!bytes.empty())
                std::memcpy(&v, bytes.data(), bytes.size());
            json.Int(v);
            return;
        }
        case 4: {
            uint64_t v = 0;
            const std::string_view bytes = take(8);
            if (!bytes.empty())
                std::memcpy(&v, bytes.data(), bytes.size());
            json.UInt(v);
            return;
        }
        default:
            json.Null();
            return;
        }
    };

    value(input.empty() ? 0 : uint8_t(input[pos++]));
    while (!inObject.empty()) {
        const uint8_t op = pos < input.size() ? uint8_t(input[pos++]) : 0xFF;
        // Past the input, or on a high byte, the innermost container ends.
        if (op >= 0xC0 || inObject.size() > 64) {
            if (inObject.back())
                json.EndObject();
            else
                json.EndArray();
            inObject.pop_back();
            keysWritten.pop_back();
            continue;
        }
        // Keys are numbered, so that the input's bytes never repeat one (the
        // reader refuses a repeated key, and our documents never hold one).
        if (inObject.back())
            json.Key(std::to_string(keysWritten.back()++) + ":" + std::string(take(op % 8)));
        value(op);
    }
    Check(json.Complete());
    std::string error;
    Check(vm::test::ParseJsonStrict(out, &error).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    WholeInputAsText(input);
    InputAsDocument(input);
    return 0;
}
