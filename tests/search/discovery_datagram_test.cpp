/*
 * Pins the wire form of the discovery messages in two ways. The search request is compared at
 * fixed byte offsets, while the filter and sealed requests go through a round trip in which
 * parseDatagram reads back what the builders wrote. Further cases feed short hand-written byte
 * strings to the reader and the message classes, to fix how damaged input, bad UTF-8, unnamed enum
 * numbers and empty submessages are treated. The tests share no state and can run in any order.
 */
#include "yd_discovery_datagram.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace yd_discovery;

namespace {
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}
} // namespace

// Devices parse the search by its exact bytes: prefix, one 36-character id,
// our key, then the request with delay 200 and the categories 2, 0, 1.
TEST(DiscoveryDatagram, SearchRequestHasTheDevicesLayout)
{
    const QByteArray key(44, 'K');
    const QByteArray d = buildSearchRequest(key);
    // The sum is 96 bytes: prefix 2, id header 2, id 36, key header 2, key 44, request 10. It is
    // an ASSERT because mid() on a shorter array would quietly return short slices.
    ASSERT_GE(d.size(), 2 + 2 + 36 + 2 + 44 + 10);
    // After the prefix 11aa, 0a is field 1 with a length and hex 24 is that length, 36.
    EXPECT_EQ(d.left(4), hex("11aa0a24"));
    const QByteArray id = d.mid(4, 36);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(QString::fromLatin1(id))
                    .hasMatch())
        << id.constData();
    EXPECT_EQ(d.mid(40, 2), hex("122c"));
    EXPECT_EQ(d.mid(42, 44), key);
    // 1a08 opens field 3 with 8 bytes. In it, 10 c801 is field 2 as a varint, 0x48 + (1 << 7) =
    // 200, and 22 03 020001 is field 4 with three packed values.
    EXPECT_EQ(d.mid(86), hex("1a08" "10c80122030200" "01"));
    EXPECT_NE(buildSearchRequest(key).mid(4, 36), id) << "every message gets a new id";
}

TEST(DiscoveryDatagram, ManufacturerFilterIsSetOnlyWithACode)
{
    multicast::Multicast m;
    ASSERT_TRUE(parseDatagram(buildSearchRequest("k", "17"), &m));
    EXPECT_TRUE(m.search_device_request().filter_manufacture());
    ASSERT_EQ(m.search_device_request().manufactures_size(), 1);
    EXPECT_EQ(m.search_device_request().manufactures(0), "17");
}

TEST(DiscoveryDatagram, SealedRequestCarriesOneEntryForTheTarget)
{
    multicast::Multicast m;
    ASSERT_TRUE(parseDatagram(buildSealedRequest("key", "dev-7", "sealed"), &m));
    ASSERT_EQ(m.body_case(), multicast::Multicast::kRequest);
    EXPECT_EQ(m.msg_id_size(), 1);
    EXPECT_EQ(m.public_key(), "key");
    ASSERT_EQ(m.request().pack_requests_size(), 1);
    EXPECT_EQ(m.request().pack_requests(0).multi_id(), "dev-7");
    EXPECT_EQ(m.request().pack_requests(0).enc_data(), "sealed");
}

// How the reader treats what arrives, whatever the sender wrote.
TEST(DiscoveryDatagram, ParsingTable)
{
    struct Case {
        const char *name;
        QByteArray datagram;
        bool parses;
        multicast::Multicast::BodyCase body;
    };
    multicast::Multicast reply;
    reply.mutable_reply()->set_enc_data("x");
    const QByteArray replyBytes = QByteArray::fromStdString(reply.SerializeAsString());
    const Case cases[] = {
        {"empty datagram", QByteArray(), true, multicast::Multicast::BODY_NOT_SET},
        {"prefix only", hex("11aa"), true, multicast::Multicast::BODY_NOT_SET},
        {"reply with prefix", hex("11aa") + replyBytes, true, multicast::Multicast::kReply},
        {"other prefix bytes are not checked", hex("0000") + replyBytes, true, multicast::Multicast::kReply},
        {"truncated", hex("11aa") + replyBytes.left(replyBytes.size() - 1), false,
         multicast::Multicast::BODY_NOT_SET},
        {"bad tag", hex("11aa07"), false, multicast::Multicast::BODY_NOT_SET},
    };
    for (const Case &c : cases) {
        multicast::Multicast m;
        EXPECT_EQ(parseDatagram(c.datagram, &m), c.parses) << c.name;
        // The body is compared after a successful parse alone, since a failed one may leave the
        // message partly filled. The body value in the failing rows is a filler.
        if (c.parses) {
            EXPECT_EQ(m.body_case(), c.body) << c.name;
        }
    }
}

TEST(DiscoveryDatagram, InvalidUtf8InAStringFieldFailsTheWholeMessage)
{
    // DeviceInfo.dev_name (3) with the bytes FF FE.
    const QByteArray bad = hex("1a02fffe");
    multicast::DeviceInfo info;
    EXPECT_FALSE(info.ParseFromArray(bad.constData(), bad.size()));
    // The same bytes in a bytes field are fine: Multicast.public_key (2).
    multicast::Multicast m;
    EXPECT_TRUE(parseDatagram(hex("11aa" "1202fffe"), &m));
}

TEST(DiscoveryDatagram, CharacterRuleTextsSkipUnknownTypes)
{
    struct Case {
        std::vector<multicast::CharType> types;
        QStringList texts;
    };
    // In the first row three types give two texts: the number without a text drops out and the
    // others keep their order.
    const Case cases[] = {
        {{multicast::UPPER_CASE, multicast::DIGIT, multicast::CharType(7)}, {"ALPHA", "digit"}},
        {{multicast::LOWER_CASE, multicast::ANY_LETTER, multicast::SPECIAL}, {"alpha", "ALLAlpha", "special"}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        multicast::DeviceInfoLimit::StringRule rule;
        for (auto t : c.types)
            rule.add_character_combinations(t);
        EXPECT_EQ(characterRuleTexts(rule), c.texts);
    }
    // An absent rule reads as all defaults.
    multicast::DecReply::SearchDevice search;
    EXPECT_EQ(search.dev_limit().password_rule().min_length(), 0u);
    EXPECT_TRUE(characterRuleTexts(search.dev_limit().password_rule()).isEmpty());
}

TEST(DiscoveryDatagram, FirstNetworkStepWritesAnEmptyDeviceInfo)
{
    multicast::DecRequest req;
    req.mutable_update_info()->set_username("admin");
    // Called for its side effect: it marks the submessage as present, so it is written as 22 00,
    // field 4 with length zero. Without this call the field would be left out.
    req.mutable_update_info()->mutable_dev_info();
    const QByteArray bytes = QByteArray::fromStdString(req.SerializeAsString());
    EXPECT_TRUE(bytes.contains(hex("2200"))) << bytes.toHex().constData();
}

TEST(DiscoveryDatagram, UnknownEnumValuesAreCarried)
{
    // DecReply.set_password (3) { result (1) = 9 }
    const QByteArray bytes = hex("1a020809");
    multicast::DecReply r;
    ASSERT_TRUE(r.ParseFromArray(bytes.constData(), bytes.size()));
    EXPECT_EQ(int(r.set_password().result()), 9);
}
