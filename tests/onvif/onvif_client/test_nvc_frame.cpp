// The call frame: endpoints, fault tests, WS-Security tokens and the
// authentication ladder against the simulated device.

#include "onvif_sim.h"
#include "soapH.h"
#include "test_support.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <ctime>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace onvif_test;

namespace {

// Checks how the ONVIF client addresses a device and proves who it is, by comparing what it builds
// or sends with fixed expectations. The early tests call single functions on a bare nvc_dev or
// soap context, so they need no network. The later ones start a simulated device, open it through
// the client, make calls and then read the simulator's request log for operations, attempts,
// nonces and bodies. That log accumulates, so tests clear it between opening and the calls they
// want to count. Most tests walk a table of cases, and each opened device is closed before its
// simulator goes out of scope.
nvc_dev makeDev(const char *address, int port, bool https = false, int httpsPort = 0) {
    nvc_dev d{};
    nvc_copy(d.address, address);
    d.http_port = static_cast<uint16_t>(port);
    d.https = https ? 1 : 0;
    d.https_port = httpsPort;
    return d;
}

// Turns base64 text back into raw bytes, which may include zeros, so the result is a string used
// for its size and data and not as C text.
std::string b64decode(const std::string &in) {
    std::string out(in.size(), '\0');
    // EVP_DecodeBlock counts padding as decoded zero bytes, so its result is a multiple of three
    // and has to be trimmed below. A 20-byte nonce arrives as 28 characters with one '=': n is 21,
    // pad is 1, and 20 bytes remain.
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(&out[0]),
                            reinterpret_cast<const unsigned char *>(in.data()), static_cast<int>(in.size()));
    size_t pad = 0;
    while (pad < in.size() && in[in.size() - 1 - pad] == '=')
        ++pad;
    // Malformed input makes n negative, and empty input makes it 0; both give an empty string,
    // which the size check in the caller then rejects.
    out.resize(n > 0 ? n - pad : 0);
    return out;
}

// Encodes n bytes for comparison with the text in a token. The buffer holds four characters for
// each started group of three bytes plus the terminating zero that EVP_EncodeBlock writes; a
// 20-byte digest needs 4 * 7 + 1 = 29 bytes, and the resize then drops the zero to leave 28.
std::string b64encode(const unsigned char *p, size_t n) {
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    out.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&out[0]), p, static_cast<int>(n)));
    return out;
}

} // namespace

// Scheme, host and port come from the nvc_dev and just the path comes from the reported address.
// With https set, port 8443 replaces both the configured 80 and the reported 8080. An address
// without a scheme counts as having no path, a list of two addresses yields the path of the first,
// and an empty address gives an empty endpoint instead of the root.
TEST(NvcEndpoint, KeepsOnlyThePathOfTheReportedAddress) {
    struct Case {
        const char *address;
        int port;
        bool https;
        int httpsPort;
        const char *xaddr;
        const char *expected;
    } cases[] = {
        {"192.168.1.10", 80, false, 0, "http://10.0.0.5:8080/onvif/media", "http://192.168.1.10:80/onvif/media"},
        {"192.168.1.10", 80, true, 8443, "http://10.0.0.5:8080/onvif/media", "https://192.168.1.10:8443/onvif/media"},
        {"fe80::1", 80, false, 0, "http://[fe80::1]:80/onvif/ptz", "http://[fe80::1]:80/onvif/ptz"},
        {"fe80::1", 80, true, 443, "http://x/onvif/ptz", "https://[fe80::1]:443/onvif/ptz"},
        {"2001:db8:0:0:0:0:0:1", 80, false, 0, "http://x/a", "http://2001:db8:0:0:0:0:0:1:80/a"},
        // Without a path, the device's root: never the host the device named.
        {"192.168.1.10", 80, false, 0, "http://10.0.0.5:8080", "http://192.168.1.10:80/"},
        {"192.168.1.10", 80, false, 0, "http://10.0.0.5:8080/", "http://192.168.1.10:80/"},
        {"192.168.1.10", 80, true, 8443, "https://10.0.0.5", "https://192.168.1.10:8443/"},
        {"fe80::1", 80, false, 0, "http://[fe80::9]:81", "http://[fe80::1]:80/"},
        {"192.168.1.10", 80, false, 0, "10.0.0.5:8080/onvif/media", "http://192.168.1.10:80/"},
        {"192.168.1.10", 80, false, 0, "http://a/first/path http://b/second", "http://192.168.1.10:80/first/path"},
        {"192.168.1.10", 80, false, 0, "", ""},
    };
    for (const Case &c : cases) {
        nvc_dev d = makeDev(c.address, c.port, c.https, c.httpsPort);
        char ep[256];
        nvc_make_endpoint(c.xaddr, ep, &d);
        // The reported address is added to the message because several rows share the same device
        // address and would otherwise look alike on failure.
        EXPECT_STREQ(ep, c.expected) << c.xaddr;
    }
}

