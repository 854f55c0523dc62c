// Numbers read from outside JSON: a value past the target type's range, a
// fraction, NaN or an infinity is refused before it is converted, and a
// refusal of a value that is there is logged with its reader and key.
#include "json_fields.h"

#include <QJsonObject>
#include <QStringList>
#include <QtNumeric>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// int32Value is compared only when int32Ok is true. The other two types need no expected number,
// since an accepted result is compared with the double it came from.
struct Case {
    const char *name;
    QJsonValue value;
    bool int32Ok;
    qint64 int32Value;
    bool uint32Ok;
    bool int64Ok;
};

TEST(JsonFields, WholeNumbersAreCheckedBeforeTheyAreConverted)
{
    // The limits stand beside their neighbours: 2147483647 fits an int and 2147483648 does not.
    // 4294967297 is 2^32 + 1 and would wrap to a harmless-looking 1 in 32 bits, so looking at the
    // converted value could not reveal it. 2^63 is one past the largest qint64, yet that largest
    // value rounds to 2^63 as a double, so the upper bound has to exclude 2^63 itself, while -2^63
    // fits exactly.
    const Case cases[] = {
        {"zero", 0, true, 0, true, true},
        {"small", 8, true, 8, true, true},
        {"int max", 2147483647.0, true, 2147483647, true, true},
        {"int min", -2147483648.0, true, -2147483648LL, false, true},
        {"past int", 2147483648.0, false, 0, true, true},
        {"ten to the ten", 1e10, false, 0, false, true},
        {"two to the 32 plus one", 4294967297.0, false, 0, false, true},
        {"uint max", 4294967295.0, false, 0, true, true},
        {"minus one", -1, true, -1, false, true},
        {"fraction", 2.5, false, 0, false, false},
        {"small negative fraction", -0.5, false, 0, false, false},
        {"two to the 63", 9223372036854775808.0, false, 0, false, false},
        {"minus two to the 63", -9223372036854775808.0, false, 0, false, true},
        {"huge", 1e300, false, 0, false, false},
        {"NaN", qQNaN(), false, 0, false, false},
        {"infinity", qInf(), false, 0, false, false},
        {"minus infinity", -qInf(), false, 0, false, false},
        {"text", "12", false, 0, false, false},
        {"bool", true, false, 0, false, false},
        {"null", QJsonValue(), false, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 77 marks an untouched output: a refused value must leave the caller's variable as it
        // was.
        int i = 77;
        EXPECT_EQ(yd::json::wholeNumber(c.value, i), c.int32Ok);
        EXPECT_EQ(i, c.int32Ok ? c.int32Value : 77);
        quint32 u = 77;
        EXPECT_EQ(yd::json::wholeNumber(c.value, u), c.uint32Ok);
        if (c.uint32Ok)
            EXPECT_EQ(double(u), c.value.toDouble());
        qint64 l = 77;
        EXPECT_EQ(yd::json::wholeNumber(c.value, l), c.int64Ok);
        if (c.int64Ok)
            EXPECT_EQ(double(l), c.value.toDouble());
        else
            EXPECT_EQ(l, 77);
    }
}

TEST(JsonFields, ARangeOfTheCallerNarrowsTheType)
{
    // Both ends of the range belong to it: 0 and 100 pass, 101 and -1 do not, and 100.5 fails as a
    // fraction. The output starts at -7, outside the range, so a refusal that wrote something
    // would show.
    const struct {
        double value;
        bool ok;
    } cases[] = {{0, true}, {100, true}, {101, false}, {-1, false}, {100.5, false}};
    for (const auto &c : cases) {
        int out = -7;
        EXPECT_EQ(yd::json::wholeNumber(QJsonValue(c.value), out, 0, 100), c.ok) << c.value;
        EXPECT_EQ(out, c.ok ? int(c.value) : -7) << c.value;
    }
}

TEST(JsonFields, IntegerReadsNaNAsNotFitting)
{
    // Unlike wholeNumber, integer() accepts a fraction and cuts it toward zero, -3.7 giving -3.
    // What an int cannot hold gives 0, as with -2147483649, one below the smallest int.
    const struct {
        QJsonValue value;
        int expected;
    } cases[] = {{qQNaN(), 0}, {qInf(), 0}, {-qInf(), 0}, {1e10, 0}, {-2147483649.0, 0}, {42, 42}, {-3.7, -3}};
    for (const auto &c : cases)
        EXPECT_EQ(yd::json::integer(QJsonObject{{"n", c.value}}, "n"), c.expected) << c.value.toDouble();
}

TEST(JsonFields, ARefusedValueIsLoggedAMissingOneIsNot)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda can capture
    // nothing. It outlives the test, hence the clear before use.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type == QtWarningMsg)
                warnings << m;
        });
    // The fallback -1 lies below the minimum of 0, so it cannot be mistaken for an accepted value.
    // A null member counts as missing, just like an absent key, and gives the fallback silently.
    const QJsonObject o{{"min_length", 1e10}, {"fine", 9}, {"nothing", QJsonValue()}};
    EXPECT_EQ(yd::json::wholeOr<int>(o, "min_length", -1, "password rule", 0), -1);
    EXPECT_EQ(yd::json::wholeOr<int>(o, "fine", -1, "password rule", 0), 9);
    EXPECT_EQ(yd::json::wholeOr<int>(o, "nothing", -1, "password rule", 0), -1);
    EXPECT_EQ(yd::json::wholeOr<int>(o, "absent", -1, "password rule", 0), -1);
    // Put back before the checks, because a failing ASSERT leaves the function at once and would
    // keep this handler installed for later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.first().contains("password rule")) << warnings.first().toStdString();
    EXPECT_TRUE(warnings.first().contains("min_length")) << warnings.first().toStdString();
    // The refused 1e10 has to appear in plain digits, not in exponent form.
    EXPECT_TRUE(warnings.first().contains("10000000000")) << warnings.first().toStdString();
}

} // namespace
