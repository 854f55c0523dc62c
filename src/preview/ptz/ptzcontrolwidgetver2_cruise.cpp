// The cruise pages of the second-generation PTZ panel: the running state of
// the modes, the preset cruise (run by the client for IP cameras), line scan
// and pattern scan, and the camera's reported cruise state.

#include "ptzcontrolwidgetver2.h"
#include "ydchanneldata.h"

#include "language_text.h"
#include "presetcruisemodel.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"

#include <QLabel>
#include <QListWidget>
#include "presetcruisedelegate.h"
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

// Needs the controls and the cruise timer to exist already. Call it once only: a second call would
// connect every slot twice, and a toggle such as the preset cruise button would then start and
// stop on one click.
void PTZControlWidgetVer2::connectCruisePages()
{
    connect(m_ipcCruiseTimer, &QTimer::timeout, this, &PTZControlWidgetVer2::IpcCruiseSlot);
    connect(btn_oldCruise, &QPushButton::clicked, this, &PTZControlWidgetVer2::onOldCruiseClicked);
    connect(btn_LineScanSet, &QPushButton::clicked, this, &PTZControlWidgetVer2::onLineScanSetClicked);
    connect(btn_LineScanSave, &QPushButton::clicked, this, &PTZControlWidgetVer2::onLineScanSaveClicked);
    connect(btn_LineScanCruise, &QPushButton::clicked, this, &PTZControlWidgetVer2::onLineScanCruiseClicked);
    // This signal also fires when code changes the selection, which is why applyCruiseState blocks
    // the chooser's signals while it refills it.
    connect(comboxTrackPs, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PTZControlWidgetVer2::onPatterScanIndexChanged);
    connect(btn_PatternScanRecord, &QPushButton::clicked, this, &PTZControlWidgetVer2::onPatterScanRecordClicked);
    connect(btn_PatternScanCruise, &QPushButton::clicked, this, &PTZControlWidgetVer2::onPatterScanCruiseClicked);
    connect(btn_PatternScanDelete, &QPushButton::clicked, this, &PTZControlWidgetVer2::onPatternScanDeleteClicked);
}

void PTZControlWidgetVer2::setPreviewVideo(PreviewVideo *video)
{
    m_previewVideo = video;
    // A start point set in the former view should not leave the button waiting for an end point,
    // so the panel returns to the idle state. No end point command goes to the camera here.
    setLineScanSetting(false);
}

void PTZControlWidgetVer2::setPlayIcon(QPushButton *button, bool running)
{
    button->setIcon(QIcon(imagePath(running ? QStringLiteral("preview/ptzstop") : QStringLiteral("preview/ptzplay"), true)));
}

void PTZControlWidgetVer2::sendCruiseCommand(const QString &cmd, bool lineScan, bool pattern)
{
    // Lives on the stack, so its address is good only until the emit below returns.
    PtzParamVer2 p;
    p.cmd = cmd;
    p.speed = speed();
    if (lineScan)
        p.lineScanSpeed = comboxSpeedLc->currentData().toString();
    // The number sent is the zero-based row: the pattern shown as 3 goes out as 2. With nothing
    // selected it is -1.
    if (pattern)
        p.patternScanNumber = comboxTrackPs->currentIndex();
    emit ptzNormalCtrlVer2(&p);
}

// Updates flags and controls without sending anything, so it serves both the click slots and the
// camera's report. With running false the mode name has no effect and every mode is shown stopped;
// a name that matches none of the four does the same.
void PTZControlWidgetVer2::setCruiseModeState(const QString &mode, bool running)
{
    // Clearing all four first is what keeps two modes from being shown as running when one
    // replaces another.
    m_lineScanRunning = m_patternRunning = m_traceRunning = m_watchRunning = false;
    if (running) {
        if (mode == QLatin1String("Mode_Watch_Mode"))
            m_watchRunning = true;
        else if (mode == QLatin1String("Mode_Line_Scan"))
            m_lineScanRunning = true;
        else if (mode == QLatin1String("Mode_Trace"))
            m_traceRunning = true;
        else if (mode == QLatin1String("Mode_Pattern_Scan"))
            m_patternRunning = true;
    }
    setPlayIcon(btn_watchModeCruise, m_watchRunning);
    btn_WatchMode->setBtnChecked(m_watchRunning);
    const QList<QPair<QPushButton *, bool>> starts = {
        {btn_LineScanCruise, m_lineScanRunning}, {btn_TourCruise, m_traceRunning}, {btn_PatternScanCruise, m_patternRunning}};
    for (const auto &s : starts) {
        setPlayIcon(s.first, s.second);
        // setChecked does not emit clicked, so showing a state here cannot run the click slots and
        // send a command back.
        s.first->setChecked(s.second);
    }
    // A pattern cannot be recorded while one is being played. Any other mode, or a stop, enables
    // the button again.
    btn_PatternScanRecord->setEnabled(!m_patternRunning);
}

