// The relay when no UDP crosses either NAT: the relay manager in the client
// namespace pairs with a relay server in the internet, the device's leg
// joins it from behind the device's NAT, and a playback's frames come
// through batch by batch to the end of the file.

#include <QJsonDocument>

#include "netns_cloud_fixture.h"
#include "relay_fixture.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

class NetnsRelayTest : public NetnsCloud<RelayFixture> {
protected:
    const char *client_nat() const override { return "noudp"; }
    const char *device_nat() const override { return "noudp"; }

    static QString body_for(const std::vector<int> &ports)
    {
        QJsonArray list;
        for (int p : ports)
            list.append(QJsonObject{{"ip", k_internet_ip}, {"port", p}, {"time", 0}});
        QString text = QString::fromUtf8(QJsonDocument(QJsonObject{{"server_list", list}}).toJson(QJsonDocument::Compact));
        text.chop(1);
        return text + QStringLiteral(R"(,"random":%1,"id":"%2","uuid":"relay-uuid-1","create_time":5000,)"
                                     R"("report_log":true})")
                          .arg(QString::number(k_random), k_pair_id);
    }
};

} // namespace

TEST_F(NetnsRelayTest, WithoutUdpAPlaybackRunsOverTheRelayToTheEndOfTheFile)
{
    auto iot = signed_in_iot();
    ASSERT_TRUE(iot) << "the platform is reached over TCP through the client's NAT";
    const std::vector<int> ports =
        start_relays(QJsonArray{QJsonObject{{"two_legs", true}, {"frames_per_batch", 4}, {"batches", 2}}});
    set_relay_replies({{"ok", body_for(ports)}});
    auto m = make_manager_for(iot);
    m->start("test");
    ASSERT_TRUE(relay_got(0, relay_msg_type::pair_req));
    // The device's leg, from behind its own NAT.
    sim.command("relay_site", QJsonObject{{"op", "device"}, {"server", 0}});
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_TRUE(st[0].is_turn);
    ASSERT_EQ(st[0].status, pm_success) << st[0].msg;

    p2p_task task = business_task(21, 3);
    on_mng(m, [&] { m->start_business("test", task); });
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 5; }));
    on_mng(m, [&] { m->request_more_packet(task.conn_id); });
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 11; }));
    const auto frames = stream->frames.all();
    // Two batches of four numbered frames, each closed by a packet end, then
    // the end of the file: nothing lost or repeated on the way.
    const std::vector<size_t> media_at = {0, 1, 2, 3, 5, 6, 7, 8};
    for (size_t i = 0; i < media_at.size(); ++i)
        EXPECT_EQ(frames[media_at[i]].number, uint32_t(i));
    EXPECT_EQ(frames[4].type, batch_done);
    EXPECT_EQ(frames[9].type, batch_done);
    EXPECT_EQ(frames[10].type, end_of_data);

    // The device heard the client's ready and the playback request.
    const QJsonArray received =
        sim.command("relay_site", QJsonObject{{"op", "device_log"}, {"device", 0}}).value("received").toArray();
    QList<int> types;
    for (const auto &t : received)
        types << t.toInt();
    EXPECT_TRUE(types.contains(relay_msg_type::ready));
    EXPECT_TRUE(types.contains(channel_msg_type::playback));

    // The relay's result report reaches the platform.
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_of("/iot/p2p/relay/log").size() == 1; }));
    const QJsonObject report =
        QJsonDocument::fromJson(heads_of("/iot/p2p/relay/log")[0].toObject().value("body").toString().toUtf8())
            .object();
    EXPECT_EQ(report.value("result").toString(), "ok");
    EXPECT_EQ(report.value("uuid").toString(), "relay-uuid-1");
}
