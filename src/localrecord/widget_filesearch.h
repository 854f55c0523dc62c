#pragma once
// A search tab of the file management page: search conditions (channels of
// the tree selection or of deleted channels, category, time range), the
// result grid with its page control, and the preparation of deletions and
// save-as lists. The picture tab opens a picture in the viewer; the video
// tab opens a recording in the file player.

#include "ydfilesearch.h"

#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class YdDateTimeEdit;
class YdPictureView;
class YdXPComboBox;
class Widget_FileSearch_Paging;
class ydChannelData;
class ydItemData;
class ydTreeModel;

class Widget_FileSearch : public QWidget {
    Q_OBJECT
public:
    Widget_FileSearch(int fileKind, ydTreeModel *tree, QWidget *parent = nullptr);

    virtual void openFile(const QString &path) = 0;
    // Fills operationList with the save-as list (sources, then the target);
    // empty when nothing is selected, the dialog was cancelled or the name
    // is of the wrong kind.
    void prepareSaveAs();
    bool hasSelection() const;

    int fileKind() const { return m_fileKind; }
    bool deletedMode = false;
    qint64 selectedGroupId = -1;
    qint64 selectedChannelId = -1;
    // The tree deletes the items of a removed group: these follow them.
    QPointer<ydItemData> selectedGroup;
    QPointer<ydChannelData> selectedChannel;
    QStringList operationList;

    YdPictureView *view() const { return m_pPictureView; }
    Widget_FileSearch_Paging *paging() const { return m_pPaging; }
    YdXPComboBox *searchInCombo() const { return m_pComSearch; }
    YdXPComboBox *typeCombo() const { return m_pComSearchType; }
    YdDateTimeEdit *startEdit() const { return m_pDateTimeEditStart; }
    YdDateTimeEdit *endEdit() const { return m_pDateTimeEditEnd; }
    QPushButton *searchButton() const { return m_pBtnSearch; }
    QLabel *deviceLabel() const { return m_pLabDevice; }
    QLabel *channelLabel() const { return m_pLabChannel; }

signals:
    void copySelectFiles();
    void deleteSelectFiles();
    void searchDelItemRequest(bool deleted);
    void searchFileRequest(const YdFileSearch &request);

public slots:
    void doBtnSearchClicked();
    void doTreeItemClicked(const QModelIndex &index);
    void updatePicureView(const QStringList &files);
    void searchInCurIndexChanged(int index);

private:
    int m_fileKind;
    ydTreeModel *m_tree;
    YdXPComboBox *m_pComSearch = nullptr;
    YdXPComboBox *m_pComSearchType = nullptr;
    YdDateTimeEdit *m_pDateTimeEditStart = nullptr;
    YdDateTimeEdit *m_pDateTimeEditEnd = nullptr;
    QPushButton *m_pBtnSearch = nullptr;
    QLabel *m_pLabTab = nullptr;
    QLabel *m_pLabDevice = nullptr;
    QLabel *m_pLabChannel = nullptr;
    YdPictureView *m_pPictureView = nullptr;
    Widget_FileSearch_Paging *m_pPaging = nullptr;
};

class Widget_FileSearch_Picture : public Widget_FileSearch {
    Q_OBJECT
public:
    explicit Widget_FileSearch_Picture(ydTreeModel *tree, QWidget *parent = nullptr);
    void openFile(const QString &path) override;
};

class Widget_FileSearch_Video : public Widget_FileSearch {
    Q_OBJECT
public:
    explicit Widget_FileSearch_Video(ydTreeModel *tree, QWidget *parent = nullptr);
    void openFile(const QString &path) override;
};
