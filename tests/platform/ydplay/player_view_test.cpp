// The player drawing into windows and surfaces, pacing against the GUI thread,
// reverse play, seeking, talk from a microphone and record-file conversion.
#include "player_fixture.h"

using namespace ydplay_player_test;

TEST(VideoSurface, PictureLandsAtTheAskedProportion) {
  struct {
    QSize surface, picture;
    int proportion;
    QRect expected;
  } cases[] = {
      {{400, 300}, {1920, 1080}, 0, {0, 0, 400, 300}},
      {{400, 300}, {1920, 1080}, 1, {0, 37, 400, 225}},
      {{400, 300}, {1920, 1080}, 3, {0, 37, 400, 225}},
      {{400, 300}, {1920, 1080}, 2, {0, 0, 400, 300}},
      {{480, 240}, {320, 240}, 1, {80, 0, 320, 240}},
      {{480, 240}, {320, 240}, 9, {0, 0, 480, 240}},
      {{480, 240}, {0, 0}, 1, {0, 0, 480, 240}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ydplay::targetRect(c.surface, c.picture, c.proportion), c.expected)
        << c.surface.width() << "x" << c.surface.height() << " p" << c.proportion;
}

TEST(VideoSurface, MailboxKeepsTheLatestPictureAndLetsReplacedOnesGoAtOnce) {
  ydplay::PictureMailbox box;
  // Pictures over buffers of their own, which record when they are let go.
  int released[3] = {0, 0, 0};
  std::uint32_t pixels[3][4] = {};
  auto picture = [&](int i) {
    return QImage(
        reinterpret_cast<uchar*>(pixels[i]), 2, 2, QImage::Format_RGB32, [](void* n) { ++*static_cast<int*>(n); },
        &released[i]);
  };
  EXPECT_TRUE(box.put({picture(0), QSize(2, 2), 0, {}, {}}));  // empty: one delivery is due
  EXPECT_FALSE(box.put({picture(1), QSize(4, 4), 1, {}, {}}));  // waiting: replaced, no second delivery
  EXPECT_EQ(released[0], 1);
  EXPECT_FALSE(box.put({picture(2), QSize(6, 6), 2, {}, {}}));
  EXPECT_EQ(released[1], 1);
  EXPECT_EQ(box.received(), 3);
  EXPECT_EQ(box.replaced(), 2);
  EXPECT_TRUE(box.waiting());
  auto taken = box.take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->shown, QSize(6, 6));
  EXPECT_EQ(taken->proportion, 2);
  EXPECT_EQ(taken->image.constBits(), reinterpret_cast<const uchar*>(pixels[2]));
  EXPECT_FALSE(box.waiting());
  EXPECT_FALSE(box.take().has_value());
  taken.reset();
  EXPECT_EQ(released[2], 1);
  // Emptied, the next picture is due for a delivery again.
  EXPECT_TRUE(box.put({picture(0), QSize(2, 2), 0, {}, {}}));
}

TEST(Player, DrawsIntoTheWindowWithOverlays) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(5, 2, 25, 1, 320, 240, kT0, dir.path());
  QWidget cell;
  cell.resize(480, 240);
  cell.show();
  struct Draw {
    YdPlayPort port = 0;
    static void onDraw(const YdPlayDrawInfo*, void* u) {
      const float red[3] = {1.0f, 0.0f, 0.0f};
      const float rect[4] = {0.0f, 0.0f, 0.1f, 1.0f};
      YdPlaySetColor(static_cast<Draw*>(u)->port, red, 1);
      YdPlayDrawSolidRect(static_cast<Draw*>(u)->port, rect, 1.0f);
    }
  } draw;
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  draw.port = port;
  ASSERT_EQ(YdPlaySetPlayWnd(port, reinterpret_cast<void*>(cell.winId())), 0);
  YdPlayRenderActualProportion(port, YDPLAY_PROPORTION_PICTURE);
  YdPlayRegisterSdkwrapperDrawCallback(port, &Draw::onDraw, &draw);
  YdPlayStartPlay(port);
  feed(port, frames);
  auto surface = [&] { return cell.findChild<ydplay::VideoSurface*>(); };
  ASSERT_TRUE(waitUntil([&] { return surface() && surface()->showsLatestOf(2); }));
  // Outside the draw callback no overlay is taken.
  const float rect[4] = {0, 0, 1, 1};
  EXPECT_EQ(YdPlayDrawRect(port, rect, 1), -1);
  const QImage shot = cell.grab().toImage();
  EXPECT_EQ(shot.size(), QSize(480, 240));
  EXPECT_EQ(QColor(shot.pixel(20, 120)), QColor(Qt::red));     // overlay over the left bar
  EXPECT_EQ(QColor(shot.pixel(70, 120)), QColor(Qt::black));   // bar: 4:3 picture in a 2:1 window
  EXPECT_EQ(QColor(shot.pixel(440, 120)), QColor(Qt::black));  // the bar on the other side
  EXPECT_NE(QColor(shot.pixel(240, 120)), QColor(Qt::black));  // picture
  YdPlayStopPlay(port);
  YdPlayDestroyPlayInstance(port);
  // The surface goes with the stop, so the cell paints its idle look again.
  EXPECT_TRUE(waitUntil([&] { return surface() == nullptr; }));
}

// A page closed while the device worker stops the page's players: the GUI
// thread is deleting a surface with its window while the worker drops the
// player's hold on it. The worker must not read the half-destroyed surface
// (the sanitizer build reports it when it does).
TEST(Player, AStopOnAnotherThreadWhileTheSurfaceIsBeingDeletedLeavesItAlone) {
  QWidget cell;
  cell.resize(160, 120);
  cell.show();
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  ASSERT_EQ(YdPlaySetPlayWnd(port, reinterpret_cast<void*>(cell.winId())), 0);
  QPointer<ydplay::VideoSurface> surface = cell.findChild<ydplay::VideoSurface*>();
  ASSERT_FALSE(surface.isNull());  // made at once on the GUI thread
  YdPlayStartPlay(port);
  // A child of the surface, deleted while the surface's own destructor has
  // run and its widget part is being taken down: there the stop comes.
  struct StopOnDelete : QWidget {
    using QWidget::QWidget;
    YdPlayPort port = 0;
    ~StopOnDelete() override {
      std::thread worker([port = port] { YdPlayStopPlay(port); });
      worker.join();
    }
  };
  auto* child = new StopOnDelete(surface.data());
  child->port = port;
  bool childGone = false;
  QObject::connect(child, &QObject::destroyed, [&] { childGone = true; });
  delete surface.data();
  EXPECT_TRUE(childGone);
  EXPECT_TRUE(surface.isNull());
  // What the stop left for the GUI thread finds nothing to delete.
  QCoreApplication::processEvents();
  EXPECT_EQ(cell.findChild<ydplay::VideoSurface*>(), nullptr);
  YdPlayDestroyPlayInstance(port);
}

