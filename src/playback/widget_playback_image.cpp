/*
 * Finds recorded pictures of one day, on a recorder or among local files, and shows them page by
 * page with saving and, for local files, deleting. A search fills m_items with one record per
 * picture; pages are slices of that list, and the grid receives pointers into it. Local records
 * hold their path from the start, while recorder pictures are fetched for the page shown and
 * stored under "data". m_recountPending marks that the next result begins a new list. Starting a
 * search or switching mode calls resetPaging first, so that old answers do not mix with the new
 * result.
 */
#include "widget_playback_image.h"

#include "playbackchanneltree.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "filemanagementwork.h"
#include "httpobj.h"
#include "language_text.h"
#include "picplaybackparse.h"
#include "playbackenv.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "widget_playback_searchconfig.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "yddocksidebar.h"
#include "ydfilesearch.h"
#include "ydlineedit.h"
#include "ydlocalalarmtable.h"
#include "playbackfacehooks.h"
#include "ydpicoperateobj.h"
#include "ydpicplaybackwidget.h"
#include "ydplaybackmodeldelege.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include "app_utils.h"
#include "date_text.h"
#include "dbevents.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace picplayback;

namespace {

constexpr int kPersianLanguage = 0x200000;
constexpr int kImageCheckRole = 369;
constexpr int kTreeImageMode = 0;
// Time in milliseconds between the last start of the month timer and the month search it triggers.
constexpr int kMonthTimerMs = 8000;
constexpr int kOptionsRemote = 2, kOptionsLocal = 3;

constexpr int kTextSearch = 475, kTextOptions = 763, kTipRemote = 213, kTipLocal = 626, kTipSave = 445,
              kTipDelete = 54, kTipFirst = 2714, kTipPrev = 958, kTipNext = 959, kTipLast = 2715;
constexpr int kToastNoDevice = 1115, kToastTimeOrder = 473, kToastNoCapability = 1116, kToastNoChannel = 605,
              kToastBusyElsewhere = 2289, kToastNothing = 1114, kToastBadPage = 192, kToastSaveNothing = 1122,
              kToastDeleteNothing = 1200, kToastDeleted = 615, kToastNoRight = 180,
              kToastFetchFailed = 1397, kToastRequestFailed = 226;
constexpr int kAskDelete = 23, kTitleDelete = 590, kTitleExport = 2276;

// The day search and the fetch of a single picture use the same path; the request body and the
// index passed to postJson tell them apart.
const QString kPictureGet = QStringLiteral("/API/Playback/Picture/Get");


QJsonObject imagetab_body(const QJsonObject &data)
{
    // The envelope shared by both kinds of request: a version beside the actual data.
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}};
}

YdClientSvgPushBtn *imagetab_spriteButton(QWidget *parent, const char *name, const char *sprite, int tip, int side)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(side, side);
    b->setImage(imagePath(QLatin1String(sprite)), QString(), 4, 2);
    b->setToolTip(languageText(tip));
    b->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    return b;
}

} // namespace

int &Widget_Playback_Image::requestTimeoutSeconds()
{
    // Handed out by reference, so one assignment changes the limit for the whole program; requests
    // read it when they are sent.
    static int seconds = 20;
    return seconds;
}

// Without a picture object of its own the tab uses the program's shared one, so answers to other
// users of that object can arrive here too.
Widget_Playback_Image::Widget_Playback_Image(ydTreeModel *tree, QWidget *parent, YdPicOperateObj *pictures)
    : QWidget(parent), m_tree(tree), m_pictures(pictures ? pictures : YdPicOperateObj::programObject())
{
    // A name given before this point is kept, so style rules and lookups by name go on working.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget_Playback_Image"));
    resize(1164, 773);
    m_persian = YdPreviewEnv::instance()->settingInt(QStringLiteral("function-customize/LanguageCurrent"), 1) ==
                kPersianLanguage;
    // Creates the widgets that the rest of the constructor configures and connects, so it has to
    // come first.
    buildForm();

    m_proxy = new ydTreeModelProxy(true);
    m_proxy->setParent(this);
    m_proxy->setFilterMode(1);
    if (m_tree)
        m_proxy->setSourceModel(m_tree);
    m_proxy->setDynamicSortFilter(true);
    m_treeView->setFocusPolicy(Qt::NoFocus);
    m_treeView->setIconSize(QSize(24, 24));
    // View, delegate and filter have to share this one proxy, as the rows they exchange are proxy
    // rows.
    m_treeView->setModel(m_proxy);
    m_treeView->setProxyModel(m_proxy);
    m_treeView->setChannelDragEnabled(true);
    m_treeView->setMouseTracking(true);
    m_treeDelegate = new YdPlayBackModelDelege(kTreeImageMode, m_treeView);
    m_treeDelegate->setProxyModel(m_proxy);
    m_treeView->setItemDelegate(m_treeDelegate);
    m_treeView->header()->setStretchLastSection(true);

    // The two modes have separate option panels, so times and types chosen for one do not change
    // the other.
    m_remoteOptions = new Widget_Playback_Option(this);
    m_remoteOptions->hide();
    m_remoteOptions->setPageMode(kOptionsRemote);
    m_localOptions = new Widget_Playback_Option(this);
    m_localOptions->hide();
    m_localOptions->setPageMode(kOptionsLocal);

    // Local pictures name their channel by its id in the file name.
    if (m_tree) {
        // The function is stored outside this tab and can be called after the tree has gone; the
        // QPointer then yields null and the name stays empty.
        const QPointer<ydTreeModel> names(m_tree);
        YdPlayBackImageWidget::channelNamer() = [names](quint64 id) {
            ydChannelData *c = names ? names->findChannelById(id, 2) : nullptr;
            return c ? c->name() : QString();
        };
    }

    m_fileWorker = new FileManagementWork(this);
    m_alarmTable = new YdLocalAlarmTable(this);

    // Fires once per start, so changes that restart it in quick succession lead to a single month
    // search.
    m_monthTimer.setSingleShot(true);
    m_monthTimer.setInterval(kMonthTimerMs);
    m_monthGuard.setSingleShot(true);

    connect(m_SelCheckAll, &QCheckBox::clicked, this, [this] {
        // Once the grid has set the partial state, Qt's click cycle passes through it. A click
        // that lands there is taken as "select all", and the blocker keeps this correction from
        // sending signals of its own.
        if (m_SelCheckAll->checkState() == Qt::PartiallyChecked) {
            const QSignalBlocker quiet(m_SelCheckAll);
            m_SelCheckAll->setCheckState(Qt::Checked);
        }
        m_pSearchPlayBackPic->setAllChecked(m_SelCheckAll->isChecked());
    });
    // Saving works in both modes; saveImages chooses between pictures in memory and file paths.
    connect(m_pBtnBackup, &QPushButton::clicked, this, &Widget_Playback_Image::saveImages);
    connect(m_pBtnDelete, &QPushButton::clicked, this, &Widget_Playback_Image::deleteImages);
    // A device picture saved from its tile is a download of the device's records.
    m_pSearchPlayBackPic->setDownloadCheck([this] { return !m_remoteMode || saveAllowed(true); });
    // The wait ends when the grid has finished building its tiles, not when the data arrives.
    connect(m_pSearchPlayBackPic, &YdPicPlayBackWidget::addPicPlayBackFinish, this,
            &Widget_Playback_Image::imgStopDialog);
    connect(m_pSearchPlayBackPic, &YdPicPlayBackWidget::picSelImageReq, this,
            &Widget_Playback_Image::checkAllStateChanged);
    if (m_pictures) {
        connect(m_pictures, &YdPicOperateObj::updatePlayBackPicForPageReq, this,
                &Widget_Playback_Image::updatePlayBackPicForPageRsp);
        connect(m_pictures, &YdPicOperateObj::picturePageFailed, this, &Widget_Playback_Image::picturePageFailedRsp);
    }
    // One slot serves the four buttons and tells them apart by sender().
    for (YdClientSvgPushBtn *b : {m_pBtnFirst, m_pBtnPrev, m_pBtnNext, m_pBtnLast})
        connect(b, &QPushButton::clicked, this, &Widget_Playback_Image::OnPicPageBtnClick);
    connect(&m_monthTimer, &QTimer::timeout, this, [this] { searchImagePlayBackbyMonth(1); });
    connect(&m_monthGuard, &QTimer::timeout, this, [this] {
        // Every request out has timed out by now, and the client has freed
        // its record.
        m_monthBusy = false;
        m_monthRecords.clear();
    });
    // The magnifier and typing lead to the same filter, so the tree already follows the text while
    // it is being typed.
    connect(m_filterAction, &QAction::triggered, this, &Widget_Playback_Image::FilterImageOrg);
    connect(m_PicFilter, &QLineEdit::textChanged, this, &Widget_Playback_Image::FilterImageOrg);
    connect(m_pBtnSearchConfig_2, &QPushButton::clicked, this, &Widget_Playback_Image::openSearchConfig);
    connect(m_pBtnSearchImage, &QPushButton::clicked, this, &Widget_Playback_Image::searchRecFilesByDay);
    connect(m_treeView, &QTreeView::doubleClicked, this, &Widget_Playback_Image::onImageDoubleClicked);
    // A change in the tree repaints the rows and asks again for the days that have pictures, since
    // another choice of channels can have other days.
    if (m_tree)
        connect(m_tree, &ydTreeModel::UpdataImagePlayView, this, [this] {
            m_treeView->viewport()->update();
            DelayImageSearch();
        });
    connect(m_pBtnSwitch, &QPushButton::clicked, this, &Widget_Playback_Image::onBtnSwitchClicked);
    connect(m_fileWorker, &FileManagementWork::searchFinishedRequest, this, &Widget_Playback_Image::searchFinishedRsp);
    connect(m_fileWorker, &FileManagementWork::removeFileFinished, this, &Widget_Playback_Image::removeFinishedRsp);
    connect(m_calendar, &YdCalendar::monthChanged, this, &Widget_Playback_Image::DelayImageSearch);

    // Needs the widgets from buildForm and brings the counters, the page field and the buttons
    // into a common empty state.
    resetPaging();
    // Has to follow resetPaging, which writes "/1" into the same label.
    m_pLabPage->setText(QStringLiteral("/999999"));
}

