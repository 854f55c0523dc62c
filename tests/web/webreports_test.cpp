#include "webreports.h"

#include "test_support.h"
#include "ydxlsxdocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

template <class T>
void putAt(QByteArray &b, int offset, T v)
{
    std::memcpy(b.data() + offset, &v, sizeof v);
}

// A report record of `size` bytes with the fields the tests look at.
QByteArray record190(int size)
{
    QByteArray b(616, '\0');
    putAt<quint32>(b, 0, 5);
    putAt<qint32>(b, 4, -2);
    putAt<quint16>(b, 8, 2026);
    b[10] = 12; b[11] = 19; b[12] = 13; b[13] = 4; b[14] = 59;
    putAt<quint32>(b, 16, 77);    // short form: ProtocolType
    putAt<quint32>(b, 20, 0x1234); // long form: ProtocolType
    b[28] = 9;                     // short form: IPCDevTypeFlag
    putAt<quint32>(b, 92, 0xabcdef);
    b[552] = 3;
    putAt<quint32>(b, 568 + 7 * 4, 0xffffffffu);
    return b.left(size);
}

TEST(WebReports, Report190ByFormAndSize)
{
    struct Case {
        int size;
        bool alarmChannels;
        int kind;
        bool null;
        const char *time;
    } cases[] = {
        {616, true, 0, false, "2026-12-19-13-04-59"},
        {700, true, 0, false, "2026-12-19-13-04-59"}, // longer: cut at the layout
        {10, true, 0, false, "2026-00-00-00-00-00"},  // shorter: the rest reads as zero
        {36, false, 3, false, "2026-12-19-13-04-59"},
        {4, false, 3, false, "0000-00-00-00-00-00"},
        {36, false, 5, true, ""},                     // neither form: null
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray b = record190(qMin(c.size, 616));
        if (c.size > 616)
            b.append(QByteArray(c.size - 616, '\x7f'));
        const QJsonValue v = webui::report190(b, c.alarmChannels, c.kind);
        if (c.null) {
            EXPECT_TRUE(v.isNull());
            continue;
        }
        const QJsonObject o = c.alarmChannels ? v.toObject() : v.toObject().value("Data").toObject();
        EXPECT_EQ(o.value("AlarmTime").toString(), c.time);
        EXPECT_EQ(o.value("Channel").toInt(), c.size >= 4 ? 5 : 0);
        if (c.alarmChannels) {
            EXPECT_EQ(o.value("Status").toInt(), c.size >= 8 ? -2 : 0);
            EXPECT_EQ(o.value("ProtocolType").toDouble(), c.size >= 24 ? 0x1234 : 0);
            EXPECT_EQ(o.value("IPCDevTypeFlag").toDouble(), c.size >= 96 ? 0xabcdef : 0);
            EXPECT_EQ(o.value("AbilitiesArr").toArray().size(), 8);
            EXPECT_EQ(o.value("AbilitiesArr").toArray().at(7).toDouble(), c.size >= 600 ? 4294967295.0 : 0);
            EXPECT_EQ(o.value("bChnMode").toInt(), c.size >= 553 ? 3 : 0);
        } else {
            EXPECT_EQ(o.value("ProtocolType").toDouble(), c.size >= 20 ? 77 : 0);
            EXPECT_EQ(o.value("IPCDevTypeFlag").toInt(), c.size >= 29 ? 9 : 0);
        }
    }
}

