#include "livefacealarm.h"

#include <cstring>
#include <limits>

namespace {

// The members of the live face, object and plate reports that hold a
// picture: snapshot, library picture and background of a face, the object's
// snapshot and scene, the plate and its scene.
const char *const kPictureKeys[] = {"Image1", "Image2", "Image4", "ObjectImage", "Background", "PlateImg", "BgImg"};

// A walk over JSON text that parsed: strings and the structure around them.
// Every step checks the end, so that text that did not parse after all ends
// the walk rather than reading past it.
struct Walk {
    const char *p;
    const char *end;

    void space()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    bool at(char c)
    {
        space();
        return p < end && *p == c;
    }
    bool take(char c)
    {
        if (!at(c))
            return false;
        ++p;
        return true;
    }
    // A string at `p`: its text between the quotes, and whether it has
    // escapes.
    bool string(const char **text, int *size, bool *escaped)
    {
        if (!at('"'))
            return false;
        const char *begin = ++p;
        bool esc = false;
        while (p < end && *p != '"') {
            // A raw control character (JSON has none unescaped) may be read
            // otherwise by the parser: the text is as unsure as an escaped one.
            if (uchar(*p) < 0x20)
                esc = true;
            if (*p == '\\') {
                esc = true;
                if (++p >= end)
                    return false;
            }
            ++p;
        }
        if (p >= end)
            return false;
        *text = begin;
        *size = int(p - begin);
        *escaped = esc;
        ++p;
        return true;
    }
    bool skipValue()
    {
        space();
        if (p >= end)
            return false;
        if (*p == '"') {
            const char *t;
            int n;
            bool e;
            return string(&t, &n, &e);
        }
        if (*p == '{' || *p == '[') {
            int depth = 0;
            while (p < end) {
                const char c = *p;
                if (c == '"') {
                    const char *t;
                    int n;
                    bool e;
                    if (!string(&t, &n, &e))
                        return false;
                    continue;
                }
                ++p;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        // A number or a literal.
        const char *begin = p;
        while (p < end && *p != ',' && *p != '}' && *p != ']' && *p != ' ' && *p != '\t' && *p != '\n' &&
               *p != '\r')
            ++p;
        return p > begin;
    }
};

// The picture key `text` names, or null.
const char *pictureKeyOf(const char *text, int size)
{
    for (const char *key : kPictureKeys)
        if (int(qstrlen(key)) == size && qstrncmp(key, text, uint(size)) == 0)
            return key;
    return nullptr;
}

// One element of a report array: the raw texts of its picture members.
// False when the walk failed.
bool walkElement(Walk &w, QVector<LiveFaceAlarm::RawText> *texts)
{
    if (!w.take('{'))
        return w.skipValue();
    QVector<const char *> seen;
    QVector<const char *> twice;
    bool trusted = true;
    if (w.take('}'))
        return true;
    for (;;) {
        const char *key;
        int size;
        bool escaped;
        if (!w.string(&key, &size, &escaped) || !w.take(':'))
            return false;
        // An escaped key may spell a picture key: none of this element's
        // raw texts is sure to be the value parsed then.
        if (escaped)
            trusted = false;
        const char *picture = escaped ? nullptr : pictureKeyOf(key, size);
        if (picture) {
            (seen.contains(picture) ? twice : seen).append(picture);
            if (w.at('"')) {
                const char *text;
                int n;
                bool e;
                if (!w.string(&text, &n, &e))
                    return false;
                texts->append({QLatin1String(picture), text, n});
            } else if (!w.skipValue()) {
                return false;
            }
        } else if (!w.skipValue()) {
            return false;
        }
        if (w.take(','))
            continue;
        if (!w.take('}'))
            return false;
        break;
    }
    if (!trusted) {
        texts->clear();
        return true;
    }
    // A key given twice: which of its values the parser kept is its own
    // business.
    for (int i = texts->size() - 1; i >= 0; --i)
        if (twice.contains(texts->at(i).key.data()))
            texts->removeAt(i);
    return true;
}

// Undoes the JSON escapes of a picture's raw text; false when the text is
// not plain ASCII after all (the parsed value is decoded instead).
bool unescaped(const char *text, int size, QByteArray *out)
{
    out->clear();
    out->reserve(size);
    for (int i = 0; i < size; ++i) {
        const char c = text[i];
        if (uchar(c) >= 0x80 || uchar(c) < 0x20)
            return false;
        if (c != '\\') {
            out->append(c);
            continue;
        }
        if (++i >= size)
            return false;
        switch (text[i]) {
        case '"': out->append('"'); break;
        case '\\': out->append('\\'); break;
        case '/': out->append('/'); break;
        case 'b': out->append('\b'); break;
        case 'f': out->append('\f'); break;
        case 'n': out->append('\n'); break;
        case 'r': out->append('\r'); break;
        case 't': out->append('\t'); break;
        case 'u': {
            if (i + 4 >= size)
                return false;
            bool ok = false;
            const uint code = QByteArray(text + i + 1, 4).toUInt(&ok, 16);
            if (!ok || code >= 0x80)
                return false;
            out->append(char(code));
            i += 4;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// The length of the raw text of picture member `key` in `raw`, or past
// any limit when `raw` has none.
int rawSizeOf(const QVector<LiveFaceAlarm::RawText> *raw, const QString &key)
{
    for (int i = 0; raw && i < raw->size(); ++i)
        if (key == raw->at(i).key)
            return raw->at(i).size;
    return std::numeric_limits<int>::max();
}

} // namespace

bool LiveFaceAlarm::isPictureKey(QLatin1String key)
{
    for (const char *k : kPictureKeys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

bool LiveFaceAlarm::isPictureKey(const QString &key)
{
    for (const char *k : kPictureKeys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

const QVector<QVector<LiveFaceAlarm::RawText>> *LiveFaceAlarm::RawReportTexts::of(const char *array) const
{
    const int i = arrays.indexOf(QByteArray(array));
    return i < 0 ? nullptr : &elements.at(i);
}

LiveFaceAlarm::RawReportTexts LiveFaceAlarm::scanPictureTexts(const QByteArray &json)
{
    RawReportTexts out;
    Walk w{json.constData(), json.constData() + json.size()};
    if (!w.take('{') || w.take('}'))
        return out;
    QVector<QByteArray> twice;
    for (;;) {
        const char *key;
        int size;
        bool escaped;
        // An escaped name may spell an array's: no array is sure then.
        if (!w.string(&key, &size, &escaped) || escaped || !w.take(':'))
            return {};
        const QByteArray name(key, size);
        if (w.take('[')) {
            QVector<QVector<RawText>> elements;
            if (!w.take(']')) {
                for (;;) {
                    QVector<RawText> texts;
                    if (!walkElement(w, &texts))
                        return {};
                    elements.append(texts);
                    if (w.take(','))
                        continue;
                    if (!w.take(']'))
                        return {};
                    break;
                }
            }
            if (out.arrays.contains(name))
                twice.append(name);
            out.arrays.append(name);
            out.elements.append(elements);
        } else if (!w.skipValue()) {
            return {};
        } else if (out.arrays.contains(name)) {
            twice.append(name);
        }
        if (w.take(','))
            continue;
        if (!w.take('}'))
            return {};
        break;
    }
    for (int i = out.arrays.size() - 1; i >= 0; --i) {
        if (twice.contains(out.arrays.at(i))) {
            out.arrays.removeAt(i);
            out.elements.removeAt(i);
        }
    }
    return out;
}

LiveFaceAlarm::LiveFaceAlarm(const QJsonObject &report, const QVector<RawText> *raw)
{
    for (auto it = report.constBegin(); it != report.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        // A text longer than any card takes is never decoded: it stays in
        // the report as it came, which shows no picture, as before. Its raw
        // text is at least as long as the value (escapes only shorten it),
        // so within the limit it answers without a copy of the value, which
        // is twice the picture's size as UTF-16, for every picture.
        if (!value.isString() || !isPictureKey(key) ||
            (rawSizeOf(raw, key) > kMaxPictureText && value.toString().size() > kMaxPictureText)) {
            m_report.insert(key, value);
            continue;
        }
        Picture picture;
        picture.key = key;
        bool decoded = false;
        for (int i = 0; raw && !decoded && i < raw->size(); ++i) {
            const RawText &r = raw->at(i);
            if (key != r.key)
                continue;
            if (!memchr(r.text, '\\', size_t(r.size))) {
                // Straight from the report's text: no copy of the text at all.
                bool plain = true;
                for (int c = 0; plain && c < r.size; ++c)
                    plain = uchar(r.text[c]) >= 0x20 && uchar(r.text[c]) < 0x80;
                if (plain) {
                    picture.bytes = QByteArray::fromBase64(QByteArray::fromRawData(r.text, r.size));
                    picture.textSize = r.size;
                    decoded = true;
                }
            } else {
                QByteArray text;
                if (unescaped(r.text, r.size, &text)) {
                    picture.bytes = QByteArray::fromBase64(text);
                    picture.textSize = text.size();
                    decoded = true;
                }
            }
        }
        if (!decoded) {
            const QString text = value.toString();
            // The raw text bounded the value above only where it was found;
            // the value itself is held to the limit here all the same.
            if (text.size() > kMaxPictureText) {
                m_report.insert(key, value);
                continue;
            }
            picture.bytes = QByteArray::fromBase64(text.toLatin1());
            picture.textSize = text.size();
        }
        m_pictures.append(picture);
    }
}

int LiveFaceAlarm::find(QLatin1String key) const
{
    for (int i = 0; i < m_pictures.size(); ++i)
        if (m_pictures.at(i).key == key)
            return i;
    return -1;
}

void LiveFaceAlarm::insert(QLatin1String key, const QJsonValue &value)
{
    const int i = find(key);
    if (i >= 0)
        m_pictures.removeAt(i);
    m_report.insert(key, value);
}

void LiveFaceAlarm::remove(QLatin1String key)
{
    const int i = find(key);
    if (i >= 0)
        m_pictures.removeAt(i);
    m_report.remove(key);
}

QByteArray LiveFaceAlarm::picture(QLatin1String key) const
{
    const int i = find(key);
    return i < 0 ? QByteArray() : m_pictures.at(i).bytes;
}

int LiveFaceAlarm::pictureTextSize(QLatin1String key) const
{
    const int i = find(key);
    return i < 0 ? 0 : m_pictures.at(i).textSize;
}

QString LiveFaceAlarm::pictureText(QLatin1String key) const
{
    const int i = find(key);
    return i < 0 ? m_report.value(key).toString() : QString::fromLatin1(m_pictures.at(i).bytes.toBase64());
}

QJsonObject LiveFaceAlarm::toJson() const
{
    QJsonObject out = m_report;
    for (const Picture &p : m_pictures)
        out.insert(p.key, QString::fromLatin1(p.bytes.toBase64()));
    return out;
}
