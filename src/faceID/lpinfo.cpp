#include "lpinfo.h"

#include "json_fields.h"

namespace {

constexpr auto textOf = yd::json::text;
constexpr auto intOf = yd::json::integer;

QJsonArray arrayOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isArray() ? v.toArray() : QJsonArray();
}

} // namespace

QString plateColorWord(int code)
{
    static const char *const words[] = {"Blue", "Green", "Yellow", "Black", "White"};
    return code >= PlateBlue && code < PlateOtherColor ? QString::fromLatin1(words[code]) : QStringLiteral("Other");
}

int plateColorCode(const QString &word)
{
    for (int code = PlateBlue; code < PlateOtherColor; ++code)
        if (word.compare(plateColorWord(code), Qt::CaseInsensitive) == 0)
            return code;
    return PlateOtherColor;
}

QString plateSexWord(int code)
{
    return code == 0 ? QStringLiteral("Male") : QStringLiteral("Female");
}

int plateSexCode(const QString &word)
{
    return word.compare(QLatin1String("Female"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

QJsonObject lpInfoToJson(const LPInfo &info, qint64 groupId)
{
    QJsonObject o;
    o.insert(QStringLiteral("Id"), info.Id);
    o.insert(QStringLiteral("GrpId"), static_cast<double>(groupId));
    o.insert(QStringLiteral("PlateColor"), info.PlateColor);
    o.insert(QStringLiteral("CarBrand"), info.CarBrand);
    o.insert(QStringLiteral("CarType"), info.CarType);
    o.insert(QStringLiteral("Owner"), info.Owner);
    o.insert(QStringLiteral("Sex"), info.Sex);
    o.insert(QStringLiteral("IdCode"), info.IdCode);
    o.insert(QStringLiteral("Phone"), info.Phone);
    o.insert(QStringLiteral("Domicile"), info.Domicile);
    o.insert(QStringLiteral("Job"), info.Job);
    o.insert(QStringLiteral("Remark"), info.Remark);
    o.insert(QStringLiteral("EnableChnAlarm"), info.EnableChnAlarm);
    o.insert(QStringLiteral("Enablechannelarray"), info.EnableChnAlarm);
    o.insert(QStringLiteral("VoicePromptsChn"), info.VoicePromptsChn);
    o.insert(QStringLiteral("VoicePromptsSel"), info.VoicePromptsSel);
    o.insert(QStringLiteral("VoicePromptsTm"), info.VoicePromptsTm);
    return o;
}

LPInfo lpInfoFromJson(const QJsonObject &o)
{
    LPInfo r;
    r.Id = textOf(o, "Id");
    r.PlateColor = intOf(o, "PlateColor");
    r.CarBrand = textOf(o, "CarBrand");
    r.CarType = textOf(o, "CarType");
    r.Owner = textOf(o, "Owner");
    r.Sex = intOf(o, "Sex");
    r.IdCode = textOf(o, "IdCode");
    r.Phone = textOf(o, "Phone");
    r.Domicile = textOf(o, "Domicile");
    r.Job = textOf(o, "Job");
    r.Remark = textOf(o, "Remark");
    r.EnableChnAlarm = arrayOf(o, "EnableChnAlarm");
    r.VoicePromptsChn = arrayOf(o, "VoicePromptsChn");
    r.VoicePromptsSel = arrayOf(o, "VoicePromptsSel");
    r.VoicePromptsTm = arrayOf(o, "VoicePromptsTm");
    return r;
}

bool fillDefaultVoicePrompts(LPInfo &info)
{
    if (!info.VoicePromptsTm.isEmpty())
        return false;
    if (info.VoicePromptsSel.isEmpty())
        info.VoicePromptsSel = QJsonArray{1, 0, 0, 0};
    QJsonArray periods;
    QJsonArray chn;
    for (int i = 0; i < kLPVoicePromptPeriods; ++i) {
        periods.append(QJsonObject{{QStringLiteral("StartHour"), 0},
                                   {QStringLiteral("StartMinute"), 0},
                                   {QStringLiteral("StartSecond"), 0},
                                   {QStringLiteral("EndHour"), 23},
                                   {QStringLiteral("EndMinute"), 59},
                                   {QStringLiteral("EndSecond"), 59}});
        chn.append(kLPNoVoicePrompt);
    }
    info.VoicePromptsTm = periods;
    info.VoicePromptsChn = chn;
    return true;
}

QList<int> alarmChannelsOf(const QJsonArray &bytes)
{
    QList<int> channels;
    for (int i = 0; i < bytes.size(); ++i) {
        const QJsonValue v = bytes.at(i);
        if (!v.isDouble())
            continue;
        const double d = v.toDouble();
        if (d < 0 || d > 255 || d != static_cast<int>(d))
            continue;
        const int byte = static_cast<int>(d);
        for (int b = 0; b < 8; ++b)
            if (byte & (1 << b))
                channels.append(i * 8 + b);
    }
    return channels;
}

QJsonArray mergeAlarmChannelChoice(const QJsonArray &current, const QByteArray &chosen, int channelCount,
                                   const QJsonArray &groupChannels)
{
    QJsonArray result = current;
    const int bytes = channelCount > 0 ? (channelCount + 7) / 8 : 0;
    for (int i = 0; i < bytes; ++i) {
        const int byte = i < chosen.size() ? static_cast<unsigned char>(chosen.at(i)) : 0;
        if (i < result.size())
            result[i] = byte;
        else
            result.append(byte);
    }
    bool same = true;
    for (int i = 0; i < result.size() && same; ++i)
        same = i < groupChannels.size() && groupChannels.at(i) == result.at(i);
    return same ? QJsonArray() : result;
}
