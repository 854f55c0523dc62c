#include "ydpreviewdevctl.h"

#include "devctlcommon.h"
#include "devevents.h"
#include "httpobj.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "json_document.h"
#include "language_text.h"
#include "passwordprompts.h"
#include "previewtalkwidget.h"
#include "previewtree.h"
#include "ydgroupdata.h"
#include "previewvideo.h"
#include "skin_paths.h"
#include "thread_handover.h"
#include "previewvideoframe.h"
#include "yddev.h"
#include "yddevbaseinfowidget.h"
#include "yddevparamwrap.h"
#include "ydlightwidget.h"
#include "ydmanualalarmwidget.h"
#include "ydpopupdialog.h"
#include "ydpreview.h"
#include "ydtreeenv.h"
#include "ydvideoscreen.h"
#include "ydvolumewidget.h"
#include "widget_dialogbase.h"
#include "ydcuruserright.h"
#include "ydvideoscreenvoiceeditwidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QCursor>
#include <QJsonDocument>
#include <QLineEdit>
#include <QBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace {

constexpr const char *kLightSetPath = "/API/PreviewChannel/Floodlight2AudioAlarm/Set";
constexpr int kNoRightText = 180;

QHash<YdPreview *, YdPreviewDevCtl *> &controllerOf()
{
    static QHash<YdPreview *, YdPreviewDevCtl *> map;
    return map;
}

// What the device reports as its own talk mode.
QString deviceTalkModeText(DeviceIteminfo *device)
{
    QString text;
    int kind = -1;
    if (YdDevParamWrap *w = device->paramWrap())
        w->talkMode(text, kind, -1);
    return text;
}

// The SDK road's mobile-device sets waiting for their reply, by token. The
// reply callback runs on an SDK thread and only hands its token and outcome
// to the GUI thread, which finds the record (if it still exists) here; a
// second reply for the same token finds nothing.
QHash<quintptr, QPointer<DeviceIteminfo>> &usbSetsWaiting()
{
    static QHash<quintptr, QPointer<DeviceIteminfo>> waiting;
    return waiting;
}

void usbSetReply(const char *data, unsigned length, void *user)
{
    const quintptr token = reinterpret_cast<quintptr>(user);
    const QJsonObject reply = yd::json::parse(QByteArray(data, int(length))).object();
    const QJsonObject d = reply.value(QLatin1String("data")).toObject();
    const bool relevant = reply.value(QLatin1String("msgType")).toString() == QLatin1String("setMobileDevInfo") &&
                          !d.isEmpty();
    const bool ok = d.value(QLatin1String("result")).toString() == QLatin1String("success");
    if (!relevant)
        return;
    // A posted call, whose hand-over the thread sanitizer build sees.
    zez::runOnAppThread([token, ok] {
        const QPointer<DeviceIteminfo> device = usbSetsWaiting().take(token);
        if (device)
            emit device->SetUsbJsonData(ok);
    });
}

} // namespace

YdPreviewDevCtl::YdPreviewDevCtl(YdPreview *page) : QObject(page), m_page(page)
{
    controllerOf().insert(page, this);
    // Every change of a cell's talk or video, and the device talk below, may
    // free the way for a play that waits for its speaker.
    if (YdVideoScreen *wall = page->wall())
        connect(wall, &YdVideoScreen::cellVideoStatusChanged, this, &YdPreviewDevCtl::resumeSpeakerPlays);
    m_btnLight = page->barButton(QStringLiteral("m_pBtnLight"));
    m_btnBuzzer = page->barButton(QStringLiteral("m_pBtnBuzzer"));
    m_btnRBLight = page->barButton(QStringLiteral("m_pBtnRBLight"));
    if (m_btnLight)
        connect(m_btnLight, &QToolButton::clicked, this, &YdPreviewDevCtl::OnLightOrBuzzerBtnClick);
    if (m_btnBuzzer)
        connect(m_btnBuzzer, &QToolButton::clicked, this, &YdPreviewDevCtl::OnLightOrBuzzerBtnClick);
    if (m_btnRBLight)
        connect(m_btnRBLight, &QToolButton::clicked, this, &YdPreviewDevCtl::onBtnRBLightClicked);
    // Manual alarm and device information work on the device the operator
    // picked last (or the login device).
    if (QToolButton *b = page->barButton(QStringLiteral("m_pBtnManual")))
        connect(b, &QToolButton::clicked, this, [this] { onBtnManualAlarmClicked(); });
    if (QToolButton *b = page->barButton(QStringLiteral("m_pBtnDevInfo")))
        connect(b, &QToolButton::clicked, this, [this] { onBtnDevInfoClicked(); });
    // The page enables the buttons from the channel's abilities; they stay
    // off where the Sets would not reach the device or the user may not
    // steer the camera.
    for (QToolButton *b : {m_btnLight, m_btnBuzzer, m_btnRBLight})
        if (b)
            b->installEventFilter(this);

    m_floodPopup = new YdVolumeWidget(page);
    m_floodPopup->setWidgetType(YdVolumeWidget::Light);
    m_floodPopup->hide();
    m_alarmPopup = new YdVolumeWidget(page);
    m_alarmPopup->setWidgetType(YdVolumeWidget::Buzzer);
    m_alarmPopup->hide();
    connect(m_floodPopup, &YdVolumeWidget::SoundControlReq, this, &YdPreviewDevCtl::setLightResp);
    connect(m_floodPopup, &YdVolumeWidget::setVolumeReq, this, &YdPreviewDevCtl::setLightValueResp);
    connect(m_alarmPopup, &YdVolumeWidget::SoundControlReq, this, &YdPreviewDevCtl::setAudioAlarmResp);
    connect(m_alarmPopup, &YdVolumeWidget::setVolumeReq, this, &YdPreviewDevCtl::setAudioAlarmValueResp);
    // A pop-up closes itself on a press outside it. When that press was on
    // its own button, the click that follows is the operator closing it: the
    // pop-up stays marked open until then, so the click does not open it
    // again.
    for (YdVolumeWidget *p : {m_floodPopup, m_alarmPopup}) {
        connect(p, &YdVolumeWidget::volumepageclose, this, [this, p] {
            QToolButton *own = p == m_floodPopup ? m_btnLight : m_btnBuzzer;
            bool &shown = p == m_floodPopup ? m_floodShown : m_alarmShown;
            const bool onOwnButton =
                own && QRect(own->mapToGlobal(QPoint(0, 0)), own->size()).contains(QCursor::pos());
            if (!onOwnButton)
                shown = false;
        });
    }
    m_floodDeterrence = new YdLightWidget(page);
    m_floodDeterrence->setLightType(0);
    m_floodDeterrence->hide();
    m_redBlueDeterrence = new YdLightWidget(page);
    m_redBlueDeterrence->setLightType(1);
    m_redBlueDeterrence->hide();
    for (YdLightWidget *w : {m_floodDeterrence, m_redBlueDeterrence})
        connect(w, &YdLightWidget::openLight, this, &YdPreviewDevCtl::openLightorRed);

    // Connected after the page's own handler, which enables the buttons.
    connect(page->wall(), &YdVideoScreen::curVideoStatusChanged, this, &YdPreviewDevCtl::onSelectionChanged);
    connect(page->wall(), &YdVideoScreen::OpenDevVideoTalkSig, this, &YdPreviewDevCtl::openDevTalkForDev);
    connect(previewTalkWidget::instance(), &previewTalkWidget::closetalkSig, this, &YdPreviewDevCtl::closeCHTalk);
    // The talk bar over the wall follows the window that now shows the wall.
    connect(page->wall(), &YdVideoScreen::fullScreenChanged, this, [this](bool) {
        previewTalkWidget *bar = previewTalkWidget::instance();
        if (bar->isBarVisible() && bar->barParent() == m_page->wall())
            bar->followWindow(m_page->wall()->window());
    });
    page->installEventFilter(this);
    // Device-login mode talks to the one device from the control bar's talk
    // button (the page shows it when the device can talk).
    if (YdPreviewEnv::instance()->deviceLoginMode()) {
        m_btnDevTalk = page->barButton(QStringLiteral("m_pBtnDevTalk"));
        if (m_btnDevTalk) {
            showDevTalkIcon(false);
            connect(m_btnDevTalk, &QToolButton::clicked, this, [this] { openDevTalkForDev(resolveDevice(nullptr)); });
        }
    }
    // The device commands without a device work on the device the operator
    // last picked in the page's tree (a device row, or a channel's device).
    if (auto *tree = qobject_cast<PreviewTree *>(page->deviceTreeWidget())) {
        connect(tree, &PreviewTree::clickGroup, this, [this](ydGroupData *group, int) {
            if (DeviceIteminfo *d = group ? YdPreviewEnv::instance()->deviceOfGroup(group->id()) : nullptr)
                m_treeDevice = d;
        });
        connect(tree, &PreviewTree::clickChannel, this, [this](ydChannelData *ch, int) {
            if (DeviceIteminfo *d = ch ? YdPreviewEnv::instance()->deviceOfChannel(ch) : nullptr)
                m_treeDevice = d;
        });
    }
}

