#pragma once
// Where the main window's archive comes from at start-up: the one named on
// the command line, else the one beside the game found through its registry
// entry; and what the user is told when there is none.

#include "archive/MessageSink.h"
#include "platform/registry/RegistryLookup.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vm {

struct UserMessage {
    std::string text; // UTF-8
    std::string caption;
    MessageIcon icon = MessageIcon::None;
};

struct StartupArchive {
    // The archive as the title shows it; empty when none was found.
    std::u16string archivePath;
    // What is opened (UTF-8): empty when none was found, whose opening then
    // tells the user so.
    std::string openPath;
    // Not opened at all (its message is among `messages`).
    bool refused = false;
    // Shown before the archive is opened, in this order.
    std::vector<UserMessage> messages;
    // The window ends once it is initialised, whatever the opening gives.
    bool end = false;
};

// `argument`: the archive named on the command line (UTF-8), which is
// opened without a look at the registry. `lookup`: the install location
// (empty: this system's). `applicationName` captions the message about a
// missing registry key.
StartupArchive FindStartupArchive(const std::optional<std::string>& argument,
    const std::function<ArchiveLocation()>& lookup, const std::string& applicationName);

// "Vellumark", or "Vellumark (" + path + ")" once the archive is known.
std::u16string MainWindowTitle(std::u16string_view archivePath);

} // namespace vm
