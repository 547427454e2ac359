// The page viewer: what it reads (pictures, PDFs, and what it cannot show, with the reason), the
// zoom from the keyboard within its bounds, a window as large as its pages, and its place
// beside the window it serves.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <string>
#include <vector>

#include "platform/ui/PageViewer.h"
#include "tests/platform/ui/UiTestKit.h"

namespace PageViewerTest {

std::string write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path.toStdString();
}

QByteArray png(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

QByteArray pdf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter w(&buffer);
    w.setPageSize(QPageSize(QPageSize::A6));
    QPainter p(&w);
    for (int i = 1; i < pages; ++i) w.newPage();
    p.end();
    return bytes;
}

TEST(PageViewer, ReadsPicturesAndPdfsAndSaysWhyNotTheRest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QByteArray bytes;
        std::size_t pages; // 0: cannot be shown
        std::string why;   // the start of the reason
    };
    const bool pdftoppm = !QStandardPaths::findExecutable("pdftoppm").isEmpty();
    ASSERT_TRUE(pdftoppm) << "pdftoppm (poppler-utils) is missing: scripts/install-deps installs it";
    const std::vector<Case> cases = {
        {"card.png", png({200, 80}), 1, ""},
        // what the content is decides, not the name
        {"card.pdf.png", pdf(3), 3, ""},
        {"card.jpg", png({50, 20}), 1, ""},
        {"card.doc", QByteArray("\xd0\xcf\x11\xe0 not a picture", 20), 0, "o conteúdo não é uma imagem nem um PDF"},
        {"half.pdf", pdf(1).left(40), 0, "o PDF não pôde ser lido"},
        {"empty.png", QByteArray(), 0, "o conteúdo não é uma imagem nem um PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why = "?";
        const auto pages = ui::PageViewer::loadPages(write(dir, c.name, c.bytes), &why);
        EXPECT_EQ(pages.size(), c.pages);
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << why;
        if (c.pages == 0) {
            EXPECT_FALSE(why.empty());
        }
    }
    std::string why;
    EXPECT_TRUE(ui::PageViewer::loadPages(dir.filePath("missing.png").toStdString(), &why).empty());
    EXPECT_EQ(why, "o arquivo não existe");
    // a PDF longer than asked for gives its first pages only
    EXPECT_EQ(ui::PageViewer::loadPages(write(dir, "long.pdf", pdf(5)), nullptr, 2).size(), 2u);
}

TEST(PageViewer, TheKeysZoomWithinBoundsAndEscCloses) {
    auto v = ui::make<ui::PageViewer>();
    v->setPages({QImage(QSize(100, 40), QImage::Format_RGB32)});
    v->Show();
    QApplication::setActiveWindow(v.get());
    QLabel* page = v->pageLabels().at(0);
    EXPECT_EQ(page->size(), QSize(100, 40));
    uitest::press(Qt::Key_Plus);
    EXPECT_EQ(page->size(), QSize(125, 50));
    for (int i = 0; i < 40; ++i) uitest::press(Qt::Key_Plus);
    EXPECT_EQ(v->zoom(), 8.0);
    EXPECT_FALSE(v->B_Ampliar->isEnabled());
    for (int i = 0; i < 60; ++i) uitest::press(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(v->zoom(), 0.1);
    EXPECT_EQ(page->size(), QSize(10, 4));
    EXPECT_FALSE(v->B_Reduzir->isEnabled());
    uitest::press(Qt::Key_0);
    EXPECT_EQ(page->size(), QSize(100, 40));
    // keys with Ctrl or Alt are not the viewer's
    uitest::press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(v->zoom(), 1.0);
    uitest::press(Qt::Key_Escape);
    EXPECT_FALSE(v->isVisible());
}

// A window as large as its card, and placed beside the form it serves where the screen has
// room for it there, never over it.
TEST(PageViewer, ComesUpAsLargeAsItsPagesBesideItsOwner) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    struct Dono : ui::Form {
        Dono() { resize(300, 200); }
    };
    auto dono = ui::make<Dono>();
    dono->move(area.topLeft() + QPoint(10, 10));
    dono->Show();
    auto v = ui::make<ui::PageViewer>(dono.get());
    v->setPages({QImage(QSize(200, 80), QImage::Format_RGB32)});
    v->sizeToPages();
    EXPECT_GE(v->width(), 200 + 24);
    EXPECT_LE(v->height(), area.height());
    v->placeBeside(dono.get());
    v->Show();
    EXPECT_FALSE(v->frameGeometry().intersects(dono->frameGeometry()));
    EXPECT_TRUE(area.contains(v->frameGeometry().topLeft()));
    EXPECT_EQ(v->pageLabels().at(0)->size(), QSize(200, 80)) << "a card that fits is shown at its size";

    // a page larger than the screen: the window stays within it, the page fitted across
    auto grande = ui::make<ui::PageViewer>();
    grande->setPages({QImage(QSize(area.width() * 2, area.height() * 2), QImage::Format_RGB32)});
    grande->sizeToPages();
    EXPECT_LE(grande->width(), area.width());
    EXPECT_LE(grande->height(), area.height());
    grande->Show();
    EXPECT_LT(grande->zoom(), 1.0);
    EXPECT_LE(grande->pageLabels().at(0)->width(), grande->Area->viewport()->width());
}

} // namespace PageViewerTest
