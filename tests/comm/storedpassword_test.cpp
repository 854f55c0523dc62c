/*
 * Checks the storage of passwords from the bottom up: the AES block, the base64 coding, the sealed
 * text, the older text form, settings files and the key file. The key given to setAppKey() is
 * shared by the whole process, and encodeStoredPassword(), decodeStoredPassword() and
 * takeSealedSetting() work under it. Tests that rely on it therefore set it first and do not
 * depend on the order they run in. sealSecret(), openSecret() and openEarlierForm() take the key
 * as an argument, which lets a test try another key without touching the shared one. Text that
 * cannot be opened is expected to come back as a null string.
 */
#include "storedpassword.h"
#include "test_support.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace yd::storedpw;

namespace {

// Sixteen bytes, the AES-128 key size. Together with the plaintext and ciphertext below it forms
// the published example of the standard.
const QByteArray kTestKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

TEST(StoredPassword, Fips197KnownAnswer)
{
    unsigned char out[16];
    const QByteArray key = kTestKey;
    const QByteArray in = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    aes128EncryptBlock(reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(in.constData()), out);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), 16).toHex(), "69c4e0d86a7b0430d8cdb78070b4c55a");

    ASSERT_TRUE(setAppKey(kTestKey));
    unsigned char buf[32];
    // The same block twice, to cover a length of more than one block. The first half is compared
    // with the known answer, and the round trip below covers both.
    std::memcpy(buf, in.constData(), 16);
    std::memcpy(buf + 16, in.constData(), 16);
    aesEncryptWithAppKey(buf, 32);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buf), 16).toHex(), "69c4e0d86a7b0430d8cdb78070b4c55a");
    aesDecryptWithAppKey(buf, 32);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buf), 32), in + in);
}

TEST(StoredPassword, StoredFormTable)
{
    ASSERT_TRUE(setAppKey(kTestKey));
    struct Case {
        const char *name;
        QString password;
        bool stored;
    };
    // Limits count UTF-8 bytes, not characters: the multibyte case has 8 characters but 6 * 2 + 2
    // * 3 = 18 bytes. 1024 bytes are still stored, while 1025 bytes and an empty password give a
    // null string.
    const Case cases[] = {
        {"one character", "a", true},
        {"exactly 32 bytes, no zero byte", QString(32, 'p'), true},
        {"multibyte", QString::fromUtf8("пароль密码"), true},
        {"33 bytes", QString(33, 'p'), true},
        {"an SMTP token of 1024 bytes", QString(1024, 't'), true},
        {"1025 bytes", QString(1025, 't'), false},
        {"empty", QString(), false},
        {"quotes", "it's \"x\"", true},
    };
    // The reference for the length check: passwords of 1 to 32 bytes must give texts as long as
    // this one, and 33 bytes a longer one.
    const int shortLength = encodeStoredPassword("a").size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString s = encodeStoredPassword(c.password);
        if (!c.stored) {
            EXPECT_TRUE(s.isNull());
            continue;
        }
        EXPECT_TRUE(isSealedForm(s)) << s.toStdString();
        if (c.password.size() >= 8) // a shorter one may be in any base64 text by chance
            EXPECT_FALSE(s.contains(c.password));
        // The text does not tell a password's length within a block.
        if (c.password.toUtf8().size() <= 32)
            EXPECT_EQ(s.size(), shortLength);
        else
            EXPECT_GT(s.size(), shortLength);
        EXPECT_EQ(decodeStoredPassword(s), c.password);
    }
    EXPECT_TRUE(decodeStoredPassword("short").isNull());
    // The shared key is swapped to write one text and then put back, so the decoding below runs
    // under a key that did not write it.
    ASSERT_TRUE(setAppKey(QByteArray(16, '\x7f')));
    const QString underOther = encodeStoredPassword("secret");
    ASSERT_TRUE(setAppKey(kTestKey));
    EXPECT_NE(decodeStoredPassword(underOther), "secret") << "a stored password reads back only under its key";
    // Nine bytes are no AES-128 key, and setAppKey() says so by returning false.
    EXPECT_FALSE(setAppKey("short key"));
}

