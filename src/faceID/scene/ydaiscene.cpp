/*
 * Runs the AI scene window: an outer stack of three scenes, the first of which has a device list
 * and four tabs over an inner stack of live, search and setup pages. A click in the list releases
 * the former device, hands the new one to the pages, requests its data and starts the poll timer.
 * m_curDev is the state that the list, the requests and the removal handling share. The marks over
 * the live tiles are windows of their own, so the code turns them off itself when the live page is
 * left, shrunk or closed, and has them follow moves and scrolls.
 */
#include "ydaiscene.h"

#include "aiscenelook.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "scenetabbutton.h"
#include "skin_paths.h"
#include "ydaisceneattendance.h"
#include "ydaisceneface.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydscenegroupchannel.h"
#include "ydscenesearch.h"
#include "ydscenesetup.h"
#include "ydtreemodel.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Text {
    TextCrossCounting = 1377,
    TextHumanVehicle = 2739,
    TextAttendance = 1159,
    TextMinimise = 137,
    TextClose = 42,
    TextChannel = 751,
    SceneTextGroup = 940,
    TextSearch = 475,
    TextSetup = 1509,
};

// Role of the device/channel tree that gives a device's state icon.
constexpr int kDeviceIconRole = 361;
// Below this width the window counts as hidden and the marks go off.
constexpr int kMarksMinWidth = 50;
// Width of a device entry (the list is at least 235 wide).
constexpr int kEntryWidth = 200;

// The values are also the page indexes of stackedWidget_2 and the rows of the icon table in
// showScene, so buildForm has to add the pages in this order.
enum Scene { SceneCross = 0, SceneHumanVehicle = 1, SceneAttendance = 2 };

// The colours of one look of the window.
struct Palette {
    QColor background;
    // This and the tab string are complete style sheet declarations, applied as they stand.
    QString list;
    QString tab;
    // A bare colour, which applyColours puts into the sheets of the scene buttons and the window
    // buttons.
    QString buttonBackground;
    // Text colour of the button whose scene is on show. In the eight-digit forms the first pair is
    // the alpha value.
    QString selected;
};

// Starts from the standard colours, and each case overrides only what differs. Violet, for
// example, keeps the dark ground, tabs and buttons and changes just the list border and the
// selected colour.
Palette paletteOfLook()
{
    // The standard look; its selected blue reads on the dark ground.
    Palette p{QColor(24, 32, 40), QStringLiteral("background-color:#182028;color:#ffffff;border:1px solid #9cb7c4;"),
              QStringLiteral("background-color:#182028"), QStringLiteral("#182028"), QStringLiteral("#FF5B9BF0")};
    // The order settles which look wins if several flags are set. A look not listed here, such as
    // Gold or Navy, comes back as Standard and keeps the colours above.
    switch (aiSceneLook({AISceneLook::Grey, AISceneLook::Slate, AISceneLook::Graphite, AISceneLook::WhiteGreen,
                         AISceneLook::Violet, AISceneLook::Maroon, AISceneLook::Orange, AISceneLook::Teal})) {
    case AISceneLook::Grey:
        p.background = QColor(119, 119, 119);
        p.buttonBackground = QStringLiteral("#f0f0f0");
        p.selected = QStringLiteral("#932900");
        break;
    case AISceneLook::Slate:
        p.background = QColor(73, 73, 73);
        p.buttonBackground = QStringLiteral("#ffffff");
        p.selected = QStringLiteral("#f36c21");
        break;
    case AISceneLook::Graphite:
        p.background = QColor(83, 83, 83);
        p.list = QStringLiteral("background-color:#535353;color:#ffffff;border:1px solid #424242;");
        p.tab = QStringLiteral("background-color:#535353");
        p.buttonBackground = QStringLiteral("#535353");
        p.selected = QStringLiteral("#f36c21");
        break;
    case AISceneLook::WhiteGreen:
    case AISceneLook::Teal:
        p.background = QColor(211, 229, 218);
        p.buttonBackground = QStringLiteral("#ffffff");
        p.selected = QStringLiteral("#FF23a3a4");
        break;
    case AISceneLook::Violet:
        p.list = QStringLiteral("background-color:#182028;color:#ffffff;border:1px solid #a587ba;");
        p.selected = QStringLiteral("#FF9604fb");
        break;
    case AISceneLook::Maroon:
    case AISceneLook::Orange:
        p.selected = QStringLiteral("#932900");
        break;
    default:
        break;
    }
    return p;
}

