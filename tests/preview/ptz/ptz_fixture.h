#pragma once
// Environments of the PTZ window's tests: a PTZ environment that records
// log rows, answers confirmations and customer flags, and stands in for the
// vendor preset calls of the device object; and a fixture that wires a
// device record to the simulated device's web API, as its login does.

#include "../preview_fixture.h"
#include "language_text.h"
#include "ptzenv.h"

#include <QJsonArray>
#include <QNetworkAccessManager>

#include <functional>
#include <map>

#include <ostream>

QT_BEGIN_NAMESPACE
// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace ptztest {

class RecordingPtzEnv : public YdPtzEnv {
public:
    RecordingPtzEnv() { install(this); }
    ~RecordingPtzEnv() override { install(nullptr); }

    QList<const ydChannelData *> logged;
    bool confirmAnswer = true;
    int confirms = 0;
    std::map<PtzBuildFlag, bool> flags;
    std::function<int(const QByteArray &, char *, int)> vendorAnswer;
    QList<QByteArray> vendorQueries;
    QList<QPair<QByteArray, QByteArray>> vendorSets;
    int vendorSetResult = 0;
    QStringList lensMessages;

    void logPtzControl(const ydChannelData *ch) override { logged << ch; }
    bool confirm(const QString &, const QString &, QWidget *) override
    {
        ++confirms;
        return confirmAnswer;
    }
    bool buildFlag(PtzBuildFlag f) override
    {
        auto it = flags.find(f);
        return it != flags.end() && it->second;
    }
    int queryPtzInfo(DeviceIteminfo *, const QByteArray &request, char *buffer, int size) override
    {
        vendorQueries << request;
        return vendorAnswer ? vendorAnswer(request, buffer, size) : -1;
    }
    int setPtzInfo(DeviceIteminfo *, const QByteArray &request, const QByteArray &record) override
    {
        vendorSets.append({request, record});
        return vendorSetResult;
    }
    void setLensAfParam(DeviceIteminfo *, const ydChannelData *, const QString &json, QObject *) override
    {
        lensMessages << json;
    }
};

// A device record reached over its web API (real protocol 0) with three
// channels "CH1".."CH3" (ids 2000..2002), against the simulator's web face.
class PtzHttpSim : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Waits until the client has no request in flight.
    bool settle(int ms = 10000);
    // The PTZ commands the device received, in order ("data" objects).
    QJsonArray commands();
    // The device's PTZ state of a channel: "presets" (number -> name and
    // time), "cruise", "last_call", "zoom", "focus", "moving".
    QJsonObject channelState(const QString &channel);
    // Requests received on a path.
    int requestCount(const QString &path);
    void setFail(const QJsonObject &fail);

    previewtest::TestPreviewEnv env;
    previewtest::TestRecordEnv recEnv;
    RecordingPtzEnv ptzEnv;
    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    DeviceIteminfo *device = nullptr;
    QList<ydChannelData *> channels;
};

// Loads the program's texts once, so that texts can be told apart.
void loadTexts();

// A PTZ right refused on the channels of these ids.
void denyPtz(previewtest::TestPreviewEnv &env, const QList<quint64> &ids);

} // namespace ptztest
