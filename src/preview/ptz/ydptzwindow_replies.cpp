// Replies of the device web API's PTZ paths, the state queries that feed the
// pages, the range answer that chooses the page, and the preset requests.

#include "ydptzwindow.h"
#include "json_document.h"
#include "previewcellmodes.h"
#include "ptzroad_p.h"

#include "deviceiteminfo.h"
#include "ptzrangenumbers.h"
#include "yddev.h"
#include "httpobj.h"
#include "language_text.h"
#include "previewenv.h"
#include "previewptz.h"
#include "ptzcontrolwidget.h"
#include "ptzcontrolwidgetver2.h"
#include "ptzenv.h"
#include "ydchanneldata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>

#include <cstring>

using namespace ydptz;

namespace {

// Vendor preset answers: the first buffer, and the one retry after -6.
constexpr int kOnvifAnswerBytes = 50000;
constexpr int kOnvifRetryBytes = 100000;
constexpr int kBufferTooSmall = -6;
// The Hikvision SDK's preset-name records.
constexpr int kHikRecordBytes = 104;
constexpr int kHikRecords = 300;
constexpr int kHikNameOffset = 8;
constexpr int kHikNameBytes = 32;




QString decodeName(const char *bytes, int max)
{
    int n = 0;
    while (n < max && bytes[n])
        ++n;
    const QByteArray raw(bytes, n);
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(raw.constData(), raw.size(), &state);
    if (state.invalidChars == 0)
        return text;
    if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
        return gbk->toUnicode(raw);
    return text;
}

} // namespace