TEST(Player, ViewAreaIsDrawnAtTheWindowsSizeAndProportion) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(5, 2, 25, 1, 320, 240, kT0, dir.path());
  QWidget cell;
  cell.resize(300, 100);
  cell.show();
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  ASSERT_EQ(YdPlaySetPlayWnd(port, reinterpret_cast<void*>(cell.winId())), 0);
  YdPlayRenderActualProportion(port, YDPLAY_PROPORTION_PICTURE);
  // The right half of the picture: 160x240, half as wide as high (left 160,
  // nothing cut at the right, top or bottom).
  ASSERT_EQ(YdPlayAdjustViewArea(port, 160, 0, 0, 0), 0);
  YdPlayStartPlay(port);
  feed(port, frames);
  auto surface = [&] { return cell.findChild<ydplay::VideoSurface*>(); };
  ASSERT_TRUE(waitUntil([&] { return surface() && surface()->showsLatestOf(2); }));
  EXPECT_EQ(surface()->shownSize(), QSize(160, 240));
  // Converted straight to the 67x100 it takes in the middle of the window.
  EXPECT_EQ(surface()->image().size(), ydplay::targetRect(QSize(300, 100), QSize(160, 240), 1).size());
  const QImage shot = cell.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(40, 50)), QColor(Qt::black));   // bar
  EXPECT_EQ(QColor(shot.pixel(260, 50)), QColor(Qt::black));  // the bar on the other side
  EXPECT_NE(QColor(shot.pixel(150, 50)), QColor(Qt::black));  // picture
  YdPlayDestroyPlayInstance(port);
}

namespace {

// `n` MJPEG pictures of one colour, 320x240, numbered from `seq`.
std::vector<Bytes> colourFrames(const char* colour, int n, std::uint32_t seq, const QString& dir) {
  const QByteArray jpeg =
      ffmpeg({"-f", "lavfi", "-i", QString("color=c=%1:size=320x240").arg(colour), "-frames:v", "1", "-c:v", "mjpeg",
              "-pix_fmt", "yuvj420p", "-f", "mjpeg"},
             dir + "/" + colour + ".mjpeg");
  std::vector<Bytes> out;
  for (int i = 0; i < n; ++i, ++seq)
    out.push_back(videoFrame('I', 5, seq, kT0 + std::uint64_t(seq) * 40000u, 320, 240, jpeg));
  return out;
}

}  // namespace

// A GUI thread that falls behind the worker (a 64-cell wall on a busy
// machine) was handed every picture in a queue of its own, each holding a
// buffer of the scaler's: once the few buffers were held, every further
// picture was converted into fresh memory, and the pages faulting in cost more
// than the conversion. Pictures not yet taken are now replaced by the next.
TEST(Player, PicturesDoNotPileUpBehindABusyGuiThread) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  std::vector<Bytes> frames = colourFrames("blue", 19, 0, dir.path());
  const std::vector<Bytes> last = colourFrames("red", 1, 19, dir.path());
  ASSERT_EQ(last.size(), 1u);
  frames.push_back(last.front());
  QWidget cell;
  cell.resize(160, 120);
  cell.show();
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  ASSERT_EQ(YdPlaySetPlayWnd(port, reinterpret_cast<void*>(cell.winId())), 0);
  auto* surface = cell.findChild<ydplay::VideoSurface*>();
  ASSERT_NE(surface, nullptr);  // made at once on the GUI thread
  const auto player = ydplay::findPlayer(port);
  ASSERT_TRUE(player);
  YdPlayStartPlay(port);
  feed(port, frames);
  // The GUI thread takes no events meanwhile.
  for (int i = 0; i < 1000 && surface->mailbox()->received() < 20; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(surface->mailbox()->received(), 20);
  EXPECT_EQ(surface->presented(), 0);
  EXPECT_EQ(surface->mailbox()->replaced(), 19);
  // One waiting, one being written, one on screen at most.
  EXPECT_LE(player->drawBuffersMade(), 3u);
  ASSERT_TRUE(waitUntil([&] { return surface->showsLatestOf(20); }));
  // Only the last picture is shown, once, at the window's size.
  EXPECT_EQ(surface->presented(), 1);
  EXPECT_EQ(surface->image().size(), QSize(160, 120));
  const QColor middle(surface->image().pixel(80, 60));
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.blue(), 60);
  YdPlayDestroyPlayInstance(port);
}

namespace {

// What a device playback's seek does to its player: the frames fed so far are
// dropped, the decoder and the played time forgotten; the new stream follows.
void clearForSeek(YdPlayPort port) {
  YdPlayClearFrameBuffer(port);
  YdPlayClearFlagEx(port, 1);
  YdPlayClearTime(port);
}

}  // namespace

