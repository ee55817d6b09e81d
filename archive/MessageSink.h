#pragma once
// Where the core sends the messages a user must see (the texts of Open's
// failures). The GUI shows them in message boxes; the CLI prints them to
// standard error; tests capture them.

#include <string>

namespace vm {

enum class MessageIcon { None, Error };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

} // namespace vm