void YdPtzWindow::recHttpResp(int index, QJsonObject obj, int res)
{
    // A command that got no answer at all comes back without what was sent:
    // it was the one in flight.
    if (index == PtzIndex::Command && res != 0 && !obj.contains(QLatin1String("vmssendobj")) && m_controlInFlight &&
        m_inFlightIndex == index && m_inFlightDevice == m_connected)
        obj.insert(QStringLiteral("vmssendobj"), m_inFlightBody);
    switch (index) {
    case PtzIndex::Command:
    case PtzIndex::LensMoveStart:
    case PtzIndex::LensMoveStop:
    case PtzIndex::LensButton:
    case PtzIndex::LensPosition:
    case PtzIndex::ResetAndPresets:
        // The answer of a control command frees the way for the next one.
        sendNextControl();
        break;
    default:
        break;
    }
    bool staleState = false;
    if (index == PtzIndex::PanelState) {
        m_stateQueryPending = false;
        if (m_stateQueryAgain) {
            // The state changed since this query went out: ask again and
            // show only the newer answer.
            m_stateQueryAgain = false;
            staleState = true;
            queryPtzState(PtzIndex::PanelState);
        }
    }
    // A progress answer ends its query whatever it says, or the lens page
    // would never ask for progress again.
    if (index == PtzIndex::LensProgress)
        m_progressPending = false;
    if (obj.value("error_code").toString() == QLatin1String("preset_point_cruising")) {
        YdPreviewEnv::instance()->showMessage(languageText(3207), false);
        return;
    }
    ydChannelData *ch = targetChannel();
    DeviceIteminfo *device = ch ? YdPreviewEnv::instance()->deviceOfChannel(ch) : nullptr;
    const bool ok = succeeded(obj, res);
    // A lens answer names its channel: one of a channel the window left
    // (it turned to another meanwhile) is drawn nowhere.
    const QJsonValue answeredKey = obj.value("data").toObject().value("channel");
    const bool forShownChannel = !answeredKey.isString() ||
                                 (ch && device && answeredKey.toString() == channelKey(device, ch->channelIndex()));
    switch (index) {
    case PtzIndex::Range: {
        QString answered = obj.value("data").toObject().value("channel").toString();
        if (!answered.isEmpty()) {
            m_rangeAsked.removeOne(answered);
        } else if (!ok && m_rangeAsked.size() == 1) {
            // A failure (an HTTP error, a time-out, a refusal) carries no
            // channel: it belongs to the one request still out.
            answered = m_rangeAsked.takeFirst();
        } else if (!ok && !m_rangeAsked.isEmpty()) {
            m_rangeAsked.removeFirst(); // whose it was is unknown: it lands nowhere
        }
        if (!ch || !device)
            return;
        if (answered != channelKey(device, ch->channelIndex()))
            return;
        if (m_ptzRequested)
            analyseRange(obj, res);
        else
            apply3DExtents(obj);
        return;
    }
    case PtzIndex::Command: {
        if (!ch)
            return;
        const QJsonObject sent = obj.value("vmssendobj").toObject().value("data").toObject();
        const QString cmd = sent.value("cmd").toString();
        if (cmd.isEmpty())
            return;
        // A camera that refuses without a word says nothing; one that gave
        // no answer of its own (a server error, no JSON, a time-out) failed.
        const bool noAnswer = res != 0 || obj.value("htt_status").toInt(200) != 200;
        QString reason = obj.value("reason").toString();
        if (reason.isEmpty() && noAnswer)
            reason = languageText(kFailedText);
        if (cmd == QLatin1String("Ptz_Cmd_AddPreset") || cmd == QLatin1String("Ptz_Cmd_CallPreset") ||
            cmd == QLatin1String("Ptz_Cmd_ClearPreset")) {
            if (!ok) {
                showFeedback(reason, false);
                return;
            }
            // The answer names the channel it was sent for: the window may
            // have turned to another channel of the camera since.
            ydChannelData *answered = nullptr;
            if (device) {
                const QString key = sent.value("channel").toString();
                if (key == channelKey(device, ch->channelIndex()))
                    answered = ch;
                else
                    for (ydChannelData *c : YdPreviewEnv::instance()->channelsOfDevice(device))
                        if (c && key == channelKey(device, c->channelIndex()))
                            answered = c;
            }
            if (answered && (answered != ch || m_ptzPage == 1))
                confirmPresetRequest(answered, cmd, sent.value("preset_point_index").toInt(),
                                     sent.value("preset_point_time").toInt());
        } else if (cmd == QLatin1String("Ptz_Tour_Save") || cmd == QLatin1String("Ptz_WatchMode_Save") ||
                   cmd == QLatin1String("Ptz_LineScan_Save")) {
            showFeedback(ok ? languageText(222) : reason, ok);
        } else if (cmd == QLatin1String("Ptz_Pattern_Delete")) {
            showFeedback(ok ? languageText(1307) : reason, ok);
        } else if (cmd == QLatin1String("Ptz_Cmd_Cruise") && !ok) {
            // The cruise buttons follow what the camera really does, when
            // they still show the channel the command was for.
            if (device && sent.value("channel").toString() == channelKey(device, ch->channelIndex()))
                m_ptzWidget->setCruiseRunning(sent.value("state").toString() != QLatin1String("Start"));
            showFeedback(reason.isEmpty() ? languageText(kFailedText) : reason, false);
        } else if (!ok) {
            // A refused or lost command is shown rather than dropped.
            showFeedback(reason.isEmpty() ? languageText(kFailedText) : reason, false);
        }
        return;
    }
    case PtzIndex::LensProgress:
        Q_FALLTHROUGH();
    case PtzIndex::LensState:
        if (!ok && index == PtzIndex::LensState)
            showLensFailure(obj, res);
        else if (!ok)
            m_previewPtz->showFailureReason(obj);
        else if (forShownChannel)
            m_previewPtz->analyPTZData(obj.value("data").toObject());
        if (!m_progressTimer->isActive())
            m_progressTimer->start();
        // The lens state asked for when the page opens is logged once; the
        // progress answers are the page's own polling, one after another while
        // it is shown, and no operator action.
        if (ch && index == PtzIndex::LensState)
            YdPtzEnv::instance()->logPtzControl(ch);
        return;
    case PtzIndex::LensMoveStop:
        if (!ok)
            showLensFailure(obj, res);
        return;
    case PtzIndex::LensButton:
    case PtzIndex::LensPosition:
        if (!ok)
            showLensFailure(obj, res);
        else if (forShownChannel)
            m_previewPtz->analyPTZData(obj.value("data").toObject());
        return;
    case PtzIndex::PanelState:
    case PtzIndex::ResetAndPresets:
        if (staleState)
            return;
        if (ok) {
            if (index == PtzIndex::ResetAndPresets)
                queryPtzState(PtzIndex::PanelState);
            else if (forShownChannel) {
                m_ptzWidgetVer2->applyCruiseState(obj.value("data").toObject());
                // The panel's 3D button shows the cell's 3D state, which may
                // have been switched on from the bar before this panel existed.
                if (m_targetFrame && m_targetFrame->video())
                    if (PreviewCellModes *modes = PreviewCellModes::of(m_targetFrame->video()))
                        m_ptzWidgetVer2->set3DButtonChecked(modes->threeDOn());
            }
        } else {
            // Refused, or no answer at all (HTTP error, time-out): the panel
            // keeps what it shows, and says the state could not be read.
            const QString reason = obj.value("reason").toString();
            showFeedback(reason.isEmpty() ? languageText(kFailedText) : reason, false);
        }
        return;
    default:
        return;
    }
}

