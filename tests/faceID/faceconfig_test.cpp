// The face configuration page: its tabs and the pages they get, the face
// list's check boxes and row buttons, and the deletion of faces on several
// recorders against simulated recorders that keep their faces in SQLite.

#include "deviceapi_test_support.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "language_text.h"
#include "model_settings.h"
#include "test_support.h"
#include "ydapplytodevicemodel.h"
#include "ydfaceconfig.h"
#include "ydfaceconfigdevicedialog.h"
#include "ydfaceconfigmodel.h"
#include "ydfacelistpage.h"
#include "ydpbdownloadfilemodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using apitest::DeviceApiTest;

void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

QString screenshotDir()
{
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    return dir;
}

QList<QJsonObject> people(int n)
{
    QList<QJsonObject> out;
    for (int i = 0; i < n; ++i)
        out << QJsonObject{{"Id", i + 1}, {"Name", QString("Person %1").arg(i + 1)},
                           {"IdCode", QString("ID%1").arg(i + 1)}, {"Phone", QString("555-%1").arg(i + 1)}};
    return out;
}

// ---- the face list ----------------------------------------------------------------

class FaceListModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadTexts(); }
    bool check(int row, int value) { return model.setData(model.index(row, 0), value, YdFaceConfigModel::kCheckRole); }
    YdFaceConfigModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FaceListModelTest, RowsShowTheRecordsInTheirOrder)
{
    QList<QJsonObject> rows = people(2);
    rows[1].remove("Phone");
    model.setDataList(rows);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.index(1, 1).data().toString(), "Person 2");
    EXPECT_EQ(model.index(1, 2).data().toString(), "ID2");
    EXPECT_EQ(model.index(0, 3).data().toString(), "555-1");
    EXPECT_TRUE(model.index(1, 3).data().toString().isEmpty());
    for (int c : {0, 4})
        EXPECT_FALSE(model.index(0, c).data().isValid()) << "column " << c << " is drawn, not written";
    const int texts[] = {106, 717, 947, 946, 760};
    for (int c = 0; c < 5; ++c) {
        EXPECT_FALSE(languageText(texts[c]).isEmpty());
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), languageText(texts[c]));
        EXPECT_EQ(model.index(0, c).data(Qt::TextAlignmentRole).toInt(), 132);
        EXPECT_EQ(model.headerData(c, Qt::Vertical, Qt::TextAlignmentRole).toInt(), 132);
        EXPECT_FALSE(model.flags(model.index(0, c)) & Qt::ItemIsEditable);
    }
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.record(1).value("IdCode").toString(), "ID2");
    EXPECT_TRUE(model.record(2).isEmpty());
}

