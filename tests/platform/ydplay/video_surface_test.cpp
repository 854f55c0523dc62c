#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "picture_scaler.h"
#include "video_surface.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>

namespace surface_test {

// A 4:2:0 frame of a pattern that differs at every pixel and between seeds.
struct PatternFrame {
  AVFrame* f = av_frame_alloc();
  PatternFrame(int w, int h, int seed) {
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(30 + (x * 7 + y * 3 + seed * 50) % 190);
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < (h + 1) / 2; ++y)
        for (int x = 0; x < (w + 1) / 2; ++x)
          f->data[p][y * f->linesize[p] + x] = static_cast<std::uint8_t>(40 + (x * (p + 2) + y * 5 + seed * 70) % 170);
  }
  ~PatternFrame() { av_frame_free(&f); }
};

// A window holding a cell away from its corner, the surface over the cell, and
// an opaque widget of the cell's lying over part of the surface (as a cell's
// title or tool bar does).
struct Window {
  QWidget top;
  QWidget* cell = new QWidget(&top);
  ydplay::VideoSurface* surface = nullptr;
  QWidget* over = nullptr;
  ydplay::PictureScaler scaler;
  explicit Window(bool withOver) {
    top.resize(400, 300);
    cell->setGeometry(37, 21, 240, 160);
    surface = new ydplay::VideoSurface(cell);
    if (withOver) {
      over = new QWidget(cell);
      over->setAutoFillBackground(true);
      QPalette pal = over->palette();
      pal.setColor(QPalette::Window, Qt::green);
      over->setPalette(pal);
      over->setGeometry(10, 100, 50, 30);
      over->raise();
      over->show();
    }
    top.show();
  }
  // A picture from `seed` for the cell at `proportion`, the shown part being
  // `shown` picture pixels: kept planar, at the size it is drawn at.
  ydplay::YuvImage picture(int seed, const QSize& shown, int proportion) {
    const QSize size = ydplay::targetRect(surface->size(), shown, proportion).size();
    PatternFrame frame(size.width() * 3, size.height() * 3, seed);
    return scaler.shrinkPlanar(frame.f, QRect(), size);
  }
  // A picture filling the whole surface, presented.
  ydplay::YuvImage presentWhole(int seed) {
    const QSize shown = surface->size();
    const ydplay::YuvImage planar = picture(seed, shown, 0);
    present(planar, shown, 0);
    return planar;
  }
  void present(const ydplay::YuvImage& planar, const QSize& shown, int proportion) {
    ydplay::PictureMailbox::Picture p;
    p.shown = shown;
    p.proportion = proportion;
    p.planar = planar;
    surface->present(std::move(p));
  }
  // What the window's buffer holds now, or a null image when it is not an
  // image in memory.
  QImage buffer() {
    QPaintDevice* d = top.backingStore() ? top.backingStore()->paintDevice() : nullptr;
    return d && d->devType() == QInternal::Image ? static_cast<QImage*>(d)->copy() : QImage();
  }
};

// Pixels of `got` (at `at`) that differ from `want`, outside `skip` (in
// want's pixels).
int differing(const QImage& got, const QPoint& at, const QImage& want, const QRect& skip = QRect()) {
  int n = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      if (!skip.contains(x, y) && (got.pixel(at.x() + x, at.y() + y) | 0xff000000u) != (want.pixel(x, y) | 0xff000000u)) ++n;
  return n;
}

}  // namespace surface_test

using surface_test::differing;
using surface_test::Window;

