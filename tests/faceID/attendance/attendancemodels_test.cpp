// The person model kept in step with the personnel table, the make-up and
// record tables, the calculation table's check boxes and its details
// dialog, over a real base database.
#include "attendance_support.h"
#include "attendancehooks.h"
#include "deviceiteminfo.h"
#include "ydattendancecalculationmodel.h"
#include "ydattendancedatamodel.h"
#include "ydattendancewidget.h"
#include "ydfacedetailinfoobj.h"
#include "ydpersonelfillchecktable.h"
#include "ydpersonmanagementmodel.h"
#include "ydattendancedelegates.h"
#include "ydequipmentheadview.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QDir>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace atttest;

namespace {

// Builds one face record as a recorder would report it. Only the id, name and group vary; the rest
// is constant, so tests can expect the job "guard" or feature version 2 for any face. Group 0, the
// default, matches no group the tests register, so such a person shows a blank group.
QJsonObject face(int id, const char *name, int group = 0)
{
    return QJsonObject{{"Id", id},         {"Name", name},   {"GrpId", group},    {"Sex", 1},
                       {"Age", 30},        {"IdCode", "X1"}, {"Phone", "555"},    {"Feature", "feat"},
                       {"FtVersion", 2},   {"Job", "guard"}, {"Email", "a@b.c"},  {"Remark", "r"}};
}

// Shared helpers for the tests below. They read TPersonnelManagement directly with SQL, so a test
// can compare what is stored with what the model claims, rather than asking the model about
// itself.
class AttendanceModels : public AttendanceDb {
protected:
    // Hands the model a face list and waits until it is in step.
    bool load(YdPersonManagementModel &model, const QList<QJsonObject> &faces, quint64 device)
    {
        // The spy must exist before the list is handed over. wait() only notices a signal that
        // arrives while it runs, so the count covers one emitted earlier. True means the sync has
        // ended, not that it succeeded: the failing sync below returns true here as well.
        QSignalSpy done(&model, &YdPersonManagementModel::SaveFaceInfoFinished);
        model.setPersonList(faces, device);
        return done.wait(5000) || done.count() > 0;
    }
    QString storedNames(quint64 device)
    {
        // The inner SELECT sorts, so the text comes in face id order whatever the order of
        // insertion, as in "1:Ann,2:Gone". With no rows group_concat gives NULL, which reads as an
        // empty string.
        return scalarBase(QString("SELECT group_concat(FACEID||':'||FACENAME) FROM (SELECT * FROM TPersonnelManagement "
                                  "WHERE DeviceID = %1 ORDER BY FACEID)").arg(device))
            .toString();
    }
    int storedId(quint64 device, int faceId)
    {
        // This is the table's own row ID, not the face id. No matching row gives 0, which is why
        // callers check for a value above 0 before they rely on it.
        return scalarBase(QString("SELECT ID FROM TPersonnelManagement WHERE DeviceID = %1 AND FACEID = %2")
                              .arg(device).arg(faceId))
            .toInt();
    }
};

} // namespace

// Given stored persons of a recorder, a new face list keeps the rows of the
// faces still there (with their ids and make-up records), deletes the rows
// of the faces gone, inserts the new faces, and leaves other recorders be.
TEST_F(AttendanceModels, APersonListBringsThePersonnelTableInStep)
{
    YdPersonManagementModel model;
    // The tester stays attached through every reload and aborts the test as soon as the model
    // breaks Qt's model rules, for instance with mismatched reset or row signals.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(load(model, {face(1, "Ann"), face(2, "Gone")}, 3));
    // The same model now switches to recorder 4. The rows of recorder 3 must survive this, as the
    // sync is limited to one DeviceID.
    ASSERT_TRUE(load(model, {face(8, "Other")}, 4));
    EXPECT_EQ(storedNames(3), QString("1:Ann,2:Gone"));
    const int annId = storedId(3, 1);
    ASSERT_GT(annId, 0);
    YdFillCheckInfo leave;
    // A make-up record points at the person's row ID, not the face id. It goes straight into its
    // table, so the model learns of it only at the next load.
    leave.personId = annId;
    leave.subType = "sick";
    leave.startTime = "2024-05-06 08:00:00";
    leave.endTime = "2024-05-06 12:00:00";
    ASSERT_TRUE(ydPersonelFillCheckTable().addFillCheckInfos(&leave));

    // Stored are faces 1 and 2, the new list holds 1 and 5: row 1 is updated in place, row 2 is
    // deleted and 5 is inserted.
    ASSERT_TRUE(load(model, {face(1, "Ann Renamed"), face(5, "New")}, 3));
    EXPECT_EQ(storedNames(3), QString("1:Ann Renamed,5:New"));
    EXPECT_EQ(storedNames(4), QString("8:Other"));
    // An unchanged ID shows that the row was updated rather than deleted and inserted again. A new
    // ID would cut Ann off from the make-up record saved above.
    EXPECT_EQ(storedId(3, 1), annId);
    ASSERT_EQ(model.rowCount(), 2);
    // The pointer belongs to the current list. A later load replaces the person records, so it has
    // to be fetched again after each one.
    YdPersonData *ann = model.findPerson(1);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->id, annId);
    ASSERT_EQ(ann->fillChecks.size(), 1);
    EXPECT_EQ(ann->fillChecks[0]->subType, QString("sick"));
    YdPersonData *fresh = model.findPerson(5);
    ASSERT_NE(fresh, nullptr);
    // The ID the database gave the inserted row has to reach the model too, since make-up records
    // for a new person are linked through it.
    EXPECT_EQ(fresh->id, storedId(3, 5));
    EXPECT_TRUE(fresh->fillChecks.isEmpty());
    EXPECT_EQ(fresh->deviceId, 3);
    EXPECT_EQ(fresh->job, QString("guard"));
    EXPECT_EQ(fresh->ftVersion, 2);
    EXPECT_EQ(model.findPerson(2), nullptr);
    // A face that is not in the list gives a null person and an empty JSON object.
    EXPECT_TRUE(model.faceJson(2).isEmpty());
    EXPECT_EQ(model.faceJson(5).value("Name").toString(), QString("New"));

    // An empty list empties the table at once, and the recorder's rows after.
    ASSERT_TRUE(load(model, {}, 3));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(storedNames(3).isEmpty());
    EXPECT_EQ(storedNames(4), QString("8:Other"));
}

