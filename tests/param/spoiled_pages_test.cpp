// Spoiled device answers to the network, service, filter, mail, cloud and
// parameter-file pages: records cut short, oversized, with a wild size word,
// counts beyond their arrays, too many or empty, and backups beyond their
// limit. Each read and set answers a result code; none crashes, none
// answers a text that is not JSON.

#include "netpages_fixture.h"

#include <QFile>

using namespace nettest;

namespace {

class SpoiledPages : public NetPages {};

TEST_F(SpoiledPages, EveryReadAndSetAnswersACodeWhateverTheRecordsHold)
{
    QJsonObject records;
    for (const char *family : {"network", "ipfilter", "cloud", "netservice"}) {
        const QJsonObject f = goldenRecords(family);
        for (auto it = f.begin(); it != f.end(); ++it)
            records[it.key()] = it.value();
    }
    ASSERT_TRUE(startSim({{"param_records", records}}) && login());
    const struct {
        int message;
        std::vector<int> paramTypes;
        const char *data;
    } pages[] = {
        {511, {511, 600, 548}, R"({"NetworkMode": 1, "Password": "p"})"},
        {512, {512}, "{}"}, {809, {809}, R"({"RowsData": [{}]})"}, {872, {872}, "{}"}, {717, {717}, "{}"},
        {819, {819}, "{}"}, {548, {548}, "{}"}, {825, {825}, "{}"}, {822, {822}, "{}"}, {827, {827}, "{}"},
        {804, {804}, R"({"data": [{}]})"}, {547, {547}, R"({"IpInfo": [{}]})"}, {863, {863}, "{}"}, {514, {514}, "{}"},
        {813, {813}, "{}"}, {563, {563}, "{}"}, {564, {564}, "{}"}, {805, {805}, R"([{"curCh": 0}])"}, {728, {728}, "{}"},
    };
    // What a page sends is its own record, whatever size word the device put
    // in the one it read: the golden record's size, and that size as its word.
    auto goldenSize = [&records](int paramType) {
        const QJsonObject r = records[QString::number(paramType)].toObject();
        const QJsonArray e = r["elements"].toArray();
        return int(bytesOf(e.isEmpty() ? r["head"] : e[0]).size());
    };
    for (const char *how : {"short", "size_word", "size_word_over", "counts", "long", "many", "empty"}) {
        QJsonObject spoil;
        for (const auto &p : pages)
            for (int t : p.paramTypes)
                spoil[QString::number(t)] = how;
        configure({{"param_spoil", spoil}});
        for (const auto &p : pages) {
            const std::string name = std::string(how) + " " + std::to_string(p.message);
            for (int type : {1000, 1200}) {
                const int r = query(p.message, type);
                EXPECT_TRUE(r == 0 || r == -1 || r == -18) << name << " gave " << r;
                if (r == 0) {
                    EXPECT_FALSE(answer.isNull()) << name << ": " << answerText;
                }
            }
            const int before = sets().size();
            const int s = set(p.message, 2000, p.data);
            EXPECT_TRUE(s == 0 || s == -1 || s == -18) << name << " set gave " << s;
            const QJsonArray all = sets();
            for (int i = before; i < all.size(); ++i) {
                const QJsonObject sent = all[i].toObject();
                const int want = goldenSize(sent["param_type"].toInt());
                for (const QJsonValue &r : sent["records"].toArray()) {
                    EXPECT_EQ(bytesOf(r).size(), want) << name << " sent " << sent["param_type"].toInt();
                    EXPECT_EQ(int(word(bytesOf(r), 0)), want) << name << " sent " << sent["param_type"].toInt();
                }
            }
        }
    }
    // A device that hands out a backup beyond its limit (the blob of this
    // device is made at its first backup request): refused, nothing written.
    yd::test::TempDir dir;
    configure({{"param_spoil", QJsonObject()}, {"backup_hex", QString(QByteArray(393217, 'x').toHex())}});
    Json::Value data;
    data["filePath"] = dir.path().toStdString();
    data["fileName"] = "b.bin";
    data["fileName"] = "c.bin";
    EXPECT_EQ(query(161121, 900, ydw::write_compact(data)), -1);
    EXPECT_FALSE(QFile::exists(dir.file("c.bin")));
}

} // namespace