ydAIScene::BusyIndicator *&busyIndicator()
{
    // One pointer for the whole process, shared by all windows of this class and null until
    // installBusyIndicator is called. The function returns a reference so that the install can
    // assign through it; the indicator it replaces is not deleted.
    static ydAIScene::BusyIndicator *busy = nullptr;
    return busy;
}

QPushButton *sceneButton(QWidget *parent)
{
    auto *b = new QPushButton(parent);
    // Never narrower than its icon and text: with the scenes scrolling
    // beneath, the top row alone holds the window's width on a small screen.
    b->setMinimumHeight(48);
    b->setMaximumHeight(48);
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return b;
}

QPushButton *windowButton(QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setFixedSize(30, 30);
    return b;
}

SceneTabButton *tabButton(QWidget *parent)
{
    auto *b = new SceneTabButton(parent);
    b->setMinimumSize(75, 25);
    return b;
}

// A stack asks for the room of the page on show only: the pages not shown
// (the search page is the tallest, the face board the widest) do not hold
// the scene to their size, so that on a small screen the live page and the
// boards fit whole and only a page that cannot shrink scrolls.
void sizeByShownPage(QStackedWidget *stack)
{
    const auto follow = [stack] {
        for (int i = 0; i < stack->count(); ++i) {
            // A stacked layout counts a page with the Ignored policy as zero wide and zero high,
            // so only the current page's hint and minimum reach the stack.
            const QSizePolicy::Policy p =
                stack->widget(i) == stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            stack->widget(i)->setSizePolicy(p, p);
        }
        stack->updateGeometry();
    };
    QObject::connect(stack, &QStackedWidget::currentChanged, stack, follow);
    // currentChanged does not fire for the page that is already current, so the first pass is made
    // by hand. It has to run after the pages are added, or a later page would hold the stack to
    // its size until the next page change.
    follow();
}

// Wraps `content` in a page without margins. The page becomes the parent of `content`, and its
// index in the stack follows from the order of the calls.
QWidget *zeroMarginPage(QStackedWidget *stack, const char *name, QWidget *content)
{
    auto *page = new QWidget(stack);
    page->setObjectName(QLatin1String(name));
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    content->setParent(page);
    l->addWidget(content);
    stack->addWidget(page);
    return page;
}

} // namespace

void ydAIScene::installBusyIndicator(BusyIndicator *busy) { busyIndicator() = busy; }
ydAIScene::BusyIndicator *ydAIScene::busyIndicatorOf() { return busyIndicator(); }

ydAIScene::ydAIScene(QWidget *parent)
    : QWidget(parent)
    , m_form(new Form)
{
    // The order matters: the steps below use the widgets that buildForm creates, and
    // makeConnections also needs the poll timer.
    buildForm();
    applyTexts();
    applyColours();
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(kPollMs);
    // The first list includes recorders that are offline; each later rebuild in updataDevLogin
    // keeps only those online.
    fillDeviceList(false);
    makeConnections();
    // A window of its own even with a parent. Being frameless it has no title bar, so m_pBtnHide
    // and m_pBtnCloseW do the minimising and closing.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
}

ydAIScene::~ydAIScene()
{
    // Cut before m_form is deleted, so that no answer can reach recHttpResp while the window is
    // being taken down.
    if (m_curDev)
        disconnect(m_curDev, &DeviceIteminfo::sendHttpObjSigAISceneCC, this, &ydAIScene::recHttpResp);
    // The widgets are children of this window and go later, in QWidget's destructor.
    delete m_form;
}

