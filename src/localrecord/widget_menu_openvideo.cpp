/*
 * Plays local recording files from a list, with seeking, speed steps, sound, snapshots, digital
 * zoom and a fisheye mode. Files enter through the choosers, a drop or openFileInPlayer(), and
 * openFile() turns a row into a session whose handle is m_playID; a null handle means that nothing
 * is open. Nearly all controls send requests on that handle, and stop() undoes the modes before
 * closing it. Status comes back as custom events on the GUI thread, while drawing runs in a
 * callback that sees the window through a locked table of copied values.
 */
#include "widget_menu_openvideo.h"

#include "date_text.h"
#include "devevents.h"
#include "language_text.h"
#include "localfilenames.h"
#include "localsession.h"
#include "model_msghelper.h"
#include "passwordprompts.h"
#include "playbacksurface.h"
#include "skin_paths.h"
#include "yd_clock.h"
#include "ydclientsvgpushbtn.h"
#include "ydfiledialog.h"
#include "ydfisheyemodewidget.h"
#include "ydjson.h"
#include "ydlineedit.h"
#include "ydplay.h"
#include "ydplayerlistitem.h"
#include "ydviews.h"
#include "ydvolumewidget.h"

#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QDebug>

#include <atomic>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSlider>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPauseTip = 175;
constexpr int kPlayTip = 190;
constexpr int kSlowTip = 246;
constexpr int kStopTip = 266;
constexpr int kFastTip = 82;
constexpr int kSingleFrameText = 244;
constexpr int kFisheyeTip = 88;
constexpr int kSoundTip = 253;
constexpr int kZoomTip = 315;
constexpr int kCaptureTip = 30;
constexpr int kNoTimeText = 650;
constexpr int kSearchPlaceholder = 2191;
constexpr int kAddFileTip = 1032;
constexpr int kAddFolderTip = 2758;
constexpr int kClearTip = 969;
constexpr int kShowListTip = 1033;
constexpr int kListToggleTip = 762;
constexpr int kCannotReadText = 1120;
constexpr int kBadPasswordText = 2397;
constexpr int kAviFailedText = 653;
constexpr int kCannotPlayText = 654;
constexpr int kPasswordTitle = 2402;
constexpr int kIntegrityFailedText = 2396;
constexpr int kSnapshotFailedText = 657;
constexpr int kPlayerTitle = 2273;

constexpr int kLocalPlaybackKind = 1036;
// The error value for which openFile() shows the bad password text instead of the general failure
// text.
constexpr int kPasswordRefused = -21;
constexpr unsigned kFisheyeOff = 41;
constexpr int kInfoBufferSize = 512;
const QString kOpenVideoTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The operation is the text sent to the session, the label is what the speed field shows. Slot 0
// is a filler: slow() refuses to go below 1 and fast() above 9, so m_speed can index the table
// directly.
struct SpeedStep {
    const char *operation;
    const char *label;
};
// Index 1-9, 5 normal.
const SpeedStep kSpeeds[10] = {
    {"", ""},
    {"16 times slower", "1/16"},
    {"8 times slower", "1/8"},
    {"4 times slower", "1/4"},
    {"2 times slower", "1/2"},
    {"normal", ""},
    {"2 times faster", "x2"},
    {"4 times faster", "x4"},
    {"8 times faster", "x8"},
    {"16 times faster", "x16"},
};

// Bare suffixes, compared with QFileInfo::suffix() when files are dropped. The dotted marks below
// are looked up inside a name or path instead, so a new format has to be added to both lists and
// to the wildcards in SelectFileDir().
const QStringList &playableSuffixes()
{
    static const QStringList s{QStringLiteral("rf"), QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("lf")};
    return s;
}

const QStringList &playableMarks()
{
    static const QStringList s{QStringLiteral(".rf"), QStringLiteral(".mp4"), QStringLiteral(".avi"),
                               QStringLiteral(".lf")};
    return s;
}

bool hasPlayableMark(const QString &path)
{
    for (const QString &m : playableMarks())
        if (path.contains(m, Qt::CaseSensitive))
            return true;
    return false;
}

// The folder the player's file choosers start in; it follows the last choice.
QString &lastFileDialogFolder()
{
    static QString folder;
    return folder;
}

// Fixed so that the clock texts and, above all, the seek times sent to the session do not change
// with the operator's locale.
const QLocale &englishLocale()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

// Negative spans count as zero and whole days are dropped, because QTime holds a single day: 90061
// seconds leave 3661 after the modulo and read "01:01:01".
QString clockText(qint64 seconds)
{
    return englishLocale().toString(QTime(0, 0).addSecs(int(std::max<qint64>(0, seconds) % 86400)),
                                    QStringLiteral("hh:mm:ss"));
}

void toast(int text, int ms)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, ms, true);
}

// What the player's draw callback may read of a window, copied on the GUI
// thread whenever it changes. A window is listed only while its session is
// open: stop takes it out before the session closes, so no callback reaches
// a window that is gone.
struct DrawState {
    Widget_Menu_OpenVideo *window = nullptr;
    void *handle = nullptr;
    int kind = 0;
    bool zoom = false;
    // In pixels of the video widget. The callback divides it by the width and height copied with
    // it, so the three must come from the same publishDrawState() call.
    QRect drag;
    int width = 0, height = 0;
};
// Guards drawTable() between the GUI thread and the draw callback. The callback holds it for its
// whole run, so taking an entry out under this lock also waits for a callback that is using the
// window.
QMutex g_drawLock;
// Keyed by the session's tag (see Widget_Menu_OpenVideo::statusTag).
QHash<quintptr, DrawState> &drawTable()
{
    static QHash<quintptr, DrawState> table;
    return table;
}

// Tags of the sessions of every file player of the process; never 0 and
// never used twice, unlike the addresses of windows and player handles.
void *nextSessionTag()
{
    // Pre-increment makes the first tag 1. The value is a counter in the form of a pointer, to fit
    // the session's user field, and must not be dereferenced.
    static std::atomic<quintptr> last{0};
    return reinterpret_cast<void *>(++last);
}

} // namespace

