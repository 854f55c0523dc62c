/*
 * Shows a recorder's live crowd counts beside its video tiles, by channel or by group, with a
 * counter panel, an hourly table, a group map and a full-screen mode. applyRealtimeReply() feeds
 * the tiles, the group selector and, through showGroup() and setnumber(), the panel;
 * applyHourlyStatistics() feeds the table. The page index of stackedWidget_2 decides between
 * channel and group mode, and methods read it through onGroupPage(), so it must be switched before
 * they are called. Request stamps keep a late reply from bringing back older counts.
 * setCurDevice() empties the former recorder's state before it takes the next one.
 */
#include "ydscenegroupchannel.h"

#include "crowdsetuphooks.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_settings.h"
#include "outside_text.h"
#include "skin_paths.h"
#include "statisticsexchange.h"
#include "ydaiscenescreen.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydsceneadvertising.h"
#include "ydscenechannelmodel.h"
#include "ydscenegroupemap.h"
#include "ydscenepreview.h"
#include "ydscenesingleemap.h"
#include "ydtreemodel.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The AI-mark button waits disabled until a tile that can switch streams is
// chosen; its grey "off" picture is already the quiet one, and Qt's own
// disabled rendering of it would fade it into the bar.
QIcon aiMarkIcon(const QString &name)
{
    QIcon icon(imagePath(name));
    // The list of sizes is taken once, before the loop adds pictures to the same icon, so the
    // additions do not lengthen the loop.
    for (const QSize &size : icon.availableSizes())
        icon.addPixmap(icon.pixmap(size), QIcon::Disabled);
    // An icon drawn from a scalable picture can report no sizes; it is then rendered once at 48 by
    // 48, the smallest size of the bar's buttons.
    if (icon.availableSizes().isEmpty())
        icon.addPixmap(icon.pixmap(48, 48), QIcon::Disabled);
    return icon;
}
// The counters' colours on the dark panel, each readable on it (4.5:1 at
// least): room left, full, and the captions beside the counts.
const QString kRoomText = QStringLiteral("#2eb872");
const QString kFullText = QStringLiteral("#ff5c5c");
const QString kDimText = QStringLiteral("#9aa8b4");
} // namespace

namespace {

// Ids handed to languageText(), used for captions, tool tips and the questions asked before
// clearing.
enum Text {
    TextRequestFailed = 226,
    TextGroup = 940,
    TextMode = 1221,
    TextLive = 1512,
    TextMap = 1513,
    TextAvailable = 1514,
    TextInside = 1511,
    TextEnter = 1510,
    TextExit = 938,
    TextWelcome = 1515,
    TextFull = 1516,
    TextPrevious = 958,
    TextNext = 959,
    TextLayout = 960,
    TextAiMark = 2746,
    TextShowInfo = 2736,
    TextClearOneChannel = 2732,
    TextClearAllChannels = 2733,
    TextClearOneGroup = 2734,
    TextClearAllGroups = 2735,
    TextFullScreen = 1489,
    TextChannelColumn = 751,
    TextTypeColumn = 481,
    TextChannelWord = 1051,
};

constexpr int kRealtimeTimeout = 20;
// The table has two leading columns, name and kind, before these; loops over all columns run to 2
// + kHourColumns.
constexpr int kHourColumns = 24;
constexpr int kColumnWidth = 60;
constexpr int kLayoutLimit = 9;
// Takes the place of kLayoutLimit when showLayoutMenu() builds the larger pop-up.
constexpr int kLayoutLimitAll = 128;
// An index for layoutAt(): the layout both screens start with and return to when the recorder
// changes.
constexpr int kFirstLayout = 1;

const char kClearPath[] = "/API/AI/Scenario/CC/RealTime/Set";

// Every bar button is at least 48 by 48; a fixed one is also kept from growing, so its maximum
// equals its minimum.
YdClientSvgPushBtn *barButton(QWidget *parent, const char *name, bool fixed)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(48, 48);
    if (fixed)
        b->setMaximumSize(48, 48);
    return b;
}

QLabel *label(QWidget *parent, const char *name, Qt::Alignment align = Qt::AlignCenter)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(align);
    return l;
}

// Changes a copy of the label's own font, so family and weight stay. A font-size in a style sheet
// set on the label later takes precedence over this.
void setFontSize(QLabel *l, int points)
{
    QFont f = l->font();
    f.setPointSize(points);
    l->setFont(f);
}

// The content may be null for a page that is filled later. The layout is always a QGridLayout,
// which buildForm() relies on when it casts the page's layout back.
QWidget *zeroMarginPage(QStackedWidget *stack, const char *name, QWidget *content, const char *gridName)
{
    auto *page = new QWidget(stack);
    page->setObjectName(QLatin1String(name));
    auto *grid = new QGridLayout(page);
    grid->setObjectName(QLatin1String(gridName));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    if (content)
        grid->addWidget(content, 0, 0);
    stack->addWidget(page);
    return page;
}

// "12" -> 12; anything that is not a decimal number -> 0.
int decimalOf(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    return ok ? n : 0;
}

} // namespace

bool crowdReplyUsable(const QJsonObject &reply)
{
    // Three things make a reply unusable: it is empty, it has no data, or its result is "failed".
    // A reply without any result entry passes.
    if (reply.isEmpty())
        return false;
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isNull() || data.isUndefined())
        return false;
    return reply.value(QStringLiteral("result")).toString() != QLatin1String("failed");
}

displayNumbar crowdRecordOf(const QJsonObject &obj, const char *idKey)
{
    // Serves channels and groups alike: for a channel the idKey is "ChnId", and the GroupId field
    // of the record then holds the channel number. Counts that are missing read as 0.
    displayNumbar n;
    n.AvailableCnt = obj.value(QStringLiteral("AvailableCnt")).toInt(0);
    n.EnterCnt = obj.value(QStringLiteral("EnterCnt")).toInt(0);
    n.ExitCnt = obj.value(QStringLiteral("ExitCnt")).toInt(0);
    n.StayCnt = obj.value(QStringLiteral("StayCnt")).toInt(0);
    n.ObjType = obj.value(QStringLiteral("ObjType")).toInt(0);
    // Going through a variant accepts the id as a number or as a text of digits.
    n.GroupId = obj.value(QLatin1String(idKey)).toVariant().toLongLong();
    return n;
}

