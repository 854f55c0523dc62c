/*
 * Checks how passwords are encrypted, proved and judged by the classes that talk to a device. The
 * exchange tests fetch a key from a simulated device over HTTP, give it to the object under test,
 * post the sealed value back and compare what the simulator made of it with the plain text. The
 * value tests need no device: they feed JSON replies straight in and read the parsed fields back.
 * The rule tests put DevAuthContext and PasswordCipher through the same cases, because both judge
 * passwords and must agree on verdict and message unless the customer flag separates them. Text
 * and flag lookups are installed through free functions, so the fixture that sets them also takes
 * them away again.
 */
#include "comm_test_support.h"
#include "comm_texts.h"
#include "devauthcontext.h"
#include "passwordcipher.h"
#include "recoverpswcontext.h"

#include <QNetworkAccessManager>
#include <QtNumeric>
#include <gtest/gtest.h>

using namespace commtest;

namespace {

// The device's side of the exchange runs in the simulator, with its own crypto.
class CredentialExchange : public ::testing::Test {
protected:
    // Runs before each exchange test on a new fixture object, so no test sees values another one
    // sent. The fatal assertion keeps the test body from running when the simulator did not start.
    void SetUp() override
    {
        // The salted proof test depends on both settings: it proves knowledge of this password and
        // expects to be told 2000 iterations, a count that enc_salt accepts.
        ASSERT_TRUE(sim.start({"http_api"}, QJsonObject{{"http_api", QJsonObject{{"password", "Cur#Pass1"}, {"iter", 2000}}}}))
            << sim.error().toStdString();
        session.info.kind = 0;
        session.info.address = "127.0.0.1";
        // The port is asked of the simulator and so can be read only once it is running.
        session.info.port = sim.port("http_api");
    }
    // Sends one request and waits for its reply, up to the 10 seconds ReplyLog allows. On a
    // timeout the result is an empty object, whose fields read as empty strings, so the caller's
    // comparison fails instead of crashing.
    QJsonObject post(const QString &path, const QJsonObject &body)
    {
        // A client and log of its own for each call make replies[0] the answer to this very
        // request. The log has to be connected before the post, or a reply could go uncounted.
        httpObj client(nullptr, &session, &nam);
        ReplyLog log(client);
        client.postJson(path, body, 1);
        if (!log.waitFor(1))
            return {};
        return log.replies[0].obj;
    }
    // Asks for one kind of key and returns the first entry of the list. If any level of the reply
    // is absent, Qt's JSON accessors yield an empty object, so callers see an empty key and a seq
    // of 0.
    QJsonObject transKey(const QString &kind)
    {
        const QJsonObject r = post("/API/Login/TransKey/Get",
                                   QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"type", QJsonArray{kind}}}}});
        return r.value("data").toObject().value("Key_lists").toArray().first().toObject();
    }

    // Members are destroyed in reverse order, so the simulator outlives the session and the
    // network manager that talk to it.
    yd::test::DevSimProcess sim;
    FakeSession session;
    QNetworkAccessManager nam;
};

TEST_F(CredentialExchange, EncryptedPasswordReachesTheDevice)
{
    // The key must be fetched and set first: encrypt gives an empty result as long as no peer key
    // is known.
    const QJsonObject key = transKey("base_x_public");
    ASSERT_EQ(key.value("type").toString(), "base_x_public");
    DevAuthContext ctx;
    ctx.setPeerKey(key.value("key").toString().toLatin1(), key.value("seq").toInt());
    // The umlaut makes the encoding matter: these 13 characters are 14 bytes in UTF-8, and the
    // comparison below fails if either side treats them as Latin-1.
    const QString secret = QString::fromUtf8("Neu!Pässwort9");
    // The three fields belong together: seq comes from the device's key, peer_key is this object's
    // public key, and cipher was made with the matching private half.
    const QJsonObject value{{"seq", ctx.peerKey().second},
                            {"peer_key", QString::fromLatin1(ctx.publicKey())},
                            {"cipher", QString::fromLatin1(ctx.encrypt(secret.toUtf8()))}};
    EXPECT_EQ(post("/API/Users/Add", QJsonObject{{"data", QJsonObject{{"base_enc_password", value}}}})
                  .value("result").toString(), "success");
    // A success reply shows only that the device accepted the value; this compares the text it
    // recovered.
    EXPECT_EQ(sim.command("http_api", "decrypted").value("decrypted").toObject().value("base_enc_password").toString(), secret);

    // A copy has its own key pair: the device cannot read what the copy
    // encrypts when it is sent with the original's public key.
    DevAuthContext copy(ctx);
    // The copy does hold the device's key, so it can encrypt. What does not fit is the pairing of
    // its cipher with the public key of ctx.
    const QJsonObject wrongKey{{"seq", ctx.peerKey().second},
                               {"peer_key", QString::fromLatin1(ctx.publicKey())},
                               {"cipher", QString::fromLatin1(copy.encrypt("x"))}};
    EXPECT_EQ(post("/API/Users/Add", QJsonObject{{"data", QJsonObject{{"base_enc_password", wrongKey}}}})
                  .value("error_code").toString(), "decrypt_failed");
}

