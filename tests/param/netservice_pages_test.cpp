// The network service pages against a simulated device holding the golden
// records of tools/devsim/faces/sdk_params_netservice.py, and the
// certificate pages sending files that openssl makes.

#include "netpages_fixture.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace nettest;

namespace {

// Fixture for the service page tests. A test starts with a logged-in device holding the
// "netservice" records and with its own folder for certificate files. The tests put files on disk,
// name them in a set, then read back from the simulator the record that arrived.
class ServicePages : public NetPages {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it installs the param layer that the login and the
        // queries run on. A fatal failure here makes the test framework skip the test body.
        NetPages::SetUp();
        ASSERT_TRUE(startFamily("netservice"));
    }
    // A PEM certificate and its key made by openssl in the test's folder.
    bool makeCertificate(QString &cert, QString &key)
    {
        // Both paths are filled in before openssl runs, so they are set even when the function
        // returns false. The return value tells whether the files exist.
        cert = dir.file("cert.pem");
        key = dir.file("key.pem");
        QProcess p;
        // "-nodes" leaves the key unencrypted. Without it openssl would ask for a passphrase,
        // which nobody can type here.
        p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                            "-subj", "/CN=zez-test"});
        // waitForFinished also returns false when openssl can't be started. The exit code is
        // looked at after that, since it means something only for a process that has ended.
        return p.waitForFinished(60000) && p.exitCode() == 0 && QFile::exists(cert) && QFile::exists(key);
    }
    static QByteArray contents(const QString &path)
    {
        // A file that can't be opened gives the same empty array as an empty file, so a caller has
        // to check the size before it compares contents.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString fileOf(const QString &name, int size) { return dir.write(name, QByteArray(size, 'x')); }

    yd::test::TempDir dir;
};

TEST_F(ServicePages, ReadsRenderEveryKeyAndTakeDefaultsOnlyWhereThePageHasThem)
{
    // Expected values are JSON text, so that numbers, strings, arrays and objects share one table.
    // An empty `defaults` list means that message type 1200 must give the same answer as 1000.
    // `askDefaults` is the flag the simulator must have seen on the record query behind the 1200
    // read.
    const struct {
        int message;
        std::vector<std::pair<const char *, const char *>> current, defaults;
        bool askDefaults;
    } pages[] = {
        {548,
         {{"RtspPort", "554"}, {"enAuthMode", "2"}, {"RtspEnable", "1"}, {"RtspUserName", R"("rtsp-user")"},
          {"RtspPassword", R"("rtsp-secret")"}, {"Checkflag", "1"}, {"anonymousLogin", "0"}, {"IpEyeEnable", "1"}},
         {{"RtspPort", "8554"}, {"RtspPassword", R"("")"}},
         true},
        {825,
         {{"SnmpPort", "161"}, {"Trapport", "162"}, {"SnmpEnable", "1"}, {"SnmpVersions", "3"},
          {"Mac", "[0,26,43,60,77,94]"}, {"readcommunity", R"("public")"}, {"writecommunity", R"("private-secret")"},
          {"TrapIPAddr", R"("192.0.2.10")"}, {"IpcIp", R"("192.0.2.20")"},
          {"UserR", R"({"Authentication": 1, "EncryptedType": -2, "Username": "reader", "AuthenticationPassword": "reader-auth",
                        "EncryptedPassword": "reader-priv"})"},
          {"UserRW", R"({"Authentication": 1, "EncryptedType": -2, "Username": "writer", "AuthenticationPassword": "writer-auth",
                         "EncryptedPassword": "writer-priv"})"}},
         {{"SnmpPort", "1161"}},
         true},
        {822, {{"HttpsType", "1"}, {"HttpsSwitch", "1"}, {"HttpsPort", "443"}}, {}, false},
        {827,
         {{"HttpsEnable", "1"}, {"FileType", "2"}, {"FileExist", "1"}, {"FileSize", R"("1234,567")"},
          {"Filebuff", R"("-----BEGIN CERTIFICATE-----")"}},
         {},
         false},
        {804,
         {{"Switch", "1"}, {"CurAlarmType", "3"}, {"c2Name", R"("alarm-centre")"}, {"c2URL", R"("http://192.0.2.30/alarm")"},
          {"UserName", R"("push-user")"}, {"Password", R"("push-secret")"}},
         {},
         false},
    };
    for (const auto &p : pages) {
        const std::string name = "page " + std::to_string(p.message);
        ASSERT_EQ(query(p.message, 1000), 0) << name;
        // Copied because the next query overwrites `answer`, and the two replies are compared
        // below.
        const Json::Value current = answer;
        EXPECT_FALSE(current.isMember("ch")) << name;
        for (const auto &e : p.current)
            EXPECT_EQ(current[e.first], jsonOf(e.second)) << name << " " << e.first;
        ASSERT_EQ(query(p.message, 1200), 0) << name;
        if (p.defaults.empty()) {
            EXPECT_EQ(answer, current) << name << ": 1200 answers like 1000";
        }
        for (const auto &e : p.defaults)
            EXPECT_EQ(answer[e.first], jsonOf(e.second)) << name << " defaults " << e.first;
        // The last query in the simulator's log belongs to the 1200 read just made, so no other
        // query may come between them. Pages 548 and 825 must ask the device for defaults; the
        // other three must ask for current values.
        EXPECT_EQ(queries().last().toObject()["default"].toBool(), p.askDefaults) << name;
    }
    // The nine alarm entries of the HTTP push page.
    ASSERT_EQ(query(804, 1000), 0);
    // The size is asserted before entry 8 is used. Checking the last entry also checks the spacing
    // of the array: a wrong entry size would shift it the most.
    ASSERT_EQ(answer["data"].size(), 9u);
    EXPECT_EQ(answer["data"][8], jsonOf(R"({"AlarmType": 9, "PostAlarmTime": 18, "IntervalTime": -9, "AlarmEnable": 0,
                                       "MessageInfo": "message 8"})"));
    EXPECT_EQ(query(823, 1000), -1) << "the certificate installation answers no read";
}

