// The pages of the ONVIF parameter window on their own: records built from
// device replies, the network page's modes, the information page and the
// maintenance page's restart countdown.
#include "remoteparaminfo.h"
#include "ydfacedevbtn.h"
#include "ydremoteparametersettinginfo.h"
#include "ydremoteparametersettingmaintain.h"
#include "ydremoteparametersettingnetwork.h"
#include "ydremoteparametersettinglive.h"

#include "deviceiteminfo.h"
#include "previewpicstream.h"
#include "ydchanneldata.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "test_support.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydlineedit.h"

#include "devevents.h"

#include <QBuffer>
#include <QCheckBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void loadTexts()
{
    if (languageText(1231).isEmpty())
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
}

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST(RemoteParamRecords, RepliesBecomeRecordsWithDefaultsForMissingOrMistypedKeys)
{
    std::unique_ptr<LiveParamInfo> live(LiveParamInfo::fromJson(
        json(R"({"ChnName": "Gate", "DateMode": 3, "TimeMode": 1, "ShowDateTimeFlag": 1, "ShowChnNameFlag": 0,
                 "DateTimePosX": 10, "DateTimePosY": 20, "ChnNamePosX": 704, "ChnNamePosY": "576"})")));
    EXPECT_EQ(live->ChnName, "Gate");
    EXPECT_EQ(live->DateMode, 3);
    EXPECT_EQ(live->TimeMode, 1);
    EXPECT_EQ(live->ShowDateTimeFlag, 1);
    EXPECT_EQ(live->ChnNamePosX, 704);
    EXPECT_EQ(live->ChnNamePosY, 0) << "a text where a number belongs reads as 0";
    const QJsonObject request = live->toRequest();
    EXPECT_EQ(request.value("type").toString(), "LiveParam");
    EXPECT_EQ(request.size(), 10);
    EXPECT_EQ(request.value("DateTimePosY").toInt(), 20);

    std::unique_ptr<NetworkParamInfo> net(NetworkParamInfo::fromJson(json(R"({"IPAddr": 17, "WebPort": 1e12})")));
    EXPECT_TRUE(net->IPAddr.isEmpty());
    EXPECT_EQ(net->WebPort, 0) << "a number beyond int is refused, not wrapped";
    EXPECT_TRUE(net->dns1.isEmpty());

    std::unique_ptr<BaseParamInfo> base(BaseParamInfo::fromJson(QJsonObject()));
    EXPECT_TRUE(base->DeviceName.isEmpty());
    EXPECT_EQ(base->WebPort, 0);
}

TEST(RemoteParamNetworkPage, AddressingModeDecidesWhetherTheAddressesAreEditable)
{
    loadTexts();
    ydRemoteParameterSettingNetWork page;
    EXPECT_FALSE(page.m_pLineRTSPPort->isVisibleTo(&page));
    EXPECT_FALSE(page.m_pLineIPAddress->isEnabled());
    struct Case {
        int mode;
        int index;
        bool editable;
    };
    const Case cases[] = {{1, 1, true}, {0, 0, false}, {5, -1, true}, {0, 0, false}};
    for (const Case &c : cases) {
        auto *r = new NetworkParamInfo;
        r->NetworkMode = c.mode;
        r->IPAddr = "10.0.0.2";
        r->NetMask = "255.0.0.0";
        r->GateWay = "10.0.0.1";
        r->dns1 = "10.0.0.3";
        r->WebPort = 8080;
        r->Port = 554;
        page.m_pLineIPAddress->setText("typed");
        page.setNetworkParam(r);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(page.m_pComType->currentIndex(), c.index);
        for (ydBaseLineEdit *e : {page.m_pLineIPAddress, page.m_pLineSubnetMask, page.m_pLineGateway, page.m_pLineDNS1})
            EXPECT_EQ(e->isEnabled(), c.editable);
        EXPECT_EQ(page.m_pLineIPAddress->text(), "10.0.0.2") << "a new record replaces what was typed";
        EXPECT_EQ(page.m_pLineHTTPPort->text(), "8080");
        EXPECT_EQ(page.m_pLineRTSPPort->text(), "554");
    }
    page.setNetworkParam(nullptr);
    EXPECT_EQ(page.m_pLineDNS1->text(), "10.0.0.3");
    EXPECT_FALSE(page.m_pLabType->text().isEmpty());
    EXPECT_FALSE(page.m_pComType->itemText(1).isEmpty());
}

TEST(RemoteParamInfoPage, ShowsTheRecordReadOnlyWithTheSerialRowHidden)
{
    loadTexts();
    ydRemoteParameterSettingInfo page;
    auto *r = new BaseParamInfo;
    r->DeviceName = "cam";
    r->SerialNumberEX = "SN9";
    r->WebPort = 80;
    r->MacAddr = "00:11:22:33:44:55";
    page.setBaseParam(r);
    EXPECT_EQ(page.m_pLineDeviceName->text(), "cam");
    EXPECT_EQ(page.m_pLineWebPort->text(), "80");
    EXPECT_EQ(page.m_pLineSerialNumber->text(), "SN9");
    EXPECT_FALSE(page.m_pLineSerialNumber->isVisibleTo(&page));
    EXPECT_FALSE(page.m_pLabSerialNumber->isVisibleTo(&page));
    EXPECT_TRUE(page.m_pLineMACAddress->isReadOnly());
    for (QLabel *l : {page.m_pLabDeviceName, page.m_pLabHardware, page.m_pLabSoftware, page.m_pLabIpAddr,
                      page.m_pLabWebPort, page.m_pLabMACAddress})
        EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
}

TEST(RemoteParamMaintainPage, CountdownShowsSixtyToOneThenEndsWithoutADevice)
{
    loadTexts();
    ydRemoteParameterSettingMaintain page;
    page.show();
    QSignalSpy disabled(&page, &ydRemoteParameterSettingMaintain::disablebtn);
    EXPECT_FALSE(page.groupBox_3->isVisible());
    page.startRebootCountdown();
    EXPECT_TRUE(page.countdownTimer()->isActive());
    EXPECT_EQ(page.countdownTimer()->interval(), 1000);
    EXPECT_TRUE(page.groupBox_3->isVisible());
    EXPECT_FALSE(page.m_pBtnReboot->isEnabled());
    ASSERT_EQ(disabled.count(), 1);
    EXPECT_TRUE(disabled.at(0).at(0).toBool());
    QStringList shown;
    for (int tick = 0; tick < 60; ++tick) {
        QMetaObject::invokeMethod(page.countdownTimer(), "timeout");
        shown << page.m_pLabCountdown->text();
    }
    EXPECT_EQ(shown.first(), "60");
    EXPECT_EQ(shown.last(), "1");
    EXPECT_TRUE(page.countdownTimer()->isActive()) << "the label showed 1; one more tick ends it";
    QMetaObject::invokeMethod(page.countdownTimer(), "timeout");
    EXPECT_FALSE(page.countdownTimer()->isActive());
    EXPECT_FALSE(page.groupBox_3->isVisible());
    EXPECT_TRUE(page.m_pBtnReboot->isEnabled());
    ASSERT_EQ(disabled.count(), 2);
    EXPECT_FALSE(disabled.at(1).at(0).toBool());
    EXPECT_EQ(page.remainingSeconds(), 60);
    for (QPushButton *b : {page.m_pBtnRestore, page.m_pBtnReboot})
        EXPECT_FALSE(b->text().isEmpty());
    EXPECT_FALSE(page.m_pLabRestart->text().isEmpty());
    EXPECT_FALSE(page.groupBox_2->title().isEmpty());
}

TEST(RemoteParamMaintainPage, NoStoredPasswordMeansNoRequestWhateverIsTyped)
{
    loadTexts();
    ydRemoteParameterSettingMaintain page;
    QSignalSpy reboot(&page, &ydRemoteParameterSettingMaintain::rebootSig);
    ydRemoteParameterSettingMaintain::setPromptHook([](QWidget *content) {
        QTimer::singleShot(0, content, [content] {
            auto *entry = qobject_cast<QLineEdit *>(content->findChild<QLineEdit *>());
            ASSERT_NE(entry, nullptr);
            entry->setText("anything");
            QTest::keyClick(entry, Qt::Key_Return);
        });
    });
    page.onRebootClicked();
    ydRemoteParameterSettingMaintain::setPromptHook(nullptr);
    EXPECT_EQ(reboot.count(), 0);
}

// With no stored password the accepted entry leads to nothing: the operator
// reads why, for either action, and neither goes out.
TEST(RemoteParamMaintainPage, NoStoredPasswordIsToldInsteadOfEndingSilently)
{
    loadTexts();
    Model_MsgHelper toasts;
    Model_MsgHelper::setInstance(&toasts);
    ydRemoteParameterSettingMaintain page;
    QSignalSpy reboot(&page, &ydRemoteParameterSettingMaintain::rebootSig);
    QSignalSpy restore(&page, &ydRemoteParameterSettingMaintain::restoreSig);
    ydRemoteParameterSettingMaintain::setPromptHook([](QWidget *content) {
        QTimer::singleShot(0, content, [content] {
            auto *entry = qobject_cast<QLineEdit *>(content->findChild<QLineEdit *>());
            ASSERT_NE(entry, nullptr);
            entry->setText("anything");
            QTest::keyClick(entry, Qt::Key_Return);
        });
    });
    const struct {
        const char *what;
        QPushButton *button;
    } cases[] = {{"reboot", page.m_pBtnReboot}, {"restore", page.m_pBtnRestore}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (toasts.popup())
            toasts.popup()->hide();
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_NE(toasts.popup(), nullptr);
        EXPECT_TRUE(toasts.popup()->isVisible());
        EXPECT_EQ(toasts.popup()->messageLabel()->text(), languageText(853));
    }
    ydRemoteParameterSettingMaintain::setPromptHook(nullptr);
    Model_MsgHelper::setInstance(nullptr);
    EXPECT_EQ(reboot.count(), 0);
    EXPECT_EQ(restore.count(), 0);
    EXPECT_FALSE(page.countdownTimer()->isActive());
}

TEST(DeviceTabButton, LeftClickEmitsOnceAndSelectionRecoloursOnlyOnChange)
{
    YdFaceDevBtn b;
    b.setName("Cam");
    b.show();
    QSignalSpy clicked(&b, &YdFaceDevBtn::btnClicked);
    QTest::mouseClick(&b, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(b.property("pressed").toBool());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(b.property("pressed").toBool());

    b.setSelected(true, false);
    EXPECT_TRUE(b.property("selected").toBool());
    EXPECT_EQ(b.nameLabel()->styleSheet(), YdFaceDevBtn::kSelectedColour);
    b.nameLabel()->setStyleSheet("color: red;");
    b.setSelected(true, false);
    EXPECT_EQ(b.nameLabel()->styleSheet(), "color: red;") << "same state without force: no recolouring";
    b.setSelected(true, true);
    EXPECT_EQ(b.nameLabel()->styleSheet(), YdFaceDevBtn::kSelectedColour);

    b.updateBtnName(5);
    EXPECT_EQ(b.nameLabel()->text(), "Cam[5]");
    b.hide();
    b.updateBtnName(7);
    EXPECT_EQ(b.nameLabel()->text(), "Cam[5]");
    QSignalSpy close(&b, &YdFaceDevBtn::closeTabReq);
    b.show();
    QTest::mouseClick(b.closeButton(), Qt::LeftButton);
    EXPECT_EQ(close.count(), 1);
    b.hideCloseBtn();
    EXPECT_FALSE(b.closeButton()->isVisibleTo(&b));
}

LiveParamInfo *liveRecord(int nameX, int nameY, int timeMode, int dateMode)
{
    auto *r = new LiveParamInfo;
    r->ChnName = "Door";
    r->ChnNamePosX = nameX;
    r->ChnNamePosY = nameY;
    r->DateTimePosX = 0;
    r->DateTimePosY = 0;
    r->TimeMode = timeMode;
    r->DateMode = dateMode;
    r->ShowChnNameFlag = 1;
    r->ShowDateTimeFlag = 1;
    return r;
}

TEST(RemoteParamLivePage, PositionsRoundTripThroughTheGridAndStayInsideTheView)
{
    loadTexts();
    ydRemoteParameterSettingLive page;
    page.resize(800, 500);
    page.show();
    PreviewPicStream *view = page.widget;
    view->setFixedSize(375, 301);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.getLiveParam(), nullptr) << "nothing stored yet";

    page.setLiveParam(liveRecord(300, 200, 1, 3));
    const QPoint shown = view->nameLabel()->pos();
    EXPECT_EQ(shown, QPoint(375 * 300 / 704, 301 * 200 / 576));
    EXPECT_TRUE(view->timeLabel()->text().endsWith("AM") || view->timeLabel()->text().endsWith("PM"));
    LiveParamInfo *back = page.getLiveParam();
    ASSERT_NE(back, nullptr);
    page.setLiveParam(nullptr);
    const QPoint again = view->nameLabel()->pos();
    EXPECT_GE(again.x(), shown.x() - 1);
    EXPECT_LE(again.x(), shown.x());
    EXPECT_GE(again.y(), shown.y() - 1);
    EXPECT_LE(again.y(), shown.y());

    // Beyond the grid: at the view's right and bottom edges.
    page.setLiveParam(liveRecord(5000, 5000, 0, 0));
    EXPECT_EQ(view->nameLabel()->x(), view->width() - view->nameLabel()->width());
    EXPECT_EQ(view->nameLabel()->y(), view->height() - view->nameLabel()->height());

    // Formats outside the lists: no selection, the label text kept, and a
    // save gives the camera its own formats back rather than -1 (format 15
    // in its four-bit fields).
    const QString before = view->timeLabel()->text();
    page.setLiveParam(liveRecord(0, 0, 7, 9));
    EXPECT_EQ(page.m_pComHourSys->currentIndex(), -1);
    EXPECT_EQ(page.m_pComDateMode->currentIndex(), -1);
    EXPECT_EQ(view->timeLabel()->text(), before);
    EXPECT_EQ(page.getLiveParam()->TimeMode, 7);
    EXPECT_EQ(page.getLiveParam()->DateMode, 9);
    // A format the operator picks is what goes, the other stays the camera's.
    page.m_pComDateMode->setCurrentIndex(2);
    EXPECT_EQ(page.getLiveParam()->DateMode, 2);
    EXPECT_EQ(page.getLiveParam()->TimeMode, 7);

    // Unchecking hides the name at once; its position is still sent.
    page.m_pChkShowName->setChecked(false);
    EXPECT_FALSE(view->nameLabel()->isVisible());
    EXPECT_EQ(page.getLiveParam()->ShowChnNameFlag, 0);
    EXPECT_EQ(page.getLiveParam()->ChnNamePosX, 0);
}

TEST(RemoteParamLivePage, PositionsFarBeyondTheGridStillLandOnTheFarEdges)
{
    // Device values are outside input: a position whose product with the
    // view size passes the int range must still pull the label to the
    // right or bottom edge, not wrap round to the left or top.
    loadTexts();
    ydRemoteParameterSettingLive page;
    page.resize(800, 500);
    page.show();
    PreviewPicStream *view = page.widget;
    view->setFixedSize(375, 301);
    QCoreApplication::processEvents();
    const int cases[] = {5726624, 20000000, 2147483647};
    for (int pos : cases) {
        SCOPED_TRACE(pos);
        page.setLiveParam(liveRecord(pos, pos, 0, 0));
        EXPECT_EQ(view->nameLabel()->x(), view->width() - view->nameLabel()->width());
        EXPECT_EQ(view->nameLabel()->y(), view->height() - view->nameLabel()->height());
    }
}

TEST(RemoteParamLivePage, PictureArrivingAfterThePreviewClosedLeavesTheBlankPicture)
{
    // A picture posted by the session just before it was closed (logout,
    // page change) must not bring the last frame back over the blank one.
    loadTexts();
    ydRemoteParameterSettingLive page;
    const QImage before = page.currentPicture();
    QImage frame(16, 16, QImage::Format_RGB32);
    frame.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(frame.save(&buffer, "BMP"));
    QCoreApplication::postEvent(&page, new QPicDataEvent(ydRemoteParameterSettingLive::kPictureEvent,
                                                         bytes.constData(), bytes.size(), nullptr, &page));
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.previewOpen());
    EXPECT_EQ(page.currentPicture(), before);
}

TEST(RemoteParamLivePage, NoChannelOrAnOfflineFirstChannelOpensNoPictureAndKeepsThePage)
{
    loadTexts();
    ydChannelData offline;
    offline.online = 0;
    struct Case {
        const char *name;
        QList<ydChannelData *> channels;
    };
    const Case cases[] = {{"no channels", {}}, {"offline first channel", {&offline}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ydChannelData *> list = c.channels;
        ydRemoteParameterSettingLive::setChannelSource([list](DeviceIteminfo *) { return list; });
        DeviceIteminfo device(false);
        ydRemoteParameterSettingLive page;
        page.setDevice(&device);
        EXPECT_FALSE(page.previewOpen());
        EXPECT_TRUE(page.isEnabled());
        EXPECT_FALSE(page.refreshTimer()->isActive());
    }
    ydRemoteParameterSettingLive::setChannelSource(nullptr);
}

} // namespace
