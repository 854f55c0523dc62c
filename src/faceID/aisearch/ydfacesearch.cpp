/*
 * Shows a column of four tab buttons beside a stack of four pages and creates a tab only when its
 * page is first shown. A click moves the stack, whose currentChanged signal runs
 * stackedWidgetChange() to make the missing tab; the click handler then switches the face and
 * object tabs active or inactive where needed and marks the button through showTab(). Since the
 * signal is handled inside setCurrentIndex(), a new tab already exists when setActive() follows.
 * The constructor relies on its order: widgets, looks, connections, then the first page.
 */
#include "ydfacesearch.h"

#include "aisearchhooks.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydfaceid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The look of one tab button: the text number of its tooltip and its icon names while its page is
// shown and while it is not.
struct TabLook {
    int tooltip;
    const char *shown;
    const char *hidden;
};
// The order is shared with the button arrays below and the page indexes of the stack: face 0,
// human and vehicle 1, repeat visitors 2, license plate 3. Moving one entry means moving it in all
// of them.
const TabLook kTabs[] = {
    {1310, "faceID/Faceid_on", "faceID/Faceid_off"},
    {1492, "faceID/humanAndvehicle_on", "faceID/humanAndvehicle_off"},
    {1160, "faceID/Repeat_Visitors_on", "faceID/Repeat_Visitors_off"},
    {2029, "faceID/plate_search_on", "faceID/plate_search_off"},
};

// The page's background, and the customer themes that replace it.
const QColor kBackground(214, 226, 236);
// Entry i belongs to colourThemes[i], so the two must keep the same order and length.
const QColor kThemes[8] = {{119, 119, 119}, {185, 185, 185}, {73, 73, 73},    {83, 83, 83},
                           {234, 234, 234}, {211, 229, 218}, {221, 208, 231}, {242, 225, 207}};

// Adds an empty page to the stack and hands its inner grid back through `grid`;
// stackedWidgetChange() later puts the tab there. The page is made without a parent, as
// addWidget() gives it to the stack.
QWidget *tabPage(QStackedWidget *stack, const char *name, const char *outer, const char *inner, QGridLayout *&grid)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto *outerGrid = new QGridLayout(page);
    outerGrid->setObjectName(QLatin1String(outer));
    outerGrid->setSpacing(0);
    grid = new QGridLayout;
    grid->setObjectName(QLatin1String(inner));
    grid->setContentsMargins(0, 0, 0, 0);
    outerGrid->addLayout(grid, 0, 0);
    stack->addWidget(page);
    return page;
}

} // namespace

ydFaceSearch::ydFaceSearch(QWidget *parent)
    : QFrame(parent)
    , ui(new Form)
{
    setupUi();
    initButtons();
    initConnections();
    // setupUi() left the stack on index 1, so this is a real change and emits currentChanged,
    // which creates the face tab. If the stack already stood on 0, nothing would be emitted and
    // the page would stay empty.
    ui->stackedWidget->setCurrentIndex(0);
}

ydFaceSearch::~ydFaceSearch()
{
    // The tabs go first: their stop requests still find the form's widgets.
    delete m_faceTab;
    // Tabs never opened are null, and deleting null does nothing. A deleted tab also leaves its
    // parent's child list, so the base class does not delete it again.
    delete m_hvTab;
    delete m_repeatTab;
    delete m_plateTab;
    delete ui;
}

void ydFaceSearch::setupUi()
{
    Form &f = *ui;
    setObjectName(QStringLiteral("ydFaceSearch"));
    resize(1140, 710);
    setWindowTitle(QStringLiteral("Form"));
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.horizontalLayout = new QHBoxLayout;
    f.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    f.horizontalLayout->setSpacing(3);
    f.verticalLayout = new QVBoxLayout;
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.verticalLayout->setSpacing(6);
    f.verticalLayout->setContentsMargins(0, 0, 0, 6);
    // Holds the addresses of the form's members, so the loop both creates each button and stores
    // it. The order is the one on screen from top to bottom.
    QPushButton **buttons[] = {&f.m_pBtnFace, &f.m_pBtnHumanVehicle, &f.m_pBtnRepeatVisitors,
                               &f.m_pBtnLicensePlate};
    for (QPushButton **b : buttons) {
        *b = new QPushButton(this);
        (*b)->setMinimumSize(48, 48);
        (*b)->setIconSize(QSize(48, 48));
        f.verticalLayout->addWidget(*b);
    }
    // The expanding spacer takes the spare height and keeps the buttons at the top.
    f.verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    f.horizontalLayout->addLayout(f.verticalLayout);
    f.widget = new QWidget(this);
    f.widget->setObjectName(QStringLiteral("widget"));
    f.gridLayout_2 = new QGridLayout(f.widget);
    f.gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    f.gridLayout_2->setSpacing(0);
    f.gridLayout_2->setContentsMargins(0, 0, 0, 0);
    f.stackedWidget = new QStackedWidget(f.widget);
    f.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    f.m_facePage = tabPage(f.stackedWidget, "m_facePage", "gridLayout_4", "gridLayout_3", f.gridLayout_3);
    f.m_HumanVehiclePage =
        tabPage(f.stackedWidget, "m_HumanVehiclePage", "gridLayout_6", "gridLayout_5", f.gridLayout_5);
    f.m_RepeatVisitorsPage =
        tabPage(f.stackedWidget, "m_RepeatVisitorsPage", "gridLayout_8", "gridLayout_7", f.gridLayout_7);
    f.m_LicensePlatePage =
        tabPage(f.stackedWidget, "m_LicensePlatePage", "gridLayout_10", "gridLayout_9", f.gridLayout_9);
    f.gridLayout_2->addWidget(f.stackedWidget, 0, 0);
    f.horizontalLayout->addWidget(f.widget, 1);
    f.gridLayout->addLayout(f.horizontalLayout, 0, 0);
    // The form leaves the stack on index 1, before anything listens.
    f.stackedWidget->setCurrentIndex(1);
}

