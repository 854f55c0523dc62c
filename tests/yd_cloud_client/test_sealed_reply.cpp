// Opening the devices' sealed replies of the LAN search. Replies are sealed
// here in two independent ways: with OpenSSL directly (HMAC-SHA256 standing
// for the one-block HKDF expansion) and with the desktop program's key
// exchange library, so a disagreement in any byte form shows.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <json/json.h>

#include "log.h"
#include "multicast.pb.h"
#include "sealed_reply.h"
#include "session_multi.h"
#include "clock.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/udp.hpp>
#include <condition_variable>
#include <mutex>
#include <future>
#include <set>
#include <cstdio>
#include <thread>
#include "x25519.h"

namespace {

using namespace yd_cloud;

// The library's copy of the schema runs on the lite runtime and leaves the
// desktop-only field of the device description unknown.
template <typename T, typename = void>
struct has_flag_34 : std::false_type {};
template <typename T>
struct has_flag_34<T, std::void_t<decltype(std::declval<T>().flag_34())>> : std::true_type {};
static_assert(!has_flag_34<multicast::DeviceInfo>::value, "field 34 must stay unknown to the cloud library");
static_assert(std::is_base_of<google::protobuf::MessageLite, multicast::DeviceInfo>::value &&
                  !std::is_base_of<google::protobuf::Message, multicast::DeviceInfo>::value,
              "the cloud library's schema is generated for the lite runtime");

std::string to_bytes(const uint8_t *p, size_t n)
{
    return std::string(reinterpret_cast<const char *>(p), n);
}

struct sealed {
    std::string peer_key; // 33 bytes: leading byte + raw device key
    std::string data;     // leading byte, ciphertext, nonce, tag
};

// Seals `plain` to the holder of `recipient_blob` with OpenSSL alone.
sealed seal_openssl(const std::string &recipient_blob, const std::string &plain,
                    const std::string &info = k_default_reply_key_info)
{
    EVP_PKEY_CTX *g = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    EVP_PKEY *dev = nullptr;
    EXPECT_EQ(EVP_PKEY_keygen_init(g), 1);
    EXPECT_EQ(EVP_PKEY_keygen(g, &dev), 1);
    EVP_PKEY_CTX_free(g);
    uint8_t pub[32];
    size_t pub_len = sizeof pub;
    EXPECT_EQ(EVP_PKEY_get_raw_public_key(dev, pub, &pub_len), 1);

    EVP_PKEY *peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr,
                                                 reinterpret_cast<const uint8_t *>(recipient_blob.data()) + 1, 32);
    EVP_PKEY_CTX *d = EVP_PKEY_CTX_new(dev, nullptr);
    uint8_t secret[32];
    size_t secret_len = sizeof secret;
    EXPECT_EQ(EVP_PKEY_derive_init(d), 1);
    EXPECT_EQ(EVP_PKEY_derive_set_peer(d, peer), 1);
    EXPECT_EQ(EVP_PKEY_derive(d, secret, &secret_len), 1);
    EVP_PKEY_CTX_free(d);
    EVP_PKEY_free(peer);
    EVP_PKEY_free(dev);

    // One block of HKDF-Expand: HMAC(secret, info || 0x01).
    std::string msg = info + '\x01';
    uint8_t key[32];
    unsigned key_len = 0;
    HMAC(EVP_sha256(), secret, 32, reinterpret_cast<const uint8_t *>(msg.data()), msg.size(), key, &key_len);
    EXPECT_EQ(key_len, 32u);

    uint8_t nonce[12];
    RAND_bytes(nonce, sizeof nonce);
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    std::string cipher(plain.size() + 16, '\0');
    int len = 0, fin = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key, nonce), 1);
    if (!plain.empty()) {
        EXPECT_EQ(EVP_EncryptUpdate(c, reinterpret_cast<uint8_t *>(&cipher[0]), &len,
                                    reinterpret_cast<const uint8_t *>(plain.data()), int(plain.size())),
                  1);
    }
    EXPECT_EQ(EVP_EncryptFinal_ex(c, reinterpret_cast<uint8_t *>(&cipher[0]) + len, &fin), 1);
    uint8_t tag[16];
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, tag), 1);
    EVP_CIPHER_CTX_free(c);
    cipher.resize(size_t(len + fin));

    sealed s;
    s.peer_key = std::string(1, '\x42') + to_bytes(pub, 32);
    s.data = std::string(1, '\x01') + cipher + to_bytes(nonce, 12) + to_bytes(tag, 16);
    return s;
}

