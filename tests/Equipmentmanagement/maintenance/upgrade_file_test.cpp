// The firmware file shared by a batch and the pure pieces of the upgrade
// exchange: error texts and SDK messages to status codes, the token
// request's authentication, and replies read off a raw connection.
#include "upgradebase.h"
#include "upgradefile.h"
#include "upgradereply.h"

#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(int size, int seed = 0)
{
    QByteArray b(size, '\0');
    char *d = b.data(); // one detach, not one a byte (16 MiB in one case)
    for (int i = 0; i < size; ++i)
        d[i] = char((i * 7 + seed) & 0xff);
    return b;
}

class UpgradeFileTest : public ::testing::Test {
protected:
    void TearDown() override { release_upgrade_file(); }
    yd::test::TempDir dir;
};

TEST_F(UpgradeFileTest, LoadsFilesOfAtLeastTheHeadAndRefusesShorterOrMissingOnes)
{
    struct Case {
        const char *name;
        int size;
        bool loads;
    } cases[] = {{"short.bin", 1023, false}, {"head.bin", 1024, true}, {"fw.bin", 5000, true}, {"empty.bin", 0, false}};
    for (const Case &c : cases) {
        const QString path = dir.write(c.name, bytesOf(c.size));
        EXPECT_EQ(loadUpgradeFile(path), c.loads) << c.name;
        const auto file = currentUpgradeFile();
        ASSERT_EQ(file != nullptr, c.loads) << c.name;
        if (!file)
            continue;
        EXPECT_EQ(file->size(), c.size);
        EXPECT_EQ(file->fileName(), c.name);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(file->data()), int(file->size())), bytesOf(c.size));
    }
    EXPECT_FALSE(loadUpgradeFile(dir.file("missing.bin")));
    EXPECT_EQ(currentUpgradeFile(), nullptr) << "a failed load leaves no file of an earlier batch behind";
}

TEST_F(UpgradeFileTest, HeadHoldsTheFirst1024BytesAsUnsignedNumbers)
{
    QByteArray data = bytesOf(2048);
    data[0] = char(0xff);
    data[1] = char(0x80);
    data[1023] = char(0x7f);
    data[1024] = char(0x01); // beyond the head
    ASSERT_TRUE(loadUpgradeFile(dir.write("fw.bin", data)));
    const QJsonArray head = currentUpgradeFile()->head();
    ASSERT_EQ(head.size(), 1024);
    EXPECT_EQ(head.at(0).toInt(), 255);
    EXPECT_EQ(head.at(1).toInt(), 128);
    EXPECT_EQ(head.at(1023).toInt(), 127);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(head.at(i).toInt(), int(uchar(data[i]))) << i;
}

// Firmware of 2 GiB or more: the upload body used to hold the size in an int,
// so a 3 GiB file announced a negative length and sent nothing. A sparse file
// costs no disk.
TEST_F(UpgradeFileTest, UploadBodyOfAFileOf3GiBReadsToItsLastByte)
{
    const qint64 size = qint64(3) << 30;
    const QString path = dir.file("big.bin");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write("HEAD") == 4);
        ASSERT_TRUE(f.resize(size));
        ASSERT_TRUE(f.seek(size - 4));
        ASSERT_TRUE(f.write("TAIL") == 4);
    }
    const auto file = UpgradeFile::open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), size);
    UpgradeFileBody body(file);
    EXPECT_EQ(body.size(), size);
    EXPECT_EQ(body.read(4), QByteArray("HEAD"));
    const struct {
        qint64 at;
        QByteArray bytes;
    } reads[] = {{(qint64(1) << 31) - 2, QByteArray(16, '\0')}, {size - 6, QByteArray("\0\0TAIL", 6)}, {size, {}}};
    for (const auto &r : reads) {
        ASSERT_TRUE(body.seek(r.at)) << r.at;
        EXPECT_EQ(body.read(16), r.bytes) << r.at;
        EXPECT_EQ(body.pos(), r.at + r.bytes.size());
    }
    EXPECT_TRUE(body.atEnd());
    EXPECT_FALSE(body.seek(size + 1));
    EXPECT_TRUE(body.reset());
    EXPECT_EQ(body.read(4), QByteArray("HEAD")) << "a resend starts again at the first byte";
}

// An upload that announced a file keeps reading that file while the next
// batch loads another or the page releases it.
TEST_F(UpgradeFileTest, AnAnnouncedFileOutlivesAReloadAndARelease)
{
    ASSERT_TRUE(loadUpgradeFile(dir.write("a.bin", bytesOf(3000, 1))));
    const auto announced = currentUpgradeFile();
    ASSERT_TRUE(loadUpgradeFile(dir.write("b.bin", bytesOf(4000, 2))));
    EXPECT_EQ(currentUpgradeFile()->fileName(), "b.bin") << "later steps use the newest file";
    release_upgrade_file();
    EXPECT_EQ(currentUpgradeFile(), nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(announced->data()), 3000), bytesOf(3000, 1));
}

