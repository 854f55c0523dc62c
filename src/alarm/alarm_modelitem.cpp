#include "alarm_modelitem.h"

#include "device_login_mode.h"
#include "language_text.h"
#include "ydalarmkinds.h"

#include <QDebug>
#include <QHash>
#include <atomic>

namespace {

// The disk alarm kind's "disk ok" report.
constexpr int kDiskRecoveredText = 3525;

std::atomic<quint64> g_nextId{0};

struct StateTexts {
    int start;
    int end;
};

// Text numbers of a row by kind: at state 1 and at state 0.
const QHash<int, StateTexts> &stateTexts()
{
    static const QHash<int, StateTexts> t{
        {0, {144, 146}},   {1, {114, 115}},   {2, {305, 307}},   {3, {102, 102}},   {5, {185, 184}},
        {6, {121, 120}},   {7, {249, 248}},   {8, {189, 188}},   {9, {1131, 1132}}, {10, {178, 177}},
        {11, {85, 84}},    {12, {35, 34}},    {13, {295, 294}},  {14, {256, 255}},  {16, {1331, 1332}},
        {17, {1720, 0}},   {18, {1819, 1818}}, {19, {1811, 1810}}, {20, {1813, 1812}}, {21, {1815, 1814}},
        {22, {1817, 1816}}, {23, {1821, 1820}}, {34, {2222, 2222}}, {35, {918, 918}},  {36, {2487, 2488}},
        {37, {2489, 2490}}, {38, {2491, 2492}}, {39, {2493, 2494}}, {43, {2723, 2724}}, {44, {2725, 2726}},
        {45, {2727, 2728}}, {46, {2676, 2677}}, {47, {2679, 2680}},
    };
    return t;
}

// Kinds whose text does not depend on the state.
bool anyStateText(int kind)
{
    return kind == 3 || kind == 34 || kind == 35;
}

bool isLoggedKind(int kind)
{
    if (kind < 0 || kind > 47)
        return false;
    if (kind == 4 || kind == yd_alarm::KindDeviceLog || kind == 40 || kind == yd_alarm::KindRecord)
        return false;
    return kind < 24 || kind > 35;
}

QString textOf(int id)
{
    return id ? languageText(id) : QString();
}

} // namespace

bool isAiAlarmKind(int kind)
{
    if ((kind >= 24 && kind <= 33) || (kind >= 49 && kind <= 57))
        return true;
    if (kind == yd_alarm::KindPlate || kind == yd_alarm::KindFace)
        return !AlarmEnv::instance()->aiPopupDetailsFlag();
    return false;
}

alarm_modelitem::alarm_modelitem(DeviceIteminfo *device, const AlarmCacheEntry &entry, ydChannelData *channel,
                                 QObject *parent)
    : QObject(parent)
    , id(++g_nextId)
{
    setAlarmInfo(device, entry, channel);
    connect(this, &alarm_modelitem::SendUpdataTab, this, &alarm_modelitem::RecUpdataTab);
}

alarm_modelitem::alarm_modelitem(const alarm_modelitem &other, QObject *parent)
    : QObject(parent)
    , deviceName(other.deviceName)
    , channelName(other.channelName)
    , channel(other.channel)
    , time(other.time)
    , kind(other.kind)
    , text(other.text)
    , valid(other.valid)
    , state(other.state)
    , capturePath(other.capturePath)
    , recordPath(other.recordPath)
    , logStatement(other.logStatement)
    , captureLinked(other.captureLinked)
    , recordEnded(other.recordEnded)
    , recordLinked(other.recordLinked)
    , id(other.id)
    , level(other.level)
    , checked(other.checked)
{
    for (const AlarmProcessRecord *r : other.processRecords)
        processRecords.append(new AlarmProcessRecord(*r));
    connect(this, &alarm_modelitem::SendUpdataTab, this, &alarm_modelitem::RecUpdataTab);
}

alarm_modelitem::~alarm_modelitem()
{
    qDeleteAll(processRecords);
}

