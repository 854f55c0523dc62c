#include "repeatvisitorsreplies.h"

#include "json_fields.h"

namespace repeatreply {

namespace {
constexpr char kContext[] = "repeat-visitor reply";

bool idOf(const QJsonValue &v, qint64 &out, const char *key)
{
    return yd::json::readId(v, out, kContext, key);
}
} // namespace

QDateTime utcSeconds(const QJsonValue &v, const char *key)
{
    quint32 seconds = 0;
    yd::json::readWhole(v, seconds, kContext, key);
    // The device's clock (as deviceClockFromSeconds reads it; this file is
    // also built alone into its fuzz target, without the date helpers).
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

SnapTimes snapTimes(const QJsonObject &snap)
{
    SnapTimes t;
    idOf(snap.value(QLatin1String("SnapId")), t.snapId, "SnapId");
    t.start = utcSeconds(snap.value(QLatin1String("StartTime")), "StartTime");
    t.end = utcSeconds(snap.value(QLatin1String("EndTime")), "EndTime");
    return t;
}

FeaturesPage featuresPage(const QJsonObject &data)
{
    FeaturesPage page;
    const QJsonArray uuids = data.value(QLatin1String("UUIds")).toArray();
    page.hasFtIds = data.contains(QLatin1String("FtIds"));
    const QJsonArray ft = data.value(QLatin1String("FtIds")).toArray();
    if (page.hasFtIds && ft.size() != uuids.size()) {
        page.valid = false;
        return page;
    }
    for (int i = 0; i < uuids.size(); ++i) {
        page.uuids << uuids.at(i).toVariant();
        if (!page.hasFtIds)
            continue;
        quint32 id = 0;
        if (!yd::json::readWhole(ft.at(i), id, kContext, "FtIds")) {
            page.valid = false;
            return page;
        }
        page.ftIds << id;
    }
    return page;
}

FilterGroup filterGroup(const QJsonObject &data, const QVariant &filterUuid)
{
    FilterGroup g;
    QJsonArray matched = data.value(QLatin1String("MatchedIds")).toArray();
    const QJsonArray counting = data.value(QLatin1String("Counting")).toArray();
    g.count = qMin(data.value(QLatin1String("Count")).toInt(), matched.size());
    for (int n = g.count - 1; n >= 0; --n) {
        const QVariant u = matched.at(n).toVariant();
        g.filterListed = g.filterListed || u == filterUuid;
        g.examined << u;
        if (n < counting.size() && counting.at(n).toDouble() == 0)
            matched.removeAt(n);
        else
            g.anyCounted = true;
    }
    for (int i = 0; i < matched.size() && i < g.count; ++i)
        g.snapUuids << matched.at(i);
    return g;
}

QList<qint64> matchedFaceIds(const QJsonObject &data)
{
    QList<qint64> out;
    for (const QJsonValue &v : data.value(QLatin1String("FaceIds")).toArray()) {
        qint64 id = -1;
        out << (idOf(v, id, "FaceIds") ? id : -1);
    }
    return out;
}

int addMatchedGroups(const QJsonObject &data, QMap<qint64, QJsonArray> &groups)
{
    for (const QJsonValue &x : data.value(QLatin1String("SnapedFaceInfo")).toArray()) {
        const QJsonObject o = x.toObject();
        const QJsonValue f = o.value(QLatin1String("MatchedFaceId"));
        if (f.isUndefined() || f.isNull())
            continue;
        // Face ids are 64-bit: one beyond an int is still its own person.
        qint64 id = 0;
        if (f.isDouble()) {
            if (!idOf(f, id, "MatchedFaceId"))
                continue;
        } else {
            id = f.toVariant().toLongLong();
        }
        groups[id] << o.value(QLatin1String("UUId"));
    }
    return data.value(QLatin1String("Count")).toInt();
}

QMap<qint64, QJsonObject> addedFacesById(const QJsonObject &data)
{
    QMap<qint64, QJsonObject> byId;
    for (const QJsonValue &x : data.value(QLatin1String("FaceInfo")).toArray()) {
        qint64 id = 0;
        const QJsonObject face = x.toObject();
        if (idOf(face.value(QLatin1String("Id")), id, "Id"))
            byId.insert(id, face);
    }
    return byId;
}

QJsonArray faceIdObjects(const QJsonArray &faceIds)
{
    QJsonArray faces;
    for (const QJsonValue &v : faceIds) {
        qint64 id = 0;
        if (idOf(v, id, "FaceIds"))
            faces << QJsonObject{{QStringLiteral("Id"), id}};
    }
    return faces;
}

} // namespace repeatreply
