#pragma once
// A user who picks the given files one after the other in the open-file
// dialog, then cancels.

#include "platform/OpenFileDialog.h"

#include <vector>

namespace vm::test {

class ScriptedOpenFileDialog : public OpenFileDialog {
public:
    std::optional<QString> GetOpenFileName(QWidget* owner, const QString& title, const QString& filters,
        const QString& folder = QString()) override;

    std::vector<QString> answers;
    // The folder each question started in.
    std::vector<QString> folders;
    int asked = 0;
};

} // namespace vm::test
