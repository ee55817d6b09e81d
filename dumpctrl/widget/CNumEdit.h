#pragma once
// The in-place value editor of the dump control: a small line edit over one
// cell that takes a number in one radix (or one character), limits typing to
// the radix's digits and to the digits the range needs, shows by its colours
// whether the value lies in the range, and reports the keys that leave it to
// its owner. The rules live in NumEditModel; this class routes events.

#include "dumpctrl/model/NumEditModel.h"

#include <QLineEdit>

#include <cstdint>

class QValidator;

namespace vm {

class CNumEdit;

// What the editor tells its owner: which editor, its control id, the code
// that follows from the action, the action and the editor's value at the
// time of sending.
struct NMNUMEDIT {
    CNumEdit* hwndFrom = nullptr;
    uintptr_t idFrom = 0;
    uint32_t code = 0;
    int32_t action = 0;
    uint32_t value = 0;
};

class CNumEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kControlId = 1;

    // A centred, frameless field with the default colours (window text on
    // window while valid, white on red while out of range).
    explicit CNumEdit(QWidget* parent = nullptr);
    ~CNumEdit() override;

    // Sets mode and range, moves `value` into the range and shows it.
    void SetValue(uint32_t value, NumEditMode mode, NumEditLimit limit, uint32_t low = 0, uint32_t high = 0);
    // The value of the text as it stands.
    uint32_t GetValue();
    // Whether the text differs from the one SetValue showed.
    bool IsChanged() const;
    // Whether the last text change left the value inside the range.
    bool IsValid() const { return valid_; }
    const NumEditModel& numModel() const { return model_; }

    // Colours as 0x00BBGGRR values.
    void SetTextColor(uint32_t color);
    void SetBackgroundColor(uint32_t color);
    void SetErrorTextColor(uint32_t color);
    void SetErrorBackgroundColor(uint32_t color);

signals:
    // Delivered synchronously; the receiver may close (and schedule the
    // deletion of) this editor from inside the handler.
    void Notify(const vm::NMNUMEDIT& nm);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Re-tests the range after every change of the text and switches colours.
    void OnUpdate();
    void ApplyColors();
    // Sends `action` to the owner; keys other than Esc only while the value
    // lies in the range. Returns whether the key was one of the editor's.
    bool HandleKey(QKeyEvent* event);
    void NotifyOwner(int action);
    NumEditKeyState KeyState(const QKeyEvent* event) const;

    NumEditModel model_;
    QValidator* caseValidator_ = nullptr;
    bool valid_ = true;
    uint32_t textColor_;
    uint32_t backgroundColor_;
    uint32_t errorTextColor_ = 0xFFFFFF;
    uint32_t errorBackgroundColor_ = 0x0000FF;
};

} // namespace vm
