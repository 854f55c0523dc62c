#pragma once
// The alarm channels of a plate: the form's channel button opens the channel
// chooser on the plate's own choice or, when it has none, on its group's; a
// choice equal to the group's is stored empty so that the plate follows its
// group again when the group's channels change.

#include <QJsonArray>
#include <QList>
#include <QStringList>

class DeviceIteminfo;
class ydModifyLPInfoWidget;

namespace platealarm {

// "EnableChnAlarm" of plate group `groupId` of the device; empty for -1,
// no device or a group the device does not hold.
QJsonArray groupAlarmChannels(const DeviceIteminfo *device, qint64 groupId);
// The channel indexes set in `bytes` (8 per element, bit 0 first).
QList<int> channelsOf(const QJsonArray &bytes);
// The plate's new "EnableChnAlarm" after the chooser gave `chosen`: bytes 0 to
// ceil(channelCount / 8) - 1 replace (or extend) `current`, later elements
// stay; the result is empty when it equals the group's array over its length.
QJsonArray mergeChoice(const QJsonArray &current, const QList<quint8> &chosen, int channelCount,
                       const QJsonArray &group);
// Puts the chooser behind the form's channel button (titled text 1425) and
// the voice-prompt schedule editor behind its prompts button (text 2233).
void installChannelStep(ydModifyLPInfoWidget *form);

} // namespace platealarm
