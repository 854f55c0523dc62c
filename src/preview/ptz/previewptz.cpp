/*
 * Builds the lens page and turns mouse and combo box input into request signals, most of which
 * carry a type code, a start or stop flag, the current speed and a command name. Zoom and focus
 * input comes through an event filter, since a press has to start a movement and a release has to
 * stop it, while the other controls use ordinary Qt signals. setLensLocked() is the one place that
 * changes m_locked: it disables the lens controls and runs a single-shot timer that ends the lock
 * if nothing else does. Device data comes back through attachDevice(), updateButtonStatus(),
 * applyAfState() and analyPTZData(), which set ranges, positions, lists and visibility.
 */
#include "previewptz.h"

#include "lensoptions.h"
#include "ptzcommands.h"

#include "language_text.h"
#include "previewenv.h"
#include "ptzenv.h"
#include "skin_paths.h"
#include "ydcombobox.h"
#include "yddevparamwrap.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *label(QWidget *parent, const QString &name, int pointSize, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(pointSize);
    l->setFont(f);
    return l;
}

QPushButton *lensButton(QWidget *parent, const QString &name, const QString &icon)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setMinimumHeight(24);
    b->setAutoRepeat(true);
    b->setIcon(QIcon(imagePath(icon, true)));
    b->setIconSize(QSize(24, 24));
    return b;
}

QPushButton *actionButton(QWidget *parent, const QString &name, int textId)
{
    auto *b = new QPushButton(languageText(textId), parent);
    b->setObjectName(name);
    b->setMinimumSize(101, 32);
    b->setToolTip(languageText(textId));
    QFont f = b->font();
    f.setPointSize(12);
    b->setFont(f);
    return b;
}

// The order of items matters: comboBoxSlot() sends the index, not the text. With OFF, MANUAL,
// AUTO, SEMI the choice AUTO goes out as 2, so an entry put in the middle would change the meaning
// of those after it.
YdXPComboBox *optionBox(QWidget *parent, const QString &name, const QStringList &items, int current)
{
    auto *c = new YdXPComboBox(parent);
    c->setObjectName(name);
    c->setMinimumHeight(35);
    for (int i = 0; i < items.size(); ++i)
        c->addItem(items.at(i), i);
    c->setCurrentIndex(current);
    return c;
}

// The range 0 to 100 and the value 50 hold only until attachDevice() or analyPTZData() brings the
// device's own limits.
QSlider *positionSlider(QWidget *parent, const QString &name)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(0, 100);
    s->setValue(50);
    return s;
}

} // namespace

previewPTZ::previewPTZ(QWidget *parent)
    : QWidget(parent)
{
    // The form is built and its lists are filled before the first connect(), so the initial
    // selections run no slot and emit no request. The slots connected below reach m_lockTimer
    // through setLensLocked(), so the timer has to exist before they can fire.
    buildForm();
    m_lockTimer = new QTimer(this);
    m_lockTimer->setSingleShot(true);
    m_lockTimer->setInterval(kLockMs);
    connect(m_lockTimer, &QTimer::timeout, this, &previewPTZ::zoomtimeout);
    // Only the two sliders and the four minus and plus buttons are watched. eventFilter() takes a
    // watched slider other than m_HSZoStep for the focus slider, so a third one needs its own
    // branch there.
    for (QWidget *w : {static_cast<QWidget *>(m_HSZoStep), static_cast<QWidget *>(m_HSFoStep),
                       static_cast<QWidget *>(m_pBtnZoStepRe), static_cast<QWidget *>(m_pBtnZoStepAdd),
                       static_cast<QWidget *>(m_pBtnFoStepRe), static_cast<QWidget *>(m_pBtnFoStepAdd)})
        w->installEventFilter(this);
    connect(m_HSZoStep, &QSlider::valueChanged, this, &previewPTZ::on_m_HSZoStep_valueChanged);
    connect(m_HSFoStep, &QSlider::valueChanged, this, &previewPTZ::on_m_HSFoStep_valueChanged);
    connect(m_comboBoxAFMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &previewPTZ::comboBoxSlot);
    connect(m_comboBoxPowerMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &previewPTZ::comboBoxSlot);
    connect(m_comboBoxTDNAF, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &previewPTZ::comboBoxSlot);
    connect(m_comboBoxAFModeAPI, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &previewPTZ::comboBoxAFmode);
    // An HTTP device gets the lock at once; for other devices the lock comes with a status report
    // that says auto focus is running. The lock is set before the emit so that a receiver which
    // unlocks the page while handling the signal is not overruled afterwards.
    connect(m_pBtnAutoFocus, &QPushButton::clicked, this, [this] {
        if (m_httpDevice)
            setLensLocked(true, true);
        emit NewptzNormalCtrl(19, true, m_speed, QStringLiteral("Ptz_Btn_AutoFocus"));
    });
    connect(m_pBtnRestore, &QPushButton::clicked, this, [this] {
        if (m_httpDevice)
            setLensLocked(true, true);
        emit NewptzNormalCtrl(0, true, m_speed, QStringLiteral("Ptz_Btn_Default"));
    });
    connect(m_pBtnRefresh, &QPushButton::clicked, this, &previewPTZ::requestRefresh);
}

