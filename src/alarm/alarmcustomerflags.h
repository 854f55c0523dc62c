#pragma once
// The customer-build flags of the alarm pages, the alarm list and the alarm
// intake. A customer build ships them in its settings as "build/<name>"
// (all off in the standard build); the pages and the list read them when
// they are built; start-up hands the clip player its own (the program's
// alarm set-up).

#include <QString>

class QSettings;

struct AlarmCustomerFlags {
    // Customer builds with their own alarm kinds and event-page boxes.
    bool customerKoral = false;
    bool customerDorvel = false;
    // The brand build: the settings record's customer profile flag, not a
    // key of the store (alarmCustomerFlags fills it).
    bool customerMivra = false;
    // Linkage kinds: other download texts, the extended AI kinds.
    bool altDownloadTexts = false;
    bool extendedAlarmKinds = false;
    // Colour themes of the configuration page.
    bool themeSilver = false;
    bool themeGraphite = false;
    bool themeDark = false;
    bool themeBeige = false;
    bool lightTableText = false;
    // The alarm clip player: open strategy 2, a black empty picture.
    bool playStrategyTwo = false;
    bool blackEmptyPicture = false;
    // The IP speakers play their alarm audio on an alarm start.
    bool speakerAlarmFlag = false;
    // The alarm list: the per-kind check mark gates the alarm; channels the
    // device records itself download the alarm period; kinds 34 and 35 pop
    // up with their details; the pop-up holds 60 s.
    bool alarmKindCheckFlag = false;
    bool deviceAlarmRecordFlag = false;
    bool aiPopupDetailsFlag = false;
    bool longPopupHoldFlag = false;
    // Sensor alarms listed by default, no urgent button.
    bool sensorAlarmProfile = false;
    // The alarm dock's bar draws a line along its top.
    bool statusBarBorderFlag = false;
    // The distributor keeps only the kinds this edition lists.
    bool customerEdition = false;
    // The pop-up window's two-way audio panel and its list theme (0 default,
    // 1 to 6).
    bool popupTalkPanel = false;
    int popupListTheme = 0;
};

// The settings key of a flag: "build/" + name.
QString alarmCustomerKey(const char *name);
// The flags as `store` holds them (a missing key is off); the brand build
// stays off here.
AlarmCustomerFlags readAlarmCustomerFlags(QSettings &store);
// The flags of the program's settings store (all off without one) and the
// brand build of its record.
AlarmCustomerFlags alarmCustomerFlags();
// "strategy" of the clip player's open request: 1 for one customer, 2 for
// the graphite theme or the strategy-two builds, else 0.
int alarmClipOpenStrategy(const AlarmCustomerFlags &flags);
