/*
 * Implements two interchangeable pop-up panels for choosing stream, record type and time span of a
 * playback search, and the function that picks one of them. The full panel works with radio
 * buttons and a record type widget; the compact one works with two combo boxes whose record type
 * codes depend on the device. createSearchConfig() reads the login device, condenses its abilities
 * into a CompactPanelDevice and hands that to the compact panel, which builds its list from it
 * once in initUi(). Callers then query either panel through the common base class, so a method
 * that has no meaning for the compact panel is empty or returns an empty result there.
 */
#include "widget_playback_searchconfig.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackcontrolsenv.h"
#include "skin_paths.h"
#include "ydcombobox.h"
#include "yddevparamwrap.h"
#include "ydrecordtypewidget.h"
#include "ydswitchcontrol.h"
#include "ydtreeenv.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// streamTypeText() of both panels returns one of these two words, so they are data for the caller
// and not text for the user.
const char kMain[] = "main stream";
const char kSub[] = "sub stream";

QTimeEdit *timeEdit(QWidget *parent, const char *name, const QSize &minimum)
{
    auto *e = new QTimeEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMinimumSize(minimum);
    return e;
}

QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

YdSwitchControl *syncSwitch(QWidget *parent)
{
    auto *s = new YdSwitchControl(parent);
    s->setObjectName(QStringLiteral("m_pSynchronous"));
    s->setMinimumSize(40, 20);
    s->setMaximumHeight(25);
    return s;
}

// Shared start state of both panels: the whole day from 00:00:00 to 23:59:59 and the switch off.
// Both constructors get here through initUi() before they connect checkedChanged, so the setup
// itself does not reach changeRemotePlayBackWay.
void initTimesAndSwitch(QTimeEdit *begin, QTimeEdit *end, YdSwitchControl *sw, QLabel *syncLabel)
{
    sw->setImages(imagePath(QStringLiteral("common/switch_off")), imagePath(QStringLiteral("common/switch_on")));
    for (QTimeEdit *e : {begin, end})
        e->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    begin->setTime(QTime(0, 0, 0));
    end->setTime(QTime(23, 59, 59));
    sw->setChecked(false, false);
    // Synchronous playback is not chosen here.
    syncLabel->hide();
    sw->hide();
}
} // namespace

void Widget_Playback_SearchConfig::closeEvent(QCloseEvent *e)
{
    // Ignoring the event keeps the panel alive with its choices, so the owner can show the same
    // object again; hide() then does the visible part of the closing.
    e->ignore();
    hide();
}

// ---------------------------------------------------------------- full panel

Widget_Playback_Option::Widget_Playback_Option(QWidget *parent)
    : Widget_Playback_SearchConfig(parent)
{
    setObjectName(QStringLiteral("Widget_Playback_Option"));
    resize(650, 510);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumWidth(500);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto *v = new QVBoxLayout(this);
    auto *streams = new QHBoxLayout;
    m_main = new QRadioButton(this);
    m_main->setObjectName(QStringLiteral("m_pCbMainStreamType"));
    m_sub = new QRadioButton(this);
    m_sub->setObjectName(QStringLiteral("m_pCbSubStreamType"));
    for (QRadioButton *r : {m_main, m_sub}) {
        r->setMinimumHeight(25);
        streams->addWidget(r);
    }
    v->addLayout(streams);
    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("m_pSearchConfigGroupBox"));
    auto *g = new QVBoxLayout(m_group);
    g->setSpacing(2);
    g->setContentsMargins(5, 5, 5, 1);
    m_types = new ydRecordTYpeWidget(m_group);
    m_types->setObjectName(QStringLiteral("m_pRecordTypeWidget"));
    m_types->setMinimumHeight(100);
    // The type list is as narrow as a side panel by default; here it has the
    // panel's width, which its three columns of names need.
    m_types->setMinimumWidth(0);
    m_types->setMaximumWidth(QWIDGETSIZE_MAX);
    g->addWidget(m_types);
    v->addWidget(m_group);
    auto *times = new QHBoxLayout;
    times->setContentsMargins(0, 0, 0, 0);
    m_beginLabel = label(this, "label");
    m_begin = timeEdit(this, "m_pEditBeginTime", QSize(120, 22));
    m_endLabel = label(this, "label_2");
    m_end = timeEdit(this, "m_pEditEndTime", QSize(120, 22));
    times->addWidget(m_beginLabel);
    times->addWidget(m_begin);
    times->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    times->addWidget(m_endLabel);
    times->addWidget(m_end);
    times->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    v->addLayout(times);
    auto *sync = new QHBoxLayout;
    m_syncLabel = label(this, "m_SynchronousLab");
    m_switch = syncSwitch(this);
    sync->addWidget(m_syncLabel);
    sync->addWidget(m_switch);
    v->addLayout(sync);

    initUi();
    // clicked is used and not toggled, because setChecked() does not emit it: the checks made in
    // initUi() and setPageMode() stay silent, and only the user's choice is reported.
    for (QRadioButton *r : {m_main, m_sub})
        connect(r, &QRadioButton::clicked, this, [this](bool checked) {
            if (checked)
                emit SwitchstreamType();
        });
    connect(m_switch, &YdSwitchControl::checkedChanged, this, &Widget_Playback_SearchConfig::changeRemotePlayBackWay);
    setWindowFlags(Qt::Popup);
}