// sizeHint walks the layouts built here by index: item 0 of the outer layout is the top row, item
// 1 of the cross page is the right-hand column, and item 0 of that column is the tab row. Moving
// or inserting an item before these means changing sizeHint as well.
void ydAIScene::buildForm()
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydAIScene"));
    resize(1007, 647);
    setWindowTitle(QStringLiteral("Form"));
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *top = new QGridLayout;
    top->setObjectName(QStringLiteral("gridLayout_5"));
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(0);
    // A value of -1 leaves that side at the layout's default margin.
    top->setContentsMargins(-1, -1, 0, 5);
    f.m_pBtnCCScene = sceneButton(this);
    f.m_pBtnFaceScene = sceneButton(this);
    f.m_pBtnFaceScene->setLayoutDirection(Qt::LeftToRight);
    f.m_pBtnFaceAttendance = sceneButton(this);
    top->addWidget(f.m_pBtnCCScene, 1, 0);
    top->addWidget(f.m_pBtnFaceScene, 1, 1);
    top->addWidget(f.m_pBtnFaceAttendance, 1, 2);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);
    auto *windowRow = new QHBoxLayout;
    windowRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    windowRow->setSpacing(15);
    windowRow->setContentsMargins(-1, -1, 5, -1);
    f.m_pBtnHide = windowButton(this);
    f.m_pBtnCloseW = windowButton(this);
    windowRow->addWidget(f.m_pBtnHide);
    windowRow->addWidget(f.m_pBtnCloseW);
    top->addLayout(windowRow, 1, 4, 1, 3);
    f.line = new QFrame(this);
    f.line->setObjectName(QStringLiteral("line"));
    f.line->setFrameShape(QFrame::HLine);
    f.line->setFrameShadow(QFrame::Sunken);
    top->addWidget(f.line, 2, 0, 1, 7);
    vertical->addLayout(top);

    // The scenes scroll under the top row when the screen is smaller than
    // the scene on show (a 1366x768 desk screen is smaller than the search
    // page): the window itself never grows past the screen, and its scene
    // buttons and window buttons stay in sight.
    f.sceneScroll = new QScrollArea(this);
    f.sceneScroll->setObjectName(QStringLiteral("sceneScroll"));
    f.sceneScroll->setFrameShape(QFrame::NoFrame);
    // The stack grows with the viewport, and scroll bars appear only when its minimum size no
    // longer fits.
    f.sceneScroll->setWidgetResizable(true);
    f.stackedWidget_2 = new QStackedWidget;
    f.stackedWidget_2->setObjectName(QStringLiteral("stackedWidget_2"));
    auto *crossPage = new QWidget(f.stackedWidget_2);
    crossPage->setObjectName(QStringLiteral("page_4"));
    auto *cross = new QHBoxLayout(crossPage);
    cross->setObjectName(QStringLiteral("horizontalLayout_2"));
    cross->setSpacing(6);
    f.m_pListGroup = new QListWidget(crossPage);
    f.m_pListGroup->setMinimumWidth(235);
    f.m_pListGroup->setIconSize(QSize(21, 21));
    cross->addWidget(f.m_pListGroup, 0);
    auto *right = new QVBoxLayout;
    auto *tabs = new QHBoxLayout;
    tabs->setObjectName(QStringLiteral("horizontalLayout"));
    f.m_pBtnChannel = tabButton(crossPage);
    f.m_pBtnGroup = tabButton(crossPage);
    f.m_pBtnSearch = tabButton(crossPage);
    f.m_pBtnSetup = tabButton(crossPage);
    for (SceneTabButton *b : {f.m_pBtnChannel, f.m_pBtnGroup, f.m_pBtnSearch, f.m_pBtnSetup})
        tabs->addWidget(b);
    tabs->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    right->addLayout(tabs);
    f.stackedWidget = new QStackedWidget(crossPage);
    f.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // The three pages are created without a parent; zeroMarginPage gives them one.
    f.m_pGroupChanelScene = new ydSceneGroupChannel;
    f.m_pSearchScene = new ydSceneSearch;
    f.m_pSetupScene = new ydSceneSetup;
    // These become pages 0, 1 and 2 of the inner stack. selectTab switches by these numbers, and
    // the tests for index 0 elsewhere mean the live page.
    zeroMarginPage(f.stackedWidget, "page", f.m_pGroupChanelScene);
    zeroMarginPage(f.stackedWidget, "page_2", f.m_pSearchScene);
    zeroMarginPage(f.stackedWidget, "page_3", f.m_pSetupScene);
    right->addWidget(f.stackedWidget);
    cross->addLayout(right, 1);
    f.stackedWidget_2->addWidget(crossPage);
    auto *facePage = new QWidget(f.stackedWidget_2);
    facePage->setObjectName(QStringLiteral("page_5"));
    // The face and attendance pages start with an empty grid; showScene adds the board when its
    // scene is first opened. Until then the board pointers are null and have to be tested.
    f.m_pAIFaceScene = new QGridLayout(facePage);
    f.stackedWidget_2->addWidget(facePage);
    auto *attendancePage = new QWidget(f.stackedWidget_2);
    attendancePage->setObjectName(QStringLiteral("page_6"));
    f.m_pAttnedanceScene = new QGridLayout(attendancePage);
    f.stackedWidget_2->addWidget(attendancePage);
    f.stackedWidget_2->setCurrentIndex(0);
    f.stackedWidget->setCurrentIndex(0);
    // Called only now that both stacks have all their pages.
    sizeByShownPage(f.stackedWidget_2);
    sizeByShownPage(f.stackedWidget);
    f.sceneScroll->setWidget(f.stackedWidget_2);
    // The window's own ground shows through, as it did behind the scenes.
    f.sceneScroll->viewport()->setAutoFillBackground(false);
    f.stackedWidget_2->setAutoFillBackground(false);
    vertical->addWidget(f.sceneScroll, 1);
    // The counts over the live tiles and the attendance board's tiles are
    // windows of their own placed over the tiles: they follow a scroll as
    // they follow a move of the window.
    for (QScrollBar *bar : {f.sceneScroll->horizontalScrollBar(), f.sceneScroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            m_form->m_pGroupChanelScene->windowBaseMoveRes();
            if (m_attendanceBoard)
                m_attendanceBoard->windowBaseMoveRes();
        });
}