// A device whose services name another host (127.0.0.2 is loopback too),
// with no path or only the root: every call, credentials and all, goes to the
// address and port the operator gave. The other host asks for credentials and
// would take a digest answer or a UsernameToken: it gets no request at all.
TEST(NvcEndpoint, ServicesNamedOnAnotherHostAreCalledOnTheDevice) {
    // The second simulator has to run before the address table is built, since its port becomes
    // part of each service address.
    OnvifSim other;
    ASSERT_TRUE(other.start({{"host", "127.0.0.2"}, {"auth", QJsonArray{"digest", "wsse"}}, {"unauth_status", 401}}));
    const QString bare = QString("http://127.0.0.2:%1").arg(other.port());
    QJsonObject xaddrs;
    for (const char *service : {"device", "events", "imaging", "ptz", "search"})
        xaddrs.insert(service, bare);
    // The media services get two further spellings: one with just the root path, one with the
    // scheme in capitals. Both must reduce to "/" on the device, so the scheme has to be
    // recognised whatever its case.
    xaddrs.insert("media", bare + "/");
    xaddrs.insert("media2", "HTTP://127.0.0.2:" + QString::number(other.port()));
    struct Case {
        const char *name;
        bool media2;
    } cases[] = {{"media", false}, {"media2", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests logged for the previous row would otherwise be blamed on this one.
        other.clear();
        OpenedDevice d;
        ASSERT_TRUE(d.open({{"auth", QJsonArray{"digest", "wsse"}}, {"unauth_status", 401}, {"media2", c.media2},
                            {"xaddrs", xaddrs}},
                           false));
        ASSERT_EQ(NVC_Get_Service(d.dev), 0);
        // The profiles are fetched before the stream address is asked for, and a failure here ends
        // the test because the calls below build on that state.
        ASSERT_EQ(c.media2 ? NVC_Get_Profiles2(d.dev) : NVC_Get_profiles(d.dev), 0);
        EXPECT_EQ(c.media2 ? NVC_Get_tr2_StreamUriNew(d.dev) : NVC_GetStreamUriNew(d.dev), 0);
        nvc_device_info info{};
        EXPECT_EQ(NVC_Get_DeviceInfo(d.dev, &info), 0);
        uint8_t policy = 0, pull = 0;
        EXPECT_EQ(NVC_Event_GetCap(d.dev, &policy, &pull), 0);
        nvc_ptz_move move{};
        // The results of this call and the next two are ignored on purpose: what matters is where
        // the request arrives, which the operation list below shows, not whether the simulator
        // liked its content.
        NVC_ContinusMove_PTZ_Operation(d.dev, &move);
        NVC_Move_Focus(d.dev, 0.5f, 0);
        NVC_FindRecordings(d.dev);
        const QStringList ops = d.sim.ops();
        for (const char *op : {"GetProfiles", "GetStreamUri", "GetDeviceInformation", "GetServiceCapabilities",
                               "ContinuousMove", "Move", "FindRecordings"})
            EXPECT_TRUE(ops.contains(op)) << op << " reached the device: " << ops.join(' ').toStdString();
        // The two calls that look up the services are exempt from the path check. The others use
        // addresses that name no path, so they must arrive at "/".
        for (const auto &r : d.sim.requests())
            if (r.toObject().value("op").toString() != "GetCapabilities" &&
                r.toObject().value("op").toString() != "GetServices")
                EXPECT_EQ(r.toObject().value("path").toString().toStdString(), "/")
                    << r.toObject().value("op").toString().toStdString();
        // An empty log proves more than successful calls would: a request sent to the other host
        // first and repeated on the device would still succeed, but it would leave an entry here.
        const QJsonArray elsewhere = other.requests();
        EXPECT_TRUE(elsewhere.isEmpty()) << QJsonDocument(elsewhere).toJson().toStdString();
    }
}

// A configured path is used with a slash put in front, so "cgi/onvif" becomes "/cgi/onvif". An
// empty path and the single character "x" both give the standard /onvif/device_service, while the
// three letters "dev" are taken as given. Port 443 is set in each row, but the http rows must
// still show 80.
TEST(NvcEndpoint, DeviceServiceUsesTheConfiguredPath) {
    struct Case {
        const char *address;
        bool https;
        const char *path;
        const char *expected;
    } cases[] = {
        {"10.1.1.1", false, "", "http://10.1.1.1:80/onvif/device_service"},
        {"10.1.1.1", false, "x", "http://10.1.1.1:80/onvif/device_service"},
        {"10.1.1.1", true, "", "https://10.1.1.1:443/onvif/device_service"},
        {"10.1.1.1", false, "cgi/onvif", "http://10.1.1.1:80/cgi/onvif"},
        {"fe80::2", false, "", "http://[fe80::2]:80/onvif/device_service"},
        {"fe80::2", true, "dev", "https://[fe80::2]:443/dev"},
    };
    for (const Case &c : cases) {
        nvc_dev d = makeDev(c.address, 80, c.https, 443);
        nvc_copy(d.device_service_path, c.path);
        char ep[256];
        nvc_device_service_endpoint(&d, ep);
        EXPECT_STREQ(ep, c.expected);
    }
}

// The prefix fills the mask from the left: 20 gives two full bytes and four bits of the third,
// 11110000 or 240, hence 255.255.240.0. Both ends, 0 and 32, are valid, while 33 is out of range
// and yields the same mask as 16.
TEST(NvcText, PrefixLengthToMask) {
    struct Case {
        int prefix;
        uint8_t mask[4];
    } cases[] = {{24, {255, 255, 255, 0}}, {16, {255, 255, 0, 0}}, {0, {0, 0, 0, 0}},
                 {33, {255, 255, 0, 0}},   {32, {255, 255, 255, 255}}, {20, {255, 255, 240, 0}}};
    for (const Case &c : cases) {
        // Starting from nines shows that all four bytes are written. With a zeroed array the row
        // for prefix 0 would pass even if the function did nothing.
        uint8_t m[4] = {9, 9, 9, 9};
        nvc_prefix_to_mask(c.prefix, m);
        EXPECT_EQ(0, std::memcmp(m, c.mask, 4)) << c.prefix;
    }
}

TEST(NvcText, CaseInsensitiveSearchAndHttpDates) {
    // The result points into the searched text at the match and so runs on to its end. An empty
    // needle matches at the start, and a needle longer than the text gives null.
    EXPECT_STREQ(nvc_stristr("Content-Type: x\r\nDATE: y", "date: "), "DATE: y");
    EXPECT_STREQ(nvc_stristr("abc", ""), "abc");
    EXPECT_EQ(nvc_stristr("abc", "abcd"), nullptr);
    std::tm tm{};
    ASSERT_TRUE(nvc_parse_http_date("Thu, 13 Mar 2025 08:28:57 GMT", &tm));
    // std::tm counts years from 1900 and months from 0, so 2025 is stored as 125 and March as 2.
    EXPECT_EQ(tm.tm_year, 125);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_mday, 13);
    EXPECT_EQ(tm.tm_hour, 8);
    EXPECT_EQ(tm.tm_min, 28);
    EXPECT_EQ(tm.tm_sec, 57);
    EXPECT_FALSE(nvc_parse_http_date("yesterday", &tm));
    EXPECT_EQ(nvc_video_encoding_code(2), 2);
    EXPECT_EQ(nvc_video_encoding_code(3), -1);
}

