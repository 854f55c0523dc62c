/*
 * Builds the context menu of the playback grid and moves the grid between its stack and a window
 * of its own that fills a screen. A right-button release runs prepareMenu(), which sets the
 * actions from the current cell, and then pops the menu up. The action handlers hide the menu,
 * work on that cell and read its state back, so the menu follows the cell and not the request.
 * toggleFullScreen() does both directions of the move, and m_fullScreen tells it which one is due.
 */
#include "widget_localplayback_videos.h"

#include "language_text.h"
#include "playbackenv.h"
#include "skin_paths.h"
#include "widget_localplayback_video.h"
#include "ydpopupdialog.h"
#include "ydwidgetaction.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>

namespace {
struct lpg_ActionLook {
    const char *icon;
    int text;
};
// Indexed by the Action enum, so the rows must stay in the order Play, Stop, Snapshot, Record,
// Fisheye, FullScreen. A row out of place would give an action the icon and text of another.
const lpg_ActionLook lpg_kLooks[] = {{"preview/action_play", Widget_LocalPlayback_Videos::PlayText},
                             {"preview/action_stop", Widget_LocalPlayback_Videos::StopText},
                             {"preview/action_snap", Widget_LocalPlayback_Videos::CaptureText},
                             {"preview/action_record", Widget_LocalPlayback_Videos::RecordText},
                             {"preview/action_fisheye", Widget_LocalPlayback_Videos::FisheyeText},
                             {"preview/action_fullscreen", Widget_LocalPlayback_Videos::FullScreenText}};
} // namespace

Widget_LocalPlayback_Videos::Widget_LocalPlayback_Videos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Widget_LocalPlayback_Videos"));
    setAcceptDrops(true);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_menu = new ydPopMenuWidget(this);
    for (int i = 0; i < ActionCount; ++i) {
        auto *a = new YdWidgetAction(m_menu);
        a->setItemSize(QSize(240, 40));
        a->setIcon(skinIcon(QLatin1String(lpg_kLooks[i].icon)));
        a->setText(languageText(lpg_kLooks[i].text));
        // The separator goes in before the action itself, which sets full screen apart from the
        // five actions that work on a cell.
        if (i == FullScreen)
            m_menu->addSeparator();
        m_menu->addAction(a);
        m_actions[i] = a;
    }
    // Has to follow the loop, because it dereferences m_actions[Fisheye].
    setFisheyeEnabled(YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::FisheyeEnabled));
    connect(m_actions[Play], &QAction::triggered, this, &Widget_LocalPlayback_Videos::onPlay);
    connect(m_actions[Stop], &QAction::triggered, this, &Widget_LocalPlayback_Videos::onStop);
    connect(m_actions[Snapshot], &QAction::triggered, this, &Widget_LocalPlayback_Videos::onSnapshot);
    connect(m_actions[Record], &QAction::triggered, this, &Widget_LocalPlayback_Videos::onRecord);
    connect(m_actions[Fisheye], &QAction::triggered, this, [this] {
        m_menu->hide();
        if (m_current)
            emit openFisheyeRequest();
    });
    connect(m_actions[FullScreen], &QAction::triggered, this, [this] {
        m_menu->hide();
        // Toggled before the signal, so openFullscreenRequest carries the state after the change.
        toggleFullScreen();
        emit openFullscreenRequest(m_fullScreen);
    });
}

Widget_LocalPlayback_Videos::~Widget_LocalPlayback_Videos() = default;

void Widget_LocalPlayback_Videos::setFisheyeEnabled(bool on)
{
    m_fisheyeEnabled = on;
    m_actions[Fisheye]->setVisible(on);
}

void Widget_LocalPlayback_Videos::onPlay()
{
    m_menu->hide();
    if (!m_current)
        return;
    m_current->openLocalPlayback(0);
    updateMenuActions(m_current->isPlaying());
    emit onVideoPlayStateChange(true);
}

void Widget_LocalPlayback_Videos::onStop()
{
    m_menu->hide();
    if (!m_current)
        return;
    m_current->stopPlay();
    updateMenuActions(m_current->isPlaying());
    emit onVideoPlayStateChange(false);
}

void Widget_LocalPlayback_Videos::onSnapshot()
{
    m_menu->hide();
    if (m_current)
        m_current->capturePicture();
}

void Widget_LocalPlayback_Videos::onRecord()
{
    m_menu->hide();
    if (!m_current)
        return;
    m_current->toggleClipRecord();
    // The look is taken from the cell after the toggle: if the recording did not start, the entry
    // keeps its not-recording text and icon.
    setRecordLook(m_current->clipRecording());
}

