/*
 * Builds a tabbed page over alarm linkage, schedules, arming and, when the option is set, IP
 * speakers, and connects the views to their models. Devices, trees, stores and dialogs reach the
 * page through the hooks, whose device gaps are filled before a tab is built. The list of offered
 * kinds is made first, because the linkage tab fills its selector from it and later turns a
 * selector row back into a kind by position. One slot serves the search fields of the linkage and
 * speaker tabs and tells them apart by the sender. An arming change is written to the record at
 * once and taken back if the device refuses, while a refresh gathers one answer per listed device
 * before it refills the table.
 */
#include "alarmconfigpage.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "ydaialarmgroup.h"
#include "ydalarmspkaudioconfig.h"
#include "ydalarmspktableview.h"
#include "ydalarmconfigbtn.h"
#include "ydalarmlinkdelegate.h"
#include "ydchannelalarmconfig.h"
#include "ydcombobox.h"
#include "yddevtreeview.h"
#include "ydemailmanager.h"
#include "ydequipmentheadview.h"
#include "ydequipmentmodel.h"
#include "ydlineedit.h"
#include "ydmodifyschedule.h"
#include "ydscheduledelegate.h"
#include "ydschedulemodel.h"
#include "ydswitchdelegates.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydipcrelationmodel.h"
#include "speakertreeviewdelegate.h"
#include "widget_dialogbase.h"
#include "ydviews.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <utility>
#include <QSet>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// "A linkage's Pop-up opens a window only while the alarm bar's Pop-up
// switch ... is set to Open or Full screen."
constexpr int kPopupNoteText = 3499;
// A hovered row of the tables in the skin's hover colour: its light texts
// read on it (a pale yellow hid them, 1.1:1).
constexpr char kSkinRowHover[] = "QTableView::item:hover { background-color: #36574a; } ";

// The given name goes into the formName property because the object name is the same for all
// buttons made here. Looking one up by object name therefore cannot tell them apart.
QPushButton *tableButton(int text, const char *name, QWidget *parent, QSize min = QSize(70, 30))
{
    auto *b = new QPushButton(languageText(text), parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setProperty("formName", QString::fromLatin1(name));
    b->setMinimumSize(min);
    return b;
}

// The trailing icon's action is handed back through action, which must not be null. That action is
// a child of the field, and SearchFilter relies on this to find out which field an icon click
// belongs to.
ydBaseLineEdit *searchField(const char *name, QWidget *parent, QAction **action)
{
    auto *e = new ydBaseLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(languageText(475));
    e->setClearButtonEnabled(true);
    *action = e->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QLineEdit::TrailingPosition);
    return e;
}

// What the page asks of a device record, read from the record itself unless
// the caller gave its own.
AlarmConfigHooks withDeviceDefaults(AlarmConfigHooks h)
{
    // A hook is filled only where the caller left it empty, so one can be replaced while the
    // others keep reading the record. Hooks without a default here, such as devices, tree, confirm
    // and runDialog, may still be empty and have to be tested where they are used.
    if (!h.isOnline)
        h.isOnline = [](const DeviceIteminfo *d) { return d->isOnline(); };
    if (!h.deviceKind)
        h.deviceKind = [](const DeviceIteminfo *d) { return d->m_devType; };
    if (!h.supportsDisarming)
        h.supportsDisarming = [](const DeviceIteminfo *d) { return d->m_supportDisarming; };
    if (!h.queryArming)
        h.queryArming = [](DeviceIteminfo *d) { d->refreshArmInfo(); };
    if (!h.setArming) {
        h.setArming = [](DeviceIteminfo *d, bool disarm, std::function<void(bool)> done) {
            // Each set gets its own answer, however many are in flight.
            d->setDisarming(disarm, std::move(done));
        };
    }
    // The reference points into h, the by-value copy that is returned, so the caller's own hooks
    // stay as they were. The canConfigureAlarms and refused members get no default: without the
    // first, setAllArming asks for no right.
    ArmingHooks &a = h.arming;
    if (!a.disarmingState)
        a.disarmingState = [](const DeviceIteminfo *d) { return d->m_armState; };
    if (!a.storeDisarmingState)
        a.storeDisarmingState = [](DeviceIteminfo *d, int state) { d->m_armState = state; };
    if (!a.deviceName)
        a.deviceName = [](const DeviceIteminfo *d) { return d->m_name; };
    if (!a.deviceAddress)
        a.deviceAddress = [](const DeviceIteminfo *d) { return d->m_address; };
    return h;
}

} // namespace

// ---- the offered kinds ------------------------------------------------------------

QVector<AlarmConfigPage::KindEntry> AlarmConfigPage::offeredKinds(const AlarmConfigOptions &o)
{
    const bool K = o.customerKoral, D = o.customerDorvel, A = o.altDownloadTexts, E = o.extendedAlarmKinds;
    // A candidate for the selector: kind is the code handed to the model, category and text are
    // language text numbers, and offered drops the row under the current options.
    struct Row {
        int kind, category, text;
        bool offered;
    };
    // The order of these rows is the order in the selector, and currentAlarmKind finds a kind by
    // its position. With customerKoral set the list begins 0, 8, 42, 17, so selector row 3 stands
    // for kind 42.
    QVector<Row> rows = {
        {0, 751, 2059, true},       {1, 751, 2060, !K},          {2, 751, 305, !K},           {8, 751, 186, true},
        {42, 751, 230, K},          {17, 1319, 2319, true},      {14, 109, 2653, !D && !K},   {5, 109, 2644, !D},
        {6, 109, 2645, !D},         {7, 109, 2652, !D},          {10, 109, 2314, !D && !A},   {11, 109, 2642, !D},
        {12, 109, 2646, !D},
    };
    // The two arrays are paired by index, kind 23 with text 2655 for instance. Adding a kind means
    // extending both and the loop's bound of 9 together.
    const int lateKinds[] = {23, 19, 20, 21, 22, 9, 43, 44, 45};
    const int lateTexts[] = {2655, 2648, 2649, 2650, 2651, 2654, 2630, 2631, 2632};
    for (int i = 0; i < 9; ++i)
        rows.append({lateKinds[i], 109, lateTexts[i], !D && !K});
    rows.append({18, 109, 2643, true});
    // Gives kinds 36 to 39 the texts 2481 to 2484.
    for (int i = 0; i < 4; ++i)
        rows.append({36 + i, 109, 2481 + i, E});
    // Kind 16 is offered only to customerKoral without the extended kinds, so it does not appear
    // next to kinds 36 to 39.
    rows.append({16, 109, 1381, K && !E});
    rows.append({46, 2672, 2673, !D && !K});
    rows.append({47, 2672, 2674, !D && !K});
    const Row ai[] = {{25, 2291, 1295, true}, {26, 2291, 1294, true}, {27, 2291, 2196, !K}, {28, 2291, 1296, true},
                      {29, 2291, 1297, true}, {30, 2291, 2195, !K},   {31, 2291, 2729, true}, {32, 2291, 2730, true},
                      {33, 2291, 2731, !K},   {34, 2291, 2222, !K},   {35, 2291, 2445, true}};
    for (const Row &r : ai)
        rows.append(r);
    // Codes and texts run in step: 49 takes text 2633 and 57 takes 2633 + 8 = 2641.
    for (int code = 49; code <= 57; ++code)
        rows.append({code, 2291, 2633 + (code - 49), !K});

    // What is left has its two texts joined as "category -- text". That string is also the key of
    // m_kindMap, so two kinds whose texts come out alike in some language share one key there.
    // Kind 0 is offered under all options, which keeps the result from being empty.
    QVector<KindEntry> out;
    for (const Row &r : rows)
        if (r.offered)
            out.append({r.kind, languageText(r.category) + QStringLiteral(" -- ") + languageText(r.text)});
    return out;
}

// Tells whether the linkage table shows the reduced column set for a kind.
bool AlarmConfigPage::isAiGroupKind(int kind, bool themeSilver)
{
    // This test has to come before the range check, since 34 and 35 also lie within 24 to 35.
    // Under the silver theme they are not group kinds and get their own column set in
    // updateLinkColumns.
    if (kind == 34 || kind == 35)
        return !themeSilver;
    return (kind >= 24 && kind <= 35) || (kind >= 49 && kind <= 57);
}