bool Widget_Playback_Option::loginDeviceAllowsSubStream() const
{
    // Without an environment or a login device the answer is false, which in a brand build leaves
    // only the main stream on offer.
    DeviceIteminfo *d = YdTreeEnv::instance() ? YdTreeEnv::instance()->deviceLoginItem() : nullptr;
    return d && d->abilityPageFlag();
}

void Widget_Playback_Option::initUi()
{
    m_types->show();
    m_main->setText(languageText(130));
    m_sub->setText(languageText(272));
    m_beginLabel->setText(languageText(753));
    m_endLabel->setText(languageText(755));
    m_syncLabel->setText(languageText(778));
    // Replaces the object name given in the constructor, so a style sheet rule or findChild() has
    // to use this one.
    m_group->setObjectName(QStringLiteral("Widget_Playback_SearchConfig_"));
    m_group->setTitle(languageText(777));
    m_sub->show();
    initTimesAndSwitch(m_begin, m_end, m_switch, m_syncLabel);
    const PlaybackControlFlags &f = playbackControlFlags();
    // The first match wins: the sub stream default flag, then the brand build with its look at the
    // login device, then the main stream. The flag therefore selects the sub stream even where the
    // device check would have hidden it.
    if (f.subStreamSearchDefault) {
        m_sub->setChecked(true);
    } else if (playbackBrandBuild()) {
        if (loginDeviceAllowsSubStream()) {
            m_sub->setChecked(true);
        } else {
            // The hidden state is also a marker: updateSubStreamChoice() acts only on a hidden
            // button and may bring it back later.
            m_sub->hide();
            m_main->setChecked(true);
        }
    } else {
        m_main->setChecked(true);
    }
}

// Changes visibility only. The checked stream stays as it is, and m_streamTypeHidden is not set,
// unlike in hideStreamType().
void Widget_Playback_Option::setStreamTypeHidden(bool hidden)
{
    m_main->setVisible(!hidden);
    m_sub->setVisible(!hidden);
}

void Widget_Playback_Option::connectSignals()
{
    for (QRadioButton *r : {m_main, m_sub})
        connect(r, &QRadioButton::clicked, this, [this](bool checked) {
            if (checked)
                emit SwitchstreamType();
        });
    connect(m_switch, &YdSwitchControl::checkedChanged, this, &Widget_Playback_SearchConfig::changeRemotePlayBackWay);
}

void Widget_Playback_Option::updateSubStreamChoice()
{
    // isHidden() tells whether the button itself was hidden. isVisible() would also be false
    // whenever the whole panel is closed, and could not tell the two cases apart.
    if (!m_sub->isHidden())
        return;
    if (subStreamPlaybackAvailable() && !m_streamTypeHidden && (!playbackBrandBuild() || loginDeviceAllowsSubStream()))
        m_sub->show();
}

void Widget_Playback_Option::setSynchronous(bool on)
{
    m_switch->setChecked(on, false);
}

void Widget_Playback_Option::setSynchronousEnabled(bool on)
{
    m_switch->setEnabled(on);
}

