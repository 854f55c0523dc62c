#pragma once
// The alarm linkage table of the alarm configuration page: the delegate that
// paints its drop-down buttons, AI group picture and check boxes and edits
// its on/off, schedule and level cells, and the header that sets a whole
// column at once from its drop-down menus and check box.

#include <QHeaderView>
#include <QList>
#include <QPair>
#include <QPen>
#include <QStyledItemDelegate>
#include <functional>

class QCheckBox;
class QPushButton;
class QTableView;
class ydPopMenuWidget;

namespace alarmlink {

// Columns of the linkage model.
enum Column {
    RowMenuColumn = 1,
    FirstSwitchColumn = 3,
    LastSwitchColumn = 7,
    ScheduleColumn = 8,
    AiGroupColumn = 9,
    LevelColumn = 10,
    CheckColumn = 11,
};

// The schedule templates offered in the schedule column: name and identifier,
// in the schedule model's order. The local recording pages install the
// source; without one no schedule is offered.
using ScheduleList = QList<QPair<QString, quint64>>;
void setScheduleSource(std::function<ScheduleList()> source);
ScheduleList schedules();

// The four alarm levels: UI text and icon of level 0 to 3.
QString levelText(int level);
QIcon levelIcon(int level);

} // namespace alarmlink

class YdAlarmLinkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit YdAlarmLinkDelegate(QTableView *table);
    ~YdAlarmLinkDelegate() override;

    static QRect dropDownRect(const QRect &cell);
    static QRect checkBoxRect(const QRect &cell);
    ydPopMenuWidget *rowMenu() const { return m_rowMenu; }
    int currentRow() const { return m_currentRow; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void AlarmChange(int row, int state);
    void setAIGroupReq(quint64 devID);

private:
    QPen m_gridPen;
    QPushButton *m_dropDown = nullptr;
    QCheckBox *m_checkBox = nullptr;
    ydPopMenuWidget *m_rowMenu = nullptr;
    int m_currentRow = 0;
    QTableView *m_table = nullptr;
};

class YdAlarmHeadView : public QHeaderView {
    Q_OBJECT
public:
    YdAlarmHeadView(QTableView *table, Qt::Orientation orientation);
    ~YdAlarmHeadView() override;

    QRect dropDownRect(int section) const;
    QRect checkBoxRect() const;
    int checkState() const { return m_checkState; }
    int menuColumn() const { return m_menuColumn; }
    ydPopMenuWidget *columnMenu() const { return m_menu; }
    // Whether a section carries the drop-down button.
    bool hasDropDown(int section) const;

public slots:
    void onCheckStateChangeToTable(int state);

signals:
    void AlarmChange(int column, quint64 state);
    void checkStateChange(int state);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void onMenuTriggered(QAction *action);

    QPen m_gridPen;
    QPushButton *m_dropDown = nullptr;
    ydPopMenuWidget *m_menu = nullptr;
    int m_menuColumn = -1;
    int m_checkState = 0;
    QCheckBox *m_checkBox = nullptr;
};
