#pragma once
// The local options of the desktop program. All of them live in one user ini
// file behind one shared QSettings store; Model_Settings names every option as
// a SettingEntry (ini key, typed default). Read an option with the typed
// readers below, write it with Model_Settings::qsettings()->setValue(entry.key,
// value). Nothing is cached in the record: the next read sees what was written.

#include "uilanguage.h"

#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>

class QSettings;
struct sqlite3;

// One option: its ini key (case-sensitive) and its default, whose QVariant type
// is the option's type (bool, int, qlonglong, QString, QSize or QVariantList).
struct SettingEntry {
    QString key;
    QVariant defaultValue;
};

// Typed readers: the stored value when its type matches, else converted, else
// the type's zero (never the entry's default). A missing key reads as the
// default.
QString read_setting_string(const SettingEntry &entry);
int settingIntValue(const SettingEntry &entry);
unsigned int settingUIntValue(const SettingEntry &entry);
bool readBoolSetting(const SettingEntry &entry);
qint64 settingInt64Value(const SettingEntry &entry);
QSize settingSizeValue(const SettingEntry &entry);
QVariantList settingListValue(const SettingEntry &entry);

// Where the record looks for its folders. The process uses systemEnvironment();
// tests hand in their own.
struct SettingsEnvironment {
    QString homeDir;            // the user's home folder
    QString programDir;         // the folder of the executable
    bool programOnRootVolume;   // programDir lies on the system root volume
};

class Model_Settings {
public:
    // The record, built on first use (safe when threads race); null once it has
    // been destroyed at exit. Model_Settings::applicationName must be set first.
    static Model_Settings *instance();

    explicit Model_Settings(const SettingsEnvironment &env);
    Model_Settings(const Model_Settings &) = delete;
    Model_Settings &operator=(const Model_Settings &) = delete;

    static SettingsEnvironment systemEnvironment();

    // ---- process-wide values, set once by start-up ----
    static QString organizationName();
    static void setOrganizationName(const QString &name);
    static QString applicationName();
    // Also derives settingsApplicationPath ("<app>/<app lower>") and
    // statusSettingsPath ("<app>/statusConfig").
    static void setApplicationName(const QString &name);
    static QString settingsApplicationPath();
    static QString statusSettingsPath();
    static int maxPlaybackChannels();
    static void setMaxPlaybackChannels(int n);

    // ---- the shared user-ini store ----
    // Created on first use in ini format, user scope, organization
    // organizationName(), application settingsApplicationPath().
    static QSettings *qsettings();
    static void sync();
    static QString userIniPath();
    // Drops the store so that the next qsettings() opens it again with the
    // current names and QSettings paths (start-up of tests).
    static void resetStore();

    // ---- migration of an older installation ----
    // Merges the keys that only the old ini has into the new one; the old
    // language choice is taken over when the new mask offers it. Always true.
    static bool importOldIni(const QString &newIniPath, const QString &oldIniPath, bool deleteOld);
    // Copies the rows of every table that both databases have from the old
    // file into the new one. False when a table could not be copied (the caller
    // then starts again from the template). The old file is kept when the
    // import failed or a file could not be opened, so no data is lost.
    static bool importOldDatabase(const QString &newDbPath, const QString &oldDbPath, bool deleteOld);
    // Called on each freshly opened migration connection before it is used
    // (the database layer sets the key and cipher settings here); returning
    // false counts as "could not be opened". Unset: plain SQLite files.
    static void setMigrationConnectionSetup(std::function<bool(sqlite3 *)> setup);

    // ---- customer identity ----
    // Selects the known customer whose identifier equals `customerId` exactly
    // and applies its flags and defaults; unknown identifiers set no flag and
    // turn the "gen/synchronize" default on. Called once, before any reader.
    void applyCustomerDefaults(const QString &customerId, const QString &version, bool completeVersion);
    bool hasCustomerProfileFlag(int position) const;
    // The brand build: the customer whose build has its own splash picture
    // and opens four playback channels together. Every page that differs for
    // it tests this one flag of the record.
    static constexpr int kBrandProfileFlag = 2;
    // The record's brand flag; false without a record (at exit).
    static bool isBrandBuild();

    // ---- folders ----
    QString dataRoot() const { return m_dataRoot; }
    QString homeAppDir() const { return m_homeAppDir; }    // ~/<applicationName>
    QString backupDir() const { return m_homeAppDir + "/backup"; }
    QString configPath() const { return m_configPath; }
    QString logPath() const { return m_logPath; }
    QString alarmConfigPath() const { return m_alarmConfigPath; }
    QString reportPath() const { return m_reportPath; }
    // Snapshot and recording folders of the current login mode.
    QString picturePath() const;
    QString videoPath() const;
    QString defaultPicturePath() const;
    QString defaultVideoPath() const;

