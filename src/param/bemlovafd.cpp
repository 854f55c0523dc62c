#include "bemlovafd.h"

#include "arraylayout.h"

namespace bemlovafd_record {

using namespace paramcodec;

constexpr Field faceCaptureUnsigned(const char *key, uint32_t offset) { return u32(key, offset).conv(Conv::Unsigned); }

constexpr Field kFaceCaptureFields[] = {
    faceCaptureUnsigned("faceSensitivity", 8),
    faceCaptureUnsigned("faceQualityEnhancement", 12),
    faceCaptureUnsigned("picQuality", 16),
    faceCaptureUnsigned("ploy", 20),
    faceCaptureUnsigned("bigSourceImageWidth", 24),
    faceCaptureUnsigned("bigSourceImageHeight", 28),
    faceCaptureUnsigned("smallSourceImageWidth", 32),
    faceCaptureUnsigned("smallSourceImageHeight", 36),
    faceCaptureUnsigned("sceneNumber", 40),
    faceCaptureUnsigned("minFaceWidth", 44),
    faceCaptureUnsigned("maxFaceWidth", 48),
    faceCaptureUnsigned("minFaceHeight", 52),
    faceCaptureUnsigned("maxFaceHeight", 56),
    faceCaptureUnsigned("isSendFullImage", 60),
    faceCaptureUnsigned("isPreviewFaceInfo", 64),
    i32("faceImageType", 68),
    i32("fullImageType", 72),
    i32("bigSourceImageType", 76),
    i32("smallSourceImageType", 80),
    u8("SiaIntSwitch", 84).conv(Conv::Unsigned),
};
static_assert(fits(kFaceCaptureFields, BemlovaFD::kSize) && disjoint(kFaceCaptureFields), "face capture record is 96 bytes");

parampage::RecordArrayPage::Layout bemlovafdLayout()
{
    parampage::RecordArrayPage::Layout l = arraylayout::plain(BemlovaFD::kParamType, BemlovaFD::kSize, kFaceCaptureFields);
    l.defaultsReadCurrent = true;
    l.renderChannel = false;
    return l;
}

} // namespace bemlovafd_record

BemlovaFD::BemlovaFD() : AnalyticsPage(bemlovafd_record::bemlovafdLayout()) {}
