// The personnel page against a simulated recorder with enrolled persons:
// the device chooser, obtaining the recorder's faces into the person model
// and the personnel table, following renames, removals and new faces,
// deleting on the recorder (right and confirmation first) and the export.
#include "attendance_personnelmanagementwidget.h"
#include "attendancehooks.h"
#include "ydaiattendancefillcheck.h"
#include "ydattendanceconfigtable.h"
#include "attendance_support.h"
#include "attpages_support.h"
#include "databasewrap.h"
#include "library_support.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "ydfiledialog.h"
#include "ydpersondata.h"
#include "ydpersonmanagementmodel.h"
#include "ydtreemodel.h"
#include "widget_popup.h"
#include "ydxlsxdocument.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace librarytest;

namespace {

class PersonnelSim : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(atttest::openTestBase(dir.path()));
        FaceConfigHooks::get().showBusy = [this](QWidget *, int) { ++busyShown; };
        FaceConfigHooks::get().hideBusy = [this] { ++busyHidden; };
        FaceConfigHooks::get().runDialog = [this](QWidget *content, const QString &, QWidget *) {
            delete content;
            ++confirmations;
            return confirmAnswer;
        };
        FaceConfigHooks::get().chooseSaveFile = [this](const QString &) { return saveTo; };
        Attendance_PersonnelManagementWidget::autoLoadDone() = false;
        modelOwner = std::make_unique<YdPersonManagementModel>();
        rec = addRecorder("Gate recorder");
        rec->device->m_faceGroups.insert(1, QJsonObject{{"Id", 1}, {"Name", "Staff"}});
        QJsonArray persons;
        for (int i = 1; i <= 20; ++i)
            persons.append(QJsonObject{{"Id", 100 + i}, {"GrpId", 1}, {"Name", QString("Person %1").arg(i)}});
        rec->set({{"ai_persons", persons}});
        list = std::make_unique<YdEquipmentModel>();
        list->addDevice(rec->device.get(), false);
    }
    void TearDown() override
    {
        list.reset();
        modelOwner.reset();
        DataBaseWrap::release("base");
        Model_Settings::resetStore();
        LibraryTest::TearDown();
    }
    QStringList rowNames()
    {
        QStringList out;
        for (YdPersonData *p : model().rows())
            out.append(p->faceName);
        return out;
    }
    QStringList storedNames()
    {
        QStringList out;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec("SELECT FACENAME FROM TPersonnelManagement ORDER BY FACEID"))
                while (q.next())
                    out.append(q.value(0).toString());
        });
        return out;
    }
    QStringList recorderNames()
    {
        QStringList out;
        for (const QJsonValue &v : rec->state().value("device").toObject().value("ai_persons").toArray())
            out.append(v.toObject().value("Name").toString());
        return out;
    }
    bool obtain(Attendance_PersonnelManagementWidget &page, int rows)
    {
        const int finished = busyHidden;
        QTest::mouseClick(page.obtainButton(), Qt::LeftButton);
        return yd::test::waitUntil([&] { return busyHidden > finished && model().rowCount() == rows; });
    }

    SimRecorder *rec = nullptr;
    std::unique_ptr<YdEquipmentModel> list;
    // Made after the texts are loaded: its headers are read when it is built.
    std::unique_ptr<YdPersonManagementModel> modelOwner;
    YdPersonManagementModel &model() { return *modelOwner; }
    int busyShown = 0, busyHidden = 0, confirmations = 0, confirmAnswer = 0;
    QString saveTo;
};

