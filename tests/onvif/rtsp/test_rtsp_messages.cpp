// Response parsing, request framing, base64 and authorization.
#include "header_parser.h"
#include "rtsp_message_handler.h"
#include "rtsp_auth.h"
#include "rtsp_log.h"

#include <gtest/gtest.h>

using namespace rtsp;
using namespace rtsp::rtsp_client;

namespace {

// The URLs, digests and Basic values expected further down are computed or spelled out from these
// fields, so changing one here breaks literals in many tests. The Basic permission is left at its
// default; the tests that need it set it on their own copy.
connect_param params(int transport = transport_tcp)
{
    connect_param p;
    p.host = "10.1.2.3";
    p.port = "554";
    p.path = "/live/ch1";
    p.user = "admin";
    p.password = "secret";
    p.transport = transport;
    return p;
}

// Stops at the first verdict, so bytes after a good or bad result are not consumed. Text that ends
// too early, or an empty string, gives indeterminate, which lets a caller tell an unfinished
// message from a refused one.
int feed(helper::header_parser &p, const std::string &text)
{
    int r = helper::header_parser::indeterminate;
    for (char c : text) {
        r = p.consume(c);
        if (r != helper::header_parser::indeterminate)
            break;
    }
    return r;
}

} // namespace

TEST(RtspHeaderParser, ByteByByteResponseIsIndeterminateUntilTheBlankLine)
{
    const std::string msg = "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 12345678;timeout=60\r\n\r\n";
    helper::header_parser p;
    // One parser is fed across the whole loop because it must carry its state from byte to byte.
    // The verdict may turn to good only on the last byte, the LF of the blank line; an earlier
    // good would cut the header block short.
    for (size_t i = 0; i < msg.size(); ++i) {
        int r = p.consume(msg[i]);
        if (i + 1 < msg.size())
            ASSERT_EQ(r, helper::header_parser::indeterminate) << "at byte " << i;
        else
            EXPECT_EQ(r, helper::header_parser::good);
    }
    // The code from the status line is read through the same lookup as the headers, and header
    // names are looked up in lower case: "CSeq" in the message is "cseq" here.
    EXPECT_EQ(p.get("status_code"), "200");
    EXPECT_EQ(p.get("cseq"), "3");
    EXPECT_EQ(p.get("session"), "12345678;timeout=60");
    // The message has neither header, so the parser itself adds both entries.
    EXPECT_TRUE(p.headers.count("path"));
    EXPECT_TRUE(p.headers.count("query"));
}

TEST(RtspHeaderParser, MalformedMessagesAreBad)
{
    // Each row breaks one rule in an otherwise plausible answer. The expected verdict is bad, not
    // indeterminate: a caller that kept waiting for more bytes after such input would never
    // finish.
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"status line ends after code", "RTSP/1.0 200\r\n\r\n"},
        {"http status line", "HTTP/1.0 200 OK\r\n\r\n"},
        {"header without colon", "RTSP/1.0 200 OK\r\nNoColon\r\n\r\n"},
        {"CR without LF", "RTSP/1.0 200 OK\rX"},
        {"top bit in status line", "RTSP/1.0 200 O\xC3\x84K\r\n\r\n"},
        {"top bit in header", "RTSP/1.0 200 OK\r\nA: \xFF\r\n\r\n"},
        {"dot dot path", "RTSP/1.0 200 OK\r\nPath: /a/../b\r\n\r\n"},
    };
    for (const auto &c : cases) {
        // A new parser for each row, since a verdict and the headers read so far belong to one
        // message.
        helper::header_parser p;
        EXPECT_EQ(feed(p, c.text), helper::header_parser::bad) << c.name;
    }
}

TEST(RtspHeaderParser, StatusLinesWithShortOrEmptyReasonAreAccepted)
{
    // One character after the code is enough: an empty reason phrase
    // leaves just the blank that separates it.
    struct Case {
        // The blank after the code is what makes the first row pass: "RTSP/1.0 200 " is accepted,
        // while the same line without that blank is bad in the test above. The last row shows that
        // the version is not compared with 1.0.
        const char *line;
        const char *code;
    } cases[] = {
        {"RTSP/1.0 200 ", "200"},
        {"RTSP/1.0 454 X", "454"},
        {"RTSP/1.0 200 OK", "200"},
        {"RTSP/2x0 302 Moved", "302"},
    };
    for (const auto &c : cases) {
        helper::header_parser p;
        EXPECT_EQ(feed(p, std::string(c.line) + "\r\nCSeq: 1\r\n\r\n"), helper::header_parser::good) << c.line;
        EXPECT_EQ(p.get("status_code"), c.code) << c.line;
        std::string code;
        // The same line goes straight to the status line parser, without CRLF, so the stream
        // parser and this function are held to the same result.
        EXPECT_TRUE(helper::response_line_parser(c.line, code)) << c.line;
        EXPECT_EQ(code, c.code);
    }
}

TEST(RtspHeaderParser, RepeatedHeadersAreJoined)
{
    helper::header_parser p;
    // Covers repeated names, a value with no blank after its colon, trailing blanks, and the Path
    // and Query headers, which get percent-decoding.
    ASSERT_EQ(feed(p, "RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"a\", nonce=\"n\"\r\n"
                      "WWW-Authenticate: Basic realm=\"a\"\r\nContent-Length: 0\r\nContent-Length: 0\r\n"
                      "X-Test:value  \r\nPath: /a%20b\r\nQuery: a=1&b=x%2Fy&bad\r\n\r\n"),
              helper::header_parser::good);
    // Values of a repeated header are joined with ";" in order of arrival. The challenge choice
    // tested below takes its input in this joined form, with the schemes separated by ";".
    EXPECT_EQ(p.get("www-authenticate"), "Digest realm=\"a\", nonce=\"n\";Basic realm=\"a\"");
    EXPECT_EQ(p.get("content-length"), "0;0");
    // The value keeps its two trailing blanks. Code that compares header values has to allow for
    // them, as the CSeq check does.
    EXPECT_EQ(p.get("x-test"), "value  ");
    EXPECT_EQ(p.get("path"), "/a b");
    // The query has three pieces split at "&", but "bad" has no "=" and is dropped, which leaves a
    // and b.
    EXPECT_EQ(p.query.size(), 2u);
    EXPECT_EQ(p.query["b"], "x/y");
}