// Seals with the desktop program's key exchange library.
sealed seal_desktop(const std::string &recipient_blob, const std::string &plain)
{
    X25519Context *dev = createX25519();
    sealed s;
    s.peer_key = getPublicKey(dev, false);
    EXPECT_TRUE(encrypt(dev, recipient_blob, plain, s.data, false));
    destroyX25519(dev);
    return s;
}

std::string envelope(const std::string &peer_key, const std::string &data, bool with_key = true)
{
    multicast::Multicast m;
    m.set_public_key("ignored envelope key");
    m.add_msg_id("ignored id");
    auto *r = m.mutable_reply();
    r->set_enc_data(data);
    if (with_key)
        r->set_public_key(peer_key);
    r->set_data_3("ignored");
    return m.SerializeAsString();
}

multicast::DeviceInfo sample_device()
{
    multicast::DeviceInfo d;
    d.set_dev_type("NVR");
    d.set_software_version("V5.1.2");
    d.set_dev_name("Lobby \xc3\xa9 cam");
    d.set_mac("00:11:22:33:44:55");
    d.set_phyname("eth0");
    d.set_manufacture("ZEZ");
    d.set_p2pid("P2P-778");
    d.set_channel_num(16);
    d.set_analog_num(4);
    d.set_category(multicast::CATEGORY_RECORDER);
    d.set_support_wifi_sta(true);
    d.set_support_wifi_ap(false);
    d.set_activated(true);
    d.set_wired_ip("192.168.7.20");
    d.set_wired_mask("255.255.255.0");
    d.set_wired_gw("192.168.7.1");
    d.set_wired_dns1("8.8.8.8");
    d.set_wired_dns2("1.1.1.1");
    d.set_web_port(8080);
    d.set_wireless_ip("10.0.0.9");
    d.set_dhcp(true);
    d.set_wired_connected(true);
    d.set_enable_wifi(true);
    d.set_wifi_connected(false);
    d.set_ip6_link_local("fe80::1");
    d.set_number_26(77);
    d.set_sys_channel_num(32);
    d.set_cloud_id("cloud-1");
    d.set_is_added(true);
    d.set_product_code("PC-9");
    d.set_sn("SN12345");
    d.set_net_card("enp3s0");
    d.set_cloud_switch(true);
    d.set_media_port(9000);
    d.set_rtsp_port(554);
    return d;
}

std::string search_result(const multicast::DeviceInfo &d)
{
    multicast::DecReply r;
    r.set_multi_id("request 7");
    auto *s = r.mutable_search_device();
    *s->mutable_dev_info() = d;
    s->add_values_2(3);
    s->mutable_dev_limit()->set_flag_3(true);
    return r.SerializeAsString();
}

std::string open_text(const search_key &k, const std::string &payload, int32_t *result,
                      const std::string &info = k_default_reply_key_info)
{
    std::string report;
    *result = open_sealed_reply(k, reinterpret_cast<const uint8_t *>(payload.data()), payload.size(), info, &report);
    return report;
}

Json::Value parse(const std::string &text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string err;
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << err;
    return v;
}

