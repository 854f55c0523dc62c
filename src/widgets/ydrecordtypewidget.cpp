/*
 * Builds a panel of check boxes from one table and converts the selection to and from codes, bit
 * sets, JSON and device masks. A change in a box travels upwards: its slot recounts the group,
 * sets the group head and then the head over all groups. A click on a head travels downwards to
 * the boxes through checkAll. setPageType moves boxes out of their groups, and from then on the
 * result forms leave them out through isSelected. The table, the Box enum and the m_boxes array
 * share one index, so their order must stay the same.
 */
#include "ydrecordtypewidget.h"

#include "widgets_env.h"
#include "ydswitchcontrol.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

using RT = ydRecordTYpeWidget;

enum Group { NormalGroup, AlarmGroup, SmartGroup };

// Marks a box without a bit in the device mask: OR-ing it in changes nothing, and decodes() leaves
// such a box alone.
constexpr quint32 kNone = 0;

// The row number is the Box value. The array is sized by BoxCount, so a forgotten row gives a
// zeroed last entry instead of a compile error.
struct BoxDef {
    const char *objectName;
    Group group;
    // Cell in the grid at construction. The normal group ignores it because its layout is a plain
    // row, and setPageType later places boxes by list position instead.
    int row, col;
    int text;
    const char *color;
    // Zero is a real code (Motion), which is why the readers test for >= 0. HD is the one box with
    // two codes, 10 and 18.
    int code1, code2;   // -1: none
    const char *name;   // null: none
    // The same box has different bits in the two layouts: Manual is 0x40000 in the standard one
    // and 0x2000 in the alternative one.
    quint32 standard, alternative;
    // Flags are OR-ed together into one number by aiTypeFlags; 0 means the box has no part in it.
    int aiFlag;
};

