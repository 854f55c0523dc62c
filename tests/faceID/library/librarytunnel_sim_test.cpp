// The library pages against two simulated recorders, one on its web API and
// one reached only through the SDK session (the simulator's own tunnel, not
// a stand-in): the library requests answered alike on both roads, whole face
// libraries backed up from both and moved from one into the other byte for
// byte, and the pages that need a direct web path leaving the tunnel's
// recorder untouched.

#include "preview_fixture.h"

#include "database.h"
#include "devevents.h"
#include "faceconfighooks.h"
#include "facegroups.h"
#include "facepage_support.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydapplytodevicemodel.h"
#include "ydchangegroupface.h"
#include "ydlineedit.h"
#include "ydfaceconfigdatebasemodel.h"
#include "ydfacelpddatabasewidget.h"
#include "ydnetworkserial.h"
#include "ydrecognition.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Tunnel replies go to the recorder's hub, as the program routes them.
class TunnelRecordEnv : public previewtest::TestRecordEnv {
public:
    FaceOperateObj *createFaceOperate(DeviceIteminfo *d) override { return FaceOperateObj::createForDevice(d); }
    void faceHttpClientReply(DeviceIteminfo *device, QDevDataEvent *event) override
    {
        replies << event->payload();
        if (device && device->m_faceOperate)
            device->m_faceOperate->routeTunnelReply(event->payload(), device);
    }
    QList<QByteArray> replies;
};

QString md5Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
}

