// The gallery (Ctrl+T) in the window: out of sight and of the layout until
// used; beside the list it shows the textures the list shows in its order,
// follows the find bar and the sort, selects with a click (the list and the
// preview follow), offers the exports, gives the list its place back when
// hidden, and starts over with another archive.

#include "archive/ContentType.h"
#include "browser/CFindBar.h"
#include "browser/CGalleryView.h"
#include "browser/CVellumarkDlg.h"
#include "browser/EntryListModel.h"
#include "browser/SettingsStore.h"
#include "preview/CPreviewDlg.h"
#include "res/ContextMenus.h"
#include "res/MenuCommands.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/TextureWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <map>

using namespace vm;

namespace {

WriterEntry TextEntry(int32_t id)
{
    WriterEntry e;
    const std::string text = ";*** text " + std::to_string(id);
    e.stored.assign(text.begin(), text.end());
    e.id = id;
    return e;
}

WriterEntry Texture(char variant, uint16_t size, int32_t id)
{
    TextureContainerOptions options;
    options.variant = variant;
    WriterEntry e;
    e.stored = EncodeTexture(MakeSamplePicture(SamplePicture::Logo, size, size), size, size, options);
    e.id = id;
    return e;
}

// Textures at entries 1 (DXT1), 3 (DXT5), 4 (DXT1) and 6 (DXT5), texts
// between them; IDs run backwards.
std::vector<WriterEntry> Mixed()
{
    return {TextEntry(70), Texture('1', 64, 60), TextEntry(50), Texture('5', 32, 40), Texture('1', 16, 30),
        TextEntry(20), Texture('5', 8, 10)};
}

} // namespace

class BrowserGalleryTest : public QObject {
    Q_OBJECT

    test::TempDir dir;

    std::unique_ptr<CVellumarkDlg> Open(const std::string& path, SettingsStore* settings = nullptr)
    {
        CVellumarkDlg::Options options;
        options.archiveArgument = QString::fromStdString(path);
        options.settings = settings;
        options.galleryCacheBytes = settings ? 0 : size_t(16) << 20;
        auto dlg = std::make_unique<CVellumarkDlg>(options);
        dlg->OnInitDialog();
        dlg->resize(1000, 600);
        dlg->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dlg.get())); }();
        return dlg;
    }

    static std::vector<uint32_t> Items(CVellumarkDlg& dlg) { return dlg.gallery()->items(); }

    // Clicks the thumbnail of gallery item `position`.
    static void ClickItem(CVellumarkDlg& dlg, uint32_t position, Qt::MouseButton button = Qt::LeftButton)
    {
        CGalleryView* gallery = dlg.gallery();
        const GalleryRect box = gallery->Layout().BoxRect(position, gallery->ScrollOffset());
        QTest::mouseClick(gallery->viewport(), button, {},
            QPoint(int(box.x + box.width / 2), int(box.y + box.height / 2)));
    }

    static std::map<int, bool> GalleryMenu(CVellumarkDlg& dlg)
    {
        std::map<int, bool> items;
        SetTrackPopupMenuFunction([&](QMenu& popup, const QPoint&) {
            for (QAction* a : popup.actions())
                if (!a->isSeparator() && !a->menu())
                    items[a->data().toInt()] = a->isEnabled();
        });
        QWidget* viewport = dlg.gallery()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        SetTrackPopupMenuFunction({});
        return items;
    }

