// What every system page does with records it cannot trust: spoiled by the
// device (cut, a wrong size word, every byte 0xff, too long, too many,
// empty), they give an answer or an error code, never a crash, and what a
// set sends goes out at each record's own size.

#include "system_pages_fixture.h"

using namespace systempages;

namespace {

class SystemPagesSpoiled : public SystemPages {};

struct SpoiledPage {
    int message;
    std::vector<int> paramTypes;
    int readType;
    const char *readData;
};

const SpoiledPage kSpoiledPages[] = {
    {502, {502, 803}, 900, R"({"bQuerySecondParam": true})"},
    {503, {503}, 1000, ""},
    {525, {525}, 1000, ""},
    {558, {558}, 1000, ""},
    {589, {589}, 1000, ""},
    {504, {504}, 1000, ""},
    {505, {505}, 1000, ""},
    {510, {510}, 1000, ""},
    {510, {510}, 3, ""},
    {524, {524}, 1000, ""},
    {866, {866}, 1000, ""},
    {868, {868}, 1000, ""},
    {529, {529}, 1000, ""},
    {549, {549}, 1000, ""},
    {709, {709}, 1000, ""},
    {722, {722}, 1000, ""},
};

TEST_F(SystemPagesSpoiled, SpoiledRecordsGiveAnAnswerOrAnErrorNeverACrash)
{
    for (const char *how : {"short", "size_word", "counts", "long", "many", "empty"}) {
        SCOPED_TRACE(how);
        QJsonObject spoil;
        for (const SpoiledPage &p : kSpoiledPages)
            for (int t : p.paramTypes)
                spoil[QString::number(t)] = how;
        ASSERT_TRUE(start({{"param_spoil", spoil}, {"device_info", QJsonObject{{"AnalogChNum", 255}}}}));
        for (const SpoiledPage &p : kSpoiledPages) {
            const int result = query(p.message, p.readType, p.readData);
            EXPECT_TRUE(result == 0 || result == -1) << p.message;
            if (result != 0)
                continue;
            EXPECT_FALSE(answer.isNull()) << p.message << ": " << answerText.substr(0, 200);
            if (answer.isArray())
                EXPECT_LE(answer.size(), 256u) << "no more records than a device has channels";
            // Sent back as read, or refused: never a crash, and what goes out
            // goes out at each record's own size.
            const int before = sets().size();
            const int sent = set(p.message, p.readType == 3 ? 3 : 2000, compact(answer));
            EXPECT_TRUE(sent == 0 || sent == -1) << p.message;
            const QJsonArray all = sets();
            for (int i = before; i < all.size(); ++i) {
                for (const QJsonValue &r : all[i].toObject()["records"].toArray())
                    EXPECT_EQ(at<int32_t>(bytesOf(r), 0), bytesOf(r).size()) << p.message;
            }
        }
        endRound();
    }
}

TEST_F(SystemPagesSpoiled, PartialAndFailedReadsLeaveNothingToSend)
{
    QJsonObject partial, fail;
    for (const SpoiledPage &p : kSpoiledPages)
        for (int t : p.paramTypes)
            partial[QString::number(t)] = 1;
    ASSERT_TRUE(start({{"param_partial", partial}}));
    for (const SpoiledPage &p : kSpoiledPages) {
        EXPECT_EQ(query(p.message, p.readType, p.readData), -1) << p.message;
        EXPECT_EQ(set(p.message, p.readType == 3 ? 3 : 2000, p.message == 505 ? "[]" : "{}"), -1) << p.message;
    }
    EXPECT_EQ(sets().size(), 0);
}

TEST_F(SystemPagesSpoiled, DefaultReadsTakeANoRightAnswerAsTheirRecords)
{
    // A default query knows no refusal; the current values do where the page
    // reads them in the callback form.
    const struct {
        int message;
        int current; // the current read's answer to a refusal
    } pages[] = {{503, -18}, {525, 0}, {589, -18}, {504, 0}, {505, -18}, {510, -18}, {524, 0},
                 {866, -18}, {868, -18}, {549, -18}, {709, -18}, {722, 0}};
    QJsonObject defaults;
    for (const auto &p : pages)
        defaults[QString::number(p.message)] = 2;
    ASSERT_TRUE(start({{"param_default_result", defaults}}));
    for (const auto &p : pages) {
        EXPECT_EQ(query(p.message, 1200), 0) << p.message;
        EXPECT_TRUE(queries().last().toObject()["default"].toBool()) << p.message;
        EXPECT_EQ(queries().last().toObject()["code"].toInt(), 217) << p.message;
    }
    QJsonArray refuse;
    for (const auto &p : pages)
        refuse << p.message;
    configure({{"param_default_result", QJsonObject{}}, {"param_refuse", refuse}});
    for (const auto &p : pages)
        EXPECT_EQ(query(p.message, 1000), p.current) << p.message;
}

} // namespace