// Every member of the report, from the description it came from.
void expect_report_of(const Json::Value &v, const multicast::DeviceInfo &d)
{
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v.size(), 34u);
    struct str_member {
        const char *key;
        const std::string &value;
    } strings[] = {
        {"dev cloud id", d.cloud_id()},       {"dev ipv6", d.ip6_link_local()},  {"dev mac", d.mac()},
        {"dev manufacture", d.manufacture()}, {"dev name", d.dev_name()},        {"dev net card", d.net_card()},
        {"dev p2pid", d.p2pid()},             {"dev phy", d.phyname()},          {"dev product code", d.product_code()},
        {"dev sn", d.sn()},                   {"dev type", d.dev_type()},        {"dev version", d.software_version()},
        {"dev wired dns1", d.wired_dns1()},   {"dev wired dns2", d.wired_dns2()}, {"dev wired gw", d.wired_gw()},
        {"dev wired ip", d.wired_ip()},       {"dev wired mask", d.wired_mask()}, {"dev wireless ip", d.wireless_ip()},
    };
    for (const auto &m : strings) {
        ASSERT_TRUE(v[m.key].isString()) << m.key;
        EXPECT_EQ(v[m.key].asString(), m.value) << m.key;
    }
    struct uint_member {
        const char *key;
        uint32_t value;
    } uints[] = {
        {"dev analog num", d.analog_num()}, {"dev channel num", d.channel_num()},
        {"dev media port", d.media_port()}, {"dev rtsp port", d.rtsp_port()},
        {"dev sys channel num", d.sys_channel_num()}, {"dev web port", d.web_port()},
    };
    for (const auto &m : uints) {
        ASSERT_TRUE(v[m.key].isUInt()) << m.key;
        EXPECT_EQ(v[m.key].asUInt(), m.value) << m.key;
    }
    ASSERT_TRUE(v["dev category"].isInt());
    EXPECT_EQ(v["dev category"].asInt(), int(d.category()));
    struct bool_member {
        const char *key;
        bool value;
    } bools[] = {
        {"dev activated", d.activated()},
        {"dev cloud switch", d.cloud_switch()},
        {"dev dhcp", d.dhcp()},
        {"dev enalbe wifi", d.enable_wifi()},
        {"dev is added", d.is_added()},
        {"dev support wifi ap", d.support_wifi_ap()},
        {"dev support wifi sta", d.support_wifi_sta()},
        {"dev wifi connected", d.wifi_connected()},
        {"dev wired connected", d.wired_connected()},
    };
    for (const auto &m : bools) {
        ASSERT_TRUE(v[m.key].isBool()) << m.key;
        EXPECT_EQ(v[m.key].asBool(), m.value) << m.key;
    }
}

class SealedReply : public ::testing::Test {
protected:
    void SetUp() override
    {
        key = search_key::generate();
        ASSERT_TRUE(key);
        blob = key->key_blob_string();
    }
    std::unique_ptr<search_key> key;
    std::string blob;
};

TEST_F(SealedReply, KeyBlobIsTagAndRawPublicKey)
{
    ASSERT_EQ(blob.size(), 33u);
    EXPECT_EQ(uint8_t(blob[0]), 0xB0);
    uint8_t raw[32];
    size_t len = sizeof raw;
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(key->pkey(), raw, &len), 1);
    EXPECT_EQ(blob.substr(1), to_bytes(raw, len));
    auto other = search_key::generate();
    ASSERT_TRUE(other);
    EXPECT_NE(other->key_blob_string(), blob);
}

TEST_F(SealedReply, SearchResultOpensFromBothSealers)
{
    const multicast::DeviceInfo dev = sample_device();
    const std::string plain = search_result(dev);
    for (const sealed &s : {seal_openssl(blob, plain), seal_desktop(blob, plain)}) {
        int32_t r = 1;
        const std::string text = open_text(*key, envelope(s.peer_key, s.data), &r);
        ASSERT_EQ(r, 0);
        expect_report_of(parse(text), dev);
        // Members stand in the byte order of their keys, one per line.
        std::vector<size_t> pos;
        for (const std::string &name : parse(text).getMemberNames())
            pos.push_back(text.find("\"" + name + "\""));
        EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end()));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 35);
        EXPECT_NE(text.find("\n\t\"dev activated\""), std::string::npos);
    }
}

