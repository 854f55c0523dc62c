/*
 * Lets the operator search local or device logs and page through the rows. A click on search
 * checks the input, issues the search and starts a wait; the answer comes back as a QlogEvent to
 * customEvent, which reverses rows that run newest first, gives the records to the model and ends
 * the wait. The key and the page moves then work on the model's rows without a new search.
 * m_answerKind and m_answerLocal carry the column set from the click to the answer, and
 * m_currentPage and m_totalPages tie the pager to the model.
 */
#include "ydlogpage.h"

#include "customer_profiles.h"
#include "date_text.h"
#include "devicelogtexts.h"
#include "language_text.h"
#include "logenv.h"
#include "model_settings.h"
#include "qlinedelegate.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydlocallogsmodel.h"
#include "ydlog.h"
#include "ydlogbaseclass.h"
#include "ydlogsearchdelege.h"
#include "ydlogtypeinfo.h"
#include "ydremotelogobj.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QDebug>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Used both for the timer and, divided by 1000, for the waiting notice, so the two run for the
// same 35 seconds.
constexpr int kWaitMs = 35000;
// Compared with the rows that match the key, not with all rows of the answer.
constexpr int kTooManyRows = 4000;
// The tree filter of pages that pick channels whose logs are searched.
constexpr int kLogTreeFilterMode = 1;
enum PageText { TextAll = 14, TextBadPage = 192, TextItems = 472, TextStartNotEarlier = 473, TextNoDevice = 474,
             TextNoChannel = 1115, TextTickChannels = 3506, TextTooMany = 1211, TextDeviceFailed = 3448,
             TextLogSearchFailed = 3527, TextNoUser = 889 };

// The device log main types: text and type code.
QList<QPair<int, int>> deviceTypes()
{
    const Model_Settings *s = Model_Settings::instance();
    const bool p2 = s && s->hasCustomerProfileFlag(2);
    // The code is stored as item data, because it differs from the position in the list: the entry
    // at position 1 has code 0, and the last one, at position 7, has code 7. The profile flag
    // changes only the text of that last entry.
    return {{TextAll, 255}, {2552, 0}, {2553, 1}, {2551, 2}, {2554, 3}, {2555, 4}, {2556, 5}, {p2 ? 2684 : 2558, 7}};
}

// A left panel: a title above its content, as the accordion shows one page.
QWidget *panel(const QString &title, QWidget *content)
{
    // Made without a parent; the tab widget takes it over when buildControls adds it as a page.
    auto *w = new QWidget;
    w->setFixedWidth(270);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(2, 5, 2, 2);
    l->setSpacing(1);
    auto *head = new QLabel(title);
    head->setObjectName(QStringLiteral("ToolBoxTitle"));
    l->addWidget(head);
    l->addWidget(content, 1);
    return w;
}
} // namespace