// One row per box, in the order of ydRecordTYpeWidget::Box.
const BoxDef kBoxes[RT::BoxCount] = {
    {"m_pChkMANUALWidget", NormalGroup, 0, 0, 132, "#7ac943", 200, -1, "manual", 0x40000, 0x2000, 0},
    {"m_pChkNormalWidget", NormalGroup, 0, 1, 156, "#008000", 100, -1, "nor", 0x1, 0x1, 0},
    {"m_pChkMotionWidget", AlarmGroup, 0, 0, 2059, "#ffff00", 0, -1, "md", 0x4, 0x2, 0},
    {"m_pChkIOWidget", AlarmGroup, 0, 1, 113, "#ff3737", 1, -1, "io", 0x8, 0x4, 0},
    {"m_pChkPIRWidget", AlarmGroup, 0, 2, 186, "#9e33ff", 8, -1, "pir", 0x10000, 0x400, 0},
    {"m_pChkANRWidget", AlarmGroup, 1, 0, 2480, "#ff7f50", -1, -1, "anr", 0x8000000, 0x80000, 0},
    {"m_pChkSensorWidget", AlarmGroup, 1, 1, 230, "#ffff00", 42, -1, nullptr, 0x100, 0x100, 0},
    {"m_pChkNetbreakWidget", AlarmGroup, 1, 2, 2876, "#ff7f50", -1, -1, "netbreak", 0x800, 0x800, 0},
    {"m_pChkPEAAreaWidget", SmartGroup, 0, 0, 2644, "#00b4ff", 5, -1, "pid", 0x200, 0x40, 0},
    {"m_pChkPEALineWidget", SmartGroup, 0, 1, 2645, "#00b4ff", 6, -1, "lcd", 0x10, 0x8, 0},
    {"m_pChkPCCWidget", SmartGroup, 0, 2, 2646, "#00b4ff", 12, -1, "cc", 0x4000, 0x200, 0},
    {"m_pChkHDWidget", SmartGroup, 1, 0, 2643, "#00b4ff", 10, 18, "pdvd", 0x201000, 0x80, 0},
    {"m_pChkAVDWidget", SmartGroup, 1, 1, 2652, "#00b4ff", 7, -1, "sod", 0x40, 0x20, 0},
    {"m_pChkLPDWidget", SmartGroup, 1, 2, 2650, "#00b4ff", 21, -1, "lpd", 0x2000000, 0x20000, 0},
    {"m_pChkFDWidget", SmartGroup, 2, 0, 2642, "#00b4ff", 11, -1, "fd", 0x2000, 0x100, 0},
    {"m_pChkCDWidget", SmartGroup, 2, 1, 2648, "#00b4ff", 19, -1, "cd", 0x800000, 0x8000, 0},
    {"m_pChkRSDWidget", SmartGroup, 2, 2, 2651, "#00b4ff", 22, -1, "rsd", 0x4000000, 0x40000, 0},
    {"m_pChkQDWidget", SmartGroup, 4, 0, 2649, "#00b4ff", 20, -1, "qd", 0x1000000, 0x10000, 0},
    {"m_pChkVideoTampering", SmartGroup, 4, 1, 2654, "#00b4ff", 9, -1, "od", 0x100000, 0x800000, 0},
    {"m_pChkSoundAlarmWidget", SmartGroup, 4, 2, 2653, "#00b4ff", 14, -1, "sd", 0x20000, 0x1000, 0},
    {"m_pChkFDAttrWidget", SmartGroup, 5, 0, 2655, "#00b4ff", 23, -1, "attr", 0x400000, 0x4000, 0},
    {"m_pChkPersonWidget", SmartGroup, 5, 1, 1381, "#00b4ff", 16, -1, nullptr, 0x200000, 0x200000, 0},
    {"m_pChkTFWidget", SmartGroup, 5, 2, 2481, "#00b4ff", 36, -1, "tf", 0x10000000, 0x10000000, 0},
    {"m_pChkTPWidget", SmartGroup, 7, 0, 2482, "#00b4ff", 37, -1, "tp", 0x20000000, 0x20000000, 0},
    {"m_pChkTLWidget", SmartGroup, 7, 1, 2483, "#00b4ff", 38, -1, "tl", 0x40000000, 0x40000000, 0},
    {"m_pChkTMWidget", SmartGroup, 7, 2, 2484, "#00b4ff", 39, -1, "tm", 0x80000000, 0x80000000, 0},
    {"m_pChkIntrusion", SmartGroup, 9, 0, 2630, "#00b4ff", 43, -1, "intrusion", kNone, kNone, 0x4},
    {"m_pChkEntranceWigget", SmartGroup, 9, 1, 2631, "#00b4ff", 44, -1, "enter", kNone, kNone, 0x8},
    {"m_pChkExitingWidget", SmartGroup, 9, 2, 2632, "#00b4ff", 45, -1, "exit", kNone, kNone, 0x10},
    {"m_pChkVehicleWidget", SmartGroup, 10, 0, 917, "#00b4ff", -1, -1, "vehicle", kNone, kNone, 0x100},
    {"m_pChkFireDetectionWidget", SmartGroup, 10, 1, 2673, "#00b4ff", 46, -1, "fire", kNone, kNone, 0x1},
    {"m_pChkMeasurementWidget", SmartGroup, 10, 2, 2674, "#00b4ff", 47, -1, "temp_measure", kNone, kNone, 0x2},
};

// Head bits of the device mask (standard, alternative).
constexpr quint32 kAlarmHeadStandard = 0x2;
constexpr quint32 kAlarmHeadAlternative = 0xFFFFFFFE;
// Like the alarm head's 0x2, this bit belongs to no box in the standard column, so decoding a mask
// box by box never looks at it.
constexpr quint32 kSmartHeadStandard = 0x80;
// Covers bits 3 to 9 and 15 to 18, where smart boxes such as HD (0x80) and CD (0x8000) have their
// own alternative bits.
constexpr quint32 kSmartHeadAlternative = 0x783F8;
constexpr quint32 kAllTypes = 0xFFFFFFFF;
// The low 19 bits, 524287 in decimal. It stands in for kAllTypes when everything is checked but
// the smart head is not shown.
constexpr quint32 kAllWithoutSmart = 0x7FFFF;

// Order of the codes and names in the result forms.
const RT::Box kCodeOrder[] = {RT::Normal, RT::Motion, RT::AVD, RT::CD, RT::FDAttr, RT::FD, RT::HD, RT::IO,
                              RT::LPD, RT::Manual, RT::PCC, RT::PEAArea, RT::PEALine, RT::PIR, RT::QD, RT::RSD,
                              RT::SoundAlarm, RT::Intrusion, RT::Entrance, RT::Exiting, RT::VideoTampering,
                              RT::Sensor, RT::Person, RT::TF, RT::TP, RT::TL, RT::TM, RT::FireDetection,
                              RT::Measurement};
