/*
 * Turns recorder captures and stored corrections into one judged row for each person and day, and
 * serves the rows to a table view. The calls build on each other: setPersonDays lays out an empty
 * grid of persons and days, SetCalculatData files each capture under its day and then judges, and
 * calculate judges the same grid again. Table rows and capture texts run in parallel, so row i
 * uses entry i of the texts. Rows are replaced only inside a model reset, so that views let go of
 * their indexes first.
 */
#include "ydattendancecalculationmodel.h"

#include "attendancehooks.h"
#include "checkedtable.h"
#include "date_text.h"
#include "dialog_base.h"
#include "language_text.h"
#include "settingreaders.h"
#include "ydattendanceconfigtable.h"
#include "ydattendancewidget.h"
#include "ydfacedetailinfoobj.h"
#include "ydpersondata.h"
#include "ydpersonmanagementmodel.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <iterator>
#include <cmath>

using namespace YdAttendanceStatus;

namespace {

// Ids for languageText. Header texts are looked up once in the constructor, cell texts on each
// data() call.
enum Text {
    kNumberText = 154,
    kNameText = 717,
    kDateText = 1233,
    kDayKindText = 1636,
    kResultText = 1609,
    kSignInText = 1610,
    kSignOutText = 1611,
    kMakeUpTypeText = 1613,
    kMadeUpText = 1614,
    kOvertimeText = 1615,
    kWeightedText = 2762,
    kContentColumnText = 483,
    kWorkdayText = 2242,
    kRestDayText = 2243,
    // The plain "yes" of the yes/no cells: 1729 names the leave type "Leave".
    kYesText = 312,
    kNoText = 1731,
    kDetailsTitle = 920,
};

// Layout of a stored make-up time. storedTime takes only the length from here, so its offsets 10
// and 11 have to change along with it.
const char kStoredTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

// A device time: unsigned seconds since 1970, shown as UTC (the device's
// own wall clock, whatever the computer's zone).
QDateTime deviceTime(const QJsonValue &v)
{
    // Going through quint32 keeps seconds past 2147483647, where a signed 32-bit count would turn
    // negative. A missing field becomes 0, the start of 1970.
    return deviceClockFromSeconds(qint64(quint32(v.toVariant().toUInt())));
}

// A make-up time as stored: the same wall clock as the captures, so both
// compare in one time spec.
QDateTime storedTime(const QString &text)
{
    // sizeof counts the closing zero byte, so the text must have exactly 19 characters. The check
    // has to come first because at(10) below needs a text that long. An empty or cut text gives an
    // invalid time, and calculateRows skips a correction whose start is invalid.
    if (text.size() != int(sizeof(kStoredTimeFormat)) - 1)
        return QDateTime();
    const QDate d = parseDate(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime t = parseTime(text.mid(11), QStringLiteral("hh:mm:ss"));
    if (!d.isValid() || !t.isValid() || text.at(10) != QLatin1Char(' '))
        return QDateTime();
    return deviceClock(d, t);
}

// Rounds to two decimals: 7.456 becomes 745.6, then 746, then 7.46. Absent and rest rows show 0
// whatever value they carry, and the negated test sends NaN to 0 as well as negative numbers.
QVariant hoursValue(int status, float value)
{
    if (status == Absent || status == Rest || !(value > 0))
        return 0;
    return float(std::round(value * 100) / 100);
}

} // namespace

// The headers follow the order of the Column enum: a blank one for the check column and twelve
// texts make up the thirteen of ColumnCount. A new column needs its place in both.
YdAttendanceCalculationModel::YdAttendanceCalculationModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers << QCoreApplication::translate("YdAttendanceCalculationModel", " ");
    for (int id : {kNumberText, kNameText, kDateText, kDayKindText, kResultText, kSignInText, kSignOutText,
                   kMakeUpTypeText, kMadeUpText, kOvertimeText, kWeightedText, kContentColumnText})
        m_headers << languageText(id);
}

YdAttendanceCalculationModel::~YdAttendanceCalculationModel() { qDeleteAll(m_rows); }

// The position in the array is the status code, so codes 0 to 6 have a text and any other gives an
// empty string.
QString YdAttendanceCalculationModel::statusText(int status)
{
    static const int texts[] = {1728, 2244, 1226, 1227, 1238, 1615, 1730};
    return status >= 0 && status < int(std::size(texts)) ? languageText(texts[status]) : QString();
}

ydAttendanceConfigTable *YdAttendanceCalculationModel::config() const
{
    return m_config ? m_config : ydAttendanceConfigTable::instance();
}

// Tells the views nothing, so callers wrap it in a model reset. The checked list points to the
// same rows without owning them and must be emptied together with them.
void YdAttendanceCalculationModel::deleteRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    m_checkedRows.clear();
}

