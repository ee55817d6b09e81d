#pragma once
// The project's resizable dialog: each registered control keeps two of its
// corners at fixed distances from points given in percent of the client size,
// the window cannot be made smaller than its size at creation, and a size grip
// sits in the bottom-right corner.

#include <QDialog>
#include <QPointer>
#include <QSize>

#include <vector>

namespace vm {

// A point of the client area in percent of its width and height.
struct AnchorPoint {
    int x = 0;
    int y = 0;
};

constexpr AnchorPoint TOP_LEFT {0, 0};
constexpr AnchorPoint TOP_RIGHT {100, 0};
constexpr AnchorPoint BOTTOM_LEFT {0, 100};
constexpr AnchorPoint BOTTOM_RIGHT {100, 100};

class CAnchorDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAnchorDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Anchors `control` as it now lies in the client area: its top-left corner
    // follows `topLeft`, its bottom-right corner `bottomRight`.
    void AddAnchor(QWidget* control, AnchorPoint topLeft, AnchorPoint bottomRight);
    // Puts `control` at `rect` of the client area as it is now and anchors
    // it there (replacing an anchor it had): a control that appears or
    // makes room for another while the window is open.
    void SetAnchoredGeometry(QWidget* control, const QRect& rect, AnchorPoint topLeft, AnchorPoint bottomRight);
    // The smallest size the user can give the window. Set to the window's size
    // when it is first shown unless set before.
    void SetMinTrackSize(const QSize& size);

    // Where a control goes for a client size (the anchoring arithmetic).
    static QRect AnchoredRect(const QRect& original, const QSize& originalClient, AnchorPoint topLeft,
        AnchorPoint bottomRight, const QSize& client);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Anchor {
        QPointer<QWidget> control;
        QRect original;
        QSize client;
        AnchorPoint topLeft;
        AnchorPoint bottomRight;
    };
    void ApplyAnchors();

    std::vector<Anchor> anchors_;
    bool minTrackSizeSet_ = false;
};

} // namespace vm
