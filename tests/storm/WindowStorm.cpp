// A seeded storm of input on the main window and its preview, on the
// offscreen platform: clicks, keys, wheel, sorts, selections, the context
// menus (through a stand-in that picks an item), resizes, the find bars,
// switching archives, exports through scripted dialogs, and closing the
// window mid-scan, on the sample archive and on damaged ones. After every
// step it checks what must always hold; the sanitizers check the rest.
//
//   vellumark-storm [--seed S] [--steps N] [--seconds T] [--verbose]
//
// or VELLUMARK_STORM_SEED / _STEPS / _SECONDS. Without a seed one is drawn
// and printed; the same seed and step count repeat the same actions (how
// far the scan has got at each step may differ).

#include "archive/ContentType.h"
#include "browser/CFindBar.h"
#include "browser/CGalleryView.h"
#include "browser/CHelpDlg.h"
#include "browser/CStatusLabel.h"
#include "browser/CVellumarkDlg.h"
#include "browser/EntryListModel.h"
#include "browser/SettingsStore.h"
#include "browser/model/EntryFilter.h"
#include "dumpctrl/widget/CDumpCtrl.h"
#include "preview/CDumpFindBar.h"
#include "preview/CImagePreviewStatic.h"
#include "preview/CPreviewDlg.h"
#include "preview/PreviewDumpTools.h"
#include "preview/SoundPlayer.h"
#include "preview/model/ImageCommands.h"
#include "tests/storm/StormArchives.h"
#include "tests/storm/StormRandom.h"
#include "tests/support/TestFiles.h"
#include "tests/support/qt/ScriptedOpenFileDialog.h"
#include "tests/support/qt/ScriptedSaveFileDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers through these macros. Clang is asked through __has_feature below.
#define VM_STORM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The __has_feature call sits in an #if of its own, nested under the defined test, because a
// preprocessor without __has_feature could not parse the expression even behind an &&.
#define VM_STORM_SANITIZED 1
#endif
#endif
#ifdef VM_STORM_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

using namespace vm;
using namespace vm::storm;
namespace fs = std::filesystem;

namespace {

// Filled by ParseOptions. When both limits are set, the run ends at whichever is reached first;
// when neither is, ParseOptions sets 500 steps, so Run has a way to end.
struct StormOptions {
    uint64_t seed = 0;
    uint64_t steps = 0; // 0: no limit
    double seconds = 0; // 0: no limit
    bool verbose = false;
};

// The step being run, for the sanitizers' death callback and the watchdog.
char g_lastAction[160] = "start";
uint64_t g_seed = 0;
// Written by the storm's thread at the start of each step and read by the watchdog's thread, which
// takes a changed value as the sign of progress; hence atomic.
std::atomic<uint64_t> g_step {0};

void PrintReplayLine(const char* why)
{
    std::fprintf(stderr, "storm: %s at step %llu (%s); replay with --seed %llu --steps %llu\n", why,
        static_cast<unsigned long long>(g_step.load()), g_lastAction, static_cast<unsigned long long>(g_seed),
        static_cast<unsigned long long>(g_step.load() + 1));
    std::fflush(stderr);
}

// Qt's warning that a buffer was asked for a position past its end: a media
// pipeline read bytes that were no longer the ones it was given. Warnings
// may come from the media framework's threads.
std::atomic<bool> g_staleSoundRead {false};
QtMessageHandler g_previousHandler = nullptr;

void WatchWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QBuffer::seek: Invalid pos")))
        g_staleSoundRead.store(true);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

#ifdef VM_STORM_SANITIZED
void OnSanitizerDeath() { PrintReplayLine("sanitizer finding"); }
#endif

// Succeeds when the whole text is one number. Base 0 accepts decimal, 0x hex and octal with a
// leading 0, so a seed can be given in either notation. "12abc" stops at 'a' and fails; empty text
// leaves end at the start and fails. `out` is written even on failure, so callers pass a scratch
// variable and copy it on success.
bool ParseNumber(const char* text, uint64_t& out)
{
    char* end = nullptr;
    out = std::strtoull(text, &end, 0);
    return end && *end == '\0' && end != text;
}

bool ParseOptions(int argc, char** argv, StormOptions& options)
{
    auto fromEnv = [](const char* name) -> const char* { return std::getenv(name); };
    uint64_t value = 0;
    bool haveSeed = false;
    if (const char* s = fromEnv("VELLUMARK_STORM_SEED"); s && ParseNumber(s, value))
        options.seed = value, haveSeed = true;
    if (const char* s = fromEnv("VELLUMARK_STORM_STEPS"); s && ParseNumber(s, value))
        options.steps = value;
    if (const char* s = fromEnv("VELLUMARK_STORM_SECONDS"))
        options.seconds = std::atof(s);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue && ParseNumber(argv[i + 1], value)) {
            options.seed = value;
            haveSeed = true;
            ++i;
        } else if (arg == "--steps" && hasValue && ParseNumber(argv[i + 1], value)) {
            options.steps = value;
            ++i;
        } else if (arg == "--seconds" && hasValue) {
            options.seconds = std::atof(argv[++i]);
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "-platform" && hasValue) {
            ++i; // Qt's own option (Wine passes no QT_ variable on), read by QApplication
        } else {
            std::fprintf(stderr, "usage: %s [--seed S] [--steps N] [--seconds T] [--verbose]\n", argv[0]);
            return false;
        }
    }
    if (!haveSeed)
        options.seed = (uint64_t(std::random_device {}()) << 32) | std::random_device {}();
    if (options.steps == 0 && options.seconds <= 0)
        options.steps = 500;
    return true;
}

