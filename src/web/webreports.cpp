/*
 * Translates between the device's fixed-offset binary records, the embedded UI's JSON and the
 * texts the window needs. The report functions first pad the received bytes with fixed() to the
 * full record size, then pick fields out with at() and the array and text helpers, which check no
 * bounds themselves. The remaining functions check or rewrite what the UI sends, mostly signalling
 * refusal by an empty or false result. Nothing is kept between calls except the constant brand
 * table, so the functions need no order among themselves.
 */
#include "webreports.h"

#include "json_document.h"
#include "ydxlsxdocument.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>

#include <cstring>

namespace webui {
namespace {

// A zero-filled copy of the first `size` bytes: short reports read as zeros.
QByteArray fixed(const QByteArray &bytes, int size, int from = 0)
{
    // A start beyond the end makes the difference negative, which qBound turns into 0, so nothing
    // is copied. Ten bytes asked for as 36 give those ten followed by 26 zeros.
    QByteArray out(size, '\0');
    const int n = qBound(0, bytes.size() - from, size);
    if (n > 0)
        std::memcpy(out.data(), bytes.constData() + from, size_t(n));
    return out;
}

// Copies the bytes out instead of casting the pointer, because a field may lie at an offset not
// aligned for its type. The value is read in the host's byte order. The caller must have padded
// `b` so that offset plus size lies inside it.
template <class T>
T at(const QByteArray &b, int offset)
{
    T v{};
    std::memcpy(&v, b.constData() + offset, sizeof v);
    return v;
}

// Reads seven bytes: a 16-bit number and five single bytes. The values 2024, 3, 5, 7, 8, 9 give
// "2024-03-05-07-08-09", and a zero-filled field gives "0000-00-00-00-00-00", not an empty text.
QString alarmTime(const QByteArray &b, int offset)
{
    return QString::asprintf("%04d-%02d-%02d-%02d-%02d-%02d", at<quint16>(b, offset), at<quint8>(b, offset + 2),
                             at<quint8>(b, offset + 3), at<quint8>(b, offset + 4), at<quint8>(b, offset + 5),
                             at<quint8>(b, offset + 6));
}

// The words go in as doubles because a value such as 4294967295 does not fit a signed int, while a
// double holds every 32-bit number exactly.
QJsonArray u32s(const QByteArray &b, int offset, int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(double(at<quint32>(b, offset + 4 * i)));
    return a;
}

// With `total` above `n` the array is filled up with zeros: n = 128 and total = 256 read 128 bytes
// and give 256 entries. The default of 0 adds none.
QJsonArray u8s(const QByteArray &b, int offset, int n, int total = 0)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(int(at<quint8>(b, offset + i)));
    for (int i = n; i < total; ++i)
        a.append(0);
    return a;
}

// The text ends at the first NUL, or takes all `max` bytes when the field is full and has none.
QString text(const QByteArray &b, int offset, int max)
{
    const QByteArray field = b.mid(offset, max);
    const int end = field.indexOf('\0');
    return QString::fromUtf8(end < 0 ? field : field.left(end));
}

// The limit counts UTF-8 bytes, not characters. A shorter value leaves the rest of the field as it
// was, so the record must start out zero-filled, and the field must lie wholly inside it.
void put(QByteArray &rec, int offset, int size, const QString &value)
{
    const QByteArray t = value.toUtf8().left(size);
    std::memcpy(rec.data() + offset, t.constData(), size_t(t.size()));
}

} // namespace

QJsonValue report190(const QByteArray &bytes, bool alarmChannels, int kindCode)
{
    if (alarmChannels) {
        // The padded size must cover the furthest field read: the eight words at 568 end at byte
        // 600. Raise it when adding a field beyond 616.
        const QByteArray b = fixed(bytes, 616);
        QJsonObject o;
        o["Channel"] = double(at<quint32>(b, 0));
        o["Status"] = at<qint32>(b, 4);
        o["AlarmTime"] = alarmTime(b, 8);
        o["RecState"] = at<qint8>(b, 16);
        o["CurRecType"] = at<qint8>(b, 17);
        o["Schedule"] = at<qint8>(b, 18);
        o["RecEnable"] = at<qint8>(b, 19);
        o["ProtocolType"] = double(at<quint32>(b, 20));
        o["Abilities"] = double(at<quint32>(b, 24));
        o["IPCDevTypeFlag"] = double(at<quint32>(b, 92));
        o["InputNum"] = at<quint8>(b, 97);
        o["OutputNum"] = at<quint8>(b, 98);
        o["bChnMode"] = at<quint8>(b, 552);
        o["AbilitiesEx"] = double(at<quint32>(b, 560));
        o["u8WirelessIpcType"] = at<quint8>(b, 564);
        o["AbilitiesArr"] = u32s(b, 568, 8);
        return o;
    }
    if (kindCode != 3)
        return QJsonValue::Null;
    const QByteArray b = fixed(bytes, 36);
    QJsonObject o;
    o["Channel"] = double(at<quint32>(b, 0));
    o["Status"] = at<qint32>(b, 4);
    o["AlarmTime"] = alarmTime(b, 8);
    o["ProtocolType"] = double(at<quint32>(b, 16));
    o["Abilities"] = double(at<quint32>(b, 20));
    o["IPCDevTypeFlag"] = at<quint8>(b, 28);
    // The short form sits one level deeper, under "Data", while the long form above is returned
    // bare. Its offsets from 16 on differ too, so the two field lists can't be merged.
    return QJsonObject{{"Data", o}};
}

