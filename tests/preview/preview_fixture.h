#pragma once
// Test environments of the live preview: a preview environment that records
// toasts and file records and keeps settings in memory, a device record
// environment that reports channel states to the cells, and a fixture that
// logs a record in to a simulated device and gives it channels.

#include "devicerecordenv.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "httpobj.h"
#include "previewenv.h"
#include "previewinstantplayback.h"
#include "widgets_env.h"
#include "test_support.h"
#include "ydchanneldata.h"
#include "ydcuruserright.h"
#include "ydtreemodel.h"

#include <QMap>
#include <QSize>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

class QAction;
class YdUser;

namespace previewtest {

class TestPreviewEnv : public YdPreviewEnv {
public:
    TestPreviewEnv();
    ~TestPreviewEnv() override;

    struct Toast {
        QString text;
        bool success;
        int titleKind = 0;   // 1 a saved picture's path, 2 a saved video's
    };
    QList<Toast> toasts;
    QMap<QString, QVariant> settings;
    int cpu = 0, gpu = 0;
    bool loginMode = false;
    QString folder;                // where snapshots and recordings go
    QStringList recordsStarted;    // file records that were opened
    int recordsFinished = 0;
    QStringList logs;              // "start <id>", "stop <id>"
    int playerFlagsCleared = 0;
    void clearPlayerFlag() override { ++playerFlagsCleared; }
    YdCurUserRight *userRights = nullptr;

    YdCurUserRight *rights() override { return userRights; }
    void showMessage(const QString &text, bool success) override { toasts.append({text, success}); }
    void showSavedFile(const QString &path, bool success, int kind) override { toasts.append({path, success, kind}); }
    void showLongMessage(const QString &text) override { toasts.append({text, false}); }
    int settingInt(const QString &key, int d) override { return settings.value(key, d).toInt(); }
    void setSettingInt(const QString &key, int v) override { settings[key] = v; }
    bool settingBool(const QString &key, bool d) override { return settings.value(key, d).toBool(); }
    QString settingText(const QString &key, const QString &d) override { return settings.value(key, d).toString(); }
    int cpuLoad() override { return cpu; }
    int gpuLoad() override { return gpu; }
    bool deviceLoginMode() override { return loginMode; }
    // The cells' clock: the real one unless a test fixed it.
    QDateTime fixedNow;
    QDateTime now() override { return fixedNow.isValid() ? fixedNow : YdPreviewEnv::now(); }
    QString captureFilePath(const QDateTime &t, const ydChannelData *ch) override;
    QString recordFilePath(const QDateTime &t, const ydChannelData *ch) override;
    void recordingStarted(const ydChannelData *, const QString &path, const QDateTime &) override
    {
        recordsStarted << path;
    }
    void recordingFinished(const ydChannelData *, const QDateTime &) override { ++recordsFinished; }
    // The file size limit handed to manual recordings, and how often asked.
    int recordSizeMb = 1536;
    int recordSizeAsks = 0;
    int recordFileSizeMb() override
    {
        ++recordSizeAsks;
        return recordSizeMb;
    }
    QStringList snapshotDays; // "<channel id> <yyyy-MM-dd>" of the marked days
    void snapshotSaved(const ydChannelData *ch, const QDate &day) override
    {
        snapshotDays << QStringLiteral("%1 %2").arg(ydpreview::channelId(ch)).arg(day.toString(Qt::ISODate));
    }
    QMap<quint64, bool> storedRecordFlags; // channel id -> local-record flag written to its row
    bool storeChannelRow(ydChannelData *ch) override
    {
        if (storeFails)
            return false;
        storedRecordFlags[ydpreview::channelId(ch)] = ydpreview::hasLocalRecord(ch);
        return true;
    }
    bool storeChannelStreamType(ydChannelData *ch) override
    {
        if (storeFails)
            return false;
        storedStreams[ydpreview::channelId(ch)] = ydpreview::streamType(ch);
        return true;
    }
    QList<QPair<qint64, QString>> tourPlans() override { return plans; }
    QList<QPair<qint64, QString>> plans;
    bool storeFails = false;
    QMap<quint64, int> storedStreams; // channel id -> stream type written to its row
    void logPreviewStart(const ydChannelData *ch) override;
    void logPreviewStop(const ydChannelData *ch) override;
    bool sawToast(const QString &text) const;