ydSceneGroupChannel::ydSceneGroupChannel(QWidget *parent)
    : QWidget(parent)
    , m_form(new Form)
{
    // The form has to be built first, since everything below reaches the widgets through its
    // pointers.
    buildForm();
    Form &f = *m_form;
    const Model_Settings *settings = Model_Settings::instance();
    if (settings && settings->greyScheme)
        f.m_pWidDisplay->setStyleSheet(QStringLiteral("background-color:#777777"));
    else if (settings && settings->darkScheme)
        f.m_pWidDisplay->setStyleSheet(QStringLiteral("background-color:#535353"));
    else
        f.m_pWidDisplay->setStyleSheet(QStringLiteral("background-color:#182028"));

    const struct {
        YdClientSvgPushBtn *button;
        const char *icon;
        int tip;
    } buttons[] = {
        {f.m_pBtnPrve, "AIScene/action_back", TextPrevious},
        {f.m_pBtnNext, "AIScene/action_forward", TextNext},
        {f.m_pBtnLayout, "AIScene/Clip", TextLayout},
        {f.m_pBtnShowInfo, "faceID/attendance_showInfo", TextShowInfo},
        {f.m_pBtnClearOne, "faceID/attendance_clearOne", TextClearOneChannel},
        {f.m_pBtnClearAll, "faceID/attendance_clearAll", TextClearAllChannels},
        {f.m_pBtnAiMark, "faceID/attendance_aiMarkClose", TextAiMark},
        {f.m_pBtnadvertising, "AIScene/Full", TextFullScreen},
    };
    // The AI mark alone gets the icon with its own disabled picture, because it is the button that
    // spends time disabled.
    for (const auto &b : buttons) {
        b.button->setIcon(b.button == f.m_pBtnAiMark ? aiMarkIcon(QLatin1String(b.icon))
                                                     : QIcon(imagePath(QLatin1String(b.icon))));
        b.button->setToolTip(languageText(b.tip));
    }
    f.m_pBtnPrve->setIconSize(QSize(48, 48));
    f.m_pBtnNext->setIconSize(QSize(48, 48));
    f.m_pBtnadvertising->setIconSize(QSize(48, 48));
    // selVideoChangeSlot() enables it once a tile that supports a sub stream is selected.
    f.m_pBtnAiMark->setEnabled(false);
    f.m_pBtnLive->setObjectName(QStringLiteral("streamBtn"));
    f.m_pBtnMap->setObjectName(QStringLiteral("streamBtn"));
    // The two buttons are not in a button group; onLiveClicked() and onMapClicked() set both
    // checked states by hand to keep exactly one pressed.
    f.m_pBtnLive->setCheckable(true);
    f.m_pBtnMap->setCheckable(true);
    f.m_pBtnLive->setChecked(true);
    f.m_pBtnMap->setChecked(false);

    f.m_pLabGroup->setText(languageText(TextGroup));
    f.m_pLabMode->setText(languageText(TextMode));
    f.m_pBtnLive->setText(languageText(TextLive));
    f.m_pBtnMap->setText(languageText(TextMap));
    f.m_pLabAvailable->setText(languageText(TextAvailable));
    f.m_pLabStay->setText(languageText(TextInside));
    f.m_pLabEnter->setText(languageText(TextEnter));
    f.m_pLabExit->setText(languageText(TextExit));
    f.m_pLabPlease->setText(languageText(TextWelcome));
    for (QLabel *l : {f.m_pIntAvailable, f.m_pIntStay, f.m_pIntEnter, f.m_pIntExit})
        l->setText(QStringLiteral("0"));

    f.label->setScaledContents(true);
    // A starting picture only: setnumber() chooses it anew from the counts and the object type.
    setIcon(QStringLiteral("faceID/human_green"));
    f.label->setFixedSize(88, 88);
    f.m_pLabPlease->setStyleSheet(QStringLiteral("font-size: 30px;"));
    f.m_pIntAvailable->setStyleSheet(QStringLiteral("font-size: 25px;color:%1;").arg(kRoomText));
    for (QLabel *l : {f.m_pIntStay, f.m_pIntEnter, f.m_pIntExit, f.m_pLabCh})
        l->setStyleSheet(QStringLiteral("font-size: 25px;"));
    f.m_pLabAvailable->setStyleSheet(QStringLiteral("color:%1;").arg(kRoomText));
    for (QLabel *l : {f.m_pLabStay, f.m_pLabEnter, f.m_pLabExit})
        l->setStyleSheet(QStringLiteral("color:%1;").arg(kDimText));

    QTableView *table = f.m_DatatableView;
    table->verticalHeader()->hide();
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->resizeColumnsToContents();
    setColumnWidths();

    // The pop-up has no parent, so no widget deletes it; the destructor and showLayoutMenu() do.
    m_layoutMenu = new YdVideoScreenLayoutMenu(nullptr);
    m_layoutMenu->setMaxWindowNum(kLayoutLimit);
    YdVideoScreenLayout *first = YdVideoScreenLayoutManager::instance()->layoutAt(kFirstLayout);
    f.m_ChannelScreen->setScreenLayout(first);
    f.m_GroupScreen->setScreenLayout(first);
    f.m_GroupScreen->setCompactCounters(true);

    f.stackedWidget_2->setCurrentIndex(0);
    f.stackedWidget->setCurrentIndex(0);
    f.stackedWidget_3->setCurrentIndex(0);
    m_Emap = new ydSceneSingleEmap(this);
    f.m_GroupEMap->setGroupMap(m_Emap, false);
    // The panel becomes a window of its own in full screen, and the filter is how this page still
    // sees its right clicks and keys there.
    f.m_pWidDisplay->installEventFilter(this);

    rebuildHourlyTable();

    // These names replace the ones given in buildForm(), so findChild() with the former names no
    // longer finds these widgets.
    for (QWidget *w : {static_cast<QWidget *>(f.m_pEditPage), static_cast<QWidget *>(f.m_DatatableView),
                       static_cast<QWidget *>(f.m_DatatableView->horizontalHeader()),
                       static_cast<QWidget *>(f.m_pComGroup), static_cast<QWidget *>(f.m_pComGroup->view())})
        w->setObjectName(QStringLiteral("aiscene"));

    connect(f.m_pBtnLayout, &QPushButton::clicked, this, &ydSceneGroupChannel::showLayoutMenu);
    connect(m_layoutMenu, &YdVideoScreenLayoutMenu::currentIndexChanged, this, &ydSceneGroupChannel::switchScreenLayout);
    connect(f.m_pComGroup, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ydSceneGroupChannel::changeCurGroup);
    connect(f.m_pBtnMap, &QPushButton::clicked, this, &ydSceneGroupChannel::onMapClicked);
    connect(f.m_pBtnLive, &QPushButton::clicked, this, &ydSceneGroupChannel::onLiveClicked);
    connect(f.m_GroupEMap, &ydSceneGroupEmap::SendSetEmapSig, this, &ydSceneGroupChannel::SetCCGroupEmap);
    connect(f.m_pWidAdvertising, &ydSceneAdvertising::exitFullScreen, this, &ydSceneGroupChannel::onClickedAdvertising);
    connect(f.m_pBtnadvertising, &QPushButton::clicked, this, &ydSceneGroupChannel::onClickedAdvertising);
    connect(f.m_pBtnShowInfo, &QPushButton::clicked, this, &ydSceneGroupChannel::onShowInfoClicked);
    connect(f.m_pBtnClearOne, &QPushButton::clicked, this, &ydSceneGroupChannel::onClearOneClicked);
    connect(f.m_pBtnClearAll, &QPushButton::clicked, this, &ydSceneGroupChannel::onClearAllClicked);
    connect(f.m_pBtnAiMark, &QPushButton::clicked, this, &ydSceneGroupChannel::onAiMarkClicked);
    for (ydAISceneScreen *screen : {f.m_ChannelScreen, f.m_GroupScreen}) {
        connect(screen, &ydAISceneScreen::toSetupWidgetSig, this, &ydSceneGroupChannel::toSetupWidget);
        connect(screen, &ydAISceneScreen::curSelVideoChange, this, &ydSceneGroupChannel::selVideoChangeSlot);
        // Both screens report their pages, but the two page widgets are shared. The test runs when
        // the signal comes, so only the screen in view at that moment may write to them.
        connect(screen, &ydAISceneScreen::updatePageInfoRequest, this, [this, screen](int page, int pages) {
            if (screen == currentScreen())
                onPageInfo(page, pages);
        });
    }
    setPagingTarget(0);
}

ydSceneGroupChannel::~ydSceneGroupChannel()
{
    if (m_fullScreen) {
        // The detached widget has no parent while full screen: it is closed
        // and deleted here, not left behind as a window of its own.
        m_fullScreen = false;
        // The choice must match the one in onClickedAdvertising(), which detached either the
        // advertising widget or the panel.
        QWidget *detached = m_advertising ? static_cast<QWidget *>(m_form->m_pWidAdvertising) : m_form->m_pWidDisplay;
        detached->close();
        if (!detached->parent())
            delete detached;
    }
    // The pop-up and the form were both created without an owner and are released by hand.
    delete m_layoutMenu;
    delete m_form;
}

