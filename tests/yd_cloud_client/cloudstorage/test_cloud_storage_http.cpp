// The cloud-storage range client and its pool: the response parser fed byte
// by byte from tables, then real reads against a fault server of our own
// (chunked, HTTP/1.0, close, split writes, drops, error statuses, lower-case
// names) and against nginx serving files made here, with curl as the
// reference for the bytes.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <future>
#include <random>
#include <set>
#include <thread>

#include "cloud_storage_http_pool.h"
#include "cloud_test_env.h"
#include "io_pool.h"
#include "test_stream_loop.h"
#include "test_support.h"

using namespace yd_cloud;

namespace {

// Test body whose bytes count 0 to 250 and start over. As 251 divides no power of two, a block
// lost or repeated at a buffer boundary changes the contents: byte 4096 is 80, not 0.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(i % 251);
    return s;
}

// The parser without a socket: bytes go straight into `unpacker`.
class parse_client : public cloud_storage_http {
public:
    // The 7 is the pool key of this client, so the table test asks the pool for idle_count(7). The
    // pool is held weakly, and a caller that wants the client pooled has to keep the pool alive.
    parse_client(io_context &ctx, std::weak_ptr<cloud_storage_http_pool> pool)
        : cloud_storage_http(ctx, std::move(pool), 7, "did1")
    {
        // Set by hand because no connection is made here; the tests call start_get only to store a
        // pending read.
        m_running.store(1);
    }
    // Appends to what earlier calls left unread, so a head cut in the middle is joined again by
    // the next feed. Returns the parser's result; -7 means the buffer could not grow and differs
    // from the results the table expects.
    int feed(const std::string &bytes)
    {
        // Room has to be made before the copy, since memcpy writes at write_ptr with no bound of
        // its own.
        if (m_in.reserve(bytes.size()) != 0)
            return -7;
        memcpy(m_in.write_ptr(), bytes.data(), bytes.size());
        // The copy does not move the write position; without this step the parser would not see
        // the new bytes as readable.
        m_in.write_pos += bytes.size();
        bool activity = false;
        return unpacker(m_in, activity);
    }
    // Bytes the parser has not consumed; after complete responses this must be 0.
    size_t left() const { return m_in.readable(); }

private:
    buffer m_in;
};

// What one callback is expected to hand over. A code of -1 stands for a failed read, not for a
// status from the wire.
struct delivery {
    int code;
    std::string body;
    bool keep_alive;
};

struct parse_case {
    const char *name;
    // Each string is one feed, so the places where the strings are cut are the places where a
    // socket read would have ended.
    std::vector<std::string> reads;
    int reads_armed; // reads the caller has pending, one after the other
    std::vector<delivery> want;
    // In the table 0 means carry on, -61 means the connection ends after a closing response or an
    // unrequested one, and -28 means the response was refused without a delivery.
    int want_result; // of the last call
    // Clients idle in the pool under key 7 once the case is over: 1 if the connection can be used
    // again, otherwise 0.
    size_t want_pooled;
};

// Ends the last header line and adds the blank line, so the text passed in must not end with a
// line break itself.
std::string head(const std::string &lines) { return lines + "\r\n\r\n"; }

