/*
 * Builds and tears down the surroundings of one device control test. SetUp installs the
 * environments and the control tools, but starts no device. A test then calls startDevice, which
 * runs the simulator and logs a record in, and makePage, which needs the tools already installed;
 * playAndSelect needs both. The derived fixtures add a device tree or sound endpoints around the
 * same steps. TearDown goes the other way, so that pages, channels and records are gone before the
 * environments are uninstalled.
 */
#include "devctl_fixture.h"

#include "audio_sink.h"
#include "previewtalkwidget.h"
#include "tone_source.h"

#include "device_login_mode.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "language_text.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydnet.h"
#include "ydusertable.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimer>

namespace devctltest {

using yd::test::waitUntil;

QString screenshotPath(const QString &name)
{
    const QString d = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(d);
    return QDir(d).absoluteFilePath(name);
}

void DevCtlSim::SetUpTestSuite()
{
    YdNetStandInSetRetryInterval(50);
    // Runs once for each suite, so every derived fixture rewrites the same file; the static
    // directory stays until the program ends. Ids 0 to 3499 get a text, so 209 reads "T209" and
    // 3500 has no entry.
    static yd::test::TempDir texts;
    const QString path = texts.file("texts.xml");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><strings>";
        for (int n = 0; n < 3500; ++n)
            xml += "<string n=\"" + QByteArray::number(n) + "\">T" + QByteArray::number(n) + "</string>";
        xml += "</strings>";
        f.write(xml);
        f.close();
    }
    loadLanguageTable(path);
}

void DevCtlSim::SetUp()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager();
    httpObj::setSharedNetworkManager(manager);
    DeviceRecordEnv::install(&recEnv);
    DeviceRecordEnv::setQuitting(false);
    DeviceLoginMode = 0;
    YdPreviewEnv::install(&env);
    YdPreviewCellTools::install(&tools);
    env.folder = dir.path();
}

void DevCtlSim::TearDown()
{
    // The runner captures this fixture, so it goes before anything else. The page follows while
    // its device and channels still exist.
    devctl::setDialogRunner({});
    page.reset();
    if (device) {
        device->logout(false, false, true, true);
        // The condition never holds, so this always spends the full 50 ms letting events that the
        // logout left behind run.
        waitUntil([] { return false; }, 50);
    }
    for (ydChannelData *ch : channels) {
        // Unregistered before the delete, so the environment never holds a pointer to a freed
        // channel.
        env.removeChannel(ch);
        delete ch;
    }
    channels.clear();
    if (device)
        env.removeDevice(device.get());
    device.reset();
    sim.stop();
    YdPreviewCellTools::install(nullptr);
    YdPreviewEnv::install(nullptr);
    DeviceRecordEnv::install(nullptr);
    // A later test's clients must not reuse connections this one's
    // devices kept open.
    httpObj::setSharedNetworkManager(nullptr);
}

bool DevCtlSim::startDevice(int count, bool withHttpApi, const QJsonObject &sdkExtra)
{
    QJsonObject cfg{{"kind", "nvr"}, {"channels", count}, {"size", "320x240"}};
    // An extra key replaces the default of the same name. Overriding "channels" changes only the
    // simulator's side: the record below is still made with count.
    for (auto it = sdkExtra.begin(); it != sdkExtra.end(); ++it)
        cfg[it.key()] = it.value();
    const QStringList faces = withHttpApi ? QStringList{"sdk", "http_api"} : QStringList{"sdk"};
    if (!sim.startOrFail(faces, QJsonObject{{"sdk", cfg}}))
        return false;
    if (withHttpApi) {
        previewtest::pointSdkAtHttpApi(sim);
        if (!deviceStateAtLogin.isEmpty())
            setDeviceState(deviceStateAtLogin);
    }
    device = previewtest::makeSimRecord(env, recEnv, sim.port("sdk"), count, channels);
    DeviceIteminfo &d = *device;
    d.login(true, true, QString());
    // With the web API the login counts as finished only once m_portType has left 2; without it, a
    // connection in status 1 is enough. After 20 seconds the result is false and the channels stay
    // offline.
    const bool ok = waitUntil(
        [&] { return d.m_connStatus == 1 && d.connection() && (!withHttpApi || d.m_portType != 2); }, 20000);
    for (ydChannelData *ch : channels)
        ch->online = ok;
    return ok;
}