// Builds the page in two columns: on the left the tiles or the map above the button bar, on the
// right the counter panel above the hourly table. The order in which pages are added to the stacks
// fixes the indexes that other methods test.
void ydSceneGroupChannel::buildForm()
{
    Form &f = *m_form;
    setObjectName(QStringLiteral("ydSceneGroupChannel"));
    resize(809, 605);
    f.gridLayout_8 = new QGridLayout(this);
    f.gridLayout_8->setObjectName(QStringLiteral("gridLayout_8"));
    f.gridLayout_6 = new QGridLayout;
    f.gridLayout_6->setObjectName(QStringLiteral("gridLayout_6"));
    f.gridLayout_8->addLayout(f.gridLayout_6, 0, 0);

    f.verticalLayout_2 = new QVBoxLayout;
    f.verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    f.stackedWidget_2 = new QStackedWidget(this);
    f.stackedWidget_2->setObjectName(QStringLiteral("stackedWidget_2"));
    f.m_ChannelScreen = new ydAISceneScreen;
    f.m_ChannelScreen->setObjectName(QStringLiteral("m_ChannelScreen"));
    // Added first, so the channel page is index 0 of stackedWidget_2.
    f.page_5 = zeroMarginPage(f.stackedWidget_2, "page_5", f.m_ChannelScreen, "gridLayout_2");

    // Index 1, the group page, which onGroupPage() tests for. Its content is put in at the end of
    // this block, once the selector row and the inner stack exist.
    f.page_6 = zeroMarginPage(f.stackedWidget_2, "page_6", nullptr, "gridLayout_4");
    auto *v5 = new QVBoxLayout;
    v5->setObjectName(QStringLiteral("verticalLayout_5"));
    v5->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_6"));
    row->setSpacing(7);
    f.m_pLabGroup = label(f.page_6, "m_pLabGroup", Qt::AlignLeft | Qt::AlignVCenter);
    f.m_pComGroup = new YdXPComboBox(f.page_6);
    f.m_pComGroup->setObjectName(QStringLiteral("m_pComGroup"));
    f.m_pComGroup->setMinimumSize(150, 35);
    f.m_pLabMode = label(f.page_6, "m_pLabMode", Qt::AlignLeft | Qt::AlignVCenter);
    f.m_pBtnLive = new YdClientSvgPushBtn(f.page_6);
    f.m_pBtnLive->setMinimumSize(120, 23);
    f.m_pBtnMap = new YdClientSvgPushBtn(f.page_6);
    f.m_pBtnMap->setMinimumSize(120, 23);
    row->addWidget(f.m_pLabGroup);
    row->addWidget(f.m_pComGroup);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(f.m_pLabMode);
    row->addWidget(f.m_pBtnLive);
    row->addWidget(f.m_pBtnMap);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    v5->addLayout(row);
    // The inner stack of the group page: index 0 holds the live tiles, index 1 the map.
    f.stackedWidget = new QStackedWidget(f.page_6);
    f.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    f.stackedWidget->setMinimumHeight(100);
    f.m_GroupScreen = new ydAISceneScreen;
    f.m_GroupScreen->setObjectName(QStringLiteral("m_GroupScreen"));
    f.stackedWidget->addWidget(f.m_GroupScreen);
    f.m_GroupEMap = new ydSceneGroupEmap;
    f.m_GroupEMap->setObjectName(QStringLiteral("m_GroupEMap"));
    f.stackedWidget->addWidget(f.m_GroupEMap);
    v5->addWidget(f.stackedWidget);
    // The cast holds because zeroMarginPage() gave the page a QGridLayout.
    static_cast<QGridLayout *>(f.page_6->layout())->addLayout(v5, 0, 0);

    f.verticalLayout_2->addWidget(f.stackedWidget_2);
    f.horizontalLayout_3 = new QHBoxLayout;
    f.horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    f.m_pBtnLayout = barButton(this, "m_pBtnLayout", false);
    auto *paging = new QHBoxLayout;
    paging->setObjectName(QStringLiteral("horizontalLayout_4"));
    f.m_pBtnPrve = barButton(this, "m_pBtnPrve", true);
    f.m_pEditPage = new ydBaseLineEdit(this);
    f.m_pEditPage->setObjectName(QStringLiteral("m_pEditPage"));
    // Three digits, so page 999 is the highest that can be typed.
    f.m_pEditPage->setMaxLength(3);
    f.m_pEditPage->setMinimumHeight(35);
    f.m_pEditPage->setMaximumWidth(60);
    f.m_pEditPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    f.m_pLabPage = label(this, "m_pLabPage", Qt::AlignLeft | Qt::AlignVCenter);
    // One page until the screen reports its pages.
    f.m_pLabPage->setText(QStringLiteral("/1"));
    f.m_pBtnNext = barButton(this, "m_pBtnNext", true);
    paging->addWidget(f.m_pBtnPrve);
    paging->addWidget(f.m_pEditPage);
    paging->addWidget(f.m_pLabPage);
    paging->addWidget(f.m_pBtnNext);
    f.m_pBtnShowInfo = barButton(this, "m_pBtnShowInfo", true);
    f.m_pBtnAiMark = barButton(this, "m_pBtnAiMark", true);
    f.m_pBtnClearOne = barButton(this, "m_pBtnClearOne", false);
    f.m_pBtnClearAll = barButton(this, "m_pBtnClearAll", false);
    f.horizontalLayout_3->addWidget(f.m_pBtnLayout);
    f.horizontalLayout_3->addLayout(paging);
    f.horizontalLayout_3->addWidget(f.m_pBtnShowInfo);
    f.horizontalLayout_3->addWidget(f.m_pBtnAiMark);
    f.horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.horizontalLayout_3->addWidget(f.m_pBtnClearOne);
    f.horizontalLayout_3->addWidget(f.m_pBtnClearAll);
    f.verticalLayout_2->addLayout(f.horizontalLayout_3);
    f.gridLayout_6->addLayout(f.verticalLayout_2, 0, 0);

    f.verticalLayout_4 = new QVBoxLayout;
    f.verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    f.widget_2 = new QWidget(this);
    f.widget_2->setObjectName(QStringLiteral("widget_2"));
    auto *g7 = new QGridLayout(f.widget_2);
    g7->setObjectName(QStringLiteral("gridLayout_7"));
    g7->setSpacing(0);
    g7->setContentsMargins(0, 0, 0, 0);
    auto *v7 = new QVBoxLayout;
    v7->setObjectName(QStringLiteral("verticalLayout_7"));
    v7->setSpacing(9);
    f.stackedWidget_3 = new QStackedWidget(f.widget_2);
    f.stackedWidget_3->setObjectName(QStringLiteral("stackedWidget_3"));
    f.m_DatatableView = new QTableView(f.widget_2);
    f.m_DatatableView->setObjectName(QStringLiteral("m_DatatableView"));
    // 1560 is the full width of the 26 columns at 60 each that setColumnWidths() sets.
    f.m_DatatableView->setMaximumWidth(1560);
    // Panel and table share the height 5 to 6.
    v7->addWidget(f.stackedWidget_3, 5);
    v7->addWidget(f.m_DatatableView, 6);
    g7->addLayout(v7, 0, 0);
    f.verticalLayout_4->addWidget(f.widget_2);
    f.gridLayout_6->addLayout(f.verticalLayout_4, 0, 1);
    // The tiles get two thirds of the spare width, the panel and the table one third.
    f.gridLayout_6->setColumnStretch(0, 2);
    f.gridLayout_6->setColumnStretch(1, 1);

    // The counter panel.
    f.m_pWidDisplay = new QWidget(f.stackedWidget_3);
    f.m_pWidDisplay->setObjectName(QStringLiteral("m_pWidDisplay"));
    auto *g5 = new QGridLayout(f.m_pWidDisplay);
    g5->setObjectName(QStringLiteral("gridLayout_5"));
    g5->setSpacing(0);
    g5->setContentsMargins(0, 0, 0, 0);
    auto *g3 = new QGridLayout;
    g3->setObjectName(QStringLiteral("gridLayout_3"));
    g3->setVerticalSpacing(0);
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_7"));
    f.m_pLabCh = label(f.m_pWidDisplay, "m_pLabCh", Qt::AlignLeft | Qt::AlignVCenter);
    f.m_pBtnadvertising = new YdClientSvgPushBtn(f.m_pWidDisplay);
    f.m_pBtnadvertising->setObjectName(QStringLiteral("m_pBtnadvertising"));
    top->addWidget(f.m_pLabCh);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addWidget(f.m_pBtnadvertising);
    // The title row spans all three columns, above the spacers and the counters.
    g3->addLayout(top, 0, 0, 1, 3);
    // Expanding spacers on all four sides keep the counters, placed in cell (2, 1) below, in the
    // middle of the panel.
    g3->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 1);
    g3->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 1);
    g3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 0);
    g3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 2);
    auto *v3 = new QVBoxLayout;
    v3->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *h = new QHBoxLayout;
    h->setObjectName(QStringLiteral("horizontalLayout"));
    f.label = label(f.m_pWidDisplay, "label");
    f.label->setMinimumSize(88, 88);
    auto *v = new QVBoxLayout;
    v->setObjectName(QStringLiteral("verticalLayout"));
    v->setSpacing(9);
    f.m_pLabPlease = label(f.m_pWidDisplay, "m_pLabPlease");
    // This size and the 18 points below are replaced by the font sizes the constructor puts into
    // the labels' style sheets.
    setFontSize(f.m_pLabPlease, 20);
    f.m_pIntAvailable = label(f.m_pWidDisplay, "m_pIntAvailable");
    setFontSize(f.m_pIntAvailable, 18);
    f.m_pLabAvailable = label(f.m_pWidDisplay, "m_pLabAvailable");
    v->addWidget(f.m_pLabPlease);
    v->addWidget(f.m_pIntAvailable);
    v->addWidget(f.m_pLabAvailable);
    h->addWidget(f.label, 0, Qt::AlignCenter);
    h->addLayout(v);
    v3->addLayout(h);
    auto *g = new QGridLayout;
    g->setObjectName(QStringLiteral("gridLayout"));
    g->setSpacing(9);
    f.m_pIntStay = label(f.m_pWidDisplay, "m_pIntStay");
    f.m_pIntEnter = label(f.m_pWidDisplay, "m_pIntEnter");
    f.m_pIntExit = label(f.m_pWidDisplay, "m_pIntExit");
    for (QLabel *l : {f.m_pIntStay, f.m_pIntEnter, f.m_pIntExit})
        setFontSize(l, 18);
    f.m_pLabStay = label(f.m_pWidDisplay, "m_pLabStay");
    f.m_pLabEnter = label(f.m_pWidDisplay, "m_pLabEnter");
    f.m_pLabExit = label(f.m_pWidDisplay, "m_pLabExit");
    g->addWidget(f.m_pIntStay, 0, 0);
    g->addWidget(f.m_pIntEnter, 0, 1);
    g->addWidget(f.m_pIntExit, 0, 2);
    g->addWidget(f.m_pLabStay, 1, 0);
    g->addWidget(f.m_pLabEnter, 1, 1);
    g->addWidget(f.m_pLabExit, 1, 2);
    v3->addLayout(g);
    g3->addLayout(v3, 2, 1);
    g5->addLayout(g3, 0, 0);
    f.stackedWidget_3->addWidget(f.m_pWidDisplay);
    // Shares the stack with the panel, which was added before it. Full screen detaches one of the
    // two and later puts it back into this same stack.
    f.m_pWidAdvertising = new ydSceneAdvertising(f.stackedWidget_3);
    f.m_pWidAdvertising->setObjectName(QStringLiteral("m_pWidAdvertising"));
    f.stackedWidget_3->addWidget(f.m_pWidAdvertising);
}

