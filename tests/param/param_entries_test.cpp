// The parameter entries: which page operation each request type reaches,
// how page answers become result codes, the reply buffer's limits, refused
// requests, and the road from the SDK facade to a page.

#include "cparambase.h"
#include "devlog.h"
#include "parampageregistry.h"
#include "sdk_facade.h"
#include "wrapper_api.h"
#include "wrapper_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the operation a request reached and answers what the test set.
class ProbePage : public CParamBase {
public:
    // Stays empty until a page operation runs, so an empty string after a request shows that the
    // request was turned away before the page.
    std::string called;
    std::string reply = "{}\n";
    // The page's own scale, not the entry's: 1 becomes result 0, 2 becomes -18, and the other
    // values tried here become -1.
    int32_t setResult = 1;
    bool throwJson = false;
    // One element per operation reached, in call order, so a test can see which device each call
    // was made for.
    std::vector<void *> contexts;

    // All the overrides funnel through here. The record is made before the throw, so a call that
    // ends in an exception still shows up in called and contexts. The context member comes from
    // the base class and must already hold the caller's device when an operation starts.
    std::string note(const std::string &what)
    {
        called = what;
        contexts.push_back(context);
        // jsoncpp throws when text is converted to a number. The converted value is of no
        // interest; the statement is there for a genuine library exception raised inside a page
        // operation.
        if (throwJson)
            Json::Value("text").asInt(); // a value of the wrong kind in the page's data
        return reply;
    }
    // Goes through note for the record and the possible throw, then drops the text reply, since a
    // set answers with a number.
    int32_t noteSet(const std::string &what)
    {
        note(what);
        return setResult;
    }
    // The data follows a space, so a request without data is recorded as "queryWithData " with the
    // space at the end, and the expected strings must keep it.
    std::string queryWithData(std::string data) override { return note("queryWithData " + data); }
    std::string query(bool defaults) override { return note(defaults ? "query defaults" : "query"); }
    std::string queryExtra() override { return note("queryExtra"); }
    std::string queryIndex(int32_t index) override { return note("queryIndex " + std::to_string(index)); }
    std::string queryType(int32_t type) override { return note("queryType " + std::to_string(type)); }
    std::string queryTemporary() override { return note("queryTemporary"); }
    int32_t set(std::string data) override { return noteSet("set " + data); }
    int32_t setIndex(int32_t index, std::string data) override
    {
        return noteSet("setIndex " + std::to_string(index) + " " + data);
    }
    int32_t setExtra(std::string data) override { return noteSet("setExtra " + data); }
    int32_t setExtra2(std::string data) override { return noteSet("setExtra2 " + data); }
};

// Ids no page of the program uses.
constexpr ParamPageId kProbeId = 990001;
// Served by a plain CParamBase, so requests to this id meet the base class's own answers.
constexpr ParamPageId kBaseId = 990002;