Widget_Playback_Image::~Widget_Playback_Image()
{
    // Pending work is ended before the members it reports to are destroyed.
    dropMonthRequest();
    if (m_fileWorker)
        m_fileWorker->stopWork();
    // The tree was passed in from outside and can live on, so the picture marks this tab left in
    // it are taken back.
    if (m_tree)
        m_tree->clearImagePlaybackStates();
}

void Widget_Playback_Image::buildForm()
{
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // The column with the pictures takes the extra width; the side panel keeps its fixed 270
    // pixels.
    grid->setColumnStretch(1, 1);

    m_pLeftImgFrame = new QFrame;
    m_pLeftImgFrame->setObjectName(QStringLiteral("m_pLeftImgFrame"));
    m_pLeftImgFrame->setFrameShape(QFrame::StyledPanel);
    m_pLeftImgFrame->setFrameShadow(QFrame::Raised);
    m_pLeftImgFrame->setFixedWidth(270);
    m_pLeftImgFrame->setStyleSheet(QStringLiteral(".QFrame{border:0px;}"));
    auto *left = new QVBoxLayout(m_pLeftImgFrame);
    left->setObjectName(QStringLiteral("verticalLayout"));
    left->setContentsMargins(0, 0, 0, 0);

    auto *filterColumn = new QVBoxLayout;
    filterColumn->setObjectName(QStringLiteral("verticalLayout_10"));
    filterColumn->setSpacing(0);
    m_PicFilter = new ydBaseLineEdit(m_pLeftImgFrame);
    m_PicFilter->setObjectName(QStringLiteral("m_PicFilter"));
    m_PicFilter->setMinimumHeight(35);
    m_PicFilter->setPlaceholderText(languageText(kTextSearch));
    m_PicFilter->setClearButtonEnabled(true);
    m_filterAction =
        m_PicFilter->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);
    filterColumn->addWidget(m_PicFilter);
    auto *picFrame = new QFrame(m_pLeftImgFrame);
    picFrame->setObjectName(QStringLiteral("m_pPicframe"));
    picFrame->setMinimumWidth(20);
    picFrame->setMaximumWidth(270);
    picFrame->setFrameShape(QFrame::StyledPanel);
    picFrame->setFrameShadow(QFrame::Raised);
    filterColumn->addWidget(picFrame);
    left->addLayout(filterColumn, 0);

    m_treeView = new YdTreeView(m_pLeftImgFrame);
    m_treeView->setObjectName(QStringLiteral("m_pImgTreeView"));
    auto *treeColumn = new QVBoxLayout;
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->addWidget(m_treeView);
    // The stretch of 1 gives the tree the spare height, while the calendar and the rows below keep
    // their own.
    left->addLayout(treeColumn, 1);
    m_calendar = new YdCalendar(QDate::currentDate(), m_pLeftImgFrame);
    m_calendar->setObjectName(QStringLiteral("m_pCalendar"));
    m_calendar->useDarkPanelColours();
    left->addWidget(m_calendar, 0);

    auto *optionsRow = new QHBoxLayout;
    optionsRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    m_pSearchConfigLab_2 = new QLabel(languageText(kTextOptions), m_pLeftImgFrame);
    m_pSearchConfigLab_2->setObjectName(QStringLiteral("m_pSearchConfigLab_2"));
    m_pBtnSearchConfig_2 = new QPushButton(m_pLeftImgFrame);
    m_pBtnSearchConfig_2->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnSearchConfig_2->setMinimumHeight(35);
    m_pBtnSearchConfig_2->setIconSize(QSize(20, 20));
    m_pBtnSearchConfig_2->setIcon(QIcon(imagePath(QStringLiteral("playback/FilterBtn"))));
    m_pBtnSearchConfig_2->setToolTip(languageText(kTextOptions));
    optionsRow->addWidget(m_pSearchConfigLab_2);
    optionsRow->addWidget(m_pBtnSearchConfig_2);
    left->addLayout(optionsRow);

    auto *searchRow = new QHBoxLayout;
    searchRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_pBtnSwitch = imagetab_spriteButton(m_pLeftImgFrame, "m_pBtnSwitch", "playback/PB_remote", kTipRemote, 36);
    m_pBtnSearchImage = new QPushButton(languageText(kTextSearch), m_pLeftImgFrame);
    m_pBtnSearchImage->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnSearchImage->setMinimumHeight(35);
    m_pBtnSearchImage->setIconSize(QSize(20, 20));
    m_pBtnSearchImage->setIcon(QIcon(imagePath(QStringLiteral("playback/SearchBtn"))));
    searchRow->addWidget(m_pBtnSwitch);
    searchRow->addWidget(m_pBtnSearchImage, 1);
    left->addLayout(searchRow);

    m_sideBar = new YdDockSideBar(this);
    m_sideBar->setContentWidget(m_pLeftImgFrame);
    grid->addWidget(m_sideBar, 0, 0);

    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_8"));
    right->setSpacing(0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea_2"));
    // Lets the contents follow the width of the scroll area instead of keeping their own size.
    m_scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents_3"));
    auto *contentsColumn = new QVBoxLayout(contents);
    contentsColumn->setObjectName(QStringLiteral("verticalLayout_7"));
    contentsColumn->setSpacing(0);
    contentsColumn->setContentsMargins(0, 0, 0, 0);
    m_pSearchPlayBackPic = new YdPicPlayBackWidget(contents);
    m_pSearchPlayBackPic->setObjectName(QStringLiteral("m_pSearchPlayBackPic"));
    contentsColumn->addWidget(m_pSearchPlayBackPic);
    m_scrollArea->setWidget(contents);
    right->addWidget(m_scrollArea, 1);

    auto *pager = new QHBoxLayout;
    pager->setObjectName(QStringLiteral("horizontalLayout_6"));
    pager->setSpacing(6);
    m_SelCheckAll = new QCheckBox(tr("Select All"), this);
    m_SelCheckAll->setObjectName(QStringLiteral("m_SelCheckAll"));
    m_SelCheckAll->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_pBtnBackup = imagetab_spriteButton(this, "m_pBtnBackup", "preview/SaveView", kTipSave, 36);
    m_pBtnBackup->setIconSize(QSize(24, 24));
    m_pBtnDelete = imagetab_spriteButton(this, "m_pBtnDelete", "preview/Delete", kTipDelete, 36);
    m_pBtnFirst = imagetab_spriteButton(this, "m_pBtnFirst", "faceID/first", kTipFirst, 30);
    m_pBtnPrev = imagetab_spriteButton(this, "m_pBtnPrev", "faceID/prev", kTipPrev, 30);
    m_pEditPage = new ydBaseLineEdit(this);
    m_pEditPage->setObjectName(QStringLiteral("m_pEditPage"));
    m_pEditPage->setFixedWidth(50);
    m_pEditPage->setMinimumHeight(25);
    // Limits typing to positive numbers. Whether the page exists is checked against m_pageCount
    // when Enter is pressed.
    m_pEditPage->setValidator(new QIntValidator(1, 666666666, m_pEditPage));
    m_pLabPage = new QLabel(this);
    m_pLabPage->setObjectName(QStringLiteral("m_pLabPage"));
    m_pLabPage->setMinimumHeight(25);
    m_pBtnNext = imagetab_spriteButton(this, "m_pBtnNext", "faceID/next", kTipNext, 30);
    m_pBtnLast = imagetab_spriteButton(this, "m_pBtnLast", "faceID/last", kTipLast, 30);
    pager->addWidget(m_SelCheckAll);
    pager->addWidget(m_pBtnBackup);
    pager->addWidget(m_pBtnDelete);
    // This stretch and its twin at the end of the row keep the page controls in the middle.
    pager->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pager->addWidget(m_pBtnFirst);
    pager->addWidget(m_pBtnPrev);
    pager->addWidget(m_pEditPage);
    pager->addWidget(m_pLabPage);
    pager->addWidget(m_pBtnNext);
    pager->addWidget(m_pBtnLast);
    pager->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *pagerColumn = new QVBoxLayout;
    pagerColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    pagerColumn->setSpacing(2);
    pagerColumn->addLayout(pager);
    auto *pagerRow = new QHBoxLayout;
    pagerRow->setObjectName(QStringLiteral("horizontalLayout_7"));
    pagerRow->setSpacing(3);
    pagerRow->addLayout(pagerColumn, 1);
    right->addLayout(pagerRow);
    grid->addLayout(right, 0, 1);

    // Before the first result there is nothing to select or page through; updatePicPageCountRsp
    // shows the controls once a search has been counted.
    m_SelCheckAll->setChecked(false);
    m_pBtnBackup->hide();
    m_pBtnDelete->hide();
    m_SelCheckAll->hide();
    setPageControlsVisible(false);
    // The export is the face pages'; without it installed there is nothing
    // to save with, and the button says so by being off.
    const PlaybackFaceHooks &hooks = PlaybackFaceHooks::get();
    // Both functions are needed, since saveImages uses exportPictures for a recorder and
    // exportFiles for local files, and the button serves both modes.
    m_pBtnBackup->setEnabled(hooks.exportPictures && hooks.exportFiles);
}

