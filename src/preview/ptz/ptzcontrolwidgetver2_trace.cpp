// The trace and watch-mode pages of the second-generation PTZ panel.

#include "ptzcontrolwidgetver2.h"

#include "language_text.h"
#include "presetcruisedelegate.h"
#include "presetcruisemodel.h"
#include "previewenv.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>

namespace {
// A list-mode trace point row.
constexpr int kRowWidth = 125;
constexpr int kRowHeight = 35;
// "The trace has no set preset to run. ..."
constexpr int kTraceWithoutPresetsText = 3523;
} // namespace

void PTZControlWidgetVer2::connectTracePages()
{
    connect(btn_addPreset, &QPushButton::clicked, this, &PTZControlWidgetVer2::onAddTraceClicked);
    connect(btn_deletePreset, &QPushButton::clicked, this, &PTZControlWidgetVer2::onDeleteTraceClicked);
    connect(btn_moveUpPreset, &QPushButton::clicked, this, &PTZControlWidgetVer2::onTraceUpClicked);
    connect(btn_moveDownPreset, &QPushButton::clicked, this, &PTZControlWidgetVer2::onTraceDownClicked);
    connect(comboxTrackTour, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PTZControlWidgetVer2::onTraceIndexChanged);
    connect(btn_TourCruise, &QPushButton::clicked, this, &PTZControlWidgetVer2::onTraceCruiseClicked);
    connect(btn_TourSave, &QPushButton::clicked, this, &PTZControlWidgetVer2::onTraceSaveClicked);
    connect(comboxModeWm, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PTZControlWidgetVer2::onWatchModeChanged);
    connect(btn_watchModeCruise, &QPushButton::clicked, this, &PTZControlWidgetVer2::onWatchModeCruise);
    connect(btn_watchModeSave, &QPushButton::clicked, this, &PTZControlWidgetVer2::onWatchModeSaveClicked);
    connect(btn_WatchMode, &QPushButton::clicked, this, &PTZControlWidgetVer2::onQuickUseWatchMode);
}

YdClientSvgPushBtn *PTZControlWidgetVer2::traceButton(int which) const
{
    YdClientSvgPushBtn *const b[] = {btn_addPreset, btn_deletePreset, btn_moveUpPreset, btn_moveDownPreset};
    return which >= 0 && which < 4 ? b[which] : nullptr;
}

int PTZControlWidgetVer2::secondsOf(const YdXPComboBox *box) const
{
    QString t = box->currentText();
    t.chop(1); // "15s" -> "15"
    return t.toInt();
}

void PTZControlWidgetVer2::reopenTourEditors()
{
    for (int r = 0; r < m_tourModel->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            tableView_2->openPersistentEditor(m_tourModel->index(r, c));
}

void PTZControlWidgetVer2::setWatchStartEnabled(bool enabled)
{
    // Save can only store what Start could run.
    btn_watchModeCruise->setEnabled(enabled);
    btn_watchModeSave->setEnabled(enabled);
}

// -------------------------------------------------------------------- traces

void PTZControlWidgetVer2::addTracePointRow(int presetNo)
{
    const std::vector<QJsonObject> set = m_presetModel->addedPresets();
    if (set.empty())
        return;
    auto *box = new YdXPComboBox();
    box->setFixedSize(kRowWidth, kRowHeight);
    for (const QJsonObject &p : set)
        box->addItem(QString::number(p.value("no").toInt()));
    if (presetNo != -1) {
        // A stored point whose preset is no longer set makes no row: shown
        // as another preset, Start would send that one in its place.
        const int i = box->findText(QString::number(presetNo), Qt::MatchExactly);
        if (i < 0) {
            delete box;
            return;
        }
        box->setCurrentIndex(i);
    }
    box->installEventFilter(this);
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i >= 0)
            btn_TourCruise->setEnabled(true);
    });
    auto *item = new QListWidgetItem(listWidget);
    item->setSizeHint(QSize(kRowWidth, kRowHeight));
    listWidget->setItemWidget(item, box);
    btn_TourCruise->setEnabled(true);
    const int t = comboxTrackTour->currentIndex();
    if (presetNo == -1 && t >= 0 && t < m_traces.size()) {
        QJsonArray points = m_traces.at(t).toArray();
        points.append(box->currentText().toInt());
        m_traces.replace(t, points);
        if (comboxModeWm->currentData().toString() == QLatin1String("Mode_Trace") &&
            comboxVariableWm->findData(t + 1) < 0)
            comboxVariableWm->addItem(QString::number(t + 1), t + 1);
    }
}

