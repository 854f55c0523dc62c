// The attendance data page and its record and calculation tabs against a
// simulated recorder: the person load a tab asks for, the search and its
// pages, the verdicts of seeded punches, the name filter, the device
// chooser, the quick open, and a device status change during a search.
#include "attdata_support.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "date_text.h"

#include "attendancehooks.h"
#include "ydaiattendancefillcheck.h"
#include "ydattendancecalculationmodel.h"
#include "ydfacedetailinfoobj.h"
#include "ydattendancedataanalysis.h"
#include "ydattendancedatamodel.h"
#include "ydcombobox.h"
#include "ydequipmentheadview.h"
#include "yddatetimeedit.h"
#include "ydfacedevbtn.h"
#include "ydlineedit.h"
#include "ydpersondata.h"
#include "ydwaitingdialog.h"

#include "device_tree_support.h"
#include "widget_playback_fisheye.h"
#include "yddev.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTest>

using namespace attdatatest;

namespace {

using S = YdAttendanceStatus::Code;

// The week's punches and the verdict each person's day should get.
struct DayExpectation {
    int face;
    QDate day;
    QStringList times;
    int status;
};

const QList<DayExpectation> &weekCases()
{
    static const QList<DayExpectation> cases = {
        {101, kFriday, {"08:00", "17:40"}, S::Normal},
        {101, kMonday, {"08:00", "17:40"}, S::Normal},
        {102, kFriday, {"09:05", "17:40"}, S::Late},
        {103, kFriday, {"08:00", "17:20"}, S::LeftEarly},
        {104, kFriday, {"09:05", "17:20"}, S::LateAndLeftEarly},
        // One punch signs in, and nothing signs out.
        {105, kFriday, {"08:00"}, S::Absent},
        {106, kSaturday, {"10:00", "15:00"}, S::RestDayWork},
        // The day the clocks go back in the computer's zone.
        {107, kSunday, {"10:00", "15:00"}, S::RestDayWork},
        {108, kMonday, {"07:50", "18:30"}, S::Normal},
    };
    return cases;
}

// Every other person comes on time on Friday.
QList<Seed> weekSeeds()
{
    QList<Seed> seeds;
    for (const DayExpectation &c : weekCases())
        seeds.append({c.face, c.day, c.times});
    for (int face = 109; face < kFirstFace + kPersons; ++face)
        seeds.append({face, kFriday, {"08:00", "17:40"}});
    // A face that matched nobody, and a punch on the morning after the
    // range: before the next check-in window it still belongs to the search.
    seeds.append({0, kFriday, {"08:10"}});
    seeds.append({101, kTuesday, {"06:30", "07:30"}});
    return seeds;
}

int expectedStatus(int face, const QDate &day)
{
    for (const DayExpectation &c : weekCases())
        if (c.face == face && c.day == day)
            return c.status;
    if (day == kSaturday || day == kSunday)
        return S::Rest;
    if (day == kFriday && face >= 109)
        return S::Normal;
    return S::Absent;
}

QString deviceText(const QDate &d, const QString &hhmm)
{
    return formatDate(d, "yyyy-MM-dd ") + hhmm + ":00";
}

class AttDataPage : public AttDataSim {
protected:
    void SetUp() override
    {
        AttDataSim::SetUp();
        zone = std::make_unique<atttest::ScopedTimeZone>("CET-1CEST,M3.5.0,M10.5.0/3");
    }
    void TearDown() override
    {
        page.reset();
        zone.reset();
        AttDataSim::TearDown();
    }
    ydAttendanceDataAnalysis &makePage()
    {
        page = std::make_unique<ydAttendanceDataAnalysis>(nullptr, persons.get(), config.get());
        page->resize(1400, 700);
        page->show();
        return *page;
    }
    std::unique_ptr<atttest::ScopedTimeZone> zone;
    std::unique_ptr<ydAttendanceDataAnalysis> page;
};

TEST_F(AttDataPage, TheTabsShowTheVerdictsOfTheSeededPunches)
{
    seed(weekSeeds());
    ydAttendanceDataAnalysis &p = makePage();
    YdAttendanceRecordOrCalculation &records = *p.recordPage();
    YdAttendanceRecordOrCalculation &calc = *p.calculationPage();
    EXPECT_EQ(p.stack()->currentIndex(), 0);
    EXPECT_FALSE(p.reportButton()->isVisible());
    EXPECT_FALSE(records.reportButton()->isVisible());
    ASSERT_EQ(records.deviceChooser()->count(), 1);

    // The first search finds another device's (no) persons: the page loads
    // the recorder's faces, then the record tab searches by itself.
    ASSERT_TRUE(search(records, kFriday, kMonday));
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").size(), 1);
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetById").last().value("FacesId").toArray().size(), kPersons);
    EXPECT_EQ(persons->rowCount(), kPersons);
    const QJsonObject asked = rec->bodies("/API/AI/SnapedFaces/Search").last();
    EXPECT_EQ(asked.value("MsgId").toString(), "Clock_SearchSnapedFaces_ZEZ");
    EXPECT_EQ(asked.value("StartTime").toString(), "2026-10-23 00:00:00");
    // Up to the next morning's check-in window.
    EXPECT_EQ(asked.value("EndTime").toString(), "2026-10-27 07:00:00");
    EXPECT_EQ(asked.value("Chn").toArray(), QJsonArray({0, 1, 2, 3}));
    EXPECT_EQ(asked.value("AlarmGroup").toArray(), QJsonArray({1}));
    EXPECT_EQ(asked.value("count").toInt(), 0);

    // Every passage of a person in the range, the morning after's first one
    // included, in the recorder's order; the unmatched face nowhere.
    QStringList expected;
    for (const Seed &s : weekSeeds())
        for (const QString &t : s.times)
            if (s.face != 0 && (s.day < kTuesday || t < "07:00"))
                expected << QString("Person %1|%2").arg(s.face - kFirstFace + 1).arg(deviceText(s.day, t));
    QStringList shown;
    YdAttendanceDataModel *rm = records.recordModel();
    for (int r = 0; r < rm->rowCount(); ++r)
        shown << rm->index(r, YdAttendanceDataModel::NameColumn).data().toString() + "|" +
                     rm->index(r, YdAttendanceDataModel::StartColumn).data().toString();
    EXPECT_EQ(shown, expected);
    atttest::screenshot(p, "attendance_data_records");

    // The calculation tab: the persons are the recorder's already.
    QTest::mouseClick(p.calculationButton(), Qt::LeftButton);
    EXPECT_EQ(p.stack()->currentIndex(), 1);
    EXPECT_TRUE(p.calculationButton()->isSelected());
    EXPECT_FALSE(p.recordButton()->isSelected());
    ASSERT_TRUE(search(calc, kFriday, kMonday));
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").size(), 1);
    EXPECT_EQ(rec->bodies("/API/AI/SnapedFaces/Search").last().value("MsgId").toString(),
              "Calculat_SearchSnapedFaces_ZEZ");
    YdAttendanceCalculationModel *cm = calc.calculationModel();
    ASSERT_EQ(cm->rows().size(), kPersons * 4);
    for (const YdAttendanceCalculationObj *row : cm->rows()) {
        EXPECT_EQ(row->status, expectedStatus(row->personId, row->date))
            << row->personId << " " << row->date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(row->isWorkday, row->date != kSaturday && row->date != kSunday);
        EXPECT_EQ(row->name, QString("Person %1").arg(row->personId - kFirstFace + 1));
    }
    EXPECT_TRUE(calc.reportButton()->isVisible());
    atttest::screenshot(p, "attendance_data_calculation");
}

TEST_F(AttDataPage, TheDetailsButtonShowsThePersonsCapturesOfTheDay)
{
    seed(weekSeeds());
    const AttendanceHooks saved = AttendanceHooks::get();
    QStringList captures;
    QString title;
    AttendanceHooks::get().runDialog = [&](QWidget *content, const QString &t, QWidget *) {
        title = t;
        if (auto *card = qobject_cast<YdFaceDetailinfoObj *>(content))
            for (int r = 0; r < card->captureTable()->rowCount(); ++r)
                for (int c = 0; c < card->captureTable()->columnCount(); ++c)
                    if (QTableWidgetItem *item = card->captureTable()->item(r, c))
                        captures << item->text();
        delete content;
        return 0;
    };
    ydAttendanceDataAnalysis &p = makePage();
    p.OnAttendanceDataCalculationClick();
    YdAttendanceRecordOrCalculation &calc = *p.calculationPage();
    ASSERT_TRUE(search(calc, kFriday, kFriday, "Person 2"));
    // Person 2's Friday: late in, on time out.
    int row = -1;
    for (int r = 0; r < calc.calculationModel()->rows().size(); ++r)
        if (calc.calculationModel()->rows().at(r)->personId == 102)
            row = r;
    ASSERT_GE(row, 0);
    QTableView *table = calc.table();
    const QRect cell =
        table->visualRect(calc.calculationModel()->index(row, YdAttendanceCalculationModel::DetailsColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    AttendanceHooks::get() = saved;
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(captures.join(' ').contains("09:05:00")) << captures.join(' ').toStdString();
    EXPECT_TRUE(captures.join(' ').contains("17:40:00")) << captures.join(' ').toStdString();
}

// A correction saved in the corrections dialog after the persons were loaded
// counts at the next calculation, without the list being obtained again.
TEST_F(AttDataPage, ACorrectionSavedSinceTheLoadCounts)
{
    seed(weekSeeds());
    ydAttendanceDataAnalysis &p = makePage();
    p.OnAttendanceDataCalculationClick();
    YdAttendanceRecordOrCalculation &calc = *p.calculationPage();
    auto rowOf = [&](int face) -> const YdAttendanceCalculationObj * {
        for (const YdAttendanceCalculationObj *r : calc.calculationModel()->rows())
            if (r->personId == face)
                return r;
        return nullptr;
    };
    ASSERT_TRUE(search(calc, kFriday, kFriday, "Person 2"));
    ASSERT_TRUE(rowOf(102));
    EXPECT_EQ(rowOf(102)->status, S::Late);
    EXPECT_FALSE(rowOf(102)->madeUp);
    const int loads = rec->bodies("/API/AI/AddedFaces/GetId").size();

    // Person 2 was excused for Friday morning.
    {
        ydAIAttendanceFillCheck dialog;
        ASSERT_NE(persons->findPerson(102), nullptr);
        dialog.setPersonId(persons->findPerson(102)->id);
        dialog.calendar()->setSelectedDates({kFriday});
        dialog.startTime()->setTime(QTime(8, 0));
        dialog.endTime()->setTime(QTime(9, 30));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        ASSERT_EQ(dialog.records().size(), 1);
    }
    ASSERT_TRUE(search(calc, kFriday, kFriday, "Person 2"));
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").size(), loads) << "the persons are not loaded again";
    ASSERT_TRUE(rowOf(102));
    EXPECT_TRUE(rowOf(102)->madeUp);
    EXPECT_EQ(rowOf(102)->status, S::Normal);
}

TEST_F(AttDataPage, PagesFollowTheSearchCount)
{
    QJsonArray many;
    const qint64 base = atttest::deviceSeconds(kFriday, QTime(8, 0));
    for (int i = 0; i < 1234; ++i)
        many.append(QJsonObject{{"MatchedFaceId", kFirstFace + i % kPersons},
                                {"StartTime", double(base + i * 20)},
                                {"EndTime", double(base + i * 20 + 5)},
                                {"Chn", 0}});
    setRecognitions(many);
    ydAttendanceDataAnalysis &p = makePage();
    YdAttendanceRecordOrCalculation &records = *p.recordPage();
    // The recorder may send fewer than asked: the next page starts after
    // what came and asks for the rest, until the search's count has come.
    struct Case {
        int cap;
        QJsonArray pages; // [StartIndex, Count] asked
    } cases[] = {
        {0, {QJsonArray{0, 500}, QJsonArray{500, 500}, QJsonArray{1000, 234}}},
        {300,
         {QJsonArray{0, 500}, QJsonArray{300, 500}, QJsonArray{600, 500}, QJsonArray{900, 334},
          QJsonArray{1200, 34}}},
        {500, {QJsonArray{0, 500}, QJsonArray{500, 500}, QJsonArray{1000, 234}}},
    };
    for (const Case &c : cases) {
        rec->set({{"att_page_cap", c.cap}, {"att_pages", QJsonArray()}});
        ASSERT_TRUE(search(records, kFriday, kFriday)) << c.cap;
        EXPECT_EQ(pagesAsked(), c.pages) << c.cap;
        EXPECT_EQ(records.recordModel()->rowCount(), 1234) << c.cap;
    }
    const QJsonObject page = rec->bodies("/API/AI/SnapedFaces/GetByIndex").last();
    for (const char *key : {"SimpleInfo", "WithFaceImage", "WithBodyImage", "WithBackgroud", "WithFeature", "Engine"})
        EXPECT_EQ(page.value(key).toInt(-1), 0) << key;
    EXPECT_EQ(page.value("MatchedFaces").toInt(), 1);
}

TEST_F(AttDataPage, NothingFoundStillGivesTheDays)
{
    ydAttendanceDataAnalysis &p = makePage();
    YdAttendanceRecordOrCalculation &calc = *p.calculationPage();
    p.OnAttendanceDataCalculationClick();
    ASSERT_TRUE(search(calc, kFriday, kSunday));
    EXPECT_TRUE(rec->bodies("/API/AI/SnapedFaces/GetByIndex").isEmpty());
    ASSERT_EQ(calc.calculationModel()->rows().size(), kPersons * 3);
    for (const YdAttendanceCalculationObj *row : calc.calculationModel()->rows())
        EXPECT_EQ(row->status, row->date == kFriday ? S::Absent : S::Rest);

    // The header's box checks every row, and a row unchecked shows "some".
    YdEquipmentHeadView *header = calc.header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    EXPECT_EQ(calc.calculationModel()->checkedRows().size(), kPersons * 3);
    calc.calculationModel()->setData(calc.calculationModel()->index(0, 0), 0, Qt::CheckStateRole);
    EXPECT_EQ(header->checkState(), 1);
    // A new search starts unchecked.
    ASSERT_TRUE(search(calc, kFriday, kFriday));
    EXPECT_EQ(header->checkState(), 0);
    EXPECT_TRUE(calc.calculationModel()->checkedRows().isEmpty());
}

TEST_F(AttDataPage, TheNameFilterAndTheChecksBeforeASearch)
{
    seed(weekSeeds());
    ydAttendanceDataAnalysis &p = makePage();
    YdAttendanceRecordOrCalculation &records = *p.recordPage();
    ASSERT_TRUE(search(records, kFriday, kFriday));

    struct Case {
        const char *filter;
        QStringList names; // the persons whose Friday punches show
    } cases[] = {
        {"", {}},
        {"person 1", {"Person 1", "Person 10", "Person 11", "Person 12", "Person 13", "Person 14", "Person 15",
                      "Person 16", "Person 17", "Person 18", "Person 19"}},
        {"SON 2", {"Person 2", "Person 20"}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(search(records, kFriday, kFriday, c.filter)) << c.filter;
        QSet<QString> shown;
        for (const YdAttendanceRecordObj *r : records.recordModel()->rows())
            shown.insert(r->name);
        QSet<QString> want;
        for (const Seed &s : weekSeeds()) {
            const QString name = QString("Person %1").arg(s.face - kFirstFace + 1);
            if (s.face != 0 && s.day == kFriday && (c.names.isEmpty() || c.names.contains(name)))
                want.insert(name);
        }
        EXPECT_EQ(shown, want) << c.filter;
        // The recorder is asked for all persons' groups whatever the filter.
        EXPECT_EQ(rec->bodies("/API/AI/SnapedFaces/Search").last().value("AlarmGroup").toArray(), QJsonArray({1}));
    }

    const int searches = rec->bodies("/API/AI/SnapedFaces/Search").size();
    struct Refused {
        const char *filter;
        QDate from, to;
        int text;
    } refused[] = {
        {"nobody", kFriday, kFriday, 1201},
        {"", kMonday, kFriday, 1237},
    };
    for (const Refused &c : refused) {
        toasts.clear();
        records.startEdit()->setDate(c.from);
        records.endEdit()->setDate(c.to);
        records.nameEdit()->setText(c.filter);
        QTest::mouseClick(records.searchButton(), Qt::LeftButton);
        EXPECT_TRUE(toasted(c.text)) << c.filter;
        EXPECT_FALSE(records.isSearching());
    }
    // A chosen recorder that went offline is not searched, silently.
    toasts.clear();
    records.startEdit()->setDate(kFriday);
    records.endEdit()->setDate(kFriday);
    records.nameEdit()->clear();
    rec->device->m_connStatus = 0;
    QTest::mouseClick(records.searchButton(), Qt::LeftButton);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(records.isSearching());
    // Back online it is searched: once that search is in and answered, one
    // of the offline recorder would have been in before it.
    rec->device->m_connStatus = 1;
    QTest::mouseClick(records.searchButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec->bodies("/API/AI/SnapedFaces/Search").size() > searches; }));
    ASSERT_TRUE(rec->settled());
    EXPECT_EQ(rec->bodies("/API/AI/SnapedFaces/Search").size(), searches + 1);
}

TEST_F(AttDataPage, TheChooserListsOnlyUsableRecorders)
{
    struct Case {
        const char *name;
        std::function<void(DeviceIteminfo *)> make;
    } cases[] = {
        {"Offline recorder", [](DeviceIteminfo *d) { d->m_connStatus = 0; }},
        {"Recorder without faces", [](DeviceIteminfo *d) { d->m_supportFaceOp = false; }},
        {"Camera", [](DeviceIteminfo *d) { d->m_devType = 4; }},
        {"Second recorder", [](DeviceIteminfo *) {}},
    };
    for (const Case &c : cases) {
        librarytest::SimRecorder *r = addRecorder(c.name);
        c.make(r->device.get());
        list->addDevice(r->device.get(), false);
    }
    ydAttendanceDataAnalysis &p = makePage();
    QStringList names;
    for (int i = 0; i < p.recordPage()->deviceChooser()->count(); ++i)
        names << p.recordPage()->deviceChooser()->itemText(i);
    EXPECT_EQ(names, QStringList({"Gate recorder", "Second recorder"}));

    // A refill keeps the chosen device.
    p.recordPage()->deviceChooser()->setCurrentIndex(1);
    p.recordPage()->updataDevLogin(rec->device->m_id);
    EXPECT_EQ(p.recordPage()->deviceChooser()->currentText(), "Second recorder");
}

// The searched device's own status change lets the search's replies go: the
// search ends with a message. Another device's change leaves it running.
TEST_F(AttDataPage, TheSearchedDevicesStatusChangeEndsTheSearchWithAMessage)
{
    seed(weekSeeds());
    ydAttendanceDataAnalysis &p = makePage();
    YdAttendanceRecordOrCalculation &records = *p.recordPage();
    ASSERT_TRUE(search(records, kFriday, kFriday));
    const int rowsBefore = records.recordModel()->rowCount();
    ASSERT_GT(rowsBefore, 0);

    // Another device's connection changes while the search is out.
    onBusy = [this] { list->emitDevConnectStatusChange(4242); };
    toasts.clear();
    rec->set({{"att_pages", QJsonArray()}});
    ASSERT_TRUE(search(records, kFriday, kFriday));
    EXPECT_FALSE(toasted(3466));
    EXPECT_FALSE(pagesAsked().isEmpty());
    EXPECT_EQ(records.recordModel()->rowCount(), rowsBefore);

    // The searched device's own.
    onBusy = [this] { list->emitDevConnectStatusChange(quint64(rec->device->m_id)); };
    rec->set({{"att_pages", QJsonArray()}});
    toasts.clear();
    const int hidden = busyHidden;
    records.startEdit()->setDate(kFriday);
    records.endEdit()->setDate(kMonday);
    QTest::mouseClick(records.searchButton(), Qt::LeftButton);
    EXPECT_FALSE(records.isSearching());
    EXPECT_EQ(busyHidden, hidden + 1);
    EXPECT_TRUE(toasted(3466));
    EXPECT_FALSE(languageText(3466).isEmpty());
    // The search's late reply goes nowhere: no pages, an empty table.
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec->bodies("/API/AI/SnapedFaces/Search").size() >= 3; }));
    ASSERT_TRUE(rec->settled());
    EXPECT_TRUE(pagesAsked().isEmpty());
    EXPECT_EQ(records.recordModel()->rowCount(), 0);
    // Answers to the ended search, however they come, ask for nothing.
    records.ParseRecord_SearchSnapedFaces(QJsonObject{{"MsgId", "Clock_SearchSnapedFaces_ZEZ"}, {"Count", 12}});
    records.ParseRecord_GetSnapedFaces(QJsonObject{{"MsgId", "Clock_GetSnapedFaces_ZEZ"},
                                                   {"Count", 1},
                                                   {"SnapedFaceInfo", QJsonArray{QJsonObject{{"MatchedFaceId", 101}}}}});
    // What they made the page send would be out now: answered, or waiting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(rec->settled());
    EXPECT_TRUE(pagesAsked().isEmpty());
    EXPECT_EQ(records.recordModel()->rowCount(), 0);
    EXPECT_FALSE(records.isSearching());

    // The next search runs normally.
    onBusy = nullptr;
    ASSERT_TRUE(search(records, kFriday, kFriday));
    EXPECT_EQ(records.recordModel()->rowCount(), rowsBefore);
}

