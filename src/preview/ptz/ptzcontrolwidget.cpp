/*
 * Builds the pan-tilt panel and turns its input into request signals: the direction pad, the speed
 * slider, the zoom, focus and iris buttons, the lens options, and the preset and cruise area. The
 * pad reports through onPad() and the lens buttons through an event filter; both read the speed
 * from the slider at the moment of sending. Two flags steer this path: ptzActive turns the filter
 * off while the controls are disabled, and m_utcMode sends pad presses out under a selected
 * protocol instead. applyPtzRange() decides from a device description which controls appear, and
 * setLensState() does so for the lens options.
 */
#include "ptzcontrolwidget.h"

#include "language_text.h"
#include "lensoptions.h"
#include "ptzrangenumbers.h"
#include "ptzcommands.h"
#include "presetcruisedelegate.h"
#include "presetcruisemodel.h"
#include "ptzenv.h"
#include "ptzpushbutton.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


QPushButton *smallButton(QWidget *parent, const char *name, int minWidth)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(minWidth, 24);
    b->setMaximumHeight(24);
    return b;
}

QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

YdXPComboBox *makeCombo(QWidget *parent, const char *name)
{
    auto *c = new YdXPComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMinimumHeight(35);
    return c;
}

} // namespace

PTZControlWidget::PTZControlWidget(QWidget *parent)
    : QWidget(parent)
{
    // The question goes through a callable member, not a direct call, so it can be replaced
    // without touching the code that asks. The lambda captures this, so a copy of it must not
    // outlive the widget.
    confirm = [this](const QString &message, const QString &title) {
        return YdPtzEnv::instance()->confirm(message, title, this);
    };
    // The order of these four calls matters. buildForm() creates the widgets that initControls()
    // fills, and connectControls() comes last because it connects signals of m_delegate and
    // because the starting values set before it must not emit requests.
    buildForm();
    initControls();
    initPresetTables();
    connectControls();
}

PTZControlWidget::~PTZControlWidget() = default;

