#pragma once
// The channel settings panel against a simulated device: the live page's
// fixture (a device record logged in through the simulated SDK, for the
// picture session) whose web API is the simulator's HTTP face, a panel
// environment that records the operation log and answers the rights check,
// and parameter pages served by a test table instead of the device (the SDK
// stand-in has none).

#include "../preview_fixture.h"
#include "previewvideosetting.h"
#include "previewvideosettingenv.h"

#include <QJsonArray>
#include <QMap>
#include <QStringList>

#include <memory>
#include <mutex>

namespace chansettest {

class TestSettingEnv : public PreviewVideoSettingEnv {
public:
    bool allow = true;
    bool storeOk = true;
    QStringList calls; // "log", "store <name>", "refresh"
    bool mayChangeSettings(const ydChannelData *) override { return allow; }
    void logImageSetting(const ydChannelData *) override { calls << QStringLiteral("log"); }
    bool storeChannelName(ydChannelData *ch) override
    {
        calls << QStringLiteral("store ") + ch->name();
        return storeOk;
    }
    void refreshChannelItem(ydChannelData *) override { calls << QStringLiteral("refresh"); }
};

// Parameter pages as the SDK would answer them: page -> data text; every
// set is kept as (page, data). Result codes of sets can be forced.
struct ParamPages {
    // A standard mutex: the device's query threads and the test's take it,
    // and a QMutex waits inside Qt, out of the thread sanitizer's sight.
    static std::mutex mu;
    static QMap<int, QByteArray> pages;
    static QList<QPair<int, QJsonValue>> sets;
    static QList<int> queries;
    static int setResult;
    static void install();
    static void uninstall();
    static QList<QJsonObject> setsOf(int page);
};

class ChansetSim : public previewtest::LiveSim {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator (SDK and web API faces) and logs a device of
    // `kind` in; `road` 0 gives the device's web API (HTTP), 2 the SDK
    // media port alone. `abilities` go to channel 0's capability record.
    bool startDevice(int road, const QStringList &abilities = {"Color", "Floodlight", "AudioAlarm", "RedBlueLight"},
                     int kind = 4);
    // The device kind and channel 0's abilities, as a new login reports them.
    void setCapabilities(int kind, const QStringList &abilities);
    // A new panel bound to channel 0, its first reads answered.
    PreviewVideoSetting *openPanel(bool waitLoaded = true);
    // The simulator's device state and its recorded web API requests.
    QJsonObject simState();
    QStringList simPaths();
    QJsonObject lastBody(const QString &path);
    // Waits until what the panel posted so far has reached the simulator's
    // web face, or the parameter worker: a probe sent after it has arrived.
    void settleHttp();
    void settleParams();
    // Runs the panel's 300 ms send pump once.
    void pump(PreviewVideoSetting *p);
    QString infoText(PreviewVideoSetting *p) const;

    TestSettingEnv setEnv;
    std::unique_ptr<PreviewVideoSetting> panel;
    int doneTrue = 0;
    int doneFalse = 0;
};

QString screenshotDir();

} // namespace chansettest