// Either the subcode or the reason text is enough. The subcode matches with a short prefix as well
// as with the quoted namespace, and the reason matches "not Authorized" and "Unauthorized". The
// word "authorization" by itself does not count, so another kind of failure is not mistaken for
// refused credentials.
TEST(NvcFault, NotAuthorizedByCodeOrReason) {
    struct Case {
        const char *subcode;
        const char *reason;
        bool expected;
    } cases[] = {
        {"ter:NotAuthorized", "whatever", true},
        {"\"http://www.onvif.org/ver10/error\":NotAuthorized", nullptr, true},
        {"ter:InvalidArgVal", "Sender not Authorized", true},
        {"ter:InvalidArgVal", "Unauthorized", true},
        {"ter:InvalidArgVal", "authorization failed", false},
        {nullptr, nullptr, false},
        {"", "", false},
    };
    for (const Case &c : cases) {
        soap *s = soap_new();
        // The fault is built by hand with gSOAP's own allocators, so its parts belong to the
        // context and need no separate release.
        s->fault = soap_new_SOAP_ENV__Fault(s);
        s->fault->SOAP_ENV__Code = soap_new_SOAP_ENV__Code(s);
        s->fault->SOAP_ENV__Code->SOAP_ENV__Value = soap_strdup(s, "SOAP-ENV:Sender");
        // A null entry leaves the pointer in the fault unset, which differs from the row with
        // empty strings, where subcode and reason exist but say nothing. Both must be answered
        // with false and without a crash.
        if (c.subcode) {
            s->fault->SOAP_ENV__Code->SOAP_ENV__Subcode = soap_new_SOAP_ENV__Code(s);
            s->fault->SOAP_ENV__Code->SOAP_ENV__Subcode->SOAP_ENV__Value = soap_strdup(s, c.subcode);
        }
        if (c.reason) {
            s->fault->SOAP_ENV__Reason = soap_new_SOAP_ENV__Reason(s);
            s->fault->SOAP_ENV__Reason->SOAP_ENV__Text = soap_strdup(s, c.reason);
        }
        EXPECT_EQ(nvc_is_not_authorized(s), c.expected) << (c.subcode ? c.subcode : "-") << " / " << (c.reason ? c.reason : "-");
        nvc_free_soap(s);
    }
    EXPECT_FALSE(nvc_is_not_authorized(nullptr));
}

