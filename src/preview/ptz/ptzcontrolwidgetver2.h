/*
 * Turns clicks on the PTZ controls into command signals and mirrors the camera's reported cruise
 * state back into the same controls. The cruise slots update the panel's flags and icons and emit
 * a request without waiting for an answer; applyCruiseState later replaces those flags with what
 * the camera reports. Line scan, pattern, trace and watch mode share one set of running flags
 * changed by setCruiseModeState, while the preset cruise has its own flag, channel and timer. For
 * an IP camera the panel steps through the presets itself; for other devices it emits one cruise
 * request. The PTZ version and the ranges must be known before a state is applied, since they
 * decide which trace page and save buttons appear.
 */
#pragma once
// The second-generation PTZ panel: direction disc, speed slider, zoom,
// focus and iris buttons, quick-use buttons (3D positioning, auto focus,
// PTZ reset, watch mode, lens reset, manual human trace), a coaxial (UTC)
// mode, and a chooser of the cruise-mode pages the device offers. The device
// range sets it up (applyRange); it emits requests that the PTZ window sends.

#include "ptzparamver2.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProxyStyle>
#include <QWidget>

#include <functional>
#include <QPointer>

class PreviewVideo;
class PTZPushButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;
class YdClientSvgPushBtn;
class YdXPComboBox;
class ydChannelData;
class presetCruiseDelegate;
class presetCruiseModel;
class presetTourDelegate;
class presetTourModel;

// A click anywhere on the speed slider's groove moves the handle there.
class mStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

class PTZControlWidgetVer2 : public QWidget {
    Q_OBJECT
public:
    // Pages of the cruise-mode stack.
    enum Page { PresetPage = 0, WatchModePage, LineScanPage, TracePage, PatternPage };
    explicit PTZControlWidgetVer2(QWidget *parent = nullptr);
    ~PTZControlWidgetVer2() override;

    // Call this before applyCruiseState for a newly selected device: the state code reads the PTZ
    // version and the trace ranges to choose and fill the trace page.
    void applyRange(const QJsonObject &data, ydChannelData *channel);
    void setPreviewVideo(PreviewVideo *video);
    void set3DButtonChecked(bool on);
    // The camera's reported cruise state ("data" of the PTZ state answer).
    void applyCruiseState(const QJsonObject &data);
    // Shows one cruise mode running (or none) and the others stopped.
    void setCruiseModeState(const QString &mode, bool running);
    // Starting records the current channel as the cruised one, so channel() must already be the
    // intended camera. Calling it with true during an IP camera cruise calls the next preset at
    // once and restarts the dwell time.
    void setPresetCruiseRunning(bool running);
    // Stops a running preset cruise of cruiseChannel(): the camera is told
    // (or the client's own cruise ends) while the PTZ window still steers it.
    void stopPresetCruise();
    // The channel whose preset cruise this panel started (null when none runs
    // or that channel is gone).
    ydChannelData *cruiseChannel() const;
    // The channel the PTZ window steers now: the client's own cruise of an IP
    // camera calls no preset on any other camera.
    std::function<ydChannelData *()> steeredChannel;
    // Changes the flag and the button's icon but sends nothing to the camera. The start and end
    // point commands come from the button's click slot.
    void setLineScanSetting(bool setting);
    void recvPtzBoundRect(QRect rect, int width, int height, int vertex);
    // The page of a mode chooser entry's data ("No_Cruise", "Mode_Watch_Mode", ...), -1 for none.
    static int pageOfMode(const QString &mode);