// A face database file of its own: one person whose picture is `size`
// random bytes, so that two recorders' files differ and span several pieces.
bool makeFaceDb(const QString &path, int size)
{
    QProcess p;
    p.start("sqlite3", yd::test::sqliteArgs(path, "CREATE TABLE persons (Id INTEGER PRIMARY KEY, GrpId INTEGER, Name TEXT, "
                                                  "Image1 TEXT);"
                                                  "INSERT INTO persons (GrpId, Name, Image1) VALUES (1, 'X', "
                                                  "hex(randomblob(" +
                                                      QString::number(size) + ")));"));
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

class LibraryTunnelTest : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        facepagetest::loadTexts();
        DeviceRecordEnv::install(&tunnelEnv);
        savedHooks = FaceConfigHooks::get();
        FaceConfigHooks::get().canConfigureAI = [] { return true; };
        FaceConfigHooks::get().message = [this](const QString &text, bool, int) { toasts << text; };
        FaceConfigHooks::get().askPassword = [this](QWidget *) { return password; };
        savedSource = YdFaceConfigDateBaseModel::deviceSource();
        YdFaceConfigDateBaseModel::deviceSource() = [this] { return QList<DeviceIteminfo *>{hall.get(), device.get()}; };
        savedPageSource = ydRecognition::deviceSource();
        ydRecognition::deviceSource() = [this] { return QList<DeviceIteminfo *>{hall.get(), device.get()}; };
    }
    void TearDown() override
    {
        YdFaceConfigDateBaseModel::deviceSource() = savedSource;
        ydRecognition::deviceSource() = savedPageSource;
        FaceConfigHooks::get() = savedHooks;
        if (hall)
            delete hall->m_faceOperate;
        hall.reset();
        LiveSim::TearDown();
        web.stop();
    }
    // The tunnel's recorder "Gate" (SDK only) and the web API's "Hall".
    void startSite()
    {
        ASSERT_TRUE(startDevice(2, {{"device_info", QJsonObject{{"ControlBitArray0", 1 << 11}}}}));
        ASSERT_TRUE(yd::test::waitUntil([&] { return device->m_httpClientSession != nullptr && device->m_faceOperate; },
                                        20000));
        ASSERT_EQ(device->apiProtocol(), 2) << "the login names no web API";
        device->m_name = "Gate";
        device->m_password = password;
        device->m_supportFaceOp = true;
        device->m_supportLicensePlate = true;
        device->m_loggedIn = true;

        ASSERT_TRUE(web.start({"http_api"})) << web.error().toStdString();
        hall = std::make_unique<DeviceIteminfo>(true);
        DeviceIteminfo *d = hall.get();
        d->m_id = 8;
        d->m_name = "Hall";
        d->m_portType = 0;
        d->m_devType = 3;
        d->m_connStatus = 1;
        d->m_onlineState = 0;
        d->m_loggedIn = true;
        d->m_supportFaceOp = true;
        d->m_supportLicensePlate = true;
        d->m_address = "127.0.0.1";
        d->m_webPort = web.port("http_api");
        d->m_password = password;
        d->m_httpObj = new httpObj(d, d, &nam);
        d->m_serial = new YdNetworkSerial(d, d->m_httpObj);
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
        QObject::connect(d->m_httpObj, &httpObj::httpRespWithParam, d, &DeviceIteminfo::recHttpRespWithParam);
        d->m_faceOperate = FaceOperateObj::createForDevice(d);
        ASSERT_TRUE(device->isOnline() && hall->isOnline());
    }
    // What each recorder keeps: the web API's device state, the tunnel's AI state.
    void setHall(const QJsonObject &set) { web.command("http_api", "device", {{"set", set}}); }
    void setGate(const QJsonObject &set) { sim.command("sdk", "ai_state", {{"set", set}}); }
    QJsonObject hallState() { return web.command("http_api", "device").value("device").toObject(); }
    QJsonObject gateState() { return sim.command("sdk", "ai_state").value("state").toObject(); }
    QStringList gateAsked()
    {
        QStringList out;
        for (const QJsonValue &v : sim.command("sdk", "ai_state").value("asked").toArray())
            out << v.toObject().value("msgType").toString();
        return out;
    }
    QStringList hallPaths()
    {
        QStringList out;
        for (const QJsonValue &v : web.command("http_api", "requests").value("requests").toArray())
            out << v.toObject().value("path").toString();
        return out;
    }
    // One AI request posted to the web recorder on `path`: the reply's "data".
    QJsonObject askWeb(const QString &msgType, const QString &path, const QJsonObject &data)
    {
        QJsonObject got;
        bool done = false;
        auto c = QObject::connect(hall->m_httpObj, &httpObj::HttpResp, [&](int i, QJsonObject reply, int) {
            if (i == kAskIndex) {
                got = reply;
                done = true;
            }
        });
        EXPECT_TRUE(hall->m_httpObj->postJson(path, QJsonObject{{"msgType", msgType}, {"data", data}}, kAskIndex, 20, -1));
        EXPECT_TRUE(yd::test::waitUntil([&] { return done; }));
        QObject::disconnect(c);
        return got.value("data").toObject();
    }
    // The same request as it is through the tunnel: its reply's "data".
    QJsonObject askTunnel(const QString &msgType, const QJsonObject &data)
    {
        const int before = tunnelEnv.replies.size();
        EXPECT_TRUE(device->m_faceOperate->OnOperateRsp(QJsonObject{{"msgType", msgType}, {"data", data}}, device.get()));
        EXPECT_TRUE(yd::test::waitUntil([&] { return tunnelEnv.replies.size() > before; }));
        const QJsonObject reply = QJsonDocument::fromJson(tunnelEnv.replies.value(before)).object();
        EXPECT_EQ(reply.value("msgType").toString(), msgType) << "the tunnel's answer names its request";
        return reply.value("data").toObject();
    }
    static bool settled(const DataBase *w)
    {
        return yd::test::waitUntil([&] { return w->m_status != DataBase::Running; }, 30000);
    }

    // An index the device routes to no page: the test reads the reply itself.
    static constexpr int kAskIndex = 9001;
    TunnelRecordEnv tunnelEnv;
    yd::test::DevSimProcess web;
    QNetworkAccessManager nam;
    std::unique_ptr<DeviceIteminfo> hall;
    FaceConfigHooks savedHooks;
    std::function<QList<DeviceIteminfo *>()> savedSource, savedPageSource;
    QStringList toasts;
    QString password = "Admin123!";
};

