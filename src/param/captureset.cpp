#include "captureset.h"

#include "arraylayout.h"

using namespace paramcodec;

namespace {

// Resolution lists: three 12-byte encode capability entries per stream, of
// which the width (entry offset 4) and height (6) are shown; 0 = empty.
constexpr uint16_t kCapabilityEntry = 12;

constexpr Field kCaptureSetFields[] = {
    u8("ChnEnable", 8),
    u8("ManualEnable", 9),
    u8("StreamType", 10),
    u8("NormalCapInterv", 11),
    u8("AlarmCapInterv", 12),
    u8("HideStreamType", 13).readOnly(),
    u8("AlarmCapEncIndex", 14).optional(),
    u8("AlarmCapQuality", 15).optional(),
    array(u16("MainResolutionWidth", 16 + 4), 3, kCapabilityEntry).readOnly(),
    array(u16("MainResolutionHeight", 16 + 6), 3, kCapabilityEntry).readOnly(),
    array(u16("SubResolutionWidth", 52 + 4), 3, kCapabilityEntry).readOnly(),
    array(u16("SubResolutionHeight", 52 + 6), 3, kCapabilityEntry).readOnly(),
    text("FileName", 88, 64).optional(),
    u8("FileMode", 152).optional(),
    u8("PhotoSize", 153).optional(),
    u8("EmailCapEnable", 154).optional(),
    u8("FTPCapEnable", 155).optional(),
    u32("EmailCapInterv", 160).shownUnsigned().optional(),
    u32("FTPCapInterv", 164).shownUnsigned().optional(),
};
static_assert(fits(kCaptureSetFields, CaptureSet::kSize), "snapshot settings record");
// (The width and height lists interleave, so the table is not checked for disjoint spans.)

} // namespace

CaptureSet::CaptureSet() : RecordArrayPage(arraylayout::plain(kParamType, kSize, kCaptureSetFields)) {}
