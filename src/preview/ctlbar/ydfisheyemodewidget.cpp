/*
 * Builds a picker for fisheye views: four mounting pages, each with a grid of checkable mode
 * buttons, created from the tables below. The constructor first creates the pages and their
 * numbered buttons, then uses the mode table to give each button its picture, tool tip and mode. A
 * click by the operator and a call of setFisheyeMode() both end in modeClicked(), which unchecks
 * the other buttons and sends the request signal. The checked button is the state that
 * checkedModes() reports.
 */
#include "ydfisheyemodewidget.h"

#include "language_text.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "widget_video_controlbar.h"
#include "ydclientsvgpushbtn.h"

#include <QButtonGroup>
#include <QLoggingCategory>
#include <QGridLayout>
#include <QHideEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcFisheye, "preview.fisheye", QtInfoMsg)

// The view combinations: picture and tool tip text.
struct View {
    // Also the key tipOf() searches by, so a picture used on several pages needs just one row
    // here.
    const char *picture;
    // Number of a language text, resolved when the widget is built.
    int tip;
};
const View kViews[] = {
    {"fisheye/Fisheye", 88},           {"fisheye/VR", 1278},
    {"fisheye/Cylinder", 1279},        {"fisheye/2ptz", 1280},
    {"fisheye/4ptz", 1281},            {"fisheye/panorama", 1282},
    {"fisheye/panorama180", 1283},     {"fisheye/panorama180_3ptz", 1284},
    {"fisheye/panorama180_8ptz", 1285}, {"fisheye/panorama360", 1286},
    {"fisheye/360_ptz", 1287},         {"fisheye/360_3ptz", 1288},
    {"fisheye/360_6ptz", 1289},        {"fisheye/360_8ptz", 1290},
    {"fisheye/3ptz", 1291},            {"fisheye/8ptz", 1292},
};

// Compares the text, not the pointers, as the two tables hold separate literals. An unlisted
// picture gives 0.
int tipOf(const char *picture)
{
    for (const View &v : kViews)
        if (qstrcmp(v.picture, picture) == 0)
            return v.tip;
    return 0;
}

// One mode button: its page, its number in the page's reading order and
// its picture. The button number is the grid position, not the mode order.
struct ModeButton {
    // Cast to FISHEYE_COMB_TYPE_E as the key of the mode map, so it must agree with that enum and
    // be unique.
    int mode;
    YdFisheyeModeWidget::Page page;
    // Counts from 1 within the page; the button list is read at number - 1.
    int number;
    const char *picture;
};
using P = YdFisheyeModeWidget;
// On each page the numbers run from 1 to that page's button count without gaps or repeats. A gap
// would leave a button without picture and mode, and a number too high would read past the list.
// Example: mode 3 is ceiling button 7, which lands in row 2, column 0 of the grid, counted from 0.
const ModeButton kModes[] = {
    {0, P::CeilPage, 1, "fisheye/Fisheye"},      {1, P::CeilPage, 2, "fisheye/VR"},
    {2, P::CeilPage, 3, "fisheye/Cylinder"},     {3, P::CeilPage, 7, "fisheye/panorama360"},
    {4, P::CeilPage, 6, "fisheye/panorama180"},  {5, P::CeilPage, 4, "fisheye/2ptz"},
    {6, P::CeilPage, 5, "fisheye/4ptz"},         {7, P::CeilPage, 8, "fisheye/360_ptz"},
    {8, P::CeilPage, 9, "fisheye/360_3ptz"},     {9, P::CeilPage, 10, "fisheye/360_6ptz"},
    {10, P::CeilPage, 11, "fisheye/360_8ptz"},   {11, P::CeilPage, 12, "fisheye/3ptz"},
    {12, P::CeilPage, 13, "fisheye/8ptz"},
    {13, P::DesktopPage, 1, "fisheye/Fisheye"},  {14, P::DesktopPage, 2, "fisheye/VR"},
    {15, P::DesktopPage, 3, "fisheye/Cylinder"}, {16, P::DesktopPage, 6, "fisheye/panorama360"},
    {17, P::DesktopPage, 5, "fisheye/panorama180"}, {18, P::DesktopPage, 4, "fisheye/4ptz"},
    {19, P::DesktopPage, 7, "fisheye/360_ptz"},  {20, P::DesktopPage, 8, "fisheye/360_3ptz"},
    {21, P::DesktopPage, 9, "fisheye/360_6ptz"}, {22, P::DesktopPage, 10, "fisheye/360_8ptz"},
    {23, P::DesktopPage, 11, "fisheye/3ptz"},    {24, P::DesktopPage, 12, "fisheye/8ptz"},
    {25, P::WallPage, 1, "fisheye/Fisheye"},     {26, P::WallPage, 2, "fisheye/VR"},
    {27, P::WallPage, 3, "fisheye/panorama"},    {28, P::WallPage, 4, "fisheye/4ptz"},
    {29, P::WallPage, 5, "fisheye/panorama180_3ptz"}, {30, P::WallPage, 6, "fisheye/panorama180_8ptz"},
    {31, P::WallPage, 7, "fisheye/3ptz"},        {32, P::WallPage, 8, "fisheye/8ptz"},
    {33, P::TiltPage, 1, "fisheye/Fisheye"},     {34, P::TiltPage, 2, "fisheye/VR"},
    {35, P::TiltPage, 3, "fisheye/panorama"},    {36, P::TiltPage, 4, "fisheye/4ptz"},
    {37, P::TiltPage, 5, "fisheye/panorama180_3ptz"}, {38, P::TiltPage, 6, "fisheye/panorama180_8ptz"},
    {39, P::TiltPage, 7, "fisheye/3ptz"},        {40, P::TiltPage, 8, "fisheye/8ptz"},
};

