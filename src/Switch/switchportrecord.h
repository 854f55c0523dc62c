#pragma once
// The switch's port record ("/API/switch/portConfig/info/Get"): a check of
// its shape before any page takes it, so that a reply of the wrong form
// changes no table. Keys may be missing (readers take 0, false or ""), but a
// key that is present must have its JSON type, and the switch must report
// at least the ports it has.
#include <QJsonObject>
#include <QString>

namespace yd::sw {

// Empty when `reply` is a port record with at least `minPorts` ports; else
// the reason it is refused.
QString portRecordProblem(const QJsonObject &reply, int minPorts);

} // namespace yd::sw
