#include "picplaybackparse.h"

#include "date_text.h"
#include "ydjson.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <climits>

namespace picplayback {

namespace {

const char kContext[] = "picture page";

// A device numbers its channels well below this; anything larger is not a channel.
constexpr int kMaxChannel = 4096;

QString qtext(const std::string &s) { return QString::fromUtf8(s.data(), int(std::min<size_t>(s.size(), INT_MAX))); }

// One element of "Picture" with the members the grid reads, each of its type.
QJsonObject pictureOf(const Json::Value &p)
{
    QJsonObject out;
    std::string image;
    if (const Json::Value *v = ydjson::present(p, "Image")) {
        if (ydjson::to_string(*v, image))
            out.insert(QStringLiteral("Image"), qtext(image));
        else
            ydjson::refuse(kContext, "Image", "is " + ydjson::describe(*v) + ", not a text", 0);
    }
    int channel = 0;
    if (ydjson::present(p, "Channel") &&
        ydjson::get_int(p, "Channel", channel, -1, kContext, 0, kMaxChannel) == 0)
        out.insert(QStringLiteral("Channel"), channel);
    if (const Json::Value *t = ydjson::present(p, "Time")) {
        QJsonArray time;
        const Json::ArrayIndex n = std::min<Json::ArrayIndex>(ydjson::items(*t), 6);
        for (Json::ArrayIndex i = 0; i < n; ++i) {
            int x = 0;
            if (!ydjson::to_int(ydjson::at(*t, i), x, 0, 9999)) {
                ydjson::refuse(kContext, "Time", "holds a value that is not a small number", 0);
                time = QJsonArray();
                break;
            }
            time.append(x);
        }
        if (!time.isEmpty())
            out.insert(QStringLiteral("Time"), time);
    }
    return out;
}

bool isNumberZero(const Json::Value &v)
{
    int64_t x = 1;
    return (v.isInt() || v.isUInt() || v.isInt64() || v.isUInt64() || v.isDouble()) && ydjson::to_int64(v, x) &&
           x == 0;
}

} // namespace

PicturePageAnswer parsePicturePage(const QByteArray &bytes)
{
    PicturePageAnswer out;
    Json::Value doc;
    if (!ydjson::parse_object(bytes.constData(), size_t(bytes.size()), doc))
        return out;
    out.parsed = true;
    std::string msgType;
    const Json::Value *type = ydjson::present(doc, "msgType");
    if (!type) {
        out.report = true;
        std::string status;
        if (const Json::Value *s = ydjson::present(doc, "status"))
            if (ydjson::to_string(*s, status))
                out.status = QString::fromStdString(status);
        return out;
    }
    const Json::Value &data = type ? ydjson::at(doc, "data") : Json::Value::nullSingleton();
    if (type)
        ydjson::to_string(*type, msgType);
    int64_t count = 0;
    if (const Json::Value *c = ydjson::present(data, "Count"))
        if (!ydjson::to_int64(*c, count) || count < 0 || count > INT_MAX)
            count = 0;
    out.count = int(count);
    const Json::Value *result = ydjson::present(data, "Result");
    if (msgType != "PIC_getPicture" || !result || !isNumberZero(*result))
        return out;
    out.success = true;
    const Json::Value &pictures = ydjson::at(data, "Picture");
    const Json::ArrayIndex n = ydjson::items(pictures);
    for (Json::ArrayIndex i = 0; i < n; ++i) {
        const Json::Value &p = ydjson::at(pictures, i);
        if (p.isObject())
            out.pictures << pictureOf(p);
    }
    return out;
}

QJsonObject picturePageRequest(const QString &start, const QString &end, const QJsonArray &channels,
                               quint64 typeBits, int page)
{
    const QJsonObject data{{QStringLiteral("MsgId"), QStringLiteral("PicPlayBack")},
                           {QStringLiteral("StartTime"), start},
                           {QStringLiteral("EndTime"), end},
                           {QStringLiteral("Channel"), channels},
                           {QStringLiteral("TypeBits"), double(typeBits)},
                           {QStringLiteral("PicStartIndex"), kPageSize * page},
                           {QStringLiteral("PicEndIndex"), kPageSize * page + kPageSize}};
    return QJsonObject{{QStringLiteral("msgType"), QStringLiteral("PIC_getPicture")}, {QStringLiteral("data"), data}};
}

int pageCountOf(int total) { return total <= 0 ? 0 : (total - 1) / kPageSize + 1; }

PageRange pageRange(int page, int count)
{
    PageRange r;
    if (page < 0 || count <= 0)
        return r;
    const qint64 first = qint64(page) * kPageSize;
    if (first >= count)
        return r;
    r.first = int(first);
    r.size = int(std::min<qint64>(kPageSize, count - first));
    return r;
}

PictureSearchReply readPictureSearch(const QJsonObject &reply, int transport)
{
    PictureSearchReply out;
    out.good = transport == 0 && reply.value(QStringLiteral("result")).toString() == QLatin1String("success");
    if (!out.good) {
        out.busyElsewhere = reply.value(QStringLiteral("reason")).toString().contains(QLatin1String("Local device is playing"));
        return out;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    const QJsonValue total = data.value(QStringLiteral("all_pic_num"));
    const double n = total.toDouble(0);
    out.total = total.isDouble() && n >= 0 && n <= 1e9 ? int(n) : 0;
    for (const QJsonValue &v : data.value(QStringLiteral("all_pic_info")).toArray()) {
        const QJsonValue ref = v.toObject().value(QStringLiteral("pic_info"));
        if (ref.isString())
            out.references << ref.toString();
        else if (ref.isDouble())
            out.references << QString::number(ref.toDouble(), 'g', 17);
    }
    return out;
}

QList<int> markedDays(const QJsonObject &reply, int daysInMonth)
{
    QList<int> out;
    const QJsonArray days =
        reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("is_has_rec")).toArray();
    for (int i = 0; i < days.size() && i < daysInMonth; ++i)
        if (days.at(i).isDouble() && days.at(i).toDouble() == 1.0)
            out << i + 1;
    return out;
}

int channelNumberOfText(const QString &text)
{
    QString t = text;
    t.remove(QStringLiteral("IP_CH"));
    t.remove(QStringLiteral("CH"));
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QDateTime devicePictureTime(const QJsonArray &time)
{
    auto at = [&](int i) { return i < time.size() ? time.at(i).toInt() : 0; };
    return QDateTime(QDate(at(0) + 2000, at(1), at(2)), QTime(at(3), at(4), at(5), 0));
}

QString shortChannelName(const QString &name)
{
    return name.size() > 18 ? name.left(15) + QStringLiteral("...") : name;
}

LocalPictureName readLocalPictureName(const QString &fileName)
{
    LocalPictureName out;
    const QStringList parts = QFileInfo(fileName).completeBaseName().split(QLatin1Char('_'));
    if (parts.size() < 4)
        return out;
    out.ok = true;
    const QDateTime t = parseDateTime(parts.last(), QStringLiteral("yyyyMMddhhmmss"));
    out.timeText = formatDateTime(t, QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    out.channelId = parts.first().toULongLong(&out.hasChannel, 10);
    return out;
}

QString savedPictureStem(const QString &timeText)
{
    QString s = timeText;
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char(':'), QLatin1Char('_'));
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    return s;
}

TileGeometry tileGeometry(int a, int s, int m)
{
    TileGeometry g;
    if ((a - 5 * s) / 6 > m) {
        g.width = (a - 5 * s) / 6;
        g.columns = 6;
    } else if ((a - 4 * s) / 5 > m) {
        g.width = (a - 4 * s) / 5;
        g.columns = 5;
    } else if ((a - 2 * s) / 3 > m) {
        g.width = (a - 2 * s) / 3;
        g.columns = 3;
    } else {
        g.width = m;
        g.columns = 6;
    }
    g.height = g.width * 3 / 4;
    return g;
}

} // namespace picplayback