// Two values from two classes go out under different names, "pw" and "answer", and are looked up
// together at the end.
TEST_F(CredentialExchange, PasswordCipherAndRecoveryContextEncryptForTheDevice)
{
    PasswordCipher cipher;
    const QJsonObject k1 = transKey("base_x_public");
    PeerKey::assign(cipher, k1.value("key").toString().toLatin1(), k1.value("seq").toInt());
    const QString enc = cipher.encryptPassword("Abcdef12");
    ASSERT_FALSE(enc.isEmpty());
    // The reply is not looked at here, since the decrypted text checked below is the stronger
    // evidence.
    post("/API/Users/Modify", QJsonObject{{"data", QJsonObject{{"pw", QJsonObject{{"seq", cipher.peerSeq()}, {"peer_key", QString(cipher.publicKey())}, {"cipher", enc}}}}}});

    // A key the cipher cannot seal for gives nothing: the earlier password's
    // cipher must never go out for a later password.
    PeerKey::assign(cipher, QByteArray("not a key"), cipher.peerSeq());
    // An encryption has already succeeded on this object, so an empty result shows that the
    // earlier cipher was dropped and not handed out again.
    EXPECT_TRUE(cipher.encryptPassword("Other#Pass2").isEmpty());

    RecoverPswContext rec;
    // A second key is requested for the recovery context, so it does not lean on the one given to
    // the cipher.
    const QJsonObject k2 = transKey("base_x_public");
    rec.setPeerKey(k2.value("key").toString().toLatin1(), k2.value("seq").toInt());
    post("/API/RecoverPassword/Set", QJsonObject{{"data", QJsonObject{{"answer", QJsonObject{{"seq", rec.peerSeq()}, {"peer_key", QString(rec.publicKey())}, {"cipher", QString(rec.encrypt("blue"))}}}}}});

    // Read once after both posts, so the simulator has to have kept the first value when the
    // second arrived.
    const QJsonObject plain = sim.command("http_api", "decrypted").value("decrypted").toObject();
    EXPECT_EQ(plain.value("pw").toString(), "Abcdef12");
    EXPECT_EQ(plain.value("answer").toString(), "blue");
}

TEST_F(CredentialExchange, SaltedProofMatchesOnlyTheRightPassword)
{
    // The second password differs from the simulator's only in letter case, which must be enough
    // to spoil the proof.
    for (const auto &[password, expected] : {std::pair<QByteArray, QString>{"Cur#Pass1", "success"},
                                             std::pair<QByteArray, QString>{"cur#pass1", "error"}}) {
        // Each attempt fetches its own salt and uses a new context, so the second result owes
        // nothing to the first.
        const QJsonObject key = transKey("base_salt");
        DevAuthContext ctx;
        // The last argument says that the salt arrives as base64 text; the value tests below pass
        // false with raw bytes.
        ctx.setSalt(key.value("key").toString().toLatin1(), key.value("seq").toInt(), key.value("iter").toInt(), true);
        EXPECT_EQ(ctx.iterations(), 2000);
        const QJsonObject proof{{"seq", ctx.salt().second}, {"cipher", QString::fromLatin1(ctx.enc_salt(password, true))}};
        EXPECT_EQ(post("/API/Maintenance/Export", QJsonObject{{"data", QJsonObject{{"base_secondary_authentication", proof}}}})
                      .value("result").toString(), expected);
    }
}