struct PageInfo {
    const char *widget;
    // Prefix of the mode buttons' object names; the number is appended, so the first ceiling
    // button is m_pBtnCeil1, while the mount button has the bare name.
    const char *buttonStem;
    const char *mountButton;
    const char *mountPicture;
    int mountTip;
    // Must match the number of rows this page has in kModes.
    int buttons;
};
// In page index order: ceiling, wall, desktop, tilt.
const PageInfo kPages[4] = {
    {"m_pCeilWidget", "m_pBtnCeil", "m_pBtnCeil", "fisheye/ceil", 1274, 13},
    {"m_pWallWidget", "m_pBtnWall", "m_pBtnWall", "fisheye/wall", 1276, 8},
    {"m_pDesktopWidget", "m_pBtnDesktop", "m_pBtnDesktop", "fisheye/desktop", 1275, 12},
    {"m_pTileWidget", "m_pBtnTilt", "m_pBtnTilt", "fisheye/tile", 1277, 8},
};

// The bounds repeat the blocks of kModes: 0 to 12 ceiling, 13 to 24 desktop, 25 to 32 wall, the
// rest tilt. Mode 27, for example, is on the wall page. Desktop precedes wall here but follows it
// in the page order. The function does not check its argument; setFisheyeMode() calls it only for
// a mode found in the map.
YdFisheyeModeWidget::Page pageOfMode(int mode)
{
    if (mode <= 12)
        return P::CeilPage;
    if (mode <= 24)
        return P::DesktopPage;
    if (mode <= 32)
        return P::WallPage;
    return P::TiltPage;
}

} // namespace