void Widget_Playback_Image::toast(int textId) { YdPlaybackEnv::instance()->showMessage(languageText(textId), false); }
void Widget_Playback_Image::toastText(const QString &text) { YdPlaybackEnv::instance()->showMessage(text, false); }

// Null once the device has been deleted, because it is held through a QPointer.
DeviceIteminfo *Widget_Playback_Image::searchedDevice() const { return m_searchedDevice.data(); }
DeviceIteminfo *Widget_Playback_Image::monthDevice() const { return m_monthDevice.data(); }

QJsonObject Widget_Playback_Image::item(int i) const
{
    // Returns a copy, so a caller cannot change the record; an index outside the list gives an
    // empty object.
    return i >= 0 && i < m_items.size() ? *m_items.at(i) : QJsonObject();
}

QList<ydChannelData *> Widget_Playback_Image::checkedChannels() const
{
    QList<ydChannelData *> out;
    if (m_tree)
        m_tree->imagePlaybackChannels(out);
    return out;
}

DeviceIteminfo *Widget_Playback_Image::firstCheckedDevice() const
{
    const QList<ydChannelData *> checked = checkedChannels();
    // The first checked channel decides which recorder is searched; channels of other recorders
    // are left out later by channelsOf.
    return checked.isEmpty() ? nullptr : YdPlaybackEnv::instance()->deviceOfChannel(checked.first());
}