    // Rights of a plain user who may view the channels except `deniedLive`
    // and may not capture or record `deniedTools`.
    void useRestrictedUser(const QList<quint64> &deniedLive, const QList<quint64> &deniedTools,
                           const QList<quint64> &deniedPlayback = {});

private:
    std::unique_ptr<YdUser> m_user;
    std::unique_ptr<YdCurUserRight> m_rights;
};

// Channel states as the tree model would report them.
class TestRecordEnv : public DeviceRecordEnv {
public:
    QList<ydChannelData *> channels;
    void updateDeviceChannelState(DeviceIteminfo *d, int chNo, bool online, int) override;
    void updateDeviceOffline(DeviceIteminfo *d, int chNo, int) override;
    // What the device records told the operator (text, success).
    QList<QPair<QString, bool>> toasts;
    void showToast(const QString &text, bool success) override { toasts.append({text, success}); }
    void connectP2pWatchdog(DeviceIteminfo *) override {}
    void *openFaceAlarmReport(DeviceIteminfo *) override { return nullptr; }
    void closeFaceSession(DeviceIteminfo *, void *, bool) override {}
};

// The widgets' environment with a settings file in a folder of the test's
// own, so that "screen.xml" is written there.
class LayoutWidgetsEnv : public WidgetsEnv {
public:
    LayoutWidgetsEnv()
        : m_store(std::make_unique<QSettings>(m_dir.file(QStringLiteral("user.ini")), QSettings::IniFormat))
    {
        m_previous = &WidgetsEnv::instance();
        install(this);
    }
    ~LayoutWidgetsEnv() override { install(nullptr); }
    QString text(int id) const override { return QStringLiteral("text#%1").arg(id); }
    QString image(const QString &name, const QString &ext) const override { return m_previous->image(name, ext); }
    ThemeFlags theme() const override { return {}; }
    QString languageCode() const override { return QStringLiteral("ENU"); }
    QSettings *settings() const override { return m_store.get(); }
    void toast(const QString &text, bool, int) const override { toasts << text; }
    mutable QStringList toasts;

private:
    yd::test::TempDir m_dir;
    std::unique_ptr<QSettings> m_store;
    WidgetsEnv *m_previous = nullptr;
};

// Remote playback's widget as the cell sees it.
class FakeInstantPlayback : public PreviewInstantPlayback {
public:
    using PreviewInstantPlayback::PreviewInstantPlayback;
    void startPlayback(PreviewVideoFrame *, ydChannelData *ch, const QDateTime &b, const QDateTime &e) override
    {
        channel = ch;
        begin = b;
        end = e;
    }
    void stopPlayback() override { stopped = true; }
    bool soundOn() const override { return sound; }
    void OpenSoundOn() override { sound = !sound; }
    ydChannelData *channel = nullptr;
    bool sound = false;
    QDateTime begin, end;
    bool stopped = false;
};

class PlaybackTools : public YdPreviewCellTools {
public:
    PreviewInstantPlayback *createInstantPlayback(QWidget *parent) override
    {
        last = new FakeInstantPlayback(parent);
        return last;
    }
    QPointer<FakeInstantPlayback> last;
};

// A record of the simulated device listening on `port` (id 7, group 70,
// user admin) with `count` channels (ids 1000 + n, named CH1 ...), known to
// both environments; not yet logged in.
std::unique_ptr<DeviceIteminfo> makeSimRecord(TestPreviewEnv &env, TestRecordEnv &recEnv, quint16 port, int count,
                                              QList<ydChannelData *> &channels);

// The shared tree of that device: default group 1 holding the device's group
// 70 ("sim", marked online or not) with the channels. While in the tree the
// channels are its children: take them out (detachItem) before deleting
// them yourself, or let the tree delete them.
std::unique_ptr<ydTreeModel> makeSimTree(const QList<ydChannelData *> &channels, bool online);

// Tells the simulator's SDK device that its web API is the simulator's
// "http_api" face (before the login).
void pointSdkAtHttpApi(yd::test::DevSimProcess &sim);

// The size a menu row of the page's menus takes: its icon part and its text
// part side by side (invalid for an entry that is no such row).
QSize menuRowSize(QAction *entry);

// Every device web API request of the test gives up after `ms`
// milliseconds instead of the program's 20 s, for a device that never
// answers.
class ShortHttpTimeout {
public:
    explicit ShortHttpTimeout(qint64 ms) { httpObj::setTimeoutLimitMs(ms); }
    ~ShortHttpTimeout() { httpObj::setTimeoutLimitMs(0); }
    ShortHttpTimeout(const ShortHttpTimeout &) = delete;
    ShortHttpTimeout &operator=(const ShortHttpTimeout &) = delete;
};

class LiveSim : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts a simulated device with `channels` channels and logs a record
    // in; the channels get ids 1000 + n in group 70.
    bool startDevice(int channels, const QJsonObject &extra = {});
    bool restartDevice();
    ydChannelData *channel(int n) const { return m_channels.at(n); }
    QList<ydChannelData *> channels() const { return m_channels; }
    QList<ydChannelData *> firstChannels(int n) const { return m_channels.mid(0, n); }
    // Puts the device's channels into a shared tree (default group 1, the
    // device's group 70 named "sim"), as the device list builds it; call
    // after startDevice and before the page is made.
    void buildTree();
    // The shared tree outlives the pages of the tests (declared before them).
    std::unique_ptr<ydTreeModel> tree;

    TestPreviewEnv env;
    TestRecordEnv recEnv;
    // Further simulator faces started beside the SDK face: face -> config.
    QJsonObject otherFaces;
    // With an "http_api" face: the device's login names it as its web API,
    // so that the record talks to the device over HTTP as well.
    bool loginOverWebApi = false;
    yd::test::DevSimProcess sim;
    std::unique_ptr<DeviceIteminfo> device;
    yd::test::TempDir dir;

private:
    QList<ydChannelData *> m_channels;
    QJsonObject m_config;
    quint16 m_port = 0;
};

} // namespace previewtest
