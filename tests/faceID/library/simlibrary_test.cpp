// What the simulated recorder keeps for the library pages: at most 16 face
// groups and 64 plate groups, each added under a free number, renamed and
// removed, and the AI models of its channels.

#include "httpobj.h"
#include "library_support.h"

#include <gtest/gtest.h>

namespace {

using librarytest::LibraryTest;

class SimLibraryTest : public LibraryTest {
protected:
    // Posts `body` to `path` and waits for the reply's "data" (or the whole
    // reply for the model paths).
    QJsonObject ask(const QString &path, const QJsonObject &body, int index = 190)
    {
        QJsonObject got;
        bool done = false;
        auto c = QObject::connect(dev->m_httpObj, &httpObj::HttpResp, [&](int i, QJsonObject reply, int) {
            if (i == index) {
                got = reply;
                done = true;
            }
        });
        EXPECT_TRUE(dev->m_httpObj->postJson(path, body, index, 20, -1));
        EXPECT_TRUE(yd::test::waitUntil([&] { return done; }));
        QObject::disconnect(c);
        return got;
    }
    QJsonObject add(const char *kind, const QString &name)
    {
        return ask(QString("/API/AI/%1/Add").arg(kind),
                   {{"version", "1.0"}, {"data", QJsonObject{{"Group", QJsonArray{QJsonObject{{"Name", name}}}}}}})
            .value("data")
            .toObject();
    }
};

TEST_F(SimLibraryTest, GroupsAreBoundedAndTakeFreeNumbers)
{
    struct Case {
        const char *kind;
        int limit;
        int present; // groups the recorder starts with
    };
    for (const Case &c : {Case{"FDGroup", 16, 1}, Case{"PlateGroup", 64, 0}}) {
        SCOPED_TRACE(c.kind);
        for (int i = c.present; i < c.limit; ++i)
            EXPECT_EQ(add(c.kind, QString("G%1").arg(i)).value("Result").toArray(), QJsonArray{0});
        EXPECT_EQ(add(c.kind, "One too many").value("Result").toArray(), QJsonArray{-12});
    }
    QJsonObject removed = ask("/API/AI/PlateGroup/Remove",
                              {{"data", QJsonObject{{"Group", QJsonArray{QJsonObject{{"Id", 7}}}}}}})
                              .value("data")
                              .toObject();
    EXPECT_EQ(removed.value("Result").toArray(), QJsonArray{0});
    const QJsonObject again = add("PlateGroup", "Refill");
    EXPECT_EQ(again.value("Group").toArray().first().toObject().value("Id").toInt(), 7) << "the free number";
    const QJsonObject renamed =
        ask("/API/AI/PlateGroup/Modify",
            {{"data", QJsonObject{{"Group", QJsonArray{QJsonObject{{"Id", 7}, {"Name", "Renamed"}, {"Enabled", 0}},
                                                       QJsonObject{{"Id", 999}, {"Name", "Nobody"}}}}}}})
            .value("data")
            .toObject();
    EXPECT_EQ(renamed.value("Result").toArray(), (QJsonArray{0, 4}));
    const QJsonArray groups = ask("/API/AI/PlateGroup/Get", {{"data", QJsonObject{{"MsgId", "ydRecognition"}}}})
                                  .value("data")
                                  .toObject()
                                  .value("Group")
                                  .toArray();
    ASSERT_EQ(groups.size(), 64);
    bool found = false;
    for (const QJsonValue &g : groups)
        found = found || (g.toObject().value("Id").toInt() == 7 && g.toObject().value("Name").toString() == "Renamed");
    EXPECT_TRUE(found);
}

TEST_F(SimLibraryTest, TheModelsOfTheChannelsAreKept)
{
    const QJsonObject first = ask("/API/AI/Model/Get", {{"version", "1.0"}}, 78);
    EXPECT_EQ(first.value("result").toString(), "success");
    QJsonArray rows = first.value("data").toObject().value("rows").toArray();
    ASSERT_EQ(rows.size(), 4);
    QJsonObject row = rows[2].toObject();
    row["enable_face_recognition"] = true;
    rows[2] = row;
    EXPECT_EQ(ask("/API/AI/Model/Set", {{"version", "1.0"}, {"data", QJsonObject{{"rows", rows}}}}, 79)
                  .value("result")
                  .toString(),
              "success");
    EXPECT_EQ(ask("/API/AI/Model/Set", {{"version", "1.0"}, {"data", QJsonObject{{"rows", QJsonArray{}}}}}, 79)
                  .value("result")
                  .toString(),
              "fail")
        << "an empty table is refused";
    const QJsonArray now = ask("/API/AI/Model/Get", {{"version", "1.0"}}, 78).value("data").toObject().value("rows").toArray();
    EXPECT_EQ(now, rows);
}

} // namespace
