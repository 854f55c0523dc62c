#include "facerecord.h"

#include "json_fields.h"

#include <QFile>
#include <QFileInfo>


namespace facerecord {

const QList<const char *> &integerKeys()
{
    static const QList<const char *> keys{"Id", "GrpId", "Age", "Sex", "FtVersion"};
    return keys;
}

const QList<const char *> &textKeys()
{
    static const QList<const char *> keys{"Name",  "Country", "Nation",   "NativePlace", "IdCode", "Job",
                                          "Phone", "Email",   "Domicile", "Remark",      "Image1", "Feature"};
    return keys;
}

const QList<const char *> &arrayKeys()
{
    static const QList<const char *> keys{"VoicePromptsTm", "VoicePromptsChn", "VoicePromptsSel", "EnableChnAlarm"};
    return keys;
}

namespace {
constexpr char kFaceContext[] = "face record";
constexpr char kReplyContext[] = "face library reply";
} // namespace

int intOf(const QJsonObject &face, const char *key)
{
    return yd::json::wholeOr(face, key, 0, kFaceContext);
}

qint64 groupIdOf(const QJsonObject &face)
{
    qint64 id = 0;
    return yd::json::readId(face.value(QLatin1String("GrpId")), id, kFaceContext, "GrpId") ? id : 0;
}

bool typesValid(const QJsonObject &face, QString *badKey)
{
    auto bad = [&](const char *key) {
        if (badKey)
            *badKey = QString::fromLatin1(key);
        return false;
    };
    for (const char *key : integerKeys()) {
        const QJsonValue v = face.value(QLatin1String(key));
        qint64 x = 0;
        if (!v.isUndefined() && !yd::json::wholeNumber(v, x, -yd::json::kExactInteger, yd::json::kExactInteger))
            return bad(key);
    }
    for (const char *key : textKeys()) {
        const QJsonValue v = face.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isString())
            return bad(key);
    }
    for (const char *key : arrayKeys()) {
        const QJsonValue v = face.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isArray())
            return bad(key);
    }
    return true;
}

QString imageOf(const QByteArray &pictureBytes)
{
    return QString::fromLatin1(pictureBytes.toBase64());
}

QString imageOfFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > kMaxPictureFileBytes)
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Read at most one byte past the bound: a file that grew meanwhile is
    // refused, not cut.
    const QByteArray bytes = file.read(kMaxPictureFileBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxPictureFileBytes)
        return QString();
    return imageOf(bytes);
}

void bulkAddDefaults(QJsonObject &face)
{
    QJsonArray periods;
    QJsonArray channels;
    for (int i = 0; i < kVoicePeriods; ++i) {
        periods.append(QJsonObject{{QStringLiteral("StartHour"), 0},
                                   {QStringLiteral("StartMinute"), 0},
                                   {QStringLiteral("StartSecond"), 0},
                                   {QStringLiteral("EndHour"), 23},
                                   {QStringLiteral("EndMinute"), 59},
                                   {QStringLiteral("EndSecond"), 59}});
        channels.append(kNoPrompt);
    }
    face.insert(QStringLiteral("VoicePromptsTm"), periods);
    face.insert(QStringLiteral("VoicePromptsChn"), channels);
    face.insert(QStringLiteral("VoicePromptsSel"), QJsonArray{1, 0, 0, 0});
    face.remove(QStringLiteral("EnableChnAlarm"));
}

QString logSummary(const QJsonObject &face)
{
    return QStringLiteral("face %1 of group %2").arg(intOf(face, "Id")).arg(groupIdOf(face));
}

} // namespace facerecord

ExtFaceInfo ExtFaceInfo::fromJson(const QJsonObject &o)
{
    ExtFaceInfo e;
    yd::json::readId(o.value(QLatin1String("FaceId")), e.FaceId, facerecord::kReplyContext, "FaceId");
    e.Image = o.value(QLatin1String("Image")).toString();
    return e;
}

QJsonObject ExtFaceInfo::toJson() const
{
    return QJsonObject{{QStringLiteral("FaceId"), double(FaceId)}, {QStringLiteral("Image"), Image}};
}

namespace facereply {

namespace {
QJsonObject dataOf(const QJsonObject &reply)
{
    return reply.value(QLatin1String("data")).toObject();
}

bool codeOf(const QJsonValue &v, int &code)
{
    return yd::json::readWhole(v, code, facerecord::kReplyContext, "Result");
}
} // namespace

int resultOf(const QJsonObject &reply)
{
    const QJsonValue r = dataOf(reply).value(QLatin1String("Result"));
    int code = -1;
    if (r.isArray())
        return !r.toArray().isEmpty() && codeOf(r.toArray().first(), code) ? code : -1;
    return codeOf(r, code) ? code : -1;
}

QList<int> resultCodes(const QJsonObject &reply)
{
    const QJsonValue r = dataOf(reply).value(QLatin1String("Result"));
    QList<int> out;
    int code = 0;
    if (r.isArray()) {
        for (const QJsonValue &v : r.toArray())
            out << (codeOf(v, code) ? code : -1);
    } else if (codeOf(r, code)) {
        out << code;
    }
    return out;
}

bool succeeded(const QJsonObject &reply)
{
    const QList<int> codes = resultCodes(reply);
    if (codes.isEmpty())
        return false;
    for (int c : codes)
        if (c != 0)
            return false;
    return true;
}

int searchCount(const QJsonObject &reply)
{
    const int n = facerecord::intOf(dataOf(reply), "Count");
    return n > 0 ? n : 0;
}

QList<qint64> faceIds(const QJsonObject &reply)
{
    QList<qint64> out;
    for (const QJsonValue &v : dataOf(reply).value(QLatin1String("FaceInfo")).toArray()) {
        qint64 id = 0;
        if (yd::json::readId(v.toObject().value(QLatin1String("Id")), id, facerecord::kReplyContext, "Id"))
            out << id;
    }
    return out;
}

QList<QJsonObject> faces(const QJsonObject &reply)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : dataOf(reply).value(QLatin1String("FaceInfo")).toArray())
        if (v.isObject())
            out << v.toObject();
    return out;
}

QList<ExtFaceInfo> extraPictures(const QJsonObject &reply)
{
    const QJsonObject data = dataOf(reply);
    const int count = facerecord::intOf(data, "Count");
    const QJsonArray all = data.value(QLatin1String("ExtFaceInfo")).toArray();
    QList<ExtFaceInfo> out;
    for (int i = 0; i < count && i < all.size(); ++i)
        out << ExtFaceInfo::fromJson(all.at(i).toObject());
    return out;
}

} // namespace facereply
