/*
 * Keeps a growing list of cells, each able to hold one channel, and shows one page of it at a time
 * in a grid taken from the active layout. A cell's index in the list is its place on the wall;
 * paging, saved state and view requests all count by it. Paging, layout changes and maximising end
 * in showPage, which rebuilds the grid, makes missing cells and resumes streams that come on
 * screen. Channels arrive from single opens, groups, drops, timed view batches and the restore
 * timer, and end in setChannel of a cell. The hover controls and the cell menu are built on first
 * need.
 */
#include "ydvideoscreen.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "openpreviewregistry.h"
#include "previewdrag.h"
#include "previewenv.h"
#include "previewmenurow.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "ydequipmentmodel.h"
#include "ydpopupdialog.h"
#include "ydtreemodel.h"
#include "ydvideoscreenlayout.h"
#include "ydwidgetaction.h"
#include "skin_paths.h"

#include <QApplication>
#include <QDebug>
#include <QJsonObject>
#include <QDragEnterEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QWidgetAction>

// Static, so one value serves every wall in the program. It is the stream for channels opened in
// device login mode and by openDevAllPreview.
int YdVideoScreen::loginStreamType = 1;

namespace {
// Number of queued view requests handled in one go by openViewBatch before it pauses.
constexpr int kBatch = 8;
// Pause between batches of a view being opened (tests shorten it).
int g_viewBatchDelayMs = 1000;
constexpr int kRestoreIntervalMs = 600;
// Ten passes at 600 ms give a saved channel about six seconds to come online before the restore
// ends without it.
constexpr int kRestorePasses = 10;
// Hidden cells keep streaming only while the wall holds at most this many channels.
constexpr int kStreamingHiddenLimit = 64;

bool offline(const ydChannelData *ch)
{
    // Two states count as offline when a channel is opened. restoreCell deliberately tests a
    // different pair, 0 and 6, for channels worth waiting for, so the two tests cannot be merged.
    const int s = ydpreview::channelState(ch);
    return s == 0 || s == 3;
}

// Rows of the cell menu.
const QSize kCellMenuRowSize(240, 40);

// What a cell menu row reads and shows: the text by number and the skin
// picture by name; a picture the skin lacks leaves the text alone rather
// than an empty button.
void setCellMenuRow(QAction *entry, int textId, const char *icon)
{
    ydpreview::setMenuRowText(entry, languageText(textId));
    auto *row = qobject_cast<YdWidgetAction *>(entry);
    if (!row)
        return;
    // A missing picture is found by looking for the file, since an icon made from a wrong path
    // gives no error.
    const QString path = imagePath(QLatin1String(icon));
    if (QFile::exists(path))
        row->setIcon(QIcon(path));
    else
        row->hideIcon();
}

// Rows of a menu that is already up are not hidden or shown by the menu
// when their entries are: they follow here.
void rowsFollowEntries(const QList<QAction *> &entries)
{
    for (QAction *a : entries)
        if (auto *w = qobject_cast<QWidgetAction *>(a))
            if (QWidget *row = w->defaultWidget())
                row->setVisible(a->isVisible());
}

// Gives a row its submenu or takes it away; the row's arrow follows.
void attachSubmenu(QAction *entry, QMenu *sub)
{
    // Taking a submenu away does not delete it: it still belongs to its parent menu and can be
    // attached again later, as happens with the speaker menu.
    if (entry->menu() == sub)
        return;
    entry->setMenu(sub);
    if (auto *row = qobject_cast<YdWidgetAction *>(entry))
        row->setHasSubmenu(sub != nullptr);
}
} // namespace

YdVideoScreen::YdVideoScreen(QWidget *parent) : QWidget(parent)
{
    // Between and behind the cells: grey and dark schemes have their own
    // shade, every other scheme the wall's blue-black.
    m_scheme = YdPreviewEnv::instance()->settingText(QStringLiteral("build/colourScheme"), QString());
    const QColor background = m_scheme == QLatin1String("grey")   ? QColor(73, 73, 73)
                              : m_scheme == QLatin1String("dark") ? QColor(0, 0, 0)
                                                                  : QColor(18, 27, 35);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    setAutoFillBackground(true);
    setMouseTracking(true);
    setAcceptDrops(true);
    YdPreviewEnv *env = YdPreviewEnv::instance();
    m_alarmPicturesOff = !env->settingBool(QStringLiteral("alarm/ShowImage"), true);
    // A starting value; openViewBatch sets the interval anew after each batch.
    m_viewTimer.setInterval(1000);
    connect(&m_viewTimer, &QTimer::timeout, this, &YdVideoScreen::OpenViewByDelay);
    m_restoreTimer.setInterval(kRestoreIntervalMs);
    connect(&m_restoreTimer, &QTimer::timeout, this, &YdVideoScreen::doRestorePreview);
    if (YdEquipmentModel *devices = YdEquipmentModel::instance())
        connect(devices, &YdEquipmentModel::devConnectStatusChange, this, &YdVideoScreen::onDeviceConnectStatus);
    // Chosen is the layout the operator picked, active the one on screen; they differ while a cell
    // is maximised. No cells exist yet: the first showPage makes them.
    m_chosen = m_active = YdVideoScreenLayoutManager::instance()->layoutAt(0);
}

QObject *YdVideoScreen::ensureControls() const
{
    // Made once, on first need; a maker that gives none is not asked again.
    if (m_controlsAsked)
        return m_controls;
    auto *self = const_cast<YdVideoScreen *>(this);
    // Set before the maker runs, so a call that comes back here while the controls are being made
    // does not make a second set.
    self->m_controlsAsked = true;
    if (controlsMaker() && (self->m_controls = controlsMaker()(self))) {
        // The controls are known here only as a QObject, so signals and slots are matched by their
        // text at run time. Renaming one of them still compiles but breaks the connection.
        connect(m_controls, SIGNAL(setVideoSelRequest(PreviewVideoFrame *)), self,
                SLOT(setSelectedVideo(PreviewVideoFrame *)));
        connect(m_controls, SIGNAL(OpenDevTalkSig(DeviceIteminfo *)), self,
                SIGNAL(OpenDevVideoTalkSig(DeviceIteminfo *)));
    }
    return m_controls;
}

std::function<QObject *(YdVideoScreen *)> &YdVideoScreen::controlsMaker()
{
    // A static inside the function exists from its first use, so the maker can be installed before
    // the first wall and regardless of the order in which other statics are built.
    static std::function<QObject *(YdVideoScreen *)> maker;
    return maker;
}

void YdVideoScreen::setControlsMaker(std::function<QObject *(YdVideoScreen *)> maker)
{
    // Takes effect for walls that have not asked yet; a wall that has asked keeps the answer it
    // got.
    controlsMaker() = std::move(maker);
}

YdVideoScreen::~YdVideoScreen()
{
    m_viewTimer.stop();
    m_restoreTimer.stop();
    // The hover controls go before the cells: their bar may sit in a cell,
    // and they take it with them (made after the cells, they would be the
    // later child and find it gone with its cell).
    delete m_controls;
    // Cells stopped below may still report a status change, which reaches updateCellControls; the
    // null pointer makes that call do nothing.
    m_controls = nullptr;
    // Cells close their streams as they go (Qt children).
    for (PreviewVideoFrame *c : m_cells)
        c->video()->stopPreview();
}

// At least 1, because page numbers are found by dividing by this value.
int YdVideoScreen::windowsPerPage() const { return m_active ? std::max(1, m_active->windowCount()) : 1; }

int YdVideoScreen::cellLimit() const
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    // Bounds the cells that channel openers and the restore may fill: 64 for a device login or the
    // stream-rules build, otherwise 256. showPage does not ask it and makes whatever cells its
    // page needs.
    return env->deviceLoginMode() || env->buildOption(PreviewBuildOption::ModelStreamRules) ? 64 : 256;
}

