#pragma once
// Person tracking on the maps: the operator picks a face picture, registers
// it with the face-capable recorders of the cameras on the current picture
// map, searches their snapped faces for it over a time range above a
// similarity, and gets the hits as a track through the cameras' hot spots
// that an animation steps through (optionally playing each hit's clip), that
// a pop-up lists per camera, and that can be exported. The date edits'
// calendars mark the days with face-detection recordings of the map's
// cameras. Requests go to the devices over their web API or, for devices
// reached only through the SDK, through their AI request hub; replies come
// back through that hub and through the device record (record days). The
// hubs belong to the face pages above the maps: the page reaches them
// through the YdEmapTrackingHub the program installs.
//
// GUI thread only. The monitoring page hosts it as its second tab and tells
// it when it is shown or hidden (setTrackingVisible).

#include "emaptrackexport.h"
#include "ydeditemapwidget.h"
#include "ydemap.h"
#include "ydemapsmodel.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>

class DeviceIteminfo;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QImage;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class YdBaseToolBox;
class YdClientSvgPushBtn;
class YdDateTimeEdit;
class YdDockSideBar;
class YdEditEmapWidget;
namespace yd::onlinemaps {
class View;
}
class YdEmap;
class YdEmapObject;
class YdEmapPlaybackWidget;
class YdEmapTrackPopup;
class YdEmapTreeModel;
class ydChannelData;
class ydCustomTreeWidget;

// What the tracking page needs of the program: its busy indicator.
class YdEmapTrackingEnv {
public:
    virtual ~YdEmapTrackingEnv() = default;
    static YdEmapTrackingEnv *instance();
    static void install(YdEmapTrackingEnv *env);

    virtual void showWaiting(QWidget *anchor, int seconds) {}
    virtual void hideWaiting() {}
};

// What the tracking page needs of the devices' AI request hubs: their
// tracking replies and failed requests, the send through a hub's SDK tunnel,
// and the program-wide face search state. The program installs the face
// pages' one; without it no hub answers and nothing goes through a tunnel.
class YdEmapTrackingHub {
public:
    virtual ~YdEmapTrackingHub() = default;
    static YdEmapTrackingHub *instance();
    // Installs (or with null removes) the hub access; not owned.
    static void install(YdEmapTrackingHub *hub);

    using ReplyHandler = std::function<void(const QJsonObject &reply, DeviceIteminfo *answering)>;
    // A failed request: the hub's request index (the SDK tunnel reports its
    // own), the MsgId of the request that failed (empty when none is known)
    // and the device it was sent to.
    using FailureHandler = std::function<void(int index, const QString &msgId, DeviceIteminfo *answering)>;
    // Hands the tracking replies and the failed requests of `device`'s hub
    // to the handlers, each with the device the hub answered for, while
    // `context` lives and the connections stand; none when the device has no hub.
    virtual QList<QMetaObject::Connection> listen(DeviceIteminfo *device, QObject *context, ReplyHandler onReply,
                                                  FailureHandler onFailure)
    {
        return {};
    }
    // Sends a request through the SDK tunnel of `device`'s hub; false when
    // nothing was sent.
    virtual bool sendThroughTunnel(DeviceIteminfo *device, const QJsonObject &request) { return false; }
    // A person search starts: the program-wide face search mode and engine
    // are set for it.
    virtual void startFaceSearch() {}
    // The engine in force, which the fetch of a search's hits names.
    virtual int faceSearchEngine() const { return 0; }
};

class YdEmapTracking : public QWidget {
    Q_OBJECT
public:
    // Request indexes of the face requests and the record-day queries.
    static constexpr int kFaceRequestIndex = 273;
    static constexpr int kMonthRequestIndex = 274;
    static constexpr int kRequestTimeoutSeconds = 20;
    static constexpr int kBusySeconds = 50;
    // A face picture file above this size is not read.
    static constexpr qint64 kMaxPictureFileBytes = 512000;
    static constexpr int kMinPictureSide = 80;
    static constexpr int kMaxPictureSide = 800;

    // `emapTree` is the shared map tree (its maps model is the page's).
    explicit YdEmapTracking(YdEmapTreeModel *emapTree, QWidget *parent = nullptr);
    ~YdEmapTracking() override;

    // The monitoring page shows (true) or hides (false) the tracking tab.
    void setTrackingVisible(bool shown);
    void ShowPlayBackWidget(bool show) { setTrackingVisible(show); }

    // The program-wide last-used folder, which the picture chooser and the
    // export share with the file choosers of the other pages.
    static QString &lastFolder();

