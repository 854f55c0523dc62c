#pragma once
// The alarm tables of the alarm pages: the delegate of the alarm event list
// (check column, picture and video links, coloured level label, processed
// mark, highlighted row), and the model and delegate of the alarm list
// dialog, whose check column mutes further pop-ups of a row's device.

#include "ydcheckdelegates.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStyledItemDelegate>

class QPushButton;

class YdAlarmEventDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit YdAlarmEventDelegate(QObject *parent = nullptr);
    ~YdAlarmEventDelegate() override;

    void setCurrentAlarm(quint64 id) { m_current = id; }
    quint64 currentAlarm() const { return m_current; }

    // Colour and UI text of an alarm level 0 to 3 (an invalid colour and no
    // text for any other).
    static QColor levelColor(int level);
    static QString levelText(int level);
    static QRect labelRect(const QRect &cell);

    // The fill of the current alarm's row.
    static QColor currentRowColour();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

signals:
    void openPicReq(const QString &path);
    void openVideoReq(const QString &path);

private:
    QIcon m_unprocessed;
    QIcon m_processed;
    QPushButton *m_iconButton = nullptr;
    quint64 m_current = 0;
};

// One pending device exception of the alarm list dialog.
struct AlarmListRow {
    QString time; // "yyyy-MM-dd hh:mm:ss"
    QString deviceName;
    QString kind;
    QString detail;
    // The device's pop-up mute state (a check state), shared by every row of
    // the same device; null when the row has no device.
    int *muteState = nullptr;
};

class AlarmListDialogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { CheckColumn = 5 };
    explicit AlarmListDialogModel(QObject *parent = nullptr);

    void setRows(const QList<AlarmListRow> &rows);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

public slots:
    void onCheckStateChange(int state);

signals:
    void checkStateToHeaderView(int check);

private:
    QStringList m_headers;
    QList<AlarmListRow> m_rows;
};

class AlarmListDialogDelegate : public YdRowCheckDelegate {
    Q_OBJECT
public:
    explicit AlarmListDialogDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
