/*
 * Runs the event tab: searches the checked channels' recordings over a range of time, on the
 * device or in the local database, and shows them in pages. Device requests wait in m_pending and
 * local queries are counted in m_started; their answers arrive as events and are gathered until
 * finishSearch sorts and shows them or marks the calendar. m_results holds the rows of the whole
 * result, and showPage turns a slice of it into model rows. Serial numbers tie an answer to the
 * search that asked, so a search is cleared before the next one registers its requests.
 */
#include "widget_event_playback.h"

#include "json_document.h"
#include "playbackchanneltree.h"
#include "date_text.h"
#include "dbevents.h"
#include "eventrecordrows.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "filemanagementwork.h"
#include "language_text.h"
#include "playbackenv.h"
#include "previewenv.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "widget_playback_searchconfig.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddocksidebar.h"
#include "ydequipmentmodel.h"
#include "ydeventplaybackmodel.h"
#include "yditemdata.h"
#include "ydlineedit.h"
#include "ydjson.h"
#include "ydlocalalarmtable.h"
#include "ydlocalrecordfileinfo.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydplaybackmodeldelege.h"
#include "ydrecordfileindex.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <json/json.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kEvtPersianLanguage = 0x200000;
constexpr int kEvtTreeEventMode = 4;

constexpr int kEvtTextFilter = 475, kEvtTextStart = 264, kEvtTextEnd = 77, kEvtTextOptions = 763, kEvtTextRemote = 213,
              kEvtTextLocal = 626, kEvtTextBackup = 423, kEvtTextLock = 685, kEvtTextUnlock = 2166, kEvtTextDelete = 54,
              kEvtTextFirst = 2714, kEvtTextPrev = 958, kEvtTextNext = 959, kEvtTextLast = 2715;
constexpr int kEvtToastNoChannel = 1115, kEvtToastOffline = 1720, kEvtToastSomeRightless = 252, kEvtToastNoRight = 180,
              kEvtToastRelayMain = 1338, kEvtToastTimeOrder = 473, kEvtToastNothing = 152, kEvtToastTooMany = 282,
              kEvtToastNoPages = 1114, kEvtToastBadPage = 192;
// The record-type codes of the plain local kinds.
constexpr int kEvtScheduledCode = 100, kEvtManualCode = 200;

// Numbers handed to the device layer in place of an address. A late answer then finds no entry in
// m_pending, where a pointer could lead to a request already destroyed.
std::atomic<quintptr> g_nextSearch{1};
// Numbers the local searches. The tab's m_localSerial takes a fresh value when a day search starts
// and again when a search ends, which makes older answers recognisable.
std::atomic<quint64> g_nextLocal{1};

QString ev_timeText(const QDateTime &t) { return formatDateTime(t, QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// Carries a JsonCpp array over to Qt's JSON by writing it as text and parsing that again. Anything
// that is not an array, and an empty array, gives an empty result, which callers use to leave the
// field out of a request.
QJsonArray ev_jsonArrayOf(const Json::Value &v)
{
    if (!v.isArray() || v.empty())
        return {};
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return yd::json::parse(QByteArray::fromStdString(Json::writeString(b, v))).array();
}

// A fixed form for the table, independent of the system's locale: 7 March 2024 becomes 07/03/2024.
QString ev_dayText(const QDate &d) { return QString::asprintf("%02d/%02d/%04d", d.day(), d.month(), d.year()); }
QString ev_clockText(const QTime &t) { return QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second()); }

} // namespace

// The receiver of one local query: the database thread fills its lists,
// then posts 1047 here; the answer goes to the tab only while the tab's
// local search is still the one that asked.
class EventLocalQuery : public QObject {
public:
    EventLocalQuery(Widget_Event_Playback *tab, quint64 serial, const QDate &tableDay)
        : m_tab(tab), m_serial(serial), m_tableDay(tableDay)
    {
    }
    // Frees whatever the lists still hold. The rows are freed here in every case; the files are
    // left here just when no answer was handed over, as when a query could not be started.
    ~EventLocalQuery() override
    {
        qDeleteAll(rows);
        qDeleteAll(files);
    }
    QList<YdLocalRecordFileRecord *> rows;
    QList<YdLocalRecordFileInfo *> files;

protected:
    void customEvent(QEvent *event) override
    {
        if (int(event->type()) != DbEventType::LocalRecordSearch)
            return;
        QList<YdLocalRecordFileInfo *> found;
        // The table rows are copied into the type the tab keeps, so both kinds of query end in one
        // list. The rows themselves stay owned by this object.
        for (const YdLocalRecordFileRecord *r : qAsConst(rows)) {
            auto *f = new YdLocalRecordFileInfo;
            f->id = quint64(r->ID);
            f->groupDevId = quint64(r->GroupDevId);
            f->channelId = quint64(r->ChannelId);
            f->filePath = r->filePath;
            f->saveTime = r->SaveTime;
            f->saveStartTime = r->SaveStartTime;
            f->startTime = r->StartTime;
            f->endTime = r->EndTime;
            f->complete = r->timesValid;
            f->factory = r->Factory;
            f->recordType = r->AlarmType;
            f->locked = r->Lock;
            found << f;
        }
        found << files;
        // The pointers now belong to the found list. Without the clear the destructor would delete
        // them a second time.
        files.clear();
        // The tab may have been closed while the database was working. The QPointer is null then,
        // and the copies are freed here as nobody takes them.
        if (m_tab)
            m_tab->localAnswer(m_serial, found, m_tableDay); // takes them
        else
            qDeleteAll(found);
        // The object is inside its own event handler, so it is deleted later by the event loop and
        // not on the spot.
        deleteLater();
    }

private:
    QPointer<Widget_Event_Playback> m_tab;
    quint64 m_serial;
    QDate m_tableDay; // of the dated table read; none for the manual recordings
};

// Returns a reference to one value shared by all tabs, 20 seconds at first, so a caller can change
// it as well as read it.
int &Widget_Event_Playback::lockTimeoutSeconds()
{
    static int seconds = 20;
    return seconds;
}

Widget_Event_Playback::Widget_Event_Playback(ydTreeModel *tree, QWidget *parent) : QWidget(parent), m_tree(tree)
{
    qRegisterMetaType<EventRecordMap>("EventRecordMap");
    // Has to be known before buildForm, which lays out either the check boxes of the login device
    // or the channel tree.
    m_loginMode = YdPlaybackEnv::instance()->deviceLoginMode();
    m_persian = YdPreviewEnv::instance()->settingInt(QStringLiteral("function-customize/LanguageCurrent"), 1) ==
                kEvtPersianLanguage;
    buildForm();

    // Both kinds of options window are held by the same pointer. As a popup it closes on a click
    // outside it, so openSearchConfig just has to place and show it.
    m_options = m_loginMode ? createSearchConfig(this) : new Widget_Playback_Option(this);
    m_options->setWindowFlags(Qt::Popup);
    m_options->setPageMode(4);
    m_options->hide();

    m_fileWork = new FileManagementWork(this);

    connect(m_delegate, &YdModelButtonDelegate::SendOperatesig, this, &Widget_Event_Playback::OperateRes);
    connect(m_pBtnBackup, &QPushButton::clicked, this, &Widget_Event_Playback::saveRecords);
    connect(m_pBtnDelete, &QPushButton::clicked, this, &Widget_Event_Playback::deleteRecords);
    connect(m_pBtnLock, &QPushButton::clicked, this, [this] { MulChoiceLock(true); });
    connect(m_pBtnUnlock, &QPushButton::clicked, this, [this] { MulChoiceLock(false); });
    // The two connections keep the header's check box and the rows' boxes in step: the header
    // changes the rows, and a changed row is reported back to the header.
    connect(m_header, &YdCheckAllHeaderView::checkStateChange, m_model, &YdEventPlayBackModel::changeSubCheckBox);
    connect(m_model, &YdEventPlayBackModel::changeCheckBox, m_header, &YdCheckAllHeaderView::onCheckStateChangeToTable);
    if (m_treeView)
        connect(m_treeView, &QTreeView::doubleClicked, this, &Widget_Event_Playback::onTreeViewDoubleClicked);
    connect(m_filterAction, &QAction::triggered, this, &Widget_Event_Playback::FilterOrg);
    connect(m_fiterChannel, &QLineEdit::textChanged, this, &Widget_Event_Playback::FilterOrg);
    connect(m_pBtnSearchConfig, &QPushButton::clicked, this, &Widget_Event_Playback::openSearchConfig);
    connect(m_pBtnSearch, &QPushButton::clicked, this, &Widget_Event_Playback::searchRecFilesByDay);
    connect(m_PlayBackMode, &QPushButton::clicked, this, [this] { setRemoteMode(!m_remote); });
    connect(m_fileWork, &FileManagementWork::removeFileFinished, this, &Widget_Event_Playback::removeFinishedRsp);
    for (SSPushButton *b : m_pageButtons)
        connect(b, &QPushButton::clicked, this, &Widget_Event_Playback::OnPageBtnClick);
    // setText raises textChanged again, so the handler runs a second time with the corrected
    // number and then changes nothing. With 5 pages a typed 9 becomes 5; an empty text, letters or
    // 0 become 1.
    connect(m_LineEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        bool ok = false;
        const int n = text.toInt(&ok);
        // The operator's number is held inside the pages there are.
        if (ok && n > m_pageCount && m_pageCount > 0)
            m_LineEdit->setText(QString::number(m_pageCount));
        else if (!ok || n <= 0)
            m_LineEdit->setText(QStringLiteral("1"));
    });
    // The edit is noted before the search, since the month's answers come later and are marked in
    // the calendar of m_askingEdit, whichever of the two edits asked.
    connect(m_pDateStart, &YdDateTimeEdit::monthChanged, this, [this](QDate d) {
        m_askingEdit = m_pDateStart;
        searchRecFilesByMonth(d);
    });
    connect(m_pDateEnd, &YdDateTimeEdit::monthChanged, this, [this](QDate d) {
        m_askingEdit = m_pDateEnd;
        searchRecFilesByMonth(d);
    });
    if (YdEquipmentModel *devices = YdEquipmentModel::instance())
        connect(devices, &YdEquipmentModel::devConnectStatusChange, this,
                [this](quint64 id) { devConnectStatusChangedSlot(id); });
    if (m_tree && m_treeView)
        connect(m_tree, &ydTreeModel::UpdataEventPlayView, m_treeView->viewport(),
                QOverload<>::of(&QWidget::update));
}

