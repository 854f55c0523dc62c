#include "json_document.h"

#include "hex_digit.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace yd::json {
namespace {

// Qt refuses documents nested 1,024 deep; from here on a text goes to it
// as it is.
constexpr int kDepthLimit = 1000;

// Qt 5.15 keeps the last member of a repeated key only in objects of fewer
// members than this; in larger ones its sort mixes the members up (it keeps
// another one, whichever), a plainly wrong document.
constexpr size_t kQtSortsWell = 17;

// Reads a text as Qt's parser reads it and notes, object by object, the
// members that a later member of the same key replaces. Keys are compared as
// Qt compares them: as the UTF-16 code units Qt makes of them. Where Qt
// refuses the text for certain (bytes that are no UTF-8, a broken
// structure) or nests deeper than the scan goes, the scan stops: what was
// noted before stays true, since the text before is read alike.
class Scanner {
public:
    explicit Scanner(const QByteArray &text) : m_p(text.constData()), m_n(text.size()) {}

    bool run()
    {
        if (m_n >= 3 && uchar(m_p[0]) == 0xEF && uchar(m_p[1]) == 0xBB && uchar(m_p[2]) == 0xBF)
            m_i = 3; // Qt skips a byte-order mark
        space();
        if (m_i >= m_n || (m_p[m_i] != '{' && m_p[m_i] != '['))
            return false;
        bool unsure = false;
        if (!value(0, &unsure))
            return false;
        space();
        return m_i == m_n;
    }

    std::vector<std::pair<int, int>> leftOut;
    bool qtMixesUp = false;

private:
    // Qt compares two keys written without escapes as bytes, up to the
    // first NUL (of the same length); any other two as UTF-16 code units.
    struct Member {
        std::u16string key;
        bool escaped = false;
        int plainSize = 0;     // unescaped: its bytes
        int plainCompared = 0; // and those Qt compares: up to and with the first NUL
        bool hasNul = false;
        int keyBegin = 0; // its opening quote
        int after = 0;    // past the comma that follows it
        // Its value holds a number whose conversion Qt may refuse (an
        // exponent, many digits), which the scan does not decide: such a
        // member is never left out, so that Qt's verdict on it stands.
        bool unsure = false;
    };

    bool sameKey(const Member &a, const Member &b) const
    {
        if (!a.escaped && !b.escaped)
            return a.plainSize == b.plainSize && a.plainCompared == b.plainCompared &&
                   std::memcmp(m_p + a.keyBegin + 1, m_p + b.keyBegin + 1, size_t(a.plainCompared)) == 0;
        return a.key == b.key;
    }

    void space()
    {
        while (m_i < m_n && (m_p[m_i] == ' ' || m_p[m_i] == '\t' || m_p[m_i] == '\n' || m_p[m_i] == '\r'))
            ++m_i;
    }

    bool word(const char *w)
    {
        const int len = int(std::strlen(w));
        if (m_n - m_i < len || std::memcmp(m_p + m_i, w, size_t(len)) != 0)
            return false;
        m_i += len;
        return true;
    }

    bool digits()
    {
        const int from = m_i;
        while (m_i < m_n && m_p[m_i] >= '0' && m_p[m_i] <= '9')
            ++m_i;
        return m_i > from;
    }

    // Qt's extent of a number: a sign, a 0 or any digits, a point and any
    // digits, an exponent. One digit at least before the exponent, and one
    // in it, as Qt's conversion wants. `unsure` when Qt's conversion may
    // still refuse it (out of a double's range).
    bool number(bool *unsure)
    {
        const int from = m_i;
        if (m_i < m_n && m_p[m_i] == '-')
            ++m_i;
        bool digit = false;
        if (m_i < m_n && m_p[m_i] == '0') {
            ++m_i;
            digit = true;
        } else {
            digit = digits();
        }
        if (m_i < m_n && m_p[m_i] == '.') {
            ++m_i;
            digit = digits() || digit;
        }
        *unsure = m_i - from > 20;
        if (m_i < m_n && (m_p[m_i] == 'e' || m_p[m_i] == 'E')) {
            ++m_i;
            if (m_i < m_n && (m_p[m_i] == '+' || m_p[m_i] == '-'))
                ++m_i;
            digit = digits() && digit;
            *unsure = true;
        }
        if (digit && *unsure) {
            // Qt refuses a number that comes out infinite or all lost to
            // zero; one the C library reads in range it takes.
            double v = 0;
            const auto r = std::from_chars(m_p + from, m_p + m_i, v);
            *unsure = r.ec != std::errc() || r.ptr != m_p + m_i;
        }
        return digit;
    }

