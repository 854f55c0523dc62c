#pragma once
// The customer looks of the AI scene boards: one flag per look, set once at
// start-up for the build's customer and all off in the standard build. Each
// widget tests them in its own fixed order; the first set flag chooses its
// colours.

struct ydSceneLookFlags {
    bool lightOrange = false;
    bool whiteGreen = false;
    bool gold = false;
    bool orange = false;
    bool maroon = false;
    bool graphite = false;
    bool amber = false;
    bool red = false;
    bool violet = false;
    bool tangerine = false;
    bool teal = false;
    bool navy = false;
    bool slate = false;
    bool grey = false;
};

// The process-wide flags (start-up writes them, the boards read them).
ydSceneLookFlags &sceneLookFlags();