YdLogPage::YdLogPage(QWidget *parent, QAbstractItemModel *treeModel) : QFrame(parent), m_treeModel(treeModel)
{
    // Must come first: the lines below set up the table, the tree and the device list it creates,
    // and the connections need its buttons, combos and actions.
    buildControls();
    m_remoteLog = new YdRemoteLogObj(this);
    m_logsModel = new YdLocalLogsModel(this);
    m_pTableLog->setModel(m_logsModel);
    m_pTableLog->verticalHeader()->hide();
    m_pTableLog->verticalHeader()->setDefaultSectionSize(60);
    m_pTableLog->horizontalHeader()->setDefaultAlignment(Qt::AlignVCenter);
    m_pTableLog->horizontalHeader()->setStretchLastSection(true);
    m_pTableLog->setItemDelegate(new QLineDelegate(m_pTableLog));
    m_pTableLog->setShowGrid(false);
    m_pTableLog->setFocusPolicy(Qt::NoFocus);
    m_pTableLog->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTableLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableLog->setAlternatingRowColors(true);
    const int widths[] = {50, 130, 160, 200, 130, 130, 120};
    for (int i = 0; i < 7; ++i)
        m_pTableLog->setColumnWidth(i, widths[i]);

    // With a model of another class the tree stays empty and m_treeProxy null, which is why
    // SearchFilter tests it.
    if (auto *tree = qobject_cast<ydTreeModel *>(m_treeModel)) {
        // The tree's own filter in the log search's mode: only devices and
        // channels that keep logs (no switches, speakers or zero channels)
        // are listed, so only they get check boxes.
        m_treeProxy = new ydTreeModelProxy(true, this);
        m_treeProxy->setSourceModel(tree);
        m_treeProxy->setFilterMode(kLogTreeFilterMode);
        m_treeProxy->update();
        m_pTreeGrp->setModel(m_treeProxy);
        m_pTreeGrp->setProxyModel(m_treeProxy);
    }
    m_pTreeGrp->setItemDelegate(new YdLogSearchDelege(m_pTreeGrp));
    m_pTreeGrp->header()->hide();
    m_pTreeGrp->header()->setStretchLastSection(true);
    m_pTreeGrp->setIndentation(20);
    m_pTreeGrp->setAnimated(true);
    m_pTreeGrp->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pTreeGrp->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pTreeGrp->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTreeGrp->setMouseTracking(true);
    m_pTreeGrp->setFocusPolicy(Qt::NoFocus);

    InitRemoteLogDevList();
    waitTimer = new QTimer(this);
    waitTimer->setSingleShot(true);
    setPagerVisible(false);

    connect(m_pBtnSearch, &QPushButton::clicked, this, &YdLogPage::searchBtnOnClicked);
    connect(m_pBtnBackup, &QPushButton::clicked, this, &YdLogPage::backupBtnOnClicked);
    // `activated` is emitted for a choice of the user and not for a change made in code, so
    // refilling the combos in resetTypeCombos does not run these handlers.
    connect(m_pComMainType, QOverload<int>::of(&QComboBox::activated), this, &YdLogPage::logTypeCurrentIndexChangedRes);
    connect(m_pComSubType, QOverload<int>::of(&QComboBox::activated), this, &YdLogPage::subTypeCurrentIndexChangedRes);
    connect(m_pBtnFrist, &QPushButton::clicked, this, &YdLogPage::firstPage);
    connect(m_pBtnPrev, &QPushButton::clicked, this, &YdLogPage::prevPage);
    connect(m_pBtnNext, &QPushButton::clicked, this, &YdLogPage::nextPage);
    connect(m_pBtnLast, &QPushButton::clicked, this, &YdLogPage::lastPage);
    connect(waitTimer, &QTimer::timeout, this, &YdLogPage::stopWaitForDialg);
    connect(filterAction, &QAction::triggered, this, &YdLogPage::SearchFilter);
    connect(m_FilterEdit, &QLineEdit::textChanged, this, &YdLogPage::SearchFilter);
    connect(keyAction, &QAction::triggered, this, &YdLogPage::FilterLogBykey);
    // Each edit of the key filters the rows already held, so it needs no new search and no click
    // on the icon.
    connect(m_LineChannelName, &QLineEdit::textChanged, this, &YdLogPage::FilterLogBykey);
    connect(m_pTabWidget->tabBar(), &QTabBar::tabBarClicked, this, &YdLogPage::tabClicked);
    // Another device chosen: the answer of the one asked before is not its.
    connect(m_pListDev, &QListWidget::currentItemChanged, this, [this] { dropDeviceSearch(); });
}

void YdLogPage::refreshUsers()
{
    // Each item carries its account's identifier: the account picked stays
    // picked when it was renamed meanwhile, and goes with it when deleted.
    const QVariant picked = m_pComUser->currentIndex() > 0 ? m_pComUser->currentData() : QVariant();
    m_pComUser->clear();
    m_pComUser->addItem(languageText(TextAll));
    for (const LogUser &u : LogEnv::instance()->accounts())
        m_pComUser->addItem(u.name, u.id);
    // The entry for all users has no data, so it leaves `picked` invalid and position 0 is set.
    // For a deleted account findData returns -1, which qMax turns into 0 as well, so the combo is
    // never left without a current entry.
    m_pComUser->setCurrentIndex(picked.isValid() ? qMax(0, m_pComUser->findData(picked)) : 0);
}

void YdLogPage::showEvent(QShowEvent *e)
{
    // Accounts are added, renamed and deleted on other pages while this one
    // is hidden.
    refreshUsers();
    QFrame::showEvent(e);
}

// Ends the wait together with the search it belongs to. The test comes first because the timer and
// the notice are shared with local searches: without a device search pending, a local search under
// way must keep both.
void YdLogPage::dropDeviceSearch()
{
    if (!m_remoteLog->searchPending())
        return;
    m_remoteLog->cancel();
    waitTimer->stop();
    LogEnv::instance()->hideWaiting();
}

// The ticks are held through LogEnv and not by this page, so they would otherwise outlast it and
// count as chosen for the next one.
YdLogPage::~YdLogPage() { LogEnv::instance()->clearLogSearchChecks(); }