// Appends a hidden cell at the end of the wall. Cells made for a page (full) also report stops and
// resolution switches to the wall; cells made ahead by the openers are made without those two
// connections.
PreviewVideoFrame *YdVideoScreen::createCell(bool full)
{
    auto *cell = new PreviewVideoFrame(this);
    cell->hide();
    connect(cell, &PreviewVideoFrame::switchVideoFrame, this, &YdVideoScreen::doSwitchVideoFrame);
    connect(cell, &PreviewVideoFrame::ChNStalkStatusChangedreq, this, &YdVideoScreen::updateDevStalkStatus);
    if (full) {
        connect(cell, &PreviewVideoFrame::previewStoped, this, &YdVideoScreen::doPreviewStoped);
        connect(cell, &PreviewVideoFrame::switchCh4kResolutionreq, this, &YdVideoScreen::updata4kStreamType);
    }
    cell->video()->setAlarmImagesHidden(m_alarmPicturesOff);
    // A cell's talk, recording or sound changed: the hover bar's buttons
    // follow (once there is a bar), before the wall tells the page.
    connect(cell, &PreviewVideoFrame::videoStatusChanged, this, &YdVideoScreen::updateCellControls);
    connect(cell, &PreviewVideoFrame::videoStatusChanged, this, &YdVideoScreen::cellVideoStatusChanged);
    // The wall sees the cell's mouse events through this filter; selection, double click and the
    // cell menu depend on it.
    cell->installEventFilter(this);
    applyBorder(cell, false);
    m_cells.append(cell);
    return cell;
}

void YdVideoScreen::applyBorder(PreviewVideoFrame *cell, bool selected, bool toNone)
{
    // An unselected cell's border is the shade of the scheme's background,
    // so that only the selected cell stands out.
    QString sheet;
    // In Qt style sheets a leading dot matches the class itself, while a name without it also
    // matches subclasses. The sheets for a selection cleared to none use the second form.
    if (selected)
        sheet = QStringLiteral(".PreviewVideoFrame { border:1px solid #ffd237; }");
    else if (m_scheme == QLatin1String("grey"))
        sheet = toNone ? QStringLiteral("PreviewVideoFrame { border: 1px solid rgb(73, 73, 73); }")
                       : QStringLiteral(".PreviewVideoFrame { border: 1px solid rgb(73, 73, 73); }");
    else if (m_scheme == QLatin1String("dark"))
        sheet = QStringLiteral("PreviewVideoFrame { border: 1px solid rgb(0, 0, 0); }");
    else
        sheet = toNone ? QStringLiteral("PreviewVideoFrame {border: 1px solid rgb(245, 247, 248);}")
                       : QStringLiteral(".PreviewVideoFrame { border: 1px solid rgb(245, 247, 248); }");
    cell->setStyleSheet(sheet);
    cell->setSelected(selected);
}

int YdVideoScreen::showPage(int start)
{
    // Everything is hidden first, so cells of the page being left do not stay visible beside the
    // new grid.
    for (PreviewVideoFrame *c : m_cells)
        c->hide();
    // A widget takes a new layout only once the old one is gone. Deleting the layout leaves the
    // cells alive, as they are children of the wall.
    delete layout();
    auto *box = new QHBoxLayout;
    auto *grid = new QGridLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Cells go into the layout's windows in order. With a nine-window layout and start 9 the page
    // takes cells 9 to 17, making those that do not exist yet.
    int idx = start;
    for (const YdVideoScreenLayout::Window &w : m_active->windows()) {
        while (m_cells.size() <= idx)
            createCell(true);
        grid->addWidget(m_cells.at(idx), w.row, w.column, w.rowSpan, w.columnSpan);
        ++idx;
    }
    box->addLayout(grid);
    setLayout(box);
    updatePageInfo();
    for (int i = start; i < idx && i < m_cells.size(); ++i)
        m_cells.at(i)->show();
    // Lets the cells just shown be sized and painted before their streams open. User input waits,
    // so a click cannot turn the page halfway through; timers and queued signals can still run
    // here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Over the limit only what is on screen decodes.
    if (usedCellCount() > kStreamingHiddenLimit) {
        // Pausing keeps the channel in its cell, so the loop below can resume it when its page
        // comes back.
        for (PreviewVideoFrame *c : m_cells)
            if (c->isHidden() && c->video()->isPlaying())
                c->video()->pauseStream(false);
    }
    for (int i = start; i < idx && i < m_cells.size(); ++i) {
        // Cells that were paused while off screen start again here, provided the channel is in
        // state 2. Empty cells and cells already playing are left alone.
        PreviewVideo *v = m_cells.at(i)->video();
        if (v->channel() && ydpreview::channelState(v->channel()) == 2 && !v->isPlaying())
            v->open(true);
    }
    // The index after the page's last cell.
    return idx;
}

void YdVideoScreen::setScreenLayout(YdVideoScreenLayout *layout)
{
    if (!layout)
        return;
    // Setting both also ends a maximised cell, since maximised means that the two differ. Paging
    // starts over at the first cell.
    m_chosen = m_active = layout;
    m_pageStart = 0;
    showPage(0);
    // The selection stays when its cell is still on screen; otherwise the first cell takes it, so
    // later commands act on something visible.
    if (!m_cells.isEmpty() && (!m_selected || m_selected->isHidden()))
        setSelectedVideo(m_cells.first());
}

void YdVideoScreen::gotoPage(int n)
{
    // A negative page becomes the first. A page past the last used cell is corrected by
    // updatePageInfo during showPage.
    m_pageStart = std::max(0, n) * windowsPerPage();
    showPage(m_pageStart);
}

// Gives 0 both for an empty wall and for one that uses just its first cell, so page counts are at
// least one. Ask usedCellCount to tell the two apart.
int YdVideoScreen::lastUsedIndex() const
{
    for (int i = m_cells.size() - 1; i >= 0; --i)
        if (m_cells.at(i)->channel())
            return i;
    return 0;
}

int YdVideoScreen::usedCellCount() const
{
    int n = 0;
    for (PreviewVideoFrame *c : m_cells)
        n += c->channel() != nullptr;
    return n;
}

bool YdVideoScreen::hasNoOpenCell() const { return usedCellCount() == 0; }

// Expects a cell of this wall. For a foreign one the index is -1, which with several windows per
// page divides to page 0, hence the membership test in isFrameOnCurrentPage.
int YdVideoScreen::pageOfCell(PreviewVideoFrame *cell) const { return m_cells.indexOf(cell) / windowsPerPage(); }

bool YdVideoScreen::isFrameOnCurrentPage(PreviewVideoFrame *cell) const
{
    return m_cells.contains(cell) && pageOfCell(cell) == m_pageStart / windowsPerPage();
}

void YdVideoScreen::updatePageInfo()
{
    const int w = windowsPerPage();
    const int last = lastUsedIndex();
    // Falls back when the page lies wholly beyond the last used cell. With four windows, last used
    // cell 5 and page start 8, the new start is 5 / 4 * 4 = 4. showPage then comes back here once,
    // finds 5 not below 4, and the page info is sent from that inner call.
    if (last < m_pageStart) {
        m_pageStart = (last / w) * w;
        showPage(m_pageStart);
        if (last < m_cells.size())
            setSelectedVideo(m_cells.at(last));
        return;
    }
    // Page number counted from 0, then the number of pages: four windows, start 4 and last used
    // cell 9 give 1 and 3.
    emit updatePageInfoRequest(m_pageStart / w, last / w + 1);
}

void YdVideoScreen::firstScreenPage()
{
    closeMenu();
    m_pageStart = 0;
    showPage(m_pageStart);
    if (m_selected && m_selected->isHidden() && m_pageStart < m_cells.size())
        setSelectedVideo(m_cells.at(m_pageStart));
}

void YdVideoScreen::nextScreenPage()
{
    closeMenu();
    m_pageStart += windowsPerPage();
    // Past the last used cell the wall wraps to the first page: with four windows and last used
    // cell 5, start 4 goes to 8 and then to 0.
    if (lastUsedIndex() < m_pageStart)
        m_pageStart = 0;
    showPage(m_pageStart);
    if ((!m_selected || m_selected->isHidden()) && m_pageStart < m_cells.size())
        setSelectedVideo(m_cells.at(m_pageStart));
}

void YdVideoScreen::prevScreenPage()
{
    closeMenu();
    const int w = windowsPerPage();
    m_pageStart -= w;
    // Backwards from the first page goes to the last used one: with four windows and last used
    // cell 9, start -4 becomes 8.
    if (m_pageStart < 0)
        m_pageStart = (lastUsedIndex() / w) * w;
    showPage(m_pageStart);
    if ((!m_selected || m_selected->isHidden()) && m_pageStart < m_cells.size())
        setSelectedVideo(m_cells.at(m_pageStart));
}

void YdVideoScreen::lastScreenPage()
{
    closeMenu();
    const int w = windowsPerPage();
    // Steps forward by whole pages until the last used cell lies on the page: with four windows
    // and last used cell 9, start 0 goes to 4 and then 8.
    while (lastUsedIndex() >= m_pageStart + w)
        m_pageStart += w;
    showPage(m_pageStart);
    if ((!m_selected || m_selected->isHidden()) && m_pageStart < m_cells.size())
        setSelectedVideo(m_cells.at(m_pageStart));
}

