// Live recognitions into the face panel: face alarm reports of about 100 KB
// pictures (a snapshot and a library picture) arrive `rate` times a second
// for `seconds`, each as the report session's text that the program's hub
// parses, filters, queues (at most 200) and feeds to the live face list in
// its panel one every 300 ms; the list keeps its 200 newest cards.
// Reported, each against a bare Qt receiver in the same run that decodes the
// same pictures at the same rate into 200 labels (110 x 110, as the cards
// show them):
// - the longest GUI-thread stall (target under 50 ms), with the GUI thread's
//   own CPU over the worst gap;
// - resident-memory growth from the end of the first minute (or of the
//   first sixth of a shorter run) to the end (flat is the goal). The face
//   panel's side gives freed heap pages back every 10 s, as the program does
//   (yd::FreedMemoryReturner); without that, glibc kept them resident.
//
// Usage: bench_face_list [reports per second] [seconds] [picture KB]
//        (default 50 600 100)

#include "bench_gui_meter.h"

#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "freed_memory.h"
#include "previewfacelist.h"
#include "ydequipmentmodel.h"
#include "ydfacealarmreport.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A JPEG picture of about `kb` kilobytes: a face-like ellipse over noise,
// the noise's grain chosen so that the size comes near.
QByteArray pictureOf(int seed, int kb)
{
    QRandomGenerator rnd(quint32(seed + 1));
    QByteArray best;
    for (int side = 200; side <= 1600; side += 40) {
        QImage image(side, side * 5 / 4, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int v = int(rnd.bounded(64));
                line[x] = qRgb(120 + v, 90 + v, 70 + v / 2);
            }
        }
        QPainter p(&image);
        p.setBrush(QColor(200, 160, 130));
        p.drawEllipse(image.rect().adjusted(side / 5, side / 6, -side / 5, -side / 4));
        p.end();
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "JPG", 80);
        best = bytes;
        if (bytes.size() >= kb * 1024)
            break;
    }
    return best;
}

struct Phase {
    double stallMs = 0, busyMs = 0;
    long rssStart = 0, rssEnd = 0, rssWarm = 0;
    int delivered = 0;
};

