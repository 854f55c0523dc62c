// A small window that logs in to the devices given on the command line and
// plays channel 0 of one of them live through the device SDK facade: the
// facade's preview takes the device's frames, the player decodes them and
// draws into the video area. Pick another device in the list to switch.
//
//   zez_demo --device 127.0.0.1:PORT [--device ...] [--user admin] [--password admin]
//            [--channel 0] [--screenshot FILE.png --seconds N]
//
// With --screenshot the window is grabbed once video has played for N
// seconds (default 5), saved, and the program ends (for scripted checks).
#include "sdk_facade.h"
#include "ydplay.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The position of a device in main's vector is also its row in the list and the user value of its
// connection, so entries are neither removed nor reordered once logins start.
struct Device {
    QString address; // host:port
    void *context = nullptr;
    // Shown in the list and tested by play, which accepts only "success".
    QString status = QStringLiteral("connecting");
};

// What the SDK threads report, handed to the window's thread.
struct Bridge {
    QPointer<QWidget> window;
    std::function<void(int, const QString &)> onDeviceStatus; // device index, status
    std::function<void(const QString &)> onPreviewStatus;
    // Counted up by the draw callback and read by the window's timers, hence atomic. stopPreview
    // zeroes it, so the count belongs to the current preview.
    std::atomic<long> drawn{0};
};

Bridge g_bridge;

// Null, malformed JSON or a missing "status" all give an empty string, which both status handlers
// ignore.
QString statusOf(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json ? json : "")).object().value("status").toString();
}

// Queues fn for the event loop of the window's thread and returns without waiting, so the handlers
// may touch widgets and main's locals without a lock. With no window set, fn is dropped.
void post(std::function<void()> fn)
{
    if (g_bridge.window)
        QMetaObject::invokeMethod(g_bridge.window, std::move(fn), Qt::QueuedConnection);
}

void onConnectionStatus(const char *json, void *user)
{
    // The pointer carries a device index, packed by the login loop in main, and must not be
    // dereferenced.
    const int index = int(reinterpret_cast<intptr_t>(user));
    // Parsed before posting, so the queued call does not depend on json after this callback
    // returns.
    const QString s = statusOf(json);
    post([index, s] { g_bridge.onDeviceStatus(index, s); });
}
void onMessage(const char *, const char *, void *) {}
void onAlarm(int, const char *, unsigned, void *) {}
void onPreviewStatus(const char *json, void *)
{
    const QString s = statusOf(json);
    post([s] { g_bridge.onPreviewStatus(s); });
}
// Only counts; the label picks the number up from a timer, so frames queue no work for the
// window's thread.
void onDraw(const YdPlayDrawInfo *, void *) { g_bridge.drawn++; }

} // namespace

