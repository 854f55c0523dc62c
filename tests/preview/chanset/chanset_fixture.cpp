#include "chanset_fixture.h"

#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "wrapper_context.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydnet.h"

#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>

#include <cstring>

namespace chansettest {

QMutex ParamPages::mu;
QMap<int, QByteArray> ParamPages::pages;
QList<QPair<int, QJsonValue>> ParamPages::sets;
QList<int> ParamPages::queries;
int ParamPages::setResult = 0;

namespace {
int queryEntry(void *, const char *request, char *buffer, int size)
{
    const QJsonObject r = QJsonDocument::fromJson(QByteArray(request)).object();
    const int page = r.value(QLatin1String("message")).toInt();
    QMutexLocker lock(&ParamPages::mu);
    ParamPages::queries << page;
    const QByteArray data = ParamPages::pages.value(page);
    if (data.isEmpty() || data.size() >= size)
        return -1;
    std::memcpy(buffer, data.constData(), size_t(data.size()));
    buffer[data.size()] = 0;
    return 0;
}

int setEntry(void *, const char *request, const char *data)
{
    const QJsonObject r = QJsonDocument::fromJson(QByteArray(request)).object();
    const int page = r.value(QLatin1String("message")).toInt();
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray(data));
    QMutexLocker lock(&ParamPages::mu);
    ParamPages::sets.append({page, d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object())});
    if (ParamPages::setResult == 0)
        ParamPages::pages[page] = QByteArray(data); // the device keeps what it accepted
    return ParamPages::setResult;
}
} // namespace

void ParamPages::install()
{
    QMutexLocker lock(&mu);
    pages.clear();
    sets.clear();
    queries.clear();
    setResult = 0;
    ydw::set_param_entries(&queryEntry, &setEntry);
}

void ParamPages::uninstall() { ydw::set_param_entries(nullptr, nullptr); }

QList<QJsonObject> ParamPages::setsOf(int page)
{
    QMutexLocker lock(&mu);
    QList<QJsonObject> out;
    for (const auto &s : sets)
        if (s.first == page)
            out << (s.second.isArray() ? QJsonObject{{"array", s.second}} : s.second.toObject());
    return out;
}

QString screenshotDir()
{
    const QString d = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

void ChansetSim::SetUpTestSuite()
{
    YdNetStandInSetRetryInterval(50);
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
}

void ChansetSim::SetUp()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager();
    httpObj::setSharedNetworkManager(manager);
    DeviceRecordEnv::install(&recEnv);
    DeviceRecordEnv::setQuitting(false);
    DeviceLoginMode = 0;
    YdPreviewEnv::install(&env);
    PreviewVideoSettingEnv::install(&setEnv);
    ParamPages::install();
}

void ChansetSim::TearDown()
{
    panel.reset();
    if (device) {
        device->logout(false, false, true, true);
        yd::test::waitUntil([] { return false; }, 50);
    }
    for (ydChannelData *ch : channels) {
        env.removeChannel(ch);
        delete ch;
    }
    channels.clear();
    if (device)
        env.removeDevice(device.get());
    device.reset();
    sim.stop();
    ParamPages::uninstall();
    PreviewVideoSettingEnv::install(nullptr);
    YdPreviewEnv::install(nullptr);
    DeviceRecordEnv::install(nullptr);
}

bool ChansetSim::startDevice(int road, const QStringList &abilities, int kind)
{
    const QJsonObject sdk{{"kind", kind == 4 ? "ipc" : "nvr"}, {"channels", 2}, {"size", "320x240"}};
    if (!sim.startOrFail({"sdk", "http_api"}, QJsonObject{{"sdk", sdk}, {"http_api", QJsonObject{}}}))
        return false;
    const quint16 port = sim.port("sdk");
    device = std::make_unique<DeviceIteminfo>(true);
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
    d.m_channelNum = 2;
    env.addDevice(&d);
    for (int i = 0; i < 2; ++i) {
        auto *ch = new ydChannelData;
        ch->row.ID = 1000 + i;
        ch->row.DeviceID = 7;
        ch->row.GroupID = 70;
        ch->row.NO = i;
        ch->row.Name = QStringLiteral("Local %1").arg(i + 1);
        channels << ch;
        env.addChannel(ch);
    }
    recEnv.channels = channels;
    d.login(true, false, QString());
    if (!yd::test::waitUntil([&] { return d.m_connStatus == 1 && d.connection() && d.paramWrap(); }, 20000))
        return false;
    // The web API of the same device, as its login reply would name it.
    d.m_portType = road;
    d.m_webPort = sim.port("http_api");
    setCapabilities(kind, abilities);
    return true;
}

void ChansetSim::setCapabilities(int kind, const QStringList &abilities)
{
    device->m_devType = kind;
    YdDevParamWrap *wrap = device->paramWrap();
    // The capability record in the web API's form (where the light
    // abilities are read), whichever road the panel takes.
    wrap->init(kind, QJsonObject{{"ChannelNum", 2}, {"AnalogChNum", 0}}, 0, true);
    QJsonArray list;
    for (const QString &a : abilities)
        list << a;
    wrap->AnalysisAbilityArray(0, list);
}

PreviewVideoSetting *ChansetSim::openPanel(bool waitLoaded)
{
    panel = std::make_unique<PreviewVideoSetting>();
    doneTrue = doneFalse = 0;
    QObject::connect(panel.get(), &Widget_DialogBase::doneClose, [this](bool on) { ++(on ? doneTrue : doneFalse); });
    panel->setDevChannel(device->connection(), channels.at(0));
    panel->show();
    if (waitLoaded)
        EXPECT_TRUE(yd::test::waitUntil([&] { return doneTrue > 0; }, 10000)) << "the first reads end";
    return panel.get();
}

QJsonObject ChansetSim::simState()
{
    return sim.command("http_api", "device").value("device").toObject();
}

QStringList ChansetSim::simPaths()
{
    QStringList out;
    for (const QJsonValue &r : sim.command("http_api", "requests").value("requests").toArray())
        out << r.toObject().value("path").toString();
    return out;
}

QJsonObject ChansetSim::lastBody(const QString &path)
{
    QJsonObject last;
    for (const QJsonValue &r : sim.command("http_api", "requests").value("requests").toArray())
        if (r.toObject().value("path").toString() == path)
            last = QJsonDocument::fromJson(r.toObject().value("body").toString().toUtf8()).object();
    return last;
}

void ChansetSim::pump(PreviewVideoSetting *p) { QMetaObject::invokeMethod(p, "setAllInfo"); }

QString ChansetSim::infoText(PreviewVideoSetting *p) const { return p->form().mInfoLabel->text(); }

} // namespace chansettest
