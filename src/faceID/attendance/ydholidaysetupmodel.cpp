#include "ydholidaysetupmodel.h"

#include "date_text.h"
#include "language_text.h"

#include <algorithm>
#include <functional>

namespace {

enum HolidayModelTexts {
    kName = 1566,
    kDays = 1567,
    kKind = 1568,
    kSpan = 1233,
    kYearly = 1571,
    kHolidayModelOperation = 760,
    kFixed = 1570,
    kWeekdayRule = 1569,
    kYes = 312,
    // The paired "no" of the yes/no texts (148 reads as a button's Cancel).
    kNo = 1731,
};

} // namespace

int YdHolidaySetupModel::s_sortColumn = 4;
bool YdHolidaySetupModel::s_flags[4] = {false, false, false, false};

YdHolidaySetupModel::YdHolidaySetupModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers({QString(), languageText(kName), languageText(kDays), languageText(kKind), languageText(kSpan),
                 languageText(kYearly), languageText(kHolidayModelOperation)})
{
}

int YdHolidaySetupModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int YdHolidaySetupModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_headers.size(); }

QVariant YdHolidaySetupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const YdAttendanceHoliday &h = m_rows.at(index.row());
    if (role == CheckRole) {
        if (index.column() == 0)
            return m_checks.value(h.holiday, false);
        if (index.column() == SpanColumn)
            return h.date;
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 1: return h.holiday;
    case 2: return h.days;
    case 3: return languageText(h.holidayType == 1 ? kFixed : kWeekdayRule);
    case 4: {
        const QDate last = h.date.addDays(h.days - 1);
        if (!h.date.isValid() || !last.isValid())
            return QString();
        return QStringLiteral("%1-%2").arg(formatDateForLanguage(h.date, QStringLiteral("MM/dd")),
                                           formatDateForLanguage(last, QStringLiteral("MM/dd")));
    }
    case 5: return languageText(h.annualCycle ? kYes : kNo);
    default: return {};
    }
}

bool YdHolidaySetupModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != CheckRole || index.row() >= m_rows.size())
        return false;
    m_checks[m_rows.at(index.row()).holiday] = value.toBool();
    int set = 0;
    for (const YdAttendanceHoliday &h : qAsConst(m_rows))
        if (m_checks.value(h.holiday))
            ++set;
    emit dataChanged(index, index);
    emit changeCheckBox(set == 0 ? Qt::Unchecked : set == m_rows.size() ? Qt::Checked : Qt::PartiallyChecked);
    emit deleteBtnEnableSig(set > 0);
    return true;
}

QVariant YdHolidaySetupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

Qt::ItemFlags YdHolidaySetupModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void YdHolidaySetupModel::setHolidayList(const QList<YdAttendanceHoliday> &list)
{
    beginResetModel();
    m_rows = list;
    m_checks.clear();
    for (const YdAttendanceHoliday &h : list)
        m_checks.insert(h.holiday, false);
    s_sortColumn = 4;
    std::fill(std::begin(s_flags), std::end(s_flags), false);
    s_flags[4 - 2] = true;
    sortRows();
    endResetModel();
    emit changeCheckBox(Qt::Unchecked);
    emit deleteBtnEnableSig(false);
}

QStringList YdHolidaySetupModel::checkedHolidayNames() const
{
    QStringList out;
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        if (it.value())
            out.append(it.key());
    return out;
}

void YdHolidaySetupModel::changeSubCheckBox(Qt::CheckState state)
{
    const bool on = state == Qt::Checked;
    for (auto it = m_checks.begin(); it != m_checks.end(); ++it)
        it.value() = on;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0));
    emit deleteBtnEnableSig(on);
}

void YdHolidaySetupModel::sortByColumnRes(int column)
{
    if (column < 2 || column > 5)
        return;
    s_sortColumn = column;
    s_flags[column - 2] = !s_flags[column - 2];
    beginResetModel();
    sortRows();
    endResetModel();
}

void YdHolidaySetupModel::sortRows()
{
    const bool set = s_flags[s_sortColumn - 2];
    std::function<bool(const YdAttendanceHoliday &, const YdAttendanceHoliday &)> less;
    switch (s_sortColumn) {
    case 2:
        less = [set](const YdAttendanceHoliday &a, const YdAttendanceHoliday &b) {
            return set ? a.days > b.days : a.days < b.days;
        };
        break;
    case 3:
        less = [set](const YdAttendanceHoliday &a, const YdAttendanceHoliday &b) {
            const int ka = a.holidayType == 1 ? 0 : 1, kb = b.holidayType == 1 ? 0 : 1;
            return set ? ka > kb : ka < kb;
        };
        break;
    case 4:
        less = [set](const YdAttendanceHoliday &a, const YdAttendanceHoliday &b) {
            return set ? a.date < b.date : a.date > b.date;
        };
        break;
    default:
        less = [set](const YdAttendanceHoliday &a, const YdAttendanceHoliday &b) {
            return set ? (!a.annualCycle && b.annualCycle) : (a.annualCycle && !b.annualCycle);
        };
        break;
    }
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
}