YdFisheyeModeWidget::YdFisheyeModeWidget(QWidget *parent)
    : QWidget(parent)
{
    // Lets the mode travel as a signal argument through queued connections, which need the type
    // registered.
    qRegisterMetaType<FISHEYE_COMB_TYPE_E>("FISHEYE_COMB_TYPE_E");
    initControlBarPictures();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdFisheyeModeWidget"));
    resize(237, 379);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_6"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("m_pFisheyeWidget"));
    outer->addWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setObjectName(QStringLiteral("verticalLayout_5"));
    column->setSpacing(0);
    column->setContentsMargins(0, 6, 0, 0);
    auto *mounts = new QHBoxLayout;
    mounts->setObjectName(QStringLiteral("horizontalLayout"));
    mounts->setSpacing(16);
    column->addLayout(mounts);
    m_stack = new QStackedWidget(body);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setMinimumSize(200, 0);
    column->addWidget(m_stack);

    auto *mountGroup = new QButtonGroup(this);
    mountGroup->setExclusive(true);
    // Same order as kPages and the Page values, because the lists are indexed by both the loop
    // counter and mb.page.
    QList<YdClientSvgPushBtn *> *lists[4] = {&m_ceilBtnList, &m_wallBtnList, &m_desktopBtnList, &m_tiltBtnList};
    for (int p = 0; p < 4; ++p) {
        const PageInfo &info = kPages[p];
        auto *mount = new SSRadioButton(body);
        mount->setObjectName(QString::fromLatin1(info.mountButton));
        mount->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        mount->setMinimumSize(32, 32);
        mount->setIconSize(QSize(32, 32));
        const QString pic = QString::fromLatin1(info.mountPicture);
        mount->setIndicatorImages(imagePath(pic, true), QString(), imagePath(pic + QStringLiteral("_on"), true),
                                  QString(), 32);
        mount->setToolTip(languageText(info.mountTip));
        mounts->addWidget(mount);
        mountGroup->addButton(mount);
        m_mountBtnList << mount;

        auto *page = new QWidget(m_stack);
        page->setObjectName(QString::fromLatin1(info.widget));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setObjectName(p == 0 ? QStringLiteral("verticalLayout")
                                         : QStringLiteral("verticalLayout_%1").arg(p + 1));
        pageLayout->setSpacing(0);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *grid = new QGridLayout;
        grid->setObjectName(p == 0 ? QStringLiteral("gridLayout") : QStringLiteral("gridLayout_%1").arg(p + 1));
        grid->setSpacing(16);
        const QMargins m = grid->contentsMargins();
        grid->setContentsMargins(24, 24, 24, m.bottom());
        pageLayout->addLayout(grid);
        for (int n = 1; n <= info.buttons; ++n) {
            auto *b = new YdClientSvgPushBtn(page);
            b->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(info.buttonStem)).arg(n));
            b->setMinimumSize(48, 48);
            b->setMaximumSize(48, 48);
            b->setIconSize(QSize(40, 40));
            b->setCheckable(true);
            // Three buttons to a row: n = 7 gives row 2, column 0.
            grid->addWidget(b, (n - 1) / 3, (n - 1) % 3);
            *lists[p] << b;
        }
        // An expanding spacer in the row after the last button keeps the grid at the top of a
        // taller page. With 13 buttons the last is in row 4 and the spacer in row 5; with 8 they
        // are in rows 2 and 3.
        grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      (info.buttons - 1) / 3 + 1, 0);
        m_stack->addWidget(page);
        m_pages << page;
    }
    // Only provisional: the click on the ceiling mount at the end of the constructor changes the
    // page.
    m_stack->setCurrentIndex(3);

    // Pictures and tool tips of the mode buttons, and the mode map.
    for (const ModeButton &mb : kModes) {
        // The buttons were created in the loop above, so this lookup depends on that loop having
        // finished.
        YdClientSvgPushBtn *b = lists[mb.page]->at(mb.number - 1);
        b->setImage(imagePath(QString::fromLatin1(mb.picture), true), QString(), 4, 2);
        b->setToolTip(languageText(tipOf(mb.picture)));
        m_modeBtnMap.insert(FISHEYE_COMB_TYPE_E(mb.mode), b);
    }
    for (int p = 0; p < 4; ++p) {
        auto *group = new QButtonGroup(this);
        // An exclusive group would not let a click uncheck the active button, which is how a view
        // is switched off. It would also cover one page only, so modeClicked() keeps the single
        // choice instead.
        group->setExclusive(false);
        for (YdClientSvgPushBtn *b : *lists[p])
            group->addButton(b);
    }

    for (int p = 0; p < 4; ++p) {
        QWidget *page = m_pages.at(p);
        // Bound to clicked, which click() emits as well; that is how the other methods change the
        // page and the mount button in one step.
        connect(m_mountBtnList.at(p), &QAbstractButton::clicked, this, [this, page] { m_stack->setCurrentWidget(page); });
    }
    for (auto it = m_modeBtnMap.cbegin(); it != m_modeBtnMap.cend(); ++it) {
        YdClientSvgPushBtn *b = it.value();
        const FISHEYE_COMB_TYPE_E mode = it.key();
        b->setCheckable(true);
        // The signal passes the state after the click: true when the mode was just chosen, false
        // when the active one was clicked again.
        connect(b, &QAbstractButton::clicked, this, [this, b, mode](bool checked) { modeClicked(b, mode, checked); });
    }
    // Comes after the connections, otherwise the mount would be checked without the page
    // following.
    m_mountBtnList.at(CeilPage)->click();
    for (QList<YdClientSvgPushBtn *> *list : lists)
        for (YdClientSvgPushBtn *b : *list) {
            // Brings each button's look in line with its state while its signals are blocked, so
            // listeners hear nothing during construction.
            const bool was = b->blockSignals(true);
            b->setBtnChecked(b->isChecked());
            b->blockSignals(was);
        }
}

