#pragma once
// What a live cell draws over running video. The player calls the cell's draw
// callback on its render thread for every frame; the callback only works out
// rectangles from a snapshot of plain values and names pictures the player
// already holds (uploaded once when the stream opened), so nothing here
// touches a widget, a channel or a device record.

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRect>

class ydDev;
struct PreviewDrawState;

// Pictures of the standard icon set, in upload order.
enum PreviewStandardPicture {
    PictureCovered = 0,
    PictureIntelligent = 1,
    PictureMotion = 2,
    PicturePir = 3,
    PictureRecording = 4,
    PictureIo = 5,
    PictureSubStream = 6,
    PictureMainStream = 7,
    StandardPictureCount = 8
};

// Pictures of the customer icon set, in upload order.
enum PreviewCustomerPicture {
    PictureRedMotion = 0,
    PictureGreenMotion = 1,
    PictureRedIo = 2,
    PictureGreenIo = 3,
    PictureRedPir = 4,
    PictureGreenPir = 5,
    PictureContinuous = 6,
    PictureRedHdd = 7,
    PictureRedPerson = 8,
    CustomerPictureCount = 9
};

// One icon: the picture (index into its set) and its place in cell pixels.
struct PreviewOverlayIcon {
    int picture = -1;
    QRect rect;
    bool operator==(const PreviewOverlayIcon &o) const { return picture == o.picture && rect == o.rect; }
};

// The icon inputs of one cell besides its size and overlay bits, copied on
// the GUI thread whenever one of them changes.
struct PreviewOverlayState {
    bool hasChannel = false;
    bool hasDevice = false;
    // The wall shows alarm pictures (a cell without a wall draws no icons).
    bool iconsShown = false;
    int recordState = 0;     // the channel's recording state, 0 not recording
    // The cell records by hand (its menu's or bar's record button): the
    // recording icon shows as for a scheduled recording.
    bool manualRecording = false;
    int streamType = 0;      // 0 main stream, else a lower stream
    bool darkScheme = false; // the stream icon belongs to the dark colour scheme
    // Builds with the alternative wording put the recording and stream icons
    // at the bottom right.
    bool bottomPlacement = false;

    // The customer icon set replaces the standard icons; it is drawn only
    // after the first network frame arrived.
    bool customerIcons = false;
    bool firstFrame = false;
    QList<int> customerPictureIds;
    // Ability bytes of the channel's record (recording, motion and mask
    // bytes) and the report flag byte of channel 0.
    int abilityRecording = 0, abilityMotion = 0, abilityMask = 0, deviceReportFlag = 0;
    bool ioAlarm = false, pirAlarm = false;
    // The HDD icon: on the configured model it follows the report flag of
    // channel 0, elsewhere the HDD alarm level kept by the cell of channel 0.
    bool hddFromReportFlag = false;
    int hddAlarmLevel = 0;
};

// Icon size s and the small-cell sizes fw, fh of a cell of w x h.
struct PreviewIconMetrics {
    int s = 0, fw = 0, fh = 0;
    bool small = false;
    PreviewIconMetrics(int w, int h);
};

// The standard icons of a cell of w x h: the alarm icons for the set bits
// (bit i = picture i) among the first `pictureCount` pictures, right to left
// from the top-right corner, then the recording and the stream icon.
QList<PreviewOverlayIcon> previewStandardIcons(int w, int h, quint32 overlayFlags, int pictureCount,
                                               const PreviewOverlayState &state);

// The customer icons of a cell of w x h: up to five slots from the
// bottom-right corner leftwards (motion, IO, PIR, continuous, HDD).
QList<PreviewOverlayIcon> previewCustomerIcons(int w, int h, const PreviewOverlayState &state);

// The selection rectangle and the icons of one rendered frame, for the cell
// whose snapshot is `s` on a surface of w x h.
void previewDrawOverlays(ydDev *dev, void *handle, const PreviewDrawState &s, int w, int h);

// The icon sets as 32-bit ARGB images, loaded once (standard set: 8
// pictures, customer set: 9).
QList<QImage> previewOverlayPictures(bool customer);

// The picture a cell shows while its stream opens.
QPixmap previewLoadingPicture();

// The customer idle pictures, process-wide: loaded by the first render
// surface made while the build shows them. Null pixmaps until then.
void previewLoadIdlePictures();
bool previewIdlePicturesLoaded();
QPixmap previewIdleLogo();
QPixmap previewIdlePrivacy();
// Forgets them again (tests that switch the build option).
void previewResetIdlePictures();
