#pragma once
// The known customers: each identifier (the "company_name" of default.ini)
// switches on its own customer profile flag position(s) of the settings record
// and may change a few defaults. At most one row applies per installation.

#include <QString>

struct CustomerProfile {
    enum Change : unsigned {
        Flag136Off = 1u << 0,             // shared switch 136 (fisheye button of playback) off
        Flag138On = 1u << 1,              // shared switch 138 on
        WriteLanguageToIni = 1u << 2,     // also write languageDefault into the user ini
        SynchronizeOn = 1u << 3,          // "gen/synchronize" default true
        CheckCpuOn = 1u << 4,             // "gen/checkcputhreshold" default true
        AlarmPopupOn = 1u << 5,           // "function-customize/AlarmPopup" true, mode 1
        IgnoreHddAlarm = 1u << 6,         // "gen/IgnoreAllHddAlarm" default true
        CaptureJpg = 1u << 7,             // "file/CaptureType" default 0 (.jpg)
        FirstAutoLoginDevOff = 1u << 8,   // "Login/FirstAutoLoginDev" default false
        WriteMultiSoundOn = 1u << 9,      // write "gen/enablemultisound" true at every start
        WriteLiveViewStatusOff = 1u << 10 // write "gen/liveviewstatus" false at every start
    };
    const char *id;            // compared exactly, case-sensitive
    int flag;                  // 0: none
    int secondFlag;            // 0: none
    unsigned languageDefault;  // UiLanguage bit for "function-customize/LanguageDefault"; 0 unchanged
    int recordTypeDefault;     // "file/RecordType" default; -1 unchanged
    unsigned changes;          // Change bits
};

// The first row whose identifier equals `id`, or null.
const CustomerProfile *findCustomerProfile(const QString &id);
// All rows in matching order.
const CustomerProfile *customerProfiles(int *count);
