#pragma once
// Helpers shared by the PTZ road's source files.

#include "deviceiteminfo.h"

#include <QJsonObject>
#include <QString>

namespace ydptz {

inline const QString kControlPath = QStringLiteral("/API/PreviewChannel/PTZ/Control");
inline const QString kRangePath = QStringLiteral("/API/PreviewChannel/PTZ/Range");
inline const QString kGetPath = QStringLiteral("/API/PreviewChannel/PTZ/Get");
inline const QString kProgressPath = QStringLiteral("/API/PreviewChannel/PTZ/Control/Progress");
constexpr int kTimeoutSeconds = 20;
// Pause between an answer of the lens progress and the next question.
constexpr int kLensProgressPollMs = 500;
// Dwell time a preset request without one takes.
constexpr int kDefaultDwell = 15;
constexpr int kKoralDefaultDwell = 3;
// An IP camera keeps this many presets at most.
constexpr int kIpcPresetLimit = 32;
// Device-object result of a refusal for lack of rights on the device.
constexpr int kNoRightOnDevice = -18;
// Text of a command the device did not take.
constexpr int kFailedText = 2769;
// A camera's PTZ version no panel serves ("%1": the version).
constexpr int kPtzVersionText = 3517;

// The device-object road: the device was reached through the SDK's media port.
inline bool sdkRoad(const DeviceIteminfo *d) { return d->m_portType == 2; }

inline bool succeeded(const QJsonObject &obj, int res)
{
    return res == 0 && obj.value("result").toString() == QLatin1String("success");
}

inline void addLensDefaults(QJsonObject &data)
{
    data.insert("zoom_step", 1);
    data.insert("zoom_slider", 50);
    data.insert("focus_step", 1);
    data.insert("focus_slider", 50);
}

inline QString channelKey(const DeviceIteminfo *d, int channelIndex) { return d->channelName(uint(channelIndex)); }

} // namespace ydptz