void YdVideoScreen::setSelectedVideo(PreviewVideoFrame *cell)
{
    // Selecting the same cell again changes neither border nor sound; it just tells the trees and
    // the page once more. OpenOrCloseTalk uses it that way.
    if (cell && cell == m_selected) {
        syncGroupTree();
        emit curVideoStatusChanged(cell);
        return;
    }
    // Sound belongs to the selection, so the cell being left is muted before the next one takes
    // over.
    if (m_selected) {
        applyBorder(m_selected, false, cell == nullptr);
        m_selected->setSound(false);
        m_selected->instantSoundLeaves();
    }
    // Stored before the signals go out, so that a slot asking the wall for its selection gets the
    // new cell.
    m_selected = cell;
    if (cell)
        cell->instantSoundReturns();
    syncGroupTree();
    emit curVideoStatusChanged(cell);
    if (m_controls)
        QMetaObject::invokeMethod(m_controls, "retargetPanels", Q_ARG(PreviewVideoFrame *, cell));
    if (!cell)
        return;
    applyBorder(cell, true);
    // A cell on another page brings its page up. Callers that must not turn the page have to pick
    // a cell that is on screen.
    if (cell->isHidden() && m_cells.contains(cell))
        gotoPage(pageOfCell(cell));
}

void YdVideoScreen::syncGroupTree()
{
    if (!m_selected)
        return;
    ydChannelData *ch = m_selected->channel();
    if (YdPreviewEnv::instance()->deviceLoginMode()) {
        // With a device login the followers get the channel index instead of a row in the shared
        // tree model.
        if (ch)
            emit syncChannelReq(ch->channelIndex());
        return;
    }
    // The device trees follow the selection to the channel's row.
    ydTreeModel *tree = ydTreeModel::instance();
    // An empty cell sends an invalid index, so the trees are told that the selection has no
    // channel.
    emit syncGroupTreeRequest(ch && tree ? tree->indexOfItem(ch) : QModelIndex());
}

void YdVideoScreen::doPreviewStoped(PreviewVideoFrame *cell)
{
    // A stopped cell may have been the last used one, so the page count can shrink and the wall
    // may turn back a page.
    updatePageInfo();
    syncGroupTree();
    if (cell == m_selected)
        emit curVideoStatusChanged(cell);
}

void YdVideoScreen::maxmizeOrRestoreVideo(bool bIgnoreZeroChn)
{
    if (!m_selected || !m_selected->channel())
        return;
    YdVideoScreenLayout *one = YdVideoScreenLayoutManager::instance()->layoutAt(0);
    if (!bIgnoreZeroChn) {
        // A zero channel first asks its recorder which picture it shows; the
        // answer decides between a channel full size and the wall's own
        // maximising (which comes back here ignoring the zero channel).
        auto [d, w, no] = menuDeviceOf(m_selected->channel());
        if (w && w->isZeroChannel(no)) {
            // Nothing is switched yet: the query is told whether the wall is maximised now, and
            // the method ends here.
            m_selected->video()->queryZeroChannelState(m_active == one);
            return;
        }
    }
    // With the one-window layout chosen there is no larger view to go to and none to return from.
    if (m_chosen == one)
        return;
    bool layoutOne = false;
    if (m_active == m_chosen) {
        m_active = one;
        // One window per page makes the cell's index its page start. Cell 6 of a four-window wall
        // gives start 6 here; on the way back 6 / 4 = page 1, cells 4 to 7.
        m_pageStart = m_cells.indexOf(m_selected);
        showPage(m_pageStart);
        // The single large picture takes stream 0; on restoring, the cell returns to the page's
        // stream type.
        m_selected->video()->switchStream(0);
        layoutOne = true;
    } else {
        // Must come before the division below, because windowsPerPage reads the active layout.
        m_active = m_chosen;
        m_selected->video()->switchStream(pageStreamType());
        gotoPage(m_cells.indexOf(m_selected) / windowsPerPage());
    }
    emit updateStreamBtnStatusReq(layoutOne);
    emit curVideoStatusChanged(m_selected);
}

void YdVideoScreen::dofullOrRestoreScreen()
{
    // The page's stacked widget holds the splitter the wall lives in; the
    // wall leaves it for a screen of its own and comes back to it.
    if (!m_stack) {
        // Looked up while the wall still sits in its splitter and kept afterwards: in full screen
        // the wall has no parent left to find the way back by.
        QWidget *splitter = parentWidget();
        m_stack = splitter ? qobject_cast<QStackedWidget *>(splitter->parentWidget()) : nullptr;
    }
    closeMenu();
    if (!m_stack)
        return;
    QWidget *mainWindow = m_stack->window();
    if (!m_fullScreen) {
        // Without a parent the wall becomes a window of its own and leaves the splitter.
        setParent(nullptr);
        if (QScreen *primary = QGuiApplication::primaryScreen())
            setGeometry(QRect(QPoint(0, 0), primary->availableGeometry().size()));
        if (mainWindow)
            mainWindow->hide();
        // With several screens the wall opens on the one that shows the main window, not always on
        // the primary one.
        if (QGuiApplication::screens().size() > 1)
            if (QScreen *shown = m_stack->screen())
                setGeometry(shown->geometry());
        // Changing window flags hides a widget in Qt, so the flags have to be set before the wall
        // is shown.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        showFullScreen();
        activateWindow();
        raise();
        // Key events need the focus here, otherwise Escape would not reach keyPressEvent to leave
        // full screen.
        setFocus();
        m_fullScreen = true;
    } else {
        showNormal();
        setWindowFlags(Qt::SubWindow);
        // Page 0 of the stack must be the splitter. Inserting makes it the parent again and puts
        // the wall in first place.
        if (auto *splitter = qobject_cast<QSplitter *>(m_stack->widget(0)))
            splitter->insertWidget(0, this);
        show();
        if (mainWindow)
            mainWindow->show();
        m_fullScreen = false;
        // True when no face panel is showing.
        emit UpdataStrip(!m_facePanel || m_facePanel->isHidden());
    }
    emit fullScreenChanged(m_fullScreen);
    // The panel is known as a plain widget, so its method is looked up by name; a panel without it
    // is left alone.
    if (m_facePanel && m_facePanel->metaObject()->indexOfMethod("setFullScreenState(bool)") >= 0)
        QMetaObject::invokeMethod(m_facePanel, "setFullScreenState", Q_ARG(bool, m_fullScreen));
}

void YdVideoScreen::setFaceReportPanel(QWidget *panel)
{
    m_facePanel = panel;
    // A new panel starts hidden, whatever state it was handed over in.
    if (panel)
        panel->hide();
    // A panel with an auto-hide timer asks to go while the wall is full screen.
    if (panel && panel->metaObject()->indexOfSignal("HideFaceReport()") >= 0)
        connect(panel, SIGNAL(HideFaceReport()), this, SLOT(hideFaceReportInFullScreen()));
}

void YdVideoScreen::hideFaceReportInFullScreen()
{
    // The request counts in full screen alone; in the window the panel stays as it is.
    if (m_fullScreen && m_facePanel)
        m_facePanel->hide();
}

namespace {
// A cell takes a display scale: out of its zoom first (leaving the zoom
// restores the proportion from before it), then kept for its next stream.
void giveScale(PreviewVideoFrame *cell, int scale)
{
    if (cell->video()->zoomOn())
        cell->video()->OpenOrCloseZoom();
    cell->setScale(scale);
}
} // namespace

void YdVideoScreen::OnSwitchVideoScale(int index)
{
    for (PreviewVideoFrame *c : m_cells)
        if (c->channel())
            giveScale(c, index);
}

void YdVideoScreen::setAlarmPicturesOff(bool off)
{
    // Kept for later cells too: createCell passes it on, so a cell made afterwards follows the
    // same choice.
    m_alarmPicturesOff = off;
    for (PreviewVideoFrame *c : m_cells) {
        if (off)
            c->video()->clearOverlayPictures();
        else
            c->video()->setAlarmImagesHidden(false);
    }
}

// ---- opening -------------------------------------------------------------------

int YdVideoScreen::streamForOpen(ydChannelData *ch, int mode) const
{
    // Mode 0 is a single channel, 1 a group, 2 a login. Stream numbers follow the cell menu: 0
    // main, 1 sub, 2 mobile, 3 fourth.
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (mode == 2 || env->deviceLoginMode())
        return loginStreamType;
    DeviceIteminfo *d = env->deviceOfChannel(ch);
    // The live-stream setting applies to devices of SDK type 0; others, and channels without a
    // device, open with stream 0.
    if (!d || d->sdkType() != 0)
        return 0;
    const int setting = env->settingInt(QStringLiteral("gen/liveDefaultStream"), 1);
    // Groups do not use the third choice: with the setting at 2 a single channel opens stream 2,
    // while the same channel in a group opens stream 0.
    if (mode == 1)
        return setting == 1 ? 1 : 0;
    return setting == 1 ? 1 : setting == 2 ? 2 : 0;
}