TEST_F(ServicePages, SetsWriteEveryKeyAndKeepOnlyTheBytesNoKeyNames)
{
    // Each case lists the bytes its set may change in the golden record. Any byte outside the
    // patches must come back as it was read, so a field that is wrongly cleared fails the test as
    // surely as one that is not written.
    const struct {
        int message;
        const char *data;
        std::vector<Patch> patches;
    } cases[] = {
        // A 31-byte name fills its 32 bytes with its NUL.
        {548,
         R"({"RtspPort": 1554, "enAuthMode": 0, "RtspEnable": 0, "RtspUserName": "0123456789012345678901234567890",
             "RtspPassword": "pw", "Checkflag": 1, "anonymousLogin": 1, "IpEyeEnable": 0})",
         {u32At(4, 1554), u32At(8, 0), u32At(12, 0), textAt(16, 32, "0123456789012345678901234567890"), textAt(48, 32, "pw"),
          u8At(80, 1), u8At(81, 1), u8At(82, 0)}},
        // No "SnmpEnable": kept; a "Mac" of 4 entries ends in zeros; a missing
        // user writes zeros and empty texts.
        {825,
         R"({"SnmpPort": 2161, "Trapport": 2162, "SnmpVersions": 2, "Mac": [1,2,3,4], "readcommunity": "r",
             "writecommunity": "w", "TrapIPAddr": "t", "IpcIp": "i",
             "UserR": {"Authentication": 0, "EncryptedType": -1, "Username": "u", "AuthenticationPassword": "a",
                       "EncryptedPassword": "e"}})",
         {u32At(4, 2161), u32At(8, 2162), u8At(81, 2), bytesAt(82, QByteArray::fromHex("010203040000")),
          textAt(88, 16, "r"), textAt(104, 16, "w"), textAt(120, 32, "t"), textAt(152, 32, "i"), u8At(184, 0), u8At(185, 0xFF),
          textAt(192, 16, "u"), textAt(208, 16, "a"), textAt(224, 16, "e"), u8At(240, 0), u8At(241, 0), textAt(248, 16, ""),
          textAt(264, 16, ""), textAt(280, 16, "")}},
        {822, R"({"HttpsType": 2, "HttpsSwitch": 0, "HttpsPort": 8443})", {u32At(4, 2), u8At(8, 0), u32At(12, 8443)}},
        // Three entries given: the other six are written as zeros and empty texts.
        {804,
         R"({"Switch": -1, "CurAlarmType": 2, "c2Name": "n", "c2URL": "u", "UserName": "un", "Password": "pw",
             "data": [{"AlarmType": 5, "MessageInfo": "m0"}, {}, {"AlarmEnable": 1}]})",
         [] {
             // Built in a lambda because the nine entries follow a pattern: entry i starts at 236
             // + 88 * i, with four one-byte values at its start and an 80-byte text at +8. Bytes 4
             // to 7 of an entry get no patch, so they must keep what was read.
             std::vector<Patch> p{u8At(4, 0xFF), u8At(5, 2), textAt(12, 32, "n"), textAt(44, 128, "u"), textAt(172, 32, "un"),
                                  textAt(204, 32, "pw")};
             for (int i = 0; i < 9; ++i) {
                 // Entry 0 has "AlarmType" 5 in its first byte. Entry 2 starts at 236 + 176 = 412
                 // and has "AlarmEnable" 1 in its fourth byte, at 415. Keys missing from an entry
                 // are written as 0.
                 p.push_back(bytesAt(236 + 88 * i, QByteArray::fromHex(i == 0 ? "05000000" : i == 2 ? "00000001" : "00000000")));
                 p.push_back(textAt(236 + 88 * i + 8, 80, i == 0 ? "m0" : ""));
             }
             return p;
         }()},
        // Without both files the file part goes out empty.
        {827, R"({"HttpsEnable": 0, "FileType": 1, "FileExist": 0, "CerFile": "/nowhere", "FileSize": "9", "Filebuff": "x"})",
         {u8At(4, 0), u8At(5, 1), u8At(6, 0), bytesAt(16, QByteArray(10280, '\0'))}},
    };
    for (const auto &c : cases) {
        const std::string name = std::to_string(c.message) + " " + c.data;
        // The set builds on the record this read fetched, which is where the unpatched bytes come
        // from.
        ASSERT_EQ(query(c.message, 1000), 0) << name;
        ASSERT_EQ(set(c.message, 2000, c.data), 0) << name;
        const QByteArray out = sent(c.message);
        // The golden record is the right base only because each message occurs once in the table.
        // A second case for the same message would start from the bytes the first one left in the
        // device.
        const QByteArray want = patched(goldenHead(c.message), c.patches);
        EXPECT_EQ(out.toHex(), want.toHex()) << name << ": differs at " << differences(out, want);
    }
    // The name is read back to show that all 31 characters survive the round trip through the
    // 32-byte field.
    ASSERT_EQ(query(548, 1000), 0);
    EXPECT_EQ(answer["RtspUserName"].asString(), "0123456789012345678901234567890");
}

