// The tracking page's animation through the track at its five speeds, the
// clip of each hit, the hits of one camera, the export and the days with
// face recordings in the calendars.
#include "ydemaptracking.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "ydemap.h"
#include "ydemapplaybackwidget.h"
#include "ydemaptrackpopup.h"
#include "ydfiledialog.h"

#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QScreen>
#include <memory>

namespace {

constexpr int kTextNoData = 1421;
constexpr int kTrackingPlayAccessSdkOnly = 2;
const char kMonthPath[] = "/API/Playback/SearchMonth/Get";

} // namespace

// ---- steps ----

int YdEmapTracking::hitCount() const
{
    return m_curEmap ? int(m_trackMap.value(m_curEmap).size()) : 0;
}

EmapTrackHits::const_iterator YdEmapTracking::hitAt(int step) const
{
    auto it = m_trackMap.constFind(m_curEmap);
    if (it == m_trackMap.constEnd() || step < 1 || step > it->size())
        return EmapTrackHits::const_iterator();
    return std::next(it->cbegin(), step - 1);
}

void YdEmapTracking::stepTo(int step)
{
    m_curStep = step;
    if (m_curEmap && m_curEmap->Reserve2 == YdEmap::PictureMap)
        m_editEmapWidget->setTrackStep(step);
    if (step >= 1 && step <= hitCount())
        playTrackPoint(hitAt(step));
}

void YdEmapTracking::playTrackPoint(EmapTrackHits::const_iterator position)
{
    m_curTrack = position;
    m_playbackWidget->setPlaybackChannel(channelById(position->channelId), position->startTime, position->endTime);
    if (m_isStarted && !m_isPaused && m_playbackWidget->isVisible())
        m_playbackWidget->play();
}

void YdEmapTracking::setPlaySpeed(int s)
{
    if (s < 1 || s > 16)
        return;
    m_speed = quint8(s);
    m_playTimer.setInterval(1000 / s);
    m_LabSpeed->setText(QStringLiteral(">>%1X").arg(s));
}

void YdEmapTracking::setPlaySprite(const char *name)
{
    m_BtnPlay->setImage(imagePath(QString::fromLatin1(name)), QString(), 4, 2);
}

void YdEmapTracking::updateBtnState()
{
    for (QWidget *b : std::initializer_list<QWidget *>{m_BtnPlay, m_BtnStop, m_BtnFast, m_BtnBack, m_BtnForward})
        b->setEnabled(false);
    const int count = hitCount();
    if (count == 0)
        return;
    m_BtnPlay->setEnabled(true);
    m_BtnBack->setEnabled(m_curStep > 1);
    m_BtnForward->setEnabled(m_curStep < count);
    if (m_isStarted) {
        m_BtnStop->setEnabled(true);
        m_BtnFast->setEnabled(!m_CheckBoxPlayback->isChecked());
    }
}

void YdEmapTracking::updateStepLabel()
{
    const int count = hitCount();
    m_LabStep->setText(count > 0 ? QStringLiteral("%1/%2").arg(m_curStep).arg(count) : QString());
    // An empty step text takes no room of its own.
    m_LabStep->setVisible(count > 0);
}

// ---- the animation ----

void YdEmapTracking::OnBtnPlayClicked()
{
    if (!m_isStarted) {
        if (!m_curEmap)
            return;
        m_isStarted = true;
        m_isPaused = false;
        setPlaySprite("playback/Pause");
        stepTo(1);
        setPlaySpeed(1);
        if (!m_CheckBoxPlayback->isChecked()) {
            m_playTimer.start();
            m_LabSpeed->show();
        }
    } else if (!m_isPaused) {
        m_isPaused = true;
        setPlaySprite("playback/Play");
        m_playTimer.stop();
        m_LabSpeed->hide();
    } else {
        m_isPaused = false;
        setPlaySprite("playback/Pause");
        if (m_CheckBoxPlayback->isChecked()) {
            // The clip went on playing through the pause: it is started
            // only when it stands, never paused by the resume.
            m_playbackWidget->play();
        } else {
            m_playTimer.start();
            m_LabSpeed->show();
        }
    }
    updateBtnState();
    updateStepLabel();
}

void YdEmapTracking::OnPlayTimerOut()
{
    if (!m_curEmap)
        return;
    const int count = hitCount();
    if (m_curStep < count)
        stepTo(m_curStep + 1);
    if (m_curStep >= count)
        stop(true);
    updateBtnState();
    updateStepLabel();
}

void YdEmapTracking::OnPlayBackWidgetFilePlayEnd()
{
    // With clips, the end of each clip moves the track on.
    if (m_isStarted && !m_isPaused)
        OnPlayTimerOut();
}

