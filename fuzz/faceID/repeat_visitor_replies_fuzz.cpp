// A recorder's replies to the repeat-visitor search as the page's chain reads
// them: feature pages, grouping passes, snapshot times, matched faces, the
// snapshots by index and the added faces by id. Every reader runs on every
// reply; none may fault, a page it calls valid has an id per snapshot, and a
// grouping pass keeps no more snapshots than it counts.
#include "json_document.h"
#include "repeatvisitorsreplies.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject reply =
        yd::json::parse(QByteArray(reinterpret_cast<const char *>(data), int(size))).object();
    const QJsonObject d = reply.value(QLatin1String("data")).toObject();

    const repeatreply::FeaturesPage page = repeatreply::featuresPage(d);
    if (page.valid && page.hasFtIds && page.ftIds.size() != page.uuids.size())
        std::abort();

    const QJsonArray matched = d.value(QLatin1String("MatchedIds")).toArray();
    const QVariant filter = matched.isEmpty() ? QVariant() : matched.first().toVariant();
    const repeatreply::FilterGroup group = repeatreply::filterGroup(d, filter);
    if (group.snapUuids.size() > qMax(group.count, 0) || group.examined.size() > matched.size())
        std::abort();

    for (const QJsonValue &x : d.value(QLatin1String("SnapedFaceInfo")).toArray()) {
        const repeatreply::SnapTimes t = repeatreply::snapTimes(x.toObject());
        if (!t.start.isValid() || !t.end.isValid() || t.start.toSecsSinceEpoch() < 0)
            std::abort();
    }
    repeatreply::matchedFaceIds(d);
    QMap<qint64, QJsonArray> groups;
    repeatreply::addMatchedGroups(d, groups);
    repeatreply::addMatchedGroups(d, groups);
    repeatreply::addedFacesById(d);
    repeatreply::faceIdObjects(d.value(QLatin1String("FaceIds")).toArray());
    return 0;
}