// A refused page is reported by the reply router and never reaches the
// tab: the search is over when the busy indicator times out, and a later
// status change of some device does not speak of a search ending.
// A recorder that refuses the search or one of its pages: the failure is
// shown, the search is over at once (not at the busy time-out) with what did
// arrive, nothing later of it is taken, and nothing reads as a success.
TEST_F(AttDataPage, ARefusedSearchOrPageEndsTheSearchAtOnce)
{
    seed(weekSeeds());
    ydAttendanceDataAnalysis &p = makePage();
    YdAttendanceRecordOrCalculation &records = *p.recordPage();
    YdAttendanceRecordOrCalculation &calc = *p.calculationPage();
    ASSERT_TRUE(search(records, kFriday, kFriday)); // the persons are loaded
    Model_MsgHelper hub;
    Model_MsgHelper::setInstance(&hub);
    struct Case {
        const char *name;
        YdAttendanceRecordOrCalculation *tab;
        const char *path;
        bool pageAsked;
    } cases[] = {
        {"record search refused", &records, "/API/AI/SnapedFaces/Search", false},
        {"record page refused", &records, "/API/AI/SnapedFaces/GetByIndex", true},
        {"calculation page refused", &calc, "/API/AI/SnapedFaces/GetByIndex", true},
    };
    for (const Case &c : cases) {
        if (c.tab == &calc)
            p.OnAttendanceDataCalculationClick();
        rec->set({{"ai_result", QJsonObject{{c.path, 5}}}, {"att_pages", QJsonArray()}});
        toasts.clear();
        if (hub.popup())
            hub.popup()->setMessage(QString(), 0);
        const int hidden = busyHidden;
        c.tab->startEdit()->setDate(kFriday);
        c.tab->endEdit()->setDate(kFriday);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(c.tab->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !c.tab->isSearching(); }, 45000)) << c.name;
        EXPECT_LT(clock.elapsed(), 15000) << c.name;
        EXPECT_GT(busyHidden, hidden) << c.name;
        EXPECT_EQ(!pagesAsked().isEmpty(), c.pageAsked) << c.name;
        ASSERT_TRUE(hub.popup()) << c.name;
        EXPECT_EQ(hub.popup()->messageText(), languageText(1201)) << c.name;
        for (const auto &t : toasts)
            EXPECT_FALSE(t.success) << c.name;
        // Nothing arrived: no records; the days of the calculation are judged
        // with no captures.
        if (c.tab == &records)
            EXPECT_EQ(records.recordModel()->rowCount(), 0) << c.name;
        else
            for (const YdAttendanceCalculationObj *row : calc.calculationModel()->rows())
                EXPECT_TRUE(row->status == S::Absent || row->status == S::Rest) << c.name;
        toasts.clear();
        list->emitDevConnectStatusChange(4242);
        EXPECT_FALSE(toasted(3466)) << c.name;
    }
    // A late page of the ended search is not taken.
    const QJsonArray late{QJsonObject{{"MatchedFaceId", 101}}};
    records.ParseRecord_GetSnapedFaces(
        QJsonObject{{"MsgId", "Clock_GetSnapedFaces_ZEZ"}, {"Count", 1}, {"SnapedFaceInfo", late}});
    EXPECT_EQ(records.recordModel()->rowCount(), 0);
    rec->set({{"ai_result", QJsonObject{}}});
    Model_MsgHelper::setInstance(nullptr);
}

