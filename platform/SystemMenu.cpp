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

} // namespace vm