    // ---- state for the hosts and the tests ----
    YdEmap *currentEmap() const { return m_curEmap.data(); }
    EmapTrackHits hitsOf(YdEmap *map) const { return m_trackMap.value(map); }
    QJsonObject faceInfo() const { return m_faceInfo; }
    QMap<DeviceIteminfo *, QJsonObject> devFaceInfo() const { return m_devFaceInfo; }
    int addPending() const { return m_addPending; }
    int searchPending() const { return m_searchPending; }
    int currentStep() const { return m_curStep; }
    int speed() const { return m_speed; }
    bool isStarted() const { return m_isStarted; }
    bool isPaused() const { return m_isPaused; }
    int pendingMonthSearches() const { return int(m_monthContexts.size()); }
    // The interface language's calendar (read from the settings at construction).
    void setPersian(bool on) { m_isPersian = on; }
    const QTimer &playTimer() const { return m_playTimer; }
    YdEmapPlaybackWidget *playbackWidget() const { return m_playbackWidget; }
    YdEmapTrackPopup *trackPopup() const { return m_trackPopup; }
    YdEditEmapWidget *pictureView() const { return m_editEmapWidget; }
    ydCustomTreeWidget *mapTree() const { return m_emapTree; }
    QList<ydChannelData *> getEmapChannels() const;
    QList<DeviceIteminfo *> getEmapDevices() const;
    // Loads a chosen picture as the face to track (the file chooser's step
    // after a file was chosen); false when the picture was refused.
    bool takeFacePicture(const QString &path);
    // The Base64 text a picture is sent as (scaled down and re-encoded
    // above 150 x 200); empty when it cannot be read.
    static QByteArray encodeFacePicture(const QString &path, const QImage &picture);
    static QSize facePictureSize(const QSize &picture);

private slots:
    void OpenView(const QModelIndex &index);
    void OpenSelEmap(YdEmap *map);
    void SetSelEmap(YdEmap *map, bool isdelete);
    void SetSelEmap(YdEmap *map) { SetSelEmap(map, false); }
    void RefreshEmap(YdEmap *pEmap, YdEmapObject *emapObject, YdEMapsModel::UPDATEOBJ type);
    void OnSliderValueChanged(int value);
    void OnSpinBoxValueChanged(int value);
    void OnBtnSearchClicked();
    void OnBtnAddClicked();
    void OnBtnDelClicked();
    void OnBtnExportClicked();
    void OnBtnPlayClicked();
    void OnBtnStopClicked();
    void OnBtnFastClicked();
    void OnBtnBackClicked();
    void OnBtnForwardClicked();
    void OnCheckBoxStateChanged(int state);
    void OnPlayTimerOut();
    void OnPlayBackWidgetHided();
    void OnPlayBackWidgetFilePlayEnd();
    void OnHotSpotDbClicked(ydChannelData *ch);
    void OnCalenderDateChange(QDate date);
    void onMonthSearchRsp(int index, QJsonObject obj, int res, qlonglong param);

private:
    void buildForm();
    void initUi();
    void initConnections();
    YdEmapTreeModel *treeModel() const;
    YdEMapsModel *mapsModel() const;

    // Devices and requests.
    void connectDevice(DeviceIteminfo *device);
    void disconnectDevice(DeviceIteminfo *device);
    bool sendFaceRequest(DeviceIteminfo *device, const QString &path, const QJsonObject &request);
    void sendComparePic(const QList<DeviceIteminfo *> &devices);
    QList<DeviceIteminfo *> devicesLackingFace(const QList<DeviceIteminfo *> &devices) const;
    // A tracking reply or a failed request of a hub, with the device it answered for.
    void onTrackingReply(const QJsonObject &obj, DeviceIteminfo *device);
    void onRequestFailed(int index, const QString &msgId, DeviceIteminfo *device);
    void onAddComparePicRsp(const QJsonObject &data, DeviceIteminfo *device);
    void onSnapedFacesCompareRsp(const QJsonObject &data, DeviceIteminfo *device);
    void onGetSnapedFacesRsp(const QJsonObject &data, DeviceIteminfo *device);
    // A message id of the current search round, of the current picture.
    QString roundMsgId(const char *base) const;
    QString pictureMsgId() const;
    void showComparePic();
    void showNoComparePic();
    void showTrackResult();
    void hideBusy();

