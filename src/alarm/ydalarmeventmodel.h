#pragma once
// The table behind the live alarm event list: one row per alarm row the alarm
// list accepted, newest first, at most 500. Column 0 holds a check box per
// row; the header check box checks or clears every visible row (visible
// through the page's filter proxy).

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStringList>

class alarm_modelitem;
class QSortFilterProxyModel;

class YdAlarmEventModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 500;
    // User roles of the row's files and id.
    enum Role { CapturePathRole = 257, RecordPathRole = 258, IdRole = 259 };

    explicit YdAlarmEventModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Adds `row` first; returns the row pushed out by the limit, or null.
    // The caller deletes the pushed-out row.
    alarm_modelitem *addItem(alarm_modelitem *row);
    void setItems(const QList<alarm_modelitem *> &rows);
    // Forgets every row without telling the views; setItems follows.
    void clearItems();
    void setProxy(QSortFilterProxyModel *proxy) { m_proxy = proxy; }
    void updateHeaderCheckState();
    // The checked rows among the visible ones, in the proxy's order.
    QList<alarm_modelitem *> checkedItems() const;
    int headerCheckState() const { return m_headerCheckState; }
    const QList<alarm_modelitem *> &items() const { return m_rows; }

signals:
    void addAlarm(alarm_modelitem *added, alarm_modelitem *pushedOut);
    void checkStateToHeaderView(int state);

public slots:
    void onCheckStateChange(int state);

private:
    QString displayText(const alarm_modelitem *row, int column) const;

    QList<alarm_modelitem *> m_rows;
    QStringList m_headerTexts;
    int m_headerCheckState = 0;
    QPointer<QSortFilterProxyModel> m_proxy;
};
