// The live face list by a playing wall: face, object and plate reports that
// the simulated recorder pushes over its face alarm report session reach
// the program's hub through the device record, are filtered by the
// device's alarm groups and the channels' alarm linkage, logged in one
// batch, and become cards in the live page's panel, newest first.

#include "facelist_support.h"

#include "alarmprocesswidgets.h"
#include "faceoperateobj.h"
#include "lpinfo.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "preview_fixture.h"
#include "previewfacelist.h"
#include "previewfacelistitem.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydfacealarmreport.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"

#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <QTest>

namespace {

using yd::test::waitUntil;

// The program's routing of face alarm reports to its hub; channel states
// as the preview fixture keeps them.
class FaceReportEnv : public previewtest::TestRecordEnv {
public:
    void updateDeviceChannelState(DeviceIteminfo *d, int chNo, bool online, int s) override
    {
        base->updateDeviceChannelState(d, chNo, online, s);
    }
    void updateDeviceOffline(DeviceIteminfo *d, int chNo, int s) override { base->updateDeviceOffline(d, chNo, s); }
    void *openFaceAlarmReport(DeviceIteminfo *d) override { return DeviceRecordEnv::openFaceAlarmReport(d); }
    void closeFaceSession(DeviceIteminfo *d, void *s, bool checked) override
    {
        DeviceRecordEnv::closeFaceSession(d, s, checked);
    }
    void faceAlarmPush(const QByteArray &payload, const QString &name, void *user) override
    {
        if (hub)
            hub->parseAlarmPush(payload, name, qobject_cast<DeviceIteminfo *>(static_cast<QObject *>(user)));
    }
    previewtest::TestRecordEnv *base = nullptr;
    FaceOperateObj *hub = nullptr;
};

class FaceListSim : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        facelisttest::loadTexts();
        faceEnv.base = &recEnv;
        faceEnv.hub = &hub;
        DeviceRecordEnv::install(&faceEnv);
        DeviceRecordEnv::config().aiAlarmPush = true;
        FaceAlarmHooks &h = FaceAlarmHooks::get();
        // Channel 4's linkage does not capture AI alarms.
        h.linkage = [](DeviceIteminfo *, int channel, int kind, FaceAlarmLogRow *row) {
            if (channel == 3)
                return FaceAlarmHooks::Refused;
            *row = FaceAlarmLogRow{QStringLiteral("INSERT alarm"), {kind, channel}};
            return FaceAlarmHooks::Accepted;
        };
        h.writeRows = [this](const QList<FaceAlarmLogRow> &rows) { batches << rows; };
        YdPreview::setFacePanelMaker([this](QWidget *parent) -> QWidget * { return new YdFaceAlarmReport(parent, &hub); });
    }
    void TearDown() override
    {
        page.reset();
        YdPreview::setFacePanelMaker(nullptr);
        list.reset();
        FaceAlarmHooks::get() = FaceAlarmHooks();
        DeviceRecordEnv::config().aiAlarmPush = false;
        faceEnv.hub = nullptr;
        if (device)
            device->logout(false, false, true, true);
        DeviceRecordEnv::install(&recEnv);
        LiveSim::TearDown();
    }
    int push(const QJsonObject &arrays) { return sim.command("sdk", "face_report", arrays).value("sent").toInt(); }

    FaceOperateObj hub;
    FaceReportEnv faceEnv;
    QList<QList<FaceAlarmLogRow>> batches;
    std::unique_ptr<YdEquipmentModel> list;
    std::unique_ptr<YdPreview> page;
};