    // The track.
    // The camera of a hit's tree id, null once it is gone.
    ydChannelData *channelById(quint64 id) const;
    QList<ydChannelData *> getTrackChannels(YdEmap *map) const;
    TrackMap getTrackSteps(YdEmap *map) const;
    void giveTrackToView(YdEmap *map);
    void playTrackPoint(EmapTrackHits::const_iterator position);
    EmapTrackHits::const_iterator hitAt(int step) const;
    int hitCount() const;
    void stepTo(int step);
    void stop(bool endOfTrack);
    void setPlaySpeed(int s);
    void updateBtnState();
    void updateStepLabel();
    void setPlaySprite(const char *name);

    // Record days.
    void searchRecordMonth(const QDate &date, const QList<DeviceIteminfo *> &devices, int kind);
    YdDateTimeEdit *monthEdit() const;

    // ---- members ----
    QPointer<YdEmapTreeModel> m_emapTreeModel;
    QPointer<YdEmap> m_curEmap;
    // The map the last search was made on: its hits go there, whichever
    // map is shown when they arrive.
    QPointer<YdEmap> m_searchEmap;
    QJsonObject m_faceInfo;
    QMap<DeviceIteminfo *, QJsonObject> m_devFaceInfo;
    QMap<YdEmap *, EmapTrackHits> m_trackMap;
    int m_addPending = 0;
    int m_searchPending = 0;
    // The search round and the devices it still waits for.
    quint32 m_searchRound = 0;
    quint32 m_pictureRound = 0;
    QSet<DeviceIteminfo *> m_searchWaiting;
    // The hub connections of the devices the page listens to.
    QHash<DeviceIteminfo *, QList<QMetaObject::Connection>> m_hubLinks;
    int m_curStep = 1;
    EmapTrackHits::const_iterator m_curTrack;
    bool m_isPersian = false;
    bool m_monthFromStart = true;
    bool m_isStarted = false;
    bool m_isPaused = false;
    quint8 m_speed = 1;
    QTimer m_playTimer;
    YdEmapPlaybackWidget *m_playbackWidget = nullptr;
    YdEmapTrackPopup *m_trackPopup = nullptr;
    YdEditEmapWidget *m_editEmapWidget = nullptr;
    yd::onlinemaps::View *m_webEmapWidget1 = nullptr;
    yd::onlinemaps::View *m_webEmapWidget2 = nullptr;
    ydCustomTreeWidget *m_emapTree = nullptr;
    // The record-day contexts in flight (the client frees one it gives up),
    // each with the map opening it was asked in (one answered after another
    // map was opened marks nothing) and the number its context carries (its
    // kind plus a multiple of the step, counted over every tracking page).
    struct MonthContext {
        quint32 opening = 0;
        qint64 stamp = 0;
    };
    QMap<quintptr, MonthContext> m_monthContexts;
    static constexpr qint64 kMonthStampStep = 10;
    static qint64 &monthStamps();
    // Recorders asked for record days; the page stops hearing them as it goes.
    QList<QPointer<DeviceIteminfo>> m_monthDevices;
    void leaveMonthDevices();
    quint32 m_mapOpening = 0;
    bool m_busyShown = false;

    // The form.
    QHBoxLayout *m_MainLayout = nullptr;
    QWidget *m_LeftWidget = nullptr;
    YdDockSideBar *m_sideBar = nullptr;
    YdBaseToolBox *m_EmapWidget = nullptr;
    YdDateTimeEdit *m_DateEditStart = nullptr;
    YdDateTimeEdit *m_DateEditEnd = nullptr;
    QToolButton *m_BtnAddFace = nullptr;
    QToolButton *m_BtnDelFace = nullptr;
    QFrame *m_ComparePicWidget = nullptr;
    QLabel *m_LabPic = nullptr;
    QLabel *m_LabSimilarity = nullptr;
    QSlider *m_SliderSimilarity = nullptr;
    QSpinBox *m_SpinBoxSimilarity = nullptr;
    QPushButton *m_BtnSearch = nullptr;
    QWidget *m_RightWidget = nullptr;
    QStackedWidget *m_StackedWidget = nullptr;
    YdClientSvgPushBtn *m_BtnBack = nullptr;
    YdClientSvgPushBtn *m_BtnStop = nullptr;
    YdClientSvgPushBtn *m_BtnPlay = nullptr;
    YdClientSvgPushBtn *m_BtnFast = nullptr;
    YdClientSvgPushBtn *m_BtnForward = nullptr;
    QLabel *m_LabStep = nullptr;
    QLabel *m_LabSpeed = nullptr;
    QCheckBox *m_CheckBoxPlayback = nullptr;
    QPushButton *m_BtnExport = nullptr;
};
