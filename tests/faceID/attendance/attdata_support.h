#pragma once
// The attendance data page against a simulated recorder with 20 enrolled
// persons in one face group and seeded punches over four days around the
// end of summer time in the computer's zone; the pages' hooks count the
// busy indicator and record toasts; workbooks are read back with openpyxl
// (the tree's reader when that is missing).

#include "attendance_personnelmanagementwidget.h"
#include "attendance_support.h"
#include "attpages_support.h"
#include "databasewrap.h"
#include "date_text.h"
#include "library_support.h"
#include "model_settings.h"
#include "ydattendanceconfigtable.h"
#include "ydattendancejudge.h"
#include "ydattendancerecordorcalculation.h"
#include "ydequipmentmodel.h"
#include "ydpersonmanagementmodel.h"
#include "ydxlsxdocument.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace attdatatest {

// The days of the seeded punches: Friday and Monday are workdays, the
// weekend between them holds the end of summer time in Central Europe.
const QDate kFriday(2026, 10, 23);
const QDate kSaturday(2026, 10, 24);
const QDate kSunday(2026, 10, 25);
const QDate kMonday(2026, 10, 26);
const QDate kTuesday(2026, 10, 27);
constexpr int kPersons = 20;
constexpr int kFirstFace = 101;

// One seeded entry: punches of a face on a day ("hh:mm" each, one minute
// long).
struct Seed {
    int face;
    QDate day;
    QStringList times;
};

inline QJsonArray workbookRows(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, json\n"
                            "try:\n"
                            "    import openpyxl\n"
                            "except ImportError:\n"
                            "    sys.exit(3)\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                            "print(json.dumps([list(r) for r in ws.iter_rows(values_only=True)]))\n"),
             path});
    p.waitForFinished(20000);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // No openpyxl: the tree's own reader.
    YdXlsxDocument doc(path);
    QJsonArray rows;
    if (!doc.isLoaded())
        return rows;
    const YdXlsxDocument::Range r = doc.dimension();
    for (int row = 1; row <= r.lastRow; ++row) {
        QJsonArray cells;
        for (int c = 1; c <= r.lastColumn; ++c)
            cells.append(QJsonValue::fromVariant(doc.read(row, c)));
        rows.append(cells);
    }
    return rows;
}

class AttDataSim : public librarytest::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        atttest::loadTexts();
        ASSERT_NO_FATAL_FAILURE(atttest::openTestBase(dir.path()));
        config = std::make_unique<ydAttendanceConfigTable>();
        ASSERT_TRUE(config->setBasicRules(atttest::officeRules()));

        FaceConfigHooks::get().showBusy = [this](QWidget *, int) {
            ++busyShown;
            if (onBusy)
                onBusy();
        };
        FaceConfigHooks::get().hideBusy = [this] { ++busyHidden; };
        YdAttendanceRecordOrCalculation::saveFileChooser() = [this] {
            ++choices;
            return saveTo;
        };
        Attendance_PersonnelManagementWidget::autoLoadDone() = false;
        persons = std::make_unique<YdPersonManagementModel>();
        rec = addRecorder("Gate recorder");
        rec->device->m_faceGroups.insert(1, QJsonObject{{"Id", 1}, {"Name", "Staff"}});
        rec->device->m_channelNum = 4;
        QJsonArray people;
        for (int i = 1; i <= kPersons; ++i)
            people.append(QJsonObject{{"Id", kFirstFace - 1 + i}, {"GrpId", 1}, {"Name", QString("Person %1").arg(i)}});
        rec->set({{"ai_persons", people}});
        list = std::make_unique<YdEquipmentModel>();
        list->addDevice(rec->device.get(), false);
    }
    void TearDown() override
    {
        YdAttendanceRecordOrCalculation::saveFileChooser() = nullptr;
        list.reset();
        persons.reset();
        config.reset();
        DataBaseWrap::release("base");
        Model_Settings::qsettings()->setValue("function-customize/LanguageCurrent", 1);
        Model_Settings::resetStore();
        LibraryTest::TearDown();
    }
    static void setPersian(bool on)
    {
        Model_Settings::qsettings()->setValue("function-customize/LanguageCurrent", on ? 0x200000 : 1);
    }
    // The seeds as the recorder's punches.
    void seed(const QList<Seed> &seeds)
    {
        QJsonArray punches;
        for (const Seed &s : seeds)
            punches.append(QJsonObject{{"Id", s.face},
                                       {"date", formatDate(s.day, "yyyy-MM-dd")},
                                       {"times", QJsonArray::fromStringList(s.times)},
                                       {"seconds", 60}});
        rec->set({{"att_punches", punches}});
    }
    void setRecognitions(const QJsonArray &recognitions) { rec->set({{"ai_recognitions", recognitions}}); }
    QJsonArray pagesAsked() { return rec->state().value("device").toObject().value("att_pages").toArray(); }
    // Runs a tab's search from its button and waits until it has ended.
    bool search(YdAttendanceRecordOrCalculation &tab, const QDate &from, const QDate &to, const QString &name = {})
    {
        tab.startEdit()->setDate(from);
        tab.endEdit()->setDate(to);
        tab.nameEdit()->setText(name);
        const int hidden = busyHidden;
        QTest::mouseClick(tab.searchButton(), Qt::LeftButton);
        return yd::test::waitUntil([&] { return busyHidden > hidden && !tab.isSearching(); }, 15000);
    }

    librarytest::SimRecorder *rec = nullptr;
    std::unique_ptr<YdEquipmentModel> list;
    std::unique_ptr<YdPersonManagementModel> persons;
    std::unique_ptr<ydAttendanceConfigTable> config;
    int busyShown = 0, busyHidden = 0, choices = 0;
    std::function<void()> onBusy;
    QString saveTo;
};

} // namespace attdatatest
