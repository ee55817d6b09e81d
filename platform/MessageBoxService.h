#pragma once
// Message boxes behind a small interface: the program shows QMessageBox,
// tests record what would have been shown instead of blocking.

#include "archive/MessageSink.h"

#include <QString>

class QWidget;

namespace vm {

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows `text` with an OK button, owned by `owner` (may be null), and
    // returns once the user has dismissed it.
    virtual void Show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) = 0;
};

class QtMessageBoxService : public MessageBoxService {
public:
    void Show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) override;
};

// The archive's user-facing messages, shown as message boxes of one owner.
class MessageBoxSink : public MessageSink {
public:
    MessageBoxSink(MessageBoxService& service, QWidget* owner)
        : service_(service)
        , owner_(owner)
    {
    }
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;

private:
    MessageBoxService& service_;
    QWidget* owner_;
};

} // namespace vm
