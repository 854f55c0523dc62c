// Player library: decodes the maker's media frames ("YDFm" header + payload)
// and local record files, draws them into the window of a video cell, takes
// snapshots, records locally, plays sound and paces synchronous groups.
//
// Conventions of every function below:
// - A player is a 64-bit handle made by YdPlayCreatePlayInstance (0 = none);
//   every other per-player call takes it first. A call on an unknown handle
//   returns -1 (or 0 where the result is a size, time or id).
// - Callbacks run on the player's own threads with the user pointer given at
//   registration. None runs after YdPlayStopPlay / YdPlayStopDualTalk /
//   YdPlayConvertFileStop / YdPlayDestroyPlayInstance of that player has
//   returned. A callback may itself stop or destroy its own player.
// - Texts are UTF-8 and zero-terminated. Records are zero-filled by the
//   caller; unlisted bytes are reserved.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

typedef std::uint64_t YdPlayPort;

// Kinds of YdPlayCreatePlayInstance.
enum YdPlayInstanceKind {
  YDPLAY_KIND_FILE = 0,      // local record files (also time range, conversion)
  YDPLAY_KIND_PLAYBACK = 1,  // device recordings fed frame by frame
  YDPLAY_KIND_LIVE = 2,      // live frames
  YDPLAY_KIND_TALK = 3,      // two-way audio
  YDPLAY_KIND_SYNC = 4,      // synchronisation player of a group
};

// Message codes of the message callback.
enum YdPlayMessageCode {
  YDPLAY_MSG_NEED_DATA = 1,        // playback buffer low: values = free frames, 0
  YDPLAY_MSG_FILE_END = 11,        // file (list) played to its end
  YDPLAY_MSG_DECODER_FAILED = 21,  // no decoder for the stream's codec
  YDPLAY_MSG_FILE_CREATE_FAILED = 31,
  YDPLAY_MSG_FILE_WRITE_FAILED = 32,
  YDPLAY_MSG_FISHEYE_FRAME = 34,   // the pictures now carry the fisheye mark
  YDPLAY_MSG_NORMAL_FRAME = 35,    // the pictures are normal ones
  YDPLAY_MSG_DECODE_FAILED = 36,
  YDPLAY_MSG_RENDER_PICTURE = 40,  // first picture shown after a start or clear
};

// Result of YdPlayInputNetFrame when the player's frame buffer is full.
#define YDPLAY_E_OUTOFMEMORY ((int)0x8007000E)

// Results of YdPlayNewOpenPlayFileListExV1.
enum YdPlayOpenResult {
  YDPLAY_OPEN_OK = 0,
  YDPLAY_OPEN_UNKNOWN = -1,
  YDPLAY_OPEN_NOT_FOUND = -2,
  YDPLAY_OPEN_ACCESS = -3,
  YDPLAY_OPEN_NEED_PASSWORD = -4,
  YDPLAY_OPEN_HK_MP4 = -5,
  YDPLAY_OPEN_UNKNOWN_MP4 = -6,
  YDPLAY_OPEN_BAD_PASSWORD = -7,
};

// Play modes of YdPlaySetPlayModeEx / YdPlaySetPlayMode.
enum YdPlayMode {
  YDPLAY_MODE_NORMAL = 1,
  YDPLAY_MODE_FORWARD = 2,  // leave reverse play
  YDPLAY_MODE_PAUSE = 3,
  YDPLAY_MODE_SLOW2 = 4,
  YDPLAY_MODE_SLOW4 = 5,
  YDPLAY_MODE_SLOW8 = 6,
  YDPLAY_MODE_SLOW16 = 7,
  YDPLAY_MODE_FAST2 = 16,
  YDPLAY_MODE_FAST4 = 17,
  YDPLAY_MODE_FAST8 = 18,
  YDPLAY_MODE_FAST16 = 19,
  YDPLAY_MODE_SINGLE_FRAME = 48,
  YDPLAY_MODE_REVERSE = 50,  // enter reverse play (key frames only)
};

// Render proportions of YdPlayRenderActualProportion.
enum YdPlayProportion {
  YDPLAY_PROPORTION_FULL = 0,
  YDPLAY_PROPORTION_PICTURE = 1,
  YDPLAY_PROPORTION_4_3 = 2,
  YDPLAY_PROPORTION_16_9 = 3,
};

// ---- callbacks -----------------------------------------------------------

