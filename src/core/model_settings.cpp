#include "model_settings.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#include "customer_profiles.h"
#include "device_login_mode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStorageInfo>

#include <atomic>

std::atomic<int> DeviceLoginMode{0};

namespace {

struct ProcessValues {
    QMutex mutex;
    QString organizationName;
    QString applicationName;
    QString settingsApplicationPath;
    QString statusSettingsPath;
    int maxPlaybackChannels = 16;
    QSettings *store = nullptr;
};

ProcessValues &values()
{
    static ProcessValues v;
    return v;
}

// A process value read or written under the values' lock.
template <class T>
T processValue(T ProcessValues::*field)
{
    QMutexLocker lock(&values().mutex);
    return values().*field;
}

template <class T>
void setProcessValue(T ProcessValues::*field, const T &value)
{
    QMutexLocker lock(&values().mutex);
    values().*field = value;
}

std::atomic<bool> g_recordDestroyed{false};

struct RecordHolder {
    Model_Settings *record;
    RecordHolder() : record(new Model_Settings(Model_Settings::systemEnvironment())) {}
    ~RecordHolder()
    {
        g_recordDestroyed = true;
        delete record;
    }
};

void makePath(const QString &path)
{
    // A folder that cannot be made is not reported: its path is still used.
    makeOwnerOnlyPath(path);
}

// Makes `folder` and its three sub-folders, but only when `folder` itself was
// missing: sub-folders that the operator deleted are not brought back.
void makeWithSubfolders(const QString &folder, const QStringList &subfolders)
{
    if (QFileInfo::exists(folder))
        return;
    makePath(folder);
    for (const QString &sub : subfolders)
        makePath(joinPath(folder, sub));
}

const QStringList kPictureSubfolders = {"Manual Capture", "Alarm Capture", "Download Capture"};
const QStringList kVideoSubfolders = {"Manual Record", "Alarm Record", "Download Record"};

} // namespace

