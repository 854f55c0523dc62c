// The alarm worker's readers of what devices push: binary messages of the
// maker's SDK in both layouts (the sub-type flags of code 251 among them),
// "MsgHttpAlarmInfo" JSON pushes and the other adapters' JSON. Nothing may
// be read past a message, and only channels and kinds the device and the
// code set have may come out.
// Input: byte 0 picks the road (bits 0-1) and the binary layout (bit 2);
// bytes 1-2 the channel count (0 to 1024), byte 3 the device type, bytes 4
// and 5 the analog and extra channel counts (signed), bytes 6-7 the message
// code; the rest is the message.

#include "ydalarmdecode.h"
#include "ydalarmkinds.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

using namespace yd_alarm;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool reportedKind(int kind)
{
    return kind >= 0 && kind < kAlarmKindCount && alarmKindJsonKey(kind) != nullptr;
}

void checkWrites(const AlarmDeviceRegistration &reg, const QVector<AlarmStateWrite> &writes, bool binaryStates)
{
    for (const AlarmStateWrite &w : writes) {
        // The disk state is the device's, kept under channel 0.
        check(w.kind == KindDisk ? w.channel == 0 : (w.channel >= 0 && w.channel < reg.channelCount));
        check(reportedKind(w.kind));
        if (binaryStates)
            check(w.state == 0 || w.state == 1);
    }
}

void sdk(const AlarmDeviceRegistration &reg, int code, const QByteArray &bytes)
{
    QVector<SdkAlarmHit> hits;
    const bool maskForm = reg.alarmChannelMasks != 0;
    const bool ok = decodeSdkAlarm(reg, bytes, hits);
    check(ok == (bytes.size() >= (maskForm ? kMaskFormSize : kSingleFormSize)));
    check(ok || hits.isEmpty());
    if (!maskForm)
        check(hits.size() <= 1);
    int previous = -1;
    for (const SdkAlarmHit &h : qAsConst(hits)) {
        check(h.channel > previous && h.channel < reg.channelCount);
        check(!maskForm || (h.channel < kMaskFormChannels && (h.state == 0 || h.state == 1)));
        check(h.state >= 0 && h.state <= 255);
        previous = h.channel;
        const int kind = sdkAlarmKind(code, h.flags);
        check(kind == -1 || reportedKind(kind));
        // Code 251 picks its kind from the flags alone.
        check(sdkAlarmKind(251, h.flags) == -1 || reportedKind(sdkAlarmKind(251, h.flags)));
    }
}

void http(const AlarmDeviceRegistration &reg, const QByteArray &json)
{
    const HttpAlarmDecoding d = decodeHttpAlarm(reg, json);
    check(d.channelStatus.size() == reg.channelCount);
    // A status may change and change back within one push: that still
    // counts as a change, but an unchanged push leaves every status alone.
    check(d.statusChanged || d.channelStatus == reg.channelStatus);
    for (qint8 s : d.channelStatus)
        check(s == -1 || s == 0 || s == 1 || s == 3 || s == 4 || s == 5);
    if (!d.accepted) {
        check(d.forwards.isEmpty() && d.writes.isEmpty() && d.abilities.isEmpty() && !d.statusChanged);
        return;
    }
    for (const AlarmForward &f : d.forwards)
        check(f.type == MsgDeviceError || f.type == MsgDiskState || f.type == MsgCheckUpdate || f.type == MsgLogInfo ||
              f.type == MsgAiSnapPicture || f.type == MsgAutoOpenPreview);
    checkWrites(reg, d.writes, true);
    for (const QJsonValue &a : d.abilities) {
        const QJsonValue c = a.toObject().value(QStringLiteral("channel"));
        check(c.isDouble() && c.toInt() >= 0 && c.toInt() < reg.channelCount);
    }
}

void other(const AlarmDeviceRegistration &reg, const QByteArray &json)
{
    QVector<AlarmStateWrite> writes;
    if (!decodeOtherSdkAlarm(reg, json, writes)) {
        check(writes.isEmpty());
        return;
    }
    checkWrites(reg, writes, false);
    for (const AlarmStateWrite &w : qAsConst(writes))
        check(w.kind == KindMotion || w.kind == KindIo || w.kind == KindVideoLoss || w.kind == KindVideoTamper);
}

// How deep brackets nest, strings not told apart: an over-count only skips
// an input.
int nesting(const uint8_t *data, size_t size)
{
    int depth = 0, deepest = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '{' || data[i] == '[')
            deepest = qMax(deepest, ++depth);
        else if ((data[i] == '}' || data[i] == ']') && depth > 0)
            --depth;
    }
    return deepest;
}

} // namespace

// Qt's JSON parser loses the earlier value of a repeated key (fuzz/lsan.supp
// names it by QJsonDocument::fromJson). Its frames recur per nesting level,
// so the leak's stack is kept deep enough to reach that name for the
// nesting this target lets through.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=200";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The readers' debug lines would drown the run.
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    (void)previous;
    if (size < 8)
        return 0;
    AlarmDeviceRegistration reg;
    reg.channelCount = int((data[1] | (data[2] << 8)) % 1025);
    reg.deviceType = data[3] % 6;
    reg.analogChannelCount = int(int8_t(data[4]));
    reg.magicChannelNum = int(int8_t(data[5]));
    reg.alarmChannelMasks = (data[0] & 4) ? 8 : 0;
    reg.channelStatus = QVector<qint8>(reg.channelCount, qint8(-1));
    const int code = data[6] | (data[7] << 8);
    const QByteArray message(reinterpret_cast<const char *>(data + 8), int(size - 8));
    // The readers look no deeper than six levels into a message.
    if ((data[0] & 3) != 0 && nesting(data + 8, size - 8) > 40)
        return 0;
    switch (data[0] & 3) {
    case 0:
        sdk(reg, code, message);
        break;
    case 2:
        other(reg, message);
        break;
    default:
        http(reg, message);
        break;
    }
    return 0;
}