// Covers copy construction and assignment alike, as both must leave each object with its own key
// pair while carrying over what the device sent.
TEST(DevAuthContextValues, CopyKeepsDeviceDataButNotTheKeyPair)
{
    DevAuthContext a;
    // "devkey" is no usable key, which does not matter here because it is only stored and
    // compared.
    a.setPeerKey("devkey", 3);
    a.setSalt(QByteArray(32, 's'), 4, 100, false);
    a.setAccountRules(QJsonObject{{"min_length", 9}, {"character_combinations", QJsonArray{"digit", "special"}}});
    a.setRecoverPswAuthRange(QJsonObject{{"data", QJsonObject{{"certificate", QJsonObject{{"max_len", 99}, {"min_len", 2}}}}}});
    a.setUserName("operator");
    a.setPasswordEncryption(true);
    DevAuthContext b(a);
    DevAuthContext c;
    c = a;
    for (const DevAuthContext *x : {&b, &c}) {
        // Being different is not enough, as an empty key would differ too; the next line rules
        // that out.
        EXPECT_NE(x->publicKey(), a.publicKey());
        EXPECT_FALSE(x->publicKey().isEmpty());
        EXPECT_EQ(x->peerKey(), a.peerKey());
        EXPECT_EQ(x->salt(), a.salt());
        EXPECT_EQ(x->certMaxLen(), 99);
        EXPECT_EQ(x->rule().minLength, 9);
        EXPECT_TRUE(x->rule().digit && x->rule().special);
        // The source was named "operator", yet both copies answer "admin", the name the rule tests
        // also rely on for a context that was given none.
        EXPECT_EQ(x->userName(), "admin") << "the user name is not copied";
        EXPECT_TRUE(x->passwordEncryption()) << "a copy handed to the recover page keeps the flag";
    }
    EXPECT_EQ(DevAuthContext().peerKey(), qMakePair(QByteArray(), 0));
    EXPECT_FALSE(DevAuthContext().passwordEncryption());
    // Clearing puts the recovery limits back to their defaults but must leave the encryption flag
    // alone.
    a.clearRecoverInfo();
    EXPECT_TRUE(a.passwordEncryption()) << "the opener sets it after clearing, before the queries";
}

TEST(DevAuthContextValues, SaltedProofLengthAndShortSalt)
{
    DevAuthContext ctx;
    ctx.setSalt(QByteArray(32, '\x01'), 1, 1000, false);
    // The proof has a fixed size whatever the password's length, the empty password included.
    for (const QByteArray &pw : {QByteArray(), QByteArray("a"), QByteArray(200, 'p')})
        EXPECT_EQ(ctx.enc_salt(pw, false).size(), 32);
    // With true the proof comes as base64 text: 32 bytes make 11 groups of 3, the last one padded,
    // and 11 times 4 is 44 characters.
    EXPECT_EQ(ctx.enc_salt("a", true).size(), 44);
    EXPECT_NE(ctx.enc_salt("a", false), ctx.enc_salt("b", false));
    ctx.setSalt(QByteArray(16, '\x01'), 1, 1000, false);
    EXPECT_TRUE(ctx.enc_salt("a", false).isEmpty()) << "a short salt is refused, never read past its end";
    // Text that does not decode leaves an empty salt rather than the previous 16 bytes.
    ctx.setSalt("%%%not base64", 1, 1000, true);
    EXPECT_TRUE(ctx.salt().first.isEmpty());
    // A device asking for an absurd iteration count would hold the caller's
    // thread for minutes: refused, the largest sane count still derives.
    ctx.setSalt(QByteArray(32, '\x01'), 1, 0x7fffffff, false);
    EXPECT_TRUE(ctx.enc_salt("a", false).isEmpty());
    // One million is the upper limit; the table in the next test shows one more being refused.
    ctx.setSalt(QByteArray(32, '\x01'), 1, 1000000, false);
    EXPECT_EQ(ctx.enc_salt("a", false).size(), 32);
    DevAuthContext noKey;
    EXPECT_TRUE(noKey.encrypt("x").isEmpty());
}

