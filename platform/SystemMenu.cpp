#include "platform/SystemMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QString>
#include <QWidget>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>
#endif

namespace vm {

#ifdef Q_OS_WIN
namespace {

// Turns the system menu's WM_SYSCOMMAND for one window and one command into
// a trigger of the command's action. Owned by the action, so it is removed
// with it.
class SystemCommandFilter : public QObject, public QAbstractNativeEventFilter {
public:
    SystemCommandFilter(QAction* action, HWND window, int id)
        : QObject(action)
        , action_(action)
        , window_(window)
        , id_(id)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SystemCommandFilter() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // The low four bits of the command belong to the system.
        if (msg->hwnd != window_ || msg->message != WM_SYSCOMMAND || (msg->wParam & 0xFFF0) != WPARAM(id_))
            return false;
        action_->trigger();
        *result = 0;
        return true;
    }

private:
    QAction* action_;
    HWND window_;
    int id_;
};

} // namespace
#endif

QAction* AddSystemMenuCommand(QWidget* window, int id, const QString& text, const QKeySequence& fallbackShortcut)
{
    auto* action = new QAction(text, window);
    action->setData(id);
    window->addAction(action);
#ifdef Q_OS_WIN
    (void)fallbackShortcut;
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    if (HMENU menu = GetSystemMenu(hwnd, FALSE)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, UINT_PTR(id), reinterpret_cast<const wchar_t*>(text.utf16()));
        new SystemCommandFilter(action, hwnd, id);
    }
#else
    action->setShortcut(fallbackShortcut);
    action->setShortcutContext(Qt::WindowShortcut);
#endif
    return action;
}

#ifdef Q_OS_WIN
// The submenu and the filter that turns its WM_SYSCOMMANDs into `chosen`.
struct SystemSubmenu::Native : QAbstractNativeEventFilter {
    HWND window = nullptr;
    HMENU submenu = nullptr;
    int firstId = 0;
    int count = 0;
    std::function<void(int)> chosen;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != window || msg->message != WM_SYSCOMMAND)
            return false;
        const int id = int(msg->wParam & 0xFFF0);
        if (id < firstId || (id - firstId) % 16 != 0 || (id - firstId) / 16 >= count)
            return false;
        if (chosen)
            chosen((id - firstId) / 16);
        *result = 0;
        return true;
    }
};

SystemSubmenu::SystemSubmenu(QWidget* window, int firstId, const QString& text, std::function<void(int)> chosen)
    : native_(std::make_unique<Native>())
{
    native_->window = reinterpret_cast<HWND>(window->winId());
    native_->firstId = firstId;
    native_->chosen = std::move(chosen);
    HMENU menu = GetSystemMenu(native_->window, FALSE);
    if (menu == nullptr)
        return;
    native_->submenu = CreatePopupMenu();
    if (native_->submenu == nullptr)
        return;
    AppendMenuW(menu, MF_POPUP | MF_STRING, UINT_PTR(native_->submenu), reinterpret_cast<const wchar_t*>(text.utf16()));
    QCoreApplication::instance()->installNativeEventFilter(native_.get());
}

SystemSubmenu::~SystemSubmenu()
{
    if (native_->submenu != nullptr && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(native_.get());
}

void SystemSubmenu::SetItems(const QStringList& items, const QString& emptyText)
{
    HMENU submenu = native_->submenu;
    if (submenu == nullptr)
        return;
    while (GetMenuItemCount(submenu) > 0)
        DeleteMenu(submenu, 0, MF_BYPOSITION);
    native_->count = int(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        AppendMenuW(submenu, MF_STRING, UINT_PTR(native_->firstId + 16 * int(i)),
            reinterpret_cast<const wchar_t*>(items[i].utf16()));
    if (items.isEmpty())
        AppendMenuW(submenu, MF_STRING | MF_GRAYED, 0, reinterpret_cast<const wchar_t*>(emptyText.utf16()));
}

bool SystemSubmenu::shown() const { return native_->submenu != nullptr; }
#else
struct SystemSubmenu::Native {};

SystemSubmenu::SystemSubmenu(QWidget*, int, const QString&, std::function<void(int)>)
    : native_(std::make_unique<Native>())
{
}

SystemSubmenu::~SystemSubmenu() = default;

void SystemSubmenu::SetItems(const QStringList&, const QString&) {}

bool SystemSubmenu::shown() const { return false; }
#endif

} // namespace vm