YdPreviewDevCtl::~YdPreviewDevCtl()
{
    controllerOf().remove(m_page);
    // The page is being destroyed: only the talk sessions and the bar are
    // ended here, its widgets are not touched.
    previewTalkWidget *bar = previewTalkWidget::instance();
    for (auto it = m_talks.begin(); it != m_talks.end(); ++it) {
        auto *device = const_cast<DeviceIteminfo *>(it.key());
        if (device->connection())
            device->connection()->stopTalk(it.value());
        if (bar->device() == device)
            bar->hideBar();
    }
    m_talks.clear();
}

YdPreviewDevCtl *YdPreviewDevCtl::of(YdPreview *page) { return controllerOf().value(page); }

ydChannelData *YdPreviewDevCtl::currentChannel() const
{
    PreviewVideoFrame *s = m_page->wall()->selectedCell();
    return s ? s->channel() : nullptr;
}

DeviceIteminfo *YdPreviewDevCtl::currentDevice() const
{
    ydChannelData *ch = currentChannel();
    return ch ? YdPreviewEnv::instance()->deviceOfChannel(ch) : nullptr;
}

bool YdPreviewDevCtl::lightAllowed(ydChannelData *channel) const
{
    return channel && YdPreviewEnv::instance()->may(PreviewRight::PtzControl, channel);
}

bool YdPreviewDevCtl::lightControlsOffered() const
{
    ydChannelData *ch = currentChannel();
    DeviceIteminfo *d = currentDevice();
    return d && !devctl::sdkOnly(d) && lightAllowed(ch);
}

bool YdPreviewDevCtl::deviceCommandAllowed() const
{
    YdCurUserRight *r = YdPreviewEnv::instance()->rights();
    return r && r->canManageDevices();
}

void YdPreviewDevCtl::setChecked(QToolButton *button, bool on)
{
    if (button)
        button->setChecked(on);
}

// ---- following the selection ---------------------------------------------------

void YdPreviewDevCtl::onSelectionChanged(PreviewVideoFrame *frame)
{
    m_floodPopup->hide();
    m_alarmPopup->hide();
    m_floodShown = m_alarmShown = false;
    ydChannelData *ch = frame ? frame->channel() : nullptr;
    DeviceIteminfo *d = ch ? YdPreviewEnv::instance()->deviceOfChannel(ch) : nullptr;
    // The wall reports changes of the selected cell too (recording, stream,
    // size): for the same channel the Sets under way stay, or the reply of
    // the one out would be lost and the clicks waiting behind it dropped.
    if (d && ch == m_lightChannel && d == m_lightReplyDevice && lightControlsOffered())
        return;
    if (m_lightReplyDevice)
        disconnect(m_lightReplyDevice, &DeviceIteminfo::sendHttpObjSigPreviewPTZ, this, &YdPreviewDevCtl::recHttpResp);
    m_lightReplyDevice = nullptr;
    m_lightChannel = ch;
    m_pendingSets.clear();
    m_confirmedSwitches.clear();
    m_statusSuspect = m_statusReask = false;
    // The light record is the channel selected before: a click until this
    // channel's own status is read would send that channel's switches and
    // values here (a siren on among them, unasked). The buttons show
    // nothing until then, and the clicks send nothing.
    m_lightStatus = QJsonObject();
    m_floodHasValue = m_alarmHasValue = false;
    showButtonsFromRecord();
    if (!d)
        return;
    if (!lightControlsOffered()) {
        for (QToolButton *b : {m_btnLight, m_btnBuzzer, m_btnRBLight})
            if (b)
                b->setEnabled(false);
        return;
    }
    connect(d, &DeviceIteminfo::sendHttpObjSigPreviewPTZ, this, &YdPreviewDevCtl::recHttpResp, Qt::UniqueConnection);
    if (YdPreviewEnv::instance()->deviceLoginMode())
        connect(d, &DeviceIteminfo::updateFloodLightBtnStatus, this, &YdPreviewDevCtl::OnUpdateFloodLightBtnStaus,
                Qt::UniqueConnection);
    m_lightReplyDevice = d;
}