TEST(WebReports, Report610ArraysAndVersions)
{
    QByteArray b(2220, '\0');
    putAt<quint32>(b, 12, 0x0f);
    for (int i = 0; i < 128; ++i)
        b[768 + i] = char(i + 1);
    b[1993] = 42;
    std::memcpy(b.data() + 44, "V1.0", 4);
    std::memcpy(b.data() + 76, "V2.0-abcdefghijklmnopqrstuvwxyz012345", 37); // no NUL inside 32 bytes
    b[332] = 1;
    b[1960] = 2;
    for (int kind : {0, 6}) {
        SCOPED_TRACE(kind);
        const QJsonObject o = webui::report610(b, kind);
        EXPECT_EQ(o.value("RecordStatus").toInt(), 15);
        const QJsonArray page = o.value("PageIntelligentChn").toArray();
        ASSERT_EQ(page.size(), 256);
        EXPECT_EQ(page.at(127).toInt(), 128);
        EXPECT_EQ(page.at(128).toInt(), 0);
        EXPECT_EQ(o.value("PageIntelligentChnExt").toArray().at(0).toInt(), 42);
        EXPECT_EQ(o.value("RecordAllStatusExt").toArray().size(), 8);
        EXPECT_EQ(o.value("PlaybackState").toInt(), 2);
        EXPECT_EQ(o.contains("OldVer"), kind == 6);
        if (kind == 6) {
            EXPECT_EQ(o.value("OldVer").toString(), "V1.0");
            EXPECT_EQ(o.value("NewVer").toString().size(), 32);
            EXPECT_EQ(o.value("VersFlag").toInt(), 1);
        }
    }
    // A short report reads as zeros beyond its end.
    const QJsonObject s = webui::report610(b.left(13), 0);
    EXPECT_EQ(s.value("RecordStatus").toInt(), 15);
    EXPECT_EQ(s.value("PlaybackState").toInt(), 0);
    EXPECT_EQ(s.value("PageIntelligentChn").toArray().at(0).toInt(), 0);
}

QByteArray channelRecords(int size, int count)
{
    QByteArray b(size * count, '\0');
    for (int i = 0; i < count; ++i) {
        putAt<qint32>(b, i * size, size);
        putAt<quint64>(b, i * size + 8, (quint64(7) << 32) | quint64(i));
        const QByteArray name = QByteArray("Cam") + QByteArray::number(i);
        std::memcpy(b.data() + i * size + 16, name.constData(), size_t(name.size()));
        b[i * size + 36] = 1;
        if (size > 200)
            putAt<quint32>(b, i * size + 196 + 28, 0xdeadbeef);
    }
    return b;
}

TEST(WebReports, Report611Records)
{
    struct Case {
        int size, records, bufferCut, channels, expected;
        bool lastWordSeen;
    } cases[] = {
        {312, 4, 0, 4, 4, true},
        {200, 4, 0, 4, 4, false},  // records at 0, 200, 400, 600; fields past 200 read as zero
        {400, 4, 0, 4, 4, true},   // only the first 312 bytes of each
        {312, 4, 0, 2, 2, true},   // no more than the device's channels
        {312, 2, 0, 8, 2, true},   // only records that start inside the buffer
        {312, 3, 220, 3, 3, false}, // the last one cut short, before its last word
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << "x" << c.records << " cut " << c.bufferCut);
        QByteArray b = channelRecords(c.size, c.records);
        if (c.bufferCut)
            b.chop(c.size - c.bufferCut);
        const QJsonArray a = webui::report611(b, c.channels);
        ASSERT_EQ(a.size(), c.expected);
        for (int i = 0; i < a.size(); ++i) {
            const QJsonObject o = a.at(i).toObject();
            EXPECT_EQ(o.value("CurChnName").toString(), QString("Cam%1").arg(i));
            EXPECT_EQ(o.value("DevTypeH").toInt(), 7);
            EXPECT_EQ(o.value("DevTypeL").toInt(), i);
            EXPECT_EQ(o.value("CurChnState").toInt(), 1);
        }
        const double last = a.last().toObject().value("AbilitiesArr").toArray().at(7).toDouble();
        EXPECT_EQ(last, c.lastWordSeen ? 0xdeadbeef : 0);
    }
    // Odd sizes: a negative one gives no records; with 0 every record starts
    // at the buffer's start and reads as zeros; a buffer shorter than the
    // size word reads it zero-filled (here 0x010101: only record 0 starts
    // inside, its fields all past the buffer's end).
    struct Odd {
        QByteArray buffer;
        int channels, expected;
    };
    QByteArray neg = channelRecords(312, 2);
    putAt<qint32>(neg, 0, -312);
    QByteArray zero = channelRecords(312, 2);
    putAt<qint32>(zero, 0, 0);
    const Odd odd[] = {
        {neg, 2, 0},
        {zero, 3, 3},
        {QByteArray(3, '\1'), 2, 1},
        {QByteArray(), 2, 0},
    };
    for (const Odd &c : odd) {
        SCOPED_TRACE(testing::Message() << c.buffer.size() << " bytes, " << c.channels << " channels");
        const QJsonArray a = webui::report611(c.buffer, c.channels);
        ASSERT_EQ(a.size(), c.expected);
        for (const QJsonValue &v : a) {
            EXPECT_EQ(v.toObject().value("CurChnName").toString(), "");
            EXPECT_EQ(v.toObject().value("DevTypeH").toInt(), 0);
            EXPECT_EQ(v.toObject().value("CurChnState").toInt(), 0);
        }
    }
}

