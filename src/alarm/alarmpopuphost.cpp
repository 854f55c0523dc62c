/*
 * Creates the alarm pop-up, its dialog frame and the full-screen picture on first need, and passes
 * alarms and AI hits on to them. The alarm list reaches it through the hooks that install fills.
 * Each show method first runs makeWindow or makeFullScreen and then checks the pointers, because
 * after closePopupWindows nothing is created any more.
 */
#include "alarmpopuphost.h"

#include "alarm_tablemodel.h"
#include "dialog_base.h"
#include "language_text.h"
#include "ydalarmvideofullscreen.h"

namespace {
// Pictures in device JSON are bounded before they are decoded.
constexpr int kMaxHitPictureBase64 = 16 * 1024 * 1024;

// The limit counts base64 characters, so 16 MiB of text allows about 12 MiB of picture. A missing,
// non-string or oversized value gives an empty array, and the hit is still shown without that
// picture.
QByteArray hitPicture(const QJsonObject &o, const char *key)
{
    const QString text = o.value(QLatin1String(key)).toString();
    if (text.isEmpty() || text.size() > kMaxHitPictureBase64)
        return {};
    return QByteArray::fromBase64(text.toLatin1());
}
} // namespace

AlarmPopupHost::AlarmPopupHost(const AlarmPopupOptions &options, QObject *parent)
    : QObject(parent), m_options(options)
{
}

// Builds the window and its frame at most once, and leaves them hidden until an alarm shows them.
// It is const so that the const getters can build on demand, hence the cast for the signal
// receiver.
void AlarmPopupHost::makeWindow() const
{
    if (m_windowMade || m_closed)
        return;
    m_windowMade = true;
    auto *self = const_cast<AlarmPopupHost *>(this);
    m_window = new AlarmVideoNewScreen(m_options);
    m_dialog = new Dialog_Base(m_window, languageText(658));
    m_dialog->detachToToolWindow();
    // Closing the frame stops the previews, and the window's report that all have stopped hides
    // the frame in turn.
    connect(m_dialog, &Dialog_Base::sendCloseReq, m_window, &AlarmVideoNewScreen::stopPreview);
    connect(m_window, &AlarmVideoNewScreen::allPreviewStop, self, [self] {
        if (self->m_dialog && self->m_dialog->isVisible())
            self->hideDialog();
    });
    connect(m_window, &AlarmVideoNewScreen::sendDialogHide, self, &AlarmPopupHost::hideDialog);
    m_dialog->move(200, 100);
    m_dialog->hide();
}

void AlarmPopupHost::makeFullScreen() const
{
    if (m_fullScreenMade || m_closed)
        return;
    m_fullScreenMade = true;
    m_fullScreen = new YdAlarmVideoFullScreen;
}

AlarmVideoNewScreen *AlarmPopupHost::window() const
{
    makeWindow();
    return m_window;
}

Dialog_Base *AlarmPopupHost::dialog() const
{
    makeWindow();
    return m_dialog;
}

YdAlarmVideoFullScreen *AlarmPopupHost::fullScreen() const
{
    makeFullScreen();
    return m_fullScreen;
}

AlarmPopupHost::~AlarmPopupHost() { closePopupWindows(); }

// The lambdas capture this host, so the hooks must not be called after it is destroyed.
void AlarmPopupHost::install(AlarmListHooks &hooks)
{
    hooks.showPopup = [this](ydChannelData *c, alarm_modelitem *row, const QJsonObject &json) {
        showPopup(c, row, json);
    };
    hooks.showFullScreen = [this](ydChannelData *c) { showFullScreen(c); };
    hooks.removePopupChannel = [this](ydChannelData *c) { removeChannel(c); };
}

void AlarmPopupHost::hideDialog()
{
    if (m_dialog)
        m_dialog->hide();
}

void AlarmPopupHost::showPopup(ydChannelData *channel, const alarm_modelitem *row, const QJsonObject &json)
{
    if (!channel || !row)
        return;
    // An unset mayPopup allows every pop-up. A refusal comes before makeWindow, so it creates no
    // window and the alarm is not added to one.
    if (mayPopup && !mayPopup())
        return;
    makeWindow();
    if (!m_window || !m_dialog)
        return;
    m_window->addAlarmInfo(channel, row, json);
    // Only a frame that was hidden is raised and switched to the alarm's channel. While it is
    // open, further alarms are just added, without taking the focus again.
    if (!m_dialog->isVisible()) {
        m_dialog->show();
        m_dialog->activateWindow();
        m_dialog->raise();
        m_window->showChannel(channel);
    }
}

void AlarmPopupHost::showFullScreen(ydChannelData *channel)
{
    if (!channel)
        return;
    makeFullScreen();
    if (m_fullScreen)
        m_fullScreen->showAlarmVideo(channel);
}

// Unlike showPopup, this does not ask mayPopup, and it brings the frame to the front each time.
void AlarmPopupHost::showAiAlarmDetails(ydChannelData *channel, const QJsonObject &json)
{
    if (json.isEmpty())
        return;
    makeWindow();
    if (!m_window || !m_dialog)
        return;
    auto *e = new BlackListInfo;
    e->similarity = float(json.value(QLatin1String("Similarity")).toDouble());
    // Going through QVariant accepts a number sent as text: "35" gives 35, where QJsonValue::toInt
    // would give 0. A missing key gives 0.
    e->age = json.value(QLatin1String("Age")).toVariant().toInt();
    e->sex = json.value(QLatin1String("Sex")).toVariant().toInt();
    e->mouthMask = json.value(QLatin1String("MouthMask")).toVariant().toInt();
    e->glassesType = json.value(QLatin1String("GlassesType")).toVariant().toInt();
    e->blockListTimeOut = json.value(QLatin1String("BlockListTimeOut")).toVariant().toInt();
    e->isBlacklist = json.value(QLatin1String("isBlacklist")).toBool();
    e->pictureA = hitPicture(json, "image1");
    e->pictureB = hitPicture(json, "image2");
    e->channelName = json.value(QLatin1String("Chname")).toString();
    e->deviceName = json.value(QLatin1String("Devname")).toString();
    e->timeText = json.value(QLatin1String("Curtime")).toString();
    e->owner = json.value(QLatin1String("Owner")).toString();
    e->carType = json.value(QLatin1String("CarType")).toString();
    e->carBrand = json.value(QLatin1String("CarBrand")).toString();
    e->plateColor = json.value(QLatin1String("PlateColor")).toString();
    e->snapId = json.value(QLatin1String("SnapId")).toString();
    e->isFaceBlack = json.value(QLatin1String("isFaceBlack")).toBool();
    e->seen = false;
    m_window->addBlacklistInfo(channel, e, e->blockListTimeOut);
    m_dialog->show();
    m_dialog->activateWindow();
    m_dialog->raise();
}

void AlarmPopupHost::removeChannel(ydChannelData *channel)
{
    // Uses the members and not the getters, so removing a channel does not create windows just to
    // clear them.
    if (m_window)
        m_window->removeChannel(channel);
    if (m_fullScreen && channel && m_fullScreen->currentChannel() == channel)
        m_fullScreen->hideAlarmVideo();
}

void AlarmPopupHost::closePopupWindows()
{
    // Set first, so that a call arriving while the windows are being taken down cannot create new
    // ones.
    m_closed = true;
    if (m_fullScreen) {
        m_fullScreen->hideAlarmVideo();
        delete m_fullScreen;
    }
    if (m_window)
        m_window->stopPreview();
    // The frame owns the window inside it.
    delete m_dialog;
    if (m_window)
        delete m_window;
}
