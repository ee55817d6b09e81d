// The entry list in the main window: heading clicks sort and repaint, show
// an arrow on the sorted column, and the selection follows its entry; Home
// and End select the first and the last row; Enter, a double click and a
// click on the selected row show its preview; several rows may be selected,
// the preview following the current one; rows are fixed-height and cheap.

#include "archive/DatArchive.h"
#include "browser/CVellumarkDlg.h"
#include "browser/EntryListModel.h"
#include "preview/CPreviewDlg.h"
#include "res/ContextMenus.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QtTest>

using namespace vm;

namespace {

// An empty Show keeps a message from opening a box that would wait for a user. Each test declares
// its instance before the dialog that gets its address, so it is destroyed after the dialog.
class SilentMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString&, const QString&, MessageIcon) override {}
};

} // namespace

class BrowserListTest : public QObject {
    Q_OBJECT

    static void ClickHeading(QTableView* list, int column)
    {
        QHeaderView* h = list->horizontalHeader();
        // The header is a scroll area, so the mouse event has to go to its viewport. The x
        // position is also in viewport coordinates: 5 pixels right of the section's left edge, at
        // half the header's height.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
            QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
    }

    // Reads the display text from the model, not from the pixels. The row is the row as currently
    // sorted, so the same entry is found under another row after a heading click.
    static QString Cell(CVellumarkDlg& dlg, int row, int column)
    {
        return dlg.entryModel()->index(row, column).data().toString();
    }

private slots:
    void headingClicksSortAndTheSelectedRowStays()
    {
        test::TempDir dir;
        // In ascending order these sizes give the entries #2, #4, #1, #5, #3, which differs from
        // the file order in both directions, so a click that does not sort cannot pass.
        const int sizes[] = {30, 10, 50, 20, 40};
        const int ids[] = {5, 4, 3, 2, 1};
        std::vector<WriterEntry> entries(5);
        for (size_t i = 0; i < 5; ++i) {
            entries[i].stored.assign(size_t(sizes[i]), 'x');
            entries[i].id = ids[i];
        }
        SilentMessageBoxes boxes;
        CVellumarkDlg dlg({QString::fromStdString(dir.Write("RV.dat", BuildArchiveBytes(entries))), &boxes, {}});
        dlg.OnInitDialog();
        dlg.show();
        // The clicks below use on-screen geometry, so the window has to be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        QTableView* list = dlg.entryList();
        QCOMPARE(list->horizontalHeader()->count(), 7);
        const char* headings[] = {"#", "ID", "Position", "Section", "Size", "Flags", "Type"};
        const int widths[] = {60, 80, 80, 80, 80, 80, 80};
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(dlg.entryModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString(headings[c]));
            QCOMPARE(list->columnWidth(c), widths[c]);
        }
        QCOMPARE(Cell(dlg, 0, 0), QString("1"));

        // Row 1 is entry #2 with size 10. The test follows it through four sorts: row 0 by size
        // ascending, row 4 by size descending, row 1 by number ascending and row 3 by number
        // descending.
        list->selectRow(1);
        QVERIFY(list->selectionModel()->isRowSelected(1, {}));
        QCOMPARE(Cell(dlg, 1, 4), QString("10"));

