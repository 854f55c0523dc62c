#include "previewvideosettingdialog.h"

#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewvideo.h"
#include "previewvideosetting.h"
#include "yddev.h"

#include <QPointer>

void openChannelSettings(PreviewVideo *video, QWidget *parent)
{
    if (!video || !video->device() || !video->device()->connection())
        return;
    const bool soundWasOn = video->soundOn();
    QPointer<PreviewVideo> cell(video);
    auto *panel = new PreviewVideoSetting(nullptr);
    panel->setDevChannel(video->device()->connection(), video->channel());
    {
        Dialog_Base frame(panel, languageText(308), parent ? parent : video);
        frame.exec();
    } // the frame deletes the panel with itself
    // The stream may have been reopened while the frame was up (the device
    // went away and came back): the sound follows once it plays again.
    if (cell && soundWasOn)
        cell->openSoundWhenPlaying();
}
