// The face configuration page: its tabs and the pages they get, the face
// list's check boxes and row buttons, and the deletion of faces on several
// recorders against simulated recorders that keep their faces in SQLite.

#include "database.h"
#include "deviceapi_test_support.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "facepage_support.h"
#include "language_text.h"
#include "model_settings.h"
#include "test_support.h"
#include "ydapplytodevicemodel.h"
#include "ydfaceconfig.h"
#include "ydfaceconfigdatebasemodel.h"
#include "ydfaceconfigdevicedialog.h"
#include "ydfaceconfigmodel.h"
#include "ydfacelistpage.h"
#include "yddev.h"
#include "ydpbdownloadfilemodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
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

using facepagetest::loadTexts;
using facepagetest::screenshotDir;

// Ids start at 1 while list positions start at 0, so people(3)[2] is Person 3 with Id 3 and IdCode
// ID3. Tests use this to name the database row that belongs to a table row. With n = 0 the list is
// empty.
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
    // Writes the check box state the way a view would, through setData on column 0 with the
    // model's own role, and hands back whether the model took it.
    bool check(int row, int value) { return model.setData(model.index(row, 0), value, YdFaceConfigModel::kCheckRole); }
    YdFaceConfigModel model;
    // The tester must be declared after the model: members are built in this order and destroyed
    // in reverse, so it never watches a destroyed model. In Fatal mode any breach of the item
    // model contract ends the test program at once, so a wrong signal or index fails even a test
    // that checks neither.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FaceListModelTest, RowsShowTheRecordsInTheirOrder)
{
    QList<QJsonObject> rows = people(2);
    // Row 1 now lacks a key that row 0 has, which is what tests a record without a phone: its cell
    // must read as an empty text while the same column still shows 555-1 in row 0.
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
    // The header texts by column, 0 to 4. The loop first asks that each text is not empty, because
    // two missing texts would compare as equal and hide a text table that was not loaded.
    const int texts[] = {106, 717, 947, 946, 760};
    for (int c = 0; c < 5; ++c) {
        EXPECT_FALSE(languageText(texts[c]).isEmpty());
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), languageText(texts[c]));
        // 132 is Qt::AlignHCenter (4) plus Qt::AlignVCenter (128), that is Qt::AlignCenter.
        EXPECT_EQ(model.index(0, c).data(Qt::TextAlignmentRole).toInt(), 132);
        // Asked with the vertical orientation on purpose: the alignment must come back whatever
        // the orientation, unlike the header texts above, which are asked for the horizontal
        // header.
        EXPECT_EQ(model.headerData(c, Qt::Vertical, Qt::TextAlignmentRole).toInt(), 132);
        EXPECT_FALSE(model.flags(model.index(0, c)) & Qt::ItemIsEditable);
    }
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.record(1).value("IdCode").toString(), "ID2");
    // Two rows are loaded, so row 2 is one past the end. It must read as an empty object, because
    // checked row numbers can outlive the rows they were set on.
    EXPECT_TRUE(model.record(2).isEmpty());
}

// The header gets 0, 1 or 2 for no, some or all rows checked, which are the values of
// Qt::CheckState. The model sends it after each accepted write to a check box.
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
    // With three rows: checking 2 and 0 gives some (1), checking 1 makes it all (2), unchecking 0
    // goes back to some. The step with value 1 unchecks row 2 just as 0 would; the last step
    // proves it, since unchecking row 1 then leaves nothing and the header gets 0. Were 1 taken as
    // checked, row 2 would still count and the header would get 1.
    const Step steps[] = {{2, 2, 1}, {0, 2, 1}, {1, 2, 2}, {0, 0, 1}, {2, 1, 1}, {1, 0, 0}};
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "row " << s.row << " value " << s.value);
        ASSERT_TRUE(check(s.row, s.value));
        // takeLast removes the emission it reads, so the same signal is not counted again for the
        // following step. A step that emits nothing therefore cannot pass on its predecessor's
        // signal.
        EXPECT_EQ(header.takeLast().first().toInt(), s.header);
        EXPECT_EQ(changed.takeLast().first().toModelIndex(), model.index(s.row, 0));
    }
    // The steps above end with nothing checked, so these two writes alone make up the list
    // compared next. Row 2 goes first so that the order of checking differs from the row order.
    check(2, 2);
    check(0, 2);
    EXPECT_EQ(model.checkedRows(), (QList<int>{2, 0})) << "in the order they were checked";
    EXPECT_TRUE(model.index(2, 0).data(YdFaceConfigModel::kCheckRole).toBool());
    EXPECT_FALSE(model.index(1, 0).data(YdFaceConfigModel::kCheckRole).toBool());
    // Row 2 is checked at this point, yet the role has no value outside column 0.
    EXPECT_FALSE(model.index(2, 1).data(YdFaceConfigModel::kCheckRole).isValid());

    // The two checks above left emissions in both spies. They are dropped so that the empty spies
    // at the end speak for the two refused writes alone: one with a foreign role, one with an
    // invalid index.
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
    // This is the way back from the header to the rows. It must not emit checkStateToHeaderView,
    // or header and model would keep answering each other.
    model.headerViewStateToTable(2);
    EXPECT_EQ(model.checkedRows(), (QList<int>{0, 1, 2}));
    model.headerViewStateToTable(1);
    EXPECT_TRUE(model.checkedRows().isEmpty()) << "some reads as none";
    EXPECT_TRUE(header.isEmpty()) << "the header is not told what it said";

    model.headerViewStateToTable(2);
    // Checks are kept as row numbers, not as records. After three checked rows shrink to one, the
    // numbers 1 and 2 point past the list until clearCheckedRows is called, so code that walks
    // checkedRows must cope with rows that have no record.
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
    // Without mouse tracking a widget gets move events only while a button is held down; with it
    // the delegate also hears of the pointer passing over a cell.
    view.setMouseTracking(true);
    view.resize(640, 200);
    view.setColumnWidth(4, 120);
    view.show();
    // The cell rectangles and the mouse events below depend on a view that has been laid out and
    // shown, so the test goes no further without an exposed window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy edit(delegate, &YdFaceConfigDelegate::EditInfo);
    QSignalSpy del(delegate, &YdFaceConfigDelegate::DelInfo);

    // The button geometry is taken from the delegate's own buttonRect instead of fixed
    // coordinates, so the clicks follow the layout. Row 1 is used because a signal carrying 0 by
    // mistake would go unnoticed on row 0.
    const QRect cell = view.visualRect(model.index(1, 4));
    const QRect editRect = YdFaceConfigDelegate::buttonRect(cell, YdFaceConfigDelegate::EditButton);
    const QRect delRect = YdFaceConfigDelegate::buttonRect(cell, YdFaceConfigDelegate::DeleteButton);
    EXPECT_EQ(editRect.width(), 25);
    EXPECT_EQ(delRect.left() - editRect.left(), 30);
    // The pair takes 55 pixels: 30 from one left edge to the next plus the 25 of the second
    // button, with a gap of 5 between them. It is centred in the cell, so a width of 120 starts
    // the edit button at (120 - 55) / 2 = 32, rounded down.
    EXPECT_EQ(editRect.left() - cell.left(), (cell.width() - 55) / 2);

    // Press and release are sent apart because the pressed state can be looked at only between
    // them; the signal is counted after the release.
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
    // One pixel inside the cell's corner lies well to the left of the edit button. The sum stays
    // at the two signals already counted, one of each kind.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(1, 1));
    EXPECT_EQ(edit.size() + del.size(), 2) << "beside the buttons nothing";

    QStyleOptionViewItem opt;
    // checkBoxRect works from the rectangle of a style option, so the option gets the cell of
    // column 0 and nothing else has to be filled in.
    opt.rect = view.visualRect(model.index(0, 0));
    const QPoint box = checkBoxRect(opt).center();
    // A press alone toggles the box, with no release sent. The second press on the same point
    // takes the check away again.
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
        // The hooks are one object for the whole program. The copy is taken before any hook is
        // replaced, and TearDown must put it back because the lambdas below capture this fixture,
        // which is gone after the test.
        saved = FaceConfigHooks::get();
        FaceConfigHooks &h = FaceConfigHooks::get();
        // Counts its calls, so a second page would show in attendanceMade, and gives the widget to
        // the parent it is handed, which then destroys it.
        h.makeAttendancePage = [this](QWidget *parent) {
            ++attendanceMade;
            auto *w = new QWidget(parent);
            w->setObjectName("attendance");
            return w;
        };
        h.saveAttendanceSettings = [this](QWidget *) { ++saves; };
        h.showPersonnelPage = [this](QWidget *) { ++personnel; };
        h.selectPersonnelDevice = [this](QWidget *, DeviceIteminfo *d) { selected = d; };
        // Model_Settings is a single shared instance that outlives the tests, so the flag is set
        // here instead of relying on what an earlier test left.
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

    // Saving and selecting are called before the second tab was ever opened. Neither may reach its
    // hook, and neither may create the page as a side effect; the null attendancePage() at the end
    // of this block shows that.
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
    // Three more occasions to make the page: leaving the tab and coming back, and quickOpenPage.
    // All must find the page that exists. quickOpenPage also leads to the personnel hook, which
    // has run once when these steps are over.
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
    // The flag is put back as soon as the page is built, before any assertion can leave the test
    // early. The single tab counted next shows that the page read the flag while it was
    // constructed.
    settings.noAttendanceTabFlag = false;
    EXPECT_EQ(page.tabWidget()->count(), 1);
    page.quickOpenPage();
    ASSERT_NE(page.attendancePage(), nullptr);
    // The page exists so that the personnel view can be reached, but it has no tab to sit in, so
    // it stays hidden and the current tab does not move.
    EXPECT_FALSE(page.attendancePage()->isVisibleTo(&page));
    EXPECT_EQ(page.tabWidget()->currentIndex(), 0);
}