// Ends the process when no step has finished for a long time: a hang is a
// finding too.
class Watchdog {
public:
    // The thread starts inside this constructor and uses the other members at once. It relies on
    // thread_ being declared last, so that the mutex, the condition variable and done_ exist
    // before it.
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] { Run(limit); })
    {
    }
    // done_ is set under the mutex, so the thread either sees it at its next check or is already
    // waiting and gets the notification. Join comes after the lock is released; otherwise the
    // thread could not wake up to finish.
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    // Polls once a second and restarts the clock whenever g_step has changed. A single step, with
    // the event processing and checks that follow it, therefore has the whole limit to itself,
    // however long the run is.
    void Run(std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex_);
        uint64_t seen = g_step.load();
        auto since = std::chrono::steady_clock::now();
        while (!done_) {
            // The wait releases the mutex while it sleeps. An early wake-up does no harm, as the
            // loop looks at done_ and the step again.
            wake_.wait_for(lock, std::chrono::seconds(1));
            const uint64_t now = g_step.load();
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            } else if (!done_ && std::chrono::steady_clock::now() - since > limit) {
                // The replay line has to come before abort, which ends the process without
                // returning to Run or main.
                PrintReplayLine("no progress for too long (a hang)");
                std::abort();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// Takes the place of real message boxes: it records the text and returns at once, so a message
// about a damaged archive does not hold up the run waiting for a click.
class QuietMessageBoxes : public MessageBoxService {
public:
    void Show(QWidget*, const QString& text, const QString&, MessageIcon) override
    {
        ++shown;
        last = text;
    }
    int shown = 0;
    QString last;
};

// Every leaf item of a menu and its submenus that can be chosen.
void CollectItems(QMenu* menu, std::vector<QAction*>& out)
{
    // Depth first in menu order, so the same menu gives the same list and a drawn index picks the
    // same item on replay. An action that opens a submenu is not itself collected, only what lies
    // below it.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            CollectItems(sub, out);
        else if (!action->isSeparator() && action->isEnabled() && action->isVisible())
            out.push_back(action);
    }
}

// These tables are indexed by random draws, so adding, removing or reordering a key changes what
// existing seeds do. Escape is absent here because on the list it is one of the ways CloseWindow
// tries to close the window.
const std::array<int, 9> kListKeys {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp,
    Qt::Key_PageDown, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
// PreviewInput adds Ctrl to Equal, Minus, 0 and G each time, and to C half of the time, so these
// are not all sent as plain keys.
const std::array<int, 11> kImageKeys {Qt::Key_Equal, Qt::Key_Minus, Qt::Key_0, Qt::Key_F, Qt::Key_R, Qt::Key_G,
    Qt::Key_B, Qt::Key_A, Qt::Key_C, Qt::Key_N, Qt::Key_Plus};
const std::array<int, 14> kDumpKeys {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp,
    Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Return, Qt::Key_C, Qt::Key_F3, Qt::Key_Escape, Qt::Key_G,
    Qt::Key_Tab};

// Text a user might type into a number or pattern field, garbage included.
QString RandomFieldText(StormRandom& r)
{
    static const char* const kPieces[] = {"", "0", "1", "7", "42", "-1", "-2147483648", "2147483647", "4294967295",
        "99999999999999999999", "0x", "0x5E", "0xFFFFFFFF", "0x1FFFFFFFF", "#", "#0", "#1", "#150", "#-3", "@", "@0",
        "@119", "@99999", "@-1", " 12 ", "abc", "3B 2A 2A", "ff", "zz", "\xc3\xa9", "%s%n", "lore", ";***", "\t",
        "0x0x", "1e9", "++1", "110*", "9*", "-*", "*", "0x3*", "size>1k", "size<4K", "size>=", "size=11",
        " size<2g size>0", "SIZE>99999999999", " "};
    QString text;
    const int pieces = r.Between(1, 3);
    for (int i = 0; i < pieces; ++i)
        text += QString::fromUtf8(kPieces[r.Below(std::size(kPieces))]);
    if (r.OneIn(10))
        text += QString(r.Between(1, 300), QChar(u'0' + r.Below(10)));
    return text;
}

class WindowStorm {
public:
    WindowStorm(const StormOptions& options, std::vector<StormArchive> archives, fs::path scratch)
        : options_(options)
        , archives_(std::move(archives))
        , scratch_(std::move(scratch))
        , settings_(QString::fromStdString((scratch_ / "settings.ini").string()))
    {
        SetTrackPopupMenuFunction([this](QMenu& popup, const QPoint&) { ChooseFromMenu(popup); });
        // The About box and any other modal the storm opens are answered
        // by a user who closes them.
        modalCloser_.setInterval(20);
        QObject::connect(&modalCloser_, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && !qobject_cast<QProgressDialog*>(dialog))
                dialog->reject();
        });
        modalCloser_.start();
    }

    ~WindowStorm()
    {
        // The window goes first, while the dialogs and callbacks it was given pointers to still
        // exist and the menu function is still in place.
        dlg_.reset();
        SetTrackPopupMenuFunction({});
    }

    // Runs the steps; false on a broken invariant (already reported).
    bool Run()
    {
        const auto start = std::chrono::steady_clock::now();
        // The first window draws from the bare seed. The steps mix in a multiple of step + 1, so
        // step 0 does not repeat this stream.
        OpenWindow(StormRandom(options_.seed));
        for (uint64_t step = 0;; ++step) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The limits are tested before a step, so --steps 500 runs steps 0 to 499 and steps_
            // becomes 500. The time includes opening the first window and is not looked at during
            // a step, so the last one may overrun.
            if ((options_.steps && step >= options_.steps) || (options_.seconds > 0 && elapsed >= options_.seconds)) {
                steps_ = step;
                seconds_ = elapsed;
                break;
            }
            g_step.store(step);
            // Each step draws from its own stream, so that a step does the
            // same thing whatever earlier steps drew.
            StormRandom r(options_.seed ^ (0x9E3779B97F4A7C15ull * (step + 1)));
            // Events posted by the action are delivered by processEvents before the checks, so
            // that the checks see the window after it has reacted.
            Step(r);
            QCoreApplication::processEvents();
            if (options_.verbose && dlg_)
                PrintState();
            if (!CheckInvariants())
                return false;
        }
        // Destroyed here and not left to the destructor, so that the teardown of the last window
        // is part of the run before success is returned.
        dlg_.reset();
        return true;
    }

    uint64_t steps() const { return steps_; }
    double seconds() const { return seconds_; }
    int windows() const { return windows_; }
    int archiveSwitches() const { return switches_; }

