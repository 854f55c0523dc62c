// The rule editor's form, its exchange with the recorder and its live
// picture stream.
#include "ydsceneccountwidget.h"

#include "crossgeometry.h"
#include "crowdsetuphooks.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "devbase.h"
#include "httpobj.h"
#include "language_text.h"
#include "previewvideosetting.h"
#include "yd_clock.h"
#include "ydalarmconfigbtn.h"
#include "ydcombobox.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevregistry.h"
#include "ydplay.h"
#include "ydscenechannelmodel.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QTimeEdit>
#include <QTimer>

namespace {
enum SceneCountText {
    SceneCountTextType = 481,
    TextSensitivity = 1490,
    TextDirection = 1475,
    TextStart = 264,
    TextEnd = 77,
    TextLines = 1459,
    TextRemove = 953,
    TextSave = 221,
    TextNetworkError = 373,
    TextSaved = 222,
    TextUnsupported = 1039,
    TextTimeOrder = 473,
    TextNotLoggedIn = 1199,
    TextRunTogether = 1508,
    TextSaveFailed = 1061,
    SceneCountTextOff = 70,
    TextOn = 75,
    TextNotConvex = 1499,
};

// Device values of the type setting and the text shown for each. "Vehicle" and "Motor Vehicle"
// share text 917, so the shown text cannot be turned back into the device's value;
// showChannelConfig therefore stores that value as the entry's data. A value missing here is shown
// as the device spells it.
const struct {
    const char *value;
    int text;
} kTypeTexts[] = {{"Motion", 2059}, {"Person", 1381}, {"Vehicle", 917}, {"Pedestrian", 1491}, {"Motor Vehicle", 917}};

// Names a refused save may list in mutual_array, with their texts. setErrorText shows a name that
// is not in this table unchanged.
const struct {
    const char *name;
    int text;
} kMutualTexts[] = {{"PD&VD", 1378}, {"PID", 1434}, {"LCD", 1433}, {"CC", 1448}};

const char kRangePath[] = "/API/AI/Setup/CrossCount/Range";
const char kGetPath[] = "/API/AI/Setup/CrossCount/Get";
const char kSetPath[] = "/API/AI/Setup/CrossCount/Set";

// Editors whose picture callback may still run: the callback touches only
// an editor that is in this set, under its lock.
QMutex g_editorsLock;
// The pointers serve as keys: the constructor adds the editor, the destructor removes it, and
// pictureCallback looks it up before it touches any member.
QSet<const ydSceneCCountWidget *> g_editors;

// Body shared by the Range and Get requests; buildSetBody uses the same envelope and adds
// channel_info.
QJsonObject pageBody()
{
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("page_type"), QStringLiteral("ChannelConfig")}}}};
}

// A coordinate that is missing or not a number reads as 0, the same value removeRule writes for a
// removed area.
QPoint point(const QJsonObject &o, const char *x, const char *y)
{
    return QPoint(o.value(QLatin1String(x)).toInt(), o.value(QLatin1String(y)).toInt());
}
} // namespace