// Holds ANR, Netbreak and Vehicle, which have no code and so are absent from kCodeOrder, and omits
// Sensor and Person, which have no name. A new box must be entered in these lists by hand, whereas
// the bit set, the AI flags and the mask walk the whole table.
const RT::Box kNameOrder[] = {RT::Normal, RT::Motion, RT::AVD, RT::CD, RT::FDAttr, RT::FD, RT::HD, RT::IO,
                              RT::LPD, RT::Manual, RT::PCC, RT::PEAArea, RT::PEALine, RT::PIR, RT::QD, RT::RSD,
                              RT::SoundAlarm, RT::VideoTampering, RT::ANR, RT::Netbreak, RT::TF, RT::TP, RT::TL,
                              RT::TM, RT::Vehicle, RT::FireDetection, RT::Measurement, RT::Intrusion, RT::Entrance,
                              RT::Exiting};

// Whether a mask decodes to a box at all. Person, sensor, the boxes without a
// bit and, unless the customer offers them, TF to TM are not read back: they
// keep their state. Person must not be: its standard bit is part of HD's, so
// reading it would uncheck person whenever HD is set.
bool decodes(RT::Box b, const ThemeFlags &theme)
{
    switch (b) {
    case RT::Person:
    case RT::Sensor:
        return false;
    case RT::TF:
    case RT::TP:
    case RT::TL:
    case RT::TM:
        return theme.extraSmartTypes;
    default:
        return kBoxes[b].standard != kNone;
    }
}

// Whether a mask checks a decoded box back. Every box is read from the bit
// it writes, so a mask this widget produced decodes to a selection that
// produces the same mask; HD is read from its own standard bit, not the
// person bit its mask carries as well.
bool checkedByMask(RT::Box b, quint32 mask, bool alternative)
{
    // HD writes 0x201000, which is 0x200000 (the person bit) plus 0x1000. A mask of 0x200000
    // tested against the full value would check HD; tested against 0x1000 it does not.
    constexpr quint32 kHdOwnStandardBit = 0x1000;
    if (b == RT::HD && !alternative)
        return mask & kHdOwnStandardBit;
    return mask & (alternative ? kBoxes[b].alternative : kBoxes[b].standard);
}

