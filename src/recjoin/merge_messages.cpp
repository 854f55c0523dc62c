#include "merge_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace recjoin {

bool parseMergeRequest(const QByteArray &text, QVector<MergeJobSpec> &jobs)
{
    jobs.clear();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError)
        return false;
    const QJsonObject top = doc.object(); // a top-level array gives an empty object
    const QJsonValue recv = top.value(QLatin1String("recv"));
    if (!recv.isString() || recv.toString() != QLatin1String("progress"))
        return false;
    const QJsonArray data = top.value(QLatin1String("mergeData")).toArray();
    for (const QJsonValue &v : data) {
        const QJsonObject o = v.toObject();
        MergeJobSpec job;
        for (const QJsonValue &s : o.value(QLatin1String("srcFiles")).toArray())
            job.srcFiles.append(s.toString());
        job.dstFile = o.value(QLatin1String("dstFile")).toString();
        job.encry = o.value(QLatin1String("encry")).toBool(false);
        if (job.dstFile.isEmpty() || job.srcFiles.isEmpty())
            continue;
        jobs.append(job);
    }
    return true;
}

QByteArray heartbeatMessage()
{
    QJsonObject o;
    o.insert(QLatin1String("recv"), QLatin1String("ZEZ"));
    o.insert(QLatin1String("type"), QLatin1String("Heartbeat"));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

namespace {

QByteArray buildResult(const QStringList &srcFiles, const MergeJobSpec &job, int result)
{
    QJsonObject data;
    data.insert(QLatin1String("srcFiles"), QJsonArray::fromStringList(srcFiles));
    data.insert(QLatin1String("dstFile"), job.dstFile);
    data.insert(QLatin1String("encry"), job.encry);
    data.insert(QLatin1String("result"), result);
    QJsonObject o;
    o.insert(QLatin1String("recv"), QLatin1String("ZEZ"));
    o.insert(QLatin1String("type"), QLatin1String("mergeResult"));
    o.insert(QLatin1String("mergeData"), data);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray resultMessage(const MergeJobSpec &job, int result)
{
    return buildResult(job.srcFiles, job, result);
}

QByteArray fittingResultMessage(const MergeJobSpec &job, int result)
{
    QByteArray m = buildResult(job.srcFiles, job, result);
    if (m.size() <= kMaxMessage)
        return m;
    m = buildResult({}, job, result);
    if (m.size() <= kMaxMessage)
        return m;
    return {};
}

} // namespace recjoin
