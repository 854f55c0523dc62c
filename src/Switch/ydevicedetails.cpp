/*
 * Shows one switch's type, address, PoE use, run time and ports, and refreshes them from the
 * switch's port status reply. InitDevice fills in what the device list knows and picks the front
 * panel layout; AnalyseStatusInfo then fills the rest from a reply. Standalone, a timer calls
 * getDevicedetails, whose numbered answer comes back through takeNumberedReply, and the tracker
 * lets through only replies to this panel's own reads. Embedded, the panel sends nothing itself
 * and its owner calls AnalyseStatusInfo directly. InitDevice has to come first, since a good reply
 * is dropped while there is no device.
 */
#include "ydevicedetails.h"

#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "skin_paths.h"
#include "switchpagecommon.h"
#include "switchmodels.h"
#include "switchtoast.h"
#include "ydnettopology.h"
#include "ydswitchdevsimulation.h"

#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Text numbers for languageText. kTypeText and kAddressText each serve twice, in the base box and
// as a column title of the port table.
constexpr int kBaseTitle = 1915, kTypeText = 695, kAddressText = 1919, kUsageTitle = 3265, kPowerText = 1920,
              kPeakText = 1921, kRunTimeText = 2565, kRunTimeFormat = 2566, kPanelTitle = 1917, kElectricText = 1922,
              kAlarmText = 1, kNormalText = 156, kNotConnectedText = 1923, kDetailsPortTitle = 1849, kPortColumnText = 1924,
              kDetailsNameText = 1925, kDetailsBadReplyText = 2384, kDetailsNoAnswerText = 2405, kReadFailedText = 1397;
constexpr int kDetailsStatusOk = 200;
constexpr int kSixteenPortPanelHeight = 160;

// One finder shared by all panels. It is handed out by reference so that setTopologyFinder can
// assign through it, and it is empty until then, which AnalyseStatusInfo tests before calling it.
std::function<YdNetTopology *()> &topologyFinder()
{
    static std::function<YdNetTopology *()> find;
    return find;
}

QLabel *legendIcon(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(QPixmap(imagePath(name)).scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return l;
}

// The 0 to 1 range with value 0 draws an empty bar until the first reply. A range of 0 to 0 would
// make Qt draw the moving busy indicator instead.
QProgressBar *thinBar(QWidget *parent)
{
    auto *b = new QProgressBar(parent);
    b->setMaximumHeight(10);
    b->setTextVisible(false);
    b->setRange(0, 1);
    b->setValue(0);
    return b;
}

// An unlisted kind gives an empty text, so the type cell of the port table stays blank.
QString topoKindText(int kind)
{
    switch (kind) {
    case SwitchNodeSwitch: return QStringLiteral("SWITCH");
    case SwitchNodeNvr: return QStringLiteral("NVR");
    case SwitchNodeDvr: return QStringLiteral("DVR");
    case SwitchNodeCamera: return QStringLiteral("IPC");
    default: return QString();
    }
}

} // namespace

void ydDevicedetails::setTopologyFinder(std::function<YdNetTopology *()> find) { topologyFinder() = std::move(find); }

int ydDevicedetails::electricPorts(int layoutKind)
{
    switch (layoutKind) {
    case ydSwitchDevSimulation::Layout8: return 8;
    case ydSwitchDevSimulation::Layout16: return 16;
    default: return 4;
    }
}

// The format text has to hold five place markers, since the chained arg calls fill the
// lowest-numbered one left each time. They take the parts in the order runTimeParts returns them.
QString ydDevicedetails::runTimeText(qint64 seconds)
{
    const QList<qint64> p = yd::sw::runTimeParts(seconds);
    return languageText(kRunTimeFormat).arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]).arg(p[4]);
}

double ydDevicedetails::powerValue(const QString &text)
{
    QString t = text;
    return t.remove(QLatin1Char('W')).toDouble();
}

