#pragma once
// The customer look of the AI scene boards by name, read from the boards'
// look flags (ydscenelook.h). A build sets at most one look flag, but each
// widget tests them in an order of its own, so the order is the caller's.

#include <initializer_list>

enum class AISceneLook {
    Standard,
    LightOrange,
    WhiteGreen,
    Gold,
    Orange,
    Maroon,
    Graphite,
    Amber,
    Red,
    Violet,
    Tangerine,
    Teal,
    Navy,
    Slate,
    Grey,
};

// Whether the flag of `look` is set (Standard: never).
bool aiSceneLookFlag(AISceneLook look);

// The first look of `order` whose flag is set, Standard when none is.
AISceneLook aiSceneLook(std::initializer_list<AISceneLook> order);
