// Device-list files read and written by independent tools: openpyxl for the
// workbook, xmllint against the file's schema, python3-cryptography for the
// encrypted JSON; plus the credential codec and the random salt text.
#include "devicelistfile.h"
#include "model_settings.h"
#include "test_support.h"
#include "ydxlsxdocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <gtest/gtest.h>

using namespace YdDeviceListFile;

namespace {

struct ProcessRun {
    int code = -1;
    QByteArray out, err;
};

ProcessRun run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

ProcessRun python(const QString &script, const QStringList &args = {})
{
    return run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
}

QString dataFile(const QString &name)
{
    return yd::test::sourceDir() + QStringLiteral("/tests/Equipmentmanagement/data/") + name;
}

YdDeviceList sampleList()
{
    YdDeviceList l;
    YdListDevice a;
    a.id = 7;
    a.name = QStringLiteral("Gate \"north\", =cam");
    a.address = QStringLiteral("192.168.1.20");
    a.port = 9000;
    a.webPort = 80;
    a.mediaPort = 9000;
    a.factoryType = 0;
    a.agreementType = QStringLiteral("ZEZ");
    a.equipmentType = QStringLiteral("NVR-8");
    a.groupId = 11;
    a.channelNum = 2;
    a.devType = 4;
    a.user = QStringLiteral("admin");
    a.password = QStringLiteral("pässwörd");
    a.loginPortType = 2;
    YdListDevice b;
    b.id = 8;
    b.name = QStringLiteral("Cloud cam");
    b.p2pId = QStringLiteral("ABCD1234EFGH");
    b.loginType = 1;
    b.port = 80;
    b.factoryType = 7; // OEM variant of the maker's SDK
    b.groupId = 12;
    b.user = QStringLiteral("admin");
    b.password = QString(33, QLatin1Char('x')); // too long to encode
    l.devices << a << b;
    l.groups << YdListGroup{11, 1, QStringLiteral("Gate")} << YdListGroup{12, 1, QStringLiteral("Cloud")};
    l.channels << YdListChannel{101, 11, 7, 0, 1, QStringLiteral("Gate ch1")}
               << YdListChannel{102, 11, 7, 1, 2, QStringLiteral("Gate ch2")};
    return l;
}

} // namespace

TEST(DeviceListCredentials, EncodedCredentialsRoundTripAndRefuseWhatTheFormCannotHold)
{
    const QByteArray key = defaultCredentialKey();
    struct Case {
        QString text;
        bool encodable;
    } cases[] = {
        {QStringLiteral("a"), true},
        {QString(32, QLatin1Char('p')), true},
        {QStringLiteral("ünïcode-€"), true},
        {QString(), false},
        {QString(33, QLatin1Char('p')), false},
        {QString(11, QChar(0x20AC)), false}, // 33 UTF-8 bytes
    };
    for (const Case &c : cases) {
        const QString enc = encodeCredential(c.text, key);
        if (!c.encodable) {
            EXPECT_TRUE(enc.isEmpty()) << c.text.toStdString();
            continue;
        }
        EXPECT_EQ(enc.size(), 44) << c.text.toStdString();
        EXPECT_EQ(decodeCredential(enc, key), c.text);
        // Another installation's key reads something else, never the text.
        EXPECT_NE(decodeCredential(enc, QByteArray(16, '\x42')), c.text);
    }
    EXPECT_TRUE(decodeCredential(QString(65, QLatin1Char('A')), key).isEmpty());
    EXPECT_TRUE(decodeCredential(QStringLiteral("not base64 !!"), key).isEmpty());
}