// Player message: code (YdPlayMessageCode), user, two values of the code.
typedef void (*YdPlayMessageCallback)(int code, void* user, std::int64_t value1,
                                      std::int64_t value2);
// Player text message: zero-terminated text, user.
typedef void (*YdPlayTextCallback)(const char* text, void* user);

// Per-rendered-frame draw callback, on the render thread. While it runs the
// caller may call YdPlaySetColor / YdPlayDraw* of the same player; what it
// draws goes over this frame. info is null or a record whose first byte is a
// message of the player.
struct YdPlayDrawInfo {
  std::uint8_t message;
  std::uint8_t reserved[3];
  std::int32_t width;   // surface width in pixels
  std::int32_t height;  // surface height in pixels
};
typedef void (*YdPlayDrawCallback)(const YdPlayDrawInfo* info, void* user);

// Decoded picture handed to the picture callback: planar YUV 4:2:0
// (three planes) or, for pictures of another layout, packed BGRA in plane 0.
struct YdPlayPicture {
  std::int32_t width;
  std::int32_t height;
  std::int32_t format;  // 0 = I420, 1 = BGRA
  std::int32_t reserved;
  const std::uint8_t* plane[3];
  std::int32_t stride[3];
  std::int32_t reserved2;
  std::uint64_t absolute_time;  // microseconds since 1970 (header offset 16)
  std::uint64_t time_stamp;     // microseconds (header offset 24)
  std::uint64_t value;          // the registration's 64-bit value
  std::uint32_t parameter;      // the registration's 32-bit value
  std::uint32_t flags;          // video flags of the frame header
};
typedef void (*YdPlayPictureCallback)(const YdPlayPicture* picture, void* user);

// Zoom notification record (signed 32-bit each).
struct YdPlayZoomRect {
  std::int32_t picture_width, picture_height;
  std::int32_t zoom_left, zoom_top, zoom_width, zoom_height;
};
typedef void (*YdPlayZoomCallback)(const YdPlayZoomRect* zoom, void* user);

// Talk: encoded microphone audio (one frame with a YDFm header), user; the
// result is ignored.
typedef int (*YdPlayDualCallback)(std::uint32_t length, const std::uint8_t* data, void* user);
// Talk: audio levels in dB (0 silence .. 100 full scale) of microphone and speaker.
typedef void (*YdPlayAudioDbCallback)(int record_db, int play_db, void* user);
// File conversion progress 0..100; the result is ignored.
typedef int (*YdPlayConvertCallback)(int progress, void* user);
// Generic callbacks of YdPlayRegisterManyCallbacks: (user, data, length).
typedef void (*YdPlayGenericCallback)(void* user, const void* data, std::uint32_t length);

// ---- records ---------------------------------------------------------------

// YdPlayInitMoreInfo: 264 bytes.
struct YdPlayMoreInfo {
  const char* cache_directory;
  std::uint8_t reserved[256];
};

// YdPlayRegisterPlayInfo: 280 bytes.
struct YdPlayPlayInfo {
  std::uint8_t reserved0[28];
  std::uint8_t hardware_render;
  std::uint8_t reserved1[251];
};

// YdPlaySetPlayWndEx: 264 bytes.
struct YdPlayWndInfo {
  std::uint8_t reserved0[4];
  std::uint8_t disable_hardware_decode;
  std::uint8_t reserved1[3];
  const char* log_name;  // device log name or null
  std::uint32_t channel;
  std::uint8_t reserved2[244];
};

// YdPlaySetCallbackMessageV1: 272 bytes.
struct YdPlayTextMessageInfo {
  YdPlayTextCallback callback;
  void* user;
  std::uint8_t reserved[256];
};

// YdPlayRegisterPictureCallback: 272 bytes.
struct YdPlayPictureInfo {
  YdPlayPictureCallback callback;
  void* user;
  std::uint64_t value;
  std::uint32_t parameter;
  std::uint8_t reserved[244];
};

// YdPlaySetZoomCallback: 80 bytes.
struct YdPlayZoomInfo {
  YdPlayZoomCallback callback;
  void* user;
  std::uint8_t reserved[64];
};

// YdPlayRegisterManyCallbacks: 2024 bytes.
struct YdPlayManyCallbacks {
  void* user;
  YdPlayGenericCallback callback[4];
  std::uint8_t reserved[1984];
};