Widget_Menu_OpenVideo::Widget_Menu_OpenVideo(QWidget *parent, const FilePlayerOptions &options)
    : Widget_DialogBase(parent)
    , m_options(options)
{
    m_positionTimer.setInterval(1000);
    // Each change of the search text restarts this single shot, so the list is filtered two
    // seconds after the last keystroke: edits at 0, 1 and 1.5 seconds lead to one search at 3.5.
    m_searchTimer.setInterval(2000);
    m_searchTimer.setSingleShot(true);
    // Creates the widgets that the connections below dereference, so it must come first.
    buildForm();
    setAcceptDrops(true);

    // The signal is emitted from the draw callback. When that runs on the player's thread, Qt
    // queues the call and recvplaymsg() runs later on the GUI thread, possibly after the session
    // has closed.
    connect(this, &Widget_Menu_OpenVideo::sendplaymsg, this, &Widget_Menu_OpenVideo::recvplaymsg,
            Qt::UniqueConnection);
    // With tracking off, the slider's value() does not follow the handle during a drag, so the
    // moved position is kept here for videoSliderReleased().
    connect(m_slider, &QSlider::sliderMoved, this, [this](int v) { m_sliderPos = v; });
    connect(m_slider, &QSlider::sliderPressed, this, &Widget_Menu_OpenVideo::videoSliderPressed);
    connect(m_slider, &QSlider::sliderReleased, this, QOverload<>::of(&Widget_Menu_OpenVideo::videoSliderReleased));
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchTimer.start(); });
    connect(&m_searchTimer, &QTimer::timeout, this, &Widget_Menu_OpenVideo::SearchItem);
    connect(&m_positionTimer, &QTimer::timeout, this, &Widget_Menu_OpenVideo::OnTimer);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &Widget_Menu_OpenVideo::itemDoubleClicked);
    connect(m_list, &QListWidget::entered, this, &Widget_Menu_OpenVideo::itemEnterEvent);
    connect(m_fisheyePanel, &YdFisheyeModeWidget::setFisheyeModeReq, this,
            [this](FISHEYE_COMB_TYPE_E mode) { setFisheyeModeRsp(int(mode)); });
    connect(m_volumeWidget, &YdVolumeWidget::setVolumeReq, this, &Widget_Menu_OpenVideo::setVolumeResp);
    connect(m_volumeWidget, &YdVolumeWidget::SoundControlReq, this, &Widget_Menu_OpenVideo::setSoundResp);
    connect(m_volumeWidget, &YdVolumeWidget::volumepageclose, this, &Widget_Menu_OpenVideo::closeVolume);

    connect(m_addBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::addNewFile);
    connect(m_dirBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::SelectFileDir);
    connect(m_clearBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::closeRsp);
    connect(m_showBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::hideListWidget);
    connect(m_slowBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::slow);
    connect(m_playBtn, &QPushButton::clicked, this, QOverload<>::of(&Widget_Menu_OpenVideo::play));
    connect(m_stopBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::stop);
    connect(m_fastBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::fast);
    connect(m_stepBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::single_step);
    connect(m_fishBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::hideOrShowFishDlg);
    connect(m_soundBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::sound);
    connect(m_zoomBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::zoom);
    connect(m_captureBtn, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::capture);
}

Widget_Menu_OpenVideo::~Widget_Menu_OpenVideo()
{
    // Must run while the object is whole: it takes the window out of the draw table and closes the
    // session, so no callback can reach a destroyed window. The child widgets it touches still
    // exist, since QWidget deletes them later.
    stop();
}

YdClientSvgPushBtn *Widget_Menu_OpenVideo::makeButton(const char *name, int tip, const QString &icon, bool)
{
    auto *b = new YdClientSvgPushBtn(this);
    // buildForm() later gives all these buttons one shared object name, so the individual name
    // lives in this property, where button() looks for it.
    b->setProperty("formName", QString::fromLatin1(name));
    b->setToolTip(languageText(tip));
    b->setImage(imagePath(icon), QString(), 4, 2);
    b->setProperty("iconName", icon);
    return b;
}

YdClientSvgPushBtn *Widget_Menu_OpenVideo::button(const QString &objectName) const
{
    for (YdClientSvgPushBtn *b : findChildren<YdClientSvgPushBtn *>())
        if (b->property("formName").toString() == objectName)
            return b;
    return nullptr;
}

void Widget_Menu_OpenVideo::buildForm()
{
    resize(1178, 598);
    auto *grid = new QGridLayout(this);

    m_fisheyePanel = new YdFisheyeModeWidget(this);
    m_fisheyePanel->setObjectName(QStringLiteral("fisheyeCtrlPanel"));
    m_fisheyePanel->setMinimumWidth(160);
    m_fisheyePanel->setMaximumWidth(200);
    m_fisheyePanel->hide();
    grid->addWidget(m_fisheyePanel, 0, 0);

    m_video = new Widget_Video(this);
    m_video->setObjectName(QStringLiteral("widget"));
    m_video->setMinimumSize(704, 470);
    // Sends moves without a pressed button too. The fisheye mode forwards them and takes its last
    // point from them, while zoomMouse() ignores them unless a drag is under way.
    m_video->setMouseTracking(true);
    m_video->installEventFilter(this);
    grid->addWidget(m_video, 0, 1);

    auto *listColumn = new QVBoxLayout;
    m_search = new ydBaseLineEdit(this);
    m_search->setObjectName(QStringLiteral("lineEdit"));
    m_search->setPlaceholderText(languageText(kSearchPlaceholder));
    m_search->hide();
    listColumn->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setFixedWidth(280);
    m_list->setAlternatingRowColors(true);
    m_list->setSpacing(3);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->hide();
    listColumn->addWidget(m_list);
    grid->addLayout(listColumn, 0, 2);

    m_buttonPanel = new QFrame(this);
    m_buttonPanel->setObjectName(QStringLiteral("buttonPanel"));
    auto *panel = new QVBoxLayout(m_buttonPanel);
    auto *sliderRow = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, m_buttonPanel);
    m_slider->setObjectName(QStringLiteral("videoSlider"));
    // The position is kept in thousandths of the file's length, whatever the length is;
    // showPosition() and seekTo() convert both ways.
    m_slider->setRange(0, 1000);
    m_slider->setPageStep(1);
    m_slider->setTracking(false);
    m_slider->installEventFilter(this);
    sliderRow->addWidget(m_slider);
    m_addBtn = makeButton("addRecFile", kAddFileTip, QStringLiteral("playback/Zoom+Timeline"));
    m_dirBtn = makeButton("openRecDir", kAddFolderTip, QStringLiteral("playback/openfile"));
    m_clearBtn = makeButton("ClearRecFiles", kClearTip, QStringLiteral("Equipmentmanagement/delete"), true);
    m_clearBtn->hide();
    m_showBtn = makeButton("showOrHideBtn", kShowListTip, QStringLiteral("playback/RightTimeline"));
    for (YdClientSvgPushBtn *b : {m_addBtn, m_dirBtn, m_clearBtn, m_showBtn}) {
        b->setIconSize(QSize(20, 20));
        sliderRow->addWidget(b);
    }
    panel->addLayout(sliderRow);

    auto *controls = new QHBoxLayout;
    m_slowBtn = makeButton("slowBtn", kSlowTip, QStringLiteral("playback/Controlbar_Backward"));
    m_playBtn = makeButton("playBtn", kPlayTip, QStringLiteral("playback/Controlbar_play"));
    m_stopBtn = makeButton("stopBtn", kStopTip, QStringLiteral("playback/Controlbar_stop"));
    m_fastBtn = makeButton("fastBtn", kFastTip, QStringLiteral("playback/Controlbar_forward"));
    m_stepBtn = makeButton("single_stepBtn", kSingleFrameText, QStringLiteral("playback/Controlbar_single"));
    m_fishBtn = makeButton("fishBtn", kFisheyeTip, QStringLiteral("preview/CtrBar_fisheye"));
    m_fishBtn->setCheckable(true);
    m_speedLabel = new QLabel(m_buttonPanel);
    m_speedLabel->setObjectName(QStringLiteral("Speed"));
    m_speedLabel->setFixedWidth(40);
    m_soundBtn = makeButton("soundBtn", kSoundTip, QStringLiteral("playback/Controlbar_mute"));
    m_zoomBtn = makeButton("zoomBtn", kZoomTip, QStringLiteral("preview/CtrBar_zoom"));
    m_zoomBtn->setCheckable(true);
    m_captureBtn = makeButton("captureBtn", kCaptureTip, QStringLiteral("preview/CtrBar_snap"));
    for (YdClientSvgPushBtn *b : {m_slowBtn, m_playBtn, m_stopBtn, m_fastBtn, m_stepBtn, m_fishBtn}) {
        b->setIconSize(QSize(24, 24));
        controls->addWidget(b);
    }
    controls->addWidget(m_speedLabel);
    controls->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (YdClientSvgPushBtn *b : {m_soundBtn, m_zoomBtn, m_captureBtn}) {
        b->setIconSize(QSize(24, 24));
        controls->addWidget(b);
    }
    panel->addLayout(controls);
    m_timeLabel = new QLabel(languageText(kNoTimeText), m_buttonPanel);
    m_timeLabel->setObjectName(QStringLiteral("label"));
    panel->addWidget(m_timeLabel);
    grid->addWidget(m_buttonPanel, 1, 0, 1, 3);

    // Comes after the last makeButton() call, because it renames the buttons that exist at this
    // moment.
    for (YdClientSvgPushBtn *b : findChildren<YdClientSvgPushBtn *>())
        b->setObjectName(QStringLiteral("previewCtrBtn"));
    // The controls stay disabled until setPlayState() first runs, which is when a file has opened.
    // The first file is therefore started by a double click on its row or by addFile() with
    // autoplay.
    for (QWidget *w : std::initializer_list<QWidget *>{m_playBtn, m_stopBtn, m_fastBtn, m_slowBtn, m_stepBtn, m_zoomBtn,
                                                      m_captureBtn, m_soundBtn, m_fishBtn, m_slider})
        w->setEnabled(false);
    if (!m_options.fisheyeButton)
        m_fishBtn->hide();

    m_volumeWidget = new YdVolumeWidget(this);
    // As a popup it is a window of its own, which is why sound() places it in global coordinates,
    // and a click outside closes it without passing through sound().
    m_volumeWidget->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    m_volumeWidget->hide();
}

