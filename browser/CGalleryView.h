#pragma once
// The gallery beside the entry list: a grid of thumbnails of the textures
// the list shows, each over the preview's background with its kind and size
// under it. What lies where is GalleryLayout's; which thumbnails are decoded
// and kept is ThumbnailLoader's; this view paints what the loader holds and
// reports clicks.

#include "browser/model/GalleryLayout.h"
#include "browser/model/ThumbnailLoader.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace vm {

class DatArchive;

class CGalleryView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CGalleryView(ThumbnailLoader::Options options, QWidget* parent = nullptr);
    ~CGalleryView() override;

    // The items (entry indexes, in the gallery's order). The item that was
    // at the top stays there when it is still shown.
    void SetItems(DatArchive& archive, std::vector<uint32_t> items);
    // Lets go of the archive (before another is opened or it goes).
    void Clear();
    const std::vector<uint32_t>& items() const { return items_; }
    // The entry drawn as selected (-1: none); scrolled into view.
    void SetSelectedEntry(int64_t entry);
    int64_t selectedEntry() const { return selected_; }
    // The preview's background (PreviewBackground) under each thumbnail.
    void SetBackground(int32_t background);

    GalleryLayout Layout() const;
    int64_t ScrollOffset() const;
    ThumbnailLoader& loader() { return *loader_; }

signals:
    // A thumbnail was clicked (left or right button).
    void EntryClicked(uint32_t entry);
    void ContextMenuRequested(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateScrollBar();
    void TellVisible();
    void OnVisibleReady();
    GalleryMetrics Metrics() const;

    std::unique_ptr<ThumbnailLoader> loader_;
    std::vector<uint32_t> items_;
    // Positions in view painted before their thumbnail came.
    std::vector<uint32_t> placeholders_;
    DatArchive* archive_ = nullptr;
    int64_t selected_ = -1;
    int32_t background_ = 3;
    QImage checker_;
};

} // namespace vm
