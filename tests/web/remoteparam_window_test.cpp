// The ONVIF parameter window against the simulator's ONVIF face (pictures
// from the GStreamer RTSP server): the OSD labels dragged over the live
// picture and saved reach the device, the network and information pages
// show what the device reports, and reboot and factory restore are sent
// only after the password was typed again.
#include "record_fixture.h"
#include "rtsp_server_fixture.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "mouse_drag.h"
#include "widget_popup.h"
#include "previewpicstream.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddev.h"
#include "ydfacedevbtn.h"
#include "ydlineedit.h"
#include "ydremoteparametersetting.h"
#include "ydremoteparametersettinginfo.h"
#include "ydremoteparametersettinglive.h"
#include "ydremoteparametersettingmaintain.h"
#include "ydremoteparametersettingnetwork.h"

#include <QCheckBox>
#include <QDir>
#include <QStyle>
#include <QStyleOptionButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using yd::test::waitUntil;

constexpr const char *kPassword = "admin";

class OnvifWindowTest : public rectest::RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        if (languageText(1231).isEmpty())
            loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        channel.row.NO = 0;
        channel.online = 1;
        ydRemoteParameterSettingLive::setChannelSource(
            [this](DeviceIteminfo *) { return QList<ydChannelData *>{&channel}; });
        Model_MsgHelper::setInstance(&toasts);
    }
    QString lastToast() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageLabel()->text() : QString();
    }
    void TearDown() override
    {
        window.reset();
        if (device) {
            device->logout(false, false, true, true);
            device.reset();
        }
        ydRemoteParameterSettingLive::setChannelSource(nullptr);
        ydRemoteParameterSettingMaintain::setPromptHook(nullptr);
        Model_MsgHelper::setInstance(nullptr);
        RecordTest::TearDown();
        sim.stop();
    }

    bool startCamera(QJsonObject extra = {})
    {
        if (!rtsp.start())
            return false;
        QJsonObject cfg{{"video_sources", 1},
                        {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}}}},
                        {"stream_uris", QJsonObject{{"Profile_1", QString("rtsp://127.0.0.1:%1/h264").arg(rtsp.port())}}},
                        {"password", kPassword},
                        {"osds", QJsonArray{QJsonObject{{"token", "OSD_Name"}, {"text_type", "Plain"}, {"plain", "Gate"},
                                                        {"x", -0.5}, {"y", 0.5}},
                                            QJsonObject{{"token", "OSD_Time"}, {"text_type", "DateAndTime"},
                                                        {"date_format", "yyyy-MM-dd"}, {"time_format", "HH:mm:ss"},
                                                        {"x", 0.0}, {"y", -0.5}}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            cfg.insert(it.key(), it.value());
        return sim.startOrFail({"onvif"}, {{"onvif", cfg}});
    }

    bool loginDevice(int channels = 1)
    {
        device = std::make_unique<DeviceIteminfo>(true);
        device->m_id = 21;
        device->m_groupId = 90;
        device->m_address = "127.0.0.1";
        device->m_loginType = 3;
        device->m_port = sim.port("onvif");
        device->m_user = "admin";
        device->m_password = kPassword;
        device->m_name = "onvif camera";
        device->m_channelNum = uint(channels);
        device->login(true, true, QString());
        return device->connection() && waitUntil([&] { return device->m_connStatus == 1; }, 15000);
    }

    void openWindow()
    {
        window.reset(static_cast<ydRemoteParameterSetting *>(makeOnvifParameterWindow(device.get())));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QStringList ops()
    {
        QStringList out;
        for (const auto &r : sim.command("onvif", "requests").value("requests").toArray())
            out << r.toObject().value("op").toString();
        return out;
    }
    QJsonObject osd(const QString &token)
    {
        for (const auto &o : sim.command("onvif", "osds").value("osds").toArray())
            if (o.toObject().value("token").toString() == token)
                return o.toObject();
        return {};
    }
    void screenshot(const QString &name)
    {
        const QString dir = yd::test::binDir() + "/../screenshots/web";
        QDir().mkpath(dir);
        window->grab().save(dir + "/" + name + ".png");
    }
    // Answers the next password prompt with `password`.
    void answerPrompt(const QString &password)
    {
        ydRemoteParameterSettingMaintain::setPromptHook([password](QWidget *content) {
            QTimer::singleShot(0, content, [content, password] {
                QLineEdit *entry = content->findChild<QLineEdit *>();
                entry->setText(password);
                QTest::keyClick(entry, Qt::Key_Return);
                // A refused entry leaves the prompt open: cancel it.
                if (auto *frame = qobject_cast<QDialog *>(content->window()))
                    if (frame->isVisible())
                        frame->reject();
            });
        });
    }

    Model_MsgHelper toasts;
    rtsp_test::rtsp_server rtsp;
    yd::test::DevSimProcess sim;
    ydChannelData channel;
    std::unique_ptr<DeviceIteminfo> device;
    std::unique_ptr<ydRemoteParameterSetting> window;
};

TEST_F(OnvifWindowTest, DraggedNameLabelIsSavedToTheDeviceOverTheLivePicture)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(loginDevice());
    openWindow();
    ydRemoteParameterSettingLive *live = window->m_pWidLive;
    EXPECT_EQ(window->stackedWidget->currentIndex(), ydRemoteParameterSetting::LivePage);
    EXPECT_TRUE(window->supportsOsd());
    ASSERT_TRUE(live->previewOpen());
    const QImage blank = live->currentPicture();
    ASSERT_TRUE(waitUntil([&] { return !live->currentPicture().isNull() && live->currentPicture() != blank; }, 20000))
        << "no live picture arrived";
    EXPECT_EQ(live->m_pLineName->text(), "Gate");
    EXPECT_TRUE(live->m_pChkShowName->isChecked());
    EXPECT_TRUE(live->m_pChkShowTime->isChecked());

    // The device's name OSD at (-0.5, 0.5) is (176, 144) on the 704 x 576 grid.
    PreviewPicStream *view = live->widget;
    live->setLiveParam(nullptr); // placed again at the size the view has now that it is shown
    const int w = view->width(), h = view->height();
    const QPoint before = view->nameLabel()->pos();
    EXPECT_EQ(before, QPoint(w * 176 / 704, h * 144 / 576));
    const QPoint from = view->nameLabel()->geometry().center();
    yd::test::mouseDrag(view, from, from + QPoint(90, 60));
    const QPoint after = view->nameLabel()->pos();
    ASSERT_EQ(after, before + QPoint(90, 60));
    screenshot("onvif_live_page");

    sim.command("onvif", "clear");
    QTest::mouseClick(window->m_pBtnSave, Qt::LeftButton);
    EXPECT_TRUE(ops().contains("SetOSD")) << ops().join(",").toStdString();
    const QJsonObject name = osd("OSD_Name");
    const int gx = after.x() * 704 / w, gy = after.y() * 576 / h;
    EXPECT_NEAR(name.value("x").toDouble(), (2.0 * gx - 704.0) / 704.0, 1e-4);
    EXPECT_NEAR(name.value("y").toDouble(), -(2.0 * gy - 576.0) / 576.0, 1e-4);
    EXPECT_EQ(name.value("plain").toString(), "Gate");
    // The stored record shows again: the label moves by at most one pixel.
    EXPECT_LE((view->nameLabel()->pos() - after).manhattanLength(), 2);

    // Hiding the name takes the OSD off the device.
    QStyleOptionButton option;
    option.initFrom(live->m_pChkShowName);
    const QRect box = live->m_pChkShowName->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option,
                                                                     live->m_pChkShowName);
    QTest::mouseClick(live->m_pChkShowName, Qt::LeftButton, {}, box.center());
    ASSERT_FALSE(live->m_pChkShowName->isChecked());
    EXPECT_FALSE(view->nameLabel()->isVisible());
    QTest::mouseClick(window->m_pBtnSave, Qt::LeftButton);
    EXPECT_TRUE(osd("OSD_Name").isEmpty());

    // Showing it again puts a new name OSD on the device where the label stands.
    QTest::mouseClick(live->m_pChkShowName, Qt::LeftButton, {}, box.center());
    QTest::mouseClick(window->m_pBtnSave, Qt::LeftButton);
    bool created = false;
    for (const auto &o : sim.command("onvif", "osds").value("osds").toArray())
        created = created || (o.toObject().value("text_type").toString() == "Plain" &&
                              o.toObject().value("plain").toString() == "Gate");
    EXPECT_TRUE(created);
}