// The registry is shared by the whole process and keeps the first page inserted for an id. The
// pages are therefore inserted once for the suite, while the probe's state is reset and fresh
// device contexts are made for each test.
class ParamEntries : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        param_registry_ensure();
        auto page = std::make_unique<ProbePage>();
        // The raw pointer is taken before the move, as the registry owns the page afterwards. It
        // stays usable because the registry goes on holding that page.
        s_probe = page.get();
        ParamPageRegistry::instance().insert(kProbeId, std::move(page));
        ParamPageRegistry::instance().insert(kBaseId, std::make_unique<CParamBase>());
    }
    // Also called by hand inside table loops, to clear the probe between cases. It leaves the
    // buffer, the context and the devices as they are.
    void SetUp() override
    {
        probe().called.clear();
        probe().reply = "{}\n";
        probe().setResult = 1;
        probe().throwJson = false;
        probe().contexts.clear();
    }
    static ProbePage &probe() { return *s_probe; }

    // The rest is pasted in unchecked before the closing brace, so it must be empty or begin with
    // a comma: message 7 with ", \"type\": 3" gives {"message": 7, "type": 3}.
    static std::string request(int message, const std::string &rest)
    {
        return "{\"message\": " + std::to_string(message) + rest + "}";
    }
    int query(const std::string &req, int size = 256)
    {
        // The '#' filling makes an untouched buffer recognisable after a failure. At least one
        // byte is allocated so that buffer[0] exists even for size 0, while the entry is still
        // told the size asked for.
        buffer.assign(size_t(std::max(size, 1)), '#');
        return param_query(context, req.c_str(), buffer.data(), size);
    }
    // Reads up to the first NUL, so it may be called only after a successful query; a buffer still
    // full of '#' has no terminator.
    std::string text() const { return std::string(buffer.data()); }

    // Destroys whatever deviceA and deviceB hold at the end, so a test that replaces one of them
    // must destroy the old context itself.
    void TearDown() override
    {
        sdk_destroy_device_context(0, deviceA);
        sdk_destroy_device_context(0, deviceB);
    }
    // Device contexts that are never logged in: the entries only keep them.
    void *deviceA = sdk_create_device_context(0);
    void *deviceB = sdk_create_device_context(0);
    // Members are initialised in declaration order, so this must stay below deviceA. Tests may
    // point it at another device to change who query asks for.
    void *context = deviceA;
    std::vector<char> buffer;
    static ProbePage *s_probe;
};
ProbePage *ParamEntries::s_probe = nullptr;

TEST_F(ParamEntries, EachQueryTypeReachesItsOperation)
{
    // The table walks the edges of the ranges: 0 and 254 reach the per-index query and 255
    // nothing, 300 and 554 reach the per-type query and 555 nothing. Type 2000 is a set type and
    // has no query behind it.
    const struct {
        std::string rest;
        std::string operation; // empty: nothing answers, result -1
    } cases[] = {
        {", \"type\": 1000", "query"},
        {", \"type\": 1200", "query defaults"},
        {", \"type\": 900, \"data\": \"{\\\"a\\\": 1}\"", "queryWithData {\"a\": 1}"},
        {", \"type\": 900", "queryWithData "},
        {", \"type\": 1100", "queryTemporary"},
        {", \"type\": 1300", "queryExtra"},
        {", \"type\": 300", "queryType 300"},
        {", \"type\": 554", "queryType 554"},
        {", \"type\": 0", "queryIndex 0"},
        {", \"type\": 254", "queryIndex 254"},
        {"", "queryIndex 0"}, // no type: the per-index query of index 0
        {", \"type\": 255", ""},
        {", \"type\": 555", ""},
        {", \"type\": 999", ""},
        {", \"type\": -1", ""},
        {", \"type\": 2000", ""},
    };
    for (const auto &c : cases) {
        // Without this reset a refused case would still see the operation recorded by the case
        // before it.
        SetUp();
        const int result = query(request(kProbeId, c.rest));
        EXPECT_EQ(probe().called, c.operation) << c.rest;
        EXPECT_EQ(result, c.operation.empty() ? -1 : 0) << c.rest;
        if (!c.operation.empty()) {
            EXPECT_EQ(text(), "{}\n") << c.rest;
        }
    }
}

TEST_F(ParamEntries, EachSetTypeReachesItsOperationAndOthersAreRefusedUncalled)
{
    // The types 1000 and 900 are valid for queries, yet a set refuses them: the two entries have
    // separate tables and share just the per-index range.
    const struct {
        int type;
        std::string operation;
    } cases[] = {
        {2000, "set v"}, {800, "setExtra v"}, {801, "setExtra2 v"}, {0, "setIndex 0 v"}, {254, "setIndex 254 v"},
        {-1, ""},        {255, ""},           {1000, ""},           {900, ""},
    };
    for (const auto &c : cases) {
        SetUp();
        const int result = param_set(context, request(kProbeId, ", \"type\": " + std::to_string(c.type)).c_str(), "v");
        EXPECT_EQ(probe().called, c.operation) << c.type;
        EXPECT_EQ(result, c.operation.empty() ? -1 : 0) << c.type;
    }
}

