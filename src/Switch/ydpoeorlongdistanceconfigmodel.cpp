#include "ydpoeorlongdistanceconfigmodel.h"

#include "language_text.h"

#include <QDebug>

namespace {
// Texts of the port column and of each page's on/off column.
constexpr int kPortTitle = 1924;
constexpr int kOffText = 70;
constexpr int kOnText = 75;

int valueTitle(int kind)
{
    switch (kind) {
    case ydPOEorLongDistanceConfigModel::PoeKind: return 1941;
    case ydPOEorLongDistanceConfigModel::LongDistanceKind: return 1913;
    case ydPOEorLongDistanceConfigModel::MirroringKind: return 2438;
    case ydPOEorLongDistanceConfigModel::IsolationKind: return 2439;
    default: return -1;
    }
}
} // namespace

ydPOEorLongDistanceConfigModel::ydPOEorLongDistanceConfigModel(QObject *parent, int kind)
    : QAbstractTableModel(parent)
{
    const int title = valueTitle(kind);
    if (title >= 0)
        m_titles << languageText(kPortTitle) << languageText(title);
}

QStringList ydPOEorLongDistanceConfigModel::switchChoices()
{
    return {languageText(kOffText), languageText(kOnText)};
}

int ydPOEorLongDistanceConfigModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ydPOEorLongDistanceConfigModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_titles.size();
}

QVariant ydPOEorLongDistanceConfigModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PortFlagInfo &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return row.portName;
        return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case ValueRole:
        if (index.column() == 1)
            return row.switchOn ? 1 : 0;
        return {};
    case ChoicesRole: return index.column() == 1 ? switchChoices() : QStringList();
    default: return {};
    }
}

bool ydPOEorLongDistanceConfigModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    if (index.row() >= m_rows.size() || role != ValueRole)
        return true;
    qDebug() << "ydPOEorLongDistanceConfigModel::setData" << "nrow:" << index.row() << "ncol" << index.column()
             << "value:" << value.toInt();
    // The editor has already shown the change: no dataChanged for one cell.
    if (index.column() == 1)
        m_rows[index.row()].switchOn = value.toBool();
    return true;
}

QVariant ydPOEorLongDistanceConfigModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
        return {};
    return m_titles.at(section);
}

void ydPOEorLongDistanceConfigModel::updateData(const QList<PortFlagInfo> &rows)
{
    beginResetModel();
    if (!rows.isSharedWith(m_rows))
        m_rows = rows;
    endResetModel();
}

void ydPOEorLongDistanceConfigModel::setBatchdropdown(int nCol, QString str)
{
    const QStringList choices = switchChoices();
    if (nCol == 1 && choices.contains(str)) {
        const bool on = str == languageText(kOnText);
        for (PortFlagInfo &row : m_rows)
            row.switchOn = on;
    }
    if (!m_rows.isEmpty() && nCol >= 0 && nCol < m_titles.size())
        emit dataChanged(index(0, nCol), index(m_rows.size() - 1, nCol));
}
