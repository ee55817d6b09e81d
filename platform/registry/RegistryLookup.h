#pragma once
// Where the game is installed: the value "Path" of the key
// HKEY_LOCAL_MACHINE\SOFTWARE\Talvorn\Rhunevale. On Windows it comes from the
// registry; elsewhere the game runs under Wine and the same key is read from
// the Wine prefix's system.reg, and the Windows path is opened through the
// prefix's drive links.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vm {

inline constexpr std::u16string_view kInstallKeyPath = u"SOFTWARE\\Talvorn\\Rhunevale";
// Where a 64-bit system keeps the key of a 32-bit installer.
inline constexpr std::u16string_view kInstallKeyPathWow32 = u"SOFTWARE\\Wow6432Node\\Talvorn\\Rhunevale";
inline constexpr std::u16string_view kInstallValueName = u"Path";
// Longest "Path" value read, in UTF-16 units with its terminator.
constexpr size_t kMaxInstallPathUnits = 512;

// The value's data as a string: type string or expandable string, even
// length, at most kMaxInstallPathUnits units, ending in a terminator. The
// text runs to the first terminator. nullopt when any of that fails.
[[nodiscard]] std::optional<std::u16string> ReadInstallPathValue(uint32_t type, std::span<const uint8_t> data);

// The archive beside the file the value names: the value up to its last
// backslash (all of it when it has none) followed by "\RV.dat".
std::u16string ArchivePathFromInstallPath(std::u16string_view value);

struct ArchiveLocation {
    bool keyOpened = false;     // false: the key exists in no view
    std::u16string archivePath; // the path as Windows names it; empty when "Path" could not be read
    std::string openPath;       // the same file as this system opens it (UTF-8); empty with archivePath,
                                // or when archivePath is relative (names no drive, share or root)
};

// The lookup of this system: the Win32 registry on Windows, the Wine prefix
// (DefaultWinePrefix) elsewhere.
ArchiveLocation LookupArchiveLocation();

// $WINEPREFIX, else ~/.wine; empty when neither can be named.
std::filesystem::path DefaultWinePrefix();

// The lookup in one Wine prefix's system.reg: the key first, then its
// Wow6432Node copy; the first key whose "Path" reads as a string wins.
ArchiveLocation LookupArchiveLocationInWinePrefix(const std::filesystem::path& prefix);

// Whether a Windows path names neither a drive nor a root: "Games\RV.dat".
bool IsRelativeWindowsPath(std::u16string_view path);

// A Windows path ("C:\Games\X\RV.dat") as a path in the Wine prefix: the drive
// through dosdevices/<drive>:, then each component matched without case
// against what is on disk, as Windows matches names. Components that do not
// exist are kept as written. A share ("\\server\share\...") is looked up
// under dosdevices/unc, a path from the root ("\Games\...") on drive C:, and
// the long forms ("\\?\C:\...") as their short ones. Empty for a relative
// path, which Windows would resolve against a current folder that is not
// known here.
std::filesystem::path WindowsPathInWinePrefix(const std::filesystem::path& prefix, std::u16string_view windowsPath);

} // namespace vm
