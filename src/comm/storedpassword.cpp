#include "storedpassword.h"

#include "x25519.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct Schedule {
    unsigned char sbox[256];
    unsigned char inv[256];
    unsigned char roundKeys[176];
};

Schedule g_schedule;
std::atomic<bool> g_ready{false};
// The key itself, for the sealed form; setAppKey may run again when restored
// data bring their own key.
std::mutex g_keyLock;
QByteArray g_key;

QByteArray currentKey()
{
    std::lock_guard<std::mutex> lock(g_keyLock);
    return g_key;
}

constexpr int kNonceBytes = 12, kTagBytes = 16, kBlockBytes = 32;
// The sealed layout of the GCM helper puts one byte in front; the stored text
// leaves it out.
constexpr char kSealLead = char(0xB0);
// What the sealing key is derived for: the application key seals nothing
// else with this label.
const char kSealLabel[] = "stored secrets";

// The 32-byte AES-256 key of a 16-byte application key (HKDF-SHA256, no
// salt). The last key asked for is kept: every row of a device table asks
// with the same one.
QByteArray sealingKey(const QByteArray &appKey)
{
    static std::mutex lock;
    static QByteArray lastApp, lastKey;
    std::lock_guard<std::mutex> guard(lock);
    if (!lastApp.isEmpty() && lastApp == appKey)
        return lastKey;
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr,
                                                                  EVP_KDF_CTX_free);
    if (!ctx)
        return {};
    char digest[] = "SHA256";
    QByteArray ikm = appKey, info(kSealLabel);
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.data(), size_t(ikm.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), size_t(info.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray key(32, '\0');
    if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char *>(key.data()), size_t(key.size()), params) != 1)
        return {};
    lastApp = appKey;
    lastKey = key;
    return key;
}

QString textBeforeZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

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
    {
        std::lock_guard<std::mutex> lock(g_keyLock);
        g_key = key;
    }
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

bool isSealedForm(const QString &stored) { return stored.startsWith(QLatin1String(kSealedPrefix)); }

QString sealSecret(const QByteArray &appKey, const QString &secret)
{
    QByteArray plain = secret.toUtf8();
    if (plain.isEmpty() || plain.size() > kMaxSecretBytes || appKey.size() != kKeyBytes)
        return QString();
    // Whole blocks: the text tells no secret's length below a block.
    plain.append(QByteArray((kBlockBytes - plain.size() % kBlockBytes) % kBlockBytes, '\0'));
    const QByteArray key = sealingKey(appKey);
    QByteArray nonce(kNonceBytes, '\0');
    if (key.isEmpty() || RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceBytes) != 1)
        return QString();
    std::string sealed;
    if (!seal256(key.toStdString(), nonce.toStdString(), plain.toStdString(), sealed) || sealed.empty())
        return QString();
    return QLatin1String(kSealedPrefix) + QString::fromLatin1(QByteArray::fromStdString(sealed.substr(1)).toBase64());
}

QString openSecret(const QByteArray &appKey, const QString &stored)
{
    if (!isSealedForm(stored) || appKey.size() != kKeyBytes)
        return QString();
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(sizeof kSealedPrefix) - 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const int textBytes = decoded.decoded.size() - kNonceBytes - kTagBytes;
    if (!decoded || textBytes <= 0 || textBytes % kBlockBytes != 0 || textBytes > kMaxSecretBytes + kBlockBytes)
        return QString();
    const QByteArray key = sealingKey(appKey);
    std::string plain;
    if (key.isEmpty() || !open256(key.toStdString(), kSealLead + decoded.decoded.toStdString(), plain))
        return QString();
    const QString secret = textBeforeZero(QByteArray::fromStdString(plain));
    return secret.isEmpty() ? QString() : secret;
}

QString openEarlierForm(const QByteArray &appKey, const QString &stored)
{
    const QByteArray text = stored.toLatin1();
    if (text.size() != 44 || appKey.size() != kKeyBytes)
        return QString();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kStoredBytes)
        return QString();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> c(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(kStoredBytes + 16, '\0');
    int n1 = 0, n2 = 0;
    if (!c
        || EVP_DecryptInit_ex(c.get(), EVP_aes_128_ecb(), nullptr,
                              reinterpret_cast<const unsigned char *>(appKey.constData()), nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(c.get(), 0) != 1
        || EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char *>(out.data()), &n1,
                             reinterpret_cast<const unsigned char *>(decoded.decoded.constData()), kStoredBytes) != 1
        || EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char *>(out.data()) + n1, &n2) != 1)
        return QString();
    out.truncate(n1 + n2);
    return textBeforeZero(out);
}

QString encodeStoredPassword(const QString &password)
{
    return g_ready ? sealSecret(currentKey(), password) : QString();
}

QString decodeStoredPassword(const QString &stored)
{
    if (!g_ready)
        return QString();
    const QByteArray key = currentKey();
    return isSealedForm(stored) ? openSecret(key, stored) : openEarlierForm(key, stored);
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
    const QString stored = settings.value(sealedKey).toString();
    const QString secret = decodeStoredPassword(stored);
    // A value of the earlier form is sealed anew once it has been read.
    if (!secret.isEmpty() && !isSealedForm(stored)) {
        const QString sealed = encodeStoredPassword(secret);
        if (!sealed.isNull()) {
            settings.setValue(sealedKey, sealed);
            settings.sync();
        }
    }
    return secret;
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