TEST_F(AttDataPage, TheQuickOpenLoadsThePersonsOnlyTheFirstTime)
{
    seed(weekSeeds());
    ydAttendanceDataAnalysis &p = makePage();
    p.OnAttendanceDataCalculationClick();
    const int hidden = busyHidden;
    p.openRecordForDevice(rec->device.get());
    EXPECT_EQ(p.stack()->currentIndex(), 0);
    EXPECT_TRUE(p.recordButton()->isSelected());
    ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden > hidden && !p.recordPage()->isSearching(); }));
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").size(), 1);
    EXPECT_EQ(rec->bodies("/API/AI/SnapedFaces/Search").size(), 1);
    // Only the tab that asked searched.
    EXPECT_EQ(p.calculationPage()->calculationModel()->rowCount(), 0);
    EXPECT_TRUE(Attendance_PersonnelManagementWidget::autoLoadDone());

    const int again = busyHidden;
    p.openRecordForDevice(rec->device.get());
    ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden > again && !p.recordPage()->isSearching(); }));
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").size(), 1);
    EXPECT_EQ(rec->bodies("/API/AI/SnapedFaces/Search").size(), 2);
}

TEST_F(AttDataPage, ASecondPersonLoadReplacesTheFirst)
{
    librarytest::SimRecorder *yard = addRecorder("Yard recorder");
    yard->device->m_faceGroups.insert(1, QJsonObject{{"Id", 1}, {"Name", "Staff"}});
    yard->device->m_channelNum = 1;
    yard->set({{"ai_persons", QJsonArray{QJsonObject{{"Id", 7}, {"GrpId", 1}, {"Name", "Guard"}}}}});
    list->addDevice(yard->device.get(), false);
    ydAttendanceDataAnalysis &p = makePage();
    YdXPComboBox *chooser = p.calculationPage()->deviceChooser();
    chooser->setCurrentIndex(chooser->findText("Yard recorder"));
    // Both tabs ask before either load has come back.
    emit p.recordPage()->updataCurModel(rec->device.get());
    emit p.calculationPage()->updataCurModel(yard->device.get());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !yard->bodies("/API/AI/SnapedFaces/Search").isEmpty(); }));
    // Both recorders have answered all they were asked, and the page took it.
    ASSERT_TRUE(rec->settled());
    ASSERT_TRUE(yard->settled());
    EXPECT_EQ(p.currentDevice(), yard->device.get());
    ASSERT_EQ(persons->rowCount(), 1);
    EXPECT_EQ(persons->personAt(0)->faceName, "Guard");
    // The first recorder's replies reached nobody: no search of it.
    EXPECT_TRUE(rec->bodies("/API/AI/SnapedFaces/Search").isEmpty());
    EXPECT_EQ(yard->bodies("/API/AI/SnapedFaces/Search").last().value("MsgId").toString(),
              "Calculat_SearchSnapedFaces_ZEZ");
    // All face ids in one request.
    EXPECT_EQ(yard->bodies("/API/AI/AddedFaces/GetById").size(), 1);
}