// ---- light state ---------------------------------------------------------------

void YdPreviewDevCtl::recHttpResp(int index, QJsonObject reply, int res)
{
    if (sender() && sender() != m_lightReplyDevice)
        return;
    if (index == devctl::kLightQueryIndex) {
        applyLightStatus(reply, res);
        return;
    }
    if (index != devctl::kLightSetIndex)
        return;
    // Not a reply to a Set of ours (the talk bar switches sirens off too).
    if (m_pendingSets.isEmpty() || !m_pendingSets.first().sent)
        return;
    const PendingSet pending = m_pendingSets.takeFirst();
    if (lightStatusAsked())
        m_statusSuspect = true;
    // The next Set goes out once this reply is in the cache and the buttons.
    struct SendNext {
        YdPreviewDevCtl *ctl;
        ~SendNext() { ctl->sendNextLightSet(); }
    } sendNext{this};
    const bool sentValue = pending.body.value(QLatin1String("data")).toObject().value(pending.switchKey).toBool();
    if (devctl::replySucceeded(reply, res)) {
        if (!pending.switchKey.isEmpty())
            m_confirmedSwitches[pending.switchKey] = sentValue;
        // The floodlight and siren Sets carry the whole cached reply: an
        // accepted red-blue Set goes into it, or the next of them would
        // switch the red-blue light back.
        if (pending.switchKey == QLatin1String("redBlueLight_switch") && !m_lightStatus.isEmpty()) {
            QJsonObject data = m_lightStatus.value(QLatin1String("data")).toObject();
            data.insert(pending.switchKey, sentValue);
            m_lightStatus.insert(QStringLiteral("data"), data);
        }
        return;
    }
    devctl::toast(2506, false);
    if (pending.switchKey.isEmpty())
        return;
    // A later Set of the same switch decides where it ends.
    for (const PendingSet &later : qAsConst(m_pendingSets))
        if (later.switchKey == pending.switchKey)
            return;
    // A refused Set puts its switch back where the device has it.
    const bool back = m_confirmedSwitches.value(pending.switchKey, pending.before);
    if (pending.switchKey == QLatin1String("redBlueLight_switch")) {
        setChecked(m_btnRBLight, back);
        m_redBlueDeterrence->setLightOn(back);
        return;
    }
    // Only the refused part goes back: the other buttons may show changes
    // (red-blue Sets) that the cached reply does not hold.
    QJsonObject data = m_lightStatus.value(QLatin1String("data")).toObject();
    data.insert(pending.switchKey, back);
    m_lightStatus.insert(QStringLiteral("data"), data);
    if (pending.switchKey == QLatin1String("floodlight_switch")) {
        setChecked(m_btnLight, back);
        m_floodPopup->setSoundOn(back);
        m_floodDeterrence->setLightOn(back);
    } else if (pending.switchKey == QLatin1String("audioAlarm_switch")) {
        setChecked(m_btnBuzzer, back);
        m_alarmPopup->setSoundOn(back);
    }
}

void YdPreviewDevCtl::applyLightStatus(const QJsonObject &reply, int res)
{
    // Whatever this reply brings (a failure, a late one of another channel),
    // once neither a status request nor a Set is out, a status dropped
    // before is asked again and the next one is trusted.
    struct AskAgain {
        YdPreviewDevCtl *ctl;
        ~AskAgain()
        {
            if (!ctl->m_pendingSets.isEmpty() || ctl->lightStatusAsked())
                return;
            ctl->m_statusSuspect = false;
            if (ctl->m_statusReask)
                ctl->sendNextLightSet();
        }
    } askAgain{this};
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    if (!devctl::replySucceeded(reply, res) || data.isEmpty())
        return;
    // A late reply about the channel selected before is not this channel's.
    const QString replyChannel = data.value(QLatin1String("channel")).toString();
    if (!replyChannel.isEmpty() && !m_page->lightChannelName().isEmpty() &&
        replyChannel != m_page->lightChannelName())
        return;
    // Taken by the device before or after a Set that was out meanwhile:
    // the switches it reports may be those from before that Set. Applied,
    // it would show them and hand them to the next Set, which would switch
    // an accepted light back on the device.
    if (!m_pendingSets.isEmpty())
        m_statusSuspect = true;
    if (m_statusSuspect) {
        m_statusReask = true;
        return;
    }
    m_lightStatus = reply;
    auto present = [&](const char *key) {
        return data.contains(QLatin1String(key)) && !data.value(QLatin1String(key)).isNull();
    };
    for (const char *key : {"floodlight_switch", "audioAlarm_switch", "redBlueLight_switch"})
        m_confirmedSwitches[QLatin1String(key)] = data.value(QLatin1String(key)).toBool();
    m_floodHasValue = present("floodlight_value");
    m_alarmHasValue = present("audioAlarm_value");
    showButtonsFromRecord();
}

void YdPreviewDevCtl::showButtonsFromRecord()
{
    const QJsonObject data = m_lightStatus.value(QLatin1String("data")).toObject();
    auto range = [&](const char *key) { return data.value(QLatin1String(key)).toObject(); };
    const bool flood = data.value(QLatin1String("floodlight_switch")).toBool();
    const bool siren = data.value(QLatin1String("audioAlarm_switch")).toBool();
    const bool redBlue = data.value(QLatin1String("redBlueLight_switch")).toBool();
    m_floodPopup->setVolumeState(flood, data.value(QLatin1String("floodlight_value")).toInt(),
                                 range("floodlight_value_range").value(QLatin1String("min")).toInt(),
                                 range("floodlight_value_range").value(QLatin1String("max")).toInt());
    m_alarmPopup->setVolumeState(siren, data.value(QLatin1String("audioAlarm_value")).toInt(),
                                 range("audioAlarm_value_range").value(QLatin1String("min")).toInt(),
                                 range("audioAlarm_value_range").value(QLatin1String("max")).toInt());
    setChecked(m_btnLight, flood);
    m_floodDeterrence->setLightOn(flood);
    m_redBlueDeterrence->setLightOn(redBlue);
    setChecked(m_btnRBLight, redBlue);
    setChecked(m_btnBuzzer, siren);
}

