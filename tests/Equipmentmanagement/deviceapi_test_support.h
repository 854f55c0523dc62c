/*
 * Gives each test a fresh record that talks real HTTP to a simulated device, while calls that
 * leave the record end up in lists the test can read. SetUp installs the recording environments,
 * starts the device and connects the record's client, queue and reply slots. A test then scripts
 * the device with mode(), posts requests, waits with settle() and compares the recorded calls with
 * what the device received. Environments, login mode and profile flags are process-wide, so they
 * are set before the record exists and put back after it is deleted.
 */
#pragma once
// A device record wired to the simulated device's web API, as its first
// login wires it, with recording environments for what lies outside the
// record (toasts, the device list, the alarm pop-up and log, dialogs, the
// AI request hub, the SDK road).
#include "deviceapienv.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "devsim_process.h"
#include "language_text.h"
#include "model_settings.h"
#include "../core/settings_sandbox.h"
#include "test_support.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "ydnetworkserial.h"

#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace apitest {

// One recorded call. The meaning of a and b depends on the recorder: a toast keeps its success in
// a, while a hub reply keeps the result in a and the index in b.
struct Call {
    QString what;
    QJsonObject obj;
    int a = 0;
    int b = 0;
};

struct RecordingRecordEnv : DeviceRecordEnv {
    QList<Call> calls;
    // Handed out for whatever device id is asked. The list does not own the channels, so a test
    // that fills it must keep them alive and free them.
    QList<ydChannelData *> channels;
    void refreshDevice(DeviceIteminfo *, int column) override { calls.append({"refresh", {}, column}); }
    void showToast(const QString &text, bool success) override
    {
        calls.append({"toast", QJsonObject{{"text", text}}, success ? 1 : 0});
    }
    QList<ydChannelData *> channelsOfDevice(qint64) override { return channels; }
    void requestFaceGroupConfig(DeviceIteminfo *, const QString &msgId, int index) override
    {
        calls.append({"faceGroup", QJsonObject{{"msgId", msgId}}, index});
    }
    void requestPlateGroupConfig(DeviceIteminfo *, const QString &msgId, int index) override
    {
        calls.append({"plateGroup", QJsonObject{{"msgId", msgId}}, index});
    }
    int count(const QString &what) const
    {
        int n = 0;
        for (const Call &c : calls)
            n += c.what == what;
        return n;
    }
};

struct RecordingAiHub : DeviceAiReplyReceiver {
    QList<Call> calls;
    // The report flag becomes the call's name, so a test sees from the text alone whether failures
    // were to be reported.
    void routeReply(const QJsonObject &reply, DeviceIteminfo *, int res, bool report, int index) override
    {
        calls.append({report ? "reported" : "silent", reply, res, index});
    }
    void switchBroadcastReply(const QJsonObject &reply, DeviceIteminfo *, int res) override
    {
        calls.append({"broadcast", reply, res, 0});
    }
};

struct RecordingApiEnv : DeviceApiEnv {
    QList<Call> calls;
    QList<UpgradeDialogSpec> dialogs;
    RecordingAiHub hub;
    bool popup = true;
    // Returned at once by runUpgradeDialog in place of an operator's answer, so it has to be set
    // before the reply that opens the dialog.
    int dialogResult = 0;
    bool jobOpens = true;
    DeviceAiReplyReceiver *globalAiHub() override { return &hub; }
    bool hasAlarmPopup() override { return popup; }
    void addUrgentAlarm(const QString &time, const QString &device, const QString &title, const QString &content,
                        DeviceIteminfo *) override
    {
        calls.append({"popup", QJsonObject{{"time", time}, {"device", device}, {"title", title}, {"content", content}}});
    }
    void writeAlarmLog(DeviceIteminfo *, int type, const QDateTime &time, const QString &text) override
    {
        calls.append({"log", QJsonObject{{"time", time.toString(Qt::ISODate)}, {"text", text}}, type});
    }
    void showWaiting(int seconds) override { calls.append({"showWaiting", {}, seconds}); }
    void hideWaiting() override { calls.append(Call{"hideWaiting", QJsonObject()}); }
    int runUpgradeDialog(DeviceIteminfo *, const UpgradeDialogSpec &spec) override
    {
        dialogs.append(spec);
        return dialogResult;
    }
    // The recovery set-up of device-login mode: what the operator chose,
    // none (Cancel, a close, a key that never came) by default.
    std::optional<QJsonObject> recoverChoice;
    // The result is written only when a choice is set and the caller passed a place for it; the
    // return value depends on the choice alone.
    bool runRecoverPasswordSetup(DeviceIteminfo *, const QJsonObject &range, QJsonObject *result) override
    {
        calls.append({"recoverSetup", range});
        if (recoverChoice && result)
            *result = *recoverChoice;
        return recoverChoice.has_value();
    }
    // Names are keyed by channel index as text, so channel 3 is found under "3". Two channels with
    // the same index would leave only the later name.
    void storeChannelNames(const QList<ydChannelData *> &channels) override
    {
        QJsonObject names;
        for (ydChannelData *c : channels)
            names.insert(QString::number(c->channelIndex()), c->row.Name);
        calls.append({"store", names});
    }
    void forwardChannelList(const QList<ydChannelData *> &channels) override
    {
        calls.append({"forward", {}, int(channels.size())});
    }
    void sdkSimpleQuery(DeviceIteminfo *, int page) override { calls.append({"simple", {}, page}); }
    void sdkQueryParam(DeviceIteminfo *, int page, const QString &json) override
    {
        calls.append({"query", QJsonObject{{"json", json}}, page});
    }
    // The record's address is kept as hexadecimal text, so a test with several records can tell
    // which one asked.
    bool startSdkUpgradeCheck(DeviceIteminfo *d, bool automatic) override
    {
        calls.append({"sdkCheck", QJsonObject{{"record", QString::number(quintptr(d), 16)}}, automatic ? 1 : 0});
        return true;
    }
    void reportToCapabilityModel(DeviceIteminfo *, int type, const QJsonObject &json) override
    {
        calls.append({"model", json, type});
    }
    void analyseSwitchAlarm(DeviceIteminfo *, const QJsonObject &json) override { calls.append({"switchAlarm", json}); }
    bool startUpgradeJob(DeviceIteminfo *, const QString &path) override
    {
        calls.append({"job", QJsonObject{{"path", path}}});
        return jobOpens;
    }
    // Returns copies in the order of the calls, so positions in the result can be compared with
    // the order of events.
    QList<Call> of(const QString &what) const
    {
        QList<Call> out;
        for (const Call &c : calls)
            if (c.what == what)
                out << c;
        return out;
    }
};

class DeviceApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language table is loaded once per process and shared by the tests that follow.
        static bool loaded = false;
        if (!loaded) {
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
            loaded = true;
        }
        DeviceLoginMode = 0;
        DeviceRecordEnv::setQuitting(false);
        DeviceRecordEnv::install(&recEnv);
        DeviceApiEnv::install(&apiEnv);
        // Flags, capability settings and the firmware check time outlive a single test, so they
        // are reset here to keep one test's values out of the next.
        setProfileFlag(DeviceApiEnv::kCustomerFlagAPosition, false);
        setProfileFlag(DeviceApiEnv::kCustomerFlagBPosition, false);
        YdDevParamWrap::settings() = YdCapabilitySettings();
        DeviceIteminfo::firmwareCheckSlot() = QDateTime();
        // If the device does not start, SetUp ends here and the test body is skipped. TearDown
        // still runs, and deleting the null record does nothing.
        ASSERT_TRUE(sim.start({"http_api"})) << sim.error().toStdString();
        dev = new DeviceIteminfo(true);
        wire(dev);
    }
    void TearDown() override
    {
        // The record goes first, while the environments it may call are still installed.
        delete dev;
        DeviceLoginMode = 0;
        DeviceRecordEnv::setQuitting(false);
        DeviceRecordEnv::install(nullptr);
        DeviceApiEnv::install(nullptr);
        setProfileFlag(DeviceApiEnv::kCustomerFlagAPosition, false);
        setProfileFlag(DeviceApiEnv::kCustomerFlagBPosition, false);
    }
    // A customer profile flag of the program's settings record, as the
    // build's customer identifier sets it at start-up.
    static void setProfileFlag(int position, bool on) { sandboxedInstance()->customerProfileFlag[position] = on ? 1 : 0; }
    // A value of the settings file the operator's choices are kept in.
    static void setSetting(const QString &key, const QVariant &value) { Model_Settings::qsettings()->setValue(key, value); }
    // What the first login does: HTTP client and queue, reply routing.
    void wire(DeviceIteminfo *d)
    {
        // Port type 0 lets requests use the web API; with 2, postHttpRequest refuses them.
        d->m_portType = 0;
        d->m_devType = 3;
        d->m_id = 77;
        d->m_address = "127.0.0.1";
        d->m_webPort = sim.port("http_api");
        d->m_password = "Admin123!";
        // The client comes before the queue, which is built on it. The network manager is a member
        // of the fixture and so outlives the record deleted in TearDown.
        d->m_httpObj = new httpObj(d, d, &nam);
        d->m_httpObj->setFailureEcho(&DeviceIteminfo::routesToAiHub);
        d->m_serial = new YdNetworkSerial(d, d->m_httpObj);
        // Plain replies and replies with a caller value arrive by separate signals. Without the
        // second connection, direct requests would be answered but reach no listener.
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
        QObject::connect(d->m_httpObj, &httpObj::httpRespWithParam, d, &DeviceIteminfo::recHttpRespWithParam);
    }
    QJsonArray requests() { return sim.command("http_api", "requests").value("requests").toArray(); }
    QStringList paths()
    {
        QStringList out;
        for (const QJsonValue &v : requests())
            out << v.toObject().value("path").toString();
        return out;
    }
    QJsonObject lastBody(const QString &path)
    {
        QJsonObject body;
        // The loop does not stop at a match, so the latest request to the path wins. If there was
        // none, the result is an empty object.
        for (const QJsonValue &v : requests())
            if (v.toObject().value("path").toString() == path)
                body = QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return body;
    }
    // Waits until the record's queue is empty and the client idle.
    bool settle(int ms = 10000)
    {
        // Both conditions are needed, because direct requests are pending in the client without
        // ever standing in the queue. A request to a silent path blocks this until it expires, and
        // the wait then returns false after ms.
        return yd::test::waitUntil(
            [&] { return dev->m_serial->isEmpty() && dev->m_httpObj->pendingCount() == 0; }, ms);
    }
    // The extra fields are taken by value and completed here; a path or mode among them would be
    // overwritten.
    void mode(const QString &path, const QString &name, QJsonObject extra = {})
    {
        extra.insert("path", path);
        extra.insert("mode", name);
        sim.command("http_api", "mode", extra);
    }
    void setDevice(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }

    // The settings file of this test alone.
    SettingsSandbox settingsFile;
    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    RecordingRecordEnv recEnv;
    RecordingApiEnv apiEnv;
    DeviceIteminfo *dev = nullptr;
};

} // namespace apitest
