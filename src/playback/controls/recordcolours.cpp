/*
 * Gives a recording the colour of its time-line segment by three separate roads: numeric type with
 * sub types, name text, or alarm kind. Each road has a fallback colour, so an unknown input still
 * gets a valid one. The brand switch is asked at each call and nothing is cached.
 */
#include "recordcolours.h"

#include "playbackcontrolsenv.h"

namespace RecordColour {
const QColor NormalGreen(0x00, 0x80, 0x00);
const QColor MotionYellow(0xFF, 0xFF, 0x00);
const QColor AlarmRed(0xFF, 0x37, 0x37);
const QColor StrongRed(0xFF, 0x00, 0x00);
const QColor SmartBlue(0x00, 0xB4, 0xFF);
const QColor PirPurple(0x9E, 0x33, 0xFF);
const QColor ManualGreen(0x7A, 0xC9, 0x43);
const QColor AnrCoral(0xFF, 0x7F, 0x50);
const QColor Orange(0xFF, 0x78, 0x00);
const QColor NetBreakBrown(0x53, 0x26, 0x1F);
const QColor ThermalPink(0xFC, 0x69, 0x89);
const QColor DeepBlue(0x00, 0x81, 0xC7);
} // namespace RecordColour

namespace {
using namespace RecordColour;

QColor alarmInputColour()
{
    return playbackBrandBuild() ? StrongRed : AlarmRed;
}
} // namespace

// Works in two steps: the type picks a colour, then the first sub-type word may replace it. Type 5
// (1 + 4) matches no case and stays NormalGreen.
QColor recordTypeColor(quint32 type, const RecordSubTypes &subTypes)
{
    QColor c = NormalGreen;
    // Whole values, not bits: a record with two kinds set keeps the default.
    switch (type) {
    case 1:
        c = NormalGreen;
        break;
    case 2:
        c = playbackBrandBuild() ? DeepBlue : NormalGreen;
        break;
    case 4:
    case 256:
        c = MotionYellow;
        break;
    case 8:
        c = alarmInputColour();
        break;
    case 16: case 32: case 128:
    case 512: case 4096: case 8192: case 16384:
    case 131072: case 1048576: case 2097152: case 4194304: case 8388608:
    case 16777216: case 33554432: case 67108864:
        c = SmartBlue;
        break;
    case 32768:
    case 2147483647:
        c = Orange;
        break;
    case 65536:
        c = PirPurple;
        break;
    case 262144:
        c = ManualGreen;
        break;
    case 134217728:
        c = AnrCoral;
        break;
    default:
        break;
    }
    // The sub type wins over the type: type 4 alone gives MotionYellow, but with subTypes[0] = 2
    // it ends SmartBlue. A sum such as 3 matches no case here and leaves the yellow. The other
    // three words are not read.
    switch (subTypes[0]) {
    case 1: case 2: case 4: case 8: case 16:
        c = SmartBlue;
        break;
    default:
        break;
    }
    return c;
}

QColor recordNameColor(const QString &name)
{
    QColor c = NormalGreen;
    if (name.isEmpty())
        return c;
    struct Rule {
        const char *part;
        QColor colour;
    };
    // In this order: a later match overrides an earlier one ("intrusion"
    // holds "io" and ends smart blue).
    const Rule rules[] = {
        {"nor", NormalGreen},     {"md", MotionYellow},  {"io", alarmInputColour()},
        {"lcd", SmartBlue},       {"sod", SmartBlue},    {"pid", SmartBlue},
        {"cc", SmartBlue},        {"netbreak", NetBreakBrown}, {"pdvd", SmartBlue},
        {"fd", SmartBlue},        {"sd", SmartBlue},     {"manual", ManualGreen},
        {"od", SmartBlue},        {"attr", SmartBlue},   {"cd", SmartBlue},
        {"qd", SmartBlue},        {"lpd", SmartBlue},    {"rsd", SmartBlue},
        {"anr", AnrCoral},        {"tf", SmartBlue},     {"tp", SmartBlue},
        {"tl", SmartBlue},        {"tm", SmartBlue},     {"fire", SmartBlue},
        {"temp_measure", SmartBlue}, {"intrusion", SmartBlue}, {"enter", SmartBlue},
        {"exit", SmartBlue},      {"pedestrian", SmartBlue}, {"vehicle", SmartBlue},
        {"nonvehicle", SmartBlue},
    };
    // The loop has no early exit, since the last match must win: "md_anr" becomes MotionYellow at
    // "md" and AnrCoral at "anr". Case counts, so "MD" matches nothing and stays NormalGreen.
    for (const Rule &r : rules)
        if (name.contains(QLatin1String(r.part), Qt::CaseSensitive))
            c = r.colour;
    return c;
}

// Use the returned colour rather than feeding the returned type to recordTypeColor(): kinds 46 and
// 47 give type 3 with ThermalPink, while recordTypeColor() has no case for 3 and would answer
// NormalGreen.
LocalEventColour localEventTypeColor(int alarmKind)
{
    switch (alarmKind) {
    case 0:
        return {4, MotionYellow};
    case 1:
        return {8, alarmInputColour()};
    case 8:
        return {65536, PirPurple};
    case 40:
        return {262144, ManualGreen};
    case 41:
        return {1, NormalGreen};
    case 46:
    case 47:
        return {3, ThermalPink};
    default:
        return {128, SmartBlue};
    }
}