// Gives back what the rows hold, stops the device searches still running and frees the local
// files. Local queries still on their way find their QPointer to the tab null and free their own
// lists.
Widget_Event_Playback::~Widget_Event_Playback()
{
    releaseRowCopies();
    clearSearchParam();
    clearLocalInfos();
    if (m_tree)
        m_tree->clearEventPlaybackSelection();
}

// Leaves m_results as it is, so a caller that goes on living must clear the rows right after; a
// second call would release the same numbers again. The number 0 means that a row holds no copy.
void Widget_Event_Playback::releaseRowCopies()
{
    // The rows go, and with them their holds on the device layer's record
    // copies; a backup task that took a row holds a share of its own.
    for (const recordInfo &r : qAsConst(m_results))
        if (r.copyNumber != 0)
            playbackrecords::RecordCopies::instance()->release(r.copyNumber);
}

// Creates the widgets and the model but leaves most signals to the constructor. The left side goes
// into m_pLeftFrame's vertical layout, which buildLoginChannels later finds again through the
// frame. The result buttons start hidden and appear with the first rows.
void Widget_Event_Playback::buildForm()
{
    setObjectName(QStringLiteral("EventWidget"));
    resize(1160, 771);
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_5"));
    outer->setSpacing(2);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *stack = new QStackedWidget;
    stack->setObjectName(QStringLiteral("stackedWidget"));
    stack->setMinimumWidth(260);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page_3"));
    stack->addWidget(page);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *layoutLeft = new QFrame(page);
    layoutLeft->setObjectName(QStringLiteral("m_pLayoutLeft"));
    layoutLeft->setFixedWidth(270);
    pageLayout->addWidget(layoutLeft);
    auto *leftOuter = new QVBoxLayout(layoutLeft);
    leftOuter->setContentsMargins(0, 0, 0, 0);
    m_fiterChannel = new ydBaseLineEdit(layoutLeft);
    m_fiterChannel->setObjectName(QStringLiteral("m_fiterChannel"));
    m_fiterChannel->setMinimumHeight(35);
    m_fiterChannel->setPlaceholderText(languageText(kEvtTextFilter));
    m_fiterChannel->setClearButtonEnabled(true);
    m_filterAction =
        m_fiterChannel->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);
    leftOuter->addWidget(m_fiterChannel);
    m_pLeftFrame = new QFrame(layoutLeft);
    m_pLeftFrame->setObjectName(QStringLiteral("m_pLeftFrame"));
    m_pLeftFrame->setMaximumWidth(270);
    leftOuter->addWidget(m_pLeftFrame, 1);
    auto *left = new QVBoxLayout(m_pLeftFrame);
    left->setObjectName(QStringLiteral("verticalLayout_2"));
    left->setSpacing(6);
    left->setContentsMargins(0, 0, 0, 0);

    // The two edits start out on today, from 00:00:00 to 23:59:59, so a search without any change
    // covers the whole current day.
    auto dateEdit = [&](const char *name, const QTime &t) {
        auto *e = new YdDateTimeEdit(m_pLeftFrame);
        e->setObjectName(QLatin1String(name));
        e->setMinimumHeight(35);
        e->setDateTime(QDateTime(QDate::currentDate(), t));
        return e;
    };
    auto *label = new QLabel(languageText(kEvtTextStart), m_pLeftFrame);
    label->setObjectName(QStringLiteral("label"));
    left->addWidget(label);
    m_pDateStart = dateEdit("m_pDateStart", QTime(0, 0, 0));
    left->addWidget(m_pDateStart);
    auto *label2 = new QLabel(languageText(kEvtTextEnd), m_pLeftFrame);
    label2->setObjectName(QStringLiteral("label_2"));
    left->addWidget(label2);
    m_pDateEnd = dateEdit("m_pDateEnd", QTime(23, 59, 59));
    left->addWidget(m_pDateEnd);

    auto *configRow = new QHBoxLayout;
    auto *configLabel = new QLabel(languageText(kEvtTextOptions), m_pLeftFrame);
    configLabel->setObjectName(QStringLiteral("m_pSearchConfigLab"));
    m_pBtnSearchConfig = new QPushButton(m_pLeftFrame);
    m_pBtnSearchConfig->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnSearchConfig->setMinimumHeight(35);
    m_pBtnSearchConfig->setIconSize(QSize(20, 20));
    m_pBtnSearchConfig->setIcon(QIcon(imagePath(QStringLiteral("playback/FilterBtn"))));
    m_pBtnSearchConfig->setToolTip(languageText(kEvtTextOptions));
    configRow->addWidget(configLabel);
    configRow->addWidget(m_pBtnSearchConfig, 1);
    left->addLayout(configRow);

    auto *searchRow = new QHBoxLayout;
    m_PlayBackMode = new YdClientSvgPushBtn(m_pLeftFrame);
    m_PlayBackMode->setObjectName(QStringLiteral("m_PlayBackMode"));
    m_PlayBackMode->setFixedSize(36, 36);
    m_PlayBackMode->setImage(imagePath(QStringLiteral("playback/PB_remote")), QString(), 4, 2);
    m_PlayBackMode->setToolTip(languageText(kEvtTextRemote));
    m_pBtnSearch = new QPushButton(languageText(kEvtTextFilter), m_pLeftFrame);
    m_pBtnSearch->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnSearch->setMinimumHeight(35);
    m_pBtnSearch->setIconSize(QSize(20, 20));
    m_pBtnSearch->setIcon(QIcon(imagePath(QStringLiteral("playback/SearchBtn"))));
    searchRow->addWidget(m_PlayBackMode);
    searchRow->addWidget(m_pBtnSearch, 1);
    left->addLayout(searchRow);

    // Login mode has no tree view and no proxy, and it cannot be switched to local recordings
    // because that button is hidden.
    if (m_loginMode) {
        m_PlayBackMode->hide();
        m_fiterChannel->hide();
        buildLoginChannels();
    } else {
        auto *treeBox = new QVBoxLayout;
        m_treeView = new YdTreeView(m_pLeftFrame);
        m_treeView->setObjectName(QStringLiteral("m_pEventTreeView"));
        treeBox->addWidget(m_treeView);
        // The date edits are already in the layout, so the tree is inserted at position 0 to stand
        // above them, with the stretch that gives it the free height.
        left->insertLayout(0, treeBox, 1);
        m_proxy = new ydTreeModelProxy(true);
        // The constructor call passes no parent, so the proxy is given one here to be deleted with
        // the tab.
        m_proxy->setParent(this);
        m_proxy->setFilterMode(playbackTreeFilterMode());
        if (m_tree)
            m_proxy->setSourceModel(m_tree);
        m_proxy->setDynamicSortFilter(true);
        m_treeView->setModel(m_proxy);
        m_treeView->setProxyModel(m_proxy);
        m_treeView->setFocusPolicy(Qt::NoFocus);
        m_treeView->setIconSize(QSize(24, 24));
        m_treeView->setMouseTracking(true);
        m_treeView->setDragEnabled(true);
        m_treeDelegate = new YdPlayBackModelDelege(kEvtTreeEventMode, m_treeView);
        m_treeDelegate->setProxyModel(m_proxy);
        m_treeView->setItemDelegate(m_treeDelegate);
        m_treeView->header()->setStretchLastSection(true);
    }

    m_sideBar = new YdDockSideBar(this);
    m_sideBar->setContentWidget(stack);
    outer->insertWidget(0, m_sideBar);

    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout"));
    right->setSpacing(2);
    m_pTableView = new QTableView(this);
    m_pTableView->setObjectName(QStringLiteral("m_pTableView"));
    right->addWidget(m_pTableView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setSpacing(2);
    // `states`: the slices of the picture (a plain picture has one).
    auto svgButton = [&](const char *name, const char *icon, int tip, int states = 4) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(36, 36);
        b->setImage(imagePath(QLatin1String(icon)), QString(), states, 2);
        b->setToolTip(languageText(tip));
        buttons->addWidget(b);
        b->hide();
        return b;
    };
    m_pBtnBackup = svgButton("m_pBtnBackup", "preview/SaveView", kEvtTextBackup, 1);
    m_pBtnLock = svgButton("m_pBtnLock", "playback/Alllock", kEvtTextLock);
    m_pBtnUnlock = svgButton("m_pBtnUnlock", "playback/Allunlock", kEvtTextUnlock);
    m_pBtnDelete = svgButton("m_pBtnDelete", "preview/Delete", kEvtTextDelete);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto pageButton = [&](const char *name, const char *strip, int tip) {
        auto *b = new SSPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(16, 16);
        b->setImageStrip(imagePath(QLatin1String(strip)), 3, 20, 6, 0);
        b->setToolTip(languageText(tip));
        b->hide();
        return b;
    };
    m_pageButtons[0] = pageButton("m_Firstbtn", "faceID/first", kEvtTextFirst);
    m_pageButtons[1] = pageButton("m_Prebtn", "faceID/prev", kEvtTextPrev);
    m_pageButtons[2] = pageButton("m_nextbtn", "faceID/next", kEvtTextNext);
    m_pageButtons[3] = pageButton("m_lastbtn", "faceID/last", kEvtTextLast);
    buttons->addWidget(m_pageButtons[0]);
    buttons->addWidget(m_pageButtons[1]);
    m_LineEdit = new ydBaseLineEdit(this);
    m_LineEdit->setObjectName(QStringLiteral("m_LineEdit"));
    m_LineEdit->setFixedWidth(40);
    m_LineEdit->setFixedHeight(25);
    m_LineEdit->setText(QStringLiteral("1"));
    m_LineEdit->installEventFilter(this);
    m_LineEdit->hide();
    buttons->addWidget(m_LineEdit);
    m_label = new QLabel(QStringLiteral("/1"), this);
    m_label->setObjectName(QStringLiteral("m_label"));
    m_label->hide();
    buttons->addWidget(m_label);
    buttons->addWidget(m_pageButtons[2]);
    buttons->addWidget(m_pageButtons[3]);
    right->addLayout(buttons);
    outer->addLayout(right, 1);

    m_model = new YdEventPlayBackModel(this);
    m_header = new YdEventPlayBackHeaderView(Qt::Horizontal, m_pTableView);
    m_delegate = new YdEventPlayBackDelegate(m_pTableView);
    m_pTableView->setHorizontalHeader(m_header);
    m_pTableView->setModel(m_model);
    m_pTableView->setItemDelegate(m_delegate);
    m_pTableView->verticalHeader()->hide();
    m_pTableView->setFocusPolicy(Qt::NoFocus);
    m_pTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableView->setAlternatingRowColors(true);
    m_pTableView->setShowGrid(false);
    m_pTableView->setSortingEnabled(false);
    m_pTableView->setMouseTracking(true);
    m_header->setMouseTracking(true);
    m_header->setMinimumSectionSize(20);
    m_pTableView->resizeColumnsToContents();
    m_header->setStretchLastSection(true);
    // The first two columns keep the widths set below; the others share the remaining width.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_header->setSectionResizeMode(c, c <= 1 ? QHeaderView::Fixed : QHeaderView::Stretch);
    m_pTableView->setColumnWidth(0, 20);
    m_pTableView->setColumnWidth(1, 40);
    // Columns 3 and 10 belong together with the lock buttons and stay hidden until
    // setLockColumnsVisible shows them for a result.
    m_pTableView->setColumnHidden(3, true);
    m_pTableView->setColumnHidden(10, true);
    // Mouse events of a table reach its viewport and not the view itself, so the filter that
    // follows the pointer has to sit there.
    m_pTableView->viewport()->installEventFilter(this);
}

