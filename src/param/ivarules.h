#pragma once
// Field tables of the analytics rule records the detection, perimeter and
// counting pages share. Every one of them starts with the alarm linkage head
// (bytes 8 to 24); the tables below are the head joined with each record's
// own fields, so that a page hands the codec one table.

#include "paramcodec.h"
#include "paramshared.h"

#include <array>
#include <cstddef>

namespace ivarules {

using namespace paramcodec;

// The fields of every part, one part after the other.
template <size_t... Ns>
constexpr std::array<Field, (Ns + ...)> concat(const Field (&... parts)[Ns])
{
    std::array<Field, (Ns + ...)> out{};
    size_t at = 0;
    auto add = [&out, &at](const Field *fields, size_t n) {
        for (size_t i = 0; i < n; ++i)
            out[at++] = fields[i];
    };
    (add(parts, Ns), ...);
    return out;
}

// Every field of `fields` lies inside a record of `size` bytes.
template <size_t N>
constexpr bool fitsRecord(const std::array<Field, N> &fields, size_t size)
{
    for (const Field &f : fields)
        if (f.key == nullptr || f.width == 0 || f.end() > size)
            return false;
    return true;
}

// No two fields of `fields` share a byte.
template <size_t N>
constexpr bool disjointFields(const std::array<Field, N> &fields)
{
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (fields[i].offset < fields[j].end() && fields[j].offset < fields[i].end())
                return false;
    return true;
}

template <size_t N>
Table tableOf(const std::array<Field, N> &fields)
{
    return Table(fields.data(), N);
}

// ---- IvaDetectRule, 440 bytes: face and human detection --------------------------

constexpr size_t kIvaDetectSize = 440;

// Beside the head, the keys both detection pages have.
inline constexpr Field kIvaDetectCommon[] = {
    u8("RuleScene", 25),
    u8("Sensitive", 26),
    u8("RuleType", 27),
    u8("RuleTypeAdd", 28),
    u8("DrawLineEnable", 29),
    u8("sendToFTP", 30),
    u8("FtpLink", 31),
    segments("RuleRect", 32, 16),
    segments("RuleLine", 160, 16),
    array(u32("RecordChannel_EX", 288), 8).given().conv(Conv::Number),
    grid(u8("AlarmOutManagerEx", 320), 3, 32).conv(Conv::Unsigned),
    u8("IVALines", 416),
    u8("PushSwitch", 417),
    u8("FtpVideoLink", 418),
    u8("SnapInterval", 419),
    u8("CloudPicUpload", 420),
    u8("CloudVideoUpload", 421),
    u8("SnapModel", 422),
    u16("MinPixel", 428),
    u8("RuleKind", 430),
    u8("SnapNum", 431),
    u8("MotionDet", 433),
};

// Keys of the face page only; the human page leaves these bytes as read.
inline constexpr Field kFaceOnly[] = {
    u8("FaceType", 423),
    u8("RollRange", 424),
    u8("PitchRange", 425),
    u8("YawRange", 426),
    u8("BlurStage", 427),
    u8("FaceEnhance", 434).optional(),
};

// Keys of the human page only; the face page leaves this byte as read.
inline constexpr Field kHumanOnly[] = {
    u8("DetectType", 432),
};

inline constexpr auto kFaceRule = concat(paramshared::kAlarmLinkageHead, kIvaDetectCommon, kFaceOnly);
inline constexpr auto kHumanRule = concat(paramshared::kAlarmLinkageHead, kIvaDetectCommon, kHumanOnly);
static_assert(fitsRecord(kFaceRule, kIvaDetectSize) && fitsRecord(kHumanRule, kIvaDetectSize) &&
                  disjointFields(kFaceRule) && disjointFields(kHumanRule),
              "detection rule record is 440 bytes");

// ---- CrossCountRule, 440 bytes: people crossing ---------------------------------
// The keys it shares with IvaDetectRule lie at the same offsets; bytes 32 to
// 287 hold 32 counting lines instead of the rectangles and lines.

constexpr size_t kCrossCountSize = 440;

inline constexpr Field kCrossCountOwn[] = {
    u8("RuleScene", 25),
    u8("Sensitive", 26),
    u8("RuleType", 27),
    u8("RuleTypeAdd", 28),
    u8("DrawLineEnable", 29),
    u8("sendToFTP", 30),
    u8("FtpLink", 31),
    segments("RuleLine", 32, 32),
    array(u32("RecordChannel_EX", 288), 8).given().conv(Conv::Number),
    grid(u8("AlarmOutManagerEx", 320), 3, 32).conv(Conv::Unsigned),
    u8("IVALines", 416),
    u8("PushSwitch", 417),
    u8("FtpVideoLink", 418),
    u8("CloudPicUpload", 420),
    u8("CloudVideoUpload", 421),
};
inline constexpr auto kCrossCountRule = concat(paramshared::kAlarmLinkageHead, kCrossCountOwn);
static_assert(fitsRecord(kCrossCountRule, kCrossCountSize) && disjointFields(kCrossCountRule), "crossing count rule record is 440 bytes");

// ---- IvaPerimeterRule, 424 bytes: perimeter lines and zones -------------------------

constexpr size_t kPerimeterSize = 424;

inline constexpr Field kPerimeterOwn[] = {
    u8("RuleType", 25),
    u8("LineTwoWay", 26),
    u8("RuleScene", 27),
    u8("Sensitive", 28),
    u8("NewRuleType", 29),
    i8("AIChannel", 30),
    segments("RuleLine", 32, 32),
    array(u32("RecordChannel_EX", 288), 8).given().conv(Conv::Number),
    u8("DrawLineEnable", 320),
    u8("FtpLink", 321),
    u8("sendToFTP", 322),
    u8("IVALines", 323),
    u8("PushSwitch", 324),
    u8("FtpVideoLink", 325),
    u8("CloudPicUpload", 326),
    u8("CloudVideoUpload", 327),
    grid(u8("AlarmOutManagerEx", 328), 3, 32).conv(Conv::Unsigned),
};
inline constexpr auto kPerimeterRule = concat(paramshared::kAlarmLinkageHead, kPerimeterOwn);
static_assert(fitsRecord(kPerimeterRule, kPerimeterSize) && disjointFields(kPerimeterRule), "perimeter rule record is 424 bytes");

} // namespace ivarules