void YdLogPage::buildControls()
{
    auto label = [this](const char *name, int text) {
        auto *l = new QLabel(languageText(text), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_pLabStart = label("m_pLabStart", 753);
    m_pLabEnd = label("m_pLabEnd", 755);
    m_pLabMainType = label("m_pLabMainType", 754);
    m_pLabSubType = label("m_pLabSubType", 756);
    m_pLabChannelName = label("m_pLabChannelName", 1718);
    m_pLabUser = label("m_pLabUser", 752);
    m_pDateStart = new YdDateTimeEdit(this);
    m_pDateEnd = new YdDateTimeEdit(this);
    m_pDateStart->setMinimumWidth(180);
    m_pDateEnd->setMinimumWidth(180);
    m_pComMainType = new YdXPComboBox(this);
    m_pComSubType = new YdXPComboBox(this);
    m_pComUser = new YdXPComboBox(this);
    m_pComMainType->setMinimumWidth(300);
    m_pComSubType->setMinimumWidth(300);
    m_pComUser->setMinimumWidth(200);
    m_LineChannelName = new ydBaseLineEdit(this);
    m_LineChannelName->setMinimumWidth(200);
    m_LineChannelName->setSizePolicy(QSizePolicy::Preferred, m_LineChannelName->sizePolicy().verticalPolicy());
    m_LineChannelName->setPlaceholderText(languageText(475));
    m_LineChannelName->setClearButtonEnabled(true);
    keyAction = m_LineChannelName->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);
    m_pBtnSearch = new QPushButton(languageText(475), this);
    m_pBtnBackup = new QPushButton(languageText(757), this);
    for (QPushButton *b : {m_pBtnSearch, m_pBtnBackup}) {
        b->setMinimumWidth(80);
        b->setObjectName(QStringLiteral("tablebtn"));
    }
    // Stays off until FilterLogBykey finds at least one matching row.
    m_pBtnBackup->setEnabled(false);

    m_pComMainType->setObjectName(QStringLiteral("m_pComMainType"));
    m_pComSubType->setObjectName(QStringLiteral("m_pComSubType"));
    m_pComUser->setObjectName(QStringLiteral("m_pComUser"));
    refreshUsers();
    resetTypeCombos(0);

    const QDate today = QDate::currentDate();
    // The range starts as the whole current day, from 00:00:00 to 23:59:59.
    m_pDateStart->setDateTime(QDateTime(today, QTime(0, 0)));
    m_pDateEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));

    auto *grid = new QGridLayout;
    grid->addWidget(m_pLabStart, 0, 0);
    grid->addWidget(m_pDateStart, 0, 1);
    grid->addWidget(m_pLabEnd, 1, 0);
    grid->addWidget(m_pDateEnd, 1, 1);
    grid->addWidget(m_pLabMainType, 0, 2);
    grid->addWidget(m_pComMainType, 0, 3);
    grid->addWidget(m_pLabSubType, 1, 2);
    grid->addWidget(m_pComSubType, 1, 3);
    grid->addWidget(m_pLabChannelName, 0, 4);
    grid->addWidget(m_LineChannelName, 0, 5);
    grid->addWidget(m_pLabUser, 1, 4);
    grid->addWidget(m_pComUser, 1, 5);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_pBtnSearch);
    buttons->addWidget(m_pBtnBackup);
    auto *top = new QHBoxLayout;
    top->addLayout(grid);
    top->addLayout(buttons);
    top->addStretch();

    m_pTabWidget = new QTabWidget(this);
    m_pTabWidget->tabBar()->setObjectName(QStringLiteral("LogTabBar"));
    m_pTabWidget->setTabPosition(QTabWidget::West);
    m_pTabWidget->setIconSize(QSize(48, 48));
    m_FilterEdit = new ydBaseLineEdit;
    m_FilterEdit->setPlaceholderText(languageText(475));
    m_FilterEdit->setClearButtonEnabled(true);
    filterAction = m_FilterEdit->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);
    m_pTreeGrp = new YdTreeView;
    auto *treeBox = new QWidget;
    auto *tl = new QVBoxLayout(treeBox);
    tl->setContentsMargins(1, 1, 1, 1);
    tl->setSpacing(1);
    tl->addWidget(m_FilterEdit);
    tl->addWidget(m_pTreeGrp, 1);
    m_pTabLocalLog = panel(languageText(1702), treeBox);
    m_pListDev = new QListWidget;
    m_pListDev->setIconSize(QSize(21, 21));
    m_pTabRemoteLog = panel(languageText(1702), m_pListDev);
    // The order of the two tabs is relied on elsewhere: index 0 means local and 1 means device in
    // resetTypeCombos, tabClicked and searchBtnOnClicked.
    m_pTabWidget->addTab(m_pTabLocalLog, QIcon(imagePath(QStringLiteral("Log/LocalLog_hover"))), QString());
    m_pTabWidget->addTab(m_pTabRemoteLog, QIcon(imagePath(QStringLiteral("Log/RemoteLog"))), QString());
    m_pTabWidget->setTabToolTip(0, languageText(459));
    m_pTabWidget->setTabToolTip(1, languageText(460));
    m_pTabWidget->setCurrentIndex(0);

    m_pTableLog = new QTableView(this);
    m_pTableLog->setObjectName(QStringLiteral("m_pTableLog"));
    // A search by channels with none ticked shows no rows: the page says
    // why where the rows would be, not only in a toast.
    m_pLabNoChannel = new QLabel(languageText(TextTickChannels), this);
    m_pLabNoChannel->setObjectName(QStringLiteral("m_pLabNoChannel"));
    m_pLabNoChannel->setWordWrap(true);
    m_pLabNoChannel->hide();
    auto *results = new QVBoxLayout;
    results->addWidget(m_pLabNoChannel);
    results->addWidget(m_pTableLog, 1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_pTabWidget, 0);
    middle->addLayout(results, 4);

    m_pLabItems = new QLabel(languageText(TextItems).arg(0), this);
    m_pLabPages = new QLabel(QStringLiteral("/1"), this);
    m_pEditPage = new ydBaseLineEdit(this);
    m_pEditPage->setMinimumHeight(25);
    m_pEditPage->setMaximumWidth(50);
    auto pagerButton = [this](const char *sprite, int tip) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setImage(imagePath(QLatin1String(sprite)), QString(), 4, 2);
        b->setToolTip(languageText(tip));
        return b;
    };
    m_pBtnFrist = pagerButton("faceID/first", 2714);
    m_pBtnPrev = pagerButton("faceID/prev", 958);
    m_pBtnNext = pagerButton("faceID/next", 959);
    m_pBtnLast = pagerButton("faceID/last", 2715);
    auto *pager = new QHBoxLayout;
    pager->addStretch();
    pager->addWidget(m_pLabItems);
    pager->addWidget(m_pBtnFrist);
    pager->addWidget(m_pBtnPrev);
    pager->addWidget(m_pEditPage);
    pager->addWidget(m_pLabPages);
    pager->addWidget(m_pBtnNext);
    pager->addWidget(m_pBtnLast);

    auto *root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(middle, 1);
    root->addLayout(pager);
}

