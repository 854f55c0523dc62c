#include "preview_fixture.h"

#include "ydgroupdata.h"
#include "ydtreemodel.h"

#include "device_login_mode.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydchannelright.h"
#include "ydnet.h"
#include "ydusertable.h"
#include "ydwidgetaction.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QNetworkAccessManager>

namespace previewtest {

TestPreviewEnv::TestPreviewEnv()
    : m_user(std::make_unique<YdUser>()), m_rights()
{
    m_user->Type = 0; // the super user: every right
    m_rights = std::make_unique<YdCurUserRight>(m_user.get());
    userRights = m_rights.get();
    folder = QDir::tempPath();
}

// Defaulted here because the header only forward-declares YdUser, and the unique_ptr member needs
// the complete type to delete it.
TestPreviewEnv::~TestPreviewEnv() = default;

QString TestPreviewEnv::captureFilePath(const QDateTime &t, const ydChannelData *ch)
{
    // A null channel is named with ID 0. Channel 1003 at 5000 ms after the epoch gives
    // snap_1003_5000.jpg.
    return QDir(folder).filePath(QStringLiteral("snap_%1_%2.jpg").arg(ch ? ch->row.ID : 0).arg(t.toMSecsSinceEpoch()));
}

QString TestPreviewEnv::recordFilePath(const QDateTime &t, const ydChannelData *ch)
{
    return QDir(folder).filePath(QStringLiteral("rec_%1_%2.mp4").arg(ch ? ch->row.ID : 0).arg(t.toMSecsSinceEpoch()));
}

void TestPreviewEnv::logPreviewStart(const ydChannelData *ch) { logs << QStringLiteral("start %1").arg(ch->row.ID); }
void TestPreviewEnv::logPreviewStop(const ydChannelData *ch) { logs << QStringLiteral("stop %1").arg(ch->row.ID); }

bool TestPreviewEnv::sawToast(const QString &text) const
{
    for (const Toast &t : toasts)
        if (t.text == text)
            return true;
    return false;
}

void TestPreviewEnv::useRestrictedUser(const QList<quint64> &deniedLive, const QList<quint64> &deniedTools,
                                       const QList<quint64> &deniedPlayback)
{
    m_user = std::make_unique<YdUser>();
    m_user->Type = 1;
    m_user->ID = 5;
    m_rights = std::make_unique<YdCurUserRight>(m_user.get());
    // Covers ids 1000 to 1099, so the channels of makeSimRecord, numbered from 1000, have an entry
    // as long as there are at most 100.
    for (quint64 id = 1000; id < 1100; ++id) {
        auto *r = new YdChannelRight;
        r->init(5, qint64(id));
        r->LiveView = !deniedLive.contains(id);
        r->Capture = r->Record = !deniedTools.contains(id);
        r->Playback = !deniedPlayback.contains(id);
        m_rights->addChannelRight(qint64(id), r);
    }
    // The assignment above destroyed the previous rights object, so the published pointer must be
    // renewed; pointers taken from rights() before this call are no longer valid.
    userRights = m_rights.get();
}

void TestRecordEnv::updateDeviceChannelState(DeviceIteminfo *d, int chNo, bool online, int)
{
    for (ydChannelData *ch : channels) {
        // A chNo of -1 matches every channel of the device.
        if (ch->deviceId() != d->m_id || (chNo != -1 && ch->channelIndex() != chNo))
            continue;
        const bool was = ch->online;
        ch->online = online ? 1 : 0;
        // The signal fires on a change only and carries the opposite sense: going offline emits
        // true.
        if (was != online)
            emit ch->videoState(!online);
    }
}

void TestRecordEnv::updateDeviceOffline(DeviceIteminfo *d, int chNo, int state)
{
    if (state == 1)
        updateDeviceChannelState(d, chNo, false, 0);
}

std::unique_ptr<DeviceIteminfo> makeSimRecord(TestPreviewEnv &env, TestRecordEnv &recEnv, quint16 port, int count,
                                              QList<ydChannelData *> &channels)
{
    auto device = std::make_unique<DeviceIteminfo>(true);
    DeviceIteminfo &d = *device;
    d.m_id = 7;
    d.m_groupId = 70;
    d.m_address = "127.0.0.1";
    d.m_loginType = 0;
    d.m_loginPortType = 2;
    d.m_mediaPort = port;
    d.m_port = port;
    d.m_user = "admin";
    d.m_password = "admin";
    d.m_name = "sim";
    d.m_channelNum = uint(count);
    env.addDevice(&d);
    for (int i = 0; i < count; ++i) {
        auto *ch = new ydChannelData;
        ch->row.ID = 1000 + i;
        ch->row.DeviceID = 7;
        ch->row.GroupID = 70;
        ch->row.NO = i;
        ch->row.Name = QStringLiteral("CH%1").arg(i + 1);
        channels << ch;
        env.addChannel(ch);
    }
    // Copies the whole list, so channels the caller already had in it are included. The
    // environments only borrow the pointers; deleting the channels is left to the caller.
    recEnv.channels = channels;
    return device;
}

void LiveSim::SetUpTestSuite()
{
    YdNetStandInSetRetryInterval(50);
    // The program's texts, so that toasts can be told apart.
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
}

void LiveSim::SetUp()
{
    QNetworkAccessManager *manager = yd::test::processNetworkManager();
    httpObj::setSharedNetworkManager(manager);
    DeviceRecordEnv::install(&recEnv);
    DeviceRecordEnv::setQuitting(false);
    DeviceLoginMode = 0;
    YdPreviewEnv::install(&env);
    env.folder = dir.path();
}

void LiveSim::TearDown()
{
    if (device) {
        device->logout(false, false, true, true);
        // The condition is never true, so this simply waits out its time after the logout.
        yd::test::waitUntil([] { return false; }, 50);
    }
    // Channels in the shared tree leave it (and are deleted) through it.
    QList<quint64> removed;
    QList<quint64> ids;
    // Ids are saved while the channels still exist; after the tree has deleted some, their
    // pointers must not be read.
    for (ydChannelData *ch : m_channels) {
        env.removeChannel(ch);
        ids << ch->id();
    }
    if (tree)
        tree->removeDeviceChannels(7, removed);
    // Entry i of ids belongs to entry i of m_channels. Without a tree, removed stays empty and
    // every channel is deleted here.
    for (int i = 0; i < m_channels.size(); ++i)
        if (!removed.contains(ids.at(i)))
            delete m_channels.at(i);
    m_channels.clear();
    if (device)
        env.removeDevice(device.get());
    device.reset();
    sim.stop();
    YdPreviewEnv::install(nullptr);
    DeviceRecordEnv::install(nullptr);
    // A later test's clients must not reuse connections this one's
    // devices kept open.
    httpObj::setSharedNetworkManager(nullptr);
}

QSize menuRowSize(QAction *entry)
{
    auto *row = qobject_cast<YdWidgetAction *>(entry);
    if (!row)
        return QSize();
    const QPushButton *icon = row->row()->iconButton();
    const QLabel *text = row->row()->textLabel();
    return QSize(icon->width() + text->width(), text->height());
}

void pointSdkAtHttpApi(yd::test::DevSimProcess &sim)
{
    const int httpPort = sim.port("http_api");
    sim.command("sdk", "set",
                QJsonObject{{"config", QJsonObject{{"http_info", QJsonObject{{"protocol", "http"},
                                                                            {"real_port", httpPort},
                                                                            {"ip", "127.0.0.1"},
                                                                            {"port", httpPort}}}}}});
}

bool LiveSim::startDevice(int count, const QJsonObject &extra)
{
    m_config = QJsonObject{{"kind", "nvr"}, {"channels", count}, {"size", "320x240"}, {"max_streams", 80}};
    // Entries in extra replace the defaults of the same key, but the record's channel count still
    // comes from count.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m_config[it.key()] = it.value();
    QJsonObject faces = otherFaces;
    faces["sdk"] = m_config;
    if (!sim.startOrFail(faces.keys(), faces))
        return false;
    m_port = sim.port("sdk");
    // The device may answer its HTTP API on the web API face.
    const bool httpApi = loginOverWebApi && faces.contains("http_api");
    if (httpApi)
        pointSdkAtHttpApi(sim);
    device = makeSimRecord(env, recEnv, m_port, count, m_channels);
    DeviceIteminfo &d = *device;
    d.login(true, true, QString());
    // With the HTTP API in use, being connected is not enough: m_portType must also have moved off
    // 2.
    const bool ok = yd::test::waitUntil(
        [&] { return d.m_connStatus == 1 && d.connection() && (!httpApi || d.m_portType != 2); }, 20000);
    // Set directly, so no videoState signal is sent. After a failed login the record and channels
    // remain for TearDown to remove.
    for (ydChannelData *ch : m_channels)
        ch->online = ok;
    return ok;
}

std::unique_ptr<ydTreeModel> makeSimTree(const QList<ydChannelData *> &channels, bool online)
{
    auto tree = std::make_unique<ydTreeModel>();
    auto *top = new ydGroupData;
    top->setId(1);
    top->setItemType(YdItemType::DefaultGroup);
    top->setName(QStringLiteral("All"));
    top->offline = 0;
    tree->addGroup(top, false);
    tree->insertChildren({top}, nullptr);
    auto *group = new ydGroupData;
    group->setId(70);
    group->parentId = 1;
    group->setName(QStringLiteral("sim"));
    // The flag is inverted: 0 means online.
    group->offline = online ? 0 : 1;
    tree->addGroup(group, false);
    tree->addChannels(channels);
    return tree;
}

void LiveSim::buildTree() { tree = makeSimTree(m_channels, device && device->isOnline()); }

bool LiveSim::restartDevice()
{
    QJsonObject cfg = m_config;
    // Reuses the port of the first start, which the existing record still points at. Only the SDK
    // face is started, not those in otherFaces, and startDevice must have run before.
    cfg["port"] = int(m_port);
    return sim.start({"sdk"}, QJsonObject{{"sdk", cfg}});
}

} // namespace previewtest