void YdPreviewDevCtl::postLightSet(const QJsonObject &body, const QString &switchKey, bool before)
{
    // One Set at a time: replies of parallel requests may come back in any
    // order, and each reply must find the switch its own Set changed.
    m_pendingSets.append({body, switchKey, before, false});
    if (m_pendingSets.size() == 1)
        sendNextLightSet();
}

void YdPreviewDevCtl::sendNextLightSet()
{
    while (!m_pendingSets.isEmpty()) {
        PendingSet &next = m_pendingSets.first();
        // The body carries every switch. It was built at the click; the
        // switches other than its own go out as they stand now, or a Set
        // accepted or refused meanwhile would be undone on the device.
        const QJsonObject now = m_lightStatus.value(QLatin1String("data")).toObject();
        QJsonObject data = next.body.value(QLatin1String("data")).toObject();
        for (const char *key : {"floodlight_switch", "audioAlarm_switch", "redBlueLight_switch"}) {
            const QString k = QLatin1String(key);
            if (k != next.switchKey && data.contains(k) && now.contains(k))
                data.insert(k, now.value(k));
        }
        next.body.insert(QStringLiteral("data"), data);
        if (m_page->postLightSet(next.body, devctl::kLightSetIndex)) {
            m_pendingSets.first().sent = true;
            if (lightStatusAsked())
                m_statusSuspect = true;
            return;
        }
        m_pendingSets.removeFirst(); // nothing to send it with
    }
    // No Set is out: a status asked now shows the device as it is.
    if (m_statusReask && !lightStatusAsked()) {
        m_statusReask = m_statusSuspect = false;
        m_page->refreshLightState();
    }
}

bool YdPreviewDevCtl::lightStatusAsked() const
{
    httpObj *http = m_lightReplyDevice ? m_lightReplyDevice->httpClient() : nullptr;
    return http && http->hasPendingRequest(devctl::kLightQueryIndex);
}

void YdPreviewDevCtl::postCacheForm(const QString &key, const QJsonValue &value, const QString &operation)
{
    QJsonObject data = m_lightStatus.value(QLatin1String("data")).toObject();
    const bool before = data.value(key).toBool();
    data.insert(key, value);
    data.insert(QStringLiteral("operation_type"), operation);
    // A Set names the channel now selected: the cached reply may still be
    // that of the channel selected before, or name none.
    if (!m_page->lightChannelName().isEmpty())
        data.insert(QStringLiteral("channel"), m_page->lightChannelName());
    m_lightStatus.insert(QStringLiteral("data"), data);
    postLightSet(m_lightStatus, value.isBool() ? key : QString(), before);
}

void YdPreviewDevCtl::postFreshForm(bool redBlueOn)
{
    QJsonObject data = m_lightStatus.value(QLatin1String("data")).toObject();
    data.insert(QStringLiteral("redBlueLight_switch"), redBlueOn);
    data.insert(QStringLiteral("operation_type"), QStringLiteral("RedBlueLight"));
    if (!m_page->lightChannelName().isEmpty())
        data.insert(QStringLiteral("channel"), m_page->lightChannelName());
    postLightSet(QJsonObject{{"data", data}}, QStringLiteral("redBlueLight_switch"), !redBlueOn);
}

void YdPreviewDevCtl::placeAbove(QWidget *popup, QToolButton *button)
{
    QWidget *bar = button->parentWidget();
    const QPoint topLeft = bar ? bar->mapToGlobal(button->pos()) : button->mapToGlobal(QPoint(0, 0));
    QPoint p = topLeft - QPoint(0, popup->height());
    if (popup->parentWidget() && !popup->isWindow())
        p = popup->parentWidget()->mapFromGlobal(p);
    popup->move(p);
}

bool YdPreviewDevCtl::confirmSiren()
{
    auto *box = new Widget_ConfirmBox(languageText(490));
    Dialog_Base dialog(box, languageText(309), m_page);
    dialog.activateWindow();
    return devctl::runDialog(&dialog) == 0;
}

void YdPreviewDevCtl::OnLightOrBuzzerBtnClick()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    ydChannelData *ch = currentChannel();
    DeviceIteminfo *d = currentDevice();
    if (!ch || !d || !button)
        return;
    const bool nowChecked = button->isChecked();
    if (!lightAllowed(ch) || devctl::sdkOnly(d)) {
        button->setChecked(!nowChecked);
        return;
    }
    const QJsonObject data = m_lightStatus.value(QLatin1String("data")).toObject();
    if (button == m_btnLight) {
        if (devctl::deterrenceLightPopups()) {
            m_floodHasValue = false;
            placeAbove(m_floodDeterrence, m_btnLight);
            m_floodDeterrence->attachChannel(d, ydpreview::channelNumber(ch));
            m_btnLight->setChecked(m_floodDeterrence->isLightOn());
            m_floodDeterrence->show();
            return;
        }
        if (m_floodHasValue) {
            m_btnLight->setChecked(data.value(QLatin1String("floodlight_switch")).toBool());
            if (!m_floodShown) {
                placeAbove(m_floodPopup, m_btnLight);
                m_floodPopup->show();
                m_floodShown = true;
                m_alarmPopup->hide();
                m_alarmShown = false;
                if (m_page->volumePopup())
                    m_page->volumePopup()->hide();
            } else {
                m_floodPopup->hide();
                m_floodShown = false;
            }
            return;
        }
        if (!m_lightStatus.isEmpty()) {
            const bool on = !data.value(QLatin1String("floodlight_switch")).toBool();
            m_btnLight->setChecked(on);
            postCacheForm(QStringLiteral("floodlight_switch"), on, QStringLiteral("Floodlight"));
            return;
        }
        m_btnLight->setChecked(false);
        return;
    }
    // The siren.
    if (m_alarmHasValue) {
        m_btnBuzzer->setChecked(data.value(QLatin1String("audioAlarm_switch")).toBool());
        if (!m_alarmShown) {
            placeAbove(m_alarmPopup, m_btnBuzzer);
            m_alarmPopup->show();
            m_alarmShown = true;
            m_floodPopup->hide();
            m_floodShown = false;
            if (m_page->volumePopup())
                m_page->volumePopup()->hide();
        } else {
            m_alarmPopup->hide();
            m_alarmShown = false;
        }
        return;
    }
    if (m_lightStatus.isEmpty()) {
        m_btnBuzzer->setChecked(false);
        return;
    }
    if (m_btnBuzzer->isChecked() && !confirmSiren()) {
        m_btnBuzzer->setChecked(false);
        return;
    }
    const bool on = !data.value(QLatin1String("audioAlarm_switch")).toBool();
    m_btnBuzzer->setChecked(on);
    postCacheForm(QStringLiteral("audioAlarm_switch"), on, QStringLiteral("AudioAlarm"));
}

