#include "ptzcontrolwidgetver2.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ptzrangenumbers.h"
#include "presetcruisedelegate.h"
#include "presetcruisemodel.h"
#include "previewenv.h"
#include "ptzcommands.h"
#include "ptzenv.h"
#include "ptzpushbutton.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The chooser's entries: what the device names, the text, the page's mode value.
struct ModeEntry {
    const char *offered;
    int text;
    const char *mode;
};
const ModeEntry kModes[] = {{"Mode_Preset_Point", 1881, "No_Cruise"},
                            {"Mode_Watch_Mode", 1892, "Mode_Watch_Mode"},
                            {"Mode_Line_Scan", 1883, "Mode_Line_Scan"},
                            {"Mode_Trace", 1884, "Mode_Trace"},
                            {"Mode_Pattern_Scan", 1885, "Mode_Pattern_Scan"}};
const ModeEntry kWatchModes[] = {{"Mode_Default_Cruise", 1903, "Mode_Default_Cruise"},
                                 {"Mode_Watch_Point", 1882, "Mode_Watch_Point"},
                                 {"Mode_Line_Scan", 1883, "Mode_Line_Scan"},
                                 {"Mode_Trace", 1884, "Mode_Trace"},
                                 {"Mode_Pattern_Scan", 1885, "Mode_Pattern_Scan"}};
const char *const kQuickUse[] = {"Ptz_QuickUse_3DPosition", "Ptz_QuickUse_AutoFocus",  "Ptz_QuickUse_WatchMode",
                                 "Ptz_QuickUse_PtzReset",   "Ptz_QuickUse_LensReset", "Ptz_QuickUse_ManualHumanTrace"};

bool itemsContain(const QJsonValue &v, const char *name)
{
    return v.toObject().value("items").toArray().contains(QJsonValue(QLatin1String(name)));
}

YdClientSvgPushBtn *spriteButton(QWidget *parent, const char *name, const char *picture, int tip, QSize min,
                                 QSize max = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(min);
    b->setMaximumSize(max);
    b->setImage(imagePath(QLatin1String(picture), true), QString(), 4, 2);
    if (tip > 0)
        b->setToolTip(languageText(tip));
    return b;
}

QPushButton *iconButton(QWidget *parent, const char *name, const char *icon)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(imagePath(QLatin1String(icon), true)));
    return b;
}

YdXPComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new YdXPComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMinimumHeight(35);
    return c;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, bool wrap = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(wrap);
    return l;
}

} // namespace

int mStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                      QStyleHintReturn *returnData) const
{
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
        return int(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

PTZControlWidgetVer2::PTZControlWidgetVer2(QWidget *parent)
    : QWidget(parent)
{
    confirmReset = [this] { return YdPtzEnv::instance()->confirm(languageText(1896), languageText(309), this); };
    buildForm();
    m_presetModel = new presetCruiseModel(this);
    m_presetDelegate = new presetCruiseDelegate(this);
    tableView->setModel(m_presetModel);
    tableView->setItemDelegate(m_presetDelegate);
    tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tableView->horizontalHeader()->hide();
    tableView->setFocusPolicy(Qt::NoFocus);
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    tableView->setMouseTracking(true);
    tableView->setMinimumHeight(145);
    for (const ModeEntry &m : kModes)
        m_modeNames << languageText(m.text);
    for (const ModeEntry &m : kWatchModes)
        m_watchModeNames << languageText(m.text);
    m_pChkUtc->hide();
    m_pComUtc->hide();
    listWidget->setMinimumHeight(130);
    m_tourModel = new presetTourModel(this);
    m_tourDelegate = new presetTourDelegate(this);
    tableView_2->setModel(m_tourModel);
    tableView_2->setItemDelegate(m_tourDelegate);
    tableView_2->verticalHeader()->hide();
    tableView_2->setAlternatingRowColors(true);
    tableView_2->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_2->setFocusPolicy(Qt::NoFocus);
    tableView_2->setShowGrid(false);
    tableView_2->verticalHeader()->setDefaultSectionSize(40);
    adjustTableColumns();
    stackedWidget->setMaximumWidth(230);
    for (QWidget *w : {static_cast<QWidget *>(PTZZoomOut), static_cast<QWidget *>(PTZZoomIn),
                       static_cast<QWidget *>(PTZFocusNear), static_cast<QWidget *>(PTZFocusFar),
                       static_cast<QWidget *>(PTZIRISMinus), static_cast<QWidget *>(PTZIRISAdd)})
        w->installEventFilter(this);
    for (YdXPComboBox *c : pageCombos())
        c->installEventFilter(this);
    // A proxy over a base style of its own: handed the slider's current style
    // (the application's, or its style sheet's) the proxy would take that
    // over as its own child and become its proxy for every widget. The
    // slider does not own a style set on it: the proxy goes with the slider.
    auto *sliderStyle = new mStyle;
    sliderStyle->setParent(ptzhorizontalSlider);
    ptzhorizontalSlider->setStyle(sliderStyle);
    m_ipcCruiseTimer = new QTimer(this);
    m_ipcCruiseTimer->setInterval(1);
    m_pChkUtc->setText(languageText(1519));
    connectControls();
}

PTZControlWidgetVer2::~PTZControlWidgetVer2() = default;

QList<YdXPComboBox *> PTZControlWidgetVer2::pageCombos() const
{
    // The utc protocol list is left out: it still follows the wheel.
    return {comboxMode,    comboxModeWm,     comboxSpeedLc,        comboxTrackPs,
            comboxTrackTour, comboxVariableWm, comboxTimeIntervalWm, comboxTimeIntervalTour};
}

void PTZControlWidgetVer2::buildForm()
{
    setObjectName(QStringLiteral("PTZControlWidgetVer2"));
    resize(260, 714);
    setMinimumWidth(250);
    auto *grid = new QGridLayout(this);
    auto *col = new QVBoxLayout();
    grid->addLayout(col, 0, 0);

    auto *row1 = new QHBoxLayout();
    PtzDisc = new PTZPushButton(this);
    PtzDisc->setObjectName(QStringLiteral("PtzDisc"));
    PtzDisc->setFixedSize(PTZPushButton::kCellSize, PTZPushButton::kCellSize);
    PtzDisc->setDiscImage(imagePath(QStringLiteral("preview/PTZ_disc"), true), PTZPushButton::kCellSize);
    row1->addStretch();
    row1->addWidget(PtzDisc);
    row1->addStretch();
    col->addLayout(row1);

    auto *row2 = new QHBoxLayout();
    sliderminusButton = new QToolButton(this);
    sliderplusButton = new QToolButton(this);
    for (auto *b : {sliderminusButton, sliderplusButton}) {
        b->setMinimumSize(24, 24);
        b->setMaximumHeight(24);
        b->setIconSize(QSize(24, 24));
    }
    sliderminusButton->setIcon(QIcon(imagePath(QStringLiteral("preview/Speed-"), true)));
    sliderplusButton->setIcon(QIcon(imagePath(QStringLiteral("preview/Speed+"), true)));
    ptzhorizontalSlider = new QSlider(Qt::Horizontal, this);
    ptzhorizontalSlider->setObjectName(QStringLiteral("ptzhorizontalSlider"));
    ptzhorizontalSlider->setMinimumSize(118, 24);
    ptzhorizontalSlider->setMaximumHeight(24);
    ptzhorizontalSlider->setRange(1, 10);
    row2->addWidget(sliderminusButton);
    row2->addWidget(ptzhorizontalSlider);
    row2->addWidget(sliderplusButton);
    col->addLayout(row2);

    auto *row3 = new QHBoxLayout();
    const QSize lensMin(48, 48);
    PTZZoomOut = spriteButton(this, "PTZZoomOut", "preview/zoomout", 316, lensMin);
    PTZZoomIn = spriteButton(this, "PTZZoomIn", "preview/zoomin", 319, lensMin);
    PTZFocusNear = spriteButton(this, "PTZFocusNear", "preview/focusnear", 1878, lensMin);
    PTZFocusFar = spriteButton(this, "PTZFocusFar", "preview/focusfar", 1877, lensMin);
    PTZIRISMinus = spriteButton(this, "PTZIRISMinus", "preview/irisminus", 1880, lensMin);
    PTZIRISAdd = spriteButton(this, "PTZIRISAdd", "preview/irisadd", 1879, lensMin);
    const QList<QPair<QWidget *, QWidget *>> lensColumns = {
        {PTZZoomOut, PTZZoomIn}, {PTZFocusNear, PTZFocusFar}, {PTZIRISMinus, PTZIRISAdd}};
    for (int i = 0; i < lensColumns.size(); ++i) {
        auto *v = new QVBoxLayout();
        v->addWidget(lensColumns[i].first);
        v->addWidget(lensColumns[i].second);
        row3->addLayout(v);
        if (i < 2)
            row3->addStretch();
    }
    col->addLayout(row3);

    auto *row4 = new QHBoxLayout();
    row4->setSpacing(6);
    const QSize qMin(30, 36), qMax(36, 36);
    btn_3dPostion = spriteButton(this, "btn_3dPostion", "preview/3dpostion", 1888, qMin, qMax);
    btn_AutoFocus = spriteButton(this, "btn_AutoFocus", "preview/autofocus", 1889, qMin, qMax);
    btn_Reset = spriteButton(this, "btn_Reset", "preview/reset", 1891, qMin, qMax);
    btn_WatchMode = spriteButton(this, "btn_WatchMode", "preview/watchmode", 1892, qMin, qMax);
    btn_lensReset = spriteButton(this, "btn_lensReset", "preview/lensreset", 1890, qMin, qMax);
    btn_ManualHumanTrace =
        spriteButton(this, "btn_ManualHumanTrace", "preview/humantrace", 1894, qMin, QSize(36, QWIDGETSIZE_MAX));
    for (auto *b : {btn_3dPostion, btn_AutoFocus, btn_Reset, btn_WatchMode, btn_lensReset, btn_ManualHumanTrace})
        row4->addWidget(b);
    for (auto *b : {btn_3dPostion, btn_ManualHumanTrace, btn_WatchMode})
        b->setCheckable(true);
    col->addLayout(row4);

    auto *row5 = new QHBoxLayout();
    m_pChkUtc = new QCheckBox(this);
    m_pChkUtc->setObjectName(QStringLiteral("m_pChkUtc"));
    m_pChkUtc->setMinimumHeight(35);
    m_pComUtc = combo(this, "m_pComUtc");
    row5->addWidget(m_pChkUtc);
    row5->addWidget(m_pComUtc);
    col->addLayout(row5);
    comboxMode = combo(this, "comboxMode");
    col->addWidget(comboxMode);
    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    col->addWidget(stackedWidget);

    // Page 0: preset points.
    auto *p0 = new QWidget();
    p0->setObjectName(QStringLiteral("m_pPresetCruise"));
    auto *v0 = new QVBoxLayout(p0);
    v0->setSpacing(3);
    v0->setContentsMargins(0, 0, 0, 0);
    auto *h7 = new QHBoxLayout();
    btn_oldCruise = iconButton(p0, "btn_oldCruise", "preview/ptzplay");
    btn_oldCruise->setFixedWidth(50);
    h7->addWidget(btn_oldCruise);
    h7->addStretch();
    v0->addLayout(h7);
    tableView = new QTableView(p0);
    tableView->setObjectName(QStringLiteral("tableView"));
    v0->addWidget(tableView);

    // Page 1: watch mode.
    auto *p1 = new QWidget();
    p1->setObjectName(QStringLiteral("m_pWatchMode"));
    auto *g1 = new QGridLayout(p1);
    comboxTimeIntervalWm = combo(p1, "comboxTimeIntervalWm");
    comboxModeWm = combo(p1, "comboxModeWm");
    comboxVariableWm = combo(p1, "comboxVariableWm");
    btn_watchModeCruise = iconButton(p1, "btn_watchModeCruise", "preview/ptzplay");
    btn_watchModeSave = iconButton(p1, "btn_watchModeSave", "preview/ptzsave");
    for (auto *b : {btn_watchModeCruise, btn_watchModeSave})
        b->setMinimumSize(50, 30);
    g1->addWidget(label(p1, "m_pLabelTimeIntervalWm", languageText(1898), true), 0, 0);
    g1->addWidget(comboxTimeIntervalWm, 0, 1);
    g1->addWidget(label(p1, "m_pLabelMode", languageText(801), true), 1, 0);
    g1->addWidget(comboxModeWm, 1, 1);
    m_pLabelVariableWm = label(p1, "m_pLabelVariableWm", QStringLiteral("Speed"), true);
    g1->addWidget(m_pLabelVariableWm, 2, 0);
    g1->addWidget(comboxVariableWm, 2, 1);
    g1->addWidget(label(p1, "m_pLabelCruiseWm", languageText(812), true), 3, 0);
    g1->addWidget(btn_watchModeCruise, 3, 1);
    m_pLabelSaveWm = label(p1, "m_pLabelSaveWm", languageText(221));
    g1->addWidget(m_pLabelSaveWm, 4, 0);
    g1->addWidget(btn_watchModeSave, 4, 1);

    // Page 2: line scan.
    auto *p2 = new QWidget();
    p2->setObjectName(QStringLiteral("m_pLineScan"));
    auto *g2 = new QGridLayout(p2);
    g2->setHorizontalSpacing(20);
    btn_LineScanSet = iconButton(p2, "btn_LineScanSet", "preview/lineScanStart");
    comboxSpeedLc = combo(p2, "comboxSpeedLc");
    btn_LineScanSave = iconButton(p2, "btn_LineScanSave", "preview/ptzsave");
    btn_LineScanCruise = iconButton(p2, "btn_LineScanCruise", "preview/ptzplay");
    for (auto *b : {btn_LineScanSave, btn_LineScanCruise}) {
        b->setMinimumHeight(24);
        b->setMaximumWidth(75);
    }
    g2->addWidget(label(p2, "m_pLabelAreaScan", languageText(1899)), 0, 0);
    g2->addWidget(btn_LineScanSet, 0, 1);
    g2->addWidget(label(p2, "m_pLabelSpeedLc", languageText(1900)), 1, 0);
    g2->addWidget(comboxSpeedLc, 1, 1);
    g2->addWidget(label(p2, "m_pLabelCruiseLc", languageText(812)), 2, 0);
    auto *h2 = new QHBoxLayout();
    h2->addWidget(btn_LineScanSave);
    h2->addWidget(btn_LineScanCruise);
    g2->addLayout(h2, 2, 1);

    // Page 3: trace.
    auto *p3 = new QWidget();
    p3->setObjectName(QStringLiteral("m_pTour"));
    auto *v3 = new QVBoxLayout(p3);
    auto *g5 = new QGridLayout();
    comboxTrackTour = combo(p3, "comboxTrackTour");
    comboxTimeIntervalTour = combo(p3, "comboxTimeIntervalTour");
    g5->addWidget(label(p3, "m_pLabelTrackSelect", languageText(1897)), 0, 0);
    g5->addWidget(comboxTrackTour, 0, 1);
    m_pLabelTimeIntervalTour = label(p3, "m_pLabelTimeIntervalTour", languageText(1898));
    g5->addWidget(m_pLabelTimeIntervalTour, 1, 0);
    g5->addWidget(comboxTimeIntervalTour, 1, 1);
    v3->addLayout(g5);
    m_pLabelTrackNo = label(p3, "m_pLabelTrackNo", languageText(1897) + QStringLiteral(" 1"));
    v3->addWidget(m_pLabelTrackNo);
    auto *h5 = new QHBoxLayout();
    btn_addPreset = spriteButton(p3, "btn_addPreset", "preview/trace_add", 0, QSize(24, 24));
    btn_deletePreset = spriteButton(p3, "btn_deletePreset", "preview/trace_delete", 0, QSize(24, 24));
    btn_moveUpPreset = spriteButton(p3, "btn_moveUpPreset", "preview/trace_up", 0, QSize(24, 24));
    btn_moveDownPreset = spriteButton(p3, "btn_moveDownPreset", "preview/trace_down", 0, QSize(24, 24));
    for (auto *b : {btn_addPreset, btn_deletePreset, btn_moveUpPreset, btn_moveDownPreset})
        h5->addWidget(b);
    v3->addLayout(h5);
    stackedWidget_2 = new QStackedWidget(p3);
    auto *listPage = new QWidget();
    listPage->setObjectName(QStringLiteral("page"));
    auto *lv = new QVBoxLayout(listPage);
    listWidget = new QListWidget(listPage);
    lv->addWidget(listWidget);
    auto *tablePage = new QWidget();
    tablePage->setObjectName(QStringLiteral("page_2"));
    auto *tv = new QVBoxLayout(tablePage);
    tableView_2 = new QTableView(tablePage);
    tableView_2->setObjectName(QStringLiteral("tableView_2"));
    tv->addWidget(tableView_2);
    stackedWidget_2->addWidget(listPage);
    stackedWidget_2->addWidget(tablePage);
    stackedWidget_2->setCurrentIndex(1);
    v3->addWidget(stackedWidget_2);
    auto *h6 = new QHBoxLayout();
    btn_TourSave = iconButton(p3, "btn_TourSave", "preview/ptzsave");
    btn_TourCruise = iconButton(p3, "btn_TourCruise", "preview/ptzplay");
    h6->addWidget(label(p3, "m_pLabelStartCruiseTour", QStringLiteral("Cruise")));
    h6->addWidget(btn_TourSave);
    h6->addWidget(btn_TourCruise);
    v3->addLayout(h6);

    // Page 4: pattern scan.
    auto *p4 = new QWidget();
    p4->setObjectName(QStringLiteral("m_pPatternScan"));
    auto *g3 = new QGridLayout(p4);
    comboxTrackPs = combo(p4, "comboxTrackPs");
    btn_PatternScanRecord = iconButton(p4, "btn_PatternScanRecord", "preview/ptzplay");
    btn_PatternScanCruise = iconButton(p4, "btn_PatternScanCruise", "preview/ptzplay");
    btn_PatternScanDelete = iconButton(p4, "btn_PatternScanDelete", "preview/ptzdelete");
    g3->addWidget(label(p4, "m_pLabelTrackPs", languageText(1897)), 0, 0);
    g3->addWidget(comboxTrackPs, 0, 1);
    g3->addWidget(label(p4, "m_pLabelRecord", languageText(204)), 1, 0);
    g3->addWidget(btn_PatternScanRecord, 1, 1);
    g3->addWidget(label(p4, "m_pLabelCruisePs", languageText(812)), 2, 0);
    g3->addWidget(btn_PatternScanCruise, 2, 1);
    m_pLabelDeletePs = label(p4, "m_pLabelDeletePs", QStringLiteral("Delete"));
    g3->addWidget(m_pLabelDeletePs, 3, 0);
    g3->addWidget(btn_PatternScanDelete, 3, 1);

    for (QWidget *p : {p0, p1, p2, p3, p4})
        stackedWidget->addWidget(p);
    stackedWidget->setCurrentIndex(PatternPage);

    // Selectors of the application style sheet.
    for (QWidget *w : {static_cast<QWidget *>(sliderminusButton), static_cast<QWidget *>(sliderplusButton)})
        w->setObjectName(QStringLiteral("toolSlider"));
    for (QWidget *w : std::initializer_list<QWidget *>{
             PTZZoomOut, PTZZoomIn, PTZFocusNear, PTZFocusFar, PTZIRISMinus, PTZIRISAdd, btn_AutoFocus, btn_Reset,
             btn_lensReset, btn_oldCruise, btn_watchModeCruise, btn_watchModeSave, btn_LineScanSet, btn_LineScanSave,
             btn_LineScanCruise, btn_addPreset, btn_deletePreset, btn_moveUpPreset, btn_moveDownPreset, btn_TourSave,
             btn_TourCruise, btn_PatternScanRecord, btn_PatternScanCruise, btn_PatternScanDelete})
        w->setObjectName(QStringLiteral("tablebtn"));
    for (QWidget *w : {static_cast<QWidget *>(btn_3dPostion), static_cast<QWidget *>(btn_WatchMode),
                       static_cast<QWidget *>(btn_ManualHumanTrace)})
        w->setObjectName(QStringLiteral("tablebtnHighlight"));
}

void PTZControlWidgetVer2::connectControls()
{
    connect(sliderminusButton, &QToolButton::clicked, this,
            [this] { ptzhorizontalSlider->setValue(ptzhorizontalSlider->value() - 1); });
    connect(sliderplusButton, &QToolButton::clicked, this,
            [this] { ptzhorizontalSlider->setValue(ptzhorizontalSlider->value() + 1); });
    connect(ptzhorizontalSlider, &QSlider::valueChanged, this,
            [this](int v) { ptzhorizontalSlider->setToolTip(QString::number(v)); });
    connect(PtzDisc, &PTZPushButton::posPtzCurise, this, &PTZControlWidgetVer2::onDisc);
    connect(m_pChkUtc, &QCheckBox::stateChanged, this, &PTZControlWidgetVer2::curutzStatus);
    connect(comboxMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PTZControlWidgetVer2::recvStackIndexChanged);
    connect(btn_AutoFocus, &QPushButton::clicked, this,
            [this] { emit ptzNormalCtrl(0, true, speed(), QStringLiteral("Ptz_QuickUse_AutoFocus")); });
    connect(btn_lensReset, &QPushButton::clicked, this,
            [this] { emit ptzNormalCtrl(0, true, speed(), QStringLiteral("Ptz_QuickUse_LensReset")); });
    connect(btn_Reset, &QPushButton::clicked, this, [this] {
        if (confirmReset && confirmReset())
            emit ptzNormalCtrl(0, true, speed(), QStringLiteral("Ptz_QuickUse_PtzReset"));
    });
    connect(btn_3dPostion, &QPushButton::clicked, this, &PTZControlWidgetVer2::onBtn3dPositionClicked);
    connect(btn_ManualHumanTrace, &QPushButton::clicked, this, &PTZControlWidgetVer2::onHumanTraceClicked);
    connect(m_presetDelegate, &presetCruiseDelegate::addPoint, this, &PTZControlWidgetVer2::presetAdd);
    connect(m_presetDelegate, &presetCruiseDelegate::callPoint, this, &PTZControlWidgetVer2::presetCall);
    connect(m_presetDelegate, &presetCruiseDelegate::deletePoint, this, &PTZControlWidgetVer2::presetDelete);
    connect(m_presetDelegate, &presetCruiseDelegate::renamePoint, this, &PTZControlWidgetVer2::presetRename);
    connect(m_presetDelegate, &presetCruiseDelegate::changeCruiseTime, this,
            &PTZControlWidgetVer2::presetChangeCruiseTime);
    connectCruisePages();
    connectTracePages();
}

int PTZControlWidgetVer2::speed() const { return ptzhorizontalSlider->value(); }

bool PTZControlWidgetVer2::speedOk() const { return ptzSpeedInRange(speed()); }

YdClientSvgPushBtn *PTZControlWidgetVer2::lensButton(int type) const
{
    switch (type) {
    case 10: return PTZZoomIn;
    case 11: return PTZZoomOut;
    case 12: return PTZFocusNear;
    case 13: return PTZFocusFar;
    case 14: return PTZIRISAdd;
    case 15: return PTZIRISMinus;
    default: return nullptr;
    }
}

YdClientSvgPushBtn *PTZControlWidgetVer2::quickButton(const QString &command) const
{
    YdClientSvgPushBtn *const buttons[] = {btn_3dPostion, btn_AutoFocus, btn_WatchMode,
                                           btn_Reset,     btn_lensReset, btn_ManualHumanTrace};
    for (int i = 0; i < 6; ++i)
        if (command == QLatin1String(kQuickUse[i]))
            return buttons[i];
    return nullptr;
}

int PTZControlWidgetVer2::pageOfMode(const QString &mode)
{
    for (int i = 0; i < 5; ++i)
        if (mode == QLatin1String(kModes[i].mode))
            return i;
    return -1;
}

void PTZControlWidgetVer2::recvStackIndexChanged(int index)
{
    const int page = pageOfMode(comboxMode->itemData(index).toString());
    if (page >= 0)
        stackedWidget->setCurrentIndex(page);
    if (page == WatchModePage)
        onWatchModeChanged(comboxModeWm->currentIndex());
}

void PTZControlWidgetVer2::onDisc(int code, bool flag, const QString &cmd)
{
    if (m_utcMode) {
        if (flag || code == 5)
            emit setPtzUtcProtocol(code, m_pComUtc->currentText());
        return;
    }
    if (speedOk())
        emit ptzNormalCtrl(code, flag, speed(), cmd);
}

void PTZControlWidgetVer2::curutzStatus(int index)
{
    m_utcMode = index != 0;
    m_pComUtc->setEnabled(m_utcMode);
    PtzDisc->setDiscImage(
        imagePath(m_utcMode ? QStringLiteral("preview/Ptz_discUtc") : QStringLiteral("preview/PTZ_disc"), true),
        PTZPushButton::kCellSize);
}

bool PTZControlWidgetVer2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        // Turning the wheel over the panel never changes a list: neither the
        // page lists nor the trace point rows, whose combos are made later
        // and filtered here too (only the protocol list follows the wheel).
        return qobject_cast<QComboBox *>(watched) && watched != m_pComUtc;
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (!press && event->type() != QEvent::MouseButtonRelease)
        return false;
    for (int type = 10; type <= 15; ++type)
        if (watched == lensButton(type))
            emit ptzNormalCtrl(type, press, speed(), lensCommandOf(type));
    return false;
}

void PTZControlWidgetVer2::resizeEvent(QResizeEvent *e)
{
    adjustTableColumns();
    QWidget::resizeEvent(e);
}

void PTZControlWidgetVer2::adjustTableColumns()
{
    if (tableView->model()) {
        tableView->resizeColumnToContents(0);
        tableView->resizeColumnToContents(2);
        tableView->setColumnWidth(3, 80);
    }
    if (tableView_2->model())
        for (int c = 0; c < 3; ++c)
            tableView_2->setColumnWidth(c, 65);
}

void PTZControlWidgetVer2::forwardPreset(int type, int row, const QString &name, int time)
{
    if (speedOk())
        emit ptzPresetCtrlReq(row, type, time, speed(), name);
}

void PTZControlWidgetVer2::presetAdd(int row, const QString &name, int time) { forwardPreset(16, row, name, time); }
void PTZControlWidgetVer2::presetCall(int row, const QString &name, int time) { forwardPreset(18, row, name, time); }
void PTZControlWidgetVer2::presetDelete(int row, const QString &name, int time) { forwardPreset(17, row, name, time); }
void PTZControlWidgetVer2::presetRename(int row, const QString &name, int time) { forwardPreset(23, row, name, time); }

void PTZControlWidgetVer2::presetChangeCruiseTime(int row, const QString &name, int time)
{
    // An IP camera's dwell times stay in the table for the client-side cruise.
    if (m_presetModel->isPresetAdded(row) && !m_isIpc)
        forwardPreset(25, row, name, time);
}

void PTZControlWidgetVer2::onBtn3dPositionClicked()
{
    m_3dPositionOn = !m_3dPositionOn;
    btn_3dPostion->setBtnChecked(m_3dPositionOn);
    btn_ManualHumanTrace->setEnabled(!m_3dPositionOn);
    if (m_previewVideo)
        YdPtzEnv::instance()->set3DPositionMode(m_previewVideo, m_3dPositionOn);
    emit ptz3dButtonClick();
}

void PTZControlWidgetVer2::onHumanTraceClicked()
{
    m_humanTraceOn = !m_humanTraceOn;
    btn_ManualHumanTrace->setBtnChecked(m_humanTraceOn);
    btn_3dPostion->setEnabled(!m_humanTraceOn);
    if (m_previewVideo)
        YdPtzEnv::instance()->set3DPositionMode(m_previewVideo, m_humanTraceOn);
}

void PTZControlWidgetVer2::set3DButtonChecked(bool on)
{
    btn_3dPostion->setBtnChecked(on);
    m_3dPositionOn = on;
}

void PTZControlWidgetVer2::recvPtzBoundRect(QRect rect, int width, int height, int vertex)
{
    qDebug() << "PTZControlWidgetVer2::recvPtzBoundRect" << rect;
    if (width <= 0 || height <= 0)
        return; // no cell size to scale with
    const float fx = float(m_xExtent) / float(width), fy = float(m_yExtent) / float(height);
    const int left = int(float(rect.left()) * fx), right = int(float(rect.right()) * fx);
    const int top = int(float(rect.top()) * fy), bottom = int(float(rect.bottom()) * fy);
    PtzParamVer2 p;
    p.cmd = m_3dPositionOn ? QStringLiteral("Ptz_QuickUse_3DPosition")
                           : m_humanTraceOn ? QStringLiteral("Ptz_QuickUse_ManualHumanTrace") : QString();
    p.rect.setTopLeft(QPoint(left, top));
    p.rect.setBottomRight(QPoint(right, bottom));
    p.vertex = vertex;
    emit ptzNormalCtrlVer2(&p);
}

void PTZControlWidgetVer2::fillSeconds(YdXPComboBox *box, const QJsonObject &range)
{
    box->clear();
    box->addItems(rangeEntryTexts(range.value("min").toInt(), range.value("max").toInt(), QStringLiteral("s")));
    box->setCurrentIndex(box->findText(QStringLiteral("%1s").arg(range.value("default_value").toInt()),
                                       Qt::MatchExactly));
}

void PTZControlWidgetVer2::applyRange(const QJsonObject &data, ydChannelData *channel)
{
    // 1. A new channel: the preset cruise of the old one was stopped by the
    // window while it still steered the old camera; nothing is sent to the
    // new one, whose own cruise (started elsewhere) goes on.
    if (channel) {
        if (channel != m_channel) {
            dropPresetCruise();
            // The table held the old camera's presets and the times edited
            // for them: none of it is the new camera's.
            m_presetModel->loadPresets(QJsonArray());
            m_channel = channel;
            if (DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(channel))
                m_isIpc = d->isIpc();
        }
    }
    // 2. Lens buttons.
    PTZZoomOut->setVisible(data.contains("zoom_minus_add"));
    PTZZoomIn->setVisible(data.contains("zoom_minus_add"));
    PTZFocusNear->setVisible(data.contains("focus_minus_add"));
    PTZFocusFar->setVisible(data.contains("focus_minus_add"));
    PTZIRISMinus->setVisible(data.contains("iris_minus_add"));
    PTZIRISAdd->setVisible(data.contains("iris_minus_add"));
    // 3. Version.
    const QString ver = data.value("ptz_version").toString();
    m_ptzVersion = ver == QLatin1String("1.0") ? 1 : ver == QLatin1String("3.0") ? 3 : 0;
    // 4. Disc.
    const QJsonValue pad = data.value("ptz_direction_control");
    PtzDisc->setVisible(!pad.isUndefined() && !pad.isNull());
    // 5, 6. Coaxial mode.
    m_utcMode = false;
    m_pChkUtc->setChecked(false);
    if (data.contains("utc_protocol")) {
        m_pChkUtc->show();
        m_pComUtc->show();
        m_pComUtc->clear();
        for (const char *p : {"COAX1", "COAX2"})
            if (itemsContain(data.value("utc_protocol"), p))
                m_pComUtc->addItem(QLatin1String(p));
    } else {
        m_pChkUtc->hide();
        m_pComUtc->hide();
    }
    // 7. Speed.
    if (data.value("speed").isObject()) {
        const QJsonObject s = data.value("speed").toObject();
        const PtzSpeedSpan span = ptzSpeedSpan(s.value("min").toInt(), s.value("max").toInt());
        ptzhorizontalSlider->setRange(span.min, span.max);
        ptzhorizontalSlider->setValue(ptzrange::midpoint(span.min, span.max));
        // The panel follows the operator from camera to camera: what an
        // earlier camera lacked comes back for one that has it.
        sliderminusButton->show();
        ptzhorizontalSlider->show();
        sliderplusButton->show();
    } else {
        sliderminusButton->hide();
        ptzhorizontalSlider->hide();
        sliderplusButton->hide();
    }
    // 8. Cruise modes.
    const QJsonValue advanced = data.value("advanced_mode");
    if (advanced.isObject()) {
        comboxMode->blockSignals(true);
        comboxMode->clear();
        for (int i = 0; i < 5; ++i)
            if (itemsContain(advanced, kModes[i].offered))
                comboxMode->addItem(m_modeNames.at(i), QLatin1String(kModes[i].mode));
        comboxMode->blockSignals(false);
        comboxMode->show();
        if (comboxMode->count() > 0) {
            comboxMode->setCurrentIndex(0);
            recvStackIndexChanged(0);
        }
    } else {
        comboxMode->blockSignals(true);
        comboxMode->clear();
        comboxMode->blockSignals(false);
        comboxMode->hide();
    }
    // A camera without cruise modes has no mode page: the one an earlier
    // camera left would steer this camera's cruises it does not offer.
    stackedWidget->setVisible(comboxMode->count() > 0);
    // 9. Preset cruise controls.
    const bool cruise = m_isIpc ? itemsContain(advanced, "Mode_Trace")
                                : (data.contains("preset_point_cruise_btn") &&
                                   !data.value("preset_point_cruise_btn").toObject().value("items").isNull() &&
                                   itemsContain(data.value("preset_point_cruise_btn"), "Ptz_Cmd_Cruise"));
    tableView->setColumnHidden(2, !cruise);
    btn_oldCruise->setVisible(cruise);
    // 10. 3D coordinate space.
    if (data.value("x1").isObject() && data.value("y1").isObject()) {
        const QJsonObject x1 = data.value("x1").toObject(), y1 = data.value("y1").toObject();
        m_xExtent = ptzrange::extent(x1);
        m_yExtent = ptzrange::extent(y1);
    }
    // 11. Line-scan speeds.
    if (data.contains("line_scan_speed")) {
        comboxSpeedLc->clear();
        m_lineScanSpeedItems = data.value("line_scan_speed").toObject().value("items").toArray();
        const struct {
            const char *name;
            int text;
        } speeds[] = {{"low", 129}, {"middle", 1901}, {"high", 1902}};
        for (const auto &s : speeds)
            if (m_lineScanSpeedItems.contains(QJsonValue(QLatin1String(s.name))))
                comboxSpeedLc->addItem(languageText(s.text), QLatin1String(s.name));
    }
    // 12 to 14. Trace interval and speed, watch-mode time.
    if (data.contains("trace_interval")) {
        m_traceInterval = data.value("trace_interval").toObject();
        fillSeconds(comboxTimeIntervalTour, m_traceInterval);
    }
    if (data.contains("trace_scan_speed"))
        m_traceScanSpeed = data.value("trace_scan_speed").toObject();
    if (data.contains("watch_mode_time"))
        fillSeconds(comboxTimeIntervalWm, data.value("watch_mode_time").toObject());
    // 15. Watch-mode actions.
    if (data.value("watch_mode_mode").isObject()) {
        comboxModeWm->clear();
        for (int i = 0; i < 5; ++i)
            if (itemsContain(data.value("watch_mode_mode"), kWatchModes[i].offered))
                comboxModeWm->addItem(m_watchModeNames.at(i), QLatin1String(kWatchModes[i].mode));
    }
    // 16. Quick-use buttons.
    const QJsonValue quick = data.value("quick_use");
    for (const char *c : kQuickUse)
        quickButton(QLatin1String(c))->setVisible(!quick.isUndefined() && itemsContain(quick, c));
    fitDialog();
}

void PTZControlWidgetVer2::fitDialog()
{
    if (!isVisible())
        return;
    int h = 0;
    for (int i = 0; i < comboxMode->count(); ++i) {
        const int page = pageOfMode(comboxMode->itemData(i).toString());
        if (page >= 0)
            h = qMax(h, stackedWidget->widget(page)->minimumSizeHint().height());
    }
    stackedWidget->setFixedHeight(h);
    adjustSize();
    QWidget *stack = parentWidget();
    if (!stack)
        return;
    stack->setFixedHeight(minimumSizeHint().height());
    QWidget *dialog = stack->parentWidget() ? stack->window() : nullptr;
    if (!dialog || dialog == stack)
        return;
    dialog->adjustSize();
    // The window stays where it was placed (beside the camera's cell); the
    // bottom-left corner of the active window covered the device tree, and
    // was another window's when that one was active. Only a window that
    // grew past its screen's edge is moved back onto it.
    QScreen *screen = dialog->screen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const QRect frame = dialog->frameGeometry();
    QPoint pos = dialog->pos();
    if (frame.right() > avail.right())
        pos.rx() -= frame.right() - avail.right();
    if (frame.bottom() > avail.bottom())
        pos.ry() -= frame.bottom() - avail.bottom();
    pos.setX(qMax(pos.x(), avail.left()));
    pos.setY(qMax(pos.y(), avail.top()));
    if (pos != dialog->pos())
        dialog->move(pos);
}