// ---- construction -----------------------------------------------------------------

AlarmConfigPage::AlarmConfigPage(QWidget *parent, const AlarmConfigHooks &hooks, const AlarmConfigOptions &options)
    : QFrame(parent)
    , m_hooks(withDeviceDefaults(hooks))
    , m_options(options)
{
    setObjectName(QStringLiteral("AlarmConfigPage"));
    auto *page = new QHBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    page->addWidget(m_tabs);
    auto *linkage = new QWidget;
    linkage->setObjectName(QStringLiteral("tabLinkage"));
    auto *schedule = new QWidget;
    schedule->setObjectName(QStringLiteral("tabSchedule"));
    auto *arming = new QWidget;
    arming->setObjectName(QStringLiteral("tabArming"));
    m_tabs->addTab(linkage, languageText(2446));
    m_tabs->addTab(schedule, languageText(1426));
    m_tabs->addTab(arming, languageText(2965));
    QWidget *speaker = nullptr;
    // Without the option no speaker widget is built, which is why SearchFilter tests the speaker
    // search field before it compares the sender with it.
    if (m_options.ipSpeakerFeature) {
        // The speaker pages come with the speaker feature; this tab hosts them.
        speaker = new QWidget;
        speaker->setObjectName(QStringLiteral("tabSpeaker"));
        m_tabs->addTab(speaker, languageText(2812));
    }
    // Must precede buildLinkageTab, which copies the kinds into the selector and into m_kindMap.
    m_kinds = offeredKinds(m_options);
    buildLinkageTab(linkage);
    buildArmingTab(arming);
    buildScheduleTab(schedule);
    // The connections need the widgets that buildSpeakerTab creates, so the two calls keep this
    // order.
    if (speaker) {
        buildSpeakerTab(speaker);
        connectSpeakerTab();
    }
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab{min-width:200}"));
    // The page's background is the customer theme's window colour.
    const QColor window = m_options.themeGraphite ? QColor(119, 119, 119)
                          : m_options.themeDark   ? QColor(73, 73, 73)
                          : m_options.themeBeige  ? QColor(242, 225, 207)
                          : m_options.themeSilver ? QColor(185, 185, 185)
                                                  : QColor(214, 226, 236);
    // The palette colour alone would not be painted by the page; setAutoFillBackground makes Qt
    // fill the widget with it. When several theme options are set, the first match in the chain
    // above wins, graphite before dark before beige before silver.
    QPalette background = palette();
    background.setColor(QPalette::Window, window);
    setPalette(background);
    setAutoFillBackground(true);
    m_tabs->setCurrentIndex(0);
    // Language 4 spells the linkage buttons longer than 70 pixels hold.
    if (Model_Settings::qsettings()->value(QStringLiteral("function-customize/LanguageCurrent"), 1).toInt() == 4) {
        // Raises just the width from tableButton's default of 70; the minimum height of 30 stays.
        for (QPushButton *b : {m_btnAllOff, m_btnAllOn, m_btnReset, m_btnSave})
            b->setMinimumWidth(80);
    }
    // Comes last, when buildLinkageTab has created the model and connected its check state to the
    // table header.
    m_linkModel->updateHeaderCheckState();
}

// Nothing is deleted by hand: the widgets, proxies and models made by the page hang below it in
// Qt's parent tree. The tree, schedule and equipment objects from the hooks are merely used.
AlarmConfigPage::~AlarmConfigPage() = default;

