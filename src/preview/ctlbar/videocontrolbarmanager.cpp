/*
 * Runs one control bar that moves from cell to cell with the pointer, and the fisheye and PTZ
 * windows beside it. eventFilter() turns the cells' mouse, resize and hide events into placing or
 * hiding the bar, which becomes a child of the cell it serves; onHideTick() polls for a pointer
 * that has left unnoticed. m_curFrame is the cell of the bar, m_targetFrame the cell last given to
 * retargetPanels() for the two windows, and they can differ. forgetFrame() must run before a cell
 * is deleted, or the bar inside would go with it.
 */
#include "videocontrolbarmanager.h"

#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "devevents.h"
#include "json_document.h"
#include "language_text.h"
#include "previewcellmodes.h"
#include "previewenv.h"
#include "previewrgbpanel.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "skin_paths.h"
#include "widget_video_controlbar.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcontrolbarhooks.h"
#include "yddevparamwrap.h"
#include "ydvideoscreenintercommenu.h"

#include <QApplication>
#include <QCursor>
#include <iterator>
#include <QEvent>
#include <QJsonDocument>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Parameter page of the lens auto focus and the event kind of a parameter
// query result.
constexpr int kLensAfPage = 714;
constexpr int kParamQueryEvent = 1027;

// One row of the button table. The field text becomes a property of the button, which is how
// button() finds it by name; tip is read only when tipId is 0.
struct ButtonSpec {
    const char *field;
    int tipId;          // 0: literal tip below
    const char *tip;
    const char *picture;
    bool checkable;
};

// In creation order.
const ButtonSpec kButtons[] = {
    {"m_btnSnap", 1334, nullptr, "preview/CtrBar_snap", false},
    {"m_btnRecord", 204, nullptr, "preview/CtrBar_record", false},
    {"m_btnTalk", 277, nullptr, "preview/CtrBar_talk", true},
    {"m_btnSpeakerTalk", 277, nullptr, "preview/CtrBar_ipspeaker_talk", true},
    {"m_btnDevTalk", 2571, nullptr, "preview/devCtrBar_talk", true},
    {"m_btnTag", 1676, nullptr, "playback/CustomAddTag", false},
    {"m_btnZoom", 315, nullptr, "preview/CtrBar_zoom", true},
    {"m_btnColor", 0, "RGB", "preview/CtrBar_color", false},
    {"m_btnFisheye", 88, nullptr, "preview/CtrBar_fisheye", false},
    {"m_btnPlayback", 2173, nullptr, "preview/fastplayback", false},
    {"m_btnPtz", 663, nullptr, "preview/CtrBar_ptz", false},
    {"m_btn3D", 0, "3D PTZ", "preview/CtrBar_3dpostion", true},
};

} // namespace