void YdAttendanceCalculationModel::clearData()
{
    beginResetModel();
    deleteRows();
    endResetModel();
}

// Drops rows and captures and gives each person an empty record for every day of the range, both
// ends included: 1 to 3 March makes three. These records are why a day without captures still gets
// a row. Id 0 is left out, as it is in SetCalculatData.
void YdAttendanceCalculationModel::setPersonDays(const QList<int> &personIds, const QDate &from, const QDate &to)
{
    beginResetModel();
    deleteRows();
    m_days.clear();
    for (int id : personIds) {
        if (id == 0)
            continue;
        QMap<QDate, YdAttendanceDayRecord> &days = m_days[id];
        // The validity test matters for an invalid start: such a date sorts before every valid one
        // and addDays leaves it invalid, so the comparison alone would never end the loop.
        for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1))
            days.insert(d, YdAttendanceDayRecord());
    }
    endResetModel();
}

// Adds to the day records and the rows and clears neither, so setPersonDays has to run before each
// call. The person pointers are kept for later calculate() calls but are not owned here.
void YdAttendanceCalculationModel::SetCalculatData(const QList<QJsonObject> &records,
                                                   const QMap<int, QString> &personNames,
                                                   const QMap<int, YdPersonData *> &persons)
{
    beginResetModel();
    m_personNames = personNames;
    m_persons = persons;
    for (const QJsonObject &r : records) {
        const int faceId = r.value(QLatin1String("MatchedFaceId")).toVariant().toInt();
        if (faceId == 0)
            continue;
        auto person = m_days.find(faceId);
        if (person == m_days.end())
            continue;
        const QDateTime start = deviceTime(r.value(QLatin1String("StartTime")));
        const QDateTime end = deviceTime(r.value(QLatin1String("EndTime")));
        // The start alone picks the day: a capture from 23:58 to 00:03 counts for the day it
        // began. Days outside the grid are dropped.
        auto day = person->find(start.date());
        if (day == person->end())
            continue;
        day->timeEntries.append({start, end, false});
        day->captureTexts.append(formatTime(start.time(), QStringLiteral("hh:mm:ss-")) +
                                 formatTime(end.time(), QStringLiteral("hh:mm:ss")));
    }
    calculateRows();
    endResetModel();
}

// Works from the captures kept in m_days, while rules and corrections are read afresh.
void YdAttendanceCalculationModel::calculate()
{
    beginResetModel();
    deleteRows();
    calculateRows();
    endResetModel();
}

// Has to run inside the caller's model reset with m_rows already empty. The maps are sorted, so
// rows come out by person id and then by date.
void YdAttendanceCalculationModel::calculateRows()
{
    ydAttendanceConfigTable *table = config();
    const YdAttendanceBasicRules rules = table->basicRules();
    const YdRestPeriods rest(rules);
    m_rowCaptureTexts.clear();
    for (auto person = m_days.cbegin(); person != m_days.cend(); ++person) {
        const YdPersonData *p = m_persons.value(person.key());
        if (!p)
            continue; // a person no longer listed gets no rows
        for (auto day = person->cbegin(); day != person->cend(); ++day) {
            const QDate date = day.key();
            // dayOfWeek runs from 1 for Monday to 7 for Sunday, so bit 0 is Monday. A setting of
            // 96 (32 + 64) makes Saturday and Sunday the weekend.
            const bool weekend = (rules.weekendSettings & (1 << (date.dayOfWeek() - 1))) != 0;
            auto *row = new YdAttendanceCalculationObj;
            row->isWorkday = !weekend && table->findHoliday(date).holidayType == 0;
            row->name = p->faceName;
            // One list per row, even an empty one, because ShowDetailinfo finds the texts by row
            // number.
            m_rowCaptureTexts.append(day->captureTexts);

            // A copy, so that the corrections added below stay out of m_days; otherwise each
            // calculate() would add them once more.
            QList<YdAttendanceTimeEntry> entries = day->timeEntries;
            for (const YdFillCheckInfo *f : p->fillChecks) {
                const QDateTime start = storedTime(f->startTime);
                const QDateTime end = storedTime(f->endTime);
                if (!start.isValid())
                    continue;
                // A correction saved for several days (a leave from Monday
                // to Wednesday) holds the same hours on each of its days.
                const bool span = end.isValid() && end.date() > start.date();
                if (date < start.date() || date > (span ? end.date() : start.date()))
                    continue;
                // For a span from Monday 09:00 to Wednesday 18:00, Tuesday gets 09:00 to 18:00 and
                // not the whole day.
                if (span)
                    entries.append({deviceClock(date, start.time()), deviceClock(date, end.time()), true});
                else
                    entries.append({start, end, true});
                // Built-in types are stored by their key; the table shows
                // them in the interface language, as the dialog does.
                row->makeUpType = builtInLeaveTypeText(f->subType);
                // With several corrections on one day all their entries are judged, but the type
                // shown is that of the last one in the list.
                row->madeUp = true;
            }
            // Captures were added before corrections, and the stable sort keeps that order when
            // two start at the same moment.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const YdAttendanceTimeEntry &a, const YdAttendanceTimeEntry &b) { return a.start < b.start; });
            const YdAttendanceVerdict v =
                row->isWorkday ? judgeWorkday(rules, rest, entries) : judgeRestDay(rules, rest, entries);
            row->status = v.status;
            row->signInTime = v.signInTime;
            row->signOutTime = v.signOutTime;
            row->hours = v.hours;
            row->weightedHours = table->overtimeHours(date, v.hours);
            row->date = date;
            row->personId = person.key();
            row->checkState = 0;
            m_rows.append(row);
        }
    }
}

int YdAttendanceCalculationModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int YdAttendanceCalculationModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant YdAttendanceCalculationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const YdAttendanceCalculationObj *r = m_rows.at(index.row());
    // Only the check column may return a state: a valid value elsewhere would draw a check box in
    // that cell too.
    if (role == Qt::CheckStateRole)
        return index.column() == CheckColumn ? QVariant(r->checkState) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case NumberColumn: return index.row() + 1;
    case NameColumn: return r->name;
    case DateColumn: return formatDateForLanguage(r->date, QStringLiteral("yyyy-MM-dd"));
    case DayKindColumn: return languageText(r->isWorkday ? kWorkdayText : kRestDayText);
    case StatusColumn: return statusText(r->status);
    case SignInColumn: return r->signInTime.isValid() ? formatTime(r->signInTime, QStringLiteral("hh:mm:ss")) : QString();
    case SignOutColumn: return r->signOutTime.isValid() ? formatTime(r->signOutTime, QStringLiteral("hh:mm:ss")) : QString();
    case MakeUpTypeColumn: return r->makeUpType;
    case MadeUpColumn: return languageText(r->madeUp ? kYesText : kNoText);
    case HoursColumn: return hoursValue(r->status, r->hours);
    case WeightedHoursColumn: return hoursValue(r->status, r->weightedHours);
    default: return QVariant();
    }
}

void YdAttendanceCalculationModel::setRowChecked(YdAttendanceCalculationObj *row, int state)
{
    checkedtable::setRowChecked(row, state, m_checkedRows);
}

bool YdAttendanceCalculationModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !value.isValid() || !index.isValid() || index.row() >= m_rows.size())
        return false;
    setRowChecked(m_rows.at(index.row()), value.toInt());
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // The header's state depends on all rows together, so it is worked out again after each single
    // change.
    emit checkstatetoheadview(checkedtable::headerStateOf(m_rows));
    return true;
}

// Gives every row the same state and redraws through one reset instead of a signal per row.
// checkstatetoheadview is not emitted here.
void YdAttendanceCalculationModel::oncheckstatechange(int state)
{
    beginResetModel();
    for (YdAttendanceCalculationObj *r : m_rows)
        setRowChecked(r, state);
    endResetModel();
}

QVariant YdAttendanceCalculationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return checkedtable::headerData(m_headers, section, orientation, role);
}

Qt::ItemFlags YdAttendanceCalculationModel::flags(const QModelIndex &index) const
{
    return checkedtable::flags(index, CheckColumn);
}

void YdAttendanceCalculationModel::ShowDetailinfo(int Row)
{
    if (Row < 0 || Row >= m_rows.size())
        return;
    const int faceId = m_rows.at(Row)->personId;
    if (!m_persons.contains(faceId))
        return;
    // The person map of the last calculation may point to persons the
    // person model has replaced since: ask it again by face id.
    YdPersonManagementModel *model = m_personModel ? m_personModel.data() : YdPersonManagementModel::instance();
    YdPersonData *person = model->findPerson(faceId);
    if (!person)
        return;
    auto *content = new YdFaceDetailinfoObj(person, m_rowCaptureTexts.value(Row));
    AttendanceHooks &hooks = AttendanceHooks::get();
    QWidget *parent = hooks.mainWindow ? hooks.mainWindow() : QApplication::activeWindow();
    // A hook that is set takes over showing the content; otherwise exec() holds this call until
    // the dialog is closed.
    if (hooks.runDialog) {
        hooks.runDialog(content, languageText(kDetailsTitle), parent);
        return;
    }
    Dialog_Base dialog(content, languageText(kDetailsTitle), parent);
    dialog.exec();
}
