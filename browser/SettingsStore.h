#pragma once
// Where the program's remembered settings are kept between runs: QSettings
// in the platform's usual place (the registry on Windows, a file under
// ~/.config elsewhere), or a file of the caller's choosing (the tests').
// It only stores and reads back; browser/model/RememberedSettings.h checks
// what comes back and holds the rules.

#include "browser/model/RememberedSettings.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QSettings;

namespace vm {

class SettingsStore {
public:
    // The user's settings of this program.
    SettingsStore();
    // The settings in the INI file `path` (made when first written).
    explicit SettingsStore(const QString& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // What is remembered, each value checked (the list's `columns` widths).
    RememberedSettings Load(size_t columns) const;
    void Save(const RememberedSettings& settings);

    // A window's saved geometry (QWidget::saveGeometry), empty when none.
    QByteArray MainWindowGeometry() const;
    QByteArray PreviewGeometry() const;
    void SaveMainWindowGeometry(const QByteArray& geometry);
    void SavePreviewGeometry(const QByteArray& geometry);

    // Forgets everything stored. With `forRun`, nothing is stored again for
    // the rest of this run either, so that the next run starts as the first
    // did (the menu's "Forget Remembered Settings"); without it (the
    // command line's --reset-settings) the run remembers from then on.
    void Forget(bool forRun);
    bool forgotten() const { return forgotten_; }

    // Writes what is pending; false when the settings could not be written.
    bool Sync();

    // Where the settings are kept (a file name, or a registry key).
    QString Location() const;

private:
    std::unique_ptr<QSettings> settings_;
    bool forgotten_ = false;
};

} // namespace vm