// Fills the left side for login mode with one check box per channel of the login device. The boxes
// are kept in the order of the channel list, and onChannelCheckClicked and searchChannels rely on
// that order to get from a box back to its channel.
void Widget_Event_Playback::buildLoginChannels()
{
    auto *frame = new QFrame;
    yd::playback::skinLoginChannelFrame(frame);
    auto *v = new QVBoxLayout(frame);
    v->setSpacing(0);
    v->setContentsMargins(5, 3, 0, 0);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    const QList<ydChannelData *> channels = YdPlaybackEnv::instance()->loginDeviceChannels();
    for (int i = 0; i < channels.size(); ++i) {
        auto *box = new QCheckBox(channels.at(i)->name(), frame);
        box->setChecked(false);
        m_loginBoxes << box;
        // Two boxes to a row: index 5 lands in row 2, column 1.
        grid->addWidget(box, i / 2, i % 2);
        connect(box, &QCheckBox::clicked, this, &Widget_Event_Playback::onChannelCheckClicked, Qt::UniqueConnection);
    }
    v->addLayout(grid);
    v->addStretch();
    auto *scroll = new QScrollArea(m_pLeftFrame);
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll->setWidget(frame);
    // The cast relies on buildForm having given this frame a QVBoxLayout before calling here.
    auto *left = static_cast<QVBoxLayout *>(m_pLeftFrame->layout());
    left->insertWidget(0, scroll, 1);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(10);
    left->addStretch();
}

// The box has already changed when clicked arrives, so the count includes it. Going over
// kMaxChannels takes the check back; setChecked does not raise clicked, so the slot is not entered
// again.
void Widget_Event_Playback::onChannelCheckClicked()
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    int checked = 0;
    for (QCheckBox *b : qAsConst(m_loginBoxes))
        checked += b->isChecked() ? 1 : 0;
    if (checked > kMaxChannels) {
        box->setChecked(false);
        toast(kEvtToastTooMany);
        return;
    }
    // The channel list is fetched anew and may differ in length from the one the boxes were built
    // from, hence the check on both ends before indexing.
    const int at = m_loginBoxes.indexOf(box);
    const QList<ydChannelData *> channels = YdPlaybackEnv::instance()->loginDeviceChannels();
    if (at >= 0 && at < channels.size())
        channels.at(at)->setCheckState(YdCheckRole::EventPlayback, box->isChecked() ? 2 : 0);
}

DeviceIteminfo *Widget_Event_Playback::currentDevice() const { return m_device.data(); }

void Widget_Event_Playback::toast(int textId) { YdPlaybackEnv::instance()->showMessage(languageText(textId), false); }

// The one place that says which channels are chosen, used by the day search, the month search and
// the clearing of day marks. Login mode reads the boxes, otherwise the tree's channels are asked.
// An empty list means nothing is checked or there is no tree.
QList<ydChannelData *> Widget_Event_Playback::searchChannels() const
{
    QList<ydChannelData *> out;
    if (m_loginMode) {
        const QList<ydChannelData *> channels = YdPlaybackEnv::instance()->loginDeviceChannels();
        for (int i = 0; i < m_loginBoxes.size() && i < channels.size(); ++i)
            if (m_loginBoxes.at(i)->isChecked())
                out << channels.at(i);
        return out;
    }
    if (!m_tree)
        return out;
    // State 2 is the fully checked one, the same value onChannelCheckClicked stores.
    for (ydChannelData *c : m_tree->allChannels(2))
        if (c->checkState(YdCheckRole::EventPlayback) == 2)
            out << c;
    return out;
}

// The options window decides the stream text; the sub stream is allowed just for the device in
// m_device when login mode, the build option and the device's own flag all agree. searchChannelDay
// therefore sets m_device before it calls this.
QString Widget_Event_Playback::streamType() const
{
    bool allowSub = false;
    if (m_loginMode && YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::AltDeviceProfile) && m_device)
        allowSub = m_device->abilityPageFlag();
    return m_options->streamTypeText(allowSub);
}

