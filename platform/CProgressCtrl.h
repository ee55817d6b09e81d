#pragma once
// A horizontal progress bar drawn by the widget style, like QProgressBar but
// without its synchronous repaints: setting a position only marks the bar for
// the next paint, so a caller may set it thousands of times per second (once
// per scanned entry) and the bar is still drawn at most once per frame.

#include <QWidget>

namespace vm {

class CProgressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CProgressCtrl(QWidget* parent = nullptr);

    // A range with maximum < minimum is taken as [minimum, minimum]; the
    // position is kept inside the range.
    void setRange(int minimum, int maximum);
    void setValue(int value);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int value() const { return value_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = 0;
};

} // namespace vm