// Refills the type lists for a tab. On the device tab the main type is known by its item data and
// there are no sub types. On the local tab the position itself is the kind, passed on as mainPos
// and to logTypeTexts, so the order of the three entries must not change on its own.
void YdLogPage::resetTypeCombos(int tab)
{
    m_pComMainType->clear();
    m_pComSubType->clear();
    if (tab == 1) {
        for (const auto &t : deviceTypes())
            m_pComMainType->addItem(languageText(t.first), t.second);
        return;
    }
    for (int text : {461, 462, 463})
        m_pComMainType->addItem(languageText(text));
    m_pComMainType->setCurrentIndex(0);
    for (const QString &t : YdLogTypeInfo::instance()->logTypeTexts(YdLogTypeInfo::Alarm))
        m_pComSubType->addItem(t, t);
}

void YdLogPage::tabClicked(int index)
{
    // A click on the bar beside the tabs reports -1. The index comes from the signal and not from
    // currentIndex(), because the click is reported before the tab widget has switched.
    if (index != 0 && index != 1)
        return; // outside both tabs: nothing changes
    m_pTabWidget->setTabIcon(0, QIcon(imagePath(index == 0 ? QStringLiteral("Log/LocalLog_hover") : QStringLiteral("Log/LocalLog"))));
    m_pTabWidget->setTabIcon(1, QIcon(imagePath(index == 0 ? QStringLiteral("Log/RemoteLog") : QStringLiteral("Log/RemoteLog_hover"))));
    resetTypeCombos(index);
    const bool local = index == 0;
    // The device's rows would otherwise arrive while the local tab is shown.
    if (local)
        dropDeviceSearch();
    m_pLabNoChannel->hide();
    for (QWidget *w : {static_cast<QWidget *>(m_pLabUser), static_cast<QWidget *>(m_pComUser),
                       static_cast<QWidget *>(m_pLabSubType), static_cast<QWidget *>(m_pComSubType)})
        w->setVisible(local);
    m_pLabChannelName->setVisible(true);
    m_LineChannelName->setVisible(true);
}

void YdLogPage::toast(int text) { LogEnv::instance()->showMessage(languageText(text), false, 0, 3000); }