TEST_F(SealedReply, PeerKeyFieldLengthsAndLeadingByte)
{
    const std::string plain = search_result(sample_device());
    const sealed s = seal_openssl(blob, plain);
    const std::string raw = s.peer_key.substr(1);
    struct row {
        std::string peer_key;
        int32_t expected;
    } rows[] = {
        {std::string(1, '\x00') + raw, 0},
        {std::string(1, '\xB0') + raw, 0},
        {std::string(1, '\xFF') + raw + "trailing bytes", 0},
        {raw, -1},                            // 32 bytes: no room for the leading byte
        {raw.substr(0, 20), -1},
        {std::string(1, '\xB0'), -1},
        {std::string(1, '\xB0') + std::string(32, '\0'), -1}, // agreement with a null point fails
    };
    for (const row &t : rows) {
        int32_t r = 1;
        open_text(*key, envelope(t.peer_key, s.data), &r);
        EXPECT_EQ(r, t.expected) << "peer key of " << t.peer_key.size() << " bytes";
    }
}

TEST_F(SealedReply, EnvelopeProblemsGiveMinusOne)
{
    const sealed s = seal_openssl(blob, search_result(sample_device()));
    multicast::Multicast request;
    request.set_public_key(std::string(1, '\xB0') + std::string(32, 'k'));
    request.mutable_search_device_request()->set_delay(5);
    multicast::Multicast no_body;
    no_body.set_public_key(blob);
    const std::string payloads[] = {
        std::string(),
        std::string("\xff\xff\xff\xff", 4),       // not a message
        request.SerializeAsString(),              // another host's search request
        no_body.SerializeAsString(),              // no payload member
        envelope(s.peer_key, s.data, false),      // reply without the peer key
        envelope(std::string(), s.data),          // empty peer key (member set)
        envelope(s.peer_key, std::string()),      // no sealed data
    };
    for (const std::string &p : payloads) {
        int32_t r = 1;
        const std::string report = open_text(*key, p, &r);
        EXPECT_EQ(r, -1) << "payload of " << p.size() << " bytes";
        EXPECT_TRUE(report.empty());
    }
}

TEST_F(SealedReply, SealedDataLengthsAndAlteredBits)
{
    const sealed s = seal_openssl(blob, search_result(sample_device()));
    const size_t L = s.data.size();
    struct row {
        const char *what;
        std::string data;
    } rows[] = {
        {"28 bytes", s.data.substr(L - 28)},
        {"one byte", s.data.substr(0, 1)},
        {"truncated by one", s.data.substr(0, L - 1)},
        {"ciphertext bit", s.data},
        {"nonce bit", s.data},
        {"tag bit", s.data},
        {"leading byte kept, first cipher byte gone", s.data.substr(0, 1) + s.data.substr(2)},
    };
    rows[3].data[1] ^= 0x01;
    rows[4].data[L - 28 + 5] ^= 0x40;
    rows[5].data[L - 1] ^= 0x80;
    for (const row &t : rows) {
        int32_t r = 1;
        open_text(*key, envelope(s.peer_key, t.data), &r);
        EXPECT_EQ(r, -3) << t.what;
    }
    // The leading byte itself is not authenticated.
    std::string lead = s.data;
    lead[0] = '\x7E';
    int32_t r = 1;
    open_text(*key, envelope(s.peer_key, lead), &r);
    EXPECT_EQ(r, 0);
}

TEST_F(SealedReply, EmptyPlaintextIsNoSearchResult)
{
    for (const sealed &s : {seal_openssl(blob, std::string()), seal_desktop(blob, std::string())}) {
        ASSERT_EQ(s.data.size(), 29u);
        int32_t r = 1;
        open_text(*key, envelope(s.peer_key, s.data), &r);
        EXPECT_EQ(r, -5);
    }
}

TEST_F(SealedReply, SealedToAnotherKeyOrWithAnotherInfo)
{
    auto other = search_key::generate();
    ASSERT_TRUE(other);
    const std::string plain = search_result(sample_device());
    int32_t r = 1;
    const sealed to_other = seal_openssl(other->key_blob_string(), plain);
    open_text(*key, envelope(to_other.peer_key, to_other.data), &r);
    EXPECT_EQ(r, -3);
    const sealed other_info = seal_openssl(blob, plain, "OTHER-info");
    open_text(*key, envelope(other_info.peer_key, other_info.data), &r);
    EXPECT_EQ(r, -3);
    open_text(*key, envelope(other_info.peer_key, other_info.data), &r, "OTHER-info");
    EXPECT_EQ(r, 0);
}