TEST_F(FaceListModelTest, CheckingRowsTellsTheHeaderNoneSomeOrAll)
{
    model.setDataList(people(3));
    QSignalSpy header(&model, &YdFaceConfigModel::checkStateToHeaderView);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(model.index(0, 0).data(YdFaceConfigModel::kCheckRole).isValid()) << "nothing checked reads empty";
    struct Step {
        int row;
        int value;
        int header;
    };
    const Step steps[] = {{2, 2, 1}, {0, 2, 1}, {1, 2, 2}, {0, 0, 1}, {2, 1, 1}, {1, 0, 0}};
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "row " << s.row << " value " << s.value);
        ASSERT_TRUE(check(s.row, s.value));
        EXPECT_EQ(header.takeLast().first().toInt(), s.header);
        EXPECT_EQ(changed.takeLast().first().toModelIndex(), model.index(s.row, 0));
    }
    check(2, 2);
    check(0, 2);
    EXPECT_EQ(model.checkedRows(), (QList<int>{2, 0})) << "in the order they were checked";
    EXPECT_TRUE(model.index(2, 0).data(YdFaceConfigModel::kCheckRole).toBool());
    EXPECT_FALSE(model.index(1, 0).data(YdFaceConfigModel::kCheckRole).toBool());
    EXPECT_FALSE(model.index(2, 1).data(YdFaceConfigModel::kCheckRole).isValid());

    header.clear();
    changed.clear();
    EXPECT_FALSE(model.setData(model.index(0, 0), 2, Qt::DisplayRole));
    EXPECT_FALSE(model.setData(QModelIndex(), 2, YdFaceConfigModel::kCheckRole));
    EXPECT_TRUE(header.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(FaceListModelTest, TheHeaderChecksAllOrNothingAndAShorterListKeepsTheChecks)
{
    model.setDataList(people(3));
    QSignalSpy header(&model, &YdFaceConfigModel::checkStateToHeaderView);
    model.headerViewStateToTable(2);
    EXPECT_EQ(model.checkedRows(), (QList<int>{0, 1, 2}));
    model.headerViewStateToTable(1);
    EXPECT_TRUE(model.checkedRows().isEmpty()) << "some reads as none";
    EXPECT_TRUE(header.isEmpty()) << "the header is not told what it said";

    model.headerViewStateToTable(2);
    model.setDataList(people(1));
    EXPECT_EQ(model.checkedRows(), (QList<int>{0, 1, 2})) << "the owner clears them";
    model.clearCheckedRows();
    EXPECT_TRUE(model.checkedRows().isEmpty());
}

// The row's buttons and check box, clicked in a real table.
TEST_F(FaceListModelTest, ClicksOnTheRowButtonsAndTheCheckBox)
{
    model.setDataList(people(2));
    QTableView view;
    view.setModel(&model);
    auto *delegate = new YdFaceConfigDelegate(&view);
    view.setItemDelegate(delegate);
    view.setMouseTracking(true);
    view.resize(640, 200);
    view.setColumnWidth(4, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy edit(delegate, &YdFaceConfigDelegate::EditInfo);
    QSignalSpy del(delegate, &YdFaceConfigDelegate::DelInfo);

    const QRect cell = view.visualRect(model.index(1, 4));
    const QRect editRect = YdFaceConfigDelegate::buttonRect(cell, YdFaceConfigDelegate::EditButton);
    const QRect delRect = YdFaceConfigDelegate::buttonRect(cell, YdFaceConfigDelegate::DeleteButton);
    EXPECT_EQ(editRect.width(), 25);
    EXPECT_EQ(delRect.left() - editRect.left(), 30);
    EXPECT_EQ(editRect.left() - cell.left(), (cell.width() - 55) / 2);

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, editRect.center());
    EXPECT_EQ(delegate->pressState(), 1);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, editRect.center());
    ASSERT_EQ(edit.size(), 1);
    EXPECT_EQ(edit.first().first().toInt(), 1);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, delRect.center());
    EXPECT_EQ(delegate->pressState(), -1) << "the delete button never shows the pressed look";
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, delRect.center());
    ASSERT_EQ(del.size(), 1) << "yet its release deletes";
    EXPECT_EQ(del.first().first().toInt(), 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(1, 1));
    EXPECT_EQ(edit.size() + del.size(), 2) << "beside the buttons nothing";

    QStyleOptionViewItem opt;
    opt.rect = view.visualRect(model.index(0, 0));
    const QPoint box = checkBoxRect(opt).center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(model.checkedRows(), QList<int>{0});
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(model.checkedRows().isEmpty());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, opt.rect.bottomRight() - QPoint(2, 2));
    EXPECT_TRUE(model.checkedRows().isEmpty()) << "only the box checks";
}

// ---- the page ---------------------------------------------------------------------

class FaceConfigPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadTexts(); }
    void SetUp() override
    {
        saved = FaceConfigHooks::get();
        FaceConfigHooks &h = FaceConfigHooks::get();
        h.makeAttendancePage = [this](QWidget *parent) {
            ++attendanceMade;
            auto *w = new QWidget(parent);
            w->setObjectName("attendance");
            return w;
        };
        h.saveAttendanceSettings = [this](QWidget *) { ++saves; };
        h.showPersonnelPage = [this](QWidget *) { ++personnel; };
        h.selectPersonnelDevice = [this](QWidget *, DeviceIteminfo *d) { selected = d; };
        settings.noAttendanceTabFlag = false;
    }
    void TearDown() override { FaceConfigHooks::get() = saved; }
    FaceConfigHooks saved;
    Model_Settings &settings = *Model_Settings::instance();
    int attendanceMade = 0, saves = 0, personnel = 0;
    DeviceIteminfo *selected = nullptr;
};

