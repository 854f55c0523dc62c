#pragma once
// The rows and port states of the PoE switch alarm events, kept per switch
// by ydEventHandlingModel and stored in the alarm database's table
// TSwitchAlarmEvent.

#include <QList>
#include <QMap>
#include <QString>

// switch_alarm_event_kind: 2, 4 and 6 are alarms, 1, 3 and 5 their recoveries.
enum SwitchAlarmKind {
    SwitchKindNone = 0,       // a row the switch gave no known event for
    SwitchLinkUp = 1,
    SwitchLinkDown = 2,
    SwitchPoeOn = 3,
    SwitchPoeOff = 4,
    SwitchPowerNormal = 5,
    SwitchPowerMaxLimit = 6,
};

inline bool isSwitchAlarmKind(int kind)
{
    return kind == SwitchLinkDown || kind == SwitchPoeOff || kind == SwitchPowerMaxLimit;
}

struct SwitchAlarmEvent {
    int checkState = 0;  // Qt::Unchecked / Qt::Checked; never stored
    int port = -1;
    QString time;
    QString deviceText;
    QString portText;
    QString eventText;
    int kind = SwitchKindNone;
    // An alarm row that a later recovery answered: it stays in the list, as
    // the record of when the port went down, but no longer alarms.
    bool resolved = false;

    bool operator==(const SwitchAlarmEvent &o) const
    {
        return checkState == o.checkState && port == o.port && time == o.time && deviceText == o.deviceText &&
               portText == o.portText && eventText == o.eventText && kind == o.kind && resolved == o.resolved;
    }
};

// An alarm row that no recovery has answered yet.
inline bool isOpenSwitchAlarm(const SwitchAlarmEvent &row) { return isSwitchAlarmKind(row.kind) && !row.resolved; }

struct SwitchAlarmPortState {
    int port = 0;
    QString status;    // "online", "offline", "alarm" or empty
    QString category;  // "port_category" as last sent
    bool firstFlag = false;
    int kind = SwitchKindNone;
};

using SwitchAlarmEventList = QList<SwitchAlarmEvent>;
using SwitchPortStateMap = QMap<int, SwitchAlarmPortState>;

// Untranslated keys of the texts the rows carry (kept in rows made while the
// program ran in English, and translated when shown).
namespace switchalarm {
extern const char *const kSwitchDeviceKey;          // "Switch Device"
extern const char *const kPortKey;                  // "Port"
extern const char *const kLinkUpKey;                // "Network port connection event"
extern const char *const kLinkDownKey;              // "Network port disconnection alarm"
extern const char *const kPoeOffKey;                // "Port POE power-off alarm"
extern const char *const kPoeOnKey;                 // "Port POE power-on alarm"
extern const char *const kPowerNormal;              // "restore normal"
extern const char *const kPowerMaxLimit;            // "max limit"

// UI text numbers of the event texts.
constexpr int kSwitchDeviceText = 1970;
constexpr int kPortText = 708;
constexpr int kPortConnectionText = 3111;
constexpr int kPortDisconnectionText = 3112;
constexpr int kPoeOffText = 3113;
constexpr int kPoeOnText = 3114;

// The kind an event text stands for, in the current language or as its
// English key; SwitchKindNone for any other text. Rows stored before the
// table had its Status column get their kind back from it.
int kindFromEventText(const QString &eventText);
} // namespace switchalarm
