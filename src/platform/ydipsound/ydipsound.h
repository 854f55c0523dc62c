// Stand-in for the maker's IP speaker library (YdIPsound64): open a voice
// link to a network loudspeaker, send it an audio file to play, close the
// link. Results come back through the caller's callback on the link's own
// thread, never after YdIPsoundStopTalk has returned.
//
// The audio goes as G.711 A-law (8000 Hz mono) in RTP over the RTSP link
// (ANNOUNCE, SETUP, RECORD, interleaved RTP, TEARDOWN). The credentials
// authenticate the link in the RTSP handshake (Digest); they never go into
// the request URI. Each file play starts with an RTP packet that carries
// the marker bit, as a talk spurt does.
#pragma once

#include <cstddef>
#include <cstdint>

// Result record of the callback: 12 bytes, copied by value by the caller.
struct IPSoundResParam {
    std::int32_t code = 0;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
};
static_assert(sizeof(IPSoundResParam) == 12, "the result record is three 32-bit values");

// Result codes.
enum YdIPsoundCode : std::int32_t {
    YdIPsoundConnected = 1,        // the handshake succeeded
    YdIPsoundConnectFailed = 2,    // the speaker did not answer or refused the stream
    YdIPsoundAuthFailed = 3,       // the speaker refused the credentials
    YdIPsoundPlayDone = 100,       // value1 = plays done; value2 = -1 when the file was unreadable
    YdIPsoundPlayProgress = 101,   // value1 = plays done so far, value2 = plays asked (-1 endless)
    YdIPsoundLinkError = 102,      // the link broke after it was up
};

using YdIPsoundResultCallback = void (*)(IPSoundResParam *result, void *context);

// Texts are zero-terminated UTF-8 and need only stay valid during the call.
struct YdIPsoundTalkParam {
    const char *address = nullptr;
    const char *port = nullptr;
    const char *user = nullptr;
    const char *password = nullptr;
    const char *url = nullptr;   // path and query of the stream, e.g. "/MainStream?mode=play"
    std::int32_t mode = 0;       // 0 talk (the microphone), 1 play files
    YdIPsoundResultCallback callback = nullptr;
    void *context = nullptr;
};
static_assert(offsetof(YdIPsoundTalkParam, address) == 0, "fields in their order");
static_assert(offsetof(YdIPsoundTalkParam, mode) == 5 * sizeof(void *), "fields in their order");
static_assert(offsetof(YdIPsoundTalkParam, context) == 7 * sizeof(void *), "fields in their order");

struct YdIPsoundPlayFileParam {
    const char *path = nullptr;
    std::int32_t playCount = 1;  // -1 plays until the link is closed
};

// Opens a link; the handshake runs on the link's thread and reports code 1,
// 2 or 3. Null when the parameters are unusable.
void *YdIPsoundStartTalk(const YdIPsoundTalkParam *param);
// Plays a file on a link opened in mode 1 (replacing a play in progress);
// 0 accepted, -1 refused (no such link, talk mode, no path).
int YdIPsoundSendPlayFile(void *handle, const YdIPsoundPlayFileParam *param);
// Closes the link (TEARDOWN) and frees the handle; no callback follows.
int YdIPsoundStopTalk(void *handle);
