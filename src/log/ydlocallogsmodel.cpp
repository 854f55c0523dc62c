#include "ydlocallogsmodel.h"

#include "language_text.h"
#include "settingreaders.h"
#include "ydlogbaseclass.h"

namespace {
QStringList texts(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << languageText(n);
    return out;
}
const QString kLocalTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kDeviceTime = QStringLiteral("MM/dd/yyyy hh:mm:ss");
} // namespace

YdLocalLogsModel::YdLocalLogsModel(QObject *parent)
    : QAbstractTableModel(parent), m_headers(texts({154, 478, 479, 481, 482, 483}))
{
}

YdLocalLogsModel::~YdLocalLogsModel() { qDeleteAll(m_allLogs); }

int YdLocalLogsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_pageLogs.size();
}

int YdLocalLogsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant YdLocalLogsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_pageLogs.size())
        return {};
    const YdLogBaseClass *r = m_pageLogs.at(index.row());
    const int c = index.column();
    if (c == 0)
        return index.row() + 1;
    if (!m_localMode) {
        switch (c) {
        case 1: return r->deviceName;
        case 2: return r->channelName;
        case 3: return r->typeText;
        case 4: return localizedDateText(r->happenTime, kDeviceTime);
        case 5: return r->description;
        case 6: return r->recordFlag ? languageText(2545) : QString();
        case 7: return r->detailText;
        default: return {};
        }
    }
    if (m_logKind == 2) {
        switch (c) {
        case 1: return r->typeText;
        case 2: return localizedDateText(r->happenTime, kLocalTime);
        case 3: return r->description;
        default: return {};
        }
    }
    switch (c) {
    case 1: return r->groupName;
    case 2: return r->channelName;
    case 3: return r->typeText;
    case 4: return localizedDateText(r->happenTime, kLocalTime);
    case 5: return r->description;
    default: return {};
    }
}

QVariant YdLocalLogsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return m_headers.value(section);
    return {};
}

void YdLocalLogsModel::applyMode(int kind, bool local)
{
    m_localMode = local;
    if (!local) {
        m_headers = texts({154, 480, 479, 481, 482, 483, 2543, 2544});
        return;
    }
    m_logKind = kind;
    m_headers = kind == 2 ? texts({154, 481, 482, 483}) : texts({154, 478, 479, 481, 482, 483});
}

void YdLocalLogsModel::setMode(int kind, bool local)
{
    // The rows shown are read in the new columns from now on: the view is
    // told at once, never left drawing them in the old set.
    beginResetModel();
    applyMode(kind, local);
    endResetModel();
}

int YdLocalLogsModel::showPage(int page, const QString &key, bool storeKey)
{
    beginResetModel();
    if (storeKey)
        m_filterKey = key;
    if (m_filterKey.isEmpty()) {
        m_filteredLogs = m_allLogs;
    } else {
        m_filteredLogs.clear();
        for (YdLogBaseClass *r : qAsConst(m_allLogs))
            if (r->description.contains(m_filterKey, Qt::CaseInsensitive) ||
                r->channelName.contains(m_filterKey, Qt::CaseInsensitive) ||
                r->happenTime.contains(m_filterKey, Qt::CaseInsensitive))
                m_filteredLogs << r;
    }
    const int pages = qMax(1, (m_filteredLogs.size() + m_pageSize - 1) / m_pageSize);
    int used = page <= 0 ? 1 : qMin(page, pages);
    m_pageLogs = m_filteredLogs.mid((used - 1) * m_pageSize, m_pageSize);
    endResetModel();
    return pages;
}

void YdLocalLogsModel::setLogs(const QList<YdLogBaseClass *> &logs, int kind, bool local)
{
    beginResetModel();
    applyMode(kind, local);
    takeLogs(logs);
    endResetModel();
}

void YdLocalLogsModel::setLogs(const QList<YdLogBaseClass *> &logs)
{
    beginResetModel();
    takeLogs(logs);
    endResetModel();
}

void YdLocalLogsModel::takeLogs(const QList<YdLogBaseClass *> &logs)
{
    qDeleteAll(m_allLogs);
    m_allLogs.clear();
    m_filteredLogs.clear();
    m_pageLogs.clear();
    m_allLogs = logs;
}