void PTZControlWidgetVer2::onAddTraceClicked()
{
    if (!tableMode()) {
        addTracePointRow(-1);
        return;
    }
    const std::vector<QJsonObject> set = m_presetModel->addedPresets();
    if (set.empty())
        return;
    const int first = set.front().value("no").toInt();
    m_tourDelegate->setDefaultPresetNo(first);
    QJsonArray points = m_tourModel->points();
    points.append(QJsonObject{{"trace_interval", m_traceInterval.value("default_value").toInt()},
                              {"trace_scan_speed", m_traceScanSpeed.value("default_value").toInt()},
                              {"no", first}});
    m_tourModel->setPoints(points);
    reopenTourEditors();
    btn_TourCruise->setEnabled(true);
}

void PTZControlWidgetVer2::onDeleteTraceClicked()
{
    if (tableMode()) {
        const QModelIndex cur = tableView_2->currentIndex();
        if (cur.isValid())
            m_tourModel->removePoint(cur.row());
        reopenTourEditors();
        if (m_tourModel->rowCount() == 0)
            btn_TourCruise->setEnabled(false);
        return;
    }
    const int r = listWidget->currentRow();
    if (r < 0)
        return;
    delete listWidget->takeItem(r);
    const int t = comboxTrackTour->currentIndex();
    if (listWidget->count() == 0) {
        btn_TourCruise->setEnabled(false);
        if (comboxModeWm->currentData().toString() == QLatin1String("Mode_Trace")) {
            const int v = comboxVariableWm->findData(t + 1);
            if (v >= 0)
                comboxVariableWm->removeItem(v);
        }
    }
    if (t >= 0 && t < m_traces.size()) {
        QJsonArray points = m_traces.at(t).toArray();
        if (r < points.size())
            points.removeAt(r);
        m_traces.replace(t, points);
    }
}

void PTZControlWidgetVer2::onTraceUpClicked()
{
    if (tableMode()) {
        const int r = tableView_2->currentIndex().row();
        const int moved = m_tourModel->moveUp(r);
        reopenTourEditors();
        tableView_2->selectRow(moved >= 0 ? moved : r);
        return;
    }
    const int r = listWidget->currentRow();
    if (r <= 0)
        return;
    auto *a = static_cast<QComboBox *>(listWidget->itemWidget(listWidget->item(r - 1)));
    auto *b = static_cast<QComboBox *>(listWidget->itemWidget(listWidget->item(r)));
    const QString ta = a->currentText(), tb = b->currentText();
    a->setCurrentText(tb);
    b->setCurrentText(ta);
    listWidget->setCurrentRow(r - 1);
}

void PTZControlWidgetVer2::onTraceDownClicked()
{
    if (tableMode()) {
        const QModelIndex cur = tableView_2->currentIndex();
        if (!cur.isValid())
            return;
        const int moved = m_tourModel->moveDown(cur.row());
        reopenTourEditors();
        tableView_2->selectRow(moved >= 0 ? moved : cur.row());
        return;
    }
    const int r = listWidget->currentRow();
    if (r < 0 || r >= listWidget->count() - 1)
        return;
    auto *a = static_cast<QComboBox *>(listWidget->itemWidget(listWidget->item(r)));
    auto *b = static_cast<QComboBox *>(listWidget->itemWidget(listWidget->item(r + 1)));
    const QString ta = a->currentText(), tb = b->currentText();
    a->setCurrentText(tb);
    b->setCurrentText(ta);
    listWidget->setCurrentRow(r + 1);
}

void PTZControlWidgetVer2::onTraceIndexChanged(int index)
{
    if (index < 0)
        return;
    m_pLabelTrackNo->setText(languageText(1897) + QLatin1Char(' ') + QString::number(index + 1));
    listWidget->clear();
    const QJsonArray points = index < m_traces.size() ? m_traces.at(index).toArray() : QJsonArray();
    btn_TourCruise->setEnabled(!points.isEmpty());
    if (tableMode()) {
        m_tourModel->setPoints(points);
        m_tourDelegate->setIntervalRange(m_traceInterval);
        m_tourDelegate->setSpeedRange(m_traceScanSpeed);
        m_tourDelegate->setPresets(m_presetModel->addedPresets());
        reopenTourEditors();
        return;
    }
    for (const QJsonValue &p : points)
        addTracePointRow(p.toInt());
}

void PTZControlWidgetVer2::sendTraceCommand(const QString &cmd, bool withPoints)
{
    PtzParamVer2 p;
    p.cmd = cmd;
    p.speed = speed();
    p.traceNumber = comboxTrackTour->currentIndex();
    if (withPoints) {
        p.traceInterval = secondsOf(comboxTimeIntervalTour);
        p.tracePresetPoint = m_traces;
    }
    emit ptzNormalCtrlVer2(&p);
}