// The face libraries of both recorders: each backs up byte for byte in
// pieces, the web recorder's file imports into the tunnel's recorder, and
// the tunnel carried every step of it.
TEST_F(LibraryTunnelTest, FaceLibrariesMoveBetweenTheWebAndTheTunnelsRecorder)
{
    ASSERT_NO_FATAL_FAILURE(startSite());
    const QString hallFile = dir.file("hall_faces.db");
    const QString gateFile = dir.file("gate_faces.db");
    ASSERT_TRUE(makeFaceDb(hallFile, 600000));
    ASSERT_TRUE(makeFaceDb(gateFile, 250000));
    ASSERT_NE(md5Of(hallFile), md5Of(gateFile));
    setHall({{"ai_face_db", hallFile}});
    setGate({{"ai_face_db", gateFile}});

    YdFaceLpdDataBaseWidget page(DataBase::Faces);
    ASSERT_EQ(page.model()->rowCount(), 2) << "both recorders are listed for faces";
    page.comboBox()->setCurrentIndex(page.comboBox()->findData(YdFaceLpdDataBaseWidget::Export));
    const QString folder = dir.file("backup");
    QDir().mkpath(folder);
    page.model()->onCheckStateChange(2);
    page.model()->transDbInfo(folder, password);
    QMap<QString, QString> saved;
    for (DataBase *w : page.model()->workers()) {
        ASSERT_TRUE(settled(w)) << w->device()->m_name.toStdString();
        EXPECT_EQ(w->m_status, DataBase::Succeeded) << w->device()->m_name.toStdString();
        saved.insert(w->device()->m_name, w->m_SelPath);
    }
    EXPECT_EQ(md5Of(saved.value("Hall")), md5Of(hallFile));
    EXPECT_EQ(md5Of(saved.value("Gate")), md5Of(gateFile));
    const int backupSteps = gateAsked().count("AI_maintainDB");
    EXPECT_GT(backupSteps, 2) << "the size, then the pieces, through the tunnel";

    page.comboBox()->setCurrentIndex(page.comboBox()->findData(YdFaceLpdDataBaseWidget::Import));
    page.model()->onCheckStateChange(0);
    DataBase *toGate = nullptr;
    for (DataBase *w : page.model()->workers())
        if (w->device() == device.get())
            toGate = w;
    ASSERT_NE(toGate, nullptr);
    toGate->m_checkState = 2;
    page.model()->transDbInfo(saved.value("Hall"), password);
    ASSERT_TRUE(settled(toGate));
    EXPECT_EQ(toGate->m_status, DataBase::Succeeded);
    EXPECT_EQ(md5Of(gateFile), md5Of(hallFile)) << "imported through the tunnel";
    EXPECT_GT(gateAsked().count("AI_maintainDB"), backupSteps + 2) << "start, pieces and end of the import";
    EXPECT_TRUE(hallPaths().contains("/API/AI/MaintainDB/Config"));
}

