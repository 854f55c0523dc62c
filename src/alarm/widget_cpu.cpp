/*
 * Runs a title bar panel that shows the clock, the date and the machine's processor load, with a
 * tip on hover. One timer drives it: each second the clock labels are rewritten, and the system's
 * idle, kernel and user counters are read and compared with the previous sample kept in the panel.
 * The difference becomes a percentage that the gauge stores and paints. The tip is refilled each
 * time the pointer enters, from the logged-in user or, in device-login mode, from a callback
 * shared by all panels.
 */
#include "widget_cpu.h"

#include "date_text.h"
#include "device_login_mode.h"
#include "logincontext.h"
#include "outside_text.h"
#include "settingreaders.h"
#include "widgets_env.h"
#include "yd_systemtimes.h"
#include "ydusertable.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSpacerItem>
#include <QTimer>

namespace {

// The static lives inside the function, so it is built on first use and can be set before a panel
// exists. It stays empty until setDeviceLoginSource fills it.
std::function<Widget_Cpu::DeviceTip()> &deviceSource()
{
    static std::function<Widget_Cpu::DeviceTip()> source;
    return source;
}

// The flags are tested in order and the first one set wins; with none set the trough is blue.
QColor troughColour()
{
    const ThemeFlags t = wTheme();
    if (t.accentTheme)
        return QColor(190, 42, 66);
    if (t.mintTheme)
        return QColor(141, 217, 175);
    if (t.charcoalTheme)
        return QColor(65, 67, 69);
    if (t.greyTheme)
        return QColor(135, 135, 135);
    if (t.silverTheme)
        return QColor(188, 189, 192);
    if (t.lavenderTheme)
        return QColor(182, 83, 253);
    if (t.orangeTheme)
        return QColor(255, 217, 0);
    return QColor(80, 183, 250);
}

QFont labelFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    f.setWeight(50);
    f.setItalic(false);
    return f;
}

} // namespace

// ---- gauge ----

