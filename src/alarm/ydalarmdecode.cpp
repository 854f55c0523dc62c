/*
 * Parses one pushed alarm message, binary or JSON, against the registration of its device and
 * hands the findings back as plain values. The binary reader yields a hit per reported channel;
 * the two JSON readers yield pending-state writes, and the HTTP one adds forwards, ability entries
 * and a full copy of the channel statuses. The writes stay in message order because the caller
 * applies them in turn, so a later write for the same channel and kind replaces an earlier one.
 */
#include "ydalarmdecode.h"

#include "json_document.h"
#include "ydalarmkinds.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>
#include <QtEndian>

namespace yd_alarm {
namespace {

// A member is present when it exists and is not null.
bool present(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// The offset is in bytes and is not checked here: the caller must have made sure that four bytes
// follow it. The bytes 01 02 00 00 read as 513 on any host.
quint32 readU32(const QByteArray &b, int offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData()) + offset);
}

AlarmStateWrite stateWrite(int channel, int kind, int state)
{
    AlarmStateWrite w;
    w.channel = channel;
    w.kind = kind;
    w.state = state;
    return w;
}

} // namespace

// The registration, not the message, decides which of the two layouts the bytes are read as. True
// with no hits is possible, when the message names no channel the device has.
bool decodeSdkAlarm(const AlarmDeviceRegistration &reg, const QByteArray &bytes, QVector<SdkAlarmHit> &hits)
{
    hits.clear();
    const bool maskForm = reg.alarmChannelMasks != 0;
    // The furthest reads set these limits: the flags at offset 100 end at byte 104 in the mask
    // form, those at offset 24 end at byte 28 in the single form. Longer messages are accepted.
    if (bytes.size() < (maskForm ? kMaskFormSize : kSingleFormSize))
        return false;
    if (maskForm) {
        const unsigned flags = readU32(bytes, 100);
        // The cap keeps the word number at 7 or below, as 32 + 8 * 32 = 288; the last state word
        // then starts at 88, before the flags.
        const int last = qMin(reg.channelCount, kMaskFormChannels);
        for (int i = 0; i < last; ++i) {
            quint32 mask, state;
            int bit;
            if (i < 32) {
                mask = readU32(bytes, 0);
                state = readU32(bytes, 4);
                bit = i;
            } else {
                // Channels from 32 on live in two separate arrays of words. Channel 70 gives word
                // 1 and bit 6, so its mask is at offset 32 and its state at 64.
                const int word = (i - 32) / 32;
                mask = readU32(bytes, 28 + 4 * word);
                state = readU32(bytes, 60 + 4 * word);
                bit = (i - 32) % 32;
            }
            // The mask says which channels the message speaks of. A masked channel with a clear
            // state bit is a hit with state 0, while an unmasked one gives no hit whatever its
            // state bit holds.
            if (mask & (1u << bit))
                hits.append({i, int((state >> bit) & 1u), flags});
        }
    } else {
        const int channel = int(readU32(bytes, 0));
        if (channel >= 0 && channel < reg.channelCount)
            hits.append({channel, int(quint8(bytes.at(4))), readU32(bytes, 24)});
    }
    return true;
}

bool decodeOtherSdkAlarm(const AlarmDeviceRegistration &reg, const QByteArray &json, QVector<AlarmStateWrite> &writes)
{
    writes.clear();
    QJsonParseError err{};
    const QJsonDocument doc = yd::json::parse(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject() || doc.object().isEmpty())
        return false;
    // The order matters: an entry yields one write at most, for the first member it has. With both
    // "motion" and "io" present, just the motion state is written.
    static const struct {
        const char *key;
        int kind;
    } members[] = {{"motion", KindMotion}, {"io", KindIo}, {"video loss", KindVideoLoss}, {"vt", KindVideoTamper}};
    const QJsonArray data = doc.object().value(QStringLiteral("data")).toArray();
    for (const QJsonValue &v : data) {
        const QJsonObject e = v.toObject();
        const int channel = e.value(QStringLiteral("channel")).toInt(0);
        // A channel the device does not have would alias another one in
        // the 16-bit state keys, or name nothing.
        if (channel < 0 || channel >= reg.channelCount)
            continue;
        for (const auto &m : members) {
            if (!present(e, m.key))
                continue;
            writes.append(stateWrite(channel, m.kind, e.value(QLatin1String(m.key)).toInt(0)));
            break;
        }
    }
    return true;
}