    int speed() const;
    int ptzVersion() const { return m_ptzVersion; }
    bool lineScanRunning() const { return m_lineScanRunning; }
    bool patternRunning() const { return m_patternRunning; }
    bool traceRunning() const { return m_traceRunning; }
    bool watchRunning() const { return m_watchRunning; }
    bool patternRecording() const { return m_patternRecording; }
    bool lineScanSetting() const { return m_lineScanSetting; }
    bool lineScanAreaSet() const { return m_lineScanAreaSet; }
    bool presetCruiseRunning() const { return m_presetCruiseRunning; }
    // Zero-based, and kept after the scan stops, so it names a running pattern only while
    // patternRunning() is true.
    int runningPatternIndex() const { return m_runningPatternIndex; }
    QList<bool> patternIsSet() const { return m_patternIsSet; }
    QTimer *ipcCruiseTimer() const { return m_ipcCruiseTimer; }
    // Index of the preset the next step will call, not the one being held. After the last preset
    // it equals the list size until the next step wraps it to 0.
    int ipcCruisePosition() const { return m_ipcCruisePosition; }
    bool isIpc() const { return m_isIpc; }
    bool utcMode() const { return m_utcMode; }
    bool threeDOn() const { return m_3dPositionOn; }
    bool humanTraceOn() const { return m_humanTraceOn; }
    int xExtent() const { return m_xExtent; }
    int yExtent() const { return m_yExtent; }
    ydChannelData *channel() const { return m_channel; }
    QJsonArray lineScanSpeedItems() const { return m_lineScanSpeedItems; }
    QJsonObject traceScanSpeed() const { return m_traceScanSpeed; }
    QJsonObject traceInterval() const { return m_traceInterval; }
    presetCruiseModel *presetModel() const { return m_presetModel; }
    presetTourModel *tourModel() const { return m_tourModel; }
    // The PTZ reset question (the program's confirmation box by default).
    std::function<bool()> confirmReset;