// Looks at direct children only, so membership of a group is decided by the parent widget. A box
// that setPageType hands to the panel itself no longer counts for its group's head and no longer
// follows it.
QList<Widget_Playback_CheckBox *> groupBoxes(QGroupBox *group)
{
    return group->findChildren<Widget_Playback_CheckBox *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Changing the window flags of a visible widget hides it, so call this before show(), or show the
// widget again afterwards.
void makePopupWindow(QWidget *widget)
{
    widget->setWindowFlag(Qt::Popup, true);
}

// The order matters: boxes and heads are created first, then connected, and only then is the
// initial selection sent through those connections.
ydRecordTYpeWidget::ydRecordTYpeWidget(QWidget *parent)
    : Widget_DialogBase(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydRecordTYpeWidget"));
    setWindowTitle(tr("Form"));
    const ThemeFlags theme = wTheme();

    m_main = new QVBoxLayout(this);
    m_main->setObjectName(QStringLiteral("verticalLayout"));
    m_main->setSpacing(2);
    m_main->setContentsMargins(0, 0, 0, 0);

    // Appends to the main layout, so the order of the calls below is the order on screen. The
    // returned row is kept for the alarm and smart heads only, because layoutGroup may have to
    // delete those two.
    auto makeHead = [&](Head h, const char *name, const char *layoutName, int minHeight) {
        auto *hl = new QHBoxLayout;
        hl->setObjectName(QLatin1String(layoutName));
        auto *w = new Widget_Playback_CheckBox(this);
        w->setObjectName(QLatin1String(name));
        if (minHeight)
            w->setMinimumHeight(minHeight);
        hl->addWidget(w);
        m_main->addLayout(hl);
        m_heads[h] = w;
        return hl;
    };
    auto makeGroup = [&](const char *name) {
        auto *g = new QGroupBox(this);
        g->setObjectName(QLatin1String(name));
        // Untitled: the head check box above it names the group; flat, so
        // the box only groups (its border comes from the style sheet).
        g->setTitle(QString());
        g->setFlat(true);
        g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        g->setMinimumSize(0, 0);
        g->setStyleSheet(QStringLiteral("QGroupBox {border: 1px solid #9EB2C0;}"));
        m_main->addWidget(g);
        return g;
    };

    makeHead(AllHead, "m_pChkALLWidget", "horizontalLayout_2", 0);
    makeHead(NormalHead, "m_pChkALLNormalWidget", "horizontalLayout_3", 50);
    m_normalBox = makeGroup("m_NormalBox");
    auto *normalLayout = new QHBoxLayout(m_normalBox);
    normalLayout->setObjectName(QStringLiteral("m_NormalLayout"));
    normalLayout->setContentsMargins(0, 0, 0, 0);
    m_alarmHeadLayout = makeHead(AlarmHead, "m_pChkALLAlarmWidget", "horizontalLayout_6", 50);
    m_alarmBox = makeGroup("m_AlarmBox");
    m_alarmLayout = new QGridLayout(m_alarmBox);
    m_alarmLayout->setObjectName(QStringLiteral("m_AlarmLayout"));
    m_alarmLayout->setVerticalSpacing(0);
    m_alarmLayout->setContentsMargins(0, 0, 0, 0);
    m_smartHeadLayout = makeHead(SmartHead, "m_pChkALLSmartWidget", "horizontalLayout_7", 50);
    m_smartBox = makeGroup("m_SmartBox");
    m_smartLayout = new QGridLayout(m_smartBox);
    m_smartLayout->setObjectName(QStringLiteral("m_SmartLayout"));
    m_smartLayout->setVerticalSpacing(0);
    m_smartLayout->setContentsMargins(0, 0, 0, 0);

    // The index serves both as table row and as Box value, which is what makes comparisons such as
    // i == Netbreak valid.
    for (int i = 0; i < BoxCount; ++i) {
        const BoxDef &d = kBoxes[i];
        QGroupBox *g = d.group == NormalGroup ? m_normalBox : d.group == AlarmGroup ? m_alarmBox : m_smartBox;
        auto *w = new Widget_Playback_CheckBox(g);
        w->setObjectName(QLatin1String(d.objectName));
        if (i != Netbreak) {
            w->setMinimumHeight(40);
            w->setMaximumHeight(40);
        }
        if (i == Manual) {
            w->setMinimumSize(0, 40);
            w->setMaximumSize(240, 40);
        }
        QString text = wText(d.text);
        if (i == Motion && theme.fixedSmartTypes)
            text = wText(2225);
        // Only the exact English word is replaced; a translated label stays as wText delivers it.
        if (i == Normal && theme.continuousLabel && text == QLatin1String("Normal"))
            text = QStringLiteral("Continuous");
        w->setItem(text, QColor(QLatin1String(d.color)), false);
        if (d.group == NormalGroup)
            normalLayout->addWidget(w);
        else if (d.group == AlarmGroup)
            m_alarmLayout->addWidget(w, d.row, d.col);
        else
            m_smartLayout->addWidget(w, d.row, d.col);
        m_boxes[i] = w;
    }

    const struct {
        Head h;
        int text;
        QColor color;
    } heads[] = {{AllHead, 14, QColor(16, 170, 16)},
                 {NormalHead, 156, QColor(0, 128, 0)},
                 {AlarmHead, 1, QColor(237, 102, 27)},
                 {SmartHead, 109, QColor(0, 180, 255)}};
    for (const auto &h : heads)
        m_heads[h.h]->setItem(wText(h.text), h.color, true);

    // The hidden OK and Cancel row never takes part.
    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumSize(75, 30);
        buttons->addWidget(b);
        b->hide();
    }
    // Deleting the layout frees its spacer and layout items but not the buttons, which are
    // children of the panel and stay hidden.
    delete buttons;

    resize(240, 701);
    // Equal minimum and maximum fix the width at 240 and leave the height free, so a caller can
    // apply preferredHeight().
    setMinimumWidth(240);
    setMaximumWidth(240);

    // The first flag that is set wins, and this colour remains when none is.
    QColor bg(214, 226, 236);
    if (theme.greyTheme)
        bg = QColor(119, 119, 119);
    else if (theme.darkTheme)
        bg = QColor(83, 83, 83);
    else if (theme.lightTheme)
        bg = QColor(240, 240, 240);
    else if (theme.silverTheme)
        bg = QColor(234, 234, 234);
    else if (theme.mintTheme)
        bg = QColor(211, 229, 218);
    else if (theme.lavenderTheme)
        bg = QColor(221, 208, 231);
    else if (theme.accentTheme)
        bg = QColor(242, 225, 207);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, bg);
    setPalette(pal);
    // Without this a child widget would not paint the window colour set in the palette.
    setAutoFillBackground(true);

    for (Box b : {Manual, Normal})
        connect(m_boxes[b], &Widget_Playback_CheckBox::checked, this, &ydRecordTYpeWidget::UpdateNormalCheckBox);
    for (Box b : {Motion, IO, PIR, ANR, Netbreak, Sensor})
        connect(m_boxes[b], &Widget_Playback_CheckBox::checked, this, &ydRecordTYpeWidget::UpdateAlarmCheckBox);
    // Relies on the smart boxes forming the tail of the Box enum, from PEAArea on. A box of
    // another group added after them would be wired to the smart head.
    for (int i = PEAArea; i < BoxCount; ++i)
        connect(m_boxes[i], &Widget_Playback_CheckBox::checked, this, &ydRecordTYpeWidget::UpdateSmartCheckBox);
    connect(m_heads[NormalHead], &Widget_Playback_CheckBox::checkAll, this,
            [this](bool on) { applyGroupRule(m_normalBox, on); });
    connect(m_heads[AlarmHead], &Widget_Playback_CheckBox::checkAll, this,
            [this](bool on) { applyGroupRule(m_alarmBox, on); });
    connect(m_heads[SmartHead], &Widget_Playback_CheckBox::checkAll, this,
            [this](bool on) { applyGroupRule(m_smartBox, on); });
    // Sets the three group heads directly and then every box, including disabled ones and those
    // setPageType has taken out; applyGroupRule, in contrast, skips disabled boxes.
    connect(m_heads[AllHead], &Widget_Playback_CheckBox::checkAll, this, [this](bool on) {
        const Qt::CheckState s = on ? Qt::Checked : Qt::Unchecked;
        for (Head h : {NormalHead, AlarmHead, SmartHead})
            m_heads[h]->setCheckState(s);
        setAllItemsChecked(on);
    });

    m_heads[AllHead]->setCheckState(Qt::Checked);
    // Runs the handler connected above, so the panel starts with everything checked. It has to
    // come after the connections.
    emit m_heads[AllHead]->checkAll(true);
}