void YdVideoScreen::openChannel(ydChannelData *ch)
{
    if (!ch)
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    m_lastOpenKind = 4;
    // The type is stored on the channel because setChannel gets no stream number here, so it has
    // to be set before the cell takes the channel.
    ydpreview::setStreamType(ch, streamForOpen(ch, 0));
    if (!env->may(PreviewRight::LiveView, ch)) {
        env->showMessage(languageText(180), false);
        return;
    }
    if (offline(ch)) {
        env->showMessage(languageText(161), false);
        return;
    }
    // No cells are made here; a wall that has not shown a page yet opens nothing.
    if (m_cells.isEmpty())
        return;
    PreviewVideoFrame *target = m_selected;
    if (!target) {
        // A selected cell is reused even when it already plays something. Without a selection the
        // first empty cell is taken, and on a full wall the last one gives up its channel.
        target = m_cells.last();
        for (PreviewVideoFrame *c : m_cells) {
            if (!c->channel()) {
                target = c;
                break;
            }
        }
        target->setChannel(ch, true, true);
        setSelectedVideo(target);
    } else {
        target->setChannel(ch, true, true);
    }
    syncGroupTree();
    updatePageInfo();
}

void YdVideoScreen::openChannels(const QList<ydChannelData *> &chs, int widgetNum, bool bSend)
{
    if (bSend) {
        // The layout asked for must hold the new channels as well as those that stay: opening
        // three while two others play asks for five. A layout named by widgetNum overrides the
        // sum.
        int count = chs.size();
        for (PreviewVideoFrame *c : m_cells)
            if (c->channel() && !chs.contains(c->channel()))
                ++count;
        if (YdVideoScreenLayout *l = YdVideoScreenLayoutManager::instance()->layoutAt(widgetNum))
            count = l->windowCount();
        // Sent before the cells are filled, so the page can change the layout first.
        emit ChangeScreenLayoutRequest(count);
        if (YdPreviewEnv::instance()->buildOption(PreviewBuildOption::LayoutDrivenStream))
            emit sendsetmainstream(count);
    }
    const int limit = cellLimit();
    int j = 0;
    for (ydChannelData *ch : chs) {
        bool shown = false;
        for (PreviewVideo *v : openPreviewsOfChannel(ch)) {
            // The same channel on another wall does not count; here it is still opened.
            if (v->wall() != this)
                continue;
            // A channel this wall already holds gets no second cell. Its existing cell is started
            // when on screen and paused when hidden.
            shown = true;
            const int st = ydpreview::channelState(ch);
            if (st == 1 || st == 4 || st == 6 || st == 2) {
                auto *f = qobject_cast<PreviewVideoFrame *>(v->parentWidget());
                if (f && f->isVisible()) {
                    if (!v->isPlaying())
                        f->openPreview(true);
                } else if (v->isPlaying()) {
                    v->pauseStream(false);
                }
            }
        }
        if (shown)
            continue;
        // The cursor moves on across channels, so gaps fill in order: with cells 0 and 2 taken,
        // three channels go to 1, 3 and 4.
        while (j < m_cells.size() && m_cells.at(j)->channel())
            ++j;
        // At the limit the rest of the list is dropped without a message.
        if (j >= limit)
            break;
        if (j >= m_cells.size())
            createCell(false);
        PreviewVideoFrame *cell = m_cells.at(j);
        cell->setChannel(ch, true, true);
        // A hidden cell keeps its channel but not its stream; showPage resumes it when the page is
        // turned to it.
        if (!cell->isVisible() && cell->video()->isPlaying())
            cell->video()->pauseStream(false);
        ++j;
    }
    updatePageInfo();
}

void YdVideoScreen::openGroupRequest(quint64 groupId, bool bResetScreenLayout)
{
    // A pending restore would keep filling cells between the group's channels, so it ends here.
    m_restoreTimer.stop();
    YdPreviewEnv *env = YdPreviewEnv::instance();
    QList<ydChannelData *> toOpen;
    QStringList refusedNames;
    int noRight = 0, off = 0;
    for (ydChannelData *ch : env->channelsOfGroup(groupId)) {
        ydpreview::setStreamType(ch, streamForOpen(ch, 1));
        // Offline is tested first, so a channel that is both offline and forbidden counts once, as
        // offline.
        if (offline(ch)) {
            ++off;
            refusedNames << ydpreview::channelName(ch);
        } else if (!env->may(PreviewRight::LiveView, ch)) {
            ++noRight;
            refusedNames << ydpreview::channelName(ch);
        } else {
            toOpen.append(ch);
        }
    }
    if (noRight + off > 0) {
        // One refused channel is named in the message; several share a general text.
        QString text = noRight + off == 1 ? languageText(279) + refusedNames.first() + QLatin1Char(' ')
                                          : languageText(251);
        // Picks the reason: 37 when all refused channels were offline, 180 when all lacked the
        // right, 179 for a mixture.
        text += languageText(noRight == 0 ? 37 : off == 0 ? 180 : 179);
        env->showMessage(text, false);
    }
    openChannels(toOpen, -1, bResetScreenLayout);
}

void YdVideoScreen::openRootRequest()
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    const QList<quint64> groups = env->rootGroups();
    if (groups.isEmpty()) {
        emit ChangeScreenLayoutRequest(0);
        return;
    }
    int count = 0;
    for (quint64 g : groups)
        for (ydChannelData *ch : env->channelsOfGroup(g))
            count += !offline(ch) && env->may(PreviewRight::LiveView, ch);
    // One request covers all groups together. Each group is then opened with false, so none asks
    // for a layout of its own size.
    emit ChangeScreenLayoutRequest(count);
    for (quint64 g : groups)
        openGroupRequest(g, false);
}

void YdVideoScreen::openDevAllPreview(bool first)
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (env->devices().isEmpty())
        return;
    DeviceIteminfo *device = env->devices().first();
    QList<ydChannelData *> chs;
    int skipped = 0;
    // The stream-rules build keeps every channel in its cell, offline ones
    // too, and shows eight channels in the nine-window layout.
    const bool streamRules = env->buildOption(PreviewBuildOption::ModelStreamRules);
    for (ydChannelData *ch : env->rootGroups().isEmpty() ? QList<ydChannelData *>()
                                                         : env->channelsOfGroup(env->rootGroups().first())) {
        // Keeps to the first device even when the group holds channels of others.
        if ((offline(ch) && !streamRules) || env->deviceOfChannel(ch) != device)
            continue;
        if (!env->may(PreviewRight::LiveView, ch)) {
            ++skipped;
            continue;
        }
        chs.append(ch);
    }
    if (skipped)
        env->showMessage(languageText(180), false);
    if (first) {
        const int windows = int(device->m_channelNum);
        // With the stream rules a device of 8 channels asks for 9 windows; other channel counts
        // are passed on unchanged.
        emit ChangeScreenLayoutRequest(streamRules && windows == 8 ? 9 : windows);
    }
    // Channel k goes into cell k and replaces what was there, unlike openChannels, which looks for
    // empty cells.
    for (int k = 0; k < chs.size() && k < cellLimit(); ++k) {
        while (m_cells.size() <= k)
            createCell(false);
        ydpreview::setStreamType(chs.at(k), loginStreamType);
        m_cells.at(k)->setChannel(chs.at(k), true, true);
        if (!m_cells.at(k)->isVisible() && m_cells.at(k)->video()->isPlaying())
            m_cells.at(k)->video()->pauseStream(false);
        qDebug() << "open video ch:" << ydpreview::channelName(chs.at(k));
    }
    updatePageInfo();
    if (lastUsedIndex() < m_pageStart)
        m_pageStart = 0;
    if (m_pageStart < m_cells.size())
        setSelectedVideo(m_cells.at(m_pageStart));
}

void YdVideoScreen::openChannelsAt(const QList<ViewCellRequest> &requests)
{
    if (requests.isEmpty())
        return;
    // A new view replaces one still being opened: its remaining requests are dropped along with
    // the timer.
    m_viewCursor = 0;
    m_viewQueue = requests;
    m_viewTimer.stop();
    openViewBatch();
}

