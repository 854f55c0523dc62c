#pragma once
// The custom channel-group editor of the device-management view: every
// device and channel on the left, the custom groups on the right, and ">>"
// copying the ticked channels into the selected group. Channels the group
// table has stored enter the tree and get their default alarm links.

#include <QWidget>

class QCheckBox;
class QEvent;
class QPushButton;
class YdAlarmConfigDelege;
class YdTreeView;
class ydBaseLineEdit;
class ydDevTreeView;
class ydTreeModel;
class ydTreeModelProxy;

class CustomGroupWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBusySeconds = 35;

    // `tree` is the program's channel tree when null.
    explicit CustomGroupWidget(QWidget *parent = nullptr, ydTreeModel *tree = nullptr);

    ydDevTreeView *groupTree() const { return m_customTree; }
    YdTreeView *sourceTree() const { return m_sourceTree; }
    ydTreeModelProxy *groupProxy() const { return m_groupProxy; }
    ydTreeModelProxy *sourceProxy() const { return m_sourceProxy; }
    QCheckBox *asGroupsBox() const { return m_chkGroup; }
    QPushButton *exportButton() const { return m_btnExport; }
    ydBaseLineEdit *deviceFilter() const { return m_filterDev; }
    ydBaseLineEdit *groupFilter() const { return m_filterGroup; }

public slots:
    void ExportChannels();
    void SearchDevFilter();
    void SearchGroupFilter();

protected:
    void customEvent(QEvent *e) override;

private:
    void search(ydBaseLineEdit *field, ydTreeModelProxy *proxy, QAbstractItemView *view);

    ydTreeModel *m_tree;
    QCheckBox *m_chkGroup = nullptr;
    QPushButton *m_btnAddGroup = nullptr;
    QPushButton *m_btnModify = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QPushButton *m_btnExport = nullptr;
    ydBaseLineEdit *m_filterDev = nullptr;
    ydBaseLineEdit *m_filterGroup = nullptr;
    YdTreeView *m_sourceTree = nullptr;
    ydDevTreeView *m_customTree = nullptr;
    ydTreeModelProxy *m_groupProxy = nullptr;
    ydTreeModelProxy *m_sourceProxy = nullptr;
    YdAlarmConfigDelege *m_sourceDelegate = nullptr;
};