// The order matters: the buttons must exist before createControlBar() hands them to the bar, and
// the pages are built into m_ptzStack before the dialog takes it.
VideoControlBarManager::VideoControlBarManager(QWidget *parent)
    : QWidget(parent)
{
    initControlBarPictures();
    hide();
    m_intercomMenu = new YdVideoScreenIntercomMenu(this);

    // Runs parallel to kButtons: row i is stored through pointer i, so row 0 becomes m_btnSnap and
    // row 7 m_btnColor. A button added or moved in one list has to be added or moved at the same
    // place in the other.
    YdClientSvgPushBtn **fields[] = {&m_btnSnap, &m_btnRecord, &m_btnTalk, &m_btnSpeakerTalk,
                                     &m_btnDevTalk, &m_btnTag, &m_btnZoom, &m_btnColor,
                                     &m_btnFisheye, &m_btnPlayback, &m_btnPtz, &m_btn3D};
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonSpec &b = kButtons[i];
        *fields[i] = makeButton(QString::fromLatin1(b.field),
                                b.tipId ? languageText(b.tipId) : QString::fromLatin1(b.tip),
                                QString::fromLatin1(b.picture), b.checkable);
    }
    for (YdClientSvgPushBtn *b : m_allButtons)
        if (b != m_btnDevTalk && b != m_btnColor && b != m_btnPtz)
            b->setAttribute(Qt::WA_LayoutUsesWidgetRect);

    m_ptzStack = new QStackedWidget;
    YdControlBarHooks::instance()->buildPtzPages(this, m_ptzStack);
    m_ptzDialog = new Dialog_Base(m_ptzStack, languageText(663), this);
    m_ptzDialog->setWindowFlags(m_ptzDialog->windowFlags() | Qt::WindowStaysOnTopHint);
    m_ptzDialog->setObjectName(QStringLiteral("WidgetNeedSetFlagByControlBar"));
    m_ptzDialog->move(600, 300);
    m_ptzDialog->hide();

    connect(m_intercomMenu, &YdVideoScreenIntercomMenu::intercomTypeSig, this,
            &VideoControlBarManager::intercomTypeSlot);

    createControlBar();

    connect(m_btnSnap, &QPushButton::clicked, this, [this] { OnCaptureBtnClick(); });
    connect(m_btnRecord, &QPushButton::clicked, this, [this] { OnRecordBtnClick(); });
    // In this build the talk button reports through SendMouseEvent, whose bool goes to the bool
    // overload; otherwise a plain click calls the overload without arguments. Connecting both
    // would handle one press twice.
    if (buildFlag("koralBuild"))
        connect(m_btnTalk, &YdClientSvgPushBtn::SendMouseEvent, this,
                qOverload<bool>(&VideoControlBarManager::OnTalkBtnClick));
    else
        connect(m_btnTalk, &QPushButton::clicked, this, [this] { OnTalkBtnClick(); });
    connect(m_btnSpeakerTalk, &QPushButton::clicked, this, [this] { OnSpeakerTalkBtnClick(); });
    connect(m_btnDevTalk, &QPushButton::clicked, this, [this] {
        if (!m_curFrame || !m_curFrame->channel())
            return;
        if (DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(m_curFrame->channel()))
            emit OpenDevTalkSig(d);
    });
    connect(m_btnZoom, &QPushButton::clicked, this, [this] { OnZoomBtnClick(); });
    connect(m_btnColor, &QPushButton::clicked, this, [this] { OnRGBBtnClick(); });
    connect(m_btnFisheye, &QPushButton::clicked, this, [this] { OnFisheyeBtnClick(); });
    connect(m_btnPlayback, &QPushButton::clicked, this, [this] { OnPlaybackBtnClick(); });
    connect(m_btnTag, &QPushButton::clicked, this, [this] {
        if (m_curFrame && m_curFrame->video() && m_curFrame->video()->isPlaying())
            YdControlBarHooks::instance()->addRecordTag(m_curFrame);
    });
    connect(this, &VideoControlBarManager::sendPTZJSonDataRes, this, [](bool ok) {
        YdPreviewEnv::instance()->showMessage(languageText(ok ? 222 : 1061), ok);
    });
    connect(m_btnPtz, &QPushButton::clicked, this, [this] { OnPtzBtnClick(); });
    connect(m_btn3D, &QPushButton::clicked, this, [this] { On3DPostionClick(); });

    m_rgbPanel = new PreviewRgbPanel(nullptr);
    m_rgbPanel->setObjectName(QStringLiteral("rgbPanel"));
    m_rgbPanel->setFixedSize(230, 170);
    m_rgbPanel->hide();
    connect(m_rgbPanel, &PreviewRgbPanel::refreshRgbRequest, this, &VideoControlBarManager::doRgbRefresh);
    connect(m_rgbPanel, &PreviewRgbPanel::resetRgbRequest, this, &VideoControlBarManager::doRgbResetDefault);

    // This timer runs for the manager's whole life and checks where the pointer is every 400 ms.
    // The drag timer below runs only from setDragState() until the pointer next enters a cell.
    m_hideTimer = new QTimer(this);
    m_hideTimer->setInterval(400);
    connect(m_hideTimer, &QTimer::timeout, this, &VideoControlBarManager::onHideTick);
    m_dragHideTimer = new QTimer(this);
    m_dragHideTimer->setInterval(300);
    connect(m_dragHideTimer, &QTimer::timeout, this, &VideoControlBarManager::onDragHideTick);
    m_hideTimer->start();
}

// Builds the window on the first call and returns the same one afterwards. Code that only wants to
// hide it or test its visibility looks at m_fisheyeDialog directly, so that no window is made just
// to be hidden.
Dialog_Base *VideoControlBarManager::fisheyeDialog() const
{
    if (!m_fisheyeDialog) {
        auto *self = const_cast<VideoControlBarManager *>(this);
        m_fisheyeWidget = new YdFisheyeModeWidget(nullptr);
        connect(m_fisheyeWidget, &YdFisheyeModeWidget::setFisheyeModeReq, self,
                &VideoControlBarManager::setFisheyeModeRes);
        connect(m_fisheyeWidget, &YdFisheyeModeWidget::hideFisheye, self, [self] {
            if (self->m_targetFrame && self->m_targetFrame->channel())
                PreviewCellModes::of(self->m_targetFrame->video())->setFisheyeWindowOpen(false);
        });
        m_fisheyeDialog = new Dialog_Base(m_fisheyeWidget, languageText(88), self);
        m_fisheyeDialog->setWindowFlags(m_fisheyeDialog->windowFlags() | Qt::WindowStaysOnTopHint);
        m_fisheyeDialog->move(600, 300);
    }
    return m_fisheyeDialog;
}