    // Controls, by their form names.
    PTZPushButton *disc() const { return PtzDisc; }
    QSlider *speedSlider() const { return ptzhorizontalSlider; }
    QToolButton *speedMinus() const { return sliderminusButton; }
    QToolButton *speedPlus() const { return sliderplusButton; }
    YdClientSvgPushBtn *lensButton(int type) const;
    YdClientSvgPushBtn *quickButton(const QString &command) const;
    QCheckBox *utcCheck() const { return m_pChkUtc; }
    YdXPComboBox *utcBox() const { return m_pComUtc; }
    YdXPComboBox *modeBox() const { return comboxMode; }
    QStackedWidget *pages() const { return stackedWidget; }
    QTableView *presetTable() const { return tableView; }
    QPushButton *oldCruiseButton() const { return btn_oldCruise; }
    QPushButton *lineScanSetButton() const { return btn_LineScanSet; }
    QPushButton *lineScanSaveButton() const { return btn_LineScanSave; }
    QPushButton *lineScanCruiseButton() const { return btn_LineScanCruise; }
    QPushButton *patternRecordButton() const { return btn_PatternScanRecord; }
    QPushButton *patternCruiseButton() const { return btn_PatternScanCruise; }
    QPushButton *patternDeleteButton() const { return btn_PatternScanDelete; }
    QPushButton *watchCruiseButton() const { return btn_watchModeCruise; }
    QPushButton *traceCruiseButton() const { return btn_TourCruise; }
    YdXPComboBox *patternBox() const { return comboxTrackPs; }
    YdXPComboBox *watchVariableBox() const { return comboxVariableWm; }
    YdXPComboBox *traceBox() const { return comboxTrackTour; }
    QListWidget *tracePointList() const { return listWidget; }
    QTableView *tracePointTable() const { return tableView_2; }
    QLabel *traceNumberLabel() const { return m_pLabelTrackNo; }
    QPushButton *watchSaveButton() const { return btn_watchModeSave; }
    QPushButton *traceSaveButton() const { return btn_TourSave; }
    YdClientSvgPushBtn *traceButton(int which) const; // 0 add, 1 delete, 2 up, 3 down
    QJsonArray traces() const { return m_traces; }
    YdXPComboBox *lineScanSpeedBox() const { return comboxSpeedLc; }
    YdXPComboBox *traceIntervalBox() const { return comboxTimeIntervalTour; }
    YdXPComboBox *watchTimeBox() const { return comboxTimeIntervalWm; }
    YdXPComboBox *watchModeBox() const { return comboxModeWm; }
    QList<YdXPComboBox *> pageCombos() const;

signals:
    void ptzNormalCtrl(int Type, bool flag, int Speed, QString cmd);
    // The cruise pages pass the address of a local object, which is gone once the emit returns. A
    // receiver must be connected directly and copy what it wants to keep; a queued connection
    // would read a dead pointer.
    void ptzNormalCtrlVer2(PtzParamVer2 *param);
    void ptzPresetCtrlReq(int Row, int Type, int Time, int speed, QString name);
    // Emitted for the preset cruise of devices that run it themselves. The panel sends a fixed
    // interval of 15 with both start and stop.
    void ptzCruiseCtrl(int Intervals, bool flag, int Speed);
    void ptz3dButtonClick();
    void setPtzUtcProtocol(int type, QString utc);

public slots:
    void curutzStatus(int index);

private slots:
    // Takes the index of an entry in the mode chooser, not a page number of the stack:
    // applyCruiseState passes the row it found in comboxMode.
    void recvStackIndexChanged(int index);
    void presetAdd(int row, const QString &name, int time);
    // The row is zero-based while the camera's preset numbers start at 1, so preset number 5 is
    // called with row 4.
    void presetCall(int row, const QString &name, int time);
    void presetDelete(int row, const QString &name, int time);
    void presetRename(int row, const QString &name, int time);
    void presetChangeCruiseTime(int row, const QString &name, int time);
    void onBtn3dPositionClicked();
    void onHumanTraceClicked();
    void onOldCruiseClicked();
    // Runs on each timeout and is also called directly at the start of a cruise, so that the first
    // preset is called without a delay.
    void IpcCruiseSlot();
    void onLineScanSetClicked();
    void onLineScanSaveClicked();
    void onLineScanCruiseClicked();
    // Also called directly when a recording ends, to refresh the buttons although the selected
    // index has not changed.
    void onPatterScanIndexChanged(int index);
    void onPatterScanRecordClicked();
    void onPatterScanCruiseClicked();
    void onPatternScanDeleteClicked();
    void onAddTraceClicked();
    void onDeleteTraceClicked();
    void onTraceUpClicked();
    void onTraceDownClicked();
    void onTraceIndexChanged(int index);
    void onTraceCruiseClicked();
    void onTraceSaveClicked();
    void onWatchModeChanged(int index);
    void onWatchModeCruise();
    void onWatchModeSaveClicked();
    void onQuickUseWatchMode();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildForm();
    void connectControls();
    void adjustTableColumns();
    void onDisc(int code, bool flag, const QString &cmd);
    void forwardPreset(int type, int row, const QString &name, int time);
    void fillSeconds(YdXPComboBox *box, const QJsonObject &range);
    void fitDialog();
    bool speedOk() const;
    void connectCruisePages();
    // The two flags choose which optional fields are filled from the controls: the line scan
    // speed, the pattern number, or neither.
    void sendCruiseCommand(const QString &cmd, bool lineScan, bool pattern);
    void connectTracePages();
    void addTracePointRow(int presetNo);
    void setWatchVariableVisible(bool visible);
    void setWatchStartEnabled(bool enabled);
    void reopenTourEditors();
    // Version 3 edits trace points in a table with editors for each point; other versions use a
    // plain list and one interval chooser for the whole trace.
    bool tableMode() const { return m_ptzVersion == 3; }
    int secondsOf(const YdXPComboBox *box) const;
    void sendWatchCommand(const QString &cmd);
    void sendTraceCommand(const QString &cmd, bool withPoints);
    // Shows the stop icon while running and the play icon otherwise, so the button pictures what
    // the next click will do.
    static void setPlayIcon(QPushButton *button, bool running);