// A sync that fails halfway must leave no trace in the table, and the model must not go on showing
// persons that were not stored.
TEST_F(AttendanceModels, AFailedSyncLeavesTheTableAndEmptiesTheList)
{
    YdPersonManagementModel model;
    ASSERT_TRUE(load(model, {face(1, "Ann"), face(2, "Bob")}, 3));
    // The trigger refuses only the name "bad", so the sync fails after it has begun its work.
    // RAISE(ABORT) undoes just the failing statement; earlier changes vanish only if the whole
    // sync runs in one transaction that is rolled back.
    ASSERT_TRUE(execBase("CREATE TRIGGER nope BEFORE INSERT ON TPersonnelManagement WHEN NEW.FACENAME = 'bad' "
                         "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // Created after the first load, so it counts only what the failing load emits: the header's
    // check box is told exactly once.
    QSignalSpy header(&model, &YdPersonManagementModel::checkstatetoheadview);
    // "fine" stands before "bad" in the list, so a valid insert is also part of the work that has
    // to be undone. The load still reports its end, otherwise this would time out.
    ASSERT_TRUE(load(model, {face(1, "Ann2"), face(4, "fine"), face(3, "bad")}, 3));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.findPerson(1), nullptr);
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(storedNames(3), QString("1:Ann,2:Bob")); // neither the delete of Bob nor the rename stayed
}

// Two lists in a row: the first load's answer is dropped when it arrives,
// only the second is synchronised.
TEST_F(AttendanceModels, ANewerListWinsOverALoadStillPending)
{
    YdPersonManagementModel model;
    QSignalSpy done(&model, &YdPersonManagementModel::SaveFaceInfoFinished);
    model.setPersonList({face(1, "First")}, 3);
    // No event loop runs between the two calls, so the answer to the first load cannot be
    // delivered before the second list has taken its place.
    model.setPersonList({face(2, "Second"), face(3, "Third")}, 3);
    ASSERT_TRUE(done.wait(5000));
    // Gives a stray second answer the chance to arrive before the count is checked. The stored
    // names alone would not show it, because the second sync would delete the row of face 1
    // anyway.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(storedNames(3), QString("2:Second,3:Third"));
    EXPECT_GT(model.findPerson(2)->id, 0);
    // A model dropped while its load runs frees nothing the load still fills.
    auto *gone = new YdPersonManagementModel;
    // Recorder 5 is used nowhere else in this test, so one row under it would mean that the
    // dropped model's list had still been synchronised.
    gone->setPersonList({face(9, "Late")}, 5);
    delete gone;
    EXPECT_EQ(scalarBase("SELECT count(*) FROM TPersonnelManagement WHERE DeviceID = 5").toInt(), 0);
}

// A list cleared while its load is pending (the page asks the recorder
// again) is no empty list: the load's answer must not delete the stored
// persons, whose row ids link their make-up records.
TEST_F(AttendanceModels, AListClearedWhileItsLoadIsPendingSyncsNothing)
{
    YdPersonManagementModel model;
    ASSERT_TRUE(load(model, {face(1, "Ann"), face(2, "Bob")}, 3));
    const int annId = storedId(3, 1);
    ASSERT_GT(annId, 0);
    // A fresh spy, so the signal of the first load is not counted.
    QSignalSpy done(&model, &YdPersonManagementModel::SaveFaceInfoFinished);
    // The list is the same as the stored one, so any change in the table afterwards can only come
    // from the clearing that follows.
    model.setPersonList({face(1, "Ann"), face(2, "Bob")}, 3);
    // The model is now empty while the load for recorder 3 is still open. Synchronising at this
    // point would act like setPersonList with an empty list, which deletes all the recorder's
    // rows.
    model.clearData();
    // Every job handed over before this one has run, and its answer is queued.
    DataBaseWrap::instance("base")->sendSql([](ydDataBase *) {});
    // This has to come after the job above. Run earlier, it might find no answer queued yet, and
    // the zero count below would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(storedNames(3), QString("1:Ann,2:Bob"));
    // Names alone could also match after a delete and a new insert; the same row ID shows the row
    // was not touched that way.
    EXPECT_EQ(storedId(3, 1), annId);

    // The next list syncs as usual and keeps the stored row ids.
    ASSERT_TRUE(load(model, {face(1, "Ann")}, 3));
    EXPECT_EQ(storedNames(3), QString("1:Ann"));
    EXPECT_EQ(model.findPerson(1)->id, annId);
}

// Covers name search, the group column's dependence on a device, and the exchange of check states
// between the rows and the header box.
TEST_F(AttendanceModels, PersonsAreFoundByNameAndCheckedByHand)
{
    YdPersonManagementModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The list is deliberately awkward: out of id order, face 1 twice, one name in capitals, and
    // only the first row in group 3.
    ASSERT_TRUE(load(model, {face(3, "JOHAN", 3), face(1, "Ann"), face(2, "Bob"), face(1, "Ann Twin")}, 3));
    // Both records of face 1 are rows; the map and the table see the later.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.findPerson(1)->faceName, QString("Ann Twin"));
    EXPECT_EQ(storedNames(3), QString("1:Ann Twin,2:Bob,3:JOHAN"));

    // The search ignores case and matches anywhere in the name: "an" finds "Ann Twin" and "JOHAN"
    // but not "Bob". The result is keyed by face id, so an empty text, which matches everyone,
    // gives 3 entries for 4 rows.
    EXPECT_EQ(model.personsByName("an").keys(), (QList<int>{1, 3}));
    EXPECT_EQ(model.personsByName("").size(), 3);
    EXPECT_TRUE(model.personsByName("zz").isEmpty());

    auto device = std::make_unique<DeviceIteminfo>(false);
    // The group column shows a name looked up by the person's group id in the device's map. Row 0
    // has group 3 and reads "Staff"; row 1 has group 0, finds no entry and stays blank, just as
    // every row does before a device is set.
    device->m_faceGroups.insert(3, QJsonObject{{"Id", 3}, {"Name", "Staff"}});
    EXPECT_TRUE(model.index(0, YdPersonManagementModel::GroupColumn).data().toString().isEmpty());
    model.setDevice(device.get());
    EXPECT_EQ(model.index(0, YdPersonManagementModel::GroupColumn).data().toString(), QString("Staff"));
    EXPECT_TRUE(model.index(1, YdPersonManagementModel::GroupColumn).data().toString().isEmpty());
    EXPECT_EQ(model.index(0, YdPersonManagementModel::SexColumn).data().toString(), languageText(927));
    // The number column counts from 1, so row 0 shows 1.
    EXPECT_EQ(model.index(0, YdPersonManagementModel::NumberColumn).data().toInt(), 1);
    EXPECT_EQ(model.index(0, YdPersonManagementModel::CheckColumn).flags() & Qt::ItemIsUserCheckable,
              Qt::ItemIsUserCheckable);
    device.reset(); // a device removed later leaves the column empty, no dangling read
    EXPECT_TRUE(model.index(0, YdPersonManagementModel::GroupColumn).data().toString().isEmpty());

    // The header state is 0 for no row checked, 1 for some and 2 for all. After the fourth of four
    // rows it is 2; unchecking one brings it to 1.
    QSignalSpy header(&model, &YdPersonManagementModel::checkstatetoheadview);
    for (int r = 0; r < model.rowCount(); ++r)
        ASSERT_TRUE(model.setData(model.index(r, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(header.last().at(0).toInt(), 2);
    // Checked persons are counted by row, so both records of face 1 are in the list, unlike in the
    // name search.
    EXPECT_EQ(model.checkedPersons().size(), 4);
    ASSERT_TRUE(model.setData(model.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(header.last().at(0).toInt(), 1);
    // An invalid value is refused. Converted to a number it would be 0, and the row would silently
    // count as unchecked.
    EXPECT_FALSE(model.setData(model.index(2, 0), QVariant(), Qt::CheckStateRole));
    // A change that comes from the header must not be reported back to it. Where header and model
    // are connected both ways, as in the calculation table's test below, the echo would return to
    // its sender.
    const int emitted = header.count();
    model.oncheckstatechange(0);
    EXPECT_EQ(header.count(), emitted);
    EXPECT_TRUE(model.checkedPersons().isEmpty());

    // Clearing must empty the lookup by face id together with the rows, or findPerson would hand
    // out persons no longer in the list.
    model.clearData();
    EXPECT_EQ(model.findPerson(1), nullptr);
    EXPECT_TRUE(model.personsByName("").isEmpty());
}

// The make-up table shows records it is lent: the check state is kept in the record itself, and
// dates are converted only when a cell is read.
TEST_F(AttendanceModels, MakeUpRecordsShowInTheirTable)
{
    // The model gets plain pointers to these locals. They are declared before it so that they
    // outlive it, and it must not delete them.
    YdFillCheckInfo a, b;
    a.mainType = "leave";
    a.subType = "sick";
    a.startTime = "2024-05-06 08:00:00";
    a.endTime = "2024-05-06 12:00:00";
    a.remark = "flu";
    // 2 is the value of Qt::Checked, so this record comes into the table already checked and
    // checkedRecords finds it without any click.
    b.checked = 2;
    YdPersonFillCheckModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDataList({&a, &b});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(model.index(0, YdPersonFillCheckModel::SubTypeColumn).data().toString(), QString("sick"));
    EXPECT_EQ(model.index(0, YdPersonFillCheckModel::StartColumn).data().toString(), QString("2024-05-06 08:00:00"));
    EXPECT_EQ(model.index(0, YdPersonFillCheckModel::RemarkColumn).data().toString(), QString("flu"));
    EXPECT_EQ(model.checkedRecords(), (QList<YdFillCheckInfo *>{&b}));
    QSignalSpy header(&model, &YdPersonFillCheckModel::checkstatetoheadview);
    // The other record was checked from the start, so this one completes the set and the header
    // goes straight to 2.
    ASSERT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(header.last().at(0).toInt(), 2);
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), languageText(1639));

    // The rows are not set again after the switch, yet the cell changes: the calendar is applied
    // on reading. Only the date is converted, the time of day stays.
    setPersian(true);
    // 6 May 2024 is 17 Ordibehesht 1403.
    EXPECT_EQ(model.index(0, YdPersonFillCheckModel::StartColumn).data().toString(), QString("1403-02-17 08:00:00"));
}

// Checks which captures become rows, that their times are shown unshifted, and how the check
// states behave when rows are added or set from the header.
TEST_F(AttendanceModels, RecordRowsKeepTheDevicesClock)
{
    YdAttendanceDataModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A zone far from UTC makes a conversion to local time visible. The record without a time must
    // read 1970-01-01 00:00:00; converted to New York time it would read 1969-12-31 19:00:00.
    ScopedTimeZone tz("America/New_York");
    const QMap<int, QString> names{{7, "Ann"}, {9, "Bob"}};
    QJsonObject zero{{"MatchedFaceId", 9}};
    // Two of the four records become rows. Face 11 has no entry in the names and face 0 is nobody,
    // so both are dropped. Face 9 is kept although its record carries no time at all.
    model.setRecordData({capture(7, QDate(2024, 5, 6), QTime(8, 0), 1, 3), capture(11, QDate(2024, 5, 6), QTime(8, 0)),
                         zero, QJsonObject{{"MatchedFaceId", 0}}},
                        names);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, YdAttendanceDataModel::StartColumn).data().toString(), QString("2024-05-06 08:00:00"));
    EXPECT_EQ(model.index(0, YdAttendanceDataModel::EndColumn).data().toString(), QString("2024-05-06 08:01:00"));
    EXPECT_EQ(model.rows()[0]->channel, 3);
    EXPECT_EQ(model.index(1, YdAttendanceDataModel::NameColumn).data().toString(), QString("Bob"));
    EXPECT_EQ(model.index(1, YdAttendanceDataModel::StartColumn).data().toString(), QString("1970-01-01 00:00:00"));
    // A second search without clearing adds to the rows.
    model.setRecordData({capture(9, QDate(2024, 5, 7), QTime(9, 0))}, names);
    EXPECT_EQ(model.rowCount(), 3);

    QSignalSpy header(&model, &YdAttendanceDataModel::checkstatetoheadview);
    // With 3 rows, row 3 is one past the end: its index is invalid and the change is refused.
    EXPECT_FALSE(model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole));
    for (int r = 0; r < 3; ++r)
        model.setData(model.index(r, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(header.last().at(0).toInt(), 2);
    model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(header.last().at(0).toInt(), 1);
    EXPECT_EQ(model.checkedRows(), (QList<YdAttendanceRecordObj *>{model.rows()[0], model.rows()[2]}));
    // Called twice on purpose: the slot sets a state and does not toggle it, and no row may be
    // listed twice, so the result stays at 3.
    model.oncheckstatechange(2);
    model.oncheckstatechange(2);
    EXPECT_EQ(model.checkedRows().size(), 3);
    model.oncheckstatechange(0);
    EXPECT_TRUE(model.checkedRows().isEmpty());

    setPersian(true);
    EXPECT_EQ(model.index(0, YdAttendanceDataModel::StartColumn).data().toString(), QString("1403-02-17 08:00:00"));
    model.clearData();
    EXPECT_EQ(model.rowCount(), 0);
}

// The calculation table's columns, check boxes and details: the details
// dialog asks the person model again, so a list replaced since the
// calculation shows the current person, and a person gone shows nothing.
TEST_F(AttendanceModels, CalculationRowsCheckAndOpenTheirDetails)
{
    YdPersonManagementModel persons;
    ASSERT_TRUE(load(persons, {face(7, "Ann"), face(9, "Bob")}, 3));
    // The sign-in window runs from 07:00 to 09:00 and the sign-out window from 17:30 to 23:00.
    // Ann's captures at 08:00 and 17:40 fall inside them, one in each.
    YdAttendanceBasicRules rules;
    rules.weekendSettings = 96;
    rules.inEffectiveStart = QTime(7, 0);
    rules.inEffectiveEnd = QTime(9, 0);
    rules.outEffectiveStart = QTime(17, 30);
    rules.outEffectiveEnd = QTime(23, 0);
    // The rules travel through the configuration table that the model is given below, so they have
    // to be stored before the calculation starts.
    ASSERT_TRUE(config->setBasicRules(rules));

    YdAttendanceCalculationModel model;
    model.setConfigTable(config.get());
    model.setPersonModel(&persons);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QDate monday(2024, 5, 6);
    // Persons and days are set before the captures because they decide the rows: 2 persons for 1
    // day make 2 rows, and Bob gets his although he has no capture.
    model.setPersonDays({7, 9}, monday, monday);
    model.SetCalculatData({capture(7, monday, QTime(8, 0)), capture(7, monday, QTime(17, 40))},
                          {{7, "Ann"}, {9, "Bob"}}, persons.personsByName(""));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 13);
    EXPECT_EQ(model.index(0, YdAttendanceCalculationModel::StatusColumn).data().toString(), languageText(2244));
    EXPECT_EQ(model.index(1, YdAttendanceCalculationModel::StatusColumn).data().toString(), languageText(1728));
    EXPECT_EQ(model.index(0, YdAttendanceCalculationModel::DayKindColumn).data().toString(), languageText(2242));
    EXPECT_EQ(model.index(0, YdAttendanceCalculationModel::SignInColumn).data().toString(), QString("08:00:00"));
    EXPECT_TRUE(model.index(1, YdAttendanceCalculationModel::SignInColumn).data().toString().isEmpty());
    EXPECT_EQ(model.index(0, YdAttendanceCalculationModel::MadeUpColumn).data().toString(), languageText(1731));
    EXPECT_EQ(model.index(0, YdAttendanceCalculationModel::DateColumn).data().toString(), QString("2024-05-06"));
    // Titles are required for columns 1 to 11; the check box column 0 and the last column, 12, are
    // left out.
    for (int c = 1; c < 12; ++c)
        EXPECT_FALSE(model.headerData(c, Qt::Horizontal).toString().isEmpty()) << c;

    QSignalSpy header(&model, &YdAttendanceCalculationModel::checkstatetoheadview);
    EXPECT_FALSE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    // Row 1 is checked before row 0 to show the order of checkedRows: it follows the order of
    // checking, not the position in the table.
    model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(header.last().at(0).toInt(), 1);
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(header.last().at(0).toInt(), 2);
    EXPECT_EQ(model.checkedRows(), (QList<YdAttendanceCalculationObj *>{model.rows()[1], model.rows()[0]}));
    model.oncheckstatechange(0);
    EXPECT_TRUE(model.checkedRows().isEmpty());

    QStringList shownNames;
    int captureRows = -1;
    // Stands in for the modal dialog, which would block the test. The hook takes over the content,
    // so it reads what it needs first and then deletes it.
    AttendanceHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        auto *details = qobject_cast<YdFaceDetailinfoObj *>(content);
        EXPECT_EQ(title, languageText(920));
        if (details) {
            shownNames << details->fieldText(717);
            captureRows = details->captureTable()->rowCount();
        }
        delete content;
        return -1;
    };
    model.ShowDetailinfo(0);
    EXPECT_EQ(shownNames, QStringList{"Ann"});
    EXPECT_EQ(captureRows, 2);
    // The person list is replaced after the calculation: the old person
    // records are gone, the details show the current one.
    ASSERT_TRUE(load(persons, {face(7, "Ann Renamed")}, 3));
    model.ShowDetailinfo(0);
    model.ShowDetailinfo(1); // Bob is no longer on the recorder
    // There is no row 5. Neither this call nor the one for Bob may open a dialog, so only two
    // names are collected in all.
    model.ShowDetailinfo(5);
    EXPECT_EQ(shownNames, (QStringList{"Ann", "Ann Renamed"}));
    // The hook refers to locals of this test by reference and has to be removed before they go out
    // of scope.
    AttendanceHooks::get().runDialog = nullptr;

    setPersian(true);
    EXPECT_EQ(model.index(0, YdAttendanceCalculationModel::DateColumn).data().toString(), QString("1403-02-17"));
}

// The made-up column reads yes or no: its "yes" is none of the leave type
// names a make-up record may carry (the first of them is "Leave"), nor its
// own "no".
TEST_F(AttendanceModels, AMadeUpDayReadsYesNotALeaveTypeName)
{
    YdPersonManagementModel persons;
    ASSERT_TRUE(load(persons, {face(7, "Ann"), face(9, "Bob")}, 3));
    YdFillCheckInfo leave;
    // The persons are loaded first because only then does Ann have a row ID for the record to
    // point at.
    leave.personId = storedId(3, 7);
    leave.mainType = "Leave";
    leave.subType = "Sick leave";
    leave.startTime = "2024-05-06 08:00:00";
    leave.endTime = "2024-05-06 12:00:00";
    ASSERT_TRUE(ydPersonelFillCheckTable().addFillCheckInfos(&leave));
    // The second load brings the new record into the person model. Without it the calculation
    // would know nothing of the leave.
    ASSERT_TRUE(load(persons, {face(7, "Ann"), face(9, "Bob")}, 3));
    YdAttendanceBasicRules rules;
    rules.weekendSettings = 96;
    rules.inEffectiveStart = QTime(7, 0);
    rules.inEffectiveEnd = QTime(9, 0);
    rules.outEffectiveStart = QTime(17, 30);
    rules.outEffectiveEnd = QTime(23, 0);
    ASSERT_TRUE(config->setBasicRules(rules));

    YdAttendanceCalculationModel model;
    model.setConfigTable(config.get());
    model.setPersonModel(&persons);
    const QDate monday(2024, 5, 6);
    model.setPersonDays({7, 9}, monday, monday);
    // The capture at 13:00 comes after the sign-in window closes at 09:00 and after the leave ends
    // at 12:00, while 17:40 lies in the sign-out window. Bob has neither captures nor leave and
    // supplies the "no".
    model.SetCalculatData({capture(7, monday, QTime(13, 0)), capture(7, monday, QTime(17, 40))},
                          {{7, "Ann"}, {9, "Bob"}}, persons.personsByName(""));
    ASSERT_EQ(model.rowCount(), 2);
    // Ann's row is looked up by name, so the test does not depend on the order of rows. With
    // exactly two rows, 1 - annRow is Bob's: 0 gives 1 and 1 gives 0.
    int annRow = -1;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.index(r, YdAttendanceCalculationModel::NameColumn).data().toString() == "Ann")
            annRow = r;
    ASSERT_GE(annRow, 0);
    EXPECT_EQ(model.index(annRow, YdAttendanceCalculationModel::MakeUpTypeColumn).data().toString(),
              QString("Sick leave"));
    const QString yes = model.index(annRow, YdAttendanceCalculationModel::MadeUpColumn).data().toString();
    const QString no = model.index(1 - annRow, YdAttendanceCalculationModel::MadeUpColumn).data().toString();
    EXPECT_FALSE(yes.isEmpty());
    EXPECT_FALSE(no.isEmpty());
    EXPECT_NE(yes, no);
    // The type names are compared as shown in the interface language, since that is the form the
    // column's "yes" could be confused with.
    for (const auto &type : builtInLeaveTypeNames())
        EXPECT_NE(yes, builtInLeaveTypeText(type.first)) << type.first.toStdString();
}