// ---- state of the page ----

bool ydSceneGroupChannel::onGroupPage() const { return m_form->stackedWidget_2->currentIndex() == 1; }

// The same numbers that setDisplayMode() takes.
int ydSceneGroupChannel::displayMode() const { return onGroupPage() ? 1 : 0; }

ydAISceneScreen *ydSceneGroupChannel::currentScreen() const
{
    return onGroupPage() ? m_form->m_GroupScreen : m_form->m_ChannelScreen;
}

qint64 ydSceneGroupChannel::currentGroupId() const
{
    // An empty selector gives 0, which is also the id of the first group. Callers that have to
    // tell the two apart check the selector's count as well.
    const QVariant id = m_form->m_pComGroup->currentData();
    return id.isValid() ? id.toLongLong() : 0;
}

QList<ydChannelData *> ydSceneGroupChannel::channelRecordsOf(int channelNo) const
{
    QList<ydChannelData *> out;
    if (!m_device)
        return out;
    // The tree fills the list passed to it. Without a device or a tree the result is empty, which
    // callers take as "no such channel".
    if (ydTreeModel *tree = ydTreeModel::instance())
        tree->channelsOfDevice(quint64(m_device->m_id), out, channelNo, 2);
    // Items the tree marks as a removed kind do not stream.
    out.erase(std::remove_if(out.begin(), out.end(), [](ydChannelData *c) { return !c || c->itemType() == 2; }),
              out.end());
    return out;
}

QString ydSceneGroupChannel::defaultChannelText(qint64 id) const
{
    if (!m_device)
        return QString();
    // The device's default name in the shown language, not the name the user gave the channel;
    // setnumber() puts the two together.
    QString name = m_device->channelName(uint(id));
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.replace(QStringLiteral("CH"), languageText(TextChannelWord));
    return name;
}

QString ydSceneGroupChannel::shortenedName(const QString &name)
{
    // A name of up to 20 characters stays whole. A longer one keeps 8 at each end around three
    // dots, 19 in all, so names that differ only in the middle look the same.
    if (name.size() <= 20)
        return name;
    return name.left(8) + QStringLiteral("...") + name.right(8);
}

// Widths belong to columns that exist, so this is called again after the table gets a new model
// and when the page is resized.
void ydSceneGroupChannel::setColumnWidths()
{
    for (int c = 0; c < 2 + kHourColumns; ++c)
        m_form->m_DatatableView->setColumnWidth(c, kColumnWidth);
}

void ydSceneGroupChannel::setIcon(const QString &name)
{
    // A pixmap does not tell which picture it came from, so the name is kept in the member and as
    // a property of the label.
    m_iconName = name;
    m_form->label->setPixmap(QPixmap(imagePath(name)));
    m_form->label->setProperty("iconName", name);
}

// ---- operations of the scene window ----

void ydSceneGroupChannel::setCurDevice(DeviceIteminfo *device)
{
    // Everything shown for the former recorder is emptied while m_device still points to it, and
    // only then is the new device taken over. On the first call there is nothing to empty.
    Form &f = *m_form;
    if (m_device) {
        f.m_ChannelScreen->clearScreens();
        f.m_GroupScreen->clearScreens();
        m_hourlyChannels.clear();
        m_hourlyGroups.clear();
        {
            // Clearing would otherwise signal an index change and run changeCurGroup() while
            // m_groups still holds the former recorder's groups.
            const QSignalBlocker block(f.m_pComGroup);
            f.m_pComGroup->clear();
        }
        m_groups.clear();
        m_groupNames.clear();
        m_lastChannels.clear();
        m_groupChannelCounts.clear();
        // With the hourly maps just emptied, this leaves a table of headers only.
        rebuildHourlyTable();
        // The all-zero record sets the panel's counts to 0 and clears its name. It also ends
        // m_showFirst.
        setnumber(displayNumbar());
        // The selector was emptied without its signal: a map on show is the
        // former recorder's and must not stay there, editable, beside the
        // next one's groups.
        if (f.stackedWidget->currentIndex() == 1)
            getCCGroupEmap();
    }
    m_device = device;
    // Counts of the former recorder that are still on their way are dropped.
    m_shownStamp = m_lastStamp;
    // A stamp left here would be taken for the answer to the next recorder's first clearing and
    // shift all later ones by one.
    m_clearStamps.clear();
    YdVideoScreenLayout *first = YdVideoScreenLayoutManager::instance()->layoutAt(kFirstLayout);
    f.m_ChannelScreen->setScreenLayout(first);
    f.m_GroupScreen->setScreenLayout(first);
    // On the channel page this arms m_showFirst again, which the setnumber() call above had
    // switched off.
    if (f.stackedWidget_2->currentIndex() == 0)
        setDisplayMode(0);
}

// These controls act on tiles, so they are hidden while the map is shown and come back with the
// live view.
void ydSceneGroupChannel::setBarControlsVisible(bool visible)
{
    Form &f = *m_form;
    for (QWidget *w : {static_cast<QWidget *>(f.m_pBtnPrve), static_cast<QWidget *>(f.m_pBtnNext),
                       static_cast<QWidget *>(f.m_pBtnLayout), static_cast<QWidget *>(f.m_pEditPage),
                       static_cast<QWidget *>(f.m_pLabPage), static_cast<QWidget *>(f.m_pBtnClearAll),
                       static_cast<QWidget *>(f.m_pBtnClearOne), static_cast<QWidget *>(f.m_pBtnShowInfo),
                       static_cast<QWidget *>(f.m_pBtnAiMark)})
        w->setVisible(visible);
}

// The paging buttons serve one screen at a time. Target 1 connects them to the group tiles, any
// other target to the channel tiles.
void ydSceneGroupChannel::setPagingTarget(int target)
{
    Form &f = *m_form;
    // The target already set needs no rewiring, and the connections stay as they are.
    if (target == m_pagingTarget)
        return;
    m_pagingTarget = target;
    if (target == 1) {
        // On the group page the panel shows the group's counts, so the channel tiles must stop
        // sending theirs to it.
        disconnect(f.m_ChannelScreen, &ydAISceneScreen::sendnumberSig, this, &ydSceneGroupChannel::setnumber);
        disconnect(f.m_pBtnPrve, &QPushButton::clicked, f.m_ChannelScreen, &ydAISceneScreen::lastScreenPage);
        disconnect(f.m_pBtnNext, &QPushButton::clicked, f.m_ChannelScreen, &ydAISceneScreen::nextScreenPage);
        // The unique connection keeps a second link from forming, which would turn two pages for
        // one click.
        connect(f.m_pBtnPrve, &QPushButton::clicked, f.m_GroupScreen, &ydAISceneScreen::lastScreenPage,
                Qt::UniqueConnection);
        connect(f.m_pBtnNext, &QPushButton::clicked, f.m_GroupScreen, &ydAISceneScreen::nextScreenPage,
                Qt::UniqueConnection);
    } else {
        disconnect(f.m_pBtnPrve, &QPushButton::clicked, f.m_GroupScreen, &ydAISceneScreen::lastScreenPage);
        disconnect(f.m_pBtnNext, &QPushButton::clicked, f.m_GroupScreen, &ydAISceneScreen::nextScreenPage);
        // Reconnected with the channel page, so a tile can again send its counts to the panel.
        connect(f.m_ChannelScreen, &ydAISceneScreen::sendnumberSig, this, &ydSceneGroupChannel::setnumber,
                Qt::UniqueConnection);
        connect(f.m_pBtnPrve, &QPushButton::clicked, f.m_ChannelScreen, &ydAISceneScreen::lastScreenPage,
                Qt::UniqueConnection);
        connect(f.m_pBtnNext, &QPushButton::clicked, f.m_ChannelScreen, &ydAISceneScreen::nextScreenPage,
                Qt::UniqueConnection);
    }
}

void ydSceneGroupChannel::setDisplayMode(int mode)
{
    Form &f = *m_form;
    if (mode == 0) {
        // The paging target and the page index come first: the table, the overlays and setnumber()
        // read the mode through onGroupPage() and would otherwise work for the page being left.
        setPagingTarget(0);
        f.stackedWidget_2->setCurrentIndex(0);
        f.m_pBtnClearOne->setToolTip(languageText(TextClearOneChannel));
        f.m_pBtnClearAll->setToolTip(languageText(TextClearAllChannels));
        f.m_ChannelScreen->refreshPageInfo();
        // Lets the next reply put its first channel on the panel, unless a tile is already
        // selected: setnumber() below then clears the flag, and that tile stays the one shown.
        m_showFirst = true;
        rebuildHourlyTable();
        setTileOverlaysVisible(true);
        setBarControlsVisible(true);
        if (ydScenePreview *tile = f.m_ChannelScreen->selectedPreview())
            setnumber(tile->countersOverlay()->number());
    } else if (mode == 1) {
        setPagingTarget(1);
        f.stackedWidget_2->setCurrentIndex(1);
        f.m_pBtnClearOne->setToolTip(languageText(TextClearOneGroup));
        f.m_pBtnClearAll->setToolTip(languageText(TextClearAllGroups));
        // Coming back to the group page with the map still in view keeps the tile controls hidden.
        setBarControlsVisible(f.stackedWidget->currentIndex() == 0);
        setTileOverlaysVisible(true);
        m_showFirst = true;
        f.m_GroupScreen->refreshPageInfo();
        // Must follow the switch to index 1, since showGroup() writes to the panel only on the
        // group page.
        showGroup(currentGroupId());
        rebuildHourlyTable();
    }
}

