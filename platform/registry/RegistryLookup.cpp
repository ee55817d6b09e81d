/*
 * Finds the game's archive from the install path in the registry and gives it twice: as Windows
 * spells it and as this system opens it. Both lookups try two keys in turn, pass the raw bytes of
 * "Path" to ReadInstallPathValue, and build the archive path from the first text accepted. Outside
 * Windows the bytes come from the prefix's system.reg, and WindowsPathInWinePrefix turns the
 * result into a path on disk. Failure shows as empty paths, with keyOpened telling whether a key
 * was found.
 */
#include "platform/registry/RegistryLookup.h"

#include "common/Utf8Path.h"
#include "platform/registry/TextCodec.h"
#include "platform/registry/WineRegistry.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace vm {
namespace {

// system.reg of a fresh prefix is under 2 MB; anything far beyond is not one.
constexpr uint64_t kMaxRegistryFileBytes = 64ull << 20;

std::optional<std::string> ReadRegistryFile(const std::filesystem::path& file)
{
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxRegistryFileBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    // A file that shrank since it was measured gives fewer bytes; the unread zeros are cut off.
    text.resize(size_t(in.gcount()));
    return text;
}

void SetFoundPath(ArchiveLocation& location, std::u16string_view value)
{
    location.archivePath = ArchivePathFromInstallPath(value);
}

} // namespace

std::optional<std::u16string> ReadInstallPathValue(uint32_t type, std::span<const uint8_t> data)
{
    if (type != kRegSz && type != kRegExpandSz)
        return std::nullopt;
    // The bound is 512 units, so 1024 bytes; requiring 2 bytes keeps units - 1 from wrapping.
    if (data.size() % 2 != 0 || data.size() < 2 || data.size() > kMaxInstallPathUnits * 2)
        return std::nullopt;
    const size_t units = data.size() / 2;
    // Low byte first: 43 00 is u'C'.
    auto unit = [&](size_t i) { return char16_t(data[2 * i] | (data[2 * i + 1] << 8)); };
    if (unit(units - 1) != 0)
        return std::nullopt;
    std::u16string text;
    // Stops at the first terminator, so what follows it is dropped; a value holding just the
    // terminator gives an empty string, not nullopt.
    for (size_t i = 0; i < units && unit(i) != 0; ++i)
        text += unit(i);
    return text;
}

std::u16string ArchivePathFromInstallPath(std::u16string_view value)
{
    // "C:\Games\X\play.exe" gives "C:\Games\X\RV.dat"; a value ending in a backslash keeps its
    // last folder.
    const size_t slash = value.rfind(u'\\');
    std::u16string path(slash == std::u16string_view::npos ? value : value.substr(0, slash));
    path += u"\\RV.dat";
    return path;
}

std::filesystem::path DefaultWinePrefix()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return prefix;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".wine";
    return {};
}

bool IsRelativeWindowsPath(std::u16string_view path)
{
    const bool hasDrive = path.size() >= 2 && path[1] == u':';
    return !hasDrive && (path.empty() || (path[0] != u'\\' && path[0] != u'/'));
}

