#pragma once
// The hex dump's tooltip: made on first need, its text follows the hovered
// item (set on the first move over an item, shown from the second one on),
// a button press or an empty format keeps it hidden, and when Qt asks for a
// tip it shows over the client area, at whatever size the control has.
// Which item it describes and when it changes is the model's rule.

#include <QRect>
#include <QString>

class QHelpEvent;
class QWidget;

namespace vm {

class DumpModel;

class DumpTooltip {
public:
    explicit DumpTooltip(DumpModel& model);
    // Hides a tip still shown.
    ~DumpTooltip();
    DumpTooltip(const DumpTooltip&) = delete;
    DumpTooltip& operator=(const DumpTooltip&) = delete;

    // Makes the tooltip (active) when it does not exist yet.
    void Ensure();
    // A new format (directives as in BuildTooltipText); an empty one keeps
    // the tip inactive.
    void SetFormat(const QString& format, bool activate);
    // After a change of the hover state: a different item sets the new text
    // and deactivates the tip, the same item again activates it.
    void Update();
    // A button press or scrolling: the tip goes until the mouse has moved
    // over an item twice again.
    void Forget();
    // Qt asks for a tip at the help event's point of `widget`: shows it while
    // active, with text, inside `client`; false (the event is to be ignored)
    // otherwise.
    bool Show(const QHelpEvent& help, QWidget* widget, const QRect& client);

    const QString& text() const { return text_; }
    bool active() const { return active_; }

private:
    void SetActive(bool active);

    DumpModel& model_;
    bool created_ = false;
    bool toolAdded_ = false;
    bool active_ = false;
    bool shown_ = false;
    QString text_;
};

} // namespace vm