void YdEmapTracking::OnBtnStopClicked()
{
    stop(false);
}

void YdEmapTracking::stop(bool endOfTrack)
{
    if (!m_isStarted)
        return;
    m_isStarted = false;
    m_isPaused = false;
    setPlaySprite("playback/Play");
    m_playTimer.stop();
    m_LabSpeed->hide();
    // The end of the track keeps its last hit; the operator's stop goes back
    // to the first.
    if (!endOfTrack)
        stepTo(1);
    updateBtnState();
    updateStepLabel();
}

void YdEmapTracking::OnBtnFastClicked()
{
    setPlaySpeed(m_speed >= 16 ? 1 : m_speed * 2);
}

void YdEmapTracking::OnBtnBackClicked()
{
    if (m_curStep > 1)
        stepTo(m_curStep - 1);
    updateBtnState();
    updateStepLabel();
}

void YdEmapTracking::OnBtnForwardClicked()
{
    if (!m_curEmap)
        return;
    if (m_curStep < hitCount())
        stepTo(m_curStep + 1);
    updateBtnState();
    updateStepLabel();
}

void YdEmapTracking::OnCheckBoxStateChanged(int state)
{
    setPlaySpeed(1);
    const bool checked = state == Qt::Checked;
    m_playbackWidget->setVisible(checked);
    if (m_isStarted) {
        m_BtnFast->setEnabled(!checked);
        if (checked) {
            m_playbackWidget->onPlayPauseClicked();
            m_playTimer.stop();
            m_LabSpeed->hide();
        } else if (!m_isPaused) {
            m_playTimer.start();
            m_LabSpeed->show();
        }
    }
    updateBtnState();
}

void YdEmapTracking::OnPlayBackWidgetHided()
{
    m_CheckBoxPlayback->setChecked(false);
}

void YdEmapTracking::setTrackingVisible(bool shown)
{
    const bool visible = shown && m_CheckBoxPlayback->isChecked();
    m_playbackWidget->setVisible(visible);
    if (!visible && m_isStarted && !m_isPaused)
        OnBtnPlayClicked();
}

// ---- the hits of one camera ----

void YdEmapTracking::OnHotSpotDbClicked(ydChannelData *ch)
{
    if ((m_isStarted && !m_isPaused) || hitCount() == 0)
        return;
    QList<EmapTrackRecord> list;
    for (const EmapTrackInfo &hit : m_trackMap.value(m_curEmap))
        if (ch && hit.channelId == ch->id())
            list << hit;
    m_trackPopup->setTrackList(list);
    m_trackPopup->show();
    const QPoint cursor = QCursor::pos();
    QPoint at = cursor;
    if (QScreen *screen = QGuiApplication::screenAt(cursor)) {
        const QRect area = screen->availableGeometry();
        const QSize size = m_trackPopup->frameGeometry().size();
        if (at.x() + size.width() > area.right() + 1)
            at.setX(area.right() + 1 - size.width());
        if (at.y() + size.height() > area.bottom() + 1)
            at.setY(area.bottom() + 1 - size.height());
    }
    m_trackPopup->move(at);
}

// ---- export ----

void YdEmapTracking::OnBtnExportClicked()
{
    const EmapTrackHits hits = m_curEmap ? m_trackMap.value(m_curEmap) : EmapTrackHits();
    auto show = [](const QString &text, bool success, int kind) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, success, kind, false, 3000, true);
    };
    if (hits.isEmpty()) {
        show(languageText(kTextNoData), false, 0);
        return;
    }
    YdMacFileDialog dialog(nullptr, QString(), lastFolder());
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("*.xlsx"), QStringLiteral("*.csv")});
    dialog.setViewMode(QFileDialog::Detail);
    // A name typed without a suffix is written in the kind of the filter
    // chosen; through the chooser, so that it asks before replacing a file.
    auto suffixOf = [](const QString &filter) { return filter.mid(filter.lastIndexOf(QLatin1Char('.')) + 1); };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, suffixOf](const QString &filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return;
    lastFolder() = QFileInfo(path).absolutePath();
    emaptrack::exportTrack(hits, path, show, [this](quint64 id) { return channelById(id); });
}

// ---- days with face recordings ----

YdDateTimeEdit *YdEmapTracking::monthEdit() const
{
    return m_monthFromStart ? m_DateEditStart : m_DateEditEnd;
}

void YdEmapTracking::OnCalenderDateChange(QDate date)
{
    m_monthFromStart = sender() == m_DateEditStart;
    searchRecordMonth(date, getEmapDevices(), 1);
}

