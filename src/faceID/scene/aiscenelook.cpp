/*
 * Ties each named look to its board flag and picks the first set one from a caller's list; the
 * flags are read anew on each call.
 */
#include "aiscenelook.h"

#include "ydscenelook.h"

bool aiSceneLookFlag(AISceneLook look)
{
    const ydSceneLookFlags &f = sceneLookFlags();
    switch (look) {
    case AISceneLook::Standard: return false;
    case AISceneLook::LightOrange: return f.lightOrange;
    case AISceneLook::WhiteGreen: return f.whiteGreen;
    case AISceneLook::Gold: return f.gold;
    case AISceneLook::Orange: return f.orange;
    case AISceneLook::Maroon: return f.maroon;
    case AISceneLook::Graphite: return f.graphite;
    case AISceneLook::Amber: return f.amber;
    case AISceneLook::Red: return f.red;
    case AISceneLook::Violet: return f.violet;
    case AISceneLook::Tangerine: return f.tangerine;
    case AISceneLook::Teal: return f.teal;
    case AISceneLook::Navy: return f.navy;
    case AISceneLook::Slate: return f.slate;
    case AISceneLook::Grey: return f.grey;
    }
    return false;
}

AISceneLook aiSceneLook(std::initializer_list<AISceneLook> order)
{
    // With only maroon set, {Grey, Maroon} gives Maroon, while {Grey, Teal} gives Standard: a set
    // look that the caller does not list goes unreported.
    for (AISceneLook look : order)
        if (aiSceneLookFlag(look))
            return look;
    return AISceneLook::Standard;
}