void YdPtzWindow::showLensFailure(const QJsonObject &obj, int res)
{
    // The camera's own refusal names its reason; a request it never
    // answered (a time-out, a broken connection) is a failure all the same.
    if (res != 0)
        showFeedback(languageText(kFailedText), false);
    else
        m_previewPtz->showFailureReason(obj);
}

void YdPtzWindow::GetPtzZoomParamInfo() { queryPtzState(PtzIndex::LensState); }

void YdPtzWindow::queryPtzState(int index)
{
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device))
        return;
    if (index == PtzIndex::PanelState && m_stateQueryPending) {
        m_stateQueryAgain = true;
        return;
    }
    const bool posted = post(device, kGetPath, QJsonObject{{"channel", channelKey(device, ch->channelIndex())}}, index);
    if (index == PtzIndex::PanelState && posted)
        m_stateQueryPending = true;
}

void YdPtzWindow::queryLensProgress()
{
    if (!m_previewPtz->isVisible() || m_progressPending)
        return;
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device) || !device->httpClient())
        return;
    if (post(device, kProgressPath, QJsonObject{{"channel", channelKey(device, ch->channelIndex())}},
             PtzIndex::LensProgress))
        m_progressPending = true;
}

void YdPtzWindow::analyseRange(const QJsonObject &obj, int res)
{
    if (!succeeded(obj, res)) {
        // The window stays closed; the operator is told why (the device's
        // reason, or that the request failed).
        const QString reason = obj.value("reason").toString();
        YdPreviewEnv::instance()->showMessage(reason.isEmpty() ? languageText(kFailedText) : reason, false);
        return;
    }
    const QJsonObject data = obj.value("data").toObject();
    const QJsonValue pad = data.value("ptz_direction_control");
    const bool hasPad = pad.isObject() && !pad.toObject().isEmpty();
    const QJsonValue version = data.value("ptz_version");
    const QString ver = version.toString();
    const bool koral = YdPtzEnv::instance()->buildFlag(PtzBuildFlag::Koral);
    if (!hasPad && ver != QLatin1String("3.0")) {
        showPtzPanel(0);
        m_previewPtz->setAfModeApiVisible(false);
        m_previewPtz->analyPTZData(data);
        emit m_previewPtz->getZoomPtzSig();
        return;
    }
    ydChannelData *ch = targetChannel();
    if (!koral && (version.isUndefined() || version.isNull())) {
        showPtzPanel(1);
        DeviceIteminfo *device = ch ? YdPreviewEnv::instance()->deviceOfChannel(ch) : nullptr;
        m_ptzWidget->applyPtzRange(data);
        m_ptzWidget->setIntervalRange(device && device->paramWrap() && device->isIpc());
        if (ch)
            m_ptzWidget->setPresetTimes(ptzPresetBook(ch).presetTimes);
        return;
    }
    // The second-generation panel serves versions 1.0 to 3.0; a newer
    // camera (a higher version) gets it too, the newest panel there is.
    bool numeric = false;
    const double number = ver.toDouble(&numeric);
    if (koral || (numeric && number >= 1.0)) {
        showPtzPanel(2);
        m_ptzWidgetVer2->applyRange(data, ch);
        queryPtzState(PtzIndex::PanelState);
        return;
    }
    // A version no panel can be chosen for: the operator is told why
    // nothing opens, and the request is over.
    m_ptzRequested = false;
    YdPreviewEnv::instance()->showMessage(languageText(kPtzVersionText).arg(ver), false);
}

