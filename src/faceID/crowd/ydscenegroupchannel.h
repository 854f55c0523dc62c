#pragma once
// The live page of the crowd-control scenario inside the AI scene window: the
// crowd-control channels of the picked recorder on a paged wall of live tiles,
// channel by channel or group by group (a group also as its site map), a large
// counter panel with the Enter, Exit, Stay and Available counts of the chosen
// channel or group, and today's counts hour by hour. The panel can go full
// screen as itself or as the signage screen. The scene window polls the
// recorder and hands the replies here; this page sends only its clear and map
// requests.

#include "crowdmapexchange.h"
#include "deviceiteminfo.h"
#include "yddocksidebar.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QQueue>
#include <QWidget>

class DeviceIteminfo;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QVBoxLayout;
class YdClientSvgPushBtn;
class YdVideoScreenLayoutMenu;
class YdXPComboBox;
class ydAISceneScreen;
class ydBaseLineEdit;
class ydChannelData;
class ydSceneAdvertising;
class ydSceneGroupEmap;
class ydSceneSingleEmap;

class ydSceneGroupChannel : public QWidget {
    Q_OBJECT
public:
    struct Form {
        QGridLayout *gridLayout_8 = nullptr;
        QGridLayout *gridLayout_6 = nullptr;
        QVBoxLayout *verticalLayout_2 = nullptr;
        QStackedWidget *stackedWidget_2 = nullptr;
        QWidget *page_5 = nullptr;
        ydAISceneScreen *m_ChannelScreen = nullptr;
        QWidget *page_6 = nullptr;
        QLabel *m_pLabGroup = nullptr;
        YdXPComboBox *m_pComGroup = nullptr;
        QLabel *m_pLabMode = nullptr;
        YdClientSvgPushBtn *m_pBtnLive = nullptr;
        YdClientSvgPushBtn *m_pBtnMap = nullptr;
        QStackedWidget *stackedWidget = nullptr;
        ydAISceneScreen *m_GroupScreen = nullptr;
        ydSceneGroupEmap *m_GroupEMap = nullptr;
        QHBoxLayout *horizontalLayout_3 = nullptr;
        YdClientSvgPushBtn *m_pBtnLayout = nullptr;
        YdClientSvgPushBtn *m_pBtnPrve = nullptr;
        ydBaseLineEdit *m_pEditPage = nullptr;
        QLabel *m_pLabPage = nullptr;
        YdClientSvgPushBtn *m_pBtnNext = nullptr;
        YdClientSvgPushBtn *m_pBtnShowInfo = nullptr;
        YdClientSvgPushBtn *m_pBtnAiMark = nullptr;
        YdClientSvgPushBtn *m_pBtnClearOne = nullptr;
        YdClientSvgPushBtn *m_pBtnClearAll = nullptr;
        QVBoxLayout *verticalLayout_4 = nullptr;
        QWidget *widget_2 = nullptr;
        QStackedWidget *stackedWidget_3 = nullptr;
        QTableView *m_DatatableView = nullptr;
        QWidget *m_pWidDisplay = nullptr;
        QLabel *m_pLabCh = nullptr;
        YdClientSvgPushBtn *m_pBtnadvertising = nullptr;
        QLabel *label = nullptr;
        QLabel *m_pLabPlease = nullptr;
        QLabel *m_pIntAvailable = nullptr;
        QLabel *m_pLabAvailable = nullptr;
        QLabel *m_pIntStay = nullptr;
        QLabel *m_pIntEnter = nullptr;
        QLabel *m_pIntExit = nullptr;
        QLabel *m_pLabStay = nullptr;
        QLabel *m_pLabEnter = nullptr;
        QLabel *m_pLabExit = nullptr;
        ydSceneAdvertising *m_pWidAdvertising = nullptr;
    };

    explicit ydSceneGroupChannel(QWidget *parent = nullptr);
    ~ydSceneGroupChannel() override;

    const Form &form() const { return *m_form; }

    // ---- driven by the scene window ----
    void setCurDevice(DeviceIteminfo *device);
    DeviceIteminfo *curDevice() const { return m_device; }
    // 0 channel by channel, 1 group by group; other values do nothing.
    void setDisplayMode(int mode);
    int displayMode() const;
    void setTileOverlaysVisible(bool visible);
    bool tileOverlaysVisible() const;
    void setAdvertisingConfig(const QMap<QString, QByteArray> &images);
    QMap<QString, QByteArray> advertisingConfig() const { return m_images; }
    // `channel` is the set-up page's row title: the channel word and the
    // 1-based row.
    void setChannelObjectType(const QString &channel, const QString &type);
    void setGroupObjectTypes(const QMap<int, QString> &types) { m_groupTypeMap = types; }

    // The realtime reply (replaceGroups true) and the clear reply (false).
    // `sentStamp` is the stamp of the request the reply answers (see
    // noteRequestSent); a reply to a request sent before the one whose counts
    // are shown is dropped, so a late answer never overwrites newer counts.
    void applyRealtimeReply(const QJsonObject &reply, bool livePageShown, bool replaceGroups, quint64 sentStamp = 0);
    void applyHourlyStatistics(const QJsonObject &reply);
    void applyMapConfig(const QJsonObject &reply);
    void showGroup(qint64 groupId);
    void rebuildHourlyTable();
    void applyPanelStyle();
    // Every realtime or clear request is stamped when it is sent.
    quint64 noteRequestSent() { return ++m_lastStamp; }
    // A clear request that failed on its way: its stamp is not waited for.
    void forgetClearRequest();
    // Asks the recorder for the current group's map.
    void getCCGroupEmap();

