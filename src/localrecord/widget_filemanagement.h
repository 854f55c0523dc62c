#pragma once
// The file management page: the channel tree with its filter on the left,
// the picture and video search tabs on the right, delete and save-as below.
// One FileManagementWork runs its searches, deletions and copies.

#include "ydfilesearch.h"

#include <QFrame>
#include <QStringList>

class QAction;
class QPushButton;
class QTabWidget;
class FileManagementWork;
class Widget_FileSearch;
class YdClientSvgPushBtn;
class YdTreeView;
class ydBaseLineEdit;
class ydTreeModel;
class ydTreeModelProxy;

class Widget_FileManagement : public QFrame {
    Q_OBJECT
public:
    Widget_FileManagement(QWidget *parent, ydTreeModel *tree);
    ~Widget_FileManagement() override;

    YdTreeView *treeView() const { return m_tree; }
    ydTreeModelProxy *proxy() const { return m_proxy; }
    ydBaseLineEdit *filterEdit() const { return m_FilterEdit; }
    QTabWidget *tabs() const { return m_tabs; }
    Widget_FileSearch *pictureTab() const { return m_picture; }
    Widget_FileSearch *videoTab() const { return m_video; }
    YdClientSvgPushBtn *deleteButton() const { return m_pDeleteBtn; }
    YdClientSvgPushBtn *saveAsButton() const { return m_pSaveAsBtn; }
    QPushButton *showButton() const { return m_pBtnShow; }
    QWidget *treePanel() const { return m_pGroupTreeWidget; }
    FileManagementWork *work() const { return m_work; }

public slots:
    void showOrHideWidget();
    void deleteFiles();
    void savaAs();
    void doSearchFiles(YdFileSearch request);
    void searchFinishedRespone(const QStringList &files);
    // Only what the worker removed leaves the grid; a refused or failed file stays.
    void removeFileFinishedRespone(const QStringList &removed);
    void searchDelItemRespone(bool deleted);
    void SearchFilter();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    Widget_FileSearch *currentTab() const;
    void updateBusyPoint();

    ydTreeModel *m_model;
    QWidget *m_pGroupTreeWidget = nullptr;
    ydBaseLineEdit *m_FilterEdit = nullptr;
    QAction *m_filterAction = nullptr;
    QPushButton *m_pBtnShow = nullptr;
    QTabWidget *m_tabs = nullptr;
    YdClientSvgPushBtn *m_pDeleteBtn = nullptr;
    YdClientSvgPushBtn *m_pSaveAsBtn = nullptr;
    YdTreeView *m_tree = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    Widget_FileSearch *m_picture = nullptr;
    Widget_FileSearch *m_video = nullptr;
    FileManagementWork *m_work = nullptr;
};
