#pragma once
// The AI scene window: a frameless top-level window (page "AI_Scene" of the
// main window) for recorders that carry the crowd-control scenario. Its top
// row switches between three scenes: cross-counting (the crowd-control live,
// search and setup pages beside the list of qualifying recorders), the
// face, human and vehicle board, and the attendance board. The recorder
// chosen in the list is the one the crowd-control pages work on; the window
// is the one receiver of that recorder's crowd-control replies, polls its
// real-time counts and manages its signage images (ydaiscene_cc.cpp).

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>


class DeviceIteminfo;
class QFrame;
class QGridLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class SceneTabButton;
class ydAISceneAttendance;
class ydAISceneFace;
class ydSceneGroupChannel;
class ydSceneSearch;
class ydSceneSetup;

class ydAIScene : public QWidget {
    Q_OBJECT
public:
    // Request indexes of the crowd-control exchange (the device record
    // routes the replies of 89-94, 116-122 and 268 back here).
    enum Request {
        RealTimeGet = 89,
        RealTimeSet = 90,
        StatisticsSearch = 91,
        TodayStatistics = 92,
        MapConfigGet = 93,
        MapConfigSet = 94,
        ConfigRange = 116,
        ConfigGet = 117,
        ConfigSet = 118,
        ImageList = 119,
        ImageData = 120,
        ImageAdd = 121,
        ImageDelete = 122,
        ChannelTypes = 268,
    };
    static constexpr int kPollMs = 5000;
    // Role of a list entry that holds the device's full 64-bit id.
    static constexpr int kDeviceIdRole = Qt::UserRole + 1;

    // The busy indicator of the program; none is shown without one.
    class BusyIndicator {
    public:
        virtual ~BusyIndicator() = default;
        virtual void showWaiting(QWidget *anchor, int seconds) = 0;
        virtual void hideWaiting() = 0;
    };
    static void installBusyIndicator(BusyIndicator *busy);
    static BusyIndicator *busyIndicatorOf();

    struct Form {
        QPushButton *m_pBtnCCScene = nullptr;
        QPushButton *m_pBtnFaceScene = nullptr;
        QPushButton *m_pBtnFaceAttendance = nullptr;
        QPushButton *m_pBtnHide = nullptr;
        QPushButton *m_pBtnCloseW = nullptr;
        QFrame *line = nullptr;
        // Holds the scenes under the top row: on a screen smaller than the
        // scene on show, the scene keeps its size and scrolls.
        QScrollArea *sceneScroll = nullptr;
        QStackedWidget *stackedWidget_2 = nullptr;
        QListWidget *m_pListGroup = nullptr;
        SceneTabButton *m_pBtnChannel = nullptr;
        SceneTabButton *m_pBtnGroup = nullptr;
        SceneTabButton *m_pBtnSearch = nullptr;
        SceneTabButton *m_pBtnSetup = nullptr;
        QStackedWidget *stackedWidget = nullptr;
        ydSceneGroupChannel *m_pGroupChanelScene = nullptr;
        ydSceneSearch *m_pSearchScene = nullptr;
        ydSceneSetup *m_pSetupScene = nullptr;
        QGridLayout *m_pAIFaceScene = nullptr;
        QGridLayout *m_pAttnedanceScene = nullptr;
    };

    explicit ydAIScene(QWidget *parent = nullptr);
    ~ydAIScene() override;

    const Form &form() const { return *m_form; }
    DeviceIteminfo *currentDevice() const { return m_curDev; }
    QTimer *pollTimer() const { return m_pollTimer; }
    ydAISceneFace *faceBoard() const { return m_faceBoard; }
    ydAISceneAttendance *attendanceBoard() const { return m_attendanceBoard; }
    QMap<QString, QByteArray> imageMap() const { return m_imageMap; }
    QWidget *imageWidget() const { return m_imageWidget; }
    // A real-time request is out and not answered yet.
    bool realTimePending() const;
    // Whether the device is logged in and online.
    bool deviceReady() const;

    // The body of today's statistics request for a real-time reply (empty
    // when none is to be sent).
    static QJsonObject todayStatisticsBody(const QJsonObject &reply, const QString &date);
    // The channel type map (channel index -> type) of a channel type reply;
    // its keys are the recorder's, read through its device record's naming
    // when it is given.
    static QMap<int, QString> channelTypesOf(const QJsonObject &reply, const DeviceIteminfo *device = nullptr);
    // `name`, or "name(n).ext" with the first n from 2 that `taken` lacks.
    static QString freeImageName(const QString &name, const QList<QString> &taken);

signals:
    void closewidget();

public slots:
    void getCCScenario();
    void getImageSlot(QWidget *widget);
    void addImagesSlot(QStringList imageList, QWidget *imageWidget);
    void deleteImageSlot(QStringList imageName, QWidget *imageWidget);
    void getSingleImage();
    void recHttpResp(int index, QJsonObject obj, int res);
    void updataDevLogin(quint64 id);
    void OnSingleClicked(QListWidgetItem *item);
    void windowBaseMoveRes();
    void getCCSetupData();
    void getChannelType();

    // Room for the scenes without scrolling: the largest of the cross-counting
    // scene's tabs, beside the device list, under the top row (the scroll
    // area alone asks for far less).
    QSize sizeHint() const override;

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void applyTexts();
    void applyColours();
    void makeConnections();
    void fillDeviceList(bool onlineOnly);
    void showScene(int scene);
    void selectTab(SceneTabButton *tab);
    void aiMarksOff();
    void releaseDevice();
    void clearPages();
    void deviceRemoved(quint64 id);
    // ---- the exchange (ydaiscene_cc.cpp) ----
    bool post(const QString &path, const QJsonObject &body, int index, int timeout);
    void showBusy(QWidget *anchor);
    void hideBusy();
    void sendTodayStatistics(const QJsonObject &reply);
    void imageListReply(const QJsonObject &obj);
    void imageDataReply(const QJsonObject &obj);
    void endOfImageQueue();
    void uploadReply(const QJsonObject &obj);
    void deleteReply(const QJsonObject &obj);
    void handImagesToWidget();
    bool livePageShown() const;

    Form *m_form = nullptr;
    QTimer *m_pollTimer = nullptr;
    QPointer<DeviceIteminfo> m_curDev;
    QPointer<QWidget> m_imageWidget;
    QString m_pendingImageName;
    QByteArray m_pendingImageData;
    QStringList m_imageNames;
    QMap<QString, QByteArray> m_imageMap;
    QStringList m_pendingUploads;
    ydAISceneFace *m_faceBoard = nullptr;
    ydAISceneAttendance *m_attendanceBoard = nullptr;
    QString m_selectedColour;
    // The stamp of the realtime request out (see noteRequestSent).
    quint64 m_realTimeStamp = 0;
};
