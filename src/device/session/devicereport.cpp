#include "devicereport.h"

#include <QJsonArray>

#include <cstring>

namespace devreport {

namespace {

// Little-endian reads from a buffer already checked to hold them.
quint32 u32(const unsigned char *p, int at)
{
    return quint32(p[at]) | quint32(p[at + 1]) << 8 | quint32(p[at + 2]) << 16 | quint32(p[at + 3]) << 24;
}
qint32 i32(const unsigned char *p, int at)
{
    return qint32(u32(p, at));
}
quint16 u16(const unsigned char *p, int at)
{
    return quint16(p[at] | p[at + 1] << 8);
}
// A text field: up to its first zero byte or the field's end.
QString text(const unsigned char *p, int at, int size)
{
    const char *s = reinterpret_cast<const char *>(p + at);
    const void *zero = std::memchr(s, 0, size_t(size));
    return QString::fromLatin1(s, zero ? int(static_cast<const char *>(zero) - s) : size);
}
void copyName(char (&out)[16], const unsigned char *p, int at)
{
    std::memcpy(out, p + at, 16);
}

// "yyyy-MM-dd hh:mm:ss" read field by field: the device's text is taken
// only when every field is a number in range, else the time is invalid.
QDateTime alarmTime(const QString &text)
{
    static const int starts[] = {0, 5, 8, 11, 14, 17};
    static const int widths[] = {4, 2, 2, 2, 2, 2};
    static const char separators[] = {0, '-', '-', ' ', ':', ':'}; // before each field
    if (text.size() != 19)
        return {};
    int v[6];
    for (int f = 0; f < 6; ++f) {
        if (f > 0 && text.at(starts[f] - 1) != QLatin1Char(separators[f]))
            return {};
        v[f] = 0;
        for (int i = 0; i < widths[f]; ++i) {
            const QChar c = text.at(starts[f] + i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
            v[f] = v[f] * 10 + (c.unicode() - '0');
        }
    }
    const QDate date(v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5]);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

bool refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// The report in a zeroed buffer of its fixed size (or its own size for the
// reports read whole), after the checks every report passes.
bool prepare(int code, const char *bytes, int length, int minimum, QByteArray &out, QString *error)
{
    if (!bytes || length <= 0)
        return refuse(error, QStringLiteral("report %1 without data").arg(code));
    if (length < minimum)
        return refuse(error, QStringLiteral("report %1 of %2 bytes, at least %3 needed").arg(code).arg(length).arg(minimum));
    const int size = fixedSize(code) > 0 ? fixedSize(code) : length;
    out = QByteArray(size, '\0');
    std::memcpy(out.data(), bytes, size_t(qMin(length, size)));
    return true;
}

const unsigned char *raw(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// Report 610 layout (byte offsets of the 2220-byte report).
constexpr int kIpcRecordingEnable = 8, kIpcRecording = 12, kIpcMotionEnable = 16, kIpcMotion = 20,
              kIpcAlarmEnable = 24, kIpcAlarm = 28, kIpcPirEnable = 1408, kIpcPir = 1412;
constexpr int kReportFlag = 36, kVideoLossWord = 32, kZeroChannelState = 335;
constexpr int kRecordingLow = 300, kRecordingHigh = 448;     // one byte per channel: 0-31, 32-63
constexpr int kMotionLow = 20, kAlarmLow = 28, kPirLow = 1412, kMaskLow = 344;
constexpr int kMotionHigh = 380, kAlarmHigh = 412, kPirHigh = 700, kMaskHigh = 344;
// The tables of channels from 32 on are indexed by channel / 32 and hold eight
// words (the first unused), so the report covers channels 0-255.
constexpr int kHighWords = 8;

// Report 611 record layout.
constexpr int kRecordState = 36, kRecordVideoLoss = 41, kRecordReportByte = 46, kRecordReportValue = 48,
              kRecordAbility = 52, kRecordAutoConnect = 184, kRecordAbility52 = 185, kRecordName1 = 196,
              kRecordName2 = 212, kRecordMinimum = 228;

} // namespace

int fixedSize(int code)
{
    switch (code) {
    case LoginLockOut: return 528;
    case ChannelStatus: return 0;
    case FtpUpgradeProgress: return 4;
    case DiskState: return 44;
    case PtzCameraState: return 56;
    case GroupParamChange: return 140;
    case FloodLight: return 72;
    case AllChannelBits: return 2220;
    case ChannelRecords: return 0;
    case UpgradeInfo: return 1056;
    default: return -1;
    }
}

int minimumSize(int code, bool alarmChannelLayout)
{
    switch (code) {
    case LoginLockOut: return 88;                     // "locktime" at 84
    case ChannelStatus: return alarmChannelLayout ? 600 : 29; // names up to 600, or the byte at 28
    case FtpUpgradeProgress: return 2;
    case DiskState: return 44;                        // the serial number text fills the report
    case PtzCameraState: return 25;
    case GroupParamChange: return 12;
    case FloodLight: return 15;
    case AllChannelBits: return kIpcPir + 4;          // the PIR word, the last one every device reads
    case ChannelRecords: return kRecordMinimum;
    case UpgradeInfo: return 544;                     // the 512-byte message at 32
    default: return 0;
    }
}

std::optional<QJsonObject> readJsonReport(int code, const char *bytes, int length, QString *error)
{
    switch (code) {
    case LoginLockOut: case FtpUpgradeProgress: case DiskState: case PtzCameraState: case GroupParamChange:
    case FloodLight: case UpgradeInfo: break;
    default:
        refuse(error, QStringLiteral("report %1 is not read as JSON").arg(code));
        return std::nullopt;
    }
    QByteArray buffer;
    if (!prepare(code, bytes, length, minimumSize(code), buffer, error))
        return std::nullopt;
    const unsigned char *p = raw(buffer);
    QJsonObject o;
    switch (code) {
    case LoginLockOut:
        o.insert("times", i32(p, 4));
        o.insert("Year", u16(p, 8));
        o.insert("Month", p[10]);
        o.insert("Day", p[11]);
        o.insert("Hour", p[12]);
        o.insert("Minute", p[13]);
        o.insert("Second", p[14]);
        o.insert("mac", text(p, 16, 24));
        o.insert("serialNumber", text(p, 40, 40));
        o.insert("loginlimitcount", i32(p, 80));
        o.insert("locktime", i32(p, 84));
        break;
    case FtpUpgradeProgress:
        o.insert("UpgradeProcess", p[0]);
        o.insert("UpgradeStatus", p[1]);
        break;
    case DiskState:
        o.insert("HddStatus", p[0]);
        o.insert("HddSN", text(p, 4, 40));
        break;
    case PtzCameraState:
        o.insert("ChannelMask", i32(p, 4));
        o.insert("curZoomValue", i32(p, 8));
        o.insert("zoomStep", i32(p, 12));
        o.insert("curFocusValue", i32(p, 16));
        o.insert("focusStep", i32(p, 20));
        o.insert("autoFocusState", p[24]);
        break;
    case GroupParamChange:
        o.insert("chn", i32(p, 4));
        o.insert("pageType", i32(p, 8));
        break;
    case FloodLight:
        o.insert("chn", i32(p, 4));
        o.insert("FloodLightMode", p[8]);
        o.insert("FloodLightValue", p[9]);
        o.insert("AudioAlarmSwitch", p[10]);
        o.insert("FlashLight", p[11]);
        o.insert("LineOutVolume", p[12]);
        o.insert("FlashFrequency", p[13]);
        o.insert("isDualtalkWorking", p[14]);
        break;
    case UpgradeInfo:
        o.insert("OldVersion", text(p, 0, 8));
        o.insert("NewVersion", text(p, 8, 8));
        o.insert("model", text(p, 16, 16));
        o.insert("message", text(p, 32, 512));
        break;
    }
    return o;
}

std::optional<ChannelStatusReport> readChannelStatus(const char *bytes, int length, bool alarmChannelLayout,
                                                     QString *error)
{
    QByteArray buffer;
    if (!prepare(ChannelStatus, bytes, length, minimumSize(ChannelStatus, alarmChannelLayout), buffer, error))
        return std::nullopt;
    const unsigned char *p = raw(buffer);
    ChannelStatusReport r;
    r.channel = i32(p, 0);
    r.state = p[4];
    if (alarmChannelLayout) {
        r.recording = p[19] ? p[16] : 0;
        r.abilityBits = u32(p, 24);
        r.reportValue = i32(p, 20);
        r.reportByte = p[92];
        r.sdkAbility52 = p[564];
        copyName(r.names[0], p, 568);
        copyName(r.names[1], p, 584);
    } else {
        r.abilityBits = u32(p, 20);
        r.reportValue = i32(p, 16);
        r.reportByte = p[28];
    }
    return r;
}

std::optional<AllChannelsReport> readAllChannels(const char *bytes, int length, int channelCount, bool ipc,
                                                 QString *error)
{
    QByteArray buffer;
    if (!prepare(AllChannelBits, bytes, length, minimumSize(AllChannelBits), buffer, error))
        return std::nullopt;
    if (channelCount < 0)
        channelCount = 0;
    const unsigned char *p = raw(buffer);
    AllChannelsReport r;
    r.reportFlag = p[kReportFlag];
    r.zeroChannelState = p[kZeroChannelState];
    r.videoLossBits = u32(p, kVideoLossWord);
    if (ipc) {
        if (channelCount == 0)
            return r;
        ChannelBits c;
        c.hasRecording = true;
        c.recording = u32(p, kIpcRecordingEnable) ? quint8(u32(p, kIpcRecording)) : 0;
        c.motion = u32(p, kIpcMotionEnable) ? quint8(u32(p, kIpcMotion)) : 0;
        c.alarmIo = u32(p, kIpcAlarmEnable) ? quint8(u32(p, kIpcAlarm)) : 0;
        c.pir = u32(p, kIpcPirEnable) ? quint8(u32(p, kIpcPir)) : 0;
        r.channels.push_back(c);
        return r;
    }
    const int covered = qMin(channelCount, 32 * kHighWords);
    r.channels.reserve(size_t(covered));
    for (int n = 0; n < covered; ++n) {
        ChannelBits c;
        const int b = n % 32;
        auto bit = [&](int at) { return quint8((u32(p, at) >> b) & 1u); };
        if (n < 32) {
            c.hasRecording = true;
            c.recording = p[kRecordingLow + n];
            c.motion = bit(kMotionLow);
            c.alarmIo = bit(kAlarmLow);
            c.pir = bit(kPirLow);
            c.maskBit = bit(kMaskLow);
        } else {
            const int k = n / 32;   // word index in the tables from 32 on, as the device lays them out
            c.hasRecording = n < 64;
            c.recording = n < 64 ? p[kRecordingHigh + (n - 32)] : 0;
            c.motion = bit(kMotionHigh + 4 * k);
            c.alarmIo = bit(kAlarmHigh + 4 * k);
            c.pir = bit(kPirHigh + 4 * k);
            c.maskBit = bit(kMaskHigh + 4 * k);
        }
        r.channels.push_back(c);
    }
    return r;
}

std::optional<std::vector<ChannelRecord>> readChannelRecords(const char *bytes, int length, int maxRecords,
                                                             QString *error)
{
    if (!bytes || length < 4) {
        refuse(error, QStringLiteral("report 611 of %1 bytes").arg(length));
        return std::nullopt;
    }
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes);
    const qint64 recordSize = i32(p, 0);
    if (recordSize <= 0) {
        refuse(error, QStringLiteral("report 611 with record size %1").arg(recordSize));
        return std::nullopt;
    }
    if (recordSize < kRecordMinimum || recordSize > length) {
        refuse(error, QStringLiteral("report 611 with record size %1 in %2 bytes").arg(recordSize).arg(length));
        return std::nullopt;
    }
    const int count = int(qMin<qint64>(length / recordSize, qMax(maxRecords, 0)));
    std::vector<ChannelRecord> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const unsigned char *r = p + qint64(i) * recordSize;
        if (i32(r, 0) != recordSize) {
            refuse(error, QStringLiteral("report 611 record %1 of size %2, the first is %3").arg(i).arg(i32(r, 0)).arg(recordSize));
            return std::nullopt;
        }
        ChannelRecord c;
        c.state = r[kRecordState];
        c.videoLoss = r[kRecordVideoLoss];
        c.reportByte = r[kRecordReportByte];
        c.reportValue = i32(r, kRecordReportValue);
        c.abilityBits = u32(r, kRecordAbility);
        c.autoConnect = r[kRecordAutoConnect];
        c.sdkAbility52 = r[kRecordAbility52];
        copyName(c.names[0], r, kRecordName1);
        copyName(c.names[1], r, kRecordName2);
        out.push_back(c);
    }
    return out;
}

HddAlarm readHddAlarm(const QJsonObject &json)
{
    HddAlarm a;
    const QString type = json.value("hdd_alarm_type").toString();
    if (type == QLatin1String("Error")) {
        static const struct {
            const char *upper, *lower;
            int state;
        } states[] = {{"Unformat", "unformat", 2}, {"NoDisk", "no disk", 3}, {"Full", "full", 4},
                      {"Bad", "bad", 5},           {"Readonly", "readonly", 7}, {"Warning", "warning", 8}};
        const QString info = json.value("hdd_alarm_info").toString();
        for (const auto &s : states)
            if (info == QLatin1String(s.upper) || info == QLatin1String(s.lower))
                a.state = s.state;
        return a;
    }
    a.ok = type.contains(QLatin1String("ok"), Qt::CaseInsensitive) ||
           type.contains(QLatin1String("yes"), Qt::CaseInsensitive);
    return a;
}

QJsonObject readFirmwareInfo(const QJsonObject &json)
{
    QJsonObject o;
    o.insert("OldVersion", json.value("firm_version").toString());
    o.insert("NewVersion", json.value("new_version").toString());
    o.insert("model", json.value("device_type").toString());
    o.insert("message", QString());
    return o;
}

AlarmList readAlarmList(const QJsonObject &json, int channelCount)
{
    static const struct {
        const char *key;
        int kind;
    } kinds[] = {{"hdd", 3},      {"ad", 23},         {"cd", 19},      {"io", 1},          {"lcd", 6},
                 {"vt", 9},       {"video loss", 2},  {"lpd", 21},     {"motion", 0},      {"pid", 5},
                 {"pir", 8},      {"pvd", 18},        {"qd", 20},      {"rsd", 22},        {"sod", 7},
                 {"sound", 14},   {"pd", 10},         {"fd", 11},      {"cc", 12},         {"chmode", 13},
                 {"tf", 36},      {"tl", 38},         {"tm", 39},      {"tp", 37},         {"intrusion", 43},
                 {"entrance", 44}, {"exiting", 45},   {"fireDetect", 46}, {"measure", 47}};
    AlarmList out;
    out.time = alarmTime(json.value("alarm time").toString());
    const QJsonArray list = json.value("alarm list").toArray();
    for (const QJsonValue &v : list) {
        const QJsonObject e = v.toObject();
        // A missing channel reads as 0, as every missing key of the message
        // does; one that is there but not a whole number is refused.
        const QJsonValue channelValue = e.value("channel");
        const int channel =
            channelValue.isUndefined() || channelValue.isNull() ? 0 : channelValue.toInt(-1);
        if (channel < 0 || channel >= channelCount)
            continue;
        for (const auto &k : kinds) {
            if (!e.contains(QLatin1String(k.key)))
                continue;
            const int value = e.value(QLatin1String(k.key)).toInt();
            const QLatin1String key(k.key);
            if (key == QLatin1String("video loss")) {
                out.actions.push_back({AlarmAction::SetVideoLoss, 0, channel, value});
                if (value != 0)
                    out.actions.push_back({AlarmAction::Report, k.kind, channel, value});
                out.actions.push_back({AlarmAction::VideoLossNotice, 0, channel, value != 0});
                continue;
            }
            out.actions.push_back({AlarmAction::Report, k.kind, key == QLatin1String("hdd") ? 0 : channel, value});
            if (key == QLatin1String("io"))
                out.actions.push_back({AlarmAction::SetAlarmIo, 0, channel, value});
            else if (key == QLatin1String("motion"))
                out.actions.push_back({AlarmAction::SetMotion, 0, channel, value});
            else if (key == QLatin1String("pir"))
                out.actions.push_back({AlarmAction::SetPir, 0, channel, value});
        }
        if (e.contains(QLatin1String("record"))) {
            out.actions.push_back({AlarmAction::SetRecording, 0, channel, e.value("record").toInt()});
            out.recordingChanged = true;
        }
    }
    return out;
}

} // namespace devreport
