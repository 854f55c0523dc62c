// The personnel table across refreshes of the personnel page against a
// simulated recorder with twenty enrolled persons: corrections stay with
// their persons while the recorder renames, loses and enrols faces, a sync
// that breaks off half-way keeps every stored row, and an edit keeps the
// recorder's feature text rather than the editor's picture.
#include "attendance_personnelmanagementwidget.h"
#include "attendancehooks.h"
#include "attendance_support.h"
#include "attpages_support.h"
#include "databasewrap.h"
#include "library_support.h"
#include "model_settings.h"
#include "ydaiattendancefillcheck.h"
#include "ydattendanceconfigtable.h"
#include "ydequipmentmodel.h"
#include "ydpersondata.h"
#include "ydpersonmanagementmodel.h"

#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

using namespace librarytest;

namespace {

// The cells of the first sheet of a workbook as openpyxl reads them (rows of
// texts; an empty cell reads as null), or an error text.
QJsonArray sheetRows(const QString &path, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, json, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                            "print(json.dumps([list(r) for r in ws.iter_rows(values_only=True)]))\n"),
             path});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

class PersonnelRefresh : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(atttest::openTestBase(dir.path()));
        FaceConfigHooks::get().showBusy = [](QWidget *, int) {};
        FaceConfigHooks::get().hideBusy = [this] { ++busyHidden; };
        Attendance_PersonnelManagementWidget::autoLoadDone() = false;
        model = std::make_unique<YdPersonManagementModel>();
        rec = addRecorder("Gate recorder");
        rec->device->m_faceGroups.insert(1, QJsonObject{{"Id", 1}, {"Name", "Staff"}});
        QJsonArray persons;
        for (int i = 1; i <= 20; ++i)
            persons.append(QJsonObject{{"Id", 100 + i},
                                       {"GrpId", 1},
                                       {"Name", QString("Person %1").arg(i)},
                                       {"Feature", QString("feature-%1").arg(100 + i)}});
        rec->set({{"ai_persons", persons}});
        list = std::make_unique<YdEquipmentModel>();
        list->addDevice(rec->device.get(), false);
    }
    void TearDown() override
    {
        AttendanceHooks::get().runDialog = nullptr;
        FaceConfigHooks::get().openFaceDialog = nullptr;
        list.reset();
        model.reset();
        ydAttendanceConfigTable::resetInstance();
        DataBaseWrap::release("base");
        Model_Settings::resetStore();
        LibraryTest::TearDown();
    }
    bool obtain(Attendance_PersonnelManagementWidget &page, int rows)
    {
        const int finished = busyHidden;
        QTest::mouseClick(page.obtainButton(), Qt::LeftButton);
        return yd::test::waitUntil([&] { return busyHidden > finished && model->rowCount() == rows; });
    }
    bool execBase(const QString &sql)
    {
        bool ok = false;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) { ok = QSqlQuery(db->database()).exec(sql); });
        return ok;
    }
    // "ID|FACEID|FACENAME|FEATURE" of every stored person, by face id.
    QStringList stored()
    {
        QStringList out;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec("SELECT ID, FACEID, FACENAME, FEATURE FROM TPersonnelManagement ORDER BY FACEID"))
                while (q.next())
                    out.append(QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                           q.value(3).toString()}
                                   .join('|'));
        });
        return out;
    }
    QJsonArray recorderPersons() { return rec->state().value("device").toObject().value("ai_persons").toArray(); }
    int rowOf(int faceId)
    {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->personAt(r)->faceId == faceId)
                return r;
        return -1;
    }
    // The remarks of the corrections the page's corrections dialog shows for
    // the person of `faceId`.
    QStringList correctionsShown(Attendance_PersonnelManagementWidget &page, int faceId)
    {
        QStringList remarks;
        AttendanceHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
            if (auto *d = qobject_cast<ydAIAttendanceFillCheck *>(content))
                for (const YdFillCheckInfo *r : d->records())
                    remarks << r->remark;
            delete content;
            return 0;
        };
        const int row = rowOf(faceId);
        EXPECT_GE(row, 0) << faceId;
        if (row >= 0)
            page.FillCheckSetting(row);
        AttendanceHooks::get().runDialog = nullptr;
        return remarks;
    }

    SimRecorder *rec = nullptr;
    std::unique_ptr<YdEquipmentModel> list;
    std::unique_ptr<YdPersonManagementModel> model;
    int busyHidden = 0;
};