TEST_F(OnvifWindowTest, NetworkAndInformationPagesShowWhatTheDeviceReports)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(loginDevice());
    openWindow();
    QTest::mouseClick(window->m_pBtnNetWork, Qt::LeftButton);
    ydRemoteParameterSettingNetWork *net = window->m_pWidNetWork;
    EXPECT_EQ(window->stackedWidget->currentIndex(), ydRemoteParameterSetting::NetworkPage);
    EXPECT_FALSE(window->m_pBtnSave->isVisible());
    EXPECT_FALSE(window->m_pWidLive->previewOpen());
    EXPECT_EQ(net->m_pLineIPAddress->text(), "192.168.1.64");
    EXPECT_EQ(net->m_pLineSubnetMask->text(), "255.255.255.0");
    EXPECT_EQ(net->m_pLineGateway->text(), "192.168.1.1");
    EXPECT_EQ(net->m_pLineDNS1->text(), "192.168.1.1");
    EXPECT_EQ(net->m_pComType->currentIndex(), 1) << "a static address";
    EXPECT_TRUE(net->m_pLineIPAddress->isEnabled());
    screenshot("onvif_network_page");

    // The device turns to DHCP; Refresh shows it over what was typed.
    sim.command("onvif", "set",
                {{"values", QJsonObject{{"ipv4", QJsonObject{{"enabled", true}, {"dhcp", true},
                                                             {"address", "192.168.1.70"}, {"prefix", 16}}}}}});
    net->m_pLineIPAddress->setText("typed");
    QTest::mouseClick(window->m_pBtnRefresh, Qt::LeftButton);
    EXPECT_EQ(net->m_pLineIPAddress->text(), "192.168.1.70");
    EXPECT_EQ(net->m_pLineSubnetMask->text(), "255.255.0.0");
    EXPECT_EQ(net->m_pComType->currentIndex(), 0);
    EXPECT_FALSE(net->m_pLineIPAddress->isEnabled());

    QTest::mouseClick(window->m_pBtnReboot, Qt::LeftButton);
    EXPECT_EQ(window->stackedWidget->currentIndex(), ydRemoteParameterSetting::SystemPage);
    EXPECT_EQ(window->stackedWidget_2->currentIndex(), 0);
    EXPECT_FALSE(window->m_pBtnRefresh->isVisible());
    screenshot("onvif_maintenance_page");
    QTest::mouseClick(window->m_pBtnInfo, Qt::LeftButton);
    ydRemoteParameterSettingInfo *info = window->m_pWidInfo;
    EXPECT_EQ(window->stackedWidget_2->currentIndex(), 1);
    EXPECT_TRUE(window->m_pBtnRefresh->isVisible());
    EXPECT_EQ(info->m_pLineSoftware->text(), "V1.0.0");
    EXPECT_EQ(info->m_pLineMACAddress->text(), "00:11:22:33:44:55");
    EXPECT_FALSE(info->m_pLineSerialNumber->isVisible());
    screenshot("onvif_information_page");
}

