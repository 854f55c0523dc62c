// How the SOAP layer reads what a camera sends: durations and references.

#include "nvc_api.h"
#include "nvc_types.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Milliseconds are the unit of every expected duration here. Years and months have no constant
// because their length is a convention: the table below counts a year as 360 days and a month as
// 30.
constexpr LONG64 kS = 1000, kMin = 60 * kS, kH = 60 * kMin, kD = 24 * kH;

} // namespace

// Each text is parsed and checked for its return code and for the output variable. By the 360 and
// 30 day convention, P1Y2M3DT4H5M6.7S is 360 + 60 + 3 = 423 days plus 14706700 ms, so 36561906700
// ms. The limits are exact to the millisecond: 106751991167 days 07:12:55.807 is LLONG_MAX, and
// .808 fits only with a minus sign. P300000000Y makes 108000000000 days, just past that limit.
// Fields must come in order, at most once, and on the correct side of the T.
TEST(SoapDuration, ReadsTheLexicalFormAndRefusesWhatIsNotOneOrDoesNotFit) {
    struct Case {
        const char *text;
        bool ok;
        // Compared only when ok is true; the 0 in the refused rows is a filler.
        LONG64 ms;
    } cases[] = {
        {"PT1S", true, kS},
        {"P1Y2M3DT4H5M6.7S", true, 360 * kD + 2 * 30 * kD + 3 * kD + 4 * kH + 5 * kMin + 6700},
        {"-PT0.5S", true, -500},
        {"P1DT1S", true, kD + kS},
        {"PT36H", true, 36 * kH},
        {"pt5s", true, 5 * kS},
        {"P0D", true, 0},
        {"PT0S", true, 0},
        {"PT01M05S", true, kMin + 5 * kS},
        {"PT1.2345S", true, 1235}, // rounded to the millisecond
        {"PT0.0005S", true, 1},
        {"PT1.9999S", true, 2 * kS},
        {" PT5S\n", true, 5 * kS}, // white space around is collapsed
        {"P106751991167DT07H12M55.807S", true, LLONG_MAX},
        {"-P106751991167DT07H12M55.808S", true, LLONG_MIN},
        // Past the 64-bit count of milliseconds, however it is reached.
        {"P106751991167DT07H12M55.808S", false, 0},
        {"PT9223372036854776S", false, 0},
        {"PT133333333333333333333333333333333333333333333333333333333333333333333333333333330S", false, 0},
        {"P99999999999999999999Y", false, 0},
        {"P25620477880Y", false, 0},
        {"P300000000Y", false, 0},
        // Not a duration.
        {"", false, 0},
        {"abc", false, 0},
        {"P", true, 0}, // no field named: read as nothing, as before
        {"PT", true, 0},
        {"P1DT", true, kD},
        {"1S", false, 0},
        {"p1d", true, kD}, // designators in either case
        {"+PT1S", false, 0},
        {"P-1D", false, 0},
        {"PT1H1H", false, 0},
        {"P1M1Y", false, 0},
        {"P1H", false, 0},
        {"PT1D", false, 0},
        {"P1.5D", false, 0},
        {"PT1.S", false, 0},
        {"PT1,5S", false, 0},
        {"PT1S2", false, 0},
        {"PT 1S", false, 0},
    };
    soap *s = soap_new();
    for (const Case &c : cases) {
        // One context serves all the cases, so an error left by a refused text is cleared before
        // the next one is parsed.
        s->error = SOAP_OK;
        // 42 is a marker that no row expects, so a parser that stores a partial result before
        // refusing the text is caught.
        LONG64 v = 42;
        const int rc = soap_s2xsd__duration(s, c.text, &v);
        if (c.ok) {
            EXPECT_EQ(rc, SOAP_OK) << '"' << c.text << '"';
            EXPECT_EQ(v, c.ms) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(rc, SOAP_TYPE) << '"' << c.text << '"';
            EXPECT_EQ(v, 42) << '"' << c.text << "\" changed the value";
        }
    }
    soap_free(s);
}

