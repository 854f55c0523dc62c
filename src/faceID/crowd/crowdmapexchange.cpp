#include "crowdmapexchange.h"

#include "ydscenesingleemap.h"

#include <algorithm>
#include <cmath>

namespace crowdmap {

namespace {
const QString kData = QStringLiteral("data");
const QString kGroupId = QStringLiteral("GroupId");
const QString kRefWidth = QStringLiteral("RefWidth");
const QString kRefHeight = QStringLiteral("RefHeight");
const QString kMapImage = QStringLiteral("MapImage");
const QString kCamPos = QStringLiteral("CamPos");
const QString kChnId = QStringLiteral("ChnId");
const QString kXPos = QStringLiteral("XPos");
const QString kYPos = QStringLiteral("YPos");

// A place of the recorder's space. Integers by the protocol; a fraction
// (which a save may write when the ratio is not whole) is kept rather than
// read as 0, which would throw the camera to the map's corner.
double placeOf(const QJsonValue &v) { return v.isDouble() ? v.toDouble() : 0; }

// A place in whole map units, truncated toward zero. A place read from the
// recorder's space may land a rounding step below the whole unit it stands
// for (33 / 2.2 gives 14.999999999999998); truncating that would move an
// untouched camera by one unit on every save.
double wholeUnits(double v)
{
    const double nearest = std::round(v);
    return std::abs(v - nearest) < 1e-9 ? nearest : std::trunc(v);
}
} // namespace

void MapExtras::clear()
{
    data = QJsonObject();
    cameras.clear();
    strays = QJsonArray();
}

QJsonObject requestBody(qint64 groupId)
{
    return QJsonObject{{kData, QJsonObject{{kGroupId, int(groupId)}}}};
}

Reading readReply(const QJsonObject &reply, const QMap<int, displayNumbar> &groupCounts, const QString &channelWord,
                  ydSceneSingleEmap &record, QObject *cameraParent, MapExtras &extras)
{
    const QJsonValue dataValue = reply.value(kData);
    if (reply.isEmpty() || dataValue.isNull() || dataValue.isUndefined() ||
        reply.value(QStringLiteral("result")).toString() == QLatin1String("failed"))
        return Reading::Failed;
    const QJsonObject data = dataValue.toObject();
    const int refWidth = data.value(kRefWidth).toInt(0);
    const int refHeight = data.value(kRefHeight).toInt(0);
    // Without a reference size (a group that never had a map) the picture is
    // still the group's map: it is shown and a first one can be added. Only
    // the camera places cannot be converted; they go back as they were read.
    const bool sized = refWidth > 0 && refHeight > 0;

    record.RefWidth = std::max(refWidth, 0);
    record.RefHeight = std::max(refHeight, 0);
    if (sized) {
        record.xRatio = record.RefWidth / record.viewWidth;
        record.yRatio = record.RefHeight / record.viewHeight;
    }
    record.picture = QByteArray::fromBase64(data.value(kMapImage).toString().toUtf8());

    extras.clear();
    extras.data = data;
    for (const QString &key : {kGroupId, kRefWidth, kRefHeight, kMapImage, kCamPos})
        extras.data.remove(key);
    // A size the program cannot use goes back as it came (or stays absent).
    for (const QString &key : {kRefWidth, kRefHeight})
        if (!sized && data.contains(key))
            extras.data.insert(key, data.value(key));
    for (const QJsonValue &v : data.value(kCamPos).toArray()) {
        const QJsonObject place = v.toObject();
        const int chnId = place.value(kChnId).toInt(-1);
        if (!sized || !groupCounts.contains(chnId)) {
            extras.strays.append(place);
            continue;
        }
        const displayNumbar &counts = groupCounts[chnId];
        auto *camera = new ydEditSceneObject(cameraParent);
        camera->chnId = chnId;
        camera->xPos = placeOf(place.value(kXPos)) / record.xRatio;
        camera->yPos = placeOf(place.value(kYPos)) / record.yRatio;
        camera->chnName = channelWord + QString::number(chnId + 1);
        camera->enterNum = counts.EnterCnt;
        camera->exitNum = counts.ExitCnt;
        record.cameras.append(camera);
        extras.cameras.append(place);
    }
    return sized ? Reading::Used : Reading::NoReferenceSize;
}

QJsonObject saveBody(const ydSceneSingleEmap &record, qint64 groupId, const MapExtras &extras)
{
    QJsonObject data = extras.data;
    data.insert(kGroupId, int(groupId));
    QJsonArray places;
    for (int i = 0; i < record.cameras.size(); ++i) {
        const ydEditSceneObject *camera = record.cameras.at(i);
        QJsonObject place = extras.cameras.value(i);
        place.insert(kChnId, camera->chnId);
        place.insert(kXPos, wholeUnits(camera->xPos) * record.xRatio);
        place.insert(kYPos, wholeUnits(camera->yPos) * record.yRatio);
        places.append(place);
    }
    for (const QJsonValue &stray : extras.strays)
        places.append(stray);
    data.insert(kCamPos, places);
    if (record.RefWidth > 0 && record.RefHeight > 0) {
        data.insert(kRefWidth, int(std::trunc(record.RefWidth)));
        data.insert(kRefHeight, int(std::trunc(record.RefHeight)));
    }
    if (record.pictureChanged)
        data.insert(kMapImage, record.picture.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                         : QJsonValue(QString::fromUtf8(record.picture)));
    return QJsonObject{{kData, data}};
}

} // namespace crowdmap
