#include "video_surface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>

#include <algorithm>

namespace ydplay {

QRect targetRect(const QSize& surface, const QSize& picture, int proportion) {
  const QRect whole(QPoint(0, 0), surface);
  double ratio = 0;
  switch (proportion) {
    case 1:
      if (picture.width() > 0 && picture.height() > 0) ratio = double(picture.width()) / picture.height();
      break;
    case 2: ratio = 4.0 / 3.0; break;
    case 3: ratio = 16.0 / 9.0; break;
    default: break;
  }
  if (ratio <= 0 || surface.isEmpty()) return whole;
  int w = surface.width(), h = surface.height();
  if (double(w) / h > ratio)
    w = static_cast<int>(h * ratio + 0.5);
  else
    h = static_cast<int>(w / ratio + 0.5);
  return QRect((surface.width() - w) / 2, (surface.height() - h) / 2, w, h);
}

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(parent->rect());
  storeSize();
  parent->installEventFilter(this);
  show();
}

void VideoSurface::storeSize() {
  const QSize s = size();
  size_->store((static_cast<std::uint64_t>(std::max(0, s.width())) << 32) |
               static_cast<std::uint32_t>(std::max(0, s.height())));
}

void VideoSurface::resizeEvent(QResizeEvent* event) {
  storeSize();
  QWidget::resizeEvent(event);
}

bool VideoSurface::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

bool PictureMailbox::put(Picture picture) {
  std::optional<Picture> old;
  std::lock_guard<std::mutex> lock(m_);
  const bool wasEmpty = !waiting_;
  ++received_;
  if (!wasEmpty) ++replaced_;
  // The replaced picture is let go after the lock: its buffer's release may
  // run the scaler's deleter.
  old.swap(waiting_);
  waiting_ = std::move(picture);
  return wasEmpty;
}

std::optional<PictureMailbox::Picture> PictureMailbox::take() {
  std::optional<Picture> out;
  std::lock_guard<std::mutex> lock(m_);
  out.swap(waiting_);
  return out;
}

long PictureMailbox::received() const {
  std::lock_guard<std::mutex> lock(m_);
  return received_;
}

long PictureMailbox::replaced() const {
  std::lock_guard<std::mutex> lock(m_);
  return replaced_;
}

bool PictureMailbox::waiting() const {
  std::lock_guard<std::mutex> lock(m_);
  return waiting_.has_value();
}

namespace {

// While pictures keep coming, the GUI thread presents those waiting once per
// tick instead of being woken for each: a wall of 64 cells at 25 pictures a
// second woke it, with a system call of the worker's, for nearly every picture
// (a picture presented up to a tick later is still well within its frame
// time; a screen shows no more than about 60 pictures a second anyway). The
// first picture after a quiet tick wakes the GUI thread at once.
constexpr int kPresentTickMs = 10;

// The surfaces with a picture waiting, and whether the GUI thread will look
// at them without being woken (an event posted, or the tick running).
struct DeliveryList {
  using Due = std::vector<std::pair<QPointer<VideoSurface>, std::shared_ptr<PictureMailbox>>>;
  std::mutex m;
  Due due;
  // The storage of the last batch the GUI thread went through, emptied,
  // given back to be filled again: a fresh list grew by doubling to the
  // batch's size on the workers at every tick (half a dozen allocations and
  // copies of each entry for a 64-cell wall), and its large blocks, freed
  // on the GUI thread, had the allocator sweep its free lists.
  Due spare;
  bool posted = false;
};

DeliveryList& deliveries() {
  static DeliveryList list;
  return list;
}

void deliverDue();

// GUI thread: the tick's timer, owned by the application object.
void armTick() {
  static QPointer<QTimer> tick;
  if (!tick) {
    tick = new QTimer(QCoreApplication::instance());
    tick->setSingleShot(true);
    tick->setTimerType(Qt::PreciseTimer);
    tick->setInterval(kPresentTickMs);
    QObject::connect(tick, &QTimer::timeout, &deliverDue);
  }
  tick->start();
}

void deliverDue() {
  DeliveryList& list = deliveries();
  DeliveryList::Due due;
  {
    std::lock_guard<std::mutex> lock(list.m);
    due.swap(list.due);
    list.due.swap(list.spare);
    // A quiet tick: the next picture wakes the GUI thread again.
    if (due.empty()) {
      list.posted = false;
      list.spare.swap(due);
      return;
    }
  }
  for (auto& [surface, mailbox] : due) {
    // A surface gone meanwhile (on this thread) lets its picture go.
    if (surface)
      surface->presentWaiting();
    else
      mailbox->take();
  }
  due.clear();
  {
    std::lock_guard<std::mutex> lock(list.m);
    if (due.capacity() > list.spare.capacity()) list.spare.swap(due);
  }
  armTick();
}

}  // namespace

