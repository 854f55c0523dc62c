// Device log answers come from the devices: the SDK query's chunks, the log
// parameter page's answer and the HTTP API's reply. Whatever bytes arrive,
// the rows built from them are whole records and nothing crashes.
#include "devicelogparse.h"
#include "ydlogbaseclass.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QList<YdLogBaseClass *> rows;
    devicelog::parseSdkChunk(bytes.constData(), size_t(bytes.size()), QStringLiteral("dev"), &rows);
    rows += devicelog::parseParamReply(bytes, QStringLiteral("dev"));
    rows += devicelog::parseHttpReply(QJsonDocument::fromJson(bytes).object(), QStringLiteral("dev"));
    for (const YdLogBaseClass *r : rows)
        if (!r || r->deviceName != QLatin1String("dev"))
            std::abort();
    qDeleteAll(rows);
    return 0;
}