void YdLogPage::searchBtnOnClicked()
{
    const int tab = m_pTabWidget->currentIndex();
    const int mainPos = m_pComMainType->currentIndex();
    YdLog *log = YdLog::instance();
    // The search is itself an entry of the system log. logLogSearch returns true even when
    // DeviceLoginMode keeps the entry from being written, so in practice only a missing writer at
    // exit stops the search here.
    if (!log || !log->logLogSearch())
        return;
    // The columns change with the answer's rows: the rows on screen keep
    // theirs, also when this search is refused (no device, no channel).
    const int kindBefore = m_answerKind;
    const bool localBefore = m_answerLocal;
    // customEvent reads these two when the rows arrive. They are put back after a refusal because
    // an earlier search may still be unanswered: if a local search waits and the next click is
    // refused for its dates, the waiting rows still need their own column set.
    m_answerKind = mainPos;
    m_answerLocal = tab == 0;
    const bool issued = tab == 0 ? localSearch(mainPos) : deviceSearch(mainPos);
    if (issued) {
        startWaitForDialg();
    } else {
        m_answerKind = kindBefore;
        m_answerLocal = localBefore;
    }
    // Also after a refused search; once shown, the pager stays.
    setPagerVisible(true);
}

bool YdLogPage::localSearch(int mainPos)
{
    LogEnv *env = LogEnv::instance();
    if (!env->hasTree())
        return false;
    LogUser user;
    // Stays null for all users. Otherwise it points to the copy in `user`, which lives only until
    // this method returns.
    const LogUser *given = nullptr;
    if (m_pComUser->currentIndex() > 0) {
        // The account is looked up again by its identifier, so a rename since the combo was filled
        // still finds it, with its present name.
        const QList<LogUser> accounts = env->accounts();
        const qint64 id = m_pComUser->currentData().toLongLong();
        auto it = std::find_if(accounts.begin(), accounts.end(), [&](const LogUser &u) { return u.id == id; });
        if (it == accounts.end()) {
            // Deleted while the page was shown: the list is read again, and
            // the last search's rows do not answer this one.
            refreshUsers();
            toast(TextNoUser);
            m_logsModel->setLogs({});
            FilterLogBykey();
            return false;
        }
        user = *it;
        given = &user;
    }
    const QDateTime start = m_pDateStart->dateTime(), end = m_pDateEnd->dateTime();
    // Equal times are refused too, as the start must be strictly earlier.
    if (!(start < end)) {
        toast(TextStartNotEarlier);
        return false;
    }
    // A device's answer still on its way must not land among these rows.
    dropDeviceSearch();
    const QList<LogChannel> channels = env->logSearchChannels();
    const int subPos = m_pComSubType->currentIndex();
    // Alarm searches need ticked channels, and so do operation searches from sub type position 3
    // on. With nothing ticked, operation position 3 is refused below, while position 1 goes on
    // with an empty channel list, as does a system search.
    const bool byChannels = mainPos == YdLogTypeInfo::Alarm || (mainPos == YdLogTypeInfo::Operation && subPos > 2);
    m_pLabNoChannel->setVisible(byChannels && channels.isEmpty());
    if (byChannels && channels.isEmpty()) {
        toast(TextNoChannel);
        // The last search's rows do not answer this one.
        m_logsModel->setLogs({});
        // Run after the model is emptied, so that the item count, the page label and the backup
        // button follow it: 0 items, "/1" and backup disabled.
        FilterLogBykey();
        return false;
    }
    YdLogTypeInfo::instance()->searchLocalLogs(given, channels, subPos, start, end, mainPos, this);
    return true;
}

bool YdLogPage::deviceSearch(int mainPos)
{
    const QDateTime start = m_pDateStart->dateTime(), end = m_pDateEnd->dateTime();
    if (!(start < end)) {
        toast(TextStartNotEarlier);
        return false;
    }
    // The type code from the item data, not the position; mainPos is passed to the search beside
    // it.
    const int type = m_pComMainType->currentData().toInt();
    // The device the operator chose, shown selected: the list also makes
    // its first device current, unselected, when it only takes the focus.
    QListWidgetItem *item = m_pListDev->currentItem();
    // Being current is not enough, the item must be selected as well.
    if (!item || !item->isSelected()) {
        toast(TextNoDevice);
        return false;
    }
    if (!m_remoteLog->searchLogs(start, end, type, m_remoteDeviceItems.value(item), mainPos)) {
        // Not connected, or the device took no search.
        toast(TextDeviceFailed);
        return false;
    }
    return true;
}