        // Before the first heading click the list is in file order and no column carries an arrow.
        QVERIFY(!list->horizontalHeader()->isSortIndicatorShown());
        ClickHeading(list, 4); // Size ascending
        QCOMPARE(dlg.sortState().sortColumn, 4);
        QStringList sizesShown;
        for (int r = 0; r < 5; ++r)
            sizesShown << Cell(dlg, r, 4);
        QCOMPARE(sizesShown, QStringList({"10", "20", "30", "40", "50"}));
        QVERIFY(list->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(list->horizontalHeader()->sortIndicatorSection(), 4);
        QCOMPARE(list->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        // The selected entry (#2, size 10) moved to row 0, and so did the selection.
        QVERIFY(list->selectionModel()->isRowSelected(0, {}));
        QCOMPARE(Cell(dlg, 0, 0), QString("2"));

        // A second click on the same heading reverses the order, so the smallest entry, the
        // selected one, goes from row 0 to the last row, 4.
        ClickHeading(list, 4); // Size descending
        QCOMPARE(Cell(dlg, 0, 4), QString("50"));
        QCOMPARE(list->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QVERIFY(list->selectionModel()->isRowSelected(4, {}));
        ClickHeading(list, 0); // "#" ascending (another column starts ascending)
        QCOMPARE(Cell(dlg, 0, 0), QString("1"));
        QCOMPARE(list->horizontalHeader()->sortIndicatorSection(), 0);
        ClickHeading(list, 0);
        QCOMPARE(Cell(dlg, 0, 0), QString("5")); // the last entry first
        QCOMPARE(list->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // Still the same entry selected, and the current row with it.
        QCOMPARE(list->selectionModel()->selectedRows().size(), qsizetype(1));
        const int row = list->selectionModel()->selectedRows().front().row();
        QCOMPARE(Cell(dlg, row, 0), QString("2"));
        QCOMPARE(row, 3);
        // Qt keeps the current index apart from the selection, and keyboard moves start from the
        // current index. If only the selection followed the entry, the next arrow key would jump
        // from a stale row.
        QCOMPARE(list->currentIndex().row(), 3);
    }

    void aSortScrollsTheSelectedEntryIntoViewAndKeepsThePreview()
    {
        // Sizes fall with the index, so sorting by size moves the entry on
        // row 5 far below the rows on screen.
        test::TempDir dir;
        // The sizes run from 400 down to 101 without duplicates, so the sorted order is
        // unambiguous: entry i lands on row 299 - i, which is 294 for entry 5.
        std::vector<WriterEntry> entries(300);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].stored.assign(400 - i, 'x');
        SilentMessageBoxes boxes;
        CVellumarkDlg dlg({QString::fromStdString(dir.Write("RV.dat", BuildArchiveBytes(entries))), &boxes, {}});
        dlg.OnInitDialog();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTableView* list = dlg.entryList();
        list->selectRow(5);
        CPreviewDlg* preview = dlg.previewWindow();
        // The entry's index counts from 0 while the "#" column counts from 1, so index 5 here is
        // the entry whose cell reads "6" below. No events are served after selectRow, so the
        // preview has to be updated within that call.
        QCOMPARE(preview->entry()->index, 5);
        const QString title = preview->windowTitle();

        ClickHeading(list, 4); // Size ascending: entry 5 goes to row 294
        QCOMPARE(list->selectionModel()->selectedRows().size(), qsizetype(1));
        QCOMPARE(list->selectionModel()->selectedRows().front().row(), 294);
        QCOMPARE(Cell(dlg, 294, 0), QString("6"));
        const QRect shown = list->visualRect(dlg.entryModel()->index(294, 0));
        // visualRect is in viewport coordinates and contains() needs the whole cell inside, so a
        // row that is cut off at the edge fails too.
        QVERIFY(list->viewport()->rect().contains(shown));
        QCOMPARE(preview->entry()->index, 5);
        QCOMPARE(preview->windowTitle(), title);
    }

    void severalRowsAreSelectedThePreviewFollowsTheCurrentOneAndASortKeepsThemAll()
    {
        // Sizes fall with the index, so sorting by size reverses the list.
        test::TempDir dir;
        std::vector<WriterEntry> entries(10);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].stored.assign(40 - i, 'x');
        SilentMessageBoxes boxes;
        CVellumarkDlg dlg({QString::fromStdString(dir.Write("RV.dat", BuildArchiveBytes(entries))), &boxes, {}});
        dlg.OnInitDialog();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTableView* list = dlg.entryList();
        CPreviewDlg* preview = dlg.previewWindow();
        auto selected = [&] {
            QList<int> rows;
            for (const QModelIndex& index : list->selectionModel()->selectedRows())
                rows << index.row();
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        auto rowPoint = [&](int row) { return list->visualRect(dlg.entryModel()->index(row, 1)).center(); };

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(1));
        QCOMPARE(preview->entry()->index, 1);
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(selected(), (QList<int> {1, 2, 3}));
        QCOMPARE(preview->entry()->index, 3); // the current row
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(6));
        QCOMPARE(selected(), (QList<int> {1, 2, 3, 6}));
        QCOMPARE(preview->entry()->index, 6);
        // Ctrl+click takes a row away; the preview keeps what it shows.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
        QCOMPARE(selected(), (QList<int> {1, 3, 6}));
        QCOMPARE(preview->entry()->index, 6);
        // Shift+click from the anchor.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(8));
        QCOMPARE(preview->entry()->index, 8);

        // Ctrl+A selects every row without reading another entry.
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selected().size(), 10);
        QCOMPARE(preview->entry()->index, 8);

