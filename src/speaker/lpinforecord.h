#pragma once
// The plate row record of the face and plate library pages, as far as the
// voice-prompt dialogs edit it: the device, the plate text (empty for a face
// entry) and the entry's three voice-prompt arrays, which travel with the
// entry to the device under the keys "VoicePromptsChn", "VoicePromptsSel"
// and "VoicePromptsTm".

#include <QJsonArray>
#include <QString>

class DeviceIteminfo;

struct LPInfoRecord {
    DeviceIteminfo *device = nullptr;
    QString plate;
    // One entry per period 0 to 11: 255 no prompt, else the period's index.
    QJsonArray VoicePromptsChn;
    // Four 32-bit words of the output mask: bit 0 the local output, bit n
    // IP channel n - 1.
    QJsonArray VoicePromptsSel;
    // One object per period with "StartHour" ... "EndSecond".
    QJsonArray VoicePromptsTm;
};
