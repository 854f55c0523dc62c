// Stored password forms and the growing delay after failed checks.

#include "accountpassword.h"
#include "loginthrottle.h"
#include "yd_clock.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

using namespace ydlogin;

namespace {
// There is no destructor, so the count of 1000 stays in force after the guard leaves its scope. It
// is a process-wide setting, not a scoped one. Tests that choose another count set it themselves
// and put 1000 back as their last step.
struct IterGuard {
    IterGuard() { setAccountPasswordIterations(1000); }
};
} // namespace

// A password without a stored form gives an empty string, for an empty text as well as for one
// that is too long. The limit is 32 bytes of UTF-8, not 32 characters: 11 characters of three
// bytes each make 33 bytes and are refused, while 16 characters of two bytes each make exactly 32
// and pass.
TEST(AccountPassword, LengthLimitsCountUtf8Bytes)
{
    IterGuard g;
    struct Case {
        QString text;
        bool hasForm;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("a"), true},
        {QString(32, QLatin1Char('x')), true},
        {QString(33, QLatin1Char('x')), false},
        {QString(11, QChar(0x4E2D)), false}, // 11 characters, 33 bytes
        {QString(10, QChar(0x4E2D)), true},  // 30 bytes
        {QString(16, QChar(0x00E9)), true},  // 32 bytes
        {QString(17, QChar(0x00E9)), false}, // 34 bytes
    };
    for (const Case &c : cases) {
        const QString stored = hashAccountPassword(c.text);
        EXPECT_EQ(!stored.isEmpty(), c.hasForm) << c.text.size();
        if (c.hasForm) {
            EXPECT_TRUE(isAccountPasswordHash(stored));
            EXPECT_TRUE(verifyAccountPassword(c.text, stored));
            // Short texts are left out because they can occur in the stored form by chance: the
            // "a" of the second row is already part of the "sha256" in the prefix.
            if (c.text.size() >= 8) {
                EXPECT_FALSE(stored.contains(c.text)) << "clear text inside the stored form";
            }
        }
    }
}