// Works in two steps: the start of the path picks a folder under dosdevices, then the rest is
// split into components and walked down from there.
std::filesystem::path WindowsPathInWinePrefix(const std::filesystem::path& prefix, std::u16string_view windowsPath)
{
    namespace fs = std::filesystem;
    auto isSlash = [](char16_t c) { return c == u'\\' || c == u'/'; };
    auto startsWithIgnoringCase = [](std::u16string_view text, std::u16string_view start) {
        return text.size() >= start.size() && unicode::EqualsIgnoringCase(text.substr(0, start.size()), start);
    };
    std::u16string_view rest = windowsPath;
    // "\\?\C:\..." and "\\?\UNC\server\share" are the long forms of the
    // same paths.
    if (startsWithIgnoringCase(rest, u"\\\\?\\") || startsWithIgnoringCase(rest, u"\\??\\"))
        rest.remove_prefix(4);
    fs::path current;
    const bool hasDrive = rest.size() >= 2 && rest[1] == u':'
        && ((rest[0] >= u'a' && rest[0] <= u'z') || (rest[0] >= u'A' && rest[0] <= u'Z'));
    if (hasDrive) {
        // Bit 0x20 turns an ASCII capital into its small letter (0x43 'C' to 0x63 'c'); hasDrive
        // has already limited the character to letters, so the narrowing loses nothing.
        const char drive = char(rest[0] | 0x20);
        current = prefix / "dosdevices" / (std::string(1, drive) + ":");
        rest.remove_prefix(2);
    } else if (startsWithIgnoringCase(rest, u"UNC\\") && windowsPath.size() > rest.size()) {
        // Wine keeps network shares under dosdevices/unc/<server>/<share>.
        current = prefix / "dosdevices" / "unc";
        // This branch needs a long-form prefix to have been removed, which the size comparison
        // shows; a bare "UNC\x" is an ordinary relative path.
        rest.remove_prefix(4);
    } else if (rest.size() >= 2 && isSlash(rest[0]) && isSlash(rest[1])) {
        current = prefix / "dosdevices" / "unc";
        rest.remove_prefix(2);
    } else if (!rest.empty() && isSlash(rest[0])) {
        // From the root of the current drive: the system drive C: for the
        // programs Wine starts.
        current = prefix / "dosdevices" / "c:";
    } else {
        // Relative to a current folder that only the game knows.
        return {};
    }

    // Components as Windows reads them: either slash separates, "." stays,
    // ".." goes up one level but never above the drive.
    std::vector<std::u16string> components;
    size_t start = 0;
    // "\Games\..\X\.\RV.dat" leaves X and RV.dat: the empty part before the first slash and "."
    // are skipped, and ".." removes Games.
    while (start <= rest.size()) {
        size_t end = rest.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
            end = rest.size();
        std::u16string_view part = rest.substr(start, end - start);
        if (part == u"..") {
            if (!components.empty())
                components.pop_back();
        } else if (!part.empty() && part != u".") {
            components.emplace_back(part);
        }
        start = end + 1;
    }

    // Turns false at the first component not found on disk: nothing below it can exist, so the
    // rest is appended without searching.
    bool matching = true;
    for (const auto& component : components) {
        const std::string name = unicode::Utf16ToUtf8(component);
        if (!matching) {
            current /= PathFromUtf8(name);
            continue;
        }
        std::error_code ec;
        // The exact name goes first: it spares a directory listing and wins over a neighbour that
        // differs in case.
        if (fs::exists(current / PathFromUtf8(name), ec)) {
            current /= PathFromUtf8(name);
            continue;
        }
        bool found = false;
        fs::directory_iterator it(current, fs::directory_options::skip_permission_denied, ec);
        // The error_code forms keep an unreadable folder from throwing; it just counts as no
        // match.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string candidate = Utf8FromPath(it->path().filename());
            if (unicode::EqualsIgnoringCase(unicode::Utf8ToUtf16(candidate), component)) {
                // Takes the spelling on disk: for a wanted "Games" this may be "games".
                current /= it->path().filename();
                found = true;
                break;
            }
        }
        if (!found) {
            matching = false;
            current /= PathFromUtf8(name);
        }
    }
    return current;
}

ArchiveLocation LookupArchiveLocationInWinePrefix(const std::filesystem::path& prefix)
{
    ArchiveLocation location;
    if (prefix.empty())
        return location;
    const auto text = ReadRegistryFile(prefix / "system.reg");
    if (!text)
        return location;
    // A key without a usable "Path" does not end the search, but keyOpened stays true.
    for (std::u16string_view key : {kInstallKeyPath, kInstallKeyPathWow32}) {
        const auto found = FindWineRegistryValue(*text, key, kInstallValueName);
        if (!found.keyFound)
            continue;
        location.keyOpened = true;
        if (!found.value)
            continue;
        if (auto value = ReadInstallPathValue(found.value->type, found.value->data)) {
            SetFoundPath(location, *value);
            // Empty when the value names no drive, share or root.
            location.openPath = Utf8FromPath(WindowsPathInWinePrefix(prefix, location.archivePath));
            return location;
        }
    }
    return location;
}

#ifdef _WIN32

ArchiveLocation LookupArchiveLocation()
{
    ArchiveLocation location;
    // The 32-bit view first: where a 32-bit installer writes the key on a
    // 64-bit system (and the only view on a 32-bit one).
    for (REGSAM view : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Talvorn\\Rhunevale", 0, KEY_READ | view, &key)
            != ERROR_SUCCESS)
            continue;
        location.keyOpened = true;
        BYTE data[kMaxInstallPathUnits * 2];
        DWORD size = sizeof data;
        DWORD type = 0;
        // A value longer than the buffer makes the call fail, so it is skipped, not cut. The key
        // is closed before the result is looked at, so both ways on from here release it.
        const LONG rc = RegQueryValueExW(key, L"Path", nullptr, &type, data, &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS || size > sizeof data)
            continue;
        if (auto value = ReadInstallPathValue(type, std::span<const uint8_t>(data, size))) {
            SetFoundPath(location, *value);
            // A relative path would be opened against this process's current folder, so openPath
            // stays empty.
            if (!IsRelativeWindowsPath(location.archivePath))
                location.openPath = unicode::Utf16ToUtf8(location.archivePath);
            return location;
        }
    }
    return location;
}

#else

ArchiveLocation LookupArchiveLocation() { return LookupArchiveLocationInWinePrefix(DefaultWinePrefix()); }

#endif

} // namespace vm