// The context is never connected. The answer is copied into its receive buffer, so the token code
// finds the header as it would after a refused call. The header name is in lower case here, which
// must not prevent the match.
TEST(NvcWsse, TokenTakesCreatedFromTheLastDateHeaderAndDigestsThePassword) {
    nvc_dev d = makeDev("127.0.0.1", 1);
    soap *s = creat_soap(&d, 0);
    ASSERT_NE(s, nullptr);
    const char answer[] = "HTTP/1.1 401 Unauthorized\r\ndate: Thu, 13 Mar 2025 08:28:57 GMT\r\nContent-Length: 0\r\n\r\n";
    std::memcpy(s->buf, answer, sizeof answer);
    // The terminating zero is copied along but not counted, as buflen stands for bytes received
    // from the network.
    s->buflen = sizeof answer - 1;
    ASSERT_EQ(0, nvc_add_username_token(s, nullptr, "admin", "secret", &d, true));
    ASSERT_NE(s->header, nullptr);
    _wsse__UsernameToken *t = s->header->wsse__Security->UsernameToken;
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->wsu__Created, "2025-03-13T08:28:57Z");
    EXPECT_STREQ(s->header->wsse__Security->wsu__Timestamp->Created, "2025-03-13T08:28:57Z");
    EXPECT_STREQ(t->Username, "admin");
    EXPECT_STREQ(t->wsu__Id, "Username");
    const std::string nonce = b64decode(t->Nonce->__item);
    ASSERT_EQ(nonce.size(), 20u);
    // The password digest is the SHA-1 of nonce, creation time and password in this order. The
    // nonce goes in as raw bytes, not as the base64 text that the token carries.
    std::string material = nonce + "2025-03-13T08:28:57Z" + "secret";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char *>(material.data()), material.size(), digest);
    EXPECT_EQ(std::string(t->Password->__item), b64encode(digest, sizeof digest));
    EXPECT_EQ(std::strlen(t->Password->__item), 28u);
    EXPECT_NE(std::strstr(t->Password->Type, "#PasswordDigest"), nullptr);
    // A second token replaces the first.
    ASSERT_EQ(0, nvc_add_username_token(s, nullptr, "other", "x", &d, true));
    EXPECT_STREQ(s->header->wsse__Security->UsernameToken->Username, "other");
    // A missing user name is reported as -1, unlike the 0 of a token that was added.
    EXPECT_EQ(-1, nvc_add_username_token(s, nullptr, nullptr, "x", &d, true));
    nvc_free_soap(s);
}