TEST_F(FaceListSim, PushedReportsBecomeCardsNewestFirstBesideThePlayingWall)
{
    ASSERT_TRUE(startDevice(4, QJsonObject{{"device_info", QJsonObject{{"ControlBitArray0", 0x40}}}}));
    buildTree();
    list = std::make_unique<YdEquipmentModel>();
    list->addDevice(device.get(), false);
    device->m_faceGroups = {{1, QJsonObject{{"Name", "Staff"}}}, {2, QJsonObject{{"Name", "Visitors"}}}};
    device->m_plateGroups = {{1, QJsonObject{{"Name", "Residents"}}}};
    // Group 2's live alarms are switched off on this recorder.
    device->setAiGroupMap({{2, false}});

    page = std::make_unique<YdPreview>();
    page->resize(1360, 760);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    auto *panel = qobject_cast<YdFaceAlarmReport *>(page->facePanel());
    ASSERT_NE(panel, nullptr) << "the live page made its panel with the maker";
    panel->show();
    PreViewFaceList *faces = panel->faceList();
    page->wall()->openChannels(channels());
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "face").value("report_links").toInt() == 1; }));

    using facelisttest::picture;
    const QJsonArray faceInfo{
        QJsonObject{{"SnapId", 1}, {"GrpId", 1}, {"Id", 11}, {"Chn", 0}, {"Similarity", 93.25}, {"Name", "Ann Lee"},
                    {"Gender", 1}, {"fAttrAge", 31}, {"Image1", picture(QColor(180, 120, 90), QSize(200, 250))},
                    {"Image2", picture(QColor(170, 110, 80), QSize(480, 600))}},
        QJsonObject{{"SnapId", 2}, {"GrpId", 2}, {"Id", 12}, {"Chn", 0}, {"Image2", picture(Qt::gray)}},
        QJsonObject{{"SnapId", 3}, {"GrpId", -1}, {"Id", -1}, {"Chn", 1}, {"Image2", picture(Qt::darkGray)}},
        QJsonObject{{"SnapId", 4}, {"GrpId", 1}, {"Id", 13}, {"Chn", 3}, {"Image2", picture(Qt::darkRed)}},
    };
    ASSERT_EQ(push({{"FaceInfo", faceInfo}}), 1);
    ASSERT_EQ(push({{"SnapedObjInfo", QJsonArray{QJsonObject{{"SnapId", 5}, {"Type", 1}, {"Chn", 2},
                                                             {"ObjectImage", picture(Qt::darkGreen)}}}},
                    {"PlateInfo", QJsonArray{QJsonObject{{"SnapId", "B7788"}, {"Id", "B7788"}, {"Type", 10},
                                                         {"GrpId", 1}, {"Chn", 0}, {"Owner", "Bo"},
                                                         {"PlateImg", picture(Qt::darkBlue, QSize(220, 70))}}}}}),
              1);

    // The hub releases one alarm every 300 ms.
    ASSERT_TRUE(waitUntil([&] { return faces->count() == 4; }, 8000)) << faces->count();
    QStringList order;
    for (int r = 0; r < faces->count(); ++r)
        order << faces->cardAt(r)->alarmJson().value("SnapId").toVariant().toString();
    EXPECT_EQ(order, (QStringList{"B7788", "5", "3", "1"}))
        << "newest first; group 2 and the refused channel 4 are not shown";
    EXPECT_EQ(faces->cardAt(3)->kind(), MatchedFaceCard);
    EXPECT_EQ(faces->cardAt(3)->form().m_pLabGroupValue->text(), "Staff");
    EXPECT_EQ(faces->cardAt(2)->kind(), UnmatchedFaceCard);
    EXPECT_EQ(faces->cardAt(1)->kind(), ObjectCard);
    EXPECT_EQ(faces->cardAt(0)->kind(), PlateCard);
    for (int r = 0; r < faces->count(); ++r) {
        EXPECT_EQ(faces->cardAt(r)->device(), device.get());
        EXPECT_FALSE(faces->cardAt(r)->form().m_pFaceCapture->picData().isEmpty()) << r;
    }

    // The accepted alarms are logged together in the next batch.
    ASSERT_TRUE(waitUntil([&] { return !batches.isEmpty(); }, FaceOperateObj::kAlarmLogMs + 3000));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].size(), 4);

    // The wall plays beside the list.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (PreviewVideoFrame *c : page->wall()->cells())
                if (c->channel() && c->video()->drawnFrames() < 3)
                    return false;
            return true;
        },
        20000));
    QTest::qWait(100);
    EXPECT_TRUE(page->grab().save(facelisttest::screenshotPath("face_list_by_wall.png")));

    // The recorder leaves the device list: its cards go, the feed runs on.
    emit tree->removeFaceList(device.get());
    EXPECT_EQ(faces->count(), 0);
    EXPECT_TRUE(hub.faceFeedRunning());
}