QJsonObject report610(const QByteArray &bytes, int kindCode)
{
    // The furthest read is the 128 bytes at 1993, ending at 2121, so even an empty report can be
    // read field by field.
    const QByteArray b = fixed(bytes, 2220);
    QJsonObject o;
    o["AlarmTime"] = alarmTime(b, 0);
    o["RecordEnable"] = double(at<quint32>(b, 8));
    o["RecordStatus"] = double(at<quint32>(b, 12));
    o["MotionEnable"] = double(at<quint32>(b, 16));
    o["MotionStatus"] = double(at<quint32>(b, 20));
    o["MotionStatusExt"] = u32s(b, 384, 8);
    o["IOEnable"] = double(at<quint32>(b, 24));
    o["IOStatus"] = double(at<quint32>(b, 28));
    o["IOStatusExt"] = u32s(b, 416, 8);
    o["VLossStatus"] = double(at<quint32>(b, 32));
    o["HddStatus"] = u8s(b, 36, 8);
    o["RecordAllStatus"] = u8s(b, 300, 32);
    QJsonArray ext;
    // Eight rows of 32 bytes, kept as an array of arrays. They fill bytes 448 to 703, right up to
    // the words read at 704.
    for (int i = 0; i < 8; ++i)
        ext.append(u8s(b, 448 + 32 * i, 32));
    o["RecordAllStatusExt"] = ext;
    o["PirEnable"] = double(at<quint32>(b, 1408));
    o["PirStatus"] = double(at<quint32>(b, 1412));
    o["PIRStatusExt"] = u32s(b, 704, 8);
    o["SmokeStatusExt"] = u32s(b, 736, 8);
    o["FtpNewVersFlag"] = at<quint8>(b, 332);
    o["AudioStatus"] = double(at<quint32>(b, 336));
    o["IntelligentStatus"] = double(at<quint32>(b, 372));
    o["CameraCoverSwitch"] = double(at<quint32>(b, 376));
    o["CameraCoverState"] = double(at<quint32>(b, 380));
    o["PageIntelligentChn"] = u8s(b, 768, 128, 256);
    o["PageIntelligentChnExt"] = u8s(b, 1993, 128, 256);
    o["InputNum"] = u8s(b, 896, 256);
    o["OutputNum"] = u8s(b, 1152, 256);
    o["IntelligentChnStatus"] = double(at<quint32>(b, 344));
    o["IntelligentChnStatusExt"] = u32s(b, 348, 6);
    o["zeroChSwitch"] = at<quint8>(b, 335);
    o["PlaybackState"] = at<quint8>(b, 1960);
    // The three texts lie back to back, 32 bytes each, from 44 to 139. "VersFlag" is the same byte
    // 332 that "FtpNewVersFlag" already carries.
    if (kindCode == 6) {
        o["OldVer"] = text(b, 44, 32);
        o["NewVer"] = text(b, 76, 32);
        o["DevType"] = text(b, 108, 32);
        o["VersFlag"] = at<quint8>(b, 332);
    }
    return o;
}