// Any non-zero value means standalone. The timer is made in both modes but started only in that
// one, and its first tick comes a full interval later, so a caller wanting figures sooner calls
// getDevicedetails itself. Embedded, the type and address box is hidden, though its labels are
// still kept up to date.
ydDevicedetails::ydDevicedetails(int standalone, QWidget *parent)
    : Widget_DialogBase(parent), m_standalone(standalone != 0)
{
    resize(800, 677);
    setMinimumSize(800, 600);
    auto *v = new QVBoxLayout(this);

    m_baseGroup = new QGroupBox(languageText(kBaseTitle), this);
    auto *base = new QGridLayout(m_baseGroup);
    base->addWidget(new QLabel(languageText(kTypeText), m_baseGroup), 0, 0);
    m_typeValue = new QLabel(m_baseGroup);
    base->addWidget(m_typeValue, 0, 1);
    base->addWidget(new QLabel(languageText(kAddressText), m_baseGroup), 1, 0);
    m_addressValue = new QLabel(m_baseGroup);
    base->addWidget(m_addressValue, 1, 1);
    base->setColumnStretch(1, 1);
    v->addWidget(m_baseGroup);

    auto *usage = new QGroupBox(languageText(kUsageTitle), this);
    auto *u = new QGridLayout(usage);
    m_powerBar = thinBar(usage);
    m_peakBar = thinBar(usage);
    m_powerPercent = new QLabel(usage);
    m_peakPercent = new QLabel(usage);
    m_powerPercent->setMinimumWidth(125);
    m_peakPercent->setMinimumWidth(125);
    u->addWidget(new QLabel(languageText(kPowerText), usage), 0, 0);
    u->addWidget(m_powerBar, 0, 1);
    u->addWidget(m_powerPercent, 0, 2);
    u->addWidget(new QLabel(languageText(kPeakText), usage), 1, 0);
    u->addWidget(m_peakBar, 1, 1);
    u->addWidget(m_peakPercent, 1, 2);
    m_runTimeName = new QLabel(languageText(kRunTimeText), usage);
    m_runTimeValue = new QLabel(usage);
    u->addWidget(m_runTimeName, 2, 0);
    u->addWidget(m_runTimeValue, 2, 1, 1, 2);
    // The run time row stays hidden until a reply brings a system time.
    m_runTimeName->hide();
    m_runTimeValue->hide();
    u->setColumnStretch(1, 1);
    v->addWidget(usage);

    auto *panelGroup = new QGroupBox(languageText(kPanelTitle), this);
    auto *pv = new QVBoxLayout(panelGroup);
    auto *legend = new QHBoxLayout;
    const QList<QPair<const char *, int>> legends = {{"Switch/switchGray", kElectricText},
                                                     {"Switch/switch_red", kAlarmText},
                                                     {"Switch/switch_green", kNormalText},
                                                     {"Switch/switch_gray", kNotConnectedText}};
    for (const auto &l : legends) {
        legend->addWidget(legendIcon(QLatin1String(l.first), panelGroup));
        legend->addWidget(new QLabel(languageText(l.second), panelGroup));
        legend->addSpacing(12);
    }
    legend->addStretch(1);
    pv->addLayout(legend);
    m_panel = new ydSwitchDevSimulation(panelGroup);
    m_panel->setMinimumSize(650, 100);
    pv->addWidget(m_panel, 1);
    v->addWidget(panelGroup);

    auto *portGroup = new QGroupBox(languageText(kDetailsPortTitle), this);
    auto *tv = new QVBoxLayout(portGroup);
    m_table = new QTableWidget(0, 4, portGroup);
    m_table->setHorizontalHeaderLabels(
        {languageText(kPortColumnText), languageText(kTypeText), languageText(kAddressText), languageText(kDetailsNameText)});
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_table->setColumnWidth(0, 100);
    m_table->setColumnWidth(1, 100);
    m_table->setColumnWidth(2, 220);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv->addWidget(m_table);
    v->addWidget(portGroup, 1);

    m_timer = new QTimer(this);
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &ydDevicedetails::getDevicedetails);
    if (m_standalone)
        m_timer->start();
    else
        m_baseGroup->hide();
}