    // Four hex digits at the position; -1 when they are not.
    int hex4() const
    {
        if (m_n - m_i < 4)
            return -1;
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = yd::hexDigit(m_p[m_i + k]);
            if (h < 0)
                return -1;
            v = v * 16 + h;
        }
        return v;
    }

    static void appendUnit(std::u16string *out, uint unit)
    {
        if (out)
            out->push_back(char16_t(unit));
    }

    // A string from its opening quote; its UTF-16 code units into `key`
    // when asked, as Qt makes them.
    bool string(std::u16string *key)
    {
        ++m_i;
        while (m_i < m_n) {
            const uchar c = uchar(m_p[m_i]);
            if (c == '"') {
                ++m_i;
                return true;
            }
            if (c == '\\') {
                if (m_i + 1 >= m_n)
                    return false;
                const uchar e = uchar(m_p[m_i + 1]);
                m_i += 2;
                switch (e) {
                case 'b': appendUnit(key, 0x08); break;
                case 'f': appendUnit(key, 0x0C); break;
                case 'n': appendUnit(key, 0x0A); break;
                case 'r': appendUnit(key, 0x0D); break;
                case 't': appendUnit(key, 0x09); break;
                case 'u': {
                    const int v = hex4();
                    if (v < 0)
                        return false;
                    m_i += 4;
                    appendUnit(key, uint(v));
                    break;
                }
                default:
                    // Qt takes any other escaped byte as itself; one of
                    // 0x80 and up it reads as a signed char, which gives
                    // the two units of that negative number.
                    if (e < 0x80) {
                        appendUnit(key, e);
                    } else {
                        const uint ch = uint(int(static_cast<signed char>(e)));
                        appendUnit(key, ((ch >> 10) + 0xD7C0) & 0xFFFF);
                        appendUnit(key, ch % 0x400 + 0xDC00);
                    }
                }
                continue;
            }
            if (c < 0x80) {
                appendUnit(key, c);
                ++m_i;
                continue;
            }
            int len = 0;
            uint cp = 0;
            if (c >= 0xC2 && c <= 0xDF) {
                len = 2;
                cp = c & 0x1F;
            } else if (c >= 0xE0 && c <= 0xEF) {
                len = 3;
                cp = c & 0x0F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                len = 4;
                cp = c & 0x07;
            } else {
                return false;
            }
            if (m_n - m_i < len)
                return false;
            for (int k = 1; k < len; ++k) {
                const uchar d = uchar(m_p[m_i + k]);
                if ((d & 0xC0) != 0x80)
                    return false;
                cp = (cp << 6) | (d & 0x3F);
            }
            if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            if (cp >= 0x10000) {
                appendUnit(key, 0xD800 + ((cp - 0x10000) >> 10));
                appendUnit(key, 0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                appendUnit(key, cp);
            }
            m_i += len;
        }
        return false;
    }

    // `unsure`: the value holds a number Qt's conversion may refuse.
    bool value(int depth, bool *unsure)
    {
        *unsure = false;
        if (depth >= kDepthLimit)
            return false;
        space();
        if (m_i >= m_n)
            return false;
        const char c = m_p[m_i];
        if (c == '{')
            return object(depth, unsure);
        if (c == '[')
            return array(depth, unsure);
        if (c == '"')
            return string(nullptr);
        if (c == 't')
            return word("true");
        if (c == 'f')
            return word("false");
        if (c == 'n')
            return word("null");
        return number(unsure);
    }

    // After an opening bracket (no comma yet) or an element: the `close`
    // that ends the container, a comma after an element, or neither. Right
    // after the bracket, anything but the close is the first element
    // (`Comma`, nothing read).
    enum class Next { Close, Comma, Broken };
    Next after(char close, bool commaAllowed)
    {
        space();
        if (m_i >= m_n)
            return Next::Broken;
        if (m_p[m_i] == close) {
            ++m_i;
            return Next::Close;
        }
        if (commaAllowed && m_p[m_i] == ',') {
            ++m_i;
            return Next::Comma;
        }
        return commaAllowed ? Next::Broken : Next::Comma;
    }

    bool array(int depth, bool *unsure)
    {
        ++m_i;
        if (after(']', false) == Next::Close)
            return true;
        for (;;) {
            bool inner = false;
            const bool read = value(depth + 1, &inner);
            *unsure = *unsure || inner;
            if (!read)
                return false;
            const Next next = after(']', true);
            if (next != Next::Comma)
                return next == Next::Close;
        }
    }

    bool object(int depth, bool *unsure)
    {
        ++m_i;
        if (after('}', false) == Next::Close)
            return true;
        // A member is noted when the next of its key comes, not when the
        // object ends: a scan that stops inside the object keeps it, and the
        // last member of a key is the one read whatever comes after.
        std::vector<Member> members;
        std::unordered_map<std::u16string, size_t> lastOf; // for large objects
        bool repeats = false, nulKey = false;
        const auto done = [&](bool whole) {
            // Qt's sort of a larger object's members mixes up which member
            // of a repeated key it keeps. So does a key written without
            // escapes that holds a NUL: Qt compares it up to the NUL with
            // its like and whole with an escaped key, which is no one order
            // for its sort.
            if (repeats && (members.size() >= kQtSortsWell || nulKey))
                qtMixesUp = true;
            return whole;
        };
        for (;;) {
            space();
            if (m_i >= m_n || m_p[m_i] != '"')
                return done(false);
            Member m;
            m.keyBegin = m_i;
            if (!string(&m.key))
                return done(false);
            const char *text = m_p + m.keyBegin + 1;
            m.plainSize = m_i - m.keyBegin - 2;
            m.escaped = std::memchr(text, '\\', size_t(m.plainSize)) != nullptr;
            if (!m.escaped) {
                const void *nul = std::memchr(text, 0, size_t(m.plainSize));
                m.hasNul = nul != nullptr;
                nulKey = nulKey || m.hasNul;
                m.plainCompared = nul ? int(static_cast<const char *>(nul) + 1 - text) : m.plainSize;
            }
            space();
            if (m_i >= m_n || m_p[m_i] != ':')
                return done(false);
            ++m_i;
            const bool read = value(depth + 1, &m.unsure);
            *unsure = *unsure || m.unsure;
            repeats = noteEarlier(members, lastOf, m) || repeats;
            members.push_back(std::move(m));
            if (!read)
                return done(false);
            const Next next = after('}', true);
            if (next != Next::Comma)
                return done(next == Next::Close);
            members.back().after = m_i;
        }
    }

    // The last earlier member of `next`'s key is read by nobody: it is left
    // out, unless it holds a number Qt may refuse (Qt's verdict on it
    // stands then). True when the key came before.
    bool noteEarlier(const std::vector<Member> &members, std::unordered_map<std::u16string, size_t> &lastOf,
                     const Member &next)
    {
        constexpr size_t kShort = 32;
        const bool mapped = members.size() >= kShort;
        if (mapped && lastOf.empty())
            for (size_t k = 0; k < members.size(); ++k)
                lastOf[members[k].key] = k;
        const Member *earlier = nullptr;
        if (!mapped || next.hasNul) {
            for (size_t k = members.size(); k-- > 0;)
                if (sameKey(members[k], next)) {
                    earlier = &members[k];
                    break;
                }
        } else {
            // Without a NUL in `next`, its equals are those of the same
            // code units.
            const auto it = lastOf.find(next.key);
            if (it != lastOf.end())
                earlier = &members[it->second];
        }
        if (mapped)
            lastOf[next.key] = members.size();
        if (earlier && !earlier->unsure)
            leftOut.emplace_back(earlier->keyBegin, earlier->after);
        return earlier != nullptr;
    }

    const char *m_p;
    int m_n;
    int m_i = 0;
};

} // namespace