// Goes from path to row widget through m_fileWidgets and then scans the rows for that widget. An
// unknown path gives a null entry, which ends the loop before its first pass.
QListWidgetItem *Widget_Menu_OpenVideo::itemOf(const QString &path) const
{
    ydPlayerListItem *entry = m_fileWidgets.value(path);
    for (int i = 0; entry && i < m_list->count(); ++i)
        if (m_list->itemWidget(m_list->item(i)) == entry)
            return m_list->item(i);
    return nullptr;
}

// The way back: the item leads to its row widget, and the map is searched by value for the path.
// It yields an empty string once the path has left m_fileWidgets, so removal code must ask for the
// path first.
QString Widget_Menu_OpenVideo::pathOf(QListWidgetItem *item) const
{
    if (!item)
        return QString();
    auto *entry = qobject_cast<ydPlayerListItem *>(m_list->itemWidget(item));
    return entry ? m_fileWidgets.key(entry) : QString();
}

// ---- the list ---------------------------------------------------------------------

void Widget_Menu_OpenVideo::addFile(const QString &path, bool autoplay)
{
    // Paths are compared as given. A path already in the list is left alone, and autoplay does not
    // start it again.
    if (m_fileWidgets.contains(path))
        return;
    auto *item = new QListWidgetItem;
    item->setToolTip(QFileInfo(path).absoluteFilePath());
    item->setSizeHint(QSize(250, 66));
    if (m_options.shadedRows)
        item->setBackground(QColor(126, 126, 126, 255));
    m_list->addItem(item);
    auto *entry = new ydPlayerListItem(this);
    entry->setFile(path);
    entry->setFileName(QFileInfo(path).fileName());
    connect(entry, &ydPlayerListItem::remoteCurItem, this, &Widget_Menu_OpenVideo::remoteCurItemWidget);
    m_list->setItemWidget(item, entry);
    // With nothing open the newest row becomes current, since play() without an item takes the
    // current one. During playback the selection is not disturbed.
    if (!m_playID)
        m_list->setCurrentItem(item);
    // Must come before play(): openFile() gets the path through pathOf(), which reads this map,
    // and returns without opening anything when the path is empty.
    m_fileWidgets.insert(path, entry);
    m_passwords.insert(item, QString());
    // Checked per file, so adding a, b and c plays a and only lists the other two. If a fails to
    // open, m_playID is still null and b is tried next.
    if (autoplay && !m_playID)
        play(item, QString());
}