// ---- filter, options, tree ------------------------------------------------------------

void Widget_Event_Playback::FilterOrg()
{
    yd::playback::filterChannelTree(m_proxy, m_treeView, m_tree, m_fiterChannel->text());
}

void Widget_Event_Playback::onTreeViewDoubleClicked(QModelIndex index)
{
    yd::playback::toggleChannelTreeRow(m_proxy, m_treeView, index);
}

void Widget_Event_Playback::openSearchConfig()
{
    const QPoint p = m_pLeftFrame->mapToGlobal(m_pBtnSearchConfig->pos());
    // The popup opens 7 pixels to the right of the button, with its lower edge 85 pixels below the
    // button's top. A button at 100, 500 with a width of 200 and a popup 400 high give the
    // position 307, 185.
    m_options->move(p.x() + m_pBtnSearchConfig->width() + 7, p.y() - m_options->height() + 85);
    m_options->show();
}

// ---- day search -------------------------------------------------------------------------

void Widget_Event_Playback::searchRecFilesByDay()
{
    // The checks run before anything old is dropped: a refused search leaves the rows of the
    // previous one on the screen.
    const QList<ydChannelData *> channels = searchChannels();
    if (channels.isEmpty()) {
        toast(kEvtToastNoChannel);
        return;
    }
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QList<ydChannelData *> kept;
    for (ydChannelData *c : channels) {
        if (m_remote) {
            DeviceIteminfo *d = env->deviceOfChannel(c);
            // One offline device ends the whole search here, unlike a missing right, which just
            // leaves its channel out.
            if (d && !d->isOnline()) {
                toast(kEvtToastOffline);
                return;
            }
            if (env->may(PlaybackRight::Playback, c))
                kept << c;
        } else if (env->may(PlaybackRight::LocalPlayback, c)) {
            kept << c;
        }
    }
    if (kept.isEmpty()) {
        toast(kEvtToastNoRight);
        return;
    }
    // Some channels lack the right. The operator is told, and the search goes on with the rest.
    if (kept.size() < channels.size())
        toast(kEvtToastSomeRightless);

    // The rows carry the copy numbers, so the copies are released before the rows are cleared.
    releaseRowCopies();
    m_results.clear();
    m_searchKind = 1;
    clearSearchParam();
    clearLocalInfos();
    // From here on, answers of an earlier local search carry another serial; localAnswer frees
    // them without counting them.
    m_localSerial = g_nextLocal++;
    m_pBtnSearch->setEnabled(false);
    bool any = false;
    // The call stands to the left of the ||, so each kept channel is asked. The other way round
    // the first success would skip the remaining channels.
    for (ydChannelData *c : kept)
        any = searchChannelDay(c) || any;
    // The wait window opens once at least one request is under way, and finishSearch then enables
    // the button again. With no request there will be no answer, so the button is enabled here.
    if (any)
        emit EventStartDialog();
    else
        m_pBtnSearch->setEnabled(true);
}

// Starts the search of one channel and says whether an answer is to be expected. It also sets the
// tab's device and span, which the answers are measured against later, so the state has to be
// complete before the request goes out.
bool Widget_Event_Playback::searchChannelDay(ydChannelData *channel)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    const QList<ydChannelData *> checked = searchChannels();
    // The device is that of the first checked channel. It is kept in m_device, and dayResult and
    // buildLocalRows look up the channels of their answers through it.
    DeviceIteminfo *device = checked.isEmpty() ? nullptr : env->deviceOfChannel(checked.first());
    if (!device)
        return false;
    m_device = device;
    if (m_remote) {
        if (!device->connection())
            return false;
        m_noAuthority.clear();
        m_noAuthorityFlag = false;
    }
    const QString stream = streamType();
    // In this build a device reached through the relay is not searched for its main stream; the
    // operator is told and the channel counts as not started.
    if (env->buildOption(PlaybackBuildOption::AltDeviceProfile) && env->relayConnected(device) &&
        stream == QLatin1String("main stream")) {
        toast(kEvtToastRelayMain);
        return false;
    }
    // The range is copied out of the edits. Answers arrive later, and a change of the edits in the
    // meantime must not move the limits clipRecord uses.
    m_span.firstDay = m_pDateStart->dateTime().date();
    m_span.lastDay = m_pDateEnd->dateTime().date();
    m_span.beginOfDay = m_pDateStart->dateTime().time();
    m_span.endOfDay = m_pDateEnd->dateTime().time();
    m_searchDate = m_span.firstDay;
    const QDateTime begin = m_pDateStart->dateTime(), end = m_pDateEnd->dateTime();
    // An end equal to the begin is refused too, so a span passed on from here has a length above
    // zero.
    if (!(begin < end)) {
        toast(kEvtToastTimeOrder);
        return false;
    }
    if (!m_remote)
        return searchLocalChannel(channel, begin, end);

    const quint32 recordType = quint32(m_options->recordTypeBits(device->isIpc()));
    const QJsonArray typeEx = ev_jsonArrayOf(m_options->recordTypeEx());
    const QJsonArray typeArr = ev_jsonArrayOf(m_options->recordTypeArr());
    Pending p;
    p.request.receiver = this;
    p.request.windowIndex = 0;
    p.request.flag = 0;
    p.request.channel = quint64(channel->channelIndex());
    p.request.deviceId = QString::number(device->m_id);
    p.request.recordType = recordType;
    // The filters are kept with the request as well as sent, because dayResult writes them into
    // each row it builds from the answers.
    for (const QJsonValue &v : typeEx)
        p.request.recordTypeEx << v.toInt();
    p.request.recordTypeArr = playbackrecords::compactArrayText(typeArr);
    p.device = device;
    QJsonObject o;
    o[QStringLiteral("channel")] = qint64(channel->channelIndex());
    o[QStringLiteral("record type")] = qint64(recordType);
    if (!typeEx.isEmpty())
        o[QStringLiteral("record type ex")] = typeEx;
    // The wrap may be null; the detail information is then not asked for.
    const YdDevParamWrap *wrap = device->paramWrap();
    // The type names go only to a device whose web API is reachable (not by its media port alone).
    constexpr int kMediaPortOnly = 2;
    if (device->m_portType != kMediaPortOnly && !typeArr.isEmpty()) {
        o[QStringLiteral("fusion type")] = 1;
        o[QStringLiteral("record type arr")] = typeArr;
    }
    o[QStringLiteral("stream type")] = stream;
    o[QStringLiteral("begin time")] = ev_timeText(begin);
    o[QStringLiteral("end time")] = ev_timeText(end);
    if (wrap && wrap->supportNewRecordDetail())
        o[QStringLiteral("detail info")] = true;
    // The serial travels through the device layer as the user pointer and comes back in the event,
    // where customEvent turns it into a number again. It is never used as an address.
    const quintptr serial = g_nextSearch++;
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(serial);
    t.json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    // A null handle means that no search was started. Nothing is registered then, or finishSearch
    // would wait for a closing answer that never comes.
    p.handle = device->connection()->searchRecordByDay(t);
    if (!p.handle)
        return false;
    m_pending.emplace(serial, p);
    return true;
}

// Posts the local queries of one channel: the manual recordings in one query, the others day by
// day. It returns true when at least one query was accepted; m_started grows by each of them, and
// localAnswer counts against it.
bool Widget_Event_Playback::searchLocalChannel(ydChannelData *channel, const QDateTime &begin, const QDateTime &end)
{
    const QList<int> codes = m_options->recordTypeCodes();
    const quint64 serial = m_localSerial;
    bool any = false;
    // Each query gets a holder of its own, which is both the place for the rows and the receiver
    // of the event. A refused query has its holder deleted at once; an accepted one deletes itself
    // after answering.
    auto post = [&](const std::function<bool(EventLocalQuery *)> &query, const QDate &tableDay = QDate()) {
        auto *holder = new EventLocalQuery(this, serial, tableDay);
        if (!query(holder)) {
            delete holder;
            return;
        }
        ++m_started;
        any = true;
    };
    const bool scheduled = codes.contains(kEvtScheduledCode);
    // The manual recordings are read without a table day, so the holder keeps an invalid date and
    // localAnswer notes none for these files.
    if (codes.contains(kEvtManualCode))
        post([&](EventLocalQuery *h) {
            return YdLocalManualRecordFileInfoTable().searchFiles(&h->rows, qint64(channel->id()), begin, end, h);
        });
    // The scheduled and alarm recordings are kept in one table per day: each
    // day of the range is read from its own table, from the range's begin or
    // the day's first second on.
    for (QDate day = begin.date(); day.isValid() && day <= end.date(); day = day.addDays(1)) {
        // A range from 1 March 22:00 to 3 March 02:00 reads three tables: the first from 22:00,
        // the other two from their first second.
        const QDateTime from = day == begin.date() ? begin : day.startOfDay();
        // An end exactly at a day's first second leaves nothing to read on that day, so its table
        // is not opened.
        if (!(from < end))
            break;
        if (scheduled)
            post([&](EventLocalQuery *h) {
                return YdLocalRecordFileInfoTable().searchChannelFiles(channel->id(), from, end, h, &h->files);
            }, day);
        // Runs for each day whatever kinds are chosen, with the codes handed to the query. Three
        // days with the scheduled kind chosen make six queries, without it three.
        post([&](EventLocalQuery *h) {
            return YdLocalAlarmRecordFileInfoTable().searchFiles(codes, qint64(channel->id()), from, end, h, &h->rows);
        }, day);
    }
    return any;
}