// The recorder renames one person, loses another and enrols a newcomer; the
// corrections of the renamed and of an untouched person stay theirs, the
// newcomer starts without any, and the newcomer is not handed the row (and so
// the corrections) of the person who left.
TEST_F(PersonnelRefresh, CorrectionsStayWithTheirPersonsAcrossARefresh)
{
    Attendance_PersonnelManagementWidget page(nullptr, model.get());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    QMap<int, int> rowIds;
    for (int face : {105, 107, 110}) {
        const YdPersonData *p = model->findPerson(face);
        ASSERT_NE(p, nullptr) << face;
        ASSERT_GT(p->id, 0) << face;
        rowIds.insert(face, p->id);
        ASSERT_TRUE(execBase(QStringLiteral("INSERT INTO TAttendanceFillCheck(personID, StartTime, EndTime, MainType, "
                                            "SubType, Remark) VALUES (%1, '2024-03-01 08:00:00', '2024-03-01 12:00:00', "
                                            "'Leave', 'Sick leave', 'of %2')")
                                 .arg(p->id)
                                 .arg(face)));
    }

    QJsonArray persons = recorderPersons();
    QJsonObject renamed = persons[4].toObject(); // face 105
    renamed["Name"] = "Renamed five";
    persons[4] = renamed;
    persons.removeAt(6); // face 107
    persons.append(QJsonObject{{"Id", 130}, {"GrpId", 1}, {"Name", "Newcomer"}});
    rec->set({{"ai_persons", persons}});
    ASSERT_TRUE(obtain(page, 20));

    struct Case {
        int face;
        QStringList remarks;
    } cases[] = {
        {105, {"of 105"}},
        {110, {"of 110"}},
        {130, {}},
        {101, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(correctionsShown(page, c.face), c.remarks) << c.face;
    EXPECT_EQ(model->findPerson(105)->id, rowIds.value(105));
    EXPECT_EQ(model->findPerson(105)->faceName, QString("Renamed five"));
    EXPECT_EQ(model->findPerson(110)->id, rowIds.value(110));
    EXPECT_EQ(model->findPerson(107), nullptr);
    EXPECT_NE(model->findPerson(130)->id, rowIds.value(107));
    // The model's own copies of the corrections follow the same rows.
    ASSERT_EQ(model->findPerson(105)->fillChecks.size(), 1);
    EXPECT_EQ(model->findPerson(105)->fillChecks.first()->remark, QString("of 105"));
    EXPECT_TRUE(model->findPerson(130)->fillChecks.isEmpty());
}

// The sync deletes the person who left, renames one and inserts the
// newcomers one by one; when an insert is refused after the delete and the
// rename have run, the stored persons stay exactly as they were, the page
// shows no half-synchronised list and its busy indicator ends.
TEST_F(PersonnelRefresh, ASyncBrokenOffHalfWayKeepsEveryStoredRow)
{
    Attendance_PersonnelManagementWidget page(nullptr, model.get());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    const QStringList before = stored();
    ASSERT_EQ(before.size(), 20);
    ASSERT_TRUE(execBase("CREATE TRIGGER refuse_newcomer BEFORE INSERT ON TPersonnelManagement "
                         "WHEN NEW.FACENAME = 'Refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    QJsonArray persons = recorderPersons();
    QJsonObject renamed = persons[0].toObject();
    renamed["Name"] = "Renamed one";
    persons[0] = renamed;
    persons.removeAt(9);
    persons.append(QJsonObject{{"Id", 131}, {"GrpId", 1}, {"Name", "Accepted"}});
    persons.append(QJsonObject{{"Id", 132}, {"GrpId", 1}, {"Name", "Refused"}});
    rec->set({{"ai_persons", persons}});
    const int finished = busyHidden;
    QTest::mouseClick(page.obtainButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden > finished; }));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(model->rowCount(), 0);

    // Once the recorder's list can be stored, the next refresh brings the
    // table in step and keeps the row ids of the persons who stayed.
    ASSERT_TRUE(execBase("DROP TRIGGER refuse_newcomer"));
    ASSERT_TRUE(obtain(page, 21));
    const QStringList after = stored();
    ASSERT_EQ(after.size(), 21);
    EXPECT_EQ(after.first(), QString(before.first()).replace("|Person 1|", "|Renamed one|"));
    EXPECT_FALSE(after.join(' ').contains("|110|"));
    EXPECT_TRUE(after.join(' ').contains("|132|Refused|"));
}

// The editor works on the recorder's record with its picture; what the
// personnel table keeps afterwards is the recorder's record as the list reads
// it again: the new name, the recorder's feature text and never the picture.
TEST_F(PersonnelRefresh, AnEditKeepsTheRecordersFeatureNotThePicture)
{
    Attendance_PersonnelManagementWidget page(nullptr, model.get());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    const int row = rowOf(104);
    ASSERT_GE(row, 0);
    const int rowId = model->personAt(row)->id;
    QString picture;
    int editors = 0;
    FaceConfigHooks::get().openFaceDialog = [&](DeviceIteminfo *, const QJsonObject &face, QWidget *) {
        picture = face.value("Image1").toString();
        ++editors;
        // The editor saves a new name on the recorder.
        QJsonArray persons = recorderPersons();
        QJsonObject p = persons[3].toObject();
        p["Name"] = "Edited four";
        persons[3] = p;
        rec->set({{"ai_persons", persons}});
        return 1;
    };
    const int finished = busyHidden;
    page.ModifyInfo(row);
    ASSERT_TRUE(yd::test::waitUntil([&] { return editors == 1; }));
    ASSERT_FALSE(picture.isEmpty());
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return busyHidden > finished && model->findPerson(104) && model->findPerson(104)->faceName == "Edited four";
    }));
    const QStringList rows = stored();
    ASSERT_EQ(rows.size(), 20);
    EXPECT_TRUE(rows.contains(QString("%1|104|Edited four|feature-104").arg(rowId))) << rows.join('\n').toStdString();
    for (const QString &r : rows)
        EXPECT_FALSE(r.contains(picture.left(40))) << r.left(80).toStdString();
    EXPECT_EQ(model->findPerson(104)->feature, QString("feature-104"));
}