void deliverPicture(const QPointer<VideoSurface>& surface, const std::shared_ptr<PictureMailbox>& mailbox) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !mailbox) return;
  DeliveryList& list = deliveries();
  {
    std::lock_guard<std::mutex> lock(list.m);
    list.due.emplace_back(surface, mailbox);
    if (list.posted) return;
    list.posted = true;
  }
  // Posted to the application object, never to a surface: the GUI thread may
  // delete a surface at any moment; the weak pointers are checked there.
  QMetaObject::invokeMethod(app, &deliverDue, Qt::QueuedConnection);
}

void VideoSurface::presentWaiting() {
  if (std::optional<PictureMailbox::Picture> p = mailbox_->take()) present(std::move(*p));
}

void VideoSurface::present(PictureMailbox::Picture picture) {
  planar_ = std::move(picture.planar);
  image_ = planar_.isNull() ? std::move(picture.image) : QImage();
  const QSize size = planar_.isNull() ? image_.size() : planar_.size();
  shown_ = picture.shown.isEmpty() ? size : picture.shown;
  proportion_ = picture.proportion;
  overlays_ = std::move(picture.overlays);
  ++presented_;
  update();
}

const QImage& VideoSurface::image() const {
  if (image_.isNull() && !planar_.isNull()) image_ = planar_.toImage();
  return image_;
}

bool VideoSurface::paintDirect(QPainter& p, const QRect& target, const QRegion& region) {
  // Only where the painter writes plain pixels into an image in memory, at
  // whole-pixel offsets and full opacity: the window's buffer, as a widget
  // is painted. Anything else (a scaled or high-density device, a picture,
  // a printer) draws the picture as an image.
  if (planar_.isNull() || planar_.size() != target.size() || p.opacity() < 1.0 || p.hasClipping() ||
      p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto* buffer = static_cast<QImage*>(device);
  if ((buffer->format() != QImage::Format_RGB32 && buffer->format() != QImage::Format_ARGB32_Premultiplied) ||
      buffer->devicePixelRatio() != 1.0)
    return false;
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate) return false;
  const QPoint offset(qRound(t.dx()), qRound(t.dy()));
  if (QPointF(offset) != QPointF(t.dx(), t.dy())) return false;
  // What may be written: the part of the picture inside the region asked to
  // be painted and the engine's system clip (in the buffer's pixels; empty
  // when none is set), which leaves out what other widgets cover.
  QRegion allowed = QRegion(target.translated(offset)).intersected(region.translated(offset));
  const QRegion system = engine->systemClip();
  allowed = allowed.intersected(system.isEmpty() ? QRegion(buffer->rect()) : system.intersected(buffer->rect()));
  // The buffer is written in place: bits() would copy a buffer shared with
  // anyone else, and the engine paints into the same memory.
  auto* bits = const_cast<std::uint8_t*>(buffer->constBits());
  const int stride = buffer->bytesPerLine();
  const QPoint origin = target.topLeft() + offset;
  for (const QRect& r : allowed)
    planar_.convert(r.translated(-origin), bits + static_cast<std::ptrdiff_t>(r.top()) * stride + r.left() * 4, stride);
  return true;
}

void VideoSurface::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  if (image_.isNull() && planar_.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  const QRect target = targetRect(size(), shown_, proportion_);
  // Black only where the picture does not cover (the bars of a kept
  // proportion): filling the whole cell first doubled the pixels written.
  for (const QRect& bar : QRegion(rect()).subtracted(QRegion(target))) p.fillRect(bar, Qt::black);
  // Converted at the size it is drawn at, the picture is only copied (a
  // planar one converted straight into the window); after a resize it is
  // scaled until the next picture comes at the new size.
  if (paintDirect(p, target, event->region())) {
    ++directPaints_;
  } else {
    const QImage& img = image();
    if (img.size() == target.size())
      p.drawImage(target.topLeft(), img);
    else
      p.drawImage(target, img);
    ++imagePaints_;
  }
  const double W = width(), H = height();
  p.setRenderHint(QPainter::Antialiasing);
  for (const OverlayOp& op : overlays_) {
    QColor c = op.colour;
    p.setPen(QPen(c, op.line_width));
    p.setBrush(Qt::NoBrush);
    const QRectF r(QPointF(op.v[0] * W, op.v[1] * H), QPointF(op.v[2] * W, op.v[3] * H));
    switch (op.kind) {
      case OverlayOp::Line: p.drawLine(r.topLeft(), r.bottomRight()); break;
      case OverlayOp::Rect: p.drawRect(r); break;
      case OverlayOp::SolidRect:
        c.setAlphaF(qBound(0.0f, op.alpha, 1.0f));
        p.fillRect(r, c);
        break;
      case OverlayOp::Circle:
        p.drawEllipse(QPointF(op.v[0] * W, op.v[1] * H), op.v[2] * W, op.v[2] * W);
        break;
      case OverlayOp::Text: p.drawText(QPointF(op.v[0] * W, op.v[1] * H), op.text); break;
      case OverlayOp::Picture:
        p.setOpacity(qBound(0.0f, op.alpha, 1.0f));
        p.drawImage(r, op.picture);
        p.setOpacity(1.0);
        break;
    }
  }
}

}  // namespace ydplay
