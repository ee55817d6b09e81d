#pragma once
// The main window's status line: an owner-drawn label that paints through an
// off-screen surface (no flicker however often its text changes), wraps its
// text at blanks, honours the alignment and ellipsis styles of its template,
// and takes a dropped .bmp file as its background picture.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace vm {

class CStatusLabel : public QWidget {
    Q_OBJECT
public:
    explicit CStatusLabel(QWidget* parent = nullptr);

    // Binds the control as the dialog template made it: keeps the template's
    // style, copies the current font, takes `text`, and accepts dropped files.
    void PreSubclassWindow(uint32_t templateStyle, const QString& text);
    // Stores the text to draw and repaints.
    void SetLabelText(const QString& text);

    const QString& labelText() const { return text_; }
    // How many lines the text splits into at the label's width, and the
    // height of one.
    int TextLineCount() const;
    int LineHeight() const;
    uint32_t templateStyle() const { return templateStyle_; }
    const QFont& labelFont() const { return font_; }
    bool hasBackBitmap() const { return hasBackBitmap_; }
    QSize backBitmapSize() const { return QSize(backBitmapWidth_, backBitmapHeight_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void DrawLabelText(QPainter& painter, const QRect& rect, const QString& text);

    QString text_;
    bool transparent_ = false;
    bool wordWrap_ = true;
    QColor textColor_;
    QColor backColor_;
    uint32_t templateStyle_ = 0;
    bool hasBackBitmap_ = false;
    QPixmap backBitmap_;
    int backBitmapWidth_ = 0;
    int backBitmapHeight_ = 0;
    QFont font_;
};

} // namespace vm