bool ydSceneGroupChannel::tileOverlaysVisible() const { return currentScreen()->aiMarkVisible(); }

void ydSceneGroupChannel::setTileOverlaysVisible(bool visible)
{
    Form &f = *m_form;
    // Hiding applies to both screens, whichever is in view.
    if (!visible) {
        f.m_ChannelScreen->setAiMarkVisible(false);
        f.m_GroupScreen->setAiMarkVisible(false);
        return;
    }
    if (onGroupPage()) {
        f.m_ChannelScreen->setAiMarkVisible(false);
        // The group tiles get their overlays only when they are in view and not the map.
        f.m_GroupScreen->setAiMarkVisible(f.stackedWidget->currentIndex() == 0);
    } else {
        f.m_GroupScreen->setAiMarkVisible(false);
        f.m_ChannelScreen->setAiMarkVisible(true);
    }
}

void ydSceneGroupChannel::setAdvertisingConfig(const QMap<QString, QByteArray> &images)
{
    m_images = images;
    m_form->m_pWidAdvertising->setImageMap(images);
}

void ydSceneGroupChannel::setChannelObjectType(const QString &channel, const QString &type)
{
    // The set-up page names the channel by the recorder's key: the recorder
    // keys it by the index the tiles and counts use ("IP_CH1" after four
    // analog channels is channel 4, not channel 0 beside "CH1").
    if (m_device && (channel.startsWith(QLatin1String("CH")) || channel.startsWith(QLatin1String("IP_CH")))) {
        // The type is kept under the index that setnumber() later looks up by the record's channel
        // number.
        const int index = crowdsetup::channelIndexOfKey(channel, m_device);
        if (index >= 0)
            m_channelTypeMap.insert(index, type);
        // A recorder key that gives no index ends here too and is not tried as a shown title
        // below.
        return;
    }
    // A shown title is reduced to its number: with the channel word "D", "D3" leaves 3 and is
    // stored under index 2.
    QString rest = channel;
    rest.remove(QStringLiteral("IP_CH"));
    rest.remove(QStringLiteral("CH"));
    // The set-up page names the row by the channel word of the text table;
    // the row number is what follows it.
    rest.remove(languageText(TextChannelWord));
    // A title without a row number names no channel.
    const int row = decimalOf(rest.trimmed());
    // decimalOf() gives 0 for a rest that is not a number, so this test also drops such titles.
    if (row >= 1)
        m_channelTypeMap.insert(row - 1, type);
}

void ydSceneGroupChannel::windowBaseMoveRes()
{
    ++m_windowMoves;
    currentScreen()->updateAllPoints();
}

void ydSceneGroupChannel::ImageConfigChangeSlot(bool Advertising, bool nokeep, int time)
{
    // Decides which widget the next switch to full screen takes, the advertising or the panel.
    m_advertising = Advertising;
    m_advertisingSeconds = time;
    // The flag is turned round here: the caller says "do not keep", the advertising widget is told
    // whether to keep.
    m_form->m_pWidAdvertising->setImageConfig(!nokeep, time);
}

// ---- counts ----

void ydSceneGroupChannel::forgetClearRequest()
{
    // Takes the oldest stamp, the same end applyRealtimeReply() takes from, so the remaining
    // stamps still match their replies in the order sent.
    if (!m_clearStamps.isEmpty())
        m_clearStamps.dequeue();
}

// Takes in the answer to a realtime request (replaceGroups true) or to a clearing (replaceGroups
// false). A sentStamp of 0 means the caller knows no stamp.
void ydSceneGroupChannel::applyRealtimeReply(const QJsonObject &reply, bool livePageShown, bool replaceGroups,
                                             quint64 sentStamp)
{
    // Taken before the reply is judged, so that a refused clearing uses up its stamp too.
    // Otherwise the next reply would be given the stamp of this one.
    if (!replaceGroups && sentStamp == 0 && !m_clearStamps.isEmpty())
        sentStamp = m_clearStamps.dequeue();
    if (!crowdReplyUsable(reply)) {
        // A clearing the recorder refused: the counts shown are still its
        // counts, and the operator must not take them for cleared ones.
        if (!replaceGroups && reply.value(QStringLiteral("result")).toString() == QLatin1String("failed")) {
            const QString reason = reply.value(QStringLiteral("reason")).toString();
            crowdsetup::toastText(reason.isEmpty() ? languageText(TextRequestFailed) : reason, false);
        }
        // Any unusable reply leaves the counts, tiles and groups as they are.
        return;
    }
    if (sentStamp != 0) {
        // If a realtime request with stamp 4 and a clearing with stamp 5 are both under way and
        // the clearing is answered first, 5 is noted, and the late answer to 4 is dropped instead
        // of bringing the old counts back. An equal stamp passes.
        if (sentStamp < m_shownStamp) {
            qInfo() << "ydSceneGroupChannel::applyRealtimeReply: a reply older than the counts shown is dropped";
            return;
        }
        m_shownStamp = sentStamp;
    }
    ++m_realTimeReplies;
    // Without the download token the web client adds to every reply.
    qDebug() << "$$$$$$$$$$$$$$$$$" << QJsonDocument(statistics::loggable(reply)).toJson(QJsonDocument::Compact);
    Form &f = *m_form;
    const QJsonArray entries =
        reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("CCScenarioRTInfo")).toArray();
    // A recorder that counts several scenes lists each in an entry of its
    // own: the channels, groups and names of all entries are shown together,
    // and a realtime reply replaces the groups once, before its first entry.
    if (replaceGroups) {
        // The groups are emptied only if some entry brings new ones, so a reply that lists no
        // groups leaves the known ones in place.
        for (const QJsonValue &e : entries)
            if (!e.toObject().value(QStringLiteral("Groups")).toArray().isEmpty()) {
                m_groups.clear();
                break;
            }
    }
    QList<displayNumbar> records;
    QList<ydChannelData *> channels;
    QMap<qint64, QString> names;
    bool named = false;
    for (const QJsonValue &e : entries) {
        const QJsonObject entry = e.toObject();
        if (entry.isEmpty())
            continue;
        named = true;
        for (const QJsonValue &c : entry.value(QStringLiteral("Channels")).toArray()) {
            const QJsonObject ch = c.toObject();
            if (ch.isEmpty())
                continue;
            // Read with "ChnId", so n.GroupId is the channel number in the lines below.
            const displayNumbar n = crowdRecordOf(ch, "ChnId");
            records << n;
            m_lastChannels.insert(int(n.GroupId), ch);
            // May add nothing when the device tree has no usable record for this channel; its
            // counts are still kept in records.
            channels << channelRecordsOf(int(n.GroupId));
        }
        for (const QJsonValue &g : entry.value(QStringLiteral("Groups")).toArray()) {
            const QJsonObject group = g.toObject();
            if (group.isEmpty())
                continue;
            const qint64 id = group.value(QStringLiteral("GroupId")).toVariant().toLongLong();
            m_groups.insert(id, group);
            // A group without channels is remembered in m_groups but not offered in the selector.
            // Names count from 1, so id 0 ends in 1.
            if (!group.value(QStringLiteral("ChnDetail")).toArray().isEmpty())
                names.insert(id, languageText(TextGroup) + QString::number(id + 1));
        }
    }
    bool groupsRebuilt = false;
    // A reply without a single filled entry leaves the selector and the tiles alone.
    if (named) {
        // The selector is refilled only when the set of groups has changed; doing it on each reply
        // would throw the operator's choice back to the first group.
        if (names != m_groupNames) {
            m_groupNames = names;
            groupsRebuilt = true;
            {
                // Adding to an emptied combo box selects its first item, and the signal of that
                // would run changeCurGroup() in the middle of the refill. showGroup() is called
                // further down instead.
                const QSignalBlocker block(f.m_pComGroup);
                f.m_pComGroup->clear();
                for (auto it = names.cbegin(); it != names.cend(); ++it)
                    f.m_pComGroup->addItem(it.value(), QVariant::fromValue(it.key()));
            }
            if (f.m_pComGroup->count() == 0) {
                f.m_GroupScreen->clearScreens();
                f.m_GroupScreen->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(kFirstLayout));
            }
        }
        // The list goes in before the counts, so that the tiles the counts belong to are there.
        f.m_ChannelScreen->setChannelList(channels);
        if (!records.isEmpty()) {
            f.m_ChannelScreen->updateNumbers(records);
            // Happens once after a page is opened: setnumber() clears the flag, and from then on
            // the panel follows the selected tile.
            if (m_showFirst) {
                setnumber(records.first());
            } else if (ydScenePreview *tile = f.m_ChannelScreen->selectedPreview()) {
                for (const displayNumbar &n : qAsConst(records))
                    if (n.GroupId == tile->channelNumber())
                        setnumber(n);
            }
        }
    }
    // Runs on the channel page as well, so the group tiles are up to date when the operator
    // changes over; showGroup() itself keeps the panel out of it.
    showGroup(currentGroupId());
    // The selector was refilled without its signal: a map on show belongs to
    // the group chosen before and is asked again for the group chosen now
    // (or emptied when no group is left).
    if (groupsRebuilt && f.stackedWidget->currentIndex() == 1)
        getCCGroupEmap();
    // While the live page is hidden, the overlays of both screens are switched off; the lines
    // after this only ever hide the screen of the other mode.
    if (!livePageShown) {
        f.m_ChannelScreen->setAiMarkVisible(false);
        f.m_GroupScreen->setAiMarkVisible(false);
    }
    if (onGroupPage())
        f.m_ChannelScreen->setAiMarkVisible(false);
    else
        f.m_GroupScreen->setAiMarkVisible(false);
}