TEST_F(OnvifWindowTest, RebootAndRestoreGoOutOnlyAfterThePasswordAndRebootCountsDown)
{
    ASSERT_TRUE(startCamera(
        {{"video_sources", 2},
         {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}},
                                 QJsonObject{{"token", "Profile_2"}, {"source", "VS2"}}}}}));
    ASSERT_TRUE(loginDevice(2));
    ASSERT_EQ(device->m_channelNum, 2u);
    openWindow();
    EXPECT_EQ(window->stackedWidget->currentIndex(), ydRemoteParameterSetting::NetworkPage)
        << "a device of two channels opens on the network page";
    EXPECT_FALSE(window->m_pBtnLive->isVisible());
    QTest::mouseClick(window->m_pBtnReboot, Qt::LeftButton);
    ydRemoteParameterSettingMaintain *maintain = window->m_pWidgetMaintain;

    sim.command("onvif", "clear");
    answerPrompt("wrong");
    QTest::mouseClick(maintain->m_pBtnReboot, Qt::LeftButton);
    EXPECT_FALSE(ops().contains("SystemReboot"));
    EXPECT_FALSE(maintain->countdownTimer()->isActive());

    answerPrompt(kPassword);
    QTest::mouseClick(maintain->m_pBtnRestore, Qt::LeftButton);
    EXPECT_TRUE(ops().contains("SetSystemFactoryDefault")) << ops().join(",").toStdString();
    EXPECT_FALSE(maintain->countdownTimer()->isActive()) << "a restore needs no countdown";
    EXPECT_TRUE(maintain->m_pBtnReboot->isEnabled());

    // A refused reboot leaves the page idle.
    sim.command("onvif", "set", {{"values", QJsonObject{{"fail", QJsonObject{{"SystemReboot", QJsonArray{500}}}}}}});
    answerPrompt(kPassword);
    QTest::mouseClick(maintain->m_pBtnReboot, Qt::LeftButton);
    EXPECT_FALSE(maintain->countdownTimer()->isActive());

    sim.command("onvif", "set", {{"values", QJsonObject{{"fail", QJsonObject{}}}}});
    sim.command("onvif", "clear");
    answerPrompt(kPassword);
    QTest::mouseClick(maintain->m_pBtnReboot, Qt::LeftButton);
    EXPECT_TRUE(ops().contains("SystemReboot"));
    EXPECT_TRUE(maintain->countdownTimer()->isActive());
    EXPECT_FALSE(window->m_pBtnInfo->isEnabled()) << "navigation is off while the device restarts";
    EXPECT_FALSE(window->m_pBtnNetWork->isEnabled());
    QMetaObject::invokeMethod(maintain->countdownTimer(), "timeout");
    EXPECT_EQ(maintain->m_pLabCountdown->text(), "60");
    screenshot("onvif_reboot_countdown");

    // After the last tick the device is logged in again and the navigation returns.
    sim.command("onvif", "clear");
    for (int tick = 0; tick < 60; ++tick)
        QMetaObject::invokeMethod(maintain->countdownTimer(), "timeout");
    EXPECT_FALSE(maintain->countdownTimer()->isActive());
    EXPECT_TRUE(window->m_pBtnInfo->isEnabled());
    // A login opens with the capabilities (the keep-alive asks for the
    // device information too, so that alone would not tell a new login).
    EXPECT_TRUE(waitUntil([&] { return ops().contains("GetCapabilities"); }, 15000))
        << "no new login reached the device: " << ops().join(",").toStdString();
    EXPECT_TRUE(waitUntil([&] { return device->m_connStatus == 1; }, 15000));
}