// The device names the iteration count: one below what every device uses
// would make the proof it receives cheap to reverse, so no proof is made and
// the refusal says why.
TEST(DevAuthContextValues, IterationCountsBelowTheDevicesFloorAreRefused)
{
    struct Case {
        int iterations;
        bool derives;
    };
    // The neighbours 999 and 1000 pin the lower limit, and 1000001 lies just past the upper one.
    const Case cases[] = {{-1000, false}, {0, false}, {1, false}, {2, false}, {999, false},
                          {1000, true},   {1001, true}, {10096, true}, {1000001, false}};
    // Static because a Qt message handler is a plain function pointer: the lambda cannot capture,
    // but it may use a static local.
    static QStringList warnings;
    for (const Case &c : cases) {
        DevAuthContext ctx;
        ctx.setSalt(QByteArray(32, '\x02'), 1, c.iterations, false);
        warnings.clear();
        // The handler is in place only around the one call under test, so warnings from elsewhere
        // are not counted and failure output goes through the usual handler again.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type == QtWarningMsg)
                warnings << m;
        });
        const QByteArray proof = ctx.enc_salt("Cur#Pass1", true);
        qInstallMessageHandler(previous);
        EXPECT_EQ(!proof.isEmpty(), c.derives) << c.iterations;
        if (!c.derives) {
            // Fatal on purpose, since first() below needs a list that is not empty.
            ASSERT_EQ(warnings.size(), 1) << c.iterations;
            EXPECT_TRUE(warnings.first().contains("iteration count")) << warnings.first().toStdString();
        }
    }
}

TEST(DevAuthContextValues, RecoveryReplies)
{
    DevAuthContext ctx;
    // Both answer entries are given with different limits: enc_answers (40 and 3) must win over
    // answers (10 and 9).
    ctx.setRecoverPswAuthRange(QJsonObject{{"data", QJsonObject{
        {"mode", QJsonObject{{"items", QJsonArray{"Answer", "SuperPwd"}}}},
        {"enc_answers", QJsonObject{{"items", QJsonArray{QJsonObject{{"max_len", 40}, {"min_len", 3}}}}}},
        {"answers", QJsonObject{{"items", QJsonArray{QJsonObject{{"max_len", 10}, {"min_len", 9}}}}}},
        {"certificate", QJsonObject{{"max_len", 200}, {"min_len", 5}}},
        {"super_pwd", QJsonObject{{"max_len", 12}, {"min_len", 6}}}}}});
    EXPECT_EQ(ctx.recoverModes(), (QStringList{"Answer", "SuperPwd"}));
    EXPECT_EQ(ctx.answerMaxLen(), 40);
    EXPECT_EQ(ctx.answerMinLen(), 3);
    EXPECT_EQ(ctx.certMaxLen(), 200);
    EXPECT_EQ(ctx.superMaxLen(), 12);
    EXPECT_EQ(ctx.superMinLen(), 6);

    // The questions are present but the mode is not "Answer", so they must be ignored, while the
    // address is taken in either mode.
    ctx.setRecoverPswAuth(QJsonObject{{"data", QJsonObject{{"mode", "Certificate"}, {"questions", QJsonArray{1, 2}},
                                                          {"mac_address", "00:11"}, {"system_time", "t"}}}});
    EXPECT_TRUE(ctx.questionIds().isEmpty());
    EXPECT_EQ(ctx.macAddress(), "00:11");
    // This reply has no mac_address, and the one from the reply before must not linger.
    ctx.setRecoverPswAuth(QJsonObject{{"data", QJsonObject{{"mode", "Answer"}, {"questions", QJsonArray{4, 7}}}}});
    EXPECT_EQ(ctx.questionIds(), (QList<int>{4, 7}));
    EXPECT_EQ(ctx.macAddress(), "");

    // After clearing, the limits are the built-in ones and not zero, so a length check still has
    // sensible bounds before the next reply.
    ctx.clearRecoverInfo();
    EXPECT_EQ(ctx.answerMaxLen(), 64);
    EXPECT_EQ(ctx.certMaxLen(), 128);
    EXPECT_EQ(ctx.superMaxLen(), 16);
    EXPECT_EQ(ctx.rule().minLength, 8);
    EXPECT_EQ(ctx.rule().maxLength, 15);
    EXPECT_TRUE(ctx.recoverModes().isEmpty());
}