QList<ydChannelData *> Widget_Playback_Image::channelsOf(DeviceIteminfo *device,
                                                         const QList<ydChannelData *> &channels) const
{
    // A search goes to one device and names only that device's channels:
    // another recorder's channel number would name a different camera there.
    QList<ydChannelData *> out;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    for (ydChannelData *c : channels)
        if (device && env->deviceOfChannel(c) == device)
            out << c;
    return out;
}

QList<QJsonObject *> Widget_Playback_Image::pageRecords(int page) const
{
    QList<QJsonObject *> out;
    // The pointers belong to m_items and are valid until the list is cleared or the record is
    // removed.
    const PageRange r = pageRange(page, m_items.size());
    for (int i = r.first; i < r.first + r.size; ++i)
        out << m_items.at(i).get();
    return out;
}

// ---- paging ------------------------------------------------------------------

void Widget_Playback_Image::resetPaging()
{
    // Brings the tab back to "no result". It is called before a new search and on a change of
    // mode, and it also ends the fetches still running for the old result.
    m_pageCount = 0;
    m_currentPage = 0;
    m_pLabPage->setText(QStringLiteral("/1"));
    m_pEditPage->setText(QStringLiteral("1"));
    updatePageButtons();
    // The grid was given raw pointers to the records, so it is emptied before m_items frees them.
    m_pSearchPlayBackPic->clearPictures();
    m_items.clear();
    // Whatever the searched recorder still owes the old result lands nowhere.
    if (m_searchedDevice && m_searchedDevice->httpClient()) {
        m_searchedDevice->httpClient()->abortRequests(kDaySearchIndex);
        m_searchedDevice->httpClient()->abortRequests(kPictureIndex);
    }
    // With 0 expected and 0 received, AnalyseImageInfo turns away a picture reply that still gets
    // through.
    m_pendingRefs.clear();
    m_repliesExpected = 0;
    m_repliesReceived = 0;
    m_fetchFailures = 0;
    // Setting the state in code does not send clicked(), so this does not run the "select all"
    // handler.
    m_SelCheckAll->setChecked(false);
}

void Widget_Playback_Image::setPageControlsVisible(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_pLabPage, m_pEditPage, m_pBtnFirst, m_pBtnPrev, m_pBtnNext,
                                                       m_pBtnLast, m_pBtnBackup, m_SelCheckAll})
        w->setVisible(visible);
    // Pictures on a recorder cannot be deleted from here, so the button appears in local mode
    // alone.
    m_pBtnDelete->setVisible(visible && !m_remoteMode);
}

void Widget_Playback_Image::updatePageButtons()
{
    // Pages count from 0. With 3 pages and page 2 shown, 2 + 1 < 3 is false and next and last are
    // off; with 0 pages all four buttons are off.
    m_pBtnPrev->setEnabled(m_currentPage > 0);
    m_pBtnFirst->setEnabled(m_currentPage > 0);
    m_pBtnNext->setEnabled(m_currentPage + 1 < m_pageCount);
    m_pBtnLast->setEnabled(m_currentPage + 1 < m_pageCount);
}

void Widget_Playback_Image::updatePicPageCountRsp(int total)
{
    // The recorder path also calls this when a later page arrives. Without the flag, every such
    // answer would throw the operator back to page 1.
    if (!m_recountPending)
        return;
    m_pageCount = pageCountOf(total);
    // An empty result still reads "/1", which matches the 1 in the page field.
    m_pLabPage->setText(total <= 0 ? QStringLiteral("/1") : QStringLiteral("/%1").arg(m_pageCount));
    m_currentPage = 0;
    m_pEditPage->setText(QStringLiteral("1"));
    setPageControlsVisible(true);
    updatePageButtons();
    // Cleared at the end, so a second answer to the same search does not reset the page again.
    m_recountPending = false;
}

void Widget_Playback_Image::OnPicPageBtnClick()
{
    // Without a result there is no page to turn to, and m_pageCount - 1 would be -1 for the last
    // page.
    if (m_pageCount == 0)
        return toast(kToastNothing);
    QObject *s = sender();
    if (s == m_pBtnFirst) {
        m_currentPage = 0;
    } else if (s == m_pBtnLast) {
        m_currentPage = m_pageCount - 1;
    } else if (s == m_pBtnPrev) {
        // At the first page the step is dropped before anything is requested, so the same page is
        // not loaded again.
        if (m_currentPage == 0)
            return;
        --m_currentPage;
    } else if (s == m_pBtnNext) {
        if (m_currentPage + 1 >= m_pageCount)
            return;
        ++m_currentPage;
    } else {
        // A call that does not come from one of the four buttons changes nothing.
        return;
    }
    // The field shows the page counted from 1, the member counts from 0.
    m_pEditPage->setText(QString::number(m_currentPage + 1));
    updatePageButtons();
    loadCurrentPage();
}

void Widget_Playback_Image::keyPressEvent(QKeyEvent *event)
{
    // Enter counts as a page jump just while the page field is visible, so without a result it
    // does nothing here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_pEditPage->isVisible()) {
        if (m_pageCount == 0) {
            toast(kToastNothing);
        } else {
            bool ok = false;
            const int n = m_pEditPage->text().toInt(&ok, 10);
            // With 3 pages, an empty field, 0 and 4 are refused and the current page stays. An
            // entry of 3 becomes m_currentPage 2.
            if (!ok || n <= 0 || n > m_pageCount) {
                toast(kToastBadPage);
            } else {
                m_currentPage = n - 1;
                updatePageButtons();
                loadCurrentPage();
            }
        }
    }
    // Enter is left unaccepted even after a jump, so parent widgets receive the key too.
    event->ignore();
    QWidget::keyPressEvent(event);
}

void Widget_Playback_Image::loadCurrentPage()
{
    // Local records already carry their paths, so the page is drawn at once without a wait.
    if (!m_remoteMode)
        return showLocalPage(m_currentPage);
    bool sent = false;
    // Devices with port type 2 deliver a whole page through m_pictures; the others are asked over
    // HTTP for one picture at a time.
    if (m_searchedDevice && m_searchedDevice->m_portType == 2) {
        if (m_pictures)
            m_pictures->setAnswerTimeoutMs(requestTimeoutSeconds() * 1000);
        sent = m_pictures && m_pictures->requestPicturePage(m_currentPage);
        if (!sent) {
            // The recorder took no request: the page shows what it holds
            // from before, and says why nothing more comes.
            toast(kToastRequestFailed);
            return showArrivedSdkPage();
        }
    } else {
        sent = requestPagePictures(m_currentPage);
    }
    // The wait is opened just when a request is on its way, since it is an answer or a time-out
    // that closes it again.
    if (sent)
        emit imgStartDialog();
}

