#include "monitormanage.h"

#include "gpumanager.h"
#include "model_settings.h"

#include <QFile>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

int lastCpuLoad = 0;
int lastGpuLoad = 0;

namespace {
// Shared by every sampler: each sample covers the time since the previous
// sample of any monitor.
yd::load::CpuTimes g_prevCpu;

QByteArray readSmall(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(1 << 20) : QByteArray();
}
} // namespace

int CpuLoadSampler::sample()
{
    yd::load::CpuTimes cur;
    if (!yd::load::parseProcStat(readSmall(m_statPath), cur))
        return 0;
    int value = 0;
    if (m_first)
        m_first = false;
    else
        value = yd::load::cpuLoadPercent(g_prevCpu, cur);
    g_prevCpu = cur;
    return value;
}

MonitorManage::MonitorManage(QWidget *parent, const QString &procRoot, const QString &sysNetRoot)
    : QWidget(parent), m_procRoot(procRoot), m_sysNetRoot(sysNetRoot), m_cpu(procRoot + "/stat")
{
    if (objectName().isEmpty())
        setObjectName("MonitorManage");
    buildForm();
    const auto rows = readInterfaces();
    if (!rows.isEmpty())
        m_chosenName = rows.at(yd::load::selectBusiest(rows)).name;
    for (QProgressBar *b : {progressBar_CPU, progressBar_Memory, progressBar_GPU, progressBar_Net})
        b->setRange(0, 100);
    m_gpu = GpuManager::instance();
    m_gpu->start();
    m_timer.setParent(this);
    connect(&m_timer, &QTimer::timeout, this, &MonitorManage::get_CpuUsage);
    connect(&m_timer, &QTimer::timeout, this, &MonitorManage::get_MemUsage);
    connect(&m_timer, &QTimer::timeout, this, &MonitorManage::get_NetUsage);
    connect(&m_timer, &QTimer::timeout, this, &MonitorManage::get_GpuUsage);
    connect(&m_timer, &QTimer::timeout, this, &MonitorManage::throwResourceStatus);
    m_timer.start(1000);
}

MonitorManage::~MonitorManage() = default;

void MonitorManage::buildForm()
{
    resize(386, 62);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 2, 0, 3);
    auto *row1 = new QHBoxLayout;
    row1->setSpacing(10);
    auto group = [this](QHBoxLayout *row, const QString &caption, QProgressBar *&bar, QLabel *&value, int width,
                        const char *barName, const char *labelName) {
        auto *g = new QHBoxLayout;
        g->setSpacing(4);
        auto *cap = new QLabel(caption, this);
        cap->setFont(QFont("Arial", 10));
        bar = new QProgressBar(this);
        bar->setObjectName(barName);
        bar->setOrientation(Qt::Vertical);
        bar->setTextVisible(false);
        bar->setValue(0);
        bar->setFixedSize(10, 15);
        value = new QLabel(this);
        value->setObjectName(labelName);
        value->setFixedWidth(width);
        g->addWidget(cap);
        g->addWidget(bar);
        g->addWidget(value);
        row->addLayout(g);
    };
    group(row1, tr("CPU"), progressBar_CPU, label_CPU, 35, "progressBar_CPU", "label_CPU");
    group(row1, tr("MEM"), progressBar_Memory, label_Memory, 35, "progressBar_Memory", "label_Memory");
    group(row1, tr("GPU"), progressBar_GPU, label_GPU, 35, "progressBar_GPU", "label_GPU");
    row1->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(row1);
    outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(4);
    group(row2, tr("NET"), progressBar_Net, label_Net, 190, "progressBar_Net", "label_Net");
    row2->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(row2);
}

QList<yd::load::NetRow> MonitorManage::readInterfaces() const
{
    QList<yd::load::NetRow> rows = yd::load::parseProcNetDev(readSmall(m_procRoot + "/net/dev"));
    for (auto &r : rows) {
        const QString dir = m_sysNetRoot + '/' + r.name;
        r.operational = readSmall(dir + "/operstate").trimmed() == "up";
        const qint64 mbps = readSmall(dir + "/speed").trimmed().toLongLong();
        r.speedBitsPerSecond = mbps > 0 ? quint64(mbps) * 1000000ULL : 0;
    }
    return rows;
}

void MonitorManage::get_CpuUsage()
{
    const int v = m_cpu.sample();
    label_CPU->setText(QStringLiteral("%1%").arg(v));
    progressBar_CPU->setValue(v);
    progressBar_CPU->repaint();
}

void MonitorManage::get_MemUsage()
{
    const int load = yd::load::memLoadPercent(readSmall(m_procRoot + "/meminfo"));
    if (load < 0) {
        label_Memory->setText("0%");
        return;
    }
    label_Memory->setText(QStringLiteral("%1%").arg(load));
    progressBar_Memory->setValue(load);
    progressBar_Memory->repaint();
}

void MonitorManage::get_NetUsage()
{
    const auto rows = readInterfaces();
    yd::load::NetRow row;
    if (!rows.isEmpty())
        row = rows.at(yd::load::selectBusiest(rows));
    // Another interface chosen than last time: its counters are no
    // continuation of the last ones, so this sample counts nothing (their
    // difference would show a spike of gigabits for one second).
    if (row.name != m_chosenName)
        m_lastIn = m_lastOut = 0;
    m_chosenName = row.name;
    const quint32 in = yd::load::octetsSince(row.inOctets, m_lastIn);
    const quint32 out = yd::load::octetsSince(row.outOctets, m_lastOut);
    const int bar = yd::load::netBarValue(in, row.speedBitsPerSecond);
    if (bar >= 0)
        progressBar_Net->setValue(bar); // out of range keeps the previous value
    progressBar_Net->repaint();
    m_lastIn = row.inOctets;
    m_lastOut = row.outOctets;
    label_Net->setText(QStringLiteral("%1 %2").arg(yd::load::rateText(in, true), yd::load::rateText(out, false)));
}

void MonitorManage::get_GpuUsage()
{
    const int v = m_gpu->loadPercent();
    label_GPU->setText(QStringLiteral("%1%").arg(v));
    progressBar_GPU->setValue(v);
    progressBar_GPU->repaint();
}

void MonitorManage::throwResourceStatus()
{
    lastCpuLoad = progressBar_CPU->value();
    lastGpuLoad = progressBar_GPU->value();
    bool check = false;
    if (m_checkEnabled)
        check = m_checkEnabled();
    else if (Model_Settings *s = Model_Settings::instance())
        check = readBoolSetting(s->genCheckCpuThreshold);
    if (check)
        emit curResourceStatus(lastCpuLoad, lastGpuLoad);
}
