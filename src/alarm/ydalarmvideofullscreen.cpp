/*
 * Keeps one preview and one single-shot timer and reuses them for every alarm shown. Showing
 * starts the preview and the countdown, then places the window. Timeout and Escape both end in
 * hideAlarmVideo.
 */
#include "ydalarmvideofullscreen.h"

#include "model_settings.h"
#include "ydemapvideoscreen.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScreen>

#include <limits>

YdAlarmVideoFullScreen::YdAlarmVideoFullScreen(QWidget *parent)
    : QWidget(parent)
    , m_closeTimer(this)
{
    auto *layout = new QGridLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_preview = new PreviewVideoFrameForEmap(this);
    m_preview->hide();
    layout->addWidget(m_preview, 0, 0);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &YdAlarmVideoFullScreen::hideAlarmVideo);
    hide();
}

void YdAlarmVideoFullScreen::showAlarmVideo(ydChannelData *channel)
{
    if (!channel)
        return;
    // Changing the flags hides a visible window, so this comes before the show calls.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    showFullScreen();
    show();
    activateWindow();
    raise();
    setFocus();

    m_preview->show();
    m_preview->showChannel(channel);
    const Model_Settings *s = Model_Settings::instance();
    // The ini file may hold any number: one whose milliseconds overflow an
    // int is held as long as a timer can run.
    const int seconds =
        qMin(s ? settingIntValue(s->customizeAlarmPopupTime) : 6, std::numeric_limits<int>::max() / 1000);
    // A running countdown starts again, so a second alarm gets its full time; zero or less starts
    // none.
    if (seconds > 0)
        m_closeTimer.start(seconds * 1000);

    const QList<QScreen *> screens = QGuiApplication::screens();
    int screen = s ? settingIntValue(s->customizeAlarmPopupPosition) : -1;
    // With two screens, a setting of 5 falls back to the window's present screen, or to 0 if that
    // is not listed.
    if (screen < 0 || screen >= screens.size())
        screen = qMax(0, screens.indexOf(this->screen()));
    if (screen < screens.size())
        setGeometry(screens.at(screen)->geometry());
}

void YdAlarmVideoFullScreen::hideAlarmVideo()
{
    // Escape can come before the timeout; a countdown left running could close a later alarm that
    // has no time limit.
    m_closeTimer.stop();
    if (m_preview->channel())
        m_preview->stopCurPreview();
    hide();
}

ydChannelData *YdAlarmVideoFullScreen::currentChannel() const
{
    return m_preview->channel();
}

void YdAlarmVideoFullScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        hideAlarmVideo();
}
