#pragma once
// What the preview adds around its hex dump: range selection, copying the
// selection (Ctrl+C as hexadecimal text, Ctrl+Shift+C as characters), the
// find bar (Ctrl+F, F3, Shift+F3), the go-to-address field (Ctrl+G), the row
// width, 16-bit items and byte order, and a text view of the entry. None of
// it shows until it is used: with none of it used the preview looks and
// behaves as before.

#include "preview/model/TextViewChoice.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <span>

class QAction;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace vm {

class CDumpCtrl;
class CDumpFindBar;

class PreviewDumpTools : public QObject {
    Q_OBJECT
public:
    // `window` is the preview, `dump` its dump control; both outlive this.
    PreviewDumpTools(QWidget* window, CDumpCtrl* dump);

    // The preview shows an entry (its index) as data, or as something else
    // (an image, a line saying there is no content). The text view applies
    // to the entry it was chosen for (TextViewChoice).
    void OnShowData(std::optional<uint32_t> entry);
    void OnShowOther();
    // The dump and the text view fill the window above the find bar (when
    // it is shown); called after every resize.
    void Layout();

    // The menu commands this adds; false for any other identifier.
    bool OnCommand(int id);
    // Check marks of the added "Hex" items, from the present state.
    void MarkMenu(QMenu* menu) const;

    // Whether the entry shows as text rather than as a hex dump.
    bool TextViewShown() const;
    bool TextMode() const { return textChoice_.text(); }
    QPlainTextEdit* textView() const { return textView_; }
    CDumpFindBar* findBar() const { return findBar_; }

    void CopyHex();
    void CopyText();
    void OpenFind();
    void FindAgain(bool backward);
    void GoToAddress();
    // Row width in bytes, 0 for as many as fit; widens the window when the
    // rows would not fit.
    void SetRowWidth(int bytes);
    void SetTextMode(bool text);

private:
    bool DataShown() const;
    void Find(int from);
    void Copy(bool asText);
    void FillTextView();
    void UpdateActions();

    QWidget* window_;
    CDumpCtrl* dump_;
    CDumpFindBar* findBar_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    TextViewChoice textChoice_;
    std::optional<uint32_t> entry_;
    bool textFilled_ = false;
    QAction* copyHex_ = nullptr;
    QAction* copyText_ = nullptr;
    QAction* find_ = nullptr;
    QAction* findNext_ = nullptr;
    QAction* findPrevious_ = nullptr;
    QAction* goTo_ = nullptr;
};

} // namespace vm