// Program windows as the panel sees them: a title bar that asks for
// maximise and restore.
class WindowTitleBar : public QObject {
    Q_OBJECT
signals:
    void showMinRequest();
    void showMaxRequest();
};

class ProgramWindow : public QWidget {
public:
    explicit ProgramWindow(int width)
    {
        resize(width, 800);
        new QVBoxLayout(this);
    }
    WindowTitleBar bar;
};

TEST_F(FaceListSim, DraggingTheLivePageIntoANarrowerWindowNarrowsThePanelAndFollowsTheNewTitleBar)
{
    YdFaceAlarmReport::resetFirstConnection();
    FaceListHooks::get().windowTitleBar = [](QWidget *w) -> QObject * {
        auto *win = dynamic_cast<ProgramWindow *>(w);
        return win ? &win->bar : nullptr;
    };
    ProgramWindow wide(1600);
    ProgramWindow narrow(1200);
    page = std::make_unique<YdPreview>(&wide);
    wide.layout()->addWidget(page.get());
    auto *panel = qobject_cast<YdFaceAlarmReport *>(page->facePanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->connectedWindow(), &wide);
    panel->show();
    wide.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide));
    auto *splitter = qobject_cast<QSplitter *>(panel->parentWidget());
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->indexOf(panel), 1);
    splitter->handle(1)->setEnabled(true);
    splitter->setSizes({splitter->width() - 540 - splitter->handleWidth(), 540});
    QTest::qWait(10);
    ASSERT_EQ(panel->width(), 540);

    // The live-view tab moves into the narrower window.
    narrow.layout()->addWidget(page.get());
    narrow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&narrow));
    EXPECT_EQ(panel->connectedWindow(), &narrow);
    EXPECT_EQ(panel->maximumWidth(), 540);
    EXPECT_EQ(splitter->sizes().last(), YdFaceAlarmReport::restoredWidth(540));
    const int narrowed = splitter->sizes().last();
    emit wide.bar.showMaxRequest();
    EXPECT_EQ(splitter->sizes().last(), narrowed) << "the old window's requests no longer reach the panel";
    emit narrow.bar.showMaxRequest();
    EXPECT_EQ(panel->maximumWidth(), 800);
    EXPECT_EQ(splitter->sizes().last(), YdFaceAlarmReport::maximisedWidth(narrowed));
    page.reset();
}

// The plate library of the simulated recorder as its web API keeps it.
QJsonArray storedPlates(yd::test::DevSimProcess &sim)
{
    return sim.command("http_api", "device").value("device").toObject().value("ai_plates").toArray();
}

