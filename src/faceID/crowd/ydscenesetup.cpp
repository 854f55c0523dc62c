/*
 * Shows a recorder's crowd-control configuration in two editable tables with the signage options
 * above them, and posts it back as one body. Range and configuration replies are first unpacked
 * into m_rangeStore and m_valueStore; showPage or buildChannelConfig then hands these to the
 * channel and group models, which hold the operator's edits from there on. Signals of the headers
 * and delegates go straight to the models, while the alarm dialogs and the member popup are opened
 * here and pass their choices to them. On Apply, the models' values are laid over the JSON objects
 * kept from the last configuration reply, so that reply has to come first.
 */
#include "ydscenesetup.h"

#include "crowdsetuphooks.h"
#include "date_text.h"
#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydscenealarmwidget.h"
#include "ydsceneccountwidget.h"
#include "ydscenedelegates.h"
#include "ydsceneimagewidget.h"
#include "ydscenepopupwidget.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

using namespace crowdsetup;

namespace {
// Text numbers for languageText and toast. They are lookup keys, not positions, so the order of
// the entries is free but the values are not.
enum SceneSetupText {
    TextSignage = 1521,
    TextAdvertise = 1522,
    TextKeepRatio = 1523,
    TextSeconds = 1524,
    TextPictures = 764,
    TextDescribeGroup = 2777,
    SceneSetupTextChannel = 751,
    SceneSetupTextGroup = 940,
    TextRefresh = 1231,
    TextApply = 788,
    TextDwellSeconds = 2579,
    SceneSetupTextTimeOrder = 473,
    TextPictureList = 1537,
    SceneSetupTextChannelPrefix = 1051,
};
constexpr int kSceneSetupBusySeconds = 35;
const char kSceneSetupSetPath[] = "/API/AI/Scenario/CC/Config/Set";

// Selects the conversion in both directions: readParam on the way into the stores, writeParam on
// the way into the Set body.
enum Kind { Bool, Int, String, Array };
// The channel keys this page takes over from the recorder. A key listed here is read into the
// value map and written back from it; a key not listed stays in the received object and returns
// unchanged.
const struct {
    const char *key;
    Kind kind;
} kChannelParams[] = {{"channel_switch", Bool}, {"chn_set_enable", Bool}, {"channel_group", Int}, {"channel_capacity", Int},
                      {"chn_buzzer", String},   {"chn_latch_time", String}, {"chn_alarm_out", Array}};
// The same contract for groups. start_time and end_time are carried as plain strings and parsed
// only in buildSetBody, so an unreadable time survives until the check there.
const struct {
    const char *key;
    Kind kind;
} kGroupParams[] = {{"group_switch", Bool},  {"group_capacity", Int}, {"start_time", String}, {"end_time", String},
                    {"alarm_type", String},  {"grp_buzzer", String},  {"grp_latch_time", String}, {"grp_alarm_out", Array}};

// Goes through QVariant because QJsonValue's own conversions do not cross types: a capacity sent
// as the string "12" gives 12 here, while QJsonValue::toInt would give 0. Likewise a switch sent
// as 1 reads as true and a latch time sent as the number 30 reads as "30".
QVariant readParam(const QJsonValue &v, Kind kind)
{
    switch (kind) {
    case Bool: return v.toVariant().toBool();
    case Int: return v.toVariant().toInt();
    case String: return v.toVariant().toString();
    // A value that is not an array gives an empty list.
    case Array: return v.toArray().toVariantList();
    }
    return {};
}

// The JSON type sent follows the Kind, not the type received: a latch time that came as the number
// 30 goes back as the string "30".
QJsonValue writeParam(const QVariant &v, Kind kind)
{
    switch (kind) {
    case Bool: return v.toBool();
    case Int: return v.toInt();
    case String: return v.toString();
    case Array: return QJsonArray::fromVariantList(v.toList());
    }
    return {};
}

// Takes over just the listed keys the object has. A missing key stays missing in the map instead
// of becoming false, 0 or an empty string, and writeEntry then adds nothing for it.
template <typename Table>
ParamMap readEntry(const QJsonObject &o, const Table &params)
{
    ParamMap m;
    for (const auto &p : params)
        if (o.contains(QLatin1String(p.key)))
            m.insert(QLatin1String(p.key), readParam(o.value(QLatin1String(p.key)), p.kind));
    return m;
}

// Works on its own copy of the received object and replaces the listed keys found in the map. With
// {"channel_capacity": 50, "other": 1} received and a capacity of 80 in the map, the result is
// {"channel_capacity": 80, "other": 1}.
template <typename Table>
QJsonObject writeEntry(QJsonObject o, const ParamMap &m, const Table &params)
{
    for (const auto &p : params)
        if (m.contains(QLatin1String(p.key)))
            o.insert(QLatin1String(p.key), writeParam(m.value(QLatin1String(p.key)), p.kind));
    return o;
}

// Descends section, "items", entry key, "items", parameter name, and stores the object that
// describes each parameter unparsed. A missing level reads as an empty object, so an entry without
// parameters still gets a key with an empty map.
SectionMap readRanges(const QJsonObject &section)
{
    SectionMap out;
    const QJsonObject items = section.value(QStringLiteral("items")).toObject();
    for (auto it = items.begin(); it != items.end(); ++it) {
        ParamMap m;
        const QJsonObject params = it.value().toObject().value(QStringLiteral("items")).toObject();
        for (auto p = params.begin(); p != params.end(); ++p)
            m.insert(p.key(), QVariant(p.value().toObject()));
        out.insert(it.key(), m);
    }
    return out;
}

// Turns a group key into the zero-based index used for channel_group and for the type maps:
// "Group3" gives 2. A key without a readable number counts as 0 and gives -1, the same value that
// marks a channel as belonging to no group.
int groupIndex(const QString &key)
{
    QString n = key;
    n.remove(QStringLiteral("Group"));
    bool ok = false;
    const int v = n.toInt(&ok, 10);
    return (ok ? v : 0) - 1;
}

QLabel *titleLabel(const QString &name, int text, QWidget *parent)
{
    auto *l = new QLabel(languageText(text), parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(20);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("font-size: 20px;"));
    return l;
}

void styleTable(QTableView *t)
{
    t->verticalHeader()->hide();
    t->setAlternatingRowColors(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setFocusPolicy(Qt::NoFocus);
    t->setShowGrid(false);
    // Both tables, both headers and the dwell spin box carry this object name, so one style sheet
    // selector reaches them all, and a lookup by name cannot single one out.
    t->setObjectName(QStringLiteral("aiscene"));
}
} // namespace

// The models and delegates get no Qt parent here, which is why the destructor deletes them by
// hand. They are created ahead of buildForm because it installs them in the views.
ydSceneSetup::ydSceneSetup(QWidget *parent)
    : QWidget(parent)
    , m_channelModel(new ydSceneChannelModel)
    , m_groupModel(new ydSceneGroupModel)
    , m_channelDelegate(new ydSceneChannelDelegate)
    , m_groupDelegate(new ydSceneGroupDelegate)
{
    // Has to run before the connects, which need the buttons, headers and boxes it creates.
    // Setting the spin box's range in there already moves its value from 0 to 3; as
    // configChangeSlot is not connected yet, m_dwellTime keeps its initial -1.
    buildForm();
    connect(m_btnApply, &QPushButton::clicked, this, &ydSceneSetup::saveCCSetup);
    connect(m_btnImage, &QPushButton::clicked, this, &ydSceneSetup::imageBtnClicked);
    // Relays one signal to another: Refresh only asks for the configuration, and the tables keep
    // their contents until a reply has been stored and a build has run.
    connect(m_btnRefresh, &QPushButton::clicked, this, &ydSceneSetup::getParamConfig);
    connect(m_channelHeader, &sceneChannelHeaderView::changeEnableStateSig, m_channelModel,
            &ydSceneChannelModel::changeEnableStateSlot);
    connect(m_groupHeader, &sceneGroupHeaderView::changeEnableStateSig, m_groupModel, &ydSceneGroupModel::changeEnableStateSlot);
    connect(m_groupHeader, &sceneGroupHeaderView::changeTypeSig, m_groupModel, &ydSceneGroupModel::changeTypeSlot);
    connect(m_groupDelegate, &ydSceneGroupDelegate::groupAddCamera, this, &ydSceneSetup::setPopupWidgetData);
    connect(m_groupDelegate, &ydSceneGroupDelegate::groupAlarmSetup, this, &ydSceneSetup::groupAlarmSetupSlot);
    connect(m_groupDelegate, &ydSceneGroupDelegate::getspin, m_groupModel, &ydSceneGroupModel::changeqspin);
    connect(m_groupDelegate, &ydSceneGroupDelegate::gettimeedit, m_groupModel, &ydSceneGroupModel::changeTimeedit);
    connect(m_groupDelegate, &ydSceneGroupDelegate::getcombobox, m_groupModel, &ydSceneGroupModel::changeCombobox);
    // The three signage widgets share one slot that reads all of them, so filling them from code
    // calls for blocked signals, as in buildChannelConfig.
    connect(m_chkADvertiseMode, &QCheckBox::stateChanged, this, &ydSceneSetup::configChangeSlot);
    connect(m_chkKeepAspectRatic, &QCheckBox::stateChanged, this, &ydSceneSetup::configChangeSlot);
    connect(m_sboxTime, qOverload<int>(&QSpinBox::valueChanged), this, &ydSceneSetup::configChangeSlot);
    connect(m_channelDelegate, &ydSceneChannelDelegate::channelCCSetupSig, this, &ydSceneSetup::channelCCSetupSlot);
    connect(m_channelDelegate, &ydSceneChannelDelegate::channelCCAlarmSig, this, &ydSceneSetup::channelCCAlarmSlot);
    connect(m_channelDelegate, &ydSceneChannelDelegate::getspin, m_channelModel, &ydSceneChannelModel::changeqspin);
}

// Left to ~QWidget, the two views would be destroyed after this body, when the models and
// delegates they point to are already gone. The headers go with their views.
ydSceneSetup::~ydSceneSetup()
{
    // The views go first: the models and delegates they use are the page's
    // own and outlive them.
    delete m_tableViewChannel;
    delete m_tableViewGroup;
    delete m_channelDelegate;
    delete m_groupDelegate;
    delete m_channelModel;
    delete m_groupModel;
}

// Called once, from the constructor. It creates every widget of the page with the models still
// empty and leaves the three buttons disabled until buildChannelConfig has filled the tables.
void ydSceneSetup::buildForm()
{
    resize(693, 667);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(grid->contentsMargins().left(), grid->contentsMargins().top(),
                             grid->contentsMargins().right(), 20);
    auto *v = new QVBoxLayout;
    v->setContentsMargins(10, 0, 0, 5);
    grid->addLayout(v, 0, 0);

    auto *row1 = new QHBoxLayout;
    row1->setContentsMargins(0, 5, 0, 8);
    m_labImageConfigration = titleLabel(QStringLiteral("m_labImageConfigration"), TextSignage, this);
    row1->addWidget(m_labImageConfigration);
    row1->addStretch(1);
    v->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    auto *block = new QVBoxLayout;
    auto *line1 = new QHBoxLayout;
    m_labADvertiseMode = new QLabel(languageText(TextAdvertise), this);
    m_chkADvertiseMode = new QCheckBox(this);
    m_chkADvertiseMode->setObjectName(QStringLiteral("m_chkADvertiseMode"));
    m_labKeepAspectRatic = new QLabel(languageText(TextKeepRatio), this);
    m_chkKeepAspectRatic = new QCheckBox(this);
    m_chkKeepAspectRatic->setObjectName(QStringLiteral("m_chkKeepAspectRatic"));
    // The boxes have no text of their own: the label before each names it.
    m_chkADvertiseMode->setAccessibleName(m_labADvertiseMode->text());
    m_chkKeepAspectRatic->setAccessibleName(m_labKeepAspectRatic->text());
    for (QWidget *w : std::initializer_list<QWidget *>{m_labADvertiseMode, m_chkADvertiseMode, m_labKeepAspectRatic, m_chkKeepAspectRatic})
        line1->addWidget(w);
    line1->addStretch(1);
    auto *line2 = new QHBoxLayout;
    m_labSEQ = new QLabel(languageText(TextSeconds), this);
    m_sboxTime = new QSpinBox(this);
    // The same limits are tested again in saveCCSetup, and the tooltip repeats them; a change has
    // to be made in all three places.
    m_sboxTime->setRange(3, 65535);
    m_sboxTime->setToolTip(QStringLiteral("Range: 3~65535"));
    m_sboxTime->setStyleSheet(QStringLiteral("QSpinBox::up-button,QSpinBox::down-button{\n\twidth: 0px;\n}"));
    m_sboxTime->setObjectName(QStringLiteral("aiscene"));
    m_btnImage = new QPushButton(languageText(TextPictures), this);
    m_btnImage->setObjectName(QStringLiteral("m_btnImage"));
    m_btnImage->setMinimumSize(80, 25);
    line2->addWidget(m_labSEQ);
    line2->addWidget(m_sboxTime);
    line2->addWidget(m_btnImage);
    line2->addStretch(1);
    block->addLayout(line1);
    block->addLayout(line2);
    row2->addLayout(block);
    row2->addStretch(1);
    m_labDescribe = new QLabel(languageText(TextDescribeGroup), this);
    m_labDescribe->setObjectName(QStringLiteral("m_labDescribe"));
    m_labDescribe->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_labDescribe->setFixedWidth(300);
    QFont small = m_labDescribe->font();
    small.setPointSize(9);
    m_labDescribe->setFont(small);
    m_labDescribe->setWordWrap(true);
    row2->addWidget(m_labDescribe);
    v->addLayout(row2);

    auto *row3 = new QHBoxLayout;
    row3->setContentsMargins(0, 8, 0, 5);
    m_labChannel = titleLabel(QStringLiteral("m_labChannel"), SceneSetupTextChannel, this);
    row3->addWidget(m_labChannel);
    row3->addStretch(1);
    v->addLayout(row3);

    m_tableViewChannel = new QTableView(this);
    styleTable(m_tableViewChannel);
    m_channelHeader = new sceneChannelHeaderView(Qt::Horizontal, m_tableViewChannel);
    m_channelHeader->setObjectName(QStringLiteral("aiscene"));
    m_tableViewChannel->setHorizontalHeader(m_channelHeader);
    // setModel and setItemDelegate leave ownership with the page, while the header installed above
    // now belongs to the view.
    m_tableViewChannel->setModel(m_channelModel);
    m_tableViewChannel->setItemDelegate(m_channelDelegate);
    m_channelHeader->setSectionResizeMode(QHeaderView::Stretch);
    v->addWidget(m_tableViewChannel, 1);

    auto *row5 = new QHBoxLayout;
    row5->setContentsMargins(0, 5, 0, 5);
    m_labGroup = titleLabel(QStringLiteral("m_labGroup"), SceneSetupTextGroup, this);
    row5->addWidget(m_labGroup);
    row5->addStretch(1);
    v->addLayout(row5);

    m_tableViewGroup = new QTableView(this);
    styleTable(m_tableViewGroup);
    // The vertical header is hidden but still decides the row height, so this makes every group
    // row 40 pixels high by default.
    m_tableViewGroup->verticalHeader()->setDefaultSectionSize(40);
    m_groupHeader = new sceneGroupHeaderView(Qt::Horizontal, m_tableViewGroup);
    m_groupHeader->setObjectName(QStringLiteral("aiscene"));
    m_tableViewGroup->setHorizontalHeader(m_groupHeader);
    m_tableViewGroup->setModel(m_groupModel);
    m_tableViewGroup->setItemDelegate(m_groupDelegate);
    m_groupHeader->setSectionResizeMode(QHeaderView::Stretch);
    v->addWidget(m_tableViewGroup, 1);

    auto *row7 = new QHBoxLayout;
    row7->setContentsMargins(0, 5, 0, 0);
    row7->addStretch(1);
    m_btnRefresh = new QPushButton(languageText(TextRefresh), this);
    m_btnRefresh->setObjectName(QStringLiteral("m_btnRefresh"));
    m_btnApply = new QPushButton(languageText(TextApply), this);
    m_btnApply->setObjectName(QStringLiteral("m_btnApply"));
    for (QPushButton *b : {m_btnRefresh, m_btnApply}) {
        b->setMinimumSize(80, 25);
        row7->addWidget(b);
    }
    v->addLayout(row7);
    for (QPushButton *b : {m_btnImage, m_btnApply, m_btnRefresh})
        b->setEnabled(false);
}

// Changes the device and nothing else: stores, tables and signage options keep their values until
// resetPage or the next replies. The page holds the device through a QPointer, which turns null
// when the device is destroyed, hence the null checks in the slots.
void ydSceneSetup::setCurDevice(DeviceIteminfo *device)
{
    m_device = device;
    m_channelModel->setCurDevice(device);
}

// Drops what was read from a recorder, including the received objects a Set body is based on, so
// nothing of one device can end up in the body for the next.
void ydSceneSetup::resetPage()
{
    m_advertising = false;
    m_stretch = false;
    m_dwellTime = 0;
    m_rangeStore.clear();
    m_valueStore.clear();
    m_receivedChannels.clear();
    m_receivedGroups.clear();
    m_receivedData = QJsonObject();
    // Makes the next showPage build the tables again from whatever the stores hold by then.
    m_storesChanged = true;
    // The models are emptied at once instead of at the next build, so the old rows do not stay on
    // screen in the meantime.
    m_channelModel->setMaps({}, {});
    m_groupModel->setMaps({}, {});
    m_chkADvertiseMode->setChecked(false);
    m_chkKeepAspectRatic->setChecked(false);
    m_sboxTime->setValue(3);
    for (QPushButton *b : {m_btnImage, m_btnApply, m_btnRefresh})
        b->setEnabled(false);
}

// Fills the range store only. It leaves m_storesChanged alone, so a new range does not make
// showPage rebuild by itself; the tables pick it up at the next build. An empty reply keeps the
// ranges already stored.
void ydSceneSetup::onRangeReply(QJsonObject reply)
{
    if (isEmptyReply(reply))
        return;
    m_rangeStore.clear();
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    m_rangeStore.insert(QStringLiteral("channel"), readRanges(data.value(QStringLiteral("channel_info")).toObject()));
    m_rangeStore.insert(QStringLiteral("group"), readRanges(data.value(QStringLiteral("group_info")).toObject()));
}

// Stores the reply without touching the tables, whose rows change in buildChannelConfig. The
// signage options and group types are announced at once, so listeners do not depend on this tab
// being opened. An empty reply leaves everything as it was, edits included.
void ydSceneSetup::onConfigReply(QJsonObject reply)
{
    if (isEmptyReply(reply))
        return;
    m_valueStore.clear();
    m_receivedChannels.clear();
    m_receivedGroups.clear();
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    m_receivedData = data;
    m_advertising = data.value(QStringLiteral("adSwitch")).toVariant().toBool();
    m_stretch = data.value(QStringLiteral("ad_displayMode")).toVariant().toBool();
    // A configuration without a dwell time takes the default one instead of
    // a 0 that Apply would refuse until the operator touched the signage.
    m_dwellTime = data.contains(QStringLiteral("ad_seqTime")) ? data.value(QStringLiteral("ad_seqTime")).toVariant().toInt()
                                                              : kDefaultDwellSeconds;
    emit imageConfigChange(m_advertising, m_stretch, m_dwellTime);
    SectionMap channels, groups;
    const QJsonObject ch = data.value(QStringLiteral("channel_info")).toObject();
    for (auto it = ch.begin(); it != ch.end(); ++it) {
        channels.insert(it.key(), readEntry(it.value().toObject(), kChannelParams));
        m_receivedChannels.insert(it.key(), it.value().toObject());
    }
    QMap<int, QString> types;
    const QJsonObject gr = data.value(QStringLiteral("group_info")).toObject();
    for (auto it = gr.begin(); it != gr.end(); ++it) {
        groups.insert(it.key(), readEntry(it.value().toObject(), kGroupParams));
        m_receivedGroups.insert(it.key(), it.value().toObject());
        // Keyed by index, so "Group1" is entry 0. A group without an alarm_type is still listed,
        // with an empty string.
        types.insert(groupIndex(it.key()), it.value().toObject().value(QStringLiteral("alarm_type")).toString());
    }
    m_valueStore.insert(QStringLiteral("channel"), channels);
    m_valueStore.insert(QStringLiteral("group"), groups);
    m_storesChanged = true;
    emit setgroupType(types);
}

// Keeps the cell editors permanently open: columns 1 and 2 for channels, 2 to 6 for groups. The
// alarm columns, 4 and 7, are not among them, as their values are edited in a dialog. Runs after
// setMaps because it walks the rows that call produced.
void ydSceneSetup::openEditors()
{
    for (int r = 0; r < m_channelModel->rowCount(); ++r)
        for (int c : {1, 2})
            m_tableViewChannel->openPersistentEditor(m_channelModel->index(r, c));
    for (int r = 0; r < m_groupModel->rowCount(); ++r)
        for (int c = 2; c <= 6; ++c)
            m_tableViewGroup->openPersistentEditor(m_groupModel->index(r, c));
    // findChildren also reaches the line edits inside spin boxes and time editors, so no cell is
    // left with its text highlighted.
    for (QTableView *t : {m_tableViewChannel, m_tableViewGroup})
        if (t->model()->rowCount() > 0)
            for (QLineEdit *e : t->findChildren<QLineEdit *>())
                e->deselect();
}

void ydSceneSetup::showPage()
{
    if (m_storesChanged)
        buildChannelConfig();
}

// Replaces the models' contents with the stores, so calling it directly discards edits not yet
// applied; showPage guards against that with m_storesChanged.
void ydSceneSetup::buildChannelConfig()
{
    m_storesChanged = false;
    m_channelModel->setMaps(m_rangeStore.value(QStringLiteral("channel")), m_valueStore.value(QStringLiteral("channel")));
    m_groupModel->setMaps(m_rangeStore.value(QStringLiteral("group")), m_valueStore.value(QStringLiteral("group")));
    openEditors();
    for (QPushButton *b : {m_btnImage, m_btnApply, m_btnRefresh})
        b->setEnabled(true);
    // The blockers last until the function returns. Without them the first box to change would run
    // configChangeSlot, which copies all three widgets into the fields: with 10 seconds read and 3
    // still in the spin box, m_dwellTime would become 3 before setValue is reached.
    const QSignalBlocker a(m_chkADvertiseMode), k(m_chkKeepAspectRatic), s(m_sboxTime);
    m_chkADvertiseMode->setChecked(m_advertising);
    // The box says "keep the ratio" while m_stretch and ad_displayMode say the opposite, hence the
    // negation here and in configChangeSlot.
    m_chkKeepAspectRatic->setChecked(!m_stretch);
    m_sboxTime->setValue(m_dwellTime);
}

// Copies all three widgets into the fields and announces them at once, before any Apply.
// m_storesChanged stays as it is, so reopening the tab does not undo the change. Without a device
// the fields are left alone.
void ydSceneSetup::configChangeSlot()
{
    if (!m_device)
        return;
    m_stretch = !m_chkKeepAspectRatic->isChecked();
    m_advertising = m_chkADvertiseMode->isChecked();
    m_dwellTime = m_sboxTime->value();
    if (m_dwellTime > 2)
        emit imageConfigChange(m_advertising, m_stretch, m_dwellTime);
}

// Reads the models, not the stores, so edits not yet applied are included. A finished body has at
// least its "data" key, which lets callers take an empty object as the sign of a refused time
// window. groupTypes is filled only after every group has passed that check.
QJsonObject ydSceneSetup::buildSetBody(QMap<int, QString> *groupTypes) const
{
    QJsonObject channels;
    const SectionMap &cv = m_channelModel->valueMap();
    // A key with no received object starts from an empty one and carries just the parameters in
    // the map.
    for (auto it = cv.cbegin(); it != cv.cend(); ++it)
        channels.insert(it.key(), writeEntry(m_receivedChannels.value(it.key()), it.value(), kChannelParams));
    QJsonObject groups;
    QMap<int, QString> types;
    const SectionMap &gv = m_groupModel->valueMap();
    for (auto it = gv.cbegin(); it != gv.cend(); ++it) {
        const QTime start =
            parseTime(it.value().value(QStringLiteral("start_time")).toString(), QStringLiteral("HH:mm:ss"));
        const QTime end =
            parseTime(it.value().value(QStringLiteral("end_time")).toString(), QStringLiteral("HH:mm:ss"));
        // An unreadable end is earlier than any readable start; a group
        // without a readable start (a recorder that keeps no window for it)
        // has no window to check.
        if (start.isValid() && (!end.isValid() || end < start)) {
            toast(SceneSetupTextTimeOrder, false);
            return {};
        }
        groups.insert(it.key(), writeEntry(m_receivedGroups.value(it.key()), it.value(), kGroupParams));
        types.insert(groupIndex(it.key()), it.value().value(QStringLiteral("alarm_type")).toString());
    }
    if (groupTypes)
        *groupTypes = types;
    // Starts from a copy of the data as read, then replaces five keys. channel_info and group_info
    // are replaced whole, so an entry is sent only if its key is in the model's value map; one
    // without a table row has to stay in that map to be sent back.
    QJsonObject data = m_receivedData;
    data.insert(QStringLiteral("adSwitch"), m_advertising);
    data.insert(QStringLiteral("ad_displayMode"), m_stretch);
    data.insert(QStringLiteral("ad_seqTime"), m_dwellTime);
    data.insert(QStringLiteral("channel_info"), channels);
    data.insert(QStringLiteral("group_info"), groups);
    return QJsonObject{{QStringLiteral("data"), data}};
}

// Checks in order the device, requireAiConfig, the dwell time and the group windows; the first
// that fails ends it with nothing emitted, stored or sent.
void ydSceneSetup::saveCCSetup()
{
    if (!m_device)
        return;
    if (!requireAiConfig())
        return;
    // Tests the field rather than the spin box, because the field may hold a number from the
    // recorder that the box cannot show.
    if (m_dwellTime < 3 || m_dwellTime > 65535) {
        toast(TextDwellSeconds, false);
        return;
    }
    QMap<int, QString> types;
    const QJsonObject body = buildSetBody(&types);
    if (body.isEmpty())
        return;
    emit setgroupType(types);
    // The stores take the applied values before the request goes out, not on its answer, so a
    // later build from them shows what was applied. The received objects stay as read; the models'
    // values are laid over them again at the next Apply.
    m_valueStore.insert(QStringLiteral("group"), m_groupModel->valueMap());
    m_valueStore.insert(QStringLiteral("channel"), m_channelModel->valueMap());
    if (!m_device->m_httpObj)
        return;
    // The busy display is shown only when postJson reports true.
    if (m_device->m_httpObj->postJson(QLatin1String(kSceneSetupSetPath), body, kSetRequest, 20, -1))
        showBusy(this, kSceneSetupBusySeconds);
}

void ydSceneSetup::setPopupWidgetData(int row, QPoint pressP)
{
    // A channel's "channel_group" is the recorder's index of the group, the
    // number of the row's key less one: a range that skips a group puts
    // Group3 on the second row, and that row's members are Group3's.
    const int group = groupIndex(m_groupModel->rowKey(row));
    QStringList offered, checked;
    const SectionMap &cv = m_channelModel->valueMap();
    for (auto it = cv.cbegin(); it != cv.cend(); ++it) {
        const QString label = channelLabel(it.key());
        // A channel with its own switch on is not offered, even if its channel_group names this
        // group. Of the others, those in no group are offered unchecked and this group's members
        // checked; members of other groups are left out. For Group3, whose index is 2, channels
        // with -1, 2 and 0 come out as offered, checked and absent.
        if (it.value().value(QStringLiteral("channel_switch")).toBool())
            continue;
        const int g = it.value().value(QStringLiteral("channel_group")).toInt();
        if (g == -1) {
            offered << label;
        } else if (g == group) {
            offered << label;
            checked << label;
        }
    }
    auto *popup = new ydScenePopupWidget(nullptr);
    m_popup = popup;
    popup->setItems(QString::number(group), offered, checked);
    // Membership is a property of the channel, so the choice goes to the channel model and not to
    // the group model.
    connect(popup, &ydScenePopupWidget::sendCboxReq, m_channelModel, &ydSceneChannelModel::setGroupChannel);
    // The press position is relative to the table's viewport. The popup is then raised by its
    // height less 30, which puts its lower edge 30 pixels below the press: pressed at y 500 with a
    // height of 200, it covers 330 to 530.
    QPoint at = m_tableViewGroup->viewport()->mapToGlobal(pressP);
    at.setY(at.y() - (popup->height() - 30));
    popup->move(at);
    popup->show();
}

// The dialogs of a channel row are titled with the row's channel name, as
// the table and the live page show it; the row number names no channel on
// a recorder whose range skips channels or keys its IP channels apart.
QString ydSceneSetup::channelTitle(int row) const
{
    const QString key = m_channelModel->rowKey(row);
    // A row without a key falls back to the prefix and its number counted from 1, so row 0 is
    // titled with 1.
    return key.isEmpty() ? languageText(SceneSetupTextChannelPrefix) + QString::number(row + 1) : channelLabel(key);
}

// Opens the counting rule editor for a table row and blocks until it closes. The result of exec is
// not looked at: a type the editor reports is passed on however the dialog was closed.
void ydSceneSetup::channelCCSetupSlot(int ch)
{
    if (!m_device)
        return;
    const QString key = m_channelModel->rowKey(ch);
    // Without a key the index is the row moved past the analog channels: row 2 on a device with 4
    // of them gives 6.
    const int index = key.isEmpty() ? ch + m_device->m_analogNum : channelIndexOfKey(key, m_device);
    auto *editor = new ydSceneCCountWidget(m_device, index, nullptr, key);
    auto *dialog = new Dialog_Base(editor, channelTitle(ch));
    m_dialogContent = editor;
    dialog->exec();
    // The live page keys its types by channel number: it gets the key.
    if (!editor->currentType.isEmpty())
        emit setchannelType(key, editor->currentType);
    // Comes last because currentType is read from the editor, which has to be alive for that.
    delete dialog;
}

// Shared by channels and groups: one model index carries the buzzer, latch time, available outputs
// and selected outputs under separate roles. The choice is written to the model alone and reaches
// the recorder with the next Apply.
void ydSceneSetup::alarmDialog(QAbstractItemModel *model, const QModelIndex &index, const QString &title)
{
    auto *w = new ydSceneAlarmWidget(nullptr);
    w->setBuzzer(index.data(ValueRole).toString());
    w->setLatchTime(index.data(LatchRole).toString());
    w->setAlarmOutData(QString(), index.data(AllOutputsRole).toStringList(), index.data(SelectedOutputsRole).toStringList());
    auto *dialog = new Dialog_Base(w, title);
    m_dialogContent = w;
    // Only OK takes the choice: a closed or cancelled dialog leaves the row.
    if (dialog->exec() == 1) {
        model->setData(index, w->getBuzzer(), ValueRole);
        model->setData(index, w->getLatchTime(), LatchRole);
        model->setData(index, w->getAlarmOutList(), SelectedOutputsRole);
    }
    delete dialog;
}

void ydSceneSetup::channelCCAlarmSlot(int ch)
{
    if (!m_device)
        return;
    // Column 4 is the channel table's alarm column; the group table has its own at 7.
    alarmDialog(m_channelModel, m_channelModel->index(ch, 4), channelTitle(ch));
}

void ydSceneSetup::groupAlarmSetupSlot(int ch)
{
    // Titled with the row's group name, as the table shows it.
    alarmDialog(m_groupModel, m_groupModel->index(ch, 7), groupLabel(m_groupModel->rowKey(ch)));
}

// Opens the picture list and relays its requests as signals of this page. Each add, delete or list
// request carries the widget, so the receiver knows which list it concerns.
void ydSceneSetup::imageBtnClicked()
{
    if (!m_device)
        return;
    auto *list = new ydSceneImageWidget(nullptr);
    auto *dialog = new Dialog_Base(list, languageText(TextPictureList));
    connect(list, &ydSceneImageWidget::addImages, this,
            [this](QStringList files, ydSceneImageWidget *w) { emit addImagesSig(files, w); });
    connect(list, &ydSceneImageWidget::deleteImage, this,
            [this](QStringList names, ydSceneImageWidget *w) { emit deleteImageSig(names, w); });
    connect(list, &ydSceneImageWidget::clearWidget, this, &ydSceneSetup::clearWidgetSig, Qt::UniqueConnection);
    m_dialogContent = list;
    // The list is requested 100 ms later from inside exec's event loop, which is why the timer is
    // started before exec blocks. If the dialog is closed and the list destroyed sooner, the guard
    // is null and no request is made.
    QPointer<ydSceneImageWidget> guard(list);
    QTimer::singleShot(100, this, [this, guard] {
        if (guard)
            emit getImageSig(guard);
    });
    dialog->exec();
    delete dialog;
}