QJsonArray report611(const QByteArray &bytes, int channelCount)
{
    QJsonArray out;
    // A buffer shorter than the size word reads it as if zero-filled; a size
    // of 0 puts every record at the start, each of them reading as zeros.
    const qint32 size = at<qint32>(fixed(bytes, 4), 0);
    // A negative size would place the later records before the start of the buffer.
    if (size < 0)
        return out;
    // Record `ch` starts at ch * size, computed in 64 bits so that a large size can't overflow.
    // With size 300, 32 channels and 1000 bytes the starts 0, 300, 600 and 900 give four records,
    // the last with 100 real bytes; 1200 ends the loop. An empty buffer gives no record at all.
    for (int ch = 0; ch < channelCount; ++ch) {
        const qint64 start = qint64(ch) * size;
        if (start >= bytes.size())
            break;
        // Bytes past the record's own size or the buffer's end read as zero.
        QByteArray rec = fixed(bytes.mid(int(start), qMin<qint64>(size, 312)), 312);
        QJsonObject o;
        const quint64 type = at<quint64>(rec, 8);
        // Sent as two halves because a JSON number is a double here, exact for whole numbers only
        // up to 2^53.
        o["DevTypeH"] = double(type >> 32);
        o["DevTypeL"] = double(type & 0xffffffffu);
        o["CurChnName"] = text(rec, 16, 20);
        o["CurChnState"] = at<qint8>(rec, 36);
        o["RecState"] = at<qint8>(rec, 37);
        o["CurRecType"] = at<qint8>(rec, 38);
        o["MDState"] = at<qint8>(rec, 39);
        o["IOState"] = at<qint8>(rec, 40);
        o["VLossState"] = at<qint8>(rec, 41);
        o["HddState"] = at<qint8>(rec, 42);
        o["MDSchedule"] = at<qint8>(rec, 43);
        o["AlarmSchedule"] = at<qint8>(rec, 44);
        o["ChannelNum"] = at<quint8>(rec, 45);
        o["IPCDevTypeFlag"] = at<quint8>(rec, 46);
        o["ProtocolType"] = double(at<quint32>(rec, 48));
        o["Abilities"] = double(at<quint32>(rec, 52));
        o["chnMode"] = at<qint8>(rec, 184);
        o["AbilitiesEx"] = double(at<quint32>(rec, 192));
        o["u8WirelessIpcType"] = at<quint8>(rec, 185);
        o["AbilitiesArr"] = u32s(rec, 196, 8);
        out.append(o);
    }
    return out;
}

QByteArray certificateRecord(const QJsonObject &data)
{
    // The fields follow each other without gaps: 16 + 64 = 80, 80 + 4096 = 4176, 4176 + 4096 =
    // 8272, and 8272 + 32 = 8304. The first four bytes hold the record's own size, and bytes 4 to
    // 15 stay zero. A missing or non-text key leaves its field zero.
    QByteArray rec(8304, '\0');
    const qint32 size = 8304;
    std::memcpy(rec.data(), &size, 4);
    put(rec, 16, 64, data.value("EndPoint").toString());
    put(rec, 80, 4096, data.value("CertPem").toString());
    put(rec, 4176, 4096, data.value("PrivateKey").toString());
    put(rec, 8272, 32, data.value("ThingName").toString());
    return rec;
}

namespace {
// One 32-channel word of the page's masks: a number from 0 to 2^32 - 1 (a
// fraction cut off); anything else selects no channel of its word.
quint32 maskWord(const QJsonValue &v)
{
    // The range is tested before the cast because converting a double that quint32 can't hold is
    // undefined behaviour.
    const double d = v.toDouble();
    return d >= 0 && d < 4294967296.0 ? quint32(d) : 0u;
}
} // namespace

QString upgradeChannels(const QJsonValue &mask, const QJsonArray &maskEx)
{
    QStringList chs;
    for (int i = 0; i < 256; ++i) {
        const int word = i / 32;
        // Word 0 comes from `mask` alone, so entry 0 of `maskEx` is ignored. A mask of 5 with
        // maskEx [0, 2] gives "0 2 33": bits 0 and 2 of word 0, and bit 1 of word 1.
        const quint32 bits = word == 0 ? maskWord(mask) : word < maskEx.size() ? maskWord(maskEx.at(word)) : 0u;
        if ((bits >> (i % 32)) & 1u)
            chs << QString::number(i);
    }
    return chs.join(' ');
}

QString upgradeKind(int fileType)
{
    switch (fileType) {
    case 4: return QStringLiteral("tessa ipc");
    case 5: return QStringLiteral("yd ipc");
    case 6: return QStringLiteral("98c");
    case 7: return QStringLiteral("srp6");
    default: return QStringLiteral("normal");
    }
}

// These are the two codes upgradeKind() names as "ipc"; a further camera kind has to be added in
// both functions.
bool upgradeOfCameras(int fileType)
{
    return fileType == 4 || fileType == 5;
}

