// The type choices of the log page per customer build, and the searches
// they start.
#include "log_fixture.h"

#include "ydlogtypeinfo.h"

using namespace logtest;

namespace {
std::function<bool(int)> flags(std::initializer_list<int> on)
{
    const QList<int> set(on);
    return [set](int n) { return set.contains(n); };
}
} // namespace

class LogCatalogue : public LogTest {};

TEST_F(LogCatalogue, ListsPerCustomerBuild)
{
    QList<int> plain{74, 3, 5, 11, 4, 44, 23, 40, 6, 8, 9, 10, 12, 13, 14, 20, 16, 17, 18, 19, 69, 70, 71, 15, 72, 73};
    for (int c = 49; c <= 68; ++c)
        plain << c;
    ASSERT_EQ(plain.size(), 46);
    struct Case {
        const char *name;
        std::function<bool(int)> flag;
        QList<int> codes;
    } cases[] = {
        {"standard", flags({}), plain},
        {"profile 10 moves 40 to the end",
         flags({10}),
         [&] {
             QList<int> l = plain;
             l.removeAll(40);
             return l << 37 << 38 << 39 << 40;
         }()},
        {"profiles 2 and 3",
         flags({2, 3}),
         {74, 3, 22, 44, 40, 15, 21, 49, 50, 52, 53, 55, 56, 59}},
        {"profile 15 with 22", flags({15, 22}),
         [&] {
             QList<int> l = plain;
             l.removeAll(12);
             for (int c : {45, 46, 47, 48})
                 l.insert(l.indexOf(72), c);
             return l;
         }()},
    };
    for (const Case &c : cases) {
        YdLogTypeInfo info(c.flag);
        EXPECT_EQ(info.logTypeCodes(YdLogTypeInfo::Alarm), c.codes) << c.name;
        EXPECT_EQ(info.logTypeTexts(YdLogTypeInfo::Alarm).size(), c.codes.size()) << c.name;
    }
    YdLogTypeInfo info(flags({10}));
    EXPECT_EQ(info.logTypeTexts(YdLogTypeInfo::Alarm).last(), QStringLiteral("t1143"));
    EXPECT_EQ(info.logTypeTexts(YdLogTypeInfo::Alarm).at(1), QStringLiteral("t751 -- t2059"));
    EXPECT_EQ(info.logTypeTexts(YdLogTypeInfo::Alarm).at(0), QStringLiteral("t14"));
    EXPECT_EQ(info.logTypeCodes(YdLogTypeInfo::Operation), (QList<int>{13, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(info.logTypeCodes(YdLogTypeInfo::System), (QList<int>{8, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(info.logTypeTexts(YdLogTypeInfo::System).at(4), QStringLiteral("t2166"));
    EXPECT_TRUE(info.logTypeTexts(3).isEmpty());
    EXPECT_TRUE(info.logTypeTexts(-1).isEmpty());
}

TEST_F(LogCatalogue, SearchLocalLogsTurnsThePositionIntoTheCode)
{
    exec(QStringLiteral("INSERT INTO TSystemLog(UserID, HappenTime, LogType, Content, Comment) VALUES"
                        "(1, '2024-03-02 10:00:00', 5, 5, ''), (1, '2024-03-03 10:00:00', 1, 1, '')"));
    exec(QStringLiteral("INSERT INTO TOperationLog(UserID, GroupID, GroupChannelID, HappenTime, LogType, Content) "
                        "VALUES (1, 1, -1, '2024-03-02 10:00:00', 1, 0)"));
    YdLogTypeInfo info(flags({}));
    const QDateTime s(QDate(2024, 3, 1), QTime(0, 0)), e(QDate(2024, 3, 31), QTime(0, 0));
    LogSink sink;
    info.searchLocalLogs(nullptr, {}, 5, s, e, YdLogTypeInfo::System, &sink); // position 5: code 5
    auto rows = sink.next();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->typeText, QStringLiteral("t369"));
    info.searchLocalLogs(nullptr, {}, 0, s, e, 3, &sink); // no such kind: no search
    info.searchLocalLogs(nullptr, {}, 1, s, e, YdLogTypeInfo::Operation, &sink);
    rows = sink.next();
    EXPECT_EQ(sink.results.size(), 2);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_NE(dynamic_cast<YdOperationLog *>(rows[0]), nullptr);
}