// ------------------------------------------------------------ preset cruise

void PTZControlWidgetVer2::onOldCruiseClicked() { setPresetCruiseRunning(!m_presetCruiseRunning); }

void PTZControlWidgetVer2::setPresetCruiseRunning(bool running)
{
    m_presetCruiseRunning = running;
    // Must be set before the first step below, because IpcCruiseSlot drops the cruise when it
    // finds no cruised channel.
    m_cruiseChannel = running ? m_channel : nullptr;
    setPlayIcon(btn_oldCruise, running);
    if (m_isIpc) {
        // An IP camera has no preset cruise of its own: the client calls the
        // presets in turn.
        if (running) {
            // Calls the first preset right away and arms the timer. The slot returns at once
            // unless m_presetCruiseRunning is already true, hence the assignment at the top.
            IpcCruiseSlot();
        } else {
            // The next start then begins with the first preset instead of going on where this
            // cruise stopped.
            m_ipcCruisePosition = 0;
            m_ipcCruiseTimer->stop();
        }
        return;
    }
    // The device runs the cruise itself, so start and stop are the same request with a different
    // flag.
    emit ptzCruiseCtrl(15, running, speed());
}

// Returns null in two cases: no preset cruise runs, or the channel was destroyed and the guarded
// pointer cleared itself.
ydChannelData *PTZControlWidgetVer2::cruiseChannel() const
{
    return m_presetCruiseRunning ? m_cruiseChannel.data() : nullptr;
}

// The check keeps a stop request from going to a device on which this panel has started nothing.
void PTZControlWidgetVer2::stopPresetCruise()
{
    if (m_presetCruiseRunning)
        setPresetCruiseRunning(false);
}

void PTZControlWidgetVer2::dropPresetCruise()
{
    // The panel forgets its cruise without telling any camera.
    m_presetCruiseRunning = false;
    m_cruiseChannel = nullptr;
    m_ipcCruisePosition = 0;
    m_ipcCruiseTimer->stop();
    setPlayIcon(btn_oldCruise, false);
}

// Performs one step: calls the preset at the current position, restarts the timer with that
// preset's dwell time and moves the position on. The preset list is read afresh each time, so
// presets added or removed during the cruise count from the next step.
void PTZControlWidgetVer2::IpcCruiseSlot()
{
    if (!m_presetCruiseRunning)
        return; // a step that was due when the cruise was stopped
    // presetCall acts through whatever the window steers, so going on after a switch would move
    // the wrong camera. If no steeredChannel callback is set, this check is skipped.
    if (steeredChannel && m_presetCruiseRunning && (!m_cruiseChannel || steeredChannel() != m_cruiseChannel)) {
        // The window steers another camera now (or the cruised one is gone).
        dropPresetCruise();
        return;
    }
    const std::vector<QJsonObject> points = m_presetModel->addedPresets();
    if (points.empty())
        return;
    // The position may be past the end after a full round or because the list has shrunk. With
    // three presets it runs 0, 1, 2, then 3 is turned back into 0.
    if (m_ipcCruisePosition >= int(points.size()))
        m_ipcCruisePosition = 0;
    const QJsonObject &point = points[size_t(m_ipcCruisePosition)];
    const QJsonValue no = point.value("no");
    // The camera numbers presets from 1 and the table rows start at 0: a "no" of 5 gives row 4. An
    // entry without a number falls back to its place in the list.
    const int row = !no.isUndefined() && !no.isNull() ? no.toInt() - 1 : m_ipcCruisePosition;
    int dwell = m_presetModel->presetTime(row);
    // A time of zero or less would call the presets again at once, over and
    // over: such a preset is held for the default time.
    if (dwell <= 0)
        dwell = presetCruiseModel::defaultPresetTime();
    presetCall(row, point.value("name").toString(), dwell);
    // The dwell time is in seconds and the timer takes milliseconds, so 10 becomes 10000.
    m_ipcCruiseTimer->start(dwell * 1000);
    ++m_ipcCruisePosition;
}