void YdPreviewDevCtl::onBtnRBLightClicked()
{
    ydChannelData *ch = currentChannel();
    DeviceIteminfo *d = currentDevice();
    if (!ch || !d)
        return;
    const bool nowChecked = m_btnRBLight->isChecked();
    if (!lightAllowed(ch) || devctl::sdkOnly(d)) {
        m_btnRBLight->setChecked(!nowChecked);
        return;
    }
    if (!devctl::deterrenceLightPopups()) {
        postFreshForm(nowChecked);
        return;
    }
    placeAbove(m_redBlueDeterrence, m_btnRBLight);
    m_redBlueDeterrence->attachChannel(d, ydpreview::channelNumber(ch));
    m_btnRBLight->setChecked(m_redBlueDeterrence->isLightOn());
    m_redBlueDeterrence->show();
}

void YdPreviewDevCtl::setLightResp(bool on)
{
    if (!lightAllowed(currentChannel()) || m_lightStatus.isEmpty())
        return;
    postCacheForm(QStringLiteral("floodlight_switch"), on, QStringLiteral("Floodlight"));
    setChecked(m_btnLight, on);
}

void YdPreviewDevCtl::setLightValueResp(int value)
{
    if (!lightAllowed(currentChannel()) || m_lightStatus.isEmpty())
        return;
    postCacheForm(QStringLiteral("floodlight_value"), value, QStringLiteral("Floodlight"));
}

void YdPreviewDevCtl::setAudioAlarmResp(bool on)
{
    ydChannelData *ch = currentChannel();
    if (!lightAllowed(ch))
        return;
    if (on) {
        PreviewVideoFrame *s = m_page->wall()->selectedCell();
        const bool talking = s && s->video() && s->video()->talkOn();
        if (talking || !confirmSiren()) {
            m_alarmPopup->setWidgetType(YdVolumeWidget::Buzzer);
            return;
        }
    }
    if (m_lightStatus.isEmpty())
        return;
    postCacheForm(QStringLiteral("audioAlarm_switch"), on, QStringLiteral("AudioAlarm"));
    setChecked(m_btnBuzzer, on);
}

void YdPreviewDevCtl::setAudioAlarmValueResp(int value)
{
    if (!lightAllowed(currentChannel()) || m_lightStatus.isEmpty())
        return;
    postCacheForm(QStringLiteral("audioAlarm_value"), value, QStringLiteral("AudioAlarm"));
}

void YdPreviewDevCtl::openLightorRed(bool open, int type)
{
    if (!lightAllowed(currentChannel()) || devctl::sdkOnly(currentDevice()))
        return;
    if (type == 0) {
        setChecked(m_btnLight, open);
        if (m_lightStatus.isEmpty())
            m_lightStatus.insert(QStringLiteral("data"), QJsonObject());
        postCacheForm(QStringLiteral("floodlight_switch"), open, QStringLiteral("Floodlight"));
    } else if (type == 1) {
        setChecked(m_btnRBLight, open);
        postFreshForm(open);
    }
}

void YdPreviewDevCtl::OnUpdateFloodLightBtnStaus(QJsonObject report)
{
    ydChannelData *ch = currentChannel();
    if (!ch || uint(ydpreview::channelNumber(ch)) != uint(report.value(QLatin1String("chn")).toInt(-1)))
        return;
    auto apply = [&](const char *key, QToolButton *b) {
        const QJsonValue v = report.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            setChecked(b, v.toInt() == 1);
    };
    apply("FloodLightMode", m_btnLight);
    apply("AudioAlarmSwitch", m_btnBuzzer);
    apply("RedBlueLightSwitch", m_btnRBLight);
}

// ---- mobile-device (USB) switch --------------------------------------------------

PreviewTree *YdPreviewDevCtl::menuTreeOf(DeviceIteminfo *device) const
{
    auto *tree = qobject_cast<PreviewTree *>(m_page->deviceTreeWidget());
    return tree && device && tree->menuDevice() == device ? tree : nullptr;
}