myProgressBar1::myProgressBar1(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("myProgressBar1"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Paints in layers: trough, then fill, then ticks, so the ticks stay visible over the filled part.
void myProgressBar1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.fillRect(rect(), troughColour());

    const double span = m_maximum - m_minimum;
    // An empty or reversed range draws no fill, which also avoids dividing by zero. With the
    // default range 0 to 100, a 70 pixel gauge at value 40 fills 70 / 100 * 40 = 28 pixels.
    if (span > 0) {
        const double w = double(width()) / span * m_value;
        QLinearGradient g(0, 0, width(), 0);
        // The dark theme's gauge fills with a paler yellow.
        const QColor fill = wTheme().darkTheme ? QColor(255, 242, 18) : QColor(255, 210, 55);
        // All three stops share one colour, so the gradient paints as a flat fill.
        g.setColorAt(0, fill);
        g.setColorAt(0.5, fill);
        g.setColorAt(1, fill);
        p.fillRect(QRectF(0, 0, w, height()), g);
    }

    const int step = width() / 10;
    // Below 10 pixels the integer division gives a step of 0, and the loop further down would
    // never reach the right edge.
    if (step <= 0)
        return;
    QPen tick(Qt::black);
    tick.setCosmetic(true);
    tick.setWidth(1);
    p.setPen(tick);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The exit test follows the drawing, so the last line falls at or past the right edge. At
    // width 70 the step is 7 and the lines run 7, 14 and so on to 70.
    for (int x = step;; x += step) {
        p.drawLine(x, 0, x, height());
        if (x >= width())
            break;
    }
}

// ---- tip ----

YdCpuToolTip::YdCpuToolTip(QWidget *parent)
    : QFrame(parent, Qt::ToolTip)
{
    auto *form = new QFormLayout(this);
    form->setSpacing(5);
    form->setContentsMargins(5, 5, 5, 5);
    label1 = new QLabel(this);
    value1 = new QLabel(this);
    label2 = new QLabel(this);
    value2 = new QLabel(this);
    timeLabel = new QLabel(wText(127), this);
    timeValue = new QLabel(this);
    timeValue->setObjectName(QStringLiteral("time"));
    timeValue->setStyleSheet(QStringLiteral("font-size:11px;"));
    form->addRow(label1, value1);
    form->addRow(label2, value2);
    form->addRow(timeLabel, timeValue);
    // These two rows have no text yet; fillToolTip shows them once it has set it.
    label1->hide();
    value1->hide();
    label2->hide();
    value2->hide();
    hide();
}

// ---- panel ----

Widget_Cpu::Widget_Cpu(QWidget *parent)
    : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget_Cpu"));
    resize(207, 38);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMinimumSize(130, 38);
    setWindowTitle(QStringLiteral("Form"));

    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(4);
    outer->setContentsMargins(0, 3, 3, 3);
    outer->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout"));
    inner->setSpacing(5);
    m_time = new QLabel(QStringLiteral("09:31:25"), this);
    m_time->setObjectName(QStringLiteral("m_pLbTime"));
    m_time->setMinimumSize(50, 17);
    m_time->setFont(labelFont());
    m_time->setAlignment(Qt::AlignCenter);
    m_date = new QLabel(QStringLiteral("1999-01-01"), this);
    m_date->setObjectName(QStringLiteral("m_pLbDate"));
    m_date->setFixedSize(76, 17);
    m_date->setFont(labelFont());
    m_date->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_time);
    inner->addWidget(m_date);
    outer->addLayout(inner);
    m_cpu = new QLabel(QStringLiteral(" CPU"), this);
    m_cpu->setObjectName(QStringLiteral("Cpu_label"));
    m_cpu->setFont(m_time->font());
    outer->addWidget(m_cpu);
    for (QLabel *l : {m_time, m_date, m_cpu})
        l->setStyleSheet(QString());

    m_cpu->setText(wText(50));
    // Replaces the placeholder time and date at once instead of after the first timer tick. Both
    // labels must exist by now.
    xytimerUpDate();
    outer->addSpacing(3);
    m_gauge = new myProgressBar1(this);
    outer->addWidget(m_gauge);
    m_tip = new YdCpuToolTip(this);

    // Takes the baseline sample, so the first tick measures the time since construction. If the
    // call fails the baseline stays zero, and the first reading averages over the counters' whole
    // run.
    FILETIME idle{}, kernel{}, user{};
    if (GetSystemTimes(&idle, &kernel, &user)) {
        m_idle = fileTimeValue(idle);
        m_kernel = fileTimeValue(kernel);
        m_user = fileTimeValue(user);
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Widget_Cpu::xytimerUpDate);
    connect(m_timer, &QTimer::timeout, this, &Widget_Cpu::cpuUpDate);
    m_timer->start();
}

void Widget_Cpu::setDeviceLoginSource(std::function<DeviceTip()> source)
{
    deviceSource() = std::move(source);
}

QString Widget_Cpu::deviceKindText(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("DVR");
    case 1: return QStringLiteral("MVR");
    case 2: return QStringLiteral("INTEL");
    case 3: return QStringLiteral("NVR");
    case 4: return QStringLiteral("IPC");
    case 6: return QStringLiteral("HDVR");
    default: return QStringLiteral("Unknow");
    }
}

bool Widget_Cpu::isToolTipShown() const
{
    return !m_tip->isHidden();
}

// Only the label and gauge are hidden; the timer keeps running, so load() stays current.
void Widget_Cpu::setLoadHidden(bool hidden)
{
    m_cpu->setVisible(!hidden);
    m_gauge->setVisible(!hidden);
}

void Widget_Cpu::xytimerUpDate()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_time->setText(formatDateTime(now, QStringLiteral("hh:mm:ss")));
    m_date->setText(formatDateTimeForLanguage(now, QStringLiteral("yyyy-MM-dd")));
}