// The earlier cipher gave every password one text under a key, and every
// password of 16 bytes or less the same second half; a changed text opened
// to garbage. The sealed form takes a nonce per value and a tag.
TEST(StoredPassword, EqualPasswordsGiveDifferentTextsAndAChangedTextDoesNotOpen)
{
    ASSERT_TRUE(setAppKey(kTestKey));
    const QString first = encodeStoredPassword("secret"), second = encodeStoredPassword("secret");
    const QString other = encodeStoredPassword("password");
    EXPECT_NE(first, second);
    // 22 base64 characters are what a 16-byte block fills, since 128 bits / 6 rounds up to 22.
    EXPECT_NE(first.right(22), other.right(22)) << "no shared tail between two short passwords";
    EXPECT_EQ(decodeStoredPassword(first), "secret");
    EXPECT_EQ(decodeStoredPassword(second), "secret");

    // sizeof counts the terminating zero of the array, so one less is the marker's length and the
    // index of the first character after it.
    const int body = int(sizeof kSealedPrefix) - 1;
    // Swaps one character for A, or for B where an A already stands. The text thus always changes
    // but stays valid base64, so the refusal has to come from the tag and not from the base64
    // decoder.
    auto flipped = [&](int at) {
        QString t = first;
        t[at] = t[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        return t;
    };
    // The offsets follow the order the cases name: ciphertext right after the marker, then the
    // nonce, and the tag at the end.
    const struct {
        const char *what;
        QString text;
    } changed[] = {
        {"a ciphertext character", flipped(body + 3)},
        {"a character of the nonce", flipped(first.size() - 30)},
        {"a character of the tag", flipped(first.size() - 6)},
        {"cut by four characters", first.left(first.size() - 4)},
        {"four characters more", first + "AAAA"},
        {"only the marker", QString::fromLatin1(kSealedPrefix)},
        {"not base64 after the marker", QString::fromLatin1(kSealedPrefix) + "%%%%"},
        {"the marker taken away", first.mid(body)},
    };
    for (const auto &c : changed) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(decodeStoredPassword(c.text).isNull()) << decodeStoredPassword(c.text).toStdString();
    }
    // Under another installation's key the text does not open either.
    EXPECT_TRUE(openSecret(QByteArray(16, '\x7f'), first).isNull());
    EXPECT_EQ(openSecret(kTestKey, first), "secret");
    EXPECT_TRUE(sealSecret(QByteArray(15, 'k'), "secret").isNull());
}

// Texts the earlier cipher wrote (kept as it wrote them) still read, under
// their key only.
TEST(StoredPassword, TheEarlierFormStillReads)
{
    const QByteArray key = kTestKey;
    const struct {
        const char *stored;
        const char *password;
    } cases[] = {
        {"Ci1s12A6Aktofpn4D0D8/ldxAcaKj5hEt7+LSuAP4Ut=", "secret"},
        {"RB2Vu4Cyv/VEAAPldISZrcahOzeHj1uCb0+BYqHI2Hk=", "p@ss word"},
    };
    ASSERT_TRUE(setAppKey(key));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // These texts lack the marker, which is how decodeStoredPassword() can tell them from
        // sealed ones and still read them.
        EXPECT_FALSE(isSealedForm(c.stored));
        EXPECT_EQ(openEarlierForm(key, c.stored), c.password);
        EXPECT_EQ(decodeStoredPassword(c.stored), c.password);
        // Only inequality is asked for: this form has no tag, so a wrong key may give garbage
        // instead of a null string.
        EXPECT_NE(openEarlierForm(QByteArray(16, '\x7f'), c.stored), c.password);
    }
    // The first text without its last two characters: 42 instead of 44, no longer a multiple of
    // four.
    EXPECT_TRUE(openEarlierForm(key, "Ci7r26N4Xwsdxda1K6I1/sahOzeHj1uCb0+BYqHI2H").isNull());

    // A setting kept in the earlier form reads, and is sealed anew.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings s(dir.filePath("client.ini"), QSettings::IniFormat);
    s.setValue("relay/sealed", cases[1].stored);
    EXPECT_EQ(takeSealedSetting(s, "relay/password", "relay/sealed"), cases[1].password);
    // Looks at the stored value itself, because the returned password is the same whether or not
    // it was sealed anew.
    EXPECT_TRUE(isSealedForm(s.value("relay/sealed").toString())) << s.value("relay/sealed").toString().toStdString();
    EXPECT_EQ(takeSealedSetting(s, "relay/password", "relay/sealed"), cases[1].password);
}