void Widget_Menu_OpenVideo::addNewFile()
{
    YdMacFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QString filter;
    for (const QString &ext : videoExtensions())
        filter += QStringLiteral("*.") + ext + QLatin1Char(' ');
    dialog.setNameFilter(filter);
    dialog.setDirectory(lastFileDialogFolder());
    dialog.setItemDelegate(new YdItemDelegate(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return;
    lastFileDialogFolder() = QFileInfo(chosen.first()).absolutePath();
    QStringList files;
    for (const QString &p : chosen) {
        const QFileInfo info(p);
        // A chosen folder contributes the playable files directly inside it; its subfolders are
        // not entered.
        if (info.isDir()) {
            const QString folder = p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
            for (const QString &name : QDir(p).entryList(QDir::Files))
                if (hasPlayableMark(name))
                    files << folder + name;
        } else if (hasPlayableMark(p)) {
            files << p;
        }
    }
    for (const QString &f : files)
        addFile(f, true);
}

void Widget_Menu_OpenVideo::SelectFileDir()
{
    YdMacFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setDirectory(lastFileDialogFolder());
    dialog.setItemDelegate(new YdItemDelegate(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const QString &folder : dialog.selectedFiles()) {
        lastFileDialogFolder() = folder;
        const QFileInfoList entries =
            QDir(folder).entryInfoList({QStringLiteral("*.rf"), QStringLiteral("*.mp4"), QStringLiteral("*.avi"),
                                        QStringLiteral("*.lf")},
                                       QDir::Files);
        for (const QFileInfo &e : entries)
            if (hasPlayableMark(e.absoluteFilePath()))
                addFile(e.absoluteFilePath(), false);
    }
}

void Widget_Menu_OpenVideo::SearchItem()
{
    m_searchTimer.stop();
    const QString text = m_search->text();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        auto *entry = qobject_cast<ydPlayerListItem *>(m_list->itemWidget(item));
        // An empty search text shows all rows again. Hidden rows stay in the list and in the maps,
        // so clearing the search needs no reload.
        item->setHidden(!text.isEmpty() && !(entry && entry->fileName().contains(text, Qt::CaseSensitive)));
    }
}

void Widget_Menu_OpenVideo::remoteCurItemWidget(QWidget *widget)
{
    QListWidgetItem *item = nullptr;
    for (int i = 0; i < m_list->count() && !item; ++i)
        if (m_list->itemWidget(m_list->item(i)) == widget)
            item = m_list->item(i);
    if (!item)
        return;
    // The path is read while the row widget is still attached and mapped; after the next line
    // pathOf() would find nothing for this item.
    const QString path = pathOf(item);
    m_fileWidgets.remove(path);
    if (item == m_list->currentItem())
        stop();
    // customEvent() still uses m_playingItem after a stop, so it must not keep pointing at an item
    // that is deleted below.
    if (item == m_playingItem)
        m_playingItem = nullptr;
    m_list->removeItemWidget(item);
    // Passwords are keyed by the item's address. Left behind, this entry could be taken over by a
    // later item allocated at the same address.
    m_passwords.remove(item);
    delete item;
}

void Widget_Menu_OpenVideo::clearAllItems()
{
    // The session is closed first; then the pointer and both maps that refer to rows are emptied
    // before clear() destroys the rows themselves.
    stop();
    m_playingItem = nullptr;
    m_fileWidgets.clear();
    m_passwords.clear();
    m_list->clear();
}

void Widget_Menu_OpenVideo::closeRsp() { clearAllItems(); }

void Widget_Menu_OpenVideo::itemEnterEvent(QModelIndex) {}

void Widget_Menu_OpenVideo::itemDoubleClicked(QListWidgetItem *item)
{
    // Needed before play(), which with a session open would pause or resume the present file
    // instead of opening this one.
    stop();
    play(item, QString());
}

void Widget_Menu_OpenVideo::hideListWidget()
{
    m_listHidden = !m_listHidden;
    m_list->setVisible(!m_listHidden);
    m_search->setVisible(!m_listHidden);
    m_clearBtn->setVisible(!m_listHidden);
    m_showBtn->setToolTip(languageText(kListToggleTip));
    const QString icon = m_listHidden ? QStringLiteral("playback/RightTimeline") : QStringLiteral("playback/LeftTimeline");
    m_showBtn->setImage(imagePath(icon), QString(), 4, 2);
    m_showBtn->setProperty("iconName", icon);
    m_showBtn->setIconSize(QSize(20, 20));
}

// ---- opening and closing ----------------------------------------------------------

void Widget_Menu_OpenVideo::play(QListWidgetItem *listitem) { play(listitem, QString()); }

// The play button's slot. The null item means the current row when nothing is open; during a
// session the item is not looked at.
void Widget_Menu_OpenVideo::play() { play(nullptr, QString()); }

void Widget_Menu_OpenVideo::play(QListWidgetItem *listitem, QString password)
{
    if (!m_playID) {
        openFile(listitem, password);
        return;
    }
    // The states are 0 playing at normal speed, 1 stopped, 2 paused, and 3 playing at a changed
    // speed or frame by frame. The shown state changes after the session has accepted the request,
    // and resuming from a pause goes back to normal speed, index 5.
    switch (m_playState) {
    case 0:
        if (sendOperation(QStringLiteral("pause")) == 0) {
            m_speed = 5;
            setPlayState(2);
        }
        break;
    case 2:
        if (sendOperation(QStringLiteral("normal")) == 0) {
            m_speed = 5;
            setPlayState(0);
        }
        break;
    // Here the button returns to normal speed instead of pausing. At x4, index 7, it sends "4
    // times faster" once more and then, through sendSpeed() with index 5, "normal".
    case 3: {
        if (sendOperation(QString::fromLatin1(kSpeeds[m_speed].operation)) != 0)
            return;
        const int previous = m_speed;
        m_speed = 5;
        if (sendSpeed(previous) == -1)
            m_speed = previous;
        setPlayState(0);
        break;
    }
    default:
        break;
    }
}

void Widget_Menu_OpenVideo::openFile(QListWidgetItem *item, const QString &password)
{
    m_playingItem = nullptr;
    // The last played time is the file's before: a snapshot of this one
    // must not be named by it.
    m_playedTime.clear();
    if (!item)
        item = m_list->currentItem();
    if (!item)
        return;
    auto *entry = qobject_cast<ydPlayerListItem *>(m_list->itemWidget(item));
    const QString path = pathOf(item);
    if (!entry || path.isEmpty())
        return;

    // Opened just to see whether the file can be read, so that an unreadable one gets its own
    // message before a session is tried.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_fileType = RecordFileUnreadable;
        toast(kCannotReadText, 3000);
        return;
    }
    file.close();
    // The kind goes along with the handle in all session calls, so it has to stay unchanged from
    // the open to the close.
    m_fileType = recordFileKindOf(path);
    m_zoomBtn->setVisible(m_fileType == RecordFileOwn);

    // askPassword() comes back through play() with a password that is not empty, while m_playID is
    // still null. The second pass therefore skips this branch and opens the file.
    if (password.isEmpty() && entry->isEncrypted()) {
        m_video->setPlaying(false);
        askPassword(item);
        return;
    }

    QJsonObject request;
    request.insert(QStringLiteral("file name"), path);
    request.insert(QStringLiteral("strategy"), m_options.strategy);
    // The log line never carries the password.
    const QByteArray logged = QJsonDocument(request).toJson(QJsonDocument::Compact);
    if (!password.isEmpty())
        request.insert(QStringLiteral("password"), password);
    ydLocalPlaybackParam param;
    param.receiver = this;
    // The status texts come back with the tag of the session they belong
    // to: those of a file closed since are told apart from the next file's.
    m_statusTag = nextSessionTag();
    param.user = m_statusTag;
    param.json = QJsonDocument(request).toJson(QJsonDocument::Indented);
    param.window = reinterpret_cast<void *>(m_video->winId());
    // The cast takes the signature out of the compiler's hands, so a change to the parameters of
    // drawCallback() has to be matched by hand with what the session calls.
    param.draw = reinterpret_cast<sdk_draw_callback>(&Widget_Menu_OpenVideo::drawCallback);
    int error = -1;
    m_playID = local_session_open_playback(m_fileType, kLocalPlaybackKind, param, &error);
    qDebug() << "localplay:" << logged << "m_playID:" << m_playID;
    const int failedText = path.right(3).compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0 ? kAviFailedText
                                                                                                 : kCannotPlayText;
    if (!m_playID) {
        toast(error == kPasswordRefused ? kBadPasswordText : failedText, 3000);
        m_video->setPlaying(false);
        return;
    }
    // Possible only now that the handle is known. A callback that came earlier finds no entry for
    // its tag and returns without drawing.
    publishDrawState();

    char buffer[kInfoBufferSize] = {};
    const QByteArray pw = password.toUtf8();
    const int info = record_file_get_info(m_fileType, path.toUtf8().constData(), buffer, kInfoBufferSize, pw.constData());
    Json::Value v;
    // The length is bounded by the buffer size, so a reply that fills the buffer without a
    // terminating zero is not read past its end.
    const bool read = info == 0 && ydjson::parse_object(buffer, qstrnlen(buffer, kInfoBufferSize), v);
    if (!read || v.empty()) {
        if (read)
            entry->setTimeText(QStringLiteral("invalid File"));
        {
            // The same order as in stop(): the window leaves the table before the session is
            // closed.
            QMutexLocker g(&g_drawLock);
            drawTable().remove(quintptr(m_statusTag));
        }
        local_session_close(m_fileType, m_playID);
        m_playID = nullptr;
        m_statusTag = nullptr;
        toast(failedText, 3000);
        m_video->setPlaying(false);
        return;
    }
    // Files with an "end time" give begin and end as texts, from which positions are worked out as
    // differences. The others give a single number, which showPosition() and seekTo() use as the
    // whole span.
    const Json::Value *end = ydjson::present(v, "end time");
    if (end) {
        m_endTime = QString::fromStdString(ydjson::text_or(*end));
        m_beginTime = QString::fromStdString(ydjson::text_or(ydjson::at(v, "begin time")));
        const QDateTime b = parseDateTime(m_beginTime, kOpenVideoTimeFormat);
        const QDateTime e = parseDateTime(m_endTime, kOpenVideoTimeFormat);
        // From 10:00:00 to 10:30:05 there are 1805 seconds, shown as "00:30:05". If either time
        // does not parse, the length is shown as zero.
        entry->setTimeText(clockText(b.isValid() && e.isValid() ? b.secsTo(e) : 0));
        showPosition(m_beginTime);
    } else {
        m_totalSeconds = ydjson::int_or<quint32>(ydjson::at(v, "end time millisecond"), 0u);
        qDebug() << "end:" << m_totalSeconds;
        entry->setTimeText(QStringLiteral("invalid File"));
        showPosition(QStringLiteral("0"));
    }
    // Started after the begin and end values are set, because each tick computes the position from
    // them.
    m_positionTimer.start();
    m_video->setPlaying(true);
    setPlayState(0);
    if (!password.isEmpty()) {
        // Remembered once the file has opened and its information was read, so a refused password
        // is not stored and the next attempt asks again.
        m_passwords[item] = password;
        entry->setLocked(false);
    }
    m_playingItem = item;
}

void Widget_Menu_OpenVideo::askPassword(QListWidgetItem *item)
{
    // A password that worked before is reused without a prompt. customEvent() empties it after a
    // failed integrity check, which brings the prompt back.
    const QString stored = m_passwords.value(item);
    if (!stored.isEmpty()) {
        play(item, stored);
        return;
    }
    auto *prompt = new ydinputpsdwidget;
    prompt->setLengthRange(6, 32);
    Dialog_Base frame(prompt, languageText(kPasswordTitle), this);
    const int result = frame.exec();
    const QString password = prompt->password;
    // A cancelled prompt or an empty password ends the attempt here. An empty one passed on would
    // lead openFile() straight back to this prompt.
    if (result == 1 && !password.isEmpty())
        play(item, password);
}

void Widget_Menu_OpenVideo::stop()
{
    // Callers need not check for a session: the destructor, clearAllItems() and a double click
    // call this in whatever state the player is.
    if (!m_playID)
        return;
    m_volumeWidget->setVolumeState(false, 25, 0, 100);
    m_volumeWidget->hide();
    m_volumeShown = false;
    // Sound, zoom and fisheye are switched off through the session, so this part needs the handle
    // and must stay ahead of the close. zoom() is a toggle, hence the check of m_zoomMode before
    // it is called.
    if (m_soundOpen)
        setSoundResp(false);
    if (m_zoomMode)
        zoom();
    m_zoomBtn->setChecked(false);
    if (m_fisheyeShown) {
        m_fisheyePanel->resetMode();
        m_fisheyePanel->hide();
        m_fishBtn->setChecked(false);
        local_session_fish_set_mode(m_fileType, m_playID, kFisheyeOff);
    }
    m_positionTimer.stop();
    m_video->setPlaying(false);
    {
        QMutexLocker g(&g_drawLock);
        drawTable().remove(quintptr(m_statusTag));
    }
    // Called after the lock is released. If the close waits for a running callback while that
    // callback waits for the lock, holding it here would hang both threads.
    local_session_close(m_fileType, m_playID);
    m_playID = nullptr;
    m_statusTag = nullptr;
    m_zoomMode = false;
    m_pausedBySlot = false;
    m_singleFrame = false;
    m_fisheyeShown = false;
    m_speed = 5;
    m_slider->setValue(0);
    m_timeLabel->setText(languageText(kNoTimeText));
    // Comes last because it reads m_fisheyeShown and m_zoomMode, which were reset just above.
    setPlayState(1);
}

// Sets the play button and the enabled state of the controls for one state. It sends nothing to
// the session, so callers make their request first.
void Widget_Menu_OpenVideo::setPlayState(int state)
{
    m_playState = state;
    const bool playing = state == 0;
    m_playBtn->setEnabled(true);
    const QString icon = playing ? QStringLiteral("playback/Controlbar_pause") : QStringLiteral("playback/Controlbar_play");
    m_playBtn->setImage(imagePath(icon), QString(), 4, 2);
    m_playBtn->setProperty("iconName", icon);
    m_playBtn->setToolTip(languageText(playing ? kPauseTip : kPlayTip));
    m_playBtn->setObjectName(QStringLiteral("previewCtrBtn"));
    m_playBtn->setIconSize(QSize(24, 24));
    m_stopBtn->setEnabled(state != 1);
    const bool others = state == 0 || state == 3;
    for (QWidget *w : std::initializer_list<QWidget *>{m_slowBtn, m_fastBtn, m_captureBtn, m_soundBtn, m_slider})
        w->setEnabled(others);
    // Zoom and fisheye exclude each other, as both take the mouse over the video: while one is on,
    // the button of the other is disabled. Frame stepping is ruled out during fisheye as well.
    m_stepBtn->setEnabled(others && !m_fisheyeShown);
    m_zoomBtn->setEnabled(others && !m_fisheyeShown);
    m_fishBtn->setEnabled(others && !m_zoomMode);
    // The label survives in states 2 and 3, so the speed text that sendSpeed() wrote before
    // setPlayState(3) stays visible.
    if (state == 0 || state == 1)
        m_speedLabel->clear();
}

// ---- play control -----------------------------------------------------------------

int Widget_Menu_OpenVideo::sendOperation(const QString &operation)
{
    // For a pause the request is {"operation type":"pause"}. Callers take a result of 0 as
    // accepted.
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("operation type"), operation}}).toJson(QJsonDocument::Compact);
    return local_session_set_play_mode(m_fileType, m_playID, json.constData());
}