// Puts the device tree on the left and the kind selector, buttons and linkage table on the right.
// The selector is filled and set to its first kind before its change signal is connected, so
// building the tab does not trigger a load through showAlarmKind.
void AlarmConfigPage::buildLinkageTab(QWidget *tab)
{
    auto *h = new QHBoxLayout(tab);
    auto *treeFrame = new QFrame(tab);
    treeFrame->setObjectName(QStringLiteral("frame"));
    treeFrame->setFixedWidth(270);
    // The leading dot limits the rule to widgets whose class is exactly QFrame, so the tree view
    // inside, a derived class, keeps its own frame.
    treeFrame->setStyleSheet(QStringLiteral(".QFrame{border:0px;}"));
    auto *treeColumn = new QVBoxLayout(treeFrame);
    QAction *treeAction = nullptr;
    m_devTreeSearch = searchField("m_FilterDevTreeEdit", treeFrame, &treeAction);
    m_devTree = new ydDevTreeView(treeFrame);
    m_devTree->setObjectName(QStringLiteral("m_pDevTreeView"));
    m_devTree->setHeaderHidden(true);
    m_devTree->setItemDelegate(new TreeViewLineDelegate(m_devTree));
    // Without a source tree the view stays without a model, and SearchFilter returns early because
    // m_treeProxy is not set.
    if (m_hooks.tree) {
        m_treeProxy = new ydTreeModelProxy(true, this);
        m_treeProxy->setFilterMode(2);
        m_treeProxy->setDynamicSortFilter(true);
        m_treeProxy->setSourceModel(m_hooks.tree);
        m_devTree->setModel(m_treeProxy);
        m_devTree->setProxy(m_treeProxy);
    }
    treeColumn->addWidget(m_devTreeSearch);
    treeColumn->addWidget(m_devTree);
    h->addWidget(treeFrame);

    auto *right = new QVBoxLayout;
    auto *buttons = new QHBoxLayout;
    auto *kindLabel = new QLabel(languageText(12), tab);
    kindLabel->setObjectName(QStringLiteral("m_pLabType"));
    m_kindCombo = new YdXPComboBox(tab);
    m_kindCombo->setObjectName(QStringLiteral("m_pComboxAlarm"));
    m_kindCombo->setMinimumSize(300, 30);
    m_kindCombo->setSizePolicy(QSizePolicy::Preferred, m_kindCombo->sizePolicy().verticalPolicy());
    m_btnAllOn = tableButton(2447, "m_btnAllOn", tab);
    m_btnAllOff = tableButton(2448, "m_btnAllOff", tab);
    m_btnReset = tableButton(1231, "m_btnReset", tab);
    m_btnSave = tableButton(221, "m_btnSave", tab);
    QAction *linkAction = nullptr;
    m_linkSearch = searchField("m_FilterLinkEdit", tab, &linkAction);
    m_linkSearch->setFixedSize(190, 30);
    buttons->addWidget(kindLabel);
    buttons->addWidget(m_kindCombo);
    for (QPushButton *b : {m_btnAllOn, m_btnAllOff, m_btnReset, m_btnSave})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_linkSearch);
    right->addLayout(buttons);
    // The Pop-up column's window opens only while the alarm bar's pop-up
    // switch is on; the page says so where Pop-up is set.
    m_popupNote = new QLabel(languageText(kPopupNoteText), tab);
    m_popupNote->setObjectName(QStringLiteral("m_pLabPopupNote"));
    m_popupNote->setWordWrap(true);
    right->addWidget(m_popupNote);
    m_linkTable = new QTableView(tab);
    m_linkTable->setObjectName(QStringLiteral("m_pLinkTableView"));
    right->addWidget(m_linkTable);
    h->addLayout(right);

    // The kind selector: its first row is a search field over the kinds.
    m_kindSearch = new QLineEdit;
    m_kindSearch->setPlaceholderText(languageText(475));
    m_kindSearch->setClearButtonEnabled(true);
    m_kindView = new QListWidget;
    // A QListWidget can serve as a combo box's view only if the combo box is given the list's own
    // model first, so setModel has to stay ahead of setView.
    m_kindCombo->setModel(m_kindView->model());
    m_kindCombo->setView(m_kindView);
    m_kindView->setContentsMargins(6, 6, 6, 6);
    // Row 0 is covered by the search field but still carries the first kind's text. Should that
    // row ever become current, currentAlarmKind can look the text up in m_kindMap and still get a
    // kind.
    auto *searchRow = new QListWidgetItem(m_kinds.isEmpty() ? QString() : m_kinds.first().text);
    m_kindView->addItem(searchRow);
    m_kindView->setItemWidget(searchRow, m_kindSearch);
    // With equal texts the later insert replaces the earlier one in the map. The list keeps both
    // rows, so the position remains the reliable way back to a kind.
    for (const KindEntry &k : qAsConst(m_kinds)) {
        m_kindMap.insert(k.text, k.kind);
        m_kindView->addItem(k.text);
    }
    // Row 0 holds the search field, so the first kind sits on row 1.
    m_kindCombo->setCurrentIndex(1);
    // The page watches the field's show and hide events, which come with the popup's opening and
    // closing.
    m_kindSearch->installEventFilter(this);

    // The linkage table.
    m_linkTable->setFocusPolicy(Qt::NoFocus);
    m_linkTable->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_linkTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A cell opens its editor as soon as it becomes the current one. Code that wants no editor
    // open, or wants the same cell to open again, therefore has to clear the current index.
    m_linkTable->setEditTriggers(QAbstractItemView::CurrentChanged);
    m_linkTable->verticalHeader()->hide();
    m_linkTable->setAlternatingRowColors(true);
    // Works on a copy of the caller's hooks. The current kind and the loaded notice are always
    // answered by the page, replacing whatever the caller set, while pageShown is supplied only if
    // it is missing.
    AlarmLinkHooks link = m_hooks.link;
    link.currentAlarmKind = [this] { return currentAlarmKind(); };
    link.rowsLoaded = [this](int kind, int channelRows) { updateLinkColumns(kind, channelRows != 0); };
    // Rows are left alone while the operator sees them; a hidden page takes
    // the devices that came or went on its next reload.
    if (!link.pageShown)
        link.pageShown = [this] { return isVisible(); };
    // By now the selector, search field and table exist, so the hooks can already be answered if
    // the model calls them.
    m_linkModel = new ydAlarmLinkModel(link, this);
    // The model is the context object, so the connection ends with it. The lambda drops the device
    // id that the signal carries.
    if (m_hooks.equipment)
        connect(m_hooks.equipment, &YdEquipmentModel::devConnectStatusChange, m_linkModel,
                [model = m_linkModel] { model->onDevConnectStatusChange(); });
    m_linkDelegate = new YdAlarmLinkDelegate(m_linkTable);
    m_linkHeader = new YdAlarmHeadView(m_linkTable, Qt::Horizontal);
    m_linkTable->setHorizontalHeader(m_linkHeader);
    m_linkTable->setModel(m_linkModel);
    m_linkTable->setItemDelegate(m_linkDelegate);
    m_linkHeader->setStretchLastSection(true);
    m_linkHeader->setDefaultAlignment(Qt::AlignCenter);
    // Mouse events on a table's cells are delivered to its viewport and not to the table itself,
    // so the filter has to sit there.
    m_linkTable->viewport()->installEventFilter(this);
    m_linkTable->setStyleSheet(
        m_options.themeGraphite  ? QStringLiteral("QTableView::item:hover { background-color: rgba(65,67,69,255); color:black} ")
        : m_options.lightTableText ? QStringLiteral("QTableView::item:hover { background-color: rgba(107,107,107);} ")
                                   : QString::fromLatin1(kSkinRowHover));
    // Columns hidden below get a width too, which applies once updateLinkColumns shows them.
    const int widths[] = {20, 190, 190, 110, 110, 110, 110, 110, 110, 110, 130, 110};
    for (int c = 0; c < 12; ++c)
        m_linkTable->setColumnWidth(c, widths[c]);
    // Columns 2 and 9 start hidden; updateLinkColumns decides about them again whenever rows are
    // loaded.
    m_linkTable->setColumnHidden(2, true);
    m_linkTable->setColumnHidden(9, true);
    m_linkTable->setColumnHidden(11, !m_options.extendedAlarmKinds);

    // Icon clicks and text changes end in the same slot. An icon of the device tree matches none
    // of the slot's named fields and so lands in its last part, which searches that tree.
    for (QAction *a : {linkAction, treeAction})
        connect(a, &QAction::triggered, this, &AlarmConfigPage::SearchFilter);
    for (QLineEdit *e : {static_cast<QLineEdit *>(m_linkSearch), static_cast<QLineEdit *>(m_devTreeSearch), m_kindSearch})
        connect(e, &QLineEdit::textChanged, this, &AlarmConfigPage::SearchFilter);
    connect(m_linkDelegate, &YdAlarmLinkDelegate::AlarmChange, m_linkModel, &ydAlarmLinkModel::AlarmRowChange);
    // Header and model talk in both directions: the header's choices change whole columns in the
    // model, and the model reports its check state back to the header.
    connect(m_linkHeader, &YdAlarmHeadView::AlarmChange, m_linkModel, &ydAlarmLinkModel::AlarmColumnChange);
    connect(m_linkHeader, &YdAlarmHeadView::checkStateChange, m_linkModel, &ydAlarmLinkModel::CheckColumnChange);
    connect(m_linkModel, &ydAlarmLinkModel::checkStateToHeaderView, m_linkHeader,
            &YdAlarmHeadView::onCheckStateChangeToTable);
    connect(m_btnAllOn, &QPushButton::clicked, m_linkModel, &ydAlarmLinkModel::AlarmAllOn);
    connect(m_btnAllOff, &QPushButton::clicked, m_linkModel, &ydAlarmLinkModel::AlarmAllOff);
    connect(m_btnReset, &QPushButton::clicked, m_linkModel, &ydAlarmLinkModel::RefreshAlarmConfig);
    connect(m_btnSave, &QPushButton::clicked, m_linkModel, &ydAlarmLinkModel::SaveAlarmConfig);
    connect(m_devTree, &ydDevTreeView::showDevChannel, m_linkModel, &ydAlarmLinkModel::updateDevChannel);
    // In Qt 5 currentIndexChanged also exists with a text argument, so the overload has to be
    // named.
    connect(m_kindCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), m_linkModel,
            &ydAlarmLinkModel::showAlarmKind);
    connect(m_linkDelegate, &YdAlarmLinkDelegate::setAIGroupReq, this, &AlarmConfigPage::setAIGroup);
}

int AlarmConfigPage::currentAlarmKind() const
{
    // Returns kind 0 when there is no selector yet.
    if (!m_kindCombo)
        return 0;
    // Rows 1 on are the kinds in the offered order; texts may repeat in a
    // language that leaves some kinds alike, so the row decides.
    const int row = m_kindCombo->currentIndex();
    // Row 0 is the search field, hence the shift by one. With no customer option set the list
    // begins 0, 1, 2, 8, 17, so row 5 reads entry 4 and gives kind 17.
    if (row >= 1 && row <= m_kinds.size())
        return m_kinds.at(row - 1).kind;
    // Reached for row 0 or when no row is current. A text missing from the map gives kind 0.
    return m_kindMap.value(m_kindCombo->currentText(), 0);
}

// The model calls this through its rowsLoaded hook. It drops a leftover row filter, then shows the
// columns that have a meaning for the kind; channelRows tells whether the rows stand for channels
// or for whole devices.
void AlarmConfigPage::updateLinkColumns(int kind, bool channelRows)
{
    if (!m_linkTable)
        return;
    if (!m_linkSearch->text().isEmpty()) {
        // With its signals blocked, clearing the field does not start SearchFilter in the middle
        // of a load. The rows are therefore marked selected and shown by hand in the next steps.
        const QSignalBlocker quiet(m_linkSearch);
        m_linkSearch->clear();
        for (YdChannelAlarmConfig *r : m_linkModel->rows())
            r->selected = true;
        // The view remembers hidden rows by number, so a row hidden by the former search would
        // otherwise hide whatever record now has that number.
        for (int i = 0; i < m_linkModel->rowCount(); ++i)
            m_linkTable->setRowHidden(i, false);
        m_linkTable->setColumnHidden(11, true);
    }
    // sound, capture, record, pop-up, e-mail, AI group, level, check box
    bool show[8];
    const bool check = m_options.extendedAlarmKinds;
    // Tested first, and under the silver theme it lets kinds 34 and 35 through to their own branch
    // below.
    if (isAiGroupKind(kind, m_options.themeSilver)) {
        // For kind 25 with device rows this leaves just capture in column 4 and the AI group in
        // column 9. With channel rows the group column goes as well, since groups are chosen per
        // device.
        const bool s[8] = {false, true, false, false, false, !channelRows, false, false};
        std::copy(s, s + 8, show);
    } else if (kind == 2 || kind == 17) {
        // Kinds 2 and 17 offer neither capture nor record.
        const bool s[8] = {true, false, false, true, true, false, true, check};
        std::copy(s, s + 8, show);
    } else if ((kind == 34 || kind == 35) && m_options.themeSilver) {
        const bool s[8] = {true, true, true, true, true, !channelRows, true, false};
        std::copy(s, s + 8, show);
    } else {
        const bool s[8] = {true, true, true, true, true, false, true, check};
        std::copy(s, s + 8, show);
    }
    // Entry i of show belongs to column columns[i]. The numbers jump from 7 to 9: column 8 is not
    // among those switched here and keeps its state.
    const int columns[8] = {3, 4, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 8; ++i)
        m_linkTable->setColumnHidden(columns[i], !show[i]);
    m_linkTable->setColumnHidden(2, !channelRows);
    // Has to follow the loop, which may just have shown column 7 again.
    if (!YdEMailManager::isEnabled())
        m_linkTable->setColumnHidden(7, true);
    if (kind == 17 && m_devTree)
        m_devTree->setCurrentIndex(QModelIndex());
}