YdFisheyeModeWidget *VideoControlBarManager::fisheyeWidget() const
{
    // Called for its side effect: the widget exists only once the dialog has been built.
    fisheyeDialog();
    return m_fisheyeWidget;
}

void VideoControlBarManager::hideFisheyeDialog()
{
    if (m_fisheyeDialog)
        m_fisheyeDialog->hide();
}

VideoControlBarManager::~VideoControlBarManager()
{
    // The fisheye window is a child: it goes after this body, and its hiding
    // would reach the lambda of fisheyeDialog(), which reads members gone by
    // then.
    if (m_fisheyeWidget)
        QObject::disconnect(m_fisheyeWidget, nullptr, this, nullptr);
    if (m_hideTimer->isActive())
        m_hideTimer->stop();
    // The panel is a window of its own (no parent); the bar may sit in a cell.
    delete m_rgbPanel;
    delete m_controlBar; // with the buttons it carries (they leave m_allButtons as they go)
    // Deleting a button runs its destroyed handler, which removes it from m_allButtons. Looping
    // over that list itself would change it during the walk, so the loop works on a copy.
    const QList<YdClientSvgPushBtn *> rest = m_allButtons; // the colour button and any not carried
    m_allButtons.clear();
    qDeleteAll(rest);
}

// The button starts without a parent and is entered in m_allButtons, from which the destructor
// deletes those that no bar took along.
YdClientSvgPushBtn *VideoControlBarManager::makeButton(const QString &field, const QString &tip,
                                                       const QString &picture, bool checkable)
{
    auto *b = new YdClientSvgPushBtn(nullptr);
    b->setIconSize(QSize(24, 24));
    b->setObjectName(QStringLiteral("previewCtrBtn"));
    b->setProperty("field", field);
    b->setToolTip(tip);
    b->setCheckable(checkable);
    b->resize(24, 24);
    b->setImage(imagePath(picture, true), QString(), 4, 2);
    // Deleting one of them elsewhere (with the bar or its menu) must not
    // leave a dangling entry.
    connect(b, &QObject::destroyed, this, [this, b] { m_allButtons.removeAll(b); });
    m_allButtons << b;
    return b;
}

YdClientSvgPushBtn *VideoControlBarManager::button(const QString &name) const
{
    for (YdClientSvgPushBtn *b : m_allButtons)
        if (b->property("field").toString() == name)
            return b;
    return nullptr;
}

QList<YdClientSvgPushBtn *> VideoControlBarManager::barButtons() const
{
    // This is the order handed to the bar, and it differs from the creation order: zoom comes
    // third here and seventh in kButtons. The colour button is not among them, so the bar does not
    // carry it.
    return {m_btnSnap, m_btnRecord, m_btnZoom, m_btnTalk, m_btnSpeakerTalk, m_btnDevTalk,
            m_btnTag, m_btnFisheye, m_btnPlayback, m_btnPtz, m_btn3D};
}

bool VideoControlBarManager::buildFlag(const char *name) const
{
    return YdPreviewEnv::instance()->settingBool(QStringLiteral("build/") + QLatin1String(name), false);
}

void VideoControlBarManager::createControlBar()
{
    if (m_controlBar)
        m_controlBar->deleteLater();
    QList<QWidget *> list;
    for (YdClientSvgPushBtn *b : barButtons())
        list << b;
    m_controlBar = new Widget_Video_Controlbar(parentWidget(), list);
    m_controlBar->setObjectName(QStringLiteral("previewControlBar"));
    m_controlBar->hide();
    m_intercomMenu->hide();
    connect(m_controlBar, &Widget_Video_Controlbar::controlBarWasHiden, this,
            &VideoControlBarManager::doControlBarWasHiden, Qt::UniqueConnection);
    connect(m_controlBar, &Widget_Video_Controlbar::updateBtnStatus, this,
            &VideoControlBarManager::updateButtonStatus, Qt::UniqueConnection);
}

// ---- the bar and the cells --------------------------------------------------------