TEST_F(ParamEntries, PageAnswersBecomeResultCodes)
{
    // The special answers are matched whole and with case: "err" fails, but "err\n" and "no_rigHT"
    // are ordinary replies and reach the caller. An empty reply gives -6, the same code as a
    // buffer that is too small.
    const struct {
        std::string reply;
        int result;
    } queries[] = {{"err", -1}, {"no_right", -18}, {"", -6}, {"no_rigHT", 0}, {"err\n", 0}, {"suc", 0}};
    for (const auto &q : queries) {
        probe().reply = q.reply;
        EXPECT_EQ(query(request(kProbeId, ", \"type\": 1000")), q.result) << q.reply;
        if (q.result == 0)
            EXPECT_EQ(text(), q.reply);
        else
            EXPECT_EQ(buffer[0], '#') << "the buffer is written only on success: " << q.reply;
    }
    const struct {
        int32_t page;
        int result;
    } sets[] = {{1, 0}, {2, -18}, {0, -1}, {3, -1}, {-1, -1}};
    for (const auto &s : sets) {
        probe().setResult = s.page;
        EXPECT_EQ(param_set(context, request(kProbeId, ", \"type\": 2000").c_str(), "{}"), s.result) << s.page;
    }
}

TEST_F(ParamEntries, AReplyIsCopiedWithItsNulOrNotAtAll)
{
    const int size = 16;
    // Fifteen characters and the NUL fill the 16 bytes exactly. The second reply has 16 characters
    // and would need 17 bytes, so it is refused.
    probe().reply = std::string(size - 1, 'x');
    ASSERT_EQ(query(request(kProbeId, ", \"type\": 1000"), size), 0);
    EXPECT_EQ(text(), probe().reply);
    EXPECT_EQ(buffer[size - 1], '\0');

    probe().reply = std::string(size, 'y');
    EXPECT_EQ(query(request(kProbeId, ", \"type\": 1000"), size), -6);
    // The string is built with an explicit length because the untouched buffer holds no NUL to
    // stop at.
    EXPECT_EQ(std::string(buffer.data(), size_t(size)), std::string(size, '#')) << "a reply is never cut";
    EXPECT_EQ(param_query(context, request(kProbeId, ", \"type\": 1000").c_str(), nullptr, 0), -6);
}

TEST_F(ParamEntries, MalformedOrUnaddressedRequestsAreRefusedBeforeAnyPage)
{
    // The cases also fix the order of the checks. A null context wins over text that does not
    // parse (-4), a malformed request gives -3, and an unknown page gives -11 even when the type,
    // 77777, is unknown too. The number 1e12 is refused because it does not fit a 32-bit type.
    const struct {
        void *context;
        std::string request;
        int result;
    } cases[] = {
        {nullptr, "not json", -4},
        {nullptr, request(kProbeId, ", \"type\": 1000"), -4},
        {deviceA, "[1]", -3},
        {deviceA, "3", -3},
        {deviceA, "not json", -3},
        {deviceA, "{\"message\": \"990001\", \"type\": 1000}", -3},
        {deviceA, request(kProbeId, ", \"type\": \"1000\""), -3},
        {deviceA, request(kProbeId, ", \"type\": 1e12"), -3},
        {deviceA, request(4242, ", \"type\": 1000"), -11},
        {deviceA, request(4242, ", \"type\": 77777"), -11},
    };
    for (const auto &c : cases) {
        SetUp();
        buffer.assign(64, '#');
        // The entry is called directly because the query helper would pass the fixture's context
        // instead of the case's.
        EXPECT_EQ(param_query(c.context, c.request.c_str(), buffer.data(), 64), c.result) << c.request;
        EXPECT_EQ(param_set(c.context, c.request.c_str(), "{}"), c.result) << c.request;
        EXPECT_TRUE(probe().called.empty()) << c.request;
    }
    // "data" must be text for a query; a set header's "data" is not read.
    const std::string objectData = request(kProbeId, ", \"type\": 2000, \"data\": {\"a\": 1}");
    EXPECT_EQ(query(request(kProbeId, ", \"type\": 900, \"data\": {\"a\": 1}")), -3);
    EXPECT_TRUE(probe().called.empty());
    // The value to set comes from the third argument, so the page receives "v" and the object in
    // the header does no harm.
    EXPECT_EQ(param_set(context, objectData.c_str(), "v"), 0);
    EXPECT_EQ(probe().called, "set v");
}