void YdLogPage::customEvent(QEvent *e)
{
    // The type test makes the casts below valid. The event owns only its list, so the records
    // belong to this method until setLogs hands them to the model; a return in between would leak
    // them.
    if (e->type() != QlogEvent::kType)
        return;
    m_currentPage = 1;
    QList<YdLogBaseClass *> logs = static_cast<QlogEvent *>(e)->logs;
    const bool failed = static_cast<QlogEvent *>(e)->failed;
    if (!logs.isEmpty()) {
        QStringList texts;
        texts.reserve(logs.size());
        // All times are collected, though only the first and last are compared, because
        // parseLogTimes needs every row to find out whether a date with slashes starts with the
        // day or the month.
        for (const YdLogBaseClass *r : qAsConst(logs))
            texts << r->happenTime;
        const QList<QDateTime> times = parseLogTimes(texts);
        const QDateTime first = times.first(), last = times.last();
        // Rows that run from 10:00 back to 09:00 are turned round, so the oldest comes first. Only
        // the two ends are compared; when either cannot be read, or both are equal, the order
        // stays as received.
        if (first.isValid() && last.isValid() && last < first)
            std::reverse(logs.begin(), logs.end());
    }
    // Filled at the first answer and kept for later ones. It maps the name a device sends to the
    // text shown.
    if (m_subTypeTextMap.isEmpty()) {
        QStringList names, texts;
        deviceLogSubTypes(names, texts);
        for (int i = 0; i < names.size(); ++i)
            m_subTypeTextMap.insert(names.at(i), texts.at(i));
    }
    for (YdLogBaseClass *r : qAsConst(logs)) {
        // A description without an entry is shown as it came and written to the debug output.
        // Local rows pass through this lookup too.
        auto it = m_subTypeTextMap.constFind(r->description);
        if (it != m_subTypeTextMap.constEnd())
            r->description = it.value();
        else
            qInfo() << "ContentStr:" << r->description;
    }
    m_logsModel->setLogs(logs, m_answerKind, m_answerLocal);
    // Needs the new records in the model, and must run before the count below, which is that of
    // the rows matching the key.
    FilterLogBykey();
    waitTimer->stop();
    if (m_logsModel->filteredCount() >= kTooManyRows)
        toast(TextTooMany);
    // What arrived is shown; the operator is told the rest did not.
    if (failed)
        toast(m_answerLocal ? TextLogSearchFailed : TextDeviceFailed);
    LogEnv::instance()->hideWaiting();
}

void YdLogPage::FilterLogBykey()
{
    // The page number is 0 after a filter that matched nothing, because updatePageLabel lowers it
    // to the page count. Without this step the next key that does match would ask for page 0.
    if (m_currentPage == 0)
        m_currentPage = 1;
    // The one place where the model is told to store the key; the page moves pass false and leave
    // the stored one as it is.
    m_totalPages = m_logsModel->showPage(m_currentPage, m_LineChannelName->text(), true);
    const int n = m_logsModel->filteredCount();
    m_pLabItems->setText(languageText(TextItems).arg(n));
    m_pBtnBackup->setEnabled(n > 0);
    updatePageLabel();
}

void YdLogPage::updatePageLabel()
{
    // Without rows the label reads "/1" while the page field shows 0, and all four buttons are
    // off. On page 3 of 3 the first and previous buttons are on and the next and last ones off.
    m_pLabPages->setText(QStringLiteral("/%1").arg(m_totalPages == 0 ? 1 : m_totalPages));
    if (m_currentPage > m_totalPages)
        m_currentPage = m_totalPages;
    m_pEditPage->setText(QString::number(m_currentPage));
    m_pBtnFrist->setEnabled(m_currentPage > 1);
    m_pBtnPrev->setEnabled(m_currentPage > 1);
    m_pBtnNext->setEnabled(m_currentPage < m_totalPages);
    m_pBtnLast->setEnabled(m_currentPage < m_totalPages);
}

// Called after m_currentPage has changed, since the label and the buttons are worked out from it.
// The table goes back to its top so that a new page is read from its first row.
void YdLogPage::afterPageMove()
{
    updatePageLabel();
    m_pTableLog->scrollToTop();
}

void YdLogPage::firstPage()
{
    m_currentPage = 1;
    m_logsModel->showPage(1, QString(), false);
    afterPageMove();
}

void YdLogPage::prevPage()
{
    // updatePageLabel disables the button on page 1, so a click comes from page 2 or higher: 3
    // becomes 2.
    if (m_currentPage <= 0)
        return;
    --m_currentPage;
    if (m_currentPage >= 0 && m_currentPage <= m_totalPages)
        m_logsModel->showPage(m_currentPage, QString(), false);
    afterPageMove();
}

void YdLogPage::nextPage()
{
    // On the last page, or with no pages at all, nothing moves.
    if (m_currentPage >= m_totalPages)
        return;
    ++m_currentPage;
    if (m_currentPage <= m_totalPages)
        m_logsModel->showPage(m_currentPage, QString(), false);
    afterPageMove();
}