private slots:
    void theGalleryShowsTheListsTexturesAndSelectsWithAClick()
    {
        auto dlg = Open(dir.Write("mixed.dat", BuildArchiveBytes(Mixed())));
        QTRY_VERIFY(dlg->ScanFinished());
        const QRect listBefore = dlg->entryList()->geometry();
        QVERIFY(dlg->gallery() == nullptr); // nothing of it until it is used

        QTest::keyClick(dlg.get(), Qt::Key_T, Qt::ControlModifier);
        CGalleryView* gallery = dlg->gallery();
        QVERIFY(gallery && gallery->isVisible());
        // Beside the list, in the list's place.
        const QRect list = dlg->entryList()->geometry();
        QCOMPARE(list.topLeft(), listBefore.topLeft());
        QCOMPARE(list.height(), listBefore.height());
        QVERIFY(gallery->geometry().left() > list.right());
        QCOMPARE(gallery->geometry().right(), listBefore.right());
        QCOMPARE(Items(*dlg), (std::vector<uint32_t> {1, 3, 4, 6}));
        QTRY_VERIFY(gallery->loader().Find(1) && gallery->loader().Find(6));
        QCOMPARE(gallery->loader().Find(1)->imageWidth, 64u);
        QCOMPARE(int(gallery->loader().Find(1)->width), 64); // fits: not enlarged

        // A click selects the entry: the list and the preview follow.
        ClickItem(*dlg, 1);
        QCOMPARE(dlg->entryModel()->index(dlg->entryList()->currentIndex().row(), 0).data().toString(),
            QString("4")); // entry 3 in the "#" column
        QVERIFY(dlg->previewWindow()->entry());
        QCOMPARE(dlg->previewWindow()->entry()->index, 3);
        QCOMPARE(gallery->selectedEntry(), 3);
        // The list's selection shows in the gallery.
        dlg->entryList()->selectRow(4);
        QCOMPARE(gallery->selectedEntry(), 4);

        // A right click selects its thumbnail and offers the exports.
        ClickItem(*dlg, 3, Qt::RightButton);
        QCOMPARE(dlg->previewWindow()->entry()->index, 6);
        const std::map<int, bool> menu = GalleryMenu(*dlg);
        QVERIFY(menu.at(ID_GALLERY_EXPORTIMAGE));
        QVERIFY(menu.at(ID_GALLERY_EXPORTRAWDATA));
        QVERIFY(menu.at(ID_GALLERY_EXPORTALLSHOWN));
        QVERIFY(menu.count(ID_GALLERY_HIDE));

        // The find bar's kinds and the sort: the list's entries, in its order.
        QTest::keyClick(dlg.get(), Qt::Key_F, Qt::ControlModifier);
        QComboBox* kinds = dlg->findBar()->kindBox();
        kinds->setCurrentIndex(kinds->findText("ATEXDXT5"));
        QCOMPARE(Items(*dlg), (std::vector<uint32_t> {3, 6}));
        QVERIFY(dlg->gallery()->geometry().top() > dlg->findBar()->geometry().bottom());
        kinds->setCurrentIndex(0);
        dlg->OnColumnClick(1); // ID ascending: the last entries first
        QCOMPARE(Items(*dlg), (std::vector<uint32_t> {6, 4, 3, 1}));

        // Hidden again, it lets go of its thumbnails and the list its place
        // back.
        dlg->HideFindBar();
        QTest::keyClick(dlg.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(gallery->isHidden());
        QCOMPARE(dlg->entryList()->geometry(), listBefore);
        QCOMPARE(gallery->loader().CachedCount(), size_t(0));
    }

    // The cache's size comes from the settings, checked: a value out of
    // range or not a number leaves the 256 MB.
    void theCacheTakesItsSizeFromTheSettings()
    {
        const std::string archive = dir.Write("sized.dat", BuildArchiveBytes(Mixed()));
        const std::pair<const char*, size_t> cases[] = {{"20", 20}, {"8", 256}, {"lots", 256}, {nullptr, 256}};
        for (const auto& [stored, megabytes] : cases) {
            const QString file = QString::fromStdString((dir.path() / "settings.ini").string());
            QFile::remove(file);
            if (stored) {
                QSettings ini(file, QSettings::IniFormat);
                ini.setValue("Gallery/cacheMegabytes", stored);
            }
            SettingsStore settings(file);
            auto dlg = Open(archive, &settings);
            dlg->ShowGallery();
            QCOMPARE(dlg->gallery()->loader().budget(), megabytes << 20);
        }
    }

    void anotherArchiveEmptiesTheGalleryAndFillsItAgain()
    {
        auto dlg = Open(dir.Write("first.dat", BuildArchiveBytes(Mixed())));
        QTRY_VERIFY(dlg->ScanFinished());
        dlg->ShowGallery();
        QTRY_VERIFY(dlg->gallery()->loader().Find(1));
        const std::string second
            = dir.Write("second.dat", BuildArchiveBytes(std::vector<WriterEntry> {Texture('5', 16, 1), TextEntry(2)}));
        QVERIFY(dlg->OpenArchive(QString::fromStdString(second)));
        QTRY_VERIFY(dlg->ScanFinished());
        QCOMPARE(Items(*dlg), (std::vector<uint32_t> {0}));
        QTRY_VERIFY(dlg->gallery()->loader().Find(0));
        QCOMPARE(dlg->gallery()->loader().Find(0)->imageWidth, 16u); // the new archive's
        QVERIFY(!dlg->gallery()->loader().Find(1));
    }
};

QTEST_MAIN(BrowserGalleryTest)
#include "browser_gallery_test.moc"