TEST(UpgradeReply, DeviceErrorTextsMapToTheirCodesOnEachTransport)
{
    struct Case {
        const char *text;
        int raw;
        int https;
    } cases[] = {
        {"file_error", 2, 2},           {"no_need_upgrade", 6, 6},      {"token_invalid", 13, 18},
        {"file_invalid", 3, 3},         {"in_user_interface", 11, 11},  {"size_error", 14, 14},
        {"lack_memory", 15, 15},        {"updating", 4, 4},             {"current_pwd_error", 10, 10},
        {"payload_too_large", 20, 20},  {"password_error", 18, 18},     {"", 18, 18},
        // Containment on the raw transport, in the listed order.
        {"upload_file_error_x", 2, 18}, {"file_invalid updating", 3, 18},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(upgradereply::rawHttpErrorStatus(c.text), c.raw) << c.text;
        EXPECT_EQ(upgradereply::httpsErrorStatus(c.text), c.https) << c.text;
    }
}

TEST(UpgradeReply, SdkMessagesMapToStatusCodesAndProgress)
{
    const QList<QPair<int, int>> cases = {{390, 0},  {391, 1},  {392, 2},  {393, 3},  {394, -1}, {395, 17},
                                          {396, 4},  {397, 5},  {398, 16}, {399, 11}, {402, -1}, {764, 12},
                                          {400, 8},  {401, 8},  {0, 8}};
    for (const auto &c : cases)
        EXPECT_EQ(upgradereply::sdkMessageStatus(c.first), c.second) << c.first;
}

TEST(UpgradeReply, SaltedDevicesGetAProofOrNothingNeverTheClearPassword)
{
    UpgradeTask task;
    task.password = "Admin123!";
    bool ok = false;

    task.saltedAuth = false;
    EXPECT_EQ(upgradereply::secondaryAuthentication(task, {}, &ok),
              QJsonObject({{"secondary_authentication", "Admin123!"}}));
    EXPECT_TRUE(ok);

    task.saltedAuth = true;
    EXPECT_TRUE(upgradereply::secondaryAuthentication(task, {}, &ok).isEmpty());
    EXPECT_FALSE(ok) << "no key list";
    const QJsonArray shortSalt{QJsonObject{{"key", "c2FsdA=="}, {"seq", 3}, {"iter", 1000}}};
    EXPECT_TRUE(upgradereply::secondaryAuthentication(task, shortSalt, &ok).isEmpty());
    EXPECT_FALSE(ok) << "a salt too short to use";

    const QJsonArray keys{QJsonObject{{"key", QString::fromLatin1(bytesOf(32).toBase64())}, {"seq", 9}, {"iter", 1000}}};
    const QJsonObject auth = upgradereply::secondaryAuthentication(task, keys, &ok);
    ASSERT_TRUE(ok);
    const QJsonObject proof = auth.value("base_secondary_authentication").toObject();
    EXPECT_EQ(proof.value("seq").toInt(), 9);
    EXPECT_EQ(QByteArray::fromBase64(proof.value("cipher").toString().toLatin1()).size(), 32);
    EXPECT_FALSE(auth.contains("secondary_authentication"));
}

TEST(UpgradeReply, HeaderValuesLoseTheirLineBreaks)
{
    EXPECT_EQ(upgradereply::headerValue("abc\r\nX-Evil: 1"), "abcX-Evil: 1");
}

TEST(UpgradeReply, RawRepliesAreCompleteOnceTheirBodyIsIn)
{
    using R = upgradereply::RawReply;
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 20\r\n\r\n";
    const QByteArray body = R"({"result":"success"})";
    struct Case {
        const char *what;
        QByteArray buffer;
        R::State state;
        int status;
        QByteArray body;
    } cases[] = {
        {"no blank line yet", "HTTP/1.1 200 OK\r\nContent-Le", R::Incomplete, 0, {}},
        {"headers without the body", head, R::Incomplete, 0, {}},
        {"half the body", head + body.left(9), R::Incomplete, 0, {}},
        {"whole reply", head + body, R::Complete, 200, body},
        {"whole reply and more", head + body + "HTTP/1.1", R::Complete, 200, body},
        {"no length: what followed", "HTTP/1.1 400 Bad Request\r\n\r\n{\"a\":1}", R::Complete, 400, "{\"a\":1}"},
        {"unreadable status line", "garbage\r\n\r\n", R::Complete, 0, {}},
        {"length past the limit", "HTTP/1.1 200 OK\r\ncontent-length: 99999999\r\n\r\n", R::TooLarge, 0, {}},
    };
    for (const Case &c : cases) {
        const R r = upgradereply::parseRawReply(c.buffer, 4096);
        EXPECT_EQ(r.state, c.state) << c.what;
        if (c.state != R::Complete)
            continue;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.body, c.body) << c.what;
    }
    EXPECT_EQ(upgradereply::parseRawReply(QByteArray(5000, 'x'), 4096).state, R::TooLarge);
}

} // namespace