// ---------------------------------------------------------------- line scan

void PTZControlWidgetVer2::setLineScanSetting(bool setting)
{
    m_lineScanSetting = setting;
    btn_LineScanSet->setIcon(QIcon(
        imagePath(setting ? QStringLiteral("preview/lineScanStop") : QStringLiteral("preview/lineScanStart"), true)));
}

// One button marks both ends of the scan area: the first click sends the start point, the second
// the end point. The flag is flipped first, so the test below sees the new state.
void PTZControlWidgetVer2::onLineScanSetClicked()
{
    setLineScanSetting(!m_lineScanSetting);
    QString cmd;
    if (m_lineScanSetting) {
        cmd = QStringLiteral("Ptz_LineScan_StartPoint");
    } else {
        cmd = QStringLiteral("Ptz_LineScan_EndPoint");
        btn_LineScanCruise->setEnabled(true);
        m_lineScanAreaSet = true;
        // The watch mode page may already have line scan chosen as its action. Now that an area
        // exists, it can be started and saved there too.
        if (comboxModeWm->currentData().toString() == QLatin1String("Mode_Line_Scan")) {
            btn_watchModeCruise->setEnabled(true);
            btn_watchModeSave->setEnabled(true);
        }
    }
    sendCruiseCommand(cmd, true, false);
}

void PTZControlWidgetVer2::onLineScanSaveClicked() { sendCruiseCommand(QStringLiteral("Ptz_LineScan_Save"), true, false); }

void PTZControlWidgetVer2::onLineScanCruiseClicked()
{
    // Read before setCruiseModeState overwrites the flag; otherwise the command chosen below would
    // be the opposite one.
    const bool stop = m_lineScanRunning;
    setCruiseModeState(QStringLiteral("Mode_Line_Scan"), !stop);
    sendCruiseCommand(stop ? QStringLiteral("Ptz_LineScan_CruiseStop") : QStringLiteral("Ptz_LineScan_CruiseStart"),
                      true, false);
}

// ------------------------------------------------------------- pattern scan

void PTZControlWidgetVer2::onPatterScanIndexChanged(int index)
{
    // The index is -1 when the chooser has no selection, and reading the list with it would be out
    // of range.
    if (index < 0 || index >= m_patternIsSet.size())
        return;
    // Only the row of the running pattern shows the stop icon. With row 1 running, choosing row 2
    // shows the play icon and choosing row 1 again brings the stop icon back.
    const bool shownRunning = index == m_runningPatternIndex && m_patternRunning;
    btn_PatternScanRecord->setEnabled(!shownRunning);
    setPlayIcon(btn_PatternScanCruise, shownRunning);
    btn_PatternScanDelete->setEnabled(m_patternIsSet.at(index));
    btn_PatternScanCruise->setEnabled(m_patternIsSet.at(index));
}

void PTZControlWidgetVer2::onPatterScanRecordClicked()
{
    const int number = comboxTrackPs->currentIndex();
    QString cmd;
    if (m_patternRecording) {
        // The chooser was locked when recording began, so number still names the pattern that was
        // recorded.
        comboxTrackPs->setEnabled(true);
        btn_PatternScanDelete->setEnabled(true);
        btn_PatternScanCruise->setEnabled(true);
        m_patternRecording = false;
        setPlayIcon(btn_PatternScanRecord, false);
        cmd = QStringLiteral("Ptz_Pattern_RecordStop");
        if (number >= 0 && number < m_patternIsSet.size())
            m_patternIsSet[number] = true;
        // The watch mode page lists recorded patterns by their number from 1, so row 2 is added as
        // 3. The lookup avoids a second entry when a pattern is recorded again.
        if (comboxModeWm->currentData().toString() == QLatin1String("Mode_Pattern_Scan") &&
            comboxVariableWm->findData(number + 1) < 0)
            comboxVariableWm->addItem(QString::number(number + 1), number + 1);
        // Has to follow the update of m_patternIsSet, since it enables the delete and cruise
        // buttons from that list.
        onPatterScanIndexChanged(number);
    } else {
        comboxTrackPs->setEnabled(false);
        btn_PatternScanDelete->setEnabled(false);
        btn_PatternScanCruise->setEnabled(false);
        m_patternRecording = true;
        setPlayIcon(btn_PatternScanRecord, true);
        cmd = QStringLiteral("Ptz_Pattern_RecordStart");
    }
    sendCruiseCommand(cmd, false, true);
}