void Widget_Playback_Image::showArrivedSdkPage()
{
    QList<QJsonObject *> arrived;
    // A record gets "data" when its picture arrives and keeps it, so a page seen before can be
    // drawn again without the recorder.
    for (QJsonObject *record : pageRecords(m_currentPage))
        if (record->contains(QStringLiteral("data")))
            arrived << record;
    m_pSearchPlayBackPic->setSdkPictures(arrived);
}

void Widget_Playback_Image::showLocalPage(int page) { m_pSearchPlayBackPic->setLocalPictures(pageRecords(page)); }

// Follows the selection in the grid. This does not send clicked(), so the grid is not told to
// change its selection in return.
void Widget_Playback_Image::checkAllStateChanged(Qt::CheckState state) { m_SelCheckAll->setCheckState(state); }

// ---- mode ------------------------------------------------------------------------

void Widget_Playback_Image::onBtnSwitchClicked()
{
    // The flag changes before anything else, because the handlers for recorder answers check it
    // and drop what arrives in local mode.
    m_remoteMode = !m_remoteMode;
    if (!m_remoteMode) {
        m_pBtnSwitch->setImage(imagePath(QStringLiteral("playback/PB_local")), QString(), 4, 2);
        m_pBtnSwitch->setToolTip(languageText(kTipLocal));
        // The timer belongs to the recorder's month search and must not fire after the change to
        // local files.
        m_monthTimer.stop();
        // The save button is shown and hidden with the page controls, so its visibility tells
        // whether delete should appear beside it.
        if (m_pBtnBackup->isVisible())
            m_pBtnDelete->show();
        searchLocalIamgebyMonth();
    } else {
        m_pBtnSwitch->setImage(imagePath(QStringLiteral("playback/PB_remote")), QString(), 4, 2);
        m_pBtnSwitch->setToolTip(languageText(kTipRemote));
        m_pBtnDelete->hide();
        DelayImageSearch();
    }
    // The list holds records of the mode just left: local ones have a path, recorder ones a
    // reference or picture. They must not be paged through in the other mode.
    resetPaging();
}

// ---- day search -----------------------------------------------------------------

void Widget_Playback_Image::searchRecFilesByDay()
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // Local searches also need a checked channel, because the files are looked up by channel id.
    DeviceIteminfo *device = firstCheckedDevice();
    if (!device)
        return toast(kToastNoDevice);
    const QString day = formatDate(m_calendar->selectedDate(), QStringLiteral("yyyy-MM-dd"));
    Widget_Playback_SearchConfig *panel = m_remoteMode ? m_remoteOptions : m_localOptions;
    m_startTime = panel->beginTimeText();
    m_endTime = panel->endTimeText();
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // Both ends use the one selected day, so a search cannot run past midnight.
    const QString beginText = day + QLatin1Char(' ') + m_startTime, endText = day + QLatin1Char(' ') + m_endTime;
    const QDateTime begin = parseDateTime(beginText, format), end = parseDateTime(endText, format);
    // An end equal to the begin is refused as well, so 10:00:00 to 10:00:00 does not start a
    // search.
    if (!begin.isValid() || !end.isValid() || begin >= end)
        return toast(kToastTimeOrder);
    // Placed after the time checks: a wrong entry leaves the pictures on screen as they are.
    resetPaging();

    if (!m_remoteMode) {
        const QList<ydChannelData *> checked = checkedChannels();
        if (checked.isEmpty())
            return;
        // Remembers the channels of this search, so saveAllowed judges the pictures shown and not
        // the channels checked later.
        m_searchChannelIds.clear();
        for (ydChannelData *c : checked)
            m_searchChannelIds << c->id();
        // Tells updatePicPageCountRsp that the next count belongs to a new result.
        m_recountPending = true;
        auto request = std::make_unique<YdFileSearch>();
        request->clear();
        request->searchMode = 0;
        request->fileType = 4;
        request->fileKind = 0;
        int n = 0;
        for (ydChannelData *c : checked) {
            // The request holds a fixed number of ids; channels beyond it are not searched.
            if (n >= YdFileSearch::kMaxIds)
                break;
            request->channelIds[n++] = c->id();
        }
        request->idCount = quint32(n);
        request->endTime = dateTimeTextToDevTime(endText);
        request->startTime = dateTimeTextToDevTime(beginText);
        const RecordTypeSet mask = m_localOptions->localRecordTypeMask();
        // The set of record types is wider than one field and travels as a low and a high half.
        request->alarmKinds[0] = mask.low;
        request->alarmKinds[1] = mask.high;
        // The middle of the picture area in screen coordinates, since mapToGlobal turns the corner
        // of the grid into a screen position.
        const QPoint centre = m_pSearchPlayBackPic->mapToGlobal(QPoint(0, 0)) +
                              QPoint(m_pSearchPlayBackPic->width() / 2, m_pSearchPlayBackPic->height() / 2);
        m_fileWorker->setBusyPoint(centre);
        m_fileWorker->search(*request);
        return;
    }

    if (!device->m_supportSnapDownload)
        return toast(kToastNoCapability);
    // The first checked channel chose the device, and checked channels of other devices drop out
    // here.
    const QList<ydChannelData *> channels = channelsOf(device, checkedChannels());
    if (channels.isEmpty())
        return toast(kToastNoChannel);
    QList<int> allowed;
    QString denied;
    m_searchChannelIds.clear();
    for (ydChannelData *c : channels) {
        // A channel without the right is named in one common message and skipped, while the search
        // goes on with the rest. The ids and numbers kept here cover the permitted channels alone.
        if (env->may(PlaybackRight::Playback, c)) {
            allowed << c->channelIndex();
            m_searchChannelIds << c->id();
        } else {
            denied += c->name() + QLatin1Char(' ');
        }
    }
    if (!denied.isEmpty())
        toastText(denied + QStringLiteral("No playback permission!"));
    // If no channel is left, the message above has already told why.
    if (allowed.isEmpty())
        return;
    const quint64 typeBits = m_remoteOptions->recordTypeBits(device->isIpc());
    m_recountPending = true;
    // Connected before the request is sent, so that an answer finds its receiver.
    connectSearchedDevice(device);
    bool sent = false;
    if (device->m_portType == 2) {
        QJsonArray numbers;
        for (int n : qAsConst(allowed))
            numbers.append(n);
        if (m_pictures) {
            // The search conditions have to be set before page 0 is requested, as the page request
            // itself carries just the page number.
            m_pictures->setSearch(beginText, endText, numbers, typeBits, device);
            m_pictures->setAnswerTimeoutMs(requestTimeoutSeconds() * 1000);
            sent = m_pictures->requestPicturePage(0);
            if (!sent)
                toast(kToastRequestFailed);
        }
    } else {
        // The HTTP interface takes the date as month/day/year, so the day is formatted again
        // instead of reusing the text above.
        sent = getPicSearchByAPI(formatDate(begin.date(), QStringLiteral("MM/dd/yyyy")), m_startTime, m_endTime,
                                 allowed, typeBits, device);
    }
    m_pSearchPlayBackPic->clearPictures();
    if (sent)
        emit imgStartDialog();
}