TEST_F(ServicePages, HttpsCertificateAndKeyFromOpensslReachTheDeviceByteForByte)
{
    QString cert, key;
    ASSERT_TRUE(makeCertificate(cert, key));
    const QByteArray certBytes = contents(cert), keyBytes = contents(key);
    ASSERT_GT(certBytes.size(), 0);
    // The certificate and the key share one area of 10240 bytes. If openssl made a larger pair,
    // the set would be refused and the checks below would mean nothing.
    ASSERT_LE(certBytes.size() + keyBytes.size(), 10240);
    // One read is enough for all the sets in this test; a set does not use it up.
    ASSERT_EQ(query(827, 1000), 0);
    Json::Value data;
    data["HttpsEnable"] = 1;
    data["FileType"] = 1;
    data["CerFile"] = cert.toStdString();
    data["KeyFile"] = key.toStdString();
    ASSERT_EQ(set(827, 2000, ydw::write_compact(data)), 0);
    const QByteArray out = sent(827);
    // 56 bytes before the files plus the 10240-byte file area. The two lengths stand at 16 and 20,
    // and the key follows the certificate with no gap, so its start depends on the certificate's
    // length.
    ASSERT_EQ(out.size(), 10296);
    EXPECT_EQ(word(out, 16), uint32_t(certBytes.size()));
    EXPECT_EQ(word(out, 20), uint32_t(keyBytes.size()));
    EXPECT_EQ(out.mid(56, certBytes.size()), certBytes);
    EXPECT_EQ(out.mid(56 + certBytes.size(), keyBytes.size()), keyBytes);
    EXPECT_EQ(out.mid(56 + certBytes.size() + keyBytes.size()), QByteArray(10240 - certBytes.size() - keyBytes.size(), '\0'));
    EXPECT_EQ(int(out[6]), 1) << "FileExist absent: kept";

    // 3000 and 2000 bytes: the key lies at 3056 to 5055.
    const QByteArray c3000(3000, 'c'), k2000(2000, 'k');
    data["CerFile"] = dir.write("c3000", c3000).toStdString();
    data["KeyFile"] = dir.write("k2000", k2000).toStdString();
    ASSERT_EQ(set(827, 2000, ydw::write_compact(data)), 0);
    EXPECT_EQ(word(sent(827), 16), 3000u);
    EXPECT_EQ(word(sent(827), 20), 2000u);
    EXPECT_EQ(sent(827).mid(3056, 2000), k2000);
    // The first byte after the key, 3056 + 2000 = 5056, is zero: the unused part of the area is
    // padded.
    EXPECT_EQ(int(sent(827)[5056]), 0);

    // Refused, with nothing sent: too large together, missing, not regular.
    const QString fifo = dir.file("fifo");
    // A plain open of a FIFO for reading blocks until a writer appears, so code that opened it
    // that way would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const int before = setsOf(827);
    // The first two pairs are too large only in sum: 6000 + 5000 = 11000, and 10240 + 1 = 10241.
    // The other pairs have one bad path beside a good file, so the refusal can come from that path
    // alone.
    const struct {
        QString cer, key;
    } bad[] = {
        {fileOf("c6000", 6000), fileOf("k5000", 5000)},
        {fileOf("c10240", 10240), fileOf("k1", 1)},
        {dir.file("missing"), key},
        {cert, dir.file("missing")},
        {dir.path(), key},
        {cert, fifo},
    };
    for (const auto &b : bad) {
        data["CerFile"] = b.cer.toStdString();
        data["KeyFile"] = b.key.toStdString();
        EXPECT_EQ(set(827, 2000, ydw::write_compact(data)), -1) << b.cer.toStdString() << " " << b.key.toStdString();
    }
    // The count is compared as well as the return codes, to show that a refused set does not reach
    // the device with part of its data.
    EXPECT_EQ(setsOf(827), before);
    // Exactly 10240 together is taken.
    data["CerFile"] = fileOf("c10000", 10000).toStdString();
    data["KeyFile"] = fileOf("k240", 240).toStdString();
    EXPECT_EQ(set(827, 2000, ydw::write_compact(data)), 0);
}