// The sender decides which list is filtered. A plain call has no sender and would be taken for a
// search in the device tree.
void AlarmConfigPage::SearchFilter()
{
    QObject *from = sender();
    // The sender is the field itself on a text change, or the action inside it on a click of the
    // icon, and then the action's parent is the field.
    if (from == m_linkSearch || (from && from->parent() == m_linkSearch)) {
        const QString text = m_linkSearch->text();
        // Position i means the same record in rows() and in the model, so the record and the table
        // row are updated together. Device and channel texts are compared without regard to case,
        // and an empty search matches every row.
        const QList<YdChannelAlarmConfig *> &rows = m_linkModel->rows();
        for (int i = 0; i < rows.size(); ++i) {
            YdChannelAlarmConfig *r = rows.at(i);
            const QString device = m_linkModel->index(i, ydAlarmLinkModel::ColDevice).data().toString();
            const QString channel = m_linkModel->index(i, ydAlarmLinkModel::ColChannel).data().toString();
            // The record's selected flag follows the filter along with the row's visibility;
            // updateLinkColumns sets it back to true for all rows when it drops a filter.
            r->selected = device.contains(text, Qt::CaseInsensitive) || channel.contains(text, Qt::CaseInsensitive);
            m_linkTable->setRowHidden(i, !r->selected);
        }
        return;
    }
    if (m_speakerTreeSearch && (from == m_speakerTreeSearch || (from && from->parent() == m_speakerTreeSearch))) {
        if (!m_speakerProxy || !m_hooks.tree)
            return;
        const QString text = m_speakerTreeSearch->text();
        // A fixed string makes characters such as * or ( count as typed and not as a pattern.
        m_speakerProxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
        m_speakerProxy->update();
        // Everything is closed first so that just the branches with a hit are opened afterwards.
        // An empty search ends here with the whole tree folded.
        m_speakerTree->collapseAll();
        if (text.isEmpty())
            return;
        // The hits are indexes of the source tree and have to be mapped through the proxy before
        // the view can use them. Entries valued other than 1 or 3 are not opened.
        const QMap<QModelIndex, int> found = m_hooks.tree->findChannelsByName(text);
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            if (it.value() == 1 || it.value() == 3)
                openTreeRows(m_speakerTree, m_speakerProxy->mapFromSource(it.key()), 0);
        return;
    }
    if (from == m_kindSearch) {
        const QString text = m_kindSearch->text();
        // Starts at 1 so that the search field in row 0 does not hide itself.
        for (int i = 1; i < m_kindView->count(); ++i)
            m_kindView->setRowHidden(i, !m_kindView->item(i)->text().contains(text, Qt::CaseInsensitive));
        return;
    }
    // The device tree.
    if (!m_treeProxy || !m_hooks.tree)
        return;
    // Follows the same steps as the speaker tree: set the filter, fold the tree, then open the
    // branches that hold a hit.
    const QString text = m_devTreeSearch->text();
    m_treeProxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    m_treeProxy->update();
    m_devTree->collapseAll();
    if (text.isEmpty())
        return;
    const QMap<QModelIndex, int> found = m_hooks.tree->findChannelsByName(text);
    for (auto it = found.constBegin(); it != found.constEnd(); ++it)
        if (it.value() == 1 || it.value() == 3)
            openTreeRows(m_devTree, m_treeProxy->mapFromSource(it.key()), 0);
}

// Lets the operator choose the AI groups of one device and writes the choice to the records of all
// its channels. An id without a device record is ignored.
void AlarmConfigPage::setAIGroup(quint64 devID)
{
    DeviceIteminfo *device = m_hooks.link.findDevice ? m_hooks.link.findDevice(devID) : nullptr;
    if (!device)
        return;
    auto *dialog = new ydAIAlarmGroup;
    dialog->setDevice(device);
    // The device record keeps the names of its groups; the linkage records
    // of its channels name the groups left out (the first channel's speak
    // for the device, since a save writes them all alike).
    const QList<quint64> channels =
        m_hooks.link.channelsOfDevice ? m_hooks.link.channelsOfDevice(devID) : QList<quint64>();
    // Both sets hold the ids that are left out, not the chosen ones. Without channels or without a
    // record they stay empty, and all groups start out selected.
    QSet<qint64> faceOut, plateOut;
    if (!channels.isEmpty()) {
        if (const YdChannelAlarmConfig *r = channelAlarmConfigMap().value(ChannelConfigKey(channels.first(), true))) {
            // A stored text of "12-40" yields the ids 12 and 40. Skipping empty parts keeps an
            // empty text from being read as id 0.
            for (const QString &id : r->AIFDAlarm.split(QLatin1Char('-'), Qt::SkipEmptyParts))
                faceOut.insert(id.toLongLong());
            for (const QString &id : r->AILPDAlarm.split(QLatin1Char('-'), Qt::SkipEmptyParts))
                plateOut.insert(id.toLongLong());
        }
    }
    ydAIAlarmGroup::Groups face, plate;
    ydAIAlarmGroup::Selection faceSel, plateSel;
    // A group counts as selected unless its id is in the left-out set, so a group new to the
    // device starts selected. With groups 3 and 5 and a stored "5", group 3 is ticked and 5 is
    // not.
    for (auto it = device->m_aiGroupMap.constBegin(); it != device->m_aiGroupMap.constEnd(); ++it) {
        face.insert(it.key(), QJsonObject{{QStringLiteral("Name"), it.value()}});
        faceSel.insert(it.key(), !faceOut.contains(it.key()));
    }
    for (auto it = device->m_aiGroupMap2.constBegin(); it != device->m_aiGroupMap2.constEnd(); ++it) {
        plate.insert(it.key(), QJsonObject{{QStringLiteral("Name"), it.value()}});
        plateSel.insert(it.key(), !plateOut.contains(it.key()));
    }
    dialog->setSelection(faceSel, plateSel);
    dialog->setGroups(face, plate);
    const QString title = languageText(1632) + QStringLiteral(" - [%1]").arg(device->m_name);
    // The dialog runs a nested event loop in which its content could be destroyed; the pointer
    // then turns null. After runDialog the content is only scheduled for deletion, so the
    // selections can still be read in this method.
    QPointer<ydAIAlarmGroup> alive(dialog);
    // This dialog reports acceptance as 1, unlike the schedule editor, which reports it as 0.
    if (runDialog(dialog, title) != 1 || !alive)
        return;
    // The reverse of the split above: deselecting group 5 alone gives "5", and selecting all
    // groups gives an empty text.
    const auto unselected = [](const ydAIAlarmGroup::Selection &s) {
        QStringList ids;
        for (auto it = s.constBegin(); it != s.constEnd(); ++it)
            if (!it.value())
                ids << QString::number(it.key());
        return ids.join(QLatin1Char('-'));
    };
    const QString faceText = unselected(alive->faceSelection());
    const QString plateText = unselected(alive->plateSelection());
    auto &map = channelAlarmConfigMap();
    // All channels get the same two texts, which is what allows the next opening to read the first
    // channel alone. A channel without a record is passed over, and no record is created for it.
    for (quint64 id : channels) {
        YdChannelAlarmConfig *r = map.value(ChannelConfigKey(id, true));
        if (!r)
            continue;
        r->modified = true;
        r->AIFDAlarm = faceText;
        r->AILPDAlarm = plateText;
    }
    // Runs after the loop, once all the changed records carry their modified flag.
    if (m_hooks.channelAlarm)
        m_hooks.channelAlarm->saveModified();
    if (m_hooks.link.busy)
        m_hooks.link.busy(35);
}