void Widget_Playback_Image::connectSearchedDevice(DeviceIteminfo *device)
{
    // The previous recorder is disconnected first. Its answers carry the same index numbers and
    // could not be told from those of the new one.
    if (m_searchedDevice) {
        disconnect(m_searchedDevice.data(), &DeviceIteminfo::sendPlayBackPic, this,
                   &Widget_Playback_Image::AnalysePlayBackInfo);
        disconnect(m_searchedDevice.data(), &DeviceIteminfo::sendPicimage, this,
                   &Widget_Playback_Image::AnalyseImageInfo);
    }
    m_searchedDevice = device;
    if (device) {
        connect(device, &DeviceIteminfo::sendPlayBackPic, this, &Widget_Playback_Image::AnalysePlayBackInfo,
                Qt::UniqueConnection);
        connect(device, &DeviceIteminfo::sendPicimage, this, &Widget_Playback_Image::AnalyseImageInfo,
                Qt::UniqueConnection);
    }
}

bool Widget_Playback_Image::getPicSearchByAPI(const QString &day, const QString &start, const QString &end,
                                              const QList<int> &numbers, quint64 typeBits, DeviceIteminfo *device)
{
    if (!device || !device->httpClient())
        return false;
    // This interface identifies channels by their names on the device, so the numbers are
    // translated here.
    QJsonArray names;
    for (int n : numbers)
        names.append(device->channelName(uint(n)));
    // Start and end date are the same day. JSON numbers are doubles, which hold whole numbers
    // exactly up to 2^53; this applies to the type bits.
    const QJsonObject data{{QStringLiteral("channel"), names},
                           {QStringLiteral("start_date"), day},
                           {QStringLiteral("end_date"), day},
                           {QStringLiteral("start_time"), start},
                           {QStringLiteral("end_time"), end},
                           {QStringLiteral("pic_sort"), 0},
                           {QStringLiteral("record_type"), double(typeBits)},
                           {QStringLiteral("msg_type"), QStringLiteral("PicPlayBack")}};
    // True means that the request was taken; the result itself arrives later in
    // AnalysePlayBackInfo.
    return device->httpClient()->postJson(kPictureGet, imagetab_body(data), kDaySearchIndex, requestTimeoutSeconds(),
                                          -1);
}

void Widget_Playback_Image::AnalysePlayBackInfo(int index, QJsonObject obj, int res)
{
    // The device's signal also brings answers with other indexes, and an answer can arrive after
    // the change to local mode.
    if (index != kDaySearchIndex || !m_remoteMode)
        return;
    const PictureSearchReply reply = readPictureSearch(obj, res);
    if (!reply.good) {
        // No tiles will be built after a failure, so the grid cannot end the wait and it is ended
        // here.
        emit imgStopDialog();
        return toast(reply.busyElsewhere ? kToastBusyElsewhere : kToastNothing);
    }
    // The pages are those of the references given: a picture the recorder
    // counts but names no reference of cannot be fetched, and a page of
    // such pictures would stay blank.
    const int found = std::min(reply.total, int(reply.references.size()));
    // Sets the current page to 0 before the first page is fetched; AnalyseImageInfo files the
    // pictures under the current page.
    updatePicPageCountRsp(found);
    if (found == 0) {
        // Known at once: the wait ends with the answer.
        m_pSearchPlayBackPic->clearPictures();
        emit imgStopDialog();
        return toast(kToastNothing);
    }
    // A record starts with its reference and an unchecked mark; the picture itself is added under
    // "data" when it arrives.
    m_items.clear();
    for (int i = 0; i < found; ++i)
        m_items << std::make_shared<QJsonObject>(
            QJsonObject{{QStringLiteral("pic_info"), reply.references.at(i)}, {QStringLiteral("chk_state"), false}});
    // Reads the references from m_items, so the list must be filled by now.
    if (!requestPagePictures(0)) {
        emit imgStopDialog();
        toast(kToastRequestFailed);
    }
}

bool Widget_Playback_Image::requestPagePictures(int page)
{
    if (!m_searchedDevice || !m_searchedDevice->httpClient())
        return false;
    // The fetches of a page shown before are dropped: their late replies
    // would be counted toward this page.
    m_searchedDevice->httpClient()->abortRequests(kPictureIndex);
    const PageRange r = pageRange(page, m_items.size());
    // The counters start again for this page, after the old fetches were dropped.
    m_pendingRefs.clear();
    m_repliesExpected = 0;
    m_repliesReceived = 0;
    m_fetchFailures = 0;
    for (int i = r.first; i < r.first + r.size; ++i) {
        const QString ref = m_items.at(i)->value(QStringLiteral("pic_info")).toString();
        const QJsonObject data{{QStringLiteral("pic_info"), ref}};
        // Just requests the client accepted are counted. With 12 references and 10 accepted, the
        // page waits for 10 replies and not for two that cannot come.
        if (m_searchedDevice->httpClient()->postJson(kPictureGet, imagetab_body(data), kPictureIndex,
                                                     requestTimeoutSeconds(), -1)) {
            // A count instead of a mere entry, because the same reference can appear twice on a
            // page and then has two replies to come.
            ++m_pendingRefs[ref];
            ++m_repliesExpected;
        }
    }
    // An empty page or a client that took nothing gives false, and the caller then opens no wait.
    return m_repliesExpected > 0;
}

