// What every system page does with records it cannot trust: spoiled by the
// device (cut, a wrong size word, every byte 0xff, too long, too many,
// empty), they give an answer or an error code, never a crash, and what a
// set sends goes out at each record's own size; records read from one
// device never go to another; default reads know no refusal.

#include "system_pages_fixture.h"

using namespace systempages;

namespace {

class SystemPageRules : public SystemPages {};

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

// The pages above that send a head record beside their records: its size.
const QMap<int, int> kHeadSizes = {{505, 48}};

TEST_F(SystemPageRules, SpoiledRecordsGiveAnAnswerOrAnErrorNeverACrash)
{
    for (const char *how : {"short", "size_word", "size_word_over", "counts", "long", "many", "empty"}) {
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
            if (answer.isArray()) {
                EXPECT_LE(answer.size(), 256u) << "no more records than a device has channels";
            }
            // Sent back as read, or refused: never a crash, and what goes out
            // goes out at each record's own size.
            const int before = sets().size();
            const int sent = set(p.message, p.readType == 3 ? 3 : 2000, ydw::write_compact(answer));
            EXPECT_TRUE(sent == 0 || sent == -1) << p.message;
            const QJsonArray all = sets();
            for (int i = before; i < all.size(); ++i) {
                for (const QJsonValue &r : all[i].toObject()["records"].toArray())
                    EXPECT_EQ(at<int32_t>(bytesOf(r), 0), bytesOf(r).size()) << p.message;
                // A head record beside them goes at the size the page keeps,
                // whatever size word the device left in it.
                const QJsonValue head = all[i].toObject()["input"];
                if (kHeadSizes.contains(p.message) && !head.isUndefined()) {
                    EXPECT_EQ(bytesOf(head).size(), kHeadSizes.value(p.message)) << p.message;
                }
            }
        }
        endRound();
    }
}

TEST_F(SystemPageRules, PartialAndFailedReadsLeaveNothingToSend)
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

TEST_F(SystemPageRules, DefaultReadsTakeANoRightAnswerAsTheirRecords)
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

TEST_F(SystemPageRules, NoPageSendsRecordsReadForAnotherDevice)
{
    ASSERT_TRUE(start());
    void *other = loginOther();
    ASSERT_NE(other, nullptr);
    const struct {
        int message, readType, setType;
        const char *read, *write;
    } pages[] = {
        {502, 900, 2000, R"({"bQuerySecondParam": true})", R"({"DeviceName": "X", "P2PSwitch": 0})"},
        {503, 1000, 2000, "", R"([{"OverWrite": 0}])"},
        {525, 1000, 2000, "", R"({"IRLed": 1})"},
        {558, 1000, 2000, "", R"({"systemID": 1})"},
        {589, 1000, 2000, "", R"([{"MainPort": 1}])"},
        {504, 1000, 2000, "", R"({"Baudrate": 3})"},
        {505, 1000, 2000, "", R"([{"UserName": "admin", "UserName2": "ADMIN", "HaveSwitch": 1, "HaveUser": 1}])"},
        {510, 1000, 2000, "", R"([{"Protocol": 2}])"},
        {510, 2, 2, "", R"({"Tour": []})"},
        {524, 1000, 2000, "", R"({"Language": 1})"},
        {866, 1000, 2000, "", "[]"},
        {868, 1000, 2000, "", "[]"},
        {529, 1000, 2000, "", R"({"PlatPort": 1})"},
        {549, 1000, 2000, "", R"({"FtpPort": 21})"},
        {709, 1000, 2000, "", R"({"sip_port": 1})"},
        {722, 1000, 2000, "", R"({"server_port": 1})"},
    };
    for (const auto &p : pages) {
        ASSERT_EQ(query(p.message, p.readType, p.read), 0) << p.message;
        const int before = sets().size();
        EXPECT_EQ(setOn(other, p.message, p.setType, p.write), -1) << p.message;
        EXPECT_EQ(sets().size(), before) << p.message;
        EXPECT_EQ(set(p.message, p.setType, p.write), 0) << p.message;
    }
    // A per-index set needs the read of its own channel.
    ASSERT_EQ(query(510, 2), 0);
    EXPECT_EQ(set(510, 1, R"({"Tour": []})"), -1);
    sdk_destroy_device_context(0, other);
}

} // namespace