void Widget_Cpu::cpuUpDate()
{
    FILETIME idleT{}, kernelT{}, userT{};
    if (!GetSystemTimes(&idleT, &kernelT, &userT))
        return;
    const uint64_t idle = fileTimeValue(idleT), kernel = fileTimeValue(kernelT), user = fileTimeValue(userT);
    // Without movement in either counter there is no interval to measure, and the last load stays
    // on show.
    if (kernel == m_kernel && user == m_user)
        return;
    const uint64_t dIdle = idle - m_idle, dKernel = kernel - m_kernel, dUser = user - m_user;
    // Windows counts idle time inside kernel time, so kernel plus user is the whole interval and
    // idle is subtracted from it. Deltas of 900 kernel, 100 user and 750 idle give a total of 1000
    // and a load of (1000 - 750) * 100 / 1000 = 25.
    const uint64_t total = dKernel + dUser;
    // The sample is stored before the check below, so a rejected one still becomes the baseline
    // and the next tick can recover.
    m_idle = idle;
    m_kernel = kernel;
    m_user = user;
    // A counter that went backwards (another source, a wrapped counter)
    // gives no reading rather than a load past 100.
    if (total == 0 || dIdle > total)
        return;
    m_load = (total - dIdle) * 100 / total;
    m_gauge->setValue(double(m_load));
    m_gauge->update();
}

void Widget_Cpu::fillToolTip()
{
    QString when;
    if (DeviceLoginMode == 1) {
        // With no source set, a default DeviceTip gives an empty address and kind -1, which
        // deviceKindText names "Unknow".
        const DeviceTip d = deviceSource() ? deviceSource()() : DeviceTip{};
        m_tip->label1->setText(wText(65) + QLatin1Char(':'));
        setPlainLabelText(m_tip->value1, d.p2p ? d.p2pId : d.address);
        m_tip->label2->setText(wText(69));
        m_tip->value2->setText(deviceKindText(d.kind));
        when = d.loginTime;
    } else {
        YdUser *u = LoginContext::instance().currentUser();
        m_tip->label1->setText(wText(300) + QLatin1Char(':'));
        setPlainLabelText(m_tip->value1, u ? u->Name : QString());
        m_tip->label2->setText(wText(646));
        // With no user logged in the type is -1, which takes the same text as any type other than
        // 0 and 1.
        const int type = u ? int(u->Type) : -1;
        m_tip->value2->setText(wText(type == 0 ? 647 : type == 1 ? 688 : 648));
        when = u ? u->LastLoginTime : QString();
    }
    for (QWidget *w : {static_cast<QWidget *>(m_tip->label1), static_cast<QWidget *>(m_tip->value1),
                       static_cast<QWidget *>(m_tip->label2), static_cast<QWidget *>(m_tip->value2)})
        w->show();
    m_tip->timeValue->setText(localizedDateText(when, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
void Widget_Cpu::enterEvent(QEnterEvent *e)
#else
void Widget_Cpu::enterEvent(QEvent *e)
#endif
{
    // The text goes in first because adjustSize measures it. The resize then keeps that height but
    // asks for the panel's width plus 5.
    fillToolTip();
    m_tip->adjustSize();
    m_tip->resize(width() + 5, m_tip->height());
    m_tip->show();
    const QPoint bottomRight = mapToGlobal(QPoint(width(), height()));
    // Lines up the tip's right edge with the panel's and overlaps its bottom by 5 pixels. A 207
    // pixel panel with a 212 pixel tip has the tip starting 5 pixels to its left.
    m_tip->move(bottomRight.x() - m_tip->width(), bottomRight.y() - 5);
    m_tip->setWindowState(m_tip->windowState() | Qt::WindowActive);
    QFrame::enterEvent(e);
}

void Widget_Cpu::leaveEvent(QEvent *e)
{
    m_tip->hide();
    QFrame::leaveEvent(e);
}