// One field of a report layout: its offset, its width and sign, its key and,
// for arrays, the number of elements (and the length the array is padded to).
enum class W { U8, I8, U32, I32 };
struct Field {
    int offset;
    W width;
    const char *key;
    int count = 1;
    int padded = 0;
};

int widthOf(W w) { return w == W::U32 || w == W::I32 ? 4 : 1; }

// Writes a value that tells width and sign apart (0xfd: 253 unsigned, -3
// signed; 0x89abcdef, 0xfffffffb), element k of an array adding k; the byte
// after the field is 0x7f, so reading too wide shows.
double putField(QByteArray &b, const Field &f, int k)
{
    const int at = f.offset + k * widthOf(f.width);
    switch (f.width) {
    case W::U8: b[at] = char(0xf0 + k % 16); return 0xf0 + k % 16;
    case W::I8: b[at] = char(0xfd); return -3;
    case W::U32: putAt<quint32>(b, at, 0x89abcd00u + quint32(k)); return double(0x89abcd00u + quint32(k));
    case W::I32: putAt<qint32>(b, at, -5 - k); return -5 - k;
    }
    return 0;
}

// Each field on its own in an otherwise zero report of `size` bytes.
void checkFields(int size, const std::vector<Field> &fields,
                 const std::function<QJsonObject(const QByteArray &)> &read)
{
    for (const Field &f : fields) {
        SCOPED_TRACE(f.key);
        QByteArray b(size + 8, '\0');
        std::vector<double> expected;
        for (int k = 0; k < f.count; ++k)
            expected.push_back(putField(b, f, k));
        b[f.offset + f.count * widthOf(f.width)] = 0x7f;
        const QJsonValue v = read(b).value(f.key);
        if (f.count == 1 && f.padded == 0) {
            EXPECT_EQ(v.toDouble(), expected[0]);
            continue;
        }
        const QJsonArray a = v.toArray();
        ASSERT_EQ(a.size(), f.padded ? f.padded : f.count);
        for (int k = 0; k < a.size(); ++k)
            EXPECT_EQ(a.at(k).toDouble(), k < f.count ? expected[size_t(k)] : 0) << k;
    }
}