void YdLogPage::lastPage()
{
    // The page count is that of the last FilterLogBykey, the only place that sets it, so a page
    // move relies on the key not having changed since.
    m_currentPage = m_totalPages;
    m_logsModel->showPage(m_currentPage, QString(), false);
    afterPageMove();
}

void YdLogPage::keyPressEvent(QKeyEvent *e)
{
    // Return and Enter mean "go to the page in the field"; other keys are left to the base class.
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
        QFrame::keyPressEvent(e);
        return;
    }
    bool ok = false;
    int page = m_pEditPage->text().toInt(&ok, 10);
    if (!ok)
        page = 0;
    // Text that is no number was set to 0 above, so one test refuses it along with numbers out of
    // range. With 4 pages, "4" is shown while "5", "0" and "x" bring the message and leave the
    // current page alone. Without rows every number is refused.
    if (page <= 0 || page > m_totalPages) {
        toast(TextBadPage);
        return;
    }
    m_currentPage = page;
    m_logsModel->showPage(page, QString(), false);
    afterPageMove();
}

void YdLogPage::logTypeCurrentIndexChangedRes(int index)
{
    // Device types have no sub types, so there is nothing to refill on that tab.
    if (m_pTabWidget->currentIndex() != 0)
        return;
    if (index == 1 || index == 2)
        m_pTreeGrp->clearSelection();
    // Clearing and refilling changes the current entry several times; the blocker keeps those
    // steps from being signalled.
    const QSignalBlocker block(m_pComSubType);
    m_pComSubType->clear();
    for (const QString &t : YdLogTypeInfo::instance()->logTypeTexts(index))
        m_pComSubType->addItem(t, t);
    m_pComSubType->setCurrentIndex(0);
}

void YdLogPage::subTypeCurrentIndexChangedRes(int index)
{
    // The first two operation sub types are searched without channels (see localSearch), so ticks
    // left in the tree would suggest a limit that does not apply.
    if (m_pComMainType->currentIndex() == YdLogTypeInfo::Operation && (index == 0 || index == 1)) {
        m_pTreeGrp->clearSelection();
        LogEnv::instance()->clearLogSearchChecks();
    }
}

// The argument is not used, as any change rebuilds the whole list.
void YdLogPage::InitRemoteLogDevList(quint64) { InitRemoteLogDevList(); }

void YdLogPage::InitRemoteLogDevList()
{
    // A rebuild (another device went on or off line) is no choice of the
    // operator's: the search under way stays.
    const QSignalBlocker keep(m_pListDev);
    m_pListDev->clear();
    // The keys are pointers to the items that clear() has just deleted, so the map must be emptied
    // with the list. A rebuild also drops the selection: the operator has to pick a device again
    // before the next device search.
    m_remoteDeviceItems.clear();
    auto *tree = qobject_cast<ydTreeModel *>(m_treeModel);
    for (const LogEnv::LogDevice &d : LogEnv::instance()->remoteLogDevices()) {
        auto *item = new QListWidgetItem(d.name, m_pListDev);
        // The status icon of the device's group in the tree (online, P2P).
        ydGroupData *group = tree && d.device && d.device->m_groupId >= 0 ? tree->findGroup(quint64(d.device->m_groupId))
                                                                           : nullptr;
        // A device without a group in the tree is still listed, only without an icon.
        if (group)
            item->setIcon(group->icon(Qt::DecorationRole));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setSizeHint(QSize(item->sizeHint().width(), 30));
        // deviceSearch finds the device through this entry, from the item that is selected.
        m_remoteDeviceItems.insert(item, d.device);
    }
}

void YdLogPage::startWaitForDialg()
{
    // A timer already running keeps its first deadline and is not started again.
    if (!waitTimer->isActive())
        waitTimer->start(kWaitMs);
    LogEnv::instance()->showWaiting(this, kWaitMs / 1000);
}

void YdLogPage::stopWaitForDialg()
{
    // A device that has not finished its answer by now: what it sent is
    // shown as a failed search, and anything later lands nowhere.
    if (m_remoteLog->searchPending()) {
        // The wait is ended by customEvent when the answer made from these rows arrives, so the
        // steps below are left to it.
        m_remoteLog->finishEarly();
        return;
    }
    // Here no device search is pending. A local search is not cancelled, only its notice goes:
    // rows that come later are still taken by customEvent.
    waitTimer->stop();
    if (m_logsModel->filteredCount() >= kTooManyRows)
        toast(TextTooMany);
    LogEnv::instance()->hideWaiting();
}

