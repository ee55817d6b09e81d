#include "browser/model/StartupArchive.h"

#include "common/Utf.h"

namespace vm {

StartupArchive FindStartupArchive(const std::optional<std::string>& argument,
    const std::function<ArchiveLocation()>& lookup, const std::string& applicationName)
{
    StartupArchive found;
    if (argument) {
        found.archivePath = Utf8ToUtf16(*argument);
        found.openPath = *argument;
        return found;
    }
    const ArchiveLocation location = lookup ? lookup() : LookupArchiveLocation();
    if (!location.keyOpened) {
        // The opening of the empty path follows and tells its own failure.
        found.messages.push_back({"Couldn't open \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvorn\\Rhunevale\".",
            applicationName, MessageIcon::None});
        found.end = true;
    } else if (!location.archivePath.empty()) {
        // A "Path" value that cannot be read leaves the path empty, and only
        // the opening says so.
        found.archivePath = location.archivePath;
        found.openPath = location.openPath;
        if (found.openPath.empty()) {
            // A relative install path would be opened from wherever this
            // program happens to run: it is refused instead.
            found.refused = true;
            found.messages.push_back({"Error while opening \"" + Utf16ToUtf8(found.archivePath)
                    + "\": the game's install path names no drive or folder to start from",
                "Error", MessageIcon::Error});
            found.end = true;
        }
    }
    return found;
}

std::u16string MainWindowTitle(std::u16string_view archivePath)
{
    if (archivePath.empty())
        return u"Vellumark";
    return u"Vellumark (" + std::u16string(archivePath) + u")";
}

} // namespace vm