TEST(AccountPassword, SaltMakesEqualPasswordsDifferButBothVerify)
{
    // Since equal passwords give different stored texts, a password can't be checked by hashing it
    // again and comparing strings. The check has to use the salt held in the stored form.
    IterGuard g;
    const QString a = hashAccountPassword(QStringLiteral("Secret123"));
    const QString b = hashAccountPassword(QStringLiteral("Secret123"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyAccountPassword(QStringLiteral("Secret123"), a));
    EXPECT_TRUE(verifyAccountPassword(QStringLiteral("Secret123"), b));
}

TEST(AccountPassword, NearMissesAndMalformedFormsNeverMatch)
{
    IterGuard g;
    const QString pwd = QStringLiteral("Abcdefgh1234567890123456");
    const QString stored = hashAccountPassword(pwd);
    // The password has 24 characters, so the variant with one more has 25 and is still below the
    // length limit. It must therefore fail on its digest and not on its length.
    const QString wrongPasswords[] = {QStringLiteral("abcdefgh1234567890123456"), pwd.left(pwd.size() - 1),
                                      pwd + QLatin1Char('7'), QString(), QStringLiteral(" ") + pwd};
    for (const QString &w : wrongPasswords)
        EXPECT_FALSE(verifyAccountPassword(w, stored)) << w.toStdString();

    QString flipped = stored;
    // A 32-byte digest ends in a base64 digit that carries only four bits of data. The third
    // character from the end lies before that digit, with or without padding, so changing it
    // surely changes the digest bytes. The choice between A and B makes sure that the new
    // character differs from the old one.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // The replacement of "$1000$" works only while the guard's count is in force. With another
    // count it would change nothing, and the intact form would verify. Each replace() works on a
    // copy because it edits its string in place.
    const QString malformed[] = {QString(), pwd, QStringLiteral("$pbkdf2-sha256$1000$$"), flipped,
                                 QString(stored).replace(QStringLiteral("$1000$"), QStringLiteral("$1$")),
                                 QString(stored).replace(QStringLiteral("sha256"), QStringLiteral("sha1")),
                                 stored + QStringLiteral("$x")};
    for (const QString &m : malformed) {
        EXPECT_FALSE(verifyAccountPassword(pwd, m)) << m.toStdString();
        // The flipped form is exempt because its shape is still intact: only deriving the digest
        // can tell that it is wrong, so the shape test may accept it. The other entries must
        // already fail on their shape.
        EXPECT_FALSE(isAccountPasswordHash(m) && m != flipped) << m.toStdString();
    }
}

TEST(AccountPassword, StoredFormKeepsItsOwnIterationCount)
{
    // The old form is verified while 2000 is the setting, so this passes only if the count is read
    // from the stored text. Raising the count therefore leaves existing accounts usable and
    // affects only forms made afterwards.
    setAccountPasswordIterations(1000);
    const QString old = hashAccountPassword(QStringLiteral("password1"));
    setAccountPasswordIterations(2000);
    EXPECT_TRUE(old.contains(QStringLiteral("$1000$")));
    EXPECT_TRUE(verifyAccountPassword(QStringLiteral("password1"), old));
    EXPECT_TRUE(hashAccountPassword(QStringLiteral("password1")).contains(QStringLiteral("$2000$")));
    setAccountPasswordIterations(1000);
}

namespace {
// Calls OpenSSL directly instead of the account functions, so that the expected digest does not
// come from the code under test. The length n sets both the buffer size and the number of bytes
// derived.
std::vector<unsigned char> referenceSha256(const QByteArray &password, const QByteArray &salt, int iterations, size_t n)
{
    std::vector<unsigned char> out(n);
    PKCS5_PBKDF2_HMAC(password.constData(), password.size(), reinterpret_cast<const unsigned char *>(salt.constData()),
                      salt.size(), iterations, EVP_sha256(), int(n), out.data());
    return out;
}
} // namespace

// A stored form made now is the reference derivation of its salt and count,
// so forms stored before still verify and the ones made now stay readable.
TEST(AccountPassword, StoredFormHoldsTheReferenceDigest)
{
    IterGuard g;
    // The second password has characters outside ASCII, so the digest agrees only if the password
    // is derived from its UTF-8 bytes. The third is exactly as long as the limit allows.
    const QString passwords[] = {QStringLiteral("password1"), QStringLiteral("\u00e9t\u00e9-2024"),
                                 QString(kMaxPasswordBytes, 'x')};
    for (const QString &pwd : passwords) {
        const QStringList parts = hashAccountPassword(pwd).split(QLatin1Char('$'));
        // The form begins with a dollar sign, so splitting gives an empty first part, then the
        // scheme, count, salt and digest: five in all. The assertion stops the test before
        // parts[4] could be read out of range.
        ASSERT_EQ(parts.size(), 5) << pwd.toStdString();
        const QByteArray salt = QByteArray::fromBase64(parts[3].toLatin1());
        const std::vector<unsigned char> want = referenceSha256(pwd.toUtf8(), salt, parts[2].toInt(), 32);
        EXPECT_EQ(QByteArray::fromBase64(parts[4].toLatin1()),
                  QByteArray(reinterpret_cast<const char *>(want.data()), int(want.size())))
            << pwd.toStdString();
    }
}

TEST(AccountPassword, UnmatchableFormIsWellFormedCostsNoDerivationAndNeverMatches)
{
    // A count other than the usual 1000 shows that the unmatchable form follows the current
    // setting. The derivation counter is a running total, so the test compares it with the value
    // read beforehand.
    setAccountPasswordIterations(2000);
    const quint64 before = accountPasswordDerivations();
    const QString a = unmatchableAccountPasswordHash();
    const QString b = unmatchableAccountPasswordHash();
    EXPECT_EQ(accountPasswordDerivations(), before) << "made without a derivation";
    EXPECT_TRUE(isAccountPasswordHash(a));
    EXPECT_TRUE(a.contains(QStringLiteral("$2000$"))) << "checked at the count of new accounts";
    EXPECT_NE(a, b) << "fresh salt and digest each time";
    for (const QString &pwd : {QStringLiteral("decoy-password"), QStringLiteral("Password1"), QStringLiteral("x")})
        EXPECT_FALSE(verifyAccountPassword(pwd, a)) << pwd.toStdString();
    // Three passwords were checked, hence three derivations. A check against this form does the
    // same work as one against a real account, although it can't succeed.
    EXPECT_EQ(accountPasswordDerivations(), before + 3) << "each check against it derives once";
    setAccountPasswordIterations(1000);
}

TEST(LoginThrottle, DelayGrowsAfterFreeFailuresAndIsCapped)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    // The policy is three free failures, a first wait of 1000 ms and a cap of 8000 ms. The fourth
    // failure waits 1000, the fifth 2000, the sixth 4000 and the seventh 8000; the eighth would
    // double to 16000 but stays at the cap.
    LoginThrottle t(LoginThrottle::Policy{3, 1000, 8000});
    const QString k = QStringLiteral("admin");
    // failure number -> expected wait right after it
    const qint64 expected[] = {0, 0, 0, 1000, 2000, 4000, 8000, 8000, 8000};
    for (qint64 want : expected) {
        t.recordFailure(k);
        EXPECT_EQ(t.remainingMs(k), want) << t.failures(k);
        // Sitting out a wait ends only the wait and not the count, or the next failure would start
        // again among the free ones.
        clock.advance(want); // wait exactly as long as asked
        EXPECT_EQ(t.remainingMs(k), 0);
    }
}

