#pragma once
// The "Tag" tab of the remote playback page: the operator picks channels of
// one recorder, searches that recorder's record tags over a date-time range
// (optionally by keyword), sees in both calendars which days carry tags, and
// plays, renames or deletes a tag. Tags travel only over the recorder's web
// API (the device record's HTTP client); replies come back as the device
// record's signals, routed there by request index.
//
// A reply counts only when the transport succeeded and its "result" is
// "success"; anything else just hides the waiting dialog.

#include "playbackdownloads.h"
#include "taginfomodel.h"
#include "widget_playback.h"
#include "widget_playback_fisheye.h"
#include "ydtagplaybackwidget.h"

#include <QDateTime>
#include <QJsonObject>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QWidget>

class DeviceIteminfo;
class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class YdDateTimeEdit;
class YdDockSideBar;
class YdPlayBackModelDelege;
class YdTreeView;
class ydBaseLineEdit;
class ydChannelData;
class ydTreeModel;
class ydTreeModelProxy;
class Dialog_Base;
class Widget_Playback_Fisheye;
class YdTagPlayBackWidget;

class widget_tag_playback : public QWidget {
    Q_OBJECT
public:
    // Request indexes of the tag requests (the device record routes replies by them).
    enum { kSearchIndex = 138, kAddIndex = 139, kRenameIndex = 140, kDeleteIndex = 141, kMonthIndex = 145 };
    // How long a tag request waits for its reply (20 s; tests shorten it).
    static int &requestTimeoutSeconds();

    // `tree` is the shared channel tree (not owned).
    explicit widget_tag_playback(ydTreeModel *tree, QWidget *parent = nullptr);
    ~widget_tag_playback() override;

    // The windows a played tag uses: the records searched from ten minutes
    // before to ten after the tag, and played from 30 s before to 30 s after,
    // both kept inside the tag's own day.
    static void searchWindow(const QDateTime &tag, QDateTime &begin, QDateTime &end);
    static void playWindow(const QDateTime &tag, QDateTime &begin, QDateTime &end);
    // The tag's time from its "MM/dd/yyyy" and "hh:mm:ss" texts.
    static QDateTime tagDateTime(const TagRecord &tag);
    // A reply the tab acts on.
    static bool goodReply(const QJsonObject &obj, int res);

    // ---- the parts, for the page and the tests ----
    tagInfoModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    YdTreeView *treeView() const { return m_tree_view; }
    ydTreeModelProxy *treeProxy() const { return m_proxy; }
    ydBaseLineEdit *filterEdit() const { return m_TagFilter; }
    ydBaseLineEdit *keywordEdit() const { return m_pLinekeyword; }
    YdDateTimeEdit *startEdit() const { return m_pDateStart; }
    YdDateTimeEdit *endEdit() const { return m_pDateEnd; }
    QPushButton *searchButton() const { return m_pBtnSearchTag; }
    DeviceIteminfo *currentDevice() const;
    const QList<TagRecord> &tags() const { return m_tags; }
    int pendingTagIndex() const { return m_pendingIndex; }
    QString pendingTagName() const { return m_pendingName; }
    // The one-window playback of the last direct play, and the tag list
    // dialog of the last dialog play (null when none).
    Widget_Playback_Fisheye *currentPlayback() const { return m_fisheye.data(); }
    YdTagPlayBackWidget *currentTagList() const { return m_tagList.data(); }
    // The frame that shows a played tag now (one for the whole program).
    static Dialog_Base *playFrame();
    bool persian() const { return m_persian; }
    void setPersian(bool on) { m_persian = on; }

signals:
    void tagStartDialog();
    void tagStopDialog();
    void SendTagBackupByTimeSig(ClipMap vec_, bool);
    // A tag's recording is to be played by the one-window playback: its
    // records searched over [searchBegin, searchEnd], played over the play window.
    void playTagRequested(ydChannelData *channel, QDateTime searchBegin, QDateTime searchEnd, QDateTime playBegin,
                          QDateTime playEnd);

public slots:
    void downLoadVideo();
    void openFisheyeVideo(bool b);
    void devConnectStatusChangedSlot(quint64 id);
    void searchRecFilesByDay();
    void searchTagCalendarRecbyMonth(QDate calendarDate, QObject *sender, int index = 1);
    void OperateRes(int Row, int Col);

private slots:
    void FilterTagOrg();
    void onTagDoubleClicked(QModelIndex index);
    void AnalyseTagInfo(int index, QJsonObject obj, int res);
    void AnalyseTagMonthStartDate(int index, QJsonObject obj, int res, qlonglong param);
    void AnalyseTagMonthEndDate(int index, QJsonObject obj, int res, qlonglong param);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void toast(int textId);
    QList<ydChannelData *> checkedChannels() const;
    DeviceIteminfo *deviceOfFirstChecked() const;
    void analyseTagMonth(YdDateTimeEdit *edit, int index, const QJsonObject &obj, int res, qlonglong param);
    void AnalyseTagBackInfo(const QJsonObject &obj);
    void connectDevice(DeviceIteminfo *device);
    void disconnectDevice();
    bool postSet(const QJsonObject &data, int index);
    ydChannelData *channelOfTag(const TagRecord &tag) const;
    void playTag(ydChannelData *channel, const TagRecord &tag, int row);
    void playInTagList(ydChannelData *channel, const QDateTime &at, int row);
    int runPlayFrame(QWidget *content);

    ydTreeModel *m_tree;
    QPointer<DeviceIteminfo> m_device;
    quint64 m_deviceKey = 0; // the tree's key of the current device's channels
    int m_pendingIndex = -1;
    QString m_pendingName;
    QList<TagRecord> m_tags;
    tagInfoModel *m_model = nullptr;
    bool m_persian = false;
    bool m_hoverCleared = false;
    QPointer<Widget_Playback_Fisheye> m_fisheye;
    QPointer<YdTagPlayBackWidget> m_tagList;
    // Caller records of month requests not answered yet. The client frees a
    // record itself when its request times out, so an address is taken as
    // ours only while it is listed here.
    QSet<quintptr> m_monthRecords;
    // Recorders asked for month marks; the tab stops listening to them when it goes.
    QList<QPointer<DeviceIteminfo>> m_monthDevices;
    void leaveMonthDevices();

    YdDockSideBar *m_sideBar = nullptr;
    QFrame *m_pLeftTagFrame = nullptr;
    ydBaseLineEdit *m_TagFilter = nullptr;
    QAction *m_filterAction = nullptr;
    YdTreeView *m_tree_view = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    YdPlayBackModelDelege *m_treeDelegate = nullptr;
    YdDateTimeEdit *m_pDateStart = nullptr;
    YdDateTimeEdit *m_pDateEnd = nullptr;
    ydBaseLineEdit *m_pLinekeyword = nullptr;
    QPushButton *m_pBtnSearchTag = nullptr;
    QTableView *m_table = nullptr;
    YdTagdelegate *m_tagDelegate = nullptr;
};

// The Tag tab as the playback page drives it.
class PlaybackTagPageTab : public widget_tag_playback, public PlaybackPageTab {
public:
    using widget_tag_playback::widget_tag_playback;
};