TEST(DeviceListCredentials, KeySettingReplacesTheDefault)
{
    QSettings *s = Model_Settings::qsettings();
    s->remove(QStringLiteral("DeviceList/CredentialKey"));
    EXPECT_EQ(credentialKey(), defaultCredentialKey());
    s->setValue(QStringLiteral("DeviceList/CredentialKey"), QStringLiteral("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(credentialKey(), QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    // A value that is not a 16-byte key falls back to the default.
    s->setValue(QStringLiteral("DeviceList/CredentialKey"), QStringLiteral("zz"));
    EXPECT_EQ(credentialKey(), defaultCredentialKey());
    s->remove(QStringLiteral("DeviceList/CredentialKey"));
}

TEST(DeviceListRandom, SaltTextUsesTheAlphabetAndDiffersEachDraw)
{
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QSet<QString> seen;
    QSet<QChar> used;
    for (int i = 0; i < 50; ++i) {
        const QString s = randomAlphanumeric(32);
        ASSERT_EQ(s.size(), 32);
        for (QChar c : s) {
            ASSERT_TRUE(alphabet.contains(c)) << s.toStdString();
            used.insert(c);
        }
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 50);
    // 1600 draws from 62 characters reach nearly all of them.
    EXPECT_GT(used.size(), 55);
    EXPECT_TRUE(randomAlphanumeric(0).isEmpty());
}

TEST(DeviceListJson, SealedFileOpensWithThePinInAnIndependentReader)
{
    yd::test::TempDir dir;
    oemWord(7) = QStringLiteral("acme");
    const QJsonObject plain = plainDocument(sampleList(), true);
    oemWord(7).clear();
    const QByteArray file = sealDocument(plain, QStringLiteral("24680 east gate"));
    ASSERT_FALSE(file.isEmpty());
    const QString path = dir.write(QStringLiteral("list.json"), file);

    const ProcessRun r = run(QStringLiteral("/usr/bin/python3"), {dataFile(QStringLiteral("open_device_list.py")), path,
                                                           QStringLiteral("24680 east gate")});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QJsonObject opened = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(opened, plain);
    const QJsonArray devices = opened["data"]["Devices"].toArray();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0]["Devicename"].toString(), QStringLiteral("Gate \"north\", =cam"));
    EXPECT_EQ(devices[0]["Password"].toString(), QStringLiteral("pässwörd"));
    EXPECT_EQ(devices[0]["LoginPortType"].toString(), QStringLiteral("media"));
    // By P2P id: the id is the address; the OEM type keeps its own word.
    EXPECT_EQ(devices[1]["Address"].toString(), QStringLiteral("ABCD1234EFGH"));
    EXPECT_EQ(devices[1]["Protocol"].toString(), QStringLiteral("private"));
    EXPECT_EQ(devices[1]["OemType"].toString(), QStringLiteral("acme"));
    EXPECT_EQ(opened["data"]["Channels"].toArray().size(), 2);

    // The wrong PIN fails the tag check there too.
    EXPECT_NE(run(QStringLiteral("/usr/bin/python3"),
                  {dataFile(QStringLiteral("open_device_list.py")), path, QStringLiteral("24681 east gate")})
                  .code,
              0);
}

TEST(DeviceListJson, OpeningChecksPinEnvelopeAndContent)
{
    const QJsonObject plain = plainDocument(sampleList(), false);
    const QByteArray file = sealDocument(plain, QStringLiteral("13579 north gate"));
    // Two seals of the same list differ: fresh salt and nonce.
    EXPECT_NE(file, sealDocument(plain, QStringLiteral("13579 north gate")));

    QJsonObject out;
    EXPECT_EQ(openDocument(file, QStringLiteral("13579 north gate"), out), OpenResult::Ok);
    EXPECT_EQ(out, plain);
    EXPECT_EQ(openDocument(file, QStringLiteral("13578 north gate"), out), OpenResult::WrongPin);

    // "auth" names the rounds that made the key: without it the file reads
    // as an earlier one, whose rounds make another key.
    QJsonObject noAuth = QJsonDocument::fromJson(file).object();
    noAuth.remove(QStringLiteral("auth"));
    EXPECT_EQ(openDocument(QJsonDocument(noAuth).toJson(), QStringLiteral("13579 north gate"), out),
              OpenResult::WrongPin);

    const QByteArray tooShort = QJsonDocument(QJsonObject{{"data", QString::fromLatin1(QByteArray(31, 'a').toBase64())}}).toJson();
    EXPECT_EQ(openDocument(tooShort, QStringLiteral("13579 north gate"), out), OpenResult::TooShort);
    EXPECT_EQ(openDocument("{}", QStringLiteral("13579 north gate"), out), OpenResult::Unreadable);
    EXPECT_EQ(openDocument("not json", QStringLiteral("13579 north gate"), out), OpenResult::Unreadable);
    EXPECT_EQ(openDocument(R"({"data":"%%%"})", QStringLiteral("13579 north gate"), out), OpenResult::Unreadable);
}