void ydSceneGroupChannel::showGroup(qint64 groupId)
{
    Form &f = *m_form;
    const QJsonObject group = m_groups.value(groupId);
    // An unknown or vanished group stops the group videos and leaves the panel as it is.
    if (group.isEmpty()) {
        f.m_GroupScreen->stopAllVideo();
        return;
    }
    const displayNumbar record = crowdRecordOf(group, "GroupId");
    // On the channel page the panel belongs to a channel, so the group's record must not reach it.
    if (onGroupPage())
        setnumber(record);
    m_groupChannelCounts.clear();
    QList<displayNumbar> records;
    QList<ydChannelData *> channels;
    for (const QJsonValue &d : group.value(QStringLiteral("ChnDetail")).toArray()) {
        const QJsonObject detail = d.toObject();
        // A channel inside a group reports only what entered and left. Its GroupId field again
        // holds the channel number, by which tiles and map cameras are matched.
        displayNumbar n;
        n.EnterCnt = detail.value(QStringLiteral("EnterCnt")).toInt(0);
        n.ExitCnt = detail.value(QStringLiteral("ExitCnt")).toInt(0);
        n.GroupId = detail.value(QStringLiteral("ChnId")).toInt(0);
        m_groupChannelCounts.insert(int(n.GroupId), n);
        records << n;
        channels << channelRecordsOf(int(n.GroupId));
    }
    f.m_GroupScreen->setChannelList(channels);
    f.m_GroupScreen->updateNumbers(records);
    for (ydEditSceneObject *camera : qAsConst(m_Emap->cameras)) {
        // A camera the group's details do not list keeps its counts. The test also keeps
        // operator[] below from adding an empty record.
        if (!m_groupChannelCounts.contains(camera->chnId))
            continue;
        const displayNumbar &n = m_groupChannelCounts[camera->chnId];
        camera->enterNum = n.EnterCnt;
        camera->exitNum = n.ExitCnt;
    }
    // Raised once, after all cameras have their new counts.
    emit m_Emap->updateChannelinfo();
}

void ydSceneGroupChannel::setColourGreen(bool green)
{
    Form &f = *m_form;
    const QString colour = green ? kRoomText : kFullText;
    // A new style sheet replaces the old one whole, so the size has to be given again with the
    // colour. The sizes must agree with those in applyPanelStyle().
    if (m_fullScreen) {
        f.m_pLabAvailable->setStyleSheet(QStringLiteral("color:%1;font-size: 50px;").arg(colour));
        f.m_pIntAvailable->setStyleSheet(QStringLiteral("font-size: 100px;color:%1;").arg(colour));
    } else {
        f.m_pLabAvailable->setStyleSheet(QStringLiteral("color:%1;").arg(colour));
        f.m_pIntAvailable->setStyleSheet(QStringLiteral("font-size: 25px;color:%1;").arg(colour));
    }
    f.m_pLabPlease->setText(languageText(green ? TextWelcome : TextFull));
}

// Puts one record on the panel: counts, name, colour and icon. The record's GroupId is a group id
// on the group page and a channel number on the channel page.
void ydSceneGroupChannel::setnumber(displayNumbar number)
{
    Form &f = *m_form;
    // Once anything has been shown, the next reply no longer falls back to its first record.
    m_showFirst = false;
    f.m_ChannelScreen->selectByChannel(number);
    // The advertising widget is kept up to date even when it is not in view, so it can go to full
    // screen at any time.
    f.m_pWidAdvertising->setCounts(number);
    f.m_pIntAvailable->setText(QString::number(number.AvailableCnt));
    f.m_pIntStay->setText(QString::number(number.StayCnt));
    f.m_pIntEnter->setText(QString::number(number.EnterCnt));
    f.m_pIntExit->setText(QString::number(number.ExitCnt));

    // Ids count from 0 and names from 1, so id 2 ends in 3. Without a device no channel name can
    // be looked up, so this branch serves that case too.
    if (onGroupPage() || !m_device) {
        f.m_pLabCh->setText(languageText(TextGroup) + QString::number(number.GroupId + 1));
    } else {
        // Shown as the given name with the default one in brackets; a channel the tree does not
        // know shows the default name alone.
        const QString defaultName = defaultChannelText(number.GroupId);
        const QList<ydChannelData *> records = channelRecordsOf(int(number.GroupId));
        if (records.isEmpty())
            setPlainLabelText(f.m_pLabCh, defaultName);
        else
            setPlainLabelText(f.m_pLabCh, shortenedName(records.first()->name()) + QStringLiteral("(%1)").arg(defaultName));
    }
    // The all-zero record stands for "nothing reported" (a capacity is at
    // least 1, so a real record never has all its counts at 0); channel 0
    // or Group1 when full keeps its name.
    if (number.GroupId == 0 && number.AvailableCnt == 0 && number.EnterCnt == 0 && number.ExitCnt == 0 &&
        number.StayCnt == 0)
        f.m_pLabCh->clear();

    // Nobody counted in yet is never "full": the all-zero record stands for a
    // recorder or group that has reported nothing (capacities start at 1).
    const bool green = number.EnterCnt == 0 || number.AvailableCnt > 0;
    // Once something has entered, the record's own type picks the picture: 5 entered, none
    // available and type 2 give "faceID/car_red". Any type other than 0, 1 or 2 leaves colour and
    // picture as they were.
    if (number.EnterCnt != 0) {
        const bool people = number.ObjType == 0 || number.ObjType == 1;
        const bool vehicle = number.ObjType == 2;
        if (!people && !vehicle)
            return;
        setColourGreen(green);
        setIcon(QStringLiteral("faceID/%1_%2")
                    .arg(people ? QStringLiteral("human") : QStringLiteral("car"),
                         green ? QStringLiteral("green") : QStringLiteral("red")));
        return;
    }
    // Nothing entered yet: the icon of the kind the set-up names.
    setColourGreen(green);
    // With nothing entered green is always true here, so only the kind is open. A channel or group
    // with no known type gets the human picture.
    QString type;
    if (!onGroupPage())
        type = m_channelTypeMap.value(int(number.GroupId));
    else if (f.m_pComGroup->count() > 0)
        type = m_groupTypeMap.value(int(currentGroupId()));
    const bool car = type == QLatin1String("Vehicle") || type == QLatin1String("Motor Vehicle");
    setIcon(QStringLiteral("faceID/%1_%2")
                .arg(car ? QStringLiteral("car") : QStringLiteral("human"),
                     green ? QStringLiteral("green") : QStringLiteral("red")));
}

void ydSceneGroupChannel::applyPanelStyle()
{
    Form &f = *m_form;
    // The counts are read back from the labels: "0" available with "12" entered gives the full
    // colour, while "0" and "0" keeps the other one.
    const bool red = decimalOf(f.m_pIntAvailable->text()) == 0 && decimalOf(f.m_pIntEnter->text()) != 0;
    const QString colour = red ? kFullText : kRoomText;
    // Called before onClickedAdvertising() flips the flag, so true means full screen is being left
    // and the small sizes are put back.
    if (m_fullScreen) {
        f.m_pLabPlease->setStyleSheet(QStringLiteral("font-size: 30px;"));
        for (QLabel *l : {f.m_pIntStay, f.m_pIntEnter, f.m_pIntExit, f.m_pLabCh})
            l->setStyleSheet(QStringLiteral("font-size: 25px;"));
        for (QLabel *l : {f.m_pLabStay, f.m_pLabEnter, f.m_pLabExit})
            l->setStyleSheet(QStringLiteral("color:%1;").arg(kDimText));
        f.label->setFixedSize(88, 88);
        f.m_pLabAvailable->setStyleSheet(QStringLiteral("color:%1;").arg(colour));
        f.m_pIntAvailable->setStyleSheet(QStringLiteral("font-size: 25px;color:%1;").arg(colour));
    } else {
        // Full screen is about to begin. The sizes of the available count and its caption are
        // repeated in setColourGreen(), which runs with each new record.
        f.m_pLabPlease->setStyleSheet(QStringLiteral("color:rgb(255,255,255);font-size: 120px;"));
        for (QLabel *l : {f.m_pIntStay, f.m_pIntEnter, f.m_pIntExit})
            l->setStyleSheet(QStringLiteral("color:rgb(255,255,255);font-size: 100px;"));
        f.m_pLabCh->setStyleSheet(QStringLiteral("font-size: 80px;"));
        for (QLabel *l : {f.m_pLabStay, f.m_pLabEnter, f.m_pLabExit})
            l->setStyleSheet(QStringLiteral("color:%1;font-size: 50px;").arg(kDimText));
        f.label->setFixedSize(300, 300);
        f.m_pLabAvailable->setStyleSheet(QStringLiteral("color:%1;font-size: 50px;").arg(colour));
        f.m_pIntAvailable->setStyleSheet(QStringLiteral("font-size: 100px;color:%1;").arg(colour));
    }
}

