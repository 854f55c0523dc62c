// The title bar's clock and load panel: the load from two readings of the
// machine's times, the gauge's picture, and the hover tip.
#include "widget_cpu.h"

#include "device_login_mode.h"
#include "logincontext.h"
#include "test_support.h"
#include "theme_widgets_env.h"
#include "widgets_env.h"
#include "yd_systemtimes.h"
#include "ydusertable.h"

#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

using Env = yd::test::ThemeWidgetsEnv;

// A kernel "cpu" line under the test's control: user nice system idle iowait
// irq softirq steal, in clock ticks.
class StatFile {
public:
    StatFile()
        : m_path(m_dir.file(QStringLiteral("stat")).toLocal8Bit())
    {
        write(0, 0, 0, 0);
        m_previous = setSystemTimesSource(m_path.constData());
    }
    ~StatFile() { setSystemTimesSource(m_previous); }
    void write(quint64 user, quint64 system, quint64 idle, quint64 iowait)
    {
        QFile f(QString::fromLocal8Bit(m_path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("cpu  %1 0 %2 %3 %4 0 0 0 0 0\ncpu0 1 2 3 4\nintr 5\n")
                    .arg(user).arg(system).arg(idle).arg(iowait).toLatin1());
    }

private:
    yd::test::TempDir m_dir;
    QByteArray m_path;
    const char *m_previous = nullptr;
};

TEST(SystemTimes, KernelTimeIncludesIdleAndUnitsAreHundredNanoseconds)
{
    StatFile stat;
    stat.write(300, 100, 500, 100);
    FILETIME idle{}, kernel{}, user{};
    ASSERT_TRUE(GetSystemTimes(&idle, &kernel, &user));
    const quint64 tick = 10000000ull / quint64(sysconf(_SC_CLK_TCK));
    EXPECT_EQ(fileTimeValue(idle), 600 * tick);
    EXPECT_EQ(fileTimeValue(kernel), 700 * tick);
    EXPECT_EQ(fileTimeValue(user), 300 * tick);

    // No "cpu" line, or no file: nothing is read.
    QByteArray missing = "/nonexistent/stat";
    setSystemTimesSource(missing.constData());
    EXPECT_FALSE(GetSystemTimes(&idle, &kernel, &user));
}

struct LoadCase {
    const char *name;
    quint64 user, system, idle;   // added since the baseline
    quint64 expected;
};

TEST(CpuPanel, LoadFromTheDifferenceOfTwoReadings)
{
    const LoadCase cases[] = {
        {"fully idle", 0, 0, 400, 0},
        {"fully busy", 300, 100, 0, 100},
        {"a quarter busy", 50, 50, 300, 25},
        {"kernel work only", 0, 200, 200, 50},
    };
    Env env;
    for (const LoadCase &c : cases) {
        StatFile stat;
        stat.write(1000, 1000, 1000, 0);
        Widget_Cpu panel;
        panel.timer()->stop();
        stat.write(1000 + c.user, 1000 + c.system, 1000 + c.idle, 0);
        panel.cpuUpDate();
        EXPECT_EQ(panel.load(), c.expected) << c.name;
        EXPECT_EQ(panel.gauge()->value(), double(c.expected)) << c.name;

        // A reading in which neither kernel nor user time moved leaves the
        // gauge as it was, even though idle time alone cannot move then.
        panel.cpuUpDate();
        EXPECT_EQ(panel.load(), c.expected) << c.name;
    }
}

TEST(CpuPanel, ClockLabelsAndTexts)
{
    Env env;
    StatFile stat;
    Widget_Cpu panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("Widget_Cpu"));
    EXPECT_EQ(panel.cpuLabel()->text(), QStringLiteral("text#50"));
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(panel.timeLabel()->text()).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d$").match(panel.dateLabel()->text()).hasMatch());
    EXPECT_EQ(panel.timer()->interval(), 1000);
    EXPECT_TRUE(panel.timer()->isActive());
    panel.setLoadHidden(true);
    EXPECT_TRUE(panel.cpuLabel()->isHidden());
    EXPECT_TRUE(panel.gauge()->isHidden());
    panel.setLoadHidden(false);
    EXPECT_FALSE(panel.gauge()->isHidden());
}

QImage paintGauge(double value, QSize size)
{
    myProgressBar1 gauge;
    gauge.resize(size);
    gauge.setValue(value);
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    gauge.render(&img);
    return img;
}

