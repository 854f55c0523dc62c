// The flat functions of the player library over the player objects.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "player.h"
#include "ydplay.h"

using ydplay::findPlayer;
using ydplay::OverlayOp;
using ydplay::Player;

namespace {

std::atomic<int> g_maxHardwareDecoders{0};
std::atomic<bool> g_hardwareRender{false};
std::string g_cacheDirectory;
std::mutex g_settingsMutex;

// The player whose draw callback is running, when it is the one named;
// overlays are only taken while a frame is being drawn.
Player* drawing(YdPlayPort port) {
  Player* p = ydplay::drawingPlayer();
  if (!p) return nullptr;
  auto named = findPlayer(port);
  return named.get() == p ? p : nullptr;
}

int overlay(YdPlayPort port, OverlayOp::Kind kind, const float* v, int n, int lineWidth, float alpha) {
  Player* p = drawing(port);
  if (!p || !v) return -1;
  OverlayOp op;
  op.kind = kind;
  std::copy(v, v + n, op.v);
  op.line_width = lineWidth;
  op.alpha = alpha;
  p->addOverlay(std::move(op));
  return 0;
}

// Runs `what` on the named player: 0, or -1 when there is no such player.
template <class What>
int withPlayer(YdPlayPort port, What&& what) {
  auto p = findPlayer(port);
  if (!p) return -1;
  what(*p);
  return 0;
}

}  // namespace

