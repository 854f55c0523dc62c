#include "previewoverlay.h"

#include "previewvideo.h"
#include "skin_paths.h"
#include "yddev.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <bitset>
#include <initializer_list>

// Outside any namespace: the resource's initialiser is a global function.
static void initCellPictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(livecellpictures);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Icons never grow past this size, and keep this distance from the edges.
constexpr int kIconSize = 32;
constexpr int kIconMargin = 5;
// The reference cell the small-cell sizes scale from.
constexpr int kReferenceWidth = 200;
constexpr int kReferenceHeight = 146;

// Alarm and recording icons at the top right: the icon ending at x = r.
QRect topRightIcon(const PreviewIconMetrics &m, int w, int r)
{
    int bottom = kIconMargin + kIconSize, left = 0;
    if (m.small) {
        bottom = m.fh < kIconSize + 1 ? m.fh + kIconMargin : kIconMargin + kIconSize;
        left = r - std::min(m.s, m.fw);
    } else {
        left = w / 9 > kIconSize - 1 ? r - kIconSize : r - m.s;
    }
    return QRect(QPoint(left, kIconMargin), QPoint(r - 1, bottom - 1));
}

// The recording and stream icons of the alternative wording, at the bottom
// right: the icon ending at x = r.
QRect bottomRightIcon(const PreviewIconMetrics &m, int h, int r)
{
    int top = h - kIconMargin - kIconSize, left = r - kIconSize;
    if (m.small) {
        if (m.fh <= kIconSize)
            top = h - kIconMargin - m.fh;
        if (m.fw <= kIconSize)
            left = r - m.fw;
    }
    return QRect(QPoint(left, top), QPoint(r - 1, h - kIconMargin - 1));
}

bool oneOf(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

void normalised(const QRect &q, int w, int h, float out[4])
{
    out[0] = float(q.left()) / w;
    out[1] = float(q.top()) / h;
    out[2] = float(q.right() + 1) / w;
    out[3] = float(q.bottom() + 1) / h;
}

} // namespace

PreviewIconMetrics::PreviewIconMetrics(int w, int h)
    : s(std::min(w / 9, kIconSize)),
      fw((w * kIconSize) / kReferenceWidth),
      fh((h * kIconSize) / kReferenceHeight),
      small(w < kReferenceWidth + 1 || h < kReferenceHeight + 1)
{
}

QList<PreviewOverlayIcon> previewStandardIcons(int w, int h, quint32 flags, int count,
                                               const PreviewOverlayState &state)
{
    QList<PreviewOverlayIcon> out;
    if (w <= 0 || h <= 0)
        return out;
    const PreviewIconMetrics m(w, h);
    count = std::clamp(count, 0, 32);
    const quint32 listed = count >= 32 ? flags : flags & ((1u << count) - 1);
    // Alarm icons touch each other, right to left.
    if (state.hasChannel && state.hasDevice && listed) {
        int r = w - kIconMargin;
        for (int i = 0; i < count; ++i) {
            if (!(listed & (1u << i)))
                continue;
            out.append({i, topRightIcon(m, w, r)});
            r -= m.s;
        }
    }
    // The recording and stream icons follow the alarm icons' row.
    const int n = int(std::bitset<32>(listed).count());
    const auto place = [&](int r) {
        return state.bottomPlacement ? bottomRightIcon(m, h, r) : topRightIcon(m, w, r);
    };
    int r = w - m.s * n - kIconMargin;
    if ((state.recordState != 0 || state.manualRecording) && state.hasDevice && count > PictureRecording) {
        out.append({PictureRecording, place(r)});
        r -= m.s;
    }
    if (state.darkScheme && count > PictureMainStream)
        out.append({state.streamType == 0 ? int(PictureMainStream) : int(PictureSubStream), place(r)});
    return out;
}

QList<PreviewOverlayIcon> previewCustomerIcons(int w, int h, const PreviewOverlayState &st)
{
    QList<PreviewOverlayIcon> out;
    if (w <= 0 || h <= 0)
        return out;
    const PreviewIconMetrics m(w, h);
    // Slot widths and icon sizes follow the cell below the reference size.
    const int iw = m.small ? std::min(m.fw, kIconSize) : kIconSize;
    const int ih = m.small ? std::min(m.fh, kIconSize) : kIconSize;
    const auto slot = [&](int k, int picture) {
        const int right = w - kIconMargin - iw * k;
        out.append({picture, QRect(QPoint(right - iw, h - kIconMargin - ih), QPoint(right - 1, h - kIconMargin - 1))});
    };
    const int e = st.recordState;
    bool drawn = false;
    // Slot 0: motion, or a person seen by the camera's own analysis.
    if (oneOf(e, {3, 5, 8, 10, 12, 14, 15, 17})) {
        slot(0, PictureGreenMotion);
        drawn = true;
    } else if (st.abilityMotion == 2 || oneOf(e, {6, 10, 14, 18}) || st.abilityMask == 2) {
        slot(0, st.abilityMotion == 2 ? PictureGreenMotion : PictureRedPerson);
        drawn = true;
    }
    // Slot 1: IO.
    if (oneOf(e, {4, 5, 9, 10, 11, 13, 16, 17})) {
        slot(1, PictureGreenIo);
        drawn = true;
    } else if (st.ioAlarm) {
        slot(1, PictureRedIo);
    }
    // Slot 2: PIR.
    if ((e >= 7 && e <= 10) || (e >= 14 && e <= 17)) {
        slot(2, PictureGreenPir);
        drawn = true;
    } else if (st.pirAlarm) {
        slot(2, PictureRedPir);
    }
    // Slot 3: continuous recording, when no event recording is shown.
    if (!drawn && (e == 1 || st.abilityRecording == 2))
        slot(3, PictureContinuous);
    // Slot 4: HDD.
    if (st.hddFromReportFlag ? st.deviceReportFlag != 1 : st.hddAlarmLevel > 1)
        slot(4, PictureRedHdd);
    return out;
}

