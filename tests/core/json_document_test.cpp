// Documents from outside: the same document and errors as Qt's parser, no
// memory lost to a member whose key comes again in its object, and the last
// member of a key kept in a large object too.
#include "json_document.h"
#include "outside_leak_check.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>

namespace {

// Qt's own parse, the reference: what it loses is Qt's (the fault under
// test), so the leak checker does not count it.
QJsonDocument qtParse(const QByteArray &text, QJsonParseError *error = nullptr)
{
    [[maybe_unused]] const yd::test::OutsideLeakCheck reference;
    return QJsonDocument::fromJson(text, error);
}

QByteArray bytes(const char *text) { return QByteArray(text); }

// What a reader of the document sees, and Qt's error with its offset.
std::string outcome(const QJsonDocument &d, const QJsonParseError &e)
{
    return d.toJson(QJsonDocument::Compact).toStdString() + " | " + std::to_string(int(e.error)) + "@" +
           std::to_string(e.offset);
}

TEST(JsonDocument, ReadsWhatQtReadsLeavingOutMembersALaterOneReplaces)
{
    const struct {
        const char *text;
        int leftOut; // members parse() does not read
    } cases[] = {
        {R"({"a":1})", 0},
        {R"({"a":[1],"a":[2]})", 1},
        {R"({"x":1,"a":[1],"a":[2]})", 1},
        {R"({"a":[1],"b":2,"a":{"c":3}})", 1},
        {R"({"a":[1],"a":[2],"a":[3]})", 2},
        {R"({"a":3,"a":[1]})", 1},
        {R"({"a":[],"a":{}})", 1},
        {R"({"a":"x","a":"y"})", 1},
        {R"([{"o":{"a":[1],"a":2}},{"a":[1]}])", 1},
        {R"({"a":{"b":[1],"b":2},"a":1})", 1}, // the inner one goes with the outer
        {R"({"\u0061":[1],"a":2})", 1},    // one key, written two ways
        {R"({"\ud83d\ude00":[1],"😀":2})", 1},
        {R"({"\ud800":[1],"\ud800x":2})", 0},
        {R"({"a":1,"b":2})", 0},
        {"\xef\xbb\xbf{\"a\":[1],\"a\":2}", 1},
        {R"( {"a":[1] , "a" : 2 } )", 1},
        // Qt's own ways: other escapes, control characters, a bare point.
        {R"({"a":[1.],"a":2})", 1},
        {R"({"\q":[1],"q":2})", 1},
        {"{\"k\x01\":[1],\"k\x01\":2}", 1},
        {"{\"\\\xc3\":[1],\"\\uD7BF\\uDFC3\":2}", 1},
        {R"({"a":[-.5],"a":2})", 1},
        // A number Qt may refuse keeps the value holding it; the rest is
        // read.
        {R"({"a":[1],"a":2,"b":1e5,"c":{"d":[1],"d":2}})", 2},
        {R"({"a":[1e5],"a":2})", 1},
        {R"({"a":[123456789012345678901234],"a":2})", 1},
        {R"({"a":[1e999],"a":2})", 0},
        {R"({"a":[1e-999],"a":2})", 0},
        {R"({"a":[0e-999],"a":2})", 1},
        // Errors, before and after a replaced value.
        {R"({"a":[1],"a":2,})", 1},
        {R"({"a":[01],"a":2})", 0},
        {R"({"a":[1],"a":2}x)", 1},
        {R"([{"a":[1],"a":2},1.x])", 1},
        {R"({"a":[1],"a":2,"b":1e999})", 1},
        {R"("a")", 0},
        {"", 0},
        {R"({"a":[1],"a")", 0},
        {"{\"a\":[\"\xed\xa0\x80\"],\"a\":2}", 0}, // a surrogate in UTF-8
        {"{\"a\":[\"\xc0\xaf\"],\"a\":2}", 0},     // an overlong form
    };
    for (const auto &c : cases) {
        const QByteArray text = bytes(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(yd::json::repeatedMembers(text).size(), c.leftOut);
        QJsonParseError qtError{}, ourError{};
        const QJsonDocument qt = qtParse(text, &qtError);
        const QJsonDocument ours = yd::json::parse(text, &ourError);
        EXPECT_EQ(outcome(ours, ourError), outcome(qt, qtError));
    }
}

// Qt compares keys written without escapes up to a NUL of theirs: two such
// keys of one length that agree that far are one key to it.
TEST(JsonDocument, KeysWithANulAreComparedAsQtComparesThem)
{
    const struct {
        QByteArray text;
        int leftOut;
    } cases[] = {
        {QByteArray("{\"a\0x\":[1],\"a\0y\":2}", 19), 1},
        {QByteArray("{\"a\0x\":[1],\"a\0yz\":2}", 20), 0},
        {QByteArray("{\"a\0x\":[1],\"a\\u0000y\":2}", 24), 0},
        {QByteArray("{\"a\\u0000x\":[1],\"a\\u0000x\":2}", 29), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(yd::json::repeatedMembers(c.text).size(), c.leftOut);
        QJsonParseError qtError{}, ourError{};
        const QJsonDocument qt = qtParse(c.text, &qtError);
        const QJsonDocument ours = yd::json::parse(c.text, &ourError);
        EXPECT_EQ(outcome(ours, ourError), outcome(qt, qtError));
    }
}

TEST(JsonDocument, ManyMembersAndDeepNesting)
{
    // More members than the short comparison takes: the sorted one finds the
    // key written first and last.
    QByteArray many = "{\"k\":[1]";
    for (int i = 0; i < 100; ++i)
        many += ",\"m" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    many += ",\"k\":{\"z\":1}}";
    EXPECT_EQ(yd::json::repeatedMembers(many).size(), 1);
    EXPECT_EQ(yd::json::parse(many).object().value("k").toObject().value("z").toInt(), 1);
    EXPECT_EQ(yd::json::parse(many).object().size(), 101);
    bool qtMixesUp = false;
    yd::json::repeatedMembers(many, &qtMixesUp);
    EXPECT_TRUE(qtMixesUp);

    // From 17 members on, Qt's parser keeps another member of a repeated
    // key than the last; the members left out leave it nothing to choose.
    for (int members : {16, 17, 40}) {
        QByteArray text = "{";
        for (int i = 0; i < members; ++i)
            text += (i ? ",\"" : "\"") + QByteArray(1, char('a' + i % 4)) + "\":" + QByteArray::number(i);
        text += "}";
        const QJsonObject o = yd::json::parse(text).object();
        ASSERT_EQ(o.size(), 4) << members;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(o.value(QString(QChar('a' + k))).toInt(), members - 1 - (members - 1 - k) % 4) << members;
        yd::json::repeatedMembers(text, &qtMixesUp);
        EXPECT_EQ(qtMixesUp, members >= 17);
        if (!qtMixesUp) {
            EXPECT_EQ(qtParse(text).object(), o);
        }
    }

    // Deeper than the scan goes: Qt's verdict, whatever it is.
    for (int depth : {999, 1200}) {
        const QByteArray deep = QByteArray(depth, '[') + QByteArray(depth, ']');
        QJsonParseError qtError{}, ourError{};
        const QJsonDocument qt = qtParse(deep, &qtError);
        const QJsonDocument ours = yd::json::parse(deep, &ourError);
        EXPECT_EQ(outcome(ours, ourError), outcome(qt, qtError)) << depth;
    }
}

// The fault itself: Qt's parser keeps the replaced container for good.
TEST(JsonDocument, AReportRepeatingAMemberLosesNoMemory)
{
    const QByteArray report = R"({"Cmd":"face","Faces":[{"id":1}],"Faces":[{"id":2}]})";
    const auto growth = [&](const std::function<void()> &parseOnce) {
        parseOnce(); // first-use allocations
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 2000; ++i)
            parseOnce();
        return long(mallinfo2().uordblks) - long(before);
    };
    const long qtGrowth = growth([&] { qtParse(report); });
    if (qtGrowth < 2000 * 64)
        GTEST_SKIP() << "the allocator gives no figures here (" << qtGrowth << " bytes)";
    EXPECT_LT(growth([&] { yd::json::parse(report); }), 4096);
    EXPECT_EQ(yd::json::parse(report).object().value("Faces").toArray().at(0).toObject().value("id").toInt(), 2);
}

} // namespace