void ydRecordTYpeWidget::setAllItemsChecked(bool on)
{
    for (Widget_Playback_CheckBox *b : m_boxes)
        b->setChecked(on);
}

// Leaves disabled boxes as they are and does not recompute the group's own head, only the head
// over all groups.
void ydRecordTYpeWidget::applyGroupRule(QGroupBox *group, bool on)
{
    for (Widget_Playback_CheckBox *b : groupBoxes(group))
        if (b->isEnabled())
            b->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    updateAllHead();
}

// Derives the head from a count: in the normal group, Manual without Normal gives 1 of 2, hence
// partially checked. An empty group gives 0 of 0, hence checked; updateAllHead and recordTypeMask
// ask isShown() first, so a hidden head does not matter there.
void ydRecordTYpeWidget::updateGroupHead(QGroupBox *group, Widget_Playback_CheckBox *head)
{
    const QList<Widget_Playback_CheckBox *> boxes = groupBoxes(group);
    int checked = 0;
    for (const Widget_Playback_CheckBox *b : boxes)
        checked += b->isChecked();
    Qt::CheckState s = Qt::Unchecked;
    if (checked == boxes.size())
        s = Qt::Checked;
    else if (checked > 0)
        s = Qt::PartiallyChecked;
    // The head only mirrors its boxes here. Were it to emit checkAll, applyGroupRule would write
    // the state back over all of them. The earlier blocking state is restored rather than cleared,
    // in case a caller had already blocked the head.
    const bool blocked = head->blockSignals(true);
    head->setCheckState(s);
    head->blockSignals(blocked);
    updateAllHead();
}