// ---- clearing ----

void ydSceneGroupChannel::postClear(const QJsonObject &data, int question)
{
    // Without a connection there is nothing to clear, so the user is not asked at all.
    if (!m_device || !m_device->m_httpObj)
        return;
    // The recorder's counts are gone for good once cleared: only a user who
    // may change its AI settings clears them, and only after saying yes.
    if (!crowdsetup::requireAiConfig())
        return;
    if (!crowdsetup::confirmed(this, languageText(question) + QLatin1Char('?')))
        return;
    QJsonObject body{{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}};
    // The stamp is drawn before the request goes out, but queued only if postJson() takes it. A
    // request that was not sent leaves nothing behind for a later reply to pick up.
    const quint64 stamp = noteRequestSent();
    if (m_device->m_httpObj->postJson(QLatin1String(kClearPath), body, 90, kRealtimeTimeout, -1))
        m_clearStamps.enqueue(stamp);
}

void ydSceneGroupChannel::onClearAllClicked()
{
    // The kind of clearing and the question shown are chosen by the same test, so the operator
    // confirms what is sent.
    postClear({{QStringLiteral("msgType"), QStringLiteral("clear_CCScenario_RTData")},
               {QStringLiteral("clear_type"), onGroupPage() ? QStringLiteral("All Groups") : QStringLiteral("All Channels")}},
              onGroupPage() ? TextClearAllGroups : TextClearAllChannels);
}

void ydSceneGroupChannel::onClearOneClicked()
{
    QJsonObject data{{QStringLiteral("msgType"), QStringLiteral("clear_CCScenario_RTData")}};
    if (onGroupPage()) {
        // With no group listed there is nothing the operator could mean.
        if (m_form->m_pComGroup->count() == 0)
            return;
        // The id goes out as it came in, counted from 0. The count check above is needed because
        // currentGroupId() gives 0 for an empty selector, which would name the first group.
        data.insert(QStringLiteral("clear_type"), QStringLiteral("Group"));
        data.insert(QStringLiteral("groupId"), int(currentGroupId()));
    } else {
        // "Clear one" clears the chosen tile; without one it would silently
        // clear channel 1, which the operator never chose.
        ydScenePreview *tile = m_form->m_ChannelScreen->selectedPreview();
        if (!tile)
            return;
        data.insert(QStringLiteral("clear_type"), QStringLiteral("Channel"));
        // The tile's own channel number, the same one the realtime records are matched by.
        data.insert(QStringLiteral("chnId"), tile->channelNumber());
    }
    postClear(data, onGroupPage() ? TextClearOneGroup : TextClearOneChannel);
}

// ---- today's table ----

void ydSceneGroupChannel::applyHourlyStatistics(const QJsonObject &reply)
{
    // An unusable reply keeps the table already shown.
    if (!crowdReplyUsable(reply))
        return;
    // The new figures replace the old ones as a whole, so a channel or group that is no longer
    // listed loses its rows.
    m_hourlyChannels.clear();
    m_hourlyGroups.clear();
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    for (const QJsonValue &c : data.value(QStringLiteral("Channels")).toArray()) {
        // Each "Num" array is kept as received; rebuildHourlyTable() reads its entries by
        // position, one for each hour.
        const QJsonObject ch = c.toObject();
        m_hourlyChannels.insert(ch.value(QStringLiteral("ChnId")).toInt(0), ch.value(QStringLiteral("Num")).toArray());
    }
    for (const QJsonValue &g : data.value(QStringLiteral("Groups")).toArray()) {
        const QJsonObject group = g.toObject();
        m_hourlyGroups.insert(group.value(QStringLiteral("GroupId")).toVariant().toLongLong(),
                              group.value(QStringLiteral("Num")).toArray());
    }
    rebuildHourlyTable();
}

// Builds a new model from the stored hourly figures for the mode in view. It sends no request, so
// it can be called whenever the mode or the figures change.
void ydSceneGroupChannel::rebuildHourlyTable()
{
    Form &f = *m_form;
    if (m_hourlyModel) {
        // The view lets go of the model before it is emptied and deleted.
        f.m_DatatableView->setModel(nullptr);
        m_hourlyModel->clear();
        delete m_hourlyModel;
    }
    m_hourlyModel = new QStandardItemModel(0, 2 + kHourColumns, this);
    const bool groups = onGroupPage();
    m_hourlyModel->setHorizontalHeaderItem(0, new QStandardItem(languageText(groups ? TextGroup : TextChannelColumn)));
    m_hourlyModel->setHorizontalHeaderItem(1, new QStandardItem(languageText(TextTypeColumn)));
    for (int h = 0; h < kHourColumns; ++h)
        m_hourlyModel->setHorizontalHeaderItem(2 + h, new QStandardItem(QStringLiteral("%1:00").arg(h)));

    // Both maps are brought into one list, so the rest of the method need not know which it shows.
    // They are walked in key order, so the rows come by id.
    QList<QPair<qint64, QJsonArray>> rows;
    if (groups) {
        for (auto it = m_hourlyGroups.cbegin(); it != m_hourlyGroups.cend(); ++it)
            rows << qMakePair(it.key(), it.value());
    } else {
        for (auto it = m_hourlyChannels.cbegin(); it != m_hourlyChannels.cend(); ++it)
            rows << qMakePair(qint64(it.key()), it.value());
    }
    const QColor nameBackground(25, 48, 66);
    const int kinds[3] = {TextEnter, TextExit, TextInside};
    const char *const keys[3] = {"EnterCnt", "ExitCnt", "StayCnt"};
    // r is the first row of the current block. Each channel or group takes three rows, for
    // entered, left and inside, so the second one starts at row 3.
    int r = 0;
    for (const auto &row : qAsConst(rows)) {
        const QString name =
            groups ? languageText(TextGroup) + QString::number(row.first + 1) : defaultChannelText(row.first);
        for (int k = 0; k < 3; ++k) {
            // The name stands in the first row only; the span set below stretches it over the
            // block.
            auto *nameItem = new QStandardItem(k == 0 ? name : QString());
            nameItem->setBackground(nameBackground);
            m_hourlyModel->setItem(r + k, 0, nameItem);
            auto *kind = new QStandardItem(languageText(kinds[k]));
            kind->setBackground(nameBackground);
            m_hourlyModel->setItem(r + k, 1, kind);
            for (int h = 0; h < kHourColumns; ++h) {
                // An hour beyond the end of the array gives an empty object and shows "-", while
                // an hour that is there but lacks a count shows 0. With 10 entries, the columns
                // from 10:00 on hold dashes.
                const QJsonObject bucket = h < row.second.size() ? row.second.at(h).toObject() : QJsonObject();
                auto *cell = new QStandardItem(bucket.isEmpty() ? QStringLiteral("-")
                                                                : QString::number(bucket.value(QLatin1String(keys[k])).toInt(0)));
                cell->setTextAlignment(Qt::AlignCenter);
                m_hourlyModel->setItem(r + k, 2 + h, cell);
            }
        }
        r += 3;
    }
    // Spans and widths are kept by the view and refer to rows and columns, so they are set after
    // the model that has them.
    f.m_DatatableView->setModel(m_hourlyModel);
    // Spans of an earlier, longer table must not stay behind.
    f.m_DatatableView->clearSpans();
    for (int start = 0; start < r; start += 3)
        f.m_DatatableView->setSpan(start, 0, 3, 1);
    setColumnWidths();
}

void ydSceneGroupChannel::changeCurGroup(int)
{
    // The index in the signal is not used: the group id is read from the item's data, as the
    // position in the selector need not equal the id.
    showGroup(currentGroupId());
    if (m_form->stackedWidget->currentIndex() == 1)
        getCCGroupEmap();
}

void ydSceneGroupChannel::onMapClicked()
{
    Form &f = *m_form;
    // Clicking a checkable button toggles it, so a second click on the map button would release
    // it; setting both states keeps it pressed.
    f.m_pBtnLive->setChecked(false);
    f.m_pBtnMap->setChecked(true);
    f.m_GroupScreen->setAiMarkVisible(false);
    f.stackedWidget->setCurrentIndex(1);
    if (m_device)
        getCCGroupEmap();
    // With the map in view there are no tiles for the bar's buttons to act on.
    setBarControlsVisible(false);
}