TEST_F(SealedReply, PlaintextKinds)
{
    multicast::DeviceInfo bad_name = sample_device();
    bad_name.set_dev_name(std::string("cam\xff\xfe", 5));
    multicast::DecReply password;
    password.mutable_set_password()->set_result(multicast::DecReply::SetPassword::WEAK_PASSWORD);
    multicast::DecReply update;
    update.mutable_update_info()->set_nonce("n");
    multicast::DecReply auth;
    auth.mutable_auth_operate()->set_ro_param("x");
    multicast::DecReply bare_search;
    bare_search.mutable_search_device();
    struct row {
        const char *what;
        std::string plain;
        int32_t expected;
    } rows[] = {
        {"name not UTF-8", search_result(bad_name), -4},
        {"not a message", std::string("\x0a\xff\xff\xff\xff", 5), -4},
        {"password result", password.SerializeAsString(), -5},
        {"network settings result", update.SerializeAsString(), -5},
        {"auth result", auth.SerializeAsString(), -5},
        {"search result without description", bare_search.SerializeAsString(), 0},
    };
    for (const row &t : rows) {
        const sealed s = seal_desktop(blob, t.plain);
        int32_t r = 1;
        const std::string report = open_text(*key, envelope(s.peer_key, s.data), &r);
        EXPECT_EQ(r, t.expected) << t.what;
        if (t.expected == 0)
            expect_report_of(parse(report), multicast::DeviceInfo());
    }
}

std::string length_prefix(size_t n)
{
    std::string out;
    do {
        uint8_t b = n & 0x7F;
        n >>= 7;
        out += char(n ? (b | 0x80) : b);
    } while (n);
    return out;
}

TEST_F(SealedReply, DesktopOnlyFieldStaysUnreported)
{
    const multicast::DeviceInfo dev = sample_device();
    // Field 34 (varint, true) appended inside the description: the
    // description is field 1 of SearchDevice, itself field 2 of DecReply.
    std::string info = dev.SerializeAsString() + std::string("\x90\x02\x01", 3);
    const std::string search = "\x0a" + length_prefix(info.size()) + info;
    const std::string plain = "\x12" + length_prefix(search.size()) + search;
    int32_t res = 1;
    const sealed s = seal_openssl(blob, plain);
    const std::string with34 = open_text(*key, envelope(s.peer_key, s.data), &res);
    ASSERT_EQ(res, 0);
    const sealed s2 = seal_openssl(blob, search_result(dev));
    const std::string without = open_text(*key, envelope(s2.peer_key, s2.data), &res);
    ASSERT_EQ(res, 0);
    EXPECT_EQ(with34, without);
    expect_report_of(parse(with34), dev);
}

TEST(ReplyKeyInfo, OnlyTenPrintableCharactersAreTaken)
{
    EXPECT_EQ(reply_key_info(), k_default_reply_key_info);
    EXPECT_EQ(std::string(k_default_reply_key_info), kDefaultX25519KeyInfo);
    struct row {
        std::string info;
        bool taken;
    } rows[] = {
        {"ABCDEFGHIJ", true}, {"short", false}, {"ELEVEN-char", false},
        {std::string("ABCDE\0GHIJ", 10), false}, {"ABCDE\xc3\xa9GHI", false},
    };
    for (const row &t : rows) {
        EXPECT_EQ(set_reply_key_info(t.info), t.taken) << t.info;
        EXPECT_EQ(reply_key_info(), t.taken ? t.info : std::string(k_default_reply_key_info));
        set_reply_key_info(k_default_reply_key_info);
    }
}

struct calls {
    std::vector<std::string> texts;
    void *user = nullptr;
};

void record(const char *json, void *user)
{
    auto *c = static_cast<calls *>(user);
    c->texts.push_back(json ? json : "<null>");
    c->user = user;
}