void PTZControlWidget::buildForm()
{
    setObjectName(QStringLiteral("PTZControlWidget"));
    resize(240, 751);
    setMinimumWidth(240);
    auto *grid = new QGridLayout(this);

    auto *padRow = new QHBoxLayout();
    padRow->setSpacing(0);
    PtzDisc = new PTZPushButton(this);
    PtzDisc->setObjectName(QStringLiteral("PtzDisc"));
    PtzDisc->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The pad is fixed at kCellSize, the same size that is passed with the disc image, here and at
    // each change of UTC mode.
    PtzDisc->setFixedSize(PTZPushButton::kCellSize, PTZPushButton::kCellSize);
    padRow->addItem(new QSpacerItem(33, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    padRow->addWidget(PtzDisc);
    padRow->addItem(new QSpacerItem(33, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(padRow, 0, 0);

    auto *controls = new QGridLayout();
    sliderminusButton = new QToolButton(this);
    sliderminusButton->setObjectName(QStringLiteral("sliderminusButton"));
    ptzhorizontalSlider = new QSlider(Qt::Horizontal, this);
    ptzhorizontalSlider->setObjectName(QStringLiteral("ptzhorizontalSlider"));
    ptzhorizontalSlider->setMinimumSize(118, 24);
    sliderplusButton = new QToolButton(this);
    sliderplusButton->setObjectName(QStringLiteral("sliderplusButton"));
    for (QWidget *w : {static_cast<QWidget *>(sliderminusButton), static_cast<QWidget *>(ptzhorizontalSlider),
                       static_cast<QWidget *>(sliderplusButton)})
        w->setMaximumHeight(24);
    sliderminusButton->setMinimumSize(24, 24);
    sliderplusButton->setMinimumSize(24, 24);
    controls->addWidget(sliderminusButton, 0, 0);
    controls->addWidget(ptzhorizontalSlider, 0, 1);
    controls->addWidget(sliderplusButton, 0, 2);

    auto *lens = new QGridLayout();
    lens->setVerticalSpacing(4);
    PTZZoomOut = smallButton(this, "PTZZoomOut", 36);
    PicZoomIn = smallButton(this, "PicZoomIn", 30);
    PTZZoomIn = smallButton(this, "PTZZoomIn", 36);
    PTZFocusNear = smallButton(this, "PTZFocusNear", 36);
    PicFocus = smallButton(this, "PicFocus", 30);
    PTZFocusFar = smallButton(this, "PTZFocusFar", 36);
    PTZIRISClose = smallButton(this, "PTZIRISClose", 36);
    PicIRIS = smallButton(this, "PicIRIS", 30);
    PTZIRISOpen = smallButton(this, "PTZIRISOpen", 36);
    // Each row reads minus, picture, plus, and its place in the array is its place in the grid.
    // The pictures in the middle column are buttons only in type: they are drawn flat and no
    // signal of theirs is connected.
    QPushButton *rows[3][3] = {{PTZZoomOut, PicZoomIn, PTZZoomIn},
                               {PTZFocusNear, PicFocus, PTZFocusFar},
                               {PTZIRISClose, PicIRIS, PTZIRISOpen}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            lens->addWidget(rows[r][c], r, c);
    for (QPushButton *pic : {PicZoomIn, PicFocus, PicIRIS})
        pic->setStyleSheet(QStringLiteral("background-color: transparent;\nborder: none;"));

    auto *modes = new QGridLayout();
    modes->setVerticalSpacing(4);
    btn_AutoFocus = new QPushButton(this);
    btn_AutoFocus->setObjectName(QStringLiteral("btn_AutoFocus"));
    btn_restore = new QPushButton(this);
    btn_restore->setObjectName(QStringLiteral("btn_restore"));
    btn_Refresh = new QPushButton(this);
    btn_Refresh->setObjectName(QStringLiteral("btn_Refresh"));
    for (QPushButton *b : {btn_AutoFocus, btn_restore, btn_Refresh})
        b->setMinimumHeight(25);
    modes->addWidget(btn_AutoFocus, 0, 0, 1, 2);
    modes->addWidget(btn_restore, 1, 0, 1, 2);
    modes->addWidget(btn_Refresh, 2, 0, 1, 2);
    label_4 = makeLabel(this, "label_4");
    label_5 = makeLabel(this, "label_5");
    label_6 = makeLabel(this, "label_6");
    m_comboBoxAFMode = makeCombo(this, "m_comboBoxAFMode");
    m_comboBoxPowerMode = makeCombo(this, "m_comboBoxPowerMode");
    m_comboBoxTDNAF = makeCombo(this, "m_comboBoxTDNAF");
    modes->addWidget(label_4, 3, 0);
    modes->addWidget(m_comboBoxAFMode, 3, 1);
    modes->addWidget(label_5, 4, 0);
    modes->addWidget(m_comboBoxPowerMode, 4, 1);
    modes->addWidget(label_6, 5, 0);
    modes->addWidget(m_comboBoxTDNAF, 5, 1);
    lens->addLayout(modes, 3, 0, 1, 3);
    controls->addLayout(lens, 1, 1);
    grid->addLayout(controls, 1, 0);

    // PTZwidget is the parent of the UTC row, the preset and cruise buttons, the interval and both
    // tables. Hiding or disabling it takes all of them along, which is why the functions below
    // mostly name it alone.
    PTZwidget = new QWidget(this);
    PTZwidget->setAutoFillBackground(true);
    auto *area = new QVBoxLayout(PTZwidget);
    area->setContentsMargins(0, 0, 0, 0);
    auto *utcRow = new QHBoxLayout();
    m_chkUtcProtocol = new QCheckBox(PTZwidget);
    m_chkUtcProtocol->setObjectName(QStringLiteral("m_chkUtcProtocol"));
    m_ComUtcProtocol = makeCombo(PTZwidget, "m_ComUtcProtocol");
    utcRow->addWidget(m_chkUtcProtocol);
    utcRow->addWidget(m_ComUtcProtocol);
    area->addLayout(utcRow);

    auto svg = [this](const char *name, QSize size) {
        auto *b = new YdClientSvgPushBtn(PTZwidget);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(size);
        return b;
    };
    auto *presetRow = new QHBoxLayout();
    label = makeLabel(PTZwidget, "label");
    m_clearall_preset = svg("m_clearall_preset", QSize(20, 20));
    m_preset_set = svg("m_preset_set", QSize(24, 24));
    m_preset_delete = svg("m_preset_delete", QSize(24, 24));
    m_preset_call = svg("m_preset_call", QSize(24, 24));
    presetRow->addWidget(label);
    presetRow->addStretch();
    for (QWidget *w : {static_cast<QWidget *>(m_clearall_preset), static_cast<QWidget *>(m_preset_set),
                       static_cast<QWidget *>(m_preset_delete), static_cast<QWidget *>(m_preset_call)})
        presetRow->addWidget(w);
    area->addLayout(presetRow);
    auto *intervalRow = new QHBoxLayout();
    intervalRow->setSpacing(6);
    label_7 = makeLabel(PTZwidget, "label_7");
    PTZ_Intervals = new QSpinBox(PTZwidget);
    PTZ_Intervals->setObjectName(QStringLiteral("PTZ_Intervals"));
    PTZ_Intervals->setMinimumSize(50, 25);
    label_8 = makeLabel(PTZwidget, "label_8");
    intervalRow->addWidget(label_7);
    intervalRow->addStretch();
    intervalRow->addWidget(PTZ_Intervals);
    intervalRow->addWidget(label_8);
    area->addLayout(intervalRow);
    auto *cruiseRow = new QHBoxLayout();
    label_2 = makeLabel(PTZwidget, "label_2");
    m_patrol_play = svg("m_patrol_play", QSize(24, 24));
    m_patrol_stop = svg("m_patrol_stop", QSize(24, 24));
    cruiseRow->addWidget(label_2);
    cruiseRow->addStretch();
    cruiseRow->addWidget(m_patrol_play);
    cruiseRow->addWidget(m_patrol_stop);
    area->addLayout(cruiseRow);
    stackedWidget = new QStackedWidget(PTZwidget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Both pages are created without a parent; addWidget() below hands them to the stacked widget,
    // which then owns them. The order of those calls fixes the page indexes: 0 for presettable and
    // 1 for onvifpresettable.
    auto *page = new QWidget();
    page->setObjectName(QStringLiteral("page"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    presettable = new QTableWidget(page);
    presettable->setObjectName(QStringLiteral("presettable"));
    pageLayout->addWidget(presettable);
    auto *page2 = new QWidget();
    page2->setObjectName(QStringLiteral("page_2"));
    auto *page2Layout = new QVBoxLayout(page2);
    page2Layout->setContentsMargins(0, 0, 0, 0);
    onvifpresettable = new QTableView(page2);
    onvifpresettable->setObjectName(QStringLiteral("onvifpresettable"));
    page2Layout->addWidget(onvifpresettable);
    stackedWidget->addWidget(page);
    stackedWidget->addWidget(page2);
    area->addWidget(stackedWidget);
    grid->addWidget(PTZwidget, 2, 0);
}

bool PTZControlWidget::lensButtonsSuppressed() const { return YdPtzEnv::instance()->lensButtonsSuppressed(); }

// Gives the controls their texts, icons, ranges and starting state. It runs before
// connectControls(), so nothing set here sends a request.
void PTZControlWidget::initControls()
{
    // Without the build flag the lens options and the restore button start hidden. For the restore
    // button this is only a starting state, since applyPtzRange() shows it when the device
    // describes it and the lens buttons are not suppressed.
    if (!YdPtzEnv::instance()->buildFlag(PtzBuildFlag::LensModeControls))
        for (QWidget *w : {static_cast<QWidget *>(label_4), static_cast<QWidget *>(label_5),
                           static_cast<QWidget *>(label_6), static_cast<QWidget *>(btn_restore),
                           static_cast<QWidget *>(m_comboBoxAFMode), static_cast<QWidget *>(m_comboBoxPowerMode),
                           static_cast<QWidget *>(m_comboBoxTDNAF)})
            w->hide();
    if (lensButtonsSuppressed())
        for (QPushButton *b : {btn_restore, btn_Refresh, btn_AutoFocus})
            b->hide();
    // The leading dot makes the selector match plain QWidget objects only, not subclasses, so the
    // buttons, boxes and tables inside keep their own background.
    PTZwidget->setStyleSheet(QStringLiteral(".QWidget{background: transparent;}"));
    label->setText(languageText(106));
    label_7->setText(languageText(810));
    label_8->setText(languageText(813));
    label_2->setText(languageText(811));
    label_2->setObjectName(QStringLiteral("ptzWidget_label"));
    PtzDisc->setDiscImage(imagePath(QStringLiteral("preview/PTZ_disc"), true), PTZPushButton::kCellSize);
    // The range 1 to 100 with 50 in the middle serves until applyPtzRange() brings a device's
    // speed range.
    ptzhorizontalSlider->setRange(1, 100);
    ptzhorizontalSlider->setValue(50);
    ptzhorizontalSlider->setToolTip(QString::number(50));
    // The filter lets the slider take the value under the pointer, where a plain QSlider click may
    // only move by a page step.
    ptzhorizontalSlider->installEventFilter(this);
    const struct {
        QAbstractButton *button;
        const char *icon;
    } icons[] = {{sliderminusButton, "preview/Speed-"}, {sliderplusButton, "preview/Speed+"},
                 {PTZFocusFar, "preview/+Btn"},       {PTZFocusNear, "preview/-Btn"},
                 {PTZZoomOut, "preview/-Btn"},        {PTZZoomIn, "preview/+Btn"},
                 {PTZIRISClose, "preview/-Btn"},      {PTZIRISOpen, "preview/+Btn"},
                 {PicZoomIn, "preview/Zoom"},         {PicFocus, "preview/Focus"},
                 {PicIRIS, "preview/Iris"}};
    for (const auto &i : icons) {
        i.button->setIcon(QIcon(imagePath(QLatin1String(i.icon), true)));
        i.button->setIconSize(QSize(24, 24));
    }
    PTZwidget->setObjectName(QStringLiteral("ptzWidget"));
    const struct {
        YdClientSvgPushBtn *button;
        const char *sprite;
        int tip;
    } sprites[] = {{m_preset_set, "preview/Add", 238},
                   {m_preset_delete, "Equipmentmanagement/delete", 39},
                   {m_preset_call, "preview/action_forward", 27},
                   {m_patrol_play, "preview/CruisePlay", 258},
                   {m_patrol_stop, "preview/stop", 267},
                   {m_clearall_preset, "preview/preset_delete", 1265}};
    for (const auto &s : sprites) {
        s.button->setImage(imagePath(QLatin1String(s.sprite), true), QString(), 4, 2);
        s.button->setToolTip(languageText(s.tip));
    }
    m_clearall_preset->hide();
    m_ComUtcProtocol->hide();
    m_chkUtcProtocol->hide();
    m_chkUtcProtocol->setChecked(false);
    // In the starting state a cruise can be started but not stopped.
    m_patrol_play->setEnabled(true);
    m_patrol_stop->setEnabled(false);
    PTZZoomIn->setToolTip(languageText(317));
    PTZZoomOut->setToolTip(languageText(318));
    PTZFocusFar->setToolTip(languageText(89));
    PTZFocusNear->setToolTip(languageText(90));
    PTZIRISClose->setToolTip(languageText(16));
    PTZIRISOpen->setToolTip(languageText(15));
    // The six lens buttons now share one object name, so the name no longer tells them apart.
    // eventFilter() compares pointers through lensButton() for that reason.
    for (QPushButton *b : {PTZZoomOut, PTZZoomIn, PTZFocusNear, PTZFocusFar, PTZIRISClose, PTZIRISOpen})
        b->setObjectName(QStringLiteral("tablebtn"));
    sliderminusButton->setObjectName(QStringLiteral("toolSlider"));
    sliderplusButton->setObjectName(QStringLiteral("toolSlider"));
    presettable->setObjectName(QStringLiteral("swiftWidget"));
    PTZ_Intervals->setMinimum(15);
    PTZ_Intervals->setMaximum(255);
    PTZ_Intervals->setValue(3);
    const struct {
        QPushButton *button;
        int text;
    } actions[] = {{btn_restore, 218}, {btn_AutoFocus, 1634}, {btn_Refresh, 1231}};
    for (const auto &a : actions) {
        a.button->setText(languageText(a.text));
        a.button->setToolTip(languageText(a.text));
        a.button->setObjectName(QStringLiteral("tablebtn"));
        // Makes the layout place the button by its full widget rectangle instead of the inner one
        // that some platform styles report, so the three buttons line up the same way on each
        // platform.
        a.button->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    }
    label_4->setText(QStringLiteral("AF Mode"));
    label_5->setText(QStringLiteral("Power Mode"));
    label_6->setText(QStringLiteral("TDN AF"));
    // As comboBoxSlot() sends indexes, the order of the items is part of the request: SEMI, WIDE
    // and ON, selected here, stand for 3, 2 and 1.
    const struct {
        YdXPComboBox *box;
        QStringList items;
        int current;
    } combos[] = {{m_comboBoxAFMode, {"OFF", "MANUAL", "AUTO", "SEMI"}, 3},
                  {m_comboBoxPowerMode, {"OFF", "SAVE POSI", "WIDE"}, 2},
                  {m_comboBoxTDNAF, {"OFF", "ON"}, 1}};
    for (const auto &c : combos) {
        for (int i = 0; i < c.items.size(); ++i)
            c.box->addItem(c.items.at(i), i);
        c.box->setCurrentIndex(c.current);
    }
    // The protocol list stays disabled until the check box is ticked; curutzStatus() then enables
    // it.
    m_ComUtcProtocol->setEnabled(false);
    m_ComUtcProtocol->hide();
    m_chkUtcProtocol->hide();
    m_chkUtcProtocol->setChecked(false);
    m_chkUtcProtocol->setText(languageText(1519));
}

void PTZControlWidget::connectControls()
{
    // The minus and plus buttons move the speed by one. QSlider clamps the value, so a click at
    // either end of the range changes nothing.
    connect(sliderminusButton, &QToolButton::clicked, this,
            [this] { ptzhorizontalSlider->setValue(ptzhorizontalSlider->value() - 1); });
    connect(sliderplusButton, &QToolButton::clicked, this,
            [this] { ptzhorizontalSlider->setValue(ptzhorizontalSlider->value() + 1); });
    connect(ptzhorizontalSlider, &QSlider::valueChanged, this,
            [this](int v) { ptzhorizontalSlider->setToolTip(QString::number(v)); });
    connect(PtzDisc, &PTZPushButton::posPtzCurise, this, &PTZControlWidget::onPad);
    // Restore, auto focus and refresh act once per click, so their flag is a constant true and no
    // stop follows.
    connect(btn_restore, &QPushButton::clicked, this,
            [this] { emit ptzNormalCtrl(0, true, speed(), QStringLiteral("Ptz_Btn_Default")); });
    connect(btn_AutoFocus, &QPushButton::clicked, this,
            [this] { emit ptzNormalCtrl(19, true, speed(), QStringLiteral("Ptz_Btn_AutoFocus")); });
    connect(btn_Refresh, &QPushButton::clicked, this,
            [this] { emit ptzNormalCtrl(20, true, speed(), QStringLiteral("Ptz_Btn_Refresh")); });
    // One slot serves all three boxes, as each request carries the three values together.
    for (YdXPComboBox *c : {m_comboBoxAFMode, m_comboBoxPowerMode, m_comboBoxTDNAF})
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PTZControlWidget::comboBoxSlot);
    connect(m_chkUtcProtocol, &QCheckBox::stateChanged, this, &PTZControlWidget::curutzStatus);
    connect(m_preset_set, &QPushButton::clicked, this, &PTZControlWidget::presetSite);
    connect(m_preset_delete, &QPushButton::clicked, this, &PTZControlWidget::presetClear);
    connect(m_preset_call, &QPushButton::clicked, this, &PTZControlWidget::presetCall);
    connect(m_patrol_play, &QPushButton::clicked, this, &PTZControlWidget::CurisePlay);
    connect(m_patrol_stop, &QPushButton::clicked, this, &PTZControlWidget::CuriseStop);
    connect(m_clearall_preset, &QPushButton::clicked, this, &PTZControlWidget::clearAllPreviewPoint);
    connect(m_delegate, &presetCruiseDelegate::addPoint, this, &PTZControlWidget::presetAdd);
    connect(m_delegate, &presetCruiseDelegate::callPoint, this, &PTZControlWidget::presetCall1);
    connect(m_delegate, &presetCruiseDelegate::deletePoint, this, &PTZControlWidget::presetDelete);
    connect(m_delegate, &presetCruiseDelegate::renamePoint, this, &PTZControlWidget::presetRename);
    connect(m_delegate, &presetCruiseDelegate::changeCruiseTime, this, &PTZControlWidget::presetChangeCruiseTime);
    // The lens buttons are not connected through clicked(), which comes only once the button is
    // released. The filter sees press and release separately, so the lens moves for as long as the
    // button is held.
    for (QPushButton *b : {PTZFocusFar, PTZFocusNear, PTZZoomIn, PTZZoomOut, PTZIRISClose, PTZIRISOpen})
        b->installEventFilter(this);
}

int PTZControlWidget::speed() const { return ptzhorizontalSlider->value(); }

// Guards the pad and lens commands. applyPtzRange() keeps the slider's own limits inside 0 to 100,
// so the two have to be changed together.
bool PTZControlWidget::speedOk() const { return ptzSpeedInRange(speed()); }

// Maps a type code to its button, in the same order as the command table behind lensCommandOf():
// 12 is PTZFocusNear here and Ptz_Cmd_FocusMinus there. Other codes give null. A new code needs an
// entry in both places and a wider loop in eventFilter().
QPushButton *PTZControlWidget::lensButton(int type) const
{
    switch (type) {
    case 10: return PTZZoomIn;
    case 11: return PTZZoomOut;
    case 12: return PTZFocusNear;
    case 13: return PTZFocusFar;
    case 14: return PTZIRISOpen;
    case 15: return PTZIRISClose;
    default: return nullptr;
    }
}

// Sends pad input in one of two ways. Normally press and release both go out with the speed and
// command name, provided the speed is in range.
void PTZControlWidget::onPad(int code, bool pressed, const QString &command)
{
    if (m_utcMode) {
        // In UTC mode the speed and command name are not used, and releases are dropped except for
        // code 5: a press of code 3 is sent, its release is not, while a release of code 5 still
        // goes out. The protocol name is read from the box at this moment, so a changed selection
        // counts from the next press.
        if (code == 5 || pressed)
            emit setPtzUtcProtocol(code, m_ComUtcProtocol->currentText());
        return;
    }
    if (speedOk())
        emit ptzNormalCtrl(code, pressed, speed(), command);
}

// Watches the speed slider and the six lens buttons. It returns false on each path, so the widgets
// still get their events; while ptzActive is false it does nothing at all.
bool PTZControlWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (!ptzActive)
        return false;
    bool flag;
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress) {
        flag = true;
    } else if (t == QEvent::MouseButtonRelease || t == QEvent::MouseMove) {
        if (watched == ptzhorizontalSlider) {
            auto *me = static_cast<QMouseEvent *>(event);
            QSlider *s = ptzhorizontalSlider;
            // Scales the pointer's x to the slider's range and cuts off the fraction: at x 100 on
            // a slider 200 wide with range 1 to 100, 1 + 0.5 * 99 = 50.5 becomes 50. An x beyond
            // the ends is clamped by setValue().
            const int v = int(s->minimum() + (double(me->pos().x()) / s->width()) * (s->maximum() - s->minimum()));
            if (v != s->sliderPosition())
                s->setValue(v);
        }
        flag = false;
        // A move over a held lens button sends nothing: press starts, release stops.
        if (t == QEvent::MouseMove)
            return false;
    } else {
        return false;
    }
    if (!speedOk())
        return false;
    // The watched object is compared with each lens button, and a match sends its code with true
    // for a press or false for a release. The slider matches none of them, so releasing it sends
    // nothing; its new value travels with the next command.
    for (int type = 10; type <= 15; ++type)
        if (watched == lensButton(type))
            emit ptzNormalCtrl(type, flag, speed(), lensCommandOf(type));
    return false;
}

// Applies a choice in any option box to the panel first and then sends all three values, so with
// SEMI, WIDE and ON the request is 3, 2, 1.
void PTZControlWidget::comboBoxSlot(int)
{
    const int a = m_comboBoxAFMode->currentIndex(), b = m_comboBoxPowerMode->currentIndex(),
              c = m_comboBoxTDNAF->currentIndex();
    setControlsDisabled(a == 0);
    // In MANUAL mode the TDN AF box is off. This has to follow setControlsDisabled(), which
    // enables that box again for each mode other than OFF.
    if (a == 1)
        m_comboBoxTDNAF->setEnabled(false);
    // m_lensJsonMode comes from the last non-empty state given to setLensState(), so the request
    // goes back in the form that fits the device's report.
    if (m_lensJsonMode) {
        const QJsonObject o{{"AFMode", a}, {"PowerMode", b}, {"TDNAFSwitch", c}};
        emit setPTZconSig(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    } else {
        emit setPTZJsonData(a, b, c);
    }
}

// Shows the lens options as the device reports them. An empty state means there are none: the six
// widgets are hidden and the panel is enabled again, so that an OFF left from an earlier state
// does not keep it disabled.
void PTZControlWidget::setLensState(const QJsonObject &state)
{
    QList<QWidget *> six = {label_4, label_5, label_6, m_comboBoxAFMode, m_comboBoxPowerMode, m_comboBoxTDNAF};
    if (state.isEmpty()) {
        for (QWidget *w : six)
            w->hide();
        setControlsDisabled(false);
        return;
    }
    for (QWidget *w : six)
        w->show();
    // The presence of the AFMode key, not its value, tells the two report forms apart. The flag is
    // set before the state is read, because readLensOptions() needs it, and it also picks the
    // signal in comboBoxSlot().
    m_lensJsonMode = state.contains("AFMode");
    const LensOptions o = readLensOptions(state, m_lensJsonMode);
    showLensOptions(m_comboBoxAFMode, m_comboBoxPowerMode, m_comboBoxTDNAF, o);
    const int a = o.afMode;
    // The same rules as in comboBoxSlot(): OFF disables the panel and MANUAL disables TDN AF,
    // again in this order. A change to one function belongs in the other too.
    setControlsDisabled(a == 0);
    if (a == 1)
        m_comboBoxTDNAF->setEnabled(false);
}

// Disables or enables the panel together with ptzActive, so that the event filter and the visible
// state agree. m_comboBoxAFMode is left out on purpose of its callers' OFF rule: if it were
// disabled too, nobody could choose another mode. Enabling PTZwidget does not enable a child that
// was disabled by itself, such as m_patrol_stop.
void PTZControlWidget::setControlsDisabled(bool disabled)
{
    ptzActive = !disabled;
    for (QWidget *w :
         {static_cast<QWidget *>(PtzDisc), static_cast<QWidget *>(label), static_cast<QWidget *>(label_7),
          static_cast<QWidget *>(label_8), static_cast<QWidget *>(label_4), static_cast<QWidget *>(label_5),
          static_cast<QWidget *>(label_6), static_cast<QWidget *>(sliderminusButton),
          static_cast<QWidget *>(sliderplusButton), static_cast<QWidget *>(ptzhorizontalSlider),
          static_cast<QWidget *>(PTZwidget), static_cast<QWidget *>(PTZZoomIn), static_cast<QWidget *>(PTZZoomOut),
          static_cast<QWidget *>(PTZFocusNear), static_cast<QWidget *>(PTZFocusFar),
          static_cast<QWidget *>(PTZIRISOpen), static_cast<QWidget *>(PTZIRISClose),
          static_cast<QWidget *>(btn_restore), static_cast<QWidget *>(btn_AutoFocus),
          static_cast<QWidget *>(btn_Refresh), static_cast<QWidget *>(m_comboBoxPowerMode),
          static_cast<QWidget *>(m_comboBoxTDNAF)})
        w->setEnabled(!disabled);
}

// Shows or hides the panel as a whole. Suppressed lens buttons are skipped in both directions and
// so keep the hidden state from initControls(); the lens options are touched only when the build
// has them.
void PTZControlWidget::setControlsVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(PtzDisc), static_cast<QWidget *>(PTZwidget),
                       static_cast<QWidget *>(sliderminusButton), static_cast<QWidget *>(sliderplusButton),
                       static_cast<QWidget *>(ptzhorizontalSlider)})
        w->setVisible(visible);
    if (!lensButtonsSuppressed())
        for (QPushButton *b : {btn_restore, btn_AutoFocus, btn_Refresh})
            b->setVisible(visible);
    for (QPushButton *b : {PTZZoomIn, PTZZoomOut, PTZFocusNear, PTZFocusFar, PTZIRISOpen, PTZIRISClose, PicZoomIn,
                           PicFocus, PicIRIS})
        b->setVisible(visible);
    if (YdPtzEnv::instance()->buildFlag(PtzBuildFlag::LensModeControls))
        for (QWidget *w : {static_cast<QWidget *>(label_4), static_cast<QWidget *>(label_5),
                           static_cast<QWidget *>(label_6), static_cast<QWidget *>(m_comboBoxAFMode),
                           static_cast<QWidget *>(m_comboBoxPowerMode), static_cast<QWidget *>(m_comboBoxTDNAF)})
            w->setVisible(visible);
}

// Acts on the one box that setControlsDisabled() leaves alone, so neither call undoes the other.
void PTZControlWidget::setAFModeDisabled(bool disabled) { m_comboBoxAFMode->setEnabled(!disabled); }

// Hiding the row also clears the check box. If it was ticked, its signal runs curutzStatus(),
// which ends UTC mode; otherwise the pad would go on sending UTC requests with no visible way to
// switch back.
void PTZControlWidget::setUtcVisible(bool visible)
{
    m_ComUtcProtocol->setVisible(visible);
    m_chkUtcProtocol->setVisible(visible);
    if (!visible)
        m_chkUtcProtocol->setChecked(false);
}

// The single place that changes m_utcMode. It also sets the protocol list and the disc image, so
// the picture on the pad shows which kind of request a press will send.
void PTZControlWidget::curutzStatus(int state)
{
    m_utcMode = state != 0;
    m_ComUtcProtocol->setEnabled(m_utcMode);
    PtzDisc->setDiscImage(imagePath(m_utcMode ? QStringLiteral("preview/Ptz_discUtc") : QStringLiteral("preview/PTZ_disc"),
                                    true),
                          PTZPushButton::kCellSize);
}

// Rebuilds the visible panel from a device's description of its controls. Each feature is shown
// only if its key holds a non-empty object; a missing key, an empty object or a plain value counts
// as absent.
void PTZControlWidget::applyPtzRange(const QJsonObject &range)
{
    auto present = [&range](const char *key) {
        const QJsonValue v = range.value(QLatin1String(key));
        return v.isObject() && !v.toObject().isEmpty();
    };
    // Hiding everything first means a control of the previous device cannot stay behind. In builds
    // with the lens options this hides them too, and nothing below shows them again, so
    // setLensState() has to be called afterwards with a non-empty state.
    setControlsVisible(false);
    setControlsDisabled(false);
    if (present("ptz_direction_control"))
        PtzDisc->show();
    if (!lensButtonsSuppressed()) {
        if (present("btn_default"))
            btn_restore->show();
        if (present("btn_autofocus"))
            btn_AutoFocus->show();
        if (present("btn_refresh"))
            btn_Refresh->show();
    }
    if (present("zoom_minus_add"))
        for (QPushButton *b : {PTZZoomOut, PTZZoomIn, PicZoomIn})
            b->show();
    if (present("focus_minus_add"))
        for (QPushButton *b : {PTZFocusFar, PTZFocusNear, PicFocus})
            b->show();
    if (present("iris_minus_add"))
        for (QPushButton *b : {PTZIRISClose, PTZIRISOpen, PicIRIS})
            b->show();
    if (present("speed")) {
        sliderminusButton->show();
        sliderplusButton->show();
        ptzhorizontalSlider->show();
        const QJsonObject s = range.value("speed").toObject();
        // The device's limits are cut to what commands may carry: 1 to 255 becomes 1 to 100.
        // Without the cut the slider could reach values that speedOk() rejects, and presses would
        // have no effect.
        const PtzSpeedSpan span = ptzSpeedSpan(s.value("min").toInt(), s.value("max").toInt());
        ptzhorizontalSlider->setRange(span.min, span.max);
        ptzhorizontalSlider->setValue(ptzrange::midpoint(span.min, span.max));
    }
    if (present("preset_point"))
        PTZwidget->show();
    // The protocol list is rebuilt from the description, so entries of an earlier device do not
    // mix in. Both widgets sit inside PTZwidget and therefore appear only when preset_point has
    // shown that area as well.
    if (present("utc_protocol")) {
        m_ComUtcProtocol->show();
        m_chkUtcProtocol->show();
        m_ComUtcProtocol->clear();
        const QJsonArray items = range.value("utc_protocol").toObject().value("items").toArray();
        for (int i = 0; i < items.size(); ++i)
            m_ComUtcProtocol->addItem(items.at(i).toString(), i);
    } else {
        m_ComUtcProtocol->hide();
        m_chkUtcProtocol->hide();
        // Clearing the tick leaves UTC mode through curutzStatus(), so a device without the
        // protocol gets ordinary pad commands even if the previous one was used in UTC mode.
        m_chkUtcProtocol->setChecked(false);
    }
}
