#pragma once
// The PTZ window of a video wall and the road of its commands. The window
// holds the motorised-lens page, the PTZ panel and a page for the newer
// panel; the pages never talk to a device: they emit signals that the slots
// here turn into device requests, over the device web API or through the
// device object, and the replies come back here to be routed to the page
// that asked. One per wall; the control bar opens it for a cell
// (`openForCell`).

#include "dialog_base.h"
#include "ptzparamver2.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QRect>

class DeviceIteminfo;
class Dialog_Base;
class PreviewVideoFrame;
class PTZControlWidget;
class PTZControlWidgetVer2;
class previewPTZ;
struct PtzPresetEntry;
class QStackedWidget;
class QTimer;
class QWidget;
class ydChannelData;

// Presets set through this client on one channel, kept in memory only.
struct PtzPresetBook {
    QList<int> presetNumbers; // one-based, in the order they were set
    int presetCount = 0;
    QMap<int, int> presetTimes; // preset number -> dwell seconds
};
// The book of a channel (created empty on first use, per channel record).
PtzPresetBook &ptzPresetBook(const ydChannelData *channel);
void forgetPtzPresetBook(const ydChannelData *channel);

// Request indexes of the device web API's PTZ paths.
namespace PtzIndex {
enum {
    Range = 97,
    Command = 98,
    LensProgress = 126,
    LensMoveStart = 127,
    LensMoveStop = 128,
    LensButton = 129,
    LensPosition = 130,
    PanelState = 186,
    ResetAndPresets = 187,
    LensState = 254,
    LensRefresh = 255,
};
}

class YdPtzWindow : public QObject {
    Q_OBJECT
public:
    explicit YdPtzWindow(QObject *parent = nullptr);
    ~YdPtzWindow() override;

    // Opens the PTZ window for a cell (or, without a cell, for a channel):
    // asks an HTTP device for its range and lets the answer choose the page;
    // chooses the page of an SDK device from its model.
    void openForCell(PreviewVideoFrame *cell);
    void openForChannel(ydChannelData *channel);
    void hidePtzDialog();

    Dialog_Base *dialog() const { return m_ptzDialog; }
    previewPTZ *lensPage() const { return m_previewPtz; }
    PTZControlWidget *ptzPage() const { return m_ptzWidget; }
    PTZControlWidgetVer2 *ptzPageVer2() const { return m_ptzWidgetVer2; }
    int currentPage() const { return m_ptzPage; }
    bool ptzRequested() const { return m_ptzRequested; }
    bool progressPending() const { return m_progressPending; }
    int xExtent() const { return m_xExtent; }
    int queuedCommands() const { return m_controlQueue.size(); }
    // A control command is on its way or waiting for the one before it.
    bool controlBusy() const { return m_controlInFlight || !m_controlQueue.isEmpty(); }
    int yExtent() const { return m_yExtent; }
    const QByteArray &vendorPresetStore() const { return m_vendorStore; }
    // The vendor preset answers of the device SDK: the ONVIF family's JSON
    // text (false when it is no JSON object; `maxPresets` its "max presets")
    // and the Hikvision family's fixed preset-name records.
    // Where the window of `size` opens for a cell: at the top of its
    // `wall`, on the wall's half away from the `cell`, so that it covers
    // neither the cell nor what lies beside the wall (the device tree, the
    // alarm bar); kept on `screen`. Global coordinates.
    static QPoint placeBesideCell(const QRect &wall, const QRect &cell, const QSize &size, const QRect &screen);
    static bool readOnvifPresets(const QByteArray &answer, QList<PtzPresetEntry> &entries, int &maxPresets);
    static QList<PtzPresetEntry> readHikPresets(const QByteArray &records);
    ydChannelData *targetChannel() const;

