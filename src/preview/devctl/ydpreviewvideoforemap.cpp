/*
 * Shows one channel's live video in a frame, with the title above it in the layout and the control
 * bar floating over the lower edge. The constructor opens the preview at once; setChannel,
 * stopPreview and closeChannel later change or end it, closing the video's tools before m_channel
 * changes. m_channel is the frame's own note of what it shows and decides whether the bar appears
 * under the mouse. m_video is null once closeChannel has deleted the widget.
 */
#include "ydpreviewvideoforemap.h"

#include "outside_text.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydvideocontrolbar.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

YdPreviewVideoForEmap::YdPreviewVideoForEmap(ydChannelData *channel, QWidget *parent, bool smallSize, bool alarmStyle)
    : QFrame(parent), m_channel(channel)
{
    // smallSize wins over alarmStyle for the size. Alarm style alone fixes no size, so the
    // parent's layout can stretch the frame.
    if (smallSize)
        setFixedSize(352, 288);
    else if (!alarmStyle)
        setFixedSize(400, 300);

    m_video = new PreviewVideo(this);
    m_video->setChannel(channel);
    m_video->openPreview();
    m_video->show();
    m_video->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("alarmVideoLab"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral(
        "QLabel#alarmVideoLab{background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop:0 "
        "rgb(60,60,60),stop:1.0 rgb(30,30,30));color:rgb(255,255,255);}"));
    if (channel)
        setPlainLabelText(m_title, channel->name());
    m_title->setVisible(alarmStyle);

    m_bar = new YdVideoControlBar(m_video, this);
    m_bar->stopButton()->hide();
    m_bar->fullScreenButton()->hide();
    if (!alarmStyle) {
        m_bar->setFixedHeight(30);
        if (!smallSize)
            m_bar->setFixedWidth(400);
    }

    auto *lay = new QVBoxLayout(this);
    const int m = alarmStyle ? 0 : 3;
    lay->setContentsMargins(m, m, m, m);
    lay->addWidget(m_title);
    lay->addWidget(m_video);
    // The bar is in no layout, so it is lifted above the video and placed by hand; from then on
    // resizeEvent and enterEvent place it.
    m_bar->raise();
    m_bar->move(1, height() - 30);
    m_bar->hide();
}

YdPreviewVideoForEmap::~YdPreviewVideoForEmap()
{
    if (!m_closed && m_video && m_video->channel()) {
        const ydChannelData *shown = m_video->channel();
        m_video->closeVideoTools();
        YdPreviewEnv::instance()->logPreviewStop(shown);
    }
    m_closed = true;
}

void YdPreviewVideoForEmap::setChannel(ydChannelData *channel)
{
    if (!channel) {
        // Nothing to stop once the video widget is released.
        if (m_video)
            m_video->closeVideoTools();
        return;
    }
    if (!m_video || m_video->channel() == channel)
        return;
    m_video->closeVideoTools();
    m_video->setChannel(channel);
    m_channel = channel;
    setPlainLabelText(m_title, channel->name());
    m_video->openPreview();
    m_bar->updateButtons();
}

void YdPreviewVideoForEmap::stopPreview()
{
    if (!m_video || !m_channel)
        return;
    m_bar->hide();
    m_video->closeVideoTools();
    m_title->clear();
    setToolTip(QString());
    m_channel = nullptr;
}

void YdPreviewVideoForEmap::setTitleVisible(bool visible)
{
    m_title->setVisible(visible);
}

void YdPreviewVideoForEmap::closeChannel(ydChannelData *channel, bool bModify)
{
    if (!channel || channel != m_channel || !m_video || !m_video->channel())
        return;
    m_video->closeVideoTools();
    m_title->clear();
    m_title->hide();
    setToolTip(QString());
    m_channel = nullptr;
    // With bModify set the video widget stays, so a later setChannel can use it again. Without it
    // the widget is deleted here, and setChannel then returns early.
    if (!bModify) {
        // The bar must never act on the released widget.
        m_bar->releaseVideo();
        PreviewVideo *gone = m_video;
        m_video = nullptr;
        gone->setParent(nullptr);
        delete gone;
    }
}

void YdPreviewVideoForEmap::enlargeWidget()
{
    // A toggle by width: 400 grows to 800x600, and 800 goes back to 400x300. A small frame of 352
    // also grows, but comes back as 400x300.
    if (width() <= 700)
        setFixedSize(800, 600);
    else
        setFixedSize(400, 300);
}

void YdPreviewVideoForEmap::placeBar()
{
    if (!m_bar)
        return;
    // In a 400x300 frame the bar, 30 high, lands at x 1, y 270 and is 397 wide, so 2 pixels stay
    // free at the right.
    m_bar->move(1, height() - 30);
    m_bar->setFixedWidth(width() - 3);
}

void YdPreviewVideoForEmap::enterEvent(QEvent *event)
{
    if (m_bar && m_channel && m_video)
        m_bar->show();
    placeBar();
    event->ignore();
}

void YdPreviewVideoForEmap::leaveEvent(QEvent *event)
{
    if (m_bar && m_channel)
        m_bar->hide();
    event->ignore();
}

void YdPreviewVideoForEmap::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeBar();
    // m_title is already set here although the constructor fixes the size first: Qt holds back the
    // resize event of a hidden widget until it is shown.
    m_title->setFixedSize(width() - 3, 25);
}