TEST_F(ServicePages, CertificateInstallationSendsTheFileWithItsTypeAndLength)
{
    QString cert, key;
    ASSERT_TRUE(makeCertificate(cert, key));
    const QByteArray certBytes = contents(cert);
    Json::Value data;
    data["CerType"] = 3;
    data["bInstall"] = true;
    data["filePath"] = cert.toStdString();
    ASSERT_EQ(set(823, 2000, ydw::write_compact(data)), 0) << "no read is needed";
    QByteArray out = sent(823);
    // 5144 bytes: the record's own size at 0, the type at 4, a 5120-byte file area from 8, the
    // file's length at 5128 and 12 zero bytes from 5132.
    ASSERT_EQ(out.size(), 5144);
    EXPECT_EQ(word(out, 0), 5144u);
    EXPECT_EQ(word(out, 4), 3u);
    EXPECT_EQ(out.mid(8, certBytes.size()), certBytes);
    EXPECT_EQ(out.mid(8 + certBytes.size(), 5120 - certBytes.size()), QByteArray(5120 - certBytes.size(), '\0'));
    EXPECT_EQ(word(out, 5128), uint32_t(certBytes.size()));
    EXPECT_EQ(out.mid(5132), QByteArray(12, '\0'));

    // A file of exactly 5120 bytes fills the area and leaves no room for a terminating zero, so
    // the length at 5128 is what marks its end.
    const QByteArray whole(5120, 'w');
    data["filePath"] = dir.write("c5120", whole).toStdString();
    ASSERT_EQ(set(823, 2000, ydw::write_compact(data)), 0);
    EXPECT_EQ(sent(823).mid(8, 5120), whole);
    EXPECT_EQ(word(sent(823), 5128), 5120u);

    // "filePath" still names the 5120-byte file, yet with "bInstall" false neither its bytes nor
    // its length go out. The type is still sent.
    data["bInstall"] = false;
    ASSERT_EQ(set(823, 2000, ydw::write_compact(data)), 0);
    out = sent(823);
    EXPECT_EQ(word(out, 4), 3u);
    EXPECT_EQ(word(out, 5128), 0u);
    EXPECT_EQ(out.mid(8, 5120), QByteArray(5120, '\0'));
    ASSERT_EQ(set(823, 2000, "null"), 0) << "a value without members: type 0, nothing installed";
    EXPECT_EQ(word(sent(823), 4), 0u);

    const QString fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const int before = setsOf(823);
    // Back to true so that the paths count: with false, the file above was left out and the set
    // succeeded.
    data["bInstall"] = true;
    for (const QString &path : {fileOf("c5121", 5121), dir.file("missing"), dir.path(), fifo, QString()}) {
        data["filePath"] = path.toStdString();
        EXPECT_EQ(set(823, 2000, ydw::write_compact(data)), -1) << path.toStdString();
    }
    // Broken JSON is refused, unlike the valid text "null" above, which is taken as a value with
    // no keys.
    EXPECT_EQ(set(823, 2000, "{\"CerType\": "), -1);
    EXPECT_EQ(setsOf(823), before);
    configure({{"param_refuse", QJsonArray{823}}});
    // The loop left "filePath" empty, which an installation would refuse with -1 before anything
    // is sent. With false the record goes out, and the device's refusal comes back as -18.
    data["bInstall"] = false;
    EXPECT_EQ(set(823, 2000, ydw::write_compact(data)), -18);
}

