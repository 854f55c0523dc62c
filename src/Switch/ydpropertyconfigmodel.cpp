#include "ydpropertyconfigmodel.h"

#include "language_text.h"

#include <QDebug>

namespace {
constexpr int kPropertyOffText = 70;
constexpr int kPropertyOnText = 75;
constexpr int kAutoText = 1943;
const char *const kUplink = "uplink";
} // namespace

ydPropertyConfigModel::ydPropertyConfigModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int n : {1924, 1930, 1931, 1932, 1968})
        m_titles << languageText(n);
}

int ydPropertyConfigModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ydPropertyConfigModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_titles.size();
}

bool ydPropertyConfigModel::isUplink(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).portCategory == QLatin1String(kUplink);
}

QStringList ydPropertyConfigModel::choices(int row, int column) const
{
    const bool uplink = isUplink(row);
    switch (column) {
    case RateColumn:
        if (!uplink)
            return {languageText(kAutoText), QStringLiteral("10M"), QStringLiteral("100M")};
        if (m_rows.at(row).bandwidth == kGigabitBandwidth)
            return {languageText(kAutoText), QStringLiteral("100M"), QStringLiteral("1000M")};
        return {languageText(kAutoText), QStringLiteral("100M")};
    case DuplexColumn: return {languageText(kAutoText)};
    case FlowColumn: return {languageText(kPropertyOffText), languageText(kPropertyOnText)};
    case SwitchColumn:
        // An uplink port cannot be switched off.
        if (uplink)
            return {languageText(kPropertyOnText)};
        return {languageText(kPropertyOffText), languageText(kPropertyOnText)};
    default: return {};
    }
}

int ydPropertyConfigModel::switchPosition(int row, int column, bool on) const
{
    return choices(row, column).indexOf(languageText(on ? kPropertyOnText : kPropertyOffText));
}

QVariant ydPropertyConfigModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (index.row() >= m_rows.size())
        return {};
    const PortPropertyInfo &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == NameColumn)
            return row.portName;
        return {};
    case ValueRole:
        switch (index.column()) {
        case RateColumn: return row.rateIndex;
        // The duplex cell always shows its single entry.
        case DuplexColumn: return 0;
        case FlowColumn: return switchPosition(index.row(), FlowColumn, row.flowCtrl);
        case SwitchColumn: return switchPosition(index.row(), SwitchColumn, row.portSwitch);
        default: return {};
        }
    case ChoicesRole: return choices(index.row(), index.column());
    default: return {};
    }
}

bool ydPropertyConfigModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    if (index.row() >= m_rows.size() || role != ValueRole)
        return true;
    qDebug() << "ydPropertyConfigModel::setData" << "nrow:" << index.row() << "ncol" << index.column()
             << "value:" << value.toInt();
    PortPropertyInfo &row = m_rows[index.row()];
    const int position = value.toInt();
    switch (index.column()) {
    case RateColumn: row.rateIndex = position; break;
    case DuplexColumn: row.duplexIndex = position; break;
    case FlowColumn:
    case SwitchColumn: {
        const QStringList entries = choices(index.row(), index.column());
        if (position < 0 || position >= entries.size())
            break;
        const QString &entry = entries.at(position);
        bool &flag = index.column() == FlowColumn ? row.flowCtrl : row.portSwitch;
        if (entry == languageText(kPropertyOnText))
            flag = true;
        else if (entry == languageText(kPropertyOffText))
            flag = false;
        break;
    }
    default: break;
    }
    return true;
}

void ydPropertyConfigModel::updateData(const QList<PortPropertyInfo> &rows)
{
    beginResetModel();
    if (!rows.isSharedWith(m_rows))
        m_rows = rows;
    endResetModel();
}

void ydPropertyConfigModel::setBatchdropdown(int nCol, QString str)
{
    for (int r = 0; r < m_rows.size(); ++r) {
        const int p = choices(r, nCol).indexOf(str);
        if (p < 0)
            continue;
        PortPropertyInfo &row = m_rows[r];
        switch (nCol) {
        case RateColumn: row.rateIndex = p; break;
        case DuplexColumn: row.duplexIndex = p; break;
        case FlowColumn: row.flowCtrl = str == languageText(kPropertyOnText); break;
        case SwitchColumn: row.portSwitch = str == languageText(kPropertyOnText); break;
        default: break;
        }
    }
    if (!m_rows.isEmpty() && nCol >= 0 && nCol < m_titles.size())
        emit dataChanged(index(0, nCol), index(m_rows.size() - 1, nCol));
}