void VideoControlBarManager::tellNoBar(PreviewVideoFrame *frame)
{
    // The cell itself carries the mark, as a dynamic property; placeControlBar() and the Enter
    // case of eventFilter() set it to true again.
    if (frame)
        frame->setProperty("controlBarShown", false);
}

void VideoControlBarManager::hideBarAndMenus()
{
    m_controlBar->hide();
    m_controlBar->hideMenu();
    if (m_intercomMenu->isVisible())
        m_intercomMenu->hide();
}

void VideoControlBarManager::hideControlBar()
{
    hideBarAndMenus();
    if (m_curFrame && !m_controlBar->isVisible())
        tellNoBar(m_curFrame);
}

Dialog_Base *VideoControlBarManager::ptzDialog() const
{
    // A window supplied by the hooks takes precedence over the built-in dialog. It is asked for on
    // each call, so callers should go through this method and not use m_ptzDialog directly.
    Dialog_Base *window = YdControlBarHooks::instance()->ptzWindow(const_cast<VideoControlBarManager *>(this));
    return window ? window : m_ptzDialog;
}

void VideoControlBarManager::hidePtzDialog() { ptzDialog()->hide(); }

bool VideoControlBarManager::isControlBarVisible() const { return m_controlBar && m_controlBar->isVisible(); }

bool VideoControlBarManager::currentCellVisible() const { return m_curFrame && m_curFrame->isVisible(); }

void VideoControlBarManager::updateControlBar()
{
    if (m_controlBar)
        m_controlBar->relayout();
}

QList<VideoControlBarManager *> VideoControlBarManager::otherManagers() const
{
    QList<VideoControlBarManager *> out;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (VideoControlBarManager *m : top->findChildren<VideoControlBarManager *>())
            if (m != this && !out.contains(m))
                out << m;
    return out;
}

void VideoControlBarManager::setFisheyeWindowVisible(bool show)
{
    if (show) {
        // The calls to the other managers pass false and so end in their hiding branch, which
        // calls no further manager. That keeps the mutual calls from going round in circles.
        for (VideoControlBarManager *other : otherManagers())
            other->setFisheyeWindowVisible(false);
        fisheyeDialog()->raise();
        fisheyeDialog()->show();
        return;
    }
    if (!m_curFrame || !m_curFrame->video())
        return;
    PreviewCellModes::of(m_curFrame->video())->setFisheyeWindowOpen(false);
    hideFisheyeDialog();
}

void VideoControlBarManager::setPtzWindowVisible(bool show)
{
    if (show) {
        for (VideoControlBarManager *other : otherManagers())
            other->setPtzWindowVisible(false);
        ptzDialog()->raise();
    }
    ptzDialog()->setVisible(show);
}

// The argument is not used: any call restarts the 300 ms countdown. The timer repeats, so the bar
// is hidden again on every tick until an Enter event stops it.
void VideoControlBarManager::setDragState(bool) { m_dragHideTimer->start(); }

void VideoControlBarManager::forgetFrame(PreviewVideoFrame *frame)
{
    // Qt deletes children with their parent, so a bar sitting in this cell is first moved back
    // under the wall. It is hidden before that and stays hidden until it is placed in another
    // cell.
    if (m_controlBar && m_controlBar->parentWidget() == frame) {
        m_controlBar->hide();
        m_controlBar->setParent(parentWidget());
    }
    if (m_curFrame == frame)
        m_curFrame = nullptr;
    if (m_targetFrame == frame)
        m_targetFrame = nullptr;
}

QPoint VideoControlBarManager::pointerInWall() const
{
    QWidget *wall = parentWidget();
    return wall ? wall->mapFromGlobal(QCursor::pos()) : QCursor::pos();
}

QRect VideoControlBarManager::frameRectInWall(PreviewVideoFrame *frame) const
{
    QWidget *wall = parentWidget();
    // A direct child's geometry is already in wall coordinates. A cell nested deeper has to be
    // mapped, and mapTo() requires the wall to be one of its ancestors.
    if (!wall || frame->parentWidget() == wall)
        return frame->geometry();
    return QRect(frame->mapTo(wall, QPoint(0, 0)), frame->size());
}

bool VideoControlBarManager::placeControlBar(PreviewVideoFrame *frame)
{
    if (!frame)
        return false;
    adoptWidget(m_controlBar, frame);
    // Leaves a one-pixel border free at the sides and the bottom. In a cell of 400 x 300 a bar 30
    // high becomes 398 wide and sits at (1, 269), covering rows 269 to 298. The lower bound of 0
    // covers cells narrower than two pixels.
    m_controlBar->setFixedWidth(std::max(0, frame->width() - 2));
    m_controlBar->move(1, frame->height() - m_controlBar->height() - 1);
    updateButtonStatus();
    if (m_controlBar->isVisible())
        frame->setProperty("controlBarShown", true);
    return true;
}