TEST_F(PersonnelSim, TheListFollowsTheRecorder)
{
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.resize(900, 500);
    page.show();
    ASSERT_EQ(page.deviceChooser()->count(), 1);
    EXPECT_EQ(page.deviceChooser()->itemText(0), "Gate recorder");
    ASSERT_TRUE(obtain(page, 20));
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").last().value("GrpId").toArray(), QJsonArray({1}));
    EXPECT_EQ(rowNames(), recorderNames());
    EXPECT_EQ(storedNames(), recorderNames());
    atttest::screenshot(page, "attendance_personnel_page");
    EXPECT_FALSE(page.obtainButton()->text().isEmpty());
    for (int c = 1; c < model().columnCount(); ++c)
        EXPECT_FALSE(model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty()) << c;

    // The recorder renames one, loses one and enrols a new face.
    QJsonArray persons = rec->state().value("device").toObject().value("ai_persons").toArray();
    QJsonObject renamed = persons[4].toObject();
    renamed["Name"] = "Renamed five";
    persons[4] = renamed;
    persons.removeAt(6);
    persons.append(QJsonObject{{"Id", 130}, {"GrpId", 1}, {"Name", "Newcomer"}});
    rec->set({{"ai_persons", persons}});
    const int storedIdOfFive = [&] {
        for (YdPersonData *p : model().rows())
            if (p->faceId == 105)
                return p->id;
        return 0;
    }();
    ASSERT_GT(storedIdOfFive, 0);
    ASSERT_TRUE(obtain(page, 20));
    EXPECT_EQ(rowNames(), recorderNames());
    EXPECT_EQ(storedNames(), recorderNames());
    // A renamed person keeps its stored row (its corrections hang on it).
    EXPECT_EQ(model().findPerson(105)->id, storedIdOfFive);
    EXPECT_EQ(model().findPerson(107), nullptr);
}

TEST_F(PersonnelSim, ARecorderWithoutGroupsOrFaces)
{
    rec->device->m_faceGroups.clear();
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    QTest::mouseClick(page.obtainButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(1201); }));
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").last().value("GrpId").toArray(), QJsonArray());
    EXPECT_EQ(busyHidden, 1);
    EXPECT_EQ(model().rowCount(), 0);

    // An offline recorder leaves the chooser at the next status change and
    // sends nothing.
    rec->device->m_connStatus = 0;
    page.updataDevLogin(rec->device->m_id);
    EXPECT_EQ(page.deviceChooser()->count(), 0);
    const int sent = rec->paths().size();
    QTest::mouseClick(page.obtainButton(), Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(rec->paths().size(), sent);
}

// A change of the device configuration refills the chooser at once, as a
// status change does; the operator's choice stays chosen.
TEST_F(PersonnelSim, TheChooserFollowsTheDeviceConfiguration)
{
    ydTreeModel tree;
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    ASSERT_EQ(page.deviceChooser()->count(), 1);
    SimRecorder *yard = addRecorder("Yard recorder");
    list->addDevice(yard->device.get(), false);
    EXPECT_EQ(page.deviceChooser()->count(), 1) << "nothing told the page yet";
    emit tree.UpdataConfig();
    ASSERT_EQ(page.deviceChooser()->count(), 2);
    page.deviceChooser()->setCurrentIndex(1);
    emit tree.UpdataConfig();
    EXPECT_EQ(page.deviceChooser()->currentText(), "Yard recorder");
}

TEST_F(PersonnelSim, DeletingNeedsTheRightAndAYes)
{
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    mayConfigure = false;
    page.deleteInfo(0);
    EXPECT_TRUE(toasted(313));
    EXPECT_EQ(confirmations, 0);
    mayConfigure = true;
    confirmAnswer = -1;
    page.deleteInfo(0);
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(rec->bodies("/API/AI/Faces/Remove").isEmpty());
    confirmAnswer = 0;
    const int faceId = model().personAt(0)->faceId;
    page.deleteInfo(0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !rec->bodies("/API/AI/Faces/Remove").isEmpty(); }));
    const QJsonObject sent = rec->bodies("/API/AI/Faces/Remove").last();
    EXPECT_EQ(sent.value("Count").toInt(), 1);
    EXPECT_EQ(sent.value("FaceInfo").toArray().at(0).toObject().value("Id").toInt(), faceId);
    // Removed on the recorder, the list is read again without the person.
    ASSERT_TRUE(yd::test::waitUntil([&] { return model().rowCount() == 19; }));
    EXPECT_EQ(model().findPerson(faceId), nullptr);

    // Any non-zero per-entry result is a failure; none (or only zeros) reloads.
    struct Case {
        QJsonArray result;
        bool reloads;
    } cases[] = {{QJsonArray{0, 5}, false}, {QJsonArray{}, true}, {QJsonArray{0}, true}};
    for (const Case &c : cases) {
        toasts.clear();
        const int asked = rec->bodies("/API/AI/AddedFaces/GetId").size();
        page.Personnel_rspSlot(QJsonObject{
            {"data", QJsonObject{{"MsgId", "PersonnelManagement_RemoveFace_ZEZ"}, {"Result", c.result}}}});
        EXPECT_EQ(toasted(1417), !c.reloads);
        if (c.reloads)
            EXPECT_TRUE(yd::test::waitUntil([&] { return rec->bodies("/API/AI/AddedFaces/GetId").size() > asked; }));
        else
            EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").size(), asked);
        ASSERT_TRUE(yd::test::waitUntil([&] { return model().rowCount() == 19; }));
    }
}