private:
    // Called before the action it describes, so that a crash or hang inside the action is reported
    // under its own name. Text longer than the buffer is cut by snprintf. The last 25 notes, menu
    // items and typed text among them, are kept for Fail.
    void Note(const std::string& action)
    {
        std::snprintf(g_lastAction, sizeof g_lastAction, "%s", action.c_str());
        recent_.push_back(std::to_string(g_step.load()) + ": " + action);
        if (recent_.size() > 25)
            recent_.pop_front();
        if (options_.verbose)
            std::fprintf(stderr, "storm %llu: %s\n", static_cast<unsigned long long>(g_step.load()), action.c_str());
    }

    // The sample can come from the second draw too: with five archives its share is 1/2 + 1/2 x
    // 1/5, or 60 %. The list must not be empty. It does not change after construction, so the
    // reference stays valid and currentArchive_ may keep its address.
    const StormArchive& PickArchive(StormRandom& r)
    {
        // The intact sample half the time.
        return r.OneIn(2) ? archives_.front() : archives_[r.Below(uint32_t(archives_.size()))];
    }

    void OpenWindow(StormRandom r)
    {
        const StormArchive& archive = PickArchive(r);
        Note("open a window on " + archive.name);
        CVellumarkDlg::Options o;
        o.archiveArgument = QString::fromStdString(archive.path);
        o.messageBoxes = &boxes_;
        o.openDialog = &openDialog_;
        // Remembered in a file of the storm's own, written as archives open
        // and windows close, while scans run; the list's menu offers the
        // recent archives (and forgetting them) among its items.
        o.settings = &settings_;
        // "Open With Default Program" writes the file; the desktop is not
        // asked, and says no now and then.
        o.openUrl = [this](const QUrl&) { return !callbackRandom_.OneIn(3); };
        o.chooseExportAll = [this](QWidget*, uint32_t) -> std::optional<ExportAllChoice> {
            if (exportChoice_.folder.isEmpty())
                return std::nullopt;
            return exportChoice_;
        };
        o.exportUi.askExisting = [this](QWidget*, const QString&) { return ExistingChoice(callbackRandom_.Below(3)); };
        o.exportUi.onProgress = [this](QProgressDialog& dialog, uint32_t) {
            if (callbackRandom_.OneIn(6))
                dialog.cancel();
        };
        dlg_ = std::make_unique<CVellumarkDlg>(o);
        dlg_->OnInitDialog();
        dlg_->previewWindow()->SetSaveFileDialog(&saveDialog_);
        currentArchive_ = &archive;
        ++windows_;
        if (dlg_->EndRequested()) {
            // The program would end here, the archive's message shown.
            dlg_.reset();
            return;
        }
        if (r.OneIn(3))
            dlg_->resize(r.Between(100, 1400), r.Between(80, 1000));
        dlg_->show();
        (void)QTest::qWaitForWindowExposed(dlg_.get());
    }

    void ChooseFromMenu(QMenu& popup)
    {
        std::vector<QAction*> items;
        CollectItems(&popup, items);
        if (items.empty() || menuRandom_.OneIn(8)) {
            Note("  menu dismissed");
            return;
        }
        QAction* chosen = items[menuRandom_.Below(uint32_t(items.size()))];
        // A sound shown is played often, so that sounds are replaced and
        // entries switched while they play.
        const auto play
            = std::find_if(items.begin(), items.end(), [](QAction* a) { return a->data().toInt() == ID_SOUND_PLAY; });
        if (play != items.end() && menuRandom_.OneIn(3))
            chosen = *play;
        Note("  menu item " + std::to_string(chosen->data().toInt()) + " " + chosen->text().toStdString());
        chosen->trigger();
    }

    // Both accessors need a window. Step sees to that by opening one and returning when dlg_ is
    // null, and CheckInvariants returns early.
    QTableView* list() const { return dlg_->entryList(); }
    CPreviewDlg* preview() const { return dlg_->previewWindow(); }

    // A viewport 300 wide gives x from 0 to 299. The lower bound of 1 makes an empty viewport give
    // 0. The point may lie below the last row, which tests clicks on empty space.
    QPoint ListPoint(StormRandom& r) const
    {
        QWidget* viewport = list()->viewport();
        return QPoint(r.Below(uint32_t(std::max(1, viewport->width()))),
            r.Below(uint32_t(std::max(1, viewport->height()))));
    }

    // The movement is given as an angle only, with an empty pixel delta, as a plain mouse wheel
    // reports it. In Qt's units 120 is one notch. sendEvent returns after the target has handled
    // the event, so the event can live on the stack.
    static void Wheel(QWidget* target, QPoint at, int delta, Qt::KeyboardModifiers modifiers)
    {
        QWheelEvent wheel(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
            modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }

    // QTest's double click is the second click's event alone; a real one
    // comes after a first click, which selects what it is on.
    static void DoubleClick(QWidget* target, QPoint at)
    {
        // The first click may destroy the target; the guard then becomes null and the second is
        // not sent.
        QPointer<QWidget> guard(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        if (guard)
            QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    }

    // Shift and Ctrl are drawn separately at one in four each, so nine times in sixteen there is
    // no modifier and one time in sixteen there are both.
    static Qt::KeyboardModifiers RandomModifiers(StormRandom& r)
    {
        Qt::KeyboardModifiers m;
        if (r.OneIn(4))
            m |= Qt::ShiftModifier;
        if (r.OneIn(4))
            m |= Qt::ControlModifier;
        return m;
    }

    // Types text key by key; characters without a key of their own come as
    // key events that carry only their text, as an input method sends them.
    static void TypeInto(QWidget* target, const QString& text)
    {
        QPointer<QWidget> guard(target);
        for (QChar c : text) {
            // A key may close and destroy the field being typed into, so the guard is looked at
            // before each character.
            if (!guard)
                return;
            // Printable ASCII, space to tilde, can go through QTest as a char. Anything else is a
            // tab, which has its own key, or is sent as text below.
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
                QTest::keyClick(target, char(c.unicode()));
            } else if (c == u'\t') {
                QTest::keyClick(target, Qt::Key_Tab);
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(target, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(target, &release);
            }
        }
    }

    // The preview's view that is shown: the image, the dump, the text view,
    // or null.
    QWidget* ShownPreviewView() const
    {
        CPreviewDlg* p = preview();
        if (!p || !p->isVisible())
            return nullptr;
        if (!p->imageCtrl()->isHidden())
            return p->imageCtrl();
        if (p->dumpTools()->TextViewShown())
            return p->dumpTools()->textView();
        if (!p->dumpCtrl()->isHidden())
            return p->dumpCtrl();
        return nullptr;
    }

    void Step(StormRandom& r)
    {
        callbackRandom_ = StormRandom(r.Next());
        menuRandom_ = StormRandom(r.Next());
        if (!dlg_) {
            OpenWindow(StormRandom(r.Next()));
            return;
        }
        const uint32_t pick = r.Below(100);
        if (pick < 12)
            ClickRow(r);
        else if (pick < 16)
            DoubleClickRow(r);
        else if (pick < 21)
            ClickHeader(r);
        else if (pick < 31)
            ListKey(r);
        else if (pick < 35)
            ListWheel(r);
        else if (pick < 39)
            SelectRow(r);
        else if (pick < 44)
            ListContextMenu(r);
        else if (pick < 53)
            PreviewContextMenu(r);
        else if (pick < 63)
            PreviewInput(r);
        else if (pick < 67)
            Resize(r);
        else if (pick < 76)
            FindBar(r);
        else if (pick < 79)
            OpenOther(r);
        else if (pick < 81)
            ExportAll(r);
        else if (pick < 83)
            DropFile(r);
        else if (pick < 86)
            CloseWindow(r);
        else if (pick < 87)
            Help(r);
        else if (pick < 91)
            Gallery(r);
        else
            Wait(r);
    }

    // The gallery beside the list: shown and hidden (Ctrl+T), clicks and
    // right clicks on thumbnails, its menu, the wheel and the arrows, while
    // the scan and the thumbnails' decoding run and archives switch.
    void Gallery(StormRandom& r)
    {
        CGalleryView* gallery = dlg_->gallery();
        const uint32_t what = r.Below(6);
        if (!gallery || gallery->isHidden() || what == 0) {
            Note("ctrl+T");
            QTest::keyClick(dlg_.get(), Qt::Key_T, Qt::ControlModifier);
            if (!dlg_->gallery() || dlg_->gallery()->isHidden())
                dlg_->ShowGallery(); // the window may not have the keyboard
            return;
        }
        QWidget* viewport = gallery->viewport();
        const QPoint at(int(r.Below(uint32_t(std::max(1, viewport->width())))),
            int(r.Below(uint32_t(std::max(1, viewport->height())))));
        if (what == 1) {
            Note("click the gallery at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
            QTest::mouseClick(viewport, r.OneIn(3) ? Qt::RightButton : Qt::LeftButton, {}, at);
        } else if (what == 2) {
            Note("right-click the gallery");
            QTest::mouseClick(viewport, Qt::RightButton, {}, at);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            ScriptSaveDialog(r);
            QApplication::sendEvent(viewport, &event);
        } else if (what == 3) {
            const int delta = (r.OneIn(2) ? 1 : -1) * 120 * r.Between(1, 20);
            Note("wheel " + std::to_string(delta) + " on the gallery");
            Wheel(viewport, at, delta, {});
        } else if (what == 4) {
            static const int kKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageDown};
            const int key = kKeys[r.Below(5)];
            Note("key " + std::to_string(key) + " on the gallery");
            QTest::keyClick(gallery, Qt::Key(key));
        } else {
            Note("hide the gallery");
            dlg_->HideGallery();
        }
    }

    void ClickRow(StormRandom& r)
    {
        const QPoint at = ListPoint(r);
        const Qt::KeyboardModifiers m = RandomModifiers(r);
        Note("click the list at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, m, at);
    }

    void DoubleClickRow(StormRandom& r)
    {
        const QPoint at = ListPoint(r);
        Note("double-click the list at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
        DoubleClick(list()->viewport(), at);
    }

    void ClickHeader(StormRandom& r)
    {
        // With four columns the draw gives 0 to 4, and 4 stands for the extra place.
        QHeaderView* header = list()->horizontalHeader();
        // One past the last section: the empty space right of the headings.
        const int column = int(r.Below(uint32_t(header->count() + 1)));
        // Three pixels in from the section's left edge is still inside the heading. The extra
        // place is taken near the header's right end, which is empty when the sections do not fill
        // the width.
        const QPoint at = column < header->count()
            ? QPoint(header->sectionViewportPosition(column) + 3, header->height() / 2)
            : QPoint(std::max(0, header->width() - 2), header->height() / 2);
        Note("click the header at column " + std::to_string(column));
        if (r.OneIn(5))
            DoubleClick(header->viewport(), at);
        else
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    void ListKey(StormRandom& r)
    {
        if (r.OneIn(8)) {
            // Every row selected (while the scan and the filter change them),
            // or the selected rows copied, or their indexes.
            const uint32_t what = r.Below(3);
            static const char* const kWhat[] = {"ctrl+A", "ctrl+C", "ctrl+shift+C"};
            Note(std::string(kWhat[what]) + " on the list");
            QTest::keyClick(list(), what == 0 ? Qt::Key_A : Qt::Key_C,
                what == 2 ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            return;
        }
        const int key = kListKeys[r.Below(kListKeys.size())];
        // Shift+arrows extend the selection.
        const Qt::KeyboardModifiers m = r.OneIn(5) ? RandomModifiers(r) : Qt::KeyboardModifiers();
        Note("key " + std::to_string(key) + " on the list" + (m ? " with modifiers " + std::to_string(int(m)) : ""));
        QTest::keyClick(list(), Qt::Key(key), m);
    }

    void ListWheel(StormRandom& r)
    {
        // From 1 to 20 notches either way, so -2400 to 2400 and not 0.
        const int delta = (r.OneIn(2) ? 1 : -1) * 120 * r.Between(1, 20);
        Note("wheel " + std::to_string(delta) + " on the list");
        Wheel(list()->viewport(), ListPoint(r), delta, {});
    }

    void SelectRow(StormRandom& r)
    {
        const int rows = dlg_->entryModel()->rowCount();
        // Often one of the last rows, where the huge-sizes archive keeps the
        // entries that are decoded off the interface thread, so that the
        // steps after it fall on a decode in progress.
        const int row = r.OneIn(3) ? rows - 1 - int(r.Below(4)) : int(r.Below(uint32_t(rows + 2))) - 1;
        Note("select row " + std::to_string(row));
        list()->selectRow(row);
    }

    void ListContextMenu(StormRandom& r)
    {
        const QPoint at = ListPoint(r);
        Note("right-click the list");
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        // The answers have to be ready before the event is sent, because a menu item that saves a
        // file asks for them while sendEvent is still running.
        ScriptSaveDialog(r);
        QApplication::sendEvent(list()->viewport(), &event);
    }

    // What the user answers when an export asks for a file: a fresh folder,
    // a name, a filter, or a cancel. Entries of many megabytes are not
    // written (the damaged archives declare hundreds of them).
    void ScriptSaveDialog(StormRandom& r)
    {
        saveDialog_.requests.clear();
        // 32u << 20 is 32 MiB. An entry of exactly that size may still be saved; one byte more
        // makes the dialog cancel.
        const bool large = preview() && preview()->contentSize() > (32u << 20);
        saveDialog_.cancel = large || r.OneIn(4);
        // All saves share this folder and it is not emptied between steps, so a name can meet a
        // file left by an earlier save.
        saveDialog_.folder = QString::fromStdString((scratch_ / "saved").string());
        fs::create_directories(scratch_ / "saved");
        // Covers no name, a name without an extension, known and unknown extensions, and a
        // subfolder that is not created here.
        static const char* const kNames[]
            = {"", "picture", "picture.png", "x.bmp", "x.jpg", "x.tiff", "raw.bin", "nodir/x.png", "x.unknown"};
        saveDialog_.typedName = QString::fromUtf8(kNames[r.Below(std::size(kNames))]);
        saveDialog_.filterIndex = r.Between(0, 5);
        saveDialog_.replaceWhenAsked = r.OneIn(2);
    }

    void PreviewContextMenu(StormRandom& r)
    {
        // The view may be null while the preview is visible; the preview itself is then the
        // target.
        QWidget* view = ShownPreviewView();
        CPreviewDlg* p = preview();
        if (!p->isVisible()) {
            // Through the list first, as a user would.
            SelectRow(r);
            return;
        }
        QWidget* target = view ? view : p;
        const QPoint at(r.Below(uint32_t(std::max(1, target->width()))),
            r.Below(uint32_t(std::max(1, target->height()))));
        Note("right-click the preview");
        ScriptSaveDialog(r);
        // The event goes to the preview and not to the view under the point, so the position is
        // converted to the preview's coordinates. When the target is the preview itself the
        // conversion changes nothing.
        QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapTo(p, at), target->mapToGlobal(at));
        QApplication::sendEvent(p, &event);
        // After a find or go-to command, type into whatever took the keyboard.
        if (!p->dumpTools()->findBar()->isHidden() && r.OneIn(2))
            DumpFind(r);
        else if (QLineEdit* editor = OpenEditor(); editor && r.OneIn(2))
            TypeIntoEditor(editor, r);
    }

    // A line edit of the preview other than the find bar's (the go-to
    // field, the value editor), when one is open.
    QLineEdit* OpenEditor() const
    {
        // The find bar's field is skipped because DumpFind deals with it, mode and repeated
        // searches included.
        for (QLineEdit* edit : preview()->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit != preview()->dumpTools()->findBar()->patternEdit())
                return edit;
        return nullptr;
    }

    void TypeIntoEditor(QLineEdit* editor, StormRandom& r)
    {
        const QString text = RandomFieldText(r);
        Note("  type '" + text.left(40).toStdString() + "' into an editor");
        QPointer<QLineEdit> guard(editor);
        TypeInto(editor, text);
        static const int kEnds[] = {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Up, Qt::Key_Down};
        // Typing can already have closed the editor, for instance through the tab in one of the
        // text pieces, so the final key is sent only if the editor still exists.
        if (guard)
            QTest::keyClick(guard, Qt::Key(kEnds[r.Below(std::size(kEnds))]));
    }

    // Sets the mode before typing, so the pattern is entered under the mode it will be searched
    // in, and clears what an earlier search left in the field.
    void DumpFind(StormRandom& r)
    {
        CDumpFindBar* bar = preview()->dumpTools()->findBar();
        bar->SetMode(r.OneIn(2) ? CDumpFindBar::TextMode : CDumpFindBar::HexMode);
        const QString text = RandomFieldText(r);
        Note("  find '" + text.left(40).toStdString() + "'");
        bar->patternEdit()->clear();
        TypeInto(bar->patternEdit(), text);
        for (int i = r.Between(1, 4); i > 0; --i) {
            // F3 is listed twice and so makes up half of the draws. Escape can hide the bar, and
            // the loop stops there, since no user could type into it any longer.
            static const int kKeys[] = {Qt::Key_Return, Qt::Key_F3, Qt::Key_F3, Qt::Key_Escape};
            const int key = kKeys[r.Below(std::size(kKeys))];
            QTest::keyClick(bar->patternEdit(), Qt::Key(key), r.OneIn(3) ? Qt::ShiftModifier : Qt::NoModifier);
            if (bar->isHidden())
                break;
        }
    }

    void PreviewInput(StormRandom& r)
    {
        QWidget* view = ShownPreviewView();
        // With no view to aim at, the step goes to the list instead, where a key may select an
        // entry and bring the preview up.
        if (!view) {
            ListKey(r);
            return;
        }
        CPreviewDlg* p = preview();
        const QPoint at(r.Below(uint32_t(std::max(1, view->width()))), r.Below(uint32_t(std::max(1, view->height()))));
        // Of ten draws, two turn the wheel, two drag, one double-clicks, one moves the pointer and
        // four press a key.
        const uint32_t what = r.Below(10);
        if (what < 2) {
            const int delta = (r.OneIn(2) ? 1 : -1) * 120 * r.Between(1, 6);
            const Qt::KeyboardModifiers m = r.OneIn(2) ? Qt::ControlModifier : Qt::NoModifier;
            Note("wheel " + std::to_string(delta) + " on the preview");
            Wheel(view, at, delta, m);
        } else if (what < 4) {
            const QPoint to(r.Below(uint32_t(std::max(1, view->width()))),
                r.Below(uint32_t(std::max(1, view->height()))));
            Note("drag in the preview");
            QTest::mousePress(view, Qt::LeftButton, {}, at);
            QTest::mouseMove(view, to);
            QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        } else if (what < 5) {
            Note("double-click the preview");
            DoubleClick(view, at);
            if (QLineEdit* editor = OpenEditor(); editor && r.OneIn(2))
                TypeIntoEditor(editor, r);
        } else if (what < 6) {
            Note("move over the preview");
            QTest::mouseMove(view, at);
            // Qt sends this event itself only after the pointer has rested for a while. Sending it
            // directly tests the tooltip without the wait.
            QHelpEvent tip(QEvent::ToolTip, at, view->mapToGlobal(at));
            QApplication::sendEvent(view, &tip);
        } else {
            // The text view shares the dump's keys, as only the image control gets the image keys.
            const bool image = view == p->imageCtrl();
            const int key = image ? kImageKeys[r.Below(kImageKeys.size())] : kDumpKeys[r.Below(kDumpKeys.size())];
            Qt::KeyboardModifiers m = r.OneIn(3) ? RandomModifiers(r) : Qt::KeyboardModifiers();
            if (key == Qt::Key_Equal || key == Qt::Key_Minus || key == Qt::Key_0 || key == Qt::Key_G
                || (key == Qt::Key_C && r.OneIn(2)))
                m |= Qt::ControlModifier;
            Note("key " + std::to_string(key) + " on the preview");
            QTest::keyClick(view, Qt::Key(key), m);
            if (!p->dumpTools()->findBar()->isHidden() && r.OneIn(2))
                DumpFind(r);
        }
    }

    void Resize(StormRandom& r)
    {
        QWidget* target = r.OneIn(3) && preview()->isVisible() ? static_cast<QWidget*>(preview()) : dlg_.get();
        // Goes down to a single pixel to try layouts with no room. Qt raises a size below the
        // widget's minimum to that minimum.
        const QSize size(r.Between(1, 1600), r.Between(1, 1200));
        Note("resize " + std::string(target == dlg_.get() ? "the window" : "the preview") + " to "
            + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        target->resize(size);
    }

    void FindBar(StormRandom& r)
    {
        CFindBar* bar = dlg_->findBar();
        const uint32_t what = r.Below(9);
        if (!bar->isVisible() || what == 0) {
            Note("ctrl+F");
            QTest::keyClick(dlg_.get(), Qt::Key_F, Qt::ControlModifier);
            if (!bar->isVisible())
                dlg_->ShowFindBar(); // the window may not have the keyboard
            return;
        }
        if (what == 1) {
            const int kinds = bar->kindBox()->count();
            const int index = int(r.Below(uint32_t(kinds)));
            Note("find kind " + std::to_string(index));
            bar->kindBox()->setCurrentIndex(index);
        } else if (what <= 3) {
            const QString text = RandomFieldText(r);
            Note("find number '" + text.left(40).toStdString() + "'");
            if (r.OneIn(2))
                bar->numberField()->clear();
            TypeInto(bar->numberField(), text);
        } else if (what == 4) {
            Note("backspace in the find bar");
            QTest::keyClick(bar->numberField(), Qt::Key_Backspace);
        } else if (what == 5) {
            Note("esc in the find bar");
            QTest::keyClick(bar->numberField(), Qt::Key_Escape);
        } else if (what == 6) {
            // Esc where the keyboard is in the window with the bar shown: it
            // clears or hides the bar, never ends the window.
            QWidget* target = r.OneIn(2) ? static_cast<QWidget*>(list()) : static_cast<QWidget*>(bar->kindBox());
            Note(std::string("esc on the ") + (target == list() ? "list" : "kind box") + " with the find bar shown");
            QTest::keyClick(target, Qt::Key_Escape);
            if (!dlg_->isVisible())
                stepFailure_ = "esc with the find bar shown ended the window";
        } else if (what == 7) {
            static const int kKeys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down};
            const int key = kKeys[r.Below(std::size(kKeys))];
            Note("key " + std::to_string(key) + " in the find bar's field");
            QTest::keyClick(bar->numberField(), Qt::Key(key));
        } else {
            Note("up on the list with the find bar shown");
            QTest::keyClick(list(), Qt::Key_Up);
        }
    }

    // One path in ten does not exist and one is a folder, so opening has to cope with both; the
    // other eight are archives.
    QString RandomPath(StormRandom& r)
    {
        const uint32_t what = r.Below(10);
        if (what == 0)
            return QString::fromStdString((scratch_ / "missing.dat").string());
        if (what == 1)
            return QString::fromStdString(scratch_.string()); // a folder
        return QString::fromStdString(PickArchive(r).path);
    }

    void OpenOther(StormRandom& r)
    {
        openDialog_.answers.clear();
        // An empty list of answers is the scripted dialog's way of being cancelled, which happens
        // one time in four.
        if (!r.OneIn(4))
            openDialog_.answers.push_back(RandomPath(r));
        Note("ctrl+O "
            + (openDialog_.answers.empty() ? std::string("cancelled") : openDialog_.answers[0].toStdString()));
        // Reset so that the count after the key press tells whether the shortcut reached the
        // command. If the dialog was not asked, the command is called directly, so the step does
        // its work without keyboard focus too.
        openDialog_.asked = 0;
        QTest::keyClick(dlg_.get(), Qt::Key_O, Qt::ControlModifier);
        if (openDialog_.asked == 0)
            dlg_->OnOpenArchive();
        // Counts attempts, cancelled dialogs included.
        ++switches_;
    }

    void ExportAll(StormRandom& r)
    {
        const fs::path folder = scratch_ / "export";
        if (r.OneIn(2)) {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
        exportChoice_ = {};
        // The damaged archive whose entries declare hundreds of megabytes
        // is not exported in full: the disk would fill for nothing.
        if (!r.OneIn(4) && currentArchive_ && currentArchive_->name != "huge-sizes")
            exportChoice_ = ExportAllChoice {QString::fromStdString(folder.string()), r.Between(-1, 5)};
        // All shown, or the selected entries.
        const bool selected = r.OneIn(3);
        Note(std::string(selected ? "ctrl+shift+E " : "ctrl+E ")
            + (exportChoice_.folder.isEmpty() ? std::string("cancelled")
                                              : "format " + std::to_string(exportChoice_.imageFormat)));
        QTest::keyClick(dlg_.get(), Qt::Key_E,
            selected ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    }

    void DropFile(StormRandom& r)
    {
        if (r.OneIn(4)) {
            // The other way: the selected rows dragged out, their files
            // written into the private folder (read mid-scan, too).
            Note("drag the selected rows out");
            std::unique_ptr<QMimeData> data(dlg_->CreateDragData());
            return;
        }
        const QString path = RandomPath(r);
        Note("drop " + path.toStdString());
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = ListPoint(r);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(dlg_.get(), &enter);
        if (!enter.isAccepted())
            return;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(dlg_.get(), &drop);
        ++switches_;
    }

    void CloseWindow(StormRandom& r)
    {
        const uint32_t how = r.Below(4);
        static const char* const kHow[] = {"close box", "esc", "destroyed", "close box, events, destroyed"};
        // The state of the scan is read for the note before anything closes, since the window may
        // be gone afterwards.
        Note(std::string("close the window: ") + kHow[how] + (dlg_->ScanFinished() ? "" : " (mid-scan)"));
        if (how == 0 || how == 3)
            dlg_->close();
        else if (how == 1)
            QTest::keyClick(list(), Qt::Key_Escape);
        if (how == 3)
            QTest::qWait(r.Between(0, 50));
        // A closed window ends the program's run: it is destroyed, and the
        // next run opens a new one, at once or at the next step.
        if (how >= 2 || !dlg_->isVisible())
            dlg_.reset();
        if (!dlg_ && r.OneIn(2))
            OpenWindow(StormRandom(r.Next()));
    }

    // F1's help window, now and then its About box (closed again by the
    // modal closer) or closed itself.
    void Help(StormRandom& r)
    {
        Note("F1");
        QTest::keyClick(dlg_.get(), Qt::Key_F1);
        CHelpDlg* help = dlg_->helpWindow();
        if (help && r.OneIn(2)) {
            Note("About");
            help->aboutButton()->click();
        }
        if (help && r.OneIn(2))
            help->close();
    }

    void Wait(StormRandom& r)
    {
        const int ms = r.Between(0, 40);
        Note("wait " + std::to_string(ms) + " ms");
        // Unlike a plain sleep, qWait keeps handling events, so timers and results from the scan
        // reach the window during the pause.
        QTest::qWait(ms);
    }

    void PrintState()
    {
        const QModelIndexList selected = list()->selectionModel()->selectedRows();
        CPreviewDlg* p = preview();
        std::fprintf(stderr, "  rows %d, selected view row %d, current row %d, preview %s entry %d%s\n",
            dlg_->entryModel()->rowCount(), selected.isEmpty() ? -1 : selected.front().row(),
            list()->currentIndex().row(), p->isVisible() ? "shown" : "hidden", p->entry() ? p->entry()->index : -1,
            p->state() == PreviewState::Decoding ? " (decoding)" : "");
    }

    // Cheap checks of what must hold after every step.
    bool CheckInvariants()
    {
        if (g_staleSoundRead.exchange(false))
            return Fail("a sound's media pipeline read past the end of its buffer (QBuffer::seek: Invalid pos)");
        if (!stepFailure_.empty())
            return Fail(stepFailure_);
        if (!dlg_ || !dlg_->isVisible())
            return true;
        DatArchive& archive = dlg_->archive();
        const uint32_t entries = archive.EntryCount();
        const int rows = dlg_->entryModel()->rowCount();
        CFindBar* bar = dlg_->findBar();
        if (!bar->isVisible()) {
            if (uint32_t(rows) != entries)
                return Fail("the list shows " + std::to_string(rows) + " rows of " + std::to_string(entries)
                    + " entries with no filter");
        } else {
            const QString expected = QStringLiteral("%1 of %2 entries").arg(rows).arg(entries);
            if (bar->countLabel()->text() != expected)
                return Fail("the find bar says '" + bar->countLabel()->text().toStdString() + "', the list shows "
                    + expected.toStdString());
            // A number filter is fixed; a kind filter once the scan is over.
            if (!bar->FiltersByKind() || dlg_->ScanFinished()) {
                std::vector<uint32_t> matching;
                if (const std::optional<EntryQuery> query = bar->Query())
                    FilterDisplayRows(archive, *query, matching);
                if (bar->IsClear())
                    matching.resize(entries);
                if (matching.size() != size_t(rows)) {
                    // What the filter was and which entries it disagrees on,
                    // so that a finding that does not replay still says where.
                    std::string detail = "; kind '" + bar->kindBox()->currentText().toStdString() + "', text '"
                        + bar->numberField()->text().toStdString() + "', scan "
                        + (dlg_->ScanFinished() ? "over" : "running");
                    std::vector<uint32_t> shown;
                    for (int row = 0; row < rows; ++row)
                        shown.push_back(dlg_->entryModel()->rows().DisplayRowOf(row));
                    std::sort(shown.begin(), shown.end());
                    std::vector<uint32_t> differ;
                    std::set_symmetric_difference(shown.begin(), shown.end(), matching.begin(), matching.end(),
                        std::back_inserter(differ));
                    for (size_t i = 0; i < std::min<size_t>(differ.size(), 5); ++i) {
                        const ArchiveEntry& e = archive.EntryAtRow(differ[i]);
                        detail += "; entry " + std::to_string(e.index) + " (type " + std::to_string(LoadContentType(e))
                            + ", counted " + std::to_string(e.counted) + ")";
                    }
                    return Fail("the list shows " + std::to_string(rows) + " rows, the filter matches "
                        + std::to_string(matching.size()) + detail);
                }
            }
        }

        // A status line that wraps shows its second line (the counts at its
        // end), above the window's bottom edge.
        CStatusLabel* label = dlg_->statusLabel();
        if (label->TextLineCount() >= 2
            && (label->height() <= label->LineHeight() || label->geometry().bottom() >= dlg_->height()))
            return Fail("the status line wraps, but its label is " + std::to_string(label->height())
                + " pixels high for lines of " + std::to_string(label->LineHeight()));

        static const QRegularExpression kFilesRead(QStringLiteral("^Files read: (\\d+) \\((\\d+)\\.(\\d\\d)%\\)"));
        const QString status = dlg_->statusLabel()->labelText();
        if (!status.isEmpty()) {
            const QRegularExpressionMatch m = kFilesRead.match(status);
            if (!m.hasMatch())
                return Fail("status line '" + status.toStdString() + "'");
            const qulonglong read = m.captured(1).toULongLong();
            const int percent = m.captured(2).toInt();
            if (read > entries || percent > 100 || (percent == 100 && m.captured(3) != "00"))
                return Fail("status line past 100 %: '" + status.toStdString() + "'");
        }
        if (dlg_->progressBar()->value() > dlg_->progressBar()->maximum())
            return Fail("the progress bar is past its end");

        // The preview follows the current row while it is selected (other
        // rows may be selected beside it).
        CPreviewDlg* p = preview();
        const int current = list()->currentIndex().row();
        if (p->isVisible() && current >= 0 && list()->selectionModel()->isRowSelected(current)) {
            const int32_t entry = archive.EntryAtRow(dlg_->entryModel()->rows().DisplayRowOf(current)).index;
            if (!p->entry() || p->entry()->index != entry)
                return Fail("entry " + std::to_string(entry) + " is current and selected (view row "
                    + std::to_string(current) + ", " + std::to_string(list()->selectionModel()->selectedRows().size())
                    + " rows selected), the preview shows "
                    + (p->entry() ? std::to_string(p->entry()->index) : std::string("nothing")));
        }
        return true;
    }

    // Returns false each time, so a check can report and leave in one statement. The recent steps
    // are printed because the state that broke may have been set up several actions earlier.
    bool Fail(const std::string& what)
    {
        std::fprintf(stderr, "storm: invariant broken: %s\nstorm: the last steps:\n", what.c_str());
        for (const std::string& line : recent_)
            std::fprintf(stderr, "  %s\n", line.c_str());
        PrintReplayLine("invariant broken");
        return false;
    }

    StormOptions options_;
    std::vector<StormArchive> archives_;
    fs::path scratch_;
    SettingsStore settings_;
    QuietMessageBoxes boxes_;
    test::ScriptedOpenFileDialog openDialog_;
    test::ScriptedSaveFileDialog saveDialog_;
    ExportAllChoice exportChoice_;
    StormRandom callbackRandom_ {1};
    StormRandom menuRandom_ {2};
    QTimer modalCloser_;
    std::unique_ptr<CVellumarkDlg> dlg_;
    const StormArchive* currentArchive_ = nullptr;
    std::deque<std::string> recent_;
    uint64_t steps_ = 0;
    double seconds_ = 0;
    // A broken rule a step found itself.
    std::string stepFailure_;
    int windows_ = 0;
    int switches_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    StormOptions options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    g_seed = options.seed;
#ifdef VM_STORM_SANITIZED
    __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
    QApplication app(argc, argv);
    g_previousHandler = qInstallMessageHandler(WatchWarnings);
    std::printf("storm: seed %llu, %s\n", static_cast<unsigned long long>(options.seed),
        options.steps ? (std::to_string(options.steps) + " steps").c_str()
                      : (std::to_string(options.seconds) + " s").c_str());
    std::fflush(stdout);

    test::TempDir scratch;
    fs::create_directories(scratch.path() / "archives");
    std::vector<StormArchive> archives = WriteStormArchives(scratch.path() / "archives", options.seed);

    bool ok = false;
    uint64_t steps = 0;
    double seconds = 0;
    int windows = 0;
    int switches = 0;
    {
        Watchdog watchdog(std::chrono::seconds(120));
        WindowStorm storm(options, std::move(archives), scratch.path());
        ok = storm.Run();
        steps = storm.steps();
        seconds = storm.seconds();
        windows = storm.windows();
        switches = storm.archiveSwitches();
    }
    // As the program does at its end.
    SoundPlayer::WaitForSettlingPipelines(2000);
    if (!ok)
        return 1;
    std::printf("storm: seed %llu: %llu steps in %.1f s, %d windows, %d archive switches, no finding\n",
        static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(steps), seconds, windows,
        switches);
    return 0;
}