TEST_F(AttDataPage, ARecorderWithoutFacesGivesAMessage)
{
    rec->device->m_faceGroups.clear();
    ydAttendanceDataAnalysis &p = makePage();
    const int hidden = busyHidden;
    QTest::mouseClick(p.recordPage()->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return busyHidden > hidden; }));
    EXPECT_TRUE(toasted(1201));
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").last().value("GrpId").toArray(), QJsonArray());
    EXPECT_TRUE(rec->bodies("/API/AI/SnapedFaces/Search").isEmpty());
}

// The program's busy indicator counts nested waits: the person load's wait
// and the search it hands on to are both up, and a page left with a wait of
// its own keeps the indicator (modal) up until that wait times out.
TEST_F(AttDataPage, TheBusyIndicatorEndsWithThePersonLoadsSearch)
{
    seed(weekSeeds());
    atttest::BlockingBusy busy(&busyShown, &busyHidden);
    struct Case {
        const char *filter;
        bool rows; // whether the search after the load finds rows (else: text 1201)
    } cases[] = {{"", true}, {"nobody", false}};
    ydAttendanceDataAnalysis &p = makePage();
    YdAttendanceRecordOrCalculation &records = *p.recordPage();
    for (const Case &c : cases) {
        persons->setDevice(nullptr); // the next search loads the persons again
        toasts.clear();
        records.startEdit()->setDate(kFriday);
        records.endEdit()->setDate(kFriday);
        records.nameEdit()->setText(c.filter);
        QElapsedTimer clock;
        clock.start();
        const bool stuck = busy.leavesAWaitBehind(
            [&] { QTest::mouseClick(records.searchButton(), Qt::LeftButton); },
            [&] {
                return c.rows ? (records.recordModel()->rowCount() > 0 && !records.isSearching()) : toasted(1201);
            });
        EXPECT_FALSE(stuck) << c.filter;
        EXPECT_LT(clock.elapsed(), 15000) << c.filter;
        EXPECT_EQ(busy.waiting.timer(), nullptr) << c.filter;
        EXPECT_EQ(records.recordModel()->rowCount() > 0, c.rows) << c.filter;
        EXPECT_EQ(toasted(1201), !c.rows) << c.filter;
    }
    EXPECT_EQ(rec->bodies("/API/AI/AddedFaces/GetId").size(), 2);
}