// Moves the ptzBoundRect connection from the old cell's modes to the new one's, so that a
// rectangle drawn in a cell the bar has left no longer reaches Set3DPostion. The frame must not be
// null; the old video is read before m_curFrame is overwritten.
void VideoControlBarManager::switchCurrentFrame(PreviewVideoFrame *frame)
{
    if (frame == m_curFrame)
        return;
    PreviewVideo *oldVideo = m_curFrame ? m_curFrame->video() : nullptr;
    if (oldVideo)
        disconnect(PreviewCellModes::of(oldVideo), &PreviewCellModes::ptzBoundRect, this,
                   &VideoControlBarManager::Set3DPostion);
    PreviewVideo *video = frame->video();
    if (oldVideo && video && oldVideo != video && fisheyeCapable(frame) &&
        PreviewCellModes::of(oldVideo)->fisheyeWindowOpen()) {
        // The fisheye window follows the pointer between fisheye cells.
        PreviewCellModes::of(video)->setFisheyeWindowOpen(true);
        PreviewCellModes::of(oldVideo)->setFisheyeWindowOpen(false);
        m_curFrame = frame;
        if (PreviewCellModes::of(video)->threeDOn())
            On3DPostionClick();
        if (video->zoomOn())
            video->OpenOrCloseZoom();
    }
    m_curFrame = frame;
    if (video)
        connect(PreviewCellModes::of(video), &PreviewCellModes::ptzBoundRect, this,
                &VideoControlBarManager::Set3DPostion, Qt::UniqueConnection);
}