void Widget_Playback_Image::AnalyseImageInfo(int index, QJsonObject obj, int res)
{
    // Also refuses replies after the page is complete, so it is not drawn a second time.
    if (index != kPictureIndex || !m_remoteMode || m_repliesReceived >= m_repliesExpected)
        return;
    // The client echoes the request it sent; a reply naming no picture this
    // page still waits for belongs to an earlier page. Failures the client
    // reports itself (time-out, broken connection) name none: they can only
    // be this page's, as an earlier page's fetches were dropped.
    const QJsonObject request = obj.value(QStringLiteral("vmssendobj")).toObject();
    const QJsonValue asked = request.value(QStringLiteral("data")).toObject().value(QStringLiteral("pic_info"));
    if (asked.isString()) {
        auto it = m_pendingRefs.find(asked.toString());
        if (it == m_pendingRefs.end())
            return;
        // The entry goes with its last reply; one more reply for the same reference is then turned
        // away above.
        if (--it.value() == 0)
            m_pendingRefs.erase(it);
    }
    // Failures count as replies too, otherwise a single lost picture would keep the page from
    // being drawn.
    ++m_repliesReceived;
    if (!readPictureSearch(obj, res).good) {
        ++m_fetchFailures;
    } else {
        QJsonObject picture =
            obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("picture")).toObject();
        // The number in the text counts from 1 while channelIndex() counts from 0, hence the + 1
        // below: number 3 belongs to index 2. Without a usable number the text stays as the
        // recorder sent it.
        const int n = channelNumberOfText(picture.value(QStringLiteral("channel")).toString());
        if (m_tree && m_searchedDevice && n > 0) {
            for (ydChannelData *c : m_tree->channelsOfDeviceAll(quint64(m_searchedDevice->m_id)))
                if (c->channelIndex() + 1 == n) {
                    picture.insert(QStringLiteral("channel"), c->name());
                    break;
                }
        }
        // Only the current page is searched, since replies for other pages were turned away above.
        const PageRange r = pageRange(m_currentPage, m_items.size());
        for (int i = r.first; i < r.first + r.size; ++i)
            if (m_items.at(i)->value(QStringLiteral("pic_info")) == asked) {
                m_items.at(i)->insert(QStringLiteral("data"), picture);
                break;
            }
    }
    // The grid is filled once, with the last reply, and not again for each picture.
    if (m_repliesReceived < m_repliesExpected)
        return;
    // The page shows what arrived; the pictures that did not are named.
    QList<QJsonObject *> arrived;
    // Pictures that arrived on an earlier visit to the page still have their "data" and are shown
    // even if this fetch failed.
    for (QJsonObject *record : pageRecords(m_currentPage))
        if (record->contains(QStringLiteral("data")))
            arrived << record;
    if (m_fetchFailures > 0)
        toastText(QStringLiteral("%1 (%2/%3)").arg(languageText(kToastFetchFailed)).arg(m_fetchFailures).arg(m_repliesExpected));
    m_pSearchPlayBackPic->setDevicePictures(arrived);
}

void Widget_Playback_Image::picturePageFailedRsp(int page)
{
    // Answers of a search this tab did not start (another window's) are not ours.
    if (!m_remoteMode || !m_searchedDevice || !m_pictures || m_pictures->device() != m_searchedDevice.data() ||
        m_searchedDevice->m_portType != 2)
        return;
    // A negative page names no particular one and is accepted; a failure of a page already left is
    // ignored.
    if (page >= 0 && page != m_currentPage)
        return;
    // The recorder refused, sent what cannot be read, lost its session or
    // did not answer in time: the wait ends now, not at the page's time-out.
    if (m_recountPending) {
        // The day search itself failed: there is no result to page through.
        toast(kToastFetchFailed);
        m_pSearchPlayBackPic->clearPictures();
        // No tiles are built on this path, so the wait is ended by hand.
        emit imgStopDialog();
        return;
    }
    // A page of a result shown: what it holds from before is drawn, the
    // pictures it lacks are counted, and the grid's end of building ends
    // the wait.
    const QList<QJsonObject *> records = pageRecords(m_currentPage);
    // With 12 records of which 9 hold a picture, 3 are missing and the message ends in "(3/12)".
    const int missing = int(std::count_if(records.begin(), records.end(), [](const QJsonObject *r) {
        return !r->contains(QStringLiteral("data"));
    }));
    // If the page is complete from an earlier visit, the message comes without numbers.
    if (missing > 0)
        toastText(QStringLiteral("%1 (%2/%3)").arg(languageText(kToastFetchFailed)).arg(missing).arg(records.size()));
    else
        toast(kToastFetchFailed);
    showArrivedSdkPage();
}

void Widget_Playback_Image::updatePlayBackPicForPageRsp(int total)
{
    // Answers of a search this tab did not start (another window's) are not ours.
    if (!m_remoteMode || !m_searchedDevice || !m_pictures || m_pictures->device() != m_searchedDevice.data())
        return;
    // An answer for a page the operator has already left would otherwise be written into the
    // records of the page now shown.
    if (m_pictures->answeredPage() >= 0 && m_pictures->answeredPage() != m_currentPage)
        return;
    if (total == 0) {
        toast(kToastNothing);
        m_pSearchPlayBackPic->clearPictures();
        emit imgStopDialog();
        return;
    }
    // The list is capped, so a very large total does not create a record for each picture counted.
    const int kept = std::min(total, kMaxPictures);
    // Just the first answer of a search builds the list; later pages fill records that exist,
    // which keeps their check marks. The test has to come before updatePicPageCountRsp, because
    // that clears the flag.
    if (m_recountPending) {
        m_items.clear();
        m_items.reserve(kept);
        for (int i = 0; i < kept; ++i)
            m_items << std::make_shared<QJsonObject>(QJsonObject{{QStringLiteral("chk_state"), false}});
    }
    updatePicPageCountRsp(kept);
    const QList<QJsonObject> &pictures = m_pictures->pictures();
    const PageRange r = pageRange(m_currentPage, m_items.size());
    QList<QJsonObject *> filled;
    // The answer counts within the page, the list across the whole result: on a page starting at
    // record 20, picture 3 goes to record 23. Both limits are needed, as the answer can be shorter
    // than the page.
    for (int k = 0; k < r.size && k < pictures.size(); ++k) {
        QJsonObject *item = m_items.at(r.first + k).get();
        item->insert(QStringLiteral("data"), pictures.at(k));
        filled << item;
    }
    // A page the recorder answered in part shows what came and names what did not.
    if (filled.size() < r.size)
        toastText(QStringLiteral("%1 (%2/%3)")
                      .arg(languageText(kToastFetchFailed))
                      .arg(r.size - filled.size())
                      .arg(r.size));
    // The grid gets the filled records alone, so missing pictures leave no empty tiles.
    m_pSearchPlayBackPic->setSdkPictures(filled);
}

// ---- local files ------------------------------------------------------------------

void Widget_Playback_Image::searchFinishedRsp(const QStringList &paths)
{
    // The count comes first and sets the page to 0, which is the page drawn at the end.
    updatePicPageCountRsp(paths.size());
    // The list was emptied by resetPaging when the search began, so the paths can simply be
    // appended.
    for (const QString &p : paths)
        m_items << std::make_shared<QJsonObject>(QJsonObject{
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("path"), p}}}, {QStringLiteral("chk_state"), false}});
    if (paths.isEmpty()) {
        toast(kToastNothing);
        // An empty result says something about the whole day just when the whole day was searched;
        // after a search from 08:00:00 to 09:00:00 the day can still hold pictures and keeps its
        // mark.
        if (m_calendar->isSelectedDayMarked() && m_startTime == QLatin1String("00:00:00") &&
            m_endTime == QLatin1String("23:59:59")) {
            const QDate day = m_calendar->selectedDate();
            m_calendar->unmarkRecordDay(day);
            QList<qint64> ids;
            for (ydChannelData *c : checkedChannels())
                ids << qint64(c->id());
            // The stored marks are removed for the channels and record types of the search,
            // because nothing is known about the others.
            const RecordTypeSet mask = m_localOptions->localRecordTypeMask();
            m_alarmTable->clearChannelDayMarks(day, ids, {mask.low, mask.high}, 0);
        }
    }
    // Also runs for an empty result and then hands the grid an empty page.
    showLocalPage(m_currentPage);
}