TEST_F(AttDataPage, RepliesAndPersonalDataAreNotLogged)
{
    seed(weekSeeds());
    static QStringList logged;
    logged.clear();
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { logged.append(text); });
    ydAttendanceDataAnalysis &p = makePage();
    const bool done = search(*p.recordPage(), kFriday, kMonday);
    p.OnAttendanceDataCalculationClick();
    const bool doneCalc = search(*p.calculationPage(), kFriday, kMonday);
    qInstallMessageHandler(old);
    ASSERT_TRUE(done);
    ASSERT_TRUE(doneCalc);
    for (const QString &line : qAsConst(logged)) {
        EXPECT_FALSE(line.contains("Person ")) << line.toStdString();
        EXPECT_FALSE(line.contains("SnapedFaceInfo")) << line.toStdString();
        EXPECT_FALSE(line.contains("FaceInfo")) << line.toStdString();
    }
}

// Under a Persian interface, in a zone without summer time, the tables
// show the Persian calendar and the verdicts do not move.
TEST_F(AttDataPage, PersianDatesAndTheSameVerdicts)
{
    zone.reset();
    zone = std::make_unique<atttest::ScopedTimeZone>("IRST-3:30");
    setPersian(true);
    seed(weekSeeds());
    ydAttendanceDataAnalysis &p = makePage();
    ASSERT_TRUE(search(*p.recordPage(), kFriday, kFriday, "Person 1"));
    YdAttendanceDataModel *rm = p.recordPage()->recordModel();
    ASSERT_GT(rm->rowCount(), 0);
    // 23 October 2026 is 1 Aban 1405.
    EXPECT_EQ(rm->index(0, YdAttendanceDataModel::StartColumn).data().toString(), "1405-08-01 08:00:00");
    p.OnAttendanceDataCalculationClick();
    ASSERT_TRUE(search(*p.calculationPage(), kFriday, kMonday));
    for (const YdAttendanceCalculationObj *row : p.calculationPage()->calculationModel()->rows())
        EXPECT_EQ(row->status, expectedStatus(row->personId, row->date))
            << row->personId << " " << row->date.toString(Qt::ISODate).toStdString();
    atttest::screenshot(p, "attendance_data_calculation_persian");
}