TEST_F(SealedReply, DecryptMessageReportsThroughCallbackAndLogsOtherResults)
{
    log::start(log::instance(), "", 1, 1);
    const multicast::DeviceInfo dev = sample_device();
    multicast::DecReply password;
    password.mutable_set_password();
    const sealed ok = seal_desktop(blob, search_result(dev));
    const sealed pw = seal_desktop(blob, password.SerializeAsString());
    const std::string ok_payload = envelope(ok.peer_key, ok.data);
    const std::string pw_payload = envelope(pw.peer_key, pw.data);
    const std::string broken = ok_payload.substr(0, ok_payload.size() - 3);
    auto run = [&](const std::string &p, multi_search_callback cb, calls *c) {
        return decrypt_message(*key, reinterpret_cast<const uint8_t *>(p.data()), p.size(), cb, c, "this:1, type:x");
    };

    calls c;
    uint64_t lines = log::instance().lines_queued();
    EXPECT_EQ(run(ok_payload, record, &c), 0);
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(c.user, &c);
    expect_report_of(parse(c.texts[0]), dev);
    EXPECT_EQ(log::instance().lines_queued(), lines);

    EXPECT_EQ(run(pw_payload, record, &c), -5);
    EXPECT_EQ(log::instance().lines_queued(), lines + 1);
    EXPECT_EQ(run(broken, record, &c), -1);
    EXPECT_EQ(log::instance().lines_queued(), lines + 1);
    EXPECT_EQ(c.texts.size(), 1u);

    // No callback: the reply still opens.
    EXPECT_EQ(run(ok_payload, nullptr, nullptr), 0);
    log::release(log::instance());
}


// ---- the search session -------------------------------------------------

// Callback calls seen by the test thread; the session calls from its own.
struct recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> reports;
    int ends = 0;
    std::function<void(const char *)> hook;

    static void cb(const char *json, void *user)
    {
        auto *r = static_cast<recorder *>(user);
        if (r->hook)
            r->hook(json);
        std::lock_guard<std::mutex> lock(r->m);
        if (json)
            r->reports.push_back(json);
        else
            ++r->ends;
        r->cv.notify_all();
    }
    bool wait(size_t n_reports, int n_ends)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(5),
                           [&] { return reports.size() >= n_reports && ends >= n_ends; });
    }
    size_t report_count()
    {
        std::lock_guard<std::mutex> lock(m);
        return reports.size();
    }
    int end_count()
    {
        std::lock_guard<std::mutex> lock(m);
        return ends;
    }
};

class SearchSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        clk = std::make_shared<manual_clock>();
        clock::set_instance(clk);
        work.emplace(io.get_executor());
        thread = std::thread([this] { io.run(); });
        use_addresses({"127.0.0.1"});
    }
    void TearDown() override
    {
        session.reset();
        drain();
        work.reset();
        io.stop();
        thread.join();
        session_multi::set_address_source(nullptr);
        clock::set_instance(nullptr);
    }
    void use_addresses(std::vector<std::string> list, bool ok = true)
    {
        session_multi::set_address_source([list, ok](std::vector<boost::asio::ip::address> *out) {
            for (const auto &a : list)
                out->push_back(boost::asio::ip::make_address(a));
            return ok;
        });
    }
    // Runs everything queued on the session's context so far.
    void drain()
    {
        io.sync_post([] {}, __func__, __LINE__);
    }
    int32_t start(const char *json)
    {
        session = std::make_shared<session_multi>(io, "239.255.255.250");
        multi_search_param p{json, &recorder::cb, &rec};
        return session->start(&p);
    }
    void send_to(uint16_t port, const std::string &bytes)
    {
        boost::asio::ip::udp::socket s(client_io, boost::asio::ip::udp::v4());
        s.send_to(boost::asio::buffer(bytes), {boost::asio::ip::make_address("127.0.0.1"), port});
    }
    std::string reply_datagram(const std::string &plain)
    {
        const sealed s = seal_openssl(session->key()->key_blob_string(), plain);
        return std::string("\x11\xAA", 2) + envelope(s.peer_key, s.data);
    }

    std::shared_ptr<manual_clock> clk;
    io_context io;
    boost::asio::io_context client_io;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::thread thread;
    std::shared_ptr<session_multi> session;
    recorder rec;
};