// The program's busy indicator blocks each caller until its own wait ends and
// ends the most recent wait it is told to: after a delete, the reload's wait
// is ended when the list is in, and the delete's wait must have been ended
// too, or the modal indicator stays up until its time-out.
TEST_F(PersonnelSim, ADeleteLeavesNoWaitBehind)
{
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    atttest::BlockingBusy busy(&busyShown, &busyHidden);
    int reloads = 0;
    QObject::connect(&model(), &YdPersonManagementModel::SaveFaceInfoFinished, [&] { ++reloads; });
    const int asked = rec->bodies("/API/AI/AddedFaces/GetId").size();
    confirmAnswer = 0;
    QElapsedTimer clock;
    clock.start();
    // The delete returns when its wait ends.
    EXPECT_FALSE(busy.leavesAWaitBehind([&] { page.deleteInfo(0); }, [&] { return reloads > 0; }));
    EXPECT_EQ(rec->bodies("/API/AI/Faces/Remove").size(), 1);
    EXPECT_GT(rec->bodies("/API/AI/AddedFaces/GetId").size(), asked) << "the list is read again";
    EXPECT_EQ(reloads, 1);
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(busy.waiting.pendingWaits(), 0);
    EXPECT_FALSE(busy.waiting.window()->isVisible());
}

// The list is read without pictures: the edit button asks the recorder for
// the one person with its picture and opens the editor on that record; what
// the editor ends with decides what follows.
TEST_F(PersonnelSim, EditingAPersonOpensTheEditorWithItsPicture)
{
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    EXPECT_FALSE(model().personAt(3)->faceId == 0);
    QJsonObject edited;
    int editorResult = 0, editors = 0;
    FaceConfigHooks::get().openFaceDialog = [&](DeviceIteminfo *d, const QJsonObject &face, QWidget *) {
        EXPECT_EQ(d, rec->device.get());
        edited = face;
        ++editors;
        return editorResult;
    };
    struct Case {
        int result;
        bool listAskedAgain;
        int toast; // 0 none
    } cases[] = {{1, true, 0}, {0, false, 17}, {-1, false, 0}};
    for (const Case &c : cases) {
        editorResult = c.result;
        toasts.clear();
        const int opened = editors;
        const int askedIds = rec->bodies("/API/AI/AddedFaces/GetId").size();
        const int faceId = model().personAt(3)->faceId;
        const int finished = busyHidden;
        page.ModifyInfo(3);
        ASSERT_TRUE(yd::test::waitUntil([&] { return editors > opened; })) << c.result;
        const QJsonObject asked = rec->bodies("/API/AI/AddedFaces/GetById").last();
        EXPECT_EQ(asked.value("FacesId").toArray(), QJsonArray({faceId}));
        EXPECT_EQ(asked.value("WithImage").toInt(), 1);
        EXPECT_EQ(edited.value("Id").toInt(), faceId);
        EXPECT_FALSE(edited.value("Image1").toString().isEmpty()) << c.result;
        if (c.listAskedAgain)
            // Asked again and brought into the table before the next case.
            EXPECT_TRUE(yd::test::waitUntil([&] {
                return rec->bodies("/API/AI/AddedFaces/GetId").size() > askedIds && busyHidden > finished;
            }));
        else
            EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").size(), askedIds);
        if (c.toast)
            EXPECT_TRUE(toasted(c.toast)) << c.result;
        else
            EXPECT_FALSE(toasted(17)) << c.result;
        ASSERT_TRUE(yd::test::waitUntil([&] { return model().rowCount() == 20; }));
    }
    // A face the list does not hold opens nothing.
    const int opened = editors;
    page.Personnel_rspSlot(QJsonObject{{"data", QJsonObject{{"MsgId", "PersonnelManagement_GetAddedFace_ZEZ"},
                                                            {"FaceInfo", QJsonArray{QJsonObject{{"Id", 999}}}}}}});
    EXPECT_EQ(editors, opened);
}

