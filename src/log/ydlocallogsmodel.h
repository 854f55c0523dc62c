#pragma once
// Rows of the log page: every record of the last search, the ones that match
// the page's key, and one page of 30 of them in the column set of the search
// (local alarm and operation logs, local system logs, device logs).

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class YdLogBaseClass;

class YdLocalLogsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit YdLocalLogsModel(QObject *parent = nullptr);
    ~YdLocalLogsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column set of the rows: local with kind 2 the system set, other local
    // kinds the local set, not local the device set. The view is reset.
    void setMode(int kind, bool local);
    // Filters by `key` (stored when `storeKey`) and shows page `page`;
    // returns the page count.
    int showPage(int page, const QString &key, bool storeKey);
    // Takes `logs` (owned from now on) and frees the previous records.
    void setLogs(const QList<YdLogBaseClass *> &logs);
    // The same, with the column set of the search they answer (setMode),
    // in one reset: rows and columns change together.
    void setLogs(const QList<YdLogBaseClass *> &logs, int kind, bool local);

    int filteredCount() const { return m_filteredLogs.size(); }
    YdLogBaseClass *filteredLog(int i) const { return m_filteredLogs.value(i); }
    bool localMode() const { return m_localMode; }
    int logKind() const { return m_logKind; }
    int pageSize() const { return m_pageSize; }

private:
    void applyMode(int kind, bool local);
    void takeLogs(const QList<YdLogBaseClass *> &logs);

    QList<YdLogBaseClass *> m_allLogs;
    QList<YdLogBaseClass *> m_pageLogs;
    QStringList m_headers;
    int m_pageSize = 30;
    int m_logKind = 0;
    bool m_localMode = true;
    QList<YdLogBaseClass *> m_filteredLogs;
    QString m_filterKey;
};