// ---- schedules ----------------------------------------------------------------------

void AlarmConfigPage::buildScheduleTab(QWidget *tab)
{
    // The table needs the schedule model from the hooks. Without one the tab still appears, but
    // its table has no model and the slots return at once.
    auto *v = new QVBoxLayout(tab);
    auto *buttons = new QHBoxLayout;
    m_btnAdd = tableButton(720, "m_btnAdd", tab);
    m_btnDelete = tableButton(54, "m_btnDelete", tab);
    buttons->addWidget(m_btnAdd);
    buttons->addWidget(m_btnDelete);
    buttons->addStretch();
    v->addLayout(buttons);
    m_schTable = new QTableView(tab);
    m_schTable->setObjectName(QStringLiteral("m_pSchTableView"));
    v->addWidget(m_schTable);
    m_schHeader = new YdEquipmentHeadView(0, Qt::Horizontal, this);
    m_schTable->setHorizontalHeader(m_schHeader);
    m_schHeader->setStretchLastSection(true);
    m_schHeader->setDefaultAlignment(Qt::AlignCenter);
    m_schTable->setFocusPolicy(Qt::NoFocus);
    m_schTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_schTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_schTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_schTable->verticalHeader()->hide();
    m_schTable->setAlternatingRowColors(true);
    m_schTable->setMouseTracking(true);
    m_schTable->setShowGrid(false);
    m_schModel = m_hooks.schedules;
    // Created even without a model, because the OperateReq connection further down uses it in
    // either case.
    m_schDelegate = new YdScheduleDelegate(m_schTable);
    if (m_schModel) {
        m_schTable->setModel(m_schModel);
        m_schTable->setItemDelegate(m_schDelegate);
        const int widths[] = {10, 150, 100, 100};
        for (int c = 0; c < 4; ++c)
            m_schTable->setColumnWidth(c, widths[c]);
        // The built-in "OFF" and "ON" templates are never shown.
        const auto hideBuiltIns = [this] {
            // Relies on the two built-in templates being the model's rows 0 and 1. Later rows are
            // shown explicitly, so a hidden state left over from an earlier layout does not stick
            // to them.
            for (int r = 0; r < m_schModel->rowCount(); ++r)
                m_schTable->setRowHidden(r, r < 2);
        };
        hideBuiltIns();
        // The view keeps the hidden state by row, so it has to be set again after a reset or an
        // insertion. Connecting after setModel lets the view handle the reset first, otherwise it
        // could undo the hiding.
        connect(m_schModel, &QAbstractItemModel::modelReset, this, hideBuiltIns);
        connect(m_schModel, &QAbstractItemModel::rowsInserted, this, hideBuiltIns);
        connect(m_schModel, &YdScheduleModel::checkStateToHeaderView, m_schHeader,
                &YdEquipmentHeadView::onCheckStateChangeToTable);
        connect(m_schHeader, &YdEquipmentHeadView::checkStateChange, m_schModel, &YdScheduleModel::onCheckStateChange);
    }
    // False means that the table has not yet been refreshed since the cursor was last over a row;
    // eventFilter uses it to refresh once per departure.
    m_hoverReset = false;
    m_schTable->viewport()->installEventFilter(this);
    connect(m_schDelegate, &YdScheduleDelegate::OperateReq, this, &AlarmConfigPage::OperateRsp);
    connect(m_btnAdd, &QPushButton::clicked, this, &AlarmConfigPage::AddScheduleInfo);
    connect(m_btnDelete, &QPushButton::clicked, this, &AlarmConfigPage::delSelectInfo);
}

void AlarmConfigPage::AddScheduleInfo()
{
    if (!m_schModel)
        return;
    // The names come from all rows of the model, the hidden built-in ones included.
    QStringList names;
    for (const AlarmScheduleInfo *s : m_schModel->rows())
        names << s->Name;
    auto *editor = new YdModifySchedule(nullptr, 0, QString(), names);
    // The editor may be destroyed while its dialog runs, in which case there is nothing left to
    // read.
    QPointer<YdModifySchedule> alive(editor);
    if (runDialog(editor, languageText(2452)) != 0 || !alive)
        return;
    // The model shows a template only once it is stored.
    if (!m_schModel->addSchedule(alive->name(), alive->cells()))
        showToast(languageText(691), false);
}

// The row counts the hidden built-in templates too, so it indexes rows() directly. A row outside
// the list is ignored.
void AlarmConfigPage::OperateRsp(int nRow, int nCol)
{
    if (!m_schModel || nRow < 0 || nRow >= m_schModel->rows().size())
        return;
    if (nCol == YdScheduleDelegate::EditColumn) {
        const AlarmScheduleInfo *s = m_schModel->rows().at(nRow);
        QStringList names;
        for (const AlarmScheduleInfo *t : m_schModel->rows())
            names << t->Name;
        auto *editor = new YdModifySchedule(nullptr, 1, s->Name, names);
        // The byte array copies the cells, so editing does not touch the template itself until
        // modifySchedule is called. The element count serves as the byte length, which holds only
        // while a cell is one byte wide.
        editor->setCells(QByteArray(reinterpret_cast<const char *>(s->halfHours.data()), int(s->halfHours.size())));
        QPointer<YdModifySchedule> alive(editor);
        if (runDialog(editor, languageText(2450)) != 0 || !alive)
            return;
        // A template the store refused keeps what it had, and says so.
        if (!m_schModel->modifySchedule(nRow, alive->name(), alive->cells()))
            showToast(languageText(691), false);
    } else if (nCol == YdScheduleDelegate::DeleteColumn) {
        // The deletion runs only after a yes, and the message appears only if the operator agreed
        // and the store then refused.
        if (confirm(languageText(2451), languageText(590)) && !m_schModel->deleteSchedule(nRow))
            showToast(languageText(691), false);
    }
}

void AlarmConfigPage::delSelectInfo()
{
    // With no rows, or a header check state of 0, the operator is not asked at all.
    if (!m_schModel || m_schModel->rowCount() == 0 || m_schModel->headerCheckState() == 0)
        return;
    if (!confirm(languageText(2451), languageText(590)))
        return;
    if (m_schModel->deleteSelected())
        m_schModel->refreshView();
    // A ticked template still listed is one the store refused to delete.
    for (const AlarmScheduleInfo *s : m_schModel->rows()) {
        // The built-in templates stay in the list whatever their tick says, so they are not taken
        // as refusals. One message is enough, however many templates were refused.
        if (s->checked && s->ID != kScheduleNever && s->ID != kScheduleAlways) {
            showToast(languageText(691), false);
            break;
        }
    }
}

// ---- arming -------------------------------------------------------------------------