TEST_F(PersonnelSim, ExportOfTheCheckedPersons)
{
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    EXPECT_TRUE(toasted(1616));

    model().personAt(1)->sex = 1;
    model().personAt(1)->age = 41;
    model().personAt(1)->phone = "555-0102";
    model().setData(model().index(1, 0), 2, Qt::CheckStateRole);
    model().setData(model().index(3, 0), 2, Qt::CheckStateRole);
    ASSERT_EQ(model().checkedPersons().size(), 2);
    QDir(dir.path()).mkpath("my.exports");
    saveTo = dir.filePath("my.exports/persons.old");
    toasts.clear();
    lastUsedFolder().clear();
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    const QString written = dir.filePath("my.exports/persons.xlsx");
    // The program-wide folder the other file dialogs open in.
    EXPECT_EQ(lastUsedFolder(), dir.filePath("my.exports"));
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last().text, written);
    EXPECT_TRUE(toasts.last().success);
    YdXlsxDocument doc(written);
    ASSERT_TRUE(doc.isLoaded());
    EXPECT_EQ(doc.read(1, 2).toString(), languageText(717));
    EXPECT_EQ(doc.read(2, 1).toString(), "1");
    EXPECT_EQ(doc.read(2, 2).toString(), model().personAt(1)->faceName);
    EXPECT_EQ(doc.read(2, 3).toString(), "1");
    EXPECT_EQ(doc.read(2, 4).toString(), languageText(927));
    EXPECT_EQ(doc.read(2, 5).toString(), "41");
    EXPECT_EQ(doc.read(2, 7).toString(), "555-0102");
    EXPECT_EQ(doc.read(3, 2).toString(), model().personAt(3)->faceName);
    EXPECT_EQ(doc.read(3, 4).toString(), languageText(926));
    EXPECT_TRUE(doc.read(4, 1).toString().isEmpty());

    // An unwritable place fails visibly.
    saveTo = dir.filePath("missing/folder/persons");
    toasts.clear();
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    EXPECT_TRUE(toasted(691));
}

TEST_F(PersonnelSim, CorrectionsOpenForTheStoredPerson)
{
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    YdPersonData *p = model().personAt(2);
    ASSERT_GT(p->id, 0);
    DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
        QSqlQuery(db->database())
            .exec(QStringLiteral("INSERT INTO TAttendanceFillCheck(personID, StartTime, EndTime, MainType, SubType, Remark) "
                                 "VALUES (%1, '2024-03-01 08:00:00', '2024-03-01 12:00:00', 'Own', 'Trip', 'x')")
                      .arg(p->id));
    });
    int shown = -1;
    AttendanceHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        auto *d = qobject_cast<ydAIAttendanceFillCheck *>(content);
        shown = d ? d->records().size() : -2;
        EXPECT_EQ(title, languageText(1635));
        delete content;
        return 0;
    };
    page.FillCheckSetting(2);
    AttendanceHooks::get().runDialog = nullptr;
    ydAttendanceConfigTable::resetInstance();
    EXPECT_EQ(shown, 1);
}

