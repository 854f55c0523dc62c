/*
 * Checks outside input step by step and hands back plain values, touching neither files nor
 * devices. The two readers share no state; the blob reader clears its output first and fills it
 * only after the last check.
 */
#include "webwire.h"

#include "ydjson.h"

#include <QList>

namespace webwire {

bool channelFileBlob(const char *reply, std::size_t length, int maxBytes, QByteArray *bytes)
{
    bytes->clear();
    Json::Value v;
    if (!reply || !ydjson::parse_object(reply, length, v))
        return false;
    const Json::Value &data = ydjson::at(v, "data");
    if (ydjson::string_or(ydjson::at(data, "result")) != "success")
        return false;
    const Json::Value &info = ydjson::at(ydjson::at(ydjson::at(data, "Param"), 0), "Info");
    QByteArray out;
    if (!data.isMember("InfoType")) {
        if (!info.isArray() || info.size() > Json::ArrayIndex(maxBytes))
            return false;
        out.reserve(int(info.size()));
        for (const Json::Value &b : info) {
            int64_t x = 0;
            if (!ydjson::to_int64(b, x))
                return false;
            // Keeping the low eight bits makes signed and unsigned byte values agree: -1 and 255
            // both give 0xff.
            out.append(char(x & 0xff));
        }
    } else if (ydjson::string_or(ydjson::at(data, "InfoType")) == "base64") {
        const std::string t = ydjson::string_or(info);
        if (t.size() > size_t(maxBytes))
            return false;
        out = QByteArray::fromStdString(t);
    } else {
        return false;
    }
    *bytes = out;
    return true;
}

PictureRequest readPictureRequest(const QByteArray &line, const QByteArray &token)
{
    PictureRequest r;
    if (!line.endsWith('\n') || !line.contains("action?") || !line.contains(",end"))
        return r;
    r.wellFormed = true;
    const QByteArray query = line.mid(line.indexOf("action?") + 7);
    const QList<QByteArray> pieces = query.left(query.indexOf(",end")).split(',');
    for (int i = 0; i < pieces.size(); ++i) {
        const QList<QByteArray> kv = pieces.at(i).split('=');
        // The first four numbers go by position, whatever their names:
        // "action?a=1,b=2,c=640,d=480,token=T,end" gives 1, 2, 640 and 480. The token may be any
        // piece, but one containing "=" splits into more than two parts and never matches.
        if (i < 4)
            r.values[i] = kv.size() > 1 ? kv.at(1).toInt() : 0;
        if (kv.size() == 2 && kv.at(0) == "token" && kv.at(1) == token)
            r.tokenOk = true;
    }
    return r;
}

} // namespace webwire