// A recorder reached only through the SDK: every session message goes to
// the simulator's tunnel path and its reply comes back as a tunnel reply.
class TunnelEnv : public apitest::RecordingApiEnv {
public:
    DeviceIteminfo *device = nullptr;
    quint16 port = 0;
    QNetworkAccessManager nam;
    QList<QJsonObject> sent;
    int sendSessionData(DeviceIteminfo *d, void *, const char *bytes, int length) override
    {
        if (d != device)
            return -1;
        sent << QJsonDocument::fromJson(QByteArray(bytes, length)).object();
        QNetworkRequest post(QUrl(QString("http://127.0.0.1:%1/API/AI/SdkTunnel").arg(port)));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = nam.post(post, QByteArray(bytes, length));
        QPointer<DeviceIteminfo> target(device);
        QObject::connect(reply, &QNetworkReply::finished, [target, reply] {
            reply->deleteLater();
            if (target && target->m_faceOperate)
                target->m_faceOperate->routeTunnelReply(reply->readAll(), target);
        });
        return 0;
    }
};

TEST_F(AttDataPage, ARecorderReachedOnlyThroughTheSdk)
{
    TunnelEnv tunnel;
    ydDev conn{98};
    int session = 0;
    DeviceIteminfo *d = rec->device.get();
    d->m_portType = 2;
    d->m_loginPortType = 2;
    d->m_conn = &conn;
    d->m_httpClientSession = &session;
    tunnel.device = d;
    tunnel.port = rec->sim.port("http_api");
    DeviceApiEnv::install(&tunnel);
    seed(weekSeeds());

    ydAttendanceDataAnalysis &p = makePage();
    p.OnAttendanceDataCalculationClick();
    const bool done = search(*p.calculationPage(), kFriday, kMonday);
    d->m_conn = nullptr;
    d->m_httpClientSession = nullptr;
    DeviceApiEnv::install(nullptr);
    ASSERT_TRUE(done);
    // Nothing went over HTTP; the search names every person, not groups.
    EXPECT_TRUE(rec->bodies("/API/AI/SnapedFaces/Search").isEmpty());
    QJsonObject search;
    for (const QJsonObject &o : qAsConst(tunnel.sent))
        if (o.value("msgType").toString() == "AI_searchSnapedFaces")
            search = o.value("data").toObject();
    ASSERT_FALSE(search.isEmpty());
    EXPECT_FALSE(search.contains("AlarmGroup"));
    EXPECT_EQ(search.value("count").toInt(), kPersons);
    const QJsonArray faces = search.value("FaceInfo").toArray();
    ASSERT_EQ(faces.size(), kPersons);
    for (int i = 0; i < kPersons; ++i)
        EXPECT_EQ(faces.at(i).toObject().value("Id").toInt(), kFirstFace + i);
    ASSERT_EQ(p.calculationPage()->calculationModel()->rows().size(), kPersons * 4);
    for (const YdAttendanceCalculationObj *row : p.calculationPage()->calculationModel()->rows())
        EXPECT_EQ(row->status, expectedStatus(row->personId, row->date));

    // Without a session nothing is sent, and no busy indicator shows.
    const int shown = busyShown;
    const int sent = tunnel.sent.size();
    QTest::mouseClick(p.calculationPage()->searchButton(), Qt::LeftButton);
    EXPECT_EQ(busyShown, shown);
    EXPECT_EQ(tunnel.sent.size(), sent);
}

