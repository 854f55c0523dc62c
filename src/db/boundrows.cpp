/*
 * Stores rows of variants back to back in one heap buffer and later walks them again to bind them
 * to a statement's parameters. append() and bind() must agree on the layout: a tag byte, then
 * nothing for NULL, eight bytes for a number, or a 32-bit length and the bytes for text or a blob.
 * The buffer records neither row ends nor column counts, so the caller keeps each row's offset and
 * count. There is no locking here; the batch worker appends under its own mutex and swaps the
 * buffer out before it flushes.
 */
#include "boundrows.h"

#include "sqlcipherdriver.h"

#include <QDateTime>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZEZ_UTF8_SSE2 1
#endif

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

enum Tag : char { TagNull, TagInteger, TagReal, TagText, TagBlob };

// A burst of rows may grow the buffer; past this it is given back after the
// flush instead of being kept for the next batch.
constexpr size_t kKeptCapacity = size_t(4) << 20;

// The next value of the buffer (stored unaligned), moving past it.
template <typename T>
T take(const char *&p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

} // namespace

size_t utf16ToUtf8(const ushort *p, size_t n, char *out)
{
    const ushort *const end = p + n;
    char *d = out;
    while (p < end) {
        // Log text is mostly ASCII: copy it eight (then four) units at a time.
#ifdef ZEZ_UTF8_SSE2
        const __m128i high = _mm_set1_epi16(short(0xFF80));
        while (end - p >= 8) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            // A unit is ASCII when its bits 7 to 15 are all zero, so the mask reads 0xFFFF only if
            // all eight are. The pack then narrows without saturating, and only its low eight
            // bytes are stored.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(u, high), _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(u, u));
            d += 8;
            p += 8;
        }
#endif
        while (end - p >= 4) {
            quint64 w;
            std::memcpy(&w, p, sizeof w);
            // The same test on four units at once: 0x00E9 & 0xFF80 leaves 0x0080, so that group
            // goes to the single-unit code below, which converts one unit before the fast loops
            // are tried again.
            if (w & Q_UINT64_C(0xFF80FF80FF80FF80))
                break;
            d[0] = char(p[0]);
            d[1] = char(p[1]);
            d[2] = char(p[2]);
            d[3] = char(p[3]);
            d += 4;
            p += 4;
        }
        if (p == end)
            break;
        uint c = *p++;
        if (c < 0x80) {
            *d++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
            continue;
        }
        // A pair turns two units into four bytes, within the three per unit that the caller
        // provides: D83D DE00 is U+1F600 and gives F0 9F 98 80. Testing p < end first keeps a high
        // surrogate in last place from reading past the input.
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            c = QChar::surrogateToUcs4(ushort(c), *p++);
            *d++ = char(0xF0 | (c >> 18));
            *d++ = char(0x80 | ((c >> 12) & 0x3F));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (QChar::isSurrogate(c))
            c = 0xFFFD;
        *d++ = char(0xE0 | (c >> 12));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
        *d++ = char(0x80 | (c & 0x3F));
    }
    return size_t(d - out);
}

BoundRows::~BoundRows() { std::free(m_data); }

void BoundRows::swap(BoundRows &other) noexcept
{
    // Only the pointer and sizes change hands, so offsets returned by append() stay valid for
    // whichever object now holds the storage.
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
}

char *BoundRows::reserve(size_t extra)
{
    // m_size never exceeds m_capacity, so this subtraction cannot wrap, while m_size + extra
    // could.
    if (extra > m_capacity - m_size) {
        size_t cap = m_capacity ? m_capacity * 2 : 4096;
        // Doubling may still fall short: with 4096 bytes, 4000 of them used, and 10000 wanted,
        // 8192 is too small and the capacity becomes 14000.
        if (cap - m_size < extra)
            cap = m_size + extra;
        char *grown = static_cast<char *>(std::realloc(m_data, cap));
        // A failed realloc leaves the old block allocated, and the members still describe it when
        // the exception leaves.
        if (!grown)
            throw std::bad_alloc();
        m_data = grown;
        m_capacity = cap;
    }
    return m_data + m_size;
}

void BoundRows::clear()
{
    m_size = 0;
    // Doubling from 4096 reaches exactly 4 MiB, which is kept; 8 MiB is freed. The null pointer
    // lets the next reserve() start afresh through realloc.
    if (m_capacity > kKeptCapacity) {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }
}