void applyMailRelay(QJsonObject &test, const MailRelay &relay)
{
    const auto isAuto = [&](const char *k) { return test.value(k).toString() == QLatin1String("Auto"); };
    // The three values are replaced together or not at all: one that is not "Auto" keeps the other
    // two as the UI sent them.
    if (test.contains("SMTP") && test.contains("username") && test.contains("SendEmailPW") && isAuto("SMTP") &&
        isAuto("username") && isAuto("SendEmailPW")) {
        test["SMTP"] = relay.server;
        test["username"] = relay.user;
        test["SendEmailPW"] = relay.password;
    }
    if (test.contains("SendEmail")) {
        const QString s = test.value("SendEmail").toString();
        // This runs whether or not the relay was filled in. A sender without "@" counts as a
        // display name N and becomes "N<sender>", limited to 255 bytes of UTF-8.
        if (!s.contains('@'))
            test["SendEmail"] = QString::fromUtf8((s + "<" + relay.sender + ">").toUtf8().left(255));
    }
}

QJsonObject readAccountFile(const QByteArray &firstLine, const QByteArray &secondLine)
{
    const auto value = [](QByteArray line) {
        // The line's end is no part of the key, written on Windows ("\r\n")
        // or elsewhere, and the last line may have none.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // The name before "=" is not checked: the key a value gets depends only on which line it
        // came from. A line without "=" gives an empty value.
        const int eq = line.indexOf('=');
        if (eq < 0)
            return QString();
        // A second "=" ends the value, so "id=abc=def" gives "abc"; without one, the length of -1
        // takes the rest of the line.
        const int next = line.indexOf('=', eq + 1);
        return QString::fromUtf8(line.mid(eq + 1, next < 0 ? -1 : next - eq - 1));
    };
    return QJsonObject{{"AWSAccessKeyId", value(firstLine)}, {"AWSSecretKey", value(secondLine)}};
}

QString chooseFilter(const QString &key, int clientType)
{
    if (key == QLatin1String("csv"))
        return QStringLiteral("*.csv");
    // Any other non-empty key is already a filter and is passed on unchanged; only an empty key
    // depends on the client type.
    if (!key.isEmpty())
        return key;
    return clientType == 0 ? QStringLiteral("*.sw *.bin") : QStringLiteral("*.sw");
}

QString excelBaseName(const QString &fileName)
{
    const QString base = fileName.section('.', 0, 0);
    // Only a plain name: the folder is the one the operator chose.
    if (base.isEmpty() || base.contains('/') || base.contains('\\') || base == QLatin1String(".."))
        return QString();
    return base;
}

QString writeExcel(const QString &folder, const QJsonObject &data)
{
    const QString base = excelBaseName(data.value("FileName").toString());
    if (folder.isEmpty() || base.isEmpty() || !data.value("FileData").isArray())
        return QString();
    const QJsonArray rows = data.value("FileData").toArray();
    const int r = data.value("FileRow").toInt();
    const int c = data.value("FileCol").toInt();
    const int type = data.value("ExcelType").toInt();
    // Bounded by what the UI sent: a table is never larger than its rows.
    const int maxRows = qMin(r, rows.size() + 1);
    YdXlsxDocument doc;
    const auto cell = [&](int row, int col, const QString &key) {
        // Table rows count from 1 and JSON rows from 0. Reading past the array's end gives an
        // undefined value, so the one row maxRows allows beyond the data gets empty texts. Going
        // through QVariant lets numbers be written as text too.
        doc.write(row, col, rows.at(row - 1).toObject().value(key).toVariant().toString());
    };
    QStringList keys;
    switch (type) {
    case 1: keys = QStringList{"time", "oper", "info"}; break;
    case 2: keys = QStringList{"ch", "type", "time", "oper", "rec", "ip"}; break;
    case 3: break;
    default: keys = QStringList{"time", "num"}; break;
    }
    if (type == 3) {
        for (int row = 1; row <= qMin(r - 1, maxRows); ++row) {
            cell(row, 1, "starttime");
            cell(row, 2, "endtime");
            // The columns between the times and the summary use the keys "0", "1" and so on. With
            // FileCol 7, columns 3 to 5 take "0" to "2" and column 6 takes "summary". The limit of
            // 1000 bounds the loop whatever FileCol says.
            for (int col = 3; col <= c - 2 && col < 1000; ++col)
                cell(row, col, QString::number(col - 3));
            if (c - 1 >= 1)
                cell(row, c - 1, "summary");
        }
    } else {
        for (int row = 1; row <= maxRows; ++row)
            for (int col = 1; col <= keys.size(); ++col)
                cell(row, col, keys.at(col - 1));
    }
    const QString path = QDir(folder).filePath(base + ".xlsx");
    return doc.saveAs(path) ? path : QString();
}

