#pragma once
// The live board of the human-vehicle scene of the AI scene page: for one
// recorder a clock, four counters (faces, humans, motor and non-motor
// vehicles) of the chosen time span, the video of the chosen channels and
// four lists of the snapshots the recorder pushes.
//
// The counters are read once per device choice or span choice, and again
// when midnight moves the span on, by a chain of four count requests, one
// category after the other; afterwards every pushed snapshot adds a card and
// raises its counter. The scene (channels, span choice) is kept per device
// in the attendance scene table with type 2; the span is the choice counted
// up to now, whatever times the row holds. GUI thread only.

#include "deviceiteminfo.h"
#include "ydchanneldata.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QGridLayout;
class VHDVideoWidget;
class ydAISceneFaceList;
class ydSelectDeviceLabel;
struct ydAISceneCardInfo;

class ydAISceneFace : public QWidget {
    Q_OBJECT
public:
    // Request index of the count requests on the device's HTTP client.
    static constexpr int kCountIndex = 208;
    // Scene type of the board's row in the attendance scene table.
    static constexpr int kSceneType = 2;
    static constexpr char kCountPath[] = "/API/AI/VhdLogCount/Get";
    // The start of the message ids of count requests on the SDK tunnel
    // road, where the reply comes back only by its id.
    static constexpr char kCountMsgIdPrefix[] = "AIScene_VhdLogCount";

    enum Category { Face = 0, Human = 1, MotorVehicle = 2, NonMotorVehicle = 3 };

    struct Form {
        QVBoxLayout *mainLayout = nullptr;
        QHBoxLayout *topLayout = nullptr;
        ydSelectDeviceLabel *m_pLabCustomName = nullptr;
        QLabel *m_pLabStatus = nullptr;
        QLabel *m_pLabTime = nullptr;
        QLabel *m_pLabDate = nullptr;
        QLabel *m_pLabWeek = nullptr;
        QPushButton *m_pBtnSearch = nullptr;
        QPushButton *m_pBtnRefresh = nullptr;
        QPushButton *m_pBtnSetup = nullptr;
        QLabel *label = nullptr;
        QLabel *label_3 = nullptr;
        QLabel *label_5 = nullptr;
        QLabel *label_7 = nullptr;
        QLabel *m_pLabFaceCount = nullptr;
        QLabel *m_pLabHumanCount = nullptr;
        QLabel *m_pLabVehicleCount = nullptr;
        QLabel *m_pLabNoVehicleCount = nullptr;
        QPushButton *m_pBtnFaceShow = nullptr;
        QPushButton *m_pBtnHumanShow = nullptr;
        QPushButton *m_pBtnVehicleShow = nullptr;
        QPushButton *m_pBtnNoVehicleShow = nullptr;
        VHDVideoWidget *widget = nullptr;
        QLabel *m_pLabPanelLeft = nullptr;
        QLabel *m_pLabFaceShow = nullptr;
        ydAISceneFaceList *m_AIsceneFace = nullptr;
        QLabel *m_pLabHumanShow = nullptr;
        ydAISceneFaceList *m_AIsceneHuman = nullptr;
        QScrollArea *scrollArea = nullptr;
        QWidget *scrollAreaWidgetContents = nullptr;
        QLabel *m_pLabVehicleShow = nullptr;
        ydAISceneFaceList *m_AIsceneVehicle = nullptr;
        QLabel *m_pLabNOVehicleShow = nullptr;
        ydAISceneFaceList *m_AIsceneNovehicle = nullptr;
    };

    explicit ydAISceneFace(QWidget *parent = nullptr);
    ~ydAISceneFace() override;

    const Form &form() const { return *m_form; }
    DeviceIteminfo *currentDevice() const { return m_device; }
    QList<ydChannelData *> channelList() const;
    QDateTime startTime() const { return m_start; }
    QDateTime endTime() const { return m_end; }
    int category() const { return m_category; }
    int spanIndex() const { return m_spanIndex; }
    bool faceShown() const { return m_faceShown; }
    bool humanShown() const { return m_humanShown; }
    bool vehicleShown() const { return m_vehicleShown; }
    bool nonMotorShown() const { return m_nonMotorShown; }
    // Skin names of the switch pictures shown now, in switch order.
    QStringList switchIcons() const;

    // The "Type" codes asked for and counted in `category`.
    static QList<int> typesOf(int category);
    // The category of a pushed "Type" code; -1 for codes that are none.
    static int categoryOfType(int type);

    // The search-time dialog's clock and result, for the tests; the
    // default runs the dialog modally.
    using SpanDialogRunner = std::function<int(class ydAISceneFaceSearch *content)>;
    void setSpanDialogRunner(SpanDialogRunner runner) { m_spanRunner = std::move(runner); }
    // Seconds a count request may take on the device's HTTP client.
    void setRequestTimeout(int seconds) { m_timeout = seconds; }
    // The message id of the tunnel count request whose reply is awaited;
    // empty when none is.
    QString tunnelMsgId() const { return m_tunnelMsgId; }

    // Sends the count request of the current category.
    void requestCounts();
    // Reads the device's stored scene (or the default one) and starts a chain.
    void restoreScene();
    void saveScene();
    // Adds one pushed snapshot element as a card of its category.
    void addSnapshot(const QJsonObject &element);

public slots:
    void curDeviceChange(DeviceIteminfo *dev);
    void AISceneSlot(int index, QJsonObject obj, int res);
    void appealAIScenePic(int cmd, QJsonObject obj);
    void setCurDeviceStatus();
    void setSearchDays();
    void saveCurChnInfo(QList<ydChannelData *> list);
    void showTime();
    // Tunnel replies of the hub whose id names the board's count request.
    void tunnelCountReply(QJsonObject obj);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupForm();
    void initView();
    void switchFace();
    void switchHuman();
    void switchVehicle();
    void switchNonMotor();
    void setVehicleRow(bool motor);
    void showCount(const QJsonObject &data);
    QLabel *counterOf(int category) const;
    void clearBoard();
    void deviceGone();
    void connectDevice();
    void disconnectDevice();
    // Listens to the logged-in current device and shows its stored scene.
    void takeUpDevice();
    static bool loggedIn(const DeviceIteminfo *dev);
    // The span of the span choice up to `now`.
    void setSpanUpTo(const QDateTime &now);

    Form *m_form = nullptr;
    QTimer *m_clock = nullptr;
    QPointer<DeviceIteminfo> m_device;
    // The device and hub whose signals reach this board now.
    QPointer<DeviceIteminfo> m_connectedDevice;
    QPointer<QObject> m_connectedHub;
    QList<QPointer<ydChannelData>> m_channels;
    QDateTime m_start;
    QDateTime m_end;
    int m_category = 0;
    int m_spanIndex = 0;
    // The day whose span the board counts: at midnight the choice's span
    // of the new day is counted anew.
    QDate m_spanDay;
    // Count requests sent and not answered: a reply is taken only when it is
    // the answer to the newest request, so a late reply of an older chain
    // never advances a newer one.
    int m_pendingCounts = 0;
    // The board was cleared because the current device's login went; it
    // takes the device up again when the login comes back.
    bool m_awaitingLogin = false;
    bool m_faceShown = true;
    bool m_humanShown = true;
    bool m_vehicleShown = true;
    bool m_nonMotorShown = true;
    int m_timeout = 20;
    QString m_tunnelMsgId;
    int m_tunnelSeq = 0;
    SpanDialogRunner m_spanRunner;
};