// A correction shows its type in the interface language, as the dialog
// does, and excuses every day it was saved for, not only its first.
TEST_F(AttendanceModels, CorrectionsShowTheirTypeAndCoverEachOfTheirDays)
{
    YdPersonManagementModel persons;
    ASSERT_TRUE(load(persons, {face(7, "Ann")}, 3));
    // Pairs the type as it is stored with the text the table should show. The first two have an
    // interface text of their own; "Own type" has none and is shown as stored. The second record
    // runs over three days, 7 to 9 May.
    struct Correction {
        const char *subType;
        QString shown;
        const char *start, *end;
    } corrections[] = {
        {"Fill Check", languageText(1635), "2024-05-06 08:30:00", "2024-05-06 17:30:00"},
        {"Be away on business", languageText(2201), "2024-05-07 08:30:00", "2024-05-09 17:30:00"},
        {"Own type", "Own type", "2024-05-10 08:30:00", "2024-05-10 17:30:00"},
    };
    for (const Correction &c : corrections) {
        YdFillCheckInfo f;
        f.personId = storedId(3, 7);
        f.mainType = "Leave";
        f.subType = c.subType;
        f.startTime = c.start;
        f.endTime = c.end;
        ASSERT_TRUE(ydPersonelFillCheckTable().addFillCheckInfos(&f));
    }
    // Loaded again so that the person model picks up the three records saved above.
    ASSERT_TRUE(load(persons, {face(7, "Ann")}, 3));
    YdAttendanceBasicRules rules;
    rules.weekendSettings = 96;
    rules.inEffectiveStart = QTime(7, 0);
    rules.inEffectiveEnd = QTime(9, 0);
    rules.outEffectiveStart = QTime(17, 30);
    rules.outEffectiveEnd = QTime(23, 0);
    ASSERT_TRUE(config->setBasicRules(rules));

    YdAttendanceCalculationModel model;
    model.setConfigTable(config.get());
    model.setPersonModel(&persons);
    const QDate monday(2024, 5, 6);
    model.setPersonDays({7}, monday, monday.addDays(4));
    // No captures are passed, so nothing but the corrections can keep the five days, 6 to 10 May,
    // from counting as absent.
    model.SetCalculatData({}, {{7, "Ann"}}, persons.personsByName(""));
    // What each day should show. Days 1 to 3 after Monday all come from the single record of 7 to
    // 9 May, so its middle and last day are covered as well as its first.
    struct Day {
        QDate date;
        QString type;
    } days[] = {
        {monday, languageText(1635)},
        {monday.addDays(1), languageText(2201)},
        {monday.addDays(2), languageText(2201)},
        {monday.addDays(3), languageText(2201)},
        {monday.addDays(4), "Own type"},
    };
    ASSERT_EQ(model.rowCount(), int(std::size(days)));
    for (int r = 0; r < model.rowCount(); ++r) {
        const YdAttendanceCalculationObj *row = model.rows()[r];
        // The expected day is found by date, which leaves the order of rows open. A row with a
        // date outside the five stays null and stops the test.
        const Day *want = nullptr;
        for (const Day &d : days)
            if (d.date == row->date)
                want = &d;
        ASSERT_TRUE(want) << r;
        const std::string day = want->date.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(row->madeUp) << day;
        EXPECT_EQ(model.index(r, YdAttendanceCalculationModel::MakeUpTypeColumn).data().toString(), want->type) << day;
        EXPECT_NE(row->status, YdAttendanceStatus::Absent) << day;
    }
}