TEST_F(FaceConfigPageTest, TheBackgroundFollowsTheFirstCustomerLook)
{
    struct Case {
        // A pointer to the flag that the case turns on; null stands for no look at all, which
        // gives the default colour.
        bool Model_Settings::*flag;
        QColor colour;
    };
    const Case cases[] = {{&Model_Settings::amberLook, QColor(119, 119, 119)},
                          {&Model_Settings::redLook, QColor(185, 185, 185)},
                          {&Model_Settings::greyLook, QColor(73, 73, 73)},
                          {&Model_Settings::graphiteLook, QColor(83, 83, 83)},
                          {nullptr, QColor(245, 247, 248)}};
    // The cases follow the order in which the looks win. For the first three, graphiteLook is set
    // as well, so amber with graphite must still give 119. In the graphite case the extra
    // assignment changes nothing, and in the null case it leaves the flag off.
    for (const Case &c : cases) {
        if (c.flag)
            settings.*(c.flag) = true;
        // A later flag set as well does not change the first one's colour.
        settings.graphiteLook = settings.graphiteLook || c.flag != nullptr;
        YdFaceConfig page;
        EXPECT_EQ(page.palette().color(QPalette::Inactive, QPalette::Window), c.colour);
        // The settings outlive the loop pass; a flag left on would win over the looks of the
        // following cases.
        settings.amberLook = settings.redLook = settings.greyLook = settings.graphiteLook = false;
    }
}

// ---- deletion on devices ----------------------------------------------------------

// A simulated recorder with its own face database file.
struct Recorder {
    // Members are destroyed in reverse order, so the device goes before the simulator process it
    // talks to.
    yd::test::DevSimProcess sim;
    std::unique_ptr<DeviceIteminfo> device;
    QString db;

    // Runs the sqlite3 program on the database file itself, so a test sees what the recorder has
    // really stored and not what an answer claimed. The output is trimmed so that a single value
    // compares directly, such as "1" for a count. A statement that returns no rows gives an empty
    // text.
    QString sql(const QString &statement)
    {
        QProcess p;
        p.start("sqlite3", yd::test::sqliteArgs(db, statement));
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
        // The dialog and the test share this one model: the dialog takes the chosen devices from
        // it and writes the row results into it, and resultOf and chooseAll work on the same rows.
        FaceConfigHooks::get().applyToDeviceModel = [this] { return &choice; };
        // One list records both hooks: the number of seconds when the busy display is shown, and 0
        // when it is hidden. A run that shows and hides it once therefore reads 35, 0.
        FaceConfigHooks::get().showBusy = [this](QWidget *, int s) { busy << s; };
        FaceConfigHooks::get().hideBusy = [this] { busy << 0; };
        // The operator of these cases may configure AI (imports write libraries).
        FaceConfigHooks::get().canConfigureAI = [] { return true; };
        savedSource = YdApplyToDeviceModel::deviceSource();
        savedDbSource = YdFaceConfigDateBaseModel::deviceSource();
        // Both models get the same source. It builds its list when it is called, so recorders
        // added later in a test appear at the next refresh, in the order they were added and
        // followed by the extra devices. The row numbers used in the tests rest on that order.
        YdApplyToDeviceModel::deviceSource() = YdFaceConfigDateBaseModel::deviceSource() = [this] {
            QList<DeviceIteminfo *> out;
            for (auto &r : recorders)
                out << r->device.get();
            return out + extra;
        };
        FaceConfigHooks::get().message = [this](const QString &text, bool success, int kind) {
            toasts << Toast{text, success, kind};
        };
    }
    void TearDown() override
    {
        // The sources and hooks capture this fixture and hand out raw device pointers, so they are
        // put back before the recorders go.
        YdApplyToDeviceModel::deviceSource() = savedSource;
        YdFaceConfigDateBaseModel::deviceSource() = savedDbSource;
        FaceConfigHooks::get() = saved;
        for (auto &r : recorders)
            delete r->device->m_faceOperate;
        recorders.clear();
        DeviceApiTest::TearDown();
    }
    // A logged-in recorder whose database holds `persons` (id, name, ID code).
    Recorder *addRecorder(const QString &name, const QList<QJsonObject> &persons)
    {
        // The vector holds pointers, so the Recorder returned here stays where it is when further
        // recorders make the vector grow.
        recorders.push_back(std::make_unique<Recorder>());
        Recorder *r = recorders.back().get();
        // EXPECT and not ASSERT, because the fatal GoogleTest macros return without a value and so
        // fit only functions returning void.
        EXPECT_TRUE(r->sim.start({"http_api"})) << r->sim.error().toStdString();
        // The new recorder is already counted in size(), so the first file is faces1.db. Each
        // recorder has a file of its own within the temporary folder.
        r->db = dir.filePath(QString("faces%1.db").arg(recorders.size()));
        r->sim.command("http_api", "device", {{"set", QJsonObject{{"ai_face_db", r->db}}}});
        QString script = "CREATE TABLE persons (Id INTEGER PRIMARY KEY AUTOINCREMENT, GrpId INTEGER NOT NULL, "
                         "Chn INTEGER, Name TEXT, Age INTEGER, Sex INTEGER, Nation TEXT, Phone TEXT, Country TEXT, "
                         "NativePlace TEXT, IdCode TEXT, Job TEXT, Domicile TEXT, Remark TEXT, Email TEXT, "
                         "Image1 TEXT, Feature TEXT, FtVersion TEXT); CREATE TABLE extra_faces (Id INTEGER PRIMARY "
                         "KEY AUTOINCREMENT, FaceId INTEGER NOT NULL, Image1 TEXT NOT NULL);";
        // Each person also gets one row in extra_faces. That row lets a test see whether a
        // deletion removes what hangs on the person and leaves the rows of others alone.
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
        // The first recorder gets id 101, the second 102, so the ids differ within a test.
        d->m_id = 100 + qint64(recorders.size());
        d->m_name = name;
        d->m_webPort = r->sim.port("http_api");
        // From here the device counts as online and able to handle faces. Tests then change one
        // field to get one obstacle: m_loggedIn for the deletion dialog, m_connStatus for the
        // database list, m_supportFaceOp to drop out of the list, m_portType for the SDK road.
        d->m_onlineState = 0;
        d->m_loggedIn = true;
        d->m_supportFaceOp = true;
        d->m_connStatus = 1;
        d->m_faceOperate = FaceOperateObj::createForDevice(d);
        return r;
    }
    // Skipping empty parts matters for an emptied table: its output is an empty text, which would
    // otherwise split into a list holding one empty name.
    static QStringList names(Recorder *r) { return r->sql("SELECT Name FROM persons ORDER BY Id").split('\n', Qt::SkipEmptyParts); }
    QString resultOf(DeviceIteminfo *d)
    {
        // Rows are found by device and not by position. The closing text differs from an empty
        // result, so a device missing from the model cannot pass for a row without a message.
        for (const YdApplyToDeviceEntry *e : choice.entries())
            if (e->device == d)
                return e->result;
        return "<no row>";
    }
    // Does what a click on the header does when it goes to the checked state.
    void chooseAll() { choice.headerViewStateToTable(2); }

