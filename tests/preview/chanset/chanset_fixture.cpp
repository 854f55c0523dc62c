/*
 * Answers parameter reads and writes from an in-memory table and runs the channel settings panel
 * against it and a simulated device. Reads and writes arrive at queryEntry and setEntry, which
 * note them in the static ParamPages fields; web requests are read back from the simulator's own
 * log instead. A test goes through SetUp, startDevice and openPanel in that order, and the settle
 * functions wait for a probe to arrive before the records are examined. The ParamPages fields are
 * shared by the whole process, so install empties them for each test.
 */
#include "chanset_fixture.h"

#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "wrapper_context.h"
#include "yddev.h"
#include "yddevwrap.h"
#include "yddevparamwrap.h"

#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>

#include <cstring>

namespace chansettest {

// Guards the four fields below. It is not recursive: code that already holds it must not call
// setsOf, install or an entry, which lock it themselves.
std::mutex ParamPages::mu;
QMap<int, QByteArray> ParamPages::pages;
QList<QPair<int, QJsonValue>> ParamPages::sets;
QList<int> ParamPages::queries;
int ParamPages::setResult = 0;

namespace {
int queryEntry(void *, const char *request, char *buffer, int size)
{
    const QJsonObject r = QJsonDocument::fromJson(QByteArray(request)).object();
    const int page = r.value(QLatin1String("message")).toInt();
    std::lock_guard<std::mutex> lock(ParamPages::mu);
    // Noted before the lookup, so a read that fails is recorded too.
    ParamPages::queries << page;
    const QByteArray data = ParamPages::pages.value(page);
    // One byte stays free for the terminator: with a size of 8, a page of 7 bytes fits and one of
    // 8 is refused.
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
    std::lock_guard<std::mutex> lock(ParamPages::mu);
    // Refused writes are recorded as well. With setResult at -1 the write shows up in sets, while
    // the next query still returns the old page.
    ParamPages::sets.append({page, d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object())});
    if (ParamPages::setResult == 0)
        ParamPages::pages[page] = QByteArray(data); // the device keeps what it accepted
    return ParamPages::setResult;
}
} // namespace

void ParamPages::install()
{
    std::lock_guard<std::mutex> lock(mu);
    pages.clear();
    sets.clear();
    queries.clear();
    setResult = 0;
    ydw::set_param_entries(&queryEntry, &setEntry);
}

void ParamPages::uninstall() { ydw::set_param_entries(nullptr, nullptr); }

QList<QJsonObject> ParamPages::setsOf(int page)
{
    std::lock_guard<std::mutex> lock(mu);
    QList<QJsonObject> out;
    // An array written to the page comes back wrapped as {"array": [...]}, so callers get objects
    // in either case.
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

void ChansetSim::SetUp()
{
    LiveSim::SetUp();
    PreviewVideoSettingEnv::install(&setEnv);
    ParamPages::install();
}

void ChansetSim::TearDown()
{
    // The panel goes first, while the entries and the setting environment it was opened with are
    // still installed.
    panel.reset();
    ParamPages::uninstall();
    PreviewVideoSettingEnv::install(nullptr);
    LiveSim::TearDown();
}

bool ChansetSim::startDevice(int road, const QStringList &abilities, int kind)
{
    otherFaces = QJsonObject{{"http_api", QJsonObject{}}};
    if (!LiveSim::startDevice(2, QJsonObject{{"kind", kind == 4 ? "ipc" : "nvr"}}))
        return false;
    // setCapabilities dereferences the wrap, so it has to exist before going on.
    if (!yd::test::waitUntil([&] { return device->paramWrap() != nullptr; }, 20000))
        return false;
    // The web API of the same device, as its login reply would name it.
    device->m_portType = road;
    device->m_webPort = sim.port("http_api");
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
    // Connected before setDevChannel starts the reads, so that an early doneClose is counted too.
    QObject::connect(panel.get(), &Widget_DialogBase::doneClose, [this](bool on) { ++(on ? doneTrue : doneFalse); });
    panel->setDevChannel(device->connection(), channel(0));
    panel->show();
    if (waitLoaded) {
        // Only doneClose(true) ends the wait; after 10 seconds without one the test is marked
        // failed, but the panel is still returned.
        EXPECT_TRUE(yd::test::waitUntil([&] { return doneTrue > 0; }, 10000)) << "the first reads end";
    }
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
    // Later matches overwrite earlier ones; a path that was never requested gives an empty object.
    for (const QJsonValue &r : sim.command("http_api", "requests").value("requests").toArray())
        if (r.toObject().value("path").toString() == path)
            last = QJsonDocument::fromJson(r.toObject().value("body").toString().toUtf8()).object();
    return last;
}

void ChansetSim::settleHttp()
{
    // Numbered across all tests, so a second call waits for /API/Probe/2 and is not satisfied by
    // the first call's entry in the log.
    static int probes = 0;
    const QString path = QStringLiteral("/API/Probe/%1").arg(++probes);
    device->httpClient()->postJson(path, QJsonObject(), 999, 20, -1);
    EXPECT_TRUE(yd::test::waitUntil([&] { return simPaths().contains(path); }, 10000));
}

void ChansetSim::settleParams()
{
    // No such page needs to be set up, since queryEntry notes the number even when it finds
    // nothing.
    constexpr int kProbePage = 9999;
    const QJsonObject request{{"message", kProbePage}};
    QObject receiver;
    device->connection()->queryParam(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)),
                                     kProbePage, &receiver);
    EXPECT_TRUE(yd::test::waitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(ParamPages::mu);
            return ParamPages::queries.contains(kProbePage);
        },
        10000));
    // The probe's answer must not reach the receiver once it is gone.
    ydDevWrap::instance()->removeReceiver(&receiver);
}

// Called by name, so setAllInfo must stay a slot or invokable; a renamed one would still compile
// here and simply not run.
void ChansetSim::pump(PreviewVideoSetting *p) { QMetaObject::invokeMethod(p, "setAllInfo"); }

QString ChansetSim::infoText(PreviewVideoSetting *p) const { return p->form().mInfoLabel->text(); }

} // namespace chansettest