TEST(RecoverPswContextValues, RangeReplies)
{
    RecoverPswContext rec;
    // Twenty ids from 10 to 200 go in, but the last one kept is 150, the fifteenth: the list is
    // cut there.
    QJsonArray twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << i * 10;
    // Unlike setRecoverPswAuthRange, this takes the inner object without a "data" wrapper.
    rec.setRecoverRange(QJsonObject{{"answer_flag", false},
                                    {"enc_answers", QJsonObject{{"items", QJsonArray{QJsonObject{{"max_len", 30}, {"min_len", 4}}}}}},
                                    {"answers", QJsonObject{{"items", QJsonArray{QJsonObject{{"max_len", 9}, {"min_len", 9}}}}}},
                                    {"questions", QJsonObject{{"items", QJsonArray{QJsonObject{{"items", twenty}}}}}}});
    EXPECT_TRUE(rec.answerFlag()) << "presence of the key counts, not its value";
    EXPECT_FALSE(rec.certificateFlag());
    EXPECT_EQ(rec.answerMaxLen(), 30);
    EXPECT_EQ(rec.answerMinLen(), 4);
    EXPECT_EQ(rec.questionIds().front(), 10);
    EXPECT_EQ(rec.questionIds().back(), 150);

    // Flags add up over replies: this one names only the super code, and the answer flag from the
    // first reply stays until clearFlags.
    rec.setRecoverRange(QJsonObject{{"super_pwd_flag", 1},
                                    {"answers", QJsonObject{{"items", QJsonArray{QJsonObject{{"max_len", 77}}}}}}});
    EXPECT_TRUE(rec.answerFlag() && rec.superCodeFlag());
    EXPECT_EQ(rec.answerMaxLen(), 30) << "max_len without min_len changes nothing";
    rec.clearFlags();
    EXPECT_FALSE(rec.answerFlag() || rec.certificateFlag() || rec.superCodeFlag());
}

// UI texts with visible placeholders.
class RuleTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Distinct short texts let a test tell from the message which check refused a password and
        // which numbers were filled in. The first three kind names end in a comma and the last
        // does not, which shows up in the hint test.
        yd::comm::setTextLookup([](int n) -> QString {
            switch (n) {
            case 1733: return "short(%1,%2)";
            case 1734: return "same-as-user";
            case 1735: return "denied:";
            case 1736: return "kinds(%1,%2)";
            case 1737: return "Length %1-%2. ";
            case 1738: return "Use %1 of lower,upper,digit,special. ";
            case 1739: return "Specials %1. ";
            case 1740: return "Not the user name.";
            case 1741: return "lower,";
            case 1742: return "upper,";
            case 1743: return "digit,";
            case 1744: return "special";
            default: return QString();
            }
        });
    }
    void TearDown() override
    {
        // Both lookups are removed even though most tests set just the text one, so a flag set by
        // one test cannot change the verdicts of the next.
        yd::comm::setTextLookup(nullptr);
        yd::comm::setCustomerFlagLookup(nullptr);
    }
};

// Builds a rule as a device would send it. The maximum is fixed at 16, hence the 16 in the
// expected length messages.
QJsonObject rule(int min, int count, QStringList kinds, QStringList deny = {}, QString special = {}, bool notUser = false)
{
    return QJsonObject{{"min_length", min}, {"max_length", 16}, {"character_combinations_num", count},
                       {"character_combinations", QJsonArray::fromStringList(kinds)},
                       {"deny_password", QJsonArray::fromStringList(deny)}, {"special", special},
                       {"not_same_username", notUser}};
}