// The seek is the GUI thread's: the picture of the old stream that waits for
// it in the surface's mailbox when the seek comes is let go, not presented
// after the seek as the window's first picture of the new stream.
TEST(Player, APictureWaitingForTheGuiThreadWhenASeekComesIsNotShownAfterIt) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const std::vector<Bytes> before = colourFrames("blue", 1, 0, dir.path());
  const std::vector<Bytes> after = colourFrames("red", 1, 1500, dir.path());
  QWidget cell;
  cell.resize(160, 120);
  cell.show();
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
  ASSERT_EQ(YdPlaySetPlayWnd(port, reinterpret_cast<void*>(cell.winId())), 0);
  auto* surface = cell.findChild<ydplay::VideoSurface*>();
  ASSERT_NE(surface, nullptr);  // made at once on the GUI thread
  YdPlayStartPlay(port);
  feed(port, before);
  // The GUI thread takes no events meanwhile.
  for (int i = 0; i < 1000 && !surface->mailbox()->waiting(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(surface->mailbox()->waiting());
  clearForSeek(port);
  surface->presentWaiting();  // what the GUI thread's next delivery does
  EXPECT_EQ(surface->presented(), 0) << "the old stream's picture came after the seek";
  feed(port, after);
  ASSERT_TRUE(waitUntil([&] { return surface->presented() > 0 && !surface->mailbox()->waiting(); }));
  EXPECT_EQ(surface->presented(), 1);
  const QColor middle(surface->image().pixel(80, 60));
  EXPECT_GT(middle.red(), 200) << "the new stream's picture";
  EXPECT_LT(middle.blue(), 60) << "the new stream's picture";
  YdPlayDestroyPlayInstance(port);
}

// The player's worker is on its way with a picture of the old stream when the
// seek comes: drawing it (the draw callback runs), or holding the frame it has
// just taken while it asks the source for more. Neither picture may reach the
// window once the seek has returned, and the frame taken is not drawn at all.
TEST(Player, APictureOnItsWayWhenASeekComesNeverReachesTheWindow) {
  NEED_FFMPEG();
  enum Moment { Drawing, AskingForData };
  const struct {
    Moment moment;
    const char* what;
  } cases[] = {{Drawing, "a picture being drawn"}, {AskingForData, "a frame taken as more data is asked for"}};
  yd::test::TempDir dir;
  const std::vector<Bytes> before = colourFrames("blue", 3, 0, dir.path());
  const std::vector<Bytes> after = colourFrames("red", 1, 1500, dir.path());
  const std::uint64_t afterTime = kT0 + 1500u * 40000u;
  for (const auto& c : cases) {
    // The worker's side: every picture drawn (its played time and the frames
    // the worker had finished with before it), and the worker held at the
    // case's moment until the seek is made.
    struct Worker {
      Moment moment;
      YdPlayPort port = 0;
      std::shared_ptr<ydplay::Player> player;
      std::mutex m;
      std::condition_variable cv;
      bool held = false, released = false;
      std::vector<std::pair<std::uint64_t, std::uint64_t>> drawn;
      ~Worker() {
        release();
        if (port) YdPlayDestroyPlayInstance(port);
      }
      void hold() {
        std::unique_lock<std::mutex> lock(m);
        if (held) return;  // the first time only
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
      }
      void release() {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        cv.notify_all();
      }
      static void onDraw(const YdPlayDrawInfo*, void* user) {
        auto* w = static_cast<Worker*>(user);
        {
          std::lock_guard<std::mutex> lock(w->m);
          w->drawn.push_back({YdPlayGetCurPlayedTime(w->port), w->player->handledFrames()});
        }
        if (w->moment == Drawing) w->hold();
      }
      static void onMessage(int code, void* user, std::int64_t, std::int64_t) {
        auto* w = static_cast<Worker*>(user);
        if (code == YDPLAY_MSG_NEED_DATA && w->moment == AskingForData) w->hold();
      }
    } worker;
    worker.moment = c.moment;
    QWidget cell;
    cell.resize(160, 120);
    cell.show();
    worker.port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
    worker.player = ydplay::findPlayer(worker.port);
    ASSERT_EQ(YdPlaySetPlayWnd(worker.port, reinterpret_cast<void*>(cell.winId())), 0);
    auto* surface = cell.findChild<ydplay::VideoSurface*>();
    ASSERT_NE(surface, nullptr);
    YdPlaySetCallbackMessageEx(worker.port, &Worker::onMessage, &worker);
    YdPlayRegisterSdkwrapperDrawCallback(worker.port, &Worker::onDraw, &worker);
    YdPlayStartPlay(worker.port);
    feed(worker.port, before);
    std::size_t drawnBefore = 0;
    {
      std::unique_lock<std::mutex> lock(worker.m);
      ASSERT_TRUE(worker.cv.wait_for(lock, std::chrono::seconds(20), [&] { return worker.held; })) << c.what;
      drawnBefore = worker.drawn.size();
    }
    const long received = surface->mailbox()->received();
    clearForSeek(worker.port);
    worker.release();
    feed(worker.port, after);
    // The new stream's picture is drawn and the worker is done with it, and
    // so with everything before it.
    ASSERT_TRUE(waitUntil([&] {
      std::lock_guard<std::mutex> lock(worker.m);
      for (const auto& d : worker.drawn)
        if (d.first == afterTime) return worker.player->handledFrames() > d.second;
      return false;
    })) << c.what;
    std::vector<std::uint64_t> drawnAfter;
    {
      std::lock_guard<std::mutex> lock(worker.m);
      for (std::size_t i = drawnBefore; i < worker.drawn.size(); ++i) drawnAfter.push_back(worker.drawn[i].first);
    }
    EXPECT_EQ(drawnAfter, std::vector<std::uint64_t>{afterTime}) << c.what << ": drawn after the seek";
    EXPECT_EQ(surface->mailbox()->received() - received, 1) << c.what << ": pictures that reached the window after the seek";
    // The window shows the new stream's picture (and leaves nothing for the
    // GUI thread to deliver after the cell has gone).
    ASSERT_TRUE(waitUntil([&] { return surface->presented() > 0 && !surface->mailbox()->waiting(); })) << c.what;
    const QColor middle(surface->image().pixel(80, 60));
    EXPECT_GT(middle.red(), 200) << c.what;
    EXPECT_LT(middle.blue(), 60) << c.what;
  }
}

// Each picture of a wall woke the GUI thread with an event of its own; the
// surfaces with a picture waiting now share one.
TEST(Player, SurfacesWithPicturesWaitingShareOneWakeOfTheGuiThread) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const std::vector<Bytes> frames = colourFrames("green", 3, 0, dir.path());
  ASSERT_EQ(frames.size(), 3u);
  struct Counter : QObject {
    int calls = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o == QCoreApplication::instance() && e->type() == QEvent::MetaCall) ++calls;
      return false;
    }
  } counter;
  constexpr int kCells = 3;
  std::vector<std::unique_ptr<QWidget>> cells;
  std::vector<YdPlayPort> ports;
  std::vector<ydplay::VideoSurface*> surfaces;
  for (int i = 0; i < kCells; ++i) {
    cells.push_back(std::make_unique<QWidget>());
    cells.back()->resize(80, 60);
    cells.back()->show();
    ports.push_back(YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE));
    ASSERT_EQ(YdPlaySetPlayWnd(ports.back(), reinterpret_cast<void*>(cells.back()->winId())), 0);
    surfaces.push_back(cells.back()->findChild<ydplay::VideoSurface*>());
    ASSERT_NE(surfaces.back(), nullptr);
  }
  // Whatever earlier players left posted is gone before the count starts.
  QCoreApplication::processEvents();
  QCoreApplication::instance()->installEventFilter(&counter);
  for (YdPlayPort port : ports) {
    YdPlayStartPlay(port);
    feed(port, frames);
  }
  // The GUI thread takes no events meanwhile.
  const auto allIn = [&] {
    for (auto* s : surfaces)
      if (s->mailbox()->received() < 3) return false;
    return true;
  };
  for (int i = 0; i < 1000 && !allIn(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(allIn());
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&counter);
  EXPECT_EQ(counter.calls, 1);
  for (auto* s : surfaces) {
    EXPECT_EQ(s->presented(), 1);
    EXPECT_TRUE(s->showsLatestOf(3));
  }
  for (YdPlayPort port : ports) YdPlayDestroyPlayInstance(port);
}