TEST_F(FaceConfigPageTest, TheAttendancePageIsMadeOnceOnFirstNeed)
{
    YdFaceConfig page;
    EXPECT_EQ(page.objectName(), "YdFaceConfig");
    ASSERT_EQ(page.tabWidget()->count(), 2);
    EXPECT_EQ(page.tabWidget()->tabText(0), languageText(2224));
    EXPECT_EQ(page.tabWidget()->tabText(1), languageText(1598));
    EXPECT_FALSE(page.tabWidget()->tabText(0).isEmpty());
    EXPECT_EQ(page.tabWidget()->tabBar()->objectName(), "tabbar");
    EXPECT_EQ(page.tabWidget()->currentIndex(), 0);
    ASSERT_NE(page.libraryPage(), nullptr);
    EXPECT_TRUE(page.findChild<QWidget *>("tab_edit")->isAncestorOf(page.libraryPage()));

    page.saveAttendanceConfig();
    DeviceIteminfo device(false);
    page.selectAttendanceDevice(&device);
    EXPECT_EQ(saves, 0) << "nothing to save before the tab was shown";
    EXPECT_EQ(selected, nullptr);
    EXPECT_EQ(page.attendancePage(), nullptr);

    page.tabWidget()->setCurrentIndex(1);
    ASSERT_EQ(attendanceMade, 1);
    QWidget *attendance = page.attendancePage();
    EXPECT_TRUE(page.findChild<QWidget *>("tab_attendanceManagement")->isAncestorOf(attendance));
    page.tabWidget()->setCurrentIndex(0);
    page.tabWidget()->setCurrentIndex(1);
    page.quickOpenPage();
    EXPECT_EQ(attendanceMade, 1) << "never made twice";
    EXPECT_EQ(page.attendancePage(), attendance);
    EXPECT_EQ(personnel, 1);
    page.saveAttendanceConfig();
    page.selectAttendanceDevice(&device);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(selected, &device);
}

TEST_F(FaceConfigPageTest, WithoutAttendanceThePageHasOneTabAndQuickOpenStillMakesIt)
{
    settings.noAttendanceTabFlag = true;
    YdFaceConfig page;
    settings.noAttendanceTabFlag = false;
    EXPECT_EQ(page.tabWidget()->count(), 1);
    page.quickOpenPage();
    ASSERT_NE(page.attendancePage(), nullptr);
    EXPECT_FALSE(page.attendancePage()->isVisibleTo(&page));
    EXPECT_EQ(page.tabWidget()->currentIndex(), 0);
}

TEST_F(FaceConfigPageTest, TheBackgroundFollowsTheFirstCustomerLook)
{
    struct Case {
        bool Model_Settings::*flag;
        QColor colour;
    };
    const Case cases[] = {{&Model_Settings::amberLook, QColor(119, 119, 119)},
                          {&Model_Settings::redLook, QColor(185, 185, 185)},
                          {&Model_Settings::greyLook, QColor(73, 73, 73)},
                          {&Model_Settings::graphiteLook, QColor(83, 83, 83)},
                          {nullptr, QColor(245, 247, 248)}};
    for (const Case &c : cases) {
        if (c.flag)
            settings.*(c.flag) = true;
        // A later flag set as well does not change the first one's colour.
        settings.graphiteLook = settings.graphiteLook || c.flag != nullptr;
        YdFaceConfig page;
        EXPECT_EQ(page.palette().color(QPalette::Inactive, QPalette::Window), c.colour);
        settings.amberLook = settings.redLook = settings.greyLook = settings.graphiteLook = false;
    }
}