int Widget_Menu_OpenVideo::sendSpeed(int)
{
    // Label and request both come from m_speed, so callers set the new step first and put the old
    // one back when the result is -1.
    m_speedLabel->setText(QString::fromLatin1(kSpeeds[m_speed].label));
    const int r = sendOperation(QString::fromLatin1(kSpeeds[m_speed].operation));
    if (r == 0)
        m_playBtn->setEnabled(true);
    return r;
}

void Widget_Menu_OpenVideo::pause()
{
    if (!m_playID || sendOperation(QStringLiteral("pause")) != 0)
        return;
    m_pausedBySlot = true;
    // setPlayState(2) gives the paused look, but a changed speed is kept as state 3. The next
    // play() then takes its speed branch and goes back to normal from there.
    const int was = m_playState;
    setPlayState(2);
    if (was == 3)
        m_playState = 3;
}

void Widget_Menu_OpenVideo::fast()
{
    if (!m_playID)
        return;
    const int previous = m_speed;
    // Leaving frame stepping starts at x2, index 6, whatever the speed was before. Otherwise each
    // call goes up one step, 5 to 6 to 7, and stops at 9, x16.
    if (m_singleFrame) {
        m_singleFrame = false;
        m_speed = 6;
    } else {
        if (m_speed >= 9)
            return;
        ++m_speed;
    }
    if (sendSpeed(previous) == -1)
        m_speed = previous;
    else
        setPlayState(3);
}

void Widget_Menu_OpenVideo::slow()
{
    if (!m_playID)
        return;
    const int previous = m_speed;
    // The mirror of fast(): from frame stepping it goes to 1/2, index 4, otherwise down one step
    // until 1, which is 1/16.
    if (m_singleFrame) {
        m_singleFrame = false;
        m_speed = 4;
    } else {
        if (m_speed <= 1)
            return;
        --m_speed;
    }
    if (sendSpeed(previous) == -1)
        m_speed = previous;
    else
        setPlayState(3);
}

void Widget_Menu_OpenVideo::single_step()
{
    if (!m_playID)
        return;
    // Cleared before the request, so a refused step leaves fast() and slow() counting from the
    // present speed.
    m_singleFrame = false;
    if (sendOperation(QStringLiteral("single frame")) != 0)
        return;
    m_singleFrame = true;
    setPlayState(3);
    m_speedLabel->setText(languageText(kSingleFrameText));
    // setPlayState(3) has just enabled this button, so it has to be disabled after that call.
    m_fishBtn->setEnabled(false);
    m_playBtn->setEnabled(true);
}

// ---- position and seeking ---------------------------------------------------------

void Widget_Menu_OpenVideo::showPosition(const QString &played)
{
    // With begin 10:00:00, end 11:00:00 and played 10:15:00, at is 900 and total 3600, so the
    // slider goes to 250 and the label reads "00:15:00/01:00:00". For the two vendor kinds, played
    // is already a number counted from the start.
    qint64 at = 0, total = 0;
    if (m_fileType == RecordFileHikvision || m_fileType == RecordFileDahua) {
        at = played.toLongLong();
        total = m_totalSeconds;
    } else {
        // Kept for capture(), which names the snapshot by the time of the last position shown.
        m_playedTime = played;
        const QDateTime b = parseDateTime(m_beginTime, kOpenVideoTimeFormat);
        at = b.secsTo(parseDateTime(played, kOpenVideoTimeFormat));
        total = b.secsTo(parseDateTime(m_endTime, kOpenVideoTimeFormat));
    }
    const int permille = total > 0 ? int(double(at) / double(total) * 1000.0) : 0;
    // setValue() does not emit sliderMoved or sliderReleased, so following the playback does not
    // cause a seek. The test of total guards the division; the lower bound of 1 sets an open file
    // apart from the 0 that stop() writes.
    m_slider->setValue(std::max(1, permille));
    m_timeLabel->setText(QStringLiteral("%1/%2").arg(clockText(at), clockText(total)));
}