// Each case gives its name, feeds, armed reads, expected deliveries, last result and idle count. A
// refused status line still reaches the caller as -1, while a bad length or chunk size gives no
// delivery, only the -28.
std::vector<parse_case> parse_cases()
{
    // 0x100000 bytes, 1 MiB, to match the chunk size line "100000", which is hexadecimal. The
    // second such size line would bring the body to 2 MiB and has to be refused before any of its
    // data arrives.
    const std::string big(0x100000, 'z');
    // The oversized lengths are chosen so that cutting them to 32 bits would look right:
    // 0x100000005 becomes 5, the length of "hello", and 4294967306 becomes 10, the length of the
    // digits sent. With all 64 bits set, adding 2 for the line break would wrap to 1.
    return {
        {"content length split over reads",
         {"HTTP/1.1 206 Partial Content\r\nCont", "ent-Length: 10\r\n\r\n0123", "456789"},
         1,
         {{206, "0123456789", true}},
         0,
         1},
        {"HTTP/1.0 closes", {head("HTTP/1.0 200 OK\r\nContent-Length: 3") + "abc"}, 1, {{200, "abc", false}}, -61, 0},
        {"Connection: close", {head("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 3") + "abc"}, 1,
         {{200, "abc", false}}, -61, 0},
        {"HTTP/1.0 keeps its close despite keep-alive",
         {head("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1") + "x"}, 1, {{200, "x", false}}, -61, 0},
        {"lower-case names", {head("HTTP/1.1 200 OK\r\ncontent-length:  3 \r\nCONNECTION: Close") + "abc"}, 1,
         {{200, "abc", false}}, -61, 0},
        {"close among other tokens", {head("HTTP/1.1 200 OK\r\nConnection: foo, close\r\nContent-Length: 0")}, 1,
         {{200, "", false}}, -61, 0},
        {"status without a space after the code", {head("HTTP/1.1 200\r\nContent-Length: 0")}, 1, {{-1, "", true}}, 0, 1},
        {"HTTP/2 is unknown", {head("HTTP/2 200 OK\r\nContent-Length: 0")}, 1, {{-1, "", false}}, -61, 0},
        {"no length: empty body", {head("HTTP/1.1 204 No Content")}, 1, {{204, "", true}}, 0, 1},
        {"one chunk and the last", {head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "5\r\nhello\r\n0\r\n\r\n"},
         1, {{200, "hello", true}}, 0, 1},
        {"chunk data in two reads, extension ignored",
         {head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "3;ext=1\r\nab", "c\r\n1\r\nd\r\n", "0\r\n\r\n"}, 1,
         {{200, "abcd", true}}, 0, 1},
        {"trailer fields skipped, next response read",
         {head("HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, CHUNKED") + "2\r\nhi\r\n0\r\nX-Sum: 1\r\nX-B: 2\r\n\r\n" +
          head("HTTP/1.1 404 Not Found\r\nContent-Length: 2") + "no"},
         2,
         {{200, "hi", true}, {404, "no", true}},
         0,
         1},
        {"two keep-alive responses in one read",
         {head("HTTP/1.1 200 OK\r\nContent-Length: 1") + "a" + head("HTTP/1.1 206 OK\r\nContent-Length: 2") + "bc"}, 2,
         {{200, "a", true}, {206, "bc", true}}, 0, 1},
        {"chunk size of 2^32 + 5", {head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "100000005\r\nhello\r\n"},
         1, {}, -28, 0},
        {"chunk size of 64 bits all ones",
         {head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "FFFFFFFFFFFFFFFF\r\nhello\r\n"}, 1, {}, -28, 0},
        {"chunk size that is no number", {head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "zz\r\n"}, 1, {}, -28,
         0},
        {"chunked body past its limit",
         {head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") + "100000\r\n" + big + "\r\n100000\r\n"}, 1, {}, -28, 0},
        {"content length beyond 32 bits", {head("HTTP/1.1 200 OK\r\nContent-Length: 4294967306") + "0123456789"}, 1,
         {}, -28, 0},
        {"content length that is no number", {head("HTTP/1.1 200 OK\r\nContent-Length: -5")}, 1, {}, -28, 0},
        {"status code that is no number", {head("HTTP/1.1 2x0 OK\r\nContent-Length: 0")}, 1, {}, -28, 0},
        {"response nobody asked for", {head("HTTP/1.1 200 OK\r\nContent-Length: 0")}, 0, {}, -61, 0},
        {"head not complete yet", {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r"}, 1, {}, 0, 0},
    };
}

TEST(CloudStorageHttpParse, ResponsesFromTable)
{
    // The context is never run, so everything checked below has to happen inside feed and
    // start_get.
    io_context ctx;
    for (const parse_case &c : parse_cases()) {
        SCOPED_TRACE(c.name);
        // A new pool for each case, so a client kept by one case cannot be counted in the next.
        auto pool = std::make_shared<cloud_storage_http_pool>(ctx, "did1", "log1");
        auto client = std::make_shared<parse_client>(ctx, pool);
        std::vector<delivery> got;
        int armed = c.reads_armed;
        // A std::function rather than a plain lambda because the callback passes itself to
        // start_get when it arms the following read.
        std::function<void(const cs_callback_data &)> cb = [&](const cs_callback_data &d) {
            EXPECT_EQ(d.client_id, client->serial());
            // Reads are numbered from 40. This runs before the push, so the first delivery expects
            // 40 and the second, with one entry in got, expects 41.
            EXPECT_EQ(d.read_index, 40u + got.size());
            // The buffer may hold more than this body, so the copy below goes by body_length and
            // not by what is readable.
            EXPECT_LE(d.body_length, d.data->readable());
            got.push_back({d.http_code, std::string(reinterpret_cast<const char *>(d.data->read_ptr()), d.body_length),
                           d.keep_alive != 0});
            // The next read has to be armed inside the callback: both responses can lie in one
            // feed, and the parser reaches the second before feed returns. Without a pending read
            // that one would end in -61.
            if (int(got.size()) < armed) {
                client->start_get("/x", "h", cb, uint32_t(40 + got.size()), 0, "");
            }
        };
        // The first read is stored as start_get stores it, without a socket.
        if (armed > 0)
            client->start_get("/x", "h", cb, 40, 0, "");
        int r = 0;
        for (const std::string &bytes : c.reads) {
            // Feeding stops at the first result other than 0, as the connection would be over
            // then; r is therefore the result of the last call made.
            r = client->feed(bytes);
            if (r != 0)
                break;
        }
        EXPECT_EQ(r, c.want_result);
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // size of got.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.want[i].code) << i;
            EXPECT_EQ(got[i].body, c.want[i].body) << i;
            EXPECT_EQ(got[i].keep_alive, c.want[i].keep_alive) << i;
        }
        EXPECT_EQ(pool->idle_count(7), c.want_pooled);
        // The case with an incomplete head also returns 0 but rightly keeps its bytes for the next
        // feed, so cases without deliveries are left out.
        if (c.want_result == 0 && !c.want.empty()) {
            EXPECT_EQ(client->left(), 0u);
        }
    }
}

TEST(CloudStorageHttpParse, RequestLogTextLastsUntilTheResponse)
{
    io_context ctx;
    // The weak pointer is empty, so this also covers a kept connection that has no pool to go back
    // to.
    auto client = std::make_shared<parse_client>(ctx, std::weak_ptr<cloud_storage_http_pool>());
    const std::string plain = client->log_prefix();
    int code = 0;
    // The lambda may refer to the local code because the callback runs inside the feed below, on
    // this thread.
    client->start_get("/a", "h", [&](const cs_callback_data &d) { code = d.http_code; }, 1, 0, "[ch:2-seg:[0-3]");
    EXPECT_EQ(client->log_prefix(), plain + ", [ch:2-seg:[0-3]");
    EXPECT_EQ(client->feed(head("HTTP/1.1 200 OK\r\nContent-Length: 0")), 0);
    EXPECT_EQ(code, 200);
    // Only the text of the read is gone; the separator stays, so the prefix does not return to its
    // state before the first read.
    EXPECT_EQ(client->log_prefix(), plain + ", ");
    EXPECT_FALSE(client->read_pending());
}

// The scheme is matched without regard to case, a user part and the brackets of an IPv6 address
// are dropped, and the port defaults to 443. Ports 0, 70000 and "44x" make the whole address fail;
// host and port are not looked at then.
TEST(CloudStorageHttpParse, ServerOfAddress)
{
    struct {
        const char *url;
        bool ok;
        const char *host;
        uint16_t port;
    } cases[] = {
        {"https://cs.iot.test/a/b?x=1", true, "cs.iot.test", 443},
        {"https://cs.iot.test:8443/a", true, "cs.iot.test", 8443},
        {"HTTPS://user@cs.iot.test:9?q", true, "cs.iot.test", 9},
        {"https://[::1]:4443/x", true, "::1", 4443},
        {"https://cs.iot.test:0/a", false, "", 0},
        {"https://cs.iot.test:70000/a", false, "", 0},
        {"https://cs.iot.test:44x/a", false, "", 0},
        {"ftp://cs.iot.test/a", false, "", 0},
        {"/relative/path", false, "", 0},
    };
    for (const auto &c : cases) {
        cs_server s;
        EXPECT_EQ(parse_cs_server(c.url, s), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(s.host, c.host) << c.url;
            EXPECT_EQ(s.port, c.port) << c.url;
        }
    }
    // Two ports of one host must not share connections, while the same pair has to give the same
    // key on each call.
    EXPECT_NE(cs_pool_key("a.iot.test", 443), cs_pool_key("a.iot.test", 8443));
    EXPECT_EQ(cs_pool_key("a.iot.test", 443), cs_pool_key("a.iot.test", 443));
}

// One loop thread, as the signalling object's.
class HttpStoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ydc_test::test_certs().error.isEmpty()) << ydc_test::test_certs().error.toStdString();
        ydc_test::trust_test_ca();
        // Keeps run() from returning while nothing is queued. It must exist before the thread
        // starts, or the loop could end before the first task is posted.
        guard = std::make_unique<work_guard>(ctx.get_executor());
        loop = std::thread([this] { ctx.run(); });
        // Made on the loop thread, as are the later calls to the pool, so the test thread does not
        // touch it while handlers run.
        pool = on_loop([this] { return std::make_shared<cloud_storage_http_pool>(ctx, "did1", "cs_test"); });
    }
    void TearDown() override
    {
        // The pool is null if the set-up stopped before making it. It is stopped and released on
        // the loop thread, so this has to come before the loop ends.
        if (pool)
            on_loop([this] {
                pool->stop("test end");
                pool.reset();
                return 0;
            });
        ydc_test::clear_platform_override();
        ydc_test::trust_system_ca();
        // Dropping the guard and stopping the context lets run() return even with handlers still
        // waiting; only then can join come back.
        guard.reset();
        ctx.stop();
        loop.join();
    }
    // Runs f on the loop thread and blocks until its value is there; an exception from f is
    // rethrown here. Calling it from the loop thread itself would hang, as that thread would wait
    // for a task only it can run.
    template <class F> auto on_loop(F f) -> decltype(f())
    {
        std::packaged_task<decltype(f())()> t(std::move(f));
        auto fut = t.get_future();
        ctx.post_fn([&t] { t(); });
        return fut.get();
    }

    struct result {
        // -2 stays only if no callback came, which keeps it apart from the -1 the client reports
        // for a failed read.
        int code = -2;
        std::string body;
        bool keep_alive = false;
        uint32_t client_id = 0;
        uint32_t read_index = 0;
        uint64_t range_end = 0;
        int start_ret = 0;
        bool timed_out = false;
    };
    // One read through a client of the pool for `key`, as the engine makes it.
    result fetch(const std::string &url, const std::string &host, uint64_t range_end, uint64_t key = 1,
                 std::shared_ptr<cloud_storage_http> *used = nullptr)
    {
        // Shared with the callback, which may still fire after this function has given up waiting
        // and returned.
        auto done = std::make_shared<std::promise<result>>();
        auto fut = done->get_future();
        result r;
        r.start_ret = on_loop([&] {
            auto c = pool->get_http_client(key);
            if (used)
                *used = c;
            // The callback holds c as well, so the client stays alive for as long as its read
            // keeps the callback.
            return c->start_get(
                url, host,
                [done, c](const cs_callback_data &d) {
                    result x;
                    x.code = d.http_code;
                    // Copied inside the callback, on the loop thread, because the test thread
                    // looks at the result only later, when the client may have moved on.
                    x.body.assign(reinterpret_cast<const char *>(d.data->read_ptr()), size_t(d.body_length));
                    x.keep_alive = d.keep_alive;
                    x.client_id = d.client_id;
                    x.read_index = d.read_index;
                    x.range_end = d.range_end;
                    // Has to come last: it wakes the test thread, which takes the finished result.
                    done->set_value(x);
                },
                77, range_end, "[ch:1-seg:[0-1]");
        });
        if (fut.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            r.timed_out = true;
            return r;
        }
        // The result from the future replaces r as a whole and knows nothing of the start value,
        // so that is saved and put back.
        const int ret = r.start_ret;
        r = fut.get();
        r.start_ret = ret;
        return r;
    }
    size_t idle(uint64_t key = 1)
    {
        return on_loop([&] { return pool->idle_count(key); });
    }

    using work_guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    // Declared before the guard, thread and pool and therefore destroyed after them; the pool and
    // the guard both refer to it.
    io_context ctx;
    std::unique_ptr<work_guard> guard;
    std::thread loop;
    std::shared_ptr<cloud_storage_http_pool> pool;
};

