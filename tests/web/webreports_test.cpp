#include "webreports.h"

#include "test_support.h"
#include "ydxlsxdocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstring>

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
    EXPECT_EQ(webui::upgradeChannels(0, {}), "0");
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
    QJsonObject o = webui::readAccountFile("AWSAccessKeyId=AKIA\n", "AWSSecretKey=secret\n");
    EXPECT_EQ(o.value("AWSAccessKeyId").toString(), "AKIA");
    EXPECT_EQ(o.value("AWSSecretKey").toString(), "secret\n"); // the second line as read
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