QVector<QPair<int, int>> repeatedMembers(const QByteArray &text, bool *qtMixesUp)
{
    // A text Qt refuses still has the members noted before the point where
    // the scan stopped: the text up to there is read alike.
    Scanner s(text);
    s.run();
    if (qtMixesUp)
        *qtMixesUp = s.qtMixesUp;
    if (s.leftOut.empty())
        return {};
    std::sort(s.leftOut.begin(), s.leftOut.end());
    QVector<QPair<int, int>> out;
    // A member inside one left out goes with it.
    for (const auto &r : s.leftOut)
        if (out.isEmpty() || r.first >= out.last().second)
            out.append(qMakePair(r.first, r.second));
    return out;
}

QJsonDocument parse(const QByteArray &text, QJsonParseError *error)
{
    const QVector<QPair<int, int>> left = repeatedMembers(text);
    if (left.isEmpty())
        return QJsonDocument::fromJson(text, error);
    // Each member left out becomes spaces, its comma too: Qt reads the
    // object as if the member were not there, and nothing else moves (an
    // error's offset stays where it was).
    QByteArray copy(text.constData(), text.size());
    char *d = copy.data();
    for (const auto &r : left)
        std::memset(d + r.first, ' ', size_t(r.second - r.first));
    return QJsonDocument::fromJson(copy, error);
}

} // namespace yd::json
