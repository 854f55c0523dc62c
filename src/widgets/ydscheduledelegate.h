#pragma once
// The schedule template table of the alarm configuration page: a check box in
// column 0 and painted edit and delete buttons in columns 2 and 3, whose
// clicks become OperateReq(row, column).

#include "ydcheckdelegates.h"

#include <QModelIndex>
#include <QPoint>
#include <QSize>
#include <QStyledItemDelegate>

class SSPushButton;

// What the delegate needs of the schedule template model besides its data:
// the hover and pressed states of the row buttons live in the model.
class YdButtonStateModel {
public:
    virtual ~YdButtonStateModel() = default;
    // Stores the state (0 normal, 1 hovered, 2 pressed) of the button of the
    // index's cell and announces the cell when it changed.
    virtual void setButtonState(const QModelIndex &index, int state) = 0;
    // Sets every button back to 0, announcing the cells that change.
    virtual void refreshChangedRows() = 0;
};

class YdScheduleDelegate : public YdRowCheckDelegate {
    Q_OBJECT
public:
    enum { CheckColumn = 0, EditColumn = 2, DeleteColumn = 3, ButtonStateRole = Qt::UserRole + 1 };
    explicit YdScheduleDelegate(QObject *parent = nullptr);
    ~YdScheduleDelegate() override;

    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void OperateReq(int row, int col);

private:
    QSize m_buttonSize{25, 25};
    SSPushButton *m_edit = nullptr;
    SSPushButton *m_delete = nullptr;
    QPoint m_lastPos;
    mutable QPersistentModelIndex m_lastPainted;
};