QString jpeg(QColor colour)
{
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

// Every face library request that may travel through the tunnel gets there
// the answer the web API gives, and leaves the same library behind: a group
// made, a person added, listed, changed, given an extra picture and removed.
TEST_F(LibraryTunnelTest, TheTunnelAnswersEachLibraryRequestAsTheWebApiDoes)
{
    ASSERT_NO_FATAL_FAILURE(startSite());
    auto same = [&](const QString &msgType, const QString &path, const QJsonObject &data) {
        SCOPED_TRACE(msgType.toStdString());
        const QJsonObject web = askWeb(msgType, path, data);
        const QJsonObject tunnel = askTunnel(msgType, data);
        EXPECT_EQ(web.value("MsgId"), data.value("MsgId"));
        EXPECT_EQ(tunnel, web);
        return web;
    };
    const QJsonObject group = same("AI_addGroup", "/API/AI/FDGroup/Add",
                                   {{"MsgId", "FaceConfigImage_addGroup_ZEZ"},
                                    {"Group", QJsonArray{QJsonObject{{"Name", "Staff"}, {"DetectType", 0}, {"Id", -1}}}}});
    ASSERT_EQ(group.value("Result").toArray(), QJsonArray{0});
    const int grpId = group.value("Group").toArray().at(0).toObject().value("Id").toInt();
    const QJsonObject added =
        same("AI_addFaces", "/API/AI/Faces/Add",
             {{"MsgId", "FaceConfigImage_modifyFaces_ZEZ"},
              {"FaceInfo", QJsonArray{QJsonObject{{"GrpId", grpId}, {"Name", "Ann"}, {"Age", 30}, {"Sex", 1},
                                                  {"Image1", jpeg(Qt::red)}}}}});
    ASSERT_EQ(added.value("Result").toArray(), QJsonArray{0});
    const QJsonValue faceId = added.value("Id").isArray() ? added.value("Id").toArray().at(0)
                                                          : added.value("FaceInfo").toArray().at(0).toObject().value("Id");
    ASSERT_TRUE(faceId.isDouble());
    EXPECT_EQ(same("AI_searchAddedFaces", "/API/AI/AddedFaces/Search",
                   {{"MsgId", "SelDevPicDialog_searchAddedFaces_ZEZ"}, {"FaceInfo", QJsonArray{QJsonObject{{"GrpId", grpId}}}}})
                  .value("Count")
                  .toInt(),
              1);
    same("AI_getAddedFaces", "/API/AI/AddedFaces/GetByIndex",
         {{"MsgId", "SelDevPicDialog_GetAddedFaces_ZEZ"}, {"StartIndex", 0}, {"Count", 1}, {"SimpleInfo", 1}});
    EXPECT_EQ(same("AI_modifyFaces", "/API/AI/Faces/Modify",
                   {{"MsgId", "FaceConfigImage_modifyFaces_ZEZ"},
                    {"FaceInfo", QJsonArray{QJsonObject{{"Id", faceId}, {"GrpId", grpId}, {"Name", "Ann Lee"}, {"Age", 31}}}}})
                  .value("Result")
                  .toArray(),
              QJsonArray{0});
    const QJsonObject extra = same("AI_addExtraFaces", "/API/AI/ExtraFaces/Add",
                                   {{"MsgId", "FaceConfigImage_addExtraFaces_ZEZ"},
                                    {"ExtFaceInfo", QJsonArray{QJsonObject{{"FaceId", faceId}, {"Image", jpeg(Qt::blue)}}}}});
    EXPECT_EQ(extra.value("Result").toArray(), QJsonArray{0});
    const QJsonObject extras = same("AI_getExtraFaces", "/API/AI/ExtraFaces/Get",
                                    {{"MsgId", "FaceConfigImage_getExtraFaces_ZEZ"}, {"FaceId", faceId},
                                     {"WithImage", 1}, {"WithFeature", 0}});
    ASSERT_EQ(extras.value("ExtFaceInfo").toArray().size(), 1);
    same("AI_deleteExtraFaces", "/API/AI/ExtraFaces/Remove",
         {{"MsgId", "FaceConfigImage_deleteExtraFaces_ZEZ"},
          {"ExtFaceInfo", QJsonArray{QJsonObject{{"Id", extras.value("ExtFaceInfo").toArray().at(0).toObject().value("Id")}}}}});
    const QJsonObject person = same("AI_getAddedFacesById", "/API/AI/AddedFaces/GetById",
                                    {{"MsgId", "PersonnelManagement_GetAddedFacesById_ZEZ"},
                                     {"FacesId", QJsonArray{faceId}}, {"SimpleInfo", 1}, {"WithImage", 0}, {"WithFeature", 0}});
    EXPECT_EQ(person.value("FaceInfo").toArray().at(0).toObject().value("Name").toString(), "Ann Lee");
    EXPECT_EQ(same("AI_deleteFaces", "/API/AI/Faces/Remove",
                   {{"MsgId", "FaceConfigDeviceDialog_Config_ZEZ"}, {"Count", 1}, {"FaceInfo", QJsonArray{QJsonObject{{"Id", faceId}}}}})
                  .value("Result")
                  .toArray(),
              QJsonArray{0});
    EXPECT_EQ(gateState().value("ai_face_groups"), hallState().value("ai_face_groups"));
    EXPECT_EQ(same("AI_searchAddedFaces", "/API/AI/AddedFaces/Search",
                   {{"MsgId", "SelDevPicDialog_searchAddedFaces_ZEZ"}, {"FaceInfo", QJsonArray{QJsonObject{{"GrpId", grpId}}}}})
                  .value("Count")
                  .toInt(),
              0)
        << "the person is gone on both";
}

// The member editor saves a face to every chosen recorder it can reach: the
// web recorder's person changes, the tunnel's recorder is sent nothing
// (whether it has the group or would need it made) and its row says it is
// not supported, rather than waiting on an edit that never went out.
TEST_F(LibraryTunnelTest, AnEditedFaceGoesToTheWebRecorderAndTheTunnelsRowSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(startSite());
    const QJsonArray groups{QJsonObject{{"Id", 1}, {"Name", "Staff"}}, QJsonObject{{"Id", 4}, {"Name", "Stranger"}}};
    setHall({{"ai_face_groups", groups}});
    hall->m_faceGroups = facegroup::groupMap(groups);
    YdApplyToDeviceModel targets;
    FaceConfigHooks::get().applyToDeviceModel = [&] { return &targets; };
    const auto savedTargets = YdApplyToDeviceModel::deviceSource();
    YdApplyToDeviceModel::deviceSource() = [this] { return QList<DeviceIteminfo *>{hall.get(), device.get()}; };
    struct Case {
        const char *name;
        QJsonArray gateGroups; // what the editor knows of the tunnel's recorder
    };
    const Case cases[] = {{"the tunnel's recorder has the group", groups},
                          {"the group would have to be made there", QJsonArray{groups.at(1)}}};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        device->m_faceGroups = facegroup::groupMap(c.gateGroups);
        setGate({{"ai_face_groups", c.gateGroups}});
        const QJsonObject gateBefore = gateState();
        const int askedBefore = gateAsked().size();
        const QJsonObject added = askWeb("AI_addFaces", "/API/AI/Faces/Add",
                                         {{"MsgId", "FaceConfigImage_modifyFaces_ZEZ"},
                                          {"FaceInfo", QJsonArray{QJsonObject{{"GrpId", 1}, {"Name", "Ann"}, {"Age", 30},
                                                                              {"Image1", jpeg(Qt::green)}}}}});
        const QJsonValue faceId = added.value("Id").toArray().at(0);
        const QJsonObject record = askWeb("AI_getAddedFacesById", "/API/AI/AddedFaces/GetById",
                                          {{"MsgId", "FaceConfigImage_byId_ZEZ"}, {"FacesId", QJsonArray{faceId}},
                                           {"SimpleInfo", 0}, {"WithImage", 1}, {"WithFeature", 0}})
                                       .value("FaceInfo")
                                       .toArray()
                                       .at(0)
                                       .toObject();
        ASSERT_FALSE(record.value("Image1").toString().isEmpty());

        ydChangeGroupFace editor(nullptr, hall.get());
        editor.resize(1226, 900);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.SearchFaces(1, &editor);
        editor.initDataByObj(record);
        const QString name = QString("Ann Lee %1").arg(round);
        editor.lineEdit("m_pLineName")->setText(name);
        editor.lineEdit("m_pLineAge")->setText("34");
        for (int row = 0; row < targets.rowCount(); ++row)
            ASSERT_TRUE(targets.setData(targets.index(row, 0), 2, YdApplyToDeviceModel::kChosenRole));
        ASSERT_EQ(targets.getSelectedList().size(), 2);
        QTest::mouseClick(editor.button("m_pBtnSave"), Qt::LeftButton);
        auto rowOf = [&](DeviceIteminfo *d) {
            for (const YdApplyToDeviceEntry *e : targets.getSelectedList())
                if (e->device == d)
                    return e->result;
            return QString();
        };
        ASSERT_TRUE(yd::test::waitUntil([&] { return rowOf(hall.get()) == languageText(1695); }, 20000))
            << rowOf(hall.get()).toStdString();
        const QJsonObject now = askWeb("AI_getAddedFacesById", "/API/AI/AddedFaces/GetById",
                                       {{"MsgId", "FaceConfigImage_byId_ZEZ"}, {"FacesId", QJsonArray{faceId}},
                                        {"SimpleInfo", 1}, {"WithImage", 0}, {"WithFeature", 0}});
        EXPECT_EQ(now.value("FaceInfo").toArray().at(0).toObject().value("Name").toString(), name);
        EXPECT_EQ(rowOf(device.get()).toStdString(), "Device unsupport");
        yd::test::waitUntil([] { return false; }, 300);
        EXPECT_EQ(gateAsked().size(), askedBefore) << "nothing went through the tunnel";
        EXPECT_EQ(gateState().value("ai_face_groups"), gateBefore.value("ai_face_groups"));
        targets.clearSelection();
    }
    YdApplyToDeviceModel::deviceSource() = savedTargets;
}