previewPTZ::~previewPTZ() = default;

void previewPTZ::buildForm()
{
    resize(258, 731);
    setMinimumWidth(240);
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(9, 9, 9, 8);
    auto *col = new QVBoxLayout();
    m_LabPTZSetting = label(this, "m_LabPTZSetting", 12, languageText(663));
    m_LabPTZSetting->setAlignment(Qt::AlignCenter);
    m_LabPTZSetting->hide();
    col->addWidget(m_LabPTZSetting);

    // The caption and box are passed as references to the member pointers, so the lambda both
    // creates the widgets and stores them. The entries 1, 5 and 20 sit at indexes 0, 1 and 2, the
    // same pairs that stepOf() maps by index.
    auto stepRow = [this](QLabel *&cap, YdXPComboBox *&box, const QString &capName, const QString &boxName) {
        auto *row = new QHBoxLayout();
        cap = label(this, capName, 10, languageText(1705));
        box = new YdXPComboBox(this);
        box->setObjectName(boxName);
        box->setMinimumSize(80, 35);
        for (const char *t : {"1", "5", "20"})
            box->addItem(QString::fromLatin1(t));
        row->addWidget(cap);
        row->addItem(new QSpacerItem(150, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        row->addWidget(box);
        return row;
    };
    auto moveRow = [](QPushButton *minus, QSlider *slider, QPushButton *plus) {
        auto *row = new QHBoxLayout();
        row->setSpacing(20);
        row->addWidget(minus);
        row->addWidget(slider);
        row->addWidget(plus);
        return row;
    };
    m_LabZOOM = label(this, "m_LabZOOM", 12, languageText(315));
    col->addWidget(m_LabZOOM);
    col->addLayout(stepRow(m_LabZoStep, m_CBxZoStepNum, "m_LabZoStep", "m_CBxZoStepNum"));
    m_pBtnZoStepRe = lensButton(this, "m_pBtnZoStepRe", "preview/-Btn");
    m_HSZoStep = positionSlider(this, "m_HSZoStep");
    m_pBtnZoStepAdd = lensButton(this, "m_pBtnZoStepAdd", "preview/+Btn");
    col->addLayout(moveRow(m_pBtnZoStepRe, m_HSZoStep, m_pBtnZoStepAdd));
    m_LabFOCUS = label(this, "m_LabFOCUS", 12, languageText(1704));
    col->addWidget(m_LabFOCUS);
    col->addLayout(stepRow(m_LabFoStep, m_CBxFoStepNum, "m_LabFoStep", "m_CBxFoStepNum"));
    m_pBtnFoStepRe = lensButton(this, "m_pBtnFoStepRe", "preview/-Btn");
    m_HSFoStep = positionSlider(this, "m_HSFoStep");
    m_pBtnFoStepAdd = lensButton(this, "m_pBtnFoStepAdd", "preview/+Btn");
    col->addLayout(moveRow(m_pBtnFoStepRe, m_HSFoStep, m_pBtnFoStepAdd));

    auto *options = new QGridLayout();
    label_7 = label(this, "label_7", 10, QStringLiteral("AF Mode"));
    m_comboBoxAFModeAPI = new QComboBox(this);
    m_comboBoxAFModeAPI->setObjectName("m_comboBoxAFModeAPI");
    label_4 = label(this, "label_4", 10, QStringLiteral("AF Mode"));
    m_comboBoxAFMode = optionBox(this, "m_comboBoxAFMode", {"OFF", "MANUAL", "AUTO", "SEMI"}, 3);
    label_5 = label(this, "label_5", 10, QStringLiteral("Power Mode"));
    m_comboBoxPowerMode = optionBox(this, "m_comboBoxPowerMode", {"OFF", "SAVE POSI", "WIDE"}, 2);
    label_6 = label(this, "label_6", 10, QStringLiteral("TDN AF"));
    m_comboBoxTDNAF = optionBox(this, "m_comboBoxTDNAF", {"OFF", "ON"}, 1);
    options->addWidget(label_7, 0, 0);
    options->addWidget(m_comboBoxAFModeAPI, 0, 1);
    options->addWidget(label_4, 1, 0);
    options->addWidget(m_comboBoxAFMode, 1, 1);
    options->addWidget(label_5, 2, 0);
    options->addWidget(m_comboBoxPowerMode, 2, 1);
    options->addWidget(label_6, 3, 0);
    options->addWidget(m_comboBoxTDNAF, 3, 1);
    col->addLayout(options);
    // The lens options start hidden. setLensButtonsVisible() shows the three option rows, and
    // setAfModeApiVisible() or an auto_focus entry in analyPTZData() shows the separate API list.
    for (QWidget *w : {static_cast<QWidget *>(label_7), static_cast<QWidget *>(m_comboBoxAFModeAPI),
                       static_cast<QWidget *>(label_4), static_cast<QWidget *>(m_comboBoxAFMode),
                       static_cast<QWidget *>(label_5), static_cast<QWidget *>(m_comboBoxPowerMode),
                       static_cast<QWidget *>(label_6), static_cast<QWidget *>(m_comboBoxTDNAF)})
        w->hide();

    m_pBtnAutoFocus = actionButton(this, "m_pBtnAutoFocus", 1634);
    m_pBtnRestore = actionButton(this, "m_pBtnRestore", 218);
    m_pBtnRestore->setMaximumHeight(32);
    m_pBtnRefresh = actionButton(this, "m_pBtnRefresh", 1231);
    auto *buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *stack = new QVBoxLayout();
    stack->addWidget(m_pBtnAutoFocus);
    stack->addWidget(m_pBtnRestore);
    stack->addWidget(m_pBtnRefresh);
    buttons->addLayout(stack);
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    col->addLayout(buttons);
    outer->addLayout(col, 0, 0);
    // The expanding spacer in the second row takes the spare height, which keeps the controls
    // together at the top of a tall window.
    outer->addItem(new QSpacerItem(20, 396, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    // This replaces the individual names given above with one shared object name. A findChild() by
    // the member's name no longer finds these seven buttons; the accessors in the header do.
    for (QPushButton *b : {m_pBtnZoStepRe, m_pBtnZoStepAdd, m_pBtnFoStepRe, m_pBtnFoStepAdd, m_pBtnAutoFocus,
                           m_pBtnRestore, m_pBtnRefresh})
        b->setObjectName(QStringLiteral("tablebtn"));
}

// Runs for each change of the value, whether by the user or by a device report, so the tooltip
// follows both.
void previewPTZ::on_m_HSZoStep_valueChanged(int value) { m_HSZoStep->setToolTip(QString::number(value)); }

void previewPTZ::on_m_HSFoStep_valueChanged(int value) { m_HSFoStep->setToolTip(QString::number(value)); }

// Maps the selected index to a step and remembers it in m_step, which zoom and focus share. With
// no match, as for index 3 or for -1 in an empty list, the result is the step last chosen through
// either box.
int previewPTZ::stepOf(YdXPComboBox *box)
{
    switch (box->currentIndex()) {
    case 0: m_step = 1; break;
    case 1: m_step = 5; break;
    case 2: m_step = 20; break;
    default: break; // a device list longer than three keeps the last step
    }
    return m_step;
}

// Handles mouse events of the watched sliders and buttons before the widgets see them. The handled
// cases return false, so Qt still delivers the event and the button or slider keeps its normal
// behaviour.
bool previewPTZ::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return QWidget::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    // The enabled state is read before the lock below, because setLensLocked() disables this very
    // widget. Read afterwards, it would be false for each release, and the stop command would
    // never be sent.
    const bool enabled = w->isEnabled();
    const bool release = t == QEvent::MouseButtonRelease;
    if (release)
        setLensLocked(true, true);
    if (!enabled)
        return false;
    // Only a press starts and only a release stops: a move over a held button
    // would queue one more start (and slider step) per pointer event, and the
    // stop would wait behind all of them.
    if (t == QEvent::MouseMove)
        return false;
    const bool flag = !release;
    auto *me = static_cast<QMouseEvent *>(event);
    // A slider sends one request, on release; the press only passes through. The pointer's x is
    // scaled to the range: at x 50 on a slider 200 wide with range 0 to 100, the value is 0 + 0.25
    // * 100 = 25. A pointer dragged past an end gives a value outside the range, which setValue()
    // clamps.
    if (auto *slider = qobject_cast<QSlider *>(w)) {
        if (!release)
            return false;
        const int v = int(slider->minimum() +
                          (double(me->pos().x()) / slider->width()) * (slider->maximum() - slider->minimum()));
        if (v != slider->sliderPosition()) {
            slider->setValue(v);
            slider->setToolTip(QString::number(v));
        }
        // The signal carries no position. The slider is set before the emit, so a receiver that
        // calls lensValues() in answer reads the new one.
        if (slider == m_HSZoStep)
            emit NewptzNormalCtrl(21, false, m_speed, QStringLiteral("Ptz_Zoom_Position"));
        else
            emit NewptzNormalCtrl(22, false, m_speed, QStringLiteral("Ptz_Focus_Position"));
        return false;
    }
    struct Map {
        QPushButton *button;
        QSlider *slider;
        YdXPComboBox *steps;
        int sign;
        int type;
    };
    // One row for each button: the slider it moves, the box with its step, the direction, and the
    // type code that lensCommandOf() turns into a command name. For instance, zoom plus has code
    // 10 and so sends Ptz_Cmd_ZoomAdd. The codes must stay in line with the table in
    // ptzcommands.h.
    const Map maps[] = {{m_pBtnZoStepAdd, m_HSZoStep, m_CBxZoStepNum, 1, 10},
                        {m_pBtnZoStepRe, m_HSZoStep, m_CBxZoStepNum, -1, 11},
                        {m_pBtnFoStepRe, m_HSFoStep, m_CBxFoStepNum, -1, 12},
                        {m_pBtnFoStepAdd, m_HSFoStep, m_CBxFoStepNum, 1, 13}};
    for (const Map &m : maps) {
        if (m.button != w)
            continue;
        const int step = stepOf(m.steps);
        m.slider->setValue(m.slider->value() + m.sign * step);
        // The value is read back from the slider because setValue() clamps it: with a range of 0
        // to 100, 98 plus a step of 5 ends at 100, and the tooltip shows 100.
        m.slider->setToolTip(QString::number(m.slider->value()));
        emit NewptzNormalCtrl(m.type, flag, m_speed, lensCommandOf(m.type));
    }
    return false;
}

// Applies one lock state to the sliders, buttons and step lists. The AF-mode list has its own
// argument, since it may have to stay usable while the rest is locked: after a choice of OFF it is
// the control that leads back to another mode.
void previewPTZ::setLensLocked(bool locked, bool afModeEnabled)
{
    m_locked = locked;
    for (QWidget *w : {static_cast<QWidget *>(m_HSZoStep), static_cast<QWidget *>(m_HSFoStep),
                       static_cast<QWidget *>(m_pBtnZoStepRe), static_cast<QWidget *>(m_pBtnZoStepAdd),
                       static_cast<QWidget *>(m_pBtnFoStepRe), static_cast<QWidget *>(m_pBtnFoStepAdd),
                       static_cast<QWidget *>(m_CBxZoStepNum), static_cast<QWidget *>(m_CBxFoStepNum),
                       static_cast<QWidget *>(m_pBtnAutoFocus), static_cast<QWidget *>(m_pBtnRestore),
                       static_cast<QWidget *>(m_pBtnRefresh)})
        w->setEnabled(!locked);
    setAfOptionsDisabled(locked);
    // start() on a running timer begins the interval again, so a lock repeated after 4 seconds
    // lasts until 14 seconds after the first one. Unlocking stops the timer, so that an old
    // timeout cannot end a later lock early.
    if (locked)
        m_lockTimer->start();
    else
        m_lockTimer->stop();
    // The AF-mode list is off while auto focus runs and back with its end,
    // unless the window took it away (no PTZ on the channel).
    m_comboBoxAFMode->setEnabled(afModeEnabled && m_afModeAllowed);
}

void previewPTZ::setAfOptionsDisabled(bool off)
{
    for (QWidget *w : {static_cast<QWidget *>(label_4), static_cast<QWidget *>(label_5),
                       static_cast<QWidget *>(label_6), static_cast<QWidget *>(m_comboBoxPowerMode)})
        w->setEnabled(!off);
    if (m_comboBoxAFMode->currentText() == QLatin1String("MANUAL"))
        m_comboBoxTDNAF->setEnabled(off);
    else
        m_comboBoxTDNAF->setEnabled(!off);
}

void previewPTZ::zoomtimeout() { setLensLocked(false, true); }

void previewPTZ::resetLensState()
{
    m_lockTimer->stop();
    setLensLocked(false, true);
}

// Shared by the three option lists, so the index argument is ignored and all three current values
// go out with each change. The controls follow the choice even when no device is attached; only
// the request is left out then.
void previewPTZ::comboBoxSlot(int)
{
    const int a = m_comboBoxAFMode->currentIndex(), b = m_comboBoxPowerMode->currentIndex(),
              c = m_comboBoxTDNAF->currentIndex();
    setLensLocked(a == 0, true);
    if (!m_wrap)
        return;
    const QJsonObject o{{"AFMode", a}, {"PowerMode", b}, {"TDNAFSwitch", c}};
    // The same three values leave in one of two forms: as indented JSON text for an IPC device, or
    // as three integers for other devices.
    if (m_wrap->isIpc())
        emit setPTZconSig(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    else
        emit setPTZJsonData(a, b, c);
}

void previewPTZ::comboBoxAFmode(int)
{
    emit setAFMode(QStringLiteral("Ptz_Param_AutoFocus"), m_comboBoxAFModeAPI->currentText());
}

// Shows a message only when result is exactly "failed"; a reply without that field, or with
// another value, is ignored.
void previewPTZ::showFailureReason(const QJsonObject &reply)
{
    if (reply.value("result").toString() == QLatin1String("failed"))
        YdPreviewEnv::instance()->showMessage(reply.value("reason").toString(), false);
}

// The steps are the numbers shown in the boxes, not their indexes, and an empty box reads as 0.
// isVisible() is also false while a parent widget is hidden, so both sliders report 50 until the
// page is really on screen.
LensValues previewPTZ::lensValues() const
{
    LensValues v;
    v.zoomStep = m_CBxZoStepNum->currentText().toInt();
    v.zoomSlider = m_HSZoStep->isVisible() ? m_HSZoStep->value() : 50;
    v.focusStep = m_CBxFoStepNum->currentText().toInt();
    v.focusSlider = m_HSFoStep->isVisible() ? m_HSFoStep->value() : 50;
    return v;
}

// Moves the status connection from the old device to the new one, so that reports of a device no
// longer shown cannot change the page. m_wrap is a QPointer and becomes null if the object is
// destroyed, which makes the check before disconnect() valid. A null argument detaches and leaves
// the slider ranges as they were.
void previewPTZ::attachDevice(YdDevParamWrap *wrap)
{
    if (m_wrap)
        disconnect(m_wrap, &YdDevParamWrap::updatePTZIpcStat, this, &previewPTZ::updateButtonStatus);
    m_wrap = wrap;
    if (!wrap)
        return;
    connect(wrap, &YdDevParamWrap::updatePTZIpcStat, this, &previewPTZ::updateButtonStatus, Qt::UniqueConnection);
    // The position limits come from the login reply. A missing key reads as 0, so a reply without
    // an autoFocus object gives both sliders the range 0 to 0.
    const QJsonObject af = wrap->loginReply.value("autoFocus").toObject();
    m_HSZoStep->setMaximum(af.value("maxZoomPosition").toInt());
    m_HSZoStep->setMinimum(af.value("mixZoomPosition").toInt());
    m_HSFoStep->setMinimum(af.value("mixFocusPosition").toInt());
    m_HSFoStep->setMaximum(af.value("maxFocusPosition").toInt());
}

// The state is read differently for IPC and other devices, so without an attached device it is
// ignored. AF mode 0 (OFF) greys the other options.
void previewPTZ::applyAfState(const QJsonObject &state)
{
    if (!m_wrap)
        return;
    const LensOptions o = readLensOptions(state, m_wrap->isIpc());
    showLensOptions(m_comboBoxAFMode, m_comboBoxPowerMode, m_comboBoxTDNAF, o);
    setAfOptionsDisabled(o.afMode == 0);
}

// The flag is kept as well as applied, because setLensLocked() sets the same list's enabled state
// each time and would otherwise bring it back at the next unlock.
void previewPTZ::setAfModeDisabled(bool disabled)
{
    m_afModeAllowed = !disabled;
    m_comboBoxAFMode->setEnabled(!disabled);
}

void previewPTZ::setAfModeApiVisible(bool visible)
{
    label_7->setVisible(visible);
    m_comboBoxAFModeAPI->setVisible(visible);
}

void previewPTZ::setLensButtonsVisible(bool visible)
{
    m_pBtnRestore->setVisible(visible);
    m_pBtnRefresh->setVisible(visible);
    m_pBtnAutoFocus->setVisible(visible);
    if (YdPtzEnv::instance()->buildFlag(PtzBuildFlag::LensModeControls))
        for (QWidget *w : {static_cast<QWidget *>(label_4), static_cast<QWidget *>(label_5),
                           static_cast<QWidget *>(label_6), static_cast<QWidget *>(m_comboBoxAFMode),
                           static_cast<QWidget *>(m_comboBoxPowerMode), static_cast<QWidget *>(m_comboBoxTDNAF)})
            w->setVisible(visible);
}

void previewPTZ::requestRefresh() { emit NewptzNormalCtrl(20, true, m_speed, QStringLiteral("Ptz_Btn_Refresh")); }

// Handles a device's status report. Running auto focus, state 1, locks the page including the
// AF-mode list, and each such report starts the timeout again; any other state unlocks.
void previewPTZ::updateButtonStatus(QJsonObject status)
{
    if (status.value("autoFocusState").toInt() == 1)
        setLensLocked(true, false);
    else
        setLensLocked(false, true);
    m_HSZoStep->setValue(status.value("curZoomValue").toInt());
    m_HSFoStep->setValue(status.value("curFocusValue").toInt());
    // Here zoomStep and focusStep are list indexes: with the default list, 1 selects the entry
    // "5", for which lensValues() then returns 5. A missing key reads as 0 and selects the first
    // entry.
    m_CBxZoStepNum->setCurrentIndex(status.value("zoomStep").toInt());
    m_CBxFoStepNum->setCurrentIndex(status.value("focusStep").toInt());
}

// Takes several kinds of device data and acts on the keys it finds. A boolean isctl of false locks
// the page, subject to the usual timeout, and true unlocks it; a value of another type is ignored.
void previewPTZ::analyPTZData(const QJsonObject &data)
{
    const QJsonValue isctl = data.value("isctl");
    if (isctl.isBool())
        setLensLocked(!isctl.toBool(), true);
    if (data.contains("speed")) {
        const QJsonObject s = data.value("speed").toObject();
        // Lens commands go out with the middle of the device's speed range, by integer division: 1
        // to 100 gives 50. Without a speed entry the earlier value stays.
        m_speed = (s.value("max").toInt() + s.value("min").toInt()) / 2;
    }
    if (data.contains("auto_focus")) {
        const QJsonObject af = data.value("auto_focus").toObject();
        const QJsonObject items = af.value("items").toObject();
        // Without items the entry names the current mode; with items it describes the choices.
        // Signals are blocked in both cases, since comboBoxAFmode() would otherwise send the
        // device's own report back as a new request. The box is not editable, so setCurrentText()
        // changes nothing unless the text is already in the list.
        if (items.isEmpty()) {
            m_comboBoxAFModeAPI->blockSignals(true);
            m_comboBoxAFModeAPI->setCurrentText(af.value("AF Mode").toString());
            m_comboBoxAFModeAPI->blockSignals(false);
            label_7->show();
            m_comboBoxAFModeAPI->show();
        } else {
            const QJsonObject mode = items.value("AF Mode").toObject();
            if (!mode.isEmpty()) {
                m_comboBoxAFModeAPI->blockSignals(true);
                m_comboBoxAFModeAPI->clear();
                const QJsonArray list = mode.value("items").toArray();
                for (int i = 0; i < list.size(); ++i)
                    m_comboBoxAFModeAPI->addItem(list.at(i).toString(), i);
                m_comboBoxAFModeAPI->blockSignals(false);
                label_7->show();
                m_comboBoxAFModeAPI->show();
            }
        }
    }
    // Any one of these keys marks the data as a description of the page's controls. A button is
    // then shown only if its own entry is a non-empty object, a slider without an entry is hidden,
    // and a step box without items is left empty.
    if (data.contains("btn_autofocus") || data.contains("btn_refresh") || data.contains("zoom_minus_add")) {
        m_pBtnAutoFocus->hide();
        m_pBtnRestore->hide();
        m_pBtnRefresh->hide();
        auto fillSteps = [](YdXPComboBox *box, const QJsonObject &o) {
            box->clear();
            const QJsonArray items = o.value("items").toArray();
            for (int i = 0; i < items.size(); ++i)
                box->addItem(QString::number(items.at(i).toInt()), i);
            if (box->count() > 0)
                box->setCurrentIndex(0);
        };
        auto applySlider = [](QSlider *s, const QJsonObject &o) {
            if (o.isEmpty()) {
                s->hide();
                return;
            }
            s->show();
            s->setMaximum(o.value("max").toInt());
            s->setMinimum(o.value("min").toInt());
        };
        fillSteps(m_CBxZoStepNum, data.value("zoom_step").toObject());
        applySlider(m_HSZoStep, data.value("zoom_slider").toObject());
        applySlider(m_HSFoStep, data.value("focus_slider").toObject());
        fillSteps(m_CBxFoStepNum, data.value("focus_step").toObject());
        if (!data.value("btn_autofocus").toObject().isEmpty())
            m_pBtnAutoFocus->show();
        if (!data.value("btn_default").toObject().isEmpty())
            m_pBtnRestore->show();
        if (!data.value("btn_refresh").toObject().isEmpty())
            m_pBtnRefresh->show();
    } else {
        // Otherwise zoom_slider and focus_slider are plain numbers, the current positions, and are
        // applied only when both are numbers. If either is absent or null the function ends here
        // and also skips the resize below.
        const QJsonValue z = data.value("zoom_slider"), f = data.value("focus_slider");
        if (z.isUndefined() || z.isNull() || f.isUndefined() || f.isNull())
            return;
        if (z.isDouble() && f.isDouble()) {
            m_HSZoStep->setValue(z.toInt());
            m_HSFoStep->setValue(f.toInt());
        }
    }
    // Showing or hiding controls changes the height the page needs. The parent is fixed to that
    // height first, so that the widget above it can then shrink or grow around it. A hidden page
    // is not measured.
    if (isVisible() && parentWidget()) {
        parentWidget()->setFixedHeight(minimumSizeHint().height());
        if (QWidget *pp = parentWidget()->parentWidget())
            pp->adjustSize();
    }
}
