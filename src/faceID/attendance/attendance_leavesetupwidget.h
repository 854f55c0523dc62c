#pragma once
// The page of the leave groups (list on the left) and the leave types of the
// selected group (check table on the right). It keeps its data in memory:
// the settings page fills it once and reads it back when it saves.

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QMap>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListView;
class QTableView;
class QToolButton;
class YdLeaveTypeHeaderView;
class ydLeaveTypeDelegate;
class ydLeaveTypeListWidgetDelegate;

// The group list: one name per row, under role Qt::UserRole + 1.
class ydLeaveTypeListWidgetModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum { NameRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Whatever the role: the row's new name.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void appendGroup(const QString &name);
    void removeGroup(int row);
    QString getText(int row) const;
    void setDataList(const QStringList &names) { m_names = names; }
    void refreshRows();

signals:
    void closeEditor(int row);

private:
    QStringList m_names;
};

// The types of one group: check box, name, edit button.
class ydLeaveTypeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { CheckRole = Qt::UserRole * 5 };
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void appendType(const QString &name);
    QStringList getDataList() const { return m_types; }
    void setDataList(const QStringList &names);
    void removeCheckedTypes();
    void updateCheckState();
    QList<int> checkedRows() const { return m_checked; }

public slots:
    void changeSubCheckBox(Qt::CheckState state);

signals:
    void changeCheckBox(Qt::CheckState state);
    void deleteBtnEnableSig(bool on);

private:
    QStringList m_types;
    QList<int> m_checked;
};

class Attendance_LeaveSetupWidget : public QWidget {
    Q_OBJECT
public:
    explicit Attendance_LeaveSetupWidget(QWidget *parent = nullptr);

    void setGroups(const QStringList &names, const QMap<QString, QStringList> &types);
    // The groups as the list shows them now, top to bottom.
    QStringList groupNames();
    // The types per listed group, the table's rows stored under the
    // selected group first; groups no longer listed are dropped.
    QMap<QString, QStringList> groupTypes();

    void addGroup();
    void deleteGroup();
    void openGroupEditor(int row);
    void closeGroupEditors();

    QListView *groupView() const { return m_GroupView; }
    QTableView *typeView() const { return m_ChirdView; }
    ydLeaveTypeListWidgetModel *groupModel() const { return m_groupModel; }
    ydLeaveTypeModel *typeModel() const { return m_typeModel; }
    YdLeaveTypeHeaderView *typeHeader() const { return m_header; }
    QToolButton *groupAddButton() const { return m_BtnGroupAdd; }
    QToolButton *groupDeleteButton() const { return m_BtnGroupDel; }
    QToolButton *typeAddButton() const { return m_BtnChirdAdd; }
    QToolButton *typeDeleteButton() const { return m_BtnChirdDel; }
    QModelIndex selectedGroup() const { return m_selected; }

public slots:
    void setTypeData(const QModelIndex &index, bool badd = true);

private:
    QStringList m_groupNames;
    QMap<QString, QStringList> m_groupTypes;
    // A plain index: the group list resets on every add and delete, which
    // would void a persistent one before the types of the group left behind
    // are stored under it.
    QModelIndex m_selected;
    QString m_oldName;
    QList<int> m_editedRows;
    QLineEdit *m_LinEditSearch = nullptr;
    QListView *m_GroupView = nullptr;
    QTableView *m_ChirdView = nullptr;
    QToolButton *m_BtnGroupAdd = nullptr;
    QToolButton *m_BtnGroupDel = nullptr;
    QToolButton *m_BtnChirdAdd = nullptr;
    QToolButton *m_BtnChirdDel = nullptr;
    ydLeaveTypeListWidgetModel *m_groupModel = nullptr;
    ydLeaveTypeModel *m_typeModel = nullptr;
    ydLeaveTypeListWidgetDelegate *m_groupDelegate = nullptr;
    ydLeaveTypeDelegate *m_typeDelegate = nullptr;
    YdLeaveTypeHeaderView *m_header = nullptr;
};