// The service pages under a device that delivers in part, and a set for
// another device than the one read.
TEST_F(ServicePages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    // Page 804 gets a "data" array with one empty entry, while the others take an empty object.
    // The page number is passed twice below because on these pages it is also the record type.
    const struct {
        int message;
        const char *data;
    } pages[] = {{548, "{}"}, {825, "{}"}, {822, "{}"}, {827, "{}"}, {804, R"({"data": [{}]})"}};
    for (const auto &p : pages)
        expectPartialAndOtherDevice(p.message, p.message, p.data);
}

TEST_F(ServicePages, RefusedReadsAnswerNoRightOnlyWhereTheCallTellsIt)
{
    configure({{"param_refuse", QJsonArray{548, 825, 822, 827, 804}}});
    // The buffer reads too: a refusal brings no bytes to show.
    for (int message : {825, 822, 827, 548, 804})
        EXPECT_EQ(query(message, 1000), -18) << message;
    // The default reads take 2 as read.
    EXPECT_EQ(query(825, 1200), 0);
    EXPECT_EQ(query(548, 1200), 0);
    // Both lists change in one call, so the refusals end as the failures begin. The same reads
    // must now give -1, which keeps a failed call distinct from a missing right (-18).
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{548, 825, 822, 827, 804}}});
    for (int message : {548, 825, 822, 827, 804})
        EXPECT_EQ(query(message, 1000), -1) << message;
}

} // namespace