TEST(RtspBase64, RoundTripsAndRejectsForeignCharacters)
{
    // Lengths 1, 2, 3 and 4 go through each padding case: two "=", one, none, then two again in a
    // second group. The last string holds a zero byte, so its length of 10 is given; without it
    // the string would end before its first byte.
    for (std::string plain : {std::string("a"), std::string("ab"), std::string("abc"), std::string("abcd"),
                              std::string("\x00\xFF\x10 binary", 10)}) {
        // Both calls overwrite their argument, so the plain text is kept apart for the comparison.
        std::string t = plain;
        ASSERT_TRUE(helper::base64_encode_in_place(t));
        EXPECT_EQ(t.size() % 4, 0u);
        ASSERT_TRUE(helper::base64_decode_in_place(t));
        EXPECT_EQ(t, plain);
    }
    std::string known = "Zm9vYmFy";
    ASSERT_TRUE(helper::base64_decode_in_place(known));
    EXPECT_EQ(known, "foobar");
    // A blank inside the text makes decoding fail instead of being skipped, so wrapped or spaced
    // input must be cleaned before the call.
    std::string blank = "Zm9v YmFy";
    EXPECT_FALSE(helper::base64_decode_in_place(blank));
    // Empty input counts as a failure, not as an empty result.
    std::string empty;
    EXPECT_FALSE(helper::base64_decode_in_place(empty));
}

TEST(RtspRequestFraming, CSeqCountsFromOneDirectAndTwoBehindATunnel)
{
    message_handler direct(params(), 1, 0);
    // An empty URL argument means the handler's own URL, built from host, port and path. A header
    // with an empty value is still written, with its colon and blank.
    direct.frame_request("OPTIONS", {{"Authorization", ""}}, "");
    EXPECT_EQ(direct.request_text(), "OPTIONS rtsp://10.1.2.3:554/live/ch1 RTSP/1.0\r\nCSeq: 1\r\nAuthorization: \r\n\r\n");

    message_handler tunnel(params(transport_http), 1, 0);
    // A URL that is given replaces the handler's own. Over the HTTP transport the finished request
    // is base64 text as a whole, so it has to be decoded before it can be compared.
    tunnel.frame_request("DESCRIBE", {{"Accept", "application/sdp"}}, "rtsp://x/y");
    std::string text = tunnel.request_text();
    ASSERT_TRUE(helper::base64_decode_in_place(text));
    EXPECT_EQ(text, "DESCRIBE rtsp://x/y RTSP/1.0\r\nCSeq: 2\r\nAccept: application/sdp\r\n\r\n");
}

namespace {
// Runs one answer through a handler after framing a request, so CSeq matches.
int answer(message_handler &h, const std::string &text)
{
    // Nothing is framed here. A test that needs the CSeq to match must call frame_request() first;
    // the others can answer with any number. The result is above zero for an accepted message and
    // -1 for a refused one.
    return h.parse(text.data(), text.size());
}

// Gives `h` a 401 answer with the WWW-Authenticate lines `challenges` and
// saves its challenge.
void challenge(message_handler &h, const std::string &challenges)
{
    // Each challenge line must bring its own CRLF, because only the blank line is added here. A
    // failed ASSERT leaves just this helper, not the calling test, and it needs a function that
    // returns void.
    ASSERT_GT(answer(h, "RTSP/1.0 401 Unauthorized\r\nCSeq: 0\r\n" + challenges + "\r\n"), 0);
    h.save_challenge();
}
} // namespace

TEST(RtspResponses, CSeqMustMatchTheLastRequest)
{
    message_handler h(params(), 0, 0);
    // The first request on a direct connection gets number 1, which is the value the three answers
    // below are measured against.
    h.frame_request("OPTIONS", {}, "");
    // Parsing succeeds for all three answers; whether the number fits is a separate question that
    // the caller has to ask. Trailing blanks do not spoil the match, but a wrong or absent CSeq
    // does.
    ASSERT_GT(answer(h, "RTSP/1.0 200 OK\r\nCSeq: 1  \r\n\r\n"), 0);
    EXPECT_TRUE(h.is_cur_cseq());
    ASSERT_GT(answer(h, "RTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n"), 0);
    EXPECT_FALSE(h.is_cur_cseq());
    ASSERT_GT(answer(h, "RTSP/1.0 200 OK\r\n\r\n"), 0);
    EXPECT_FALSE(h.is_cur_cseq());
}

TEST(RtspResponses, HeaderBlockOf4096BytesIsRefused)
{
    message_handler h(params(), 0, 0);
    // The block comes to 4124 bytes: 17 for the status line, 3 for the header name and blank, 4100
    // for the value and 4 for the line ends.
    std::string text = "RTSP/1.0 200 OK\r\nX: " + std::string(4100, 'a') + "\r\n\r\n";
    EXPECT_EQ(answer(h, text), -1);
}