void Widget_Playback_Option::hideStreamType()
{
    // Remembered so that a later updateSubStreamChoice() does not show the sub stream button
    // again.
    m_streamTypeHidden = true;
    m_main->hide();
    m_sub->hide();
    setMaximumHeight(250);
}

quint64 Widget_Playback_Option::recordTypeBits(bool isIpc) const
{
    return quint64(m_types->recordTypeMask(isIpc));
}

Json::Value Widget_Playback_Option::recordTypeEx() const
{
    return m_types->aiTypeFlags();
}

Json::Value Widget_Playback_Option::recordTypeArr() const
{
    return m_types->recordTypeNames();
}

RecordTypeSet Widget_Playback_Option::localRecordTypeMask() const
{
    const ydRecordTYpeWidget::TypeBits b = m_types->recordTypeBits();
    return {b.low, b.high};
}

QString Widget_Playback_Option::endTimeText() const
{
    return formatTime(m_end->time(), QStringLiteral("hh:mm:ss"));
}

QString Widget_Playback_Option::beginTimeText() const
{
    return formatTime(m_begin->time(), QStringLiteral("hh:mm:ss"));
}

// The radio button alone decides here; the argument, which limits the compact panel to the main
// stream, is ignored.
QString Widget_Playback_Option::streamTypeText(bool) const
{
    return QLatin1String(m_sub->isChecked() ? kSub : kMain);
}

void Widget_Playback_Option::setPageMode(int mode)
{
    m_types->setPageType(mode);
    int h = m_types->preferredHeight();
    // Modes 1 to 3 work with the main stream only, and the panel gives up 40 pixels for the hidden
    // row.
    if (mode >= 1 && mode <= 3) {
        m_main->hide();
        m_sub->hide();
        m_sub->setChecked(false);
        // This call makes the switch: Qt does not let the checked button of an exclusive group be
        // unchecked directly, it has to lose its check to another one.
        m_main->setChecked(true);
        h -= 40;
    }
    // Only the editors disappear. They keep their times, and beginTimeText() and endTimeText() go
    // on returning them.
    if (mode == 4 || mode == 5) {
        for (QWidget *w : {static_cast<QWidget *>(m_beginLabel), static_cast<QWidget *>(m_endLabel),
                           static_cast<QWidget *>(m_begin), static_cast<QWidget *>(m_end)})
            w->hide();
    }
    // Sets minimum and maximum together, so it also replaces the limit of 250 if hideStreamType()
    // ran before.
    setFixedHeight(h);
}

QList<int> Widget_Playback_Option::recordTypeCodes() const
{
    return m_types->checkedRecordTypes();
}

bool Widget_Playback_Option::isSmartTypeSelected() const
{
    return m_types->hasSmartSelection();
}

// ---------------------------------------------------------------- compact panel

quint64 Widget_Playback_Optionl::codeBits(int k, bool isIpc)
{
    // Turns a record type code of the combo box into the bit mask for a search. The two device
    // groups number their bits differently, so the same code can give different masks: code 18 is
    // 0x10000 in the first branch and 0x400 for a camera. Negative and unknown codes give 0, which
    // selects nothing.
    if (k < 0)
        return 0;
    if (!isIpc) {
        if (k == 0)
            return 0xFFFFFFFFu;
        if (k == 1)
            return 1;
        // Codes 2 to 5 give 2, 4, 8 and 0x10. Code 6 repeats 0x10, so from 7 on the shift is one
        // less than the pattern before: 7 gives 1 << 5 = 0x20 and 9 gives 0x80.
        if (k <= 5)
            return 1u << (k - 1);
        if (k == 6)
            return 0x10;
        if (k <= 18)
            return 1u << (k - 2);
        if (k == 19)
            return 0x7FFFFFFF;
        if (k == 20)
            return 0x20000;
        if (k == 21)
            return 0x200000;
        return 0;
    }
    // For a camera the code first becomes a set of table positions, and the values of these
    // positions are then joined. Code 9 marks position 9 and gives 0x80. Codes 0 and 2 (23 is
    // positions 0, 1, 2 and 4) include position 0, whose value already fills the low 32 bits, so
    // both give 0xFFFFFFFF.
    quint64 mask = 0;
    if (k == 0)
        mask = (1u << 21) - 1;
    else if (k == 2)
        mask = 23;
    else if (k < 64)
        mask = quint64(1) << k;
    // What each position of the mask stands for on a camera.
    static const quint64 bitValue[21] = {0xFFFFFFFFu, 1,     2,     2,     4,     0x10, 8,
                                         0x10,        0x20,  0x80,  0x100, 0x40,  0x400, 0x800,
                                         0x80,        0x100, 0x200, 0,     0x400, 0,     0x1000};
    quint64 bits = 0;
    for (int p = 0; p < 21; ++p)
        if (mask & (quint64(1) << p))
            bits |= bitValue[p];
    return bits;
}