void ydAIScene::applyTexts()
{
    Form &f = *m_form;
    const QSize big(48, 48);
    const QSize small(30, 30);
    const struct {
        QPushButton *button;
        // A value of -1 leaves the button without text, showing its icon alone.
        int text;
        int tip;
        // The icons set here are those of the cross-counting scene on show, the same as row 0 of
        // the table in showScene.
        const char *icon;
        QSize size;
    } rows[] = {
        {f.m_pBtnCCScene, TextCrossCounting, TextCrossCounting, "AIScene/Cross_on", big},
        {f.m_pBtnFaceScene, TextHumanVehicle, TextHumanVehicle, "AIScene/humanVehicle_off", big},
        {f.m_pBtnFaceAttendance, TextAttendance, TextAttendance, "AIScene/FaceAttendance_off", big},
        {f.m_pBtnHide, -1, TextMinimise, "AIScene/mini", small},
        {f.m_pBtnCloseW, -1, TextClose, "AIScene/close", small},
    };
    for (const auto &r : rows) {
        if (r.text >= 0)
            r.button->setText(languageText(r.text));
        r.button->setToolTip(languageText(r.tip));
        r.button->setIcon(QIcon(imagePath(QLatin1String(r.icon))));
        r.button->setIconSize(r.size);
    }
    const QPair<SceneTabButton *, int> tabs[] = {
        {f.m_pBtnChannel, TextChannel}, {f.m_pBtnGroup, SceneTextGroup}, {f.m_pBtnSearch, TextSearch}, {f.m_pBtnSetup, TextSetup}};
    for (const auto &t : tabs) {
        t.first->setName(languageText(t.second));
        t.first->setAltSelectedColour(true);
        t.first->hideCloseBtn();
        // Forced because three of the tabs are already unselected: without it they would return
        // early and never get their `selected` property. The colour table is set beforehand, so
        // the channel tab takes the second table's blue at once.
        t.first->setSelected(t.first == f.m_pBtnChannel, true);
    }
}

void ydAIScene::applyColours()
{
    Form &f = *m_form;
    const Palette p = paletteOfLook();
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, p.background);
    setPalette(pal);
    // Set on the window, so it also reaches the labels of the pages below unless they have a sheet
    // of their own.
    setStyleSheet(QStringLiteral("QLabel{color:#ffffff;}"));
    f.m_pListGroup->setStyleSheet(p.list);
    for (SceneTabButton *b : {f.m_pBtnChannel, f.m_pBtnGroup, f.m_pBtnSearch, f.m_pBtnSetup})
        b->setStyleSheet(p.tab);
    f.line->setStyleSheet(QStringLiteral("background-color:#ffffff"));
    const QString windowButtons = QStringLiteral(".QPushButton{background-color: %1; border:none}").arg(p.buttonBackground);
    f.m_pBtnHide->setStyleSheet(windowButtons);
    f.m_pBtnCloseW->setStyleSheet(windowButtons);
    // Kept for showScene, which colours the button of the scene on show.
    m_selectedColour = p.selected;
    const QString scene =
        QStringLiteral(".QPushButton{background-color: %1; border:none; font-size: 21px; font: bold}").arg(p.buttonBackground);
    for (QPushButton *b : {f.m_pBtnCCScene, f.m_pBtnFaceScene, f.m_pBtnFaceAttendance}) {
        // The sheet without a text colour is kept as a property. showScene appends a colour to
        // this base each time and not to the button's current sheet, so colour rules do not pile
        // up.
        b->setProperty("sceneBase", scene);
        b->setStyleSheet(scene + QStringLiteral(".QPushButton{color: %1}").arg(b == f.m_pBtnCCScene ? m_selectedColour : QStringLiteral("#FF95A5B9")));
    }
}