void Widget_Menu_OpenVideo::OnTimer()
{
    if (!m_playID)
        return;
    char buffer[64] = {};
    if (local_session_get_played_time(m_fileType, m_playID, buffer, sizeof buffer) < 0)
        return;
    showPosition(QString::fromUtf8(buffer, int(qstrnlen(buffer, sizeof buffer))));
}

void Widget_Menu_OpenVideo::videoSliderPressed()
{
    // Without this the timer would pull the handle away during a drag. A press on the handle can
    // arrive twice, from the event filter and from the slider's signal; the second call finds the
    // timer stopped and leaves the flag as it is.
    if (m_positionTimer.isActive()) {
        m_positionTimer.stop();
        m_restartTimer = true;
    }
}

void Widget_Menu_OpenVideo::videoSliderReleased() { videoSliderReleased(-1); }

void Widget_Menu_OpenVideo::videoSliderReleased(int value)
{
    if (!m_playID)
        return;
    // -1 stands for the end of a drag, whose position was kept in m_sliderPos: 499 becomes 500 and
    // the fraction 0.5. A click on the groove passes its own value, so 250 gives 0.25.
    seekTo(double(value == -1 ? m_sliderPos + 1 : value) / 1000.0);
}

void Widget_Menu_OpenVideo::seekTo(double fraction)
{
    // The reverse of showPosition(). A fraction of 0.25 between 10:00:00 and 11:00:00 adds 900
    // seconds and sends the time of day 10:15:00 with its date; vendor files get the same fraction
    // of m_totalSeconds as a plain number.
    QString target;
    if (m_fileType == RecordFileHikvision || m_fileType == RecordFileDahua) {
        target = QString::number(qint64(fraction * double(m_totalSeconds)));
    } else {
        const QDateTime b = parseDateTime(m_beginTime, kOpenVideoTimeFormat);
        const qint64 span = b.secsTo(parseDateTime(m_endTime, kOpenVideoTimeFormat));
        target = englishLocale().toString(b.addSecs(qint64(fraction * double(span))), kOpenVideoTimeFormat);
    }
    if (m_restartTimer)
        m_positionTimer.start();
    local_session_seek(m_fileType, m_playID, target.toUtf8().constData());
}

// ---- snapshot and sound -----------------------------------------------------------

void Widget_Menu_OpenVideo::capture()
{
    const QString path = pathOf(m_list->currentItem());
    if (path.isEmpty()) {
        toast(kSnapshotFailedText, 3000);
        return;
    }
    // Only our own recordings tell the time of the frame shown; a vendor's
    // file counts seconds from its start, so its picture is named by the
    // moment it is taken.
    const bool vendorFile = m_fileType == RecordFileHikvision || m_fileType == RecordFileDahua;
    QString time = vendorFile ? QString() : m_playedTime;
    // Vendor files arrive here with an empty time and take the clock; so does one of our own
    // recordings whose last position text is not a valid time.
    if (!parseDateTime(time, kOpenVideoTimeFormat).isValid())
        time = formatDateTime(yd::Clock::instance().now(), kOpenVideoTimeFormat);
    const QString picture = playbackSnapshotPath(path, time);
    if (picture.isEmpty()) {
        toast(kSnapshotFailedText, 3000);
        return;
    }
    // An earlier picture of that name is never taken away by a failure.
    const bool existed = QFileInfo::exists(picture);
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("picture name"), picture}}).toJson(QJsonDocument::Indented);
    if (local_session_capture(m_fileType, m_playID, json.constData()) == 0) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(picture, true, 1, false, 3000, true);
        return;
    }
    // A failed capture may have left a partial file under this name. It is removed only if the
    // name was free before the attempt.
    if (!existed)
        QFile::remove(picture);
    toast(kSnapshotFailedText, 3000);
}

void Widget_Menu_OpenVideo::sound()
{
    if (!m_playID)
        return;
    // Toggles the volume popup; turning the sound itself on and off is left to the popup's
    // signals, which lead to setSoundResp().
    if (m_volumeShown) {
        m_volumeWidget->hide();
        m_volumeShown = false;
        return;
    }
    const QPoint at = m_soundBtn->mapToGlobal(QPoint(0, 0));
    // Sized first, because the height is needed to set the popup's lower edge at the top of the
    // button.
    m_volumeWidget->adjustSize();
    m_volumeWidget->move(at.x(), at.y() - m_volumeWidget->height());
    m_volumeWidget->show();
    m_volumeShown = true;
}

void Widget_Menu_OpenVideo::closeVolume()
{
    const QRect button(m_soundBtn->mapToGlobal(QPoint(0, 0)), m_soundBtn->size());
    // A click on the sound button closes the popup before the button reports its click. The flag
    // is left set in that case, so sound() takes the click as a request to close and does not open
    // the popup again.
    if (!button.contains(QCursor::pos()))
        m_volumeShown = false;
}

void Widget_Menu_OpenVideo::setSoundResp(bool bOpen)
{
    if (bOpen) {
        local_session_enable_sound(m_fileType, m_playID, 1);
        // The volume is sent along with the switch, so playback starts at the level the popup
        // shows. The lower bound keeps a negative value from turning into a huge unsigned one.
        local_session_set_volume(m_fileType, m_playID, unsigned(std::max(0, m_volumeWidget->value())));
        m_soundBtn->setToolTip(languageText(kSoundTip));
        m_soundBtn->setImage(imagePath(QStringLiteral("playback/Controlbar_volume")), QString(), 4, 2);
        m_soundBtn->setProperty("iconName", QStringLiteral("playback/Controlbar_volume"));
        m_soundOpen = true;
    } else {
        local_session_enable_sound(m_fileType, m_playID, 0);
        m_soundBtn->setImage(imagePath(QStringLiteral("playback/Controlbar_mute")), QString(), 4, 2);
        m_soundBtn->setProperty("iconName", QStringLiteral("playback/Controlbar_mute"));
        m_soundOpen = false;
    }
}

void Widget_Menu_OpenVideo::setVolumeResp(int value)
{
    local_session_set_volume(m_fileType, m_playID, unsigned(std::max(0, value)));
}

// ---- digital zoom -----------------------------------------------------------------

void Widget_Menu_OpenVideo::zoom()
{
    if (!m_zoomMode) {
        m_zoomMode = true;
        m_zoomBtn->setChecked(true);
        QPixmap cursor(imagePath(QStringLiteral("preview/zoom_mouse_icon")));
        if (cursor.isNull()) {
            cursor = QPixmap(32, 32);
            cursor.fill(Qt::transparent);
        }
        m_video->setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
    } else {
        m_zoomBtn->setChecked(false);
        m_zoomMode = false;
        // Leaving zoom forgets the drag and the selected region and sends the full view, so the
        // picture is whole when the mode ends.
        m_lastPoint = m_pressPoint = QPoint();
        m_dragRect = m_zoomRect = QRect();
        sendViewArea(QRect());
        m_video->unsetCursor();
    }
    // Without a session the button keeps the state that setPlayState() gave it. stop() calls this
    // method before it drops the handle, so the check passes there.
    if (m_playID)
        m_fishBtn->setEnabled(!m_zoomMode && (m_playState == 0 || m_playState == 3));
    publishDrawState();
}

