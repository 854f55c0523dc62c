#include "platecsv.h"

#include <QDebug>
#include <QFile>
#include <QJsonObject>
#include <QTextCodec>

namespace platecsv {

namespace {

bool formulaLead(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
           || c == QLatin1Char('\t');
}

// A leading apostrophe is doubled too, so that the reader's removal of one
// gives back exactly what was written.
bool needsGuard(const QString &v)
{
    return !v.isEmpty() && (formulaLead(v.at(0)) || v.at(0) == QLatin1Char('\''));
}

QString unguard(const QString &v)
{
    if (v.size() >= 2 && v.at(0) == QLatin1Char('\'') && (formulaLead(v.at(1)) || v.at(1) == QLatin1Char('\'')))
        return v.mid(1);
    return v;
}

QString textOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

int numberOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toInt() : 0;
}

struct RawRecord {
    int line = 0;
    QList<QByteArray> fields;
    bool broken = false;
};

// Splits the bytes into records of raw fields. Commas, quotes and line
// feeds are ASCII, so splitting before decoding is safe for UTF-8.
QList<RawRecord> split(const QByteArray &bytes, int firstLine = 1)
{
    QList<RawRecord> out;
    int line = firstLine;
    int i = 0;
    const int n = bytes.size();
    while (i < n) {
        RawRecord rec;
        rec.line = line;
        QByteArray field;
        bool any = false; // the record holds something besides line ends
        for (;;) {
            // One field.
            field.clear();
            if (i < n && bytes.at(i) == '"') {
                any = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    const char c = bytes.at(i++);
                    if (c == '"') {
                        if (i < n && bytes.at(i) == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n')
                        ++line;
                    if (c != '\r')
                        field += c;
                }
                if (!closed)
                    rec.broken = true;
                // Only a comma, a line end or the end may follow a closing quote.
                while (i < n && bytes.at(i) == '\r')
                    ++i;
                if (i < n && bytes.at(i) != ',' && bytes.at(i) != '\n') {
                    rec.broken = true;
                    while (i < n && bytes.at(i) != ',' && bytes.at(i) != '\n')
                        ++i;
                }
            } else {
                while (i < n && bytes.at(i) != ',' && bytes.at(i) != '\n') {
                    if (bytes.at(i) != '\r') {
                        field += bytes.at(i);
                        any = true;
                    }
                    ++i;
                }
            }
            rec.fields << field;
            if (i < n && bytes.at(i) == ',') {
                any = true;
                ++i;
                continue;
            }
            break;
        }
        if (i < n && bytes.at(i) == '\n') {
            ++i;
            ++line;
        }
        if (any)
            out << rec;
    }
    return out;
}

} // namespace

QString encodeField(const QString &value)
{
    QString v = value;
    v.remove(QLatin1Char('\r'));
    if (needsGuard(v))
        v.prepend(QLatin1Char('\''));
    if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n'))) {
        v.replace(QLatin1Char('"'), QLatin1String("\"\""));
        v = QLatin1Char('"') + v + QLatin1Char('"');
    }
    return v;
}

QByteArray write(const QStringList &headerTitles, const QJsonArray &plates)
{
    QString out;
    for (const QString &title : headerTitles)
        out += encodeField(title) + QLatin1Char(',');
    out += QLatin1Char('\n');
    for (const QJsonValue &v : plates) {
        const QJsonObject p = v.toObject();
        const QStringList fields{textOf(p, "Id"),
                                 plateColorWord(numberOf(p, "PlateColor")),
                                 textOf(p, "CarBrand"),
                                 textOf(p, "CarType"),
                                 textOf(p, "Owner"),
                                 plateSexWord(numberOf(p, "Sex")),
                                 textOf(p, "IdCode"),
                                 textOf(p, "Phone"),
                                 textOf(p, "Domicile"),
                                 textOf(p, "Job"),
                                 textOf(p, "Remark")};
        QStringList encoded;
        for (const QString &f : fields)
            encoded << encodeField(f);
        out += encoded.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

ReadResult parse(const QByteArray &bytes)
{
    ReadResult result;
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QList<RawRecord> raw = split(body);
    if (!raw.isEmpty() && raw.first().broken) {
        // A header with an open quote would swallow every plate below it:
        // then the header is its first line alone, whatever it holds.
        int start = 0;
        int line = 1;
        for (;;) {
            int end = body.indexOf('\n', start);
            if (end < 0)
                end = body.size();
            const QByteArray piece = body.mid(start, end - start);
            start = end + 1;
            ++line;
            if (!QByteArray(piece).replace('\r', QByteArray()).isEmpty() || start >= body.size())
                break;
        }
        raw = split(body.mid(start), line);
        raw.prepend(RawRecord()); // the header, skipped below
    }
    for (int r = 1; r < raw.size(); ++r) {
        const RawRecord &rec = raw.at(r);
        ++result.recordLines;
        QStringList fields;
        bool bad = rec.broken;
        for (int f = 0; f < rec.fields.size() && f < kFields && !bad; ++f) {
            QTextCodec::ConverterState state;
            const QString text = utf8->toUnicode(rec.fields.at(f).constData(), rec.fields.at(f).size(), &state);
            if (state.invalidChars > 0 || state.remainingChars > 0)
                bad = true;
            fields << unguard(text);
        }
        if (!bad && (fields.isEmpty() || fields.first().trimmed().isEmpty()))
            bad = true;
        if (bad) {
            result.badLines << rec.line;
            continue;
        }
        while (fields.size() < kFields)
            fields << QString();
        PlateRecord p;
        p.Id = fields.at(0);
        p.PlateColor = fields.at(1).isEmpty() && rec.fields.size() < 2 ? 0 : plateColorCode(fields.at(1));
        p.CarBrand = fields.at(2);
        p.CarType = fields.at(3);
        p.Owner = fields.at(4);
        p.Sex = plateSexCode(fields.at(5));
        p.IdCode = fields.at(6);
        p.Phone = fields.at(7);
        p.Domicile = fields.at(8);
        p.Job = fields.at(9);
        p.Remark = fields.at(10);
        result.records << p;
    }
    return result;
}

bool writeFile(const QString &path, const QStringList &headerTitles, const QJsonArray &plates)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "open file fail";
        return false;
    }
    const QByteArray bytes = write(headerTitles, plates);
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written)
        qDebug() << "open file fail";
    return written && file.error() == QFileDevice::NoError;
}

} // namespace platecsv