void Widget_Event_Playback::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    if (kind == DevEventType::RecordSearchByDay || kind == DevEventType::RecordSearchByMonth) {
        // The device events carry the serial of their request, which decides the search they
        // belong to; the kind of event then picks the parser.
        auto *d = static_cast<QDevDataEvent *>(event);
        const quintptr serial = reinterpret_cast<quintptr>(d->user);
        auto it = m_pending.find(serial);
        // Keeps an answer without data apart from one with an empty payload; the parsers are told
        // which of the two it was.
        const bool hasPayload = d->data != nullptr;
        if (it == m_pending.end()) {
            // An answer of a cleared search: its record copy goes back.
            if (kind == DevEventType::RecordSearchByDay)
                playbackrecords::dropRecord(playbackrecords::parseDayResult(hasPayload, d->payload()));
            return;
        }
        if (kind == DevEventType::RecordSearchByDay)
            dayResult(it->second, hasPayload, d->payload());
        else
            monthResult(it->second, hasPayload, d->payload());
        return;
    }
    if (kind == DbEventType::LocalDayMarks) {
        // A month answer after its search ended (or after a day search began) is late.
        if (m_searchKind != 0 || m_started == 0)
            return;
        auto *e = static_cast<QLocalPbDataEvent *>(event);
        // The recordings' kinds are the second 128 bits of a day's marks.
        QList<std::array<quint64, 2>> days;
        // Each entry of the list is one day of the month, so position 0 is the first. Just the two
        // words the marks need are kept.
        for (const localflag &f : e->payload.value<QList<localflag>>())
            days << std::array<quint64, 2>{{f.word(2), f.word(3)}};
        // The month its calendar shows, which a turn of the calendar moves away from the edit's own day.
        const QDate shown = m_askingEdit && m_askingEdit->calendar() ? m_askingEdit->calendar()->currentDate() : QDate();
        const auto sameMonth = [](const QDate &a, const QDate &b) {
            return a.year() == b.year() && a.month() == b.month();
        };
        // The answer of a month no longer asked for belongs to an earlier turn of the calendar.
        if (!sameMonth(e->date, m_localMonthAsked) &&
            !(m_persian && sameMonth(e->date, m_localMonthAsked.addMonths(-1))))
            return;
        // With the Persian calendar two months are asked for, as a Persian month spans parts of
        // two Gregorian ones. The month shown and the one before it are kept apart so that
        // finishSearch can mark each with its own dates.
        const bool current = sameMonth(e->date, shown);
        (current ? m_localMonth : m_localPrevMonth).insert(e->id, days);
        // There is one answer per channel and month asked, and the last of them ends the search.
        if (++m_finished >= m_started)
            finishSearch();
    }
}

// Cuts a recording to the search span and scales its size to what is left. False means it lies
// outside or has no valid times; the caller then drops the record. All three values are changed in
// place.
bool Widget_Event_Playback::clipRecord(const SearchSpan &span, QDateTime &begin, QDateTime &end, quint32 &size)
{
    if (!begin.isValid() || !end.isValid())
        return false;
    if (end.date() < span.firstDay || begin.date() > span.lastDay)
        return false;
    // A recording from before the first day is shown from midnight of the day it ends on. With a
    // span from 5 March, one from 4 March 23:50 to 5 March 00:20 begins at 5 March 00:00.
    if (begin.date() < span.firstDay)
        begin = QDateTime(end.date(), QTime(0, 0, 0));
    // The times before the next cuts are kept, as the size is scaled by the part of this length
    // that remains.
    const QDateTime moved = begin, reportedEnd = end;
    if (begin.date() == span.firstDay && begin.time() < span.beginOfDay)
        begin.setTime(span.beginOfDay);
    // A recording running on past the last day ends with the search: its
    // row shows and plays one date.
    if (end.date() > span.lastDay || (end.date() == span.lastDay && end.time() >= span.endOfDay))
        end = QDateTime(span.lastDay, span.endOfDay);
    // A recording from 10:00 to 10:20 cut at 10:10 keeps 600 of 1200 seconds, so a size of 900
    // becomes 450. Negative lengths count as 0 to keep them from wrapping in the unsigned type,
    // and a whole length of 0 gives size 0 and no division.
    const quint32 whole = quint32(std::max<qint64>(0, moved.secsTo(reportedEnd)));
    const quint32 kept = quint32(std::max<qint64>(0, begin.secsTo(end)));
    size = whole == 0 ? 0 : quint32(double(size) * (double(kept) / double(whole)));
    return true;
}

// Handles one answer of a day search: a record becomes a row, a refusal is noted for finishSearch,
// and a closing answer is counted. Each record may come with a copy held by the device layer, so
// every path that makes no row has to give that copy back.
void Widget_Event_Playback::dayResult(Pending &p, bool hasPayload, const QByteArray &payload)
{
    const eventrows::EventRow row = eventrows::parseEventRow(hasPayload, payload);
    const playbackrecords::DayResult &parsed = row.day;
    switch (parsed.kind) {
    case playbackrecords::DayResult::Closed:
        // A second closing answer of the same request is not counted, or the search would end
        // before the other channels had answered.
        if (p.closed)
            return;
        p.closed = true;
        // The first row stands for the whole result here: the lock columns are shown when it has a
        // type text and hidden when there are no rows.
        setLockColumnsVisible(!m_results.isEmpty() && !m_results.first().typeText.isEmpty());
        ++m_finished;
        // Closed requests stay in m_pending until the search is cleared, so its size is the number
        // of channels asked. With three channels the third closing answer ends the search.
        if (m_finished >= int(m_pending.size()))
            finishSearch();
        return;
    case playbackrecords::DayResult::NoAuthority:
        m_noAuthorityFlag = true;
        // The set holds the channel indexes for the message in finishSearch. An index above 255 is
        // not listed, though the flag still records that something was refused.
        if (p.request.channel <= 255)
            m_noAuthority.insert(int(p.request.channel));
        return;
    case playbackrecords::DayResult::Ignored: return;
    case playbackrecords::DayResult::Record: break;
    }
    // A detail block of a layout this program does not know can be neither
    // backed up by file nor read back: the row goes, and its copy with it.
    if (parsed.hasUnionFlag && playbackrecords::detailBlockSize(parsed.unionFlag) == 0) {
        playbackrecords::dropRecord(parsed);
        return;
    }
    QDateTime begin = parsed.begin, end = parsed.end;
    quint32 size = 0; // the tab keeps the reported size: the clipping scales nothing
    ydChannelData *channel = m_device ? channelOfIndex(quint64(m_device->m_id), int(p.request.channel)) : nullptr;
    // The span check runs first and changes begin and end; a record outside the span, or of a
    // channel no longer found on the device, makes no row.
    if (!clipRecord(m_span, begin, end, size) || !channel) {
        playbackrecords::dropRecord(parsed);
        return;
    }
    recordInfo r(row.diskEventId, qint32(row.recordId));
    r.typeText = row.typeText;
    r.setLocked(row.locked);
    // The full type has 64 bits; the field below keeps its lower 32.
    r.recordTypeFull = row.type;
    r.recordType = quint32(row.type);
    r.index = row.index;
    r.size = quint32(row.size);
    r.channelNumber = qint64(p.request.channel);
    r.dateText = ev_dayText(begin.date());
    r.beginText = ev_clockText(begin.time());
    r.endText = ev_clockText(end.time());
    // The texts above show the clipped times, while this keeps the begin the device reported.
    // finishSearch sorts by it.
    r.begin = parsed.begin;
    for (int i = 0; i < 4; ++i)
        r.subTypes[i] = parsed.newType[size_t(i)];
    r.unionFlag = row.unionFlag;
    // The detail block is copied by the number the device layer gave it;
    // the number stays with the record for a backup by file.
    const int blockSize = playbackrecords::detailBlockSize(r.unionFlag);
    // The descriptor is a fixed 92 bytes, filled with zeros where the block is shorter or could
    // not be read. The size detailBlockSize returns has to fit into it.
    r.descriptor = QByteArray(92, '\0');
    if (blockSize > 0 && parsed.copyNumber != 0) {
        QByteArray block;
        // A successful take leaves the hold on the copy with this row, and releaseRowCopies gives
        // it back when the row goes.
        if (playbackrecords::RecordCopies::instance()->take(parsed.copyNumber, block, blockSize)) {
            std::copy(block.cbegin(), block.cbegin() + std::min(blockSize, int(block.size())), r.descriptor.begin());
            r.copyNumber = parsed.copyNumber;
        }
    }
    // The row did not take the copy over, because there is no block or it could not be read, so it
    // is given back at once.
    if (r.copyNumber == 0 && parsed.copyNumber != 0)
        playbackrecords::RecordCopies::instance()->release(parsed.copyNumber);
    // What follows is the context of the search and not part of the answer. It is stored per row
    // because the pending request is gone once the search has finished.
    r.deviceKey = quint64(m_device->m_id);
    r.searchSession = p.handle;
    r.searchRecordType = p.request.recordType;
    r.recordTypeEx = p.request.recordTypeEx;
    r.recordTypeNames = p.request.recordTypeArr;
    m_results.append(r);
}