// The fault server of tools our tests own.
class FaultServer : public HttpStoreFixture {
protected:
    void SetUp() override
    {
        HttpStoreFixture::SetUp();
        const auto &c = ydc_test::test_certs();
        log_path = tmp.file("requests.log");
        // Errors of the server go to the test's own error stream, which leaves standard output for
        // the port line alone.
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start("/usr/bin/python3",
                   {yd::test::sourceDir() + "/tests/yd_cloud_client/cloudstorage/cs_fault_server.py", "--cert",
                    c.server_cert, "--key", c.server_key, "--log", log_path});
        ASSERT_TRUE(proc.waitForStarted(10000));
        ASSERT_TRUE(proc.waitForReadyRead(10000));
        // The first line the server prints is its port. Text that is no number turns into 0, which
        // the next check catches.
        port = quint16(proc.readLine().trimmed().toUInt());
        ASSERT_NE(port, 0);
        // Names of the test domain go to 127.0.0.1; port 443 to the server.
        ydc_test::point_platform_at(port);
    }
    void TearDown() override
    {
        // The base goes first, so the client connections are closed while the server is still
        // running.
        HttpStoreFixture::TearDown();
        proc.kill();
        proc.waitForFinished(5000);
    }
    // Without the port the client has to fall back to 443, which the platform override maps to
    // this server.
    std::string url(const std::string &path, bool with_port = true) const
    {
        return "https://cs.iot.test" + (with_port ? ":" + std::to_string(port) : std::string()) + path;
    }
    // The request heads the server saw, in order.
    std::vector<QJsonObject> requests() const
    {
        std::vector<QJsonObject> out;
        QFile f(log_path);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }
    yd::test::TempDir tmp;
    QString log_path;
    QProcess proc;
    quint16 port = 0;
};

