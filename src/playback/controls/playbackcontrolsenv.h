#pragma once
// Customer switches and program state that the playback controls read. The
// settings record does not carry them yet: the program sets them at start-up,
// tests set their own. All off in the standard build.

struct PlaybackControlFlags {
    bool customerMivra = false;    // alarm input strong red, record type 2 deep blue
    bool customerKoral = false;    // no region capture button
    bool customerDorvel = false;   // no PIR legend mark
    bool fisheyeSupported = false; // the fisheye button joins the hover bar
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
    // The operator logged in to one device rather than to the client.
    bool deviceLoginMode = false;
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
// Sub-stream playback is offered: set by the build's flag, or once a logged-in
// device allowed it (the capability model's playback-option flag).
bool subStreamPlaybackAvailable();