TEST_F(FaceListSim, PlateAddAndModifyFromACardChangeTheRecordersPlateLibrary)
{
    otherFaces["http_api"] = QJsonObject();
    loginOverWebApi = true;
    ASSERT_TRUE(startDevice(1));
    ASSERT_NE(device->m_httpObj, nullptr);
    ASSERT_NE(device->m_portType, 2);
    buildTree();
    list = std::make_unique<YdEquipmentModel>();
    list->addDevice(device.get(), false);
    device->m_plateGroups = {{1, QJsonObject{{"Name", "Residents"}}}, {3, QJsonObject{{"Name", "Visitors"}}}};
    Model_MsgHelper toasts;
    Model_MsgHelper::setInstance(&toasts);
    auto toast = [&] { return toasts.popup() ? toasts.popup()->messageText() : QString(); };
    auto clearToast = [&] {
        if (toasts.popup())
            toasts.popup()->setMessage(QString(), 0);
    };

    // A second device of the list, with cards of its own.
    auto yard = std::make_unique<DeviceIteminfo>(false);
    yard->m_id = 8;
    yard->m_name = QStringLiteral("Yard");
    list->addDevice(yard.get(), false);

    PreViewFaceList faces(nullptr, &hub);
    faces.resize(300, 600);
    faces.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&faces));
    auto pressTop = [&] {
        const QPoint at = faces.visualItemRect(faces.item(0)).center();
        QTest::mousePress(faces.viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(faces.viewport(), Qt::RightButton, Qt::NoModifier, at);
    };
    QString owner = "Bo";
    FaceListHooks &h = FaceListHooks::get();
    h.chooseGroup = [](DeviceIteminfo *, bool, QWidget *, qint64 *g) {
        *g = 1;
        return true;
    };
    h.editPlate = [&](LPInfo *r, DeviceIteminfo *, bool, qint64, QWidget *) {
        r->Owner = owner;
        r->Phone = "555 0100";
        return true;
    };

    // A visitor's plate (group 3) is added to the residents.
    faces.receiveFaceAlarm(facelisttest::plateAlarm(7, 3, "ZX100"));
    ASSERT_EQ(faces.count(), 1);
    pressTop();
    faces.slotAdd();
    ASSERT_TRUE(waitUntil([&] { return toast() == languageText(1017); }, 5000)) << toast().toStdString();
    // A card of another device comes in above it.
    faces.receiveFaceAlarm(facelisttest::faceAlarm(8, -1, -1));
    ASSERT_EQ(faces.count(), 2);
    QJsonArray plates = storedPlates(sim);
    ASSERT_EQ(plates.size(), 1);
    EXPECT_EQ(plates[0].toObject().value("Id").toString(), "ZX100");
    EXPECT_EQ(plates[0].toObject().value("GrpId").toInt(), 1);
    EXPECT_EQ(plates[0].toObject().value("Owner").toString(), "Bo");

    // The same number again: the recorder refuses it. The operator clicks a
    // card of another device before the answer comes; the refusal is still
    // told.
    clearToast();
    faces.slotAdd();
    const QPoint other = faces.visualItemRect(faces.item(0)).center();
    QTest::mouseClick(faces.viewport(), Qt::LeftButton, Qt::NoModifier, other);
    ASSERT_EQ(faces.currentCard()->device(), yard.get());
    ASSERT_TRUE(waitUntil([&] { return toast() == languageText(1061); }, 5000)) << toast().toStdString();
    EXPECT_EQ(storedPlates(sim).size(), 1);

    // The resident's card edits the stored plate.
    clearToast();
    owner = "Cy";
    faces.receiveFaceAlarm(facelisttest::plateAlarm(7, 1, "ZX100"));
    pressTop();
    faces.slotModifyInfo();
    ASSERT_TRUE(waitUntil([&] { return toast() == languageText(1017); }, 5000)) << toast().toStdString();
    EXPECT_EQ(storedPlates(sim)[0].toObject().value("Owner").toString(), "Cy");

    // A failing recorder: the failure is shown and nothing changes.
    clearToast();
    sim.command("http_api", "device",
                QJsonObject{{"set", QJsonObject{{"ai_result", QJsonObject{{"/API/AI/Plates/Modify", -12}}}}}});
    owner = "Di";
    faces.slotModifyInfo();
    ASSERT_TRUE(waitUntil([&] { return toast() == languageText(1061); }, 5000)) << toast().toStdString();
    EXPECT_EQ(storedPlates(sim)[0].toObject().value("Owner").toString(), "Cy");

    // A recorder whose answer is of no use: a failure, never the success text.
    sim.command("http_api", "device", QJsonObject{{"set", QJsonObject{{"ai_result", QJsonObject{}}}}});
    for (const char *mode : {"nonjson", "badjson"}) {
        SCOPED_TRACE(mode);
        clearToast();
        sim.command("http_api", "mode", {{"path", "/API/AI/Plates/Modify"}, {"mode", mode}});
        owner = "Ed";
        faces.slotModifyInfo();
        EXPECT_TRUE(waitUntil([&] { return toast() == languageText(1061); }, 5000)) << toast().toStdString();
        EXPECT_EQ(storedPlates(sim)[0].toObject().value("Owner").toString(), "Cy");
    }
    Model_MsgHelper::setInstance(nullptr);
    // The list lets go of the second device before it goes.
    list.reset();
}

} // namespace

#include "facelist_sim_test.moc"
