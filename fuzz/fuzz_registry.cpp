// Reads arbitrary text as a Wine system.reg: the install key and its "Path"
// value as the start-up lookup asks for them, then the value's data as the
// install path, and a key and value named by the input itself.

#include "platform/registry/RegistryLookup.h"
#include "platform/registry/TextCodec.h"
#include "platform/registry/WineRegistry.h"

#include <string_view>

namespace {

void Inspect(const vm::WineRegistryLookup& found)
{
    if (!found.value)
        return;
    if (auto path = vm::ReadInstallPathValue(found.value->type, found.value->data))
        (void)vm::unicode::Utf16ToUtf8(vm::ArchivePathFromInstallPath(*path));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::u16string_view key : {vm::kInstallKeyPath, vm::kInstallKeyPathWow32})
        Inspect(vm::FindWineRegistryValue(text, key, vm::kInstallValueName));

    // The first line (up to 200 bytes) names a key and a value, separated by
    // '|', so that the fuzzer can look for names it has written into the file.
    const size_t eol = text.substr(0, 200).find('\n');
    if (eol != std::string_view::npos) {
        const std::string_view names = text.substr(0, eol);
        const size_t bar = names.find('|');
        const std::u16string key = vm::unicode::Utf8ToUtf16(names.substr(0, bar));
        const std::u16string value
            = bar == std::string_view::npos ? std::u16string() : vm::unicode::Utf8ToUtf16(names.substr(bar + 1));
        Inspect(vm::FindWineRegistryValue(text.substr(eol + 1), key, value));
    }

    // The escape decoder on its own, from the first quotes of the first 4 KiB.
    const std::string_view head = text.substr(0, 4096);
    int starts = 0;
    for (size_t q = head.find('"'); q != std::string_view::npos && starts < 32; q = head.find('"', q + 1), ++starts) {
        size_t pos = q + 1;
        (void)vm::UnescapeRegistryText(head, pos, '"', false);
        if (pos > head.size())
            __builtin_trap();
        pos = q + 1;
        (void)vm::UnescapeRegistryText(head, pos, ']', true);
        if (pos > head.size())
            __builtin_trap();
    }
    return 0;
}