size_t BoundRows::append(const QVariantList &values)
{
    // An offset, not a pointer, since a later reserve() may move the buffer.
    const size_t start = m_size;
    const auto put = [this](Tag tag, const void *value, size_t n) {
        char *p = reserve(1 + n);
        *p = tag;
        if (n)
            std::memcpy(p + 1, value, n);
        m_size += 1 + n;
    };
    const auto putInteger = [&put](qint64 v) { put(TagInteger, &v, sizeof v); };
    const auto putBytes = [this](Tag tag, const char *bytes, size_t n) {
        char *p = reserve(1 + sizeof(quint32) + n);
        *p = tag;
        const quint32 len = quint32(n);
        std::memcpy(p + 1, &len, sizeof len);
        std::memcpy(p + 1 + sizeof len, bytes, n);
        m_size += 1 + sizeof len + n;
    };
    const auto putText = [this](const QString &s) {
        const size_t units = size_t(s.size());
        // Reserves the worst case, but m_size advances only by what was written: a lone U+00E9
        // reserves 8 bytes and uses 7. The length is known only after the conversion, so its slot
        // is filled last.
        char *p = reserve(1 + sizeof(quint32) + units * 3);
        *p = TagText;
        const quint32 len = quint32(utf16ToUtf8(reinterpret_cast<const ushort *>(s.constData()), units, p + 1 + sizeof len));
        std::memcpy(p + 1, &len, sizeof len);
        m_size += 1 + sizeof len + len;
    };
    for (const QVariant &v : values) {
        // The common types first, without the general dispatch.
        switch (v.userType()) {
        case QMetaType::QString: {
            const QString &s = *static_cast<const QString *>(v.constData());
            if (s.isNull())
                put(TagNull, nullptr, 0);
            else
                putText(s);
            continue;
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
            if (v.isNull())
                put(TagNull, nullptr, 0);
            else if (v.userType() == QMetaType::Int)
                putInteger(*static_cast<const int *>(v.constData()));
            else
                putInteger(*static_cast<const qlonglong *>(v.constData()));
            continue;
        default:
            break;
        }
        switch (SqlCipherDriver::bindKindOf(v)) {
        case SqlCipherDriver::BindKind::Null:
            put(TagNull, nullptr, 0);
            break;
        case SqlCipherDriver::BindKind::Blob: {
            const QByteArray *b = static_cast<const QByteArray *>(v.constData());
            putBytes(TagBlob, b->constData(), size_t(b->size()));
            break;
        }
        case SqlCipherDriver::BindKind::Integer:
            putInteger(v.toLongLong());
            break;
        case SqlCipherDriver::BindKind::Real: {
            const double d = v.toDouble();
            put(TagReal, &d, sizeof d);
            break;
        }
        case SqlCipherDriver::BindKind::DateTimeText:
            putText(v.toDateTime().toString(Qt::ISODateWithMs));
            break;
        case SqlCipherDriver::BindKind::Text:
            putText(v.toString());
            break;
        }
    }
    return start;
}

int BoundRows::bind(sqlite3_stmt *st, size_t offset, int count) const
{
    // The offset and count must belong to the same append() call, as the walk relies on the tags
    // alone to find the next value.
    const char *p = m_data + offset;
    for (int idx = 1; idx <= count; ++idx) {
        int rc = SQLITE_OK;
        const char tag = *p++;
        switch (tag) {
        case TagNull:
            rc = sqlite3_bind_null(st, idx);
            break;
        case TagInteger:
            rc = sqlite3_bind_int64(st, idx, take<qint64>(p));
            break;
        case TagReal:
            rc = sqlite3_bind_double(st, idx, take<double>(p));
            break;
        default: { // text or blob: a length, then the bytes
            const quint32 len = take<quint32>(p);
            // sqlite3_bind_text and sqlite3_bind_blob take an int length; a larger value would
            // turn negative, which for text means reading up to a zero byte.
            if (len > quint32(INT_MAX))
                rc = SQLITE_TOOBIG;
            else if (tag == TagText)
                rc = sqlite3_bind_text(st, idx, p, int(len), SQLITE_STATIC);
            else
                rc = sqlite3_bind_blob(st, idx, p, int(len), SQLITE_STATIC);
            p += len;
            break;
        }
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}