void PTZControlWidgetVer2::onPatterScanCruiseClicked()
{
    const int number = comboxTrackPs->currentIndex();
    // Compares with the old running index, so it must come before the next line stores the new
    // one. With row 0 running and row 2 selected, a click is a start of row 2, not a stop.
    const bool stopping = number == m_runningPatternIndex && m_patternRunning;
    m_runningPatternIndex = number;
    setCruiseModeState(QStringLiteral("Mode_Pattern_Scan"), !stopping);
    sendCruiseCommand(stopping ? QStringLiteral("Ptz_Pattern_CruiseStop") : QStringLiteral("Ptz_Pattern_CruiseStart"),
                      false, true);
}

void PTZControlWidgetVer2::onPatternScanDeleteClicked()
{
    btn_PatternScanRecord->setEnabled(true);
    btn_PatternScanCruise->setEnabled(false);
    setPlayIcon(btn_PatternScanCruise, false);
    btn_PatternScanDelete->setEnabled(false);
    const int number = comboxTrackPs->currentIndex();
    if (number == m_runningPatternIndex)
        setCruiseModeState(QStringLiteral("Mode_Pattern_Scan"), false);
    // From now on choosing this row leaves the delete and cruise buttons disabled until the
    // pattern is recorded again.
    if (number >= 0 && number < m_patternIsSet.size())
        m_patternIsSet[number] = false;
    sendCruiseCommand(QStringLiteral("Ptz_Pattern_Delete"), false, true);
}

// --------------------------------------------------- state from the camera