void YdVideoScreen::openViewBatch()
{
    // At most eight requests per batch: 20 requests run as 8, 8 and 4.
    const int end = std::min(m_viewCursor + kBatch, int(m_viewQueue.size()));
    int p2p = 0;
    for (int i = m_viewCursor; i < end; ++i) {
        const ViewCellRequest &r = m_viewQueue.at(i);
        // No cells are made here, so the layout must have made them already. Requests whose queue
        // position or cell index lies beyond the existing cells are passed over.
        if (i >= m_cells.size())
            continue;
        p2p += r.p2p;
        if (r.cellIndex >= 0 && r.cellIndex < m_cells.size())
            m_cells.at(r.cellIndex)->setChannel(r.channel, true, true, r.streamType);
    }
    m_viewCursor = end;
    // Four or more P2P requests in a batch make the pause four times as long, 4000 ms instead of
    // 1000, which spreads the slower connections out.
    const int interval = (p2p >= 4 ? 4 : 1) * g_viewBatchDelayMs;
    m_viewTimer.setInterval(interval);
    if (end >= m_viewQueue.size()) {
        m_viewTimer.stop();
        // The end is announced one pause after the last batch rather than at once. This single
        // shot is separate from the timer, so stopDelayedOpen does not cancel it.
        QTimer::singleShot(interval, this, &YdVideoScreen::DelayOpenViewOverSig);
    } else if (m_viewQueue.size() > kBatch) {
        m_viewTimer.start();
    }
}

void YdVideoScreen::OpenViewByDelay() { openViewBatch(); }

void YdVideoScreen::stopDelayedOpen() { m_viewTimer.stop(); }

void YdVideoScreen::setViewBatchDelayMs(int ms) { g_viewBatchDelayMs = ms; }

void YdVideoScreen::hideCellBar()
{
    // The hover bar belongs to a cell's channel: it goes with it.
    if (m_controls)
        QMetaObject::invokeMethod(m_controls, "hideControlBar");
}

void YdVideoScreen::stopAllPreview()
{
    hideCellBar();
    const bool loginMode = YdPreviewEnv::instance()->deviceLoginMode();
    for (PreviewVideoFrame *c : m_cells) {
        if (!c->channel())
            continue;
        // With a device login the stream is paused instead of stopped.
        if (loginMode)
            c->video()->pauseStream(false);
        else
            c->stopPreview(true);
    }
    updatePageInfo();
}

void YdVideoScreen::stopCurPreview()
{
    if (!m_selected)
        return;
    m_selected->video()->clearSoundFlag();
    closeMenu();
    hideCellBar();
    m_selected->stopPreview(true);
    emit curVideoStatusChanged(m_selected);
}

void YdVideoScreen::switchSelectedStream(int type)
{
    closeMenu();
    if (!m_selected)
        return;
    m_selected->video()->switchStream(type);
    YdPreviewEnv *env = YdPreviewEnv::instance();
    // Success is judged by reading the type back after the switch. A failed switch to stream 0
    // gets an extra sentence in front of the general one.
    if (m_selected->video()->streamType() == type)
        env->showMessage(languageText(2955), true);
    else
        env->showMessage((type == 0 ? languageText(281) : QString()) + languageText(2953), false);
}

void YdVideoScreen::switchPageStreamType(int type)
{
    // The last page may have fewer cells than windows, so the end is cut to the list.
    const int end = std::min(m_pageStart + windowsPerPage(), int(m_cells.size()));
    for (int i = m_pageStart; i < end; ++i)
        if (m_cells.at(i)->channel())
            m_cells.at(i)->video()->switchStream(type);
}

void YdVideoScreen::collectViewChannels(QMap<qint64, QPair<quint64, quint64>> &out) const
{
    const int w = windowsPerPage();
    // A page not fully backed by cells yields nothing, and the map stays as the caller passed it.
    if (m_cells.size() < m_pageStart + w)
        return;
    for (int i = 0; i < w; ++i) {
        ydChannelData *ch = m_cells.at(m_pageStart + i)->channel();
        // The key is the window's position on the page, not the cell's index on the wall. With
        // page start 8, cell 10 is stored under 2.
        if (ch)
            out.insert(i, {ch->row.ID, quint64(ydpreview::streamType(ch))});
    }
}

// ---- state between runs ----------------------------------------------------------

void YdVideoScreen::saveState(WallState &out) const
{
    out.fullScreen = m_fullScreen;
    out.pageStart = m_pageStart;
    out.maximised = isMaximised();
    out.cells.clear();
    for (int i = 0; i < m_cells.size(); ++i) {
        PreviewVideoFrame *c = m_cells.at(i);
        if (!c->channel())
            continue;
        // The index is saved along with the channel, so gaps between cells survive; empty cells
        // are not written.
        out.cells.append({c->channel()->row.ID, i, c == m_selected ? 1 : 0, c->video()->soundOn() ? 1 : 0});
    }
}

void YdVideoScreen::restoreState(const WallState &state)
{
    if (!YdPreviewEnv::instance()->settingBool(QStringLiteral("gen/liveviewstatus"), true))
        return;
    // Nothing opens yet. The values are kept aside, and the first pass runs when the timer fires,
    // as page and screen mode can be set only after the cells are filled.
    m_restoreList = state.cells;
    m_restorePageStart = state.pageStart;
    m_restoreMaximised = state.maximised;
    m_restoreFullScreen = state.fullScreen;
    m_restorePasses = 0;
    m_restoreTimer.start();
}

void YdVideoScreen::doRestorePreview()
{
    // A hidden wall waits without using up passes, because the counter goes up further down.
    if (!isVisible())
        return;
    int done = 0;
    // The result is 1 for a cell that is done or can never be restored and 0 for one worth another
    // try, so the sum reaches the list's size when nothing is left to wait for.
    for (const WallCellState &r : m_restoreList)
        done += restoreCell(r);
    ++m_restorePasses;
    if (done < m_restoreList.size() && m_restorePasses < kRestorePasses)
        return;
    // Back to the page, the maximised cell and the screen mode the operator
    // left.
    m_restoreTimer.stop();
    m_restoreList.clear();
    // A page start beyond the last open cell (a cell that did not come back,
    // or an edited or damaged saved state) goes to that cell's page, where
    // the page info would put it anyway, before any cell is made up to it.
    const int last = lastUsedIndex();
    const int perPage = windowsPerPage();
    // With four windows and last used cell 5, a saved start of 12 becomes 4, a saved 4 stays, and
    // a negative one becomes 0.
    m_pageStart = m_restorePageStart > last ? last / perPage * perPage : std::max(0, m_restorePageStart);
    showPage(m_pageStart);
    if (m_restoreMaximised && m_pageStart < m_cells.size()) {
        // While maximised, the page start is the index of the large cell, so the saved start says
        // which cell to select. Maximising works on the selection, hence this order.
        setSelectedVideo(m_cells.at(m_pageStart));
        maxmizeOrRestoreVideo(false);
    } else if (m_pageStart < m_cells.size() && (!m_selected || m_selected->isHidden())) {
        // The first cell of the restored page: selecting a hidden cell
        // would turn the wall back to that cell's page.
        setSelectedVideo(m_cells.at(m_pageStart));
    }
    if (m_restoreFullScreen && !m_fullScreen)
        dofullOrRestoreScreen();
}

int YdVideoScreen::restoreCell(const WallCellState &record)
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    ydChannelData *ch = env->findChannelById(record.channelId);
    if (!ch) {
        qDebug() << "YdVideoScreen:openChannelInVideo: ch == NULL";
        // A channel that no longer exists counts as done; otherwise it would hold the restore
        // until the last pass.
        return 1;
    }
    if (!env->deviceOfChannel(ch))
        return 1;
    // Checked before the loop below, which would otherwise make cells up to whatever index the
    // saved state names.
    if (record.cellIndex < 0 || record.cellIndex >= cellLimit())
        return 1;
    while (m_cells.size() <= record.cellIndex)
        createCell(false);
    PreviewVideoFrame *cell = m_cells.at(record.cellIndex);
    // Done once the cell holds the channel: playing, opening, or paused at
    // once because it lies on another page. Opening it again on each pass
    // would only log a stop and a start each time.
    if (cell->channel() == ch)
        return 1;
    const int st = ydpreview::channelState(ch);
    // States 0 and 6 may still change, so the next pass tries again.
    if (st == 0 || st == 6)
        return 0;
    if (!env->may(PreviewRight::LiveView, ch))
        return 1;
    cell->setChannel(ch, true, true);
    if (!cell->isVisible() && cell->video()->isPlaying())
        cell->video()->pauseStream(false);
    if (record.soundOn)
        cell->setSound(true);
    if (record.selected)
        setSelectedVideo(cell);
    return 1;
}