// Takes ownership of the files in every case: they are either freed here or added to m_localInfos,
// which clearLocalInfos frees. The rows are built once, after the last query of the search has
// answered.
void Widget_Event_Playback::localAnswer(quint64 serial, const QList<YdLocalRecordFileInfo *> &files,
                                        const QDate &tableDay)
{
    // An answer of an earlier search, or one that comes after the switch to remote mode, is freed
    // before it can count toward the search now running.
    if (serial != m_localSerial || m_remote) {
        qDeleteAll(files);
        return;
    }
    if (tableDay.isValid())
        for (const YdLocalRecordFileInfo *f : files)
            m_pathToTableDay.insert(f->filePath, tableDay);
    m_localInfos << files;
    ++m_finished;
    if (m_finished < m_started)
        return;
    buildLocalRows();
}

// Gives the short type text of a local row. Codes without an entry fall to N, among them 100 and
// 200 for the scheduled and manual recordings.
QString Widget_Event_Playback::localTypeText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("M");
    case 1: return QStringLiteral("I");
    case 5: case 6: case 7: case 10: case 11: case 12: case 14: case 18: case 19: case 20: case 21: case 22: case 23:
    case 46: case 47:
        return QStringLiteral("S");
    case 8: return QStringLiteral("P");
    case 36: return QStringLiteral("TF");
    case 37: return QStringLiteral("TP");
    case 38: return QStringLiteral("TL");
    case 39: return QStringLiteral("TM");
    case 40: return QStringLiteral("C");
    default: return QStringLiteral("N");
    }
}

// Turns files into rows by matching them to the given channels. The rows copy what they need and
// hold no pointer to the files, so either may go first. A file with an invalid start or end is
// left out.
QList<recordInfo> Widget_Event_Playback::localRows(const QList<YdLocalRecordFileInfo *> &infos,
                                                  const QList<ydChannelData *> &channels, quint64 deviceKey)
{
    QList<recordInfo> out;
    for (YdLocalRecordFileInfo *info : infos) {
        if (!info->startTime.isValid() || !info->endTime.isValid())
            continue;
        ydChannelData *channel = nullptr;
        for (ydChannelData *c : channels)
            if (c->id() == info->channelId)
                channel = c;
        // A file of a channel the device no longer lists is left out; the
        // rows of the other channels are still built.
        if (!channel)
            continue;
        // A local row has no event or record number of the device, so both are 0 and the path
        // tells it apart.
        recordInfo r(0, 0, info->filePath);
        r.dateText = ev_dayText(info->startTime.date());
        r.beginText = ev_clockText(info->startTime.time());
        r.endText = ev_clockText(info->endTime.time());
        r.begin = info->startTime;
        r.channelNumber = channel->channelIndex();
        // The size is read from the disk now; a file that no longer exists gives 0. It is capped
        // to fit the field: a file of 3 GiB shows as 2147483647 bytes.
        r.size = quint32(std::min<qint64>(QFileInfo(info->filePath).size(), 0x7FFFFFFF));
        r.deviceKey = deviceKey;
        r.recordTypeFull = quint64(info->recordType);
        r.recordType = quint32(info->recordType);
        r.typeText = localTypeText(info->recordType);
        r.fileRowId = info->id;
        r.setLocked(info->locked);
        out << r;
    }
    return out;
}

void Widget_Event_Playback::buildLocalRows()
{
    // Without a device or a tree no channel can be matched. The search is still finished, as
    // otherwise the wait window would stay and the button remain disabled.
    if (!m_device || !m_tree) {
        finishSearch();
        return;
    }
    const QList<recordInfo> rows =
        localRows(m_localInfos, m_tree->channelsOfDeviceAll(quint64(m_device->m_id)), quint64(m_device->m_id));
    for (const recordInfo &r : rows) {
        m_results.append(r);
        // The map points into m_localInfos and owns nothing, so the list and the map have to be
        // cleared together, as clearLocalInfos does.
        for (YdLocalRecordFileInfo *info : qAsConst(m_localInfos))
            if (info->filePath == r.localFilePath)
                m_pathToInfo.insert(info->filePath, info);
    }
    // Local rows show the lock columns whatever their type text is, except in the one customer
    // build that leaves them as they are.
    if (!YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::CustomerProfileA))
        setLockColumnsVisible(true);
    finishSearch();
}

// Ends the search with what has arrived so far: finishSearch shows those rows, stops the open
// requests and makes the later answers stale.
void Widget_Event_Playback::searchTimeOut() { finishSearch(); }

void Widget_Event_Playback::clearSearchedDayMarks()
{
    // Only a day the search covered whole shows that it holds nothing; a few
    // minutes of one say nothing of the rest. Every such day of the range
    // loses its mark, in the calendar and in the local index.
    const QDateTime from = m_pDateStart->dateTime();
    const QDateTime to = m_pDateEnd->dateTime();
    const std::array<quint64, 2> mask{{m_options->localRecordTypeMask().low, m_options->localRecordTypeMask().high}};
    QList<qint64> ids;
    for (ydChannelData *c : searchChannels())
        ids << qint64(c->id());
    for (QDate day = from.date(); day.isValid() && day <= to.date(); day = day.addDays(1)) {
        // From 1 March 08:00 to 3 March 23:59:59 the days 2 and 3 lose their marks, while 1 March
        // keeps its mark because its first eight hours were not searched.
        if (from > QDateTime(day, QTime(0, 0, 0)) || to < QDateTime(day, QTime(23, 59, 59)))
            continue;
        // Uses m_askingEdit without a test; finishSearch calls this method after checking it.
        m_askingEdit->unmarkRecordDay(day);
        YdLocalAlarmTable().clearChannelDayMarks(day, ids, mask, 1);
    }
}

// The common end of a search, reached by the last answer or by the timeout. A day search sorts and
// shows its rows, a month search marks the calendar. Both then stop what is left, enable the
// button and close the wait window.
void Widget_Event_Playback::finishSearch()
{
    if (m_searchKind == 1) {
        if (m_results.isEmpty()) {
            // An empty result has two meanings. Refusals on a device are listed by channel;
            // otherwise nothing was found, and for local recordings the marks of the days searched
            // are taken away.
            if (!m_noAuthorityFlag || !m_remote) {
                toast(kEvtToastNothing);
                if (!m_remote && m_askingEdit && m_askingEdit->calendar())
                    clearSearchedDayMarks();
            } else {
                QString text;
                // The set has no order, so it is sorted for the message. Indexes count from 0 and
                // the names from 1: refused 0 and 3 give CH1,CH4, before the text.
                QList<int> refused = m_noAuthority.values();
                std::sort(refused.begin(), refused.end());
                for (int i : refused)
                    text += QStringLiteral("CH%1").arg(i + 1) + QLatin1Char(',');
                YdPlaybackEnv::instance()->showMessage(text + languageText(kEvtToastNoRight), false);
            }
        }
        // Channels answer in turn and mix here by time. The stable sort leaves rows with the same
        // begin in the order they arrived.
        std::stable_sort(m_results.begin(), m_results.end(),
                         [](const recordInfo &a, const recordInfo &b) { return a.begin < b.begin; });
        m_page = 1;
        showPage(1);
    } else if (m_remote) {
        if (m_askingEdit)
            for (const QDate &d : qAsConst(m_monthDays))
                m_askingEdit->markRecordDay(d);
    } else if (m_askingEdit && m_askingEdit->calendar()) {
        // A day is marked when any channel recorded one of the chosen kinds on it.
        const RecordTypeSet chosen = m_options->localRecordTypeMask();
        // Position 0 of a channel's list is the first day, so day 5 reads entry 4; a list shorter
        // than the month has no mark for the rest. One matching channel is enough, and the break
        // goes on to the next day.
        const auto markFrom = [&](const QMap<qint64, QList<std::array<quint64, 2>>> &map, const QDate &month) {
            for (int day = 1; day <= month.daysInMonth(); ++day)
                for (auto it = map.cbegin(); it != map.cend(); ++it)
                    if (day - 1 < it.value().size() && ((it.value().at(day - 1)[0] & chosen.low) ||
                                                        (it.value().at(day - 1)[1] & chosen.high))) {
                        m_askingEdit->markRecordDay(QDate(month.year(), month.month(), day));
                        break;
                    }
        };
        const QDate shown = m_askingEdit->calendar()->currentDate();
        markFrom(m_localMonth, QDate(shown.year(), shown.month(), 1));
        if (m_persian)
            markFrom(m_localPrevMonth, QDate(shown.year(), shown.month(), 1).addMonths(-1));
    }
    // Comes after the results have been used. It also sets both counters to 0, which lets a late
    // month answer be recognised in customEvent.
    clearSearchParam();
    // Local answers still on their way belong to a search that has ended.
    m_localSerial = g_nextLocal++;
    m_pBtnSearch->setEnabled(true);
    emit EventStopDialog();
}