void Widget_Menu_OpenVideo::sendViewArea(const QRect &region)
{
    // The session takes left, top, right and bottom as fractions of the widget. In an 800 by 400
    // widget, a region at 200,100 sized 400 by 200 becomes 0.25, 0.25, 0.74875 and 0.7475, since
    // QRect's right and bottom are the last pixels inside, 599 and 299. A null region means the
    // whole picture.
    const float w = float(std::max(1, m_video->width())), h = float(std::max(1, m_video->height()));
    float area[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (!region.isNull()) {
        area[0] = float(region.left()) / w;
        area[1] = float(region.top()) / h;
        area[2] = float(region.right()) / w;
        area[3] = float(region.bottom()) / h;
    }
    m_lastViewArea = QRectF(QPointF(area[0], area[1]), QPointF(area[2], area[3]));
    if (m_playID)
        local_session_adjust_view_area(m_fileType, m_playID, area);
}

bool Widget_Menu_OpenVideo::zoomMouse(QEvent *event)
{
    // Read as a mouse event only in the cases of mouse events: others pass
    // through here too.
    const auto mousePos = [event] { return static_cast<QMouseEvent *>(event)->pos(); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressPoint = m_lastPoint = mousePos();
        m_dragging = true;
        return true;
    case QEvent::MouseMove: {
        if (!m_dragging)
            return false;
        const QPoint p = mousePos();
        // A drag counts once it has moved at least 4 pixels on both axes: from 100,100 a move to
        // 150,103 is swallowed. The next test skips steps too small to be worth a redraw.
        if (std::abs(p.x() - m_pressPoint.x()) < 4 || std::abs(p.y() - m_pressPoint.y()) < 4)
            return true;
        if (std::abs(p.x() - m_lastPoint.x()) <= 2 && std::abs(p.y() - m_lastPoint.y()) < 3)
            return true;
        // Updated for accepted moves only, so a press without a real drag leaves it equal to
        // m_pressPoint. finishZoom() reads that as a plain click.
        m_lastPoint = p;
        m_dragRect = QRect(m_pressPoint, p).normalized();
        publishDrawState();
        return true;
    }
    case QEvent::MouseButtonRelease:
        finishZoom();
        return true;
    default:
        return false;
    }
}

void Widget_Menu_OpenVideo::finishZoom()
{
    m_dragging = false;
    // A plain click drops the region and shows the whole picture again.
    if (m_lastPoint == m_pressPoint) {
        m_dragRect = m_zoomRect = QRect();
        sendViewArea(QRect());
        publishDrawState();
        return;
    }
    if (m_dragRect.isEmpty()) {
        m_zoomRect = QRect();
    } else if (m_zoomRect.isNull()) {
        m_zoomRect = m_dragRect;
    } else {
        // The drag was made on an already enlarged picture, so it is scaled into the present
        // region. In an 800 by 400 widget showing 200,100 sized 400 by 200, both factors are 0.5,
        // and a drag at 100,50 sized 200 by 100 selects 250,125 sized 100 by 50.
        const float sx = float(m_zoomRect.width()) / float(std::max(1, m_video->width()));
        const float sy = float(m_zoomRect.height()) / float(std::max(1, m_video->height()));
        const QRect mapped(int(m_dragRect.left() * sx) + m_zoomRect.left(), int(m_dragRect.top() * sy) + m_zoomRect.top(),
                           int(m_dragRect.width() * sx), int(m_dragRect.height() * sy));
        // Limits the depth of the zoom: at a factor of 0.5 a drag of 16 by 16 would map to 8 by 8,
        // so the present region stays.
        if (mapped.width() >= 10 && mapped.height() >= 10)
            m_zoomRect = mapped;
    }
    sendViewArea(m_zoomRect);
    // Cleared and published so that the callback stops drawing the frame of the finished drag.
    m_dragRect = QRect();
    publishDrawState();
}

// ---- fisheye ----------------------------------------------------------------------

void Widget_Menu_OpenVideo::hideOrShowFishDlg()
{
    if (m_fisheyePanel->isHidden()) {
        m_fisheyePanel->show();
        m_fisheyeShown = true;
        m_zoomMode = false;
        m_fishBtn->setChecked(true);
    } else {
        m_fisheyePanel->resetMode();
        if (m_playID)
            local_session_fish_set_mode(m_fileType, m_playID, kFisheyeOff);
        m_fisheyePanel->hide();
        m_fisheyeShown = false;
        m_fishBtn->setChecked(false);
    }
    // Repeats the rule of setPlayState() for these two buttons, because the play state has not
    // changed and that method is not called here.
    const bool controls = m_playID && (m_playState == 0 || m_playState == 3);
    m_zoomBtn->setEnabled(controls && !m_fisheyeShown);
    m_stepBtn->setEnabled(controls && !m_fisheyeShown);
    publishDrawState();
}

void Widget_Menu_OpenVideo::setFisheyeModeRsp(int mode)
{
    if (m_playID && !m_pausedBySlot)
        local_session_fish_set_mode(m_fileType, m_playID, unsigned(mode));
}

void Widget_Menu_OpenVideo::fishControl(const QString &flag, QPoint at, int delta, bool wheel)
{
    if (!m_playID)
        return;
    // Positions are sent as fractions of the widget: 200,100 in an 800 by 400 widget gives 0.25
    // and 0.25. The delta is added for wheel events alone.
    const float w = float(std::max(1, m_video->width())), h = float(std::max(1, m_video->height()));
    QJsonObject o{{QStringLiteral("mouse flag"), flag},
                  {QStringLiteral("mouse x"), double(float(at.x()) / w)},
                  {QStringLiteral("mouse y"), double(float(at.y()) / h)}};
    if (wheel)
        o.insert(QStringLiteral("mouse delta"), delta);
    local_session_fish_control(m_fileType, m_playID, QJsonDocument(o).toJson(QJsonDocument::Indented).constData());
}

bool Widget_Menu_OpenVideo::fisheyeMouse(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        m_pressPoint = m_lastPoint = me->pos();
        fishControl(QStringLiteral("mouse lbutton down"), m_lastPoint, 0, false);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Release, double click and wheel use the last point known from a press or move. Mouse
        // tracking keeps it current even when no button is held.
        fishControl(QStringLiteral("mouse lbutton up"), m_lastPoint, 0, false);
        return true;
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QString flag = me->button() == Qt::LeftButton    ? QStringLiteral("mouse lbutton dbclick")
                             : me->button() == Qt::RightButton ? QStringLiteral("mouse rbutton dbclick")
                                                               : QString();
        fishControl(flag, m_lastPoint, 0, false);
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        m_lastPoint = me->pos();
        fishControl(QStringLiteral("mouse move"), m_lastPoint, 0, false);
        return true;
    }
    case QEvent::Wheel: {
        auto *we = static_cast<QWheelEvent *>(event);
        fishControl(QStringLiteral("mouse wheel"), m_lastPoint, we->angleDelta().y(), true);
        return true;
    }
    default:
        return false;
    }
}

// ---- events -----------------------------------------------------------------------