TEST_F(ParamEntries, AWrongKindOfValueInsideAPageFailsTheCallOnly)
{
    probe().throwJson = true;
    EXPECT_EQ(query(request(kProbeId, ", \"type\": 1000")), -1);
    EXPECT_EQ(param_set(context, request(kProbeId, ", \"type\": 2000").c_str(), "{}"), -1);
    probe().throwJson = false;
    // The exceptions above must leave nothing held behind them: if whatever keeps calls one at a
    // time stayed locked after a throw, this call could not get through.
    EXPECT_EQ(query(request(kProbeId, ", \"type\": 1000")), 0) << "the page still serves";
}

TEST_F(ParamEntries, OperationsAPageDoesNotAnswerFailInsteadOfReportingSuccess)
{
    // Queries fail; sets change nothing and say so, rather than report done.
    for (int type : {1000, 1200, 900, 1100, 1300, 300, 7})
        EXPECT_EQ(query(request(kBaseId, ", \"type\": " + std::to_string(type))), -1) << type;
    // Type 7 stands for the per-index set here, as it does for the per-index query above.
    for (int type : {2000, 800, 801, 7})
        EXPECT_EQ(param_set(context, request(kBaseId, ", \"type\": " + std::to_string(type)).c_str(), "{}"), -1)
            << type;
    // The device log page answers only its search.
    EXPECT_EQ(query(request(Devlog::kMessageId, ", \"type\": 1000")), -1);
    EXPECT_EQ(param_set(context, request(Devlog::kMessageId, ", \"type\": 2000").c_str(), "{}"), -1);
}

