/*
 * Builds a page of tiles in two framed groups from one static table and turns a click on a tile
 * into a request to open its page. The constructor creates the widgets first, then names, styles
 * and titles them, then connects the tiles, and each stage relies on the one before. The tile list
 * in the form runs parallel to the table, so both must keep the same order. Pointing at a tile
 * fills a description bar at the foot, and leaving it hides the bar. The account's rights and the
 * customer flags decide which tiles show, and a change of user applies them again.
 */
#include "ydhomepage.h"

#include "language_text.h"
#include "logincontext.h"
#include "skin_paths.h"
#include "sspushbutton.h"
#include "window_common.h"
#include "ydaccounttablemodel.h"
#include "ydcuruserright.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QSettings>
#include <QToolButton>
#include <QUrl>

namespace {

// One tile. The object name is also the key updateButtonVisibility looks it up by, so a rename
// must be made in both places. The page index is independent of the position in the table: the
// seventh entry opens page 21. The text is a language text number, and the image is a base name to
// which "_hover" is added for the second picture.
struct HomeButton {
    const char *objectName;
    bool operationGroup;
    int pageIndex;
    int text;
    const char *image;
};

// In layout order, left to right, operation group first.
const HomeButton kButtons[] = {
    {"m_pBtnPreview", true, 0, 131, "home/controlPanel/01_MainView"},
    {"m_pBtnRemotePlayBack", true, 1, 213, "home/controlPanel/02_RemotePB"},
    {"m_pBtnLocalPlayBack", true, 2, 626, "home/controlPanel/03_LocalPB"},
    {"m_pBtnLocalLog", true, 3, 369, "home/controlPanel/04_Log"},
    {"m_pBtnFileManege", true, 4, 627, "home/controlPanel/05_File"},
    {"m_pBtnFaceID", true, 5, 628, "home/controlPanel/06_Face"},
    {"m_pBtnTopology", true, 21, 1699, "home/controlPanel/22_Topology"},
    {"m_pFaceAttendance", true, 16, 1159, "home/controlPanel/17_Attendance"},
    {"m_pBtnAISearch", true, 15, 1529, "home/controlPanel/19_AI_Search"},
    {"m_pDataAnalysis", true, 19, 1530, "home/controlPanel/20_Data_Analysis"},
    {"m_pBtnScene", true, 20, 1531, "home/controlPanel/21_Scene"},
    {"m_pBtnDeviceManege", false, 6, 843, "home/controlPanel/07_Device"},
    {"m_pBtnAlarmConfig", false, 7, 629, "home/controlPanel/08_AlarmConfig"},
    {"m_pBtnCruiseSetting", false, 8, 630, "home/controlPanel/09_Cruise"},
    {"m_pBtnAccountManege", false, 9, 631, "home/controlPanel/10_Account"},
    {"m_pBtnLocalRecord", false, 10, 1042, "home/controlPanel/11_Record"},
    {"m_pBtnSystemConfig", false, 11, 276, "home/controlPanel/12_Config"},
    {"m_pBtnIntelligentSearch", false, 12, 632, "home/controlPanel/13_Intelligent"},
    {"m_pBtnFaceConfig", false, 18, 1393, "home/controlPanel/16_AISearch"},
    {"m_pBtnEmap", false, 13, 1126, "home/controlPanel/14_Map"},
    {"m_pBtnEmapView", false, 22, 2336, "home/controlPanel/23_MapView"},
};

// The customer's web address shown at the foot under customer profile flag
// 36; a setting of that customer build.
const char *const kCustomerSiteKey = "function-customize/CustomerSite";

// Builds one framed group and hands its title label and its still empty button row back through
// the pointers, which must not be null. The widgets belong to the frame and the rows to its
// layout, so the caller frees nothing.
QFrame *groupFrame(QWidget *parent, QLabel **title, QHBoxLayout **buttonRow, bool configGroup)
{
    auto *frame = new QFrame(parent);
    frame->setMinimumHeight(200);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *v = new QVBoxLayout(frame);
    v->setSpacing(3);
    v->setContentsMargins(0, 0, 0, 0);
    auto *titleRow = new QHBoxLayout;
    titleRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    *title = new QLabel(frame);
    titleRow->addWidget(*title);
    titleRow->addSpacerItem(new QSpacerItem(418, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    *buttonRow = new QHBoxLayout;
    (*buttonRow)->setSpacing(16);
    // The side margins are kept as the layout reports them; just the top and bottom get values of
    // their own.
    int l, t, r, b;
    (*buttonRow)->getContentsMargins(&l, &t, &r, &b);
    (*buttonRow)->setContentsMargins(l, 15, r, 25);
    // In the configuration group spare height is shared 1 to 5 between title and tiles; the
    // operation group sets no stretch.
    v->addLayout(titleRow, configGroup ? 1 : 0);
    v->addLayout(*buttonRow, configGroup ? 5 : 0);
    return frame;
}

} // namespace

YdHomepage::YdHomepage(QWidget *parent)
    : QWidget(parent), m_form(new Form)
{
    // The pictures must be registered before applyAppearance loads them by path.
    ydwin::initWindowResources();
    setupForm();
    applyAppearance();
    connectButtons();
    // The information bar describes the tile under the mouse: none yet.
    clearInfo(-1);
}

// The form holds plain pointers to widgets that are children of the page; QWidget deletes those
// afterwards.
YdHomepage::~YdHomepage() { delete m_form; }

// Maps a page index, not a table position, to a language text number. 0 means no description,
// which showInfo turns into an empty text. Pages 14 and 17 have descriptions although no tile in
// the table opens them.
int YdHomepage::descriptionText(int pageIndex)
{
    switch (pageIndex) {
    case 0: return 633;
    case 1: return 2580;
    case 2: return 635;
    case 3: return 636;
    case 4: return 637;
    case 5: return 638;
    case 6: return 639;
    case 7: return 640;
    case 8: return 641;
    case 9: return 642;
    case 10: return 643;
    case 11: return 644;
    case 12: return 645;
    case 13: return 1127;
    case 14: return 1129;
    case 15: return ydwin::customerFlag(5) ? 2607 : 1532;
    case 17: return 1166;
    case 18: return 1194;
    case 19: return 1533;
    case 20: return 1534;
    case 21: return 1700;
    case 22: return 2335;
    default: return 0; // 16 (attendance) has no description
    }
}

HomeToolButton *YdHomepage::button(const QString &objectName) const
{
    // Tiles keep the names from the table, while applyAppearance renames the frames and labels
    // around them, so this search works at any time after setupForm. An unknown name gives null.
    for (HomeToolButton *b : m_form->buttons)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

void YdHomepage::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdHomepage"));
    resize(1251, 644);
    setMinimumWidth(1000);
    auto *page = new QVBoxLayout(this);
    page->setSpacing(20);
    page->setContentsMargins(10, 10, 10, 10);

    QHBoxLayout *operationRow = nullptr;
    QHBoxLayout *configRow = nullptr;
    m_form->m_pFrameOperation = groupFrame(this, &m_form->m_pOperationTitleLab, &operationRow, false);
    m_form->m_pFrameConfig = groupFrame(this, &m_form->m_pConfigTitleLab, &configRow, true);
    // Together with the matching spacers after the loop this centres the tiles. Hidden tiles take
    // no room, so those that remain stay centred.
    operationRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    configRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (const HomeButton &def : kButtons) {
        QFrame *frame = def.operationGroup ? m_form->m_pFrameOperation : m_form->m_pFrameConfig;
        auto *b = new HomeToolButton(frame);
        b->setObjectName(QLatin1String(def.objectName));
        (def.operationGroup ? operationRow : configRow)->addWidget(b);
        // Appended in table order, hidden tiles included, because applyAppearance pairs tile i
        // with table entry i.
        m_form->buttons.append(b);
    }
    operationRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    configRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_form->m_pInfoBottom = new QFrame(this);
    m_form->m_pInfoBottom->setMinimumSize(740, 52);
    m_form->m_pInfoBottom->setFrameShape(QFrame::StyledPanel);
    m_form->m_pInfoBottom->setFrameShadow(QFrame::Raised);
    // Hidden while it describes nothing, its room kept so that the tiles do
    // not move when a tile's description shows.
    QSizePolicy infoPolicy = m_form->m_pInfoBottom->sizePolicy();
    infoPolicy.setRetainSizeWhenHidden(true);
    m_form->m_pInfoBottom->setSizePolicy(infoPolicy);
    auto *infoBox = new QVBoxLayout(m_form->m_pInfoBottom);
    infoBox->setSpacing(2);
    infoBox->setContentsMargins(3, 3, 3, 3);
    auto *infoRow = new QHBoxLayout;
    infoRow->setSpacing(10);
    infoRow->setContentsMargins(3, 3, 3, 3);
    m_form->m_pBtnMenuInfo = new QToolButton(m_form->m_pInfoBottom);
    m_form->m_pBtnMenuInfo->setFixedSize(27, 27);
    m_form->m_pInfoBottomLab = new QLabel(m_form->m_pInfoBottom);
    infoRow->addWidget(m_form->m_pBtnMenuInfo);
    infoRow->addWidget(m_form->m_pInfoBottomLab);
    infoBox->addLayout(infoRow);

    auto *linkRow = new QHBoxLayout;
    int l, t, r, b;
    linkRow->getContentsMargins(&l, &t, &r, &b);
    // The right margin stays as reported, while the left is set to 0.
    linkRow->setContentsMargins(0, 6, r, 6);
    m_form->m_pLablink = new QLabel(this);
    // The name is what ties the label to on_m_pLablink_linkActivated. With another name the click
    // would reach no slot.
    m_form->m_pLablink->setObjectName(QStringLiteral("m_pLablink"));
    linkRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    linkRow->addWidget(m_form->m_pLablink);
    linkRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // The expanding spacers share out the spare height, so the groups spread over a tall page
    // instead of sticking to its top.
    page->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addWidget(m_form->m_pFrameOperation);
    page->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addWidget(m_form->m_pFrameConfig);
    page->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addWidget(m_form->m_pInfoBottom);
    page->addSpacerItem(new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addLayout(linkRow);

    // Connects slots of the form on_<object name>_<signal> to children that exist by now, so it
    // has to follow the creation and naming of the link label.
    QMetaObject::connectSlotsByName(this);
}

void YdHomepage::applyAppearance()
{
    setObjectName(QStringLiteral("YdHomepage"));
    // A plain child widget paints its palette's window colour only with this set; without it the
    // colour chosen below would not show.
    setAutoFillBackground(true);
    QColor colour(245, 247, 248);
    // The first matching flag wins: with 83 and 80 both set, the page gets 119, 119, 119.
    if (ydwin::customerFlag(83))
        colour = QColor(119, 119, 119);
    else if (ydwin::customerFlag(66))
        colour = QColor(185, 185, 185);
    else if (ydwin::customerFlag(90))
        colour = QColor(236, 236, 236);
    else if (ydwin::customerFlag(80))
        colour = QColor(83, 83, 83);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(colour, Qt::SolidPattern));
    setPalette(pal);

    if (ydwin::customerFlag(36)) {
        const QString site = Model_Settings::qsettings()->value(QLatin1String(kCustomerSiteKey)).toString();
        // With this off the label emits linkActivated instead of opening the address itself, so
        // the click arrives in the slot at the end of the file.
        m_form->m_pLablink->setOpenExternalLinks(false);
        // The setting goes into rich text twice, as link target and as visible text. Escaping
        // keeps characters such as & or < from being read as markup.
        m_form->m_pLablink->setText(QStringLiteral("<a href=\"") + site.toHtmlEscaped() + QStringLiteral("\">") +
                                    site.toHtmlEscaped());
        m_form->m_pLablink->show();
    } else {
        m_form->m_pLablink->hide();
    }
    // The titles still receive their texts further down; they are merely not shown.
    if (ydwin::customerFlag(113)) {
        m_form->m_pOperationTitleLab->hide();
        m_form->m_pConfigTitleLab->hide();
    }
    // Both titles share one name, as do both frames, so one style sheet rule by name covers the
    // pair. A search by name would find just one of them.
    m_form->m_pOperationTitleLab->setObjectName(QStringLiteral("HomepageTitleLabe"));
    m_form->m_pConfigTitleLab->setObjectName(QStringLiteral("HomepageTitleLabe"));
    m_form->m_pFrameOperation->setObjectName(QStringLiteral("HomepageOperationFrame"));
    m_form->m_pFrameConfig->setObjectName(QStringLiteral("HomepageOperationFrame"));
    m_form->m_pInfoBottom->setObjectName(QStringLiteral("HomepageBottomFrame"));
    m_form->m_pBtnMenuInfo->setObjectName(QStringLiteral("HomepageMenuInfo"));
    m_form->m_pInfoBottomLab->setObjectName(QStringLiteral("HomepageBottomLabe"));
    // The selector matches by object name, so it has to agree with the name given to the bar a few
    // lines above.
    if (ydwin::customerFlag(61))
        m_form->m_pInfoBottom->setStyleSheet(QStringLiteral("QFrame#HomepageBottomFrame{border:1px solid #23a3a4;}"));
    m_form->m_pOperationTitleLab->setText(languageText(760));
    m_form->m_pConfigTitleLab->setText(languageText(761));
    m_form->m_pBtnMenuInfo->setIconSize(QSize(27, 27));
    m_form->m_pBtnMenuInfo->setIcon(QIcon(imagePath(QStringLiteral("home/controlPanel/MenuInfo"))));

    for (int i = 0; i < m_form->buttons.size(); ++i) {
        const HomeButton &def = kButtons[i];
        int text = def.text;
        // Under customer flag 5 the tile of page 8 has a different title; its page and picture
        // stay the same.
        if (def.pageIndex == 8 && ydwin::customerFlag(5))
            text = 2625;
        HomeToolButton *b = m_form->buttons[i];
        b->setTitle(languageText(text), def.pageIndex);
        const QString image = QLatin1String(def.image);
        // For the device tile the two paths are built from home/controlPanel/07_Device and
        // home/controlPanel/07_Device_hover.
        b->setImages(imagePath(image), imagePath(image + QStringLiteral("_hover")), QString(), QString());
    }
    // Called here so that the tiles are already right when the page first shows, without waiting
    // for a change of user.
    updateButtonVisibility();
}

void YdHomepage::connectButtons()
{
    // The signals carry the page index given to setTitle, which is why the slots can use it
    // directly.
    for (HomeToolButton *b : m_form->buttons) {
        connect(b, &HomeToolButton::mouseEnter, this, &YdHomepage::showInfo);
        connect(b, &HomeToolButton::mouseLeave, this, &YdHomepage::clearInfo);
        connect(b, &HomeToolButton::mouseClicked, this, &YdHomepage::openPage);
    }
    // Without an account model the tiles keep the state set at construction, as nothing then
    // reports a change of user.
    if (ydAccountTableModel *accounts = LoginContext::instance().accountModel())
        connect(accounts, &ydAccountTableModel::curUserChangeSingal, this, &YdHomepage::OnUserChangeResponse);
}

void YdHomepage::setButtonsLocked(bool locked)
{
    for (HomeToolButton *b : m_form->buttons)
        b->setMouseDisabled(locked);
}

// Applies the rules from general to special, with later calls overriding earlier ones, so the
// order matters. Tiles not named here, such as live preview or system configuration, are left as
// they are.
void YdHomepage::updateButtonVisibility()
{
    const YdCurUserRight *rights = LoginContext::instance().curUserRight();
    // With no rights object every check answers false, so the tiles that depend on a right are
    // hidden.
    auto right = [rights](bool (YdCurUserRight::*check)() const) { return rights && (rights->*check)(); };
    // A name without a tile is skipped silently, so a misspelt name has no visible effect other
    // than the rule not working.
    auto show = [this](const char *name, bool visible) {
        if (HomeToolButton *b = button(QLatin1String(name)))
            b->setVisible(visible);
    };
    using ydwin::customerFlag;
    show("m_pBtnAlarmConfig", right(&YdCurUserRight::canConfigureAlarms));
    show("m_pBtnLocalLog", right(&YdCurUserRight::canManageLogs));
    show("m_pBtnAISearch", customerFlag(137) && right(&YdCurUserRight::canUseAISearch));
    show("m_pBtnScene", right(&YdCurUserRight::canUseAIScene));
    show("m_pDataAnalysis", right(&YdCurUserRight::canAnalyzeData));
    // One of these flags is enough, but the account needs the right as well.
    const bool topologyCustomer = customerFlag(7) || customerFlag(38) || customerFlag(1) || customerFlag(108) ||
                                  customerFlag(111) || customerFlag(6) || customerFlag(129);
    show("m_pBtnTopology", topologyCustomer && right(&YdCurUserRight::canManageTopology));
    show("m_pFaceAttendance", right(&YdCurUserRight::canUseAttendance));
    show("m_pBtnFaceConfig", right(&YdCurUserRight::canConfigureAI));
    const bool maps = right(&YdCurUserRight::canManageEmaps);
    show("m_pBtnEmap", maps);
    show("m_pBtnEmapView", maps);
    show("m_pBtnDeviceManege", right(&YdCurUserRight::canManageDevices));
    // Local playback and file management are the only roads to what this
    // computer recorded and snapped (no hot key or menu leads there): their
    // tiles show for everyone, as the local recording's does; the local
    // playback page plays only the channels the account may play back.
    show("m_pBtnLocalPlayBack", true);
    show("m_pBtnFileManege", true);
    show("m_pBtnIntelligentSearch", false);
    // These customers get no map tiles even when the account may manage maps, so this has to come
    // after the rights were applied.
    if (customerFlag(68) || customerFlag(85)) {
        show("m_pBtnEmap", false);
        show("m_pBtnEmapView", false);
    }
    show("m_pBtnFaceID", false);
    // The early return skips the last line, so attendance keeps the state its right gave it. With
    // flags 82 and 5 both set, this branch decides.
    if (customerFlag(82)) {
        for (const char *name : {"m_pBtnTopology", "m_pDataAnalysis", "m_pBtnScene", "m_pBtnCruiseSetting",
                                 "m_pBtnEmap", "m_pBtnEmapView"})
            show(name, false);
        return;
    }
    if (customerFlag(5)) {
        for (const char *name : {"m_pBtnScene", "m_pFaceAttendance", "m_pBtnEmap", "m_pBtnEmapView"})
            show(name, false);
        return;
    }
    // Reached without flags 82 and 5. An account with the attendance right has the tile shown
    // further up and hidden again here, so in the end the tile appears only under flag 82.
    show("m_pFaceAttendance", false);
}

// The parameter is there to fit the mouseLeave signal; its value is not used, so the constructor
// can pass -1.
void YdHomepage::clearInfo(int)
{
    m_form->m_pBtnMenuInfo->hide();
    m_form->m_pInfoBottomLab->hide();
    // An empty frame at the foot of the page would look unfinished.
    m_form->m_pInfoBottom->hide();
}

void YdHomepage::openPage(int index) { emit openPageRequest(index); }

// The bar's parts were hidden one by one in clearInfo, so each has to be shown again here. The
// label is filled first because the tooltip copies its text.
void YdHomepage::showInfo(int index)
{
    const int text = descriptionText(index);
    m_form->m_pInfoBottomLab->setText(text ? languageText(text) : QString());
    // The icon of the description says what the description says.
    m_form->m_pBtnMenuInfo->setToolTip(m_form->m_pInfoBottomLab->text());
    m_form->m_pBtnMenuInfo->show();
    m_form->m_pInfoBottomLab->show();
    m_form->m_pInfoBottom->show();
}

// Titles and pictures do not depend on the user, so the visibility rules alone are run again.
void YdHomepage::OnUserChangeResponse() { updateButtonVisibility(); }

void YdHomepage::resizeBtnsRsp(int height)
{
    // Multiplying first matters in whole numbers, since 140 / 768 alone would be 0. A height of
    // 768 gives 140, and 1080 gives 151200 / 768 = 196, rounded down.
    const int side = height * 140 / 768;
    // Hidden tiles are resized too, so one that a later change of user brings back has the right
    // size at once.
    for (HomeToolButton *b : m_form->buttons)
        b->setFixedSize(side, side);
}

// No connect call names this slot; connectSlotsByName finds it by its name, so renaming it or the
// label cuts the link off. The argument is the link target with the HTML escaping already undone.
void YdHomepage::on_m_pLablink_linkActivated(const QString &link) { QDesktopServices::openUrl(QUrl(link)); }