// A context's buffer past the bytes its last read gave holds what the memory
// held before: an answer of another device, or of another day. A date there
// is not this device's clock; the token falls back to our own.
TEST(NvcWsse, TokenTakesNoDateFromPastTheBytesRead) {
    nvc_dev d = makeDev("127.0.0.1", 1);
    soap *s = creat_soap(&d, 0);
    ASSERT_NE(s, nullptr);
    const char stale[] = "HTTP/1.1 200 OK\r\nDate: Thu, 13 Mar 2025 08:28:57 GMT\r\nContent-Length: 0\r\n\r\n";
    const char fresh[] = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n";
    // The terminating zero is left out, so the stale answer follows the fresh one directly. A
    // search that stops at a zero byte instead of at buflen would run on into the old Date header.
    std::memcpy(s->buf, fresh, sizeof fresh - 1);
    std::memcpy(s->buf + sizeof fresh - 1, stale, sizeof stale); // just past the bytes read
    s->buflen = sizeof fresh - 1;
    // The two readings bracket the call, so the check holds even if the second changes in between.
    // A token dated from the stale header would lie before the first reading.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(0, nvc_add_username_token(s, nullptr, "admin", "secret", &d, true));
    const std::time_t after = std::time(nullptr);
    const char *created = s->header->wsse__Security->UsernameToken->wsu__Created;
    std::tm tm{};
    ASSERT_NE(strptime(created, "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr) << created;
    // The trailing Z means UTC, so timegm is used; mktime would shift the value by the local time
    // zone.
    const std::time_t t = timegm(&tm);
    EXPECT_GE(t, before) << created;
    EXPECT_LE(t, after) << created;
    nvc_free_soap(s);
}

// Plain, digest and WS-Security in the order the device makes us try them.
TEST(NvcLadder, EachDeviceGetsTheAttemptsItNeeds) {
    struct Case {
        const char *name;
        QJsonArray auth;
        int unauthStatus;
        const char *password;
        double clockOffset;
        int expected;
        QStringList attempts;
    } cases[] = {
        {"open device", {"none"}, 400, "admin", 0, 0, {"none"}},
        {"digest device", {"digest"}, 400, "admin", 0, 0, {"none", "digest"}},
        {"wsse device, fault 400", {"wsse"}, 400, "admin", 0, 0, {"none", "wsse"}},
        {"wsse device, challenge 401", {"wsse"}, 401, "admin", 0, 0, {"none", "digest", "wsse"}},
        {"wsse device, clock two hours ahead", {"wsse"}, 400, "admin", 7200, 0, {"none", "wsse"}},
        {"wsse device, clock a day behind, 401", {"wsse"}, 401, "admin", -86400, 0, {"none", "digest", "wsse"}},
        {"digest device, wrong password", {"digest"}, 400, "bad", 0, 401, {"none", "digest", "wsse"}},
        {"wsse device, wrong password", {"wsse"}, 400, "bad", 0, 401, {"none", "wsse"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnvifSim sim;
        ASSERT_TRUE(sim.start({{"auth", c.auth}, {"unauth_status", c.unauthStatus}, {"clock_offset", c.clockOffset}}));
        // The odd start value exposes a failed open that leaves err untouched, since -7 equals
        // neither expected result.
        int err = -7;
        nvc_dev *dev = sim.open("admin", c.password, &err);
        EXPECT_EQ(dev == nullptr ? err : 0, c.expected);
        EXPECT_EQ(sim.auths("GetCapabilities"), c.attempts);
        // dev is null in the rows with a wrong password; closing null is allowed and returns 0.
        nvc_dev_close(dev);
        expectValidBodies(sim);
    }
}

// Any endpoint on plain HTTP may answer 401 with a Basic challenge; the
// runtime would then send the password in clear. It gets no credentials:
// only WS-Security (a password digest in the body) is tried after it.
TEST(NvcLadder, BasicChallengeNeverReceivesTheCredentials) {
    // The second row shows the price of the rule: the device accepts digest but asks for Basic, so
    // the client goes from the plain call to WS-Security, is refused and ends with 401 although
    // the password is right.
    struct Case {
        const char *name;
        QJsonArray auth;
        int expected;
        QStringList attempts;
    } cases[] = {
        {"wsse device asking for Basic", {"wsse"}, 0, {"none", "wsse"}},
        {"device that only takes HTTP credentials", {"digest"}, 401, {"none", "wsse"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnvifSim sim;
        ASSERT_TRUE(sim.start({{"auth", c.auth}, {"unauth_status", 401}, {"challenge", "basic"}}));
        int err = -7;
        nvc_dev *dev = sim.open("admin", "admin", &err);
        EXPECT_EQ(dev == nullptr ? err : 0, c.expected);
        EXPECT_EQ(sim.auths("GetCapabilities"), c.attempts);
        // The whole log is checked, not just GetCapabilities, so a header sent with another
        // operation would be found too.
        for (const auto &r : sim.requests())
            EXPECT_EQ(r.toObject().value("authorization").toString().toStdString(), "")
                << r.toObject().value("op").toString().toStdString();
        nvc_dev_close(dev);
    }
}

// What a request's HTTP digest answer named: its nonce and nonce count
// (empty when the request carried none).
struct DigestUse {
    QString op, nonce, nc;
};

// Returns one entry per logged request in order of arrival, including those without a digest.
// Callers rely on this: the size is the number of requests sent, and back() is the latest one.
std::vector<DigestUse> digestUses(OnvifSim &sim) {
    std::vector<DigestUse> out;
    // The raw strings need the delimiter "re" because the patterns contain a parenthesis followed
    // by a quote, which would end a plain raw string early.
    static const QRegularExpression nonce(R"re(nonce="([^"]*)")re"), nc(R"re(\bnc=([0-9a-fA-F]+))re");
    for (const auto &r : sim.requests()) {
        const QString a = r.toObject().value("authorization").toString();
        out.push_back({r.toObject().value("op").toString(), nonce.match(a).captured(1), nc.match(a).captured(1)});
    }
    return out;
}

// A device that took our digest answer once takes the next calls with the
// same nonce and the following counts: each call is sent once.
TEST(NvcLadder, DigestNonceOfTheDeviceIsReusedWithRisingCounts) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"auth", QJsonArray{"digest"}}}));
    nvc_dev *dev = sim.open();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(sim.auths("GetCapabilities"), (QStringList{"none", "digest"}));
    const QString learned = digestUses(sim).back().nonce;
    ASSERT_FALSE(learned.isEmpty());
    // The log is cleared but the device stays open, so the client keeps its nonce while the list
    // of uses starts again at index 0.
    sim.clear();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(NVC_Get_Capabilities(dev), 0);
    const auto uses = digestUses(sim);
    ASSERT_EQ(uses.size(), 3u);
    // Opening used count 1, so three more calls take 2, 3 and 4. The count is compared as text
    // because the protocol writes it as eight hexadecimal digits.
    const char *counts[] = {"00000002", "00000003", "00000004"};
    for (size_t i = 0; i < uses.size(); ++i) {
        EXPECT_EQ(uses[i].nonce, learned) << i;
        EXPECT_EQ(uses[i].nc.toStdString(), counts[i]) << i;
    }
    nvc_dev_close(dev);
}

// A nonce past its life is answered with a new one (stale=true): the call is
// sent once more with the new nonce from count 1, and the calls after it use
// that nonce at once. So does a nonce that wore out after a number of uses.
TEST(NvcLadder, StaleNonceIsRenewedOnceAndKept) {
    struct Case {
        const char *name;
        QJsonObject config;
        bool expireByCommand;
    } cases[] = {
        {"expired by the device", {{"auth", QJsonArray{"digest"}}}, true},
        {"worn out after two uses", {{"auth", QJsonArray{"digest"}}, {"nonce_uses", 2}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnvifSim sim;
        ASSERT_TRUE(sim.start(c.config));
        nvc_dev *dev = sim.open(); // the first use
        ASSERT_NE(dev, nullptr);
        // Both rows reach the same state by different routes: either the simulator drops its
        // nonces on command, or opening plus this call use up the two allowed uses.
        if (c.expireByCommand)
            sim.command("expire_nonces");
        else
            ASSERT_EQ(NVC_Get_Capabilities(dev), 0); // the second use
        const QString old = digestUses(sim).back().nonce;
        sim.clear();
        ASSERT_EQ(NVC_Get_Capabilities(dev), 0);
        ASSERT_EQ(NVC_Get_Capabilities(dev), 0);
        const auto uses = digestUses(sim);
        // Two calls make three requests: the first goes out with the old nonce and is refused, its
        // repeat uses the new nonce with count 1, and the second call goes through at once with
        // count 2.
        ASSERT_EQ(uses.size(), 3u);
        EXPECT_EQ(uses[0].nonce, old);
        EXPECT_NE(uses[1].nonce, old);
        EXPECT_EQ(uses[1].nc, "00000001");
        EXPECT_EQ(uses[2].nonce, uses[1].nonce);
        EXPECT_EQ(uses[2].nc, "00000002");
        const QJsonArray reqs = sim.requests();
        // The first request already carries a digest answer, so the renewal starts from the known
        // nonce and not from a call without credentials.
        EXPECT_EQ(reqs[0].toObject().value("auth").toString(), "digest");
        nvc_dev_close(dev);
    }
}

// Calls of one device on several threads at once share its nonce: each takes
// a count of its own, so the device sees no replay and no call is sent twice.
// The calls that rebuild the context (capabilities, profiles) run alone, as
// the session runs them under its exclusive context lock; the concurrent ones
// only read the context and fill answers of their own.
TEST(NvcLadder, ConcurrentCallsNeverRepeatANonceCount) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"auth", QJsonArray{"digest"}}}));
    nvc_dev *dev = sim.open();
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(NVC_Get_profiles(dev), 0);
    sim.clear();
    constexpr int kThreads = 4, kCalls = 5;
    std::vector<std::thread> threads;
    // The threads count their failures here and the test checks the sum after joining them, so the
    // counter has to be atomic.
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i) {
                nvc_device_info info{};
                // An empty model counts as a failure too, as a call could return 0 without having
                // filled in its answer.
                if (NVC_Get_DeviceInfo(dev, &info) != 0 || !info.model[0])
                    ++failures;
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    const auto uses = digestUses(sim);
    // Four threads with five calls each must leave exactly 20 requests; a refused and repeated
    // call would raise the number.
    EXPECT_EQ(uses.size(), size_t(kThreads * kCalls));
    std::set<QString> pairs;
    for (const auto &u : uses)
        pairs.insert(u.nonce + "/" + u.nc);
    // The set merges equal pairs of nonce and count, so it is smaller than the list as soon as one
    // pair was used twice.
    EXPECT_EQ(pairs.size(), uses.size());
    nvc_dev_close(dev);
}