TEST(RtspResponses, OptionsAnswers)
{
    // Results are 0 for usable, 1 for refused and 2 for credentials needed. The heartbeat is 1
    // when GET_PARAMETER is offered alone, 0 when SET_PARAMETER is offered too, and 2 when neither
    // is. A heartbeat of -1 in a row means it is not checked.
    struct Case {
        std::string status, pub;
        int result, heartbeat;
    } cases[] = {
        {"200 OK", "OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, GET_PARAMETER", 0, 1},
        {"200 OK", "OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, GET_PARAMETER, SET_PARAMETER", 0, 0},
        {"200 OK", "DESCRIBE,SETUP,PLAY", 0, 2},
        {"200 OK", "describe, setup, play", 1, -1},
        {"200 OK", "", 1, -1},
        {"401 Unauthorized", "", 2, -1},
        {"404 Not Found", "DESCRIBE, SETUP, PLAY", 1, -1},
    };
    // Method names are matched with case: the lower-case list is refused although it names the
    // same three methods. A 404 is refused even with a complete list, so the status is weighed as
    // well as the methods.
    for (const auto &c : cases) {
        message_handler h(params(), 0, 0);
        std::string text = "RTSP/1.0 " + c.status + "\r\nCSeq: 1\r\n";
        // An empty list leaves the header out altogether, so those rows test a missing Public
        // header, not an empty one.
        if (!c.pub.empty())
            text += "Public: " + c.pub + "\r\n";
        text += "\r\n";
        ASSERT_GT(answer(h, text), 0);
        EXPECT_EQ(h.check_option(), c.result) << c.pub;
        if (c.heartbeat >= 0) {
            EXPECT_EQ(h.heartbeat_method(), c.heartbeat) << c.pub;
        }
        // Only the 401 row may switch authorization on; a plain failure must not, or later
        // requests would try to answer a challenge that was never made.
        EXPECT_EQ(h.auth_required(), c.result == 2);
    }
}

