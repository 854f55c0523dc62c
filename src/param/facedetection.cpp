#include "facedetection.h"

#include "arraylayout.h"
#include "channelrefresh.h"
#include "ivarules.h"
#include "ydjson.h"

namespace {

} // namespace

FaceDetection::FaceDetection()
    : AnalyticsPage(arraylayout::plain(kParamType, ivarules::kIvaDetectSize, ivarules::tableOf(ivarules::kFaceRule)))
{
}

std::string FaceDetection::queryWithData(std::string data)
{
    Json::Value v;
    if (!ydjson::parse(data, v) || !(v.isObject() || v.isNull()))
        return kErr;
    int64_t kind;
    if (!paramcodec::convert(v.isObject() ? ydjson::present(v, "defaultKind") : nullptr, paramcodec::Conv::Unsigned,
                             kind))
        return kErr;
    // A default query: only 0 is a failure.
    const std::string failed = parampage::queryAnswer(
        channelrefresh::readAll(parampage::deviceFields(context).session, true, int32_t(uint32_t(kind)), m_cache), true);
    if (!failed.empty())
        return failed;
    return renderCache();
}
