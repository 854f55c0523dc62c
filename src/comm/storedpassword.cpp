#include "storedpassword.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/rand.h>

#include <atomic>
#include <cstring>

namespace {

struct Schedule {
    unsigned char sbox[256];
    unsigned char inv[256];
    unsigned char roundKeys[176];
};

Schedule g_schedule;
std::atomic<bool> g_ready{false};

unsigned char xtime(unsigned char x) { return static_cast<unsigned char>((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

unsigned char gmul(unsigned char a, unsigned char b)
{
    unsigned char p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

void buildSboxes(Schedule &s)
{
    for (int i = 0; i < 256; ++i) {
        unsigned char inv = 0;
        if (i) {
            for (int j = 1; j < 256; ++j)
                if (gmul(static_cast<unsigned char>(i), static_cast<unsigned char>(j)) == 1) {
                    inv = static_cast<unsigned char>(j);
                    break;
                }
        }
        unsigned char x = inv, r = inv;
        for (int k = 0; k < 4; ++k) {
            x = static_cast<unsigned char>((x << 1) | (x >> 7));
            r ^= x;
        }
        r ^= 0x63;
        s.sbox[i] = r;
        s.inv[r] = static_cast<unsigned char>(i);
    }
}

void expandKey(const unsigned char *sbox, const unsigned char key[16], unsigned char rk[176])
{
    static const unsigned char rcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
    std::memcpy(rk, key, 16);
    for (int i = 4; i < 44; ++i) {
        unsigned char t[4];
        std::memcpy(t, rk + (i - 1) * 4, 4);
        if (i % 4 == 0) {
            const unsigned char u = t[0];
            t[0] = static_cast<unsigned char>(sbox[t[1]] ^ rcon[i / 4 - 1]);
            t[1] = sbox[t[2]];
            t[2] = sbox[t[3]];
            t[3] = sbox[u];
        }
        for (int j = 0; j < 4; ++j)
            rk[i * 4 + j] = static_cast<unsigned char>(rk[(i - 4) * 4 + j] ^ t[j]);
    }
}

void addRoundKey(unsigned char st[16], const unsigned char *rk)
{
    for (int i = 0; i < 16; ++i)
        st[i] ^= rk[i];
}

void encryptBlock(const Schedule &s, const unsigned char *rk, unsigned char st[16])
{
    addRoundKey(st, rk);
    for (int round = 1; round <= 10; ++round) {
        unsigned char t[16];
        for (int i = 0; i < 16; ++i) // SubBytes + ShiftRows (column-major state)
            t[i] = s.sbox[st[(i + 4 * (i % 4)) % 16]];
        if (round != 10) {
            for (int c = 0; c < 4; ++c) {
                unsigned char *col = t + 4 * c;
                const unsigned char a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
                const unsigned char all = a0 ^ a1 ^ a2 ^ a3;
                col[0] = static_cast<unsigned char>(a0 ^ all ^ xtime(a0 ^ a1));
                col[1] = static_cast<unsigned char>(a1 ^ all ^ xtime(a1 ^ a2));
                col[2] = static_cast<unsigned char>(a2 ^ all ^ xtime(a2 ^ a3));
                col[3] = static_cast<unsigned char>(a3 ^ all ^ xtime(a3 ^ a0));
            }
        }
        std::memcpy(st, t, 16);
        addRoundKey(st, rk + 16 * round);
    }
}

void decryptBlock(const Schedule &s, const unsigned char *rk, unsigned char st[16])
{
    addRoundKey(st, rk + 160);
    for (int round = 9; round >= 0; --round) {
        unsigned char t[16];
        for (int i = 0; i < 16; ++i) // InvShiftRows + InvSubBytes
            t[(i + 4 * (i % 4)) % 16] = s.inv[st[i]];
        std::memcpy(st, t, 16);
        addRoundKey(st, rk + 16 * round);
        if (round != 0) {
            for (int c = 0; c < 4; ++c) {
                unsigned char *col = st + 4 * c;
                const unsigned char a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
                col[0] = static_cast<unsigned char>(gmul(a0, 14) ^ gmul(a1, 11) ^ gmul(a2, 13) ^ gmul(a3, 9));
                col[1] = static_cast<unsigned char>(gmul(a0, 9) ^ gmul(a1, 14) ^ gmul(a2, 11) ^ gmul(a3, 13));
                col[2] = static_cast<unsigned char>(gmul(a0, 13) ^ gmul(a1, 9) ^ gmul(a2, 14) ^ gmul(a3, 11));
                col[3] = static_cast<unsigned char>(gmul(a0, 11) ^ gmul(a1, 13) ^ gmul(a2, 9) ^ gmul(a3, 14));
            }
        }
    }
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int b64Value(char c)
{
    if (static_cast<unsigned char>(c) & 0x80)
        return -1;
    const char *p = c ? std::strchr(kAlphabet, c) : nullptr;
    return p ? int(p - kAlphabet) : -1;
}

} // namespace

namespace yd::storedpw {

bool setAppKey(const QByteArray &key)
{
    if (key.size() != kKeyBytes)
        return false;
    Schedule s;
    buildSboxes(s);
    expandKey(s.sbox, reinterpret_cast<const unsigned char *>(key.constData()), s.roundKeys);
    g_schedule = s;
    g_ready = true;
    return true;
}

bool hasAppKey() { return g_ready; }

QByteArray loadOrCreateAppKeyFile(const QString &path)
{
    QFile f(path);
    if (f.exists()) {
        // A key others may read protects nothing: tightened to the owner, as
        // the database key is.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        if ((f.permissions() & others) && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return {};
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray key = QByteArray::fromHex(f.readAll().trimmed());
        return key.size() == kKeyBytes ? key : QByteArray();
    }
    QByteArray key(kKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeyBytes) != 1)
        return {};
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key.toHex() + '\n');
    if (!out.commit())
        return {};
    return key;
}

QString encodeStoredPassword(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    if (utf8.isEmpty() || utf8.size() > kStoredBytes || !g_ready)
        return QString();
    unsigned char buf[kStoredBytes] = {};
    std::memcpy(buf, utf8.constData(), size_t(utf8.size()));
    aesEncryptWithAppKey(buf, kStoredBytes);
    char text[4 * ((kStoredBytes + 2) / 3) + 1];
    base64EncodeRaw(text, buf, kStoredBytes);
    return QString::fromLatin1(text);
}

QString decodeStoredPassword(const QString &stored)
{
    const QByteArray text = stored.toLatin1();
    if (text.size() != 44 || !g_ready)
        return QString();
    unsigned char buf[33] = {};
    if (base64DecodeRaw(buf, text.constData()) != kStoredBytes)
        return QString();
    aesDecryptWithAppKey(buf, kStoredBytes);
    return QString::fromUtf8(reinterpret_cast<const char *>(buf), int(strnlen(reinterpret_cast<char *>(buf), kStoredBytes)));
}

QString takeSealedSetting(QSettings &settings, const QString &plainKey, const QString &sealedKey)
{
    const QString clear = settings.value(plainKey).toString();
    if (!clear.isEmpty() && hasAppKey()) {
        const QString sealed = encodeStoredPassword(clear);
        if (!sealed.isNull()) {
            settings.setValue(sealedKey, sealed);
            settings.remove(plainKey);
            settings.sync();
            return clear;
        }
    }
    if (!clear.isEmpty())
        return clear;
    return decodeStoredPassword(settings.value(sealedKey).toString());
}

} // namespace yd::storedpw

unsigned char *aesEncryptWithAppKey(unsigned char *buf, int length)
{
    if (length < 0 || !g_ready)
        return buf;
    if (length == 0)
        length = int(std::strlen(reinterpret_cast<char *>(buf))) + 1;
    const int blocks = (length - 1) / 16 + 1;
    for (int b = 0; b < blocks; ++b)
        encryptBlock(g_schedule, g_schedule.roundKeys, buf + 16 * b);
    return buf;
}

unsigned char *aesDecryptWithAppKey(unsigned char *buf, int length)
{
    if (length <= 0 || !g_ready)
        return buf;
    for (int off = 0; off < length; off += 16)
        decryptBlock(g_schedule, g_schedule.roundKeys, buf + off);
    return buf;
}

void aes128EncryptBlock(const unsigned char key[16], const unsigned char in[16], unsigned char out[16])
{
    static const Schedule tables = [] {
        Schedule s;
        buildSboxes(s);
        return s;
    }();
    unsigned char rk[176];
    expandKey(tables.sbox, key, rk);
    std::memcpy(out, in, 16);
    encryptBlock(tables, rk, out);
}

void base64EncodeRaw(char *out, const unsigned char *in, unsigned length)
{
    unsigned o = 0;
    for (unsigned i = 0; i < length; i += 3) {
        const unsigned a = in[i];
        const unsigned b = i + 1 < length ? in[i + 1] : 0;
        const unsigned c = i + 2 < length ? in[i + 2] : 0;
        out[o++] = kAlphabet[a >> 2];
        out[o++] = kAlphabet[((a & 3) << 4) | (b >> 4)];
        out[o++] = i + 1 < length ? kAlphabet[((b & 15) << 2) | (c >> 6)] : '=';
        out[o++] = i + 2 < length ? kAlphabet[c & 63] : '=';
    }
    out[o] = '\0';
}

int base64DecodeRaw(unsigned char *out, const char *in)
{
    if (in[0] == '+' && in[1] == ' ')
        in += 2;
    if (in[0] == '\r')
        return 0;
    int count = 0;
    for (;;) {
        const int a = b64Value(in[0]);
        if (a < 0)
            return -1;
        const int b = b64Value(in[1]);
        if (b < 0)
            return -1;
        const bool thirdPad = in[2] == '=';
        const int c = thirdPad ? 0 : b64Value(in[2]);
        if (c < 0)
            return -1;
        const bool fourthPad = in[3] == '=';
        const int d = fourthPad ? 0 : b64Value(in[3]);
        if (d < 0)
            return -1;
        out[count++] = static_cast<unsigned char>((a << 2) | (b >> 4));
        if (!thirdPad) {
            out[count++] = static_cast<unsigned char>((b << 4) | (c >> 2));
            if (!fourthPad)
                out[count++] = static_cast<unsigned char>((c << 6) | d);
        }
        in += 4;
        if (thirdPad || fourthPad || in[0] == '\0' || in[0] == '\r')
            return count;
    }
}
