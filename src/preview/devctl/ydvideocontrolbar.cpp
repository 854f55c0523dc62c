#include "ydvideocontrolbar.h"

#include "deviceiteminfo.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "skin_paths.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

YdVideoControlBar::YdVideoControlBar(PreviewVideo *video, QWidget *parent) : QWidget(parent), m_video(video)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    auto add = [&](const char *icon) {
        auto *b = new QToolButton(this);
        b->setIcon(QIcon(imagePath(QLatin1String(icon))));
        lay->addWidget(b);
        return b;
    };
    m_stop = add("preview/action_stop");
    m_snapshot = add("preview/action_snap");
    m_record = add("playback/Controlbar_record");
    m_magnifier = add("preview/action_zoom");
    m_magnifier->setCheckable(true);
    lay->addStretch();
    m_fullScreen = add("preview/action_fullscreen");
    setFixedHeight(32);
    connect(m_stop, &QToolButton::clicked, this, &YdVideoControlBar::stopPreview);
    connect(m_fullScreen, &QToolButton::clicked, this, &YdVideoControlBar::doFullScreen);
    connect(m_snapshot, &QToolButton::clicked, this, [this] {
        if (m_video && m_video->channel())
            m_video->capture();
    });
    connect(m_record, &QToolButton::clicked, this, [this] {
        if (m_video && m_video->channel())
            m_video->startOrStopManualRecord();
        updateButtons();
    });
    connect(m_magnifier, &QToolButton::clicked, this, [this] {
        if (m_video && m_video->channel())
            m_video->OpenOrCloseZoom();
        updateButtons();
    });
}

void YdVideoControlBar::updateButtons()
{
    ydChannelData *ch = m_video ? m_video->channel() : nullptr;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    m_snapshot->setEnabled(ch && env->may(PreviewRight::Capture, ch));
    m_record->setEnabled(ch && env->may(PreviewRight::Record, ch));
    m_recordIcon = m_video && m_video->manualRecordOn() ? QStringLiteral("playback/Controlbar_recording")
                                                       : QStringLiteral("playback/Controlbar_record");
    m_record->setIcon(QIcon(imagePath(m_recordIcon)));
    DeviceIteminfo *d = ch ? env->deviceOfChannel(ch) : nullptr;
    m_magnifier->setVisible(d && d->usesOwnPlayer());
    m_magnifier->setChecked(m_video && m_video->zoomOn());
}

void YdVideoControlBar::endMagnifier()
{
    if (m_video && m_video->zoomOn())
        m_video->OpenOrCloseZoom();
    m_magnifier->setChecked(false);
}