// The argument is ignored in all three slots, since the head depends on the whole group and is
// recounted each time.
void ydRecordTYpeWidget::UpdateNormalCheckBox(bool)
{
    updateGroupHead(m_normalBox, m_heads[NormalHead]);
}

void ydRecordTYpeWidget::UpdateAlarmCheckBox(bool)
{
    updateGroupHead(m_alarmBox, m_heads[AlarmHead]);
}

void ydRecordTYpeWidget::UpdateSmartCheckBox(bool)
{
    updateGroupHead(m_smartBox, m_heads[SmartHead]);
}

void ydRecordTYpeWidget::updateAllHead()
{
    auto is = [this](Head h, Qt::CheckState s) { return m_heads[h]->checkState() == s; };
    // A hidden head agrees with either state, so it cannot hold the overall head at partial. With
    // the smart head hidden, checked alarm and normal heads are enough for checked. The normal
    // head gets no such exemption.
    auto hiddenOr = [this, &is](Head h, Qt::CheckState s) { return !m_heads[h]->isShown() || is(h, s); };
    Qt::CheckState all = Qt::PartiallyChecked;
    if (hiddenOr(AlarmHead, Qt::Checked) && is(NormalHead, Qt::Checked) && hiddenOr(SmartHead, Qt::Checked))
        all = Qt::Checked;
    else if (hiddenOr(AlarmHead, Qt::Unchecked) && is(NormalHead, Qt::Unchecked) && hiddenOr(SmartHead, Qt::Unchecked))
        all = Qt::Unchecked;
    Widget_Playback_CheckBox *head = m_heads[AllHead];
    const bool blocked = head->blockSignals(true);
    head->setCheckState(all);
    head->blockSignals(blocked);
}

bool ydRecordTYpeWidget::isSelected(Box b) const
{
    if (b == Normal || b == Manual || b == Motion)
        return m_boxes[b]->isChecked();
    // Boxes left out by setPageType keep their check mark, so the mark alone would let them into
    // the results.
    return m_boxes[b]->isShown() && m_boxes[b]->isChecked();
}

// The code 400 is put in front of the single codes and does not replace them, unlike "all" in
// recordTypeNames. A theme with noAllRecordType never gets it.
QList<int> ydRecordTYpeWidget::checkedRecordTypes() const
{
    QList<int> out;
    if (m_heads[AllHead]->isChecked() && !wTheme().noAllRecordType)
        out << 400;
    for (Box b : kCodeOrder) {
        if (!isSelected(b))
            continue;
        if (kBoxes[b].code1 >= 0)
            out << kBoxes[b].code1;
        if (kBoxes[b].code2 >= 0)
            out << kBoxes[b].code2;
    }
    return out;
}

// Turns each code into a bit position: HD sets bits 10 and 18, Normal (100) sets bit 41 and Manual
// (200) bit 40. No other box has code 40 or 41, so these do not collide.
ydRecordTYpeWidget::TypeBits ydRecordTYpeWidget::recordTypeBits() const
{
    TypeBits bits;
    for (int i = 0; i < BoxCount; ++i) {
        if (!isSelected(Box(i)))
            continue;
        for (int code : {kBoxes[i].code1, kBoxes[i].code2}) {
            if (code < 0)
                continue;
            // The codes 100 and 200 of the plain kinds use bits 41 and 40.
            const int bit = code == 100 ? 41 : code == 200 ? 40 : code;
            // The one is widened to 64 bits before the shift, since shifting a plain int by 40
            // would be undefined.
            if (bit < 64)
                bits.low |= quint64(1) << bit;
            else
                bits.high |= quint64(1) << (bit - 64);
        }
    }
    return bits;
}

// Gives either the single entry "all" or the names in kNameOrder: Motion with Vehicle yields "md",
// "vehicle". Boxes without a name are skipped, so Sensor on its own yields an empty array.
Json::Value ydRecordTYpeWidget::recordTypeNames() const
{
    Json::Value arr(Json::arrayValue);
    if (wTheme().noAllRecordType || !m_heads[AllHead]->isChecked()) {
        for (Box b : kNameOrder)
            if (isSelected(b) && kBoxes[b].name)
                arr.append(kBoxes[b].name);
    } else {
        arr.append("all");
    }
    return arr;
}