bool Widget_Menu_OpenVideo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_video) {
        // The callback scales the drag frame by the published size, so a new size has to reach the
        // table as well.
        if (event->type() == QEvent::Resize)
            publishDrawState();
        if (m_fisheyeShown)
            return fisheyeMouse(event) || Widget_DialogBase::eventFilter(watched, event);
        if (m_zoomMode && m_playID)
            return zoomMouse(event) || Widget_DialogBase::eventFilter(watched, event);
    } else if (watched == m_slider) {
        if (event->type() == QEvent::MouseButtonPress && m_slider->isEnabled())
            videoSliderPressed();
        // Handles a click on the groove. While the handle is being dragged isSliderDown() is true,
        // and the release is left to the slider's own sliderReleased signal.
        if (event->type() == QEvent::MouseButtonRelease && !m_zoomMode && !m_fisheyeShown && !m_slider->isSliderDown() &&
            m_slider->isEnabled()) {
            auto *me = static_cast<QMouseEvent *>(event);
            // A click at pixel 300 of a slider 600 wide gives 500. The product is formed in 64
            // bits so that it cannot overflow.
            const int at = int(qint64(me->pos().x()) * 1000 / std::max(1, m_slider->width()));
            if (at != m_slider->value()) {
                m_slider->setValue(at);
                videoSliderReleased(at);
            }
            // The slider still takes the release, which ends its page steps.
        }
    }
    return Widget_DialogBase::eventFilter(watched, event);
}

void Widget_Menu_OpenVideo::customEvent(QEvent *event)
{
    if (int(event->type()) != kLocalPlaybackKind)
        return;
    const auto *report = static_cast<QDevDataEvent *>(event);
    // A status of a file that was closed since (its end, posted before the
    // next file opened) says nothing about the file playing now.
    if (!m_playID || report->user != m_statusTag)
        return;
    const QByteArray payload = report->payload();
    Json::Value v;
    if (!ydjson::parse_object(payload.constData(), size_t(payload.size()), v))
        return;
    const std::string status = ydjson::text_or(ydjson::at(v, "status"));
    // For this report the status text is itself a JSON object, so it is parsed a second time.
    if (status.find("frame_info") != std::string::npos) {
        Json::Value inner;
        if (ydjson::parse_object(status, inner)) {
            const Json::Value &info = ydjson::at(inner, "frame_info");
            // A picture higher than wide, such as 1080 by 1920, is asked to keep its own
            // proportions. Other sizes send no request.
            if (info.isObject() && !info.empty() && m_playID &&
                ydjson::int_or<qint64>(ydjson::at(info, "height"), 0) > ydjson::int_or<qint64>(ydjson::at(info, "width"), 0)) {
                const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("proportion"),
                                                                   QStringLiteral("picture proportion")}})
                                            .toJson(QJsonDocument::Compact);
                local_session_set_proportion(m_fileType, m_playID, json.constData());
            }
        }
        return;
    }
    if (status == "file play end") {
        stop();
    } else if (status == "check crc failed") {
        toast(kIntegrityFailedText, 10000);
        stop();
        // stop() leaves m_playingItem set, which is what allows this step. Emptying the stored
        // password and locking the row make the next attempt ask for the password again; the
        // lookup first makes sure the row is still known.
        if (m_playingItem && m_passwords.contains(m_playingItem)) {
            m_passwords[m_playingItem].clear();
            if (auto *entry = qobject_cast<ydPlayerListItem *>(m_list->itemWidget(m_playingItem)))
                entry->setLocked(true);
        }
    }
}

QString Widget_Menu_OpenVideo::qualifyingDrop(const QMimeData *mime) const
{
    if (!mime || !mime->hasUrls())
        return QString();
    // The first local file with a playable suffix wins and the rest of the drop is ignored. A URL
    // that is not a local file gives an empty path and is passed over.
    for (const QUrl &url : mime->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && playableSuffixes().contains(QFileInfo(path).suffix(), Qt::CaseSensitive))
            return path;
    }
    return QString();
}

void Widget_Menu_OpenVideo::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts whatever carries URLs, because the drag can enter outside the video area. Position
    // and suffix are judged in dragMoveEvent() and once more on the drop.
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Widget_Menu_OpenVideo::dragMoveEvent(QDragMoveEvent *event)
{
    const bool inside = m_video->geometry().contains(event->pos());
    if (inside && !qualifyingDrop(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Widget_Menu_OpenVideo::dropEvent(QDropEvent *event)
{
    if (!m_video->geometry().contains(event->pos())) {
        event->ignore();
        return;
    }
    const QString path = qualifyingDrop(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The file is listed in either case, but it starts only when nothing else is open.
    addFile(path, true);
}

// ---- the player's thread ----------------------------------------------------------

void Widget_Menu_OpenVideo::publishDrawState()
{
    // Copies what the callback needs, so the callback does not read members that the GUI thread
    // may be changing. A change to the zoom mode, the drag, the widget size or the session must be
    // followed by this call, or the callback goes on with old values.
    QMutexLocker g(&g_drawLock);
    if (!m_playID) {
        drawTable().remove(quintptr(m_statusTag));
        return;
    }
    // The first call of a session creates its entry, later calls overwrite it.
    DrawState &s = drawTable()[quintptr(m_statusTag)];
    s.window = this;
    s.handle = m_playID;
    s.kind = m_fileType;
    s.zoom = m_zoomMode;
    s.drag = m_dragRect;
    s.width = m_video->width();
    s.height = m_video->height();
}

void Widget_Menu_OpenVideo::drawCallback(const YdPlayDrawInfo *info, void *context)
{
    // The session's context lives until its close has stopped the player,
    // after which no callback runs; the window is reached only while listed.
    auto *ctx = static_cast<ydSessionContext *>(context);
    if (!ctx)
        return;
    // Held to the end of the function, because s refers into the table and self must stay alive
    // until the signal is emitted. stop() waits at the same lock before it goes on to close the
    // session.
    QMutexLocker g(&g_drawLock);
    auto it = drawTable().constFind(quintptr(ctx->user));
    if (it == drawTable().constEnd() || !it->handle || !it->window)
        return;
    const DrawState &s = it.value();
    Widget_Menu_OpenVideo *self = s.window;
    if (s.zoom && !s.drag.isNull() && s.width > 0 && s.height > 0) {
        const float rect4[4] = {float(s.drag.left()) / s.width, float(s.drag.top()) / s.height,
                                float(s.drag.right()) / s.width, float(s.drag.bottom()) / s.height};
        ydDrawColor red;
        red.rgb[0] = 1.0f;
        local_session_draw_rect(s.kind, s.handle, red, rect4, 1);
    }
    if (info)
        emit self->sendplaymsg(info->message);
}

void Widget_Menu_OpenVideo::recvplaymsg(unsigned char msg)
{
    // The message was queued, so the session it came from may have closed in the meantime.
    // Messages other than 2 are ignored.
    if (!m_playID || msg != 2)
        return;
    qDebug() << "resetres:" << local_session_reset_play(m_fileType, m_playID);
}

// ---- the main window's frame ------------------------------------------------------

void openFileInPlayer(const QString &path, QWidget *mainWindow, const FilePlayerOptions &options)
{
    static QPointer<Dialog_Base> frame;
    static QPointer<Widget_Menu_OpenVideo> player;
    // One frame and one player serve all calls. QPointer turns null when either is destroyed, and
    // then both are built anew; the options passed in count only at that moment, and a later call
    // with other options keeps the first ones.
    if (!frame || !player) {
        player = new Widget_Menu_OpenVideo(nullptr, options);
        frame = new Dialog_Base(player, languageText(kPlayerTitle), mainWindow);
        frame->setTitleIcon(QStringLiteral("common/CustomDialog/info_player"));
        frame->setWindowModality(Qt::WindowModal);
        // Closing the frame empties the list and stops the playback, so the reused player starts
        // without rows the next time.
        QObject::connect(frame.data(), &Dialog_Base::sendCloseReq, player.data(), &Widget_Menu_OpenVideo::closeRsp,
                         Qt::UniqueConnection);
    }
    // The title bar opens the player empty: the operator picks files in it.
    if (!path.isEmpty())
        player->addFile(path, true);
    frame->activateWindow();
    frame->raise();
    frame->exec();
}