// ---- deletion on devices ----------------------------------------------------------

// A simulated recorder with its own face database file.
struct Recorder {
    yd::test::DevSimProcess sim;
    std::unique_ptr<DeviceIteminfo> device;
    QString db;

    QString sql(const QString &statement)
    {
        QProcess p;
        p.start("sqlite3", {db, statement});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
};

class FaceDeletionTest : public DeviceApiTest {
protected:
    void SetUp() override
    {
        DeviceApiTest::SetUp();
        loadTexts();
        ASSERT_TRUE(dir.isValid());
        saved = FaceConfigHooks::get();
        FaceConfigHooks::get().applyToDeviceModel = [this] { return &choice; };
        FaceConfigHooks::get().showBusy = [this](QWidget *, int s) { busy << s; };
        FaceConfigHooks::get().hideBusy = [this] { busy << 0; };
        savedSource = YdApplyToDeviceModel::deviceSource();
        YdApplyToDeviceModel::deviceSource() = [this] {
            QList<DeviceIteminfo *> out;
            for (auto &r : recorders)
                out << r->device.get();
            return out;
        };
    }
    void TearDown() override
    {
        YdApplyToDeviceModel::deviceSource() = savedSource;
        FaceConfigHooks::get() = saved;
        for (auto &r : recorders)
            delete r->device->m_faceOperate;
        recorders.clear();
        DeviceApiTest::TearDown();
    }
    // A logged-in recorder whose database holds `persons` (id, name, ID code).
    Recorder *addRecorder(const QString &name, const QList<QJsonObject> &persons)
    {
        recorders.push_back(std::make_unique<Recorder>());
        Recorder *r = recorders.back().get();
        EXPECT_TRUE(r->sim.start({"http_api"})) << r->sim.error().toStdString();
        r->db = dir.filePath(QString("faces%1.db").arg(recorders.size()));
        r->sim.command("http_api", "device", {{"set", QJsonObject{{"ai_face_db", r->db}}}});
        QString script = "CREATE TABLE persons (Id INTEGER PRIMARY KEY AUTOINCREMENT, GrpId INTEGER NOT NULL, "
                         "Chn INTEGER, Name TEXT, Age INTEGER, Sex INTEGER, Nation TEXT, Phone TEXT, Country TEXT, "
                         "NativePlace TEXT, IdCode TEXT, Job TEXT, Domicile TEXT, Remark TEXT, Email TEXT, "
                         "Image1 TEXT, Feature TEXT, FtVersion TEXT); CREATE TABLE extra_faces (Id INTEGER PRIMARY "
                         "KEY AUTOINCREMENT, FaceId INTEGER NOT NULL, Image1 TEXT NOT NULL);";
        for (const QJsonObject &p : persons) {
            script += QString("INSERT INTO persons (Id, GrpId, Name, IdCode) VALUES (%1, 5, '%2', '%3');")
                          .arg(p.value("Id").toInt())
                          .arg(p.value("Name").toString(), p.value("IdCode").toString());
            script += QString("INSERT INTO extra_faces (FaceId, Image1) VALUES (%1, 'AAAA');").arg(p.value("Id").toInt());
        }
        r->sql(script);
        r->device = std::make_unique<DeviceIteminfo>(true);
        DeviceIteminfo *d = r->device.get();
        wire(d);
        d->m_id = 100 + qint64(recorders.size());
        d->m_name = name;
        d->m_webPort = r->sim.port("http_api");
        d->m_onlineState = 0;
        d->m_loggedIn = true;
        d->m_supportFaceOp = true;
        d->m_faceOperate = FaceOperateObj::createForDevice(d);
        return r;
    }
    static QStringList names(Recorder *r) { return r->sql("SELECT Name FROM persons ORDER BY Id").split('\n', Qt::SkipEmptyParts); }
    QString resultOf(DeviceIteminfo *d)
    {
        for (const YdApplyToDeviceEntry *e : choice.entries())
            if (e->device == d)
                return e->result;
        return "<no row>";
    }
    void chooseAll() { choice.headerViewStateToTable(2); }