TEST(CpuPanel, GaugeTroughFillAndTicks)
{
    Env env;
    const QColor trough(80, 183, 250), fill(255, 210, 55);
    // Empty: trough with black ticks every tenth of the width.
    QImage empty = paintGauge(0, QSize(100, 8));
    EXPECT_EQ(empty.pixelColor(5, 4), trough);
    for (int x : {10, 20, 50, 90})
        EXPECT_EQ(empty.pixelColor(x, 4), QColor(Qt::black)) << x;
    EXPECT_EQ(empty.pixelColor(15, 4), trough);
    // Full: filled from edge to edge between the ticks.
    QImage full = paintGauge(100, QSize(100, 8));
    EXPECT_EQ(full.pixelColor(0, 4), fill);
    EXPECT_EQ(full.pixelColor(99, 4), fill);
    // Half: filled up to the middle, trough after it.
    QImage half = paintGauge(50, QSize(100, 8));
    EXPECT_EQ(half.pixelColor(45, 4), fill);
    EXPECT_EQ(half.pixelColor(55, 4), trough);
    // Narrower than ten pixels: no ticks at all.
    QImage narrow = paintGauge(0, QSize(9, 8));
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(narrow.pixelColor(x, 4), trough) << x;
    // A customer theme changes the trough.
    env.flags.charcoalTheme = true;
    EXPECT_EQ(paintGauge(0, QSize(100, 8)).pixelColor(5, 4), QColor(65, 67, 69));
    // The dark theme fills with its paler yellow, the trough left as it was.
    env.flags = ThemeFlags();
    env.flags.darkTheme = true;
    QImage darkHalf = paintGauge(50, QSize(100, 8));
    EXPECT_EQ(darkHalf.pixelColor(45, 4), QColor(255, 242, 18));
    EXPECT_EQ(darkHalf.pixelColor(55, 4), trough);
}

void hover(Widget_Cpu &panel, bool in)
{
    if (in) {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(panel.mapToGlobal(QPoint(1, 1))));
        QCoreApplication::sendEvent(&panel, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&panel, &e);
    }
}

TEST(CpuPanel, TipNamesTheUserOrTheDevice)
{
    Env env;
    StatFile stat;
    // The login context owns its current user.
    auto *user = new YdUser;
    user->Name = QStringLiteral("operator");
    user->Type = 1;
    user->LastLoginTime = QStringLiteral("2026-12-17 09:30:00");
    LoginContext::instance().setCurrentUser(user);

    Widget_Cpu panel;
    panel.resize(207, 38);
    panel.show();
    EXPECT_FALSE(panel.isToolTipShown());
    hover(panel, true);
    ASSERT_TRUE(panel.isToolTipShown());
    YdCpuToolTip *tip = panel.toolTip();
    EXPECT_EQ(tip->label1->text(), QStringLiteral("text#300:"));
    EXPECT_EQ(tip->value1->text(), QStringLiteral("operator"));
    EXPECT_EQ(tip->value2->text(), QStringLiteral("text#688"));
    EXPECT_EQ(tip->timeValue->text(), QStringLiteral("2026-12-17 09:30:00"));
    // As wide as the panel and then some, unless its texts need more.
    EXPECT_EQ(tip->width(), qMax(panel.width() + 5, tip->minimumSizeHint().width()));
    // Its right edge on the panel's, its top 5 pixels above the panel's
    // bottom (a top-level's position is that of its frame).
    const QPoint panelEnd = panel.mapToGlobal(QPoint(panel.width(), panel.height()));
    EXPECT_EQ(tip->pos().x() + tip->width(), panelEnd.x());
    EXPECT_EQ(tip->pos().y(), panelEnd.y() - 5);
    hover(panel, false);
    EXPECT_FALSE(panel.isToolTipShown());

    // Device-login mode: the device's P2P id when it logs in by P2P, else
    // its address, and its kind by name.
    const int mode = DeviceLoginMode;
    DeviceLoginMode = 1;
    Widget_Cpu::DeviceTip device;
    device.valid = true;
    device.p2p = true;
    device.p2pId = QStringLiteral("P2P-0001");
    device.address = QStringLiteral("10.0.0.5");
    device.kind = 5;
    device.loginTime = QStringLiteral("2026-12-17 08:00:00");
    Widget_Cpu::setDeviceLoginSource([&] { return device; });
    hover(panel, true);
    EXPECT_EQ(tip->label1->text(), QStringLiteral("text#65:"));
    EXPECT_EQ(tip->value1->text(), QStringLiteral("P2P-0001"));
    EXPECT_EQ(tip->value2->text(), QStringLiteral("Unknow"));
    device.p2p = false;
    device.kind = 4;
    hover(panel, true);
    EXPECT_EQ(tip->value1->text(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(tip->value2->text(), QStringLiteral("IPC"));
    EXPECT_EQ(tip->timeValue->text(), QStringLiteral("2026-12-17 08:00:00"));
    Widget_Cpu::setDeviceLoginSource(nullptr);
    DeviceLoginMode = mode;
    LoginContext::instance().setCurrentUser(nullptr);
}

} // namespace
