// The face record of the device API: typed reads, the picture as the file's
// own bytes, the bulk defaults and the replies that carry faces.

#include "facerecord.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <QtNumeric>

namespace {

// Every case puts one JSON value under Age and states what intOf must return. Text, booleans,
// fractions and null all read as 0, so a caller cannot tell a stored 0 from an unreadable value.
// The range is that of int: 2147483647 passes, while 2147483648, one more, gives 0 rather than a
// wrapped or clamped number.
TEST(FaceRecordFields, IntegersReadZeroUnlessWholeAndInRange)
{
    struct Case {
        const char *name;
        QJsonValue value;
        int expected;
    };
    const Case cases[] = {{"whole", 42, 42},
                          {"negative", -3, -3},
                          {"text", QString("42"), 0},
                          {"boolean", true, 0},
                          {"fraction", 2.5, 0},
                          {"too large", 2147483648.0, 0},
                          {"largest", 2147483647.0, 2147483647},
                          {"null", QJsonValue(), 0}};
    for (const Case &c : cases)
        EXPECT_EQ(facerecord::intOf(QJsonObject{{"Age", c.value}}, "Age"), c.expected) << c.name;
    EXPECT_EQ(facerecord::intOf(QJsonObject{}, "Age"), 0) << "missing";
    // 8589934592 is 2 to the power 33, so its low 32 bits are all zero. A read cut down to 32 bits
    // would return 0 and fail here.
    EXPECT_EQ(facerecord::groupIdOf(QJsonObject{{"GrpId", 8589934592.0}}), 8589934592LL) << "GrpId is 64-bit";
    EXPECT_EQ(facerecord::groupIdOf(QJsonObject{{"GrpId", "7"}}), 0);
}

TEST(FaceRecordFields, EveryKeyHasItsJsonType)
{
    // Phone and VoicePromptsChn are absent and the face still passes, so a missing key is
    // accepted. A key that is present must have the right type: the null Phone below is refused.
    QJsonObject good{{"Id", 7},         {"GrpId", 2},         {"Name", "Ann"},
                     {"Age", 30},       {"Sex", 1},           {"Remark", "line\nbreak"},
                     {"Image1", "AAAA"}, {"EnableChnAlarm", QJsonArray{}}, {"VoicePromptsSel", QJsonArray{1, 0, 0, 0}}};
    QString bad;
    EXPECT_TRUE(facerecord::typesValid(good, &bad)) << bad.toStdString();
    struct Case {
        const char *key;
        QJsonValue value;
    };
    const Case cases[] = {{"Age", QString("30")}, {"Sex", true},           {"GrpId", 1.5},
                          {"Name", 3},           {"Phone", QJsonValue()},  {"VoicePromptsChn", QJsonObject{}}};
    for (const Case &c : cases) {
        // Each case starts from a fresh copy of the good face, so exactly one key is wrong and the
        // name reported in bad can only be that one.
        QJsonObject face = good;
        face.insert(c.key, c.value);
        // Cleared so that a name left by the previous case cannot satisfy the check.
        bad.clear();
        EXPECT_FALSE(facerecord::typesValid(face, &bad)) << c.key;
        EXPECT_EQ(bad, QString(c.key));
    }
}

// The picture goes as the file's bytes, never scaled or re-encoded: the
// Base64 is the one the system's base64 tool makes, without line breaks.
TEST(FaceRecordPicture, AFileIsSentByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("face.jpg");
    QByteArray bytes;
    // The remainder starts 0, 138, 25 and passes through every value from 0 to 250 before it
    // repeats, so the data holds zero bytes and bytes above 127. Reading it as text, or stopping
    // at a zero, would change the result. The content is no real JPEG, so imageOfFile must not
    // depend on decoding it. The length, 5000, is 3 * 1666 + 2, which makes the Base64 end in one
    // padding sign.
    for (int i = 0; i < 5000; ++i)
        bytes.append(char((i * 7919) % 251));
    {
        // The inner scope closes the file, which flushes its buffer, before the tool and
        // imageOfFile read it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QProcess tool;
    // Without -w0 the tool would break its output into lines, and trimmed() removes white space
    // only at the ends.
    tool.start("base64", {"-w0", path});
    ASSERT_TRUE(tool.waitForFinished(10000));
    const QString image = facerecord::imageOfFile(path);
    EXPECT_EQ(image, QString::fromLatin1(tool.readAllStandardOutput()).trimmed());
    EXPECT_FALSE(image.contains('\n'));
    EXPECT_EQ(QByteArray::fromBase64(image.toLatin1()), bytes);

    EXPECT_TRUE(facerecord::imageOfFile(dir.filePath("missing.jpg")).isEmpty());
    EXPECT_TRUE(facerecord::imageOfFile(dir.path()).isEmpty()) << "a folder";
    QFile big(dir.filePath("big.jpg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing gives a file one byte over the limit without writing that much data. It is closed
    // before the call so that imageOfFile opens it afresh.
    ASSERT_TRUE(big.resize(facerecord::kMaxPictureFileBytes + 1));
    big.close();
    EXPECT_TRUE(facerecord::imageOfFile(big.fileName()).isEmpty()) << "larger than a face takes";
}

// bulkAddDefaults edits the face in place: it adds the three voice prompt keys, drops
// EnableChnAlarm even though the caller had set it, and leaves Name alone. The result must still
// pass typesValid, which ties the defaults to the type rules tested above.
TEST(FaceRecordDefaults, ABulkFaceGetsWholeDayPeriodsWithoutPrompts)
{
    QJsonObject face{{"Name", "Ann"}, {"EnableChnAlarm", QJsonArray{1}}};
    facerecord::bulkAddDefaults(face);
    const QJsonArray periods = face.value("VoicePromptsTm").toArray();
    // The size is asserted first because the loop over an empty array would check nothing and
    // pass.
    ASSERT_EQ(periods.size(), facerecord::kVoicePeriods);
    for (const QJsonValue &p : periods) {
        const QJsonObject o = p.toObject();
        // Building a QTime compares three numbers at once, and a number outside the clock's range
        // gives an invalid time that equals neither bound.
        EXPECT_EQ(QTime(o["StartHour"].toInt(), o["StartMinute"].toInt(), o["StartSecond"].toInt()), QTime(0, 0, 0));
        EXPECT_EQ(QTime(o["EndHour"].toInt(), o["EndMinute"].toInt(), o["EndSecond"].toInt()), QTime(23, 59, 59));
    }
    const QJsonArray chn = face.value("VoicePromptsChn").toArray();
    ASSERT_EQ(chn.size(), facerecord::kVoicePeriods);
    for (const QJsonValue &c : chn)
        EXPECT_EQ(c.toInt(), facerecord::kNoPrompt);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(face.value("VoicePromptsSel").toArray(), (QJsonArray{1, 0, 0, 0}));
    EXPECT_FALSE(face.contains("EnableChnAlarm")) << "the group's channels";
    QString bad;
    EXPECT_TRUE(facerecord::typesValid(face, &bad)) << bad.toStdString();
    EXPECT_EQ(face.value("Name").toString(), "Ann");
}

TEST(FaceRecordLog, ALogLineNamesNoPerson)
{
    const QJsonObject face{{"Id", 12}, {"GrpId", 3}, {"Name", "Ann Example"}, {"IdCode", "X123"}, {"Phone", "555"}};
    const QString line = facerecord::logSummary(face);
    // The IdCode X123 also contains 12 and 3, so a line that leaked it could pass this check. The
    // loop below rules that out, and looking for Ann catches part of the name as well as the
    // whole.
    EXPECT_TRUE(line.contains("12") && line.contains("3"));
    for (const char *secret : {"Ann", "X123", "555"})
        EXPECT_FALSE(line.contains(secret)) << secret;
}

TEST(FaceReplies, TheReadersTakeWhatTheDeviceSent)
{
    // The readers take the whole reply and look under its data key, so the helper wraps each case
    // that way.
    auto reply = [](QJsonObject data) { return QJsonObject{{"data", data}}; };
    EXPECT_EQ(facereply::searchCount(reply({{"Result", 0}, {"Count", 60}})), 60);
    EXPECT_EQ(facereply::searchCount(reply({{"Count", -4}})), 0);
    // The entry without an Id is skipped without ending the list, and 9 staying before 3 shows
    // that nothing is sorted.
    EXPECT_EQ(facereply::faceIds(reply({{"FaceInfo", QJsonArray{QJsonObject{{"Id", 9}}, QJsonObject{{"Name", "x"}},
                                                                QJsonObject{{"Id", 3}}}}})),
              (QList<qint64>{9, 3}))
        << "the device's order, unreadable entries left out";
    // The bare 5 is not an object and is dropped, while the face beside it keeps its picture.
    const QList<QJsonObject> faces =
        facereply::faces(reply({{"FaceInfo", QJsonArray{QJsonObject{{"Id", 1}, {"Image1", "AA"}}, 5}}}));
    ASSERT_EQ(faces.size(), 1);
    EXPECT_EQ(faces.first().value("Image1").toString(), "AA");
    // Both Count and the array's length limit the result: a Count of 2 with three entries gives A1
    // and A2, and a Count of 5 with no entries gives none.
    const QList<ExtFaceInfo> extra = facereply::extraPictures(
        reply({{"Count", 2}, {"ExtFaceInfo", QJsonArray{QJsonObject{{"FaceId", 4}, {"Image", "A1"}},
                                                        QJsonObject{{"FaceId", 4}, {"Image", "A2"}},
                                                        QJsonObject{{"FaceId", 4}, {"Image", "A3"}}}}}));
    ASSERT_EQ(extra.size(), 2) << "only the first Count";
    EXPECT_EQ(extra.last().Image, "A2");
    EXPECT_EQ(extra.first().toJson(), (QJsonObject{{"FaceId", 4}, {"Image", "A1"}}));
    EXPECT_EQ(facereply::extraPictures(reply({{"Count", 5}, {"ExtFaceInfo", QJsonArray{}}})).size(), 0);

    struct Case {
        const char *name;
        QJsonObject data;
        int first;
        bool ok;
    };
    // Result may be one code or an array of them. resultOf gives the first code, or -1 when there
    // is none to read, while succeeded needs every code to be 0. For [0, -12] resultOf is
    // therefore 0 although the request did not succeed, so testing resultOf alone misses a later
    // refusal.
    const Case cases[] = {{"zero", {{"Result", 0}}, 0, true},
                          {"array of zeros", {{"Result", QJsonArray{0, 0}}}, 0, true},
                          {"one refused", {{"Result", QJsonArray{0, -12}}}, 0, false},
                          {"refused first", {{"Result", QJsonArray{-3}}}, -3, false},
                          {"missing", {}, -1, false},
                          {"empty array", {{"Result", QJsonArray{}}}, -1, false},
                          {"text", {{"Result", "0"}}, -1, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(facereply::resultOf(reply(c.data)), c.first) << c.name;
        EXPECT_EQ(facereply::succeeded(reply(c.data)), c.ok) << c.name;
    }
}

// A number of a reply past its type, a fraction, or an infinity is no code
// and no id: converting it first gave whatever the processor made of it.
TEST(FaceReplies, NumbersPastTheirTypeAreNoCodesAndNoIds)
{
    auto reply = [](QJsonObject data) { return QJsonObject{{"data", data}}; };
    // 4294967296 is 2 to the power 32, which cut to 32 bits would become 0, the code for success.
    // -2147483649 is one below the smallest int.
    const QJsonValue bad[] = {1e10, 4294967296.0, -2147483649.0, 2.5, qInf(), -qInf(), qQNaN(), 1e300};
    for (const QJsonValue &v : bad) {
        // Seventeen digits are enough to tell any two doubles apart, so a failure names the exact
        // value.
        const std::string name = QString::number(v.toDouble(), 'g', 17).toStdString();
        EXPECT_EQ(facereply::resultOf(reply({{"Result", v}})), -1) << name;
        EXPECT_EQ(facereply::resultOf(reply({{"Result", QJsonArray{v, 0}}})), -1) << name;
        // An unreadable code becomes -1 in its own place instead of being dropped, so the other
        // codes keep their positions.
        EXPECT_EQ(facereply::resultCodes(reply({{"Result", QJsonArray{0, v}}})), (QList<int>{0, -1})) << name;
        EXPECT_FALSE(facereply::succeeded(reply({{"Result", v}}))) << name;
        EXPECT_EQ(facereply::searchCount(reply({{"Count", v}})), 0) << name;
    }
    // Doubles hold every whole number only up to 2 to the power 53, 9007199254740992. The last
    // value here is the next double above that, and it is already refused.
    const QJsonValue badIds[] = {1e300, -1e300, 2.5, qInf(), -qInf(), qQNaN(), 9007199254740994.0};
    for (const QJsonValue &v : badIds) {
        const std::string name = QString::number(v.toDouble(), 'g', 17).toStdString();
        // The readable 5 comes after the bad entry, which shows that one bad id does not cost the
        // rest. A list leaves such an id out, while the single reads below give 0.
        EXPECT_EQ(facereply::faceIds(reply({{"FaceInfo", QJsonArray{QJsonObject{{"Id", v}}, QJsonObject{{"Id", 5}}}}})),
                  (QList<qint64>{5}))
            << name;
        EXPECT_EQ(ExtFaceInfo::fromJson(QJsonObject{{"FaceId", v}}).FaceId, 0) << name;
        EXPECT_EQ(facerecord::groupIdOf(QJsonObject{{"GrpId", v}}), 0) << name;
    }
    // The largest exact ids still read.
    EXPECT_EQ(facereply::faceIds(reply({{"FaceInfo", QJsonArray{QJsonObject{{"Id", -9007199254740992.0}}}}})),
              (QList<qint64>{-9007199254740992LL}));
    // The limit itself is accepted, here at the positive end and above at the negative one.
    EXPECT_EQ(ExtFaceInfo::fromJson(QJsonObject{{"FaceId", 9007199254740992.0}}).FaceId, 9007199254740992LL);
}

} // namespace
