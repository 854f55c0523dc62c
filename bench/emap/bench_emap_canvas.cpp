// Picture-map canvas: an 8000 x 6000 floor plan with 1,000 camera objects,
// panned and zoomed by a fixed script, each step painted at once; and the
// longest GUI-thread stall while 100 alarms a second start and end on the
// objects for a minute (ZEZ_BENCH_SECONDS shortens it), their icons
// blinking. The reference, in the same run: a bare QGraphicsView with the
// same picture and 1,000 plain items, set to the same transform at every
// step, and toggling the same items at the same rate.

#include "bench_gui_meter.h"

#include "alarm_modelitem.h"
#include "widget_emap_object.h"
#include "widget_emap_panels.h"
#include "ydeditemapwidget.h"
#include "ydemap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kPictureW = 8000;
constexpr int kPictureH = 6000;
constexpr int kObjects = 1000;
constexpr int kViewW = 1280;
constexpr int kViewH = 800;

// The grid has 21 vertical lines (x = 0, 400 ... 8000) and 21 horizontal ones (y = 0, 300 ...
// 6000). The file's suffix chooses the image format, and the path comes back so that the caller
// can draw and name the plan in one call.
QString makePlan(const QString &path)
{
    QImage img(kPictureW, kPictureH, QImage::Format_RGB32);
    img.fill(QColor(235, 230, 215));
    QPainter p(&img);
    p.setPen(QPen(QColor(60, 60, 60), 12));
    for (int x = 0; x <= kPictureW; x += 400)
        p.drawLine(x, 0, x, kPictureH);
    for (int y = 0; y <= kPictureH; y += 300)
        p.drawLine(0, y, kPictureW, y);
    p.end();
    img.save(path);
    return path;
}