TEST_F(FaultServer, ServerAnswersGiveTheirStatusAndBody)
{
    struct {
        const char *path;
        int code;
        size_t body; // pattern bytes; SIZE_MAX: the text "denied"
        bool keep_alive;
    } cases[] = {
        {"/ok/5000", 200, 5000, true},
        {"/chunked/5500", 200, 5500, true},
        {"/lowerchunked/300", 200, 300, true},
        {"/lower/300", 200, 300, true},
        {"/http10/100", 200, 100, false},
        {"/close/100", 200, 100, false},
        {"/split/3000", 200, 3000, true},
        {"/status/403", 403, SIZE_MAX, true},
        {"/status/503", 503, SIZE_MAX, true},
        {"/drop/4000", -1, 0, false},
        {"/bigchunk", -1, 0, false},
        {"/missing", 404, 0, true},
    };
    // Each case gets its own key, 101 and upwards, so none reuses an earlier connection and the
    // idle count speaks of that case alone.
    uint64_t key = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const result r = fetch(url(c.path), "cs.iot.test", 0, ++key);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.code, c.code);
        // For the dropped and the oversized response the pattern is empty: a body that broke off
        // is not handed over in part.
        EXPECT_EQ(r.body, c.body == SIZE_MAX ? std::string("denied") : pattern(c.body));
        EXPECT_EQ(r.keep_alive, c.keep_alive);
        EXPECT_EQ(r.read_index, 77u);
        // Kept connections wait in the pool; the others are gone.
        EXPECT_EQ(idle(key), c.keep_alive ? 1u : 0u);
    }
}

