#pragma once
// One plate of a recorder's plate library, as the plate edit form edits it and
// the plate requests, lists and CSV files carry it.

#include <QJsonArray>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class DeviceIteminfo;

struct LPInfo {
    DeviceIteminfo *device = nullptr; // owning device record, not owned
    int checkState = 0;               // row check box: 0 unchecked, 2 checked
    int importStatus = 0;             // preview pages: 0 not imported, 1 importing, 2 failed, 3 imported
    QString Id;                       // the plate number
    int PlateColor = 0;
    QString CarBrand;
    QString CarType;
    QString Owner;
    int Sex = 0;
    QString IdCode;
    QString Phone;
    QString Domicile;
    QString Job;
    QString Remark;
    QJsonArray EnableChnAlarm;  // bytes of alarm channels, 8 per element
    QJsonArray VoicePromptsChn; // one entry per period: 255 no prompt
    QJsonArray VoicePromptsSel; // four words of the output mask
    QJsonArray VoicePromptsTm;  // one {"StartHour" ... "EndSecond"} per period
};

// The plate library pages call the record by what it is.
using PlateRecord = LPInfo;

// Plate colour codes as the device numbers them; any other code is "Other".
enum PlateColorCode { PlateBlue = 0, PlateGreen, PlateYellow, PlateBlack, PlateWhite, PlateOtherColor };

// The English word of a colour code ("Other" for any code but 0 to 4), as the
// plate table, the details panel and the CSV file show it.
QString plateColorWord(int code);
// The code of a colour word, ignoring letter case; any other word is 5.
int plateColorCode(const QString &word);
// "Male" for 0, "Female" for any other code.
QString plateSexWord(int code);
// "Male" 0, "Female" 1 (ignoring letter case), anything else 0.
int plateSexCode(const QString &word);

// Periods of a plate's voice-prompt schedule.
constexpr int kLPVoicePromptPeriods = 12;
// "VoicePromptsChn" value of a period without a prompt.
constexpr int kLPNoVoicePrompt = 255;

// The "PlateInfo" element of an add or modify request. The alarm channels go
// under "Enablechannelarray" too: recorders read either key.
QJsonObject lpInfoToJson(const LPInfo &info, qint64 groupId);

// A record from a reply element: texts empty and numbers 0 when missing or
// of the wrong type, arrays empty when missing; the device is left unset.
LPInfo lpInfoFromJson(const QJsonObject &o);

// A plate without a voice-prompt schedule gets 12 whole-day periods, no
// prompt in any of them and the local output chosen ([1, 0, 0, 0] when the
// output mask is empty). A plate that has periods keeps its three arrays.
// Returns true when the defaults were filled in.
bool fillDefaultVoicePrompts(LPInfo &info);

// The channels (0-based) whose bits are set in an alarm channel array:
// element i bit b is channel i * 8 + b. Elements that are not numbers in
// 0 to 255 carry no channel.
QList<int> alarmChannelsOf(const QJsonArray &bytes);

// The alarm channel array after the operator chose `chosen` (8 channels a
// byte, channel c in bit c mod 8 of byte c div 8) on a device of
// `channelCount` channels: bytes 0 to ceil(count / 8) - 1 replace or extend
// `current` (0 where `chosen` is shorter), elements beyond them stay. When
// the result equals the group's array over its whole length it is empty:
// the plate follows its group again.
QJsonArray mergeAlarmChannelChoice(const QJsonArray &current, const QByteArray &chosen, int channelCount,
                                   const QJsonArray &groupChannels);
