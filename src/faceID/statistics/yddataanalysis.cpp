/*
 * Builds the statistics page: five square buttons in a column and a stack with one page per tab.
 * The constructor lays out the form, then styles it, then selects the face tab; after that each
 * button click goes through selectTab, which marks the button, swaps the pictures and turns the
 * stack. Tab makers and the attendance opener sit in statics shared by all pages. Makers are read
 * while a page is being built, so they must be installed before that; the opener is looked up at
 * each use. The tabs all get the same channel tree.
 */
#include "yddataanalysis.h"

#include "language_text.h"
#include "skin_paths.h"
#include "statisticslook.h"
#include "yddataanalysiscross.h"
#include "yddataanalysisface.h"
#include "yddataanalysisheatmap.h"
#include "yddataanalysishumanvehicle.h"
#include "ydtreemodel.h"

#include <QGridLayout>
#include <QHash>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The function-local static is built on first use, so a maker can be installed even during static
// initialisation of another source file.
QHash<int, ydDataAnalysis::TabMaker> &tabMakers()
{
    static QHash<int, ydDataAnalysis::TabMaker> makers;
    return makers;
}

ydDataAnalysis::DeviceOpener &attendanceOpener()
{
    static ydDataAnalysis::DeviceOpener opener;
    return opener;
}

// One row per button: the stack page it belongs to, the text number of its tooltip, and the
// picture names for the unselected and the selected state.
struct ButtonLook {
    int tab;
    int toolTip;
    const char *off;
    const char *on;
};

// In the order of the buttons, top to bottom. The heat-map names differ in
// case: both are the pictures' own names.
const ButtonLook kLooks[5] = {
    {ydDataAnalysis::FaceTab, 1048, "faceID/faceRec_off", "faceID/faceRec_on"},
    {ydDataAnalysis::HumanVehicleTab, 1378, "faceID/humanVehicle_off", "faceID/humanVehicle_on"},
    {ydDataAnalysis::CrossTab, 1377, "faceID/Cross_off", "faceID/Cross_on"},
    {ydDataAnalysis::HeatMapTab, 1379, "faceID/heatMap_off", "faceID/heatmap_on"},
    {ydDataAnalysis::AttendanceTab, 1159, "faceID/attendanceRec_off", "faceID/attendanceRec_on"},
};

// The first flag that is set wins, so the order of the tests decides when several are on: with
// greyScheme and darkScheme both set the page is 119 grey, not 83. With no flag set it takes the
// light blue at the end.
QColor pageBackground(const StatisticsLook &look)
{
    if (look.greyScheme)
        return QColor(119, 119, 119);
    if (look.lightGreyScheme)
        return QColor(185, 185, 185);
    if (look.darkGreyScheme)
        return QColor(73, 73, 73);
    if (look.darkScheme)
        return QColor(83, 83, 83);
    if (look.paleGreyScheme)
        return QColor(234, 234, 234);
    if (look.mintScheme)
        return QColor(211, 229, 218);
    if (look.lavenderScheme)
        return QColor(221, 208, 231);
    if (look.sandScheme)
        return QColor(242, 225, 207);
    return QColor(214, 226, 236);
}

// Equal minimum and maximum sizes pin the button at 48 by 48, so the layout cannot stretch it. The
// name given here lasts only until applyPageStyle renames the buttons.
QPushButton *tabButton(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(48, 48);
    b->setMaximumSize(48, 48);
    return b;
}

} // namespace

// A second maker for the same index replaces the first, and a maker also takes precedence over the
// built-in tab of that index. Installing an empty function brings the built-in tab back. Pages
// that already exist do not change.
void ydDataAnalysis::installTabMaker(int index, TabMaker maker) { tabMakers()[index] = std::move(maker); }
void ydDataAnalysis::installAttendanceOpener(DeviceOpener opener) { attendanceOpener() = std::move(opener); }