void Widget_LocalPlayback_Videos::setRecordLook(bool recording)
{
    m_actions[Record]->setText(languageText(recording ? StopRecordingText : NotRecordingText));
    m_actions[Record]->setIcon(skinIcon(recording ? QStringLiteral("preview/action_record_rec")
                                                  : QStringLiteral("preview/action_record")));
}

void Widget_LocalPlayback_Videos::updateMenuActions(bool playing)
{
    m_actions[Play]->setEnabled(!playing);
    m_actions[Stop]->setEnabled(playing);
    m_actions[Record]->setEnabled(playing);
    m_actions[Snapshot]->setEnabled(playing);
    m_actions[Fisheye]->setEnabled(playing && !m_fullScreen);
}

// Works in layers, each overriding the one before: the playing state first, then the rights for
// the channel, then sync mode. A playing cell with the capture right but not the record right, in
// sync mode, ends with Snapshot enabled and Play, Stop and Record disabled.
void Widget_LocalPlayback_Videos::prepareMenu()
{
    Widget_LocalPlayback_Video *c = m_current;
    if (c && c->channel() && c->hasFiles()) {
        const bool playing = c->isPlaying();
        updateMenuActions(playing);
        setRecordLook(c->clipRecording());
        YdPlaybackEnv *env = YdPlaybackEnv::instance();
        if (playing) {
            m_actions[Snapshot]->setEnabled(env->may(PlaybackRight::Capture, c->channel()));
            m_actions[Record]->setEnabled(env->may(PlaybackRight::Record, c->channel()));
        } else {
            m_actions[Snapshot]->setEnabled(false);
            m_actions[Record]->setEnabled(false);
        }
        if (m_syncMode) {
            m_actions[Play]->setEnabled(false);
            m_actions[Stop]->setEnabled(false);
        }
    } else {
        for (Action a : {Play, Stop, Record, Snapshot, Fisheye})
            m_actions[a]->setEnabled(false);
    }
    // Full screen stays available without a cell or files, so the operator can leave it from the
    // menu in that case too.
    m_actions[FullScreen]->setEnabled(true);
    m_actions[FullScreen]->setText(languageText(m_fullScreen ? ExitFullScreenText : FullScreenText));
}

void Widget_LocalPlayback_Videos::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        prepareMenu();
        m_menu->popup(QCursor::pos() + QPoint(2, 2));
    }
    QWidget::mouseReleaseEvent(event);
}

void Widget_LocalPlayback_Videos::keyPressEvent(QKeyEvent *event)
{
    // Escape only leaves full screen; in the stack it goes to the base class with no effect here.
    if (event->key() == Qt::Key_Escape && m_fullScreen)
        toggleFullScreen();
    QWidget::keyPressEvent(event);
}

void Widget_LocalPlayback_Videos::toggleFullScreen()
{
    // Remembered on the first toggle, because the grid has no parent while it is full screen and
    // could not find its way back through parentWidget(). With no stack as parent the toggle does
    // nothing.
    if (!m_stack)
        m_stack = qobject_cast<QStackedWidget *>(parentWidget());
    if (!m_stack)
        return;
    if (!m_fullScreen) {
        QWidget *top = m_stack->window();
        QScreen *screen = m_stack->screen();
        m_stack->removeWidget(this);
        // removeWidget() leaves the stack as the parent, and showFullScreen() works on top-level
        // windows, so the grid is detached first.
        setParent(nullptr);
        const QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect();
        setGeometry(QRect(QPoint(0, 0), area.size()));
        if (top)
            top->hide();
        // On a second screen the grid covers the screen that showed the page.
        if (QGuiApplication::screens().size() > 1 && screen)
            setGeometry(screen->geometry());
        showFullScreen();
        show();
        activateWindow();
        raise();
        setFocus(Qt::OtherFocusReason);
        m_fullScreen = true;
        return;
    }
    showNormal();
    setWindowFlags(Qt::SubWindow);
    setParent(m_stack);
    // addWidget() appends, so the grid may come back at another index than it had; it is therefore
    // selected by pointer.
    m_stack->addWidget(this);
    m_stack->setCurrentWidget(this);
    if (QWidget *top = m_stack->window())
        top->show();
    show();
    // Cleared before the signal, so a slot of exitFullscreen that asks isFullScreen() gets false.
    m_fullScreen = false;
    emit exitFullscreen();
}