    // The target channel after the PTZ right check (toast 180 without it).
    ydChannelData *ptzTargetChannel();
    // The target channel (after the right check) and its device; false
    // when either is missing.
    bool ptzTarget(ydChannelData *&channel, DeviceIteminfo *&device);
    void showPtzPanel(int page);
    void queryPtzState(int index);
    void queryLensProgress();
    bool queryVendorPresets(DeviceIteminfo *device, int channel);
    // The camera took a preset set or clear of `channel`: its book follows,
    // and the panel when it still shows that channel.
    void confirmPresetRequest(ydChannelData *channel, const QString &cmd, int number, int time);
    // A 3D positioning rectangle in the device's coordinate space for the
    // channel of the cell it was drawn in (which need not be the window's
    // target); 0 when it went out, -1 when the channel's device has no web
    // API to take it.
    int send3DPosition(ydChannelData *channel, const QRect &rect, int vertex);
    void analyseRange(const QJsonObject &obj, int res);
    void apply3DExtents(const QJsonObject &obj);
    // The device SDK's answer to the lens option message (any thread).
    static void PTZSetCallBack(void *handle, const char *data, int length, QObject *user);

signals:
    void sendPTZJSonDataRes(bool bSuccess);

public slots:
    void recHttpResp(int index, QJsonObject obj, int res);
    void ptzNormalRes(int Type, bool flag, int Speed, QString cmd);
    void ptzNormalResVer2(const PtzParamVer2 *param);
    void ptzCruiseRes(int Intervals, bool flag, int Speed);
    void ptzUtcProtocol(int type, QString utc);
    void setAFModeSLOT(QString cmd, QString afmode);
    void setPTZconSlot(QString param);
    void setPTZJsonSlot(int AFMode, int PowerMode, int TDNAF);
    void ptzPresetRes(int Row, int Type, int Time, int speed, int token, QString name);
    void ptzPresetResVer2(int Row, int Type, int time, int speed, QString name);
    void changehikPresetInfo(int token, QString name);
    void GetPtzZoomParamInfo();

private:
    void hideOwnersBar();
    void openTarget();
    bool post(DeviceIteminfo *device, const QString &path, const QJsonObject &data, int index);
    int sendObject(DeviceIteminfo *device, const QJsonObject &object);
    void onPresetDone(int command, int row);
    void showFeedback(const QString &text, bool success);
    void resyncPanel();
    int defaultDwell();

    QPointer<PreviewVideoFrame> m_targetFrame;
    ydChannelData *m_targetChannel = nullptr;
    void leavePanelCruise(ydChannelData *next);
    // The channels of the range requests still unanswered, in sending order:
    // a failed answer names no channel, and is the target's only when the
    // target's is the one request left.
    QStringList m_rangeAsked;
    QPointer<DeviceIteminfo> m_inFlightDevice; // where the command in flight went
    // The command in flight as sent: an answer that never came (a time-out)
    // carries none of it, and is still told as this command's failure.
    QJsonObject m_inFlightBody;
    int m_inFlightIndex = 0;
    QPointer<Dialog_Base> m_ptzDialog;
    QStackedWidget *m_ptzStack = nullptr;
    previewPTZ *m_previewPtz = nullptr;
    PTZControlWidget *m_ptzWidget = nullptr;
    PTZControlWidgetVer2 *m_ptzWidgetVer2 = nullptr;
    int m_ptzPage = -1;
    bool m_ptzRequested = false;
    bool m_progressPending = false;
    // The lens page asks for the lens progress again this long after an
    // answer, not at once: a camera would otherwise answer one request after
    // another for as long as the page stays open.
    QTimer *m_progressTimer = nullptr;
    int m_xExtent = 0;
    int m_yExtent = 0;
    QByteArray m_vendorStore;
    QPointer<DeviceIteminfo> m_connected;
    // Control commands go out one at a time: parallel connections could
    // deliver a stop before its start and leave the camera moving.
    struct QueuedCommand {
        QPointer<DeviceIteminfo> device;
        QJsonObject body;
        int index = 0;
    };
    QList<QueuedCommand> m_controlQueue;
    // One panel state query at a time: answers of parallel queries can come
    // back out of order and show an older state over a newer one.
    bool m_stateQueryPending = false;
    bool m_stateQueryAgain = false;
    bool m_controlInFlight = false;
    // Movements the connected device was told to start and not yet to
    // stop ("channel/cmd"): a turn to another device must still send their
    // stops, or the old camera keeps moving.
    QSet<QString> m_started;
    void sendNextControl();
    // A lens request that failed: the camera's reason, or the failure text
    // when no answer came.
    void showLensFailure(const QJsonObject &obj, int res);
    // At a turn away from `old`: the queued stops of movements it started,
    // sent once its command in flight is answered; the rest of the queue goes.
    void releaseOldDevice(DeviceIteminfo *old);
};