ydDataAnalysis::ydDataAnalysis(QWidget *parent, ydTreeModel *tree)
    : QWidget(parent), m_form(new Form), m_tree(tree ? tree : ydTreeModel::instance())
{
    setupForm();
    applyPageStyle();
    Form &f = *m_form;
    connect(f.m_pBtnFaceInfoPage, &QPushButton::clicked, this, &ydDataAnalysis::showFaceTab);
    connect(f.m_pBtnCarInfoPage, &QPushButton::clicked, this, &ydDataAnalysis::showHumanVehicleTab);
    connect(f.m_pBtnCrossPage, &QPushButton::clicked, this, &ydDataAnalysis::showCrossTab);
    connect(f.m_pBtnHeatMapPage, &QPushButton::clicked, this, &ydDataAnalysis::showHeatMapTab);
    connect(f.m_pBtnAttendancePage, &QPushButton::clicked, this, &ydDataAnalysis::onAttendanceBtnClicked);
    // A fresh page always starts on the face tab.
    selectTab(f.m_pBtnFaceInfoPage, FaceTab);
    // Only the button is hidden. The attendance page stays in the stack, so the other page numbers
    // hold and onAttendanceBtnClicked can still show it.
    if (StatisticsLook::current().partnerVariant)
        f.m_pBtnAttendancePage->hide();
}

// Form holds plain pointers and owns nothing; the widgets are children of this page and are freed
// by QWidget's destructor.
ydDataAnalysis::~ydDataAnalysis() { delete m_form; }

void ydDataAnalysis::setupForm()
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydDataAnalysis"));
    resize(925, 717);
    setWindowTitle(QStringLiteral("Form"));
    f.gridLayout_5 = new QGridLayout(this);
    f.gridLayout_5->setObjectName(QStringLiteral("gridLayout_5"));
    f.gridLayout_5->setContentsMargins(0, 0, 0, 0);
    f.verticalLayout_5 = new QVBoxLayout;
    f.verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    f.m_pBtnFaceInfoPage = tabButton(this, "m_pBtnFaceInfoPage");
    f.m_pBtnCarInfoPage = tabButton(this, "m_pBtnCarInfoPage");
    f.m_pBtnCrossPage = tabButton(this, "m_pBtnCrossPage");
    f.m_pBtnHeatMapPage = tabButton(this, "m_pBtnHeatMapPage");
    f.m_pBtnAttendancePage = tabButton(this, "m_pBtnAttendancePage");
    for (QPushButton *b : {f.m_pBtnFaceInfoPage, f.m_pBtnCarInfoPage, f.m_pBtnCrossPage, f.m_pBtnHeatMapPage,
                           f.m_pBtnAttendancePage})
        f.verticalLayout_5->addWidget(b);
    // The expanding spacer takes the spare height, which keeps the buttons together at the top.
    f.verticalLayout_5->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    f.gridLayout_5->addLayout(f.verticalLayout_5, 0, 0);
    f.stackedWidget = new QStackedWidget(this);
    f.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    f.gridLayout_5->addWidget(f.stackedWidget, 0, 1);

    // Each tab is made without a parent and then added.
    const auto make = [this](int index, const char *name) -> QWidget * {
        QWidget *w = nullptr;
        // value() gives an empty function for an index with no maker and, unlike operator[], adds
        // no entry to the table.
        const TabMaker maker = tabMakers().value(index);
        if (maker)
            w = maker(m_tree);
        else if (index == FaceTab)
            w = new ydDataAnalysisFace(m_tree);
        else if (index == HumanVehicleTab)
            w = new ydDataAnalysisHumanVehicle(m_tree);
        else if (index == HeatMapTab)
            w = new ydDataAnalysisHeatMap(m_tree);
        else if (index == CrossTab)
            w = new ydDataAnalysisCross(m_tree);
        // Reached when a maker returns null or when no maker and no built-in class exist, as for
        // an attendance tab without a maker. The blank page keeps its place, so the pages after it
        // are not shifted.
        if (!w)
            w = new QWidget;
        w->setObjectName(QLatin1String(name));
        // The stack becomes the parent and so the owner. The page number comes from the order of
        // these calls, not from `index`.
        m_form->stackedWidget->addWidget(w);
        return w;
    };
    // These calls must follow TabIndex, because selectTab uses its values as page numbers: the
    // cross tab is made fourth and so becomes page 3, which is CrossTab. The buttons have a
    // different order, with cross-counting above the heat map.
    f.m_pWidgetFace = make(FaceTab, "m_pWidgetFace");
    f.m_pWidgetHumanVehicle = make(HumanVehicleTab, "m_pWidgetHumanVehicle");
    f.m_pWidgetHeatMap = make(HeatMapTab, "m_pWidgetHeatMap");
    f.m_pWidgetCross = make(CrossTab, "m_pWidgetCross");
    f.m_pWidgetAttendance = make(AttendanceTab, "m_pWidgetAttendance");
    f.stackedWidget->setCurrentIndex(0);
}

