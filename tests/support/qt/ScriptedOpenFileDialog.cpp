/*
 * Hands out the prepared answers in order and records each question's folder, counting questions
 * even after the answers run out.
 */
#include "tests/support/qt/ScriptedOpenFileDialog.h"

namespace vm::test {

std::optional<QString> ScriptedOpenFileDialog::GetOpenFileName(QWidget*, const QString&, const QString&,
    const QString& folder)
{
    folders.push_back(folder);
    if (size_t(asked) >= answers.size()) {
        ++asked;
        return std::nullopt;
    }
    return answers[size_t(asked++)];
}

} // namespace vm::test