void DevCtlSim::makePage()
{
    page = std::make_unique<YdPreview>();
    page->resize(1280, 800);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    ctl = YdPreviewDevCtl::of(page.get());
    ASSERT_NE(ctl, nullptr) << "the installed tools attach to every new live page";
}

void DevCtlTreeSim::TearDown()
{
    // The page goes before the tree it shows, and the tree lets go of the channels before the base
    // class deletes them.
    page.reset();
    if (tree)
        for (ydChannelData *ch : channels)
            tree->detachItem(ch, false);
    tree.reset();
    DevCtlSim::TearDown();
}

void DevCtlSim::playAndSelect(int count)
{
    page->switchScreenLayout(1);
    page->wall()->openChannels(channels.mid(0, count));
    PreviewVideoFrame *cell = page->wall()->cells().at(0);
    // Only the first cell is waited for: with a larger count the others may still be starting on
    // return.
    ASSERT_TRUE(waitUntil([&] { return cell->video()->isPlaying(); }, 20000));
    page->wall()->setSelectedVideo(cell);
}

QJsonObject DevCtlSim::deviceState() { return sim.command("http_api", "device").value("device").toObject(); }

void DevCtlSim::setDeviceState(const QJsonObject &set) { sim.command("http_api", "device", QJsonObject{{"set", set}}); }

QJsonArray DevCtlSim::httpPaths(const QString &path)
{
    QJsonArray out;
    for (const QJsonValue &r : sim.command("http_api", "requests").value("requests").toArray())
        if (r.toObject().value("path").toString() == path)
            out << r;
    return out;
}

int DevCtlSim::toastCount(int id) const
{
    int n = 0;
    for (const auto &t : env.toasts)
        n += t.text == languageText(id);
    return n;
}

bool DevCtlSim::waitFor(const std::function<bool()> &done, int ms) { return waitUntil(done, ms); }

void DevCtlSim::useUserWithoutDeviceRight()
{
    m_plainUser = std::make_unique<YdUser>();
    m_plainUser->Type = 1;
    m_plainUser->ID = 6;
    m_plainUser->DeviceOP = false;
    m_plainRights = std::make_unique<YdCurUserRight>(m_plainUser.get());
    // The environment gets a bare pointer, so the rights and the user they were built on are kept
    // as members.
    env.userRights = m_plainRights.get();
}

void DevCtlSim::scriptDialogs(std::function<void(Dialog_Base *)> script)
{
    devctl::setDialogRunner([this, script](Dialog_Base *d) {
        ++dialogsRun;
        // Queued before exec() blocks, so the script runs inside the dialog's own event loop. With
        // the dialog as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, d, [d, script] { script(d); });
        return d->exec();
    });
}

namespace {
class NullSink : public ydplay::AudioSink {
public:
    void play(const ydplay::PcmBlock &, int) override {}
};
} // namespace

void TalkSim::SetUp()
{
    DevCtlSim::SetUp();
    ydplay::setAudioSinkFactory([] { return std::make_unique<NullSink>(); });
    ydplay::setAudioSourceFactory([](int rate, ydplay::PcmHandler h) -> std::unique_ptr<ydplay::AudioSource> {
        return std::make_unique<yd::test::ToneSource>(rate, 440.0, std::move(h));
    });
}

void TalkSim::TearDown()
{
    previewTalkWidget::instance()->hideBar();
    DevCtlSim::TearDown();
    // Cleared last, once the page and the device that could still ask for sound are gone.
    ydplay::setAudioSinkFactory({});
    ydplay::setAudioSourceFactory({});
}

QJsonObject TalkSim::talk() { return sim.command("sdk", "talk"); }

} // namespace devctltest