void ydAIScene::makeConnections()
{
    Form &f = *m_form;
    connect(f.m_pBtnCCScene, &QPushButton::clicked, this, [this] { showScene(SceneCross); });
    connect(f.m_pBtnFaceScene, &QPushButton::clicked, this, [this] { showScene(SceneHumanVehicle); });
    connect(f.m_pBtnFaceAttendance, &QPushButton::clicked, this, [this] { showScene(SceneAttendance); });
    for (SceneTabButton *b : {f.m_pBtnChannel, f.m_pBtnGroup, f.m_pBtnSearch, f.m_pBtnSetup})
        connect(b, &SceneTabButton::btnClicked, this, [this, b] { selectTab(b); });
    ydSceneGroupChannel *live = f.m_pGroupChanelScene;
    connect(live, &ydSceneGroupChannel::togetImage, this, [this, live] {
        live->setAdvertisingConfig({});
        getImageSlot(nullptr);
    });
    // Stops the picture requests alone, both the lists and the data. It can arrive with no device
    // chosen or before the device has an HTTP object, hence both tests.
    connect(live, &ydSceneGroupChannel::toClearAPI, this, [this] {
        if (m_curDev && m_curDev->m_httpObj) {
            m_curDev->m_httpObj->abortRequests(ImageList);
            m_curDev->m_httpObj->abortRequests(ImageData);
        }
    });
    // Passed on as a click of the setup tab, so selectTab runs just as it does for the mouse.
    connect(live, &ydSceneGroupChannel::toSetupWidget, f.m_pBtnSetup, &SceneTabButton::btnClicked);
    // This runs once, from the constructor: the equipment model has to exist by then for log-ins
    // and removals to reach this window.
    if (YdEquipmentModel *model = YdEquipmentModel::instance()) {
        connect(model, &YdEquipmentModel::devConnectStatusChange, this, [this](qulonglong id) { updataDevLogin(id); });
        connect(model, &YdEquipmentModel::delDevForZEZOpReq, this, [this](qulonglong id) { deviceRemoved(id); });
    }
    connect(f.m_pListGroup, &QListWidget::itemClicked, this, &ydAIScene::OnSingleClicked);
    // Each tick repeats the request that OnSingleClicked makes at once when a device is chosen.
    // The timer runs only between that click and releaseDevice.
    connect(m_pollTimer, &QTimer::timeout, this, &ydAIScene::getCCScenario);
    ydSceneSetup *setup = f.m_pSetupScene;
    connect(setup, &ydSceneSetup::imageConfigChange, live, &ydSceneGroupChannel::ImageConfigChangeSlot);
    connect(setup, &ydSceneSetup::getImageSig, this, &ydAIScene::getImageSlot);
    connect(setup, &ydSceneSetup::addImagesSig, this, &ydAIScene::addImagesSlot);
    connect(setup, &ydSceneSetup::deleteImageSig, this, &ydAIScene::deleteImageSlot);
    connect(setup, &ydSceneSetup::clearWidgetSig, this, [this] { m_imageWidget = nullptr; });
    connect(setup, &ydSceneSetup::setgroupType, live, &ydSceneGroupChannel::setGroupObjectTypes);
    connect(setup, &ydSceneSetup::setchannelType, live, &ydSceneGroupChannel::setChannelObjectType);
    connect(setup, &ydSceneSetup::getParamConfig, this, &ydAIScene::getCCSetupData);
    connect(f.m_pBtnHide, &QPushButton::clicked, this, &QWidget::showMinimized);
    // close() passes through closeEvent, which turns the marks off and emits closewidget.
    connect(f.m_pBtnCloseW, &QPushButton::clicked, this, &QWidget::close);
}

// ---- the device list ----

