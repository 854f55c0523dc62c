/*
 * Draws a row of buttons over one live video and turns their clicks into calls on it. Stop and
 * full screen are only signals, left to the owner of the bar; snapshot, record and magnifier act
 * on m_video directly, the first two after a rights check. The buttons do not follow the video by
 * themselves, so updateButtons has to be called when the channel changes. After releaseVideo
 * m_video is null and the handlers leave the video alone.
 */
#include "ydvideocontrolbar.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOption>

YdVideoControlBar::YdVideoControlBar(PreviewVideo *video, QWidget *parent) : QWidget(parent), m_video(video)
{
    setObjectName(QStringLiteral("EMappreviewBar"));
    auto *lay = new QHBoxLayout(this);
    lay->setSpacing(6);
    lay->setContentsMargins(0, 5, 0, 5);
    // A stretch at both ends keeps the visible buttons centred; hidden ones take no room in the
    // layout.
    lay->addStretch(1);
    auto add = [&](int tip, const char *sprite, bool checkable) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setObjectName(QStringLiteral("previewCtrBtn"));
        b->setFixedSize(24, 24);
        b->setToolTip(languageText(tip));
        b->setCheckable(checkable);
        b->setImage(imagePath(QString::fromLatin1(sprite), true), QString(), 4, 2);
        b->enableLeaveCheck();
        lay->addWidget(b);
        return b;
    };
    m_stop = add(268, "preview/CtrBar_stop", false);
    m_snapshot = add(30, "preview/CtrBar_snap", false);
    m_record = add(204, "preview/CtrBar_record", false);
    m_magnifier = add(315, "preview/CtrBar_zoom", true);
    m_fullScreen = add(99, "preview/CtrBar_fullscreen", false);
    lay->addStretch(1);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_stop, &QPushButton::clicked, this, &YdVideoControlBar::stopPreview);
    connect(m_snapshot, &QPushButton::clicked, this, &YdVideoControlBar::doStartCapture);
    connect(m_record, &QPushButton::clicked, this, &YdVideoControlBar::doStartOrStopRecord);
    connect(m_magnifier, &QPushButton::clicked, this, &YdVideoControlBar::doSwitchMagnifierMode);
    connect(m_fullScreen, &QPushButton::clicked, this, &YdVideoControlBar::doFullScreen);
    updateButtons();
}

void YdVideoControlBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The translucent attribute leaves the background unpainted, so the bar fills it itself. A
    // plain QWidget subclass also gets its style sheet background only by drawing PE_Widget.
    p.fillRect(rect(), QColor(43, 44, 46));
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}

void YdVideoControlBar::setRecordSprite()
{
    m_recordIcon = m_video && m_video->manualRecordOn() ? QStringLiteral("playback/Controlbar_recording")
                                                       : QStringLiteral("playback/Controlbar_record");
    m_record->setImage(imagePath(m_recordIcon, true), QString(), 4, 2);
}

void YdVideoControlBar::doStartCapture()
{
    ydChannelData *ch = m_video ? m_video->channel() : nullptr;
    if (!ch)
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    // The right is asked again on the click, because the enabled state dates from the last
    // updateButtons call.
    if (env->may(PreviewRight::Capture, ch))
        m_video->capture();
    else
        env->showMessage(languageText(180), false);
}

void YdVideoControlBar::doStartOrStopRecord()
{
    if (!m_video)
        return;
    if (ydChannelData *ch = m_video->channel()) {
        YdPreviewEnv *env = YdPreviewEnv::instance();
        if (!env->may(PreviewRight::Record, ch)) {
            env->showMessage(languageText(180), false);
            return;
        }
        m_video->startOrStopManualRecord();
    }
    // Read back from the video after the toggle, so the sprite shows what manualRecordOn() reports
    // and not merely that the button was clicked.
    setRecordSprite();
}

void YdVideoControlBar::doOpenOrCloseSound()
{
    if (m_video && m_video->channel())
        m_video->toggleSound();
}

void YdVideoControlBar::doSwitchMagnifierMode()
{
    if (m_video && m_video->channel())
        m_video->OpenOrCloseZoom();
}

void YdVideoControlBar::updateButtons()
{
    ydChannelData *ch = m_video ? m_video->channel() : nullptr;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    m_snapshot->setEnabled(ch && env->may(PreviewRight::Capture, ch));
    m_record->setEnabled(ch && env->may(PreviewRight::Record, ch));
    setRecordSprite();
    DeviceIteminfo *d = ch ? env->deviceOfChannel(ch) : nullptr;
    // Without a channel there is no device, so the magnifier hides; snapshot and record stay in
    // the row but disabled.
    m_magnifier->setVisible(d && d->usesOwnPlayer());
    m_magnifier->setBtnChecked(m_video && m_video->zoomOn());
}

void YdVideoControlBar::closeMagnifier()
{
    // OpenOrCloseZoom is a toggle: without the zoomOn check this would switch the zoom on when it
    // is off.
    if (m_video && m_video->zoomOn()) {
        m_video->OpenOrCloseZoom();
        m_magnifier->setBtnChecked(false);
    }
}