// Once the GUI thread had presented the waiting pictures, the next picture of
// any cell woke it again with an event of its own, so a wall whose pictures
// come a little apart woke it (and made a worker's system call) for nearly
// every picture. Pictures that come while it presents now wait for its next
// tick; only the first after a quiet tick wakes it.
TEST(Player, PicturesComingWhileTheGuiThreadPresentsWaitForItsTickNotAWake) {
  struct Counter : QObject {
    int calls = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o == QCoreApplication::instance() && e->type() == QEvent::MetaCall) ++calls;
      return false;
    }
  } counter;
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::green);
  std::vector<std::unique_ptr<QWidget>> cells;
  std::vector<ydplay::VideoSurface*> surfaces;
  for (int i = 0; i < 3; ++i) {
    cells.push_back(std::make_unique<QWidget>());
    cells.back()->resize(40, 30);
    surfaces.push_back(new ydplay::VideoSurface(cells.back().get()));
  }
  const auto give = [&](ydplay::VideoSurface* s) {
    if (s->mailbox()->put({picture, picture.size(), 0, {}, {}})) ydplay::deliverPicture(s, s->mailbox());
  };
  // Events and ticks for a while: the GUI thread quiet for several ticks.
  const auto quiet = [] {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  quiet();  // earlier tests' ticks have run out before the count starts
  QCoreApplication::instance()->installEventFilter(&counter);
  give(surfaces[0]);
  QCoreApplication::processEvents();
  EXPECT_EQ(surfaces[0]->presented(), 1);
  // While the first is presented, the others come: no further event.
  give(surfaces[1]);
  give(surfaces[2]);
  EXPECT_TRUE(waitUntil([&] { return surfaces[1]->presented() == 1 && surfaces[2]->presented() == 1; }));
  EXPECT_EQ(counter.calls, 1);
  give(surfaces[0]);
  EXPECT_TRUE(waitUntil([&] { return surfaces[0]->presented() == 2; }));
  EXPECT_EQ(counter.calls, 1);
  // After a quiet tick the next picture wakes the GUI thread at once.
  quiet();
  give(surfaces[1]);
  QCoreApplication::processEvents();
  EXPECT_EQ(surfaces[1]->presented(), 2);
  EXPECT_EQ(counter.calls, 2);
  QCoreApplication::instance()->removeEventFilter(&counter);
}

// The GUI thread goes through the surfaces with a picture waiting a batch at a
// time, and the batch's storage is handed back to be filled again: rounds of
// pictures for different cells, one cell deleted with its picture waiting,
// must each present every picture once, lose none, and keep nothing of a
// batch once it has been gone through (a deleted cell's mailbox is let go).
TEST(Player, EachBatchOfWaitingPicturesIsPresentedOnceAndNotKept) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  constexpr int kCells = 4;
  std::vector<std::unique_ptr<QWidget>> cells;
  std::vector<QPointer<ydplay::VideoSurface>> surfaces;
  for (int i = 0; i < kCells; ++i) {
    cells.push_back(std::make_unique<QWidget>());
    cells.back()->resize(40, 30);
    surfaces.push_back(new ydplay::VideoSurface(cells.back().get()));
  }
  const auto give = [&](ydplay::VideoSurface* s) {
    if (s->mailbox()->put({picture, picture.size(), 0, {}, {}})) ydplay::deliverPicture(s, s->mailbox());
  };
  struct Round {
    std::vector<int> cells;  // the cells given a picture, in order
  };
  // A large batch, a smaller one in storage made for the large one, single
  // cells, and a large one again.
  const Round rounds[] = {{{0, 1, 2, 3}}, {{2, 0}}, {{3}}, {{1, 3, 0, 2}}, {{0}}, {{3, 2, 1, 0}}};
  std::vector<int> expected(kCells, 0);
  for (std::size_t r = 0; r < std::size(rounds); ++r) {
    for (int c : rounds[r].cells) {
      give(surfaces[c]);
      ++expected[c];
    }
    ASSERT_TRUE(waitUntil([&] {
      QCoreApplication::processEvents();
      for (int c = 0; c < kCells; ++c)
        if (surfaces[c]->presented() < expected[c]) return false;
      return true;
    }))
        << "round " << r;
    for (int c = 0; c < kCells; ++c) EXPECT_EQ(surfaces[c]->presented(), expected[c]) << "round " << r << " cell " << c;
  }
  // A cell deleted while its picture waits: its entry is dropped with the
  // batch, and with it the last hold on the mailbox.
  std::weak_ptr<ydplay::PictureMailbox> box = surfaces[1]->mailbox();
  give(surfaces[1]);
  give(surfaces[2]);
  cells[1].reset();
  ++expected[2];
  EXPECT_TRUE(waitUntil([&] {
    QCoreApplication::processEvents();
    return surfaces[2]->presented() == expected[2] && box.expired();
  }));
  EXPECT_TRUE(surfaces[1].isNull());
  EXPECT_TRUE(box.expired());
  EXPECT_EQ(surfaces[2]->presented(), expected[2]);
}

