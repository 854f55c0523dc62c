#pragma once
// Delegates of the PoE switch status page: the switch list with a red bar on
// the selected row, and the sub-device upgrade table with its check column,
// number editor and progress bar.

#include "ydattendancedelegates.h"

#include <QStyledItemDelegate>

class ydDeviceStatusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { TextRole = Qt::UserRole + 1 };
    explicit ydDeviceStatusDelegate(QObject *parent = nullptr);
    int selectedRow() const { return m_selected; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void sendPressRowSig(int Row);

private:
    int m_selected = 0;
};

class YdDevUpgradeDelegate : public YdRowCheckDelegate {
    Q_OBJECT
public:
    enum { NumberColumn = 6, ProgressColumn = 7, ProgressRole = Qt::UserRole + 2 };
    explicit YdDevUpgradeDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