Widget_Playback_Optionl::Widget_Playback_Optionl(const CompactPanelDevice &device, QWidget *parent)
    : Widget_Playback_SearchConfig(parent), m_device(device)
{
    setObjectName(QStringLiteral("Widget_Playback_Optionl"));
    resize(240, 262);
    auto *v = new QVBoxLayout(this);
    v->setSpacing(2);
    v->setContentsMargins(3, 3, 3, 3);
    auto *grid = new QGridLayout;
    m_streamLabel = label(this, "m_pLabStream");
    m_recordLabel = label(this, "m_pLabRecord");
    for (QLabel *l : {m_streamLabel, m_recordLabel})
        l->setMinimumSize(125, 23);
    m_stream = new YdXPComboBox(this);
    m_stream->setObjectName(QStringLiteral("m_pComStreamType"));
    m_record = new YdXPComboBox(this);
    m_record->setObjectName(QStringLiteral("m_pComRecordType"));
    for (YdXPComboBox *c : {m_stream, m_record})
        c->setMinimumSize(125, 35);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(m_streamLabel);
    r1->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(r1, 0, 0);
    grid->addWidget(m_stream, 1, 0);
    auto *r2 = new QHBoxLayout;
    r2->addWidget(m_recordLabel);
    r2->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(r2, 2, 0);
    grid->addWidget(m_record, 3, 0);
    auto *times = new QGridLayout;
    m_beginLabel = label(this, "m_pLabStartTime");
    m_endLabel = label(this, "m_pLabEndTime");
    m_begin = timeEdit(this, "m_pEditBeginTime", QSize(80, 35));
    m_end = timeEdit(this, "m_pEditEndTime", QSize(80, 35));
    times->addWidget(m_beginLabel, 0, 0);
    times->addWidget(m_begin, 0, 1);
    times->addWidget(m_endLabel, 1, 0);
    times->addWidget(m_end, 1, 1);
    grid->addLayout(times, 4, 0);
    auto *sync = new QHBoxLayout;
    m_syncLabel = label(this, "m_SynchronousLab");
    m_switch = syncSwitch(this);
    sync->addWidget(m_syncLabel);
    sync->addWidget(m_switch);
    grid->addLayout(sync, 5, 0);
    v->addLayout(grid);

    setWindowFlags(Qt::Popup);
    initUi();
    connect(m_switch, &YdSwitchControl::checkedChanged, this, &Widget_Playback_SearchConfig::changeRemotePlayBackWay);
}

// The codes in the order in which the combo box shows them.
QList<int> Widget_Playback_Optionl::listedCodes() const
{
    QList<int> out;
    for (int i = 0; i < m_record->count(); ++i)
        out << m_record->itemData(i).toInt();
    return out;
}

// Replaces the whole list. A pair is (code, text number); the code travels as item data, which is
// what recordTypeBits() and ensureCode() look up, so texts may change without touching the masks.
void Widget_Playback_Optionl::setCodes(const QList<QPair<int, int>> &codeTexts)
{
    m_record->clear();
    for (const auto &ct : codeTexts)
        // texts: 1 14 49 132 186 782 783 1191 1311 1312 1313 2059
        m_record->addItem(languageText(ct.second), ct.first);
}

// Brings one code into the wanted state and leaves the rest alone. A code already listed keeps its
// place and its text; a new one goes to the end.
void Widget_Playback_Optionl::ensureCode(int code, int text, bool present)
{
    const int at = m_record->findData(code);
    if (present && at < 0)
        m_record->addItem(languageText(text), code);
    else if (!present && at >= 0)
        m_record->removeItem(at);
}