QString uiLanguage(const QString &code)
{
    if (code == QLatin1String("POS") || code == QLatin1String("UKA") || code == QLatin1String("VIE"))
        return QStringLiteral("ENU");
    return code;
}

int clientTypeOfBrand(const QString &brand)
{
    // The brand numbers of the embedded UI: the position in this list.
    static const QStringList table = [] {
        // A name's position is its number, so inserting or reordering names renumbers those that
        // follow.
        QStringList t{"ZEZ", "Vigilant", "Optima", "Sentry", "Nexus", "Aegis", "Horizon", "Lumen", "Vertex",
                      "Argus", "Beacon", "Citadel", "Delta", "Echo", "Falcon", "Garrison", "Harbor", "Ion",
                      "Jade", "Keystone", "Lynx", "Meridian", "Nova", "Generic"};
        // The 24 names take 0 to 23; the filler runs from "OEM024" at 24 to "OEM318" at 318, so
        // its digits match its position.
        while (t.size() < 319)
            t << QStringLiteral("OEM%1").arg(t.size(), 3, 10, QLatin1Char('0'));
        return t;
    }();
    const int i = table.indexOf(brand);
    // An unknown brand shares number 23 with "Generic". The comparison is case-sensitive.
    if (i < 0)
        return 23;
    qDebug() << "web brand" << brand << "type" << i;
    return i;
}

QByteArray faceRequest(const QJsonObject &val)
{
    const QJsonObject data = val.value("Data").toObject();
    if (!val.value("Data").isObject() || !data.value("data").isObject())
        return QByteArray();
    // The device takes the type as text whether the UI wrote it as one or as
    // a number.
    const QString type = data.value("msgType").toVariant().toString();
    return QJsonDocument(QJsonObject{{"msgType", type}, {"data", data.value("data")}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject pageLoginReply(const QJsonObject &reply)
{
    QJsonObject out;
    for (auto it = reply.begin(); it != reply.end(); ++it) {
        const QString k = it.key().toLower();
        // Keys are compared in lower case. The password words match anywhere in a key, so
        // "UserPwdHint" is dropped, while "token" and "cookie" must be the whole key. Nested
        // objects go through the same filter.
        if (k.contains("password") || k.contains("pwd") || k == "token" || k == "cookie")
            continue;
        out.insert(it.key(), it.value().isObject() ? QJsonValue(pageLoginReply(it.value().toObject())) : it.value());
    }
    return out;
}

bool browsableUrl(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) &&
           !u.host().isEmpty();
}

QString decodeWebText(const QString &msg)
{
    QByteArray clean;
    for (QChar c : msg) {
        if (c.unicode() == 0)
            break;
        // Characters outside ASCII become 0 before the narrowing; otherwise U+0141 would be cut to
        // 0x41 and pass as "A". Padding "=" is skipped as well, as the decoder does not need it.
        const char a = char(c.unicode() < 128 ? c.unicode() : 0);
        if ((a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z') || (a >= '0' && a <= '9') || a == '+' || a == '/')
            clean.append(a);
    }
    return QString::fromUtf8(QByteArray::fromBase64(clean));
}

QJsonObject webJsonMessage(const QString &text)
{
    const QJsonDocument d = yd::json::parse(text.toUtf8());
    return d.isObject() ? d.object() : QJsonObject();
}

bool readPageRequest(const QString &msg, PageRequest *out)
{
    const QJsonDocument doc = yd::json::parse(msg.toUtf8());
    if (!doc.isObject())
        return false;
    out->req = doc.object();
    // Going through QVariant accepts the number as well as its text, 5 or "5"; a missing key gives
    // 0.
    out->page = out->req.value("message").toVariant().toInt();
    out->opt = out->req.value("optType").toVariant().toInt();
    return true;
}

bool checkPageFiles(QJsonObject &data, const QStringList &keys, const std::function<bool(const QString &)> &chosen)
{
    for (const QString &key : keys) {
        if (!data.contains(key))
            continue;
        const QString file = data.value(key).toString();
        if (!data.value(key).isString() || (!file.isEmpty() && !chosen(file)))
            return false;
        // `data` is changed key by key, so after a refusal at a later key the earlier ones are
        // already rewritten; the caller must not use it then.
        if (!file.isEmpty())
            data[key] = QFileInfo(file).canonicalFilePath();
    }
    return true;
}

} // namespace webui