// Runs `deliver(i)` `rate` times a second for `seconds` while measuring.
Phase run(int rate, int seconds, const std::function<void(int)> &deliver)
{
    Phase out;
    benchgui::StallMeter meter;
    QTimer source;
    source.setTimerType(Qt::PreciseTimer);
    int n = 0;
    QElapsedTimer clock;
    const qint64 total = qint64(rate) * seconds;
    QObject::connect(&source, &QTimer::timeout, [&] {
        // Catch up on the reports the clock says are due.
        const qint64 due = qMin<qint64>(total, clock.elapsed() * rate / 1000);
        while (n < due)
            deliver(n++);
    });
    const int warm = qMin(60, qMax(1, seconds / 6));
    out.rssStart = yd::residentKiB();
    clock.start();
    meter.start();
    source.start(qMax(1, 1000 / rate));
    bool warmed = false;
    benchgui::waitFor(
        [&] {
            if (!warmed && clock.elapsed() >= warm * 1000) {
                warmed = true;
                out.rssWarm = yd::residentKiB();
            }
            return n >= total;
        },
        seconds * 1000 + 60000);
    source.stop();
    // Let the feed drain what it queued last.
    benchgui::waitFor([] { return false; }, 1000);
    meter.stop();
    out.rssEnd = yd::residentKiB();
    out.stallMs = meter.worstStallMs();
    out.busyMs = meter.worstBusyMs();
    out.delivered = n;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display (CI, a server), as the other GUI benchmarks do;
    // a platform named by the caller still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rate = argc > 1 ? qMax(1, atoi(argv[1])) : 50;
    const int seconds = argc > 2 ? qMax(1, atoi(argv[2])) : 600;
    const int kb = argc > 3 ? qMax(1, atoi(argv[3])) : 100;

    // Twenty distinct snapshots and library pictures.
    QList<QByteArray> pictures;
    QStringList base64;
    for (int i = 0; i < 20; ++i) {
        pictures << pictureOf(i, kb);
        base64 << QString::fromLatin1(pictures.last().toBase64());
    }
    std::printf("pictures: %d of %lld KB on average\n", int(pictures.size()),
                [&] {
                    qint64 s = 0;
                    for (const QByteArray &p : pictures)
                        s += p.size();
                    return s / pictures.size() / 1024;
                }());

    // The report texts as the report session hands them over.
    QList<QByteArray> reports;
    for (int i = 0; i < pictures.size(); ++i) {
        const QJsonObject face{{"SnapId", i},     {"GrpId", 2},         {"Id", 100 + i},
                               {"Chn", i % 4},    {"Similarity", 91.5}, {"Name", "Visitor"},
                               {"Gender", i % 2}, {"fAttrAge", 30},     {"Image2", base64[i]},
                               {"Image1", base64[(i + 7) % base64.size()]}};
        reports << QJsonDocument(QJsonObject{{"FaceInfo", QJsonArray{face}}}).toJson(QJsonDocument::Compact);
    }
    const QString header = QStringLiteral("{\"report type\": 1}");

    ydTreeModel tree;
    YdEquipmentModel devices;
    DeviceIteminfo device(false);
    device.m_id = 7;
    device.m_name = QStringLiteral("bench");
    device.m_faceGroups = {{2, QJsonObject{{"Name", "Staff"}}}};
    devices.addDevice(&device, false);
    FaceOperateObj hub;

    // 1. The face panel of the live page with its list.
    Phase list;
    {
        yd::FreedMemoryReturner freedMemory;
        QWidget window;
        window.resize(420, 1000);
        auto *layout = new QVBoxLayout(&window);
        auto *panel = new YdFaceAlarmReport(&window, &hub);
        layout->addWidget(panel);
        panel->show();
        window.show();
        list = run(rate, seconds, [&](int i) { hub.parseAlarmPush(reports[i % reports.size()], header, &device); });
        list.delivered = panel->faceList()->count();
    }

    // 2. The bare receiver: the same pictures decoded into 200 labels.
    Phase bare;
    {
        QWidget window;
        window.resize(420, 1000);
        auto *grid = new QGridLayout(&window);
        QList<QLabel *> labels;
        for (int i = 0; i < 200; ++i) {
            auto *l = new QLabel(&window);
            l->setFixedSize(110, 110);
            grid->addWidget(l, i / 10, i % 10);
            labels << l;
        }
        window.show();
        bare = run(rate, seconds, [&](int i) {
            QImage image;
            image.loadFromData(QByteArray::fromBase64(base64[i % base64.size()].toLatin1()));
            labels[i % labels.size()]->setPixmap(
                QPixmap::fromImage(image.scaled(110, 110, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        });
    }

    const double listGrowth = (list.rssEnd - list.rssWarm) / 1024.0;
    const double bareGrowth = (bare.rssEnd - bare.rssWarm) / 1024.0;
    std::printf("%d reports/s for %d s, pictures ~%d KB\n", rate, seconds, kb);
    std::printf("%-30s %12s %12s %14s\n", "", "stall ms", "busy ms", "RSS growth MB");
    std::printf("%-30s %12.1f %12.1f %14.1f\n", "face panel (cards shown)", list.stallMs, list.busyMs, listGrowth);
    std::printf("%-30s %12.1f %12.1f %14.1f\n", "bare Qt receiver", bare.stallMs, bare.busyMs, bareGrowth);
    std::printf("cards at the end: %d (at most %d)\n", list.delivered, PreViewFaceList::kMaxCards);
    std::printf("stall ratio %.2f, RSS growth ratio %s\n", bare.stallMs > 0 ? list.stallMs / bare.stallMs : 0.0,
                bareGrowth != 0 ? QByteArray::number(listGrowth / bareGrowth, 'f', 2).constData() : "n/a (bare flat)");
    return 0;
}