    // The entry of `key`, or null when the record has none.
    const SettingEntry *entry(const QString &key) const;
    // The "sound/<kind>" entry; null for an unknown kind.
    const SettingEntry *soundEntry(const QString &kind) const;
    static const QStringList &soundKinds();

    // ---- record fields ----
    // Positions 1 to 139; index 0 is unused.
    quint8 customerProfileFlag[140] = {};
    // Named customer switches, at their defaults in the standard build;
    // applyCustomerDefaults sets them from the customer's profile flag (the
    // table customerSwitches()).
    // The alarm configuration page has the IP speakers' alarm audio tab.
    bool ipSpeakerFeature = false;
    // Grey backgrounds (#777777) of the map trees and tool boxes, and the
    // grey look of the shared widgets.
    bool greyTheme = false;
    // The other looks of the shared widgets (status bar, calendars, side
    // bars, record-type filter, delegates); each widget tests them in its own
    // order. Start-up hands them to the widgets with greyTheme
    // (applyCustomerLooks of the shell).
    bool accentTheme = false;
    bool charcoalTheme = false;
    bool darkTheme = false;
    bool lavenderTheme = false;
    bool lightTheme = false;
    bool mintTheme = false;
    bool orangeTheme = false;
    bool sageTheme = false;
    bool silverTheme = false;
    bool stoneTheme = false;
    bool tealTheme = false;
    // The record-type filter's entries of some builds: "Normal" read as
    // continuous recording, more or fixed smart types, no "All" entry.
    bool continuousLabel = false;
    bool extraSmartTypes = false;
    bool fixedSmartTypes = false;
    bool noAllRecordType = false;
    // The grey skin of one customer build: picture tiles write their time white.
    bool greySkin = false;
    // Box-camera hot spots drawn as an arrow turned by the camera's angle.
    bool directionalHotSpots = false;
    // The four customer flags that offer online maps (any one is enough),
    // and the flag that takes the first provider's second key.
    bool onlineMapFlags[4] = {};
    bool alternativeMapKey = false;
    bool onlineMapsEnabled() const
    {
        return onlineMapFlags[0] || onlineMapFlags[1] || onlineMapFlags[2] || onlineMapFlags[3];
    }
    // The device-management view has the device health page.
    bool deviceHealthPage = false;
    // An empty device list offers the first-run device wizard at start-up.
    bool firstRunWizard = false;
    // The device web window shows this customer's own camera models from
    // their main stream.
    bool brandMainStream = false;
    // The password-recovery page does not offer the super-code way.
    bool hideSuperCodeRecovery = false;
    // The customer looks of the AI scene boards, cards and tiles; each widget
    // tests them in its own order and the first set one picks its colours.
    // Start-up hands them to the boards (applyCustomerLooks of the shell).
    bool lightOrangeLook = false;   // accent #fa4616, light buttons #f0f0f0
    bool whiteGreenLook = false;    // accent #00b450, white backgrounds
    bool goldLook = false;          // #D3A166
    bool orangeLook = false;        // #f05a24
    bool maroonLook = false;        // #932900
    bool graphiteLook = false;      // texts #dddddd on #282828
    bool amberLook = false;         // #D2AF1F, panels #414143
    bool redLook = false;           // #de1f26
    bool violetLook = false;        // #a52dfb
    bool tangerineLook = false;     // #f36c21
    bool tealLook = false;          // #23a3a4, #1e6467
    bool navyLook = false;          // #1F439A
    bool slateLook = false;         // buttons #42545D
    bool greyLook = false;          // panels rgb(126,126,126) and (73,73,73)
    // Customers without attendance: the face configuration page has no
    // attendance tab.
    bool noAttendanceTabFlag = false;
    // Builds without plates: the recognition library page shows no plate
    // group page and no plate database tab.
    bool hidePlateFunctions = false;
    // The five styles of the PoE switch pages, tested in this order for the
    // accent colour of their section lines; the third is the dark style,
    // which also darkens the progress bars.
    bool switchGraphiteStyle = false;   // #16272f
    bool switchTanStyle = false;        // #c99580
    bool switchDarkStyle = false;       // #dddddd
    bool switchLilacStyle = false;      // #8f32d2
    bool switchTealStyle = false;       // #23a4a4
    // The devices' face alarm reports reach the AI hub's live intake.
    bool faceAlarmReportFlag = true;
    // Face and plate alarms of the live AI intake also go to the live alarm list.
    bool aiAlarmForwardFlag = false;
    // Style sheets draw the check boxes from the PNG pictures, not the vector ones.
    bool pngIconFlag = false;
    // The colour schemes of the statistics page, its charts, the pie charts
    // and the crowd-control signage; each widget tests them in its own order.
    bool greyScheme = false;        // (119,119,119)
    bool lightGreyScheme = false;   // (185,185,185)
    bool darkGreyScheme = false;    // (73,73,73)
    bool darkScheme = false;        // (83,83,83), light texts
    bool paleGreyScheme = false;    // (234,234,234)
    bool mintScheme = false;        // (211,229,218)
    bool lavenderScheme = false;    // (221,208,231), bars (143,0,245)
    bool sandScheme = false;        // (242,225,207), bars (243,108,33)
    // A partner's build of the statistics: its own series colour, three
    // cross-counting detection types, six human/vehicle types.
    bool partnerVariant = false;
    bool greyThirdColour = false;
    bool cyanThirdColour = false;
    bool periodLabelOption = false;
    // Which customer profile flag sets each named switch above, and the value
    // it then takes; a switch whose flag is off keeps its default.
    struct CustomerSwitch {
        const char *name;
        int flag;
        bool value;
        bool &(*in)(Model_Settings &);
    };
    static const QVector<CustomerSwitch> &customerSwitches();
    QString customerId;
    QString productVersion;
    // The customer's support address from default.ini (startSettings).
    QString supportEmail;
    QString languageCode;
    bool completeVersion = false;
    QString facePicCachePath;

