// A recorder's face library replies as the library pages read them: the
// result codes, the search count, the ids by index, the whole records by id
// (each one's typed fields) and the extra pictures. Any reply is read
// without fault: no count is negative, no more extra pictures than counted.
#include "facerecord.h"
#include "json_document.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject reply =
        yd::json::parse(QByteArray(reinterpret_cast<const char *>(data), int(size))).object();
    const int first = facereply::resultOf(reply);
    const QList<int> codes = facereply::resultCodes(reply);
    if (facereply::succeeded(reply) && (codes.isEmpty() || first != 0))
        std::abort();
    if (facereply::searchCount(reply) < 0)
        std::abort();
    facereply::faceIds(reply);
    for (const QJsonObject &face : facereply::faces(reply)) {
        QString bad;
        facerecord::typesValid(face, &bad);
        for (const char *key : facerecord::integerKeys())
            facerecord::intOf(face, key);
        facerecord::groupIdOf(face);
        facerecord::logSummary(face);
    }
    const QList<ExtFaceInfo> extra = facereply::extraPictures(reply);
    const int counted = facerecord::intOf(reply.value(QLatin1String("data")).toObject(), "Count");
    if (extra.size() > qMax(counted, 0))
        std::abort();
    for (const ExtFaceInfo &e : extra)
        if (ExtFaceInfo::fromJson(e.toJson()).FaceId != e.FaceId)
            std::abort();
    return 0;
}