void YdEmapTracking::searchRecordMonth(const QDate &date, const QList<DeviceIteminfo *> &devices, int kind)
{
    if (kind == 1)
        monthEdit()->clearRecordMarks();
    const QDate asked = kind == 2 ? date.addMonths(-1) : date;
    const QList<ydChannelData *> channels = getEmapChannels();
    if (channels.isEmpty() || !asked.isValid())
        return;
    for (DeviceIteminfo *d : devices) {
        httpObj *http = d ? d->httpClient() : nullptr;
        if (!http || d->m_portType == kTrackingPlayAccessSdkOnly)
            continue;
        QJsonArray names;
        for (ydChannelData *c : channels)
            if (device_of_channel(c) == d)
                names.append(d->channelName(uint(c->channelIndex())));
        const QJsonObject data{
            {QStringLiteral("search_type"), QStringLiteral("FD")},
            {QStringLiteral("start_date"), formatDate(asked, QStringLiteral("MM/dd/yyyy"))},
            {QStringLiteral("stream_type"), QStringLiteral("Mainstream")},
            {QStringLiteral("channel"), names}};
        // The context travels with the request; the client frees one whose
        // request fails or times out, the reply handler takes the others from
        // the recorder's record, and the recorder's record frees one no page
        // took. Its kind comes with a number no other tracking page's context
        // carries, so that a context the client freed and whose address came
        // back for another page's is not taken for ours.
        auto *context = new HttpCallerObject;
        context->first = asked.toJulianDay();
        context->second = kind + kMonthStampStep * ++monthStamps();
        m_monthContexts.insert(quintptr(context), MonthContext{m_mapOpening, context->second});
        if (!m_monthDevices.contains(QPointer<DeviceIteminfo>(d)))
            m_monthDevices << d;
        http->postJsonWithParam(QLatin1String(kMonthPath),
                                QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("version"), "1.0"}},
                                kMonthRequestIndex, qint64(quintptr(context)), kRequestTimeoutSeconds, -1);
    }
}

qint64 &YdEmapTracking::monthStamps()
{
    static qint64 stamps = 0;
    return stamps;
}

void YdEmapTracking::leaveMonthDevices()
{
    // The page goes: it stops hearing the recorders it asked. With no other
    // page listening to a recorder, its month requests still out are dropped
    // (the client frees their contexts); another page's stay, and a reply of
    // ours that only that page hears is freed by the recorder's record,
    // since no one takes it.
    for (const QPointer<DeviceIteminfo> &d : qAsConst(m_monthDevices)) {
        if (!d)
            continue;
        disconnect(d.data(), &DeviceIteminfo::EmapTrackMonthSearchReq, this, &YdEmapTracking::onMonthSearchRsp);
        if (d->httpClient() && d->callerReplyListeners(kMonthRequestIndex) == 0)
            d->httpClient()->abortRequests(kMonthRequestIndex);
    }
    m_monthDevices.clear();
    m_monthContexts.clear();
}

void YdEmapTracking::onMonthSearchRsp(int index, QJsonObject obj, int res, qlonglong param)
{
    const quintptr key = quintptr(param);
    const auto it = m_monthContexts.find(key);
    if (index != kMonthRequestIndex || it == m_monthContexts.end())
        return;
    // The context is live while its reply is handed out: one without this
    // request's number is another page's at a reused address.
    auto *raw = reinterpret_cast<HttpCallerObject *>(key);
    if (raw->second != it->stamp)
        return;
    // Days of the cameras of a map no longer open are not this map's days.
    const bool stale = it->opening != m_mapOpening;
    m_monthContexts.erase(it);
    // Taken from the recorder's record that hands the reply out; a slot
    // called by no recorder is handed the context outright.
    if (auto *from = qobject_cast<DeviceIteminfo *>(sender()))
        if (!from->takeCallerObject(index, param))
            return;
    const std::unique_ptr<HttpCallerObject> context(raw);
    if (res != 0 || stale)
        return;
    const QDate asked = QDate::fromJulianDay(context->first);
    if (!asked.isValid())
        return;
    // A Persian month spans two calendar months: the month before is asked too.
    if (m_isPersian && context->second % kMonthStampStep == 1)
        if (auto *device = qobject_cast<DeviceIteminfo *>(sender()))
            searchRecordMonth(asked, {device}, 2);
    const QJsonArray days =
        obj.value(QLatin1String("data")).toObject().value(QLatin1String("is_has_rec")).toArray();
    for (int i = 0; i < days.size() && i < asked.daysInMonth(); ++i)
        if (days.at(i).toInt() != 0)
            monthEdit()->markRecordDay(QDate(asked.year(), asked.month(), i + 1));
}
