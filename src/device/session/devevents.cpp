#include "devevents.h"

#include <QByteArray>

#include <cstring>
#include <new>

namespace {

// Length of a text up to its first zero byte, reading at most `limit` bytes.
int boundedLength(const char *text, int limit)
{
    if (limit <= 0)
        return 0;
    const void *zero = std::memchr(text, 0, size_t(limit));
    return zero ? int(static_cast<const char *>(zero) - text) : limit;
}

// `n` bytes of `src` followed by two zero bytes, in a zero-filled buffer.
char *copyWithTerminator(const void *src, int n)
{
    char *buffer = new char[size_t(n) + 2]();
    if (n > 0)
        std::memcpy(buffer, src, size_t(n));
    return buffer;
}

} // namespace

// ---- QDevDataEvent ---------------------------------------------------------------

QDevDataEvent::QDevDataEvent(int type) : QEvent(QEvent::Type(type)) {}

QDevDataEvent::QDevDataEvent(int type, int msgId, int result, const char *text, void *user, int maxLength)
    : QEvent(QEvent::Type(type)), user(user), msgId(msgId), result(result)
{
    copyText(text, maxLength);
}

QDevDataEvent::QDevDataEvent(int type, const char *text, void *user) : QEvent(QEvent::Type(type)), user(user)
{
    copyText(text, kDevEventMaxCopy);
}

QDevDataEvent *QDevDataEvent::bytes(int type, const void *bytes, int length, void *user)
{
    auto *e = new QDevDataEvent(type);
    e->user = user;
    e->copyBytes(bytes, length);
    return e;
}

QDevDataEvent *QDevDataEvent::namedBytes(int type, const char *name, const void *bytes, int length, void *user)
{
    auto *e = QDevDataEvent::bytes(type, bytes, length, user);
    e->name = QString::fromLatin1(name);
    return e;
}

QDevDataEvent *QDevDataEvent::namedText(int type, const char *name, const char *text, void *user)
{
    auto *e = new QDevDataEvent(type, text, user);
    e->name = QString::fromLatin1(name);
    return e;
}

QDevDataEvent::~QDevDataEvent()
{
    delete[] data;
}

void QDevDataEvent::copyText(const char *text, int maxLength)
{
    if (!text)
        return;
    length = boundedLength(text, qMin(maxLength, kDevEventMaxCopy));
    data = copyWithTerminator(text, length);
}

void QDevDataEvent::copyBytes(const void *bytes, int n)
{
    length = n;
    if (n > 0 && bytes)
        data = copyWithTerminator(bytes, n);
}

QByteArray QDevDataEvent::payload() const
{
    return data && length > 0 ? QByteArray(data, length) : QByteArray();
}

// ---- QAlaramEvent ------------------------------------------------------------------

QAlaramEvent::QAlaramEvent(int type, int alarmType, const char *bytes, int n, devBase *device)
    : QEvent(QEvent::Type(type)), alarmType(alarmType), device(device)
{
    length = bytes ? qBound(0, n, kDevEventMaxCopy) : 0;
    data = copyWithTerminator(bytes, length);
}

QAlaramEvent::~QAlaramEvent()
{
    delete[] data;
}

// ---- QPicDataEvent -----------------------------------------------------------------

QPicDataEvent::QPicDataEvent(int type, const void *bytes, int n, void *user, void *owner)
    : QEvent(QEvent::Type(type)), owner(owner), user(user)
{
    if (bytes && n > 0) {
        length = n;
        data = new char[size_t(n)];
        std::memcpy(data, bytes, size_t(n));
    }
}

QPicDataEvent::~QPicDataEvent()
{
    delete[] data;
}