QStringList Widget_Playback_Image::checkedLocalPaths() const
{
    QStringList out;
    // Goes through the whole result, so files checked on other pages are included.
    for (const auto &i : m_items)
        if (i->value(QStringLiteral("chk_state")).toBool())
            out << i->value(QStringLiteral("data")).toObject().value(QStringLiteral("path")).toString();
    return out;
}

QList<QJsonObject> Widget_Playback_Image::checkedPictures() const
{
    QList<QJsonObject> out;
    // Checked records of all pages count here too; the grid's marks live in "chk_state" of the
    // shared records.
    for (const auto &i : m_items)
        if (i->value(QStringLiteral("chk_state")).toBool())
            out << i->value(QStringLiteral("data")).toObject();
    return out;
}

bool Widget_Playback_Image::saveAllowed(bool remote) const
{
    // Saving a device's pictures is a download of its records; deleting local
    // pictures needs the local playback right of their channels.
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // One channel without the right refuses the whole action, even if the checked pictures come
    // from other channels. A channel no longer in the tree counts as refused.
    for (quint64 id : m_searchChannelIds) {
        ydChannelData *c = m_tree ? m_tree->findChannelById(id, 2) : nullptr;
        if (!c || !env->may(remote ? PlaybackRight::Download : PlaybackRight::LocalPlayback, c))
            return false;
    }
    return true;
}

void Widget_Playback_Image::saveImages()
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (m_remoteMode) {
        // An empty selection is reported before the right is checked, so the operator hears first
        // what is missing.
        const QList<QJsonObject> pictures = checkedPictures();
        if (pictures.isEmpty())
            return toast(kToastSaveNothing);
        if (!saveAllowed(true))
            return toast(kToastNoRight);
        const auto &exportPictures = PlaybackFaceHooks::get().exportPictures;
        // The hook may be absent or return no window, and in both cases nothing is opened.
        QWidget *dlg = exportPictures ? exportPictures(pictures) : nullptr;
        if (!dlg)
            return;
        // The frame lives on the stack, so it must last until runDialog returns, which ends the
        // dialog.
        Dialog_Base frame(dlg, languageText(kTitleExport), this);
        env->runDialog(&frame);
        return;
    }
    const QStringList paths = checkedLocalPaths();
    if (paths.isEmpty())
        return toast(kToastSaveNothing);
    const auto &exportFiles = PlaybackFaceHooks::get().exportFiles;
    QWidget *dlg = exportFiles ? exportFiles(paths) : nullptr;
    if (!dlg)
        return;
    Dialog_Base frame(dlg, languageText(kTitleExport), this);
    env->runDialog(&frame);
}

void Widget_Playback_Image::deleteImages()
{
    // The records of local files alone carry a path, which is why the button is hidden in recorder
    // mode.
    const QStringList paths = checkedLocalPaths();
    if (paths.isEmpty())
        return toast(kToastDeleteNothing);
    if (!saveAllowed(false))
        return toast(kToastNoRight);
    // The question runs its own event loop, during which this tab can be closed and deleted; the
    // pointer is checked before any member is used again.
    QPointer<Widget_Playback_Image> self(this);
    auto *box = new Widget_ConfirmBox(languageText(kAskDelete));
    Dialog_Base frame(box, languageText(kTitleDelete), this);
    // A result of 0 means the question was confirmed; other results end without deleting.
    const int result = YdPlaybackEnv::instance()->runDialog(&frame);
    if (!self || result != 0)
        return;
    // The worker deletes only files inside the picture and video folders
    // (canonical paths) and reports the ones it removed.
    m_fileWorker->removeFiles(paths, false);
    // The wait is closed by removeFinishedRsp when the worker reports back.
    emit imgStartDialog();
}

void Widget_Playback_Image::removeFinishedRsp(const QStringList &removed)
{
    const QSet<QString> gone(removed.begin(), removed.end());
    // Runs from the end, so that removing a record does not shift the ones still to be looked at.
    for (int i = m_items.size() - 1; i >= 0; --i) {
        const QJsonObject &it = *m_items.at(i);
        // A record goes just when it was checked and its file was reported as removed; a file that
        // could not be deleted stays in the list.
        if (it.value(QStringLiteral("chk_state")).toBool() &&
            gone.contains(it.value(QStringLiteral("data")).toObject().value(QStringLiteral("path")).toString()))
            m_items.removeAt(i);
    }
    // No new search took place, so the flag is set by hand; otherwise updatePicPageCountRsp would
    // return without recounting.
    m_recountPending = true;
    m_currentPage = 0;
    updatePicPageCountRsp(m_items.size());
    // Drawn again from the shortened list, because the grid still holds pointers to the records
    // just removed.
    showLocalPage(0);
    // The number is that of the files actually removed, which can be lower than the number chosen.
    if (!removed.isEmpty())
        YdPlaybackEnv::instance()->showMessage(QStringLiteral("%1 (%2)").arg(languageText(kToastDeleted)).arg(removed.size()),
                                               true);
    emit imgStopDialog();
}

// ---- tree and options ------------------------------------------------------------------

void Widget_Playback_Image::FilterImageOrg()
{
    yd::playback::filterChannelTree(m_proxy, m_treeView, m_tree, m_PicFilter->text());
}

void Widget_Playback_Image::onImageDoubleClicked(QModelIndex index)
{
    yd::playback::toggleChannelTreeRow(m_proxy, m_treeView, index);
}

void Widget_Playback_Image::openSearchConfig()
{
    Widget_Playback_SearchConfig *panel = m_remoteMode ? m_remoteOptions : m_localOptions;
    // The button's geometry is relative to the left frame, so that frame must do the conversion to
    // screen coordinates.
    const QPoint at = m_pLeftImgFrame->mapToGlobal(m_pBtnSearchConfig_2->geometry().topLeft());
    // Opens to the right of the button and mostly above it. With the button at 10, 600 and 40
    // wide, and a panel 300 high, the corner is at 10 + 40 + 7 = 57 and 600 - 300 + 85 = 385.
    panel->move(at.x() + m_pBtnSearchConfig_2->width() + 7, at.y() - panel->height() + 85);
    panel->show();
}