// The list is in button number order, which differs from mode order on the ceiling and desktop
// pages.
QList<YdClientSvgPushBtn *> YdFisheyeModeWidget::pageButtons(Page page) const
{
    switch (page) {
    case CeilPage: return m_ceilBtnList;
    case WallPage: return m_wallBtnList;
    case DesktopPage: return m_desktopBtnList;
    case TiltPage: return m_tiltBtnList;
    }
    return {};
}

// Reads the buttons themselves. The list is empty while no view is chosen.
QList<int> YdFisheyeModeWidget::checkedModes() const
{
    QList<int> out;
    for (auto it = m_modeBtnMap.cbegin(); it != m_modeBtnMap.cend(); ++it)
        if (it.value()->isChecked())
            out << it.key();
    return out;
}

// Clicking the active button again requests FISHEYE_COMB_NONE. Example: with mode 5 active, a
// click on mode 27 unchecks 5 and requests 27; a second click on 27 requests none.
void YdFisheyeModeWidget::modeClicked(YdClientSvgPushBtn *button, FISHEYE_COMB_TYPE_E mode, bool checked)
{
    // One mode at a time across all four pages.
    for (YdClientSvgPushBtn *b : qAsConst(m_modeBtnMap))
        if (b != button)
            b->setBtnChecked(false);
    qCDebug(lcFisheye) << "FISHEYE_COMB_TYPE_E index :" << int(mode) << "bchecked:" << checked;
    emit setFisheyeModeReq(checked ? mode : FISHEYE_COMB_NONE);
}

void YdFisheyeModeWidget::setFisheyeMode(FISHEYE_COMB_TYPE_E mode)
{
    // Needed even when the mode is already active: click() toggles, so starting from a checked
    // button would send FISHEYE_COMB_NONE instead of the mode.
    for (YdClientSvgPushBtn *b : qAsConst(m_modeBtnMap))
        b->setBtnChecked(false);
    YdClientSvgPushBtn *b = m_modeBtnMap.value(mode);
    // A mode without a button, such as a none value, leaves all buttons unchecked, the page as it
    // was and no request sent.
    if (!b)
        return;
    m_mountBtnList.at(pageOfMode(mode))->click();
    // Goes through modeClicked() like an operator's click, so callers must expect
    // setFisheyeModeReq from this method.
    b->click();
    b->refreshState();
}

void YdFisheyeModeWidget::resetMode()
{
    // Dewarping is off: no mode reads as chosen, so the operator's first
    // click on any of them chooses it (a checked one would switch it off).
    for (YdClientSvgPushBtn *b : qAsConst(m_modeBtnMap))
        b->setBtnChecked(false);
    // Returns to the ceiling page. Only the mount is clicked, so this does not pass through
    // modeClicked().
    m_mountBtnList.first()->click();
}

// Qt also delivers this event when a parent is hidden or the window is minimised, so hideFisheye
// is not limited to a direct hide().
void YdFisheyeModeWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit hideFisheye();
}