void ydAIScene::fillDeviceList(bool onlineOnly)
{
    // Only appends to the list; a caller that wants a fresh one clears it first, as updataDevLogin
    // does.
    QList<DeviceIteminfo *> devices;
    if (YdEquipmentModel *model = YdEquipmentModel::instance())
        devices = model->allDevices();
    // Null entries have to go before the sort, whose comparison reads m_id.
    devices.removeAll(nullptr);
    // Sorted by the full unsigned id, so the rows keep their order from one rebuild to the next,
    // whatever order the model gives.
    std::stable_sort(devices.begin(), devices.end(), [](const DeviceIteminfo *a, const DeviceIteminfo *b) {
        return quint64(a->m_id) < quint64(b->m_id);
    });
    ydTreeModel *tree = ydTreeModel::instance();
    for (DeviceIteminfo *d : qAsConst(devices)) {
        // Crowd-control recorders reached over their web API.
        if (!d->m_supportCcScenario || d->m_portType == 2)
            continue;
        if (onlineOnly && !d->isOnline())
            continue;
        // The item type keeps the id as the list has always carried it; the
        // lookup uses the full 64-bit id of the data role.
        auto *item = new QListWidgetItem(nullptr, int(d->m_id));
        // The icon comes from the device's group node in the tree. Without a tree or a node the
        // row is still added, only without an icon.
        if (tree)
            if (ydGroupData *node = tree->findGroup(quint64(d->m_groupId)))
                item->setIcon(node->icon(kDeviceIconRole));
        item->setText(d->m_name);
        // OnSingleClicked and updataDevLogin find the device again by this role.
        item->setData(kDeviceIdRole, QVariant::fromValue(quint64(d->m_id)));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // A size hint needs a valid width to be kept at all.
        item->setSizeHint(QSize(kEntryWidth, 30));
        m_form->m_pListGroup->addItem(item);
    }
}

// The id is not used: a status change of any device rebuilds the whole list. The row of the
// current device is marked again with setCurrentItem, which does not emit itemClicked, so its
// requests and poll are not started anew.
void ydAIScene::updataDevLogin(quint64)
{
    QListWidget *list = m_form->m_pListGroup;
    list->clear();
    fillDeviceList(true);
    if (!m_curDev)
        return;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(kDeviceIdRole).toULongLong() == quint64(m_curDev->m_id))
            list->setCurrentItem(list->item(i));
}

// Silences the current device: its answers no longer arrive and polling stops. m_curDev stays set,
// since it is needed for the disconnect; the callers then replace or clear it.
void ydAIScene::releaseDevice()
{
    if (m_curDev)
        disconnect(m_curDev, &DeviceIteminfo::sendHttpObjSigAISceneCC, this, &ydAIScene::recHttpResp);
    m_pollTimer->stop();
}

// Empties the pages but leaves m_curDev alone. After a click on a recorder that is not logged in,
// m_curDev names that recorder while the pages have no device.
void ydAIScene::clearPages()
{
    Form &f = *m_form;
    f.m_pGroupChanelScene->setCurDevice(nullptr);
    f.m_pSetupScene->setCurDevice(nullptr);
    f.m_pSearchScene->setCurDevice(nullptr);
    f.m_pSetupScene->resetPage();
    // The type maps came from the former recorder as well; nothing refills
    // them until a logged-in recorder's chain runs.
    f.m_pGroupChanelScene->m_channelTypeMap.clear();
    f.m_pGroupChanelScene->m_groupTypeMap.clear();
}

void ydAIScene::OnSingleClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    Form &f = *m_form;
    // Done before the lookup, so the former device is quiet even when the clicked one is no longer
    // found.
    if (m_curDev)
        releaseDevice();
    YdEquipmentModel *model = YdEquipmentModel::instance();
    // The row holds an id and not a pointer, as the device may have been removed since the list
    // was filled; findDevice then gives null.
    const quint64 id = item->data(kDeviceIdRole).toULongLong();
    DeviceIteminfo *device = model ? model->findDevice(id) : nullptr;
    if (!device) {
        m_curDev = nullptr;
        return;
    }
    m_curDev = device;
    if (device->m_onlineState != 0) {
        // Not logged in: no request and no poll; what the pages showed of
        // the previous recorder goes, so that nothing stale stays beside it.
        if (f.stackedWidget->currentIndex() != 0)
            aiMarksOff();
        clearPages();
        return;
    }
    // A click on the current recorder runs this path again. releaseDevice has just cut its
    // connection, and UniqueConnection keeps a second one from delivering each answer twice.
    connect(device, &DeviceIteminfo::sendHttpObjSigAISceneCC, this, &ydAIScene::recHttpResp, Qt::UniqueConnection);
    if (f.stackedWidget->currentIndex() != 0)
        aiMarksOff();
    f.m_pGroupChanelScene->setCurDevice(device);
    // The setup page is reset before it gets the new device and before getCCSetupData asks for
    // that device's values, so the reset cannot wipe them.
    f.m_pSetupScene->resetPage();
    f.m_pSetupScene->setCurDevice(device);
    getCCSetupData();
    f.m_pSearchScene->setCurDevice(device);
    // Asked once here because the timer's first tick comes only after a full kPollMs.
    getCCScenario();
    m_pollTimer->start();
}