void YdLogPage::SearchFilter()
{
    if (!m_treeProxy)
        return;
    // FixedString takes the text literally, so a "." or "(" in a name is searched as that
    // character and not as a pattern.
    m_treeProxy->setSearchExp(QRegExp(m_FilterEdit->text(), Qt::CaseInsensitive, QRegExp::FixedString));
    m_treeProxy->update();
    // Folded first, then opened in full when there is a filter, so matches deep in the tree can be
    // seen; clearing the text leaves the tree folded.
    m_pTreeGrp->collapseAll();
    if (!m_FilterEdit->text().isEmpty())
        m_pTreeGrp->expandAll();
}

void YdLogPage::setPagerVisible(bool on)
{
    // isVisibleTo asks whether the button would show if the page did, so the test also works while
    // the page itself is hidden.
    if (on && m_pBtnFrist->isVisibleTo(this))
        return;
    for (QWidget *w : {static_cast<QWidget *>(m_pLabItems), static_cast<QWidget *>(m_pBtnFrist),
                       static_cast<QWidget *>(m_pBtnPrev), static_cast<QWidget *>(m_pEditPage),
                       static_cast<QWidget *>(m_pLabPages), static_cast<QWidget *>(m_pBtnNext),
                       static_cast<QWidget *>(m_pBtnLast)})
        w->setVisible(on);
}

namespace {
// A device time cut to its date and (end) time.
QString plainLogTime(const QString &text)
{
    QString t = text;
    // A text such as "[2024-01-02] 10:00:00-11:00:00" has 30 characters. Removing 9 from position
    // 13 takes out "10:00:00-", and without the brackets "2024-01-02 11:00:00" is left. Other
    // texts pass unchanged.
    if (t.size() == 30 && t.startsWith(QLatin1Char('['))) {
        t.remove(13, 9);
        t.remove(QLatin1Char('['));
        t.remove(QLatin1Char(']'));
    }
    return t;
}

// Reads a text already cut by plainLogTime, with `slashed` as the one format for dates that end in
// the year after slashes. The first format that gives a valid time wins; if none does, the result
// is invalid.
QDateTime parsePlainLogTime(const QString &t, const char *slashed)
{
    const char *const formats[] = {"yyyy-MM-dd hh:mm:ss", slashed, "MM-dd-yyyy HH:mm:ss", "yyyy/MM/dd hh:mm:ss"};
    for (const char *f : formats) {
        if (!f)
            continue;
        const QDateTime d = parseDateTime(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

const QRegularExpression &slashedDate()
{
    // Matches only dates with the year last, and captures the two numbers whose order is in doubt:
    // "03/25/2024 " gives 03 and 25, while "2024/03/25 " does not match. The expression is
    // compiled once and shared by all rows.
    static const QRegularExpression re(QStringLiteral("^(\\d{2})/(\\d{2})/\\d{4} "));
    return re;
}
} // namespace

// Reads one text with nothing to compare it to, so the day-first format is tried before the
// month-first one: "03/04/2024" becomes 3 April, and "03/25/2024", which has no month 25, falls
// through to 25 March.
QDateTime YdLogPage::parseLogTime(const QString &text)
{
    const QString t = plainLogTime(text);
    for (const char *f : {"yyyy-MM-dd hh:mm:ss", "dd/MM/yyyy hh:mm:ss", "MM-dd-yyyy HH:mm:ss", "yyyy/MM/dd hh:mm:ss",
                          "MM/dd/yyyy hh:mm:ss"}) {
        const QDateTime d = parseDateTime(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

// Reads the texts of one answer together, so that a row with a clear date settles the order for
// the others. The result has one entry per text at the same position, invalid where the text could
// not be read.
QList<QDateTime> YdLogPage::parseLogTimes(const QStringList &texts)
{
    QStringList plain;
    plain.reserve(texts.size());
    bool dayFirst = false, monthFirst = false;
    for (const QString &text : texts) {
        plain << plainLogTime(text);
        const QRegularExpressionMatch m = slashedDate().match(plain.last());
        if (!m.hasMatch())
            continue;
        // A number above 12 cannot be a month, so in first place it shows day first and in second
        // place month first.
        dayFirst = dayFirst || m.captured(1).toInt() > 12;
        monthFirst = monthFirst || m.captured(2).toInt() > 12;
    }
    // Equal flags mean no row was clear or the rows contradict each other; each text is then read
    // alone by parseLogTime. With "03/04/2024" and "03/25/2024" only monthFirst is set, so the
    // first is read as 4 March and not as 3 April.
    const char *slashed = dayFirst == monthFirst ? nullptr : dayFirst ? "dd/MM/yyyy hh:mm:ss" : "MM/dd/yyyy hh:mm:ss";
    QList<QDateTime> out;
    out.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        out << (slashed ? parsePlainLogTime(plain.at(i), slashed) : parseLogTime(texts.at(i)));
    return out;
}