    QTemporaryDir dir;
    FaceConfigHooks saved;
    std::function<QList<DeviceIteminfo *>()> savedSource;
    YdApplyToDeviceModel choice;
    std::vector<std::unique_ptr<Recorder>> recorders;
    QList<int> busy;
};

// The faces come from the first recorder's list; the second holds the same
// person under the same id, the third has another person under that id.
TEST_F(FaceDeletionTest, APersonIsDeletedOnTwoRecordersAndNobodyElse)
{
    const QList<QJsonObject> list = people(2);
    Recorder *hall = addRecorder("Hall", list);
    Recorder *gate = addRecorder("Gate", {list[0], people(3)[2]});
    QJsonObject stranger{{"Id", 1}, {"Name", "Somebody else"}, {"IdCode", "X9"}};
    Recorder *dock = addRecorder("Dock", {stranger});

    YdFaceConfigDeviceDialog dialog(nullptr, hall->device.get());
    dialog.setFaceList({list[0]});
    EXPECT_EQ(choice.getSelectedList().size(), 1) << "the list's own device is chosen first";
    EXPECT_EQ(dialog.headerCheckBox()->checkState(), Qt::PartiallyChecked);
    dialog.resize(820, 260);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.headerCheckBox(), Qt::LeftButton);
    EXPECT_EQ(choice.getSelectedList().size(), 3) << "some becomes all";
    EXPECT_EQ(dialog.headerCheckBox()->checkState(), Qt::Checked);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(busy, QList<int>{35});
    EXPECT_EQ(resultOf(gate->device.get()), languageText(1696));
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog.pendingDevices().isEmpty(); }, 15000));
    EXPECT_EQ(busy, (QList<int>{35, 0})) << "hidden once, after the last answer";

    EXPECT_EQ(names(hall), QStringList{"Person 2"});
    EXPECT_EQ(names(gate), QStringList{"Person 3"});
    EXPECT_EQ(names(dock), QStringList{"Somebody else"}) << "an id is a device's own";
    EXPECT_EQ(hall->sql("SELECT COUNT(*) FROM extra_faces"), "1") << "the person's extra faces went too";
    EXPECT_EQ(gate->sql("SELECT COUNT(*) FROM extra_faces WHERE FaceId = 1"), "0");
    EXPECT_EQ(resultOf(hall->device.get()), languageText(1307));
    EXPECT_EQ(resultOf(gate->device.get()), languageText(1307));
    EXPECT_EQ(resultOf(dock->device.get()), languageText(3450));
    dialog.view()->viewport()->repaint();
    EXPECT_TRUE(dialog.grab().save(screenshotDir() + "/faceconfig_delete_on_devices.png"));
}