// A planar picture is converted straight into the window's buffer where the
// surface lies, with black bars where a kept proportion leaves them, and the
// widget lying over the surface keeps its own pixels.
TEST(VideoSurface, APlanarPictureIsWrittenIntoTheWindowAroundWhatCoversIt) {
  const struct Case {
    QSize shown;
    int proportion;
  } cases[] = {{{240, 160}, 0}, {{1920, 1080}, 1}, {{640, 480}, 1}};
  for (const Case& c : cases) {
    Window w(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.top));
    const ydplay::YuvImage pic = w.picture(1, c.shown, c.proportion);
    ASSERT_FALSE(pic.isNull());
    w.present(pic, c.shown, c.proportion);
    w.surface->repaint();
    const QImage buf = w.buffer();
    ASSERT_FALSE(buf.isNull()) << "the window's buffer is not an image";
    EXPECT_GE(w.surface->directPaints(), 1);
    const QRect target = ydplay::targetRect(w.surface->size(), c.shown, c.proportion);
    const QPoint cellAt(37, 21);
    const QRect overInPicture = QRect(10, 100, 50, 30).translated(-target.topLeft());
    EXPECT_EQ(differing(buf, cellAt + target.topLeft(), pic.toImage(), overInPicture), 0)
        << c.shown.width() << "x" << c.shown.height() << " p" << c.proportion;
    EXPECT_EQ(QColor(buf.pixel(cellAt + QPoint(30, 115))), QColor(Qt::green));
    // The bars, where there are any.
    if (target.top() > 0) {
      EXPECT_EQ(QColor(buf.pixel(cellAt + QPoint(120, target.top() - 1))), QColor(Qt::black));
    }
    if (target.left() > 0) {
      EXPECT_EQ(QColor(buf.pixel(cellAt + QPoint(target.left() - 1, 50))), QColor(Qt::black));
    }
    // Next to the cell, the window's own background is left alone.
    EXPECT_EQ(buf.pixel(36, 60), buf.pixel(5, 5));
    EXPECT_EQ(buf.pixel(37 + 240, 60), buf.pixel(5, 5));
    // The picture now shown reads back as the one given.
    EXPECT_EQ(differing(w.surface->image(), QPoint(0, 0), pic.toImage()), 0);
  }
}

// A paint of part of the surface (a tool tip gone, a widget moved off it)
// writes that part of the picture and not one pixel around it, whatever the
// part's shape and places.
TEST(VideoSurface, APartialPaintWritesOnlyItsPart) {
  Window w(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.top));
  const ydplay::YuvImage pic = w.presentWhole(2);
  ASSERT_FALSE(pic.isNull());
  const QImage whole = pic.toImage();
  const QRegion parts[] = {
      QRegion(31, 17, 61, 43),                                    // odd places and sizes
      QRegion(0, 0, 1, 160) + QRegion(200, 101, 40, 59),          // two pieces, one a column
      QRegion(0, 0, 240, 160) - QRegion(50, 40, 100, 60),         // a frame around a hole
  };
  constexpr QRgb kGuard = 0xff123456;
  for (const QRegion& part : parts) {
    QImage out(300, 220, QImage::Format_RGB32);
    out.fill(kGuard);
    const QPoint at(13, 7);  // where the part's top left lands
    const int direct = w.surface->directPaints();
    w.surface->render(&out, at, part);
    EXPECT_EQ(w.surface->directPaints(), direct + 1);
    int wrong = 0;
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x) {
        const QPoint in = QPoint(x, y) - at + part.boundingRect().topLeft();
        const QRgb want = part.contains(in) ? whole.pixel(in) : kGuard;
        if (out.pixel(x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << part.boundingRect().x() << "," << part.boundingRect().y();
  }
}

// Anywhere else the picture is drawn as an image: a grab, and a painter
// that scales, give the picture too.
TEST(VideoSurface, OtherDevicesDrawThePlanarPictureAsAnImage) {
  Window w(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.top));
  const ydplay::YuvImage pic = w.presentWhole(3);
  ASSERT_FALSE(pic.isNull());
  const QImage grabbed = w.cell->grab().toImage();
  EXPECT_EQ(differing(grabbed, QPoint(0, 0), pic.toImage()), 0);
  const int direct = w.surface->directPaints(), drawn = w.surface->imagePaints();
  QImage half(120, 80, QImage::Format_RGB32);
  half.fill(Qt::white);
  {
    QPainter p(&half);
    p.scale(0.5, 0.5);
    w.cell->render(&p);
  }
  EXPECT_EQ(w.surface->directPaints(), direct);
  EXPECT_EQ(w.surface->imagePaints(), drawn + 1);
  // The scaled drawing is the picture, smoothed or not: a pixel of it is
  // near the mean of the four it stands for.
  const QImage full = pic.toImage();
  const QColor a(full.pixel(100, 60)), b(half.pixel(50, 30));
  EXPECT_NEAR(a.red(), b.red(), 40);
  EXPECT_NEAR(a.green(), b.green(), 40);
}