TEST(WebReports, ReportFieldPositionsWidthsAndKeys)
{
    checkFields(616,
                {{0, W::U32, "Channel"}, {4, W::I32, "Status"}, {16, W::I8, "RecState"}, {17, W::I8, "CurRecType"},
                 {18, W::I8, "Schedule"}, {19, W::I8, "RecEnable"}, {20, W::U32, "ProtocolType"},
                 {24, W::U32, "Abilities"}, {92, W::U32, "IPCDevTypeFlag"}, {97, W::U8, "InputNum"},
                 {98, W::U8, "OutputNum"}, {552, W::U8, "bChnMode"}, {560, W::U32, "AbilitiesEx"},
                 {564, W::U8, "u8WirelessIpcType"}, {568, W::U32, "AbilitiesArr", 8}},
                [](const QByteArray &b) { return webui::report190(b, true, 0).toObject(); });
    checkFields(36,
                {{0, W::U32, "Channel"}, {4, W::I32, "Status"}, {16, W::U32, "ProtocolType"},
                 {20, W::U32, "Abilities"}, {28, W::U8, "IPCDevTypeFlag"}},
                [](const QByteArray &b) { return webui::report190(b, false, 3).toObject().value("Data").toObject(); });
    const std::vector<Field> fields610{
        {8, W::U32, "RecordEnable"}, {12, W::U32, "RecordStatus"}, {16, W::U32, "MotionEnable"},
        {20, W::U32, "MotionStatus"}, {384, W::U32, "MotionStatusExt", 8}, {24, W::U32, "IOEnable"},
        {28, W::U32, "IOStatus"}, {416, W::U32, "IOStatusExt", 8}, {32, W::U32, "VLossStatus"},
        {36, W::U8, "HddStatus", 8}, {300, W::U8, "RecordAllStatus", 32}, {1408, W::U32, "PirEnable"},
        {1412, W::U32, "PirStatus"}, {704, W::U32, "PIRStatusExt", 8}, {736, W::U32, "SmokeStatusExt", 8},
        {332, W::U8, "FtpNewVersFlag"}, {336, W::U32, "AudioStatus"}, {372, W::U32, "IntelligentStatus"},
        {376, W::U32, "CameraCoverSwitch"}, {380, W::U32, "CameraCoverState"},
        {768, W::U8, "PageIntelligentChn", 128, 256}, {1993, W::U8, "PageIntelligentChnExt", 128, 256},
        {896, W::U8, "InputNum", 256}, {1152, W::U8, "OutputNum", 256}, {344, W::U32, "IntelligentChnStatus"},
        {348, W::U32, "IntelligentChnStatusExt", 6}, {335, W::U8, "zeroChSwitch"}, {1960, W::U8, "PlaybackState"}};
    checkFields(2220, fields610, [](const QByteArray &b) { return webui::report610(b, 0); });
    checkFields(2220, {{332, W::U8, "VersFlag"}}, [](const QByteArray &b) { return webui::report610(b, 6); });
    // Report 611: one record of 312 bytes (its size word set after the field).
    checkFields(312,
                {{36, W::I8, "CurChnState"}, {37, W::I8, "RecState"}, {38, W::I8, "CurRecType"},
                 {39, W::I8, "MDState"}, {40, W::I8, "IOState"}, {41, W::I8, "VLossState"}, {42, W::I8, "HddState"},
                 {43, W::I8, "MDSchedule"}, {44, W::I8, "AlarmSchedule"}, {45, W::U8, "ChannelNum"},
                 {46, W::U8, "IPCDevTypeFlag"}, {48, W::U32, "ProtocolType"}, {52, W::U32, "Abilities"},
                 {184, W::I8, "chnMode"}, {192, W::U32, "AbilitiesEx"}, {185, W::U8, "u8WirelessIpcType"},
                 {196, W::U32, "AbilitiesArr", 8}},
                [](const QByteArray &b) {
                    QByteArray r = b.left(312);
                    putAt<qint32>(r, 0, 312);
                    return webui::report611(r, 1).at(0).toObject();
                });
    // The record size is not sent; the u64 device type goes as its two halves.
    QByteArray r(312, '\0');
    putAt<qint32>(r, 0, 312);
    putAt<quint64>(r, 8, 0x89abcdef01234567ull);
    const QJsonObject o = webui::report611(r, 1).at(0).toObject();
    EXPECT_EQ(o.value("DevTypeH").toDouble(), double(0x89abcdefu));
    EXPECT_EQ(o.value("DevTypeL").toDouble(), double(0x01234567u));
    EXPECT_EQ(o.keys().size(), 20);
    // Report 610 of kind 6: the three texts of at most 32 bytes; and the
    // 8 arrays of 32 of "RecordAllStatusExt".
    QByteArray v(2220, '\0');
    std::memcpy(v.data() + 44, "old", 3);
    std::memcpy(v.data() + 76, QByteArray(32, 'n').constData(), 32);
    v[108 + 32] = 'x'; // the next field's byte is not part of the text
    std::memcpy(v.data() + 108, QByteArray(32, 'd').constData(), 32);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 32; ++j)
            v[448 + 32 * i + j] = char(i * 32 + j);
    const QJsonObject k6 = webui::report610(v, 6);
    EXPECT_EQ(k6.value("OldVer").toString(), "old");
    EXPECT_EQ(k6.value("NewVer").toString(), QString(32, 'n'));
    EXPECT_EQ(k6.value("DevType").toString(), QString(32, 'd'));
    const QJsonArray ext = k6.value("RecordAllStatusExt").toArray();
    ASSERT_EQ(ext.size(), 8);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(ext.at(i).toArray().size(), 32);
        EXPECT_EQ(ext.at(i).toArray().at(31).toInt(), i * 32 + 31);
    }
    EXPECT_EQ(k6.value("AlarmTime").toString(), "0000-00-00-00-00-00");
}