// Every person checked at once (as the header box does): the workbook lists them in the
// table's order under the export's headers, one row each, and openpyxl
// reads it.
TEST_F(PersonnelRefresh, TheExportOfAllPersonsReadsBackInOpenpyxl)
{
    Attendance_PersonnelManagementWidget page(nullptr, model.get());
    page.show();
    ASSERT_TRUE(obtain(page, 20));
    model->personAt(2)->sex = 1;
    model->personAt(2)->age = 33;
    model->personAt(2)->idCode = "ID-3";
    model->oncheckstatechange(Qt::Checked);
    ASSERT_EQ(model->checkedPersons().size(), 20);
    const QString saveTo = dir.filePath("everyone.xlsx");
    FaceConfigHooks::get().chooseSaveFile = [&](const QString &) { return saveTo; };
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    FaceConfigHooks::get().chooseSaveFile = nullptr;
    QString error;
    const QJsonArray rows = sheetRows(saveTo, &error);
    ASSERT_EQ(rows.size(), 21) << error.toStdString();
    // Headers: number, name, group, sex, age, id code, phone.
    const int headers[] = {154, 717, 1603, 941, 942, 947, 946};
    for (int c = 0; c < 7; ++c) {
        EXPECT_FALSE(languageText(headers[c]).isEmpty()) << c;
        EXPECT_EQ(rows[0].toArray().at(c).toString(), languageText(headers[c])) << c;
    }
    for (int r = 0; r < 20; ++r) {
        const QJsonArray cells = rows[r + 1].toArray();
        const YdPersonData *p = model->personAt(r);
        EXPECT_EQ(cells.at(0).toString(), QString::number(r + 1));
        EXPECT_EQ(cells.at(1).toString(), p->faceName) << r;
        EXPECT_EQ(cells.at(2).toString(), QString::number(p->grpId)) << r;
        EXPECT_EQ(cells.at(3).toString(), languageText(p->sex ? 927 : 926)) << r;
        EXPECT_EQ(cells.at(4).toString(), QString::number(p->age)) << r;
        EXPECT_EQ(cells.at(5).toString(), p->idCode) << r;
    }
    EXPECT_EQ(rows[3].toArray().at(4).toString(), QString("33"));
    EXPECT_EQ(rows[3].toArray().at(5).toString(), QString("ID-3"));
}

} // namespace