extern "C" {

int YdPlayInitPlayLib(int, int, int) { return 0; }

int YdPlayDeinitPlayLib(void) {
  // Players the program did not destroy are stopped here, while Qt is still
  // there for their windows and sound, rather than at process exit.
  for (auto& p : ydplay::removeAllPlayers()) p->stop();
  return 0;
}

int YdPlayInitMoreInfo(const YdPlayMoreInfo* info) {
  if (!info) return -1;
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  g_cacheDirectory = info->cache_directory ? info->cache_directory : "";
  return 0;
}

int YdPlayRegisterPlayInfo(const YdPlayPlayInfo* info) {
  if (!info) return -1;
  g_hardwareRender.store(info->hardware_render != 0);
  return 0;
}

int YdPlaySetMaxHardwareDecodeNumber(int count) {
  // Decoding is done in software here; the limit is kept for the caller.
  g_maxHardwareDecoders.store(std::max(0, count));
  return 0;
}

int YdPlayClearFlag(int) { return 0; }

int YdPlayGetPlayVolume(void) { return ydplay::globalVolume(); }

int YdPlaySetPlayVolume(int volume) {
  ydplay::setGlobalVolume(volume);
  return 0;
}

YdPlayPort YdPlayCreatePlayInstance(int kind) {
  if (kind < YDPLAY_KIND_FILE || kind > YDPLAY_KIND_SYNC) return 0;
  return ydplay::addPlayer(std::make_shared<Player>(kind));
}

int YdPlayDestroyPlayInstance(YdPlayPort port) {
  auto p = ydplay::removePlayer(port);
  if (!p) return -1;
  p->stop();
  return 0;
}

int YdPlaySetPlayWnd(YdPlayPort port, void* window) {
  return withPlayer(port, [&](Player& p) { p.setWindow(window, false); });
}

int YdPlaySetPlayWndEx(YdPlayPort port, void* window, const YdPlayWndInfo* info) {
  return withPlayer(port, [&](Player& p) { p.setWindow(window, info && info->disable_hardware_decode); });
}

int YdPlaySetCallbackMessageEx(YdPlayPort port, YdPlayMessageCallback callback, void* user) {
  return withPlayer(port, [&](Player& p) { p.setMessageCallback(callback, user); });
}

int YdPlaySetCallbackMessageV1(YdPlayPort port, const YdPlayTextMessageInfo* info) {
  return withPlayer(port, [&](Player& p) { p.setTextCallback(info ? info->callback : nullptr, info ? info->user : nullptr); });
}

int YdPlaySetCushionRange(YdPlayPort port, int low, int high) {
  auto p = findPlayer(port);
  if (!p || high <= 0 || low < 0 || low > high) return -1;
  p->setCushion(low, high);
  return 0;
}

int YdPlayRegisterSdkwrapperDrawCallback(YdPlayPort port, YdPlayDrawCallback callback, void* user) {
  return withPlayer(port, [&](Player& p) { p.setDrawCallback(callback, user); });
}

int YdPlayRegisterPictureCallback(YdPlayPort port, const YdPlayPictureInfo* info) {
  return withPlayer(port, [&](Player& p) { p.setPictureCallback(info ? *info : YdPlayPictureInfo{}); });
}

int YdPlaySetZoomCallback(YdPlayPort port, const YdPlayZoomInfo* info) {
  return withPlayer(port, [&](Player& p) { p.setZoomCallback(info ? info->callback : nullptr, info ? info->user : nullptr); });
}

int YdPlayRegisterManyCallbacks(YdPlayPort port, const YdPlayManyCallbacks*) {
  // No caller of this system sets any of the four callbacks; the record is
  // accepted so that the call order of the callers stays as it is.
  return findPlayer(port) ? 0 : -1;
}

int YdPlayStartPlay(YdPlayPort port) {
  auto p = findPlayer(port);
  return p ? p->start() : -1;
}

int YdPlayStopPlay(YdPlayPort port) {
  auto p = findPlayer(port);
  return p ? p->stop() : -1;
}

int YdPlayInputNetFrame(YdPlayPort port, const std::uint8_t* data, std::uint32_t length) {
  auto p = findPlayer(port);
  return p ? p->input(data, length) : -1;
}

int YdPlayClearFrameBuffer(YdPlayPort port) {
  return withPlayer(port, [&](Player& p) { p.clearBuffer(); });
}

int YdPlayClearFlagEx(YdPlayPort port, int) {
  return withPlayer(port, [&](Player& p) { p.clearDecoder(); });
}

int YdPlayClearTime(YdPlayPort port) {
  return withPlayer(port, [&](Player& p) { p.clearTime(); });
}

int YdPlayLostPlay(YdPlayPort port, char* buffer) {
  auto p = findPlayer(port);
  if (!p) return -1;
  if (buffer) std::memset(buffer, 0, 256);
  p->surfaceLost(true);
  return 0;
}

int YdPlayResetPlay(YdPlayPort port, char* buffer) {
  auto p = findPlayer(port);
  if (!p) return -1;
  if (buffer) std::memset(buffer, 0, 256);
  p->surfaceLost(false);
  return 0;
}

int YdPlaySetPlayModeEx(YdPlayPort port, int mode, unsigned) {
  auto p = findPlayer(port);
  return p ? p->setMode(mode) : -1;
}

int YdPlaySetPlayMode(YdPlayPort port, int mode, int) {
  auto p = findPlayer(port);
  return p ? p->setMode(mode) : -1;
}

std::uint64_t YdPlayGetCurPlayedTime(YdPlayPort port) {
  auto p = findPlayer(port);
  return p ? p->playedTime() : 0;
}

int YdPlaySetCurPlayedTimeEX(YdPlayPort port, std::uint64_t time_us) {
  auto p = findPlayer(port);
  return p ? p->seek(time_us) : -1;
}

int YdPlaySeekByKeyFrameIndex(YdPlayPort port, std::int64_t file_index, std::int64_t key_index, std::int64_t) {
  auto p = findPlayer(port);
  return p ? p->seekKeyFrame(file_index, key_index) : -1;
}

int YdPlayNewOpenPlayFileListExV1(YdPlayPort port, const YdPlayFileList* list) {
  auto p = findPlayer(port);
  if (!p || !list) return YDPLAY_OPEN_UNKNOWN;
  return p->openFiles(*list);
}

int YdPlayGetPlayFileTimeRange(YdPlayPort port, std::uint64_t* begin_us, std::uint64_t* end_us) {
  auto p = findPlayer(port);
  return p ? p->fileTimeRange(begin_us, end_us) : -1;
}

int YdPlayClosePlayFile(YdPlayPort port) {
  return withPlayer(port, [&](Player& p) {
    p.stop();
    p.closeFiles();
  });
}

int YdPlayConvertFileStart(YdPlayPort port, const char* source, const char* target, void* user,
                           YdPlayConvertCallback callback) {
  auto p = findPlayer(port);
  if (!p || !source || !target) return -1;
  return p->convertStart(source, target, callback, user);
}

int YdPlayConvertFileStop(YdPlayPort port) {
  auto p = findPlayer(port);
  return p ? p->stop() : -1;
}

int YdPlayAddSyncPlayInstance(YdPlayPort sync_port, YdPlayPort member) {
  auto g = findPlayer(sync_port);
  auto m = findPlayer(member);
  return g && m ? g->addMember(m) : -1;
}

int YdPlayDelSyncPlayInstance(YdPlayPort sync_port, YdPlayPort member) {
  auto g = findPlayer(sync_port);
  auto m = findPlayer(member);
  return g && m ? g->removeMember(m) : -1;
}

int YdPlayOpenSound(YdPlayPort port, int, int, int) {
  auto p = findPlayer(port);
  return p ? p->openSound() : -1;
}

int YdPlayCloseSound(YdPlayPort port, int, int, int) {
  auto p = findPlayer(port);
  return p ? p->closeSound() : -1;
}

int YdPlaySetPlayVolume_s(YdPlayPort port, unsigned volume) {
  return withPlayer(port, [&](Player& p) { p.setVolume(static_cast<int>(std::min(volume, 100u))); });
}

int YdPlayGetPlayVolume_s(YdPlayPort port) {
  auto p = findPlayer(port);
  return p ? p->volume() : -1;
}

int YdPlayCapturePicture(YdPlayPort port, const char* path) {
  auto p = findPlayer(port);
  return p && path ? p->capture(path) : -1;
}

int YdPlayGetPlayPicSize(YdPlayPort port, int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  auto p = findPlayer(port);
  if (!p) return -1;
  return p->pictureSize(width, height) ? 0 : -1;
}

int YdPlayStartlocalrecordFileEx(YdPlayPort port, const YdPlayLocalRecordInfo* info) {
  auto p = findPlayer(port);
  return p && info ? p->startRecord(*info) : -1;
}

int YdPlayStoplocalrecord(YdPlayPort port, std::uint64_t* begin_us, std::uint64_t* end_us) {
  auto p = findPlayer(port);
  return p ? p->stopRecord(begin_us, end_us) : -1;
}

int YdPlaySwitchRecordFileV1(YdPlayPort port, const YdPlaySwitchRecordInfo* info) {
  auto p = findPlayer(port);
  return p && info ? p->switchRecord(*info) : -1;
}

int YdPlayAdjustViewArea(YdPlayPort port, int left, int right, int top, int bottom) {
  auto p = findPlayer(port);
  return p ? p->setViewArea(left, right, top, bottom) : -1;
}

int YdPlayRenderActualProportion(YdPlayPort port, int proportion) {
  auto p = findPlayer(port);
  if (!p) return -1;
  p->setProportion(proportion >= YDPLAY_PROPORTION_FULL && proportion <= YDPLAY_PROPORTION_16_9
                       ? proportion
                       : YDPLAY_PROPORTION_FULL);
  return 0;
}

int YdPlayFishSetMode(YdPlayPort port, unsigned mode) {
  auto p = findPlayer(port);
  if (!p) return -1;
  return p->setFisheyeMode(mode);
}

int YdPlayFishControl(YdPlayPort port, const YdPlayFishControlInfo* info) {
  auto p = findPlayer(port);
  if (!p || !info) return -1;
  return p->fisheyeControl(*info);
}

int YdPlaySetColor(YdPlayPort port, const float* rgb3, int line_width) {
  Player* p = drawing(port);
  if (!p) return -1;
  p->setColour(rgb3, line_width);
  return 0;
}

int YdPlayDrawLine(YdPlayPort port, const float* line4, int line_width) {
  return overlay(port, OverlayOp::Line, line4, 4, line_width, 1.0f);
}

int YdPlayDrawRect(YdPlayPort port, const float* rect4, int line_width) {
  return overlay(port, OverlayOp::Rect, rect4, 4, line_width, 1.0f);
}

int YdPlayDrawSolidRect(YdPlayPort port, const float* rect4, float alpha) {
  return overlay(port, OverlayOp::SolidRect, rect4, 4, 0, alpha);
}

int YdPlayDrawHollowCircle(YdPlayPort port, const float* circle3, int line_width) {
  return overlay(port, OverlayOp::Circle, circle3, 3, line_width, 1.0f);
}

int YdPlayDrawText(YdPlayPort port, const char* text, const float* position2) {
  Player* p = drawing(port);
  if (!p || !text || !position2) return -1;
  OverlayOp op;
  op.kind = OverlayOp::Text;
  op.v[0] = position2[0];
  op.v[1] = position2[1];
  op.text = QString::fromUtf8(text);
  p->addOverlay(std::move(op));
  return 0;
}

int YdPlayDrawPicture(YdPlayPort port, int picture_id, const float* rect4, float alpha) {
  Player* p = drawing(port);
  return p ? p->drawPicture(picture_id, rect4, alpha) : -1;
}

int YdPlayUploadPictureFromMemory(YdPlayPort port, const std::uint8_t* data, std::uint32_t length, int) {
  auto p = findPlayer(port);
  return p ? p->uploadPicture(data, length) : 0;
}

int YdPlayDeletePicture(YdPlayPort port, int picture_id, int) {
  auto p = findPlayer(port);
  return p ? p->deletePicture(picture_id) : -1;
}

int YdPlayRegisterSetDualCallback(YdPlayPort port, YdPlayDualCallback callback, void* user) {
  return withPlayer(port, [&](Player& p) { p.setDualCallback(callback, user); });
}

int YdPlayRegisterSetAudioDbCallback(YdPlayPort port, YdPlayAudioDbCallback callback, void* user) {
  return withPlayer(port, [&](Player& p) { p.setAudioDbCallback(callback, user); });
}

int YdPlayStartDualTalk_V1(YdPlayPort port, const YdPlayTalkInfo* info) {
  auto p = findPlayer(port);
  return p && info ? p->talkStart(*info) : -1;
}

int YdPlaySendDualTalkData(YdPlayPort port, const std::uint8_t* data, std::int64_t length, std::int64_t) {
  auto p = findPlayer(port);
  return p && data && length > 0 ? p->talkSend(data, static_cast<std::size_t>(length)) : -1;
}

int YdPlayStopDualTalk(YdPlayPort port) {
  auto p = findPlayer(port);
  return p ? p->stop() : -1;
}

}  // extern "C"