void AlarmConfigPage::buildArmingTab(QWidget *tab)
{
    auto *grid = new QGridLayout(tab);
    auto *row = new QHBoxLayout;
    m_btnDisarmAll = tableButton(2967, "m_pBtnDisarmAll", tab, QSize(80, 30));
    m_btnArmAll = tableButton(2966, "m_pBtnArmAll", tab, QSize(80, 30));
    m_btnRefresh = tableButton(1231, "m_pBtnRefresh", tab, QSize(80, 30));
    QAction *armAction = nullptr;
    m_armSearch = searchField("m_FilterEdit", tab, &armAction);
    m_armSearch->setMinimumHeight(30);
    m_armSearch->setMaximumWidth(300);
    row->addWidget(m_btnDisarmAll);
    row->addWidget(m_btnArmAll);
    row->addWidget(m_btnRefresh);
    row->addStretch();
    row->addWidget(m_armSearch);
    grid->addLayout(row, 0, 0);
    m_armTable = new QTableView(tab);
    m_armTable->setObjectName(QStringLiteral("tableView"));
    grid->addWidget(m_armTable, 1, 0);

    m_armTable->setFocusPolicy(Qt::NoFocus);
    m_armTable->horizontalHeader()->setFixedHeight(30);
    m_armTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_armTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_armTable->verticalHeader()->hide();
    m_armTable->setMouseTracking(true);
    m_armTable->horizontalHeader()->setMouseTracking(true);
    m_armTable->setAlternatingRowColors(true);
    m_armTable->setShowGrid(false);
    // A copy, so that m_hooks.arming keeps the caller's setDisarming while the model's calls
    // arrive in setOneArming.
    ArmingHooks arming = m_hooks.arming;
    // The page sets the device's state itself: it asks first for all
    // devices and takes a refused change back.
    arming.setDisarming = [this](DeviceIteminfo *d, bool disarm) { setOneArming(d, disarm); };
    m_armModel = new ydArmingModel(arming, this);
    m_armDelegate = new ydArmingDelegate(m_armTable);
    m_armTable->setModel(m_armModel);
    m_armTable->setItemDelegate(m_armDelegate);
    const int widths[] = {20, 350, 350, 350};
    for (int c = 0; c < 4; ++c)
        m_armTable->setColumnWidth(c, widths[c]);
    // The row number's column is at least as wide as its header's text.
    m_armTable->setColumnWidth(0, qMax(widths[0], m_armTable->horizontalHeader()->sectionSizeHint(0)));
    m_armTable->horizontalHeader()->setStretchLastSection(true);
    fillArming(armingDevices(true, QString()));

    connect(armAction, &QAction::triggered, this, &AlarmConfigPage::onArmSearchFilter);
    connect(m_armSearch, &QLineEdit::textChanged, this, &AlarmConfigPage::onArmSearchFilter);
    connect(m_btnDisarmAll, &QPushButton::clicked, this, &AlarmConfigPage::onAllDisarmClicked);
    connect(m_btnArmAll, &QPushButton::clicked, this, &AlarmConfigPage::onAllArmClicked);
    // The model decides whether a toggle is allowed; an accepted one needs nothing more here.
    connect(m_armDelegate, &YdSwitchCellDelegate::setModelDatesig, this, [this](YdAlarmConfigBtn *btn) {
        if (m_armModel->onSwitchToggled(btn) || !btn)
            return;
        // Refused (no alarm right): the switch shows the device's state
        // again, so the delegate's write-back finds nothing to change and
        // the refusal is told once.
        const QModelIndex cell = m_armModel->index(btn->row, 3);
        if (cell.isValid()) {
            // Without the blocker, putting the switch back would send its signals and could start
            // another toggle from here.
            const QSignalBlocker block(btn);
            btn->setStatus(cell.data(ydArmingDelegate::SwitchRole).toInt() == 1);
        }
    });
    connect(m_btnRefresh, &QPushButton::clicked, this, &AlarmConfigPage::refreshArmInfo);
    // A device going offline leaves the list, one coming online with a
    // known state joins it, without waiting for the page to be shown again.
    if (m_hooks.equipment)
        connect(m_hooks.equipment, &YdEquipmentModel::devConnectStatusChange, this, &AlarmConfigPage::updataDevLogin);
    if (m_hooks.tree)
        connect(m_hooks.tree, &ydTreeModel::UpdataConfig, this, [this] { updataDevLogin(); });
}

// Picks the devices worth listing, in the order the hook gives them: they must be online and have
// a known arming state, then pass the optional limits on kind and text.
QList<DeviceIteminfo *> AlarmConfigPage::armingDevices(bool recordersOnly, const QString &search) const
{
    QList<DeviceIteminfo *> out;
    if (!m_hooks.devices)
        return out;
    for (DeviceIteminfo *d : m_hooks.devices()) {
        if (!d || !(m_hooks.isOnline && m_hooks.isOnline(d)))
            continue;
        // A state of -1 means unknown. Such a device is left out, as its switch would have nothing
        // to show.
        const int state = m_hooks.arming.disarmingState ? m_hooks.arming.disarmingState(d) : -1;
        if (state == -1)
            continue;
        // When asked for, only devices of kind 0, 3 or 6 are kept.
        if (recordersOnly) {
            const int kind = m_hooks.deviceKind ? m_hooks.deviceKind(d) : 0;
            if (kind != 0 && kind != 3 && kind != 6)
                continue;
        }
        // A match in either the name or the address is enough, with upper and lower case as typed.
        if (!search.isEmpty()) {
            const QString name = m_hooks.arming.deviceName ? m_hooks.arming.deviceName(d) : QString();
            const QString address = m_hooks.arming.deviceAddress ? m_hooks.arming.deviceAddress(d) : QString();
            if (!name.contains(search) && !address.contains(search))
                continue;
        }
        out.append(d);
    }
    return out;
}

void AlarmConfigPage::fillArming(const QList<DeviceIteminfo *> &devices)
{
    // The order matters: switches are persistent editors bound to the rows of the current list, so
    // they are opened after the new list is in place.
    m_armModel->setDevices(devices);
    openSwitches();
}

// Column 3 holds the switch of a row. A cell that already has an open editor keeps it, so this can
// be called repeatedly.
void AlarmConfigPage::openSwitches()
{
    for (int r = 0; r < m_armModel->rowCount(); ++r)
        m_armTable->openPersistentEditor(m_armModel->index(r, 3));
}

// The id is ignored: whichever device changed, the list is built anew under the search text that
// is typed in at the moment.
void AlarmConfigPage::updataDevLogin(quint64) { fillArming(armingDevices(false, m_armSearch->text())); }

void AlarmConfigPage::onArmSearchFilter() { fillArming(armingDevices(false, m_armSearch->text())); }

void AlarmConfigPage::showEvent(QShowEvent *event)
{
    // Devices that came, went or changed state while the page was hidden are picked up here.
    updataDevLogin();
    QFrame::showEvent(event);
}

void AlarmConfigPage::onAllArmClicked() { setAllArming(false); }

void AlarmConfigPage::onAllDisarmClicked() { setAllArming(true); }

// Acts on the rows listed at the moment, so an active search narrows what is changed. The right is
// checked before the question, and an operator without it is not asked to confirm something that
// would then be refused.
void AlarmConfigPage::setAllArming(bool disarm)
{
    if (m_armModel->rowCount() == 0)
        return;
    if (m_hooks.arming.canConfigureAlarms && !m_hooks.arming.canConfigureAlarms()) {
        if (m_hooks.arming.refused)
            m_hooks.arming.refused(languageText(180));
        return;
    }
    // Every listed recorder changes at once: the operator confirms first.
    if (!confirm(languageText(disarm ? 2969 : 2968), languageText(590)))
        return;
    m_armModel->setAllDisarming(disarm);
    // Makes sure that every listed row has its switch after the model changed them all.
    openSwitches();
}

// The record takes the new state before the device has answered, 1 for disarmed and 0 for armed,
// so the table shows it immediately. The former state is kept for the case of a refusal.
void AlarmConfigPage::setOneArming(DeviceIteminfo *device, bool disarm)
{
    if (!device)
        return;
    const int before = m_hooks.arming.disarmingState ? m_hooks.arming.disarmingState(device) : -1;
    if (m_hooks.arming.storeDisarmingState)
        m_hooks.arming.storeDisarmingState(device, disarm ? 1 : 0);
    if (!m_hooks.setArming)
        return;
    // The answer may come after the page or the device is gone, so the callback holds guarded
    // pointers to both.
    QPointer<AlarmConfigPage> self(this);
    QPointer<DeviceIteminfo> dev(device);
    m_hooks.setArming(device, disarm, [self, dev, before, disarm](bool ok) {
        // On success the record is already right. On failure the old state returns only while the
        // record still holds what this request wrote: if it went from 0 to 1 and a later change
        // has stored 0 again, that newer value stays.
        if (!self || ok)
            return;
        // The device kept its state: the record and the switch go back.
        if (dev && self->m_hooks.arming.storeDisarmingState &&
            (!self->m_hooks.arming.disarmingState || self->m_hooks.arming.disarmingState(dev) == (disarm ? 1 : 0)))
            self->m_hooks.arming.storeDisarmingState(dev, before);
        const int row = self->m_armModel->devices().indexOf(dev);
        if (row >= 0) {
            const QModelIndex cell = self->m_armModel->index(row, 3);
            // Closing and reopening the editor creates the switch anew, so it shows the state that
            // is now stored. A device that the current list leaves out has no row and skips this.
            self->m_armTable->closePersistentEditor(cell);
            self->m_armTable->openPersistentEditor(cell);
        }
        const QString name = dev && self->m_hooks.arming.deviceName ? self->m_hooks.arming.deviceName(dev) : QString();
        self->showToast(languageText(2970).replace(QStringLiteral("%1"), name), false);
    });
}