void YdPreviewDevCtl::devUSBControl(DeviceIteminfo *device)
{
    if (!device)
        return;
    if (!deviceCommandAllowed()) {
        devctl::toast(kNoRightText, false);
        return;
    }
    connect(device, &DeviceIteminfo::SetUsbJsonData, this, &YdPreviewDevCtl::setUsbJsonRes, Qt::UniqueConnection);
    if (!m_usbWatched.contains(device)) {
        m_usbWatched.insert(device);
        // The HTTP road's reply reports the outcome as well; the state the
        // device last reported decides which way the switch goes.
        connect(device, &DeviceIteminfo::SendSetMobiledevInfo, this,
                [this](QJsonObject reply) { setUsbJsonRes(devctl::replySucceeded(reply, 0)); });
        connect(device, &DeviceIteminfo::SendGetMobiledevInfo, this, [this, device](QJsonObject reply) {
            const QJsonObject d = reply.value(QLatin1String("data")).toObject();
            if (d.contains(QLatin1String("MobileDevEnable")))
                m_mobileState[device] = d.value(QLatin1String("MobileDevEnable")).toString() == QLatin1String("1");
        });
        connect(device, &DeviceIteminfo::ParseUsbJsonData, this, [this, device](bool on) { m_mobileState[device] = on; });
        connect(device, &QObject::destroyed, this, [this, device] {
            m_usbWatched.remove(device);
            m_mobileState.remove(device);
        });
    }
    m_usbDevice = device;
    auto *gate = new CheckCurrentPassword(nullptr, device->m_password);
    Dialog_Base dialog(gate, languageText(837), m_page);
    dialog.activateWindow();
    dialog.raise();
    if (devctl::runDialog(&dialog) != 1)
        return;
    // The gate lets any text through when no password is stored: an empty
    // one opens nothing.
    if (gate->lineEdit()->text().isEmpty()) {
        devctl::toast(1154, false);
        return;
    }
    // The request inverts the state the tree's menu read for this device;
    // the controls may not have heard that read (their handlers are made on
    // the first switch), so the tree's value comes first.
    bool enabled = m_mobileState.value(device);
    if (PreviewTree *tree = menuTreeOf(device); tree && tree->mobileDevState >= 0)
        enabled = tree->mobileDevState != 0;
    m_usbText = enabled ? QStringLiteral("0") : QStringLiteral("1");
    const QJsonObject message{{"msgType", "setMobileDevInfo"}, {"data", QJsonObject{{"MobileDevEnable", m_usbText}}}};
    if (devctl::sdkOnly(device)) {
        ydDev *conn = device->connection();
        if (!conn)
            return;
        static quintptr nextToken = 0;
        const quintptr token = ++nextToken;
        const QByteArray request = QJsonDocument(message).toJson(QJsonDocument::Indented);
        async_param_record record{};
        record.json = request.constData();
        record.json_length = request.size();
        record.callback = &usbSetReply;
        record.user = reinterpret_cast<void *>(token);
        usbSetsWaiting().insert(token, device);
        if (conn->startSetParamJson(record) == 0)
            usbSetsWaiting().remove(token);
        return;
    }
    if (httpObj *http = device->httpClient())
        http->postJson(QStringLiteral("/API/Maintenance/MobileDevInfo/Set"), message, devctl::kMobileDevSetIndex,
                       devctl::kHttpTimeoutSeconds, -1);
}

void YdPreviewDevCtl::setUsbJsonRes(bool ok)
{
    const bool on = m_usbText == QLatin1String("1");
    if (ok) {
        if (m_usbDevice) {
            m_mobileState[m_usbDevice.data()] = on;
            if (PreviewTree *tree = menuTreeOf(m_usbDevice.data()))
                tree->mobileDevState = on ? 1 : 0;
        }
        devctl::toast(on ? 1149 : 1150, true);
    } else {
        devctl::toast(m_usbText == QLatin1String("0") ? 1151 : 1152, false);
    }
}

// ---- device resolution and the two device pop-ups ---------------------------------

DeviceIteminfo *YdPreviewDevCtl::resolveDevice(DeviceIteminfo *device) const
{
    if (device)
        return device;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (env->deviceLoginMode())
        return env->devices().isEmpty() ? nullptr : env->devices().first();
    return m_treeDevice;
}

void YdPreviewDevCtl::onBtnManualAlarmClicked(DeviceIteminfo *device)
{
    device = resolveDevice(device);
    if (!device)
        return;
    if (!deviceCommandAllowed()) {
        devctl::toast(kNoRightText, false);
        return;
    }
    if (!device->isOnline()) {
        devctl::toast(1720, false);
        return;
    }
    if (devctl::sdkOnly(device)) {
        devctl::toast(2514, false);
        return;
    }
    if (!device->m_supportManualAlarm) {
        devctl::toast(1874, false);
        return;
    }
    disconnect(device, &DeviceIteminfo::GetHttpObjSigPreviewManualAlarm, this,
               &YdPreviewDevCtl::analysePreviewManualinfo);
    connect(device, &DeviceIteminfo::GetHttpObjSigPreviewManualAlarm, this, &YdPreviewDevCtl::analysePreviewManualinfo,
            Qt::UniqueConnection);
    if (httpObj *http = device->httpClient())
        http->postJson(QStringLiteral("/API/PreviewChannel/ManualAlarm/Get"), QJsonObject{{"version", "1.0"}},
                       devctl::kManualAlarmGetIndex, devctl::kHttpTimeoutSeconds, -1);
}

void YdPreviewDevCtl::analysePreviewManualinfo(int, QJsonObject reply, int res)
{
    auto *device = qobject_cast<DeviceIteminfo *>(sender());
    if (!device)
        return;
    // One request, one reply.
    disconnect(device, &DeviceIteminfo::GetHttpObjSigPreviewManualAlarm, this,
               &YdPreviewDevCtl::analysePreviewManualinfo);
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (!devctl::replySucceeded(reply, res) || !data.isObject() || data.toObject().isEmpty()) {
        devctl::toast(1872, false);
        return;
    }
    auto *content = new ydmanualAlarmWidget(nullptr);
    content->setDevice(device, reply);
    Dialog_Base dialog(content, languageText(1870), m_page);
    dialog.activateWindow();
    dialog.raise();
    devctl::runDialog(&dialog);
}

void YdPreviewDevCtl::onBtnDevInfoClicked(DeviceIteminfo *device)
{
    device = resolveDevice(device);
    if (!device) {
        devctl::toast(474, false);
        return;
    }
    if (devctl::sdkOnly(device)) {
        devctl::toast(2031, false);
        return;
    }
    if (m_devInfoPopup) {
        m_devInfoWidget->setDevice(device);
    } else {
        m_devInfoWidget = new ydDevBaseInfoWidget(device, nullptr);
        m_devInfoPopup = new ydpopupdialog(m_devInfoWidget, m_page);
        m_devInfoPopup->setFixedSize(m_page->size());
        connect(m_devInfoPopup, &ydpopupdialog::hideSig, this, [this] { setCellsShown(true); });
    }
    m_devInfoPopup->showPanel();
    // Live video is drawn into native windows that would cover the panel.
    setCellsShown(false);
}

void YdPreviewDevCtl::setCellsShown(bool shown)
{
    if (!shown) {
        m_hiddenCells.clear();
        for (PreviewVideoFrame *c : m_page->wall()->cells())
            if (c->isVisible()) {
                m_hiddenCells << c;
                c->hide();
            }
        return;
    }
    for (const QPointer<PreviewVideoFrame> &c : m_hiddenCells)
        if (c)
            c->show();
    m_hiddenCells.clear();
}

