#pragma once
// A window that shows pages on screen: a scanned card, a PDF's pages, the pictures of a ticket.
//
//   auto v = ui::create<ui::PageViewer>(owner);   // a window of the owner's, above it
//   v->setCaption("Cartão de Assinatura");
//   v->setPages(ui::PageViewer::loadPages(path, &why));
//   v->setFileName(path);                          // named under the pages
//   v->sizeToPages();                              // as large as the pages need
//   v->placeBeside(owner);                         // next to the window it serves
//   v->Show();                                     // or ui::showModal(*v)
//
// The pages are stacked top to bottom in a scrolled area. Keys: "+" enlarges, "-" reduces,
// "0" shows the real size, "*" fits the page to the window's width, Esc closes; Ctrl with the
// mouse wheel zooms too. The first showing fits a page wider than the window to its width.
// An optional text (the ticket as text) is a second page of the window, "Texto".
#include <QtGui/QImage>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Form.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;

namespace ui {

class PageViewer : public Form {
public:
    explicit PageViewer(QWidget* owner = nullptr);

    void setPages(std::vector<QImage> pages);
    const std::vector<QImage>& pages() const { return pages_; }
    // A text shown on a page of its own ("Texto"); empty: no such page.
    void setText(const std::string& text);
    std::string text() const;
    // The file the pages come from, named under them ("Arquivo: ...").
    void setFileName(const std::string& path);
    // A button "Abrir no aplicativo do sistema" running `open` (hidden while none is set).
    void setOpenExternally(std::function<void()> open);

    // Sizes the window to show the largest page whole, within most of the screen.
    void sizeToPages();
    // Moves the window next to `w` (right, left, below or above it, the first side where it
    // fits on the screen without covering `w`); where none does, it stays where it was. It is
    // raised (not activated) whenever `w` becomes the active window.
    void placeBeside(QWidget* w);

    // The scale the pages are drawn at (1 is the picture's own size).
    double zoom() const { return zoom_; }
    void setZoom(double z);
    void zoomIn();
    void zoomOut();
    // The scale at which the widest page fills the width of the scrolled area.
    double fitWidthZoom() const;

    // The pages read from a file: a picture (any format Qt reads) or a PDF, rendered by
    // pdftoppm (poppler-utils) at 110 dpi, its first `maxPdfPages` pages. Empty when the file
    // cannot be shown; `why` then says why, in words for the person at the workstation.
    static std::vector<QImage> loadPages(const std::string& path, std::string* why = nullptr, int maxPdfPages = 20);

    // The parts, for tests and pictures.
    QTabWidget* Tabs;
    QScrollArea* Area;
    QLabel* Label_Arquivo;
    QPlainTextEdit* Memo_Texto;
    QPushButton* B_Ampliar;
    QPushButton* B_Reduzir;
    QPushButton* B_TamanhoReal;
    QPushButton* B_Ajustar;
    QPushButton* B_AbrirExterno;
    QPushButton* B_Fechar;
    // One label per page, top to bottom.
    std::vector<QLabel*> pageLabels() const { return labels_; }

    void FormShow() override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();

    std::vector<QImage> pages_;
    std::vector<QLabel*> labels_;
    QWidget* pagesBox_ = nullptr;
    QVBoxLayout* pagesLayout_ = nullptr;
    QWidget* textPage_ = nullptr;
    std::function<void()> openExternally_;
    QPointer<QWidget> companion_;
    double zoom_ = 1.0;
    bool fitted_ = false;
};

} // namespace ui