    QTemporaryDir dir;
    FaceConfigHooks saved;
    std::function<QList<DeviceIteminfo *>()> savedSource;
    std::function<QList<DeviceIteminfo *>()> savedDbSource;
    struct Toast {
        QString text;
        bool success;
        int kind;
    };
    QList<Toast> toasts;
    // Searches all toasts collected so far and ignores their kind. A test that runs a second
    // transfer has to clear the list first, or an earlier message would answer for the later one.
    bool toasted(int text, bool success) const
    {
        for (const Toast &t : toasts)
            if (t.text == languageText(text) && t.success == success)
                return true;
        return false;
    }
    YdApplyToDeviceModel choice;
    std::vector<std::unique_ptr<Recorder>> recorders;
    QList<DeviceIteminfo *> extra; // devices of the program besides the recorders
    QList<int> busy;
};

// The faces come from the first recorder's list; the second holds the same
// person under the same id, the third has another person under that id.
TEST_F(FaceDeletionTest, APersonIsDeletedOnTwoRecordersAndNobodyElse)
{
    const QList<QJsonObject> list = people(2);
    // All three recorders have a person with id 1. On Hall and Gate it is Person 1 with ID1, on
    // Dock it is somebody else with X9, so deleting by id alone would remove the wrong person
    // there.
    Recorder *hall = addRecorder("Hall", list);
    Recorder *gate = addRecorder("Gate", {list[0], people(3)[2]});
    QJsonObject stranger{{"Id", 1}, {"Name", "Somebody else"}, {"IdCode", "X9"}};
    Recorder *dock = addRecorder("Dock", {stranger});

    YdFaceConfigDeviceDialog dialog(nullptr, hall->device.get());
    dialog.setFaceList({list[0]});
    EXPECT_EQ(choice.getSelectedList().size(), 1) << "the list's own device is chosen first";
    // One of three rows is chosen, hence the partial state. The click below has to take it to all
    // three and not to none.
    EXPECT_EQ(dialog.headerCheckBox()->checkState(), Qt::PartiallyChecked);
    dialog.resize(820, 260);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.headerCheckBox(), Qt::LeftButton);
    EXPECT_EQ(choice.getSelectedList().size(), 3) << "some becomes all";
    EXPECT_EQ(dialog.headerCheckBox()->checkState(), Qt::Checked);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    // Looked at right after the click, before the test waits for answers: the busy display has
    // been shown and not yet hidden, and Gate's row already has a text that the final result
    // replaces.
    EXPECT_EQ(busy, QList<int>{35});
    EXPECT_EQ(resultOf(gate->device.get()), languageText(1696));
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog.pendingDevices().isEmpty(); }, 15000));
    EXPECT_EQ(busy, (QList<int>{35, 0})) << "hidden once, after the last answer";

    EXPECT_EQ(names(hall), QStringList{"Person 2"});
    EXPECT_EQ(names(gate), QStringList{"Person 3"});
    EXPECT_EQ(names(dock), QStringList{"Somebody else"}) << "an id is a device's own";
    // Hall began with two persons and one extra face each; removing Person 1 leaves the single row
    // of Person 2.
    EXPECT_EQ(hall->sql("SELECT COUNT(*) FROM extra_faces"), "1") << "the person's extra faces went too";
    EXPECT_EQ(gate->sql("SELECT COUNT(*) FROM extra_faces WHERE FaceId = 1"), "0");
    EXPECT_EQ(resultOf(hall->device.get()), languageText(1307));
    EXPECT_EQ(resultOf(gate->device.get()), languageText(1307));
    // Dock had the id but not the person, so its row gets a text of its own and not the success
    // text of the other two.
    EXPECT_EQ(resultOf(dock->device.get()), languageText(3450));
    dialog.view()->viewport()->repaint();
    EXPECT_TRUE(dialog.grab().save(screenshotDir() + "/faceconfig_delete_on_devices.png"));
}

// Each failure of a device leaves a row state that says what happened, and
// the others go on.
TEST_F(FaceDeletionTest, FailuresShowInTheirOwnRows)
{
    // All six recorders hold the same person, so the differences between the rows come from the
    // answers set up below and not from the data.
    const QList<QJsonObject> list = people(1);
    Recorder *ok = addRecorder("Ok", list);
    Recorder *refused = addRecorder("Refused", list);
    Recorder *broken = addRecorder("Broken", list);
    Recorder *partial = addRecorder("Partial", list);
    Recorder *failing = addRecorder("Failing", list);
    Recorder *turnedDown = addRecorder("Turned down", list);
    // The forced answer must carry the dialog's MsgId to be taken as its own. Among the result
    // lists in these tests, one without any 0 gives text 1306, 0 beside another value gives 3449,
    // and nothing but zeros gives the success text 1307.
    refused->sim.command("http_api", "mode",
                         {{"path", "/API/AI/Faces/Remove"}, {"mode", "reply"},
                          {"body", QJsonObject{{"result", "success"},
                                               {"data", QJsonObject{{"MsgId", "FaceConfigDeviceDialog_Config_ZEZ"},
                                                                    {"Result", QJsonArray{3}}}}}}});
    turnedDown->sim.command("http_api", "device",
                            {{"set", QJsonObject{{"ai_result", QJsonObject{{"/API/AI/Faces/Remove", 3}}}}}});
    // The check of the ids, which comes before the deletion on devices other than the list's own,
    // is made to fail in two ways: here with an answer that is not JSON, further down with an
    // error result. Both end in the same row text, and no deletion may follow.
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
    // The failures count as answers too; were one of them left pending, the busy display would not
    // be hidden.
    EXPECT_EQ(busy.last(), 0);
}

TEST_F(FaceDeletionTest, OnlyChosenOnlineDevicesWithAHubAreAsked)
{
    const QList<QJsonObject> list = people(1);
    Recorder *hall = addRecorder("Hall", list);
    Recorder *offline = addRecorder("Offline", list);
    offline->device->m_loggedIn = false;
    Recorder *noHub = addRecorder("No hub", list);
    // Without a list device no recorder is known to own the ids, so Hall is also asked to check
    // them before it deletes.
    YdFaceConfigDeviceDialog dialog(nullptr, nullptr);
    dialog.setFaceList(list);
    // Nothing chosen but an offline row: nothing is sent, no texts.
    choice.setData(choice.index(1, 0), 2, YdApplyToDeviceModel::kChosenRole);
    // The only chosen row cannot be asked. The dialog then does nothing at all: no busy display,
    // and no text even in that row. In the second round the same row does get a text, because Hall
    // can be asked.
    dialog.OnBtnOkClick();
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_TRUE(resultOf(offline->device.get()).isEmpty());

    chooseAll();
    delete noHub->device->m_faceOperate;
    // Null is what the dialog has to notice, and it also keeps TearDown from deleting the hub a
    // second time.
    noHub->device->m_faceOperate = nullptr;
    // The row was built while the hub was there; the dialog finds it gone.
    dialog.OnBtnOkClick();
    EXPECT_EQ(resultOf(offline->device.get()), "Device not supported");
    EXPECT_TRUE(resultOf(noHub->device.get()).isEmpty());
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog.pendingDevices().isEmpty(); }, 15000));
    EXPECT_EQ(resultOf(hall->device.get()), languageText(1307)) << "no list device: every device checks its ids";
    EXPECT_TRUE(names(hall).isEmpty());
    // The offline recorder was chosen in both rounds, and its database is untouched.
    EXPECT_EQ(names(offline), QStringList{"Person 1"});
}