// ---- month marks ------------------------------------------------------------------------

void Widget_Event_Playback::searchRecFilesByMonth(QDate date)
{
    // A month still being asked for is given up: its answers would count
    // toward this month's and end it before its own came.
    if (m_searchKind == 0)
        clearSearchParam();
    // Days of the month shown before must not be marked again along with the new ones, so the
    // lists and counters start empty.
    m_monthDays.clear();
    m_started = m_finished = 0;
    m_searchKind = 0;
    m_localMonth.clear();
    m_localPrevMonth.clear();
    if (!m_askingEdit)
        m_askingEdit = m_pDateStart;
    // Done before the checks that return early, so a calendar without a checked channel shows no
    // marks left over from another choice.
    m_askingEdit->clearRecordMarks();
    const QList<ydChannelData *> channels = searchChannels();
    if (channels.isEmpty())
        return;
    if (!date.isValid())
        date = m_askingEdit->dateTime().date();
    if (m_remote) {
        m_device = YdPlaybackEnv::instance()->deviceOfChannel(channels.first());
        if (!m_device || !m_device->connection())
            return;
        // The days with recordings are shown for the channels the day search
        // would search: those the operator may play back.
        QStringList indexes;
        for (ydChannelData *c : channels)
            if (YdPlaybackEnv::instance()->may(PlaybackRight::Playback, c))
                indexes << QString::number(c->channelIndex());
        if (indexes.isEmpty())
            return;
        // One request covers all permitted channels: the indexes 0, 1 and 3 go out as the text 0 1
        // 3.
        searchMonth(indexes.join(QLatin1Char(' ')), channels, 1, date);
        // The month before is asked for just when the first request got under way.
        if (m_persian && m_started > 0)
            searchMonth(indexes.join(QLatin1Char(' ')), channels, 2, date);
        return;
    }
    // customEvent compares the month of each answer with this one, so it has to be set before the
    // queries are posted.
    m_localMonthAsked = date;
    // Local marks are asked for channel by channel: three channels mean three answers, or six with
    // the Persian calendar.
    for (ydChannelData *c : channels) {
        YdLocalAlarmTable().queryMonth(date, qint64(c->id()), this);
        ++m_started;
        if (m_persian) {
            YdLocalAlarmTable().queryMonth(date.addMonths(-1), qint64(c->id()), this);
            ++m_started;
        }
    }
}

// Asks the device for the days with recordings of one month: index 1 is the month of the date, any
// other index the month before. Needs m_device with a connection, which the caller has checked.
void Widget_Event_Playback::searchMonth(const QString &chArray, const QList<ydChannelData *> &chList, int index,
                                        const QDate &date)
{
    Q_UNUSED(chList);
    const QDate asked = index == 1 ? date : date.addMonths(-1);
    // The record type has all 32 bits set here, so the kinds chosen in the options do not narrow
    // the marks of a device.
    QJsonObject o{{QStringLiteral("channel"), chArray},
                  {QStringLiteral("record type"), qint64(4294967295LL)},
                  {QStringLiteral("stream type"), streamType()},
                  {QStringLiteral("time"), formatDate(asked, QStringLiteral("yyyy-MM"))}};
    Pending p;
    p.request.receiver = this;
    // The answers bring just the number of a day; year and month are taken from this first day of
    // the month in monthResult.
    p.request.month = QDate(asked.year(), asked.month(), 1);
    p.request.deviceId = QString::number(m_device->m_id);
    p.device = m_device;
    p.month = true;
    const quintptr serial = g_nextSearch++;
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(serial);
    t.json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    p.handle = m_device->connection()->searchRecordByMonth(t);
    if (!p.handle)
        return;
    // Counted after the handle is known, so a request that could not start is not waited for.
    ++m_started;
    m_pending.emplace(serial, p);
}

// Gathers the days in m_monthDays and marks nothing yet; finishSearch does that when each request
// has closed. A refusal is told to the operator at once and does not close the request.
void Widget_Event_Playback::monthResult(Pending &p, bool hasPayload, const QByteArray &payload)
{
    const playbackrecords::MonthResult r = playbackrecords::parseMonthResult(hasPayload, payload);
    switch (r.kind) {
    case playbackrecords::MonthResult::Closed:
        if (p.closed)
            return;
        p.closed = true;
        if (++m_finished >= m_started)
            finishSearch();
        return;
    case playbackrecords::MonthResult::NoAuthority: toast(kEvtToastNoRight); return;
    case playbackrecords::MonthResult::Day:
        m_monthDays << QDate(p.request.month.year(), p.request.month.month(), r.day);
        return;
    default: return;
    }
}

// ---- paging -----------------------------------------------------------------------------

QList<recordInfo> Widget_Event_Playback::pageSlice(int page)
{
    // Pages count from 1. Besides returning the rows, this call brings the page number, the page
    // count and the buttons up to date, so a page is shown through it.
    setResultControlsVisible(!m_results.isEmpty());
    // The signals are blocked because the handler of textChanged would measure the number against
    // m_pageCount, which still belongs to the previous result at this point.
    m_LineEdit->blockSignals(true);
    m_LineEdit->setText(QString::number(page));
    m_LineEdit->blockSignals(false);
    // Rounds up: if kPageSize were 20, 41 rows would give 60 / 20 = 3 pages. No rows give 0 pages.
    m_pageCount = (m_results.size() + kPageSize - 1) / kPageSize;
    m_label->setText(QStringLiteral("/%1").arg(m_pageCount));
    m_pageButtons[0]->setEnabled(page > 1);
    m_pageButtons[1]->setEnabled(page > 1);
    m_pageButtons[2]->setEnabled(page < m_pageCount);
    m_pageButtons[3]->setEnabled(page < m_pageCount);
    // The last page may be shorter than kPageSize, and mid returns what there is; an empty result
    // gives an empty page.
    return m_results.mid((page - 1) * kPageSize, kPageSize);
}

void Widget_Event_Playback::showPage(int page)
{
    // The header's check box starts unchecked on each page, so a check-all from the page before
    // does not seem to cover the new rows.
    m_header->onCheckStateChangeToTable(Qt::Unchecked);
    QList<EventPlaybackRecord> rows;
    for (const recordInfo &r : pageSlice(page))
        rows << rowOf(r);
    m_model->setRecords(rows, page);
}

// One slot serves the four buttons and tells them apart by the sender. A step beyond the first or
// last page returns before m_page is changed.
void Widget_Event_Playback::OnPageBtnClick()
{
    if (m_pageCount == 0)
        return;
    QObject *b = sender();
    int page = m_page;
    if (b == m_pageButtons[0])
        page = 1;
    else if (b == m_pageButtons[3] && m_page != m_pageCount)
        page = m_pageCount;
    else if (b == m_pageButtons[2] && m_page != m_pageCount)
        page = m_page + 1;
    else if (b == m_pageButtons[1] && m_page != 1)
        page = m_page - 1;
    else
        return;
    m_page = page;
    showPage(page);
}

void Widget_Event_Playback::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter jump to the typed page; all other keys keep their usual handling.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return QWidget::keyPressEvent(event);
    if (m_pageCount == 0) {
        toast(kEvtToastNoPages);
        return;
    }
    const int n = m_LineEdit->text().toInt();
    if (n <= 0 || n > m_pageCount) {
        toast(kEvtToastBadPage);
        return;
    }
    m_page = n;
    showPage(n);
}