    QStringList m_modeNames;
    QStringList m_watchModeNames;
    presetCruiseModel *m_presetModel = nullptr;
    presetCruiseDelegate *m_presetDelegate = nullptr;
    presetTourModel *m_tourModel = nullptr;
    presetTourDelegate *m_tourDelegate = nullptr;
    PreviewVideo *m_previewVideo = nullptr;
    bool m_3dPositionOn = false;
    bool m_humanTraceOn = false;
    int m_xExtent = 0;
    int m_yExtent = 0;
    QJsonArray m_lineScanSpeedItems;
    // Handed with m_traceInterval to the tour delegate each time trace points arrive in table
    // mode, so both must hold the current device's ranges by then.
    QJsonObject m_traceScanSpeed;
    QJsonObject m_traceInterval;
    int m_ptzVersion = 0;
    // Paces the client's own preset cruise. Each step restarts it with the dwell time of the
    // preset just called, so the interval varies from step to step.
    QTimer *m_ipcCruiseTimer = nullptr;
    // Decides who runs the preset cruise: true means this panel calls the presets in turn, false
    // means the device gets one start or stop request.
    bool m_isIpc = false;
    ydChannelData *m_channel = nullptr;
    // Kept apart from m_channel because the panel can move to another channel while a cruise is
    // still running. As a guarded pointer it turns null when the channel object is destroyed,
    // which the next cruise step takes as a reason to end.
    QPointer<ydChannelData> m_cruiseChannel;
    // Ends the cruise on the panel's side alone. Use setPresetCruiseRunning(false) instead when a
    // device that cruises by itself has to be told to stop.
    void dropPresetCruise();
    bool m_utcMode = false;
    // Cruise pages.
    bool m_lineScanRunning = false;
    // setCruiseModeState clears this flag and the three others around it before setting at most
    // one, so change them through that method to keep the icons and flags in step.
    bool m_patternRunning = false;
    bool m_traceRunning = false;
    bool m_watchRunning = false;
    // While true the pattern chooser is locked, so the stop command carries the same pattern
    // number as the start.
    bool m_patternRecording = false;
    bool m_lineScanSetting = false;
    // True once an end point has been set or the camera reports an area; the line scan start
    // button is enabled along with it.
    bool m_lineScanAreaSet = false;
    // Independent of the four mode flags: setCruiseModeState neither reads nor changes it.
    bool m_presetCruiseRunning = false;
    int m_runningPatternIndex = 0;
    // One entry for each row of comboxTrackPs, true when that pattern has a recording. Both are
    // rebuilt together, so a row index is valid for either.
    QList<bool> m_patternIsSet;
    int m_ipcCruisePosition = 0;
    // An array of traces, each itself an array of points. Row 0 of comboxTrackTour, shown as 1,
    // stands for element 0.
    QJsonArray m_traces;

    PTZPushButton *PtzDisc = nullptr;
    QToolButton *sliderminusButton = nullptr, *sliderplusButton = nullptr;
    QSlider *ptzhorizontalSlider = nullptr;
    YdClientSvgPushBtn *PTZZoomOut = nullptr, *PTZZoomIn = nullptr, *PTZFocusNear = nullptr, *PTZFocusFar = nullptr,
                       *PTZIRISMinus = nullptr, *PTZIRISAdd = nullptr;
    YdClientSvgPushBtn *btn_3dPostion = nullptr, *btn_AutoFocus = nullptr, *btn_Reset = nullptr,
                       *btn_WatchMode = nullptr, *btn_lensReset = nullptr, *btn_ManualHumanTrace = nullptr;
    QCheckBox *m_pChkUtc = nullptr;
    YdXPComboBox *m_pComUtc = nullptr;
    YdXPComboBox *comboxMode = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QPushButton *btn_oldCruise = nullptr;
    QTableView *tableView = nullptr;
    YdXPComboBox *comboxTimeIntervalWm = nullptr, *comboxModeWm = nullptr, *comboxVariableWm = nullptr;
    QPushButton *btn_watchModeCruise = nullptr, *btn_watchModeSave = nullptr;
    QPushButton *btn_LineScanSet = nullptr, *btn_LineScanSave = nullptr, *btn_LineScanCruise = nullptr;
    YdXPComboBox *comboxSpeedLc = nullptr;
    YdXPComboBox *comboxTrackTour = nullptr, *comboxTimeIntervalTour = nullptr;
    YdClientSvgPushBtn *btn_addPreset = nullptr, *btn_deletePreset = nullptr, *btn_moveUpPreset = nullptr,
                       *btn_moveDownPreset = nullptr;
    // Page 0 holds the plain point list and page 1 the point table; tableMode() decides which is
    // shown.
    QStackedWidget *stackedWidget_2 = nullptr;
    QListWidget *listWidget = nullptr;
    QTableView *tableView_2 = nullptr;
    QPushButton *btn_TourSave = nullptr, *btn_TourCruise = nullptr;
    YdXPComboBox *comboxTrackPs = nullptr;
    QPushButton *btn_PatternScanRecord = nullptr, *btn_PatternScanCruise = nullptr, *btn_PatternScanDelete = nullptr;
    QLabel *m_pLabelDeletePs = nullptr, *m_pLabelSaveWm = nullptr, *m_pLabelVariableWm = nullptr,
           *m_pLabelTrackNo = nullptr, *m_pLabelTimeIntervalTour = nullptr;
};