TEST_F(FaultServer, RequestTextPortAndRange)
{
    struct {
        bool port_in_url;
        std::string host_arg;
        uint64_t range_end;
        bool path_only;
    } cases[] = {
        {true, "cs.iot.test", 0, false},
        {true, "cs.iot.test", 1023, false},
        // No port in the address: 443 (which the test resolver maps here).
        {false, "cs.iot.test", 0, false},
        // A target that is a path takes the port of the host text.
        {true, "cs.iot.test:" + std::to_string(port), 99, true},
    };
    uint64_t key = 10;
    for (const auto &c : cases) {
        const std::string u = c.path_only ? "/ok/2000" : url("/ok/2000", c.port_in_url);
        const result r = fetch(u, c.host_arg, c.range_end, ++key);
        ASSERT_FALSE(r.timed_out);
        // A range_end of 0 means no range at all, so the whole file is expected with 200, not its
        // first byte with 206.
        EXPECT_EQ(r.code, c.range_end ? 206 : 200);
        // The end is inclusive: 1023 gives 1024 bytes and 99 gives 100.
        EXPECT_EQ(r.body, pattern(c.range_end ? size_t(c.range_end + 1) : 2000));
        EXPECT_EQ(r.range_end, c.range_end);
        const QJsonObject req = requests().back();
        // The target is sent as it was given, so a full address appears whole in the request line.
        EXPECT_EQ(req["line"].toString().toStdString(), "GET " + u + " HTTP/1.1");
        QStringList want{"Host: cs.iot.test" + QString(c.port_in_url ? ":" + QString::number(port) : ""),
                         "User-Agent: Hello"};
        if (c.range_end)
            want << "Range: bytes=0-" + QString::number(c.range_end);
        QStringList got;
        for (const auto &v : req["head"].toArray())
            got << v.toString();
        // The lists are compared whole, so an additional header or another order fails too.
        EXPECT_EQ(got, want);
    }
}