// A device whose password changed refuses the known nonce: the call learns
// the new challenge, is refused again and ends with WS-Security, as a first
// call would; the refused nonce is not sent again.
TEST(NvcLadder, RefusedKnownNonceIsForgotten) {
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"auth", QJsonArray{"digest"}}}));
    nvc_dev *dev = sim.open();
    ASSERT_NE(dev, nullptr);
    const QString learned = digestUses(sim).back().nonce;
    // Just the device's password changes. The client goes on with the old one and the nonce it
    // learned while that password was still right.
    sim.set({{"password", "changed"}});
    sim.clear();
    EXPECT_EQ(NVC_Get_Capabilities(dev), 401);
    EXPECT_EQ(sim.auths("GetCapabilities"), (QStringList{"digest", "digest", "wsse"}));
    EXPECT_EQ(digestUses(sim).front().nonce, learned);
    sim.clear();
    EXPECT_EQ(NVC_Get_Capabilities(dev), 401);
    // The second call starts without credentials again, which shows that the refused nonce was
    // dropped. Had it been kept, the first entry would be "digest", as in the call before.
    EXPECT_EQ(sim.auths("GetCapabilities"), (QStringList{"none", "digest", "wsse"}));
    nvc_dev_close(dev);
}

TEST(NvcLadder, WsseCreatedFollowsTheDeviceClock) {
    OnvifSim sim;
    // 2025-03-13 08:28:57 UTC, a device clock that stands still.
    ASSERT_TRUE(sim.start({{"auth", QJsonArray{"wsse"}}, {"fixed_time", 1741854537}}));
    nvc_dev *dev = sim.open();
    ASSERT_NE(dev, nullptr);
    const QJsonArray reqs = sim.requests();
    // The first request is the plain one that was refused, and the second carries the token, so
    // the body to look at is at index 1.
    ASSERT_EQ(reqs.size(), 2);
    const QString body = reqs[1].toObject().value("body").toString();
    EXPECT_TRUE(body.contains(QRegularExpression("Created>2025-03-13T08:28:57Z<"))) << body.toStdString();
    nvc_dev_close(dev);
}