// A file of the earlier export (kept as it wrote it: PIN "13579", 10096
// rounds, no rounds named) still opens with its digits.
TEST(DeviceListJson, AnEarlierPinFileStillOpens)
{
    QFile f(dataFile(QStringLiteral("earlier_pin_list.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    Envelope envelope;
    ASSERT_EQ(readEnvelope(file, envelope), OpenResult::Ok);
    EXPECT_EQ(envelope.iterations, kEarlierPbkdfIterations);
    QJsonObject plain;
    EXPECT_EQ(openDocument(file, QStringLiteral("13578"), plain), OpenResult::WrongPin);
    ASSERT_EQ(openDocument(file, QStringLiteral("13579"), plain), OpenResult::Ok);
    YdDeviceList list;
    ASSERT_EQ(readPlainDocument(plain, false, list), ReadResult::Ok);
    ASSERT_EQ(list.devices.size(), 1);
    EXPECT_EQ(list.devices[0].name, QStringLiteral("Gate north"));
    EXPECT_EQ(list.devices[0].address, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(list.devices[0].password, QStringLiteral("Cam-pw-77"));
}

// The export sealed the devices' passwords under 5 to 8 digits at 10096
// rounds: every PIN was guessed in hours. A new file takes a pass phrase of
// kMinPassPhraseChars characters at least and 200000 rounds, and names them.
TEST(DeviceListJson, ANewFileTakesAPassPhraseAndNamesItsRounds)
{
    const QJsonObject plain = plainDocument(sampleList(), false);
    const struct {
        const char *what;
        QString phrase;
        bool sealed;
    } cases[] = {
        {"a PIN of five digits", "13579", false},
        {"eight digits", "13579246", false},
        {"one character short", QString(kMinPassPhraseChars - 1, QLatin1Char('p')), false},
        {"at the floor", QString(kMinPassPhraseChars, QLatin1Char('p')), true},
        {"digits at the floor", "135792468024", true},
        {"characters, not bytes, count", QString::fromUtf8("пароль-ключ"), false}, // 11 characters, 21 bytes
        {"multibyte at the floor", QString::fromUtf8("пароль-ключи"), true},
    };
    yd::test::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = sealDocument(plain, c.phrase);
        EXPECT_EQ(!file.isEmpty(), c.sealed);
        if (file.isEmpty())
            continue;
        EXPECT_GE(QJsonDocument::fromJson(file)["auth"]["iterations"].toInt(), 200000);
        // The independent reader takes the rounds the file names.
        const ProcessRun r = run(QStringLiteral("/usr/bin/python3"),
                                 {dataFile(QStringLiteral("open_device_list.py")), dir.write("list.json", file), c.phrase});
        ASSERT_EQ(r.code, 0) << r.err.constData();
        EXPECT_EQ(QJsonDocument::fromJson(r.out).object(), plain);
    }
}

// The rounds a file names decide the cost of opening it: only whole numbers
// from the earlier rounds up to the bound are read.
TEST(DeviceListJson, RoundsAFileNamesAreRead)
{
    const QByteArray file = sealDocument(plainDocument(sampleList(), false), QStringLiteral("13579 north gate"));
    ASSERT_FALSE(file.isEmpty());
    const struct {
        const char *what;
        QJsonValue rounds; // undefined: the member is taken away
        OpenResult result;
        int iterations;
    } cases[] = {
        {"as written", kPbkdfIterations, OpenResult::Ok, kPbkdfIterations},
        {"none named: an earlier file", QJsonValue(QJsonValue::Undefined), OpenResult::Ok, kEarlierPbkdfIterations},
        {"the earlier rounds", kEarlierPbkdfIterations, OpenResult::Ok, kEarlierPbkdfIterations},
        {"below the earlier rounds", kEarlierPbkdfIterations - 1, OpenResult::Unreadable, 0},
        {"past the bound", kMaxPbkdfIterations + 1, OpenResult::Unreadable, 0},
        {"a fraction", 200000.5, OpenResult::Unreadable, 0},
        {"a text", QStringLiteral("200000"), OpenResult::Unreadable, 0},
        {"null", QJsonValue(QJsonValue::Null), OpenResult::Unreadable, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject doc = QJsonDocument::fromJson(file).object();
        QJsonObject auth = doc["auth"].toObject();
        if (c.rounds.isUndefined())
            auth.remove(QStringLiteral("iterations"));
        else
            auth[QStringLiteral("iterations")] = c.rounds;
        doc[QStringLiteral("auth")] = auth;
        Envelope envelope;
        EXPECT_EQ(readEnvelope(QJsonDocument(doc).toJson(), envelope), c.result);
        if (c.result == OpenResult::Ok)
            EXPECT_EQ(envelope.iterations, c.iterations);
    }
}

TEST(DeviceListJson, ReadingTakesTheWayTheDocumentAsksFor)
{
    YdDeviceList list;
    ASSERT_EQ(readPlainDocument(plainDocument(sampleList(), false), false, list), ReadResult::Ok);
    EXPECT_FALSE(list.treeWay); // the export always writes "Groups"
    ASSERT_EQ(list.devices.size(), 2);
    EXPECT_EQ(list.devices[0].port, 9000);
    EXPECT_EQ(list.devices[0].loginPortType, 2);
    EXPECT_TRUE(list.channels.isEmpty());

    QJsonObject withoutGroups = plainDocument(sampleList(), false);
    QJsonObject data = withoutGroups["data"].toObject();
    data.remove(QStringLiteral("Groups"));
    // A port that is not a number is kept as an invalid value for the checks.
    QJsonArray devices = data["Devices"].toArray();
    QJsonObject first = devices[0].toObject();
    first["Port"] = QStringLiteral("9000");
    devices[0] = first;
    data["Devices"] = devices;
    withoutGroups["data"] = data;
    YdDeviceList tree;
    ASSERT_EQ(readPlainDocument(withoutGroups, false, tree), ReadResult::Ok);
    EXPECT_TRUE(tree.treeWay);
    ASSERT_EQ(tree.channels.size(), 2);
    EXPECT_EQ(tree.channels[1].id, 2); // keyed by position
    EXPECT_EQ(tree.channels[1].streamType, 1);
    EXPECT_EQ(tree.devices[0].port, -1);

    YdDeviceList none;
    EXPECT_EQ(readPlainDocument(QJsonObject{{"data", QJsonObject{{"Devices", QJsonArray()}}}}, false, none),
              ReadResult::NoDevices);
    EXPECT_EQ(readPlainDocument(QJsonObject{{"data", QJsonObject{{"Groups", QJsonArray()}}}}, false, none),
              ReadResult::Nothing);
}

TEST(DeviceListXml, WrittenFileValidatesAndReadsBack)
{
    yd::test::TempDir dir;
    const QByteArray xml = writeXml(sampleList());
    EXPECT_FALSE(xml.startsWith("<?xml"));
    const QString path = dir.write(QStringLiteral("list.xml"), xml);
    const ProcessRun lint = run(QStringLiteral("xmllint"),
                         {QStringLiteral("--noout"), QStringLiteral("--schema"), dataFile(QStringLiteral("devicelist.xsd")), path});
    EXPECT_EQ(lint.code, 0) << lint.err.constData();

    YdDeviceList back;
    ASSERT_EQ(readXml(xml, back), ReadResult::Ok);
    EXPECT_TRUE(back.treeWay); // the file ends with channels
    ASSERT_EQ(back.devices.size(), 2);
    EXPECT_EQ(back.devices[0].name, QStringLiteral("Gate \"north\", =cam"));
    EXPECT_EQ(back.devices[0].password, QStringLiteral("pässwörd"));
    EXPECT_EQ(back.devices[0].mediaPort, 9000);
    EXPECT_EQ(back.devices[0].loginPortType, 2);
    EXPECT_TRUE(back.devices[1].password.isEmpty()); // 33 bytes: written empty
    EXPECT_EQ(back.devices[1].p2pId, QStringLiteral("ABCD1234EFGH"));
    ASSERT_EQ(back.groups.size(), 2);
    ASSERT_EQ(back.channels.size(), 2);
    EXPECT_EQ(back.channels[1].streamType, 2);
    // The credentials are not in clear.
    EXPECT_FALSE(xml.contains("pässwörd"));
}

TEST(DeviceListXml, OlderLayoutsAndTheLastElementDecideTheWay)
{
    const QString user = QStringLiteral("viewer");
    const QString pwd = encodeCredential(QStringLiteral("secret"));
    const QByteArray old = QStringLiteral("<tree><Group><NO DeviceName=\"Old\" Factory=\"2\" encode=\"1\" Password=\"%1\" "
                                          "IP=\"10.0.0.5\" UserName=\"%2\" MediaPort=\"9000\" DevType=\"4\"/>"
                                          "<NO DeviceName=\"Cloud\" Factory=\"0\" IP=\"SN12345\" MediaPort=\"80\"/>"
                                          "</Group></tree>")
                               .arg(pwd, user)
                               .toUtf8();
    YdDeviceList list;
    ASSERT_EQ(readXml(old, list), ReadResult::Ok);
    EXPECT_FALSE(list.treeWay);
    ASSERT_EQ(list.devices.size(), 2);
    EXPECT_EQ(list.devices[0].password, QStringLiteral("secret"));
    EXPECT_EQ(list.devices[0].user, user); // never encoded in this layout
    EXPECT_EQ(list.devices[0].factoryType, 2);
    EXPECT_FALSE(list.devices[0].hasPortFields);
    EXPECT_EQ(list.devices[1].p2pId, QStringLiteral("SN12345"));
    EXPECT_TRUE(list.devices[1].address.isEmpty());

    YdDeviceList empty;
    EXPECT_EQ(readXml("<tree><Group/></tree>", empty), ReadResult::BadFile);
    EXPECT_EQ(readXml("<tree><Devices", empty), ReadResult::BadFile);

    // Groups and channels first, a device last: one new group per device.
    YdDeviceList last;
    ASSERT_EQ(readXml("<tree><Groups GroupName=\"g\" ID=\"5\" ParentID=\"1\"/>"
                      "<Channels ID=\"1\" GroupID=\"5\" DeviceID=\"3\" ChannelName=\"c\" number=\"0\" StreamType=\"1\"/>"
                      "<Devices DeviceName=\"d\" IP=\"10.0.0.9\" MediaPort=\"9000\" nID=\"3\" GroupID=\"5\"/></tree>",
                      last),
              ReadResult::Ok);
    EXPECT_FALSE(last.treeWay);
    EXPECT_FALSE(last.devices[0].hasPortFields); // no LoginPortType attribute
}

TEST(DeviceListWorkbook, ExportedWorkbookReadsBackInOpenpyxl)
{
    yd::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("list.xls"));
    ASSERT_TRUE(writeWorkbook(sampleList(), path));
    const ProcessRun r = python(QStringLiteral(
                             "import sys, json, openpyxl\n"
                             "wb = openpyxl.load_workbook(open(sys.argv[1], 'rb'))  # the file keeps the suffix the program gives it\n"
                             "print(json.dumps({'sheets': wb.sheetnames, 'rows': {n: [list(r) for r in "
                             "wb[n].iter_rows(values_only=True)] for n in wb.sheetnames}}))\n"),
                         {path});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["sheets"].toArray(), (QJsonArray{"Channels", "Devices", "Groups"}));
    const QJsonArray devices = o["rows"]["Devices"].toArray();
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0].toArray().size(), 18);
    EXPECT_EQ(devices[0][13].toString(), QStringLiteral("UserName"));
    const QJsonArray gate = devices[1].toArray();
    EXPECT_EQ(gate[1].toString(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(gate[2].toInt(), 7);
    EXPECT_EQ(gate[3].toString(), QStringLiteral("Gate \"north\", =cam"));
    EXPECT_EQ(gate[6].toInt(), 9000);
    EXPECT_EQ(gate[12].toInt(), 1);
    EXPECT_EQ(decodeCredential(gate[14].toString()), QStringLiteral("pässwörd"));
    EXPECT_EQ(gate[17].toInt(), 2);
    const QJsonArray channels = o["rows"]["Channels"].toArray();
    EXPECT_EQ(channels[1].toArray(), (QJsonArray{1, 7, "101", "11", "Gate ch1", 0}));
    EXPECT_EQ(o["rows"]["Groups"].toArray()[2].toArray(), (QJsonArray{"Cloud", 1, 12}));

    YdDeviceList back;
    ASSERT_EQ(readWorkbook(path, back), ReadResult::Ok);
    ASSERT_EQ(back.devices.size(), 2);
    EXPECT_EQ(back.devices[0].password, QStringLiteral("pässwörd"));
    EXPECT_EQ(back.channels[0].id, 101);
    EXPECT_EQ(back.groups[1].name, QStringLiteral("Cloud"));
}

TEST(DeviceListWorkbook, WorkbookWrittenByOpenpyxlIsRead)
{
    yd::test::TempDir dir;
    const QString user = encodeCredential(QStringLiteral("admin"));
    const QString pwd = encodeCredential(QStringLiteral("s3cret"));
    // Numbers stored as text and text stored as numbers; 15 device columns.
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.Workbook(); wb.remove(wb.active)\n"
        "d = wb.create_sheet('Devices')\n"
        "d.append(['AgreementType','IP','nID','DeviceName','P2PID','Protocol','MediaPort','ChannelNum','DevType',"
        "'m_nLoginType','DeviceType','GroupID','encode','UserName','Password'])\n"
        "d.append(['ONVIF','10.1.2.3','21','Lobby','',3,'9000',4,4,0,'IPC',31,1,sys.argv[2],sys.argv[3]])\n"
        "g = wb.create_sheet('Groups'); g.append(['GroupName','ParentID','ID']); g.append(['Lobby',1,31])\n"
        "c = wb.create_sheet('Channels'); c.append(['StreamType','DeviceID','ID','GroupID','ChannelName','number'])\n"
        "c.append([1,21,'501','31','Lobby cam',0])\n"
        "wb.save(sys.argv[1])\n");
    const QString path = dir.file(QStringLiteral("in.xls"));
    const ProcessRun r = python(script, {path, user, pwd});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    YdDeviceList list;
    ASSERT_EQ(readWorkbook(path, list), ReadResult::Ok);
    ASSERT_EQ(list.devices.size(), 1);
    const YdListDevice &d = list.devices[0];
    EXPECT_EQ(d.id, 21);
    EXPECT_EQ(d.port, 9000);
    EXPECT_EQ(d.factoryType, 3);
    EXPECT_EQ(d.user, QStringLiteral("admin"));
    EXPECT_EQ(d.password, QStringLiteral("s3cret"));
    EXPECT_FALSE(d.hasPortFields);
    ASSERT_EQ(list.channels.size(), 1);
    EXPECT_EQ(list.channels[0].id, 501);
    EXPECT_EQ(list.channels[0].groupId, 31);

    // 14 device columns, or a missing sheet: refused as a whole.
    const ProcessRun narrow = python(QStringLiteral("import sys, openpyxl\n"
                                             "wb = openpyxl.Workbook(); wb.remove(wb.active)\n"
                                             "d = wb.create_sheet('Devices'); d.append(list(range(14))); d.append(list(range(14)))\n"
                                             "wb.create_sheet('Groups'); wb.create_sheet('Channels')\n"
                                             "wb.save(sys.argv[1])\n"
                                             "del wb['Channels']; wb.save(sys.argv[2])\n"),
                              {dir.file(QStringLiteral("narrow.xls")), dir.file(QStringLiteral("nochannels.xls"))});
    ASSERT_EQ(narrow.code, 0) << narrow.err.constData();
    YdDeviceList bad;
    EXPECT_EQ(readWorkbook(dir.file(QStringLiteral("narrow.xls")), bad), ReadResult::BadFile);
    EXPECT_EQ(readWorkbook(dir.file(QStringLiteral("nochannels.xls")), bad), ReadResult::BadFile);
    EXPECT_EQ(readWorkbook(dir.file(QStringLiteral("missing.xls")), bad), ReadResult::BadFile);
}

// Crafted device lists: entity declarations are refused before anything is
// expanded, and a file with more rows than one import takes is refused in
// each of the three forms.
TEST(DeviceListLimits, EntitiesAndOversizedFilesAreRefusedInEveryForm)
{
    YdDeviceList list;
    QByteArray bomb = "<!DOCTYPE tree [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><tree>";
    for (int i = 0; i < 200; ++i)
        bomb += "<Devices DeviceName=\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\" IP=\"10.0.0.1\"/>";
    bomb += "</tree>";
    EXPECT_EQ(readXml(bomb, list), ReadResult::Refused);
    EXPECT_TRUE(list.devices.isEmpty());
    EXPECT_EQ(readXml("<!DOCTYPE tree [<!ENTITY e \"x\">]><tree><Devices DeviceName=\"&e;\"/></tree>", list),
              ReadResult::Refused);
    EXPECT_EQ(readXml("<!DOCTYPE tree><tree><Devices DeviceName=\"d\"/></tree>", list), ReadResult::Ok)
        << "a document type without declarations is harmless";

    struct Case {
        int devices, groups, channels;
        bool oldLayout;
        ReadResult expected;
        const char *what;
    } cases[] = {
        {kMaxImportDevices, kMaxImportGroups, 0, false, ReadResult::Ok, "devices and groups at the limit"},
        {kMaxImportDevices + 1, 1, 0, false, ReadResult::TooLarge, "one device too many"},
        {1, kMaxImportGroups + 1, 0, false, ReadResult::TooLarge, "one group too many"},
        {1, 1, kMaxImportChannels + 1, false, ReadResult::TooLarge, "one channel too many"},
        {kMaxImportDevices + 1, 0, 0, true, ReadResult::TooLarge, "one device too many in the older layout"},
    };
    for (const Case &c : cases) {
        QByteArray xml = "<tree>";
        if (c.oldLayout)
            xml += "<Group>";
        for (int i = 0; i < c.devices; ++i)
            xml += c.oldLayout ? "<NO DeviceName=\"d\" IP=\"10.0.0.1\"/>" : "<Devices DeviceName=\"d\" IP=\"10.0.0.1\"/>";
        if (c.oldLayout)
            xml += "</Group>";
        for (int i = 0; i < c.groups; ++i)
            xml += "<Groups GroupName=\"Same\" ID=\"" + QByteArray::number(i + 2) + "\" ParentID=\"1\"/>";
        for (int i = 0; i < c.channels; ++i)
            xml += "<Channels ID=\"1\"/>";
        xml += "</tree>";
        YdDeviceList read;
        EXPECT_EQ(readXml(xml, read), c.expected) << c.what;
        EXPECT_LE(read.devices.size(), kMaxImportDevices + 1) << c.what << ": reading stopped at the limit";
    }

    // The workbook: a sheet whose rows go past the limit is refused before
    // its rows are read.
    yd::test::TempDir dir;
    YdDeviceList big = sampleList();
    for (int i = 0; i < kMaxImportGroups; ++i)
        big.groups << YdListGroup{100 + i, 1, QStringLiteral("Same")};
    ASSERT_TRUE(writeWorkbook(big, dir.file("big.xls")));
    YdDeviceList fromBook;
    EXPECT_EQ(readWorkbook(dir.file("big.xls"), fromBook), ReadResult::TooLarge);
    EXPECT_TRUE(exceedsImportLimits(big));
    EXPECT_FALSE(exceedsImportLimits(sampleList()));

    // The JSON document.
    QJsonArray devices;
    for (int i = 0; i <= kMaxImportDevices; ++i)
        devices.append(QJsonObject{{"Devicename", "d"}, {"Address", "10.0.0.1"}, {"Port", 80}});
    YdDeviceList fromJson;
    EXPECT_EQ(readPlainDocument(QJsonObject{{"data", QJsonObject{{"Devices", devices}}}}, false, fromJson),
              ReadResult::TooLarge);
}
