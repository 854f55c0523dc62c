#pragma once
// The upgrade of the devices on a switch's ports against the simulator: a
// switch face whose core switch has two real cameras (each a web API face
// with its upgrade paths and an SDK face whose login says where that web
// API answers), a recorder, a DVR, a cascaded switch, an unmanaged hub and
// a device of unknown type on its ports; the P2P server stand-in that tells
// the cameras' media ports; and the topology page that knows who hangs where.
#include "topology_fixture.h"

#include "dialog_base.h"
#include "httpobj.h"
#include "model_msghelper.h"
#include "widget_dialogbase.h"
#include "widget_popup.h"
#include "ydcheckdelegates.h"
#include "ydequipmentheadview.h"
#include "ydevupgrademodel.h"
#include "ydevupgradewidget.h"
#include "ydnet.h"
#include "ydsubdevinfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace upgradetest {

using yd::test::waitUntil;

const QString kCameraPassword = QStringLiteral("Cam-pw-77");
constexpr qint64 kDvr = (qint64(6) << 40) | 1;

// Firmware the simulated cameras take: their magic, then counting bytes.
inline QByteArray firmware(int size, int seed = 3)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed) & 0xff);
    b.replace(0, 4, "YDFW");
    return b;
}

inline QString sha256(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

inline QString lastToast()
{
    Model_MsgHelper *m = Model_MsgHelper::instance();
    return m && m->popup() ? m->popup()->messageText() : QString();
}

inline bool lastToastFailed()
{
    Model_MsgHelper *m = Model_MsgHelper::instance();
    return m && m->popup() && m->popup()->messageLabel()->styleSheet() == Widget_Popup::failureTextStyle();
}

inline void clearToast()
{
    Model_MsgHelper *m = Model_MsgHelper::instance();
    if (m && m->popup())
        m->popup()->setMessage(QString(), 0);
}

// Answers the next file dialog with `path`, or cancels it when empty.
inline void answerFileDialog(const QString &path)
{
    topo::onModal([path](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        if (!dlg) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        if (path.isEmpty()) {
            dlg->reject();
            return;
        }
        // The name field has the focus, where selectFile leaves a typed
        // name alone: the path is typed there as an operator would.
        dlg->selectFile(path);
        if (auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(path);
        static_cast<QDialog *>(dlg)->accept();
        // A dialog that did not take the path would hold the test forever.
        QPointer<QFileDialog> open(dlg);
        QTimer::singleShot(3000, [open] {
            if (open && open->isVisible()) {
                ADD_FAILURE() << "the file dialog did not take the path";
                open->reject();
            }
        });
    });
}

// Answers the next confirmation box with yes or cancel; `asked` tells
// whether one came.
inline void answerConfirm(bool yes, bool *asked)
{
    topo::onModal([yes, asked](QWidget *w) {
        auto *frame = qobject_cast<Dialog_Base *>(w);
        auto *box = frame ? qobject_cast<Widget_ConfirmBox *>(frame->content()) : nullptr;
        if (!box)
            return;
        *asked = true;
        (yes ? box->yesButton() : box->cancelButton())->click();
    });
}

// One camera: its web API and its SDK face.
struct Camera {
    yd::test::DevSimProcess web, sdk;
    QString name, mac;
    quint16 webPort() const { return web.port("http_api"); }
    quint16 sdkPort() const { return sdk.port("sdk"); }
    QJsonObject upgradeState() { return web.command("http_api", "upgrade"); }
    QJsonArray uploads() { return upgradeState().value("uploads").toArray(); }
};

class UpgradeFixture : public topo::TopologyFixture {
protected:
    static void SetUpTestSuite() { YdNetStandInSetRetryInterval(50); }
    void SetUp() override
    {
        TopologyFixture::SetUp();
        if (HasFatalFailure())
            return;
        QNetworkAccessManager *manager = yd::test::processNetworkManager();
        httpObj::setSharedNetworkManager(manager);
        static Model_MsgHelper *helper = nullptr;
        if (!helper)
            helper = new Model_MsgHelper;
        Model_MsgHelper::setInstance(helper);
        clearToast();
        camA.name = "camA";
        camA.mac = "CC-00-00-00-00-0A";
        camB.name = "camB";
        camB.mac = "CC-00-00-00-00-0B";
    }
    void TearDown() override
    {
        frame.reset();
        YdDevUpgradeWidget::setTopologyFinder(nullptr);
        if (p2p.state() != QProcess::NotRunning) {
            p2p.terminate();
            p2p.waitForFinished(5000);
        }
        for (Camera *c : {&camA, &camB}) {
            c->sdk.stop();
            c->web.stop();
        }
        YdSubDevInfo::setCheckPort(YdSubDevInfo::kDefaultCheckPort);
        // A later test's clients must not reuse connections this one's
        // devices kept open.
        httpObj::setSharedNetworkManager(nullptr);
        TopologyFixture::TearDown();
    }

    // The camera's faces; `passwordEnc` makes its login ask for the salted
    // proof, `upgrade` sets the web face's upgrade state.
    void startCamera(Camera &c, bool passwordEnc, const QJsonObject &upgrade = {})
    {
        ASSERT_TRUE(c.web.startOrFail({"http_api"},
                                      {{"http_api", QJsonObject{{"password", kCameraPassword}, {"upgrade", upgrade}}}}));
        const QJsonObject info{{"data", QJsonObject{{"accepted_compress_encoding", QJsonArray{"gzip"}}}}};
        const QJsonObject cfg{
            {"login_code", 151},
            {"kind", "ipc"},
            {"channels", 1},
            {"http_info", QJsonObject{{"ip", "127.0.0.1"}, {"port", int(c.webPort())}, {"is_https", 0},
                                      {"password_enc", passwordEnc ? 1 : 0}, {"token", "csrf-" + c.name},
                                      {"cookie", "session=" + c.name}}},
            {"device_info_text", QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact))}};
        ASSERT_NE(c.sdk.startFace("sdk", cfg), 0);
    }

    // The P2P server stand-in, telling each camera's media port.
    void startP2p()
    {
        QByteArray table;
        for (Camera *c : {&camA, &camB})
            if (c->web.running())
                table += QStringLiteral("127.0.0.1 %1 %2\n").arg(c->webPort()).arg(c->sdkPort()).toLatin1();
        const QString tableFile = dir.write("check", table);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("YDP2P_HTTP_PORT", "0");
        env.insert("YDP2P_PORT_FILE", dir.file("p2pport"));
        env.insert("YDP2P_CHECK_FILE", tableFile);
        QFile::remove(dir.file("p2pport"));
        p2p.setProcessEnvironment(env);
        p2p.start(yd::test::binDir() + "/YDP2PServer", QStringList());
        ASSERT_TRUE(p2p.waitForStarted(10000)
                    && waitUntil([&] { return QFile::exists(dir.file("p2pport")); }, 10000))
            << "no P2P server stand-in";
        QFile f(dir.file("p2pport"));
        f.open(QIODevice::ReadOnly);
        YdSubDevInfo::setCheckPort(f.readAll().trimmed().toInt());
    }

    // The core switch's ports: 1 and 2 the cameras, 3 a recorder, 4 a
    // cascaded switch, 5 an unmanaged hub with two cameras, 6 a DVR that
    // reports no port, 7 a device of unknown type, 8 nothing.
    QJsonObject scenario()
    {
        topo::Scenario s;
        s.sw("core", "AA-00-00-00-00-01", 8).sw("edge", "AA-00-00-00-00-02", 4);
        for (Camera *c : {&camA, &camB}) {
            QJsonObject d{{"name", c->name}, {"mac", c->mac}, {"ip", "127.0.0.1"}, {"type", double(topo::kCamera)},
                          {"version", "IPC-1.0." + c->name}};
            if (c->web.running())
                d.insert("web_port", int(c->webPort()));
            s.devices.append(d);
        }
        s.devices.append(QJsonObject{{"name", "nvr1"}, {"mac", "DD-00-00-00-00-01"}, {"ip", "192.168.001.020"},
                                     {"type", double(topo::kNvr)}, {"media_port", 9000}, {"version", "NVR-2.0"}});
        s.devices.append(QJsonObject{{"name", "dvr1"}, {"mac", "DD-00-00-00-00-02"}, {"ip", "192.168.1.30"},
                                     {"type", double(kDvr)}, {"version", "DVR-3.0"}});
        s.devices.append(QJsonObject{{"name", "mystery"}, {"mac", "EE-00-00-00-00-01"}, {"ip", "192.168.1.40"},
                                     {"type", 0}});
        s.devices.append(QJsonObject{{"name", "hub"}, {"mac", QJsonValue()}});
        s.dev("cam4", "CC-00-00-00-00-04", "192.168.1.104").dev("cam5", "CC-00-00-00-00-05", "192.168.1.105");
        s.link("core", 1, camA.name).link("core", 2, camB.name).link("core", 3, "nvr1").link("core", 4, "edge");
        s.link("core", 5, "hub").link("hub", 1, "cam4").link("hub", 2, "cam5");
        s.link("core", 6, "dvr1").link("core", 7, "mystery");
        return s.json();
    }

    // Cameras (when asked), stand-in, switch face and topology page.
    void startAll(bool cameras, const QJsonObject &upgradeA = {}, const QJsonObject &upgradeB = {})
    {
        if (cameras) {
            startCamera(camA, true, upgradeA);
            if (HasFatalFailure())
                return;
            startCamera(camB, false, upgradeB);
            if (HasFatalFailure())
                return;
        }
        startP2p();
        if (HasFatalFailure())
            return;
        start(scenario());
        if (HasFatalFailure())
            return;
        openPage();
        if (HasFatalFailure())
            return;
        YdDevUpgradeWidget::setTopologyFinder([this] { return page.get(); });
        DeviceIteminfo *core = device("core");
        // Replies of requests with a number of their own (the dialog's) come
        // with it, the others without.
        QObject::connect(core, &DeviceIteminfo::sendSwitchStatusInfo, [this](int index, const QJsonObject &, int) {
            ++replies[index];
        });
        QObject::connect(core, &DeviceIteminfo::sendSwitchPollReply,
                         [this](int index, const QJsonObject &, int, qlonglong) { ++replies[index]; });
    }

    // The dialog for the core switch in its frame; waits until its list is
    // built and the versions were asked and answered.
    YdDevUpgradeWidget *openDialog(int expectedRows = 4)
    {
        replies.clear();
        auto *w = new YdDevUpgradeWidget(device("core"));
        frame = std::make_unique<Dialog_Base>(w, languageText(1661));
        frame->show();
        EXPECT_TRUE(waitUntil([&] { return replies.value(183) > 0; }, 30000)) << "no version reply";
        EXPECT_EQ(w->model()->rowCount(), expectedRows);
        return w;
    }

    QString cell(YdDevUpgradeWidget *w, int row, int column, int role = Qt::DisplayRole)
    {
        return w->model()->index(row, column).data(role).toString();
    }
    int rowOf(YdDevUpgradeWidget *w, const QString &name)
    {
        for (int r = 0; r < w->model()->rowCount(); ++r)
            if (cell(w, r, YdDevUpgradeModel::NameColumn) == name)
                return r;
        return -1;
    }
    YdSubDevInfo *session(YdDevUpgradeWidget *w, const QString &name)
    {
        const int r = rowOf(w, name);
        return r < 0 ? nullptr : w->model()->sessions().at(r);
    }

    // A click on the tick box of `row`, where the delegate draws it.
    void tick(YdDevUpgradeWidget *w, int row)
    {
        QTableView *t = w->table();
        const QModelIndex index = w->model()->index(row, YdDevUpgradeModel::CheckColumn);
        QStyleOptionViewItem option;
        option.initFrom(t->viewport());
        option.rect = t->visualRect(index);
        option.widget = t;
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = checkIndicatorRect(option);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    }

    void chooseFile(YdDevUpgradeWidget *w, const QString &path)
    {
        answerFileDialog(path);
        QTest::mouseClick(w->openButton(), Qt::LeftButton);
    }
    void typeCredentials(YdDevUpgradeWidget *w, const QString &user, const QString &password)
    {
        w->userField()->clear();
        w->passwordField()->clear();
        QTest::keyClicks(w->userField(), user);
        QTest::keyClicks(w->passwordField(), password);
    }
    static bool ended(const YdSubDevInfo *s)
    {
        return (s->m_status >= YdSubDevInfo::UpgradeDone && s->m_status != YdSubDevInfo::Upgrading)
            || (s->m_status >= 3 && s->m_status <= 17);
    }

    yd::test::TempDir dir;
    Camera camA, camB;
    QProcess p2p;
    std::unique_ptr<Dialog_Base> frame;
    QMap<int, int> replies; // replies of the core switch by request index
};

} // namespace upgradetest