// Builds the form hidden and disabled; it becomes usable when the replies to Range and then Get
// have arrived. A key passed in is kept as it is, while one worked out from the index may still be
// replaced by readRangeReply. The device may be null, in which case the id is 0 and no request
// goes out.
ydSceneCCountWidget::ydSceneCCountWidget(DeviceIteminfo *device, int channel, QWidget *parent, const QString &channelKey)
    : QWidget(parent)
    , m_curDev(device)
    , m_channel(channel)
{
    // The id is copied so that logoutStreamstop and stopStream can compare it without going
    // through the device.
    m_devId = device ? quint64(device->m_id) : 0;
    m_key = channelKey.isEmpty() ? crowdsetup::channelKeyOfIndex(device, channel) : channelKey;
    m_keyGiven = !channelKey.isEmpty();
    {
        QMutexLocker lock(&g_editorsLock);
        g_editors.insert(this);
    }
    setupUi();
    hideForm();
    // 980 of the 1300 pixels stay reserved to the right of the form, which leaves the form's
    // column at most 320 including margins.
    m_form.horizontalSpacer->changeSize(980, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    initTexts();
    initConnections();
    // The first request waits until the constructor has returned and the event loop runs. With
    // this as context, the timer does nothing if the editor is gone by then.
    QTimer::singleShot(100, this, [this] { sendHttpReq(RangeRequest); });
}

// Leaving the set comes first: a callback already at work holds the lock, so this waits for it,
// and a later one no longer finds the editor. The lock is given up again before closeVideo, so a
// callback waiting for it can get through while the stream is being closed.
ydSceneCCountWidget::~ydSceneCCountWidget()
{
    {
        QMutexLocker lock(&g_editorsLock);
        g_editors.remove(this);
    }
    if (m_curDev) {
        disconnect(m_curDev, nullptr, this, nullptr);
    }
    closeVideo();
}

void ydSceneCCountWidget::setupUi()
{
    setObjectName(QStringLiteral("ydSceneCCountWidget"));
    setFixedSize(1300, 700);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    Form &u = m_form;
    u.gridLayout_2 = new QGridLayout(this);
    u.gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    u.gridLayout_2->addItem(new QSpacerItem(20, 70, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    u.gridLayout = new QGridLayout;
    u.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    u.gridLayout->setHorizontalSpacing(15);
    u.gridLayout->setVerticalSpacing(10);
    u.gridLayout->setContentsMargins(5, 0, 0, 0);
    u.gridLayout_2->addLayout(u.gridLayout, 1, 0);
    u.horizontalSpacer = new QSpacerItem(761, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    u.gridLayout_2->addItem(u.horizontalSpacer, 1, 1);
    u.m_labHint = new QLabel(this);
    u.m_labHint->setObjectName(QStringLiteral("m_labHint"));
    u.m_labHint->setAlignment(Qt::AlignCenter);
    u.m_labHint->setWordWrap(true);
    u.gridLayout_2->addWidget(u.m_labHint, 3, 0);
    u.gridLayout_2->addItem(new QSpacerItem(20, 239, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);
    u.gridLayout_2->setRowStretch(0, 1);
    u.gridLayout_2->setRowStretch(4, 4);
    u.gridLayout_2->setColumnStretch(1, 1);

    // The three helpers make the editor the parent of each control, so Qt deletes the controls
    // with it; m_form holds plain pointers.
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto combo = [this](const char *name) {
        auto *c = new YdXPComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setMinimumSize(120, 35);
        return c;
    };
    auto timeEdit = [this](const char *name) {
        auto *t = new QTimeEdit(this);
        t->setObjectName(QLatin1String(name));
        t->setMinimumSize(120, 35);
        t->setButtonSymbols(QAbstractSpinBox::NoButtons);
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return t;
    };
    u.m_LabCCenable = label("m_LabCCenable");
    u.m_BtnCCenable = new YdAlarmConfigBtn(this);
    u.m_BtnCCenable->setObjectName(QStringLiteral("m_BtnCCenable"));
    auto *switchRow = new QHBoxLayout;
    switchRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    switchRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    switchRow->addWidget(u.m_BtnCCenable);
    switchRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    u.gridLayout->addWidget(u.m_LabCCenable, 0, 0);
    u.gridLayout->addLayout(switchRow, 0, 1);
    u.m_LabCCtype = label("m_LabCCtype");
    u.m_CombCCtype = combo("m_CombCCtype");
    u.m_LabCCsensitivity = label("m_LabCCsensitivity");
    u.m_CombCCsensitivity = combo("m_CombCCsensitivity");
    u.m_LabCCruleType = label("m_LabCCruleType");
    u.m_CombCCruleType = combo("m_CombCCruleType");
    u.m_LabCCstartTime = label("m_LabCCstartTime");
    u.m_TimeCCstartTime = timeEdit("m_TimeCCstartTime");
    u.m_TimeCCstartTime->setMinimumTime(QTime(0, 0, 0));
    u.m_LabCCendTime = label("m_LabCCendTime");
    u.m_TimeCCendTime = timeEdit("m_TimeCCendTime");
    u.m_LabCCdynamic = label("m_LabCCdynamic");
    u.m_CombCCdynamic = combo("m_CombCCdynamic");
    // The switch takes row 0 and these pairs rows 1 to 6. The order here fixes the places on
    // screen; showChannelConfig later shows just the pairs whose setting the range offers, in
    // whatever order it meets them.
    const struct {
        QLabel *label;
        QWidget *control;
    } rows[] = {{u.m_LabCCtype, u.m_CombCCtype},           {u.m_LabCCsensitivity, u.m_CombCCsensitivity},
                {u.m_LabCCruleType, u.m_CombCCruleType},   {u.m_LabCCstartTime, u.m_TimeCCstartTime},
                {u.m_LabCCendTime, u.m_TimeCCendTime},     {u.m_LabCCdynamic, u.m_CombCCdynamic}};
    int r = 1;
    for (const auto &row : rows) {
        u.gridLayout->addWidget(row.label, r, 0);
        u.gridLayout->addWidget(row.control, r, 1);
        ++r;
    }
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(10);
    u.m_BtnCCRemove = new QPushButton(this);
    u.m_BtnCCRemove->setObjectName(QStringLiteral("m_BtnCCRemove"));
    u.m_BtnCCsave = new QPushButton(this);
    u.m_BtnCCsave->setObjectName(QStringLiteral("m_BtnCCsave"));
    for (QPushButton *b : {u.m_BtnCCRemove, u.m_BtnCCsave}) {
        b->setMinimumSize(85, 35);
        buttons->addWidget(b);
    }
    u.gridLayout->addLayout(buttons, 8, 0, 1, 2);
    // These names replace the two set above, so both buttons end up as "tablebtn". A style sheet
    // can address them together by that name, but a search by object name cannot tell them apart;
    // use the pointers in m_form.
    u.m_BtnCCRemove->setObjectName(QStringLiteral("tablebtn"));
    u.m_BtnCCsave->setObjectName(QStringLiteral("tablebtn"));
}

// Puts the translated texts on the form and leaves it disabled; showChannelConfig enables it once
// there are values to edit.
void ydSceneCCountWidget::initTexts()
{
    Form &u = m_form;
    setStyleSheet(QStringLiteral("ydSceneCCountWidget QLabel{color: #000000;}"));
    const struct {
        QLabel *label;
        int text;
    } labels[] = {{u.m_LabCCenable, TextOn},  {u.m_LabCCtype, SceneCountTextType},   {u.m_LabCCsensitivity, TextSensitivity},
                  {u.m_LabCCruleType, TextDirection}, {u.m_LabCCstartTime, TextStart}, {u.m_LabCCendTime, TextEnd},
                  {u.m_LabCCdynamic, TextLines}};
    for (const auto &l : labels)
        l.label->setText(languageText(l.text));
    u.m_BtnCCRemove->setText(languageText(TextRemove));
    u.m_BtnCCsave->setText(languageText(TextSave));
    u.m_labHint->setStyleSheet(QStringLiteral("QLabel{font-size:15px;}"));
    u.m_labHint->hide();
    setFormEnabled(false);
}

// Wires the device's replies and logout, the operator's actions and the picture hand-over. The
// type, sensitivity, time and line controls have no connection here: applyForm reads them when
// Save is pressed.
void ydSceneCCountWidget::initConnections()
{
    if (m_curDev) {
        connect(m_curDev, &DeviceIteminfo::sendHttpObjSigSceneCountWidget, this, &ydSceneCCountWidget::HttpRespSlot,
                Qt::UniqueConnection);
        connect(m_curDev, &DeviceIteminfo::DevLogout, this, &ydSceneCCountWidget::logoutStreamstop, Qt::UniqueConnection);
    }
    // textActivated fires when the operator picks an entry and not when code selects one, so
    // filling the list in showChannelConfig does not write a rule type back into the rule.
    connect(m_form.m_CombCCruleType, &QComboBox::textActivated, this,
            &ydSceneCCountWidget::ruleTypeChange);
    connect(m_form.m_BtnCCRemove, &QPushButton::clicked, this, &ydSceneCCountWidget::onRemoveClicked);
    connect(m_form.m_BtnCCsave, &QPushButton::clicked, this, &ydSceneCCountWidget::onSaveClicked);
    // The signal is emitted inside the picture callback while g_editorsLock is held. Queued, the
    // slot runs later in the editor's own thread, where a QPixmap may be built, and outside that
    // lock.
    connect(this, &ydSceneCCountWidget::sendPicture, this, &ydSceneCCountWidget::recvPixmap, Qt::QueuedConnection);
}

// Hides each row and button. Used at the start and whenever Range or Get fails, so that no control
// offers values which did not come from the recorder.
void ydSceneCCountWidget::hideForm()
{
    Form &u = m_form;
    for (QWidget *w : std::initializer_list<QWidget *>{
             u.m_LabCCenable, u.m_BtnCCenable, u.m_LabCCtype, u.m_CombCCtype, u.m_LabCCsensitivity, u.m_CombCCsensitivity,
             u.m_LabCCruleType, u.m_CombCCruleType, u.m_LabCCstartTime, u.m_TimeCCstartTime, u.m_LabCCendTime,
             u.m_TimeCCendTime, u.m_LabCCdynamic, u.m_CombCCdynamic, u.m_BtnCCRemove, u.m_BtnCCsave})
        w->hide();
}

void ydSceneCCountWidget::setFormEnabled(bool on)
{
    Form &u = m_form;
    for (QWidget *w : std::initializer_list<QWidget *>{u.m_CombCCtype, u.m_CombCCsensitivity, u.m_CombCCruleType,
                                                        u.m_TimeCCstartTime, u.m_TimeCCendTime, u.m_CombCCdynamic,
                                                        u.m_BtnCCRemove, u.m_BtnCCsave})
        w->setEnabled(on);
    // The switch is a control of its own kind and is enabled through its own setter, not through
    // setEnabled like the others.
    u.m_BtnCCenable->setBtnEnabled(on);
}

void ydSceneCCountWidget::showHint(int text)
{
    m_form.m_labHint->setText(languageText(text));
    m_form.m_labHint->show();
    update();
}

void ydSceneCCountWidget::resizeEvent(QResizeEvent *event)
{
    // Sets the fixed size again in case the limits were changed from outside. Once the size
    // matches, the call causes no further resize, so this does not go round in circles.
    setFixedSize(1300, 700);
    QWidget::resizeEvent(event);
}

// ---- the exchange ----

void ydSceneCCountWidget::sendHttpReq(int index)
{
    if (!m_curDev || !m_curDev->m_httpObj)
        return;
    // An index that is none of the three requests has no path and is dropped without a message.
    const char *path = index == RangeRequest ? kRangePath : index == GetRequest ? kGetPath : index == SetRequest ? kSetPath : nullptr;
    if (!path)
        return;
    qInfo() << "sendHttpReq: " << index << "m_curDev:" << m_curDev->m_name;
    const QJsonObject body = index == SetRequest ? buildSetBody() : pageBody();
    // The index travels with the request and comes back in HttpRespSlot, which uses it to match
    // the reply. If a Set cannot be posted, the form stays as it is and the operator can press
    // Save again.
    if (!m_curDev->m_httpObj->postJson(QLatin1String(path), body, index, 20, -1)) {
        // Nothing went out, so there is nothing to wait for: an editor
        // without its rule says so at once.
        if (index == RangeRequest || index == GetRequest) {
            hideForm();
            showHint(TextNetworkError);
        }
        crowdsetup::toast(TextNetworkError, false);
        return;
    }
    // Marked only once the post was accepted. HttpRespSlot takes the mark off again and ignores a
    // reply that finds none.
    m_pending.insert(index);
    crowdsetup::showBusy(this, kBusySeconds);
}

// Drives the loading sequence: the Range reply triggers the Get, and the Get reply fills the form
// and starts the picture. A Set reply ends in a message and leaves the form alone. Each path
// through here that accepts a reply also takes down the busy indicator that sendHttpReq put up.
void ydSceneCCountWidget::HttpRespSlot(int index, QJsonObject obj, int res)
{
    // The device's signal carries every rule editor's replies: only the
    // answers to this editor's own requests are its.
    if (index < RangeRequest || index > SetRequest || !m_pending.remove(index))
        return;
    qInfo() << "ydSceneCCountWidget::HttpRespSlot" << "-------------"
            << QJsonDocument(crowdsetup::loggable(obj)).toJson(QJsonDocument::Compact);
    // A transport error or an empty reply. Without a range or a rule there is nothing to edit, so
    // the form goes; after a failed Set it stays with the operator's input.
    if (res != 0 || crowdsetup::isEmptyReply(obj)) {
        if (index == RangeRequest || index == GetRequest) {
            hideForm();
            showHint(TextNetworkError);
        }
        crowdsetup::hideBusy();
        crowdsetup::toast(TextNetworkError, false);
        return;
    }
    // A refused Set is not handled here but falls through to the switch, where the error codes can
    // give a more exact message than the reason text.
    const bool refused = obj.value(QStringLiteral("result")).toString() == QLatin1String("failed");
    const QString reason = obj.value(QStringLiteral("reason")).toString();
    // A refused range or rule is no rule: a form of defaults saved from it
    // would replace the channel's rule on the recorder.
    if (refused && (index == RangeRequest || index == GetRequest)) {
        hideForm();
        showHint(TextNetworkError);
        crowdsetup::hideBusy();
        if (reason.isEmpty())
            crowdsetup::toast(TextNetworkError, false);
        else
            crowdsetup::toastText(reason, false);
        return;
    }
    switch (index) {
    case RangeRequest:
        // The ranges have to be in place before the Get goes out: its reply is shown by them, and
        // reading them may also correct m_key.
        readRangeReply(obj);
        // The program's indicator waits once per show: the range's wait ends
        // here, and the Get shows its own.
        crowdsetup::hideBusy();
        sendHttpReq(GetRequest);
        break;
    case GetRequest:
        // The order matters: showChannelConfig reads the m_settings filled here.
        readConfigReply(obj);
        showChannelConfig();
        openVideo();
        crowdsetup::hideBusy();
        break;
    case SetRequest:
        crowdsetup::hideBusy();
        // Success has to be stated by the recorder; a reply without a result counts as a failure.
        // The message is picked from the most exact source down: the conflict named in
        // ch_error_code, then the reason, then the general text.
        if (obj.value(QStringLiteral("result")).toString() == QLatin1String("success"))
            crowdsetup::toast(TextSaved, true);
        else if (!setErrorText(obj).isEmpty())
            crowdsetup::toastText(setErrorText(obj), false);
        else
            crowdsetup::toastText(reason.isEmpty() ? languageText(TextSaveFailed) : reason, false);
        break;
    default:
        break;
    }
}

// Flattens the reply into channel key, then setting name, then the description of the permitted
// values. The settings lie under data, channel_info, items, the channel and its own items.
void ydSceneCCountWidget::readRangeReply(const QJsonObject &obj)
{
    m_ranges.clear();
    const QJsonObject channels = obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("channel_info")).toObject()
                                     .value(QStringLiteral("items")).toObject();
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        QMap<QString, QJsonObject> settings;
        const QJsonObject items = it.value().toObject().value(QStringLiteral("items")).toObject();
        for (auto s = items.begin(); s != items.end(); ++s) {
            // rule_info is nested deeper than the other settings. It is unwrapped down to the
            // items of rule_number1, so that showChannelConfig finds rule_type directly in it.
            if (s.key() == QLatin1String("rule_info"))
                settings.insert(s.key(), s.value().toObject().value(QStringLiteral("items")).toObject()
                                             .value(QStringLiteral("rule_number1")).toObject()
                                             .value(QStringLiteral("items")).toObject());
            else
                settings.insert(s.key(), s.value().toObject());
        }
        m_ranges.insert(it.key(), settings);
    }
    // The recorder names its channels: the entry whose number is this
    // channel's is this channel's, whatever its prefix.
    if (!m_keyGiven && !m_ranges.contains(m_key)) {
        // Takes the first key, in sorted order, that resolves to this channel's index. If none
        // does, m_key stays unknown to the ranges and showChannelConfig reports the channel as
        // unsupported.
        for (const QString &k : m_ranges.keys())
            if (crowdsetup::channelIndexOfKey(k, m_curDev) == m_channel) {
                m_key = k;
                break;
            }
    }
}

// Keeps each channel twice: m_settings holds the known keys with fixed types for the form,
// m_received the whole object as it came. buildSetBody lays the first over the second. Channels
// other than the edited one are kept too and go back with a save.
void ydSceneCCountWidget::readConfigReply(const QJsonObject &obj)
{
    m_settings.clear();
    m_received.clear();
    const QJsonObject channels = obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("channel_info")).toObject();
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        const QJsonObject ch = it.value().toObject();
        // An entry with a reason is left out of both maps, so it is not sent back by a later Set
        // either.
        if (ch.contains(QStringLiteral("reason")))
            continue;
        QMap<QString, QVariant> s;
        for (auto k = ch.begin(); k != ch.end(); ++k) {
            const QString key = k.key();
            if (key == QLatin1String("type") || key == QLatin1String("start_time") || key == QLatin1String("end_time"))
                s.insert(key, k.value().toString());
            else if (key == QLatin1String("rule_info"))
                s.insert(key, k.value().toObject().value(QStringLiteral("rule_number1")).toObject());
            else if (key == QLatin1String("alarm_num") || key == QLatin1String("sensitivity"))
                s.insert(key, k.value().toInt());
            else if (key == QLatin1String("switch") || key == QLatin1String("iva_lines") || key == QLatin1String("reset_count"))
                s.insert(key, k.value().toBool());
        }
        m_settings.insert(it.key(), s);
        m_received.insert(it.key(), ch);
    }
}

// Fills and shows one row for each setting in the channel's range, with the value from m_settings.
// The range decides what appears; a setting without a stored value gets an invalid QVariant and
// thus a default. A channel without a range gets the hint and its form stays hidden and disabled.
void ydSceneCCountWidget::showChannelConfig()
{
    Form &u = m_form;
    if (m_ranges.isEmpty() || !m_ranges.contains(m_key)) {
        showHint(TextUnsupported);
        return;
    }
    const QMap<QString, QJsonObject> range = m_ranges.value(m_key);
    const QMap<QString, QVariant> values = m_settings.value(m_key);
    for (auto it = range.cbegin(); it != range.cend(); ++it) {
        const QString &key = it.key();
        const QVariant value = values.value(key);
        if (key == QLatin1String("switch")) {
            u.m_BtnCCenable->setStatus(value.toBool());
            u.m_LabCCenable->show();
            u.m_BtnCCenable->show();
        } else if (key == QLatin1String("iva_lines")) {
            u.m_CombCCdynamic->clear();
            u.m_CombCCdynamic->insertItem(0, languageText(SceneCountTextOff));
            u.m_CombCCdynamic->insertItem(1, languageText(TextOn));
            u.m_CombCCdynamic->setCurrentIndex(value.toBool() ? 1 : 0);
            u.m_LabCCdynamic->show();
            u.m_CombCCdynamic->show();
        } else if (key == QLatin1String("type")) {
            u.m_CombCCtype->clear();
            int current = -1;
            for (const QJsonValue &v : it.value().value(QStringLiteral("items")).toArray()) {
                const QString device = v.toString();
                // The list never offers it, but a channel set to it keeps it.
                if (device == QLatin1String("Non-motorized Vehicle") && device != value.toString())
                    continue;
                QString shown = device;
                for (const auto &t : kTypeTexts)
                    if (device == QLatin1String(t.value))
                        shown = languageText(t.text);
                // The entry carries the device's own value, so that a
                // "Vehicle" recorder gets "Vehicle" back, not "Motor Vehicle".
                u.m_CombCCtype->insertItem(u.m_CombCCtype->count(), shown, device);
                if (device == value.toString())
                    current = u.m_CombCCtype->count() - 1;
            }
            // A stored type that the range does not list selects the first entry and leaves
            // currentType alone; an empty list gets index -1.
            if (current >= 0) {
                u.m_CombCCtype->setCurrentIndex(current);
                currentType = value.toString();
            } else {
                u.m_CombCCtype->setCurrentIndex(u.m_CombCCtype->count() > 0 ? 0 : -1);
            }
            u.m_LabCCtype->show();
            u.m_CombCCtype->show();
        } else if (key == QLatin1String("sensitivity")) {
            u.m_CombCCsensitivity->clear();
            // Starts at the first entry, which stays selected when the stored value is absent or
            // not offered. With entries 1, 2, 3, 4 and a stored 3, the match comes when three
            // entries are in, giving index 2.
            int current = 0;
            for (const QJsonValue &v : it.value().value(QStringLiteral("items")).toArray()) {
                u.m_CombCCsensitivity->insertItem(u.m_CombCCsensitivity->count(), QString::number(v.toInt()));
                if (value.isValid() && v.toInt() == value.toInt())
                    current = u.m_CombCCsensitivity->count() - 1;
            }
            u.m_CombCCsensitivity->setCurrentIndex(u.m_CombCCsensitivity->count() > 0 ? current : -1);
            u.m_LabCCsensitivity->show();
            u.m_CombCCsensitivity->show();
        } else if (key == QLatin1String("rule_info")) {
            const QJsonObject r = value.toJsonObject();
            const QJsonObject line = r.value(QStringLiteral("rule_line")).toObject();
            const QJsonObject rect = r.value(QStringLiteral("rule_rect")).toObject();
            bool allSet = true;
            for (const char *k : {"x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4"})
                if (rect.value(QLatin1String(k)).toInt() == 0)
                    allSet = false;
            // The corners are converted with the two ends of the rule line as reference, and only
            // when all eight coordinates are nonzero. Otherwise m_corner keeps its contents.
            if (allSet) {
                const QPoint p1 = point(line, "x1", "y1"), p2 = point(line, "x2", "y2");
                const char *corners[4][2] = {{"x1", "y1"}, {"x2", "y2"}, {"x3", "y3"}, {"x4", "y4"}};
                for (int k = 0; k < 4; ++k)
                    m_corner[k] = crossgeometry::toLineFrame(p1, p2, point(rect, corners[k][0], corners[k][1]));
            }
            u.m_CombCCruleType->clear();
            for (const QJsonValue &v : it.value().value(QStringLiteral("rule_type")).toObject().value(QStringLiteral("items")).toArray())
                u.m_CombCCruleType->insertItem(u.m_CombCCruleType->count(), v.toString());
            u.m_CombCCruleType->setCurrentText(r.value(QStringLiteral("rule_type")).toString());
            u.m_LabCCruleType->show();
            u.m_CombCCruleType->show();
        } else if (key == QLatin1String("start_time") || key == QLatin1String("end_time")) {
            QTimeEdit *edit = key == QLatin1String("start_time") ? u.m_TimeCCstartTime : u.m_TimeCCendTime;
            edit->setTime(parseTime(value.toString(), QStringLiteral("HH:mm:ss")));
            (key == QLatin1String("start_time") ? u.m_LabCCstartTime : u.m_LabCCendTime)->show();
            edit->show();
        }
        // Inside the loop on purpose of effect: a range with no settings at all brings up neither
        // button.
        u.m_BtnCCsave->show();
        u.m_BtnCCRemove->show();
    }
    setFormEnabled(true);
    update();
}

// Copies the form into m_settings[m_key] for buildSetBody to send. False means the times were
// refused, and then nothing has been changed. True without any change means there are no settings
// for this channel. rule_info is not touched here, as the rule is edited through writeRule.
bool ydSceneCCountWidget::applyForm()
{
    Form &u = m_form;
    if (!m_settings.contains(m_key))
        return true;
    // Only a setting the recorder's range offers has a row on the form; the
    // others keep what the recorder sent instead of an unfilled control's.
    const QMap<QString, QJsonObject> offered = m_ranges.value(m_key);
    const QMap<QString, QVariant> &stored = m_settings[m_key];
    // A time without a row on the form still takes part in the order check, with its stored value.
    const auto timeOf = [&](const char *key, const QTimeEdit *edit) {
        return offered.contains(QLatin1String(key))
                   ? edit->time()
                   : parseTime(stored.value(QLatin1String(key)).toString(), QStringLiteral("HH:mm:ss"));
    };
    const QTime start = timeOf("start_time", u.m_TimeCCstartTime), end = timeOf("end_time", u.m_TimeCCendTime);
    // The period has to lie within one day: 22:00:00 to 06:00:00 is refused, while equal times
    // pass. An invalid time on either side skips the check.
    if (start.isValid() && end.isValid() && start > end) {
        crowdsetup::toast(TextTimeOrder, false);
        return false;
    }
    QMap<QString, QVariant> &s = m_settings[m_key];
    for (auto it = s.begin(); it != s.end(); ++it) {
        const QString &key = it.key();
        if (!offered.contains(key))
            continue;
        if (key == QLatin1String("sensitivity")) {
            // Stored as text for now, where the recorder sent a number; buildSetBody turns it back
            // into one.
            it.value() = u.m_CombCCsensitivity->currentText();
        } else if (key == QLatin1String("type")) {
            // Entry data first, since the shown text may be a translation; the text serves when an
            // entry carries no data.
            QString device = u.m_CombCCtype->currentData().toString();
            if (device.isEmpty())
                device = u.m_CombCCtype->currentText();
            it.value() = device;
            currentType = device;
        } else if (key == QLatin1String("switch")) {
            it.value() = u.m_BtnCCenable->getStatus();
        } else if (key == QLatin1String("iva_lines")) {
            it.value() = u.m_CombCCdynamic->currentIndex() != 0;
        } else if (key == QLatin1String("start_time")) {
            // The edit's own text follows the widget's locale: the device
            // gets the time in fixed digits.
            it.value() = formatTime(u.m_TimeCCstartTime->time(), QStringLiteral("HH:mm:ss"));
        } else if (key == QLatin1String("end_time")) {
            it.value() = formatTime(u.m_TimeCCendTime->time(), QStringLiteral("HH:mm:ss"));
        }
    }
    return true;
}

// Runs the checks from the cheapest to the most specific, device online, permission, form and
// area, and sends the Set only after the last. Each refusal returns before anything reaches the
// recorder.
void ydSceneCCountWidget::onSaveClicked()
{
    if (!m_curDev || !m_curDev->isOnline()) {
        crowdsetup::toast(TextNotLoggedIn, false);
        return;
    }
    if (!crowdsetup::requireAiConfig())
        return;
    // A refused form or area is not half-sent: the operator corrects it and
    // saves again.
    if (!applyForm())
        return;
    const QJsonObject r = rule();
    const QJsonObject rect = r.value(QStringLiteral("rule_rect")).toObject();
    // All eight coordinates at 0 mean that the area was removed. Four equal points form no
    // quadrilateral, so this case skips the convexity test; otherwise a removal could not be
    // saved.
    bool zero = true;
    for (const char *k : {"x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4"})
        if (rect.value(QLatin1String(k)).toInt() != 0)
            zero = false;
    if (!zero && !crossgeometry::isConvexQuadrilateral(point(rect, "x1", "y1"), point(rect, "x2", "y2"),
                                                        point(rect, "x3", "y3"), point(rect, "x4", "y4"))) {
        crowdsetup::toast(TextNotConvex, false);
        return;
    }
    sendHttpReq(SetRequest);
}

// Returns a copy with the rule's number added; the stored rule stays without this addition.
QJsonObject ydSceneCCountWidget::currentRule() const
{
    QJsonObject r = rule();
    r.insert(QStringLiteral("rule_number"), QStringLiteral("rule_number1"));
    return r;
}

// Builds the Set body for all channels in m_settings, not just the edited one. Each key is written
// back with the JSON type it was read as, whatever type the form left in the QVariant.
QJsonObject ydSceneCCountWidget::buildSetBody() const
{
    QJsonObject channels;
    for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it) {
        // Keys the editor does not know go back as they came.
        QJsonObject ch = m_received.value(it.key());
        const QMap<QString, QVariant> &s = it.value();
        for (auto k = s.cbegin(); k != s.cend(); ++k) {
            const QString &key = k.key();
            if (key == QLatin1String("switch") || key == QLatin1String("iva_lines") || key == QLatin1String("reset_count")) {
                ch.insert(key, k.value().toBool());
            } else if (key == QLatin1String("type") || key == QLatin1String("start_time") || key == QLatin1String("end_time")) {
                ch.insert(key, k.value().toString());
            } else if (key == QLatin1String("alarm_num") || key == QLatin1String("sensitivity")) {
                bool ok = false;
                // Going through text serves both sources: the form's "3" and the recorder's number
                // 3 each become the JSON number 3.
                const int n = k.value().toString().toInt(&ok);
                ch.insert(key, ok ? n : k.value().toInt());
            } else if (key == QLatin1String("rule_info")) {
                QJsonObject r = k.value().toJsonObject();
                r.insert(QStringLiteral("rule_number"), QStringLiteral("rule_number1"));
                // The rule is put into the received rule_info instead of replacing it, so other
                // entries beside rule_number1 are kept.
                QJsonObject info = ch.value(QStringLiteral("rule_info")).toObject();
                info.insert(QStringLiteral("rule_number1"), r);
                ch.insert(key, info);
            }
        }
        channels.insert(it.key(), ch);
    }
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("page_type"), QStringLiteral("ChannelConfig")},
                                                            {QStringLiteral("channel_info"), channels}}}};
}