void YdPtzWindow::apply3DExtents(const QJsonObject &obj)
{
    const QJsonObject data = obj.value("data").toObject();
    if (!data.contains("x1") || !data.contains("y1"))
        return;
    const QJsonObject x1 = data.value("x1").toObject(), y1 = data.value("y1").toObject();
    m_xExtent = ptzrange::extent(x1);
    m_yExtent = ptzrange::extent(y1);
}

// ---------------------------------------------------------------- presets

void YdPtzWindow::ptzPresetRes(int Row, int Type, int Time, int speed, int token, QString name)
{
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device))
        return;
    QString operation, cmd;
    switch (Type) {
    case 16: operation = "set"; cmd = "Ptz_Cmd_AddPreset"; break;
    case 17: operation = "clear"; cmd = "Ptz_Cmd_ClearPreset"; break;
    case 18: operation = "call"; cmd = "Ptz_Cmd_CallPreset"; break;
    default: return;
    }
    const bool sdk = sdkRoad(device);
    PtzPresetBook &book = ptzPresetBook(ch);
    const PtzPresetBook before = book;
    if (Type == 18 && sdk) {
        Time = defaultDwell();
    } else {
        if (Time == 0)
            Time = defaultDwell();
        // The camera keeps at most so many presets: only a new one is refused
        // at the limit; clearing one (to make room) and calling one never are.
        if (Type == 16 && device->isIpc() && book.presetCount >= kIpcPresetLimit
            && !book.presetTimes.contains(Row + 1)) {
            YdPreviewEnv::instance()->showMessage(languageText(2431), false);
            return;
        }
        if (sdk) {
            const int number = Row + 1;
            if (Type == 16) {
                if (!book.presetTimes.contains(number)) {
                    ++book.presetCount;
                    book.presetNumbers.append(number);
                    book.presetTimes[number] = Time;
                } else {
                    book.presetTimes[number] = Time;
                    m_ptzWidget->setPresetTimes(book.presetTimes);
                }
            } else if (Type == 17 && book.presetTimes.contains(number)) {
                --book.presetCount;
                book.presetNumbers.removeOne(number);
                book.presetTimes.remove(number);
            }
        }
    }
    if (sdk) {
        // Logged out while the window was open (no device object): nothing
        // goes out, so the book keeps what the device has; a later cruise
        // would otherwise list a preset never set.
        const QJsonObject o{{"ptz type", "preset"}, {"channel", ch->channelIndex()}, {"operation", operation},
                            {"index", Row},         {"token", token},              {"name", name},
                            {"time", Time}};
        const int r = sendObject(device, o);
        if (r != 0) {
            // The device did not take it: the book and the table keep
            // what the device has.
            book = before;
            m_ptzWidget->setPresetTimes(book.presetTimes);
            YdPreviewEnv::instance()->showMessage(languageText(r == kNoRightOnDevice ? 180 : kFailedText), false);
            return;
        }
        if (Type == 16)
            m_ptzWidget->onPresetSet(Row);
        else if (Type == 17)
            m_ptzWidget->onPresetCleared(Row);
    } else {
        QJsonObject data{{"channel", channelKey(device, ch->channelIndex())}, {"cmd", cmd}, {"speed", speed}};
        addLensDefaults(data);
        data.insert("preset_point_index", Row + 1);
        data.insert("preset_point_time", Time);
        post(device, kControlPath, data, PtzIndex::Command);
    }
    if (Type == 18)
        YdPtzEnv::instance()->logPtzControl(ch);
}

