#pragma once
// The switch's port record ("/API/switch/portConfig/info/Get"): a check of
// its shape before any page takes it, so that a reply of the wrong form
// changes no table. Keys may be missing (readers take 0, false or ""), but a
// key that is present must have its JSON type; a switch may list fewer ports
// than it has, but no more than kMaxSwitchPorts, with indexes up to it.
#include <QJsonObject>
#include <QString>

namespace yd::sw {

// Empty when `reply` is a port record whose keys have their types; else the
// reason it is refused. A record of fewer ports than the switch has is taken.
QString portRecordProblem(const QJsonObject &reply);

} // namespace yd::sw