// Turns the first entry of ch_error_code into a message; further entries are not looked at. An
// empty result means the reply names no such error, and HttpRespSlot then turns to the reason. For
// a mutual_array of "PID" and "XY" the result is the lead text, the translation of PID, a comma
// and XY.
QString ydSceneCCountWidget::setErrorText(const QJsonObject &reply)
{
    const QJsonArray codes = reply.value(QStringLiteral("ch_error_code")).toArray();
    if (!reply.value(QStringLiteral("ch_error_code")).isArray() || codes.isEmpty())
        return QString();
    const QJsonObject first = codes.first().toObject();
    // An entry that is empty or no object gives no names to list, so the general failure text
    // stands in.
    if (first.isEmpty())
        return languageText(TextSaveFailed);
    QStringList names;
    for (const QJsonValue &v : first.value(QStringLiteral("mutual_array")).toArray()) {
        QString name = v.toString();
        for (const auto &m : kMutualTexts)
            if (name == QLatin1String(m.name)) {
                name = languageText(m.text);
                break;
            }
        names << name;
    }
    return languageText(TextRunTogether) + names.join(QLatin1Char(','));
}

// Changes the type inside the rule and keeps the rest of it. The recorder learns of it with the
// next Set.
void ydSceneCCountWidget::ruleTypeChange(QString curType)
{
    QJsonObject r = rule();
    r.insert(QStringLiteral("rule_type"), curType);
    writeRule(r);
    update();
}

