/*
 * Turns the codes, flags and names found in device messages into alarm kinds, and kinds into
 * report keys and back. Each lookup scans a small constant table from the top and takes the first
 * match, so the order of entries counts wherever more than one could fit. A lookup without a match
 * returns -1, or null when a report key was asked for. The tables are constant and the functions
 * keep no state between calls.
 */
#include "ydalarmkinds.h"

#include <cstring>

namespace yd_alarm {
namespace {

struct KindKey {
    int kind;
    const char *key;
    bool timeout;
};

// Kinds that alarm reports carry, with their report keys.
const KindKey kKeys[] = {
    {0, "motion", true},      {1, "io", true},          {2, "video loss", false}, {3, "hdd", false},
    {5, "pid", true},         {6, "lcd", true},         {7, "sod", true},         {8, "pir", true},
    {9, "vt", true},          {10, "pd", true},         {11, "fd", true},         {12, "cc", true},
    {13, "chmode", true},     {14, "sound", true},      {18, "pvd", true},        {19, "cd", true},
    {20, "qd", true},         {21, "lpd", true},        {22, "rsd", true},        {23, "ad", true},
    {36, "tf", true},         {37, "tp", true},         {38, "tl", true},         {39, "tm", true},
    {41, "record", false},    {43, "intrusion", true},  {44, "entrance", true},   {45, "exiting", true},
    {46, "fireDetect", true}, {47, "measure", true},
};

// Searches by number instead of indexing because the kinds have gaps: kind 5 sits at position 4,
// and kind 4 has no entry and gives null.
const KindKey *findKind(int kind)
{
    for (const auto &k : kKeys)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

struct CodeKind {
    int code;
    int kind;
};

const CodeKind kCodes[] = {
    {187, 8},  {189, 2},  {191, 0},  {192, 1},  {207, 9},  {215, 6},  {216, 7},  {218, 5},
    {248, 10}, {249, 11}, {250, 12}, {259, 13}, {272, 14}, {861, 14},
};

// Holds the codes of kCodes plus 251, whose kind depends on its flags. A code added to kCodes must
// be added here too, or sdkAlarmCodes will not list it.
const int kAllCodes[] = {187, 189, 191, 192, 207, 215, 216, 218, 248, 249, 250, 251, 259, 272, 861};

// Sub-type bits of code 251, tested in this order.
const CodeKind kFlagKinds[] = {
    {0x8, 6}, {0x20, 7}, {0x40, 5}, {0x80, 10}, {0x100, 11}, {0x200, 12}, {0x400, 14},
};

struct NameKind {
    const char *name;
    int kind;
};

const NameKind kIntelligent[] = {
    {"sod", 7},           {"lcd", 6},         {"pid", 5},         {"pd", 10},
    {"fd", 11},           {"sound", 14},      {"cc", 12},         {"video_tamper", 9},
    {"pd_vd", 18},        {"cd", 19},         {"qd", 20},         {"lpd", 21},
    {"rsd", 22},          {"ad", 23},         {"tf", 36},         {"tp", 37},
    {"tm", 39},           {"tl", 38},         {"intrusion", 43},  {"region_entrance", 44},
    {"region_exiting", 45}, {"fireDetect", 46}, {"measure", 47},
};

// The second field holds a connection status here, not an alarm kind.
const NameKind kConnect[] = {
    {"Online", 1}, {"Offline", 0}, {"Sleep", 3}, {"Connect", 4}, {"Privacy_Mode", 5},
};

} // namespace

const char *alarmKindJsonKey(int kind)
{
    const KindKey *k = findKind(kind);
    return k ? k->key : nullptr;
}

int alarmKindForJsonKey(const QString &key)
{
    for (const auto &k : kKeys)
        if (key == QLatin1String(k.key))
            return k.kind;
    return -1;
}

bool alarmEndsByTimeout(int kind)
{
    return kind != KindRecord && kind != KindVideoLoss && kind != KindDisk;
}

int sdkAlarmKind(int code, unsigned flags)
{
    if (code == 251) {
        // With several bits set the first entry wins: flags 0x120 contain 0x20 and 0x100 and give
        // kind 7, not 11. The 0x800 test counts only when no entry matches, so 0x10 alone gives
        // -1.
        for (const auto &f : kFlagKinds)
            if (flags & unsigned(f.code))
                return f.kind;
        return flags >= 0x800 ? KindVideoTamper : -1;
    }
    for (const auto &c : kCodes)
        if (c.code == code)
            return c.kind;
    return -1;
}

const int *sdkAlarmCodes(int *count)
{
    if (count)
        *count = int(sizeof(kAllCodes) / sizeof(kAllCodes[0]));
    return kAllCodes;
}

int intelligentAlarmKind(const QString &name)
{
    for (const auto &n : kIntelligent)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.kind;
    return -1;
}

qint8 channelConnectStatus(const QString &text)
{
    for (const auto &c : kConnect)
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return qint8(c.kind);
    return qint8(-1);
}

QString alarmChannelName(int index, int channelCount, int analogChannelCount, int magicChannelNum, int deviceType)
{
    if (deviceType == 0 || deviceType == 3 || deviceType == 4)
        return QStringLiteral("CH%1").arg(index + 1);
    // The remaining channels restart at 1 after the analog ones: with analogChannelCount 4 and
    // magicChannelNum 2, index 5 is CH6 and index 6 is IP_CH1.
    const int analog = analogChannelCount + magicChannelNum;
    if (analog <= 0)
        return channelCount == 1 ? QStringLiteral("CH%1").arg(index + 1) : QStringLiteral("IP_CH%1").arg(index + 1);
    if (index < analog)
        return QStringLiteral("CH%1").arg(index + 1);
    return QStringLiteral("IP_CH%1").arg(index - analog + 1);
}

} // namespace yd_alarm