namespace {
// Content-Length is taken from the actual body, so a row can change its SDP freely. Text passed as
// extra sits between two header lines and must end with its own CRLF.
std::string describe_answer(const std::string &sdp, const std::string &extra = "", const std::string &status = "200 OK")
{
    return "RTSP/1.0 " + status + "\r\nCSeq: 2\r\n" + extra + "Content-Type: application/sdp\r\nContent-Length: " +
           std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

// The video control is relative and the audio control is a full URL, so one description exercises
// both ways of resolving a track.
const char *k_sdp_h264_pcma =
    "v=0\r\no=- 1 1 IN IP4 10.1.2.3\r\ns=Session\r\nt=0 0\r\n"
    "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
    "a=fmtp:96 packetization-mode=1;profile-level-id=42e01f;sprop-parameter-sets=Z0LgH5ZSAoAt/IA=,aM4xsg==\r\n"
    "a=control:trackID=1\r\n"
    "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=control:rtsp://10.1.2.3:554/live/ch1/trackID=2\r\n";
} // namespace

TEST(RtspDescribe, H264WithPcmaGivesACompleteDescription)
{
    message_handler h(params(), 0, 0);
    // Content-Base ends in "/" here. The slash is dropped from the request URL and put back once
    // when the relative track name is joined, so no double slash appears.
    ASSERT_GT(answer(h, describe_answer(k_sdp_h264_pcma, "Content-Base: rtsp://10.1.2.3:554/live/ch1/\r\n")), 0);
    ASSERT_EQ(h.check_describe(false), 0);
    // The stream description is read after check_describe(), the call that analyses the SDP held
    // by the last answer.
    auto info = h.get_stream_info();
    EXPECT_EQ(h.request_url(), "rtsp://10.1.2.3:554/live/ch1");
    EXPECT_EQ(info.video.codec, "H264");
    EXPECT_EQ(info.video.payload_type, 96);
    EXPECT_EQ(info.video.control, "rtsp://10.1.2.3:554/live/ch1/trackID=1");
    EXPECT_GT(info.sps.size(), 4u);
    // The parameter sets are stored decoded and begin directly with the NAL header, with no start
    // code in front. The low five bits of 0x67 are 7, a sequence parameter set; those of 0x68 are
    // 8, a picture parameter set.
    EXPECT_EQ(static_cast<uint8_t>(info.sps[0]), 0x67);
    EXPECT_EQ(static_cast<uint8_t>(info.pps[0]), 0x68);
    EXPECT_TRUE(info.audio.enabled);
    EXPECT_EQ(info.audio.codec, audio_pcma);
    EXPECT_EQ(info.audio.sample_rate, 8000u);
    // PCMA is reported with 16 bits although it carries 8 bits per sample on the wire.
    EXPECT_EQ(info.audio.bits, 16u);
    EXPECT_EQ(info.audio.control, "rtsp://10.1.2.3:554/live/ch1/trackID=2");
    // A second call on the same answer returns at once.
    EXPECT_EQ(h.check_describe(false), 0);
}

TEST(RtspDescribe, ContentBaseAndControlForms)
{
    // A Content-Base that is only a path keeps the host and port of the connection. Without one,
    // the connection's URL is the base. "*" is appended like a track name, and a control that is a
    // full URL is taken unchanged, even with another host.
    struct Case {
        std::string base, control, expect_url, expect_control;
    } cases[] = {
        {"Content-Base: /other/path/\r\n", "a=control:trackID=1", "rtsp://10.1.2.3:554/other/path",
         "rtsp://10.1.2.3:554/other/path/trackID=1"},
        {"", "a=control:*", "rtsp://10.1.2.3:554/live/ch1", "rtsp://10.1.2.3:554/live/ch1/*"},
        {"", "a=control:rtsp://cam/abs/track", "rtsp://10.1.2.3:554/live/ch1", "rtsp://cam/abs/track"},
    };
    for (const auto &c : cases) {
        message_handler h(params(), 0, 0);
        std::string sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H265/90000\r\n" + c.control + "\r\n";
        ASSERT_GT(answer(h, describe_answer(sdp, c.base)), 0);
        ASSERT_EQ(h.check_describe(false), 0) << c.control;
        EXPECT_EQ(h.request_url(), c.expect_url);
        EXPECT_EQ(h.get_stream_info().video.control, c.expect_control);
    }
}

TEST(RtspDescribe, StatusAndCompletenessResults)
{
    // Results are 0 for usable, 1 for an incomplete description, 2 for credentials needed and 3
    // for an unsupported option or back channel. The last two rows fail because the lines after
    // the break, or the unfinished control line, are not read, which leaves the video incomplete.
    struct Case {
        const char *name;
        std::string status, sdp;
        // Asks for a back channel. With it set, a description whose video is complete still gives
        // 3 when no section offers one.
        bool talk;
        int result;
    } cases[] = {
        {"unauthorized", "401 Unauthorized", "", false, 2},
        {"option not supported", "551 Option not supported", "", false, 3},
        {"no video", "200 OK", "v=0\r\nm=audio 0 RTP/AVP 0\r\na=control:a\r\n", false, 1},
        {"lower-case codec is accepted",
         "200 OK", "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 h264/90000\r\na=control:v\r\n", false, 0},
        {"jpeg by static type", "200 OK", "v=0\r\nm=video 0 RTP/AVP 26\r\na=control:v\r\n", false, 0},
        {"non-numeric fourth piece", "200 OK", "v=0\r\nm=video 0 RTP/AVP x\r\na=control:v\r\n", false, 1},
        {"talk without back channel", "200 OK",
         "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:v\r\n", true, 3},
        {"lone CR ends the analysis", "200 OK",
         "v=0\r\nm=video 0 RTP/AVP 96\ra=rtpmap:96 H264/90000\r\na=control:v\r\n", false, 1},
        {"last line without end is lost", "200 OK",
         "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:v", false, 1},
    };
    for (const auto &c : cases) {
        message_handler h(params(), 0, 0);
        ASSERT_GT(answer(h, describe_answer(c.sdp, "", c.status)), 0) << c.name;
        EXPECT_EQ(h.check_describe(c.talk), c.result) << c.name;
    }
}

TEST(RtspDescribe, AudioCodecTable)
{
    // Codec names match without regard to case, as the lower-case pcma row shows. Bits is 32 for
    // G726-32 and 16 for the other accepted codecs.
    struct Case {
        std::string media, rtpmap, fmtp;
        bool enabled;
        uint32_t codec, rate, bits;
        bool fmtp_kept;
    } cases[] = {
        {"m=audio 0 RTP/AVP 0", "a=rtpmap:0 PCMU/8000", "", true, audio_pcmu, 8000, 16, false},
        {"m=audio 0 RTP/AVP 8", "a=rtpmap:8 PCMA/8000", "", true, audio_pcma, 8000, 16, false},
        // The clock rate is the sample rate; two channels do not halve it.
        {"m=audio 0 RTP/AVP 97", "a=rtpmap:97 MPEG4-GENERIC/16000/2", "a=fmtp:97 config=1410", true, audio_aac, 16000,
         16, true},
        {"m=audio 0 RTP/AVP 97", "a=rtpmap:97 G726-32/8000", "", true, audio_g726_32, 8000, 32, false},
        {"m=audio 0 RTP/AVP 97", "a=rtpmap:97 G726-16/8000", "", true, audio_g726_16, 8000, 16, false},
        {"m=audio 0 RTP/AVP 97", "a=rtpmap:97 pcma/8000", "", true, audio_pcma, 8000, 16, false},
        {"m=audio 0 RTP/AVP 97", "a=rtpmap:97 opus/48000/2", "", false, 0, 0, 0, false},
        {"m=audio 0 RTP/AVP 18", "a=rtpmap:18 G729/8000", "", false, 0, 0, 0, false},
        // A rate whose time-stamp divisor would be zero is refused.
        {"m=audio 0 RTP/AVP 97", "a=rtpmap:97 PCMA/500", "", false, 0, 0, 0, false},
    };
    for (const auto &c : cases) {
        message_handler h(params(), 0, 0);
        // The video section is complete in every row, so only the audio part can change the
        // outcome.
        std::string sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:v\r\n" + c.media +
                          "\r\n" + c.rtpmap + "\r\n" + (c.fmtp.empty() ? "" : c.fmtp + "\r\n") + "a=control:a\r\n";
        ASSERT_GT(answer(h, describe_answer(sdp)), 0);
        // Audio that is not supported does not fail the description: the result stays 0 and the
        // audio is merely disabled.
        ASSERT_EQ(h.check_describe(false), 0) << c.rtpmap;
        auto info = h.get_stream_info();
        EXPECT_EQ(info.audio.enabled, c.enabled) << c.rtpmap;
        // Codec, rate and bits are compared only for enabled audio, so the zeros in the refused
        // rows are fillers and not expectations.
        if (c.enabled) {
            EXPECT_EQ(info.audio.codec, c.codec) << c.rtpmap;
            EXPECT_EQ(info.audio.sample_rate, c.rate) << c.rtpmap;
            EXPECT_EQ(info.audio.bits, c.bits) << c.rtpmap;
        }
        EXPECT_EQ(!info.audio.fmtp.empty(), c.fmtp_kept) << c.rtpmap;
    }
}

TEST(RtspDescribe, BackChannelCodecsAreListed)
{
    message_handler h(params(), 0, 0);
    // There are two audio sections, told apart by direction: recvonly is the sound coming from the
    // device, sendonly is the back channel. The second lists three payload types in one media
    // line, each with its own rtpmap.
    std::string sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:v\r\n"
                      "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:a\r\na=recvonly\r\n"
                      "m=audio 0 RTP/AVP 0 8 97\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
                      "a=rtpmap:97 MPEG4-GENERIC/16000\r\na=control:back\r\na=sendonly\r\n";
    ASSERT_GT(answer(h, describe_answer(sdp)), 0);
    ASSERT_EQ(h.check_describe(true), 0);
    auto talk = h.get_talk_info();
    EXPECT_EQ(talk.control, "rtsp://10.1.2.3:554/live/ch1/back");
    // One entry per payload type, in the order of the media line: 0, 8, 97.
    ASSERT_EQ(talk.codecs.size(), 3u);
    EXPECT_EQ(talk.codecs[0].payload_type, 0);
    EXPECT_EQ(talk.codecs[1].name, "PCMA");
    // The SDP writes this name in capitals but it is listed in lower case, while PCMA keeps its
    // capitals. Code that compares these names should rely on the listed form.
    EXPECT_EQ(talk.codecs[2].name, "mpeg4-generic");
    EXPECT_EQ(talk.codecs[2].clock_rate, 16000u);
    // The back channel section comes later but must not overwrite the control of the ordinary
    // audio.
    EXPECT_EQ(h.get_stream_info().audio.control, "rtsp://10.1.2.3:554/live/ch1/a");
}

TEST(RtspSetup, SessionTimeoutChannelsAndSsrc)
{
    // The session id ends at ";". A missing timeout gives 0, while one that is not a number gives
    // 60, so the two cases stay distinct. Channels fall back to 0 and 1 without a Transport
    // header, and the SSRC is read as hexadecimal. A missing Session header fails the SETUP.
    struct Case {
        std::string session, transport;
        int result;
        std::string id;
        uint32_t timeout;
        int ch0, ch1;
        uint32_t ssrc;
    } cases[] = {
        {"Session: 66334873;timeout=60\r\n", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1;ssrc=1A2B3C4D\r\n", 0,
         "66334873", 60, 0, 1, 0x1A2B3C4D},
        {"Session: ABCDEF\r\n", "Transport: RTP/AVP/TCP;unicast;interleaved=4-5\r\n", 0, "ABCDEF", 0, 4, 5, 0},
        {"Session: X1;timeout=abc\r\n", "", 0, "X1", 60, 0, 1, 0},
        {"", "Transport: RTP/AVP/TCP;interleaved=0-1\r\n", 1, "", 0, 0, 1, 0},
    };
    for (const auto &c : cases) {
        message_handler h(params(), 0, 0);
        ASSERT_GT(answer(h, "RTSP/1.0 200 OK\r\nCSeq: 3\r\n" + c.session + c.transport + "\r\n"), 0);
        // With true as argument, the channels and the SSRC are looked for in the video part of the
        // description.
        EXPECT_EQ(h.check_setup(true), c.result) << c.session;
        auto info = h.get_stream_info();
        EXPECT_EQ(info.session, c.id);
        EXPECT_EQ(info.timeout, c.timeout);
        EXPECT_EQ(info.video.interleaved[0], c.ch0);
        EXPECT_EQ(info.video.interleaved[1], c.ch1);
        EXPECT_EQ(info.video.ssrc, c.ssrc);
    }
}

TEST(RtspSetup, BackChannelSetup)
{
    message_handler h(params(), 0, 0);
    ASSERT_GT(answer(h, "RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\n\r\n"), 0);
    EXPECT_EQ(h.check_setup_talk(), 2);
    // The same handler takes a second answer, which replaces the 401 completely. The result lands
    // in the talk description, with a session id of its own, and lower-case hexadecimal is
    // accepted: ff is 255.
    ASSERT_GT(answer(h, "RTSP/1.0 200 OK\r\nCSeq: 1\r\nSession: T9;timeout=30\r\nTransport: RTP/AVP/TCP;ssrc=ff\r\n\r\n"),
              0);
    EXPECT_EQ(h.check_setup_talk(), 0);
    EXPECT_EQ(h.get_talk_info().session, "T9");
    EXPECT_EQ(h.get_talk_info().ssrc, 0xFFu);
}

// ---- authorization ----

TEST(RtspAuth, ChallengeChoice)
{
    // A digest wins wherever it stands in the list, and the scheme is not confused with the word
    // "Basic" inside a realm. For an unknown scheme the basic flag is still true, so a caller must
    // look at the empty text first to see that nothing was chosen.
    struct Case {
        const char *name;
        std::string challenge;
        bool basic;
        bool chosen;
    } cases[] = {
        {"basic alone", "Basic realm=\"cam\"", true, true},
        {"digest then basic", "Digest realm=\"cam\", nonce=\"n1\";Basic realm=\"cam\"", false, true},
        {"basic then digest", "Basic realm=\"cam\";Digest realm=\"cam\", nonce=\"n1\"", false, true},
        {"digest whose realm says Basic", "Digest realm=\"Basic\", nonce=\"n1\"", false, true},
        {"sha-256 only digest", "Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256", false, true},
        {"unknown scheme", "Bearer realm=\"x\"", true, false},
    };
    for (const auto &c : cases) {
        auto r = choose_challenge(c.challenge);
        EXPECT_EQ(r.basic, c.basic) << c.name;
        EXPECT_EQ(!r.text.empty(), c.chosen) << c.name;
    }
}

TEST(RtspAuth, AuthParamsParsing)
{
    digest_params p;
    // A leading blank is skipped and escaped quotes lose their backslash, but an unquoted value
    // runs up to the comma and so keeps the blank before it: "abc ".
    EXPECT_TRUE(parse_auth_params(" realm=\"a \\\"q\\\" b\", nonce=abc ,algorithm=MD5", p));
    EXPECT_EQ(p["realm"], "a \"q\" b");
    EXPECT_EQ(p["nonce"], "abc ");
    EXPECT_EQ(p["algorithm"], "MD5");
    digest_params q;
    // Refused are a "/" in an unquoted value, a name without "=", a quote that is never closed and
    // a value of 1025 characters. Only the return value counts here, so one map serves all four
    // calls.
    EXPECT_FALSE(parse_auth_params("realm=a/b", q));
    EXPECT_FALSE(parse_auth_params("realm", q));
    EXPECT_FALSE(parse_auth_params("realm=\"unterminated", q));
    EXPECT_FALSE(parse_auth_params("x=" + std::string(1025, 'a'), q));
}

TEST(RtspAuth, DigestResponseMatchesTheRfcComputation)
{
    // Independent computation of RFC 2617 without qop.
    const std::string ha1 = md5_hex("admin:cam:secret");
    // The second hash covers the method and the URL, so an answer made for DESCRIBE cannot serve
    // for PLAY; the header has to be built anew for each request.
    const std::string ha2 = md5_hex("DESCRIBE:rtsp://10.1.2.3:554/live/ch1");
    const std::string expected = md5_hex(ha1 + ":abc123:" + ha2);
    // Known digests check the hash functions themselves. Without them, a wrong hash would appear
    // alike in the expected value and in the answer, and the comparison would still pass.
    EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    message_handler h(params(), 0, 0);
    // The challenge offers qop and opaque, yet the expected header has neither: the response is
    // computed in the older form, without nc and cnonce.
    ASSERT_GT(answer(h, "RTSP/1.0 401 Unauthorized\r\nCSeq: 0\r\nWWW-Authenticate: Digest realm=\"cam\", "
                        "nonce=\"abc123\", qop=\"auth\", opaque=\"zz\"\r\n\r\n"),
              0);
    h.save_challenge();
    h.build_authorization("DESCRIBE", "");
    const std::string a = h.authorization();
    EXPECT_EQ(a, "Digest username=\"admin\", realm=\"cam\", nonce=\"abc123\", uri=\"rtsp://10.1.2.3:554/live/ch1\", "
                 "response=\"" + expected + "\"");
    // Later requests take the cached parameters.
    h.build_authorization("PLAY", "");
    // User, realm and nonce are unchanged, so the first hash is reused and only the one over
    // method and URL differs.
    EXPECT_NE(h.authorization().find("response=\"" + md5_hex(ha1 + ":abc123:" + md5_hex("PLAY:rtsp://10.1.2.3:554/live/ch1")) + "\""),
              std::string::npos);
}

TEST(RtspAuth, DigestVariants)
{
    digest_params p{{"username", "u"}, {"pwd", "p"}, {"realm", "r"}, {"nonce", "n"}};
    std::string header;
    p["algorithm"] = "SHA-256";
    build_digest_header(header, p, "rtsp://h/x", "SETUP");
    // The algorithm applies to all three hashes, the two inner ones and the outer one, and is
    // named in the header as well.
    std::string resp = sha256_hex(sha256_hex("u:r:p") + ":n:" + sha256_hex("SETUP:rtsp://h/x"));
    EXPECT_NE(header.find("algorithm=\"SHA-256\""), std::string::npos);
    EXPECT_NE(header.find(resp), std::string::npos);

    p["algorithm"] = "MD5";
    // With userhash the name sent is the hash of user and realm, and that hashed name also takes
    // the user's place in the first hash.
    p["userhash"] = "true";
    build_digest_header(header, p, "rtsp://h/x", "SETUP");
    std::string name = md5_hex("u:r");
    // The match at position 0 also shows that the header string is replaced on each call, since
    // the previous one began with the plain user name.
    EXPECT_EQ(header.rfind("Digest username=\"" + name + "\", userhash=\"true\"", 0), 0u) << header;
    EXPECT_NE(header.find(md5_hex(md5_hex(name + ":r:p") + ":n:" + md5_hex("SETUP:rtsp://h/x"))), std::string::npos);
}

// Basic carries the password itself: it answers a challenge only when no
// digest is offered, and then only inside TLS or where the operator allowed
// it for the device. A connection without credentials (to a host that is not
// the device's) answers nothing, digest included.
TEST(RtspAuth, BasicIsSentOnlyWhenNoDigestIsOfferedAndTheLinkMayCarryIt)
{
    const std::string basic = "WWW-Authenticate: Basic realm=\"x\"\r\n";
    // Basic comes first and the digest's realm is the word "Basic", so neither the order nor a
    // text search can lead to the right choice.
    const std::string both = basic + "WWW-Authenticate: Digest realm=\"Basic\", nonce=\"q\"\r\n";
    struct Case {
        const char *name;
        // Held by reference, so the two strings above must outlive the table.
        const std::string &challenges;
        int transport;
        bool basic_allowed;
        bool credentials;
        const char *starts; // the answer's beginning; "" for none
    } cases[] = {
        {"basic, allowed for the device", basic, transport_tcp, true, true, "Basic YWRtaW46c2VjcmV0"},
        {"basic on plain TCP, not allowed", basic, transport_tcp, false, true, ""},
        {"basic in the HTTP tunnel, not allowed", basic, transport_http, false, true, ""},
        {"basic inside TLS", basic, transport_https, false, true, "Basic YWRtaW46c2VjcmV0"},
        {"digest offered too", both, transport_tcp, false, true, "Digest "},
        {"digest, no credentials", both, transport_tcp, false, false, ""},
        {"basic allowed, no credentials", basic, transport_tcp, true, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        connect_param p = params(c.transport);
        p.basic_allowed = c.basic_allowed;
        if (!c.credentials)
            p.user = p.password = "";
        message_handler h(p, 0, 0);
        // The challenge has to be saved before an authorization is built, because the answer is
        // made from the saved text.
        challenge(h, c.challenges);
        h.build_authorization("OPTIONS", "");
        if (*c.starts)
            EXPECT_EQ(h.authorization().rfind(c.starts, 0), 0u) << h.authorization();
        else
            EXPECT_EQ(h.authorization(), "");
        // What goes on the wire: an unanswered challenge sends no header.
        h.send_request(send_order::options, nullptr, nullptr, true);
        // send_request() chooses its headers by itself, so the framed request is checked too and
        // not just the authorization string.
        std::string wire = h.request_text();
        // Both tunnel transports frame in base64; searching the encoded text would find neither
        // the header name nor the credentials.
        if (c.transport != transport_tcp)
            ASSERT_TRUE(helper::base64_decode_in_place(wire));
        EXPECT_EQ(wire.find("Authorization") != std::string::npos, *c.starts != 0) << wire;
        // Looks for the encoded credentials anywhere in the request, so that they cannot slip out
        // in another header when no Basic answer is expected.
        EXPECT_EQ(wire.find("YWRtaW46c2VjcmV0") != std::string::npos, c.starts == std::string("Basic YWRtaW46c2VjcmV0"))
            << wire;
    }
}

TEST(RtspAuth, NonceCacheSharesAndExpiresEntries)
{
    // One cache serves the whole process, and entries stored by other tests age with each sweep
    // made here. The host used below appears in no other test, which keeps this entry apart.
    auto &cache = digest_nonce_cache::instance();
    digest_params p{{"nonce", "shared-nonce"}, {"realm", "r"}};
    std::string k1, k2;
    ASSERT_TRUE(cache.store("10.9.9.9", p, k1));
    ASSERT_TRUE(cache.store("10.9.9.9", p, k2));
    // Storing the same nonce for the same host again returns the existing key, so handlers for one
    // device share one request counter.
    EXPECT_EQ(k1, k2);
    digest_params out;
    ASSERT_TRUE(cache.use(k1, out));
    // The counter is eight hexadecimal digits, starts at 1 and rises with each use, as the server
    // expects for a nonce used more than once.
    EXPECT_EQ(out["nc"], "00000001");
    EXPECT_EQ(out["cnonce"].size(), 64u);
    ASSERT_TRUE(cache.use(k1, out));
    EXPECT_EQ(out["nc"], "00000002");
    // Each use clears the idle count. That is why the use after these two sweeps is followed by
    // three more before the entry goes, and not by one.
    cache.sweep();
    cache.sweep();
    EXPECT_TRUE(cache.use(k1, out)); // two sweeps of idleness keep it
    cache.sweep();
    cache.sweep();
    cache.sweep();
    EXPECT_FALSE(cache.use(k1, out)); // the third idle sweep removes it
    // Without a nonce there is nothing to share, and the store is refused.
    digest_params none{{"realm", "r"}};
    std::string k3;
    EXPECT_FALSE(cache.store("10.9.9.9", none, k3));
}

// A session whose keep-alive comes less often than the cache keeps an idle
// entry (a session timeout of three minutes gives one request a minute) must
// still send credentials with its next request.
TEST(RtspAuth, AnswerAfterTheCacheEntryWasSweptStillCarriesDigest)
{
    message_handler h(params(), 0, 0);
    challenge(h, "WWW-Authenticate: Digest realm=\"cam\", nonce=\"swept-nonce\"\r\n");
    h.build_authorization("OPTIONS", "");
    ASSERT_EQ(h.authorization().rfind("Digest ", 0), 0u) << h.authorization();
    auto &cache = digest_nonce_cache::instance();
    // Three sweeps without a use are what removes an entry in the cache test above. The handler
    // must then fall back on the challenge it saved.
    for (int i = 0; i < 3; ++i)
        cache.sweep();
    h.build_authorization("GET_PARAMETER", "");
    EXPECT_EQ(h.authorization().rfind("Digest ", 0), 0u) << "no credentials after an idle minute";
    EXPECT_NE(h.authorization().find("nonce=\"swept-nonce\""), std::string::npos);
    // The response is recomputed with the old nonce and the new method, which shows that it is a
    // fresh answer and not the earlier header sent again.
    EXPECT_NE(h.authorization().find(md5_hex(md5_hex("admin:cam:secret") + ":swept-nonce:" +
                                             md5_hex("GET_PARAMETER:" + h.request_url()))),
              std::string::npos);
}

TEST(RtspAuth, OverlongOrShortChallengeFails)
{
    std::string header, key;
    // A scheme name with no parameters cannot be answered. The second call fails on size: its
    // challenge is 1035 characters long, 14 before the nonce value, 1020 in it and the closing
    // quote.
    EXPECT_FALSE(digest_authorize("Digest", "u", "p", "h", "rtsp://h/", "OPTIONS", header, key));
    EXPECT_FALSE(digest_authorize("Digest nonce=\"" + std::string(1020, 'a') + "\"", "u", "p", "h", "rtsp://h/",
                                  "OPTIONS", header, key));
}

// ---- request builders ----

namespace {
// The observer receives nothing but the line, so it needs a global place to put it. Each test
// clears the list before counting.
std::vector<std::string> g_lines;
void keep_line(const std::string &line) { g_lines.push_back(line); }
} // namespace


TEST(RtspRequests, BuildersWriteTheirHeadersInOrder)
{
    message_handler h(params(), 2, 1);
    // The controls are filled in by hand, in place of a DESCRIBE answer. The ordinary session
    // stays empty while the talk session is set, so a builder that took the wrong one would show
    // up in the expected text.
    h.info.video.control = "rtsp://10.1.2.3:554/live/ch1/trackID=1";
    h.info.audio.control = "rtsp://10.1.2.3:554/live/ch1/trackID=2";
    h.talk.control = "rtsp://10.1.2.3:554/live/ch1/back";
    h.talk.session = "TALK1";
    struct Case {
        // Each track has its own channel pair on the TCP connection: video 0-1, audio 2-3 and talk
        // 4-5. An overlap would mix the data of two tracks.
        int order;
        std::string expect; // after the CSeq line
        std::string line;   // request line
    } cases[] = {
        {send_order::options, "\r\n", "OPTIONS rtsp://10.1.2.3:554/live/ch1 RTSP/1.0"},
        {send_order::describe, "Accept: application/sdp\r\n\r\n", "DESCRIBE rtsp://10.1.2.3:554/live/ch1 RTSP/1.0"},
        {send_order::describe_talk, "Accept: application/sdp\r\nRequire: www.onvif.org/ver20/backchannel\r\n\r\n",
         "DESCRIBE rtsp://10.1.2.3:554/live/ch1 RTSP/1.0"},
        {send_order::setup_video, "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n",
         "SETUP rtsp://10.1.2.3:554/live/ch1/trackID=1 RTSP/1.0"},
        // No session yet: no Session header on the audio SETUP...
        {send_order::setup_audio, "Transport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n\r\n",
         "SETUP rtsp://10.1.2.3:554/live/ch1/trackID=2 RTSP/1.0"},
        // ...but PLAY writes it, empty.
        {send_order::play, "Session: \r\nRange: npt=0.000-\r\n\r\n", "PLAY rtsp://10.1.2.3:554/live/ch1 RTSP/1.0"},
        {send_order::setup_talk, "Transport: RTP/AVP/TCP;unicast;interleaved=4-5\r\nRequire: www.onvif.org/ver20/backchannel\r\n\r\n",
         "SETUP rtsp://10.1.2.3:554/live/ch1/back RTSP/1.0"},
        {send_order::play_talk, "Session: TALK1\r\nRequire: www.onvif.org/ver20/backchannel\r\n\r\n",
         "PLAY rtsp://10.1.2.3:554/live/ch1 RTSP/1.0"},
        {send_order::get_parameter, "Session: \r\n\r\n", "GET_PARAMETER rtsp://10.1.2.3:554/live/ch1 RTSP/1.0"},
        {send_order::get_parameter_talk, "Session: TALK1\r\n\r\n", "GET_PARAMETER rtsp://10.1.2.3:554/live/ch1 RTSP/1.0"},
        {send_order::set_parameter_talk, "Session: TALK1\r\n\r\n", "SET_PARAMETER rtsp://10.1.2.3:554/live/ch1 RTSP/1.0"},
    };
    // Counts along with the handler, one step for each known order, and also serves to show at the
    // end that unknown orders use up no number.
    uint32_t cseq = 0;
    for (const auto &c : cases) {
        h.send_request(c.order, nullptr, nullptr, false);
        ++cseq;
        EXPECT_EQ(h.request_text(), c.line + "\r\nCSeq: " + std::to_string(cseq) + "\r\n" + c.expect) << c.order;
    }
    g_lines.clear();
    rtsp::set_log_observer(&keep_line);
    // talk_audio has a name among the orders but no request of its own, so it is handled like a
    // number that is not in use.
    for (int unknown : {2, 6, 15, 19, int(send_order::talk_audio), -1}) {
        h.send_request(unknown, nullptr, nullptr, false);
        // The text must be emptied, or the previous request would still be there and could be sent
        // a second time.
        EXPECT_TRUE(h.request_text().empty());
    }
    // The observer is removed before the ASSERT below, which leaves the test when it fails and
    // would otherwise keep the observer in place for later tests.
    rtsp::set_log_observer(nullptr);
    ASSERT_EQ(g_lines.size(), 6u);
    EXPECT_NE(g_lines[0].find("chn2-stream1 unknown send order"), std::string::npos) << g_lines[0];
    EXPECT_EQ(h.cseq(), cseq) << "an unknown order does not count";
}

TEST(RtspRequests, AuthorizationOnceRequired)
{
    connect_param p = params();
    // The connection is plain TCP, where a Basic challenge is answered only with this permission.
    p.basic_allowed = true;
    message_handler h(p, 0, 0);
    h.frame_request("OPTIONS", {}, "");
    ASSERT_GT(answer(h, "RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n"), 0);
    // check_option() on the 401 is enough to prepare the retry; save_challenge() is not called in
    // this test.
    ASSERT_EQ(h.check_option(), 2);
    h.send_request(send_order::options, nullptr, nullptr, true);
    EXPECT_NE(h.request_text().find("Authorization: Basic YWRtaW46c2VjcmV0\r\n"), std::string::npos);
    // Without the retry flag OPTIONS carries none; every other request carries it from now on.
    h.send_request(send_order::options, nullptr, nullptr, false);
    EXPECT_EQ(h.request_text().find("Authorization"), std::string::npos);
    h.send_request(send_order::describe, nullptr, nullptr, false);
    // The place of the header depends on the retry flag: a first DESCRIBE has Authorization after
    // Accept, a repeated one has it before.
    EXPECT_LT(h.request_text().find("Accept:"), h.request_text().find("Authorization:"));
    h.send_request(send_order::describe, nullptr, nullptr, true);
    EXPECT_GT(h.request_text().find("Accept:"), h.request_text().find("Authorization:"));
    h.send_request(send_order::setup_video, nullptr, nullptr, true);
    EXPECT_NE(h.request_text().find("Authorization: Basic"), std::string::npos);
}

// ---- log lines ----

TEST(RtspLog, LinesCarryHeadAndFormattedValues)
{
    rtsp::set_log_observer(&keep_line);
    g_lines.clear();
    rtsp::rtsp_log("RTSP_CLIENT", "rtsp::rtsp_client::message_handler::send_request", 3010,
                   "chn%1%-stream%2% unknown send order", 1u, 0u);
    // The 8-bit value must be printed as the number 97; a plain stream would print it as the
    // letter a.
    rtsp::rtsp_log("RTSP_CLIENT", "op", 7, "chn%1%-stream%2% set pt=%3%", 3u, 0u, uint8_t(97));
    // A char, on the other hand, stays a character, and a doubled percent sign gives a single one.
    rtsp::rtsp_log("RTSP_CLIENT", "op", 8, "v=%1% c=%2% %%", uint16_t(65535), 'A');
    rtsp::rtsp_log("RTSP_CLIENT", "op", 9, "no placeholders");
    // This format and the next do not fit their arguments. Only the head of the line is fixed for
    // them: the call must return and still write one line, whatever text follows.
    rtsp::rtsp_log("RTSP_CLIENT", "op", 10, "lone percent at the end %", 1);
    rtsp::rtsp_log("RTSP_CLIENT", "op", 11, "too few %1% %2%", 1);
    rtsp::set_log_observer(nullptr);
    ASSERT_EQ(g_lines.size(), 6u);
    // Head, separator and closing line feed are all part of the line handed to the observer, so
    // they are compared exactly.
    EXPECT_EQ(g_lines[0],
              "<RTSP_CLIENT> [rtsp::rtsp_client::message_handler::send_request:3010] : chn1-stream0 unknown send order\n");
    EXPECT_EQ(g_lines[1], "<RTSP_CLIENT> [op:7] : chn3-stream0 set pt=97\n");
    EXPECT_EQ(g_lines[2], "<RTSP_CLIENT> [op:8] : v=65535 c=A %\n");
    EXPECT_EQ(g_lines[3], "<RTSP_CLIENT> [op:9] : no placeholders\n");
    EXPECT_EQ(g_lines[4].rfind("<RTSP_CLIENT> [op:10] : ", 0), 0u);
    EXPECT_EQ(g_lines[5].rfind("<RTSP_CLIENT> [op:11] : ", 0), 0u);
}
