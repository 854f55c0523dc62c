#include "facegroups.h"

#include <QSet>

#include <cmath>

namespace facegroup {

namespace {
constexpr int kTextEmptyName = 284;
constexpr int kTextRepeatedName = 1257;
} // namespace

int intOf(const QJsonObject &group, const char *key)
{
    const QJsonValue v = group.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return int(d);
}

qint64 idOf(const QJsonObject &group)
{
    const QJsonValue v = group.value(QLatin1String("Id"));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // Beyond 2^53 a JSON number no longer names one integer.
    if (d != std::floor(d) || std::fabs(d) > 9007199254740992.0)
        return 0;
    return qint64(d);
}

bool namesValid(const QList<QJsonObject> &groups, int *failedText)
{
    QSet<QString> seen;
    for (const QJsonObject &g : groups) {
        const QString name = g.value(QLatin1String("Name")).toString();
        if (name.isEmpty()) {
            if (failedText)
                *failedText = kTextEmptyName;
            return false;
        }
        if (seen.contains(name)) {
            if (failedText)
                *failedText = kTextRepeatedName;
            return false;
        }
        seen.insert(name);
    }
    return true;
}

QMap<qint64, QJsonObject> groupMap(const QJsonArray &groups)
{
    QMap<qint64, QJsonObject> out;
    for (const QJsonValue &v : groups)
        if (v.isObject())
            out.insert(idOf(v.toObject()), v.toObject());
    return out;
}

} // namespace facegroup

ModelConfigRow ModelConfigRow::fromJson(const QJsonObject &row)
{
    ModelConfigRow r;
    r.channel = row.value(QLatin1String("channel")).toString();
    r.face_recognition = row.value(QLatin1String("face_recognition")).toString();
    r.face_detection = row.value(QLatin1String("face_detection")).toString();
    r.enable_face_recognition = row.value(QLatin1String("enable_face_recognition")).toBool(false);
    return r;
}

QJsonObject ModelConfigRow::toJson() const
{
    return QJsonObject{{QStringLiteral("channel"), channel},
                       {QStringLiteral("face_recognition"), face_recognition},
                       {QStringLiteral("face_detection"), face_detection},
                       {QStringLiteral("enable_face_recognition"), enable_face_recognition}};
}