TEST_F(ParamEntries, ASetWritesOnlyTheRecordsReadForItsDeviceAndIndex)
{
    // A page whose set relies on its read.
    auto page = std::make_unique<ProbePage>();
    ProbePage *reader = page.get();
    constexpr ParamPageId id = 990004;
    // The third argument ties sets to an earlier read. The probe page is inserted without it and
    // accepts a set with no read before it.
    ParamPageRegistry::instance().insert(id, std::move(page), SetRule::AfterRead);
    auto setOf = [&](void *device, int type) {
        return param_set(device, request(id, ", \"type\": " + std::to_string(type)).c_str(), "{}");
    };
    // Changes the fixture's context and leaves it changed, whereas setOf takes its device as an
    // argument and does not depend on the last read.
    auto readOf = [&](void *device, int type) {
        context = device;
        return query(request(id, ", \"type\": " + std::to_string(type)));
    };
    // Two kinds of read are told apart: a whole read (1000 or 1200) permits a whole set, and a
    // per-index read permits a set of that same index. For example, after deviceA's whole read and
    // deviceB's read of index 3, deviceA may still set 2000, but deviceB may not, having read a
    // single index.
    const struct {
        const char *what;
        std::vector<std::pair<void *, int>> reads; // (device, query type) in order
        void *setDevice;
        int setType;
        int result;
    } cases[] = {
        {"no read at all", {}, deviceA, 2000, -1},
        {"read of the same device", {{deviceA, 1000}}, deviceA, 2000, 0},
        {"defaults count as a read", {{deviceA, 1200}}, deviceA, 2000, 0},
        {"another device read in between", {{deviceA, 1000}, {deviceB, 1000}}, deviceA, 2000, -1},
        {"the other device's own set", {{deviceA, 1000}, {deviceB, 1000}}, deviceB, 2000, 0},
        {"per-index set after its index", {{deviceA, 3}}, deviceA, 3, 0},
        {"per-index set after another index", {{deviceA, 4}}, deviceA, 3, -1},
        {"per-index set after a whole read", {{deviceA, 1000}}, deviceA, 3, -1},
        {"whole set after a per-index read", {{deviceA, 3}}, deviceA, 2000, -1},
        // A per-index read refreshes its channel in the whole read's records.
        {"whole set after a whole read and a per-index read", {{deviceA, 1000}, {deviceA, 3}}, deviceA, 2000, 0},
        {"whole set after a whole read and two per-index reads", {{deviceA, 1200}, {deviceA, 3}, {deviceA, 40}},
         deviceA, 2000, 0},
        // A page refreshes only the records of the device they were read
        // from (the live view's colour panel of another camera): the whole
        // read still stands.
        {"whole set after another device's per-index read", {{deviceA, 1000}, {deviceB, 3}}, deviceA, 2000, 0},
        {"whole set after another device's per-index read and set", {{deviceA, 1000}, {deviceB, 3}, {deviceA, 4}},
         deviceA, 2000, 0},
        {"the other device's whole set after its per-index read alone", {{deviceA, 1000}, {deviceB, 3}}, deviceB,
         2000, -1},
        {"per-index set after a whole read and its index", {{deviceA, 1000}, {deviceA, 3}}, deviceA, 3, 0},
    };
    for (const auto &c : cases) {
        // Forget earlier reads: a read that fails leaves nothing to write.
        reader->reply = "err";
        readOf(deviceA, 1000);
        reader->reply = "{}\n";
        for (const auto &r : c.reads)
            ASSERT_EQ(readOf(r.first, r.second), 0) << c.what;
        // The reads were recorded too, so the name is cleared here to make the check below speak
        // of the set alone.
        reader->called.clear();
        EXPECT_EQ(setOf(c.setDevice, c.setType), c.result) << c.what;
        EXPECT_EQ(reader->called.empty(), c.result != 0) << c.what << ": the page is not reached without its read";
    }
    // A device removed and another opened (perhaps at the same address) is
    // another device.
    ASSERT_EQ(readOf(deviceA, 1000), 0);
    // Destroying before creating lets the allocator hand out the same address again, so a
    // comparison of pointers alone could take the new context for the one that read.
    sdk_destroy_device_context(0, deviceA);
    deviceA = sdk_create_device_context(0);
    EXPECT_EQ(setOf(deviceA, 2000), -1) << "a new context is not the one that read";
    // A failed or refused read leaves nothing to write either.
    for (const char *failed : {"err", "no_right"}) {
        reader->reply = "{}\n";
        // A good read comes first in each step, so that a refused set shows the failed read
        // cancelling it and not merely that no read was made.
        ASSERT_EQ(readOf(deviceA, 1000), 0);
        reader->reply = failed;
        readOf(deviceA, 1000);
        EXPECT_EQ(setOf(deviceA, 2000), -1) << failed;
        // A failed per-index read of the device may have refreshed a part.
        reader->reply = "{}\n";
        ASSERT_EQ(readOf(deviceA, 1000), 0);
        reader->reply = failed;
        // The read of index 3 fails for the device that holds the whole read, and that withdraws
        // the permission for the whole set as well.
        readOf(deviceA, 3);
        EXPECT_EQ(setOf(deviceA, 2000), -1) << failed << " per-index read";
        // One of another device fails there and leaves this one's alone.
        reader->reply = "{}\n";
        ASSERT_EQ(readOf(deviceA, 1000), 0);
        reader->reply = failed;
        readOf(deviceB, 3);
        EXPECT_EQ(setOf(deviceA, 2000), 0) << failed << " per-index read of another device";
    }
}