// YdPlayStartlocalrecordFileEx: 280 bytes.
struct YdPlayLocalRecordInfo {
  const char* file_name;
  const char* picture_name;      // snapshot taken at the start, or null/empty
  std::int32_t max_file_size;    // MiB; 0 = no limit
  std::uint8_t reserved0[12];
  const char* password;          // null when none
  std::uint8_t reserved1[240];
};

// YdPlaySwitchRecordFileV1: 280 bytes.
struct YdPlaySwitchRecordInfo {
  const char* file_name;
  const void* reserved_pointer;
  const char* password;
  std::uint8_t reserved[256];
};

// YdPlayFishControl: 288 bytes.
struct YdPlayFishControlInfo {
  std::uint8_t reserved0[4];
  std::int32_t mouse_control;  // 1 mouse, 0 PTZ
  std::uint8_t reserved1[8];
  std::int32_t action;         // mouse action or direction code
  float x_or_speed;
  float y_or_zoom;
  union {
    float mouse_delta;
    std::uint8_t start;
  };
  std::uint8_t reserved2[256];
};

// One file of YdPlayNewOpenPlayFileListExV1: 1376 bytes.
struct YdPlayFileEntry {
  char path[1024];
  std::uint64_t begin_time;  // microseconds, 0 when unknown
  std::uint64_t end_time;    // microseconds, 0 when unknown
  std::uint8_t reserved0[16];
  char password[64];
  std::int32_t comv_index;
  std::uint8_t reserved1[252];
};

// YdPlayNewOpenPlayFileListExV1: 272 bytes.
struct YdPlayFileList {
  YdPlayFileEntry* entries;
  std::int32_t count;
  std::uint8_t reserved[260];
};

// YdPlayStartDualTalk_V1: 280 bytes.
struct YdPlayTalkInfo {
  std::int32_t sample_rate;
  std::int32_t bits_per_sample;
  std::int32_t audio_format;  // 1 G.711 A-law, 10 AAC, 36..39 G.726 16/24/32/40
  std::int32_t no_echo_cancel;
  std::int32_t reserved0;
  std::int32_t disable_record;
  std::int32_t duplex;
  std::int32_t echo_cancel_kind;
  std::uint8_t reserved1[248];
};

// ---- library ----------------------------------------------------------------
int YdPlayInitPlayLib(int max_ports, int reserved1, int reserved2);
int YdPlayDeinitPlayLib(void);
int YdPlayInitMoreInfo(const YdPlayMoreInfo* info);
int YdPlayRegisterPlayInfo(const YdPlayPlayInfo* info);
int YdPlaySetMaxHardwareDecodeNumber(int count);
int YdPlayClearFlag(int flag);
// Process-wide play volume 0..100 (the level every new player starts with).
int YdPlayGetPlayVolume(void);
int YdPlaySetPlayVolume(int volume);

// ---- player life -------------------------------------------------------------
YdPlayPort YdPlayCreatePlayInstance(int kind);
int YdPlayDestroyPlayInstance(YdPlayPort port);
// window: the native window id (QWidget::winId) of the widget to draw into.
int YdPlaySetPlayWnd(YdPlayPort port, void* window);
int YdPlaySetPlayWndEx(YdPlayPort port, void* window, const YdPlayWndInfo* info);
int YdPlaySetCallbackMessageEx(YdPlayPort port, YdPlayMessageCallback callback, void* user);
int YdPlaySetCallbackMessageV1(YdPlayPort port, const YdPlayTextMessageInfo* info);
// Frame buffer bounds in frames: below low the player asks for data
// (playback kind), above high YdPlayInputNetFrame refuses frames.
int YdPlaySetCushionRange(YdPlayPort port, int low, int high);
int YdPlayRegisterSdkwrapperDrawCallback(YdPlayPort port, YdPlayDrawCallback callback, void* user);
int YdPlayRegisterPictureCallback(YdPlayPort port, const YdPlayPictureInfo* info);
int YdPlaySetZoomCallback(YdPlayPort port, const YdPlayZoomInfo* info);
int YdPlayRegisterManyCallbacks(YdPlayPort port, const YdPlayManyCallbacks* info);
int YdPlayStartPlay(YdPlayPort port);
int YdPlayStopPlay(YdPlayPort port);