// Watches the cells and returns false on every path, so a cell still receives its own events.
// While the instant playback check holds for the cell, or the talk button is down in the koral
// build, the bar is left as it is.
bool VideoControlBarManager::eventFilter(QObject *watched, QEvent *event)
{
    auto *frame = qobject_cast<PreviewVideoFrame *>(watched);
    if (!frame)
        return false;
    if (buildFlag("koralBuild") && m_btnTalk->isChecked())
        return false;
    if (PreviewVideoFrame::isInstantPlaybackOpen(frame, true))
        return false;
    switch (event->type()) {
    case QEvent::Enter: {
        // Entering a cell ends the hiding begun by setDragState(). This comes before the busy
        // check, so even a nested Enter stops the timer.
        m_dragHideTimer->stop();
        if (m_filterBusy)
            break;
        // Showing, hiding or reparenting the bar under the pointer can itself cause Enter and
        // Leave events. The flag makes such nested events do nothing, and it has to be cleared on
        // the way out or the bar would stop reacting.
        m_filterBusy = true;
        PreviewVideo *video = frame->video();
        if (video && !video->isPlaying()) {
            tellNoBar(m_curFrame);
            hideBarAndMenus();
        } else if (frameRectInWall(frame).contains(pointerInWall())) {
            // The old cell loses its mark and the bar is hidden before m_curFrame changes;
            // afterwards the old cell could no longer be reached through it.
            if (m_curFrame && m_curFrame != frame) {
                tellNoBar(m_curFrame);
                hideBarAndMenus();
            }
            switchCurrentFrame(frame);
            m_controlBar->hideMenu();
            const bool placed = placeControlBar(m_curFrame);
            if (!m_controlBar->isVisible() && placed) {
                m_curFrame->setProperty("controlBarShown", true);
                m_controlBar->show();
                m_controlBar->raise();
            }
        }
        m_filterBusy = false;
        break;
    }
    case QEvent::Leave: {
        if (m_filterBusy)
            break;
        m_filterBusy = true;
        // Qt also sends Leave when the pointer moves onto a child, so the position decides. The
        // rectangle is slightly smaller than the cell: for one of 400 x 300 at (0, 0) it spans x 1
        // to 397 and y 0 to 298, so a pointer at x 398 counts as gone.
        if (frameRectInWall(frame).adjusted(1, 0, -2, -1).contains(pointerInWall())) {
            switchCurrentFrame(frame); // onto a child such as the bar
        } else {
            hideBarAndMenus();
            tellNoBar(frame);
        }
        m_filterBusy = false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        switchCurrentFrame(frame);
        break;
    case QEvent::Resize: {
        // Whichever watched cell was resized, the bar is fitted to the current one.
        const bool placed = placeControlBar(m_curFrame);
        if (m_curFrame && m_curFrame->channel()) {
            if (!placed)
                hideBarAndMenus();
            else if (m_controlBar->isHidden())
                m_controlBar->show();
        }
        break;
    }
    case QEvent::Hide:
        hideBarAndMenus();
        break;
    default:
        break;
    }
    return false;
}

// Hides the bar once the pointer is outside the current cell, even if no Leave arrived. An open
// menu may reach beyond the cell, so a pointer inside it keeps the bar; that test uses global
// coordinates, unlike the cell test, which uses wall coordinates.
void VideoControlBarManager::onHideTick()
{
    if (buildFlag("koralBuild") && m_btnTalk->isChecked())
        return;
    if (!m_controlBar->isVisible() || !m_curFrame)
        return;
    if (frameRectInWall(m_curFrame).contains(pointerInWall()))
        return;
    if (m_controlBar->isMenuShown() && m_controlBar->menuGeometry().contains(QCursor::pos()))
        return;
    hideBarAndMenus();
    tellNoBar(m_curFrame);
}

bool VideoControlBarManager::dragHiding() const { return m_dragHideTimer->isActive(); }

void VideoControlBarManager::onDragHideTick()
{
    m_controlBar->hide();
    m_intercomMenu->hide();
}

// ---- the two windows' target ----------------------------------------------------------

bool VideoControlBarManager::fisheyeCapable(PreviewVideoFrame *frame) const
{
    // An empty cell, or one without a video or a channel, counts as not capable, so callers may
    // pass null.
    if (!frame || !frame->video() || !frame->channel())
        return false;
    DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(frame->channel());
    return d && d->paramWrap() && d->paramWrap()->isFishEye(frame->channel()->channelIndex());
}

bool VideoControlBarManager::ptzCapable(PreviewVideoFrame *frame) const
{
    if (!frame || !frame->video() || !frame->channel())
        return false;
    DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(frame->channel());
    if (!d)
        return false;
    const int sdk = d->sdkType();
    // These three types count as PTZ capable without looking at the device's parameters; every
    // other type needs them and is refused while there are none.
    if (sdk == 1 || sdk == 2 || sdk == 3)
        return true;
    const YdDevParamWrap *w = d->paramWrap();
    if (!w)
        return false;
    const int i = frame->channel()->channelIndex();
    // The port type selects which of the two parameter queries answers for the channel.
    return d->m_portType == 2 ? w->supportPtz(i) : w->supportPtzControl(i);
}

void VideoControlBarManager::retargetPanels(PreviewVideoFrame *frame)
{
    // Stands before the comparison with the old target, so an empty cell closes the fisheye window
    // even when the target does not change.
    if ((!frame || !frame->channel()) && m_curFrame && m_curFrame->video()) {
        PreviewCellModes::of(m_curFrame->video())->setFisheyeWindowOpen(false);
        hideFisheyeDialog();
    }
    if (frame == m_targetFrame)
        return;
    m_targetFrame = frame;
    if (fisheyeCapable(frame)) {
        // An open window is refreshed for the new target; a closed one stays closed and is not
        // built for this test.
        if (m_fisheyeDialog && m_fisheyeDialog->isVisible())
            OnFisheyeBtnClick(false);
    } else if (m_curFrame && m_curFrame->video()) {
        PreviewCellModes::of(m_curFrame->video())->setFisheyeWindowOpen(false);
        hideFisheyeDialog();
    }
    // A channel the user may not steer closes the window as one without PTZ.
    if (ptzCapable(frame) && YdPreviewEnv::instance()->may(PreviewRight::PtzControl, frame->channel())) {
        if (ptzDialog()->isVisible())
            OnPtzBtnClick(false);
    } else {
        ptzDialog()->hide();
    }
}

void VideoControlBarManager::customEvent(QEvent *event)
{
    if (int(event->type()) != kParamQueryEvent)
        return;
    // The cast holds only for events of the kind checked above. Results of other parameter pages
    // share that kind, so the page number is compared next.
    auto *e = static_cast<QDevDataEvent *>(event);
    if (e->msgId != kLensAfPage)
        return;
    // A payload that does not parse to an object gives an empty one, and the hooks are then not
    // called.
    const QJsonObject obj = yd::json::parse(e->payload()).object();
    if (!obj.isEmpty())
        YdControlBarHooks::instance()->lensAfState(this, obj);
}