TEST(Player, CallsOnUnknownHandlesFail) {
  const YdPlayPort gone = 0xDEAD;
  EXPECT_EQ(YdPlayStartPlay(gone), -1);
  EXPECT_EQ(YdPlayStopPlay(gone), -1);
  EXPECT_EQ(YdPlayDestroyPlayInstance(gone), -1);
  EXPECT_EQ(YdPlayGetCurPlayedTime(gone), 0u);
  EXPECT_EQ(YdPlayOpenSound(gone, 0, 0, 0), -1);
  EXPECT_EQ(YdPlayCapturePicture(gone, "/tmp/x.jpg"), -1);
  EXPECT_EQ(YdPlayCreatePlayInstance(9), 0u);
  EXPECT_EQ(YdPlayUploadPictureFromMemory(gone, nullptr, 0, 0), 0);
}

TEST(Player, ReversePlayShowsKeyFramesBackwardsToTheStart) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  auto frames = videoClip(2, 40, 10, 10, 96, 64, kT0, dir.path());
  const std::string a = writeRecord(dir.file("a.dat"), frames);
  std::vector<YdPlayFileEntry> entries;
  Observer obs;
  YdPlayPort port = 0;
  ASSERT_NO_FATAL_FAILURE(openPaused({a}, entries, obs, port));
  // Positioned before the start, so that the first picture is the one at 3.5 s.
  ASSERT_EQ(YdPlaySetCurPlayedTimeEX(port, kT0 + 3500000), 0);
  YdPlayStartPlay(port);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 1; }));
  ASSERT_EQ(YdPlaySetPlayModeEx(port, YDPLAY_MODE_REVERSE, 0), 0);
  ASSERT_EQ(YdPlaySetPlayModeEx(port, YDPLAY_MODE_FAST16, 0), 0);
  ASSERT_TRUE(waitUntil([&] { return obs.has(YDPLAY_MSG_FILE_END); }, 10000));
  YdPlayDestroyPlayInstance(port);
  std::lock_guard<std::mutex> lock(obs.m);
  // After the paused picture at 3.5 s: the key frames at 3, 2, 1 and 0 s.
  const std::vector<std::uint64_t> expected{kT0 + 3500000, kT0 + 3000000, kT0 + 2000000, kT0 + 1000000, kT0};
  EXPECT_EQ(obs.times, expected);
}

TEST(Player, SeekByKeyFrameIndexShowsThatKeyFrame) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  auto frames = videoClip(2, 30, 10, 10, 96, 64, kT0, dir.path());
  const std::string a = writeRecord(dir.file("a.dat"), frames);
  std::vector<YdPlayFileEntry> entries;
  Observer obs;
  YdPlayPort port = 0;
  ASSERT_NO_FATAL_FAILURE(openPaused({a}, entries, obs, port));
  EXPECT_EQ(YdPlaySeekByKeyFrameIndex(port, 0, 3, 0), -1);  // three key frames: 0..2
  EXPECT_EQ(YdPlaySeekByKeyFrameIndex(port, 1, 0, 0), -1);  // one file
  ASSERT_EQ(YdPlaySeekByKeyFrameIndex(port, 0, 2, 0), 0);
  YdPlayStartPlay(port);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 1; }));
  EXPECT_EQ(YdPlayGetCurPlayedTime(port), kT0 + 2000000);
  // Single frame steps one picture on.
  ASSERT_EQ(YdPlaySetPlayModeEx(port, YDPLAY_MODE_SINGLE_FRAME, 0), 0);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 2; }));
  EXPECT_EQ(YdPlayGetCurPlayedTime(port), kT0 + 2100000);
  YdPlayDestroyPlayInstance(port);
}

TEST(Player, ClearingWaitsForTheNextKeyFrameAndClearTimeForgetsTheTime) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  auto frames = videoClip(2, 20, 10, 10, 96, 64, kT0, dir.path());
  Observer obs;
  const YdPlayPort port = startLive(obs);
  feed(port, std::vector<Bytes>(frames.begin(), frames.begin() + 5));
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 5; }));
  EXPECT_EQ(YdPlayClearFrameBuffer(port), 0);
  EXPECT_EQ(YdPlayClearFlagEx(port, 1), 0);
  EXPECT_EQ(YdPlayClearTime(port), 0);
  EXPECT_EQ(YdPlayGetCurPlayedTime(port), 0u);
  // The rest of the first group is dropped; the second group is shown, and
  // its first picture is announced again.
  feed(port, std::vector<Bytes>(frames.begin() + 5, frames.end()));
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 15; }));
  YdPlayDestroyPlayInstance(port);
  std::lock_guard<std::mutex> lock(obs.m);
  EXPECT_EQ(obs.pictures.load(), 15);
  EXPECT_EQ(obs.times[5], kT0 + 1000000);
  EXPECT_EQ(std::count(obs.messages.begin(), obs.messages.end(), int(YDPLAY_MSG_RENDER_PICTURE)), 2);
}

TEST(Player, ViewAreaIsAnsweredWithAZoomNotification) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  auto frames = videoClip(5, 2, 10, 1, 160, 120, kT0, dir.path());
  struct Zoom {
    std::mutex m;
    std::vector<YdPlayZoomRect> got;
    static void onZoom(const YdPlayZoomRect* z, void* u) {
      auto* s = static_cast<Zoom*>(u);
      std::lock_guard<std::mutex> lock(s->m);
      s->got.push_back(*z);
    }
  } zoom;
  Observer obs;
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  obs.attach(port);
  YdPlayZoomInfo info{};
  info.callback = &Zoom::onZoom;
  info.user = &zoom;
  YdPlaySetZoomCallback(port, &info);
  YdPlayStartPlay(port);
  feed(port, frames);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 2; }));
  // 40 and 30 pixels cut from each side of the 160x120 picture.
  ASSERT_EQ(YdPlayAdjustViewArea(port, 40, 40, 30, 30), 0);
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard<std::mutex> lock(zoom.m);
    return !zoom.got.empty();
  }));
  YdPlayDestroyPlayInstance(port);
  std::lock_guard<std::mutex> lock(zoom.m);
  const YdPlayZoomRect& z = zoom.got.front();
  EXPECT_EQ(z.picture_width, 160);
  EXPECT_EQ(z.picture_height, 120);
  EXPECT_EQ(z.zoom_left, 40);
  EXPECT_EQ(z.zoom_top, 30);
  EXPECT_EQ(z.zoom_width, 80);
  EXPECT_EQ(z.zoom_height, 60);
}

