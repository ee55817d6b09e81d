#pragma once
// A user who picks the given files one after the other in the open-file
// dialog, then cancels.

#include "platform/OpenFileDialog.h"

#include <vector>

namespace vm::test {

class ScriptedOpenFileDialog : public OpenFileDialog {
public:
    std::optional<QString> GetOpenFileName(QWidget* owner, const QString& title, const QString& filters) override;

    std::vector<QString> answers;
    int asked = 0;
};

} // namespace vm::test