TEST(WebReports, CertificateRecordFields)
{
    const QString longCert(5000, 'C');
    struct Case {
        QJsonObject data;
        int certBytes;
    } cases[] = {
        {{{"EndPoint", "iot.example"}, {"CertPem", "PEM"}, {"PrivateKey", "KEY"}, {"ThingName", "thing"}}, 3},
        {{{"CertPem", longCert}, {"ThingName", QString(40, 'T')}, {"EndPoint", QString(70, 'E')}}, 4096},
        {{}, 0},
    };
    for (const Case &c : cases) {
        const QByteArray r = webui::certificateRecord(c.data);
        ASSERT_EQ(r.size(), 8304);
        qint32 size = 0;
        std::memcpy(&size, r.constData(), 4);
        EXPECT_EQ(size, 8304);
        EXPECT_EQ(r.mid(4, 12), QByteArray(12, '\0'));
        EXPECT_EQ(r.mid(80, 4096).indexOf('\0') < 0 ? 4096 : r.mid(80, 4096).indexOf('\0'), c.certBytes);
        EXPECT_EQ(r.mid(16, 64).left(c.data.value("EndPoint").toString().size()),
                  c.data.value("EndPoint").toString().toUtf8().left(64));
        // Nothing spills into the next field.
        EXPECT_EQ(r.mid(8272, 32).left(c.data.value("ThingName").toString().size()),
                  c.data.value("ThingName").toString().toUtf8().left(32));
    }
}

TEST(WebReports, UpgradeRequestTexts)
{
    EXPECT_EQ(webui::upgradeChannels(5, {}), "0 2");
    EXPECT_EQ(webui::upgradeChannels(5, QJsonArray{0, 1}), "0 2 32");
    EXPECT_EQ(webui::upgradeChannels(0, QJsonArray{0xff, 0, double(0x80000000u)}), "95");
    EXPECT_EQ(webui::upgradeChannels(0, {}), "") << "no camera chosen is no channel, not channel 0";
    // The page's numbers are read as 32-bit words: one that is none (negative,
    // too large, not a number) selects nothing, and the other words still count.
    struct Word {
        const char *what;
        QJsonValue mask;
        QJsonArray maskEx;
        const char *channels;
    };
    const Word words[] = {
        {"negative extra word", 0, QJsonArray{0, -3}, ""},
        {"negative mask", -1, QJsonArray{0, 1}, "32"},
        {"mask past 32 bits", 1e19, {}, ""},
        {"extra word past 32 bits", 4, QJsonArray{0, 4294967296.0, 2}, "2 65"},
        {"fraction cut off", 2.5, {}, "1"},
        {"text", "5", {}, ""},
    };
    for (const Word &w : words)
        EXPECT_EQ(webui::upgradeChannels(w.mask, w.maskEx), w.channels) << w.what;
    EXPECT_EQ(webui::upgradeKind(4), "tessa ipc");
    EXPECT_EQ(webui::upgradeKind(6), "98c");
    EXPECT_EQ(webui::upgradeKind(7), "srp6");
    EXPECT_EQ(webui::upgradeKind(0), "normal");
}