// Builds the list in layers, and their order matters: a base list, a brand list for one device
// kind, single codes by ability, and then lists for special devices. Since setCodes() starts from
// nothing, a later list discards whatever the earlier steps added or removed.
void Widget_Playback_Optionl::initUi()
{
    const CompactPanelDevice &d = m_device;
    const bool mivra = playbackBrandBuild();
    const bool cameraFamily = d.deviceKind == 0 || d.deviceKind == 6;
    m_streamLabel->setText(languageText(779));
    m_recordLabel->setText(languageText(780));
    m_beginLabel->setText(languageText(264));
    m_endLabel->setText(languageText(77));
    m_syncLabel->setText(languageText(778));
    m_stream->clear();
    m_stream->addItem(languageText(781));
    m_stream->setCurrentIndex(0);
    initTimesAndSwitch(m_begin, m_end, m_switch, m_syncLabel);

    QList<QPair<int, int>> codes{{0, 14}, {1, 49}, {2, 1}, {3, 2059}, {4, 783}, {18, 186}, {9, 782}};
    if (!(mivra && cameraFamily))
        codes.append({20, 1191});
    setCodes(codes);
    if (mivra && d.deviceKind == 3) {
        if (d.productSubtypeA) {
            setCodes({{0, 14}, {3, 2059}});
        } else {
            // Codes 4 and 2 carry the texts 1 and 783 here, the other way round from the base
            // list. The alarm input step below, which uses the base pairing, does not touch this
            // kind, because it runs for kinds 0 and 6 only.
            QList<QPair<int, int>> nvr{{0, 14}, {1, 49}, {4, 1}, {3, 2059}, {2, 783}};
            if (d.supportPirRecord)
                nvr.append({18, 186});
            setCodes(nvr);
        }
    }
    // These calls work in both directions: they take code 9 or 18 out of the base list when the
    // device lacks the ability, and add it to a shorter brand list when the device has it.
    ensureCode(9, 782, d.supportPageControl2Bit3);
    ensureCode(18, 186, d.supportPirRecord);
    if (cameraFamily) {
        ensureCode(2, 1, d.alarmInputFlag);
        ensureCode(4, 783, d.alarmInputFlag);
    }
    // If several of these flags are set, the last one wins: lowTypeGroupFlag together with
    // particularModel ends with the codes 1, 3 and 21.
    if (d.productSubtypeB)
        setCodes({{0, 14}, {1, 49}, {3, 2059}});
    if (d.lowTypeGroupFlag)
        setCodes({{1, 132}, {3, 2059}});
    if (d.particularModel)
        setCodes({{1, 1311}, {3, 1312}, {21, 1313}});
    // Comes after the last replacement so that code 21 survives it; where the particularModel list
    // already holds the code, nothing is added twice.
    if (d.supportControlBit139)
        ensureCode(21, 1313, true);
    // Selects the first entry of the finished list, which is code 0 for the base list but code 1
    // for the lists of lowTypeGroupFlag and particularModel.
    m_record->setCurrentIndex(0);
}

void Widget_Playback_Optionl::setStreamTypeHidden(bool) {}

void Widget_Playback_Optionl::connectSignals()
{
    connect(m_switch, &YdSwitchControl::checkedChanged, this, &Widget_Playback_SearchConfig::changeRemotePlayBackWay);
}

void Widget_Playback_Optionl::updateSubStreamChoice()
{
    // One entry means that the sub stream has not been added yet, so repeated calls do not add it
    // again.
    if (m_stream->count() != 1 || !subStreamPlaybackAvailable())
        return;
    if (m_device.limitedModel) {
        m_stream->clear();
        // Device names of the two streams, the same in every language.
        m_stream->addItem(QStringLiteral("HD"));
        m_stream->addItem(QStringLiteral("SD"));
    } else {
        m_stream->addItem(languageText(272));
    }
}

void Widget_Playback_Optionl::setSynchronous(bool on)
{
    m_switch->setChecked(on, false);
}

void Widget_Playback_Optionl::setSynchronousEnabled(bool on)
{
    m_switch->setEnabled(on);
}

void Widget_Playback_Optionl::hideStreamType() {}