// Without a Date header in the answers the clock comes from the device's
// date-and-time query, also when the device's clock is older than 2000 (a
// camera without a clock battery starts in 1970 after every power cut).
TEST(NvcLadder, WsseCreatedFollowsTheDeviceClockWithoutADateHeader) {
    // The rows cover a current date, the last minute before 2000 (946684740 is 60 seconds short of
    // 946684800) and one hour after the epoch. A lower limit on plausible years would fail the
    // last two.
    struct Case {
        qint64 clock;
        const char *created;
    } cases[] = {
        {1741854537, "2025-03-13T08:28:57Z"},
        {946684740, "1999-12-31T23:59:00Z"},
        {3600, "1970-01-01T01:00:00Z"},
    };
    // One simulator serves all rows, with its clock moved between them. The device is opened anew
    // each time, so a time learned in one row cannot help the next.
    OnvifSim sim;
    ASSERT_TRUE(sim.start({{"auth", QJsonArray{"wsse"}}, {"date_header", false}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.created);
        sim.set({{"fixed_time", c.clock}});
        sim.clear();
        nvc_dev *dev = sim.open();
        EXPECT_NE(dev, nullptr);
        // The order matters: the plain call is refused, the time is asked for, and then the call
        // is repeated with a token. The token is therefore in the third body, at index 2.
        EXPECT_EQ(sim.ops(), (QStringList{"GetCapabilities", "GetSystemDateAndTime", "GetCapabilities"}));
        const QJsonArray reqs = sim.requests();
        ASSERT_EQ(reqs.size(), 3);
        const QString body = reqs[2].toObject().value("body").toString();
        EXPECT_TRUE(body.contains(QString("Created>%1<").arg(c.created))) << body.toStdString();
        nvc_dev_close(dev);
    }
}

TEST(NvcOpen, UnreachableDeviceReportsTheTransportError) {
    nvc_dev_open_param p{};
    p.port = yd::test::closedTcpPort();
    p.timeout = 1;
    std::strcpy(p.address, "127.0.0.1");
    int err = 0;
    EXPECT_EQ(nvc_dev_open(&p, &err), nullptr);
    EXPECT_NE(err, 0);
    // 401 stands for refused credentials in the other tests, so a connection that was never made
    // must report something else, or callers would ask for a new password.
    EXPECT_NE(err, 401);
    EXPECT_EQ(nvc_dev_open(nullptr, &err), nullptr);
    EXPECT_EQ(nvc_dev_close(nullptr), 0);
}

TEST(NvcTls, HttpsContextVerifiesTheDeviceCertificate) {
    yd::test::TempDir dir;
    const QString cert = dir.file("cert.pem"), key = dir.file("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"onvif"}, QJsonObject{{"onvif", QJsonObject{{"tls_cert", cert}, {"tls_key", key}}}}));
    const int tlsPort = sim.port("onvif", "tls_port");
    ASSERT_NE(tlsPort, 0);
    struct Case {
        const char *name;
        bool trust;
        bool opens;
    } cases[] = {{"trusted through the CA file", true, true}, {"self-signed, not trusted", false, false}};
    // Both rows use the same device and the same correct login. They differ just in the CA file,
    // so a failure to open in the second comes from the certificate check.
    for (const Case &c : cases) {
        nvc_dev_open_param p{};
        p.timeout = 3;
        std::strcpy(p.address, "127.0.0.1");
        std::strcpy(p.user, "admin");
        std::strcpy(p.password, "admin");
        p.https = 1;
        p.https_port = tlsPort;
        if (c.trust)
            nvc_copy(p.ca_file, cert.toUtf8().constData());
        int err = 0;
        nvc_dev *dev = nvc_dev_open(&p, &err);
        EXPECT_EQ(dev != nullptr, c.opens) << c.name << " error " << err;
        if (dev) {
            // Service calls go to the HTTPS port with the reported path.
            char ep[256];
            // The address the device reports for itself is rebuilt with the https scheme and the
            // TLS port, so later calls stay on the encrypted connection.
            nvc_make_endpoint(dev->capabilities->device->xaddr, ep, dev);
            EXPECT_EQ(QString(ep), QString("https://127.0.0.1:%1/onvif/device_service").arg(tlsPort));
            EXPECT_EQ(NVC_Get_Service(dev), 0) << c.name;
        }
        nvc_dev_close(dev);
    }
}