// An answer of the tunnel that is no JSON, and the recorder closing the
// tunnel's link, fail the request asked then at once, naming it; after the
// close the hub's next request goes over a session opened anew and is
// answered. A recorder that then refuses the new session, or is gone, fails
// the next request at once as well.
TEST_F(LibraryTunnelTest, AfterTheRecorderClosesTheTunnelTheNextRequestGoesOverANewSession)
{
    ASSERT_NO_FATAL_FAILURE(startSite());
    FaceOperateObj *hub = device->m_faceOperate;
    QSignalSpy failed(hub, &FaceOperateObj::Req_FailedReply);
    const QJsonObject data{{"MsgId", "FaceConfigImage_getGroupConfig_ZEZ"}, {"TypeFlags", 1}};
    const QJsonObject ask{{"msgType", "AI_getGroupConfig"}, {"data", data}};
    const auto closeTheLink = [&] {
        sim.command("sdk", "ai_tunnel", {{"close", QJsonArray{"AI_getGroupConfig"}}});
        failed.clear();
        ASSERT_TRUE(hub->OnOperateRsp(ask, device.get()));
        ASSERT_TRUE(yd::test::waitUntil([&] { return failed.count() == 1; }, 3000)) << "the lost request waits on";
        EXPECT_EQ(failed.at(0).at(1).toString(), data.value("MsgId").toString());
        EXPECT_EQ(failed.at(0).at(2).value<DeviceIteminfo *>(), device.get());
        EXPECT_EQ(hub->tunnelRequestsOut(), 0);
        sim.command("sdk", "ai_tunnel", QJsonObject{});
    };
    {
        SCOPED_TRACE("an answer that is no JSON");
        sim.command("sdk", "ai_tunnel", {{"corrupt", QJsonArray{"AI_getGroupConfig"}}});
        ASSERT_TRUE(hub->OnOperateRsp(ask, device.get()));
        ASSERT_TRUE(yd::test::waitUntil([&] { return failed.count() == 1; }, 3000)) << "the request waits on";
        EXPECT_EQ(failed.at(0).at(1).toString(), data.value("MsgId").toString());
        EXPECT_EQ(hub->tunnelRequestsOut(), 0);
        sim.command("sdk", "ai_tunnel", QJsonObject{});
        EXPECT_EQ(askTunnel("AI_getGroupConfig", data).value("MsgId"), data.value("MsgId")) << "the link stays";
    }
    ASSERT_NO_FATAL_FAILURE(closeTheLink());
    const int subscriptions = sim.command("sdk", "face").value("subscriptions").toInt();
    EXPECT_EQ(askTunnel("AI_getGroupConfig", data).value("MsgId"), data.value("MsgId"));
    EXPECT_EQ(sim.command("sdk", "face").value("subscriptions").toInt(), subscriptions + 1) << "one new session";
    EXPECT_EQ(hub->tunnelRequestsOut(), 0);

    struct Case {
        const char *name;
        std::function<void()> loseDevice;
    } cases[] = {
        {"the recorder refuses the new session",
         [&] { sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"face_refuse", true}}}}); }},
        {"the recorder is gone", [&] { sim.stop(); }},
    };
    ASSERT_NO_FATAL_FAILURE(closeTheLink());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.loseDevice();
        failed.clear();
        // Refused at once, or failed as soon as the session's open fails.
        if (hub->OnOperateRsp(ask, device.get())) {
            EXPECT_TRUE(yd::test::waitUntil([&] { return failed.count() == 1; }, 3000)) << "the request waits on";
        }
        EXPECT_EQ(hub->tunnelRequestsOut(), 0);
    }
}