bool makeOwnerOnlyPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    QString at = clean;
    while (!QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    for (const QString &folder : qAsConst(missing)) {
        // Made with the mode at once: no moment in which others could enter.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith('/') || folder.endsWith('\\'))
        return folder + name;
    return folder + '/' + name;
}

// ---------------------------------------------------------------- readers

namespace {

// The stored value of `entry`, or its default when the key is missing.
QVariant storedValue(const SettingEntry &entry)
{
    return Model_Settings::qsettings()->value(entry.key, entry.defaultValue);
}

// The number a stored value holds (converted as QVariant converts it), or 0
// when it holds none.
template <class T>
T storedNumber(const SettingEntry &entry, T (QVariant::*to)(bool *) const)
{
    bool ok = false;
    const T n = (storedValue(entry).*to)(&ok);
    return ok ? n : T(0);
}

} // namespace

QString read_setting_string(const SettingEntry &entry)
{
    const QVariant v = storedValue(entry);
    if (v.type() == QVariant::String)
        return v.toString();
    if (v.canConvert<QString>())
        return v.toString();
    return QString();
}

int settingIntValue(const SettingEntry &entry)
{
    return storedNumber(entry, &QVariant::toInt);
}

unsigned int settingUIntValue(const SettingEntry &entry)
{
    const QVariant v = storedValue(entry);
    if (v.type() == QVariant::UInt)
        return v.toUInt();
    if (v.type() == QVariant::Int)
        return static_cast<unsigned int>(v.toInt());
    bool ok = false;
    const unsigned int n = v.toUInt(&ok);
    return ok ? n : 0u;
}

bool readBoolSetting(const SettingEntry &entry)
{
    const QVariant v = storedValue(entry);
    if (v.type() == QVariant::Bool)
        return v.toBool();
    if (v.type() == QVariant::String) {
        // Ini files hold texts: only the texts of a boolean or a number count.
        const QString s = v.toString().trimmed().toLower();
        if (s == "true")
            return true;
        if (s == "false")
            return false;
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        return ok && n != 0;
    }
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok && n != 0;
}

qint64 settingInt64Value(const SettingEntry &entry)
{
    return storedNumber<qint64>(entry, &QVariant::toLongLong);
}

QSize settingSizeValue(const SettingEntry &entry)
{
    const QVariant v = storedValue(entry);
    if (v.type() == QVariant::Size)
        return v.toSize();
    if (v.canConvert<QSize>())
        return v.toSize();
    return QSize(0, 0);
}

QVariantList settingListValue(const SettingEntry &entry)
{
    const QVariant v = storedValue(entry);
    if (v.type() == QVariant::List)
        return v.toList();
    if (v.type() == QVariant::StringList) {
        QVariantList out;
        for (const QString &s : v.toStringList())
            out.append(s);
        return out;
    }
    if (v.canConvert<QVariantList>())
        return v.toList();
    return QVariantList();
}

// ---------------------------------------------------------------- process values

QString Model_Settings::organizationName()
{
    return processValue(&ProcessValues::organizationName);
}

void Model_Settings::setOrganizationName(const QString &name)
{
    setProcessValue(&ProcessValues::organizationName, name);
}

QString Model_Settings::applicationName()
{
    return processValue(&ProcessValues::applicationName);
}

void Model_Settings::setApplicationName(const QString &name)
{
    QMutexLocker lock(&values().mutex);
    values().applicationName = name;
    values().settingsApplicationPath = name + "/" + name.toLower();
    values().statusSettingsPath = name + "/statusConfig";
}

QString Model_Settings::settingsApplicationPath()
{
    return processValue(&ProcessValues::settingsApplicationPath);
}

QString Model_Settings::statusSettingsPath()
{
    return processValue(&ProcessValues::statusSettingsPath);
}

int Model_Settings::maxPlaybackChannels()
{
    return processValue(&ProcessValues::maxPlaybackChannels);
}

void Model_Settings::setMaxPlaybackChannels(int n)
{
    setProcessValue(&ProcessValues::maxPlaybackChannels, n);
}

QSettings *Model_Settings::qsettings()
{
    QMutexLocker lock(&values().mutex);
    ProcessValues &v = values();
    if (!v.store)
        v.store = new QSettings(QSettings::IniFormat, QSettings::UserScope, v.organizationName,
                                v.settingsApplicationPath);
    return v.store;
}

void Model_Settings::sync()
{
    qsettings()->sync();
}

QString Model_Settings::userIniPath()
{
    return qsettings()->fileName();
}

void Model_Settings::resetStore()
{
    QMutexLocker lock(&values().mutex);
    delete values().store;
    values().store = nullptr;
}

// ---------------------------------------------------------------- the record

Model_Settings *Model_Settings::instance()
{
    if (g_recordDestroyed)
        return nullptr;
    static RecordHolder holder;   // thread-safe first-use construction
    return g_recordDestroyed ? nullptr : holder.record;
}

SettingsEnvironment Model_Settings::systemEnvironment()
{
    SettingsEnvironment env;
    env.homeDir = QDir::homePath();
    env.programDir = QCoreApplication::applicationDirPath();
    env.programOnRootVolume = QStorageInfo(env.programDir).isRoot();
    return env;
}

Model_Settings::Model_Settings(const SettingsEnvironment &env)
    : m_env(env)
{
    makeFolders();
    fillEntries();
    customerProfileFlag[136] = 1;
    customerProfileFlag[137] = 1;
    facePicCachePath = joinPath(m_dataRoot, "facePicChche");
}

void Model_Settings::makeFolders()
{
    m_homeAppDir = joinPath(m_env.homeDir, applicationName());
    makePath(m_homeAppDir);
    m_dataRoot = m_env.programOnRootVolume ? m_homeAppDir : m_env.programDir;

    m_picturePath = joinPath(m_dataRoot, "picture");
    m_videoPath = joinPath(m_dataRoot, "video");
    m_reportPath = joinPath(m_dataRoot, "report");
    m_configPath = joinPath(m_dataRoot, "config");
    m_logPath = joinPath(m_dataRoot, "log");
    m_alarmConfigPath = joinPath(m_dataRoot, "alarmConfig");

    makeWithSubfolders(m_picturePath, kPictureSubfolders);
    makeWithSubfolders(m_videoPath, kVideoSubfolders);
    makePath(m_configPath);
    makePath(m_logPath);
    makePath(m_alarmConfigPath);

    const QString deviceDir = joinPath(m_dataRoot, "device");
    makePath(deviceDir);
    m_devicePicturePath = joinPath(deviceDir, "picture");
    m_deviceVideoPath = joinPath(deviceDir, "video");
    makeWithSubfolders(m_devicePicturePath, kPictureSubfolders);
    makeWithSubfolders(m_deviceVideoPath, kVideoSubfolders);
}

const QStringList &Model_Settings::soundKinds()
{
    static const QStringList kinds = {
        "motiondetection", "persondetection", "videoexception", "alarminput", "deviceexception",
        "pirexception", "offlineexception", "pidexception", "pdexception", "fdexception",
        "lcdexception", "sodexception", "ccexception", "cdexception", "qdexception",
        "lpdexception", "rsdexception", "sdexception", "pvdexception", "adexception",
        "sensorexception", "firedetectexception", "measureexception", "vtrexception",
        "intrusion", "regionentrance", "regionexiting"};
    return kinds;
}

void Model_Settings::fillEntries()
{
    auto s = [](const char *key, const QVariant &def) { return SettingEntry{QString::fromLatin1(key), def}; };

    filePicture = s("file/picture", m_picturePath);
    fileVideo = s("file/video", m_videoPath);
    fileReport = s("file/report", m_reportPath);
    fileLog = s("file/log", m_logPath);
    fileDevicePicture = s("file-device/picture", m_devicePicturePath);
    fileDeviceVideo = s("file-device/video", m_deviceVideoPath);
    fileRecordType = s("file/RecordType", 0);
    fileCaptureType = s("file/CaptureType", 2);
    fileMaxSize = s("file/MaxSize", 0);
    fileDiskFree = s("file/DiskFree", 3000);
    fileIsSetDiskFree = s("file/IsSetDiskFree", true);
    fileVideoStorageTime = s("file/VideoStorageTime", 365);
    fileLastCleanupTime = s("file/LastCleanupTime", QStringLiteral("20230101"));

    genLogKeepingTime = s("gen/logkeepingtime", 0);
    genSidebarAutoHide = s("gen/sidebarautohide", -1);
    genLiveDefaultStream = s("gen/liveDefaultStream", 1);
    genGpuNumber = s("gen/gpunumber", 0);
    genCpuThreshold = s("gen/cpuThreshold", 85);
    genCheckCpuThreshold = s("gen/checkcputhreshold", false);
    genAutoLogin = s("gen/autologin", false);
    genEnableMultiSound = s("gen/enablemultisound", false);
    genAutoOpenSound = s("gen/autoopensound", false);
    genLiveViewStatus = s("gen/liveviewstatus", true);
    genAutoLive = s("gen/autolive", false);
    genAutoSwitch = s("gen/autoswitch", true);
    genSubStream = s("gen/substream", false);
    genAutoStart = s("gen/autostart", false);
    genShowSavePath = s("gen/showsavepath", true);
    genSynchronize = s("gen/synchronize", false);
    genIgnoreAllHddAlarm = s("gen/IgnoreAllHddAlarm", false);

    hotkeyRecordType = s("hotkey/RecordType", 1);
    hotkeyOpenPreview = s("hotkey/OpenPreview", 2);
    hotkeyOpenPlayBack = s("hotkey/OpenPlayBack", 3);
    hotkeyOpenSystem = s("hotkey/OpenSystem", 4);
    hotkeyOpenEvent = s("hotkey/OpenEvent", 5);
    hotkeyOpenMoniton = s("hotkey/OpenMoniton", 6);
    hotkeyOpenEquipment = s("hotkey/OpenEquipment", 7);
    hotkeyLockScreen = s("hotkey/LockScreen", 8);
    hotkeySwitchUser = s("hotkey/SwitchUser", 9);
    hotkeyAlarmSound = s("hotkey/AlarmSound", 10);
    hotkeyLocalRecord = s("hotkey/LocalRecord", 29);

    sounds.clear();
    const QString alarmWave = joinPath(m_env.programDir, "Alarm.WAV");
    for (const QString &kind : soundKinds())
        sounds.append(SettingEntry{"sound/" + kind, alarmWave});

    customizeVersion = s("function-customize/version", QStringLiteral("v1.0.0"));
    customizeAlarmSound = s("function-customize/AlarmSound", false);
    customizeLanguageMask = s("function-customize/LanguageMask", 1);
    customizeLanguageCurrent = s("function-customize/LanguageCurrent", 1);
    customizeLanguageDefault = s("function-customize/LanguageDefault", 1);
    customizeTwoLevelPermission = s("function-customize/two_level_permission", false);
    customizeAutoCreateSuper = s("function-customize/auto_create_super", false);
    customizePrivacy = s("function-customize/Privacy", false);
    customizeAlarmPopup = s("function-customize/AlarmPopup", false);
    customizeAlarmPopupMode = s("function-customize/AlarmPopupMode", 0);
    customizeAlarmPopupTime = s("function-customize/AlarmPopupTIME", 6);
    customizeAlarmPopupPosition = s("function-customize/AlarmPopupPosition", -1);

    loginLastLoginType = s("Login/LastLoginType", false);
    loginFirstAutoLoginDev = s("Login/FirstAutoLoginDev", true);
    loginShowRememberPwd = s("Login/ShowRememberPwd", true);
    autoLoginUsername = s("autoLogin/username", QString(""));

    localRecordSaveIsCover = s("localRecord/saveIsCover", true);
    localRecordAutoCover = s("localRecord/autoCover", true);
    localRecordDurationDays = s("localRecord/durationDays", 30);
    localRecordOverwriteIndex = s("localRecord/overwriteIndex", 0);

    screenAutoSwitchInterval = s("screenAutoSwitch/interval", 1);
    screenAutoSwitchForceSync = s("screenAutoSwitch/forceSync", false);
    screenAutoSwitchIsOn = s("screenAutoSwitch/isOn", false);

    mainwindowFullscreen = s("mainwindow/fullscreen", false);
    mainwindowSize = s("mainwindow/size", QSize(1024, 768));

    alarmShowImage = s("alarm/ShowImage", true);
    alarmSubscribedDeviceValues = s("alarmSubscribedDevice/values", QVariantList());
    deviceidSceneAttendance = s("deviceid/sceneAttendance", qlonglong(-1));
    switchLevel = s("switch/level", 0);
    tessaCloudFolder = s("tessa/CloudFolder", QString(""));
}

QVector<const SettingEntry *> Model_Settings::allEntries() const
{
    QVector<const SettingEntry *> all = {
        &filePicture, &fileVideo, &fileReport, &fileLog, &fileDevicePicture, &fileDeviceVideo,
        &fileRecordType, &fileCaptureType, &fileMaxSize, &fileDiskFree, &fileIsSetDiskFree,
        &fileVideoStorageTime, &fileLastCleanupTime,
        &genLogKeepingTime, &genSidebarAutoHide, &genLiveDefaultStream, &genGpuNumber,
        &genCpuThreshold, &genCheckCpuThreshold, &genAutoLogin, &genEnableMultiSound,
        &genAutoOpenSound, &genLiveViewStatus, &genAutoLive, &genAutoSwitch, &genSubStream,
        &genAutoStart, &genShowSavePath, &genSynchronize, &genIgnoreAllHddAlarm,
        &hotkeyRecordType, &hotkeyOpenPreview, &hotkeyOpenPlayBack, &hotkeyOpenSystem,
        &hotkeyOpenEvent, &hotkeyOpenMoniton, &hotkeyOpenEquipment, &hotkeyLockScreen,
        &hotkeySwitchUser, &hotkeyAlarmSound, &hotkeyLocalRecord,
        &customizeVersion, &customizeAlarmSound, &customizeLanguageMask,
        &customizeLanguageCurrent, &customizeLanguageDefault,
        &customizeTwoLevelPermission, &customizeAutoCreateSuper, &customizePrivacy,
        &customizeAlarmPopup, &customizeAlarmPopupMode, &customizeAlarmPopupTime,
        &customizeAlarmPopupPosition,
        &loginLastLoginType, &loginFirstAutoLoginDev, &loginShowRememberPwd, &autoLoginUsername,
        &localRecordSaveIsCover, &localRecordAutoCover, &localRecordDurationDays,
        &localRecordOverwriteIndex,
        &screenAutoSwitchInterval, &screenAutoSwitchForceSync, &screenAutoSwitchIsOn,
        &mainwindowFullscreen, &mainwindowSize,
        &alarmShowImage, &alarmSubscribedDeviceValues, &deviceidSceneAttendance,
        &switchLevel, &tessaCloudFolder};
    for (const SettingEntry &e : sounds)
        all.append(&e);
    return all;
}

const SettingEntry *Model_Settings::entry(const QString &key) const
{
    for (const SettingEntry *e : allEntries())
        if (e->key == key)
            return e;
    return nullptr;
}

const SettingEntry *Model_Settings::soundEntry(const QString &kind) const
{
    const int i = soundKinds().indexOf(kind);
    return i < 0 ? nullptr : &sounds.at(i);
}

QString Model_Settings::picturePath() const
{
    return read_setting_string(DeviceLoginMode != 0 ? fileDevicePicture : filePicture);
}

QString Model_Settings::videoPath() const
{
    return read_setting_string(DeviceLoginMode != 0 ? fileDeviceVideo : fileVideo);
}

QString Model_Settings::defaultPicturePath() const
{
    return (DeviceLoginMode != 0 ? fileDevicePicture : filePicture).defaultValue.toString();
}

QString Model_Settings::defaultVideoPath() const
{
    return (DeviceLoginMode != 0 ? fileDeviceVideo : fileVideo).defaultValue.toString();
}

bool Model_Settings::hasCustomerProfileFlag(int position) const
{
    return position >= 1 && position <= 139 && customerProfileFlag[position] != 0;
}

bool Model_Settings::isBrandBuild()
{
    const Model_Settings *s = instance();
    return s && s->hasCustomerProfileFlag(kBrandProfileFlag);
}

// The named customer switches and the profile flag of the customer whose
// build turns each on (or, for the one that is on by default, off). The
// first-run wizard is customer 5's; the others are one customer's each, on
// positions no other variation uses.
#define YD_SWITCH(member, flag, value)                                                                         \
    Model_Settings::CustomerSwitch                                                                              \
    {                                                                                                           \
        #member, flag, value, [](Model_Settings &s) -> bool & { return s.member; }                              \
    }
const QVector<Model_Settings::CustomerSwitch> &Model_Settings::customerSwitches()
{
    static const QVector<CustomerSwitch> table = {
        YD_SWITCH(firstRunWizard, 5, true),
        YD_SWITCH(ipSpeakerFeature, 39, true),
        YD_SWITCH(greyTheme, 40, true),
        YD_SWITCH(greySkin, 41, true),
        YD_SWITCH(directionalHotSpots, 42, true),
        // Four customers offer online maps; the first of them takes the
        // first provider's second key.
        YD_SWITCH(onlineMapFlags[0], 43, true),
        YD_SWITCH(alternativeMapKey, 43, true),
        YD_SWITCH(onlineMapFlags[1], 44, true),
        YD_SWITCH(onlineMapFlags[2], 45, true),
        YD_SWITCH(onlineMapFlags[3], 47, true),
        YD_SWITCH(deviceHealthPage, 50, true),
        YD_SWITCH(brandMainStream, 51, true),
        YD_SWITCH(hideSuperCodeRecovery, 52, true),
        YD_SWITCH(lightOrangeLook, 53, true),
        YD_SWITCH(whiteGreenLook, 54, true),
        YD_SWITCH(goldLook, 55, true),
        YD_SWITCH(orangeLook, 56, true),
        YD_SWITCH(maroonLook, 57, true),
        YD_SWITCH(graphiteLook, 58, true),
        YD_SWITCH(amberLook, 59, true),
        YD_SWITCH(redLook, 60, true),
        YD_SWITCH(violetLook, 62, true),
        YD_SWITCH(tangerineLook, 63, true),
        YD_SWITCH(tealLook, 67, true),
        YD_SWITCH(navyLook, 69, true),
        YD_SWITCH(slateLook, 70, true),
        YD_SWITCH(greyLook, 71, true),
        YD_SWITCH(noAttendanceTabFlag, 72, true),
        YD_SWITCH(hidePlateFunctions, 73, true),
        YD_SWITCH(switchGraphiteStyle, 74, true),
        YD_SWITCH(switchTanStyle, 78, true),
        YD_SWITCH(switchDarkStyle, 81, true),
        YD_SWITCH(switchLilacStyle, 86, true),
        YD_SWITCH(switchTealStyle, 87, true),
        // The one build whose devices' face alarm reports stay out of the
        // AI hub's live intake.
        YD_SWITCH(faceAlarmReportFlag, 88, false),
        YD_SWITCH(aiAlarmForwardFlag, 89, true),
        YD_SWITCH(pngIconFlag, 92, true),
        YD_SWITCH(greyScheme, 94, true),
        YD_SWITCH(lightGreyScheme, 95, true),
        YD_SWITCH(darkGreyScheme, 96, true),
        YD_SWITCH(darkScheme, 98, true),
        YD_SWITCH(paleGreyScheme, 102, true),
        YD_SWITCH(mintScheme, 103, true),
        YD_SWITCH(lavenderScheme, 104, true),
        YD_SWITCH(sandScheme, 105, true),
        YD_SWITCH(partnerVariant, 106, true),
        YD_SWITCH(greyThirdColour, 109, true),
        YD_SWITCH(cyanThirdColour, 110, true),
        YD_SWITCH(periodLabelOption, 112, true),
        // The looks and record-type entries of the shared widgets.
        YD_SWITCH(accentTheme, 114, true),
        YD_SWITCH(charcoalTheme, 115, true),
        YD_SWITCH(continuousLabel, 116, true),
        YD_SWITCH(darkTheme, 117, true),
        YD_SWITCH(extraSmartTypes, 119, true),
        YD_SWITCH(fixedSmartTypes, 120, true),
        YD_SWITCH(lavenderTheme, 121, true),
        YD_SWITCH(lightTheme, 122, true),
        YD_SWITCH(mintTheme, 123, true),
        YD_SWITCH(noAllRecordType, 124, true),
        YD_SWITCH(orangeTheme, 125, true),
        YD_SWITCH(sageTheme, 127, true),
        YD_SWITCH(silverTheme, 128, true),
        YD_SWITCH(stoneTheme, 131, true),
        YD_SWITCH(tealTheme, 132, true),
    };
    return table;
}
#undef YD_SWITCH

void Model_Settings::applyCustomerDefaults(const QString &id, const QString &version, bool complete)
{
    const CustomerProfile *row = findCustomerProfile(id);
    if (!row) {
        genSynchronize.defaultValue = true;
    } else {
        for (int position : {row->flag, row->secondFlag})
            if (position >= 1 && position <= 139)
                customerProfileFlag[position] = 1;
        if (row->changes & CustomerProfile::Flag136Off)
            customerProfileFlag[136] = 0;
        if (row->changes & CustomerProfile::Flag138On)
            customerProfileFlag[138] = 1;
        if (row->languageDefault != 0) {
            customizeLanguageDefault.defaultValue = int(row->languageDefault);
            if (row->changes & CustomerProfile::WriteLanguageToIni)
                qsettings()->setValue(customizeLanguageDefault.key, int(row->languageDefault));
        }
        if (row->recordTypeDefault >= 0)
            fileRecordType.defaultValue = row->recordTypeDefault;
        if (row->changes & CustomerProfile::SynchronizeOn)
            genSynchronize.defaultValue = true;
        if (row->changes & CustomerProfile::CheckCpuOn)
            genCheckCpuThreshold.defaultValue = true;
        if (row->changes & CustomerProfile::AlarmPopupOn) {
            customizeAlarmPopup.defaultValue = true;
            customizeAlarmPopupMode.defaultValue = 1;
        }
        if (row->changes & CustomerProfile::IgnoreHddAlarm)
            genIgnoreAllHddAlarm.defaultValue = true;
        if (row->changes & CustomerProfile::CaptureJpg)
            fileCaptureType.defaultValue = 0;
        if (row->changes & CustomerProfile::FirstAutoLoginDevOff)
            loginFirstAutoLoginDev.defaultValue = false;
        // The profile's own values of two options the operator can change on
        // the configuration page: written once, at the first start under this
        // profile. Written at every start they would undo the operator's
        // saved choice (a live view never restored, though ticked and saved).
        const QString written = QStringLiteral("function-customize/ProfileValuesWritten");
        if ((row->changes & (CustomerProfile::WriteMultiSoundOn | CustomerProfile::WriteLiveViewStatusOff)) &&
            qsettings()->value(written).toString() != id) {
            if (row->changes & CustomerProfile::WriteMultiSoundOn)
                qsettings()->setValue(genEnableMultiSound.key, true);
            if (row->changes & CustomerProfile::WriteLiveViewStatusOff)
                qsettings()->setValue(genLiveViewStatus.key, false);
            qsettings()->setValue(written, id);
        }
        for (const CustomerSwitch &sw : customerSwitches())
            if (customerProfileFlag[sw.flag])
                sw.in(*this) = sw.value;
    }
    customerId = id;
    productVersion = version;
    completeVersion = complete;
}