void ydSceneCCountWidget::onRemoveClicked()
{
    // Works on a selected rule; without a selection the click has no effect.
    if (!m_selected)
        return;
    removeRule();
    update();
}

// Removes the area by setting its coordinates and those of its line to 0. The keys and the rule
// type stay, so the rule keeps the shape the recorder expects, and onSaveClicked recognises the
// zeros as a removal. The selection and label state are reset with it, since they belong to the
// area that is gone.
void ydSceneCCountWidget::removeRule()
{
    QJsonObject r = rule();
    QJsonObject rect = r.value(QStringLiteral("rule_rect")).toObject();
    for (const char *k : {"x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4"})
        rect.insert(QLatin1String(k), 0);
    QJsonObject line = r.value(QStringLiteral("rule_line")).toObject();
    for (const char *k : {"x1", "y1", "x2", "y2"})
        line.insert(QLatin1String(k), 0);
    r.insert(QStringLiteral("rule_rect"), rect);
    r.insert(QStringLiteral("rule_line"), line);
    writeRule(r);
    m_selected = false;
    m_ruleShown = false;
    m_labelBox = QRect();
}

// ---- the live picture ----

void ydSceneCCountWidget::openVideo()
{
    // m_stream holds one stream, so an earlier one is closed before its handle would be
    // overwritten.
    closeVideo();
    ydDev *dev = m_curDev ? m_curDev->connection() : nullptr;
    if (!dev)
        return;
    int count = 0, second = 0;
    // A failed query counts as no channels, which the next check turns into no stream. With 16
    // channels, the indexes 0 to 15 pass.
    if (!dev->getChannelCounts(&count, &second))
        count = 0;
    if (m_channel < 0 || m_channel >= count)
        return;
    // The sub stream is the default, also when the device has no parameter wrap; the main stream
    // is used when the wrap says this channel has no sub stream.
    QString stream = QStringLiteral("sub stream");
    if (const YdDevParamWrap *wrap = m_curDev->paramWrap())
        if (!wrap->supportSubStream(m_channel))
            stream = QStringLiteral("main stream");
    const QJsonObject request{{QStringLiteral("channel"), m_channel},
                              {QStringLiteral("stream type"), stream},
                              {QStringLiteral("auto connect"), true}};
    ydSessionParam param;
    param.receiver = this;
    // Comes back in pictureCallback as the user of the session context, which is how the static
    // function finds its editor.
    param.user = this;
    param.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    param.picture = reinterpret_cast<sdk_picture_callback>(&ydSceneCCountWidget::pictureCallback);
    // Set before the stream opens, because a picture may arrive as soon as it does. The gap is
    // counted from here, so a picture within the first 200 ms is dropped as well.
    m_lastPictureMs.store(yd::Clock::instance().monotonicMs());
    m_stream = dev->openPreview(param);
}

