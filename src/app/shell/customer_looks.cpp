/*
 * Copies customer flags from a settings record, which is only read, into three process-wide flag
 * sets. The scene and switch sets are overwritten through the references their accessors return,
 * while the theme set is handed to a function. Each set is filled in a local struct first and then
 * passed on whole, so no flag of an earlier call survives in it.
 */
#include "customer_looks.h"

#include "model_settings.h"
#include "switchaccent.h"
#include "widgets_env.h"
#include "ydscenelook.h"

void applyCustomerLooks(const Model_Settings &record)
{
    ydSceneLookFlags scene;
    scene.lightOrange = record.lightOrangeLook;
    scene.whiteGreen = record.whiteGreenLook;
    scene.gold = record.goldLook;
    scene.orange = record.orangeLook;
    scene.maroon = record.maroonLook;
    scene.graphite = record.graphiteLook;
    scene.amber = record.amberLook;
    scene.red = record.redLook;
    scene.violet = record.violetLook;
    scene.tangerine = record.tangerineLook;
    scene.teal = record.tealLook;
    scene.navy = record.navyLook;
    scene.slate = record.slateLook;
    scene.grey = record.greyLook;
    sceneLookFlags() = scene;

    // The switch pages have fields of their own in the record: graphiteLook alone leaves
    // switchGraphiteStyle, and so these pages, unchanged.
    yd::sw::SwitchStyleFlags sw;
    sw.graphite = record.switchGraphiteStyle;
    sw.tan = record.switchTanStyle;
    sw.dark = record.switchDarkStyle;
    sw.lilac = record.switchLilacStyle;
    sw.teal = record.switchTealStyle;
    yd::sw::switchStyleFlags() = sw;

    // A flag added to ThemeFlags needs its own line here, otherwise it keeps the struct's default
    // whatever the record says.
    ThemeFlags theme;
    theme.accentTheme = record.accentTheme;
    theme.charcoalTheme = record.charcoalTheme;
    theme.continuousLabel = record.continuousLabel;
    theme.darkTheme = record.darkTheme;
    theme.extraSmartTypes = record.extraSmartTypes;
    theme.fixedSmartTypes = record.fixedSmartTypes;
    theme.greyTheme = record.greyTheme;
    theme.lavenderTheme = record.lavenderTheme;
    theme.lightTheme = record.lightTheme;
    theme.mintTheme = record.mintTheme;
    theme.noAllRecordType = record.noAllRecordType;
    theme.orangeTheme = record.orangeTheme;
    theme.sageTheme = record.sageTheme;
    theme.silverTheme = record.silverTheme;
    theme.stoneTheme = record.stoneTheme;
    theme.tealTheme = record.tealTheme;
    setApplicationTheme(theme);
}