// ---- frames --------------------------------------------------------------------
// One frame: 40-byte "YDFm" header and its payload; copied before the return.
// 0 accepted, YDPLAY_E_OUTOFMEMORY buffer full, -1 not a frame / no player.
int YdPlayInputNetFrame(YdPlayPort port, const std::uint8_t* data, std::uint32_t length);
int YdPlayClearFrameBuffer(YdPlayPort port);
// Forget the decoder state: the next picture shown is a key frame's.
int YdPlayClearFlagEx(YdPlayPort port, int flag);
int YdPlayClearTime(YdPlayPort port);
int YdPlayLostPlay(YdPlayPort port, char* buffer256);
int YdPlayResetPlay(YdPlayPort port, char* buffer256);

// ---- play control and time -----------------------------------------------------
int YdPlaySetPlayModeEx(YdPlayPort port, int mode, unsigned strategy);
int YdPlaySetPlayMode(YdPlayPort port, int mode, int reserved);
// Absolute time (microseconds since 1970) of the picture shown last; 0 none.
std::uint64_t YdPlayGetCurPlayedTime(YdPlayPort port);
int YdPlaySetCurPlayedTimeEX(YdPlayPort port, std::uint64_t time_us);
// Seek a file player to key frame index (file index, key frame index, reserved).
int YdPlaySeekByKeyFrameIndex(YdPlayPort port, std::int64_t file_index, std::int64_t key_index,
                              std::int64_t reserved);

// ---- files ----------------------------------------------------------------------
int YdPlayNewOpenPlayFileListExV1(YdPlayPort port, const YdPlayFileList* list);
int YdPlayGetPlayFileTimeRange(YdPlayPort port, std::uint64_t* begin_us, std::uint64_t* end_us);
int YdPlayClosePlayFile(YdPlayPort port);
// Converts a record file (H.264 / H.265 video) into an MP4 file; progress
// 0..99 while it runs, then 100 when the file is complete or -1 on failure.
int YdPlayConvertFileStart(YdPlayPort port, const char* source, const char* target, void* user,
                           YdPlayConvertCallback callback);
int YdPlayConvertFileStop(YdPlayPort port);

// ---- synchronous groups ------------------------------------------------------------
int YdPlayAddSyncPlayInstance(YdPlayPort sync_port, YdPlayPort member);
int YdPlayDelSyncPlayInstance(YdPlayPort sync_port, YdPlayPort member);

// ---- sound ------------------------------------------------------------------------
int YdPlayOpenSound(YdPlayPort port, int reserved1, int reserved2, int reserved3);
int YdPlayCloseSound(YdPlayPort port, int reserved1, int reserved2, int reserved3);
int YdPlaySetPlayVolume_s(YdPlayPort port, unsigned volume);  // 0..100
int YdPlayGetPlayVolume_s(YdPlayPort port);

// ---- pictures and recording ---------------------------------------------------------
// Snapshot of the picture shown last: ".bmp" writes BMP, anything else JPEG.
int YdPlayCapturePicture(YdPlayPort port, const char* path);
int YdPlayGetPlayPicSize(YdPlayPort port, int* width, int* height);
int YdPlayStartlocalrecordFileEx(YdPlayPort port, const YdPlayLocalRecordInfo* info);
// begin_us / end_us: absolute times of the first and last frame recorded.
int YdPlayStoplocalrecord(YdPlayPort port, std::uint64_t* begin_us, std::uint64_t* end_us);
int YdPlaySwitchRecordFileV1(YdPlayPort port, const YdPlaySwitchRecordInfo* info);

// ---- view --------------------------------------------------------------------------
// The part of the picture shown: left and top in picture pixels, right and
// bottom as the distances from the picture's right and bottom edges; all 0
// shows the whole picture.
int YdPlayAdjustViewArea(YdPlayPort port, int left, int right, int top, int bottom);
int YdPlayRenderActualProportion(YdPlayPort port, int proportion);
int YdPlayFishSetMode(YdPlayPort port, unsigned mode);
int YdPlayFishControl(YdPlayPort port, const YdPlayFishControlInfo* info);