void ydAIScene::deviceRemoved(quint64 id)
{
    // Removals of other devices are ignored.
    if (!m_curDev || quint64(m_curDev->m_id) != id)
        return;
    // releaseDevice works on m_curDev, so it has to run before the pointer is cleared below.
    releaseDevice();
    if (m_form->stackedWidget->currentIndex() != 0)
        aiMarksOff();
    m_curDev = nullptr;
    clearPages();
}

// ---- scenes and tabs ----

void ydAIScene::showScene(int scene)
{
    // `scene` is used unchecked as an index into the icon table and the stack, so it must be one
    // of the Scene values, 0 to 2.
    Form &f = *m_form;
    static const char *const icons[3][3] = {
        {"AIScene/Cross_on", "AIScene/humanVehicle_off", "AIScene/FaceAttendance_off"},
        {"AIScene/Cross_off", "AIScene/humanVehicle_on", "AIScene/FaceAttendance_off"},
        {"AIScene/Cross_off", "AIScene/humanVehicle_off", "AIScene/FaceAttendance_on"},
    };
    QPushButton *buttons[3] = {f.m_pBtnCCScene, f.m_pBtnFaceScene, f.m_pBtnFaceAttendance};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setIcon(QIcon(imagePath(QLatin1String(icons[scene][i]))));
        // Rebuilt from the stored base: the button of the chosen scene gets the selected colour,
        // the other two the grey.
        buttons[i]->setStyleSheet(buttons[i]->property("sceneBase").toString() +
                                  QStringLiteral(".QPushButton{color: %1}")
                                      .arg(i == scene ? m_selectedColour : QStringLiteral("#FF95A5B9")));
    }
    f.stackedWidget_2->setCurrentIndex(scene);
    if (scene == SceneCross) {
        // Back on the cross scene, the marks return only if the live page is the one on show. With
        // the search tab left open the inner index is 1 and they stay off.
        f.m_pGroupChanelScene->setTileOverlaysVisible(f.stackedWidget->currentIndex() == 0);
        return;
    }
    // The other scenes cover the live tiles, but the marks would stay on top of them.
    aiMarksOff();
    // Each board is built on the first visit to its scene and kept, so later visits find it as it
    // was left.
    if (scene == SceneHumanVehicle && !m_faceBoard) {
        m_faceBoard = new ydAISceneFace(this);
        f.m_pAIFaceScene->addWidget(m_faceBoard);
    }
    if (scene == SceneAttendance && !m_attendanceBoard) {
        m_attendanceBoard = new ydAISceneAttendance(this);
        f.m_pAttnedanceScene->addWidget(m_attendanceBoard);
    }
}

void ydAIScene::selectTab(SceneTabButton *tab)
{
    Form &f = *m_form;
    // setSelected ignores a tab whose state does not change, so only the tab left and the tab
    // chosen are styled again.
    for (SceneTabButton *b : {f.m_pBtnChannel, f.m_pBtnGroup, f.m_pBtnSearch, f.m_pBtnSetup})
        b->setSelected(b == tab);
    // Channel and group share the live page and differ only in its display mode: 1 for groups, 0
    // for channels.
    if (tab == f.m_pBtnChannel || tab == f.m_pBtnGroup) {
        f.stackedWidget->setCurrentIndex(0);
        f.m_pGroupChanelScene->setDisplayMode(tab == f.m_pBtnGroup ? 1 : 0);
    } else if (tab == f.m_pBtnSearch) {
        f.stackedWidget->setCurrentIndex(1);
        aiMarksOff();
    } else {
        f.stackedWidget->setCurrentIndex(2);
        // Built again each time the setup tab is chosen.
        f.m_pSetupScene->buildChannelConfig();
        aiMarksOff();
    }
}