void ydSceneGroupChannel::onLiveClicked()
{
    Form &f = *m_form;
    f.m_pBtnLive->setChecked(true);
    f.m_pBtnMap->setChecked(false);
    // Set before the overlays are handled, since they depend on the tiles being in view.
    f.stackedWidget->setCurrentIndex(0);
    setBarControlsVisible(true);
    if (onGroupPage()) {
        f.m_ChannelScreen->setAiMarkVisible(false);
        f.m_GroupScreen->setAiMarkVisible(f.stackedWidget->currentIndex() == 0);
    } else {
        f.m_GroupScreen->setAiMarkVisible(false);
        f.m_ChannelScreen->setAiMarkVisible(true);
    }
}

// ---- paging and layouts ----

void ydSceneGroupChannel::onPageInfo(int page, int pages)
{
    // Pages come counted from 0 and are shown from 1: page 0 of 4 reads "1" and "/4".
    // keyReleaseEvent() reads the total back from this label, so the slash format must stay.
    m_form->m_pEditPage->setText(QString::number(page + 1));
    m_form->m_pLabPage->setText(QStringLiteral("/%1").arg(pages));
}

void ydSceneGroupChannel::keyReleaseEvent(QKeyEvent *event)
{
    QWidget::keyReleaseEvent(event);
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    const QString typed = m_form->m_pEditPage->text();
    if (typed.isEmpty())
        return;
    const int page = decimalOf(typed);
    // text() returns a copy, so taking out the slash leaves the label alone. With "/4" shown, a
    // typed 7 or 0 is ignored; the page handed on counts from 1.
    const int pages = decimalOf(m_form->m_pLabPage->text().remove(QLatin1Char('/')));
    if (page >= 1 && page <= pages)
        currentScreen()->jumpScreenPage(page);
}

void ydSceneGroupChannel::showLayoutMenu()
{
    // The exchange is made once and only in this login mode; afterwards the larger pop-up is used
    // again each time.
    if (DeviceLoginMode == 0 && !m_layoutMenuRaised) {
        // The pop-up only ever hides layouts: raising its limit means a
        // pop-up made with the larger one.
        m_layoutMenuRaised = true;
        delete m_layoutMenu;
        m_layoutMenu = new YdVideoScreenLayoutMenu(nullptr);
        m_layoutMenu->setMaxWindowNum(kLayoutLimitAll);
        // The connection made in the constructor ended with the old pop-up.
        connect(m_layoutMenu, &YdVideoScreenLayoutMenu::currentIndexChanged, this,
                &ydSceneGroupChannel::switchScreenLayout);
    }
    // The height is fixed before the position is worked out, because move() below subtracts it so
    // that the pop-up ends at the button's top edge.
    m_layoutMenu->setFixedHeight(80);
    const QPoint at = m_form->m_pBtnLayout->mapToGlobal(QPoint(0, 0));
    m_layoutMenu->move(at.x() - m_form->m_pBtnLayout->width(), at.y() - m_layoutMenu->height());
    m_layoutMenu->show();
}

void ydSceneGroupChannel::switchScreenLayout(int index)
{
    // Only the screen in view takes the new layout; the other keeps its own.
    currentScreen()->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(index));
}

// ---- tile switches ----

void ydSceneGroupChannel::selVideoChangeSlot()
{
    // A selection in the hidden screen must not change the button. Called directly, there is no
    // sender and the slot goes on.
    if (sender() && sender() != currentScreen())
        return;
    ydScenePreview *tile = currentScreen()->selectedPreview();
    // The mark counts as on while the tile plays its main stream. Without a selected tile it is
    // off and the button disabled.
    m_aiMark = tile && tile->streamType() == QLatin1String("main stream");
    m_form->m_pBtnAiMark->setIcon(aiMarkIcon(
        m_aiMark ? QStringLiteral("faceID/attendance_aiMarkOpen") : QStringLiteral("faceID/attendance_aiMarkClose")));
    m_form->m_pBtnAiMark->setEnabled(tile && tile->supportsSubStream());
}

void ydSceneGroupChannel::onAiMarkClicked()
{
    ydScenePreview *tile = currentScreen()->selectedPreview();
    if (!tile)
        return;
    // Member and icon change only after the tile has accepted the switch, so the button keeps
    // showing the stream really in use.
    if (!tile->switchStreamType(!m_aiMark))
        return;
    m_aiMark = !m_aiMark;
    m_form->m_pBtnAiMark->setIcon(aiMarkIcon(
        m_aiMark ? QStringLiteral("faceID/attendance_aiMarkOpen") : QStringLiteral("faceID/attendance_aiMarkClose")));
}

void ydSceneGroupChannel::onShowInfoClicked()
{
    // Nothing is toggled while there is nothing to show: on the group page that means no group
    // listed, on the channel page no hourly figures yet.
    if (onGroupPage() ? m_form->m_pComGroup->count() == 0 : m_hourlyChannels.isEmpty())
        return;
    m_showInfo = !m_showInfo;
    // Both screens take the state, so it survives a change between channel and group page.
    m_form->m_ChannelScreen->setNumbersHidden(!m_showInfo);
    m_form->m_GroupScreen->setNumbersHidden(!m_showInfo);
}

// ---- full screen ----

void ydSceneGroupChannel::onClickedAdvertising()
{
    // Goes into full screen or back. Until the flag is flipped further down, m_fullScreen tells
    // the state being left. The panel's button, its right click and Escape, and the advertising
    // widget's exit signal all end here.
    Form &f = *m_form;
    QWidget *widget = m_advertising ? static_cast<QWidget *>(f.m_pWidAdvertising) : f.m_pWidDisplay;
    if (m_advertising) {
        // The texts are copied from the panel, so both widgets show the same figures and name.
        f.m_pWidAdvertising->setCountTexts(f.m_pIntEnter->text(), f.m_pIntExit->text(), f.m_pIntStay->text(),
                                           f.m_pIntAvailable->text(), f.m_pLabCh->text());
        f.m_pWidAdvertising->setIconPixmap(f.label->pixmap(Qt::ReturnByValue));
        // Still the old state: true means the slide show is ending, false that it starts and its
        // images are asked for.
        if (m_fullScreen) {
            emit toClearAPI();
            f.m_pWidAdvertising->setSlideShow(false);
        } else {
            emit togetImage();
            f.m_pWidAdvertising->setSlideShow(true);
        }
    } else {
        applyPanelStyle();
    }
    // Looked up on the first use only, while the widget still sits in its stack; in full screen it
    // has no parent to ask. Panel and advertising share that stack, so the result serves both.
    if (!m_stackLooked) {
        m_stackLooked = true;
        m_stack = qobject_cast<QStackedWidget *>(widget->parentWidget());
    }
    if (!m_stack)
        return;
    if (!m_fullScreen) {
        m_fullScreen = true;
        f.m_ChannelScreen->setAiMarkVisible(false);
        f.m_GroupScreen->setAiMarkVisible(false);
        // The widget has to leave the stack and lose its parent to become a window that can fill
        // the screen.
        m_stack->removeWidget(widget);
        widget->setParent(nullptr);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        widget->resize(available.size());
        widget->move(0, 0);
        const QList<QScreen *> screens = QGuiApplication::screens();
        // Asked before the main window is hidden, so the widget opens on the screen where the page
        // was.
        QScreen *home = m_stack->screen();
        if (QWidget *top = m_stack->window())
            top->hide();
        // With several screens the geometry of the page's own screen replaces the primary one set
        // above.
        if (screens.size() > 1 && home)
            widget->setGeometry(home->geometry());
        widget->showFullScreen();
        widget->show();
        widget->activateWindow();
        widget->raise();
        // Key presses reach the widget only with the focus, and Escape is one way out of full
        // screen.
        widget->setFocus();
        // Hidden during full screen and shown again on the way back.
        f.m_pBtnadvertising->hide();
    } else {
        m_fullScreen = false;
        setTileOverlaysVisible(true);
        widget->setParent(m_stack);
        widget->showNormal();
        // Removing and adding puts the widget at the end of the stack, so the pages are chosen by
        // widget from here on, not by index.
        m_stack->addWidget(widget);
        // setWindowFlags() hides a widget, so making it the current page has to come after this.
        widget->setWindowFlags(Qt::SubWindow);
        if (QWidget *top = m_stack->window())
            top->show();
        m_stack->setCurrentWidget(widget);
        f.m_pBtnadvertising->show();
        // The panel is the page shown after either kind of full screen, also when the advertising
        // has just come back.
        f.stackedWidget_3->setCurrentWidget(f.m_pWidDisplay);
    }
}

bool ydSceneGroupChannel::eventFilter(QObject *watched, QEvent *event)
{
    // Outside full screen the panel's events pass through untouched.
    if (watched == m_form->m_pWidDisplay && m_fullScreen) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
                // The event is used up here, since the click has just put the panel back into the
                // page.
                onClickedAdvertising();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                onClickedAdvertising();
            // All key presses are held back in full screen, not only Escape.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ydSceneGroupChannel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The columns keep their fixed width at any page size; they do not stretch with it.
    setColumnWidths();
}