// One entry per step, in milliseconds and in step order. With no entries both figures are 0, which
// main takes as "no ratio".
struct Frames {
    std::vector<double> ms;
    double median() const
    {
        // Sorts a copy, so the step order in ms stays. An even count gives the upper of the two
        // middle values: with 4 entries, index 2, the third smallest.
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Paints without going back to the event loop and returns the milliseconds it took.
double paintNow(QWidget *w)
{
    QElapsedTimer t;
    t.start();
    w->repaint();
    // repaint() covers the widget itself; update requests still queued, for whichever widget, are
    // delivered here, so that their cost falls into this step and not into a later one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    return t.nsecsElapsed() / 1e6;
}

// The bare reference: the same picture and one plain item per object.
class BareView : public QGraphicsView {
public:
    BareView(const QPixmap &picture, const QList<QPointF> &at)
    {
        setScene(&scene);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Without anchors the view does not scroll by itself when its transform or size changes,
        // so what it shows follows from the transform and scene rectangle that step copies in.
        setTransformationAnchor(QGraphicsView::NoAnchor);
        setResizeAnchor(QGraphicsView::NoAnchor);
        setInteractive(false);
        auto *pic = scene.addPixmap(picture);
        pic->setTransformationMode(Qt::FastTransformation);
        for (const QPointF &p : at) {
            // The item's origin, which setPos puts on the object's point, lies 20 pixels in from
            // the rectangle's left and top edges.
            auto *r = scene.addRect(QRectF(-20, -20, 60, 76), QPen(Qt::black), QBrush(Qt::green));
            r->setPos(p);
            // Only the position follows the zoom; the item stays 60 x 76 pixels on screen at every
            // scale.
            r->setFlag(QGraphicsItem::ItemIgnoresTransformations);
            items.append(r);
        }
    }
    QGraphicsScene scene;
    // Borrowed pointers, the scene owns the items. The order is that of the points passed in, so
    // index o is the same object here and in main's records.
    QList<QGraphicsRectItem *> items;
};

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which reads the variable when it is built. A platform
    // named by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("ZEZ_BENCH_SECONDS") ? qEnvironmentVariableIntValue("ZEZ_BENCH_SECONDS")
                                                                        : 60;
    QTemporaryDir dir;
    const QString path = makePlan(dir.filePath(QStringLiteral("plan.png")));

    // Declared before the canvas, which is given its address, and so destroyed after it.
    YdEmap map(QStringLiteral("Plan"), path);
    map.ID = 1;
    map.Reserve2 = YdEmap::PictureMap;
    YdEditEmapWidget canvas(nullptr, false);
    canvas.resize(kViewW, kViewH);
    canvas.show();
    canvas.showEmap(&map, kViewW, kViewH);
    // The fixed seed gives the same object positions in every run. Both storms go on drawing from
    // this generator, so they hit different objects, chosen in the same way.
    QRandomGenerator rng(50);
    QList<QPointF> scenePoints;
    QList<YdEmapObject *> records;
    for (int i = 0; i < kObjects; ++i) {
        auto *r = new YdEmapObject(&canvas);
        r->ID = i + 1;
        r->EmapID = map.ID;
        r->ChannelID = quint64(i + 1);
        r->Name = QStringLiteral("Camera %1").arg(i + 1);
        r->CoordinateX = rng.bounded(210.0);
        r->CoordinateY = rng.bounded(180.0);
        r->picType = qint8(i % 2);
        canvas.applyObjectChange(r, 0);
        records.append(r);
        // Object coordinates run from 0 to 210 across and 0 to 180 down, whatever the picture's
        // size; the bare view needs picture pixels. For example (105, 90) becomes (4000, 3000).
        scenePoints.append(QPointF(r->CoordinateX * kPictureW / 210.0, r->CoordinateY * kPictureH / 180.0));
    }
    canvas.updateEditEmapRes();
    BareView bare(canvas.picture(), scenePoints);
    bare.resize(kViewW, kViewH);
    bare.show();
    // The condition never holds, so this waits the full 300 ms and lets both windows settle before
    // the first timed step.
    benchgui::waitFor([] { return false; }, 300);

    // The script: zoom in from the whole plan to 3.3, pan a loop, zoom out.
    Frames ours, theirs;
    QSlider *slider = canvas.movePanel()->slider();
    // A frame is the step's own work (the canvas moves its object widgets)
    // and the paint it causes.
    auto step = [&](const std::function<void()> &move) {
        QElapsedTimer t;
        t.start();
        move();
        ours.ms.push_back(t.nsecsElapsed() / 1e6 + paintNow(&canvas));
        // Read before the timer restarts, so that asking the canvas for its state is not charged
        // to the bare view.
        const QTransform tr = canvas.pictureView()->transform();
        const QRectF scene = canvas.pictureView()->sceneRect();
        t.restart();
        bare.setTransform(tr);
        bare.setSceneRect(scene);
        theirs.ms.push_back(t.nsecsElapsed() / 1e6 + paintNow(&bare));
    };
    // A round is 208 steps: 34 zooming in, 100 around the loop, 40 more to the right and 34
    // zooming out; two rounds make 416 frames for each view. The second round starts with the
    // slider already at 33, so its first step moves nothing and times a plain repaint.
    for (int round = 0; round < 2; ++round) {
        for (int v = 33; v <= 330; v += 9)
            step([&] { slider->setValue(v); });
        for (int i = 0; i < 30; ++i)
            step([&] { canvas.forwordToLeft(); });
        for (int i = 0; i < 20; ++i)
            step([&] { canvas.forwordToUp(); });
        for (int i = 0; i < 30; ++i)
            step([&] { canvas.forwordToRight(); });
        for (int i = 0; i < 20; ++i)
            step([&] { canvas.forwordToDown(); });
        // Set outside step, so this jump adds no frame of its own.
        slider->setValue(150);
        for (int i = 0; i < 40; ++i)
            step([&] { canvas.forwordToRight(); });
        for (int v = 330; v >= 33; v -= 9)
            step([&] { slider->setValue(v); });
    }
    slider->setValue(100);

    // Alarms: 100 a second, each ending 5 s after it started.
    const int kinds[] = {0, 1, 8, 9};
    // Runs one alarm load through `apply` (object index, kind, start or end) and returns the worst
    // stall in ms and the number of alarms started. Both sides go through it, so pacing and
    // lifetimes are the same.
    auto storm = [&](const std::function<void(int, int, bool)> &apply) {
        benchgui::StallMeter meter;
        struct Started {
            qint64 at;
            int object;
            int kind;
        };
        std::vector<Started> live;
        QElapsedTimer clock;
        clock.start();
        qint64 sent = 0;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            // The clock sets the count, not the number of ticks: one alarm is due per 10 ms. After
            // a 250 ms stall the next tick starts about 25 at once, so a slow side still gets its
            // 100 a second.
            while (sent < now / 10) {
                const int o = int(rng.bounded(kObjects));
                const int k = kinds[rng.bounded(4)];
                apply(o, k, true);
                live.push_back({now, o, k});
                ++sent;
            }
            // Alarms are appended in time order, so the oldest is in front and the loop can stop
            // at the first one still young enough. About 500 are live once the first 5 s have
            // passed.
            while (!live.empty() && now - live.front().at > 5000) {
                apply(live.front().object, live.front().kind, false);
                live.erase(live.begin());
            }
        });
        meter.start();
        pace.start(10);
        benchgui::waitFor([&] { return clock.elapsed() >= seconds * 1000LL; }, seconds * 1000 + 5000);
        pace.stop();
        meter.stop();
        // Ends what is left so that no alarm runs on into the next storm. It comes after
        // meter.stop() because hundreds of ends in one go would count as a stall.
        for (const Started &s : live)
            apply(s.object, s.kind, false);
        return std::make_pair(meter.worstStallMs(), sent);
    };

    AlarmCacheEntry entry;
    entry.state = 1;
    entry.time = QDateTime::currentDateTime();
    const auto oursStall = storm([&](int o, int kind, bool on) {
        entry.kind = kind;
        entry.state = on ? 1 : 0;
        // Built anew for each start and end, and gone when this call returns. Object index o
        // reaches the canvas as channel o + 1.
        alarm_modelitem alarm(nullptr, entry, nullptr);
        alarm.kind = kind;
        alarm.state = on ? 1 : 0;
        canvas.AlarmAnimation(&alarm, records.at(o)->ChannelID);
    });
    // The reference toggles the same items: a red item blinks on a timer of
    // its own, as plain as it gets.
    QSet<QGraphicsRectItem *> alarmed;
    QTimer blink;
    bool phase = false;
    QObject::connect(&blink, &QTimer::timeout, [&] {
        phase = !phase;
        // One tick recolours all alarmed items, so they blink in step; a new one turns red at the
        // next red phase, up to a second after its start.
        for (QGraphicsRectItem *r : alarmed)
            r->setBrush(phase ? Qt::red : Qt::green);
    });
    blink.start(500);
    const auto bareStall = storm([&](int o, int, bool on) {
        QGraphicsRectItem *r = bare.items.at(o);
        if (on) {
            // A set, so an item drawn again while alarmed is held once, and the first end takes it
            // out.
            alarmed.insert(r);
        } else {
            alarmed.remove(r);
            // The timer no longer visits the item, so it has to be put back to green here.
            r->setBrush(Qt::green);
        }
    });
    blink.stop();

    // Above 1 the canvas is the slower one; 0 stands for a reference that measured nothing.
    const double rMed = theirs.median() > 0 ? ours.median() / theirs.median() : 0;
    const double rWorst = theirs.worst() > 0 ? ours.worst() / theirs.worst() : 0;
    const double rStall = bareStall.first > 0 ? oursStall.first / bareStall.first : 0;
    std::printf("picture, objects                %d x %d, %d object widgets, canvas %d x %d\n", kPictureW, kPictureH,
                kObjects, kViewW, kViewH);
    std::printf("frames                          %zu pan and zoom steps, each painted at once\n", ours.ms.size());
    std::printf("canvas frame                    median %.2f ms, worst %.2f ms\n", ours.median(), ours.worst());
    std::printf("bare QGraphicsView frame        median %.2f ms, worst %.2f ms\n", theirs.median(), theirs.worst());
    std::printf("alarms                          %lld started in %d s (100/s), each ending after 5 s\n",
                oursStall.second, seconds);
    std::printf("longest GUI-thread stall        canvas %.1f ms, bare view %.1f ms\n", oursStall.first, bareStall.first);
    // Changes only the printed text: a 62 ms stall prints "target < 50, MISSED", and the exit code
    // is still 0.
    const bool met = oursStall.first < 50;
    std::printf("bench_emap_canvas: frame median %.2f ms worst %.2f ms vs bare QGraphicsView %.2f / %.2f ms (ratio %.1f, "
                "worst %.1f); longest GUI stall with 100 alarms/s %.1f ms (target < 50%s) vs bare view %.1f ms "
                "(ratio %.1f)\n",
                ours.median(), ours.worst(), theirs.median(), theirs.worst(), rMed, rWorst, oursStall.first,
                met ? "" : ", MISSED", bareStall.first, rStall);
    return 0;
}
