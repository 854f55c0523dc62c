#include "customer_looks.h"

#include "model_settings.h"
#include "switchaccent.h"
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

    yd::sw::SwitchStyleFlags sw;
    sw.graphite = record.switchGraphiteStyle;
    sw.tan = record.switchTanStyle;
    sw.dark = record.switchDarkStyle;
    sw.lilac = record.switchLilacStyle;
    sw.teal = record.switchTealStyle;
    yd::sw::switchStyleFlags() = sw;
}
