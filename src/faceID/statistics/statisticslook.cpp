/*
 * Copies the colour scheme flags one by one from the settings record into a plain value, so later
 * changes to the record do not reach a look already taken.
 */
#include "statisticslook.h"

#include "model_settings.h"

StatisticsLook StatisticsLook::current()
{
    StatisticsLook look;
    const Model_Settings *s = Model_Settings::instance();
    if (!s)
        return look;
    look.greyScheme = s->greyScheme;
    look.lightGreyScheme = s->lightGreyScheme;
    look.darkGreyScheme = s->darkGreyScheme;
    look.darkScheme = s->darkScheme;
    look.paleGreyScheme = s->paleGreyScheme;
    look.mintScheme = s->mintScheme;
    look.lavenderScheme = s->lavenderScheme;
    look.sandScheme = s->sandScheme;
    look.partnerVariant = s->partnerVariant;
    return look;
}