// Widgets and handlers are set up before the first login, because a status report may arrive as
// soon as a connection starts. After that, work is driven by posted reports, list selection and
// timers.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("zez_demo");
    QCommandLineParser cli;
    cli.setApplicationDescription("Plays one live channel of a (simulated) device through the device SDK facade.");
    cli.addHelpOption();
    cli.addOption({"device", "Device address host:port (repeat for more).", "address"});
    cli.addOption({"user", "Login user.", "name", "admin"});
    cli.addOption({"password", "Login password.", "password", "admin"});
    cli.addOption({"channel", "Channel to play.", "number", "0"});
    cli.addOption({"screenshot", "Grab the window into this PNG once video plays, then quit.", "file"});
    cli.addOption({"seconds", "Seconds of video before the screenshot.", "seconds", "5"});
    cli.process(app);
    const QStringList addresses = cli.values("device");
    if (addresses.isEmpty()) {
        std::fprintf(stderr, "zez_demo: give at least one --device host:port\n");
        return 2;
    }
    const int channel = cli.value("channel").toInt();

    QWidget window;
    window.setWindowTitle("ZEZ - live view (simulated devices)");
    auto *list = new QListWidget;
    list->setMinimumWidth(220);
    auto *video = new QWidget;
    // Gives the video area a native window of its own, whose handle play passes on for drawing.
    video->setAttribute(Qt::WA_NativeWindow);
    video->setMinimumSize(640, 360);
    auto *info = new QLabel("connecting...");
    auto *right = new QVBoxLayout;
    right->addWidget(video, 1);
    right->addWidget(info);
    auto *top = new QHBoxLayout(&window);
    top->addWidget(list);
    top->addLayout(right, 1);
    window.resize(900, 420);
    window.show();
    g_bridge.window = &window;

    std::vector<Device> devices;
    for (const QString &a : addresses) {
        devices.push_back({a});
        list->addItem(a + "  -  connecting");
    }

    void *preview = nullptr;
    int playing = -1;
    // Lives outside play because the request holds a raw pointer to this text. It is rewritten
    // only after stopPreview has ended the previous preview.
    std::string previewJson;
    QString previewState;
    // Can be called with nothing playing: it then just resets the state.
    auto stopPreview = [&] {
        if (preview)
            sdk_stop_preview(0, preview);
        preview = nullptr;
        playing = -1;
        previewState.clear();
        g_bridge.drawn = 0;
        video->update();
    };
    auto play = [&](int index) {
        // Returns before stopPreview, so choosing a device that is not logged in leaves the
        // current video running.
        if (index == playing || devices[index].status != "success")
            return;
        stopPreview();
        preview_request r{};
        r.context = devices[index].context;
        previewJson = "{\"channel\": " + std::to_string(channel) + ", \"stream type\": \"main stream\"}";
        r.json = previewJson.c_str();
        r.window = reinterpret_cast<void *>(video->winId());
        r.status = &onPreviewStatus;
        r.draw = reinterpret_cast<void *>(&onDraw);
        preview = sdk_start_preview(0, &r);
        // A failed start leaves playing at -1, so the next "success" report from a device tries
        // again.
        if (preview)
            playing = index;
        // Changing the row emits currentRowChanged at once; playing is set first so that the
        // handler sees row == playing and does not start the preview again.
        list->setCurrentRow(index);
    };

    g_bridge.onDeviceStatus = [&](int index, const QString &s) {
        if (s.isEmpty())
            return;
        devices[index].status = s;
        list->item(index)->setText(devices[index].address + "  -  " + s);
        // The first device online starts by itself. If device 1 reports before device 0, device 1
        // plays and device 0 only updates its row.
        if (s == "success" && playing < 0)
            play(index);
        if (s != "success" && index == playing)
            stopPreview();
    };
    g_bridge.onPreviewStatus = [&](const QString &s) {
        if (!s.isEmpty())
            previewState = s;
    };
    QObject::connect(list, &QListWidget::currentRowChanged, [&](int row) {
        // Row is -1 when the list has no current item.
        if (row >= 0 && row != playing)
            play(row);
    });

    const QString user = cli.value("user"), password = cli.value("password");
    for (size_t i = 0; i < devices.size(); ++i) {
        const QString a = devices[i].address;
        const int colon = a.lastIndexOf(':');
        QJsonObject login{{"ip or id", a.left(colon)},
                          {"port", a.mid(colon + 1).toInt()},
                          {"user", user},
                          {"password", password}};
        const QByteArray json = QJsonDocument(login).toJson(QJsonDocument::Compact);
        devices[i].context = sdk_create_device_context(0);
        if (!devices[i].context ||
            sdk_start_connection(0, devices[i].context, json.constData(), &onConnectionStatus, &onMessage, &onAlarm,
                                 reinterpret_cast<void *>(intptr_t(i))) != 0) {
            devices[i].status = "login refused";
            list->item(int(i))->setText(a + "  -  login refused");
        }
    }

    auto showState = [&] {
        if (playing < 0)
            info->setText("waiting for a device to come online...");
        else
            info->setText(QString("%1, channel %2: %3 - %4 frames drawn")
                              .arg(devices[playing].address)
                              .arg(channel)
                              .arg(previewState.isEmpty() ? "opening" : previewState)
                              .arg(g_bridge.drawn.load()));
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, showState);
    tick.start(250);

    // Scripted check: once video has played long enough, grab and quit.
    const QString shot = cli.value("screenshot");
    const double seconds = cli.value("seconds").toDouble();
    QTimer shotTimer;
    // Stays -1 until a tick finds a drawn frame.
    qint64 firstFrameMs = -1;
    QElapsedTimer clock;
    clock.start();
    int rc = 0;
    if (!shot.isEmpty()) {
        QObject::connect(&shotTimer, &QTimer::timeout, [&] {
            if (g_bridge.drawn > 0 && firstFrameMs < 0)
                firstFrameMs = clock.elapsed();
            // With 5 seconds and a first frame seen at 1200 ms, this turns true from 6200 ms on.
            const bool played = firstFrameMs >= 0 && clock.elapsed() - firstFrameMs >= seconds * 1000;
            // Gives up 60 seconds after the clock started: the window is still grabbed, but the
            // exit code becomes 1. A first frame at 57000 ms would need 62000 ms and so ends this
            // way.
            if (!played && clock.elapsed() < 60000)
                return;
            // The label may be up to 250 ms old; refreshing it puts the current count in the
            // picture.
            showState();
            if (!window.grab().save(shot)) {
                std::fprintf(stderr, "zez_demo: cannot write %s\n", qPrintable(shot));
                rc = 1;
            }
            std::printf("zez_demo: %ld frames drawn; window saved to %s\n", g_bridge.drawn.load(), qPrintable(shot));
            if (!played)
                rc = 1;
            app.quit();
        });
        shotTimer.start(100);
    }

    const int result = app.exec();
    // The preview uses a device's context, so it ends before the connections and contexts are
    // released.
    stopPreview();
    for (auto &d : devices) {
        if (d.context) {
            sdk_stop_connection(0, d.context);
            sdk_destroy_device_context(0, d.context);
        }
    }
    g_bridge.window = nullptr;
    // A failed screenshot run takes precedence over the event loop's own result.
    return rc ? rc : result;
}