TEST(WebReports, MailRelayOnlyForAllAuto)
{
    const webui::MailRelay relay{"smtp.relay", "relayuser", "relaypw", "relay@example.org"};
    QJsonObject all{{"SMTP", "Auto"}, {"username", "Auto"}, {"SendEmailPW", "Auto"}, {"SendEmail", "Alarm"}};
    webui::applyMailRelay(all, relay);
    EXPECT_EQ(all.value("SMTP").toString(), "smtp.relay");
    EXPECT_EQ(all.value("SendEmailPW").toString(), "relaypw");
    EXPECT_EQ(all.value("SendEmail").toString(), "Alarm<relay@example.org>");
    QJsonObject mixed{{"SMTP", "Auto"}, {"username", "bob"}, {"SendEmailPW", "Auto"}, {"SendEmail", "a@b.c"}};
    webui::applyMailRelay(mixed, relay);
    EXPECT_EQ(mixed.value("SMTP").toString(), "Auto");
    EXPECT_EQ(mixed.value("username").toString(), "bob");
    EXPECT_EQ(mixed.value("SendEmail").toString(), "a@b.c");
    QJsonObject longName{{"SendEmail", QString(300, 'x')}};
    webui::applyMailRelay(longName, relay);
    EXPECT_EQ(longName.value("SendEmail").toString().size(), 255);
}

TEST(WebReports, AccountFileAndFilters)
{
    // The line ends are no part of the keys, written on Windows or not, and
    // the last line may have none.
    const struct {
        const char *first, *second;
    } files[] = {
        {"AWSAccessKeyId=AKIA\n", "AWSSecretKey=secret\n"},
        {"AWSAccessKeyId=AKIA\r\n", "AWSSecretKey=secret\r\n"},
        {"AWSAccessKeyId=AKIA\n", "AWSSecretKey=secret"},
    };
    QJsonObject o;
    for (const auto &f : files) {
        o = webui::readAccountFile(f.first, f.second);
        EXPECT_EQ(o.value("AWSAccessKeyId").toString(), "AKIA") << f.first;
        EXPECT_EQ(o.value("AWSSecretKey").toString(), "secret") << f.second;
    }
    o = webui::readAccountFile("no equals\n", "a=b=c");
    EXPECT_EQ(o.value("AWSAccessKeyId").toString(), "");
    EXPECT_EQ(o.value("AWSSecretKey").toString(), "b");
    EXPECT_EQ(webui::chooseFilter("csv", 0), "*.csv");
    EXPECT_EQ(webui::chooseFilter("*.key", 0), "*.key");
    EXPECT_EQ(webui::chooseFilter("", 0), "*.sw *.bin");
    EXPECT_EQ(webui::chooseFilter("", 3), "*.sw");
    EXPECT_EQ(webui::uiLanguage("VIE"), "ENU");
    EXPECT_EQ(webui::uiLanguage("POS"), "ENU");
    EXPECT_EQ(webui::uiLanguage("DEU"), "DEU");
    EXPECT_EQ(webui::clientTypeOfBrand("ZEZ"), 0);
    EXPECT_EQ(webui::clientTypeOfBrand("zez"), 23);
    EXPECT_EQ(webui::clientTypeOfBrand("no such brand"), 23);
    EXPECT_EQ(webui::clientTypeOfBrand("OEM318"), 318);
}