void ydAIScene::aiMarksOff() { m_form->m_pGroupChanelScene->setTileOverlaysVisible(false); }

// Looks at the inner stack only: it stays true while the face or attendance scene covers the live
// page.
bool ydAIScene::livePageShown() const { return m_form->stackedWidget->currentIndex() == 0; }

// ---- window events ----

void ydAIScene::windowBaseMoveRes() { m_form->m_pGroupChanelScene->windowBaseMoveRes(); }

void ydAIScene::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    m_form->m_pGroupChanelScene->windowBaseMoveRes();
}

// Adds up by hand what the window would need if each tab page counted. The layouts cannot tell,
// since sizeByShownPage lets only the current page take part.
QSize ydAIScene::sizeHint() const
{
    const Form &f = *m_form;
    // The tabs' pages, each as it asks to be shown (the stack asks only for
    // the one on show).
    QSize page;
    for (int i = 0; i < f.stackedWidget->count(); ++i) {
        const QWidget *w = f.stackedWidget->widget(i);
        // expandedTo takes the larger value per direction: pages asking for 800 x 600 and 700 x
        // 900 give 800 x 900.
        page = page.expandedTo(w->sizeHint().expandedTo(w->minimumSizeHint()).expandedTo(w->minimumSize()));
    }
    const QWidget *crossPage = f.stackedWidget_2->widget(0);
    // The casts rely on buildForm making these box layouts; item 1 is the column with the tab row
    // and the inner stack.
    const auto *cross = static_cast<const QBoxLayout *>(crossPage->layout());
    const QLayoutItem *tabs = static_cast<const QBoxLayout *>(cross->itemAt(1)->layout())->itemAt(0);
    const QMargins cm = cross->contentsMargins();
    const QSize list = f.m_pListGroup->minimumSizeHint().expandedTo(f.m_pListGroup->minimumSize());
    const int rightSpacing = cross->itemAt(1)->layout()->spacing();
    // The list stands beside the wider of tab row and page. With margins of 9, a list of 235, a
    // spacing of 6 and a page of 800 the width is 9 + 235 + 6 + 800 + 9 = 1059. In height the
    // taller of the list and the whole column counts.
    QSize content(cm.left() + list.width() + cross->spacing() + qMax(tabs->sizeHint().width(), page.width()) + cm.right(),
                  cm.top() + qMax(list.height(), tabs->sizeHint().height() + rightSpacing + page.height()) + cm.bottom());
    // The other scenes' pages, once their boards are there.
    for (int i = 1; i < f.stackedWidget_2->count(); ++i) {
        const QWidget *w = f.stackedWidget_2->widget(i);
        if (w->layout() && w->layout()->count() > 0)
            content = content.expandedTo(w->layout()->sizeHint().expandedTo(w->layout()->minimumSize()));
    }
    const auto *vertical = static_cast<const QBoxLayout *>(layout());
    const QMargins m = vertical->contentsMargins();
    const QSize top = vertical->itemAt(0)->sizeHint();
    // Top row and content are stacked: the wider one gives the width, and the heights add up with
    // the spacing and margins.
    const QSize room(m.left() + qMax(top.width(), content.width()) + m.right(),
                     m.top() + top.height() + vertical->spacing() + content.height() + m.bottom());
    return room.expandedTo(QWidget::sizeHint());
}

void ydAIScene::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At a width of 49 the marks go off; at 50 they are left as they are.
    if (event->size().width() < kMarksMinWidth)
        aiMarksOff();
    // Shown maximised on a screen smaller than its content, the window is
    // given the screen's size by the window system, and when that comes
    // after the layout set the window's minimum (a slow machine, or no later
    // content that changes the minimum) the scene buttons and the live
    // page's texts are cut. The window takes its minimum back at once, in
    // this resize: one left for later leaves the window cut in between.
    const QSize least = size().expandedTo(minimumSize());
    // A window cut to 1007 x 647 with a minimum of 1007 x 700 goes back to 1007 x 700. The resize
    // brings this handler up again, but then `least` equals the size and it stops. Hidden or
    // embedded, the widget is left alone.
    if (isWindow() && isVisible() && least != size())
        resize(least);
}

void ydAIScene::closeEvent(QCloseEvent *event)
{
    // The marks do not close with this window, so they are turned off before the owner hears of
    // the close.
    aiMarksOff();
    emit closewidget();
    event->accept();
}