// Each failure of a device leaves a row state that says what happened, and
// the others go on.
TEST_F(FaceDeletionTest, FailuresShowInTheirOwnRows)
{
    const QList<QJsonObject> list = people(1);
    Recorder *ok = addRecorder("Ok", list);
    Recorder *refused = addRecorder("Refused", list);
    Recorder *broken = addRecorder("Broken", list);
    Recorder *partial = addRecorder("Partial", list);
    Recorder *failing = addRecorder("Failing", list);
    Recorder *turnedDown = addRecorder("Turned down", list);
    refused->sim.command("http_api", "mode",
                         {{"path", "/API/AI/Faces/Remove"}, {"mode", "reply"},
                          {"body", QJsonObject{{"result", "success"},
                                               {"data", QJsonObject{{"MsgId", "FaceConfigDeviceDialog_Config_ZEZ"},
                                                                    {"Result", QJsonArray{3}}}}}}});
    turnedDown->sim.command("http_api", "device",
                            {{"set", QJsonObject{{"ai_result", QJsonObject{{"/API/AI/Faces/Remove", 3}}}}}});
    broken->sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/GetById"}, {"mode", "nonjson"}});
    partial->sim.command("http_api", "mode",
                         {{"path", "/API/AI/Faces/Remove"}, {"mode", "reply"},
                          {"body", QJsonObject{{"result", "success"},
                                               {"data", QJsonObject{{"MsgId", "FaceConfigDeviceDialog_Config_ZEZ"},
                                                                    {"Result", QJsonArray{0, -12}}}}}}});
    failing->sim.command("http_api", "device",
                         {{"set", QJsonObject{{"ai_result", QJsonObject{{"/API/AI/AddedFaces/GetById", 5}}}}}});
    // Refused answers its own ids; the list is Ok's.
    YdFaceConfigDeviceDialog dialog(nullptr, ok->device.get());
    dialog.setFaceList(list);
    chooseAll();
    dialog.OnBtnOkClick();
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog.pendingDevices().isEmpty(); }, 15000));
    EXPECT_EQ(resultOf(ok->device.get()), languageText(1307));
    EXPECT_EQ(resultOf(refused->device.get()), languageText(1306));
    EXPECT_EQ(resultOf(turnedDown->device.get()), languageText(3448));
    EXPECT_EQ(resultOf(broken->device.get()), languageText(3448));
    EXPECT_EQ(resultOf(partial->device.get()), languageText(3449));
    EXPECT_EQ(resultOf(failing->device.get()), languageText(3448)) << "a refused check is a failed request";
    EXPECT_EQ(names(refused), QStringList{"Person 1"});
    EXPECT_EQ(names(broken), QStringList{"Person 1"}) << "nothing deleted without the check";
    EXPECT_EQ(busy.last(), 0);
}

TEST_F(FaceDeletionTest, OnlyChosenOnlineDevicesWithAHubAreAsked)
{
    const QList<QJsonObject> list = people(1);
    Recorder *hall = addRecorder("Hall", list);
    Recorder *offline = addRecorder("Offline", list);
    offline->device->m_loggedIn = false;
    Recorder *noHub = addRecorder("No hub", list);
    YdFaceConfigDeviceDialog dialog(nullptr, nullptr);
    dialog.setFaceList(list);
    // Nothing chosen but an offline row: nothing is sent, no texts.
    choice.setData(choice.index(1, 0), 2, YdApplyToDeviceModel::kChosenRole);
    dialog.OnBtnOkClick();
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_TRUE(resultOf(offline->device.get()).isEmpty());

    chooseAll();
    delete noHub->device->m_faceOperate;
    noHub->device->m_faceOperate = nullptr;
    // The row was built while the hub was there; the dialog finds it gone.
    dialog.OnBtnOkClick();
    EXPECT_EQ(resultOf(offline->device.get()), "Device not supported");
    EXPECT_TRUE(resultOf(noHub->device.get()).isEmpty());
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog.pendingDevices().isEmpty(); }, 15000));
    EXPECT_EQ(resultOf(hall->device.get()), languageText(1307)) << "no list device: every device checks its ids";
    EXPECT_TRUE(names(hall).isEmpty());
    EXPECT_EQ(names(offline), QStringList{"Person 1"});
}

// A reply that this dialog did not ask for changes nothing.
TEST_F(FaceDeletionTest, ARepliesOfOtherDevicesOrDialogsAreIgnored)
{
    const QList<QJsonObject> list = people(1);
    Recorder *hall = addRecorder("Hall", list);
    YdFaceConfigDeviceDialog dialog(nullptr, hall->device.get());
    dialog.setFaceList(list);
    const QJsonObject reply{{"data", QJsonObject{{"MsgId", "FaceConfigDeviceDialog_Config_ZEZ"},
                                                 {"Result", QJsonArray{0}}}}};
    dialog.OnFaceConfigFaceReq(reply, hall->device.get());
    EXPECT_TRUE(resultOf(hall->device.get()).isEmpty());
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_EQ(names(hall), QStringList{"Person 1"});
}

} // namespace