// May be called at any time and more than once, as without a stream it does nothing. If the
// connection has already gone, the handle is merely forgotten.
void ydSceneCCountWidget::closeVideo()
{
    if (!m_stream)
        return;
    if (m_curDev && m_curDev->connection())
        m_curDev->connection()->closePreview(m_stream);
    m_stream = nullptr;
    qInfo() << "close video";
}

void ydSceneCCountWidget::pictureCallback(const YdPlayPicture *picture, void *user)
{
    auto *session = static_cast<ydSessionContext *>(user);
    if (!picture || !session || !session->user)
        return;
    auto *editor = static_cast<ydSceneCCountWidget *>(session->user);
    // Held to the end of the function, through decoding, scaling and the emit, so the destructor
    // cannot get past its own lock while the editor is in use here. Until the set confirms the
    // editor, the pointer is not dereferenced.
    QMutexLocker lock(&g_editorsLock);
    if (!g_editors.contains(editor))
        return;
    // Dropped before decoding: at most one picture per 200 ms costs work,
    // on a clock that runs on across midnight.
    const qint64 now = yd::Clock::instance().monotonicMs();
    const qint64 last = editor->m_lastPictureMs.load();
    // With the last picture at 1000, one at 1200 is dropped and one at 1201 goes through. A
    // reading below the last one is let through, so the picture cannot stall on it.
    if (now >= last && now - last <= kPictureGapMs)
        return;
    // Noted before decoding, so a picture that fails to decode uses up its turn too.
    editor->m_lastPictureMs.store(now);
    const QImage image = PreviewVideoSetting::pictureImage(*picture);
    if (image.isNull())
        return;
    // The size is read from atomics, as widget geometry must not be queried from another thread.
    // While either side is 0, the picture goes out unscaled.
    const int w = editor->m_areaW.load(), h = editor->m_areaH.load();
    emit editor->sendPicture(w > 0 && h > 0 ? image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : image);
}

void ydSceneCCountWidget::recvPixmap(QImage pix)
{
    if (pix.isNull())
        return;
    // A picture of another size is fitted to the one already held, so the size of m_picture stays
    // steady while the stream runs.
    if (!m_picture.isNull() && pix.size() != m_picture.size())
        pix = pix.scaled(m_picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_picture = QPixmap::fromImage(pix);
    update();
}

// Reacts to this editor's device and to channel -1 only; a message about a single channel leaves
// the stream running. The form and its unsaved changes are not touched.
void ydSceneCCountWidget::logoutStreamstop(qulonglong devid, int chid)
{
    if (devid == m_devId && chid == -1)
        closeVideo();
}

void ydSceneCCountWidget::stopStream(quint64 id)
{
    if (id == m_devId)
        closeVideo();
}