// Round trip through the writer and the reader. LLONG_MIN is the delicate value: its magnitude,
// 9223372036854775808, has no positive LONG64, so neither direction can simply negate it.
TEST(SoapDuration, WhatIsWrittenReadsBackToTheSameCount) {
    const LONG64 values[] = {0,       1,       500,          5 * kS,       kMin + 30 * kS, kH,         kD,
                             40 * kD, kD + 1,  -500,         -kD - 5 * kS, 1234567,        LLONG_MAX, LLONG_MIN,
                             -1,      LLONG_MIN + 1};
    soap *s = soap_new();
    for (LONG64 v : values) {
        // Copied into a string before the same context is used for parsing, so the check does not
        // depend on how long the returned pointer stays valid.
        const std::string text = soap_xsd__duration2s(s, v);
        LONG64 back = 0;
        EXPECT_EQ(soap_s2xsd__duration(s, text.c_str(), &back), SOAP_OK) << v << " -> " << text;
        EXPECT_EQ(back, v) << v << " -> " << text;
    }
    // The forms cameras have been receiving: whole days in days, a time of
    // day in two-digit fields.
    EXPECT_STREQ(soap_xsd__duration2s(s, 0), "PT0S");
    EXPECT_STREQ(soap_xsd__duration2s(s, 5 * kS), "PT00H00M05S");
    EXPECT_STREQ(soap_xsd__duration2s(s, 2 * kD + kH), "P2DT01H00M00S");
    // The sign goes before the P, and a fraction is written with three digits after the two-digit
    // seconds.
    EXPECT_STREQ(soap_xsd__duration2s(s, -500), "-PT00H00M00.500S");
    soap_free(s);
}

// A reply is read as a plain tree: an element that names another by
// reference is not filled from it (a reply could otherwise forge a profile
// out of an element the schema does not have), and a reference to nothing
// does not fail the reply.
TEST(SoapReply, ReferencesBetweenElementsAreNotFollowed) {
    // The head opens the response with one complete profile. Each case body then adds a second
    // trt:Profiles that carries only a reference, which is why two profiles are expected below.
    const std::string head =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\">"
        "<s:Body><trt:GetProfilesResponse><trt:Profiles token=\"Profile_1\" fixed=\"true\"><tt:Name>main</tt:Name>"
        "</trt:Profiles>";
    const std::string tail = "</trt:GetProfilesResponse></s:Body></s:Envelope>";
    const struct Case {
        const char *what;
        std::string body;
    } cases[] = {
        {"back reference",
         "<tt:Profile id=\"shadow\" token=\"Forged\"><tt:Name>forged</tt:Name></tt:Profile>"
         "<trt:Profiles ref=\"shadow\"/>"},
        {"forward reference",
         "<trt:Profiles href=\"#shadow\"/><tt:Profile id=\"shadow\" token=\"Forged\"><tt:Name>forged</tt:Name>"
         "</tt:Profile>"},
        {"reference to nothing", "<trt:Profiles ref=\"nowhere\"/>"},
    };
    for (const Case &c : cases) {
        const std::string xml = head + c.body + tail;
        // The reader is given a whole HTTP answer, so Content-Length has to be the byte count of
        // the XML; it is computed because the case bodies differ in length.
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: " +
                                   std::to_string(xml.size()) + "\r\n\r\n" + xml;
        nvc_dev d{};
        nvc_copy(d.address, "127.0.0.1");
        d.http_port = 1;
        soap *s = creat_soap(&d, 0);
        ASSERT_NE(s, nullptr);
        std::istringstream in(answer);
        // gSOAP takes its input from this stream instead of a socket, so the address and port
        // above need no listening server.
        s->is = &in;
        _trt__GetProfilesResponse r;
        // The calls follow the nesting of the envelope, and && stops at the first failure, leaving
        // its code in s->error. soap_get returns a pointer, null on failure, while the others
        // return 0 on success, hence the missing negation.
        const bool read = !soap_begin_recv(s) && !soap_envelope_begin_in(s) && !soap_recv_header(s) &&
                          !soap_body_begin_in(s) &&
                          soap_get__trt__GetProfilesResponse(s, &r, "trt:GetProfilesResponse", nullptr) &&
                          !soap_body_end_in(s) && !soap_envelope_end_in(s) && !soap_end_recv(s);
        EXPECT_TRUE(read) << c.what << ": error " << s->error;
        // Fatal rather than a plain expectation, because the next lines index the vector.
        ASSERT_EQ(r.Profiles.size(), 2u) << c.what;
        ASSERT_NE(r.Profiles[0], nullptr);
        EXPECT_STREQ(r.Profiles[0]->token, "Profile_1") << c.what;
        // The referring element must still be present as an object, but without the forged values.
        // Its token and Name may be null, so they are tested before strcmp.
        for (const tt__Profile *p : r.Profiles) {
            ASSERT_NE(p, nullptr) << c.what;
            EXPECT_FALSE(p->token && !std::strcmp(p->token, "Forged")) << c.what;
            EXPECT_FALSE(p->Name && !std::strcmp(p->Name, "forged")) << c.what;
        }
        // The stream is local to this iteration, so the context drops its pointer before being
        // released. The release comes after the checks because the profiles that r points to are
        // allocated by the context.
        s->is = nullptr;
        nvc_free_soap(s);
    }
}