// A null device leaves the panel as it was. The device is held in a QPointer, which turns null
// when the device is deleted, so the later methods test it before use.
void ydDevicedetails::InitDevice(DeviceIteminfo *device)
{
    if (!device)
        return;
    m_device = device;
    m_panel->setStatusSource(device);
    // What the device list knows shows at once; the figures only the
    // switch knows say they are still to come, not an empty field.
    m_typeValue->setText(device->kindText());
    m_addressValue->setText(device->m_address);
    m_powerPercent->setText(pendingText());
    m_peakPercent->setText(pendingText());
    using yd::sw::SwitchModel;
    // The layout chosen here also decides how the table names ports, because AnalyseStatusInfo
    // reads it back from the panel. An unlisted model keeps the layout the panel already has.
    switch (yd::sw::switchModelOf(quint64(device->m_devTypeCode))) {
    case SwitchModel::Ports4: m_panel->setLayoutKind(ydSwitchDevSimulation::Layout4); break;
    case SwitchModel::Ports8: m_panel->setLayoutKind(ydSwitchDevSimulation::Layout8); break;
    case SwitchModel::Ports16:
        m_panel->setLayoutKind(ydSwitchDevSimulation::Layout16);
        m_panel->setMinimumHeight(kSixteenPortPanelHeight);
        break;
    case SwitchModel::Other: break;
    }
    // The unique connection keeps a second call with the same device from delivering each reply
    // twice. Embedded, no connection is made: the replies come from the owner, and taking them
    // here too would show them twice.
    if (m_standalone)
        connect(device, &DeviceIteminfo::sendSwitchPollReply, this, &ydDevicedetails::takeNumberedReply,
                Qt::UniqueConnection);
}

void ydDevicedetails::getDevicedetails()
{
    httpObj *http = m_device ? m_device->httpClient() : nullptr;
    const qint64 number = yd::sw::nextRequestNumber();
    // The read is noted as awaited only if the request really went out. With the device gone or no
    // client, nothing is sent and the next tick tries again.
    if (http && http->postJsonWithParam(QStringLiteral("/API/switch/portConfig/status/Get"), QJsonObject(),
                                        yd::sw::kStatusGetIndex, number, m_timeout, -1))
        m_replies.sent(yd::sw::kStatusGetIndex, number);
}

void ydDevicedetails::takeNumberedReply(int index, const QJsonObject &obj, int res, qlonglong number)
{
    // A read refused or not answered keeps the figures shown: an earlier
    // read answered after it still brings newer ones.
    if (m_replies.take(index, number, yd::sw::replyShowsState(obj, res)) != yd::sw::SwitchReplyTracker::Answer::Taken)
        return;
    AnalyseStatusInfo(index, obj, res);
}