quint64 Widget_Playback_Optionl::recordTypeBits(bool isIpc) const
{
    // With nothing selected the data is invalid and toInt() gives 0, the same as code 0, which
    // asks for all 32 bits.
    return codeBits(m_record->currentData().toInt(), isIpc);
}

Json::Value Widget_Playback_Optionl::recordTypeEx() const
{
    return Json::Value();
}

Json::Value Widget_Playback_Optionl::recordTypeArr() const
{
    return Json::Value();
}

RecordTypeSet Widget_Playback_Optionl::localRecordTypeMask() const
{
    // The same set whatever the combo box shows: bits 2 to 5 in the low part (4 + 8 + 16 + 32 =
    // 60) and nothing in the high part.
    return {60, 0};
}

QString Widget_Playback_Optionl::endTimeText() const
{
    return formatTime(m_end->time(), QStringLiteral("hh:mm:ss"));
}

QString Widget_Playback_Optionl::beginTimeText() const
{
    return formatTime(m_begin->time(), QStringLiteral("hh:mm:ss"));
}

QString Widget_Playback_Optionl::streamTypeText(bool allowSub) const
{
    // Both conditions are needed: with the second entry chosen but allowSub false, the answer is
    // still the main stream.
    return QLatin1String(m_stream->currentIndex() == 1 && allowSub ? kSub : kMain);
}

void Widget_Playback_Optionl::setPageMode(int mode)
{
    // Mode 4 alone changes this panel, and unlike the full panel it keeps its height limits.
    if (mode != 4)
        return;
    for (QWidget *w : {static_cast<QWidget *>(m_beginLabel), static_cast<QWidget *>(m_endLabel),
                       static_cast<QWidget *>(m_begin), static_cast<QWidget *>(m_end)})
        w->hide();
}

QList<int> Widget_Playback_Optionl::recordTypeCodes() const
{
    return {};
}

bool Widget_Playback_Optionl::isSmartTypeSelected() const
{
    // Code 9 is the entry that initUi() ties to supportPageControl2Bit3.
    return m_record->currentData().toInt() == 9;
}

// ---------------------------------------------------------------- choice

CompactPanelModels &compactPanelModels()
{
    // One shared object, handed out by reference so that the program can fill it in.
    // compactPanelDeviceOf() reads it when a panel is created, so later changes do not reach
    // existing panels.
    static CompactPanelModels models;
    return models;
}

CompactPanelDevice compactPanelDeviceOf(const YdDevParamWrap *c)
{
    CompactPanelDevice d;
    if (!c)
        return d;
    const CompactPanelModels &models = compactPanelModels();
    // A flag number that is negative or beyond the set counts as not set, so an unconfigured model
    // never indexes outside modelFlags.
    const auto flagged = [c](int flag) {
        return flag >= 0 && flag < int(c->modelFlags.size()) && c->modelFlags.test(size_t(flag));
    };
    d.deviceKind = c->deviceKind;
    d.productSubtypeA = flagged(models.subtypeAFlag);
    d.productSubtypeB = flagged(models.subtypeBFlag);
    // Without the empty check, an unset model name would match a device whose own name is empty.
    d.particularModel = !models.particularModel.isEmpty() && c->modelName == models.particularModel;
    d.supportPirRecord = c->supportPirRecord();
    d.supportPageControl2Bit3 = c->supportPageControl2Bit3();
    d.alarmInputFlag = c->hasAlarmInput();
    d.lowTypeGroupFlag = c->lowTypeGroupFlag;
    d.supportControlBit139 = c->supportControlBit139();
    d.limitedModel = c->isLimitedModel();
    return d;
}

Widget_Playback_SearchConfig *createSearchConfig(QWidget *parent)
{
    // The compact panel needs every link of this chain: login mode, an environment, a login
    // device, its parameters and uiType 3. If one is missing, the full panel is created. The
    // parent owns the result; with a null parent the caller does.
    DeviceIteminfo *item = playbackDeviceLoginMode() && YdTreeEnv::instance()
                               ? YdTreeEnv::instance()->deviceLoginItem()
                               : nullptr;
    YdDevParamWrap *c = item ? item->paramWrap() : nullptr;
    if (c && c->uiType == 3)
        return new Widget_Playback_Optionl(compactPanelDeviceOf(c), parent);
    return new Widget_Playback_Option(parent);
}