TEST(AttDataPlayback, TheWindowsOfAPassage)
{
    atttest::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const auto device = [](int h, int m, int sec, const QDate &d = kFriday) {
        return QDateTime(d, QTime(h, m, sec), Qt::UTC);
    };
    const auto local = [](int h, int m, int sec, const QDate &d = kFriday) {
        return QDateTime(d, QTime(h, m, sec), Qt::LocalTime);
    };
    struct Case {
        const char *what;
        QDateTime start, end;
        QDateTime playBegin, playEnd, searchBegin, searchEnd;
    } cases[] = {
        {"3 s play 11 s", device(10, 0, 0), device(10, 0, 3), local(9, 59, 56), local(10, 0, 7), local(9, 49, 56),
         local(10, 10, 7)},
        {"0 s play 10 s", device(10, 0, 0), device(10, 0, 0), local(9, 59, 55), local(10, 0, 5), local(9, 49, 55),
         local(10, 10, 5)},
        {"a long passage plays as it is", device(12, 0, 0), device(12, 0, 40), local(12, 0, 0), local(12, 0, 40),
         local(11, 50, 0), local(12, 10, 40)},
        {"just after midnight", device(0, 5, 0), device(0, 5, 20), local(0, 5, 0), local(0, 5, 20), local(0, 0, 0),
         local(0, 15, 20)},
        {"just before midnight", device(23, 55, 0), device(23, 55, 20), local(23, 55, 0), local(23, 55, 20),
         local(23, 45, 0), local(23, 59, 59)},
        {"the night the clocks go back", device(2, 30, 0, kSunday), device(2, 31, 0, kSunday), local(2, 30, 0, kSunday),
         local(2, 31, 0, kSunday), local(2, 20, 0, kSunday), local(2, 41, 0, kSunday)},
    };
    for (const Case &c : cases) {
        const auto w = YdAttendanceRecordOrCalculation::playbackWindows(c.start, c.end);
        // The same digits on the client's clock.
        EXPECT_EQ(formatDateTime(w.playBegin, "yyyy-MM-dd hh:mm:ss"),
                  formatDateTime(c.playBegin, "yyyy-MM-dd hh:mm:ss"))
            << c.what;
        EXPECT_EQ(formatDateTime(w.playEnd, "yyyy-MM-dd hh:mm:ss"), formatDateTime(c.playEnd, "yyyy-MM-dd hh:mm:ss"))
            << c.what;
        EXPECT_EQ(formatDateTime(w.searchBegin, "yyyy-MM-dd hh:mm:ss"),
                  formatDateTime(c.searchBegin, "yyyy-MM-dd hh:mm:ss"))
            << c.what;
        EXPECT_EQ(formatDateTime(w.searchEnd, "yyyy-MM-dd hh:mm:ss"),
                  formatDateTime(c.searchEnd, "yyyy-MM-dd hh:mm:ss"))
            << c.what;
        EXPECT_EQ(w.playBegin.timeSpec(), Qt::LocalTime) << c.what;
    }
}