void ydDevicedetails::AnalyseStatusInfo(int index, const QJsonObject &obj, int res)
{
    if (index != yd::sw::kStatusGetIndex)
        return;
    // A reply without a status field reads as 0 and so lands here too. That missing field is what
    // tells an unanswered request from a refused one further down.
    if (obj.value(QLatin1String("htt_status")).toInt() != kDetailsStatusOk) {
        // Embedded, the status dialog says so itself. The figures shown stay
        // those of the last reply; the panel polls again at its interval.
        // A switch that stays unreachable fails every poll: the operator is
        // told once, and again only when the failure changes or after the
        // switch answered in between.
        ++m_failedPolls;
        if (m_standalone && m_device) {
            const bool timedOut = !obj.contains(QLatin1String("htt_status"));
            const int text = timedOut ? kDetailsNoAnswerText : kReadFailedText;
            // Ten timeouts in a row give one message; a refusal after them has another text number
            // and gives a second.
            if (text != m_failureShown)
                yd::sw::switchToast(languageText(text), false);
            m_failureShown = text;
        }
        return;
    }
    // Cleared before the form of the reply is checked: even a malformed answer shows that the
    // switch responds, so the next failure is told afresh.
    m_failureShown = 0;
    qDebug() << "switch details reply, result" << res;
    if (!m_device)
        return;
    // A reply of the wrong form changes nothing on the panel.
    const QString problem = yd::sw::statusReplyProblem(obj);
    if (!problem.isEmpty()) {
        qWarning() << "switch port status refused:" << problem;
        if (m_standalone)
            yd::sw::switchToast(languageText(kDetailsBadReplyText), false);
        return;
    }
    const yd::sw::SwitchStatusReply r = yd::sw::parseStatusReply(obj);
    m_typeValue->setText(m_device->kindText());
    m_addressValue->setText(m_device->m_address);
    // A reply without a system time leaves the row as it is, hidden or with the last value shown.
    if (!r.sysTime.isEmpty()) {
        m_runTimeName->show();
        m_runTimeValue->show();
        m_runTimeValue->setText(runTimeText(r.sysTime.toLongLong()));
    }
    // The figures are joined as the switch wrote them, so "30W" of "120W" reads "30W/120W"; only
    // the bars need numbers.
    m_powerPercent->setText(r.poePower + QLatin1Char('/') + r.poeMax);
    m_peakPercent->setText(r.poePeak + QLatin1Char('/') + r.poeMax);
    const double max = powerValue(r.poeMax), min = powerValue(r.poeMin), power = powerValue(r.poePower),
                 peak = powerValue(r.poePeak);
    // The range has to be set before the values, because QProgressBar ignores a value outside its
    // current range.
    for (QProgressBar *b : {m_powerBar, m_peakBar}) {
        b->setMinimum(int(min));
        b->setMaximum(int(max));
    }
    // Capped at the maximum for the same reason: with a budget of 120, a draw of 130 would be
    // ignored and leave the old bar standing, so 120 is set and the bar shows full. Fractions are
    // cut off.
    m_powerBar->setValue(max <= power ? int(max) : int(power));
    m_peakBar->setValue(max <= peak ? int(max) : int(peak));

    const auto &find = topologyFinder();
    // Without a finder the table is left alone. With one that returns no topology page the rows
    // are still filled, but only from what the switch itself reports.
    if (find) {
        m_table->setRowCount(r.ports.size());
        YdNetTopology *topology = find();
        const QMap<int, YdTopoPortDevice> attached =
            topology ? topology->portDevices(m_device->m_mac, int(m_device->m_channelNum))
                     : QMap<int, YdTopoPortDevice>();
        const int n = electricPorts(m_panel->layoutKind());
        for (int i = 0; i < r.ports.size(); ++i) {
            const yd::sw::SwitchPortStatusElement &e = r.ports.at(i);
            const int p = e.index;
            QString cells[4];
            // Ports beyond the electric ones are numbered afresh with a G: on the 8-port layout
            // port 8 is "Eth8" and port 9 is "G1".
            cells[0] = p > n ? QStringLiteral("G%1").arg(p - n) : QStringLiteral("Eth%1").arg(p);
            // With multiChannel 1 the switch describes the single device itself, and the
            // topology's name is used only if its address agrees. With 2 the whole row comes from
            // the topology. In other cases only the port name is shown.
            if (e.multiChannel == 1) {
                cells[1] = yd::sw::portDeviceTypeText(e.deviceType);
                cells[2] = e.ip;
                // The topology names the devices of the device list as the
                // list does; the switch knows only the names they report.
                cells[3] = attached.contains(p) && attached[p].ip == e.ip ? attached[p].name : e.alias;
            } else if (e.multiChannel == 2 && attached.contains(p)) {
                const YdTopoPortDevice &d = attached[p];
                cells[1] = topoKindText(d.kind);
                cells[2] = d.ip;
                cells[3] = d.name;
            }
            for (int c = 0; c < 4; ++c) {
                // The table owns its items and deletes the one it replaces, so refilling the same
                // rows on each reply leaks nothing.
                auto *item = new QTableWidgetItem(cells[c]);
                item->setTextAlignment(Qt::AlignCenter);
                m_table->setItem(i, c, item);
            }
        }
    }
    m_table->setColumnWidth(2, 220);
    m_panel->updatePorts();
    // Restarting the timer counts the next poll from this reply instead of from the last tick.
    // Failed replies return earlier and leave the timer running as it was.
    if (m_standalone) {
        m_timer->stop();
        m_timer->start(kPollMs);
    }
}