void ydFaceSearch::initButtons()
{
    Form &f = *ui;
    const AiSearchSwitches &sw = AiSearchSwitches::get();
    QColor background = kBackground;
    // The first theme switched on wins: with 2 and 5 both on, the background is kThemes[2]. With
    // none on it stays kBackground.
    for (int i = 0; i < 8; ++i)
        if (sw.colourThemes[i]) {
            background = kThemes[i];
            break;
        }
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, background);
    setPalette(pal);
    // Without this a child widget would not paint the palette's Window colour by itself.
    setAutoFillBackground(true);

    QPushButton *buttons[] = {f.m_pBtnFace, f.m_pBtnHumanVehicle, f.m_pBtnRepeatVisitors, f.m_pBtnLicensePlate};
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setToolTip(languageText(kTabs[i].tooltip));
        // All four share one name, so a single style sheet rule can match them; it also means a
        // search by object name cannot tell them apart.
        buttons[i]->setObjectName(QStringLiteral("tabbutton"));
        buttons[i]->setIconSize(QSize(48, 48));
    }
    showTab(-1);
    if (sw.customerReducedAi) {
        // Only the buttons go; the pages stay in the stack, so the indexes of the others do not
        // shift.
        f.m_pBtnRepeatVisitors->hide();
        f.m_pBtnLicensePlate->hide();
    }
}

// Marks the tab button of `index` as the shown one (-1 before the first
// show: the face button).
void ydFaceSearch::showTab(int index)
{
    Form &f = *ui;
    const int shown = index < 0 ? 0 : index;
    QPushButton *buttons[] = {f.m_pBtnFace, f.m_pBtnHumanVehicle, f.m_pBtnRepeatVisitors, f.m_pBtnLicensePlate};
    for (int i = 0; i < 4; ++i) {
        const bool on = i == shown;
        buttons[i]->setIcon(QIcon(imagePath(QLatin1String(on ? kTabs[i].shown : kTabs[i].hidden))));
        buttons[i]->setProperty("selected", on);
        // Qt does not re-evaluate style sheet rules when a dynamic property changes. Taking the
        // style off and putting it on again makes rules on "selected" take effect.
        buttons[i]->style()->unpolish(buttons[i]);
        buttons[i]->style()->polish(buttons[i]);
    }
}

void ydFaceSearch::initConnections()
{
    Form &f = *ui;
    // Connected only now, after setupUi() has moved the stack to index 1, so that move creates no
    // object tab.
    connect(f.stackedWidget, &QStackedWidget::currentChanged, this, &ydFaceSearch::stackedWidgetChange);
    connect(f.m_pBtnFace, &QPushButton::clicked, this, [this] {
        ui->stackedWidget->setCurrentIndex(0);
        // The other tab is null until its page has been opened once. The tab of this page was
        // made, if missing, by the index change just above.
        if (m_hvTab)
            m_hvTab->setActive(false);
        if (m_faceTab)
            m_faceTab->setActive(true);
        showTab(0);
    });
    connect(f.m_pBtnHumanVehicle, &QPushButton::clicked, this, [this] {
        ui->stackedWidget->setCurrentIndex(1);
        if (m_hvTab)
            m_hvTab->setActive(true);
        if (m_faceTab)
            m_faceTab->setActive(false);
        showTab(1);
    });
    connect(f.m_pBtnRepeatVisitors, &QPushButton::clicked, this, [this] {
        // Neither setActive() is called on the way to this page, so the face and object tabs keep
        // the state they had.
        ui->stackedWidget->setCurrentIndex(2);
        showTab(2);
    });
    connect(f.m_pBtnLicensePlate, &QPushButton::clicked, this, [this] {
        ui->stackedWidget->setCurrentIndex(3);
        showTab(3);
    });
}

// Each tab is made once, and later visits find the pointer set and keep the tab with all it shows.
// Clicking the button of the page already on show emits no change and does not come here.
void ydFaceSearch::stackedWidgetChange(int index)
{
    Form &f = *ui;
    AiSearchHooks &hooks = AiSearchHooks::get();
    switch (index) {
    case 0:
        if (!m_faceTab) {
            // The first argument separates the two uses of the class: true here for faces, false
            // below for people and vehicles.
            m_faceTab = new YdFaceID(true, nullptr, this);
            f.gridLayout_3->addWidget(m_faceTab, 0, 0);
        }
        break;
    case 1:
        if (!m_hvTab) {
            m_hvTab = new YdFaceID(false, nullptr, this);
            f.gridLayout_5->addWidget(m_hvTab, 0, 0);
        }
        break;
    case 2:
        // This tab comes from an optional hook. Without the hook, or when it returns null, the
        // page stays empty and the next visit tries again.
        if (!m_repeatTab && hooks.makeRepeatVisitorsTab) {
            m_repeatTab = hooks.makeRepeatVisitorsTab(this);
            if (m_repeatTab)
                f.gridLayout_7->addWidget(m_repeatTab, 0, 0);
        }
        break;
    case 3:
        if (!m_plateTab && hooks.makePlateTab) {
            m_plateTab = hooks.makePlateTab(this);
            if (m_plateTab)
                f.gridLayout_9->addWidget(m_plateTab, 0, 0);
        }
        break;
    default:
        break;
    }
}