void alarm_modelitem::setAlarmInfo(DeviceIteminfo *device, const AlarmCacheEntry &entry, ydChannelData *ch)
{
    AlarmEnv *env = AlarmEnv::instance();
    deviceName = env->deviceName(device);
    kind = entry.kind;
    time = entry.time;
    state = entry.state;

    if (kind == yd_alarm::KindDeviceLog) {
        const QJsonObject log = entry.json.value(QStringLiteral("logInfo")).toObject();
        const int mainType = log.value(QStringLiteral("MainType")).toInt(0);
        const int subType = log.value(QStringLiteral("SubType")).toInt(0);
        const int operation = log.value(QStringLiteral("Operation")).toInt(0);
        text = env->deviceLogOperationText(operation);
        int logType;
        if (mainType == 0 && subType == 8) {
            logType = 37;
        } else if (mainType == 0 && subType == 9) {
            logType = 38;
        } else if (operation >= 19 && operation <= 22) {
            logType = operation + 21;
        } else {
            qDebug() << "alarm_modelitem::setAlarmInfo" << 93 << operation;
            logType = 39;
        }
        if (DeviceLoginMode == 0)
            env->writeDeviceAlarmLog(device, logType, time, text);
        return;
    }

    channel = ch;
    if (!channel && kind != yd_alarm::KindDisk) {
        valid = false;
        return;
    }
    if (channel)
        channelName = env->channelDisplayName(channel);

    if (DeviceLoginMode == 0 && isLoggedKind(kind)) {
        if (kind == yd_alarm::KindConnectionLost)
            env->writeDeviceAlarmLog(device, 44, time, QString());
        else
            logStatement = env->alarmLogStatement(kind, channel, time, state);
    }

    // A disk report is a fault unless it is the device's "disk ok" (state
    // 0): that one is the recovery and is told as such, so the list does
    // not show it as a second fault or ring the alarm sound for it again.
    if (kind == yd_alarm::KindDisk) {
        if (state == 0) {
            text = textOf(kDiskRecoveredText);
            return;
        }
        state = 1;
    }
    // texts: 34 35 84 85 102 114 115 120 121 144 146 177 178 184 185 188 189 248 249 255 256 294 295 305 307 918 1131 1132 1331 1332 1720 1810 1811 1812 1813 1814 1815 1816 1817 1818 1819 1820 1821 2222 2487 2488 2489 2490 2491 2492 2493 2494 2676 2677 2679 2680 2723 2724 2725 2726 2727 2728
    text = textOf(stateTextId(kind, state));
}

int alarm_modelitem::stateTextId(int kind, int state)
{
    auto it = stateTexts().constFind(kind);
    if (it == stateTexts().constEnd())
        return 0;
    if (anyStateText(kind))
        return it->start;
    if (state == 1)
        return it->start;
    if (state == 0)
        return it->end;
    return 0;
}

void alarm_modelitem::RecUpdataTab(QString path)
{
    capturePath = path;
    AlarmEnv::instance()->refreshAlarmRows();
}

void alarm_modelitem::setRecordResult(const QString &path, bool ok)
{
    if (ok) {
        recordLinked = true;
        recordPath = path;
    }
    recordEnded = ok;
    AlarmEnv::instance()->refreshAlarmRows();
}

void alarm_modelitem::addProcessRecord(const AlarmProcessRecord &record)
{
    processRecords.prepend(new AlarmProcessRecord(record));
}

int alarm_modelitem::kindGroup(int k)
{
    if ((k >= 4 && k <= 7) || (k >= 10 && k <= 12) || k == 14 || (k >= 18 && k <= 23) || (k >= 34 && k <= 39) ||
        (k >= 43 && k <= 45))
        return 4;
    if (k == 46 || k == 47)
        return 48;
    return k;
}

int alarm_modelitem::typeTextId(int k)
{
    static const QHash<int, int> ids{{0, 145},  {1, 2060}, {2, 304},  {9, 304},  {3, 102},  {8, 187},  {13, 293},
                                     {15, 60},  {16, 1314}, {17, 1720}, {34, 2222}, {35, 918}, {46, 2675}, {47, 2678}};
    auto it = ids.constFind(k);
    if (it != ids.constEnd())
        return *it;
    if ((k >= 24 && k <= 33) || (k >= 40 && k <= 42) || k > 47 || k < 0)
        return 0;
    return 110;
}

int alarm_modelitem::alarmKindTextId(int k)
{
    static const QHash<int, int> ids{
        {0, 145},   {1, 2060},  {2, 305},   {3, 102},   {4, 183},   {5, 183},   {6, 119},   {7, 247},
        {8, 187},   {9, 306},   {10, 176},  {11, 83},   {12, 33},   {13, 293},  {14, 254},  {15, 60},
        {16, 1314}, {17, 1720}, {18, 2026}, {19, 2022}, {20, 2023}, {21, 2024}, {22, 2025}, {23, 1809},
        {34, 2222}, {35, 918},  {36, 2496}, {37, 2497}, {38, 2498}, {39, 2499}, {43, 2630}, {44, 2631},
        {45, 2632}, {46, 2675}, {47, 2678},
    };
    return ids.value(k, 0);
}

int alarm_modelitem::kindGroup() const
{
    return kindGroup(kind);
}

QString alarm_modelitem::typeText() const
{
    // texts: 60 102 110 145 187 293 304 918 1314 1720 2060 2222 2675 2678
    return textOf(typeTextId(kind));
}

QString alarm_modelitem::alarmKindText() const
{
    return textOf(alarmKindTextId(kind));
}