TEST_F(FaultServer, LineBreaksInTargetOrHostAreRefused)
{
    // Taken first, so the end of the test can show that the refused requests never reached the
    // server.
    const size_t before = requests().size();
    const std::string bad[][2] = {
        {url("/ok/5") + "\r\nX-Injected: 1", "cs.iot.test"},
        {url("/ok/5") + "\nX: 1", "cs.iot.test"},
        {url("/ok/5"), "cs.iot.test\r\nX: 1"},
        {url("/ok/5"), "cs.iot.test:99999"},
    };
    for (const auto &b : bad) {
        // A refused read still calls back with -1 besides returning -2 from start_get; without the
        // callback this fetch would time out.
        const result r = fetch(b[0], b[1], 0);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.start_ret, -2);
        EXPECT_EQ(r.code, -1);
        EXPECT_FALSE(r.keep_alive);
    }
    // Also on a connection that is open already.
    ASSERT_EQ(fetch(url("/ok/5"), "cs.iot.test", 0).code, 200);
    // Takes the connection the good read just left under key 1. The refusal does not give it back,
    // hence no idle client below.
    const result r = fetch(url("/ok/5") + "\r\nX: 1", "cs.iot.test", 0);
    EXPECT_EQ(r.start_ret, -2);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(idle(), 0u);
    // The one request added is the good read between the refused ones.
    EXPECT_EQ(requests().size(), before + 1);
}

TEST_F(FaultServer, PoolReusesKeptConnectionsAndDropsClosedOnes)
{
    const result a = fetch(url("/ok/10"), "cs.iot.test", 0);
    const result b = fetch(url("/chunked/10"), "cs.iot.test", 0);
    ASSERT_EQ(a.code, 200);
    ASSERT_EQ(b.code, 200);
    EXPECT_EQ(a.client_id, b.client_id);
    auto reqs = requests();
    ASSERT_GE(reqs.size(), 2u);
    // The client id shows that the object was reused; the server's own connection number shows
    // that the socket was too.
    EXPECT_EQ(reqs[reqs.size() - 1]["conn"], reqs[reqs.size() - 2]["conn"]);

    // Two clients of one key: the first is closed by its peer after it went
    // back to the pool, the second stays; the pool hands out the second.
    std::shared_ptr<cloud_storage_http> first, second;
    auto done1 = std::make_shared<std::promise<int>>(), done2 = std::make_shared<std::promise<int>>();
    // Both are taken before either has finished a read; otherwise the second call could get the
    // first client back from the pool.
    on_loop([&] {
        first = pool->get_http_client(5);
        second = pool->get_http_client(5);
        first->start_get(url("/okclose/3"), "cs.iot.test", [done1](const cs_callback_data &d) { done1->set_value(d.http_code); }, 1, 0, "");
        return 0;
    });
    ASSERT_EQ(done1->get_future().get(), 200);
    on_loop([&] {
        second->start_get(url("/ok/3"), "cs.iot.test", [done2](const cs_callback_data &d) { done2->set_value(d.http_code); }, 2, 0, "");
        return 0;
    });
    ASSERT_EQ(done2->get_future().get(), 200);
    EXPECT_EQ(idle(5), 2u);
    // The peer's close reaches the loop thread some time after the response, so the state is
    // waited for and not checked at once.
    ASSERT_TRUE(yd::test::waitUntil([&] { return first->status() == status_close; }, 5000));
    // A closed client answers a read at once with a failure, never silence.
    auto done3 = std::make_shared<std::promise<int>>();
    // The start itself returns 0 here and only the callback reports -1, unlike a malformed
    // request, which already returns -2.
    EXPECT_EQ(on_loop([&] {
                  return first->start_get(url("/ok/3"), "cs.iot.test",
                                          [done3](const cs_callback_data &d) { done3->set_value(d.http_code); }, 3, 0,
                                          "");
              }),
              0);
    auto f3 = done3->get_future();
    ASSERT_EQ(f3.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(f3.get(), -1);
    std::shared_ptr<cloud_storage_http> got = on_loop([&] { return pool->get_http_client(5); });
    EXPECT_EQ(got, second);
    // The pool held two clients and handed out one; the closed one was dropped on the way instead
    // of being left for a later caller.
    EXPECT_EQ(idle(5), 0u);
    // A client from a pool with no connected one is new.
    std::shared_ptr<cloud_storage_http> fresh = on_loop([&] { return pool->get_http_client(5); });
    EXPECT_NE(fresh, second);
    EXPECT_EQ(fresh->status(), status_uninitialized);

    // The pool's stop closes its idle connections.
    on_loop([&] {
        // Put back so that stop finds an idle connection to close; a client that is handed out is
        // not in the pool.
        pool->put_http_client(got);
        pool->stop("test");
        return 0;
    });
    ASSERT_TRUE(yd::test::waitUntil([&] { return got->status() == status_close; }, 5000));
    EXPECT_EQ(idle(5), 0u);
}

TEST_F(FaultServer, NoServerGivesAFailure)
{
    // Nothing listens on that port: the read fails with -1, never silence.
    QTcpServer s;
    // Port 0 lets the system choose a free port; closing the listener then leaves a port number
    // with nobody behind it.
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 dead = s.serverPort();
    s.close();
    const result r = fetch("https://cs.iot.test:" + std::to_string(dead) + "/ok/1", "cs.iot.test", 0);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, -1);
    EXPECT_TRUE(r.body.empty());
    EXPECT_FALSE(r.keep_alive);
}

