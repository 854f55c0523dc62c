/*
 * Checks the load figures, from the text and arithmetic helpers up to a GPU sampler and a monitor
 * widget that read a made-up proc tree in a temporary folder. Processor, network and GPU loads are
 * differences between two readings, so those tests give a first reading as the baseline, write
 * higher counts and read again. The GPU tests move a manual clock forward between samples, while
 * the monitor test stops the widget's timer and makes the ticks by hand.
 */
#include "gpumanager.h"
#include "loadsampling.h"
#include "monitormanage.h"
#include "test_support.h"
#include "yd_clock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace yd::load;

namespace {

TEST(LoadText, RatesUseDecimalThresholdsAndBinaryDivisors)
{
    struct Case {
        quint32 bytes;
        bool in;
        const char *text;
    };
    // The unit changes when the bits pass a power of ten, but the value is divided by a power of
    // two. 125 bytes are 1000 bits and stay in bps; 126 bytes are 1008 bits, and 1008 / 1024 gives
    // 0.98 Kbps. So a value just past a threshold reads slightly below 1.
    const Case cases[] = {
        {0, true, "↓0.00 bps"},
        {125, true, "↓1000.00 bps"},
        {126, true, "↓0.98 Kbps"},
        {125001, true, "↓0.95 Mbps"},
        {125000000, true, "↓953.67 Mbps"},
        {125000001, false, "↑0.93 Gbps"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rateText(c.bytes, c.in), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(LoadText, CounterArithmetic)
{
    // The newer count comes first. From 4294967000 up to the wrap at 4294967296 are 296 octets,
    // and 1000 more follow: 1296.
    EXPECT_EQ(octetsSince(1000, 4294967000u), 1296u) << "one wrap is absorbed";
    EXPECT_EQ(octetsSince(5000, 0), 0u) << "the first sample counts nothing";
    // Octets become bits before they are compared with the link speed: 1250000 * 8 is 10 percent
    // of 100000000. A speed of 0 gives -1 instead of a division by zero.
    EXPECT_EQ(netBarValue(1250000, 100000000), 10);
    EXPECT_EQ(netBarValue(1, 0), -1);

    // lo has the most traffic, 1800 octets, but is not operational, so it loses to eth0 and eth1
    // with 200 each. One octet more on eth1 then decides.
    QList<NetRow> rows{{"lo", 900, 900, false, 0}, {"eth0", 100, 100, true, 0}, {"eth1", 150, 50, true, 0}};
    EXPECT_EQ(selectBusiest(rows), 1) << "equal traffic keeps the first listed";
    rows[2].inOctets = 151;
    EXPECT_EQ(selectBusiest(rows), 2);
    // With no operational row left, the result is still a valid index, that of lo, and not -1.
    rows[1].operational = rows[2].operational = false;
    EXPECT_EQ(selectBusiest(rows), 0);
}

TEST(LoadText, KernelFilesParse)
{
    // The cpu0 line counts part of the same time again, so only the total line may be read.
    const QByteArray stat = "cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 50 0 50 350 50 0 0 0 0 0\n";
    CpuTimes a, b;
    ASSERT_TRUE(parseProcStat(stat, a));
    ASSERT_TRUE(parseProcStat("cpu  200 0 200 1300 100 0 0 0 0 0\n", b));
    // Between the samples 200 ticks of work and 600 idle ticks pass: 200 / 800 is 25 percent. Two
    // equal samples have no ticks between them and must give 0, not divide by zero.
    EXPECT_EQ(cpuLoadPercent(a, b), 25);
    EXPECT_EQ(cpuLoadPercent(b, b), 0);
    EXPECT_FALSE(parseProcStat("garbage", a));

    // The load comes from MemAvailable, (1000 - 250) / 1000; MemFree would give 99. A total of 0
    // yields -1.
    EXPECT_EQ(memLoadPercent("MemTotal:  1000 kB\nMemFree: 10 kB\nMemAvailable:  250 kB\n"), 75);
    EXPECT_EQ(memLoadPercent("MemTotal: 0 kB\n"), -1);

    const QByteArray dev =
        "Inter-|   Receive                            |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets\n"
        "    lo: 5000000000 10 0 0 0 0 0 0 5000000000 10 0 0 0 0 0 0\n"
        "  eth0: 1234 5 0 0 0 0 0 0 5678 6 0 0 0 0 0 0\n";
    // The two heading lines give no rows. After the name, the first number is the received bytes
    // and the ninth the sent bytes. 5000000000 does not fit 32 bits and is kept as 705032704,
    // which the wrap handling of octetsSince relies on.
    const QList<NetRow> rows = parseProcNetDev(dev);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].inOctets, quint32(5000000000ULL & 0xffffffffu)) << "kept as a 32-bit counter";
    EXPECT_EQ(rows[1].name, "eth0");
    EXPECT_EQ(rows[1].outOctets, 5678u);

    DrmClient c;
    // Driver, device and client id together form the key. The capacity line shares the drm-engine-
    // prefix but holds no busy time, so it must not turn up as an engine.
    ASSERT_TRUE(parseDrmFdinfo("pos: 0\ndrm-driver: i915\ndrm-pdev: 0000:00:02.0\ndrm-client-id: 7\n"
                               "drm-engine-render: 2500000 ns\ndrm-engine-capacity-render: 1\ndrm-engine-video: 0 ns\n", c));
    EXPECT_EQ(c.key, "i915/0000:00:02.0/7");
    EXPECT_EQ(c.engineNs.value("render"), 2500000u);
    EXPECT_FALSE(c.engineNs.contains("capacity-render"));
    EXPECT_FALSE(parseDrmFdinfo("pos: 0\nflags: 02\n", c)) << "not a DRM client";

    // 250000000 ns busy in 1000000000 ns is a quarter. More busy time than the interval holds is
    // capped at 1, and an interval of 0 gives 0.
    EXPECT_FLOAT_EQ(busiestEngineShare({{"render", 250000000}, {"video", 100}}, 1000000000), 0.25f);
    EXPECT_FLOAT_EQ(busiestEngineShare({{"render", 3000000000ULL}}, 1000000000), 1.0f);
    EXPECT_FLOAT_EQ(busiestEngineShare({{"render", 5}}, 0), 0.0f);
}

// A fake /proc with one process holding a DRM device open.
TEST(GpuSampler, BusiestEngineOverTheInterval)
{
    yd::test::TempDir root;
    const QString dri = root.file("dri");
    QDir().mkpath(dri);
    root.write("dri/card0", "");
    QDir().mkpath(root.file("proc/42/fd"));
    QDir().mkpath(root.file("proc/42/fdinfo"));
    ASSERT_TRUE(QFile::link(dri + "/card0", root.file("proc/42/fd/5")));
    // Replaces the whole fdinfo file with a new running count. It has no drm-pdev line, so a
    // client must be followed without one as well.
    auto info = [&](quint64 render) {
        root.write("proc/42/fdinfo/5", "drm-driver: amdgpu\ndrm-client-id: 3\ndrm-engine-gfx: " + QByteArray::number(render)
                                            + " ns\ndrm-engine-dec: 0 ns\n");
    };
    yd::ManualClock clock;
    // Declared after the clock and therefore destroyed before it, so the clock outlives its guard.
    yd::ScopedClock guard(clock);
    GpuEngineSampler s(root.file("proc"));
    s.setDriDir(dri);
    ASSERT_TRUE(s.start());
    info(1000000000);
    clock.advance(1000);
    EXPECT_FLOAT_EQ(s.sample(), 0.0f) << "a client seen for the first time adds nothing";
    info(1250000000);
    clock.advance(1000);
    // The count grew by 250000000 ns while the clock moved on 1000 ms.
    EXPECT_FLOAT_EQ(s.sample(), 0.25f);

    GpuEngineSampler none(root.file("proc"));
    none.setDriDir(root.file("no-dri"));
    EXPECT_FALSE(none.start());
    EXPECT_FLOAT_EQ(none.sample(), 0.0f);
}

// Two adapters with a client each on their "render" engine, and two clients
// of the first adapter's "video" engine. An engine is one adapter's: the
// load is the busiest engine of the busiest adapter, never the sum of the
// same-named engines of two adapters; the clients of one engine add up.
TEST(GpuSampler, SameNamedEnginesOfTwoAdaptersAreNotAddedTogether)
{
    yd::test::TempDir root;
    const QString dri = root.file("dri");
    QDir().mkpath(dri);
    root.write("dri/card0", "");
    root.write("dri/card1", "");
    // Processes 41 and 42 both have client id 1 and differ only in the device, so the device must
    // be part of what tells clients apart.
    struct Client {
        const char *pid, *card, *pdev, *id, *engine;
        quint64 totalNs = 1000000000; // the kernel's running count
    } clients[] = {
        {"41", "card0", "0000:01:00.0", "1", "render"},
        {"42", "card1", "0000:02:00.0", "1", "render"},
        {"43", "card0", "0000:01:00.0", "2", "video"},
        {"44", "card0", "0000:01:00.0", "3", "video"},
    };
    for (const Client &c : clients) {
        QDir().mkpath(root.file(QString("proc/%1/fd").arg(c.pid)));
        QDir().mkpath(root.file(QString("proc/%1/fdinfo").arg(c.pid)));
        ASSERT_TRUE(QFile::link(dri + "/" + c.card, root.file(QString("proc/%1/fd/5").arg(c.pid))));
    }
    // Each client busy for the given share of the next second.
    auto run = [&](std::initializer_list<double> shares) {
        auto share = shares.begin();
        for (Client &c : clients) {
            c.totalNs += quint64(*share++ * 1e9);
            root.write(QString("proc/%1/fdinfo/5").arg(c.pid),
                       QByteArray("drm-driver: i915\ndrm-pdev: ") + c.pdev + "\ndrm-client-id: " + c.id
                           + "\ndrm-engine-" + c.engine + ": " + QByteArray::number(c.totalNs) + " ns\n");
        }
    };
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    GpuEngineSampler s(root.file("proc"));
    s.setDriDir(dri);
    ASSERT_TRUE(s.start());
    // The baseline: the files must exist before the first sample, which only records their counts.
    run({0, 0, 0, 0});
    clock.advance(1000);
    EXPECT_FLOAT_EQ(s.sample(), 0.0f);
    struct Step {
        const char *what;
        std::initializer_list<double> shares;
        // Adding render by name across adapters would give 1.2, capped to 1, in the first step and
        // 0.8 in the second. Kept apart, the first is 0.6, and in the second the two video
        // clients, 0.25 + 0.25, beat render at 0.4.
        float load;
    } steps[] = {
        {"render at 60 % on both adapters", {0.6, 0.6, 0.1, 0.1}, 0.6f},
        {"one adapter's video clients add up", {0.4, 0.4, 0.25, 0.25}, 0.5f},
    };
    for (const Step &step : steps) {
        run(step.shares);
        clock.advance(1000);
        EXPECT_FLOAT_EQ(s.sample(), step.load) << step.what;
    }
}

TEST(Monitor, SamplesFromTheKernelFilesAndPublishes)
{
    yd::test::TempDir root;
    root.write("proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\n");
    root.write("proc/meminfo", "MemTotal: 2000 kB\nMemAvailable: 500 kB\n");
    auto netdev = [&](quint64 in, quint64 out) {
        root.write("proc/net/dev", "h\nh\n  eth0: " + QByteArray::number(in) + " 0 0 0 0 0 0 0 " + QByteArray::number(out)
                                        + " 0 0 0 0 0 0 0\n");
    };
    netdev(1000, 2000);
    root.write("net/eth0/operstate", "up\n");
    root.write("net/eth0/speed", "1000\n");
    bool check = false;
    MonitorManage m(nullptr, root.file("proc"), root.file("net"));
    m.timer()->stop();
    // The lambda refers to the local flag, so changing it later takes effect at the next tick.
    m.setCheckEnabledSource([&] { return check; });
    QSignalSpy status(&m, &MonitorManage::curResourceStatus);

    // Publishing comes last, after the four readings it reports on.
    auto tick = [&] {
        m.get_CpuUsage();
        m.get_MemUsage();
        m.get_NetUsage();
        m.get_GpuUsage();
        m.throwResourceStatus();
    };
    tick();
    EXPECT_EQ(m.label_CPU->text(), "0%") << "the first processor sample has nothing to compare with";
    EXPECT_EQ(m.label_Memory->text(), "75%");
    EXPECT_EQ(m.label_Net->text(), QString::fromUtf8("↓0.00 bps ↑0.00 bps"));
    root.write("proc/stat", "cpu  200 0 200 1400 0 0 0 0 0 0\n");
    // The step between two ticks is shown as one second's traffic, however quickly the ticks
    // follow each other here.
    netdev(1000 + 125, 2000 + 126);
    tick();
    EXPECT_EQ(m.label_CPU->text(), "25%");
    EXPECT_EQ(m.label_Net->text(), QString::fromUtf8("↓1000.00 bps ↑0.98 Kbps"));
    EXPECT_EQ(lastCpuLoad, 25);
    EXPECT_EQ(status.count(), 0) << "no publication while the check is off";
    check = true;
    tick();
    EXPECT_EQ(status.count(), 1);

    // The busiest interface changes (a second one with more traffic so far):
    // no rate is made of the two interfaces' counters for that sample.
    root.write("net/wlan0/operstate", "up\n");
    // Subtracting eth0's last count of 1125 from wlan0's 900000000 would show a huge rate that
    // never occurred.
    root.write("proc/net/dev", "h\nh\n  eth0: 1250 0 0 0 0 0 0 0 2250 0 0 0 0 0 0 0\n"
                               "  wlan0: 900000000 0 0 0 0 0 0 0 900000000 0 0 0 0 0 0 0\n");
    tick();
    EXPECT_EQ(m.label_Net->text(), QString::fromUtf8("↓0.00 bps ↑0.00 bps"));
    root.write("proc/net/dev", "h\nh\n  eth0: 1250 0 0 0 0 0 0 0 2250 0 0 0 0 0 0 0\n"
                               "  wlan0: 900000125 0 0 0 0 0 0 0 900000000 0 0 0 0 0 0 0\n");
    tick();
    EXPECT_EQ(m.label_Net->text(), QString::fromUtf8("↓1000.00 bps ↑0.00 bps")) << "then its own rate";

    // The first monitor has already taken processor samples; they must not serve as this one's
    // baseline.
    MonitorManage second(nullptr, root.file("proc"), root.file("net"));
    second.timer()->stop();
    second.get_CpuUsage();
    EXPECT_EQ(second.label_CPU->text(), "0%") << "a second monitor's own first tick";
}

} // namespace