void Widget_Event_Playback::setLockColumnsVisible(bool visible)
{
    m_pTableView->setColumnHidden(3, !visible);
    m_pTableView->setColumnHidden(10, !visible);
    m_pBtnLock->setVisible(visible);
    m_pBtnUnlock->setVisible(visible);
}

// Follows whether there are rows. The lock buttons are left out, as setLockColumnsVisible handles
// them along with their columns.
void Widget_Event_Playback::setResultControlsVisible(bool visible)
{
    for (SSPushButton *b : m_pageButtons)
        b->setVisible(visible);
    m_LineEdit->setVisible(visible);
    m_label->setVisible(visible);
    m_pBtnBackup->setVisible(visible);
    // Deleting is offered for local files and not for recordings on a device.
    m_pBtnDelete->setVisible(visible && !m_remote);
}

void Widget_Event_Playback::setRemoteMode(bool remote)
{
    m_pageCount = 1;
    // The rows of one mode mean nothing in the other, so they go, and their copies with them,
    // before the mode changes.
    releaseRowCopies();
    m_results.clear();
    m_page = 1;
    showPage(1);
    // showPage has just written /0 for the empty result; the label goes back to its first text.
    m_label->setText(QStringLiteral("/1"));
    m_remote = remote;
    const QString icon = remote ? QStringLiteral("playback/PB_remote") : QStringLiteral("playback/PB_local");
    m_PlayBackMode->setImage(imagePath(icon), QString(), 4, 2);
    m_PlayBackMode->setToolTip(languageText(remote ? kEvtTextRemote : kEvtTextLocal));
    // showPage ran while m_remote still had its old value, so the button's state is worked out
    // again for the new mode.
    m_pBtnDelete->setVisible(!remote && m_pBtnBackup->isVisible());
    // The login mode's options window may be of another class; the cast then gives null and the
    // stream type is left alone.
    if (auto *option = qobject_cast<Widget_Playback_Option *>(m_options))
        option->setStreamTypeHidden(!remote);
}

// ---- stopping and status ----------------------------------------------------------------

void Widget_Event_Playback::clearSearchParam()
{
    for (auto &entry : m_pending) {
        Pending &p = entry.second;
        // The request keeps its own device, so the stop goes to the one that was asked even if
        // m_device has changed since.
        if (p.handle && p.device && p.device->connection())
            p.device->connection()->stopRecordSearch(p.handle);
    }
    // Answers that still arrive find no entry any more, and customEvent gives their record copies
    // back.
    m_pending.clear();
    m_started = m_finished = 0;
}

// Both maps are keyed by the paths of these files, and one holds pointers to them, so they are
// emptied together with the list.
void Widget_Event_Playback::clearLocalInfos()
{
    qDeleteAll(m_localInfos);
    m_localInfos.clear();
    m_pathToInfo.clear();
    m_pathToTableDay.clear();
}

// The id in the signal is not used; the state of m_device is read instead. Local results stay, as
// they do not depend on the connection.
void Widget_Event_Playback::devConnectStatusChangedSlot(qulonglong)
{
    if (!m_device || m_device->isOnline() || !m_remote)
        return;
    releaseRowCopies();
    m_results.clear();
    // A month search may have been running. With the kind changed, finishSearch and customEvent no
    // longer treat the state as one.
    m_searchKind = 1;
    clearSearchParam();
    m_page = 1;
    showPage(1);
    // Cleared after the searches are stopped and the rows are gone, as nothing on the screen
    // refers to the device any longer.
    m_device = nullptr;
    m_pBtnSearch->setEnabled(true);
    toast(kEvtToastOffline);
    emit EventStopDialog();
}

bool Widget_Event_Playback::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pTableView->viewport() &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave || event->type() == QEvent::Show)) {
        // The position comes from the cursor, because Leave and Show events carry none. It also
        // tells whether the pointer has left the rows.
        const QModelIndex index = m_pTableView->indexAt(m_pTableView->viewport()->mapFromGlobal(QCursor::pos()));
        if (index.isValid()) {
            m_hoverCleared = false;
        } else {
            // Does nothing in Qt when no override cursor is set, so it may run on each move
            // outside the rows.
            QApplication::restoreOverrideCursor();
            // The flag lets the first move outside the rows clear the buttons; further moves there
            // would repeat the same work. Coming back over a row sets it free again.
            if (!m_hoverCleared) {
                m_hoverCleared = true;
                m_model->clearButtonStates();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- rows of the model ------------------------------------------------------------------

EventPlaybackRecord Widget_Event_Playback::rowOf(const recordInfo &r)
{
    // The columns of the table get fields of their own and the rest goes into pageData. recordOf
    // reads the same keys back, so a new field of recordInfo needs a line in both methods; without
    // it the value is lost on the way through the model.
    EventPlaybackRecord row;
    row.name = r.typeText;
    row.byteCount = quint32(r.size);
    row.diskEventId = r.diskEventId();
    row.recordId = r.recordId();
    row.dateText = r.dateText;
    row.startText = r.beginText;
    row.endText = r.endText;
    row.channelIndex = qint32(r.channelNumber);
    row.locked = r.locked();
    row.key = r.localFilePath;
    QVariantMap &d = row.pageData;
    d.insert(QStringLiteral("recordType"), r.recordType);
    d.insert(QStringLiteral("subTypes"), QVariantList{r.subTypes[0], r.subTypes[1], r.subTypes[2], r.subTypes[3]});
    d.insert(QStringLiteral("index"), r.index);
    d.insert(QStringLiteral("unionFlag"), r.unionFlag);
    d.insert(QStringLiteral("descriptor"), r.descriptor);
    // The number is copied without a hold of its own. The hold stays with the row in m_results, so
    // the model's copy is good for as long as that row exists.
    d.insert(QStringLiteral("copyNumber"), r.copyNumber);
    d.insert(QStringLiteral("recordTypeEx"), r.recordTypeEx.toVariantList());
    d.insert(QStringLiteral("recordTypeNames"), r.recordTypeNames);
    d.insert(QStringLiteral("deviceKey"), r.deviceKey);
    d.insert(QStringLiteral("recordTypeFull"), r.recordTypeFull);
    d.insert(QStringLiteral("begin"), r.begin);
    d.insert(QStringLiteral("fileRowId"), r.fileRowId);
    // The handle is stored as a number, since the variant map carries plain values; recordOf turns
    // it back into the pointer.
    d.insert(QStringLiteral("searchSession"), quint64(reinterpret_cast<quintptr>(r.searchSession)));
    d.insert(QStringLiteral("searchRecordType"), r.searchRecordType);
    return row;
}

// The inverse of rowOf, used to get from a row of the model back to a record. A key that is absent
// reads as 0 or empty, because value returns an invalid variant for it.
recordInfo Widget_Event_Playback::recordOf(const EventPlaybackRecord &row)
{
    recordInfo r(row.diskEventId, row.recordId, row.key);
    r.typeText = row.name;
    r.size = quint32(row.byteCount);
    r.dateText = row.dateText;
    r.beginText = row.startText;
    r.endText = row.endText;
    r.channelNumber = row.channelIndex;
    r.setLocked(row.locked);
    const QVariantMap &d = row.pageData;
    r.recordType = d.value(QStringLiteral("recordType")).toUInt();
    const QVariantList sub = d.value(QStringLiteral("subTypes")).toList();
    // Bounded by both sizes: a shorter list leaves the remaining entries at their initial values,
    // a longer one is cut at four.
    for (int i = 0; i < 4 && i < sub.size(); ++i)
        r.subTypes[i] = sub.at(i).toUInt();
    r.index = d.value(QStringLiteral("index")).toUInt();
    r.unionFlag = d.value(QStringLiteral("unionFlag")).toInt();
    r.descriptor = d.value(QStringLiteral("descriptor")).toByteArray();
    r.copyNumber = d.value(QStringLiteral("copyNumber")).toULongLong();
    r.recordTypeEx = QJsonArray::fromVariantList(d.value(QStringLiteral("recordTypeEx")).toList());
    r.recordTypeNames = d.value(QStringLiteral("recordTypeNames")).toString();
    r.deviceKey = d.value(QStringLiteral("deviceKey")).toULongLong();
    r.recordTypeFull = d.value(QStringLiteral("recordTypeFull")).toULongLong();
    r.begin = d.value(QStringLiteral("begin")).toDateTime();
    r.fileRowId = d.value(QStringLiteral("fileRowId")).toULongLong();
    r.searchSession = reinterpret_cast<void *>(quintptr(d.value(QStringLiteral("searchSession")).toULongLong()));
    r.searchRecordType = d.value(QStringLiteral("searchRecordType")).toUInt();
    return r;
}
