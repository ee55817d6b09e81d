/*
 * Writes archive entries as files into one temporary folder, made by the first WriteEntry and used
 * again by later ones. The QTemporaryDir held here owns the folder, so the written files last no
 * longer than this object.
 */
#include "browser/PrivateFileFolder.h"

#include "browser/model/EntryFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vm {

PrivateFileFolder::PrivateFileFolder() = default;

// QTemporaryDir removes the folder and its files.
PrivateFileFolder::~PrivateFileFolder() = default;

QString PrivateFileFolder::path() const { return dir_ && dir_->isValid() ? dir_->path() : QString(); }

std::optional<QString> PrivateFileFolder::WriteEntry(DatArchive& archive, uint32_t index, QString& error)
{
    if (!dir_ || !dir_->isValid()) {
        // mkdtemp: a new folder of this user's alone.
        dir_ = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("vellumark-XXXXXX")));
        if (!dir_->isValid()) {
            error = QStringLiteral("cannot make a private folder in %1: %2")
                        .arg(QDir::toNativeSeparators(QDir::tempPath()), dir_->errorString());
            // Dropped so that no failed folder is kept; the next call tries again.
            dir_.reset();
            return std::nullopt;
        }
    }
    // Paths cross between QString and the file system's byte encoding here and in the return
    // below.
    const EntryFile file = WriteEntryFile(archive, index, QFile::encodeName(dir_->path()).toStdString());
    if (file.path.empty()) {
        error = QString::fromStdString(file.error);
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray::fromStdString(file.path));
}

} // namespace vm
