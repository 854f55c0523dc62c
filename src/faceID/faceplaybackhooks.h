#pragma once
// The face pages' share of the playback window: the picture export of its
// Image tab and the event playback pane of the map window's playback.

// Installs both into the playback window's hooks (the program at start-up;
// tests of those pages). Idempotent.
void installFacePlaybackHooks();