TEST_F(SearchSession, StartReadsParametersOrRefuses)
{
    struct row {
        const char *json;
        int32_t result;
        uint32_t delay;
        int32_t time;
    } rows[] = {
        {"{}", 0, 0, 0},
        {"null", 0, 0, 0},
        {R"({"delay": true, "time": 2.7, "other": "x"})", 0, 1, 2},
        {R"({"delay": 4294967295, "time": 4294967295})", 0, 4294967295u, -1},
        {R"({"time": 2147483648})", 0, 0, INT32_MIN},
        {"not json", -1, 0, 0},
        {"[1, 2]", -1, 0, 0},
        {R"("text")", -1, 0, 0},
        {R"({"time": "5"})", -1, 0, 0},
        {R"({"delay": -1})", -1, 0, 0},
        {R"({"time": 4294967296})", -1, 0, 0},
        {R"({"delay": [1]})", -1, 0, 0},
        {R"({"time": {}})", -1, 0, 0},
    };
    int ends = 0;
    for (const row &t : rows) {
        EXPECT_EQ(start(t.json), t.result) << t.json;
        drain();
        if (t.result == 0) {
            EXPECT_EQ(session->delay(), t.delay) << t.json;
            EXPECT_EQ(session->search_time(), t.time) << t.json;
            // A window of zero or less closes at once with the end notice.
            clk->advance(uint64_t(std::max(t.time, 0)));
            ++ends;
            EXPECT_TRUE(rec.wait(0, ends)) << t.json;
        } else {
            EXPECT_TRUE(session->local_ports().empty()) << t.json;
        }
        EXPECT_EQ(rec.end_count(), ends) << t.json;
    }
    multi_search_param *none = nullptr;
    EXPECT_EQ(session->start(none), -1);
    EXPECT_EQ(rec.report_count(), 0u);
}

TEST_F(SearchSession, RepliesAreOpenedReportedAndTheWindowCloses)
{
    ASSERT_EQ(start(R"({"time": 60000})"), 0);
    const auto ports = session->local_ports();
    ASSERT_EQ(ports.size(), 1u);
    const multicast::DeviceInfo dev = sample_device();
    multicast::DecReply password;
    password.mutable_set_password();
    const std::string good = reply_datagram(search_result(dev));
    // Whole, this would still open (an unknown field of 3000 bytes after the
    // reply); cut at the receive size it no longer parses.
    const std::string oversize = good + "\x7a" + length_prefix(3000) + std::string(3000, 'x');

    send_to(ports[0], "\x11");                                   // too short
    send_to(ports[0], "no prefix at all");                       // not opened
    send_to(ports[0], reply_datagram(password.SerializeAsString())); // no search result
    send_to(ports[0], oversize);                                 // cut at 2048 bytes: no envelope
    send_to(ports[0], good);
    send_to(ports[0], good);                                     // the same answer twice: two reports
    ASSERT_TRUE(rec.wait(2, 0));
    for (const std::string &r : rec.reports)
        expect_report_of(parse(r), dev);

    clk->advance(59999);
    drain();
    EXPECT_EQ(rec.end_count(), 0);
    clk->advance(1);
    ASSERT_TRUE(rec.wait(2, 1));
    // After the stop nothing more is reported, and a stop finds nothing to do.
    send_to(ports[0], good);
    drain();
    session->stop_search();
    EXPECT_EQ(rec.report_count(), 2u);
    EXPECT_EQ(rec.end_count(), 1);
}

TEST_F(SearchSession, TwoAddressesTwoSockets)
{
    use_addresses({"::1", "127.0.0.1", "127.0.0.2"});
    ASSERT_EQ(start(R"({"time": 60000})"), 0);
    const auto ports = session->local_ports();
    ASSERT_EQ(ports.size(), 2u);
    const multicast::DeviceInfo dev = sample_device();
    send_to(ports[0], reply_datagram(search_result(dev)));
    send_to(ports[1], reply_datagram(search_result(dev)));
    EXPECT_TRUE(rec.wait(2, 0));
    session->stop_search();
    EXPECT_EQ(rec.end_count(), 1);
}