TEST(Player, NewPlayersStartAtTheProcessVolume) {
  const int before = YdPlayGetPlayVolume();
  EXPECT_EQ(YdPlaySetPlayVolume(30), 0);
  EXPECT_EQ(YdPlayGetPlayVolume(), 30);
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  EXPECT_EQ(YdPlayGetPlayVolume_s(port), 30);
  EXPECT_EQ(YdPlaySetPlayVolume_s(port, 250), 0);
  EXPECT_EQ(YdPlayGetPlayVolume_s(port), 100);
  YdPlayDestroyPlayInstance(port);
  YdPlaySetPlayVolume(500);
  EXPECT_EQ(YdPlayGetPlayVolume(), 100);
  YdPlaySetPlayVolume(before);
}

namespace {

// A microphone that says one second of a tone from its own thread.
class ToneMicrophone : public ydplay::AudioSource {
 public:
  ToneMicrophone(int rate, ydplay::PcmHandler handler) {
    thread_ = std::thread([this, rate, handler] {
      std::vector<std::int16_t> block(rate / 10);
      for (int b = 0; b < 10 && !stop_.load(); ++b) {
        for (std::size_t i = 0; i < block.size(); ++i)
          block[i] = static_cast<std::int16_t>(8000 * std::sin((b * block.size() + i) * 2 * M_PI * 300 / rate));
        handler(block.data(), block.size());
      }
    });
  }
  ~ToneMicrophone() override {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct SourceGuard {
  ~SourceGuard() { ydplay::setAudioSourceFactory({}); }
};

}  // namespace

TEST(Player, TalkSendsTheMicrophoneUnlessRecordingIsDisabled) {
  SinkGuard sinkGuard;
  SourceGuard sourceGuard;
  ydplay::setAudioSinkFactory([] { return std::make_unique<ydplay::NullAudioSink>(); });
  std::atomic<int> opened{0};
  ydplay::setAudioSourceFactory([&](int rate, ydplay::PcmHandler h) {
    ++opened;
    return std::make_unique<ToneMicrophone>(rate, std::move(h));
  });
  struct Sent {
    std::atomic<std::size_t> bytes{0};
    std::atomic<int> frames{0};
    std::atomic<int> odd{0};
    static int onDual(std::uint32_t len, const std::uint8_t* data, void* u) {
      auto* s = static_cast<Sent*>(u);
      ydplay::FrameHeader h;
      if (ydplay::parseFrame(data, len, h) && h.codec == 38) {
        s->bytes += h.payload_length - 4;
        ++s->frames;
        if (h.payload_length != 84) ++s->odd;  // 20 ms of 4-bit codewords and the unit header
      }
      return 0;
    }
  };
  for (int disable : {0, 1}) {
    SCOPED_TRACE(disable);
    Sent sent;
    opened = 0;
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_TALK);
    YdPlayRegisterSetDualCallback(port, &Sent::onDual, &sent);
    YdPlayTalkInfo info{};
    info.sample_rate = 8000;
    info.audio_format = 38;  // G.726 at 32 kbit/s
    info.disable_record = disable;
    ASSERT_EQ(YdPlayStartDualTalk_V1(port, &info), 0);
    EXPECT_EQ(YdPlayStartDualTalk_V1(port, &info), -1);  // one talk at a time
    if (!disable) {
      // The encoder takes 2048 samples at a time: a second of sound gives
      // three of them, cut into 20 ms units (6144 samples -> 38 units).
      EXPECT_TRUE(waitUntil([&] { return sent.frames.load() >= 38; }));
      EXPECT_EQ(sent.odd.load(), 0);
    }
    EXPECT_EQ(YdPlayStopDualTalk(port), 0);
    YdPlayDestroyPlayInstance(port);
    EXPECT_EQ(opened.load(), disable ? 0 : 1);
    if (disable) {
      EXPECT_EQ(sent.frames.load(), 0);
    }
  }
}

TEST(Player, ReverseDeviceStreamIsPacedBackwards) {
  // Key frames of a device's reverse stream, latest first, 1 s apart: at 16
  // times speed three gaps take about 190 ms, at once they would take none.
  NEED_FFMPEG();
  yd::test::TempDir dir;
  auto clip = videoClip(5, 4, 1, 1, 64, 48, kT0, dir.path());
  std::vector<Bytes> reversed(clip.rbegin(), clip.rend());
  Observer obs;
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
  obs.attach(port);
  YdPlaySetPlayModeEx(port, YDPLAY_MODE_REVERSE, 0);
  YdPlaySetPlayModeEx(port, YDPLAY_MODE_FAST16, 0);
  YdPlayStartPlay(port);
  const auto begun = std::chrono::steady_clock::now();
  feed(port, reversed);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 4; }));
  const auto took = std::chrono::steady_clock::now() - begun;
  YdPlayDestroyPlayInstance(port);
  EXPECT_GE(took, std::chrono::milliseconds(150));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  std::lock_guard<std::mutex> lock(obs.m);
  const std::vector<std::uint64_t> expected{kT0 + 3000000, kT0 + 2000000, kT0 + 1000000, kT0};
  EXPECT_EQ(obs.times, expected);
}

// At a slow speed the frame interval is stretched on the wall clock: a
// frame further ahead than the pacing limit is a jump in the time stamps
// only when it is that far ahead in media time. A recording of few frames
// a second played slowly waits each of them out; a real jump (ten minutes
// between frames) is still shown at once, not waited for.
TEST(Player, SlowSpeedsWaitOutLongFrameIntervalsAndNotJumps) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto clip = videoClip(5, 3, 1, 1, 64, 48, kT0, dir.path());
  ASSERT_EQ(clip.size(), 3u);
  const struct Case {
    int mode;
    std::uint64_t gapUs;  // between frames, in media time
    int shown;            // pictures shown in the first 1.2 s
  } cases[] = {
      {YDPLAY_MODE_SLOW16, 250000, 1},     // 4 s a frame
      {YDPLAY_MODE_SLOW8, 500000, 1},      // 4 s a frame
      {YDPLAY_MODE_SLOW4, 1000000, 1},     // 4 s a frame
      {YDPLAY_MODE_SLOW16, 600000000, 3},  // ten minutes: a jump
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " gap " << c.gapUs << " us");
    std::vector<Bytes> frames;
    for (std::uint32_t i = 0; i < clip.size(); ++i) {
      const QByteArray payload(reinterpret_cast<const char*>(clip[i].data()) + 40, int(clip[i].size()) - 40);
      frames.push_back(videoFrame('I', 5, i, kT0 + i * c.gapUs, 64, 48, payload));
    }
    Observer obs;
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_PLAYBACK);
    obs.attach(port);
    YdPlaySetPlayModeEx(port, c.mode, 0);
    YdPlayStartPlay(port);
    feed(port, frames);
    ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(obs.pictures.load(), c.shown);
    YdPlayDestroyPlayInstance(port);
  }
}