void PTZControlWidgetVer2::onTraceCruiseClicked()
{
    const int t = comboxTrackTour->currentIndex();
    if (m_traceRunning) {
        setCruiseModeState(QStringLiteral("Mode_Trace"), false);
        sendTraceCommand(QStringLiteral("Ptz_Tour_Stop"), false);
        return;
    }
    if (t >= 0 && t < m_traces.size()) {
        QJsonArray points;
        if (tableMode()) {
            points = m_tourModel->points();
        } else {
            for (int r = 0; r < listWidget->count(); ++r)
                points.append(static_cast<QComboBox *>(listWidget->itemWidget(listWidget->item(r)))->currentText().toInt());
        }
        // A trace without a point that is set would go out empty and show
        // as running.
        if (points.isEmpty()) {
            YdPreviewEnv::instance()->showMessage(languageText(kTraceWithoutPresetsText), false);
            return;
        }
        m_traces.replace(t, points);
    }
    setCruiseModeState(QStringLiteral("Mode_Trace"), true);
    sendTraceCommand(QStringLiteral("Ptz_Tour_Start"), true);
}

void PTZControlWidgetVer2::onTraceSaveClicked()
{
    const QJsonArray rows = m_tourModel->points();
    btn_TourCruise->setEnabled(!rows.isEmpty());
    const int t = comboxTrackTour->currentIndex();
    if (t >= 0 && t < m_traces.size())
        m_traces.replace(t, rows);
    sendTraceCommand(QStringLiteral("Ptz_Tour_Save"), true);
}

// ----------------------------------------------------------------- watch mode

void PTZControlWidgetVer2::setWatchVariableVisible(bool visible)
{
    comboxVariableWm->setVisible(visible);
    m_pLabelVariableWm->setVisible(visible);
    comboxVariableWm->clear();
}

void PTZControlWidgetVer2::onWatchModeChanged(int index)
{
    if (index < 0 || index >= comboxModeWm->count())
        return;
    const QString action = comboxModeWm->itemData(index).toString();
    if (action == QLatin1String("Mode_Default_Cruise")) {
        setWatchVariableVisible(false);
        setWatchStartEnabled(true);
    } else if (action == QLatin1String("Mode_Watch_Point")) {
        setWatchVariableVisible(true);
        const std::vector<QJsonObject> set = m_presetModel->addedPresets();
        setWatchStartEnabled(!set.empty());
        for (const QJsonObject &p : set)
            comboxVariableWm->addItem(QString::number(p.value("no").toInt()), p.value("no").toInt());
        m_pLabelVariableWm->setText(languageText(1895));
    } else if (action == QLatin1String("Mode_Line_Scan")) {
        setWatchVariableVisible(true);
        m_pLabelVariableWm->setText(languageText(1900));
        for (int i = 0; i < comboxSpeedLc->count(); ++i)
            comboxVariableWm->addItem(comboxSpeedLc->itemText(i), comboxSpeedLc->itemData(i));
        setWatchStartEnabled(m_lineScanAreaSet);
    } else if (action == QLatin1String("Mode_Trace") || action == QLatin1String("Mode_Pattern_Scan")) {
        setWatchVariableVisible(true);
        m_pLabelVariableWm->setText(languageText(1897));
        if (action == QLatin1String("Mode_Trace")) {
            for (int i = 0; i < m_traces.size(); ++i)
                if (!m_traces.at(i).toArray().isEmpty())
                    comboxVariableWm->addItem(QString::number(i + 1), i + 1);
        } else {
            for (int i = 0; i < m_patternIsSet.size(); ++i)
                if (m_patternIsSet.at(i))
                    comboxVariableWm->addItem(QString::number(i + 1), i + 1);
        }
        setWatchStartEnabled(comboxVariableWm->count() > 0);
    }
}

void PTZControlWidgetVer2::sendWatchCommand(const QString &cmd)
{
    PtzParamVer2 p;
    p.cmd = cmd;
    p.speed = speed();
    p.watchModeMode = comboxModeWm->currentData().toString();
    p.watchModeTime = secondsOf(comboxTimeIntervalWm);
    p.watchModeNum = p.watchModeMode == QLatin1String("Mode_Line_Scan") ? comboxVariableWm->currentData().toString()
                                                                          : comboxVariableWm->currentText();
    emit ptzNormalCtrlVer2(&p);
}

void PTZControlWidgetVer2::onWatchModeCruise()
{
    const bool stop = m_watchRunning;
    setCruiseModeState(QStringLiteral("Mode_Watch_Mode"), !stop);
    sendWatchCommand(stop ? QStringLiteral("Ptz_WatchMode_CruiseStop") : QStringLiteral("Ptz_WatchMode_CruiseStart"));
}

void PTZControlWidgetVer2::onWatchModeSaveClicked() { sendWatchCommand(QStringLiteral("Ptz_WatchMode_Save")); }

void PTZControlWidgetVer2::onQuickUseWatchMode()
{
    const bool stop = m_watchRunning;
    setCruiseModeState(QStringLiteral("Mode_Watch_Mode"), !stop);
    PtzParamVer2 p;
    p.cmd = stop ? QStringLiteral("Ptz_QuickUse_WatchModeStop") : QStringLiteral("Ptz_QuickUse_WatchModeStart");
    p.speed = speed();
    emit ptzNormalCtrlVer2(&p);
}