bool YdPreviewDevCtl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        auto *b = qobject_cast<QToolButton *>(watched);
        if (b && (b == m_btnLight || b == m_btnBuzzer || b == m_btnRBLight) && b->isEnabled() &&
            !lightControlsOffered())
            b->setEnabled(false);
    }
    if (watched == m_page && event->type() == QEvent::Resize && m_devInfoPopup)
        m_devInfoPopup->setFixedSize(m_page->size());
    // A page moved to another window ends the device talk shown over its wall.
    if (watched == m_page && event->type() == QEvent::ParentChange &&
        previewTalkWidget::instance()->barParent() == m_page->wall())
        closeCHTalk();
    // Leaving the page's tab closes the panel.
    if (watched == m_page && event->type() == QEvent::Hide && m_devInfoPopup && m_devInfoPopup->isVisible())
        m_devInfoPopup->hidePanel();
    return QObject::eventFilter(watched, event);
}

// ---- device talk -----------------------------------------------------------------

void YdPreviewDevCtl::showDevTalkIcon(bool on)
{
    if (!m_btnDevTalk)
        return;
    const QString name = on ? QStringLiteral("preview/DevTalkOn") : QStringLiteral("preview/DevTalkOff");
    m_btnDevTalk->setIcon(QIcon(imagePath(name)));
    m_btnDevTalk->setProperty("iconName", name);
}

void YdPreviewDevCtl::openDevTalkForDev(DeviceIteminfo *device)
{
    if (!device)
        return;
    if (m_talks.contains(device)) {
        endDeviceTalk(device);
        return;
    }
    if (!deviceCommandAllowed()) {
        devctl::toast(kNoRightText, false);
        return;
    }
    YdPreviewCellTools *tools = YdPreviewCellTools::instance();
    // One talk at a time in the whole program.
    if (tools->deviceTalkOpen() || tools->openChannelTalkCount() > 0) {
        devctl::toast(2774, false);
        return;
    }
    const bool halfDuplex = devctl::halfDuplexIpcTalk() && device->isIpc();
    QJsonObject request{{"enable aec", true}, {"sample rate", 8000},
                        {"talk mode", halfDuplex ? QStringLiteral("half duplex") : deviceTalkModeText(device)}};
    if (device->isIpc())
        request.insert(QStringLiteral("channel"), 0);
    ydTaskParam param;
    param.receiver = this;
    param.user = device;
    param.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    ydDev *conn = device->connection();
    void *handle = conn ? (halfDuplex ? conn->startChannelTalk(param) : conn->startTalk(param)) : nullptr;
    if (!handle) {
        devctl::toast(166, false);
        return;
    }
    m_talks.insert(device, handle);
    m_talkDevice = device;
    YdVolumeWidget *sound = m_page->volumePopup();
    if (sound && sound->isOn()) {
        sound->openOrCloseSound();
        m_soundWasOn = true;
    }
    previewTalkWidget *bar = previewTalkWidget::instance();
    bar->setDevice(device);
    bar->showOver(m_page->wall());
    showDevTalkIcon(true);
    m_page->wall()->updateCellControls();
    resumeSpeakerPlays();
}

void YdPreviewDevCtl::endDeviceTalk(DeviceIteminfo *device)
{
    void *handle = m_talks.take(device);
    if (handle && device->connection())
        device->connection()->stopTalk(handle);
    if (m_soundWasOn && m_page->volumePopup()) {
        m_page->volumePopup()->openOrCloseSound();
        m_soundWasOn = false;
    }
    showDevTalkIcon(false);
    previewTalkWidget *bar = previewTalkWidget::instance();
    if (bar->device() == device)
        bar->hideBar();
    m_page->wall()->updateCellControls();
    resumeSpeakerPlays();
}

void YdPreviewDevCtl::closeCHTalk()
{
    DeviceIteminfo *device = previewTalkWidget::instance()->device();
    if (!device || !m_talks.contains(device))
        return;
    // As the same command ends it: the sound pop-up switched off for the
    // talk comes back on, and with it the page's sound and the selected
    // cell's, so that the pop-up, the button and the cell agree.
    endDeviceTalk(device);
}

void YdPreviewDevCtl::resumeSpeakerPlays()
{
    if (YdIpSpeakerService *speakers = YdIpSpeakerService::instance())
        speakers->resumeWaitingPlays();
}

void YdPreviewDevCtl::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    if (kind != DevEventType::TalkDevice && kind != DevEventType::TalkChannel)
        return;
    auto *e = static_cast<QDevDataEvent *>(event);
    auto *device = static_cast<DeviceIteminfo *>(e->user);
    if (!m_talks.contains(device))
        return; // a talk already ended
    const QString status =
        yd::json::parse(e->payload()).object().value(QLatin1String("status")).toString();
    if (status == QLatin1String("talk busy")) {
        endDeviceTalk(device);
        devctl::toast(2774, false);
    } else if (status == QLatin1String("talk close")) {
        endDeviceTalk(device);
        devctl::toast(166, false);
    }
}

// ---- the installed tools ---------------------------------------------------------

QList<YdPreviewDevCtl *> YdDevCtlTools::controllers() const
{
    QList<YdPreviewDevCtl *> out;
    for (const QPointer<YdPreviewDevCtl> &c : m_controllers)
        if (c)
            out << c.data();
    return out;
}

bool YdDevCtlTools::deviceTalkOpen()
{
    for (YdPreviewDevCtl *c : controllers())
        if (c->deviceTalkOpen())
            return true;
    return false;
}

bool YdDevCtlTools::deviceTalkOn(const DeviceIteminfo *device)
{
    for (YdPreviewDevCtl *c : controllers())
        if (c->talkSession(device))
            return true;
    return false;
}

void YdDevCtlTools::attachPage(YdPreview *page)
{
    m_controllers.removeAll(nullptr);
    m_controllers << new YdPreviewDevCtl(page);
}

void YdDevCtlTools::deviceCommand(DeviceIteminfo *device, quint64 groupId, int code)
{
    // The command runs on the live page the operator sees.
    YdPreviewDevCtl *target = nullptr;
    for (YdPreviewDevCtl *c : controllers()) {
        if (!target || static_cast<QWidget *>(c->parent())->isVisible())
            target = c;
        if (static_cast<QWidget *>(c->parent())->isVisible())
            break;
    }
    if (!target)
        return;
    switch (code) {
    case 2:
        target->openDevTalkForDev(device);
        break;
    case 3:
        target->devUSBControl(device);
        break;
    case 5:
        openRemotePlayback(groupId);
        break;
    case 7:
        target->onBtnManualAlarmClicked(device);
        break;
    case 10:
        // The window the device list's configuration button opens.
        YdTreeEnv::instance()->openRemoteConfig(device);
        break;
    case 11:
        target->onBtnDevInfoClicked(device);
        break;
    default:
        break;
    }
}