    SettingEntry filePicture, fileVideo, fileReport, fileLog, fileDevicePicture, fileDeviceVideo;
    SettingEntry fileRecordType, fileCaptureType, fileMaxSize, fileDiskFree, fileIsSetDiskFree;
    SettingEntry fileVideoStorageTime, fileLastCleanupTime;
    SettingEntry genLogKeepingTime, genSidebarAutoHide, genLiveDefaultStream, genGpuNumber;
    SettingEntry genCpuThreshold, genCheckCpuThreshold, genAutoLogin, genEnableMultiSound;
    SettingEntry genAutoOpenSound, genLiveViewStatus, genAutoLive, genAutoSwitch, genSubStream;
    SettingEntry genAutoStart, genShowSavePath, genSynchronize, genIgnoreAllHddAlarm;
    SettingEntry hotkeyRecordType, hotkeyOpenPreview, hotkeyOpenPlayBack, hotkeyOpenSystem;
    SettingEntry hotkeyOpenEvent, hotkeyOpenMoniton, hotkeyOpenEquipment, hotkeyLockScreen;
    SettingEntry hotkeySwitchUser, hotkeyAlarmSound, hotkeyLocalRecord;
    QVector<SettingEntry> sounds;   // 27 entries in soundKinds() order
    SettingEntry customizeVersion, customizeAlarmSound, customizeLanguageMask;
    SettingEntry customizeLanguageCurrent, customizeLanguageDefault;
    SettingEntry customizeTwoLevelPermission, customizeAutoCreateSuper, customizePrivacy;
    SettingEntry customizeAlarmPopup, customizeAlarmPopupMode, customizeAlarmPopupTime;
    SettingEntry customizeAlarmPopupPosition;
    SettingEntry loginLastLoginType, loginFirstAutoLoginDev, loginShowRememberPwd;
    SettingEntry autoLoginUsername;
    SettingEntry localRecordSaveIsCover, localRecordAutoCover, localRecordDurationDays;
    SettingEntry localRecordOverwriteIndex;
    SettingEntry screenAutoSwitchInterval, screenAutoSwitchForceSync, screenAutoSwitchIsOn;
    SettingEntry mainwindowFullscreen, mainwindowSize;
    SettingEntry alarmShowImage, alarmSubscribedDeviceValues, deviceidSceneAttendance;
    SettingEntry switchLevel, tessaCloudFolder;

private:
    void makeFolders();
    void fillEntries();
    QVector<SettingEntry *> allEntries();
    QVector<const SettingEntry *> allEntries() const;

    SettingsEnvironment m_env;
    QString m_homeAppDir;
    QString m_dataRoot;
    QString m_picturePath, m_videoPath, m_reportPath, m_configPath, m_logPath, m_alarmConfigPath;
    QString m_devicePicturePath, m_deviceVideoPath;
};

// Copies every row of `table` from `oldDb` into the table of the same name in
// `newDb`. Rows are inserted by column names when the two tables differ; an old
// column that the new table lacks fails the copy. Columns declared "INTEGER"
// take 64-bit integers (null as 0), binary values stay binary, other values
// take their text form (null as the empty text).
bool copyTableRows(sqlite3 *oldDb, sqlite3 *newDb, const QString &table);

// Joins a folder and a name with exactly one separator (a drive root such as
// "/" or "C:/" already ends with one).
QString joinPath(const QString &folder, const QString &name);
// Makes `path` and its missing parents, each new folder readable by the
// owner alone (recordings, pictures, logs and settings are the user's);
// folders that exist keep their mode. False when it is not a folder after.
bool makeOwnerOnlyPath(const QString &path);