TEST_F(PersonnelSim, OpenForADeviceLoadsOnlyTheFirstTime)
{
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.openForDevice(rec->device.get());
    EXPECT_EQ(page.currentDevice(), rec->device.get());
    ASSERT_TRUE(yd::test::waitUntil([&] { return model().rowCount() == 20; }));
    const int asked = rec->bodies("/API/AI/AddedFaces/GetId").size();
    page.openForDevice(rec->device.get());
    QTest::qWait(100);
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").size(), asked);
}

// The shared person rows are always the shown device's: opening the page for
// another device without a fetch empties them, and a delete never sends one
// device's face to another.
TEST_F(PersonnelSim, AnotherDevicesRowsAreNeverActedOn)
{
    SimRecorder *door = addRecorder("Door recorder");
    door->device->m_faceGroups.insert(1, QJsonObject{{"Id", 1}, {"Name", "Staff"}});
    door->set({{"ai_persons", QJsonArray{QJsonObject{{"Id", 900}, {"GrpId", 1}, {"Name", "Door person"}}}}});
    list->addDevice(door->device.get(), false);
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    ASSERT_TRUE(obtain(page, 20)); // the gate recorder comes first
    ASSERT_EQ(model().device(), rec->device.get());
    Attendance_PersonnelManagementWidget::autoLoadDone() = true;
    page.openForDevice(door->device.get());
    EXPECT_EQ(page.currentDevice(), door->device.get());
    EXPECT_EQ(model().device(), door->device.get());
    EXPECT_EQ(model().rowCount(), 0);
    page.deleteInfo(0);
    EXPECT_EQ(confirmations, 0);
    // Opened again for the device it holds, the rows stay.
    EXPECT_EQ(page.deviceChooser()->currentText(), "Door recorder");
    ASSERT_TRUE(obtain(page, 1));
    page.openForDevice(door->device.get());
    EXPECT_EQ(rowNames(), QStringList{"Door person"});

    // Rows another page loaded for the gate recorder while this page shows
    // the door recorder are not the door recorder's to delete.
    model().setDevice(rec->device.get());
    model().setPersonList({QJsonObject{{"Id", 101}, {"GrpId", 1}, {"Name", "Person 1"}}}, rec->device->m_id);
    ASSERT_TRUE(yd::test::waitUntil([&] { return model().rowCount() == 1 && model().personAt(0)->faceId == 101; }));
    page.deleteInfo(0);
    EXPECT_EQ(confirmations, 0);
    QTest::qWait(100);
    EXPECT_TRUE(door->bodies("/API/AI/Faces/Remove").isEmpty());
    EXPECT_TRUE(rec->bodies("/API/AI/Faces/Remove").isEmpty());
}

// A person list that replaces the rows while the question is open frees the
// asked row: the removal still names the face the operator was asked about.
TEST_F(PersonnelSim, TheListReplacedDuringTheQuestionStillRemovesTheAskedFace)
{
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    const int faceId = model().personAt(3)->faceId;
    FaceConfigHooks::get().runDialog = [this](QWidget *content, const QString &, QWidget *) {
        delete content;
        ++confirmations;
        model().setPersonList({QJsonObject{{"Id", 555}, {"GrpId", 1}, {"Name", "Other"}}}, rec->device->m_id);
        return 0;
    };
    page.deleteInfo(3);
    EXPECT_EQ(confirmations, 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !rec->bodies("/API/AI/Faces/Remove").isEmpty(); }));
    const QJsonArray sent = rec->bodies("/API/AI/Faces/Remove").last().value("FaceInfo").toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).toObject().value("Id").toInt(), faceId);
}

