#pragma once
// The program's private folder for the files it hands to other programs
// ("Open With Default Program" and rows dragged out of the list): made on
// first use under the system's temporary folder, readable by this user alone
// (0700), and removed with everything in it when the folder object goes,
// that is when the program ends. Nothing is written outside it.

#include <QString>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace vm {

class DatArchive;

class PrivateFileFolder {
public:
    PrivateFileFolder();
    ~PrivateFileFolder();
    PrivateFileFolder(const PrivateFileFolder&) = delete;
    PrivateFileFolder& operator=(const PrivateFileFolder&) = delete;

    // Writes entry `index` as its export would name it (browser/model/EntryFiles.h)
    // and returns the file; nothing, with `error` set, when it cannot be.
    std::optional<QString> WriteEntry(DatArchive& archive, uint32_t index, QString& error);

    // The folder, once made; empty before.
    QString path() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace vm