// ---- overlays (inside the draw callback); coordinates are fractions 0..1 --------------
int YdPlaySetColor(YdPlayPort port, const float* rgb3, int line_width);
int YdPlayDrawLine(YdPlayPort port, const float* line4, int line_width);
int YdPlayDrawRect(YdPlayPort port, const float* rect4, int line_width);
int YdPlayDrawSolidRect(YdPlayPort port, const float* rect4, float alpha);
int YdPlayDrawHollowCircle(YdPlayPort port, const float* circle3, int line_width);
int YdPlayDrawText(YdPlayPort port, const char* text, const float* position2);
int YdPlayDrawPicture(YdPlayPort port, int picture_id, const float* rect4, float alpha);
// PNG or JPEG bytes; returns a picture id above 0, or 0.
int YdPlayUploadPictureFromMemory(YdPlayPort port, const std::uint8_t* data, std::uint32_t length,
                                  int reserved);
int YdPlayDeletePicture(YdPlayPort port, int picture_id, int reserved);

// ---- talk -------------------------------------------------------------------------
int YdPlayRegisterSetDualCallback(YdPlayPort port, YdPlayDualCallback callback, void* user);
int YdPlayRegisterSetAudioDbCallback(YdPlayPort port, YdPlayAudioDbCallback callback, void* user);
int YdPlayStartDualTalk_V1(YdPlayPort port, const YdPlayTalkInfo* info);
// Microphone audio from the caller (16-bit mono PCM): data, byte count, reserved.
int YdPlaySendDualTalkData(YdPlayPort port, const std::uint8_t* data, std::int64_t length,
                           std::int64_t reserved);
int YdPlayStopDualTalk(YdPlayPort port);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(YdPlayMoreInfo) == 264, "more-information record");
static_assert(sizeof(YdPlayPlayInfo) == 280 && offsetof(YdPlayPlayInfo, hardware_render) == 28,
              "play information record");
static_assert(sizeof(YdPlayWndInfo) == 264 && offsetof(YdPlayWndInfo, disable_hardware_decode) == 4 &&
                  offsetof(YdPlayWndInfo, log_name) == 8 && offsetof(YdPlayWndInfo, channel) == 16,
              "window record");
static_assert(sizeof(YdPlayTextMessageInfo) == 272 && offsetof(YdPlayTextMessageInfo, user) == 8,
              "text-message record");
static_assert(sizeof(YdPlayPictureInfo) == 272 && offsetof(YdPlayPictureInfo, user) == 8 &&
                  offsetof(YdPlayPictureInfo, value) == 16 &&
                  offsetof(YdPlayPictureInfo, parameter) == 24,
              "picture registration record");
static_assert(sizeof(YdPlayZoomInfo) == 80, "zoom record");
static_assert(sizeof(YdPlayManyCallbacks) == 2024 && offsetof(YdPlayManyCallbacks, callback) == 8,
              "player callback record");
static_assert(sizeof(YdPlayLocalRecordInfo) == 280 &&
                  offsetof(YdPlayLocalRecordInfo, picture_name) == 8 &&
                  offsetof(YdPlayLocalRecordInfo, max_file_size) == 16 &&
                  offsetof(YdPlayLocalRecordInfo, password) == 32,
              "start-local-record record");
static_assert(sizeof(YdPlaySwitchRecordInfo) == 280 &&
                  offsetof(YdPlaySwitchRecordInfo, password) == 16,
              "switch-record-file record");
static_assert(sizeof(YdPlayFishControlInfo) == 288 &&
                  offsetof(YdPlayFishControlInfo, mouse_control) == 4 &&
                  offsetof(YdPlayFishControlInfo, action) == 16 &&
                  offsetof(YdPlayFishControlInfo, x_or_speed) == 20 &&
                  offsetof(YdPlayFishControlInfo, y_or_zoom) == 24 &&
                  offsetof(YdPlayFishControlInfo, start) == 28,
              "fisheye control record");
static_assert(sizeof(YdPlayFileEntry) == 1376 && offsetof(YdPlayFileEntry, begin_time) == 1024 &&
                  offsetof(YdPlayFileEntry, end_time) == 1032 &&
                  offsetof(YdPlayFileEntry, password) == 1056 &&
                  offsetof(YdPlayFileEntry, comv_index) == 1120,
              "file list entry");
static_assert(sizeof(YdPlayFileList) == 272 && offsetof(YdPlayFileList, count) == 8,
              "file list record");
static_assert(sizeof(YdPlayTalkInfo) == 280 && offsetof(YdPlayTalkInfo, audio_format) == 8 &&
                  offsetof(YdPlayTalkInfo, echo_cancel_kind) == 28,
              "player talk record");
#endif