TEST_F(FaultServer, ServerThatNeverAnswersEndsWithTheReceiveTimeOut)
{
    // On the manual clock: the client's timers follow it from their making.
    const cloud_test::manual_time manual;
    const auto clk = manual.clock;
    // Taken only after the manual clock is in place, since timers made earlier would run on real
    // time.
    std::shared_ptr<cloud_storage_http> c = on_loop([&] { return pool->get_http_client(9); });
    auto done = std::make_shared<std::promise<int>>();
    on_loop([&] {
        return c->start_get(url("/silent"), "cs.iot.test",
                            [done](const cs_callback_data &d) { done->set_value(d.http_code); }, 1, 0, "");
    });
    // The clock may move only once the server has seen the request, so that the simulated seconds
    // count as waiting for the answer and not as connecting.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        auto r = requests();
        return !r.empty() && r.back()["line"].toString().contains("/silent");
    }));
    auto f = done->get_future();
    // 25 s of silence are allowed; the second after them ends the read.
    for (int s = 0; s < 25; ++s) {
        clk->advance(1000);
        // An empty round trip through the loop thread after each step, so the advance is not one
        // jump of 25 s from the loop's point of view.
        on_loop([] { return 0; });
    }
    // This wait is in real time: it gives a timer that fires too early the chance to show itself.
    EXPECT_EQ(f.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    clk->advance(1000);
    ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(f.get(), -1);
    EXPECT_EQ(c->last_stop_reason(), "recv_time_out");
    // A connection that timed out must not be offered again, as a late answer would be taken for
    // that of the next read.
    EXPECT_EQ(idle(9), 0u);
}