void PTZControlWidgetVer2::applyCruiseState(const QJsonObject &data)
{
    // Each block below acts only if its key is in the answer, so a partial report leaves the other
    // pages as they were.
    m_patternRunning = false;
    const bool v3 = m_ptzVersion == 3;
    for (QWidget *w : {static_cast<QWidget *>(btn_PatternScanDelete), static_cast<QWidget *>(m_pLabelDeletePs),
                       static_cast<QWidget *>(btn_watchModeSave), static_cast<QWidget *>(m_pLabelSaveWm),
                       static_cast<QWidget *>(btn_LineScanSave), static_cast<QWidget *>(btn_TourSave)})
        w->setVisible(v3);
    if (data.contains("speed"))
        ptzhorizontalSlider->setValue(data.value("speed").toInt());
    // Comes before the trace block, which passes the loaded presets on to the table's delegate.
    if (data.contains("preset_point_obj"))
        m_presetModel->loadPresets(data.value("preset_point_obj").toArray());
    if (data.contains("pattern_scan_number_isset")) {
        m_patternIsSet.clear();
        // Clearing and refilling would otherwise run onPatterScanIndexChanged against a half-built
        // list and the old running index.
        comboxTrackPs->blockSignals(true);
        comboxTrackPs->clear();
        const QJsonArray flags = data.value("pattern_scan_number_isset").toArray();
        for (int i = 0; i < flags.size(); ++i) {
            m_patternIsSet.append(flags.at(i).toBool());
            comboxTrackPs->addItem(QString::number(i + 1));
        }
        int p = data.value("pattern_scan_number").toInt();
        // The camera reports -1 when no pattern is current; the first row is selected then.
        if (p == -1)
            p = 0;
        m_runningPatternIndex = p;
        comboxTrackPs->setCurrentIndex(p < comboxTrackPs->count() ? p : -1);
        comboxTrackPs->blockSignals(false);
        // With the signals blocked the index slot has not run, so the two buttons are set here by
        // hand. A number beyond the list counts as not recorded.
        const bool recorded = p >= 0 && p < m_patternIsSet.size() && m_patternIsSet.at(p);
        btn_PatternScanDelete->setEnabled(recorded);
        btn_PatternScanCruise->setEnabled(recorded);
    }
    if (data.contains("trace_preset_point")) {
        m_traces = data.value("trace_preset_point").toArray();
        comboxTrackTour->blockSignals(true);
        comboxTrackTour->clear();
        listWidget->clear();
        for (int i = 0; i < m_traces.size(); ++i)
            comboxTrackTour->addItem(QString::number(i + 1));
        const QJsonValue tn = data.value("trace_number");
        // A missing, non-numeric or -1 trace number leaves both the selection and the label alone.
        // Otherwise the label counts from 1, so trace_number 1 is shown as 2.
        if (!tn.isUndefined() && tn.toInt(-1) != -1) {
            comboxTrackTour->setCurrentIndex(tn.toInt());
            m_pLabelTrackNo->setText(languageText(1897) + QLatin1Char(' ') + QString::number(qint64(tn.toInt()) + 1));
        }
        comboxTrackTour->blockSignals(false);
        const int t = comboxTrackTour->currentIndex();
        // An empty array stands in when no trace is selected, which clears the shown points and
        // disables the start button.
        const QJsonArray points = t >= 0 && t < m_traces.size() ? m_traces.at(t).toArray() : QJsonArray();
        btn_TourCruise->setEnabled(!points.isEmpty());
        if (tableMode()) {
            stackedWidget_2->setCurrentIndex(1);
            m_tourModel->setPoints(points);
            comboxTimeIntervalTour->hide();
            m_pLabelTimeIntervalTour->hide();
            m_tourDelegate->setIntervalRange(m_traceInterval);
            m_tourDelegate->setPresets(m_presetModel->addedPresets());
            m_tourDelegate->setSpeedRange(m_traceScanSpeed);
            // The editors are reopened last so that they are created with the new points, presets
            // and ranges.
            reopenTourEditors();
        } else {
            comboxTimeIntervalTour->show();
            m_pLabelTimeIntervalTour->show();
            stackedWidget_2->setCurrentIndex(0);
            for (const QJsonValue &p : points)
                addTracePointRow(p.toInt());
        }
        // Without a reported interval the operator's choice stays: a trace
        // started next would otherwise go out with an interval of 0.
        if (data.contains("trace_interval"))
            comboxTimeIntervalTour->setCurrentIndex(comboxTimeIntervalTour->findText(
                QStringLiteral("%1s").arg(data.value("trace_interval").toInt()), Qt::MatchExactly));
    }
    if (data.contains("line_scan_area")) {
        m_lineScanAreaSet = data.value("line_scan_area").toBool();
        btn_LineScanCruise->setEnabled(m_lineScanAreaSet);
        // The speed is matched by the entry's data, not its text. A value the chooser does not
        // offer leaves the present selection.
        const int i = comboxSpeedLc->findData(data.value("line_scan_speed").toString());
        if (i >= 0)
            comboxSpeedLc->setCurrentIndex(i);
    }
    if (data.contains("current_cruise_mode")) {
        const QString mode = data.value("current_cruise_mode").toString();
        // Shows every mode stopped first, so a mode the chooser does not know ends with nothing
        // running and the first entry selected.
        setCruiseModeState(mode, false);
        const int entry = comboxMode->findData(mode);
        if (entry < 0) {
            comboxMode->setCurrentIndex(0);
        } else {
            comboxMode->setCurrentIndex(entry);
            // setCurrentIndex emits nothing when the entry is already current, so the page is
            // switched explicitly.
            recvStackIndexChanged(entry);
            setCruiseModeState(mode, true);
        }
        // The watch action is selected before its variable is looked up below, because the entries
        // of comboxVariableWm depend on the chosen action.
        const int w = comboxModeWm->findData(data.value("watch_mode_mode").toString());
        if (data.contains("watch_mode_mode") && w >= 0) {
            comboxModeWm->setCurrentIndex(w);
            onWatchModeChanged(w);
        }
        // The entries are found by their text: a watch_mode_time of 30 looks for exactly "30s".
        const int t = comboxTimeIntervalWm->findText(QStringLiteral("%1s").arg(data.value("watch_mode_time").toInt()),
                                                     Qt::MatchExactly);
        if (data.contains("watch_mode_time") && t >= 0)
            comboxTimeIntervalWm->setCurrentIndex(t);
        const QJsonValue num = data.value("watch_mode_num");
        // The lookup uses the type the camera sent, since numeric entries such as pattern numbers
        // are stored as integers and others may be strings.
        const int v = num.isString() ? comboxVariableWm->findData(num.toString()) : comboxVariableWm->findData(num.toInt());
        if (!num.isUndefined() && v >= 0)
            comboxVariableWm->setCurrentIndex(v);
    }
    adjustTableColumns();
    tableView->viewport()->update();
}
