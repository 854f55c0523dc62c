#pragma once
// Customer switches that the playback controls read. No customer profile
// flag or setting of the program carries these yet, so they stay off in
// every build; tests set their own. What the settings record does carry is
// read from it at each use (the functions below the record).

struct PlaybackControlFlags {
    bool customerKoral = false;    // no region capture button
    bool customerDorvel = false;   // no PIR legend mark
    // Colour schemes of the time line (first set flag wins, in this order).
    bool themeGraphite = false;
    bool themeSilver = false;
    bool themeDark = false;
    bool lightTableText = false;
    bool themeLilac = false;
    bool themeBeige = false;
    // Further accent colours of the picture tiles.
    bool pngCheckBoxImages = false;
    bool themeGreen = false;
    bool themeTan = false;
    // A manual log-in or log-out from a channel tree is remembered as the
    // device's auto-login wish.
    bool persistManualLogin = false;
    // Search panels: the sub stream is the default choice of a record search.
    bool subStreamSearchDefault = false;
    // Sub-stream playback is offered at all.
    bool subStreamPlaybackAvailable = false;
    // Download windows: the other size captions and column titles; no
    // choice of the private record file format.
    bool altDownloadTexts = false;
    bool privateFormatHidden = false;
};

PlaybackControlFlags &playbackControlFlags();
// The brand build (the customer profile flag the capability model follows):
// alarm input strong red, record type 2 deep blue, device-login pages that
// follow the device's capability model.
bool playbackBrandBuild();
// The fisheye button joins the hover bar: the shared customer profile flag
// that starts on and that some customers turn off.
bool playbackFisheyeSupported();
// The operator logged in to one device rather than to the client.
bool playbackDeviceLoginMode();
// Sub-stream playback is offered: set by the build's flag, or once a logged-in
// device allowed it (the capability model's playback-option flag).
bool subStreamPlaybackAvailable();