// ---- cells, drops and the menu ----------------------------------------------------

void YdVideoScreen::doSwitchVideoFrame(PreviewVideoFrame *source, PreviewVideoFrame *target)
{
    if (m_fullScreen || !source || !target)
        return;
    if (source->wall() == this && target->wall() == this) {
        // Within one wall only the order of the list changes. Both cells keep their channels, and
        // showPage puts them into their new windows.
        const int a = m_cells.indexOf(source), b = m_cells.indexOf(target);
        if (a < 0 || b < 0)
            return;
        m_cells.swapItemsAt(a, b);
        showPage(m_pageStart);
        return;
    }
    // Both channels are read before either cell changes, because stopping the source may empty it.
    // Between two walls the cells stay put and the channels trade places.
    ydChannelData *from = source->channel();
    ydChannelData *to = target->channel();
    source->stopPreview(true);
    target->setChannel(from, from != nullptr, true);
    source->setChannel(to, to != nullptr, true);
    // The source wall's hover bar was over the channel that moved away.
    if (YdVideoScreen *sourceWall = source->wall())
        sourceWall->hideCellBar();
}

bool YdVideoScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse events of a cell's video reach the cell after the video lets
    // them pass, so the cell alone is watched.
    auto *cell = qobject_cast<PreviewVideoFrame *>(watched);
    const QEvent::Type type = event->type();
    if (cell && m_cells.contains(cell)) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton)
                cell->setPressed(true);
            // Any button selects, so a right click moves the selection first and the menu then
            // acts on the cell under the pointer.
            setSelectedVideo(cell);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto *me = static_cast<QMouseEvent *>(event);
            // Takes back the pressed mark that the first click of the double click had set.
            if (me->button() == Qt::LeftButton && m_selected)
                m_selected->setPressed(false);
            maxmizeOrRestoreVideo(false);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            // A menu the cell cannot offer stays closed; where it opened is
            // what a later refresh of its talk entries looks up.
            if (me->button() == Qt::RightButton && prepareMenu()) {
                m_menuAt = me->globalPos();
                cellMenu()->popup(m_menuAt + QPoint(2, 2));
            }
        }
    }
    // The hover controls see every event of the wall's cells after the wall:
    // the pointer entering a cell (or a double click, which makes it the
    // bar's cell) is what first needs them; before that there is no bar to
    // place, hide or update.
    if (cell) {
        QObject *controls =
            type == QEvent::Enter || type == QEvent::MouseButtonDblClick ? ensureControls() : m_controls;
        // The controls are called directly instead of being installed as a filter, which keeps
        // them behind the wall. When they return true, the cell does not get the event.
        if (controls && controls->eventFilter(watched, event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void YdVideoScreen::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *m = event->mimeData();
    // A drag from another program has no source object in Qt and is refused here, as is a drag
    // during a tour.
    if ((m->hasFormat(QLatin1String(ydpreviewdrag::treeFormat())) ||
         m->hasFormat(QLatin1String(ydpreviewdrag::viewFormat()))) &&
        !m_tourRunning && event->source()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void YdVideoScreen::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *m = event->mimeData();
    // Tour and source are not tested again, since moves follow an accepted enter.
    if (m->hasFormat(QLatin1String(ydpreviewdrag::treeFormat())) ||
        m->hasFormat(QLatin1String(ydpreviewdrag::viewFormat()))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void YdVideoScreen::dropEvent(QDropEvent *event)
{
    const QMimeData *m = event->mimeData();
    quint64 viewId = 0;
    // Views are tried first; what is left must carry the tree format.
    if (ydpreviewdrag::viewOfPayload(event, &viewId)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // The drop is accepted even during a tour, but the view is not opened then.
        if (!m_tourRunning)
            emit openViewPreview(viewId);
        return;
    }
    if (!m->hasFormat(QLatin1String(ydpreviewdrag::treeFormat()))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // A drop is a new choice by the operator and ends a restore still under way.
    m_restoreTimer.stop();
    dropTreeItem(ydpreviewdrag::treeItemOfPayload(event), event->pos());
}

void YdVideoScreen::dropTreeItem(const ydpreviewdrag::TreeItem &item, const QPoint &pos)
{
    if (!item.valid) {
        qWarning() << "drop refused: not a tree drag of this program";
        return;
    }
    if (m_tourRunning)
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    // Type 3 opens a group beside what already plays, type 1 clears the wall and opens every root
    // group, and anything else is looked up as a channel.
    if (item.itemType == 3) {
        m_lastOpenKind = 3;
        openGroupRequest(item.id, true);
        setSelectedVideo(nullptr);
        return;
    }
    if (item.itemType == 1) {
        m_lastOpenKind = 1;
        stopAllPreview();
        openRootRequest();
        setSelectedVideo(nullptr);
        return;
    }
    ydChannelData *ch = env->findChannelById(item.id);
    if (!ch || !env->deviceOfChannel(ch))
        return;
    m_lastOpenKind = 4;
    // childAt gives the innermost widget, often a part of a cell, so the walk goes up until it
    // meets the cell.
    QWidget *under = childAt(pos);
    while (under && !qobject_cast<PreviewVideoFrame *>(under))
        under = under->parentWidget();
    // openChannel fills the selected cell, so the cell under the drop has to be selected before it
    // is called.
    if (auto *cell = qobject_cast<PreviewVideoFrame *>(under))
        if (cell->isVisible())
            setSelectedVideo(cell);
    openChannel(ch);
    emit curVideoStatusChanged(m_selected);
}

void YdVideoScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // Right clicks that reach the wall itself. The selection is left alone, so the menu still
    // speaks for the cell selected before.
    if (event->button() == Qt::RightButton && prepareMenu()) {
        m_menuAt = event->globalPos();
        cellMenu()->popup(m_menuAt + QPoint(2, 2));
    }
    QWidget::mouseReleaseEvent(event);
}

void YdVideoScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_fullScreen)
        dofullOrRestoreScreen();
    QWidget::keyPressEvent(event);
}

void YdVideoScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing a parent in Qt also shows children that were not hidden explicitly, so cells outside
    // the page are hidden again here.
    const int w = windowsPerPage();
    for (int i = 0; i < m_cells.size(); ++i)
        if (i < m_pageStart || i >= m_pageStart + w)
            m_cells.at(i)->hide();
}

void YdVideoScreen::closeMenu()
{
    if (m_menu)
        m_menu->hide();
}

ydPopMenuWidget *YdVideoScreen::ensureMenu() const
{
    // Building the rows changes nothing the caller of a const accessor can
    // tell apart from a menu that was there all along.
    if (!m_menu)
        const_cast<YdVideoScreen *>(this)->buildMenu();
    return m_menu;
}

void YdVideoScreen::buildMenu()
{
    m_menu = new ydPopMenuWidget(this);
    // Every entry is an icon-and-text row; the pictures named here are
    // skin resources, and a row whose picture the skin lacks shows its text
    // alone.
    auto add = [this](QMenu *menu, const QString &name, int textId, const char *icon,
                      void (YdVideoScreen::*slot)()) {
        // The row belongs to its menu and goes with it.
        auto *row = new YdWidgetAction(menu);
        row->setObjectName(name);
        row->setItemSize(kCellMenuRowSize);
        setCellMenuRow(row, textId, icon);
        menu->addAction(row);
        // Without a slot the caller connects the row itself; a row that opens a submenu needs
        // none.
        if (slot)
            connect(row, &QAction::triggered, this, slot);
        // Names are the keys by which prepareMenu and applyTalkEntries find their rows, so they
        // must be unique across all submenus.
        m_actions.insert(name, row);
        return row;
    };
    auto addMenu = [this, &add](const QString &name, int textId, const char *icon) {
        auto *sub = new ydPopMenuWidget(m_menu);
        attachSubmenu(add(m_menu, name, textId, icon, nullptr), sub);
        return sub;
    };
    add(m_menu, QStringLiteral("stop"), 268, "preview/action_stop", &YdVideoScreen::stopCurPreview);
    QMenu *stream = addMenu(QStringLiteral("stream"), 2954, "preview/action_streamSet");
    add(stream, QStringLiteral("main"), 2950, "preview/action_hd", &YdVideoScreen::switchMainStream);
    add(stream, QStringLiteral("sub"), 2951, "preview/action_sd", &YdVideoScreen::switchSubStream);
    add(stream, QStringLiteral("mobile"), 3297, "preview/action_cif", &YdVideoScreen::switchMobStream)
        ->setVisible(false);
    add(stream, QStringLiteral("fourth"), 3250, "preview/action_fs", &YdVideoScreen::switchFourthStream);
    QMenu *scale = addMenu(QStringLiteral("scale"), 2575, "preview/action_SwitchScale");
    const char *const scales[][2] = {{"stretch", "preview/action_Stretch"},
                                     {"original", "preview/action_Original"},
                                     {"scale43", "preview/action_Scale43"},
                                     {"scale169", "preview/action_Scale169"}};
    for (int i = 0; i < 4; ++i) {
        // texts: 2717-2720
        QAction *a = add(scale, QLatin1String(scales[i][0]), 2717 + i, scales[i][1], nullptr);
        connect(a, &QAction::triggered, this, [this, i] {
            closeMenu();
            if (m_selected && m_selected->channel())
                giveScale(m_selected, i);
        });
    }
    add(m_menu, QStringLiteral("snapshot"), 1334, "preview/action_snap", &YdVideoScreen::startCapture);
    add(m_menu, QStringLiteral("record"), 204, "preview/action_record", &YdVideoScreen::startOrStopRecord);
    add(m_menu, QStringLiteral("talk"), 277, "preview/action_talk", &YdVideoScreen::OpenOrCloseTalk);
    // Kept in a member because it is attached and detached as talks begin and end.
    m_speakerMenu = new ydPopMenuWidget(m_menu);
    QAction *speaker = add(m_menu, QStringLiteral("ipspeaker"), 277, "preview/action_ipspeaker_talk", nullptr);
    attachSubmenu(speaker, m_speakerMenu);
    // Entry 0 is the row itself, which closes a running speaker talk; 1 and 2 start intercom and
    // broadcast from the submenu.
    connect(speaker, &QAction::triggered, this, [this] { OpenOrCloseIpSpeakerTalk(0); });
    connect(add(m_speakerMenu, QStringLiteral("intercom"), 2807, "preview/action_ipspeaker_intercom", nullptr),
            &QAction::triggered, this, [this] { OpenOrCloseIpSpeakerTalk(1); });
    connect(add(m_speakerMenu, QStringLiteral("broadcast"), 2805, "preview/action_ipspeaker_voicebroadcast", nullptr),
            &QAction::triggered, this, [this] { OpenOrCloseIpSpeakerTalk(2); });
    add(m_menu, QStringLiteral("devtalk"), 2572, "preview/devaction_talk", &YdVideoScreen::OpenOrCloseDevTalk);
    add(m_menu, QStringLiteral("fisheye"), 88, "preview/action_fisheye", &YdVideoScreen::OpenFisheyeMode);
    add(m_menu, QStringLiteral("color"), 308, "preview/action_color", &YdVideoScreen::lightAndRGBSetting);
    m_menu->addSeparator();
    add(m_menu, QStringLiteral("previous"), 2192, "preview/action_previouspage", &YdVideoScreen::prevScreenPage);
    add(m_menu, QStringLiteral("next"), 147, "preview/action_nextpage", &YdVideoScreen::nextScreenPage);
    m_menu->addSeparator();
    add(m_menu, QStringLiteral("fullscreen"), 99, "preview/action_fullscreen", &YdVideoScreen::dofullOrRestoreScreen);
}

QAction *YdVideoScreen::act(const char *name) const
{
    // Makes the menu on first use, so a caller needs no menu beforehand. An unknown name gives
    // null, and callers do not test for it.
    ensureMenu();
    return m_actions.value(QLatin1String(name));
}

std::tuple<DeviceIteminfo *, YdDevParamWrap *, int> YdVideoScreen::menuDeviceOf(ydChannelData *ch)
{
    DeviceIteminfo *d = ch ? YdPreviewEnv::instance()->deviceOfChannel(ch) : nullptr;
    // Without a channel the parts are null, null and -1, so callers must test the pointers before
    // using the number.
    return {d, d ? d->paramWrap() : nullptr, ch ? ch->channelIndex() : -1};
}

bool YdVideoScreen::prepareMenu()
{
    // Sets up the menu for the selected cell and returns false when it should not open. Later
    // blocks override earlier ones, so the order counts: general state first, then talk, then the
    // limits of other SDKs.
    PreviewVideoFrame *s = m_selected;
    ydChannelData *ch = s ? s->channel() : nullptr;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    auto [d, w, no] = menuDeviceOf(ch);

    if (env->buildOption(PreviewBuildOption::ThreeStepStreamButton)) {
        if (!ch)
            return false;
        // Starts out hidden; this build option is the one case that shows it, and only when the
        // device supports both the mobile and the sub stream.
        act("mobile")->setVisible(d && w && w->isIpChannel(no) && d->sdkType() == 0 && w->supportMobileStream(no) &&
                                  w->supportSubStream(no));
    }
    const bool scaleEntries = env->buildOption(PreviewBuildOption::ResizableFacePanel);
    for (const char *n : {"scale", "stretch", "original", "scale43", "scale169"})
        act(n)->setVisible(scaleEntries);
    if (env->deviceLoginMode() && !env->devices().isEmpty() && env->devices().first()->isIpc()) {
        act("previous")->setVisible(false);
        act("next")->setVisible(false);
    }
    const QStringList cellEntries{QStringLiteral("stop"),     QStringLiteral("record"),  QStringLiteral("snapshot"),
                                  QStringLiteral("fisheye"),  QStringLiteral("talk"),    QStringLiteral("ipspeaker"),
                                  QStringLiteral("devtalk"),  QStringLiteral("color"),   QStringLiteral("stream"),
                                  QStringLiteral("main"),     QStringLiteral("sub"),     QStringLiteral("mobile"),
                                  QStringLiteral("fourth"),   QStringLiteral("scale"),   QStringLiteral("stretch"),
                                  QStringLiteral("original"), QStringLiteral("scale43"), QStringLiteral("scale169")};
    if (ch && !m_tourRunning) {
        for (const char *n : {"stop", "color", "stream", "scale"})
            act(n)->setEnabled(true);
        // The fisheye views exist for fisheye lenses only.
        const bool fisheye = w && w->isFishEye(no);
        act("fisheye")->setVisible(fisheye);
        act("fisheye")->setEnabled(fisheye);
        PreviewVideo *v = nullptr;
        const QList<PreviewVideo *> open = openPreviewsOfChannel(ch);
        // Looks for this wall's own cell with the channel, because the channel may be open on
        // other walls as well. The first in wall order counts.
        for (PreviewVideoFrame *c : m_cells) {
            if (open.contains(c->video())) {
                v = c->video();
                break;
            }
        }
        if (!v)
            return false;
        const bool zero = w && w->isZeroChannel(no);
        if (zero) {
            for (const char *n : {"talk", "ipspeaker", "fisheye", "color"})
                act(n)->setEnabled(false);
        }
        setCellMenuRow(act("record"), v->manualRecordOn() ? kStopRecordingText : kStartRecordingText,
                       v->manualRecordOn() ? "preview/action_record_rec" : "preview/action_record");
        // A locked channel offers no stream at all. Otherwise the one in use is greyed: with
        // stream type 1, main, mobile and fourth can be chosen and sub cannot.
        const bool locked = ydpreview::lockedStream(ch) != -1;
        const char *streams[] = {"main", "sub", "mobile", "fourth"};
        for (int i = 0; i < 4; ++i)
            act(streams[i])->setEnabled(!locked && v->streamType() != i);
        const bool online = ydpreview::channelState(ch) == 2 && v->isPlaying();
        act("snapshot")->setEnabled(online && env->may(PreviewRight::Capture, ch));
        // A running recording can be stopped without the recording right, which is needed only to
        // start one.
        act("record")->setEnabled(online && (v->manualRecordOn() || env->may(PreviewRight::Record, ch)));
        for (const char *n : {"stretch", "original", "scale43", "scale169"})
            act(n)->setEnabled(true);

        applyTalkEntries(v, false);
        act("fourth")->setVisible(w && w->supportFourthStream(no));
    } else {
        // With an empty cell or during a tour the cell tools are greyed, while paging and full
        // screen stay usable. The map can be read directly because act has built the menu above.
        for (const QString &n : cellEntries)
            m_actions.value(n)->setEnabled(false);
        attachSubmenu(act("ipspeaker"), nullptr);
    }
    // Only the maker's SDK serves the cell tools.
    if (ch && d && d->sdkType() != 0) {
        for (const char *n : {"fisheye", "talk", "ipspeaker", "devtalk", "color"})
            act(n)->setEnabled(false);
        attachSubmenu(act("ipspeaker"), nullptr);
    }
    // A channel the recorder has no camera configured for has no image
    // settings.
    if (ch && d &&
        d->channelInfo().value(d->channelName(uint(no))).toObject().value(QStringLiteral("reason")).toString() ==
            QLatin1String("Not configured"))
        act("color")->setEnabled(false);
    setCellMenuRow(act("fullscreen"), m_fullScreen ? 202 : 99, "preview/action_fullscreen");
    // Done last, so the rows follow the final visibility of their entries.
    rowsFollowEntries(m_actions.values());
    m_menu->update();
    return true;
}

void YdVideoScreen::applyTalkEntries(PreviewVideo *v, bool refreshing)
{
    ydChannelData *ch = v->channel();
    YdPreviewEnv *env = YdPreviewEnv::instance();
    YdPreviewCellTools *tools = YdPreviewCellTools::instance();
    auto [d, w, no] = menuDeviceOf(ch);
    const bool zero = w && w->isZeroChannel(no);

    // Talk entries: one talk at a time in the whole program. A refresh while
    // the menu is up does not look at the alternative wording, and shows the
    // talk entry of a cell that talks even when its speaker came online.
    const bool speakerRoad = env->buildOption(PreviewBuildOption::SpeakerTalk) && tools->speakerOnline(ch);
    const bool wording = !refreshing && env->buildOption(PreviewBuildOption::AltTourWording);
    if (!wording && !env->buildOption(PreviewBuildOption::ModelStreamRules) && w && !w->lowTypeGroupFlag &&
        w->supportSound()) {
        act("talk")->setVisible(false);
        act("ipspeaker")->setVisible(false);
        if (w->supportTalk(no)) {
            // One of the two rows appears, never both: the speaker row when its speaker is online,
            // otherwise the plain talk row.
            const bool speaker = speakerRoad && !(refreshing && v->talkOn());
            act(speaker ? "ipspeaker" : "talk")->setVisible(true);
        }
        act("devtalk")->setVisible(!env->buildOption(PreviewBuildOption::AltTourWording) && w->supportTalkback());
    } else {
        for (const char *n : {"talk", "ipspeaker", "devtalk"})
            act(n)->setVisible(false);
        attachSubmenu(act("ipspeaker"), nullptr);
    }
    // A talk anywhere in the program greys the talk entries. The entry whose own talk is running
    // is enabled again further down, so that it can be ended.
    const bool talkFree = tools->openChannelTalkCount() < 1 && !tools->deviceTalkOpen();
    // The zero channel has no talk of its own; the talk with its recorder
    // follows the one-talk rule like any other cell's.
    for (const char *n : {"talk", "ipspeaker"})
        act(n)->setEnabled(talkFree && !zero);
    act("devtalk")->setEnabled(talkFree);
    // The submenu offers ways to start a talk, so it is there only while one may start.
    attachSubmenu(act("ipspeaker"), talkFree && !zero ? m_speakerMenu : nullptr);
    if (v->talkOn())
        act("talk")->setEnabled(true);
    setCellMenuRow(act("talk"), v->talkOn() ? 270 : 263, v->talkOn() ? "preview/action_talk_on" : "preview/action_talk");
    if (tools->speakerTalkOn(v)) {
        // Without its submenu a click triggers the row itself, and that closes the running speaker
        // talk.
        attachSubmenu(act("ipspeaker"), nullptr);
        act("ipspeaker")->setEnabled(true);
    }
    setCellMenuRow(act("ipspeaker"), tools->speakerTalkOn(v) ? 270 : 263,
                   tools->speakerTalkOn(v) ? "preview/action_ipspeaker_talk_on" : "preview/action_ipspeaker_talk");
    const bool devTalkOn = d && tools->deviceTalkOn(d);
    // A running talk makes talkFree false, which greyed this entry above; it has to come back or
    // the operator could not hang up from here.
    if (devTalkOn)
        act("devtalk")->setEnabled(true);
    setCellMenuRow(act("devtalk"), devTalkOn ? 2573 : 2572, devTalkOn ? "preview/devaction_talk_on" : "preview/devaction_talk");
    // Only the maker's SDK serves talk.
    if (d && d->sdkType() != 0) {
        for (const char *n : {"talk", "ipspeaker", "devtalk"})
            act(n)->setEnabled(false);
        attachSubmenu(act("ipspeaker"), nullptr);
    }
}

void YdVideoScreen::refreshTalkActions()
{
    ydChannelData *ch = m_selected ? m_selected->channel() : nullptr;
    if (!ch || m_tourRunning)
        return;
    // The cell the menu was opened on (the menu itself may have been moved
    // to fit the screen).
    const QPoint at = m_menuAt;
    const QList<PreviewVideo *> open = openPreviewsOfChannel(ch);
    for (PreviewVideoFrame *c : m_cells) {
        // Hidden cells are passed over: their old geometry could still contain the point where the
        // menu opened.
        if (!open.contains(c->video()) || !c->isVisible())
            continue;
        if (c->rect().contains(c->mapFromGlobal(at))) {
            // Refreshing keeps the entry of a cell that is talking in place while the menu is up.
            applyTalkEntries(c->video(), true);
            rowsFollowEntries({act("talk"), act("ipspeaker"), act("intercom"), act("broadcast"), act("devtalk")});
            m_menu->update();
            return;
        }
    }
}

void YdVideoScreen::updateCellControls()
{
    if (m_controls)
        QMetaObject::invokeMethod(m_controls, "updateControlBar");
}

void YdVideoScreen::onDeviceConnectStatus(quint64 deviceId)
{
    // An IP speaker coming online changes which talk entry the open menu
    // and the hover bar offer.
    bool barCellShown = false;
    // When the controls have no such method, the value stays false and the bar counts as not
    // shown.
    if (m_controls)
        QMetaObject::invokeMethod(m_controls, "currentCellVisible", Q_RETURN_ARG(bool, barCellShown));
    const bool menuShown = m_menu && m_menu->isVisible();
    if (!menuShown && !barCellShown)
        return;
    for (DeviceIteminfo *d : YdPreviewEnv::instance()->devices()) {
        if (quint64(d->m_id) == deviceId) {
            if (d->isOnline() && d->m_devType == kIpSpeakerKind) {
                if (menuShown)
                    refreshTalkActions();
                updateCellControls();
            }
            // Ids are unique, so the search ends at the first match, whether or not it was a
            // speaker.
            return;
        }
    }
}

void YdVideoScreen::OpenOrCloseTalk()
{
    closeMenu();
    if (!m_selected || !m_selected->channel())
        return;
    // Selecting the cell again changes nothing on it but brings trees and page up to date before
    // the talk is toggled.
    setSelectedVideo(m_selected);
    YdPreviewCellTools::instance()->toggleChannelTalk(m_selected->video());
}

void YdVideoScreen::OpenOrCloseIpSpeakerTalk(int entry)
{
    closeMenu();
    if (!m_selected || !m_selected->channel())
        return;
    PreviewVideo *v = m_selected->video();
    YdPreviewCellTools *tools = YdPreviewCellTools::instance();
    if (entry == 1)
        tools->toggleSpeakerIntercom(v);
    else if (entry == 2)
        tools->startSpeakerBroadcast(v);
    else if (tools->speakerTalkOn(v))
        tools->closeSpeakerTalk(v);
}

void YdVideoScreen::OpenOrCloseDevTalk()
{
    if (m_selected && m_selected->channel()) {
        // The wall does not open the device talk itself. It names the device in the same signal
        // that the hover controls use, so both ways end at one receiver.
        if (DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(m_selected->channel()))
            emit OpenDevVideoTalkSig(d);
    }
    closeMenu();
}

void YdVideoScreen::OpenFisheyeMode()
{
    // The hover controls are made if needed and take the request; a wall without them falls back
    // to the separate fisheye panel.
    QObject *controls = m_selected && m_selected->channel() ? ensureControls() : nullptr;
    if (controls)
        QMetaObject::invokeMethod(controls, "OnFisheyeBtnClick", Q_ARG(bool, true));
    else if (m_selected && m_selected->channel())
        YdPreviewCellTools::instance()->openFisheyePanel(m_selected->video());
    closeMenu();
}

void YdVideoScreen::lightAndRGBSetting()
{
    if (m_selected && m_selected->channel())
        YdPreviewCellTools::instance()->openImageSettings(m_selected->video());
    closeMenu();
}

void YdVideoScreen::startCapture()
{
    closeMenu();
    if (m_selected)
        m_selected->capture();
}

void YdVideoScreen::startOrStopRecord()
{
    closeMenu();
    if (!m_selected)
        return;
    m_selected->toggleRecord();
    // Sent after the toggle, so the page reads the new recording state.
    emit curVideoStatusChanged(m_selected);
}