        // A sort keeps the entries selected, the current one current.
        list->clearSelection();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(4));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(5));
        ClickHeading(list, 4); // Size ascending: entry i on row 9 - i
        QCOMPARE(selected(), (QList<int> {4, 5, 9}));
        QCOMPARE(list->currentIndex().row(), 4);
        QCOMPARE(preview->entry()->index, 5);
        // Ctrl+click takes the last row away again.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(9));
        QCOMPARE(selected(), (QList<int> {4, 5}));
        QCOMPARE(preview->entry()->index, 5);
    }

    void ctrlCCopiesTheSelectedRowsAndCopyIndexTheirIndexes()
    {
        test::TempDir dir;
        std::vector<WriterEntry> entries(6);
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].stored.assign(20 - i, 'x');
            entries[i].id = int32_t(70 + i);
        }
        SilentMessageBoxes boxes;
        CVellumarkDlg dlg({QString::fromStdString(dir.Write("RV.dat", BuildArchiveBytes(entries))), &boxes, {}});
        dlg.OnInitDialog();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTRY_VERIFY(dlg.ScanFinished());
        QTableView* list = dlg.entryList();
        ClickHeading(list, 1);
        ClickHeading(list, 1); // ID descending: entry 5 on row 0
        list->setFocus();
        list->selectRow(1);
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        // The rows as the list shows them, in its order, under the headings.
        QString expected = "#\tID\tPosition\tSection\tSize\tFlags\tType\n";
        for (int row : {1, 2}) {
            QStringList cells;
            for (int c = 0; c < 7; ++c)
                cells << Cell(dlg, row, c);
            expected += cells.join('\t') + '\n';
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        QVERIFY(expected.contains("\t74\t")); // entry 4's ID on row 1

        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("4\n3\n"));

        // The menu's items do the same.
        QGuiApplication::clipboard()->clear();
        PopupMenu menu = dlg.CreateFileListMenu();
        FindMenuItem(menu.popup, ID_FILELIST_COPY)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        FindMenuItem(menu.popup, ID_FILELIST_COPYINDEX)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("4\n3\n"));
    }

    void homeAndEndSelectTheFirstAndLastRow()
    {
        test::TempDir dir;
        std::vector<WriterEntry> entries(40);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].stored = {'x', uint8_t('0' + i % 10)};
        SilentMessageBoxes boxes;
        CVellumarkDlg dlg({QString::fromStdString(dir.Write("RV.dat", BuildArchiveBytes(entries))), &boxes, {}});
        dlg.OnInitDialog();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTableView* list = dlg.entryList();
        list->setFocus();
        list->selectRow(7);
        // By default a QTableView takes Home and End as moves to the first and last column of the
        // current row. Starting in a middle column of a middle row tells that behaviour from the
        // wanted jump to row 0 or 39.
        list->setCurrentIndex(dlg.entryModel()->index(7, 2));
        QTest::keyClick(list, Qt::Key_End);
        QVERIFY(list->selectionModel()->isRowSelected(39, {}));
        QCOMPARE(dlg.previewWindow()->entry()->index, 39);
        QTest::keyClick(list, Qt::Key_Home);
        QVERIFY(list->selectionModel()->isRowSelected(0, {}));
        QCOMPARE(dlg.previewWindow()->entry()->index, 0);
    }

    void enterDoubleClickAndAClickOnTheSelectedRowShowThePreview()
    {
        test::TempDir dir;
        std::vector<WriterEntry> entries(5);
        for (auto& e : entries)
            e.stored = {';', '*', '*', '*', ' ', 'x'};
        SilentMessageBoxes boxes;
        CVellumarkDlg dlg({QString::fromStdString(dir.Write("RV.dat", BuildArchiveBytes(entries))), &boxes, {}});
        dlg.OnInitDialog();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTableView* list = dlg.entryList();
        CPreviewDlg* preview = dlg.previewWindow();
        list->setFocus();
        list->selectRow(2);
        // Selecting a row already shows the preview. That is why the steps below close it first:
        // only then does a visible preview prove that the key or click opened it.
        QVERIFY(preview->isVisible());

        preview->close();
        QVERIFY(!preview->isVisible());
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(preview->isVisible());
        QVERIFY(dlg.isVisible()); // Enter does not end the program

        preview->close();
        const QRect cell = list->visualRect(dlg.entryModel()->index(2, 1));
        // Row 2 is still selected, so this click changes no selection. The preview has to come
        // from the click itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(preview->isVisible());

        preview->close();
        const QRect other = list->visualRect(dlg.entryModel()->index(4, 1));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, other.center());
        QVERIFY(preview->isVisible());
        // The double click is on a row other than the selected one, so the preview must also have
        // switched from entry 2 to entry 4.
        QCOMPARE(preview->entry()->index, 4);

        // Esc still ends the main window.
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }

    void rowsAreUniformAndTheListHoldsNoRowData()
    {
        SilentMessageBoxes boxes;
        test::TempDir dir;
        CVellumarkDlg dlg(
            {QString::fromStdString(dir.Write("RV.dat", BuildArchiveBytes(std::vector<WriterEntry>(3)))), &boxes, {}});
        dlg.OnInitDialog();
        QTableView* list = dlg.entryList();
        QVERIFY(!list->verticalHeader()->isVisible());
        QCOMPARE(list->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(dlg.entryModel()->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>()
                & Qt::AlignHorizontal_Mask,
            Qt::AlignLeft);
    }

    // While the scan runs, a frame repaints only the on-screen Type cells whose
    // kind changed; every cell of the rows after a scroll or a sort, whose
    // pixels or entries may be other ones.
    void scanFramesRepaintOnlyTheTypeCellsThatChanged()
    {
        test::TempDir dir;
        std::vector<WriterEntry> entries(6);
        for (WriterEntry& e : entries)
            e.stored = {'x'};
        DatArchive archive;
        QCOMPARE(archive.Open(dir.Write("RV.dat", BuildArchiveBytes(entries))), 6u);
        EntryListRows rows(archive);
        EntryListModel model(rows);
        rows.SetItemCount(6);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The cells each signal names, as "row,column-row,column".
        auto cells = [&](qsizetype i) {
            const auto from = changed.at(i).at(0).value<QModelIndex>();
            const auto to = changed.at(i).at(1).value<QModelIndex>();
            return QString("%1,%2-%3,%4").arg(from.row()).arg(from.column()).arg(to.row()).arg(to.column());
        };

        rows.RedrawChangedTypes(1, 4);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(cells(0), QString("1,0-4,6"));
        rows.RedrawChangedTypes(1, 4); // nothing classified since
        QCOMPARE(changed.size(), 1);

        StoreContentType(archive.EntryAtRow(2), 5);
        StoreContentType(archive.EntryAtRow(5), 5); // not on screen
        rows.RedrawChangedTypes(1, 4);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(cells(1), QString("2,6-2,6"));

        rows.RedrawChangedTypes(2, 5); // scrolled by a row
        QCOMPARE(changed.size(), 3);
        QCOMPARE(cells(2), QString("2,0-5,6"));

        rows.RedrawAll(); // a sort
        rows.RedrawChangedTypes(2, 5);
        QCOMPARE(changed.size(), 5);
        QCOMPARE(cells(4), QString("2,0-5,6"));

        rows.RedrawChangedTypes(3, 40); // past the last row: up to it
        QCOMPARE(cells(5), QString("3,0-5,6"));
        rows.RedrawChangedTypes(-1, -1); // no row on screen
        QCOMPARE(changed.size(), 6);
    }
};

// Supplies main() with the application object the widgets need. The class with Q_OBJECT is defined
// in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(BrowserListTest)
#include "browser_list_test.moc"