TEST(Player, ConvertsRecordFilesIntoMp4) {
  NEED_FFMPEG();
  if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "ffprobe is not installed";
  yd::test::TempDir dir;
  struct Progress {
    std::mutex m;
    std::vector<int> values;
    static int onProgress(int p, void* u) {
      auto* s = static_cast<Progress*>(u);
      std::lock_guard<std::mutex> lock(s->m);
      s->values.push_back(p);
      return 0;
    }
    int last() {
      std::lock_guard<std::mutex> lock(m);
      return values.empty() ? -2 : values.back();
    }
  };
  struct {
    const char* name;
    std::uint8_t codec;
    int expectedEnd;
  } cases[] = {{"H.264", 2, 100}, {"H.265", 8, 100}, {"MJPEG", 5, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frames = videoClip(c.codec, 30, 10, 10, 160, 120, kT0, dir.path());
    const std::string src = writeRecord(dir.file(QString("src%1.dat").arg(c.codec)), frames);
    const QString mp4 = dir.file(QString("out%1.mp4").arg(c.codec));
    Progress progress;
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
    ASSERT_EQ(YdPlayConvertFileStart(port, src.c_str(), mp4.toUtf8().constData(), &progress, &Progress::onProgress), 0);
    ASSERT_TRUE(waitUntil([&] { return progress.last() == 100 || progress.last() == -1; }));
    EXPECT_EQ(YdPlayConvertFileStop(port), 0);
    YdPlayDestroyPlayInstance(port);
    EXPECT_EQ(progress.last(), c.expectedEnd);
    {
      std::lock_guard<std::mutex> lock(progress.m);
      EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end() - 1));
    }
    if (c.expectedEnd != 100) continue;
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames,width,height", "-of", "csv=p=0", mp4});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), QByteArray("160,120,30"));
  }
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
  EXPECT_EQ(YdPlayConvertFileStart(port, dir.file("missing.dat").toUtf8().constData(),
                                   dir.file("x.mp4").toUtf8().constData(), nullptr, nullptr), -1);
  YdPlayDestroyPlayInstance(port);
}

// AVI has no codec tag for H.265 of its own: a conversion that left the tag
// to the muxer wrote one that reads back as raw pictures.
// MPEG-TS clocks start late (about 1.4 s after 0); a copy keeping that start
// was longer than its source by as much.
TEST(Player, AContainerCopyStartsAtZeroWhateverTheSourcesClockStart) {
  NEED_FFMPEG();
  if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "ffprobe is not installed";
  yd::test::TempDir dir;
  const QString ts = dir.file("src.ts");
  ASSERT_EQ(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=duration=3:size=160x120:rate=10", "-c:v", "libx264", "-g", "10",
                                         "-f", "mpegts", ts}),
            0);
  for (const char* kind : {"mp4", "avi"}) {
    SCOPED_TRACE(kind);
    const QString out = dir.file(QString("out.%1").arg(kind));
    std::atomic<int> last{-2};
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
    ASSERT_EQ(YdPlayConvertFileStart(port, ts.toUtf8().constData(), out.toUtf8().constData(), &last,
                                     [](int p, void* u) {
                                       static_cast<std::atomic<int>*>(u)->store(p);
                                       return 0;
                                     }),
              0);
    ASSERT_TRUE(waitUntil([&] { return last.load() == 100 || last.load() == -1; }));
    YdPlayConvertFileStop(port);
    YdPlayDestroyPlayInstance(port);
    ASSERT_EQ(last.load(), 100);
    const Probe p = probe(out);
    EXPECT_EQ(p.frames.value(0), 30);
    EXPECT_NEAR(p.duration, 3.0, 0.25);
  }
}

TEST(Player, H265ConvertedToAviReadsBackAsH265NotRawPictures) {
  NEED_FFMPEG();
  if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "ffprobe is not installed";
  yd::test::TempDir dir;
  const std::string src = writeRecord(dir.file("src.dat"), videoClip(8, 30, 10, 10, 160, 120, kT0, dir.path()));
  const QString avi = dir.file("out.avi");
  std::atomic<int> last{-2};
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
  ASSERT_EQ(YdPlayConvertFileStart(port, src.c_str(), avi.toUtf8().constData(), &last,
                                   [](int p, void* u) {
                                     static_cast<std::atomic<int>*>(u)->store(p);
                                     return 0;
                                   }),
            0);
  ASSERT_TRUE(waitUntil([&] { return last.load() == 100 || last.load() == -1; }));
  YdPlayConvertFileStop(port);
  YdPlayDestroyPlayInstance(port);
  ASSERT_EQ(last.load(), 100);
  const Probe p = probe(avi);
  EXPECT_TRUE(p.format.contains("avi")) << p.format.toStdString();
  EXPECT_EQ(p.codecs.value(0), "hevc");
  EXPECT_EQ(p.frames.value(0), 30);
}

namespace {

// A cell surface like the video wall's: a native window that paints nothing
// itself and has no paint engine while video runs.
class NativeCell : public QWidget {
 public:
  NativeCell() {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
  }
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {}
};

}  // namespace