// The name is found by building the name of each index in turn, so the result follows the naming
// rule of alarmChannelName; the comparison is case-sensitive and the first match wins.
int alarmChannelIndex(const AlarmDeviceRegistration &reg, const QString &name)
{
    for (int i = 0; i < reg.channelCount; ++i)
        if (alarmChannelName(i, reg.channelCount, reg.analogChannelCount, reg.magicChannelNum, reg.deviceType) == name)
            return i;
    return -1;
}

bool intelligentAlarmWrite(const QJsonObject &alarm, int channel, AlarmStateWrite &w)
{
    const int kind = intelligentAlarmKind(alarm.value(QStringLiteral("int_subtype")).toString());
    if (kind < 0)
        return false;
    // An alarm object without a boolean "alarm_val" counts as an alarm that is on.
    w = stateWrite(channel, kind, alarm.value(QStringLiteral("alarm_val")).toBool(true) ? 1 : 0);
    return true;
}

HttpAlarmDecoding decodeHttpAlarm(const AlarmDeviceRegistration &reg, const QByteArray &json)
{
    HttpAlarmDecoding out;
    out.channelStatus = reg.channelStatus;
    // A registration always has one status per channel; one that does not
    // is made whole rather than read past its end.
    out.channelStatus.resize(qMax(0, reg.channelCount));
    // New places come out of resize as 0, so they are set to the mark of a channel not yet
    // reported.
    for (int i = reg.channelStatus.size(); i < out.channelStatus.size(); ++i)
        out.channelStatus[i] = qint8(-1);

    QJsonParseError err{};
    const QJsonDocument doc = yd::json::parse(json, &err);
    if (err.error != QJsonParseError::NoError)
        return out;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        qDebug() << "eventcheck fail:" << root.value(QStringLiteral("reason")).toString();
        return out;
    }
    out.accepted = true;
    const QJsonObject data = root.value(QStringLiteral("data")).toObject();

    if (present(data, "http_check_update"))
        out.forwards.append({MsgCheckUpdate, data.value(QStringLiteral("http_check_update")).toObject()});
    if (present(data, "logInfo")) {
        const QJsonValue log = data.value(QStringLiteral("logInfo"));
        if (log.isObject()) {
            out.forwards.append({MsgLogInfo, data});
            qInfo() << "--------------Object" << data;
        } else if (log.isArray()) {
            // An array is split into one forward per element, wrapped so that the receiver finds
            // "logInfo" at the top as in the object case.
            for (const QJsonValue &e : log.toArray())
                out.forwards.append({MsgLogInfo, QJsonObject{{QStringLiteral("logInfo"), e}}});
            qInfo() << "--------------Array" << data;
        }
    }
    if (present(data, "error_code") && present(data, "type")) {
        QJsonObject e;
        e.insert(QStringLiteral("error_code"), data.value(QStringLiteral("error_code")));
        const QJsonValue reason = data.value(QStringLiteral("reason"));
        // Inserting an undefined value would remove the key; null keeps "reason" in the object for
        // a device that gave none.
        e.insert(QStringLiteral("reason"), reason.isUndefined() ? QJsonValue() : reason);
        e.insert(QStringLiteral("type"), data.value(QStringLiteral("type")));
        out.forwards.append({MsgDeviceError, e});
    }
    if (present(data, "ai_snap_picture"))
        out.forwards.append({MsgAiSnapPicture, data.value(QStringLiteral("ai_snap_picture")).toObject()});
    if (present(data, "autoOpenPreview"))
        out.forwards.append({MsgAutoOpenPreview,
                             QJsonObject{{QStringLiteral("autoOpenPreview"),
                                          data.value(QStringLiteral("autoOpenPreview")).toBool(false)}}});

    bool diskSeen = false;
    static const struct {
        const char *key;
        int kind;
    } boolAlarms[] = {{"motion_alarm", KindMotion}, {"pedestrian_alarm", KindPedestrian}, {"io_alarm", KindIo},
                      {"pir_alarm", KindPir}, {"videoloss", KindVideoLoss}};

    for (const QJsonValue &ev : data.value(QStringLiteral("alarm_list")).toArray()) {
        const QJsonObject entry = ev.toObject();
        // The first entry that carries "system_alarm" settles the disk state, even when it holds
        // no disk data; later ones are passed over.
        if (!diskSeen && present(entry, "system_alarm")) {
            diskSeen = true;
            const QJsonArray sys = entry.value(QStringLiteral("system_alarm")).toArray();
            const QJsonObject first = sys.isEmpty() ? QJsonObject() : sys.at(0).toObject();
            if (present(first, "hdd") || present(first, "ndHdd")) {
                QJsonObject disk = first.value(QStringLiteral("hdd")).toObject();
                if (disk.isEmpty())
                    disk = first.value(QStringLiteral("ndHdd")).toObject();
                out.forwards.append({MsgDiskState, disk});
                const QString t = disk.value(QStringLiteral("hdd_alarm_type")).toString();
                // Error is tested first, so a text holding both words counts as an error. A text
                // with none of the words is still forwarded but writes no state.
                if (t.contains(QLatin1String("error"), Qt::CaseInsensitive))
                    out.writes.append(stateWrite(0, KindDisk, 1));
                else if (t.contains(QLatin1String("ok"), Qt::CaseInsensitive) ||
                         t.contains(QLatin1String("yes"), Qt::CaseInsensitive))
                    out.writes.append(stateWrite(0, KindDisk, 0));
            }
        }
        for (const QJsonValue &cv : entry.value(QStringLiteral("channel_alarm")).toArray()) {
            if (cv.isNull())
                continue;
            const QJsonObject ch = cv.toObject();
            const int ci = alarmChannelIndex(reg, ch.value(QStringLiteral("channel")).toString());
            if (ci < 0)
                continue;
            QString status;
            if (present(ch, "camera_connect_status")) {
                const QJsonObject ccs = ch.value(QStringLiteral("camera_connect_status")).toObject();
                if (present(ccs, "connect_status")) {
                    status = ccs.value(QStringLiteral("connect_status")).toString();
                    const qint8 h = channelConnectStatus(status);
                    if (out.channelStatus[ci] != h) {
                        out.channelStatus[ci] = h;
                        out.statusChanged = true;
                    }
                }
                QJsonObject ability;
                const QJsonArray a = ccs.value(QStringLiteral("ability")).toArray();
                if (!a.isEmpty())
                    ability.insert(QStringLiteral("ability"), a);
                const QJsonArray ia = ccs.value(QStringLiteral("intelligent_ability")).toArray();
                if (!ia.isEmpty())
                    ability.insert(QStringLiteral("intelligent_ability"), ia);
                if (present(ch, "hide_instant_playback"))
                    ability.insert(QStringLiteral("hide_instant_playback"),
                                   ch.value(QStringLiteral("hide_instant_playback")).toBool(false));
                if (present(ch, "abilityEx"))
                    ability.insert(QStringLiteral("abilityEx"), ch.value(QStringLiteral("abilityEx")).toObject());
                // The channel is added last: before that, an empty object means there is nothing
                // to tell about this camera.
                if (!ability.isEmpty()) {
                    ability.insert(QStringLiteral("channel"), ci);
                    out.abilities.append(ability);
                }
            }
            if (present(ch, "record_flag")) {
                const QJsonObject rf = ch.value(QStringLiteral("record_flag")).toObject();
                const QString r = rf.value(QStringLiteral("r")).toString();
                out.writes.append(stateWrite(ci, KindRecord, (r == QLatin1String("SR") || r == QLatin1String("MR")) ? 1 : 0));
            }
            // A member that is present and false writes 0 and so can end the alarm; an absent one
            // leaves the channel's state alone.
            for (const auto &b : boolAlarms)
                if (present(ch, b.key))
                    out.writes.append(stateWrite(ci, b.kind, ch.value(QLatin1String(b.key)).toBool(false) ? 1 : 0));
            // A channel without a camera never reports video loss.
            if (status.compare(QLatin1String("NotConfigured"), Qt::CaseInsensitive) == 0) {
                // Placed after the loop above so that it also takes back a video loss the same
                // entry has just written.
                AlarmStateWrite drop = stateWrite(ci, KindVideoLoss, 0);
                drop.drop = true;
                out.writes.append(drop);
            }
            AlarmStateWrite w;
            for (const QJsonValue &iv : ch.value(QStringLiteral("alarm_state")).toArray())
                if (intelligentAlarmWrite(iv.toObject(), ci, w))
                    out.writes.append(w);
            // Read after the "alarm_state" list, so for a kind named in both this value is the one
            // that stays.
            if (present(ch, "int_alarm") && intelligentAlarmWrite(ch.value(QStringLiteral("int_alarm")).toObject(), ci, w))
                out.writes.append(w);
        }
    }
    return out;
}

} // namespace yd_alarm