TEST_F(ParamEntries, TheTemporaryQueryNeedsAContextAndReportsNothingElse)
{
    temporary_param_request t{};
    EXPECT_EQ(param_query_temp(nullptr, &t), -4);
    void *device = sdk_create_device_context(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(param_query_temp(device, &t), 0) << "a device that is not logged in is not reported";
    // With a valid context a null request is accepted and gives 0, just like a zeroed one.
    EXPECT_EQ(param_query_temp(device, nullptr), 0);
    sdk_destroy_device_context(0, device);
}

TEST_F(ParamEntries, OnePageObjectServesEveryDeviceAndKeepsTheLastCallsContext)
{
    ASSERT_EQ(query(request(kProbeId, ", \"type\": 1000")), 0);
    context = deviceB;
    ASSERT_EQ(query(request(kProbeId, ", \"type\": 1000")), 0);
    EXPECT_EQ(probe().contexts, (std::vector<void *>{deviceA, deviceB}));
    // The context remains on the page after the call has returned; it is replaced by the next
    // call, not cleared.
    EXPECT_EQ(probe().context, deviceB);
    // A second insert for the same id returns false and leaves the registered page in place, which
    // the pointer comparison below confirms.
    EXPECT_FALSE(ParamPageRegistry::instance().insert(kProbeId, std::make_unique<CParamBase>()))
        << "an id keeps its first page";
    EXPECT_EQ(ParamPageRegistry::instance().find(kProbeId)->page.get(), &probe());
}

TEST_F(ParamEntries, CallsFromSeveralThreadsReachThePageOneAtATime)
{
    // The page notes its context on entry and checks it on exit: an
    // overlapping call would change it in between.
    struct Racer : CParamBase {
        // Atomic, because the counters must stay reliable in the very case the test looks for,
        // when several threads are inside at once.
        std::atomic<int> inside{0}, overlaps{0}, calls{0};
        std::string query(bool) override
        {
            // fetch_add returns the value before the addition, so anything but 0 means another
            // thread was already in this operation.
            if (inside.fetch_add(1) != 0)
                overlaps++;
            void *mine = context;
            // Gives the other threads a chance to run in the middle of the operation, which makes
            // a missing exclusion far more likely to show.
            std::this_thread::yield();
            // Catches what the inside counter cannot: a call that has already changed the page's
            // context but has not yet entered the operation.
            if (context != mine)
                overlaps++;
            inside.fetch_sub(1);
            calls++;
            return "{}\n";
        }
    };
    auto page = std::make_unique<Racer>();
    Racer *racer = page.get();
    ParamPageRegistry::instance().insert(990003, std::move(page));
    std::vector<std::thread> threads;
    void *devices[4];
    // Each thread gets its own device; with a shared one the context would look unchanged even if
    // calls overlapped.
    for (void *&d : devices)
        d = sdk_create_device_context(0);
    // The thread number is captured by value because the loop goes on changing t. The devices can
    // be captured by reference, as the threads are joined before the array goes away.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            char out[16];
            for (int i = 0; i < 200; ++i)
                param_query(devices[t], "{\"message\": 990003, \"type\": 1000}", out, sizeof out);
        });
    // Joining comes before the contexts are destroyed and the counters are read, since the threads
    // use both until they end.
    for (auto &t : threads)
        t.join();
    for (void *d : devices)
        sdk_destroy_device_context(0, d);
    // Four threads with 200 calls each make 800, so this also shows that no request was turned
    // away before the page.
    EXPECT_EQ(racer->calls, 800);
    EXPECT_EQ(racer->overlaps, 0);
}

TEST_F(ParamEntries, TheFacadeReachesThePagesOnceInstalled)
{
    void *device = sdk_create_device_context(0);
    ASSERT_NE(device, nullptr);
    char out[64] = {};
    const std::string req = request(kProbeId, ", \"type\": 1000");
    // Starts from a known state whatever ran earlier, because the installed entries outlive a
    // single test. Without them the facade answers -11, the code also used for an unknown page.
    ydw::set_param_entries(nullptr, nullptr);
    EXPECT_EQ(sdk_query_param(0, device, req.c_str(), out, sizeof out), -11) << "no framework: no page";
    param_install();
    EXPECT_EQ(sdk_query_param(0, device, req.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "{}\n");
    // The facade hands its device pointer on unchanged, and the page sees it as its context.
    EXPECT_EQ(probe().context, device);
    EXPECT_EQ(sdk_set_param(0, device, request(kProbeId, ", \"type\": 2000").c_str(), "d"), 0);
    EXPECT_EQ(probe().called, "set d");
    // Takes the entries out again so that a later test does not depend on this one having run.
    ydw::set_param_entries(nullptr, nullptr);
    sdk_destroy_device_context(0, device);
}

} // namespace
