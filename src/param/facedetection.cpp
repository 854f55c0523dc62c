#include "facedetection.h"

#include "ivarules.h"
#include "ydjson.h"

namespace {

parampage::RecordArrayPage::Layout facedetectionLayout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = FaceDetection::kParamType;
    l.recordSize = ivarules::kIvaDetectSize;
    l.table = ivarules::tableOf(ivarules::kFaceRule);
    return l;
}

} // namespace

FaceDetection::FaceDetection() : AnalyticsPage(facedetectionLayout()) {}

std::string FaceDetection::queryWithData(std::string data)
{
    Json::Value v;
    if (!ydjson::parse(data, v) || !(v.isObject() || v.isNull()))
        return kErr;
    int64_t kind;
    if (!paramcodec::convert(v.isObject() ? ydjson::present(v, "defaultKind") : nullptr, paramcodec::Conv::Unsigned,
                             kind))
        return kErr;
    m_cache.clear();
    const ChannelMask all = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = int32_t(uint32_t(kind));
    q.input = &all;
    q.elements = &m_cache;
    // A default query: only 0 is a failure.
    const std::string failed =
        parampage::queryAnswer(parampage::queryCallback(parampage::deviceFields(context).session, true, q), true);
    if (!failed.empty())
        return failed;
    return renderCache();
}
