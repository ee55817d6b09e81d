#pragma once
// The preview's image view: shows a decoded texture at pixel size over a
// chosen background, with scroll bars when the image is larger than the
// view. Each paint composes the whole view off-screen and copies it once.
// The view only shows the image; the preview window owns it.
//
// Beyond that it zooms (Ctrl+wheel at the pointer, Ctrl+= / Ctrl+- / Ctrl+0,
// fit to window; texels enlarge as sharp squares and reduce smoothly), shows
// chosen channels, names the pixel under the pointer in its tooltip and
// copies the image. At 100 % with all channels, as it starts, it draws
// exactly as described above.

#include "preview/model/ImageChannels.h"
#include "preview/model/ImageViewLayout.h"
#include "preview/model/PreviewMenuTable.h"

#include <QBrush>
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

class QImage;
class QScrollBar;

namespace vm {

class CImagePreviewStatic : public QWidget {
    Q_OBJECT
public:
    // The four brushes and the checkerboard; background Check, offsets 0.
    explicit CImagePreviewStatic(QWidget* parent = nullptr);
    ~CImagePreviewStatic() override;

    // Places the view at `rect` of `parent`, gives it identifier `id` and
    // creates its two scroll bars.
    bool Create(const QRect& rect, QWidget* parent, int id);

    // 0 White, 1 Black, 2 Grey, 3 Check, any other value: no background.
    // Repaints the whole view.
    void SetBackground(int32_t background);
    // The image to show (not owned; it must stay alive while it is set), or
    // null. Its pixels must live as long as its copies do (an image that owns
    // them, as decoded textures do): the copy command shares them with the
    // clipboard. The caller repaints.
    void SetImage(const QImage* image);
    // A one-pixel frame around the client area (off for a new view). The
    // image, the bars and their thresholds use the client area inside it.
    void SetBorder(bool border);
    bool HasBorder() const { return border_; }
    // The client area in widget coordinates.
    QRect ClientRect() const;

    const QImage* image() const { return image_; }
    // What kind of texture the image is ("ATEXDXT5", "DDS DXT1"), for the
    // tooltip.
    void SetTextureVariant(const std::string& variant) { variant_ = variant; }

    // The zoom, channel and copy commands (ImageCommands.h); zooming by key
    // or menu keeps the view's centre in place. False for another command.
    bool RunCommand(int command);
    // Zooms to `scale` keeping the image point under `anchor` (a point of
    // the client area) in place; leaves fit-to-window.
    void ZoomTo(double scale, QPoint anchor);
    double zoom() const { return scale_; }
    // Called whenever the zoom or the image changes (the title shows both).
    void SetZoomListener(std::function<void()> listener) { zoomListener_ = std::move(listener); }
    const std::string& textureVariant() const { return variant_; }
    bool fitToWindow() const { return fit_; }
    ImageChannels channels() const { return channels_; }
    void SetChannels(ImageChannels channels);
    // Puts the decoded image, with its alpha, on the clipboard; the clipboard
    // shares its pixels rather than taking a copy of them.
    bool CopyImage() const;
    // The tooltip text for a point of the control (frame included); empty
    // off the image.
    QString PixelTextAt(QPoint point) const;
    // The brush under the image, or null for none.
    const QBrush* backgroundBrush() const { return background_; }
    int horizontalOffset() const { return hOffset_; }
    int verticalOffset() const { return vOffset_; }
    int viewWidth() const { return viewWidth_; }
    int viewHeight() const { return viewHeight_; }
    QScrollBar* verticalBar() const { return vBar_; }
    QScrollBar* horizontalBar() const { return hBar_; }

    // The 16 x 16 checkerboard tile: light grey with white 8 x 8 squares at
    // the top left and bottom right.
    static QImage CheckerTile();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The wheel scrolls through the bars, like dragging their thumbs; with
    // Ctrl it zooms at the pointer.
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Chooses and places the bars, stores the view size, clamps the
    // offsets and sets the bars' ranges. Returns the layout.
    ScrollBarLayout UpdateScrollBars();
    void OnScrollAction(QScrollBar* bar, int action);
    int ZoomedWidth() const;
    int ZoomedHeight() const;
    // The view's pixels for a reduced image or a channel view: worked out for
    // the part in view only, and kept until the image, the zoom, the
    // channels, the offsets or the view's size change.
    const QImage& ViewRegion();
    void InvalidateDisplay() { region_ = QImage(); }

    const QImage* image_ = nullptr;
    QBrush blackBrush_;
    QBrush whiteBrush_;
    QBrush greyBrush_;
    QBrush checkBrush_;
    const QBrush* background_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    QScrollBar* hBar_ = nullptr;
    int hOffset_ = 0;
    int vOffset_ = 0;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    bool updatingBars_ = false;
    bool border_ = false;

    double scale_ = 1.0;
    bool fit_ = false;
    ImageChannels channels_ = ImageChannels::Rgba;
    QImage region_;
    QPoint regionOffset_;
    std::string variant_;
    std::function<void()> zoomListener_;
    void NotifyZoom()
    {
        if (zoomListener_)
            zoomListener_();
    }
    // Wheel turns below one notch, kept for the next event.
    int wheelRemainder_ = 0;
};

} // namespace vm