    // What the replies left (read by the scene window's tests and the
    // statistics tab's neighbours).
    QMap<int, QJsonObject> channelCounts() const { return m_lastChannels; }
    QMap<qint64, QJsonObject> groupCounts() const { return m_groups; }
    QMap<int, QJsonArray> todayChannels() const { return m_hourlyChannels; }
    QMap<qint64, QJsonArray> todayGroups() const { return m_hourlyGroups; }
    QMap<qint64, QString> groupNames() const { return m_groupNames; }
    QMap<int, displayNumbar> currentGroupCounts() const { return m_groupChannelCounts; }
    QJsonObject mapConfig() const { return m_mapConfig; }
    // What the last map reply held beyond the record, handed back on save.
    const crowdmap::MapExtras &mapExtras() const { return m_mapExtras; }
    // The group whose map the record holds (or was asked for); -1 before.
    qint64 mapGroupId() const { return m_mapGroupId; }
    int realTimeReplies() const { return m_realTimeReplies; }
    int windowMoves() const { return m_windowMoves; }
    bool advertising() const { return m_advertising; }
    int advertisingSeconds() const { return m_advertisingSeconds; }
    bool fullScreen() const { return m_fullScreen; }
    bool showInfo() const { return m_showInfo; }
    bool aiMark() const { return m_aiMark; }
    ydSceneSingleEmap *emap() const { return m_Emap; }
    YdVideoScreenLayoutMenu *layoutMenu() const { return m_layoutMenu; }
    // The name the counter panel and the hourly table give channel `id`.
    QString defaultChannelText(qint64 id) const;
    // A tree name longer than 20 characters: its first and last 8 around "...".
    static QString shortenedName(const QString &name);

    // Object-type names the set-up page gave: by 0-based channel number and
    // by group id.
    QMap<int, QString> m_channelTypeMap;
    QMap<int, QString> m_groupTypeMap;

signals:
    void togetImage();
    void toSetupWidget();
    void toClearAPI();

public slots:
    void showLayoutMenu();
    void switchScreenLayout(int index);
    void windowBaseMoveRes();
    void setnumber(displayNumbar number);
    void changeCurGroup(int index);
    void SetCCGroupEmap();
    void onClickedAdvertising();
    void ImageConfigChangeSlot(bool Advertising, bool nokeep, int time);
    void selVideoChangeSlot();
    void onShowInfoClicked();
    void onClearAllClicked();
    void onClearOneClicked();
    void onAiMarkClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void setPagingTarget(int target);
    void setBarControlsVisible(bool visible);
    void onPageInfo(int page, int pages);
    void onMapClicked();
    void onLiveClicked();
    bool onGroupPage() const;
    ydAISceneScreen *currentScreen() const;
    qint64 currentGroupId() const;
    QList<ydChannelData *> channelRecordsOf(int channelNo) const;
    // `question` is the text number of what is cleared; asked with a "?".
    void postClear(const QJsonObject &data, int question);
    void setColourGreen(bool green);
    void setIcon(const QString &name);
    void setColumnWidths();

    bool m_fullScreen = false;
    bool m_advertising = false;
    bool m_showInfo = true;
    bool m_aiMark = false;
    Form *m_form = nullptr;
    QPointer<DeviceIteminfo> m_device;
    QMap<qint64, QString> m_groupNames;
    QMap<int, QJsonArray> m_hourlyChannels;
    QMap<qint64, QJsonArray> m_hourlyGroups;
    QMap<qint64, QJsonObject> m_groups;
    YdVideoScreenLayoutMenu *m_layoutMenu = nullptr;
    bool m_layoutMenuRaised = false;
    ydSceneSingleEmap *m_Emap = nullptr;
    QStackedWidget *m_stack = nullptr;
    bool m_stackLooked = false;
    QMap<int, displayNumbar> m_groupChannelCounts;
    bool m_showFirst = false;
    int m_pagingTarget = -1;

    int m_advertisingSeconds = 0;
    int m_realTimeReplies = 0;
    int m_windowMoves = 0;
    QMap<QString, QByteArray> m_images;
    QMap<int, QJsonObject> m_lastChannels;
    QJsonObject m_mapConfig;
    // A map reply was used for m_mapGroupId since the last request.
    bool m_mapArrived = false;
    crowdmap::MapExtras m_mapExtras;
    qint64 m_mapGroupId = -1;
    // The recorder the map record was asked of: group ids repeat across
    // recorders, and a picked recorder does not clear the record.
    QPointer<DeviceIteminfo> m_mapDevice;
    QStandardItemModel *m_hourlyModel = nullptr;
    quint64 m_lastStamp = 0;
    quint64 m_shownStamp = 0;
    QQueue<quint64> m_clearStamps;
    QString m_iconName;
};

// Whether a crowd-control reply carries data to read: not empty, "data"
// neither missing nor null, "result" not "failed".
bool crowdReplyUsable(const QJsonObject &reply);
// The counts record of a channel ("ChnId") or group ("GroupId") object.
displayNumbar crowdRecordOf(const QJsonObject &obj, const char *idKey);