// On a table with the check-all header and the details delegate, as the
// calculation tab shows it: a row's box tells the header "some", the header
// box checks every row, and the row's details button opens its details.
TEST_F(AttendanceModels, TheCalculationTableWorksWithItsHeaderAndDelegate)
{
    YdPersonManagementModel persons;
    ASSERT_TRUE(load(persons, {face(7, "Ann"), face(9, "Bob")}, 3));
    YdAttendanceBasicRules rules;
    rules.weekendSettings = 96;
    rules.late = rules.leaveEarly = 10;
    rules.inEffectiveStart = QTime(7, 0);
    rules.inEffectiveEnd = QTime(9, 0);
    rules.outEffectiveStart = QTime(17, 30);
    rules.outEffectiveEnd = QTime(23, 0);
    ASSERT_TRUE(config->setBasicRules(rules));
    YdAttendanceCalculationModel model;
    model.setConfigTable(config.get());
    model.setPersonModel(&persons);
    const QDate monday(2024, 5, 6), friday(2024, 5, 10);
    model.setPersonDays({7, 9}, monday, friday);
    QList<QJsonObject> records;
    // On even days Ann comes at 09:15, after the sign-in window has closed, and on odd days at
    // 08:00. Bob's 09:05 and 17:20 miss both windows every day: one is after 09:00, the other
    // before 17:30.
    for (QDate d = monday; d <= friday; d = d.addDays(1)) {
        records << capture(7, d, QTime(d.day() % 2 ? 8 : 9, d.day() % 2 ? 0 : 15)) << capture(7, d, QTime(17, 40));
        records << capture(9, d, QTime(9, 5)) << capture(9, d, QTime(17, 20));
    }
    model.SetCalculatData(records, {{7, "Ann"}, {9, "Bob"}}, persons.personsByName(""));
    // 2 persons over 5 days give 10 rows.
    ASSERT_EQ(model.rowCount(), 10);

    QTableView view;
    auto *header = new YdEquipmentHeadView(0, Qt::Horizontal, &view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    auto *delegate = new YdRecordCalculationDelegate(1, &view);
    view.setItemDelegate(delegate);
    // Header and model are connected in both directions: the header box sets all the rows, and a
    // row's change updates the header box.
    QObject::connect(header, &YdEquipmentHeadView::checkStateChange, &model,
                     &YdAttendanceCalculationModel::oncheckstatechange);
    QObject::connect(&model, &YdAttendanceCalculationModel::checkstatetoheadview, header,
                     &YdEquipmentHeadView::onCheckStateChangeToTable);
    QObject::connect(delegate, &YdRecordCalculationDelegate::detailinfo, &model,
                     &YdAttendanceCalculationModel::ShowDetailinfo);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Wide enough for the details column to be visible. The click below goes to a real position in
    // the viewport and would hit nothing if the column were scrolled out.
    view.resize(1500, 420);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QStringList shown;
    AttendanceHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
        if (auto *d = qobject_cast<YdFaceDetailinfoObj *>(content))
            shown << d->fieldText(717);
        delete content;
        return -1;
    };
    const QRect details = view.visualRect(model.index(6, YdAttendanceCalculationModel::DetailsColumn));
    ASSERT_TRUE(view.viewport()->rect().contains(details)) << "the details column is in sight";
    // The position comes from the delegate's own buttonRect, so the click lands on the button
    // however the columns were sized.
    const QRect button = delegate->buttonRect(details, 0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, button.center());
    AttendanceHooks::get().runDialog = nullptr;
    // Compared with the name in the model's row 6, so the test does not need to know whose row
    // that is.
    EXPECT_EQ(shown, QStringList{model.rows()[6]->name});

    // One checked row of ten puts the header at 1. A click on the box in that state checks all the
    // rows instead of clearing them, so it ends at 2.
    model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(header->checkState(), 1);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    EXPECT_EQ(model.checkedRows().size(), 10);
    EXPECT_EQ(header->checkState(), 2);

    // The picture is only for looking at: nothing compares it, and a failed save does not fail the
    // test.
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    view.grab().save(dir + "/attendance_calculation_table.png");
}