// ---- IP-speaker intercom and broadcast of a cell -----------------------------------

bool YdDevCtlTools::speakerOnline(const ydChannelData *channel)
{
    YdIpSpeakerService *s = YdIpSpeakerService::instance();
    DeviceIteminfo *speaker = s && channel ? s->speakerForChannel(channel) : nullptr;
    return speaker && speaker->isOnline();
}

void YdDevCtlTools::showSpeakerBar(PreviewVideo *video)
{
    previewTalkWidget *bar = previewTalkWidget::instance();
    bar->setChannel(video->channel());
    QWidget *w = video;
    while (w && !qobject_cast<YdVideoScreen *>(w))
        w = w->parentWidget();
    bar->showOver(w ? w : video->window());
    // The bar's stop button ends the cell's talk, whichever kind it is.
    QObject::connect(bar, &previewTalkWidget::closetalkSig, video,
                     static_cast<void (PreviewVideo::*)()>(&PreviewVideo::closeCHTalk), Qt::UniqueConnection);
}

int YdDevCtlTools::openChannelTalkCount() { return m_speakerTalks.size() + PreviewVideo::channelTalkCount(); }

void YdDevCtlTools::showTalkBar(PreviewVideo *video)
{
    if (video && video->channel())
        showSpeakerBar(video);
}

void YdDevCtlTools::hideTalkBar(PreviewVideo *video)
{
    previewTalkWidget *bar = previewTalkWidget::instance();
    if (video && bar->isBarVisible() && bar->channel() && bar->channel() == video->channel())
        bar->hideBar();
}

void YdDevCtlTools::toggleSpeakerIntercom(PreviewVideo *video)
{
    if (!video || !video->channel())
        return;
    if (m_speakerTalks.contains(video)) {
        closeSpeakerTalk(video);
        return;
    }
    YdIpSpeakerService *s = YdIpSpeakerService::instance();
    DeviceIteminfo *speaker = s ? s->speakerForChannel(video->channel()) : nullptr;
    if (!speaker || !speakerOnline(video->channel()))
        return;
    if (!YdPreviewEnv::instance()->may(PreviewRight::LiveView, video->channel())) {
        devctl::toast(kNoRightText, false);
        return;
    }
    QString error;
    if (!s->startIntercom(speaker, video->channel(), &error, video)) {
        YdPreviewEnv::instance()->showMessage(error.isEmpty() ? languageText(166) : error, false);
        return;
    }
    m_speakerTalks.insert(video, speaker);
    showSpeakerBar(video);
    video->speakerUseChanged();
}

void YdDevCtlTools::startSpeakerBroadcast(PreviewVideo *video)
{
    if (!video || !video->channel())
        return;
    YdIpSpeakerService *s = YdIpSpeakerService::instance();
    DeviceIteminfo *speaker = s ? s->speakerForChannel(video->channel()) : nullptr;
    if (!speaker)
        return;
    if (!YdPreviewEnv::instance()->may(PreviewRight::LiveView, video->channel())) {
        devctl::toast(kNoRightText, false);
        return;
    }
    auto *editor = new YdVideoscreenVoiceEditWidget(nullptr);
    editor->setVoiceTask(lastVoiceTask());
    Dialog_Base dialog(editor, languageText(2805), nullptr);
    // The editor is modal but the page goes on: the cell may close or show
    // another channel (a tour step) before the operator confirms.
    QPointer<PreviewVideo> cell(video);
    ydChannelData *const channel = video->channel();
    if (devctl::runDialog(&dialog) != 0)
        return;
    const VoiceTask task = editor->voiceTask();
    if (!cell || cell->channel() != channel || s != YdIpSpeakerService::instance() ||
        s->speakerForChannel(channel) != speaker)
        return;
    resumeSpeakerBroadcast(video, task);
}

bool YdDevCtlTools::resumeSpeakerBroadcast(PreviewVideo *video, const VoiceTask &task)
{
    YdIpSpeakerService *s = YdIpSpeakerService::instance();
    DeviceIteminfo *speaker = s && video && video->channel() ? s->speakerForChannel(video->channel()) : nullptr;
    if (!speaker || m_speakerTalks.contains(video))
        return false;
    const QString file = task.isFile ? task.content : s->fileForText(task.content);
    const int remaining = task.playCount < 0 ? -1 : task.playCount - task.playedCount;
    if (file.isEmpty()) {
        // No speech could be made of the text: that, not a failed talk, is
        // what the operator is told.
        YdPreviewEnv::instance()->showMessage(languageText(2815), false);
        return false;
    }
    QString error;
    if (remaining == 0 || !s->startBroadcast(speaker, video->channel(), &error, file, remaining, video)) {
        YdPreviewEnv::instance()->showMessage(error.isEmpty() ? languageText(166) : error, false);
        return false;
    }
    m_speakerTalks.insert(video, speaker);
    showSpeakerBar(video);
    previewTalkWidget::instance()->setBroadcastProgress(task.playedCount, task.playCount);
    video->speakerUseChanged();
    return true;
}

void YdDevCtlTools::closeSpeakerTalk(PreviewVideo *video)
{
    DeviceIteminfo *speaker = m_speakerTalks.take(video);
    if (!speaker)
        return;
    if (YdIpSpeakerService *s = YdIpSpeakerService::instance())
        s->stopBroadcast(speaker);
    previewTalkWidget *bar = previewTalkWidget::instance();
    // The bar's stop belongs to the talk it shows: a cell whose play ended
    // must not end a later talk (a device talk, or its own replayed play
    // started by that talk's end) with the same press.
    if (video)
        QObject::disconnect(bar, &previewTalkWidget::closetalkSig, video,
                            static_cast<void (PreviewVideo::*)()>(&PreviewVideo::closeCHTalk));
    if (video && bar->channel() == video->channel())
        bar->hideBar();
    // The cell's bar follows, and a play held by this talk may go on now.
    if (video)
        video->speakerUseChanged();
}
