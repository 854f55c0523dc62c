// A recorder's alarm report, its pictures decoded from the report's own text
// where the scanner finds them sure, must give exactly what decoding the
// parsed report gives: the same members, the same picture bytes and text
// sizes. Any bytes are scanned without reading past their end.
// Input: the report's JSON text.
#include "livefacealarm.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // The scanner is only handed texts that parsed, but must not fault on
    // any other.
    const LiveFaceAlarm::RawReportTexts raw = LiveFaceAlarm::scanPictureTexts(text);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 0;
    const QJsonObject report = doc.object();
    for (int a = 0; a < raw.arrays.size(); ++a) {
        const QByteArray &name = raw.arrays.at(a);
        const QJsonValue v = report.value(QString::fromUtf8(name.constData(), name.size()));
        if (!v.isArray())
            std::abort(); // the scanner named an array the report does not have
        const QJsonArray items = v.toArray();
        const QVector<QVector<LiveFaceAlarm::RawText>> &elements = raw.elements.at(a);
        if (elements.size() != items.size())
            continue; // the hub then decodes from the parsed values alone
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject item = items.at(i).toObject();
            const LiveFaceAlarm fromRaw(item, &elements.at(i));
            const LiveFaceAlarm fromParsed(item);
            if (fromRaw.report() != fromParsed.report())
                std::abort();
            for (auto it = item.constBegin(); it != item.constEnd(); ++it) {
                const QByteArray key = it.key().toLatin1(); // the picture keys are ASCII
                const QLatin1String k(key.constData(), key.size());
                if (fromRaw.picture(k) != fromParsed.picture(k) ||
                    fromRaw.pictureTextSize(k) != fromParsed.pictureTextSize(k) ||
                    fromRaw.hasPicture(k) != fromParsed.hasPicture(k))
                    std::abort();
            }
        }
    }
    return 0;
}