void ydDataAnalysis::applyPageStyle()
{
    Form &f = *m_form;
    // Without this a child widget does not paint its palette's Window colour, and the background
    // set below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, pageBackground(StatisticsLook::current()));
    setPalette(pal);
    // The order must match the rows of kLooks, since the loop pairs button and look by position.
    const QPushButton *buttons[5] = {f.m_pBtnFaceInfoPage, f.m_pBtnCarInfoPage, f.m_pBtnCrossPage,
                                     f.m_pBtnHeatMapPage, f.m_pBtnAttendancePage};
    for (int i = 0; i < 5; ++i) {
        auto *b = const_cast<QPushButton *>(buttons[i]);
        // All five buttons get one shared name, so a single style sheet rule can address them.
        // From here on they cannot be found by their former names, only through Form.
        b->setObjectName(QStringLiteral("tabbutton"));
        b->setIconSize(QSize(48, 48));
        b->setToolTip(languageText(kLooks[i].toolTip));
        b->setIcon(QIcon(imagePath(QLatin1String(kLooks[i].off))));
    }
}

void ydDataAnalysis::setBtnSelected(QPushButton *button, bool selected)
{
    if (!button)
        return;
    button->setProperty("selected", selected);
    // Qt does not evaluate property selectors again when a dynamic property changes; removing and
    // reapplying the style makes it do so.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

// The button chooses the pictures and `index` the page, and nothing checks that they belong
// together, so callers must pass a matching pair. The heat-map button, for instance, is row 3 of
// kLooks but goes with page 2.
void ydDataAnalysis::selectTab(QPushButton *button, int index)
{
    Form &f = *m_form;
    QPushButton *buttons[5] = {f.m_pBtnFaceInfoPage, f.m_pBtnCarInfoPage, f.m_pBtnCrossPage, f.m_pBtnHeatMapPage,
                               f.m_pBtnAttendancePage};
    for (QPushButton *b : buttons)
        setBtnSelected(b, b == button);
    for (int i = 0; i < 5; ++i)
        buttons[i]->setIcon(QIcon(imagePath(QLatin1String(buttons[i] == button ? kLooks[i].on : kLooks[i].off))));
    f.stackedWidget->setCurrentIndex(index);
}

// The face and the human and vehicle slots also clear the tree's face statistics selection; the
// other three tabs leave it alone. The constructor calls selectTab directly, so building a page
// does not touch the shared selection.
void ydDataAnalysis::showFaceTab()
{
    selectTab(m_form->m_pBtnFaceInfoPage, FaceTab);
    if (m_tree)
        m_tree->clearFaceStatisticsSelection();
}

void ydDataAnalysis::showHumanVehicleTab()
{
    selectTab(m_form->m_pBtnCarInfoPage, HumanVehicleTab);
    if (m_tree)
        m_tree->clearFaceStatisticsSelection();
}

void ydDataAnalysis::showCrossTab() { selectTab(m_form->m_pBtnCrossPage, CrossTab); }
void ydDataAnalysis::showHeatMapTab() { selectTab(m_form->m_pBtnHeatMapPage, HeatMapTab); }
void ydDataAnalysis::onAttendanceBtnClicked() { selectTab(m_form->m_pBtnAttendancePage, AttendanceTab); }

void ydDataAnalysis::openAttendanceForDevice(DeviceIteminfo *device)
{
    // Without an installed opener the call does nothing. The opener gets whatever widget stands in
    // the attendance place, which may be the blank one.
    if (attendanceOpener())
        attendanceOpener()(m_form->m_pWidgetAttendance, device);
}
