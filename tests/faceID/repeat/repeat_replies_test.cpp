// What the repeat-visitor search reads of a recorder's replies: the numbers
// that are no time, no feature id or no face id of their field are refused
// before they are converted, and the rest read as the recorder sent them.

#include "repeatvisitorsreplies.h"

#include <gtest/gtest.h>

#include <QtNumeric>

namespace {

// Labels a failed check with the value that caused it. Seventeen digits are enough to tell any two
// doubles apart, so 4294967296 and 4294967297 print in full. The text "7" and the boolean both
// print as "not a number".
std::string name(const QJsonValue &v)
{
    return v.isDouble() ? QString::number(v.toDouble(), 'g', 17).toStdString() : "not a number";
}

// Neither a 32-bit time or feature id nor a 64-bit face id.
const QJsonValue kNoId[] = {2.5, qQNaN(), qInf(), -qInf(), 1e300, -1e300, QString("7"), true};
// Whole, but past an unsigned 32-bit count.
const QJsonValue kPast32[] = {-1, 4294967296.0, 4294967297.0, 1e10};

TEST(RepeatReplies, TimesOutsideAnUnsigned32BitCountReadAsZero)
{
    for (const QJsonValue &v : kNoId)
        EXPECT_EQ(repeatreply::utcSeconds(v, "StartTime").toSecsSinceEpoch(), 0) << name(v);
    for (const QJsonValue &v : kPast32)
        EXPECT_EQ(repeatreply::utcSeconds(v, "StartTime").toSecsSinceEpoch(), 0) << name(v);
    // The accepted range includes both its ends. 4294967295 is 2^32 - 1, one below the first
    // refused value in kPast32, and a signed 32-bit reading would turn it negative.
    const struct {
        double seconds;
    } good[] = {{0}, {1796284800}, {4294967295.0}};
    for (const auto &g : good) {
        const QDateTime t = repeatreply::utcSeconds(g.seconds, "StartTime");
        EXPECT_EQ(t.toSecsSinceEpoch(), qint64(g.seconds));
        // Checked on its own because the seconds since the epoch come out the same in any time
        // zone, so the line above would not notice a local time.
        EXPECT_EQ(t.timeSpec(), Qt::UTC);
    }
    // Each field is judged alone: the unusable id and end time fall back to 0 while the start time
    // beside them keeps its 100.
    const repeatreply::SnapTimes s =
        repeatreply::snapTimes(QJsonObject{{"SnapId", 1e300}, {"StartTime", 100}, {"EndTime", -1}});
    EXPECT_EQ(s.snapId, 0);
    EXPECT_EQ(s.start.toSecsSinceEpoch(), 100);
    EXPECT_EQ(s.end.toSecsSinceEpoch(), 0);
    // Snapshot ids are wider than times: 8589934593 is 2^33 + 1, which would shrink to 1 if cut to
    // 32 bits.
    EXPECT_EQ(repeatreply::snapTimes(QJsonObject{{"SnapId", 8589934593.0}}).snapId, 8589934593LL);
}

// One bad id refuses the whole page, whether it comes last, as in the first loop, or first, as in
// the second.
TEST(RepeatReplies, AFeaturePageWithAnIdThatIsNoneIsRefused)
{
    const QJsonArray uuids{"a", "b"};
    for (const QJsonValue &v : kNoId) {
        const repeatreply::FeaturesPage p = repeatreply::featuresPage({{"UUIds", uuids}, {"FtIds", QJsonArray{1, v}}});
        EXPECT_FALSE(p.valid) << name(v);
    }
    for (const QJsonValue &v : kPast32) {
        const repeatreply::FeaturesPage p = repeatreply::featuresPage({{"UUIds", uuids}, {"FtIds", QJsonArray{v, 1}}});
        EXPECT_FALSE(p.valid) << name(v);
    }
    const repeatreply::FeaturesPage ok =
        repeatreply::featuresPage({{"UUIds", uuids}, {"FtIds", QJsonArray{0, 4294967295.0}}});
    ASSERT_TRUE(ok.valid);
    EXPECT_EQ(ok.uuids, (QList<QVariant>{"a", "b"}));
    EXPECT_EQ(ok.ftIds, (QList<quint32>{0, 4294967295u}));
    EXPECT_FALSE(repeatreply::featuresPage({{"UUIds", uuids}, {"FtIds", QJsonArray{1}}}).valid) << "one id short";
    // A missing id list differs from a short one: the page stays valid with both of its uuids, and
    // hasFtIds tells the caller that there are no ids.
    const repeatreply::FeaturesPage bare = repeatreply::featuresPage({{"UUIds", uuids}});
    EXPECT_TRUE(bare.valid && !bare.hasFtIds && bare.ftIds.isEmpty());
    EXPECT_EQ(bare.uuids.size(), 2);
}

TEST(RepeatReplies, FaceIdsThatAreNoneMatchNoFace)
{
    for (const QJsonValue &v : kNoId) {
        // The refused id becomes -1 instead of being dropped, so 12 keeps its second place in the
        // list.
        EXPECT_EQ(repeatreply::matchedFaceIds({{"FaceIds", QJsonArray{v, 12}}}), (QList<qint64>{-1, 12})) << name(v);

        QMap<qint64, QJsonArray> groups;
        const QJsonArray snaps{QJsonObject{{"UUId", "s1"}, {"MatchedFaceId", v}},
                               QJsonObject{{"UUId", "s2"}, {"MatchedFaceId", 5}}};
        // The text "7" has to stay out here, since MatchedFaceId may also hold its number as text,
        // as the end of this test shows.
        if (v.isDouble()) {
            // The result is 2 although only s2 lands in a group, so it must not be taken for the
            // number of snapshots grouped.
            EXPECT_EQ(repeatreply::addMatchedGroups({{"SnapedFaceInfo", snaps}, {"Count", 2}}, groups), 2);
            EXPECT_EQ(groups.keys(), (QList<qint64>{5})) << name(v);
        }

        const QMap<qint64, QJsonObject> faces = repeatreply::addedFacesById(
            {{"FaceInfo", QJsonArray{QJsonObject{{"Id", v}}, QJsonObject{{"Id", 9}, {"Name", "Ann"}}}}});
        EXPECT_EQ(faces.keys(), (QList<qint64>{9})) << name(v);
        EXPECT_EQ(repeatreply::faceIdObjects(QJsonArray{v, 3}), (QJsonArray{QJsonObject{{"Id", 3}}})) << name(v);
    }
    // A face id past 32 bits is still its own face; one in a text too.
    QMap<qint64, QJsonArray> groups;
    // 8589934592 is 2^33, whose low 32 bits are all zero, so a cut id would land under key 0. The
    // number and the text share one group in reply order, and the snapshot without a face id opens
    // none.
    repeatreply::addMatchedGroups({{"SnapedFaceInfo", QJsonArray{QJsonObject{{"UUId", "a"}, {"MatchedFaceId", 8589934592.0}},
                                                                 QJsonObject{{"UUId", "b"}, {"MatchedFaceId", "8589934592"}},
                                                                 QJsonObject{{"UUId", "c"}}}}},
                                  groups);
    EXPECT_EQ(groups.value(8589934592LL), (QJsonArray{"a", "b"}));
    EXPECT_EQ(groups.size(), 1);
}

TEST(RepeatReplies, AGroupingPassTakesTheCountedMatches)
{
    const struct Case {
        const char *name;
        QJsonObject data;
        // The first Count ids in reverse order, counted or not: in the second case b is examined
        // although its Counting entry is 0. A Count past the end of the list stops at the list's
        // end.
        QList<QVariant> examined;
        // Ids within Count whose Counting entry is not 0, followed by those past Count. With Count
        // 3 and Counting 1, 0, 1, the list f, b, c, d loses b and gains d, giving f, c, d. Without
        // a Counting list, the ids all count.
        QJsonArray snaps;
        // Two separate answers: a group can lack the filter snapshot and still have counted
        // matches, or list it and count none.
        bool filterListed, anyCounted;
    } cases[] = {
        {"all counted", {{"Count", 3}, {"MatchedIds", QJsonArray{"f", "b", "c"}}, {"Counting", QJsonArray{1, 1, 1}}},
         {"c", "b", "f"}, QJsonArray{"f", "b", "c"}, true, true},
        {"one not counted, one past the count moves up",
         {{"Count", 3}, {"MatchedIds", QJsonArray{"f", "b", "c", "d"}}, {"Counting", QJsonArray{1, 0, 1}}},
         {"c", "b", "f"}, QJsonArray{"f", "c", "d"}, true, true},
        {"filter snapshot missing", {{"Count", 1}, {"MatchedIds", QJsonArray{"b"}}}, {"b"}, QJsonArray{"b"}, false, true},
        {"none counted", {{"Count", 1}, {"MatchedIds", QJsonArray{"f"}}, {"Counting", QJsonArray{0}}}, {"f"},
         QJsonArray{}, true, false},
        {"count past the list", {{"Count", 9}, {"MatchedIds", QJsonArray{"f"}}}, {"f"}, QJsonArray{"f"}, true, true},
        {"count no number", {{"Count", 1e300}, {"MatchedIds", QJsonArray{"f"}}}, {}, QJsonArray{}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const repeatreply::FilterGroup g = repeatreply::filterGroup(c.data, QVariant("f"));
        EXPECT_EQ(g.examined, c.examined);
        EXPECT_EQ(g.snapUuids, c.snaps);
        // In the last case "f" is in MatchedIds but still not reported as listed, because an
        // unusable Count leaves nothing to examine.
        EXPECT_EQ(g.filterListed, c.filterListed);
        EXPECT_EQ(g.anyCounted, c.anyCounted);
    }
}

} // namespace
