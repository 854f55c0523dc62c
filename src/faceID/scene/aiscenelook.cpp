#include "aiscenelook.h"

#include "model_settings.h"

bool aiSceneLookFlag(AISceneLook look)
{
    const Model_Settings *s = Model_Settings::instance();
    if (!s)
        return false;
    switch (look) {
    case AISceneLook::Standard: return false;
    case AISceneLook::LightOrange: return s->lightOrangeLook;
    case AISceneLook::WhiteGreen: return s->whiteGreenLook;
    case AISceneLook::Gold: return s->goldLook;
    case AISceneLook::Orange: return s->orangeLook;
    case AISceneLook::Maroon: return s->maroonLook;
    case AISceneLook::Graphite: return s->graphiteLook;
    case AISceneLook::Amber: return s->amberLook;
    case AISceneLook::Red: return s->redLook;
    case AISceneLook::Violet: return s->violetLook;
    case AISceneLook::Tangerine: return s->tangerineLook;
    case AISceneLook::Teal: return s->tealLook;
    case AISceneLook::Navy: return s->navyLook;
    case AISceneLook::Slate: return s->slateLook;
    case AISceneLook::Grey: return s->greyLook;
    }
    return false;
}

AISceneLook aiSceneLook(std::initializer_list<AISceneLook> order)
{
    for (AISceneLook look : order)
        if (aiSceneLookFlag(look))
            return look;
    return AISceneLook::Standard;
}