// The person and make-up tables in views with their delegates: the
// buttons of a row report that row.
TEST_F(AttendanceModels, PersonAndMakeUpTablesShowTheirRowsButtons)
{
    YdPersonManagementModel persons;
    ASSERT_TRUE(load(persons, {face(7, "Ann", 3), face(9, "Bob"), face(11, "Cleo", 3)}, 3));
    auto device = std::make_unique<DeviceIteminfo>(false);
    device->m_faceGroups.insert(3, QJsonObject{{"Id", 3}, {"Name", "Staff"}});
    persons.setDevice(device.get());
    QTableView people;
    people.setHorizontalHeader(new YdEquipmentHeadView(0, Qt::Horizontal, &people));
    people.setModel(&persons);
    auto *buttons = new YdPersonnelManagementDelegate(&people);
    people.setItemDelegate(buttons);
    // The call without a column sets the mode for all columns, so the exception for the button
    // column has to follow it. That column must be Fixed, as a width set by hand does not hold
    // under ResizeToContents. The model is already set because the call for one column needs it to
    // exist.
    people.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    people.horizontalHeader()->setSectionResizeMode(YdPersonManagementModel::OperationColumn, QHeaderView::Fixed);
    people.setColumnWidth(YdPersonManagementModel::OperationColumn, 140);
    people.resize(900, 300);
    people.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&people));
    QList<int> modified, deleted, madeUp;
    QObject::connect(buttons, &YdPersonnelManagementDelegate::ModifyInfo, [&](int r) { modified << r; });
    QObject::connect(buttons, &YdPersonnelManagementDelegate::deleteInfo, [&](int r) { deleted << r; });
    QObject::connect(buttons, &YdPersonnelManagementDelegate::RemoteInfo, [&](int r) { madeUp << r; });
    const QRect cell = people.visualRect(persons.index(1, YdPersonManagementModel::OperationColumn));
    // Clicks the three buttons of row 1 in turn. Each signal must come exactly once with that row;
    // which button sends which signal is not checked here.
    for (int b = 0; b < 3; ++b)
        QTest::mouseClick(people.viewport(), Qt::LeftButton, {}, buttons->buttonRect(cell, b).center());
    EXPECT_EQ(modified, QList<int>{1});
    EXPECT_EQ(deleted, QList<int>{1});
    EXPECT_EQ(madeUp, QList<int>{1});

    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    people.grab().save(dir + "/attendance_personnel_table.png");

    // These records are lent to the model as pointers and so are declared before it.
    YdFillCheckInfo a, b;
    a.mainType = "leave";
    a.subType = "sick";
    a.startTime = "2024-05-06 08:00:00";
    a.endTime = "2024-05-06 12:00:00";
    a.remark = "flu";
    b.mainType = "away";
    b.subType = "trip";
    b.startTime = "2024-05-07 09:00:00";
    b.endTime = "2024-05-08 18:00:00";
    YdPersonFillCheckModel makeUps;
    makeUps.setDataList({&a, &b});
    QTableView table;
    table.setModel(&makeUps);
    auto *edit = new ydPersonFillCheckDelegate(&table);
    table.setItemDelegate(edit);
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table.horizontalHeader()->setSectionResizeMode(YdPersonFillCheckModel::EditColumn, QHeaderView::Fixed);
    table.setColumnWidth(YdPersonFillCheckModel::EditColumn, 60);
    table.resize(800, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QList<int> edited;
    QObject::connect(edit, &ydPersonFillCheckDelegate::ModifyInfo, [&](int r) { edited << r; });
    // The second row is used so that a delegate that always reported row 0 would be noticed.
    const QRect editCell = table.visualRect(makeUps.index(1, YdPersonFillCheckModel::EditColumn));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, edit->buttonRect(editCell, 0).center());
    EXPECT_EQ(edited, QList<int>{1});
    table.grab().save(dir + "/attendance_makeup_table.png");
}
