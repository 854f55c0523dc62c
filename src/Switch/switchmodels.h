#pragma once
// The managed switch models this program knows, told by their whole 64-bit
// device type code. Their kind bits (40 to 43) read 7. The 4-port model has
// "Eth1" to "Eth4" and the uplink "G1" (port 5); the 8-port model eight
// electric ports and "G1" (port 9); the 16-port model sixteen, "G1" (17) and
// "G2" (18).
#include <QString>
#include <QtGlobal>

namespace yd::sw {

enum class SwitchModel { Other, Ports4, Ports8, Ports16 };

constexpr quint64 kSwitchKindBits = quint64(7) << 40;
constexpr quint64 kSwitch4PortType = kSwitchKindBits | 0x0104;
constexpr quint64 kSwitch8PortType = kSwitchKindBits | 0x0108;
constexpr quint64 kSwitch16PortType = kSwitchKindBits | 0x0110;

inline SwitchModel switchModelOf(quint64 typeCode)
{
    switch (typeCode) {
    case kSwitch4PortType: return SwitchModel::Ports4;
    case kSwitch8PortType: return SwitchModel::Ports8;
    case kSwitch16PortType: return SwitchModel::Ports16;
    default: return SwitchModel::Other;
    }
}

// The uplink name of `port` on a known model ("G1", "G2"); empty for an
// electric port or another model.
inline QString uplinkName(SwitchModel model, int port)
{
    switch (model) {
    case SwitchModel::Ports4: return port == 5 ? QStringLiteral("G1") : QString();
    case SwitchModel::Ports8: return port == 9 ? QStringLiteral("G1") : QString();
    case SwitchModel::Ports16:
        return port == 17 ? QStringLiteral("G1") : port == 18 ? QStringLiteral("G2") : QString();
    case SwitchModel::Other: break;
    }
    return QString();
}

} // namespace yd::sw
