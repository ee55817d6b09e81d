#pragma once
// Which entry the preview's text view was chosen for. The text view applies
// to that entry alone: binary data is never shown as text because an entry
// before it was, and the next entry opens in the hex dump again. The same
// entry shown again (its content whole after its start was shown while it
// was decoded, or the entry selected again) keeps the choice.

#include <cstdint>
#include <optional>

namespace vm {

class TextViewChoice {
public:
    // The user turns the text view on or off for the entry shown.
    void Choose(bool text, std::optional<uint32_t> entry)
    {
        text_ = text;
        entry_ = entry;
    }
    // An entry is shown as data: whether it shows as text.
    bool OnEntryShown(std::optional<uint32_t> entry)
    {
        if (entry != entry_)
            text_ = false;
        entry_ = entry;
        return text_;
    }
    bool text() const { return text_; }

private:
    bool text_ = false;
    std::optional<uint32_t> entry_;
};

} // namespace vm