void YdPtzWindow::ptzPresetResVer2(int Row, int Type, int time, int speed, QString name)
{
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device))
        return;
    QString cmd;
    switch (Type) {
    case 16: cmd = "Ptz_Cmd_AddPreset"; break;
    case 17: cmd = "Ptz_Cmd_ClearPreset"; break;
    case 18: cmd = "Ptz_Cmd_CallPreset"; break;
    case 23: cmd = "Ptz_PresetPoint_ChangeName"; break;
    case 25: cmd = "Ptz_Change_CruiseTime"; break;
    default: return;
    }
    if (time == 0)
        time = defaultDwell();
    QJsonObject data{{"channel", channelKey(device, ch->channelIndex())}, {"cmd", cmd}, {"speed", speed}};
    addLensDefaults(data);
    data.insert("preset_point_no", Row + 1);
    data.insert("preset_point_name", name);
    data.insert("preset_point_time", time);
    post(device, kControlPath, data, PtzIndex::ResetAndPresets);
}

void YdPtzWindow::confirmPresetRequest(ydChannelData *ch, const QString &cmd, int number, int time)
{
    if (!ch)
        return;
    // Only the panel of the channel it shows follows the book.
    const bool shown = ch == targetChannel() && m_ptzPage == 1;
    PtzPresetBook &book = ptzPresetBook(ch);
    if (book.presetTimes.contains(number)) {
        if (cmd == QLatin1String("Ptz_Cmd_ClearPreset")) {
            --book.presetCount;
            book.presetNumbers.removeOne(number);
            book.presetTimes.remove(number);
            if (shown)
                m_ptzWidget->onPresetCleared(number - 1);
        } else if (cmd == QLatin1String("Ptz_Cmd_AddPreset")) {
            book.presetTimes[number] = time;
            if (shown) {
                m_ptzWidget->setPresetTimes(book.presetTimes);
                m_ptzWidget->onPresetSet(number - 1);
            }
        }
        return;
    }
    if (cmd == QLatin1String("Ptz_Cmd_AddPreset")) {
        ++book.presetCount;
        book.presetNumbers.append(number);
        book.presetTimes[number] = time;
        if (shown)
            m_ptzWidget->onPresetSet(number - 1);
    }
}

bool YdPtzWindow::queryVendorPresets(DeviceIteminfo *device, int channel)
{
    // The view shows this device's list or none: a list kept from another
    // device would have its rows called and renamed on this one.
    m_vendorStore.clear();
    m_ptzWidget->setVendorPresets({}, 0);
    if (!device || !device->connection())
        return false;
    const QByteArray request =
        QJsonDocument(QJsonObject{{"type", "PTZPreset"}, {"flag", 0}, {"channel", channel}}).toJson(QJsonDocument::Compact);
    const int family = device->sdkType();
    int size = family == 3 ? kOnvifAnswerBytes : family == 1 ? kHikRecordBytes * kHikRecords : 0;
    if (size == 0)
        return false;
    QByteArray buffer(size, '\0');
    int r = YdPtzEnv::instance()->queryPtzInfo(device, request, buffer.data(), buffer.size());
    if (r == kBufferTooSmall) {
        buffer = QByteArray(kOnvifRetryBytes, '\0');
        r = YdPtzEnv::instance()->queryPtzInfo(device, request, buffer.data(), buffer.size());
    }
    if (r != 0)
        return false;
    if (family == 3) {
        QList<PtzPresetEntry> entries;
        int maxPresets = 0;
        // The answer is a C string in the buffer.
        if (!readOnvifPresets(QByteArray(buffer.constData()), entries, maxPresets))
            return false;
        m_ptzWidget->setVendorPresets(entries, maxPresets);
        return true;
    }
    m_vendorStore = buffer.left(kHikRecordBytes * kHikRecords);
    m_ptzWidget->setVendorPresets(readHikPresets(m_vendorStore), kHikRecords);
    return true;
}