TEST_F(OnvifWindowTest, DeviceWithoutOsdSupportGetsNoWriteAndARestoreRefusalIsShown)
{
    ASSERT_TRUE(startCamera({{"osd", false}}));
    ASSERT_TRUE(loginDevice());
    openWindow();
    EXPECT_FALSE(window->supportsOsd());
    sim.command("onvif", "clear");
    QTest::mouseClick(window->m_pBtnSave, Qt::LeftButton);
    EXPECT_FALSE(ops().contains("SetOSD"));
    EXPECT_FALSE(ops().contains("CreateOSD"));
    EXPECT_EQ(lastToast(), languageText(1673));

    // System keeps the picture (the maintenance page needs none); Info closes it.
    QTest::mouseClick(window->m_pBtnReboot, Qt::LeftButton);
    EXPECT_TRUE(window->m_pWidLive->previewOpen());
    QTest::mouseClick(window->m_pBtnInfo, Qt::LeftButton);
    EXPECT_FALSE(window->m_pWidLive->previewOpen());

    QTest::mouseClick(window->m_pBtnMaintain, Qt::LeftButton);
    sim.command("onvif", "set",
                {{"values", QJsonObject{{"fail", QJsonObject{{"SetSystemFactoryDefault", QJsonArray{500}}}}}}});
    answerPrompt(kPassword);
    QTest::mouseClick(window->m_pWidgetMaintain->m_pBtnRestore, Qt::LeftButton);
    EXPECT_EQ(lastToast(), languageText(1650));
}