// A secret an administrator wrote in clear into the settings file is sealed
// at its first read, and read back from the sealed form after that.
TEST(StoredPassword, ASettingWrittenInClearIsSealedAtItsFirstRead)
{
    ASSERT_TRUE(setAppKey(kTestKey));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("client.ini");
    {
        // The inner scope matters: the QSettings destructor writes pending changes to disk, and
        // the raw read below needs them there.
        QSettings s(file, QSettings::IniFormat);
        s.setValue("relay/password", "p@ss word");
        EXPECT_EQ(takeSealedSetting(s, "relay/password", "relay/sealed"), "p@ss word");
    }
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_FALSE(text.contains("p@ss")) << text.constData();
    {
        QSettings s(file, QSettings::IniFormat);
        EXPECT_FALSE(s.contains("relay/password"));
        EXPECT_EQ(takeSealedSetting(s, "relay/password", "relay/sealed"), "p@ss word");
        // Neither form: no secret.
        EXPECT_TRUE(takeSealedSetting(s, "other/password", "other/sealed").isEmpty());
    }
}

TEST(StoredPassword, ZeroLengthEncryptsTheTextAndItsTerminatorAsOneBlock)
{
    ASSERT_TRUE(setAppKey(kTestKey));
    // The text and its terminator take 4 bytes and are rounded up to one block of 16. The nines
    // fill the rest of that block, and the fives at 16 and 17 would show a write into the next.
    unsigned char buf[32] = {'a', 'b', 'c', 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 5, 5};
    unsigned char orig[32];
    std::memcpy(orig, buf, 32);
    aesEncryptWithAppKey(buf, 0);
    EXPECT_NE(std::memcmp(buf, orig, 16), 0);
    EXPECT_EQ(std::memcmp(buf + 16, orig + 16, 16), 0) << "only one block";
    aesDecryptWithAppKey(buf, 16);
    EXPECT_EQ(std::memcmp(buf, orig, 32), 0);
    // A negative length must work like 0 and encrypt one block, which decrypting with 0 then
    // restores.
    aesEncryptWithAppKey(buf, -1);
    aesDecryptWithAppKey(buf, 0);
    EXPECT_EQ(std::memcmp(buf, orig, 32), 0);
}

TEST(StoredPassword, Base64Table)
{
    char out[64];
    // The buffer is not initialised, so this passes only if the terminator is written for a count
    // of 0 too.
    base64EncodeRaw(out, reinterpret_cast<const unsigned char *>(""), 0);
    EXPECT_STREQ(out, "");
    unsigned char raw32[32];
    for (int i = 0; i < 32; ++i)
        raw32[i] = static_cast<unsigned char>(i * 7);
    // 32 bytes make 11 groups of three, the last one padded, and 11 * 4 = 44 characters.
    base64EncodeRaw(out, raw32, 32);
    EXPECT_EQ(std::strlen(out), 44u);
    EXPECT_EQ(QByteArray(out), QByteArray(reinterpret_cast<char *>(raw32), 32).toBase64());

    struct Case {
        const char *in;
        int count;
        const char *bytes;
    };
    // A count of -1 means the text is refused, 0 that it holds no bytes. A carriage return ends
    // the text: in front of Zm9v it leaves 0 bytes, behind it the 3 bytes of foo. The seven
    // characters of Zm9vYmF are refused because the last group is incomplete.
    const Case cases[] = {
        {"", -1, ""},
        {"+ Zm9v", 3, "foo"},
        {"\rZm9v", 0, ""},
        {"Zm9=", 2, "fo"},
        {"Zg==", 1, "f"},
        {"Zm9vYmFy", 6, "foobar"},
        {"Zm9vYmF", -1, ""},
        {"Zm*v", -1, ""},
        {"Zm9v\rtrailing", 3, "foo"},
        {"Zm\xc3\xa9", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        unsigned char buf[64] = {};
        const int n = base64DecodeRaw(buf, c.in);
        EXPECT_EQ(n, c.count);
        // QByteArray takes a length of -1 as "up to the zero byte", so refused texts must not get
        // here.
        if (n > 0) {
            EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buf), n), QByteArray(c.bytes));
        }
    }
}

TEST(StoredPassword, KeyFileIsMadeOnceAndReadableByOwnerOnly)
{
    yd::test::TempDir dir;
    const QString path = dir.file("storedpw.key");
    const QByteArray k1 = loadOrCreateAppKeyFile(path);
    ASSERT_EQ(k1.size(), 16);
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(loadOrCreateAppKeyFile(path), k1);
    // A damaged key file must give no key. Passwords stored earlier could not be read under a
    // freshly made one.
    dir.write("bad.key", "not hex");
    EXPECT_TRUE(loadOrCreateAppKeyFile(dir.file("bad.key")).isEmpty());

    // An existing key file others may read is tightened before it is used.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther));
    // Tightening the permissions must leave the key itself as it was.
    EXPECT_EQ(loadOrCreateAppKeyFile(path), k1);
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther),
              0);
}

} // namespace
