#include "ydparamfile.h"

#include "devauthcontext.h"
#include "devicesecurity.h"
#include "httpobj.h"

#include <QString>

// Three bytes a file takes four characters of the reply.
static_assert(YdParamFile::kMaxFileBytes == httpObj::kDefaultMaxReplyBytes / 4 * 3, "the bound of the replies");

YdParamFile::Salt YdParamFile::saltOf(const QJsonObject &keyReply)
{
    const QJsonObject first = ydsec::firstKeyEntry(keyReply);
    Salt s;
    s.key = first.value(QLatin1String("key")).toString().toLatin1();
    s.seq = first.value(QLatin1String("seq")).toInt();
    s.iterations = first.value(QLatin1String("iter")).toInt();
    return s;
}

QByteArray YdParamFile::exportedFile(const QJsonObject &reply)
{
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    if (data.isEmpty())
        return {};
    const QString param = data.value(QLatin1String("param")).toString();
    const QString payload = param.contains(QLatin1Char(',')) ? param.section(QLatin1Char(','), 1, 1) : param;
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return decoded.decoded;
}

QJsonObject YdParamFile::authentication(const Salt &salt, const QString &password, bool verifiedTls)
{
    if (salt.key.isEmpty())
        return verifiedTls ? QJsonObject{{"secondary_authentication", password}} : QJsonObject();
    DevAuthContext ctx;
    ctx.setSalt(salt.key, salt.seq, salt.iterations, true);
    const QByteArray proof = ctx.enc_salt(password.toUtf8(), true);
    // A salt that proves nothing is refused: the device asked for a proof.
    if (proof.isEmpty())
        return QJsonObject();
    return QJsonObject{
        {"base_secondary_authentication", QJsonObject{{"seq", salt.seq}, {"cipher", QString::fromLatin1(proof)}}}};
}

QJsonObject YdParamFile::importData(const QByteArray &file, const QJsonObject &authentication)
{
    QJsonObject data = authentication;
    data.insert(QStringLiteral("param"), QString::fromLatin1(file.toBase64()));
    return data;
}

bool YdParamFile::answered(const QJsonObject &reply)
{
    return reply.value(QLatin1String("htt_status")).toInt() == 200;
}

bool YdParamFile::importAccepted(const QJsonObject &reply)
{
    const QJsonValue state = reply.value(QLatin1String("data")).toObject().value(QLatin1String("state"));
    return state.isString() && !state.toString().isEmpty() && state.toString() != QLatin1String("Failed");
}