// nginx serving files made here, curl reading the same bytes.
class NginxStore : public HttpStoreFixture {
protected:
    void SetUp() override
    {
        HttpStoreFixture::SetUp();
        const auto &c = ydc_test::test_certs();
        {
            // Finds a free port and releases it at the end of this block, before nginx has to bind
            // it.
            QTcpServer s;
            ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
            port = s.serverPort();
        }
        // The fixed seed gives the same bytes on each run; the cast below keeps the low 8 bits of
        // each number.
        std::mt19937 gen(5);
        for (const auto &[name, size] : std::vector<std::pair<QString, int>>{{"0.seg", 300000}, {"1.seg", 70001}}) {
            QByteArray data(size, '\0');
            for (auto &b : data)
                b = char(gen());
            files[name] = data;
            tmp.write("site/" + name, data);
        }
        // The %1 to %4 are the directory, port, certificate and key. "daemon off" keeps nginx a
        // direct child, so that terminate reaches it, and the high keepalive_requests keeps nginx
        // from ending the one connection the test counts on.
        const QString conf = QString(R"(user root;
daemon off;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1; uwsgi_temp_path %1; scgi_temp_path %1;
  server { listen 127.0.0.1:%2 ssl; server_name cs.iot.test; ssl_certificate %3; ssl_certificate_key %4;
           root %1/site; keepalive_requests 1000; }
}
)")
                                 .arg(tmp.path())
                                 .arg(port)
                                 .arg(c.server_cert, c.server_key);
        tmp.write("nginx.conf", conf.toUtf8());
        nginx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        nginx.start("nginx", {"-p", tmp.path(), "-c", tmp.file("nginx.conf")});
        ASSERT_TRUE(nginx.waitForStarted(yd::test::kProcessStartGuardMs));
        // A started process is not yet a listening one, so connections are tried until one is
        // accepted.
        ASSERT_TRUE(yd::test::waitUntil([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        }, 10000));
        ydc_test::point_platform_at(port);
    }
    void TearDown() override
    {
        HttpStoreFixture::TearDown();
        nginx.terminate();
        nginx.waitForFinished(5000);
    }
    std::string url(const QString &name) const
    {
        return "https://cs.iot.test:" + std::to_string(port) + "/" + name.toStdString();
    }
    // Fetches the same bytes by an independent client. curl does not use the platform override, so
    // it is given the address of the name and the test certificate authority itself; as in fetch,
    // 0 means no range.
    QByteArray curl(const QString &name, uint64_t range_end)
    {
        QStringList args{"-s", "--cacert", tmp.write("ca.pem", ydc_test::test_certs().ca_pem.toUtf8()), "--resolve",
                         QString("cs.iot.test:%1:127.0.0.1").arg(port)};
        if (range_end)
            args << "-r" << QString("0-%1").arg(range_end);
        args << QString::fromStdString(url(name));
        QProcess p;
        p.start("curl", args);
        p.waitForFinished(20000);
        EXPECT_EQ(p.exitCode(), 0);
        return p.readAllStandardOutput();
    }
    yd::test::TempDir tmp;
    QProcess nginx;
    quint16 port = 0;
    std::map<QString, QByteArray> files;
};

TEST_F(NginxStore, WholeAndRangedReadsMatchCurl)
{
    // The end 299999 is the last byte of the 300000 byte file: the content equals a full read, but
    // the status is 206 because a range was asked for.
    struct {
        const char *name;
        uint64_t range_end;
        int code;
    } cases[] = {
        {"0.seg", 0, 200},       {"0.seg", 1023, 206}, {"1.seg", 0, 200},
        {"1.seg", 65535, 206},   {"0.seg", 299999, 206},
        // Beyond the end nginx gives the whole file as the range.
        {"1.seg", 1000000, 206},
    };
    std::set<uint32_t> clients;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.range_end));
        // Uses the default key throughout, which is what lets the reads share one connection.
        const result r = fetch(url(c.name), "cs.iot.test", c.range_end);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.keep_alive);
        const QByteArray ref = curl(c.name, c.range_end);
        const QByteArray &file = files[c.name];
        // Checks the reference itself against the file. For 1000000 left() is asked for more than
        // the 70001 bytes there are and returns the whole file.
        EXPECT_EQ(ref, c.range_end ? file.left(int(c.range_end + 1)) : file);
        // Compared inside EXPECT_TRUE so that a mismatch does not print up to 300000 random bytes.
        EXPECT_TRUE(QByteArray::fromStdString(r.body) == ref);
        clients.insert(r.client_id);
    }
    // Every read went over the one kept connection.
    EXPECT_EQ(clients.size(), 1u);
    EXPECT_EQ(idle(), 1u);

    // An error status with a complete body does not cost the connection.
    const result missing = fetch(url("9.seg"), "cs.iot.test", 0);
    EXPECT_EQ(missing.code, 404);
    EXPECT_TRUE(missing.keep_alive);
}

} // namespace