// The recognition page and the plate library file tab need a direct web
// path: on every page that lists devices only the web recorder shows, and
// what the operator does there reaches it alone; the tunnel's recorder is
// asked nothing and keeps its library as it was.
TEST_F(LibraryTunnelTest, TheRecognitionPageLeavesTheTunnelsRecorderAlone)
{
    ASSERT_NO_FATAL_FAILURE(startSite());
    const QJsonArray groups{QJsonObject{{"Id", 1}, {"Name", "Staff"}}, QJsonObject{{"Id", 4}, {"Name", "Stranger"}}};
    setHall({{"ai_face_groups", groups}});
    setGate({{"ai_face_groups", groups}});
    const QJsonObject gateBefore = gateState();

    ydRecognition page;
    page.resize(1100, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto *list = page.findChild<QListWidget *>("m_pListGroup");
    ASSERT_NE(list, nullptr);
    for (const char *button : {"m_pBtnModelPage", "m_pBtnGroupPage", "m_pBtnLPPage"}) {
        SCOPED_TRACE(button);
        QTest::mouseClick(page.button(button), Qt::LeftButton);
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        EXPECT_EQ(names, QStringList{"Hall"});
    }
    QTest::mouseClick(page.button("m_pBtnGroupPage"), Qt::LeftButton);
    QListWidgetItem *item = list->item(0);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    ASSERT_TRUE(yd::test::waitUntil([&] { return hallPaths().contains("/API/AI/FDGroup/Get"); }));
    QPushButton *add = page.button("m_pBtnAdd");
    ASSERT_TRUE(yd::test::waitUntil([&] { return add->isEnabled(); }));
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return hallState().value("ai_face_groups").toArray().size() == 3; }));
    yd::test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(gateState().value("ai_face_groups"), gateBefore.value("ai_face_groups"));
    EXPECT_TRUE(gateAsked().isEmpty()) << gateAsked().join(',').toStdString();

    // The plate library file tab lists only the recorder it can reach.
    YdFaceLpdDataBaseWidget plates(DataBase::Plates);
    QStringList names;
    for (DataBase *w : plates.model()->workers())
        names << w->device()->m_name;
    EXPECT_EQ(names, QStringList{"Hall"});
}

} // namespace