// Asks the listed devices for their arming state. The answers are counted in armingReply, which
// ends the round once there are as many as there are rows.
void AlarmConfigPage::refreshArmInfo()
{
    m_replyCount = 0;
    // Compares the table with all devices that can be listed without a search. If the numbers
    // differ, the list is rebuilt under the current search before the devices are asked.
    const QList<DeviceIteminfo *> configured = armingDevices(false, QString());
    if (m_armModel->rowCount() != configured.size())
        fillArming(armingDevices(false, m_armSearch->text()));
    // The round's state is cleared before the first query goes out, since an answer that arrives
    // during a query must already be counted.
    m_awaiting.clear();
    m_refreshFailures.clear();
    m_refreshing = true;
    // The answers a former refresh still waits for are no longer wanted: a
    // device that never answers (one that cannot be disarmed) kept two more
    // connections for every click.
    for (const auto &c : qAsConst(m_armAnswers)) {
        // The pairs are cut by their handles, so other connections to the same device signals are
        // left alone.
        disconnect(c.first);
        disconnect(c.second);
    }
    m_armAnswers.clear();
    for (const QPointer<DeviceIteminfo> &d : m_armModel->devices()) {
        if (!d)
            continue;
        // Queued and connected before the query below, for otherwise a prompt answer would find no
        // one waiting.
        m_awaiting.append(d);
        // A plain pointer is enough as key and capture: Qt drops the connections when the device
        // is destroyed, so the lambdas are not called for it afterwards.
        DeviceIteminfo *device = d;
        // One answer counts once, a state or a failure: both connections go
        // with the first.
        const auto answered = [this, device](bool ok) {
            // Taking the pair out of the map and cutting both connections keeps a later signal of
            // the same device from counting again. Qt holds the running lambda until it returns,
            // so device stays usable after the disconnect.
            const auto c = m_armAnswers.take(device);
            disconnect(c.first);
            disconnect(c.second);
            armingReply(device, ok);
        };
        m_armAnswers.insert(device,
                            {connect(device, &DeviceIteminfo::sendGetArmInfo, this, [answered] { answered(true); }),
                             connect(device, &DeviceIteminfo::sendGetArmInfoFailed, this, [answered] { answered(false); })});
        if (m_hooks.supportsDisarming && m_hooks.supportsDisarming(d) && m_hooks.queryArming)
            m_hooks.queryArming(d);
    }
}

void AlarmConfigPage::armingReply(DeviceIteminfo *device, bool ok)
{
    // An answer counts only during a round and only from a device still waited for. removeOne also
    // strikes the device off, so it cannot count twice.
    if (!m_refreshing || !device || !m_awaiting.removeOne(device))
        return;
    if (!ok)
        m_refreshFailures << device;
    // Failures count like states. With three rows, two states and one failure bring the count to 3
    // and finish the round, and the message then names the one device that failed.
    ++m_replyCount;
    if (m_replyCount != m_armModel->rowCount())
        return;
    m_refreshing = false;
    // The live devices are copied out first because fillArming replaces the model's list. Keeping
    // the same devices leaves the list in its order.
    QList<DeviceIteminfo *> same;
    for (const QPointer<DeviceIteminfo> &d : m_armModel->devices())
        if (d)
            same.append(d);
    // The states that came are shown; the devices that gave none are named,
    // in the list's order.
    QStringList failed;
    for (DeviceIteminfo *d : same)
        if (m_refreshFailures.contains(d))
            failed << (m_hooks.arming.deviceName ? m_hooks.arming.deviceName(d) : d->m_name);
    fillArming(same);
    if (failed.isEmpty())
        showToast(languageText(209), true);
    else
        showToast(languageText(226) + QLatin1Char(' ') + failed.join(QStringLiteral(", ")), false);
}

// ---- common -------------------------------------------------------------------------

bool AlarmConfigPage::confirm(const QString &text, const QString &title)
{
    // A confirm hook replaces the page's own question completely, and its answer is returned as it
    // is.
    if (m_hooks.confirm)
        return m_hooks.confirm(this, text, title);
    return askConfirm(text, title, this, Qt::ApplicationModal);
}

// Shows content in a modal frame and returns the dialog's result, whose meaning depends on the
// content. In the default path the content is released here, so a caller must not delete it and
// has to read it before returning to the event loop. With a runDialog hook, the handling of the
// content is left to that hook.
int AlarmConfigPage::runDialog(QWidget *content, const QString &title)
{
    if (m_hooks.runDialog)
        return m_hooks.runDialog(this, content, title);
    // Turns null if the content is destroyed while the dialog runs, and both uses below then do
    // nothing.
    QPointer<QWidget> kept(content);
    int result = -1;
    {
        // The inner block ends the frame's life before the content is scheduled for deletion.
        Dialog_Base dialog(content, title, this);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.activateWindow();
        dialog.raise();
        result = dialog.exec();
        // The frame owns its content and would take it along: the caller
        // still reads what the operator chose, so the content leaves the frame
        // first and goes once control is back in the event loop.
        if (kept) {
            kept->hide();
            kept->setParent(nullptr);
        }
    }
    if (kept)
        kept->deleteLater();
    return result;
}

void AlarmConfigPage::showToast(const QString &text, bool success)
{
    // If there is no message helper, the text is dropped without notice.
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, success, 0, false, 3000, true);
}