void previewDrawOverlays(ydDev *dev, void *handle, const PreviewDrawState &s, int w, int h)
{
    if (!dev || !handle || w <= 0 || h <= 0)
        return;
    float r[4];
    if (s.selecting && (s.selection.width() > 0 || s.selection.height() > 0)) {
        r[0] = float(s.selection.left()) / w;
        r[1] = float(s.selection.top()) / h;
        r[2] = float(s.selection.left() + s.selection.width()) / w;
        r[3] = float(s.selection.top() + s.selection.height()) / h;
        dev->drawRect(handle, ydDrawColor{{1.0f, 0.0f, 0.0f}}, r, 1);
    }
    const PreviewOverlayState &o = s.overlay;
    if (!o.iconsShown)
        return;
    if (!o.customerIcons) {
        for (const PreviewOverlayIcon &icon : previewStandardIcons(w, h, s.overlayFlags, s.pictureIds.size(), o)) {
            normalised(icon.rect, w, h, r);
            dev->drawPicture(handle, s.pictureIds.at(icon.picture), r, 1.0f);
        }
    } else if (o.firstFrame) {
        for (const PreviewOverlayIcon &icon : previewCustomerIcons(w, h, o)) {
            if (icon.picture >= o.customerPictureIds.size())
                continue;
            normalised(icon.rect, w, h, r);
            dev->drawPicture(handle, o.customerPictureIds.at(icon.picture), r, 1.0f);
        }
    }
}

QList<QRect> PreviewVideo::alarmIconRects(int w, int h, quint32 flags, int count)
{
    PreviewOverlayState state;
    state.hasChannel = state.hasDevice = true;
    QList<QRect> out;
    for (const PreviewOverlayIcon &icon : previewStandardIcons(w, h, flags, count, state))
        out.append(icon.rect);
    return out;
}

// ---- pictures ------------------------------------------------------------------

QList<QImage> previewOverlayPictures(bool customer)
{
    static const char *const standard[] = {"model/covered", "model/intelligent", "model/motion",     "model/PIR",
                                           "model/recording", "model/IO",        "model/SubStream", "model/MainStream"};
    static const char *const custom[] = {"model/Red_Motion", "model/Green_Motion", "model/Red_IO",
                                         "model/Green_IO",   "model/Red_Pir",      "model/Green_Pir",
                                         "model/Continous",  "model/Red_Hdd",      "model/Red_preson"};
    static_assert(std::size(standard) == StandardPictureCount, "one picture per standard index");
    static_assert(std::size(custom) == CustomerPictureCount, "one picture per customer index");
    static QMutex mutex;
    static QList<QImage> sets[2];
    QMutexLocker lock(&mutex);
    QList<QImage> &set = sets[customer ? 1 : 0];
    if (set.isEmpty()) {
        const auto load = [&](const char *name) {
            set.append(QImage(imagePath(QLatin1String(name))).convertToFormat(QImage::Format_ARGB32));
        };
        if (customer)
            std::for_each(std::begin(custom), std::end(custom), load);
        else
            std::for_each(std::begin(standard), std::end(standard), load);
    }
    return set;
}

QPixmap previewLoadingPicture()
{
    initCellPictures();
    static const QPixmap picture(bmpImagePath(QStringLiteral("common/Loading")));
    return picture;
}

namespace {
struct IdlePictures {
    bool loaded = false;
    QPixmap logo, privacy;
};
IdlePictures &idlePictures()
{
    static IdlePictures p;
    return p;
}
} // namespace

void previewLoadIdlePictures()
{
    IdlePictures &p = idlePictures();
    if (p.loaded)
        return;
    initCellPictures();
    p.logo = QPixmap(imagePath(QStringLiteral("customer/logo")));
    p.privacy = QPixmap(imagePath(QStringLiteral("customer/privacy")));
    p.loaded = true;
}

bool previewIdlePicturesLoaded() { return idlePictures().loaded; }
QPixmap previewIdleLogo() { return idlePictures().logo; }
QPixmap previewIdlePrivacy() { return idlePictures().privacy; }
void previewResetIdlePictures() { idlePictures() = IdlePictures(); }
