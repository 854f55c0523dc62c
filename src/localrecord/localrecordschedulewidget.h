#pragma once
// The page that edits the local recording strategies and binds channels to
// them: the channel tree with check boxes, the list of strategies, the week
// schedule of the shown strategy on the board, its file interval and
// stream, and the list of enrolled channels. Saving stores the strategy and
// the bindings of the checked channels; the recorder works from what is
// stored.

#include <QWidget>

class LocalRecOperatModel;
class LocalRecShowModel;
class QAction;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class YdAlarmConfigDelege;
class YdLocalRecordStrategy;
class YdTreeView;
class ydBaseLineEdit;
class ydScheduleFrame;
class ydTreeModel;
class ydTreeModelProxy;
class localrecordscheduleModelMng;

class localrecordscheduleWidget : public QWidget {
    Q_OBJECT
public:
    // Null arguments are the program's.
    explicit localrecordscheduleWidget(QWidget *parent = nullptr, ydTreeModel *tree = nullptr,
                                       localrecordscheduleModelMng *schedules = nullptr,
                                       LocalRecOperatModel *operations = nullptr, LocalRecShowModel *status = nullptr);

    // The confirmation of a deletion (true: go on); tests install their own.
    using Confirm = bool (*)(QWidget *parent);
    static void setConfirm(Confirm confirm);

    QListWidget *strategyList() const { return m_list; }
    ydScheduleFrame *board() const { return m_board; }
    QSpinBox *intervalBox() const { return m_interval; }
    QComboBox *streamChoice() const { return m_stream; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *clearButton() const { return m_clear; }
    YdTreeView *channelTree() const { return m_treeView; }
    ydTreeModelProxy *treeProxy() const { return m_proxy; }
    ydBaseLineEdit *filterEdit() const { return m_filter; }
    QTableView *statusTable() const { return m_statusTable; }
    // The strategy shown, looked up by its ID: a reload of the strategies
    // replaces their objects.
    YdLocalRecordStrategy *currentStrategy() const;

public slots:
    void clickTreeItemRes(const QModelIndex &index);
    void itemClickRes(QListWidgetItem *item);
    void addStrategy();
    void delStraTegy();
    void SaveConcreteStrategy();
    void RecordNormal();
    void RecordAlarm();
    void ClearSchedule();
    void StopWaiting(int type, bool ok);
    void SearchFilter();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTip(int text);

    ydTreeModel *m_tree;
    localrecordscheduleModelMng *m_schedules;
    LocalRecOperatModel *m_operations;
    LocalRecShowModel *m_status;

    ydBaseLineEdit *m_filter = nullptr;
    QAction *m_filterAction = nullptr;
    YdTreeView *m_treeView = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    YdAlarmConfigDelege *m_treeDelegate = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_add = nullptr, *m_delete = nullptr, *m_clear = nullptr, *m_save = nullptr;
    QSpinBox *m_interval = nullptr;
    QComboBox *m_stream = nullptr;
    QRadioButton *m_normal = nullptr, *m_alarm = nullptr;
    ydScheduleFrame *m_board = nullptr;
    QTableView *m_statusTable = nullptr;

    quint64 m_currentId = 0; // 0: none
    quint64 m_shownId = 0;
};