// The filter only adds side effects: it hands the event to the base class in the end, so the
// watched widgets still receive it.
bool AlarmConfigPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_kindSearch) {
        if (event->type() == QEvent::Show) {
            // Activates the popup's window so that typed keys can reach the field inside it.
            m_kindView->window()->activateWindow();
        } else if (event->type() == QEvent::Hide) {
            // Clearing sends textChanged, and SearchFilter then shows all kinds again. The next
            // opening of the popup starts with the full list.
            m_kindSearch->clear();
        }
    } else if (m_linkTable && watched == m_linkTable->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            // A left click beside the cells leaves no cell current. Since editors open on a change
            // of the current cell, the cell used last can then be opened by a click again.
            if (me->button() == Qt::LeftButton && !m_linkTable->indexAt(me->pos()).isValid())
                m_linkTable->setCurrentIndex(QModelIndex());
        }
    } else if (m_schTable && watched == m_schTable->viewport() && m_schModel &&
               (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave ||
                event->type() == QEvent::Show)) {
        // Leave and show events carry no mouse position, so the place is taken from the cursor for
        // all three event types.
        const QPoint at = m_schTable->viewport()->mapFromGlobal(QCursor::pos());
        if (m_schTable->indexAt(at).isValid()) {
            // Back over a row, the next departure may refresh again.
            m_hoverReset = false;
        } else {
            // Qt ignores this call when no override cursor is set, so repeating it on every move
            // over the empty area does no harm.
            QApplication::restoreOverrideCursor();
            // Leaving a row refreshes the model once. Further moves over the empty area find the
            // flag set and do nothing until the cursor has been over a row again.
            if (!m_hoverReset) {
                m_hoverReset = true;
                m_schModel->refreshChangedRows();
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- speaker tab -------------------------------------------------------------------

namespace {

// The two switches over the speaker pages: the one of the shown page is lit.
void lightSwitch(QPushButton *button, bool on)
{
    // A click toggles a checkable button by itself, so the checked state is set together with the
    // colours. Clicking the button that is already lit thus leaves it lit.
    button->setChecked(on);
    button->setStyleSheet(on ? QStringLiteral("background-color:#f5f7f8; color:#2f7fd0; border:1px solid #2f7fd0; padding:3px 10px;")
                             : QStringLiteral("background-color:#f5f7f8; border:1px solid #c8cdd2; padding:3px 10px;"));
}

} // namespace

void AlarmConfigPage::buildSpeakerTab(QWidget *tab)
{
    // Has the same layout as the linkage tab, with the tree on the left and the pages on the
    // right. Only the search icon is connected here; the other signals follow in
    // connectSpeakerTab.
    auto *h = new QHBoxLayout(tab);
    auto *treeFrame = new QFrame(tab);
    treeFrame->setObjectName(QStringLiteral("frame_2"));
    treeFrame->setFixedWidth(270);
    auto *treeColumn = new QVBoxLayout(treeFrame);
    QAction *treeAction = nullptr;
    m_speakerTreeSearch = searchField("m_FilterSpeakerTreeEdit", treeFrame, &treeAction);
    connect(treeAction, &QAction::triggered, this, &AlarmConfigPage::SearchFilter);
    m_speakerTree = new ydDevTreeView(treeFrame);
    m_speakerTree->setObjectName(QStringLiteral("m_pSpeakerTreeView"));
    m_speakerTree->setHeaderHidden(true);
    m_speakerTree->setItemDelegate(new SpeakerTreeViewDelegate(1, m_speakerTree));
    // The tree shares the source model of the linkage tab but has its own proxy, so a search in
    // one tree does not filter the other.
    if (m_hooks.tree) {
        m_speakerProxy = new ydTreeModelProxy(true, this);
        m_speakerProxy->setFilterMode(20);
        m_speakerProxy->setDynamicSortFilter(true);
        m_speakerProxy->setSourceModel(m_hooks.tree);
        m_speakerTree->setModel(m_speakerProxy);
        m_speakerTree->setProxy(m_speakerProxy);
    }
    treeColumn->addWidget(m_speakerTreeSearch);
    treeColumn->addWidget(m_speakerTree);
    h->addWidget(treeFrame);

    auto *frame = new QFrame(tab);
    frame->setObjectName(QStringLiteral("frameSpeaker"));
    auto *column = new QVBoxLayout(frame);
    auto *switches = new QHBoxLayout;
    auto switchButton = [frame](int text, const char *name) {
        auto *b = new QPushButton(languageText(text), frame);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(75, 25);
        b->setCheckable(true);
        return b;
    };
    m_btnIpcConfig = switchButton(2813, "m_pBtnIpcConfig");
    m_btnAudioConfig = switchButton(2814, "m_pBtnAudioConfig");
    lightSwitch(m_btnIpcConfig, true);
    lightSwitch(m_btnAudioConfig, false);
    switches->addWidget(m_btnIpcConfig);
    switches->addWidget(m_btnAudioConfig);
    switches->addStretch();
    m_btnSpkRefresh = tableButton(1231, "m_btnRefresh", frame);
    m_btnSaveSpk = tableButton(221, "m_btnSaveSpk", frame);
    switches->addWidget(m_btnSpkRefresh);
    switches->addWidget(m_btnSaveSpk);
    column->addLayout(switches);

    m_speakerPages = new QStackedWidget(frame);
    m_speakerPages->setObjectName(QStringLiteral("stackedWidget"));
    // The two pages need all four hooks. If one is missing the stack stays empty, and the code
    // that uses the pages therefore tests both pointers.
    if (m_hooks.speakerManager && m_hooks.speakerRelation && m_hooks.speakerAlarms && m_hooks.textToSpeech) {
        // A relation model made here is a child of the page; one from the caller is used without
        // taking it over.
        YdIpcRelationModel *relations = m_hooks.ipcRelation ? m_hooks.ipcRelation : new YdIpcRelationModel(this);
        m_speakerList = new ydAlarmSpkTableView(relations, m_hooks.speakerRelation, m_speakerPages);
        m_speakerList->setObjectName(QStringLiteral("m_pSpeakerTableView"));
        m_speakerList->setStyleSheet(
            m_options.themeGraphite ? QStringLiteral("QTableView::item:hover { background-color: rgba(65,67,69,255); color:black} ")
            : m_options.lightTableText ? QStringLiteral("QTableView::item:hover { background-color: rgba(107,107,107);} ")
                                       : QString::fromLatin1(kSkinRowHover));
        SpeakerBuildFlags build;
        build.koral = m_options.customerKoral;
        m_speakerAudio = new ydAlarmSpkAudioConfig(m_hooks.speakerManager, m_hooks.speakerAlarms, m_hooks.textToSpeech,
                                                   build, m_speakerPages);
        m_speakerAudio->setObjectName(QStringLiteral("m_pSpeakerAudioConfig"));
        // The order fixes the page numbers, 0 for the list and 1 for the audio settings, on which
        // switchPage and the refresh and save buttons depend.
        m_speakerPages->addWidget(m_speakerList);
        m_speakerPages->addWidget(m_speakerAudio);
    }
    m_speakerPages->setCurrentIndex(0);
    column->addWidget(m_speakerPages, 1);
    h->addWidget(frame, 1);
    // Both buttons stay off until showSpeaker is given a device.
    m_btnSpkRefresh->setEnabled(false);
    m_btnSaveSpk->setEnabled(false);
}

void AlarmConfigPage::connectSpeakerTab()
{
    connect(m_speakerTreeSearch, &QLineEdit::textChanged, this, &AlarmConfigPage::SearchFilter);
    connect(m_btnIpcConfig, &QPushButton::clicked, this, &AlarmConfigPage::switchPage);
    connect(m_btnAudioConfig, &QPushButton::clicked, this, &AlarmConfigPage::switchPage);
    // A null device from the tree is ignored, so the speaker shown before stays in place.
    connect(m_speakerTree, &ydDevTreeView::showSpeakerDev, this, [this](DeviceIteminfo *speaker) {
        if (speaker)
            showSpeaker(speaker);
    });
    // The same button serves both pages, and the page in front decides what is reloaded. With an
    // empty stack the index is -1 and nothing happens.
    connect(m_btnSpkRefresh, &QPushButton::clicked, this, [this] {
        if (m_speakerPages->currentIndex() == 0 && m_speakerList)
            m_speakerList->refreshRelations();
        else if (m_speakerPages->currentIndex() == 1 && m_speakerAudio)
            m_speakerAudio->refreshConfig();
    });
    // Saves just the page in front; changes on the other one wait until it is shown and saved
    // itself.
    connect(m_btnSaveSpk, &QPushButton::clicked, this, [this] {
        if (m_speakerPages->currentIndex() == 0 && m_speakerList)
            m_speakerList->saveRelations();
        else if (m_speakerPages->currentIndex() == 1 && m_speakerAudio)
            m_speakerAudio->saveConfig();
    });
    if (m_hooks.equipment) {
        // A removed device is dropped in any case, while a change of connection drops it only if
        // it is no longer online.
        connect(m_hooks.equipment, &YdEquipmentModel::delDevForZEZOpReq, this,
                [this](qulonglong id) { dropSpeakerIf(id, true); });
        connect(m_hooks.equipment, &YdEquipmentModel::devConnectStatusChange, this,
                [this](qulonglong id) { dropSpeakerIf(id, false); });
    }
}

DeviceIteminfo *AlarmConfigPage::shownSpeaker() const { return m_shownSpeaker.data(); }

void AlarmConfigPage::switchPage()
{
    // Any sender but the audio button leads to the list page.
    const bool list = sender() != m_btnAudioConfig;
    m_speakerPages->setCurrentIndex(list ? 0 : 1);
    lightSwitch(m_btnIpcConfig, list);
    lightSwitch(m_btnAudioConfig, !list);
}

// Hands the device to both pages, not just the visible one, so switching between them needs no
// reload here. Null is a valid argument: it empties the pages and turns the buttons off.
void AlarmConfigPage::showSpeaker(DeviceIteminfo *speaker)
{
    m_shownSpeaker = speaker;
    if (m_speakerList)
        m_speakerList->setCurrentSpeaker(speaker);
    if (m_speakerAudio)
        m_speakerAudio->setCurrentSpeaker(speaker);
    const bool on = speaker != nullptr;
    m_btnSpkRefresh->setEnabled(on);
    m_btnSaveSpk->setEnabled(on);
}

void AlarmConfigPage::dropSpeakerIf(quint64 id, bool removed)
{
    DeviceIteminfo *shown = m_shownSpeaker.data();
    // Events about other devices leave the shown speaker alone.
    if (!shown || quint64(shown->m_id) != id)
        return;
    // The hook is called without a test because withDeviceDefaults has filled it. A device that is
    // still online after a connection change stays shown.
    if (!removed && m_hooks.isOnline(shown))
        return;
    showSpeaker(nullptr);
}