TEST_F(RuleTexts, CheckTable)
{
    struct Case {
        const char *name;
        QJsonObject rule;
        QString password;
        bool ok;
        QString message;
    };
    // In "kinds(2,3)" two kinds are needed out of three offered: "abcdef" has only lower case and
    // fails, "abc123" has two and passes. The four umlaut letters meet the minimum of 4, so it is
    // the kind check that refuses them.
    const Case cases[] = {
        {"too short", rule(8, 0, {}), "Abc1234", false, "short(8,16)"},
        // The device refuses what is past its maximum: the check says so first.
        {"too long", rule(8, 0, {}), "Abcdefgh12345678x", false, "short(8,16)"},
        {"at the maximum", rule(8, 0, {}), "Abcdefgh12345678", true, ""},
        {"equals the user name", rule(4, 0, {}, {}, {}, true), "admin", false, "same-as-user"},
        {"differs from user name in case", rule(4, 0, {}, {}, {}, true), "Admin", true, ""},
        {"denied, list joined", rule(4, 0, {}, {"12345678", "password"}), "password", false, "denied:12345678,password"},
        {"lower and digits pass two of three", rule(4, 2, {"digit", "alpha", "ALPHA"}), "abc123", true, ""},
        {"lower only fails", rule(4, 2, {"digit", "alpha", "ALPHA"}), "abcdef", false, "kinds(2,3)"},
        {"special then digit makes two", rule(4, 2, {"special", "digit"}, {}, "!#"), "ab#1", true, ""},
        {"non-ascii letters never count", rule(4, 1, {"alpha"}), QString::fromUtf8("äöüß"), false, "kinds(1,1)"},
        {"no kinds asked", rule(4, 0, {}), "zzzz", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New objects for each case, because kind flags from an earlier rule would otherwise stay
        // set.
        DevAuthContext ctx;
        ctx.setAccountRules(c.rule);
        ctx.setPasswordUnderTest(c.password);
        QString msg;
        EXPECT_EQ(ctx.checkPassword(msg), c.ok);
        EXPECT_EQ(msg, c.message);

        PasswordCipher cipher;
        cipher.fromJson(c.rule);
        // Matches the name DevAuthContext starts with, so the user name cases mean the same for
        // both classes.
        cipher.setUserName("admin");
        // Called for its side effect: it also stores the password that check() judges. No device
        // key is set, so there is no cipher to use.
        cipher.encryptPassword(c.password);
        QString msg2;
        EXPECT_EQ(cipher.check(msg2), c.ok);
        EXPECT_EQ(msg2, c.message);
        EXPECT_TRUE(cipher.ruleReceived());
    }
}

TEST_F(RuleTexts, CustomerProfileSkipsKindCountOnlyForTheCipher)
{
    // Answers yes for number 5 alone, so the test fails if the cipher asks for another flag.
    yd::comm::setCustomerFlagLookup([](int n) { return n == 5; });
    PasswordCipher cipher;
    // "abcdef" offers one kind where three are required, so without the flag both classes would
    // refuse it.
    cipher.fromJson(rule(4, 3, {"digit", "alpha", "ALPHA"}));
    cipher.encryptPassword("abcdef");
    QString msg;
    EXPECT_TRUE(cipher.check(msg));
    DevAuthContext ctx;
    ctx.setAccountRules(rule(4, 3, {"digit", "alpha", "ALPHA"}));
    ctx.setPasswordUnderTest("abcdef");
    EXPECT_FALSE(ctx.checkPassword(msg));
}

TEST_F(RuleTexts, LaterRuleKeepsEarlierKindFlagsAndResetClearsThem)
{
    PasswordCipher cipher;
    cipher.fromJson(rule(4, 1, {"special"}));
    // The second rule does not mention special, yet the flag stays: reading a rule sets kind flags
    // and does not clear them. Only reset() does.
    cipher.fromJson(rule(4, 1, {"digit"}));
    EXPECT_TRUE(cipher.data().special);
    EXPECT_TRUE(cipher.data().digit);
    cipher.reset();
    EXPECT_FALSE(cipher.data().special || cipher.data().digit || cipher.ruleReceived());
    EXPECT_TRUE(cipher.devicePublicKey().isEmpty());
}

// A device's lengths and kind count that are no count read as missing (0)
// in both owners of a rule, instead of wrapping into another number: 1e10
// once gave a minimum of 1,410,065,408 and 4294967297 one of 1.
TEST(PasswordRuleNumbers, NumbersThatAreNoCountReadAsMissing)
{
    // Covers values too large, negative, fractional, not finite and of another JSON type. The
    // string "8" must not be converted to a number.
    const QJsonValue bad[] = {1e10, 4294967297.0, -1, 2.5, qQNaN(), qInf(), -qInf(), "8", true};
    for (const char *key : {"min_length", "max_length", "character_combinations_num"}) {
        for (const QJsonValue &v : bad) {
            // Strings and booleans have no double value, so "8" and true both show as 0 in the
            // trace.
            SCOPED_TRACE(std::string(key) + " " + QString::number(v.toDouble(), 'g', 17).toStdString());
            // Starts from a valid rule and spoils one key at a time, so the checks also show that
            // a bad number leaves the other two alone.
            QJsonObject r{{"min_length", 6}, {"max_length", 16}, {"character_combinations_num", 2}};
            r[key] = v;
            PasswordCipher cipher;
            cipher.fromJson(r);
            DevAuthContext ctx;
            ctx.setAccountRules(r);
            for (const PasswordRuleData &d : {cipher.data(), ctx.rule()}) {
                EXPECT_EQ(d.minLength, key == std::string("min_length") ? 0 : 6);
                EXPECT_EQ(d.maxLength, key == std::string("max_length") ? 0 : 16);
                EXPECT_EQ(d.combinationNum, key == std::string("character_combinations_num") ? 0u : 2u);
            }
        }
    }
    // The largest counts still read as they are.
    PasswordRuleData d;
    // These are the limits of the signed length and the unsigned kind count. A maximum of 0 is
    // read as it stands and so looks the same as a missing one.
    d.readJson(QJsonObject{{"min_length", 2147483647.0}, {"max_length", 0}, {"character_combinations_num", 4294967295.0}});
    EXPECT_EQ(d.minLength, 2147483647);
    EXPECT_EQ(d.maxLength, 0);
    EXPECT_EQ(d.combinationNum, 4294967295u);
}

TEST_F(RuleTexts, HintDropsKindsNotAskedAndWrapsEveryFortyCharacters)
{
    DevAuthContext ctx;
    ctx.setAccountRules(rule(8, 2, {"digit", "alpha"}, {}, {}, false));
    // Kinds follow the order of the texts, not of the rule, and the comma after "digit" remains
    // because it is part of that text. Line breaks are removed so that wrapping does not blur the
    // comparison.
    EXPECT_EQ(ctx.ruleHintText().remove('\n'), "Length 8-16. Use 2 of lower,digit,. ");

    PasswordCipher cipher;
    // "ALLAlpha" stands for lower and upper case together, so the hint names both.
    DiscoveredPasswordRule rec{8, 16, {"ALLAlpha", "digit"}, 2, "!"};
    cipher.fromRecord(rec);
    EXPECT_TRUE(cipher.data().ALLAlpha);
    EXPECT_EQ(cipher.hintText().remove('\n'),
              "Length 8-16. Use 2 of lower,upper,digit,special. Specials !. ");

    EXPECT_EQ(wrapHintText(QString(90, 'x')).count('\n'), 2);
    EXPECT_EQ(wrapHintText(QString(90, 'x')).indexOf('\n'), 40);
    // The first break takes index 40 itself, so the next 40 characters fill 41 to 80 and the
    // second break lands on 81. The last 10 characters need none.
    EXPECT_EQ(wrapHintText(QString(90, 'x')).indexOf('\n', 41), 81);
    // A text that fills the line exactly gets no trailing break.
    EXPECT_EQ(wrapHintText(QString(40, 'x')).count('\n'), 0);
    // Breaking 1000 characters into lines of 40 would take 24 breaks; the count stops at 10 and
    // the rest stays on one line.
    EXPECT_EQ(wrapHintText(QString(1000, 'x')).count('\n'), 10);
}

} // namespace