TEST(LoginThrottle, WaitRunsDownWithTheClockAndSuccessClears)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    // With no free failures the first one already costs 1000 ms and the second 2000 ms. After 1500
    // ms, 500 ms are left.
    LoginThrottle t(LoginThrottle::Policy{0, 1000, 60000});
    t.recordFailure(QStringLiteral("a"));
    t.recordFailure(QStringLiteral("a"));
    EXPECT_EQ(t.remainingMs(QStringLiteral("a")), 2000);
    EXPECT_EQ(t.remainingMs(QStringLiteral("b")), 0) << "another account is not slowed";
    clock.advance(1500);
    EXPECT_EQ(t.remainingMs(QStringLiteral("a")), 500);
    clock.advance(500);
    t.recordSuccess(QStringLiteral("a"));
    t.recordFailure(QStringLiteral("a"));
    EXPECT_EQ(t.remainingMs(QStringLiteral("a")), 1000) << "a success starts the count afresh";
}

TEST(LoginThrottle, NeverLocksOutForGood)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    LoginThrottle t; // the program's policy
    // The clock stands still, so the failures pile up. Plain doubling would overflow 64 bits long
    // before the 200th, yet the wait must stay within five minutes.
    for (int i = 0; i < 200; ++i) {
        t.recordFailure(QStringLiteral("admin"));
        EXPECT_LE(t.remainingMs(QStringLiteral("admin")), 300000);
    }
    clock.advance(300000);
    EXPECT_EQ(t.remainingMs(QStringLiteral("admin")), 0);
}

TEST(LoginThrottle, ManyUnknownNamesDoNotGrowTheTableWithoutBound)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    // The cap equals the first wait, so a wait is 1000 ms however many failures a record holds.
    // That makes the last check exact even if name4999 ended up in the shared record: 1000 less
    // the one tick of the loop.
    LoginThrottle t(LoginThrottle::Policy{0, 1000, 1000});
    t.recordFailure(QStringLiteral("admin"));
    for (int i = 0; i < 5000; ++i) {
        t.recordFailure(QStringLiteral("name%1").arg(i));
        clock.advance(1);
    }
    // The table stays bounded; names past it share one record that still delays.
    int kept = 0;
    for (int i = 0; i < 5000; ++i)
        kept += t.failures(QStringLiteral("name%1").arg(i)) > 0;
    EXPECT_LE(kept, 2048);
    EXPECT_EQ(t.remainingMs(QStringLiteral("name4999")), 999) << "one tick after its failure";
}

TEST(LoginThrottle, FailingManyOtherNamesDoesNotResetAnAccountsCount)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    // Four failures give admin a wait of 1000 ms, which then runs out. The flood of other names
    // must not push out its record even so: a forgotten record would make the next failure a free
    // one with no wait, instead of the fifth with 2000 ms.
    LoginThrottle t(LoginThrottle::Policy{3, 1000, 8000});
    const QString admin = QStringLiteral("admin");
    for (int i = 0; i < 4; ++i)
        t.recordFailure(admin);
    ASSERT_EQ(t.remainingMs(admin), 1000);
    clock.advance(1000); // its delay has run out
    for (int i = 0; i < 2000; ++i)
        t.recordFailure(QStringLiteral("other%1").arg(i));
    EXPECT_LE(t.size(), 1024);
    t.recordFailure(admin);
    EXPECT_EQ(t.remainingMs(admin), 2000) << "the fifth failure of the account, not a first one";
    // New names past the bound share one record, which slows them together.
    EXPECT_GT(t.remainingMs(QStringLiteral("never-seen")), 0);
    // After a quiet spell the table makes room again.
    clock.advance(LoginThrottle::Policy().forgetAfterMs);
    // A count of 1 shows that this name got a record of its own. In the shared record it would
    // have inherited the failures of the other names, and with them a wait.
    t.recordFailure(QStringLiteral("late"));
    EXPECT_EQ(t.failures(QStringLiteral("late")), 1);
    EXPECT_EQ(t.remainingMs(QStringLiteral("late")), 0);
}
