#include "switchalarmevent.h"

#include "language_text.h"

namespace switchalarm {
const char *const kSwitchDeviceKey = "Switch Device";
const char *const kPortKey = "Port";
const char *const kLinkUpKey = "Network port connection event";
const char *const kLinkDownKey = "Network port disconnection alarm";
const char *const kPoeOffKey = "Port POE power-off alarm";
const char *const kPoeOnKey = "Port POE power-on alarm";
const char *const kPowerNormal = "restore normal";
const char *const kPowerMaxLimit = "max limit";

int kindFromEventText(const QString &eventText)
{
    if (eventText.isEmpty())
        return SwitchKindNone;
    const struct {
        const char *key;
        int text;
        int kind;
    } table[] = {
        {kLinkUpKey, kPortConnectionText, SwitchLinkUp},
        {kLinkDownKey, kPortDisconnectionText, SwitchLinkDown},
        {kPoeOnKey, kPoeOnText, SwitchPoeOn},
        {kPoeOffKey, kPoeOffText, SwitchPoeOff},
        {kPowerNormal, -1, SwitchPowerNormal},
        {kPowerMaxLimit, -1, SwitchPowerMaxLimit},
    };
    for (const auto &e : table) {
        if (eventText == QLatin1String(e.key))
            return e.kind;
        if (e.text >= 0) {
            const QString shown = languageText(e.text);
            if (!shown.isEmpty() && eventText == shown)
                return e.kind;
        }
    }
    return SwitchKindNone;
}
} // namespace switchalarm