TEST_F(SearchSession, NoSearchWithoutAddressesOrWhenTheyCannotBeRead)
{
    for (bool readable : {true, false}) {
        use_addresses({"::1"}, readable);
        ASSERT_EQ(start("{}"), 0);
        drain();
        clk->advance(10);
        drain();
        EXPECT_TRUE(session->local_ports().empty());
        session->stop_search();
        EXPECT_EQ(rec.end_count(), 0);
    }
}

TEST_F(SearchSession, StopFromInsideTheCallbackEndsAtOnce)
{
    int nested_ends = -1;
    rec.hook = [&](const char *json) {
        if (json && nested_ends < 0) {
            session->stop_search();
            std::lock_guard<std::mutex> lock(rec.m);
            nested_ends = rec.ends; // the end notice came inside stop_search
        }
    };
    ASSERT_EQ(start(R"({"time": 60000})"), 0);
    const auto ports = session->local_ports();
    ASSERT_EQ(ports.size(), 1u);
    const std::string good = reply_datagram(search_result(sample_device()));
    send_to(ports[0], good);
    send_to(ports[0], good);
    ASSERT_TRUE(rec.wait(1, 1));
    drain();
    EXPECT_EQ(nested_ends, 1);
    EXPECT_EQ(rec.report_count(), 1u);
    EXPECT_EQ(rec.end_count(), 1);
}

// A stop that comes before the posted search start has run must hold: the
// start used to run afterwards and search anyway, so the end notice (and any
// report) reached the caller after its stop had returned.
TEST_F(SearchSession, StopBeforeTheStartRanKeepsTheSearchFromBeginning)
{
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    boost::asio::post(io, [open] { open.wait(); });
    ASSERT_EQ(start(R"({"time": 50})"), 0);
    session->stop_search();
    gate.set_value();
    drain();
    EXPECT_TRUE(session->local_ports().empty());
    clk->advance(50);
    drain();
    EXPECT_EQ(rec.end_count(), 0);
    EXPECT_EQ(rec.report_count(), 0u);
}

TEST_F(SearchSession, WindowEndRacingStopGivesOneEndNotice)
{
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(start(R"({"time": 5})"), 0);
        drain();
        std::thread other([&] { clk->advance(5); });
        session->stop_search();
        other.join();
        drain();
        EXPECT_EQ(rec.end_count(), round + 1);
    }
}

// Without an address source the search goes out through every interface
// that is up, multicast-capable and not loopback, as `ip` lists them here;
// the host's name (a loopback address on Debian hosts) has no say. Only the
// list is compared: a search from this namespace would leave the machine.
TEST(SearchAddresses, TheDefaultListIsTheHostsMulticastInterfaces)
{
    FILE *p = popen("ip -j -4 addr show up 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;)
        text.append(chunk, n);
    if (pclose(p) != 0 || text.empty())
        GTEST_SKIP() << "no \"ip -j\" on this machine";
    Json::Value links;
    ASSERT_TRUE(Json::Reader().parse(text, links) && links.isArray()) << text;
    std::multiset<std::string> expected;
    for (const Json::Value &link : links) {
        std::set<std::string> flags;
        for (const Json::Value &f : link["flags"])
            flags.insert(f.asString());
        if (!flags.count("MULTICAST") || flags.count("LOOPBACK"))
            continue;
        for (const Json::Value &a : link["addr_info"])
            if (a["family"].asString() == "inet")
                expected.insert(a["local"].asString());
    }
    std::multiset<std::string> got;
    for (const auto &a : session_multi::default_addresses()) {
        EXPECT_TRUE(a.is_v4()) << a.to_string();
        EXPECT_FALSE(a.is_loopback()) << a.to_string();
        got.insert(a.to_string());
    }
    EXPECT_EQ(got, expected) << text;
}

} // namespace
