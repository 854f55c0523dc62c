// The merge tool's request as it reads it from its block of the channel (a
// C string of at most one block): the jobs it takes, and the result reply of
// each. A job taken has a destination and a source; a reply that fits is
// within a block and names its job's destination.
#include "merge_messages.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    const int length = int(strnlen(text, std::min<size_t>(size, recjoin::kMaxMessage)));
    QVector<recjoin::MergeJobSpec> jobs;
    if (!recjoin::parseMergeRequest(QByteArray(text, length), jobs)) {
        if (!jobs.isEmpty())
            std::abort();
        return 0;
    }
    for (const recjoin::MergeJobSpec &job : jobs) {
        if (job.dstFile.isEmpty() || job.srcFiles.isEmpty())
            std::abort();
        for (int result : {int(recjoin::kResultMerged), int(recjoin::kResultMissingSource)}) {
            const QByteArray reply = recjoin::fittingResultMessage(job, result);
            if (reply.isEmpty())
                continue;
            if (reply.size() > recjoin::kMaxMessage)
                std::abort();
            const QJsonObject back = QJsonDocument::fromJson(reply).object();
            if (back.value(QLatin1String("mergeData")).toObject().value(QLatin1String("dstFile")).toString() != job.dstFile)
                std::abort();
        }
    }
    return 0;
}