// A recorder that refuses or garbles one of the page's requests: the failure
// is shown, the busy indicator ends at once, nothing reads as a success, and
// neither the stored personnel rows nor the recorder's persons change.
TEST_F(PersonnelSim, ARecorderThatFailsARequest)
{
    Model_MsgHelper hub;
    Model_MsgHelper::setInstance(&hub);
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    const QStringList stored = storedNames();
    const char *const paths[] = {"/API/AI/AddedFaces/GetId", "/API/AI/AddedFaces/GetById", "/API/AI/Faces/Remove"};
    struct Case {
        const char *name;
        const char *path;
        int status;       // an answer that is no JSON, with this HTTP status, or
        int result;       // a refusal in "Result"
        bool obtain;      // Obtain, else Delete of the first row
    } cases[] = {
        {"ids refused", paths[0], 0, 5, true},
        {"ids HTTP error", paths[0], 500, 0, true},
        {"ids not JSON", paths[0], 200, 0, true},
        {"faces refused", paths[1], 0, 5, true},
        {"faces HTTP error", paths[1], 503, 0, true},
        {"remove refused", paths[2], 0, 5, false},
        {"remove HTTP error", paths[2], 500, 0, false},
        {"remove not JSON", paths[2], 200, 0, false},
    };
    for (const Case &c : cases) {
        rec->set({{"ai_result", QJsonObject{}}});
        for (const char *path : paths)
            rec->sim.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
        ASSERT_TRUE(obtain(page, 20)) << c.name;
        if (c.status)
            rec->sim.command("http_api", "mode", {{"path", c.path}, {"mode", "nonjson"}, {"status", c.status}});
        else
            rec->set({{"ai_result", QJsonObject{{c.path, c.result}}}});
        if (hub.popup())
            hub.popup()->setMessage(QString(), 0);
        toasts.clear();
        const int hidden = busyHidden;
        confirmAnswer = 0;
        if (c.obtain)
            QTest::mouseClick(page.obtainButton(), Qt::LeftButton);
        else
            page.deleteInfo(0);
        EXPECT_TRUE(yd::test::waitUntil([&] { return busyHidden > hidden; }, 10000)) << c.name;
        // The request hub's own failure text, or the page's.
        const bool shown = (hub.popup() && hub.popup()->messageText() == languageText(1201)) || toasted(1417);
        EXPECT_TRUE(shown) << c.name;
        for (const auto &t : toasts)
            EXPECT_FALSE(t.success) << c.name;
        EXPECT_EQ(storedNames(), stored) << c.name;
        EXPECT_EQ(recorderNames().size(), 20) << c.name;
        if (!c.obtain) {
            EXPECT_EQ(model().rowCount(), 20) << c.name;
        }
    }
    rec->set({{"ai_result", QJsonObject{}}});
    Model_MsgHelper::setInstance(nullptr);
}

// A late answer of the recorder the operator has left lands nowhere: the
// rows of the device now chosen stay, and no follow-up request goes out.
TEST_F(PersonnelSim, ALateAnswerOfTheDeviceLeftLandsNowhere)
{
    SimRecorder *door = addRecorder("Door recorder");
    door->device->m_faceGroups.insert(1, QJsonObject{{"Id", 1}, {"Name", "Staff"}});
    door->set({{"ai_persons", QJsonArray{QJsonObject{{"Id", 900}, {"GrpId", 1}, {"Name", "Door person"}}}}});
    list->addDevice(door->device.get(), false);
    Attendance_PersonnelManagementWidget page(nullptr, &model());
    page.show();
    rec->sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/GetId"}, {"mode", "auto"}, {"hold", 1.5}});
    QTest::mouseClick(page.obtainButton(), Qt::LeftButton); // the gate recorder, answering late
    ASSERT_TRUE(yd::test::waitUntil([&] { return !rec->bodies("/API/AI/AddedFaces/GetId").isEmpty(); }));
    Attendance_PersonnelManagementWidget::autoLoadDone() = false;
    page.openForDevice(door->device.get());
    ASSERT_TRUE(yd::test::waitUntil([&] { return model().rowCount() == 1; }));
    QTest::qWait(2500); // the gate recorder's answer has come and gone
    EXPECT_EQ(rowNames(), QStringList{"Door person"});
    EXPECT_EQ(model().device(), door->device.get());
    EXPECT_TRUE(rec->bodies("/API/AI/AddedFaces/GetById").isEmpty());
    rec->sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/GetId"}, {"mode", "auto"}});
}

} // namespace