TEST(WebReports, PageSeesNoSecretsAndOpensOnlyWebUrls)
{
    const QJsonObject reply{{"DeviceName", "NVR"}, {"password", "x"}, {"EncodePWD", "y"}, {"token", "t"},
                            {"http", QJsonObject{{"cookie", "c"}, {"ip", "1.2.3.4"}, {"userPwd", "z"}}}};
    const QJsonObject seen = webui::pageLoginReply(reply);
    EXPECT_EQ(seen.value("DeviceName").toString(), "NVR");
    for (const char *k : {"password", "EncodePWD", "token"})
        EXPECT_FALSE(seen.contains(k)) << k;
    EXPECT_EQ(seen.value("http").toObject().keys(), QStringList{"ip"});
    for (const char *ok : {"http://example.org/a", "https://10.0.0.1:8443/"})
        EXPECT_TRUE(webui::browsableUrl(ok)) << ok;
    for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "http://", "qrc:/x"})
        EXPECT_FALSE(webui::browsableUrl(bad)) << bad;
}

TEST(WebReports, FaceRequestMessage)
{
    struct Case {
        const char *request;
        const char *message; // empty: nothing goes to the face session
    } cases[] = {
        {R"({"Data": {"msgType": "AI_getFaceInfo", "data": {"Count": 2}}})",
         R"({"data":{"Count":2},"msgType":"AI_getFaceInfo"})"},
        // A number of a type goes as its text.
        {R"({"Data": {"msgType": 2001, "data": {}}})", R"({"data":{},"msgType":"2001"})"},
        {R"({"Data": {"data": {"a": 1}}})", R"({"data":{"a":1},"msgType":""})"},
        {R"({"Data": {"msgType": "x", "data": [1]}})", ""},
        {R"({"Data": {"msgType": "x"}})", ""},
        {R"({"Data": "text"})", ""},
        {R"({})", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(webui::faceRequest(QJsonDocument::fromJson(c.request).object()), QByteArray(c.message));
    }
}

TEST(WebReports, ExcelTablesByType)
{
    yd::test::TempDir dir;
    QJsonArray rows;
    for (int i = 0; i < 5; ++i)
        rows.append(QJsonObject{{"time", QString("t%1").arg(i)}, {"oper", "o"}, {"info", "i"}, {"num", i},
                                {"starttime", "s"}, {"endtime", "e"}, {"0", "k0"}, {"1", "k1"}, {"summary", "sum"}});
    struct Case {
        int type, r, c;
        int lastRow, lastCol;
        const char *corner;
    } cases[] = {
        {1, 3, 3, 3, 3, "i"},
        {0, 5, 2, 5, 2, "4"},
        {3, 5, 6, 4, 5, "sum"}, // rows 1 to 4, columns 1 to 5
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const QJsonObject data{{"FileName", QString("a.b%1.xlsx").arg(c.type)}, {"FileData", rows},
                               {"FileRow", c.r}, {"FileCol", c.c}, {"ExcelType", c.type}};
        const QString path = webui::writeExcel(dir.path(), data);
        ASSERT_EQ(path, dir.file("a.xlsx"));
        YdXlsxDocument doc(path);
        ASSERT_TRUE(doc.isLoaded());
        EXPECT_EQ(doc.read(c.lastRow, c.lastCol).toString(), c.corner);
        EXPECT_TRUE(doc.read(c.lastRow + 1, 1).toString().isEmpty());
        EXPECT_TRUE(doc.read(1, c.lastCol + 1).toString().isEmpty());
        // Another reader of the format agrees.
        QProcess py;
        py.start("/usr/bin/python3", {"-c", "import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active;"
                                   "print(ws.max_row, ws.max_column, ws.cell(1,1).value)",
                             path});
        ASSERT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(py.readAllStandardOutput().trimmed(),
                  QString("%1 %2 %3").arg(c.lastRow).arg(c.lastCol).arg(c.type == 3 ? "s" : "t0").toUtf8());
    }
    // A name that leaves the folder is refused.
    for (const char *bad : {"../x.xlsx", "/tmp/x.xlsx", ".xlsx", ""})
        EXPECT_TRUE(webui::writeExcel(dir.path(), QJsonObject{{"FileName", bad}, {"FileData", rows}}).isEmpty())
            << bad;
}

} // namespace