TEST_F(AttDataPage, APlaybackNeedsTheRecordsChannel)
{
    ydTreeModel tree;
    // Only camera 0 of the recorder is in the tree; the second punch came
    // from camera 2.
    rec->set({{"att_punches",
               QJsonArray{QJsonObject{{"Id", 101}, {"date", "2026-10-23"}, {"times", QJsonArray{"08:00"}}, {"Chn", 0}},
                          QJsonObject{{"Id", 102}, {"date", "2026-10-23"}, {"times", QJsonArray{"08:05"}},
                                      {"Chn", 2}}}}});
    faceidtest::addDeviceChannels(tree, rec->device.get(), {{0, "Door"}});
    ydAttendanceDataAnalysis &p = makePage();
    YdAttendanceRecordOrCalculation &records = *p.recordPage();
    ASSERT_TRUE(search(records, kFriday, kFriday));
    ASSERT_EQ(records.recordModel()->rowCount(), 2);

    struct Case {
        int row;
        bool plays;
    } cases[] = {{-1, false}, {2, false}, {1, false}};
    for (const Case &c : cases) {
        records.PlayRecordVideo(c.row);
        EXPECT_EQ(records.pendingPlayback() != nullptr, c.plays) << c.row;
    }
    // The play button of the first row, clicked.
    QTableView *table = records.table();
    const QRect cell = table->visualRect(records.recordModel()->index(0, YdAttendanceDataModel::PlayColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    Widget_Playback_Fisheye *view = records.pendingPlayback();
    ASSERT_TRUE(view);
    // A 30 s passage plays as it is, on the table's digits.
    EXPECT_EQ(formatDateTime(view->playWindowBegin(), "yyyy-MM-dd hh:mm:ss"), "2026-10-23 08:00:00");
    EXPECT_EQ(formatDateTime(view->playWindowEnd(), "yyyy-MM-dd hh:mm:ss"), "2026-10-23 08:00:30");
    EXPECT_EQ(YdAttendanceRecordOrCalculation::playbackDialog(), nullptr);
}

} // namespace

// What the playback view's record search answers: a found recording shows
// once in the program's playback dialog, which goes (with the view) when it
// is closed; none found shows nothing and the view goes.
TEST_F(AttDataPage, APlaybackDialogGoesWhenItIsClosed)
{
    ydTreeModel tree;
    rec->set({{"att_punches",
               QJsonArray{QJsonObject{{"Id", 101}, {"date", "2026-10-23"}, {"times", QJsonArray{"08:00"}}}}}});
    faceidtest::addDeviceChannels(tree, rec->device.get(), {{0, "Door"}});
    ydAttendanceDataAnalysis &p = makePage();
    YdAttendanceRecordOrCalculation &records = *p.recordPage();
    ASSERT_TRUE(search(records, kFriday, kFriday));
    ASSERT_EQ(records.recordModel()->rowCount(), 1);

    struct Case {
        bool found;
    } cases[] = {{true}, {false}, {true}};
    for (const Case &c : cases) {
        records.PlayRecordVideo(0);
        QPointer<Widget_Playback_Fisheye> view = records.pendingPlayback();
        ASSERT_TRUE(view) << c.found;
        // The dialog runs modally: it is looked at, then closed, from within.
        // A look every few milliseconds, which runs in the dialog's own loop
        // too, closes it once it is there; found nothing, the view goes.
        QPointer<Dialog_Base> shown;
        bool showedTheView = false, closed = false;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (closed || !(shown = YdAttendanceRecordOrCalculation::playbackDialog()))
                return;
            showedTheView = view && shown->isAncestorOf(view);
            closed = true;
            shown->reject();
        });
        look.start();
        emit view->getRecSuccess(c.found);
        ASSERT_TRUE(yd::test::waitUntil([&] { return c.found ? closed : !view; }, 10000)) << c.found;
        look.stop();
        EXPECT_EQ(closed, c.found) << c.found;
        EXPECT_EQ(showedTheView, c.found) << c.found;
        EXPECT_EQ(YdAttendanceRecordOrCalculation::playbackDialog(), nullptr) << c.found;
        ASSERT_TRUE(yd::test::waitUntil([&] { return !view && !shown; }, 3000)) << c.found;
    }
}

// The columns after the name share the table's width less 200 pixels,
// whatever the page's width, on both tabs.
TEST_F(AttDataPage, TheColumnsFollowThePagesWidth)
{
    ydAttendanceDataAnalysis &p = makePage();
    for (YdAttendanceRecordOrCalculation *tab : {p.recordPage(), p.calculationPage()}) {
        p.OnAttendanceDataCalculationClick();
        if (tab == p.recordPage())
            p.OnAttendanceDataRecordClick();
        for (int width : {900, 1400, 2000}) {
            p.resize(width, 700);
            QApplication::processEvents();
            QTableView *table = tab->table();
            const int n = table->model()->columnCount();
            ASSERT_GT(n, 3);
            EXPECT_EQ(table->columnWidth(0), 20) << width;
            EXPECT_EQ(table->columnWidth(1), 30) << width;
            EXPECT_EQ(table->columnWidth(2), 150) << width;
            // The last column stretches.
            for (int c = 3; c < n - 1; ++c)
                EXPECT_EQ(table->columnWidth(c), (table->width() - 200) / (n - 2)) << width << " column " << c;
        }
    }
}
