/*
 * Turns the stored "build/" settings into one AlarmCustomerFlags value and derives the clip
 * opening strategy from it. readAlarmCustomerFlags works on whichever store it is handed, while
 * alarmCustomerFlags feeds it the application's store and then adds the brand flag. Nothing is
 * cached here, so each call reads the settings again.
 */
#include "alarmcustomerflags.h"

#include "model_settings.h"

#include <QSettings>

QString alarmCustomerKey(const char *name) { return QStringLiteral("build/") + QLatin1String(name); }

AlarmCustomerFlags readAlarmCustomerFlags(QSettings &store)
{
    AlarmCustomerFlags f;
    // A missing key reads as false and overwrites the struct's own default.
    const auto flag = [&store](const char *name, bool *out) { *out = store.value(alarmCustomerKey(name), false).toBool(); };
    flag("customerKoral", &f.customerKoral);
    flag("customerDorvel", &f.customerDorvel);
    flag("altDownloadTexts", &f.altDownloadTexts);
    flag("extendedAlarmKinds", &f.extendedAlarmKinds);
    flag("themeSilver", &f.themeSilver);
    flag("themeGraphite", &f.themeGraphite);
    flag("themeDark", &f.themeDark);
    flag("themeBeige", &f.themeBeige);
    flag("lightTableText", &f.lightTableText);
    flag("playStrategyTwo", &f.playStrategyTwo);
    flag("blackEmptyPicture", &f.blackEmptyPicture);
    flag("speakerAlarmFlag", &f.speakerAlarmFlag);
    flag("alarmKindCheckFlag", &f.alarmKindCheckFlag);
    flag("deviceAlarmRecordFlag", &f.deviceAlarmRecordFlag);
    flag("aiPopupDetailsFlag", &f.aiPopupDetailsFlag);
    flag("longPopupHoldFlag", &f.longPopupHoldFlag);
    flag("sensorAlarmProfile", &f.sensorAlarmProfile);
    flag("statusBarBorderFlag", &f.statusBarBorderFlag);
    flag("customerEdition", &f.customerEdition);
    flag("popupTalkPanel", &f.popupTalkPanel);
    // Only the known themes: anything else is the default colours.
    const int theme = store.value(alarmCustomerKey("popupListTheme"), 0).toInt();
    // Out-of-range numbers such as 7 or -1 become 0, as does text that toInt cannot parse.
    f.popupListTheme = theme >= 0 && theme <= 6 ? theme : 0;
    return f;
}

AlarmCustomerFlags alarmCustomerFlags()
{
    QSettings *store = Model_Settings::qsettings();
    // Without a store the struct's defaults stand, but customerMivra is still set below.
    AlarmCustomerFlags f = store ? readAlarmCustomerFlags(*store) : AlarmCustomerFlags();
    // The brand build is the settings record's, as everywhere else.
    f.customerMivra = Model_Settings::isBrandBuild();
    return f;
}

int alarmClipOpenStrategy(const AlarmCustomerFlags &flags)
{
    // Tested first, so customerDorvel together with themeGraphite gives 1, not 2.
    if (flags.customerDorvel)
        return 1;
    return flags.themeGraphite || flags.playStrategyTwo ? 2 : 0;
}