TEST(Player, DrawsIntoANativeCellWithoutAPaintEngine) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(5, 2, 25, 1, 320, 240, kT0, dir.path());
  QWidget top;
  top.resize(400, 300);
  auto* cell = new NativeCell;
  cell->setParent(&top);
  cell->setGeometry(0, 0, 400, 300);
  top.show();
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  // The window id may be handed over from another thread (the device worker).
  std::thread([&] { YdPlaySetPlayWnd(port, reinterpret_cast<void*>(cell->winId())); }).join();
  YdPlayStartPlay(port);
  auto surface = [&] { return cell->findChild<ydplay::VideoSurface*>(); };
  // The surface is made on the GUI thread's next events; pictures drawn
  // before it is there are shown nowhere, and this clip has only two.
  ASSERT_TRUE(waitUntil([&] { return surface() != nullptr; }));
  feed(port, frames);
  ASSERT_TRUE(waitUntil([&] { return surface() && surface()->showsLatestOf(2); }));
  EXPECT_EQ(surface()->geometry(), cell->rect());
  cell->resize(200, 100);
  EXPECT_EQ(surface()->geometry(), QRect(0, 0, 200, 100));  // follows the cell
  // The whole picture is shown, converted to the size it is drawn at rather
  // than the picture's own.
  EXPECT_EQ(surface()->shownSize(), QSize(320, 240));
  EXPECT_TRUE(surface()->image().size() == QSize(400, 300) || surface()->image().size() == QSize(200, 100))
      << surface()->image().width() << "x" << surface()->image().height();
  // Stopped, the cell shows its own look; started again, the video is back.
  YdPlayStopPlay(port);
  EXPECT_EQ(surface(), nullptr);
  YdPlayStartPlay(port);
  ASSERT_TRUE(waitUntil([&] { return surface() != nullptr; }));
  feed(port, frames);
  ASSERT_TRUE(waitUntil([&] { return surface() && surface()->showsLatestOf(1); }));
  // Destroyed on another thread than the GUI: the surface goes with the next events.
  std::thread([&] { YdPlayDestroyPlayInstance(port); }).join();
  EXPECT_TRUE(waitUntil([&] { return surface() == nullptr; }));
}

TEST(Player, ReleasingTheLibraryStopsForgottenPlayers) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const auto frames = videoClip(5, 3, 25, 1, 64, 48, kT0, dir.path());
  Observer obs;
  const YdPlayPort port = startLive(obs);
  feed(port, frames);
  ASSERT_TRUE(waitUntil([&] { return obs.pictures.load() >= 3; }));
  EXPECT_EQ(YdPlayDeinitPlayLib(), 0);
  // The handle is gone and nothing more is reported.
  EXPECT_EQ(feedOne(port, frames[0]), -1);
  EXPECT_EQ(YdPlayDestroyPlayInstance(port), -1);
  EXPECT_EQ(obs.pictures.load(), 3);
  EXPECT_EQ(YdPlayInitPlayLib(4, 0, 0), 0);
  const YdPlayPort again = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  EXPECT_NE(again, 0u);
  YdPlayDestroyPlayInstance(again);
}

namespace {

// `n` pictures of one colour, w x h, in the pixel format the codec's decoder
// gives: H.264 in yuv420p (limited range), MJPEG in yuvj420p (full range).
std::vector<Bytes> colourClip(std::uint8_t codec, const char* colour, int w, int h, int n, const QString& dir) {
  QStringList args{"-f", "lavfi", "-i", QString("color=c=%1:size=%2x%3:rate=25").arg(colour).arg(w).arg(h),
                   "-frames:v", QString::number(n)};
  std::vector<AccessUnit> units;
  if (codec == 2) {
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-qp" << "0" << "-bf" << "0" << "-pix_fmt"
         << "yuv420p" << "-f" << "h264";
    units = splitAnnexB(ffmpeg(args, dir + "/" + colour + ".h264"), false);
  } else {
    args << "-c:v" << "mjpeg" << "-q:v" << "2" << "-pix_fmt" << "yuvj420p" << "-f" << "mjpeg";
    units = splitJpeg(ffmpeg(args, dir + "/" + colour + ".mjpeg"));
  }
  std::vector<Bytes> out;
  std::uint32_t seq = 0;
  for (const auto& u : units) {
    out.push_back(videoFrame(u.key ? 'I' : 'P', codec, seq, kT0 + std::uint64_t(seq) * 40000u, w, h, u.bytes));
    ++seq;
  }
  return out;
}

}  // namespace

// Whatever road a picture takes to its window (shrunk within its format and
// converted a row at a time, or converted and scaled in one pass), in either
// pixel format a decoder gives, it lands at the window's size, in the format
// the window copies without converting, and in its own colours to the last
// row and column.
TEST(Player, PicturesKeepTheirColoursAtTheWindowsSizeInEveryDecodedFormat) {
  NEED_FFMPEG();
  yd::test::TempDir dir;
  const struct Colour {
    const char* name;
    QColor rgb;
  } colours[] = {{"red", QColor(255, 0, 0)}, {"0x20C040", QColor(0x20, 0xc0, 0x40)}, {"0x404040", QColor(64, 64, 64)}};
  const QSize cells[] = {{157, 119}, {64, 48}, {101, 75}, {300, 200}};  // shrunk (odd, even), and one pass
  for (const std::uint8_t codec : {std::uint8_t(2), std::uint8_t(5)})
    for (const Colour& colour : colours) {
      const std::vector<Bytes> frames = colourClip(codec, colour.name, 320, 240, 3, dir.path());
      ASSERT_EQ(frames.size(), 3u) << colour.name;
      for (const QSize& size : cells) {
        QWidget cell;
        cell.resize(size);
        cell.show();
        const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
        ASSERT_EQ(YdPlaySetPlayWnd(port, reinterpret_cast<void*>(cell.winId())), 0);
        YdPlayStartPlay(port);
        feed(port, frames);
        auto surface = [&] { return cell.findChild<ydplay::VideoSurface*>(); };
        ASSERT_TRUE(waitUntil([&] { return surface() && surface()->showsLatestOf(3); }));
        const QImage img = surface()->image();
        ASSERT_EQ(img.size(), size) << colour.name << " codec " << int(codec);
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
        int worst = 0;
        for (int y = 0; y < img.height(); ++y)
          for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - colour.rgb.red()), std::abs(qGreen(p) - colour.rgb.green()),
                              std::abs(qBlue(p) - colour.rgb.blue())});
          }
        EXPECT_LE(worst, 4) << colour.name << " codec " << int(codec) << " in " << size.width() << "x"
                            << size.height();
        // What the window shows is that picture, copied as it is.
        const QImage shot = cell.grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(size.width() - 1, size.height() - 1)), QColor(img.pixel(img.width() - 1, img.height() - 1)));
        YdPlayDestroyPlayInstance(port);
      }
    }
}