// A device whose request cannot be handed to its transport (here reachable
// only through an SDK session it does not have) says so in its row at once
// instead of showing the deletion running; nothing waits for it.
TEST_F(FaceDeletionTest, ARequestThatCannotBeSentSaysSoInItsRow)
{
    const QList<QJsonObject> list = people(1);
    struct Case {
        const char *name;
        bool listDevice; // the deletion itself, or the check of the ids first
    };
    for (const Case &c : {Case{"the list's device", true}, Case{"another device", false}}) {
        SCOPED_TRACE(c.name);
        // Each pass begins with a new simulator and database, and with an empty busy list, so a
        // leftover from the first case cannot affect the second.
        recorders.clear();
        busy.clear();
        Recorder *hall = addRecorder("Hall", list);
        hall->device->m_portType = 2;
        // With Hall as the list's device the first request is the deletion; with null it is the
        // check of the ids. Both have to handle a send that fails at once in the same way.
        YdFaceConfigDeviceDialog dialog(nullptr, c.listDevice ? hall->device.get() : nullptr);
        dialog.setFaceList(list);
        chooseAll();
        dialog.OnBtnOkClick();
        // Checked without waiting, because the failure is known when OnBtnOkClick returns. A
        // device left pending here would keep the dialog waiting for an answer that cannot come.
        EXPECT_TRUE(dialog.pendingDevices().isEmpty());
        EXPECT_TRUE(busy.isEmpty());
        EXPECT_EQ(resultOf(hall->device.get()), languageText(3448));
        EXPECT_EQ(names(hall), QStringList{"Person 1"});
    }
}

// A reply that this dialog did not ask for changes nothing.
TEST_F(FaceDeletionTest, ARepliesOfOtherDevicesOrDialogsAreIgnored)
{
    const QList<QJsonObject> list = people(1);
    Recorder *hall = addRecorder("Hall", list);
    YdFaceConfigDeviceDialog dialog(nullptr, hall->device.get());
    dialog.setFaceList(list);
    // The reply has the right MsgId and a success result and comes from a device in the list, but
    // OK was never pressed. The dialog must therefore go by the devices it is waiting for, not by
    // the MsgId alone.
    const QJsonObject reply{{"data", QJsonObject{{"MsgId", "FaceConfigDeviceDialog_Config_ZEZ"},
                                                 {"Result", QJsonArray{0}}}}};
    dialog.OnFaceConfigFaceReq(reply, hall->device.get());
    EXPECT_TRUE(resultOf(hall->device.get()).isEmpty());
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_EQ(names(hall), QStringList{"Person 1"});
}

// ---- database backup and import --------------------------------------------------

QString md5sum(const QString &path)
{
    QProcess p;
    p.start("md5sum", {path});
    p.waitForFinished(10000);
    // The program prints the sum, then the file name; the first field is kept and put in upper
    // case, so sums of two files compare as plain text.
    return QString::fromLatin1(p.readAllStandardOutput()).section(' ', 0, 0).toUpper();
}

class FaceDatabaseTest : public FaceDeletionTest {
protected:
    // The maintenance requests a recorder got: (OpType, Pos, Size).
    static QList<QList<qint64>> maintenance(Recorder *r)
    {
        return facepagetest::maintenanceRequests(r->sim.command("http_api", "requests"));
    }
    static bool settled(const DataBase *w)
    {
        // True as soon as the worker is not running, whether it succeeded, failed or never
        // started. Callers therefore look at m_status or the row text afterwards.
        return yd::test::waitUntil([&] { return w->m_status != DataBase::Running; }, 20000);
    }
    // Makes the recorder's file larger than two pieces.
    static void grow(Recorder *r)
    {
        // hex() writes two characters for each byte, so the 300000 random bytes become 600000
        // characters, more than two pieces of 0x40000 (524288 together). Random content also makes
        // the pieces differ, so pieces stored in the wrong order would change the MD5.
        r->sql("INSERT INTO persons (GrpId, Name, Image1) VALUES (5, 'Big', hex(randomblob(300000)));");
    }
};

TEST_F(FaceDatabaseTest, ABackupIsTheDevicesFileByteForByte)
{
    Recorder *hall = addRecorder("Hall", people(2));
    grow(hall);
    YdFaceConfigDateBaseModel model(0);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.updateDeviceList();
    ASSERT_EQ(model.rowCount(), 1);
    // 0 selects the backup; the workers stand on import until told otherwise.
    model.m_operateType = 0;
    model.setData(model.index(0, 0), 2, Qt::CheckStateRole);
    DataBase *worker = model.workers().first();
    QList<int> percentages;
    // Progress is sampled while the worker runs, since the last refresh comes with the final state
    // and has no percentage.
    QObject::connect(worker, &DataBase::RefreshItem, [&] {
        if (worker->m_status == DataBase::Running)
            percentages << model.index(0, 4).data(YdFaceConfigDateBaseModel::kProgressRole).toInt();
    });
    QTemporaryDir folder;
    model.transDbInfo(folder.path(), "Admin123!");
    ASSERT_TRUE(settled(worker));
    EXPECT_EQ(worker->m_status, DataBase::Succeeded);
    EXPECT_TRUE(worker->m_SelPath.startsWith(folder.path() + "/Hall_")) << worker->m_SelPath.toStdString();
    // The name contains the time of day, and a colon is not allowed in Windows file names, so the
    // time is written with dashes.
    EXPECT_FALSE(QFileInfo(worker->m_SelPath).fileName().contains(':'));
    EXPECT_EQ(md5sum(worker->m_SelPath), md5sum(hall->db));
    const qint64 size = QFileInfo(hall->db).size();
    ASSERT_GT(size, 2 * DataBase::kPieceSize);
    // The start request, then one request for each piece. A file of 620000 bytes would be asked at
    // 0, 262144 and 524288, the last for the remaining 95712 bytes, and would show 0 for the start
    // and then 0, 42 and 84 percent. The last piece must be cut to the file's end.
    QList<QList<qint64>> expected{{0, 0, 0}};
    QList<int> expectedPercent{0}; // the start, then each piece asked
    for (qint64 pos = 0; pos < size; pos += DataBase::kPieceSize) {
        expected << QList<qint64>{1, pos, qMin(DataBase::kPieceSize, size - pos)};
        expectedPercent << int(pos * 100 / size);
    }
    EXPECT_EQ(maintenance(hall), expected);
    EXPECT_EQ(percentages, expectedPercent);
    EXPECT_EQ(model.index(0, 4).data().toString(), languageText(2268));
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last().text, worker->m_SelPath) << "the backup's path as a link";
    EXPECT_EQ(toasts.last().kind, 3);
}

TEST_F(FaceDatabaseTest, AChangedFileImportsBackAndAMismatchIsRefused)
{
    Recorder *hall = addRecorder("Hall", people(1));
    grow(hall);
    QTemporaryDir folder;
    const QString changed = folder.filePath("changed.db");
    ASSERT_TRUE(QFile::copy(hall->db, changed));
    // Used for nothing but its sql() on the copied file; no simulator is started and no device is
    // made.
    Recorder copy{};
    copy.db = changed;
    // The copy now differs from the recorder's own file, so equal sums after the import can come
    // only from a real transfer.
    copy.sql("INSERT INTO persons (GrpId, Name, IdCode) VALUES (5, 'Newcomer', 'N1');");

    YdFaceConfigDateBaseModel model(0);
    model.updateDeviceList();
    DataBase *worker = model.workers().first();
    ASSERT_EQ(worker->m_opType, DataBase::Import);
    worker->m_opType = DataBase::Import;
    worker->OnBtnSelPathClick("Admin123!", changed);
    // Read before the event loop gets a chance to bring an answer: the row shows a progress of 0
    // as soon as the import has started. Once it has finished, the role has no value any more.
    EXPECT_EQ(model.index(0, 4).data(YdFaceConfigDateBaseModel::kProgressRole).toInt(), 0) << "running shows progress";
    ASSERT_TRUE(settled(worker));
    EXPECT_EQ(worker->m_status, DataBase::Succeeded);
    EXPECT_EQ(md5sum(hall->db), md5sum(changed));
    EXPECT_TRUE(names(hall).contains("Newcomer"));
    EXPECT_FALSE(worker->importOpen());
    const QList<QList<qint64>> steps = maintenance(hall);
    // The file is larger than two pieces, so a complete import takes more than a start and a stop.
    // The first request has OpType 2 and the last 4, which closes the import on the device.
    ASSERT_GE(steps.size(), 4);
    EXPECT_EQ(steps.first()[0], 2);
    EXPECT_EQ(steps.last()[0], 4);
    EXPECT_TRUE(toasted(2262, true));
    EXPECT_FALSE(model.index(0, 4).data(YdFaceConfigDateBaseModel::kProgressRole).isValid());

    // A device that refuses a piece: the stop closes the import, and the
    // import is a failure even though the stop itself went through.
    hall->sim.command("http_api", "mode",
                      {{"path", "/API/AI/MaintainDB/Config"}, {"mode", "reply"},
                       {"body", QJsonObject{{"result", "success"},
                                            {"data", QJsonObject{{"MsgId", "DataBase_StartUpload_ZEZ"},
                                                                 {"Result", QJsonArray{-12}}}}}}});
    toasts.clear();
    // The request log of the first import also ends with OpType 4, and its success toast is still
    // there. Without clearing both, the wait below would be over before the second import had sent
    // its stop.
    hall->sim.command("http_api", "clear");
    worker->OnBtnSelPathClick("Admin123!", changed);
    // The stop reply comes in under the forced reply's MsgId: not ours, so the
    // worker waits; answer it as a device would.
    ASSERT_TRUE(yd::test::waitUntil(
        [&] { return !maintenance(hall).isEmpty() && maintenance(hall).last()[0] == 4; }, 15000));
    // The stop itself is answered with 0. The worker has to remember the earlier refusal and still
    // end as failed.
    worker->OnDBOperatRespondProcess(
        QJsonObject{{"data", QJsonObject{{"MsgId", "DataBase_StopImport_ZEZ"}, {"Result", 0}}}}, 0);
    EXPECT_EQ(worker->m_status, DataBase::Failed);
    EXPECT_TRUE(toasted(3494, false)) << "the device refused the file, which is not unreadable";
}