// The array holds exactly one number. Intrusion (0x4) with FireDetection (0x1) gives 5, and a
// selection without AI flags gives 0.
Json::Value ydRecordTYpeWidget::aiTypeFlags() const
{
    Json::Value arr(Json::arrayValue);
    if (wTheme().noAllRecordType || !m_heads[AllHead]->isChecked()) {
        int flags = 0;
        for (int i = 0; i < BoxCount; ++i)
            if (kBoxes[i].aiFlag && isSelected(Box(i)))
                flags |= kBoxes[i].aiFlag;
        arr.append(flags);
    } else {
        // As an int, -1 has all 32 bits set and so matches kAllTypes, the value recordTypeMask
        // returns in the same case.
        arr.append(m_heads[SmartHead]->isShown() ? -1 : int(kAllWithoutSmart));
    }
    return arr;
}

// ORs the bits of the selected boxes; Motion and HD contribute 0x4 and 0x201000, together
// 0x201004, in the standard layout. Boxes marked kNone contribute nothing, so they cannot be
// recovered from the mask.
quint32 ydRecordTYpeWidget::recordTypeMask(bool alternative) const
{
    if (!wTheme().noAllRecordType && m_heads[AllHead]->isChecked())
        return m_heads[SmartHead]->isShown() ? kAllTypes : kAllWithoutSmart;
    quint32 mask = 0;
    for (int i = 0; i < BoxCount; ++i)
        if (isSelected(Box(i)))
            mask |= alternative ? kBoxes[i].alternative : kBoxes[i].standard;
    if (m_heads[AlarmHead]->isShown() && m_heads[AlarmHead]->isChecked())
        mask |= alternative ? kAlarmHeadAlternative : kAlarmHeadStandard;
    if (m_heads[SmartHead]->isShown() && m_heads[SmartHead]->isChecked())
        mask |= alternative ? kSmartHeadAlternative : kSmartHeadStandard;
    return mask;
}

// Pass the same layout flag the mask was made with, because the bits differ between the two. Set
// the page type first, since bits of boxes that are not shown are dropped, except for Normal and
// Manual.
void ydRecordTYpeWidget::setRecordTypeMask(quint32 mask, bool alternative)
{
    // These two values go through the checkAll handler and so reach every box, even those
    // decodes() refuses. With any other mask, boxes such as Person keep their state.
    if (mask == kAllTypes || mask == 0) {
        const bool on = mask == kAllTypes;
        m_heads[AllHead]->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        emit m_heads[AllHead]->checkAll(on);
        return;
    }
    const ThemeFlags theme = wTheme();
    for (int i = 0; i < BoxCount; ++i) {
        const Box b = Box(i);
        if (!decodes(b, theme))
            continue;
        const bool bitSet = checkedByMask(b, mask, alternative);
        const bool alwaysOffered = b == Normal || b == Manual;
        m_boxes[b]->setChecked(bitSet && (alwaysOffered || m_boxes[b]->isShown()));
    }
    // The heads follow the boxes, so that the mask read back is the one given.
    updateGroupHead(m_normalBox, m_heads[NormalHead]);
    updateGroupHead(m_alarmBox, m_heads[AlarmHead]);
    updateGroupHead(m_smartBox, m_heads[SmartHead]);
}

// Fills the grid row by row; with 3 columns, the box at index 4 lands in row 1, column 1. Both
// groups take the column count of the alarm grid, which does not shrink when its boxes are
// removed, so the division below stays valid for an emptied grid.
void ydRecordTYpeWidget::layoutGroup(QList<Widget_Playback_CheckBox *> &list, QGridLayout *grid, QGroupBox *group,
                                     Widget_Playback_CheckBox *head, QHBoxLayout *&headLayout)
{
    const int columns = m_alarmLayout->columnCount();
    if (list.isEmpty()) {
        // A layout taken out of its parent is no longer the parent's to
        // delete; its head check box stays the window's.
        if (headLayout) {
            m_main->removeItem(headLayout);
            delete headLayout;
            // The pointer is passed by reference, so this clears the member itself and a second
            // call with an empty list does not delete the row again.
            headLayout = nullptr;
        }
        m_main->removeWidget(group);
        head->setVisible(false);
        group->hide();
    }
    for (int i = 0; i < list.size(); ++i) {
        list[i]->setParent(group);
        grid->addWidget(list[i], i / columns, i % columns);
        // Needed because setParent() hides a widget.
        list[i]->setVisible(true);
    }
}

