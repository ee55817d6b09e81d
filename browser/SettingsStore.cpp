/*
 * Maps the remembered settings onto QSettings keys and back. Load turns each stored value into its
 * typed form and uses a default or an empty value when what is stored has the wrong shape. Save
 * writes the same keys in the form Load reads, so the two have to be changed together. Window
 * geometries pass through their own methods as plain bytes. Save and both geometry writers check
 * forgotten_, which Forget can set and nothing here clears again.
 */
#include "browser/SettingsStore.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace vm {
namespace {

// One group of keys; a version change in what they mean gets new names.
const QString kMainGeometry = QStringLiteral("MainWindow/geometry");
const QString kPreviewGeometry = QStringLiteral("Preview/geometry");
const QString kColumnWidths = QStringLiteral("List/columnWidths");
const QString kRecentArchives = QStringLiteral("RecentArchives/paths");
const QString kOpenFolder = QStringLiteral("Folders/openArchive");
const QString kExportAllFolder = QStringLiteral("Folders/exportAllShown");
const QString kImageFolder = QStringLiteral("Folders/exportImage");
const QString kRawFolder = QStringLiteral("Folders/exportRawData");
const QString kImageFilter = QStringLiteral("Export/imageFormat");
const QString kGalleryCache = QStringLiteral("Gallery/cacheMegabytes");

std::u16string U16(const QVariant& value)
{
    // A missing key gives an invalid QVariant, and a value of another type is not converted: both
    // come back as an empty string.
    return value.typeId() == QMetaType::QString ? value.toString().toStdU16String() : std::u16string();
}

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

} // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QStringLiteral("Local AppWizard-Generated Applications"), QStringLiteral("Vellumark")))
{
}

SettingsStore::SettingsStore(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

// The result of this last Sync is dropped, so a caller that has to know about a failed write calls
// Sync itself beforehand.
SettingsStore::~SettingsStore() { Sync(); }

RememberedSettings SettingsStore::Load(size_t columns) const
{
    RememberedSettings out;
    std::vector<std::u16string> recent;
    for (const QString& path : settings_->value(kRecentArchives).toStringList())
        recent.push_back(path.toStdU16String());
    out.recent = RecentArchives(recent);
    out.openFolder = U16(settings_->value(kOpenFolder));
    out.exportAllFolder = U16(settings_->value(kExportAllFolder));
    out.exports.imageFolder = U16(settings_->value(kImageFolder));
    out.exports.rawFolder = U16(settings_->value(kRawFolder));
    bool ok = false;
    const int filter = settings_->value(kImageFilter).toInt(&ok);
    // toInt clears ok for a missing key or for text that is not a number. Such a value and a
    // number the check refuses both end as filter 1.
    out.exports.imageFilter = ok ? CheckedImageFilter(filter).value_or(1) : 1;
    const qlonglong megabytes = settings_->value(kGalleryCache).toLongLong(&ok);
    out.galleryCacheMegabytes = ok ? CheckedGalleryCacheMegabytes(megabytes).value_or(kDefaultGalleryCacheMegabytes)
                                   : kDefaultGalleryCacheMegabytes;

    std::vector<int> widths;
    // One width that does not parse drops the whole list, because leaving out only that one would
    // move the later widths to the wrong columns. A missing key reads as an empty list and keeps
    // this true, so CheckedColumnWidths decides about it.
    bool widthsOk = true;
    for (const QString& text : settings_->value(kColumnWidths).toStringList()) {
        widths.push_back(text.toInt(&ok));
        widthsOk = widthsOk && ok;
    }
    if (widthsOk)
        out.columnWidths = CheckedColumnWidths(widths, columns);
    return out;
}

void SettingsStore::Save(const RememberedSettings& settings)
{
    if (forgotten_)
        return;
    QStringList recent;
    for (const std::u16string& path : settings.recent.paths())
        recent << Q(path);
    settings_->setValue(kRecentArchives, recent);
    settings_->setValue(kOpenFolder, Q(settings.openFolder));
    settings_->setValue(kExportAllFolder, Q(settings.exportAllFolder));
    settings_->setValue(kImageFolder, Q(settings.exports.imageFolder));
    settings_->setValue(kRawFolder, Q(settings.exports.rawFolder));
    settings_->setValue(kImageFilter, settings.exports.imageFilter);
    settings_->setValue(kGalleryCache, settings.galleryCacheMegabytes);
    // Without widths the key is left untouched, so widths saved earlier stay stored. They are
    // written as strings because Load reads them with toStringList.
    if (settings.columnWidths) {
        QStringList widths;
        for (int width : *settings.columnWidths)
            widths << QString::number(width);
        settings_->setValue(kColumnWidths, widths);
    }
}

QByteArray SettingsStore::MainWindowGeometry() const { return settings_->value(kMainGeometry).toByteArray(); }

QByteArray SettingsStore::PreviewGeometry() const { return settings_->value(kPreviewGeometry).toByteArray(); }

void SettingsStore::SaveMainWindowGeometry(const QByteArray& geometry)
{
    if (!forgotten_)
        settings_->setValue(kMainGeometry, geometry);
}

void SettingsStore::SavePreviewGeometry(const QByteArray& geometry)
{
    if (!forgotten_)
        settings_->setValue(kPreviewGeometry, geometry);
}

void SettingsStore::Forget(bool forRun)
{
    // Clears every key, the geometries included, and syncs at once so that the removal does not
    // wait for a later write.
    settings_->clear();
    settings_->sync();
    // Once set, the flag stays set: a later Forget(false) clears the store again but does not let
    // this run save again.
    forgotten_ = forgotten_ || forRun;
}

bool SettingsStore::Sync()
{
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString SettingsStore::Location() const { return settings_->fileName(); }

} // namespace vm