// The device fails a read or the save of a page: the operator is told, no
// success is shown, and the page keeps what it showed.
TEST_F(OnvifWindowTest, AFailedReadOrSaveSaysSoAndLeavesThePageAsItWas)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(loginDevice());
    openWindow();
    const auto click = [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); };
    struct Case {
        const char *what;
        std::function<void()> open;   // the operator's way to the page
        std::function<QWidget *()> action;
        const char *op; // the device fails this one
        std::function<QLineEdit *()> field;
        int toast;
    } cases[] = {
        // The part of the information the device does answer is not shown as the page's.
        {"information read, answered in part", [&] { click(window->m_pBtnReboot); click(window->m_pBtnInfo); },
         [&] { return window->m_pBtnRefresh; }, "GetNetworkInterfaces",
         [&] { return window->m_pWidInfo->m_pLineMACAddress; }, 1648},
        {"information read", [&] { click(window->m_pBtnReboot); click(window->m_pBtnInfo); },
         [&] { return window->m_pBtnRefresh; }, "GetDeviceInformation",
         [&] { return window->m_pWidInfo->m_pLineSoftware; }, 1648},
        {"live read", [&] { click(window->m_pBtnLive); }, [&] { return window->m_pBtnRefresh; }, "GetOSDs",
         [&] { return window->m_pWidLive->m_pLineName; }, 1648},
        {"live save", [&] { click(window->m_pBtnLive); }, [&] { return window->m_pBtnSave; }, "SetOSD",
         [&] { return window->m_pWidLive->m_pLineName; }, 1061},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        const QString shown = c.field()->text();
        ASSERT_FALSE(shown.isEmpty());
        if (toasts.popup())
            toasts.popup()->hide();
        sim.command("onvif", "set",
                    {{"values", QJsonObject{{"fail", QJsonObject{{c.op, QJsonArray{500, 500, 500, 500}}}}}}});
        sim.command("onvif", "clear");
        click(c.action());
        EXPECT_TRUE(ops().contains(c.op)) << ops().join(",").toStdString();
        EXPECT_EQ(lastToast(), languageText(c.toast));
        EXPECT_EQ(c.field()->text(), shown);
        sim.command("onvif", "set", {{"values", QJsonObject{{"fail", QJsonObject{}}}}});
    }
}

TEST_F(OnvifWindowTest, LoggedOutDeviceSendsNothingAndTheOpenerUsesTheWindowForOnvif)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(loginDevice());
    openWindow();
    EXPECT_TRUE(window->m_pWidLive->previewOpen());
    device->logout(false, false, true, true);
    EXPECT_FALSE(window->m_pWidLive->previewOpen()) << "the live page follows the logout";
    EXPECT_FALSE(window->queryParam("LiveParam", 0));
    EXPECT_FALSE(window->setParam("Reboot"));
    EXPECT_TRUE(window->windowTitle().contains("onvif camera"));
    EXPECT_TRUE(window->windowTitle().contains("127.0.0.1"));
}

} // namespace