// Takes all boxes out of the alarm and smart groups, trims the two lists by theme and page type,
// and lays out what remains. Boxes dropped by an earlier call are no longer children of their
// group, so a later call does not collect them again.
void ydRecordTYpeWidget::setPageType(int type)
{
    auto collect = [this](QGroupBox *group, QGridLayout *grid) {
        QList<Widget_Playback_CheckBox *> list;
        for (Widget_Playback_CheckBox *b : groupBoxes(group)) {
            grid->removeWidget(b);
            b->setVisible(false);
            // The panel becomes the parent, so a box that is not placed again is still owned and
            // m_boxes stays valid.
            b->setParent(this);
            list << b;
        }
        return list;
    };
    const int columns = m_alarmLayout->columnCount();
    QList<Widget_Playback_CheckBox *> smart = collect(m_smartBox, m_smartLayout);
    QList<Widget_Playback_CheckBox *> alarm = collect(m_alarmBox, m_alarmLayout);
    auto drop = [](QList<Widget_Playback_CheckBox *> &list, std::initializer_list<Widget_Playback_CheckBox *> boxes) {
        for (Widget_Playback_CheckBox *b : boxes)
            list.removeAll(b);
    };
    const ThemeFlags t = wTheme();
    // The theme flags are tried in this order and only the first match applies.
    if (t.noAllRecordType) {
        smart = {m_boxes[HD]};
        drop(alarm, {m_boxes[PIR], m_boxes[Sensor]});
    } else if (t.extraSmartTypes) {
        drop(smart, {m_boxes[Person], m_boxes[Vehicle]});
        drop(alarm, {m_boxes[Sensor]});
    } else if (t.fixedSmartTypes) {
        // The list order is the order in the grid: FD, HD and Person fill the first row, AVD
        // starts the second.
        smart = {m_boxes[FD], m_boxes[HD], m_boxes[Person], m_boxes[AVD],
                 m_boxes[PCC], m_boxes[PEALine], m_boxes[PEAArea], m_boxes[Vehicle]};
        drop(alarm, {m_boxes[IO], m_boxes[ANR], m_boxes[Netbreak]});
    } else {
        drop(smart, {m_boxes[TF], m_boxes[TP], m_boxes[TL], m_boxes[TM], m_boxes[Person], m_boxes[Vehicle]});
        drop(alarm, {m_boxes[Sensor]});
    }
    // Removing a box that the theme branch has already dropped does nothing, so the two steps can
    // overlap.
    if (type == 1 || type == 2 || type == 3)
        drop(alarm, {m_boxes[ANR], m_boxes[Netbreak]});
    // An empty list makes layoutGroup take the smart group and its head off the panel.
    if (type == 2)
        smart.clear();
    Q_UNUSED(columns);
    layoutGroup(smart, m_smartLayout, m_smartBox, m_heads[SmartHead], m_smartHeadLayout);
    layoutGroup(alarm, m_alarmLayout, m_alarmBox, m_heads[AlarmHead], m_alarmHeadLayout);
}

// Adds 50 for the head of each non-empty group and 40 per row, with rows rounded up. In 3 columns,
// 5 alarm and 18 smart boxes make 2 + 6 rows: 252 + 50 + 50 + 320 = 672.
int ydRecordTYpeWidget::preferredHeight() const
{
    const int columns = qMax(1, m_alarmLayout->columnCount());
    const int a = m_alarmLayout->count();
    const int s = m_smartLayout->count();
    auto rows = [columns](int n) { return (n + columns - 1) / columns; };
    return 252 + (a > 0 ? 50 : 0) + (s > 0 ? 50 : 0) + 40 * (rows(a) + rows(s));
}

// A partially checked head counts too, so one smart box out of several is enough.
bool ydRecordTYpeWidget::hasSmartSelection() const
{
    return m_heads[SmartHead]->checkState() != Qt::Unchecked;
}

// Listeners get pageClose before the mask, which is sent in the standard layout on each close
// event, whether or not the selection changed.
void ydRecordTYpeWidget::closeEvent(QCloseEvent *e)
{
    emit pageClose();
    emit chkChange(recordTypeMask(false), false);
    Widget_DialogBase::closeEvent(e);
}