bool YdPtzWindow::readOnvifPresets(const QByteArray &answer, QList<PtzPresetEntry> &entries, int &maxPresets)
{
    QJsonParseError err;
    const QJsonDocument doc = yd::json::parse(answer, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject data = doc.object().value("data").toObject();
    for (const QJsonValue &v : data.value("presets").toArray()) {
        const QJsonObject p = v.toObject();
        entries.append({p.value("name").toString(), p.value("token").toVariant().toString(), 0});
    }
    maxPresets = data.value("max presets").toInt();
    return true;
}

QList<PtzPresetEntry> YdPtzWindow::readHikPresets(const QByteArray &records)
{
    QList<PtzPresetEntry> entries;
    // Whole records only: the SDK fills a buffer of kHikRecords of them.
    for (int i = 0; (i + 1) * kHikRecordBytes <= records.size() && i < kHikRecords; ++i) {
        const char *rec = records.constData() + i * kHikRecordBytes;
        const quint16 number = quint16(quint8(rec[4]) | (quint8(rec[5]) << 8));
        entries.append({decodeName(rec + kHikNameOffset, kHikNameBytes), QString::number(number), 0});
    }
    return entries;
}

void YdPtzWindow::changehikPresetInfo(int token, QString name)
{
    ydChannelData *ch = nullptr;
    DeviceIteminfo *device = nullptr;
    if (!ptzTarget(ch, device) || !device->connection()) {
        m_ptzWidget->vendorRenameAnswered(false, QString());
        return;
    }
    const QByteArray request =
        QJsonDocument(QJsonObject{{"type", "PTZPreset"}, {"channel", ch->channelIndex()}}).toJson(QJsonDocument::Compact);
    for (int i = 0; i + kHikRecordBytes <= m_vendorStore.size(); i += kHikRecordBytes) {
        char *rec = m_vendorStore.data() + i;
        const quint16 number = quint16(quint8(rec[4]) | (quint8(rec[5]) << 8));
        if (int(number) != token)
            continue;
        const QByteArray before(rec, kHikRecordBytes);
        QByteArray utf8 = name.toUtf8();
        if (utf8.size() > kHikNameBytes) {
            // Cut between characters: half a character would make the whole
            // name read back as another encoding's text.
            int n = kHikNameBytes;
            while (n > 0 && (quint8(utf8.at(n)) & 0xC0) == 0x80)
                --n;
            utf8.truncate(n);
        }
        std::memset(rec + kHikNameOffset, 0, kHikNameBytes);
        std::memcpy(rec + kHikNameOffset, utf8.constData(), size_t(utf8.size()));
        const int r = YdPtzEnv::instance()->setPtzInfo(device, request, QByteArray(rec, kHikRecordBytes));
        if (r != 0) {
            // The device keeps its name: so do the record and the view.
            std::memcpy(rec, before.constData(), size_t(kHikRecordBytes));
            YdPreviewEnv::instance()->showMessage(languageText(r == kNoRightOnDevice ? 180 : kFailedText), false);
            m_ptzWidget->vendorRenameAnswered(false, QString());
            return;
        }
        // The view shows the name as the device holds it, cut or not.
        m_ptzWidget->vendorRenameAnswered(true, decodeName(rec + kHikNameOffset, kHikNameBytes));
        return;
    }
    // No record of that preset was read: an empty one would be written in
    // its place.
    YdPreviewEnv::instance()->showMessage(languageText(kFailedText), false);
    m_ptzWidget->vendorRenameAnswered(false, QString());
}
