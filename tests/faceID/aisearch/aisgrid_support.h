#pragma once
// What the picture grid and picker tests share: a zone away from UTC, the
// texts, small pictures, the UI language switch, the toasts, and a recorder
// of the simulator in the device list and the tree, reached over its web
// API with its AI hub.

#include "../device_tree_support.h"
#include "date_text.h"
#include "deviceapi_test_support.h"

#include "aisearchstate.h"
#include "dialog_base.h"
#include "faceoperateobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "selchannelwidget.h"
#include "widget_popup.h"
#include "widgets_env.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <ctime>
#include <memory>

namespace aisgridtest {

// Record times are shown as UTC whatever the zone: the tests run away from it.
inline const bool kZonePinned = [] {
    qputenv("TZ", "Asia/Tehran");
    tzset();
    return true;
}();

inline void loadTextsOnce()
{
    static bool loaded = false;
    if (!loaded) {
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        loaded = true;
    }
}

// A small picture of one colour, as JPEG bytes and as base64 text.
inline QByteArray pictureBytes(QColor colour, QSize size = QSize(60, 80))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QPainter(&img).fillRect(QRect(5, 5, 10, 10), Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return bytes;
}
inline QString pictureText(QColor colour) { return QString::fromLatin1(pictureBytes(colour).toBase64()); }

// The UI language the widgets read, Persian or the default, for one scope.
class LanguageScope : public WidgetsEnv {
public:
    explicit LanguageScope(unsigned language) : base(WidgetsEnv::instance()), store(dir.file("ui.ini"), QSettings::IniFormat)
    {
        store.setValue(QStringLiteral("function-customize/LanguageCurrent"), language);
        install(this);
    }
    ~LanguageScope() override { install(nullptr); }
    QString text(int id) const override { return base.text(id); }
    QString image(const QString &name, const QString &ext) const override { return base.image(name, ext); }
    ThemeFlags theme() const override { return base.theme(); }
    QString languageCode() const override { return base.languageCode(); }
    QSettings *settings() const override { return const_cast<QSettings *>(&store); }
    void toast(const QString &text, bool success, int ms) const override { base.toast(text, success, ms); }

    static constexpr unsigned kPersian = 0x200000;

private:
    WidgetsEnv &base;
    yd::test::TempDir dir;
    QSettings store;
};

inline QString screenshotPath(const QString &name)
{
    const QString dir = yd::test::binDir() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Toasts shown while it lives.
class Toasts {
public:
    Toasts() { Model_MsgHelper::setInstance(&helper); }
    ~Toasts() { Model_MsgHelper::setInstance(nullptr); }
    QString text() const
    {
        return helper.popup() && helper.popup()->isVisible() ? helper.popup()->messageText() : QString();
    }
    void clear()
    {
        if (helper.popup())
            helper.popup()->hide();
    }
    Model_MsgHelper helper;
};

using faceidtest::addDeviceChannels;

// A recorder of the simulator with four channels ("Gate", "Hall", "Yard",
// "Dock"), online and able to keep faces, in the device list and the tree,
// with its AI hub.
class RecorderSim : public apitest::DeviceApiTest {
protected:
    static constexpr int kChannels = 4;
    void SetUp() override
    {
        loadTextsOnce();
        DeviceApiTest::SetUp();
        qRegisterMetaType<ResultType>("ResultType");
        qRegisterMetaType<DeviceIteminfo *>("DeviceIteminfo*");
        tree = std::make_unique<ydTreeModel>();
        list = std::make_unique<YdEquipmentModel>();
        hub = FaceOperateObj::createForDevice(dev);
        dev->m_faceOperate = hub;
        dev->m_name = QStringLiteral("Lobby NVR");
        dev->m_groupId = 1077;
        dev->m_connStatus = 1;
        dev->m_paramWrap->init(3, QJsonObject{{"ChannelNum", kChannels}, {"support_face_config", true}}, 0, true);
        list->addDevice(dev, false);
        addChannels();
        SelChannelWidget::setChannelFiller([](QListWidget *l, DeviceIteminfo *, bool numbered) {
            for (int i = 0; i < kChannels; ++i)
                new QListWidgetItem(numbered ? QStringLiteral("CH%1").arg(i + 1) : channelName(i), l);
        });
    }
    void TearDown() override
    {
        SelChannelWidget::setChannelFiller({});
        facePickFlag = 0;
        matchedFacesFlag = 0;
        list.reset();
        tree.reset();
        DeviceApiTest::TearDown();
    }
    static QString channelName(int i)
    {
        static const char *names[] = {"Gate", "Hall", "Yard", "Dock"};
        return QString::fromLatin1(names[i]);
    }
    void addChannels()
    {
        QList<QPair<int, QString>> named;
        for (int i = 0; i < kChannels; ++i)
            named.append({i, channelName(i)});
        addDeviceChannels(*tree, dev, named);
    }
    // Snapped faces of today (the recorder's clock reads the wall time as
    // UTC): `perChannel` faces on each of the channels, a minute apart.
    void snapToday(int perChannel, const QList<int> &channels)
    {
        QJsonArray chn;
        for (int c : channels)
            chn.append(c);
        setDevice({{"ai_snapshots", QJsonObject{{"day", formatDate(QDate::currentDate(), "yyyy-MM-dd")},
                                                {"channels", chn},
                                                {"count", perChannel},
                                                {"start", "08:00:00"},
                                                {"step", 60}}}});
    }
    void setDevice(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    // The bodies of the requests received on `path`, in order.
    QList<QJsonObject> bodies(const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : requests())
            if (v.toObject().value("path").toString() == path)
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return out;
    }
    // The base64 JPEG the simulator made for snapped face `n`.
    static QString simulatorJpeg(int n)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PYTHONPATH", yd::test::sourceDir() + "/tools/devsim");
        env.insert("ZEZ_BIN_DIR", yd::test::binDir());
        p.setProcessEnvironment(env);
        p.start("/usr/bin/python3",
                {"-c", QStringLiteral("import base64,sys\nfrom faces import http_api_aisnaps as m\n"
                                      "sys.stdout.write(base64.b64encode(m.jpeg(%1)).decode())")
                           .arg(n)});
        p.waitForFinished(60000);
        return QString::fromLatin1(p.readAllStandardOutput());
    }

    std::unique_ptr<ydTreeModel> tree;
    std::unique_ptr<YdEquipmentModel> list;
    FaceOperateObj *hub = nullptr;
    Toasts toasts;
};

// Runs `drive` on the next modal dialog frame once it shows.
inline void onNextDialog(std::function<void(Dialog_Base *)> drive)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, drive, tries] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (dlg && dlg->isVisible()) {
            timer->stop();
            timer->deleteLater();
            drive(dlg);
            return;
        }
        if (++*tries > 1500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no dialog shown";
        }
    });
    timer->start();
}

} // namespace aisgridtest