// A device's name is the device's text: in a backup's file name it stays
// inside the chosen folder.
TEST(FaceDatabaseName, TheDeviceNameBecomesASafeBaseName)
{
    const QDateTime at(QDate(2026, 12, 3), QTime(9, 5, 7));
    struct Case {
        const char *name;
        const char *file;
    };
    // Slash, backslash and colon each become an underscore, so "../up" turns into the single name
    // ".._up" and cannot climb out of the folder. A name that is empty or just ".." is replaced by
    // "device". The time is fixed, so the whole path can be compared.
    const Case cases[] = {{"Hall", "/f/Hall_2026-12-03 09-05-07.db"},
                          {"../up", "/f/.._up_2026-12-03 09-05-07.db"},
                          {"a/b\\c:d", "/f/a_b_c_d_2026-12-03 09-05-07.db"},
                          {"..", "/f/device_2026-12-03 09-05-07.db"},
                          {"", "/f/device_2026-12-03 09-05-07.db"}};
    for (const Case &c : cases)
        EXPECT_EQ(DataBase::backupFileName("/f", QString::fromUtf8(c.name), at), QString::fromUtf8(c.file)) << c.name;
}

// A backup never takes the name of a file already in the folder.
TEST(FaceDatabaseName, AnExistingFileIsNeverOverwritten)
{
    QTemporaryDir folder;
    const QString first = folder.filePath("Hall_2026-12-03 09-05-07.db");
    // A name that is not taken comes back unchanged; numbering begins at (2). After the loop both
    // the plain name and (2) exist, so the next free one is (3).
    EXPECT_EQ(DataBase::freeFileName(first), first);
    for (const char *taken : {"Hall_2026-12-03 09-05-07.db", "Hall_2026-12-03 09-05-07(2).db"}) {
        QFile f(folder.filePath(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(DataBase::freeFileName(first), folder.filePath("Hall_2026-12-03 09-05-07(3).db"));
}

// Every way a transfer can end badly gives its row a state that says so.
TEST_F(FaceDatabaseTest, FailuresGiveClearRowStates)
{
    Recorder *ok = addRecorder("Ok", people(1));
    Recorder *wrong = addRecorder("Wrong password", people(1));
    Recorder *broken = addRecorder("Broken", people(1));
    Recorder *refused = addRecorder("Refused", people(1));
    Recorder *offline = addRecorder("Offline", people(1));
    // The five recorders are rows 0 to 4 in this order, and each but the first gets one obstacle.
    offline->device->m_connStatus = 0;
    broken->sim.command("http_api", "mode", {{"path", "/API/AI/MaintainDB/Config"}, {"mode", "nonjson"}});
    refused->sim.command("http_api", "device",
                         {{"set", QJsonObject{{"ai_result", QJsonObject{{"/API/AI/MaintainDB/Config", -12}}}}}});
    // The password typed for the backup is compared with the device's own before anything is sent,
    // which is why this recorder's request log stays empty.
    wrong->device->m_password = "Other456!";
    YdFaceConfigDateBaseModel model(0);
    model.updateDeviceList();
    ASSERT_EQ(model.rowCount(), 5);
    model.m_operateType = 0;
    model.onCheckStateChange(2);
    QTemporaryDir folder;
    model.transDbInfo(folder.path(), "Admin123!");
    EXPECT_TRUE(toasted(1199, false)) << "the offline device is named";
    // Read at once, because this row fails without any request. The wait below covers only rows 0,
    // 2 and 3, the ones that were really started.
    EXPECT_EQ(model.index(1, 4).data().toString(), languageText(2168));
    for (int row : {0, 2, 3})
        ASSERT_TRUE(settled(model.workers()[row]));
    EXPECT_EQ(model.index(0, 4).data().toString(), languageText(2268));
    EXPECT_EQ(model.index(2, 4).data().toString(), languageText(2267)) << "not JSON";
    EXPECT_EQ(model.index(3, 4).data().toString(), languageText(2267)) << "-12";
    EXPECT_EQ(model.index(4, 4).data().toString(), languageText(2266)) << "never started";
    EXPECT_TRUE(toasted(2263, false));
    EXPECT_TRUE(maintenance(offline).isEmpty());
    EXPECT_TRUE(maintenance(wrong).isEmpty());
    (void)ok;

    // A row that runs is not started again.
    Recorder *slow = addRecorder("Slow", people(1));
    // Half a second for each answer keeps the worker running while OperateBase is called on its
    // row.
    slow->sim.command("http_api", "mode", {{"path", "/API/AI/MaintainDB/Config"}, {"mode", "auto"}, {"delay", 0.5}});
    // The refresh keeps the five known rows and adds the new recorder at the end, as row 5.
    model.updateDeviceList();
    ASSERT_EQ(model.rowCount(), 6);
    toasts.clear();
    model.m_operateType = 0;
    DataBase *w = model.workers()[5];
    w->m_opType = 0;
    w->OnBtnSelPathClick("Admin123!", folder.path());
    model.OperateBase(5, "Admin123!");
    EXPECT_TRUE(toasted(2269, true));
    model.OperateBase(4, "Admin123!");
    EXPECT_TRUE(toasted(1199, false));
    // The slow transfer is allowed to finish, so that the simulator is not taken away in the
    // middle of it.
    ASSERT_TRUE(settled(w));
}

// The recorder serves backup pieces of either size its clients ask: the
// list's workers ask 0x40000 bytes, the one-device restore dialog twice that.
TEST_F(FaceDatabaseTest, TheRecorderServesBackupPiecesOfEitherSize)
{
    Recorder *hall = addRecorder("Hall", people(1));
    grow(hall);
    QFile db(hall->db);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const QByteArray file = db.readAll();
    // Long enough that the larger size, 0x80000, still fits in full from position 1000. Every
    // answer compared here is thus a whole piece and not one cut short by the end of the file.
    ASSERT_GT(file.size(), 0x80000 + 1000);
    DeviceIteminfo *d = hall->device.get();
    QSignalSpy replies(d->m_faceOperate, &FaceOperateObj::DBOperatRespondProcess);
    // 1000 is not a multiple of either size, so the recorder has to read from the position it is
    // given and not from a piece number.
    for (const qint64 pos : {qint64(0), qint64(1000)}) {
        for (const qint64 size : {qint64(0x40000), qint64(0x80000)}) {
            SCOPED_TRACE(testing::Message() << "Pos " << pos << " Size " << size);
            replies.clear();
            const QJsonObject body{{"msgType", "AI_maintainDB"},
                                   {"data", QJsonObject{{"MsgId", "DataBase_Backup_ZEZ"}, {"OpType", 1},
                                                        {"DetectType", 0}, {"Pos", pos}, {"Size", size}}}};
            // The request goes straight to the device's HTTP object, without a worker, so both
            // sizes can be asked. 104 is the request index that the face workers use, and the
            // answer comes back through the hub's signal.
            ASSERT_TRUE(d->m_httpObj->postJson("/API/AI/MaintainDB/Config", body, 104, 20, -1));
            ASSERT_TRUE(yd::test::waitUntil([&] { return !replies.isEmpty(); }, 10000));
            // The second argument tells about the transport, 0 meaning that an answer arrived; the
            // device's own verdict is the Result in the body.
            EXPECT_EQ(replies.first().at(1).toInt(), 0);
            const QJsonObject data = replies.first().first().toJsonObject().value("data").toObject();
            EXPECT_EQ(data.value("Result").toArray(), QJsonArray{0});
            EXPECT_EQ(QByteArray::fromBase64(data.value("Data").toString().toLatin1()), file.mid(int(pos), int(size)));
        }
    }
}

// Recorders of one name backed up into one folder at the same moment: each
// gets a file of its own, and none overwrites another.
TEST_F(FaceDatabaseTest, RecordersOfOneNameBackUpIntoFilesOfTheirOwn)
{
    Recorder *first = addRecorder("Hall", people(1));
    Recorder *second = addRecorder("Hall", people(2));
    // One database is made much larger, so the two backups differ in content and a swap of the
    // files would show in the sums.
    grow(second);
    YdFaceConfigDateBaseModel model(0);
    model.updateDeviceList();
    ASSERT_EQ(model.rowCount(), 2);
    model.m_operateType = 0;
    model.onCheckStateChange(2);
    QTemporaryDir folder;
    // Both workers start from this one call, so their names are likely to carry the same second,
    // and the second name must then avoid the first.
    model.transDbInfo(folder.path(), "Admin123!");
    for (DataBase *w : model.workers())
        ASSERT_TRUE(settled(w));
    const QString a = model.workers()[0]->m_SelPath, b = model.workers()[1]->m_SelPath;
    EXPECT_NE(a, b);
    for (const QString &path : {a, b})
        EXPECT_TRUE(path.startsWith(folder.path() + "/Hall_")) << path.toStdString();
    EXPECT_EQ(model.workers()[0]->m_status, DataBase::Succeeded);
    EXPECT_EQ(model.workers()[1]->m_status, DataBase::Succeeded);
    EXPECT_EQ(md5sum(a), md5sum(first->db));
    EXPECT_EQ(md5sum(b), md5sum(second->db));
    // Exactly the two backups and no other file may be left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

// An answer that names no request (an error object of the device, or data
// without its "MsgId") ends the run as failed instead of leaving the row
// running; an import the device may hold open is stopped first.
TEST_F(FaceDatabaseTest, AnAnswerWithoutItsMessageIdEndsTheRun)
{
    struct Case {
        const char *name;
        int opType;
        QJsonObject body;
        // The number of the text expected in the failure message; backup and import report with
        // different ones.
        int failureText;
    };
    const Case cases[] = {
        {"error object, backup", 0, QJsonObject{{"result", "error"}, {"reason", "token"}}, 2263},
        {"data without MsgId, backup", 0, QJsonObject{{"result", "success"}, {"data", QJsonObject{{"Result", -1}}}},
         2263},
        {"error object, import", 1, QJsonObject{{"result", "error"}, {"reason", "token"}}, 3494},
    };
    QTemporaryDir folder;
    const QString file = folder.filePath("import.db");
    {
        // The inner block closes the file, so its content is written out before a worker opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a recorder without a forced answer left over from the one before, and an
        // empty toast list, since two cases expect the same text.
        recorders.clear();
        toasts.clear();
        Recorder *hall = addRecorder("Hall", people(1));
        hall->sim.command("http_api", "mode",
                          {{"path", "/API/AI/MaintainDB/Config"}, {"mode", "reply"}, {"body", c.body}});
        YdFaceConfigDateBaseModel model(0);
        model.updateDeviceList();
        DataBase *worker = model.workers().first();
        worker->m_opType = c.opType;
        worker->OnBtnSelPathClick("Admin123!", c.opType == 0 ? folder.path() : file);
        ASSERT_TRUE(yd::test::waitUntil([&] { return worker->m_status != DataBase::Running; }, 8000))
            << "the row stays running";
        EXPECT_EQ(worker->m_status, DataBase::Failed);
        EXPECT_EQ(model.index(0, 4).data().toString(), languageText(2267));
        EXPECT_TRUE(toasted(c.failureText, false));
        if (c.opType == 1) {
            // An import has sent its start by now. The row turns to failed without waiting for the
            // stop to be answered, so the test waits for the second request before it looks at the
            // last one.
            ASSERT_TRUE(yd::test::waitUntil([&] { return maintenance(hall).size() >= 2; }, 8000));
            EXPECT_EQ(maintenance(hall).last()[0], 4) << "the import is stopped";
        }
    }
}

TEST_F(FaceDatabaseTest, OnlyAWorkerThatStartedAnImportStopsItWhenItGoes)
{
    Recorder *hall = addRecorder("Hall", people(1));
    Recorder *gate = addRecorder("Gate", people(1));
    grow(hall);
    // The delayed answers, together with a file of more than two pieces, keep the import
    // unfinished when the model is destroyed at the end of the block below.
    hall->sim.command("http_api", "mode", {{"path", "/API/AI/MaintainDB/Config"}, {"mode", "auto"}, {"delay", 0.3}});
    QTemporaryDir folder;
    const QString file = folder.filePath("import.db");
    ASSERT_TRUE(QFile::copy(hall->db, file));
    {
        YdFaceConfigDateBaseModel model(0);
        model.updateDeviceList();
        model.workers()[0]->OnBtnSelPathClick("Admin123!", file);
        // Two requests mean that the import was opened on the device and went on, so there is
        // something to stop.
        ASSERT_TRUE(yd::test::waitUntil([&] { return maintenance(hall).size() >= 2; }, 15000));
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return maintenance(hall).last()[0] == 4; }, 15000))
        << "closing mid-import sends the stop";
    EXPECT_TRUE(maintenance(gate).isEmpty()) << "a worker that imported nothing stops nothing";
}

TEST_F(FaceDatabaseTest, TheListKeepsEligibleRecordersAndTellsTheHeader)
{
    Recorder *hall = addRecorder("Hall", {});
    Recorder *camera = addRecorder("Camera", {});
    camera->device->m_devType = 4;
    Recorder *noFaces = addRecorder("No faces", {});
    noFaces->device->m_supportFaceOp = false;
    Recorder *sdk = addRecorder("Sdk only", {});
    // This recorder stays in the face list but not in the plate list, although it supports plates.
    // That shows that the road to the device counts as well as its abilities.
    sdk->device->m_portType = 2;
    sdk->device->m_supportLicensePlate = true;
    hall->device->m_supportLicensePlate = true;
    // The number picks the kind of database: 0 for faces, 2 for plates. It decides which devices
    // are eligible and which request index the workers use, 104 or 229.
    YdFaceConfigDateBaseModel faces(0), plates(2);
    QAbstractItemModelTester tester(&faces, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy header(&faces, &YdFaceConfigDateBaseModel::checkStateToHeaderView);
    faces.updateDeviceList();
    plates.updateDeviceList();
    ASSERT_EQ(faces.rowCount(), 2);
    EXPECT_EQ(faces.index(0, 2).data().toString(), "Hall");
    EXPECT_EQ(faces.index(1, 2).data().toString(), "Sdk only");
    // Column 1 is a running number counted from 1, so row 1 shows 2.
    EXPECT_EQ(faces.index(1, 1).data().toInt(), 2);
    ASSERT_EQ(plates.rowCount(), 1) << "no plate database through the SDK road";
    EXPECT_EQ(plates.workers()[0]->m_requestIndex, 229);
    EXPECT_EQ(faces.workers()[0]->m_requestIndex, 104);
    // A refresh also reports to the header. With two rows, the two checks that follow take it from
    // 0 to 1 and then to 2.
    EXPECT_EQ(header.takeLast().first().toInt(), 0);
    faces.setData(faces.index(0, 0), 2, Qt::CheckStateRole);
    EXPECT_EQ(header.takeLast().first().toInt(), 1);
    faces.setData(faces.index(1, 0), 2, Qt::CheckStateRole);
    EXPECT_EQ(header.takeLast().first().toInt(), 2);
    EXPECT_FALSE(faces.setData(faces.index(0, 0), 2, Qt::DisplayRole));
    EXPECT_EQ(faces.columnCount(), 6);
    for (int c = 1; c < 6; ++c)
        EXPECT_FALSE(faces.headerData(c, Qt::Horizontal).toString().isEmpty()) << c;
    EXPECT_EQ(faces.index(0, 3).data(YdFaceConfigDateBaseModel::kOnlineRole).toInt(), 1);
    EXPECT_EQ(faces.index(0, 4).data().toString(), languageText(2266));

    DataBase *kept = faces.workers()[0];
    sdk->device->m_supportFaceOp = false;
    faces.updateDeviceList();
    ASSERT_EQ(faces.rowCount(), 1);
    // Compared by address: the refresh must keep the worker object, since the check and the state
    // of a transfer live in it.
    EXPECT_EQ(faces.workers()[0], kept) << "a kept device keeps its worker and its check";
    EXPECT_EQ(kept->m_checkState, 2);

    // A device that leaves the program's list and is destroyed takes its row.
    auto *gone = new DeviceIteminfo(false);
    gone->m_id = 900;
    gone->m_name = "Gone";
    gone->m_supportFaceOp = true;
    extra << gone;
    faces.updateDeviceList();
    ASSERT_EQ(faces.rowCount(), 2);
    // The device is taken out of the source and destroyed before the model is refreshed. The
    // refresh must therefore drop the row without reading from the device.
    extra.clear();
    delete gone;
    faces.updateDeviceList();
    ASSERT_EQ(faces.rowCount(), 1);
    EXPECT_EQ(faces.index(0, 2).data().toString(), "Hall");
}

// The face list page opens the deletion for a row or for the checked rows,
// and the add or modify dialog for a row's edit button; after a deletion the
// device choice and the checks are cleared and the list is read again.
TEST_F(FaceDeletionTest, TheFaceListPageOpensTheDialogsOfItsRows)
{
    Recorder *hall = addRecorder("Hall", people(3));
    FaceConfigHooks &h = FaceConfigHooks::get();
    // Static because the hook's lambda captures nothing and returns its address, and so that it
    // outlives the page that shows it. Its checks are cleared below for a defined start.
    static YdFaceConfigModel faces;
    h.faceConfigModel = [] { return &faces; };
    faces.clearCheckedRows();
    faces.setDataList(people(3));
    QList<QList<QJsonObject>> opened;
    QStringList titles;
    // Takes the place of a modal dialog, which would block the test. It presses OK, waits for the
    // recorder's answer and deletes the content, which belongs to this hook. Content of another
    // type gives a null cast and is just deleted.
    h.runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        auto *dialog = qobject_cast<YdFaceConfigDeviceDialog *>(content);
        titles << title;
        if (dialog) {
            EXPECT_EQ(choice.getSelectedList().size(), 1) << "the page's device comes chosen";
            dialog->OnBtnOkClick();
            EXPECT_TRUE(yd::test::waitUntil([&] { return dialog->pendingDevices().isEmpty(); }, 15000));
        }
        delete content;
        return 0;
    };
    QList<QJsonObject> edited;
    // Returning 1 tells the page that the face was changed, which makes it ask for the list again.
    h.openFaceDialog = [&](DeviceIteminfo *d, const QJsonObject &face, QWidget *) {
        EXPECT_EQ(d, hall->device.get());
        edited << face;
        return 1;
    };
    YdFaceListPage page;
    page.setCurrentDevice(hall->device.get());
    QSignalSpy reload(&page, &YdFaceListPage::reloadRequested);
    page.resize(800, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The positions serve both clicks. They stay valid because reloadRequested is merely counted
    // here and nobody refills the model, so row 1 is still Person 2 in the table.
    const QRect cell = page.faceView()->visualRect(faces.index(1, 4));
    const QPoint edit = YdFaceConfigDelegate::buttonRect(cell, 0).center();
    const QPoint del = YdFaceConfigDelegate::buttonRect(cell, 1).center();
    QTest::mouseClick(page.faceView()->viewport(), Qt::LeftButton, {}, edit);
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited.first().value("Name").toString(), "Person 2");
    EXPECT_EQ(reload.size(), 1) << "the device took the change";

    QTest::mouseClick(page.faceView()->viewport(), Qt::LeftButton, {}, del);
    EXPECT_EQ(titles, QStringList{languageText(54)});
    EXPECT_EQ(names(hall), (QStringList{"Person 1", "Person 3"}));
    EXPECT_TRUE(choice.getSelectedList().isEmpty()) << "the choice is emptied after the dialog";
    // One reload for the edited face and one for the deletion.
    EXPECT_EQ(reload.size(), 2);

    // Checked rows; one of them points past a list that got shorter.
    faces.setData(faces.index(2, 0), 2, YdFaceConfigModel::kCheckRole);
    faces.setData(faces.index(0, 0), 2, YdFaceConfigModel::kCheckRole);
    // Rows 2 and 0 are checked, and then the list shrinks to one row. Row 2 has no record any more
    // and is passed over, so Person 1 is deleted and Person 3 stays on the recorder.
    faces.setDataList(people(1));
    QTest::mouseClick(page.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(names(hall), QStringList{"Person 3"}) << "only the row still there";
    EXPECT_TRUE(faces.checkedRows().isEmpty());
    // The deletion cleared the checks, so this second click finds none and no further title is
    // added.
    QTest::mouseClick(page.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(titles.size(), 2) << "nothing checked opens nothing";
}

// The database list as the operator sees it on the face list page, after a
// backup on one recorder and a refused one on the other.
TEST_F(FaceDatabaseTest, TheDatabaseListOnThePage)
{
    Recorder *hall = addRecorder("Hall", people(1));
    Recorder *gate = addRecorder("Gate", people(1));
    gate->sim.command("http_api", "mode", {{"path", "/API/AI/MaintainDB/Config"}, {"mode", "nonjson"}});
    (void)hall;
    // The hooks answer in place of the password and file dialogs, which would wait for an
    // operator.
    FaceConfigHooks::get().askPassword = [](QWidget *) { return QString("Admin123!"); };
    QTemporaryDir folder;
    // Holds the folder by reference. The folder is declared before the page and therefore outlives
    // it.
    FaceConfigHooks::get().chooseSaveFile = [&](const QString &) { return folder.filePath("hall.db"); };
    FaceConfigHooks::get().faceConfigModel = [] {
        static YdFaceConfigModel faces;
        return &faces;
    };
    FaceConfigHooks::faceModel()->setDataList(people(3));
    YdFaceListPage page;
    page.resize(900, 520);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The entry is looked up by its data value 0 and not by its position, so the order of the box
    // does not matter. Choosing it must pass the operation on to the model.
    page.operationBox()->setCurrentIndex(page.operationBox()->findData(0));
    EXPECT_EQ(page.databaseModel()->m_operateType, 0);
    for (int row = 0; row < 2; ++row) {
        const QRect cell = page.databaseView()->visualRect(page.databaseModel()->index(row, 5));
        // Column 5 holds the row's button. Both rows are clicked without waiting in between, so
        // the two transfers run side by side.
        QTest::mousePress(page.databaseView()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(page.databaseView()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    for (DataBase *w : page.databaseModel()->workers())
        ASSERT_TRUE(settled(w));
    EXPECT_EQ(page.databaseModel()->index(0, 4).data().toString(), languageText(2268));
    EXPECT_EQ(page.databaseModel()->index(1, 4).data().toString(), languageText(2267));
    EXPECT_EQ(md5sum(folder.filePath("hall.db")), md5sum(hall->db));
    // Checked for the picture alone, so that it shows a row with its box set.
    page.databaseModel()->setData(page.databaseModel()->index(0, 0), 2, Qt::CheckStateRole);
    EXPECT_TRUE(page.grab().save(screenshotDir() + "/faceconfig_database_list.png"));
}

// ---- recorders reached only through the SDK session -------------------------------

// The requests go through the device hub's tunnel as JSON text, and the
// device's answers come back as tunnel replies to the same hub.
class FaceTunnelTest : public ::testing::Test {
protected:
    // Stands in for the SDK connection: it keeps each request as parsed JSON, returns 0 for sent
    // and answers nothing by itself. The test decides when and what the device replies, so no
    // event loop or waiting is needed.
    struct TunnelEnv : DeviceApiEnv {
        QList<QJsonObject> sent;
        int sendSessionData(DeviceIteminfo *, void *, const char *bytes, int length) override
        {
            // The bytes are copied and parsed at once, so the sender's buffer need not outlast the
            // call.
            sent << QJsonDocument::fromJson(QByteArray(bytes, length)).object();
            return 0;
        }
    };
    static void SetUpTestSuite() { loadTexts(); }
    void SetUp() override
    {
        saved = FaceConfigHooks::get();
        FaceConfigHooks::get().applyToDeviceModel = [this] { return &choice; };
        FaceConfigHooks::get().message = [this](const QString &text, bool, int) { toasts << text; };
        savedSource = YdApplyToDeviceModel::deviceSource();
        YdApplyToDeviceModel::deviceSource() = [this] { return QList<DeviceIteminfo *>{&device}; };
        DeviceApiEnv::install(&env);
        device.m_id = 5;
        device.m_name = "Sdk recorder";
        // Port type 2 sends the requests down the SDK road. In contrast to the recorder that could
        // not send, this device has a connection and a session.
        device.m_portType = 2;
        device.m_loginPortType = 2;
        device.m_onlineState = 0;
        device.m_loggedIn = true;
        device.m_connStatus = 1;
        device.m_supportFaceOp = true;
        device.m_password = "Admin123!";
        device.m_conn = &conn;
        device.m_httpClientSession = &session;
        device.m_faceOperate = FaceOperateObj::createForDevice(&device);
    }
    void TearDown() override
    {
        // The hub goes first, while the device is intact. The connection and the session are
        // members of this fixture and not the device's to free, so its pointers to them are
        // cleared before the members are destroyed.
        delete device.m_faceOperate;
        device.m_conn = nullptr;
        device.m_httpClientSession = nullptr;
        DeviceApiEnv::install(nullptr);
        YdApplyToDeviceModel::deviceSource() = savedSource;
        FaceConfigHooks::get() = saved;
    }
    // The device answers the last request with `data` (its MsgId added).
    void answer(QJsonObject data)
    {
        // Takes the MsgId from the latest request, because a receiver ignores answers under
        // another one. At least one request must have been sent. The reply is handled within this
        // call, so a follow-up request is in env.sent when it returns.
        data.insert("MsgId", env.sent.last().value("data").toObject().value("MsgId"));
        device.m_faceOperate->routeTunnelReply(QJsonDocument(QJsonObject{{"data", data}}).toJson(), &device);
    }
    QJsonObject lastData() const { return env.sent.last().value("data").toObject(); }

    TunnelEnv env;
    ydDev conn{99};
    int session = 0;
    DeviceIteminfo device{false};
    FaceConfigHooks saved;
    std::function<QList<DeviceIteminfo *>()> savedSource;
    YdApplyToDeviceModel choice;
    QStringList toasts;
};

TEST_F(FaceTunnelTest, TheDeletionGoesThroughTheTunnel)
{
    YdFaceConfigDeviceDialog dialog(nullptr, &device);
    dialog.setFaceList(people(2));
    // No device is chosen by hand: the list's own device comes chosen with the dialog. It also
    // knows its ids, so the single request sent is the deletion itself, without a check before it.
    dialog.OnBtnOkClick();
    ASSERT_EQ(env.sent.size(), 1);
    EXPECT_EQ(env.sent.first().value("msgType").toString(), "AI_deleteFaces");
    EXPECT_EQ(lastData().value("Count").toInt(), 2);
    EXPECT_EQ(lastData().value("FaceInfo").toArray().size(), 2);
    ASSERT_EQ(dialog.pendingDevices(), QList<DeviceIteminfo *>{&device});
    // One 0 for each of the two faces.
    answer({{"Result", QJsonArray{0, 0}}});
    EXPECT_TRUE(dialog.pendingDevices().isEmpty());
    EXPECT_EQ(choice.entries().first()->result, languageText(1307));
}

// A device that sends fewer bytes than asked: the requests stop once the
// whole size was asked for, and the MD5 tells the backup failed.
TEST_F(FaceTunnelTest, ABackupThroughTheTunnelChecksTheDevicesMd5)
{
    // 300000 bytes make two pieces: 262144 at position 0 and the rest at 262144.
    const QByteArray file = QByteArray(300000, 'z');
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex().toUpper());
    QTemporaryDir folder;
    struct Case {
        const char *name;
        int shortBy; // bytes the device leaves out of each piece
        int status;
    };
    // In the short case the first piece brings 261144 bytes instead of 262144, so the next
    // position is 261144. Both pieces lack 1000 bytes, so what was put together cannot match the
    // MD5 announced at the start.
    for (const Case &c : {Case{"whole", 0, DataBase::Succeeded}, Case{"short pieces", 1000, DataBase::Failed}}) {
        SCOPED_TRACE(c.name);
        env.sent.clear();
        DataBase worker(&device, DataBase::Faces);
        worker.m_opType = DataBase::Backup;
        worker.OnBtnSelPathClick("Admin123!", folder.path());
        ASSERT_EQ(env.sent.size(), 1);
        EXPECT_EQ(env.sent.last().value("msgType").toString(), "AI_maintainDB");
        EXPECT_EQ(lastData().value("OpType").toInt(), 0);
        // The answer to the start announces the sum and the size; the worker plans its pieces by
        // the size and checks the result against the sum.
        answer({{"MD5", md5}, {"FileSize", file.size()}});
        QList<qint64> asked;
        // Runs as long as the worker's latest request asks for a piece. The limit of ten ends the
        // test if a worker keeps asking.
        while (lastData().value("OpType").toInt() == 1 && asked.size() < 10) {
            const qint64 pos = lastData().value("Pos").toVariant().toLongLong();
            const qint64 size = lastData().value("Size").toVariant().toLongLong();
            asked << pos;
            const QByteArray piece = file.mid(int(pos), int(size - c.shortBy));
            const int before = env.sent.size();
            answer({{"Result", QJsonArray{0}}, {"Data", QString::fromLatin1(piece.toBase64())}});
            // Without a new request lastData() would still show the piece just answered, and the
            // loop would answer it again.
            if (env.sent.size() == before)
                break;
        }
        EXPECT_EQ(worker.m_status, c.status);
        if (c.shortBy == 0) {
            EXPECT_EQ(asked, (QList<qint64>{0, DataBase::kPieceSize}));
            QFile saved(worker.m_SelPath);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), file);
        } else {
            EXPECT_EQ(asked, (QList<qint64>{0, DataBase::kPieceSize - 1000})) << "positions follow what came";
            EXPECT_TRUE(toasts.contains(languageText(3463))) << "the mismatch is named";
            EXPECT_FALSE(QFile::exists(worker.m_SelPath)) << "what came is not kept as a backup";
        }
    }
}

// A reply to a request this worker did not send, or one that came after it
// ended, changes nothing.
TEST_F(FaceTunnelTest, AWorkerTakesOnlyTheAnswerToItsOwnRequest)
{
    QTemporaryDir folder;
    DataBase worker(&device, DataBase::Faces);
    worker.m_opType = DataBase::Backup;
    worker.OnBtnSelPathClick("Admin123!", folder.path());
    ASSERT_EQ(worker.m_status, DataBase::Running);
    // Handed to the worker directly: it is waiting for the answer to its start, so a stop's answer
    // is not its own, even with a result that would mean failure.
    worker.OnDBOperatRespondProcess(
        QJsonObject{{"data", QJsonObject{{"MsgId", "DataBase_StopImport_ZEZ"}, {"Result", 1}}}}, 0);
    EXPECT_EQ(worker.m_status, DataBase::Running) << "another worker's stop";
    // An empty body names no request, but the code 2 reports that the transport gave up waiting,
    // and that ends the run.
    worker.OnDBOperatRespondProcess(QJsonObject{}, 2);
    EXPECT_EQ(worker.m_status, DataBase::Failed) << "its own request timed out";
    const int sent = env.sent.size();
    // The right answer to the start, with a size that would normally lead to the first piece
    // request. The run is already over, so neither the status nor the list of sent requests may
    // change.
    worker.OnDBOperatRespondProcess(
        QJsonObject{{"data", QJsonObject{{"MsgId", "DataBase_Get_ZEZ"}, {"MD5", "X"}, {"FileSize", 10}}}}, 0);
    EXPECT_EQ(env.sent.size(), sent) << "a late answer starts nothing";
    EXPECT_EQ(worker.m_status, DataBase::Failed);
}

} // namespace
