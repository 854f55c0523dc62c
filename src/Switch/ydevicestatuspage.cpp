/*
 * Polls one switch and shows the result on a stack of pages: the details panel, port status,
 * traffic statistics and PoE. Each poll is two requests under one number, port status and port
 * record, and AnalysePollReply gathers both before showPoll merges them into m_ports and hands
 * that map to the three table models. The details panel needs only the port status and gets it
 * without waiting for the other half. Poll numbers are compared to tell older from newer, so an
 * overtaken poll never replaces a later one. A counter reset runs beside the polls and discards
 * those whose figures it has made out of date.
 */
#include "ydevicestatuspage.h"

#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "switchmodels.h"
#include "switchpagecommon.h"
#include "switchportrecord.h"
#include "switchtoast.h"
#include "ydcombobox.h"
#include "ydevicedetails.h"
#include "ydevicehealthmodel.h"
#include "ydswitchlistdelegates.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kStatusPortColumnText = 1924, kStatusAutoText = 1943, kStatusOnText = 75, kStatusOffText = 70, kIntervalText = 1926,
              kStatusRefreshText = 1231, kStatusClearText = 969, kStatusBadReplyText = 2384, kStatusNoAnswerText = 2405,
              kClearFailedText = 3437, kStatusReadFailedText = 1397;
constexpr int kStatusStatusOk = 200;
constexpr int kStatusCentred = Qt::AlignCenter;
const char *const kStatusPath = "/API/switch/portConfig/status/Get";
const char *const kClearPath = "/API/switch/portConfig/status/Clear";
const char *const kPortInfoPath = "/API/switch/portConfig/info/Get";

// The number of titles is the model's column count, and data() picks its fields by column
// position, so a change here needs the matching change there. An unknown kind gets no columns.
QStringList titlesOf(int kind)
{
    QList<int> numbers;
    switch (kind) {
    case ydDevStatusModel::PortStatus: numbers = {kStatusPortColumnText, 1930, 1931, 1932}; break;
    case ydDevStatusModel::Statistics: numbers = {kStatusPortColumnText, 1933, 1934, 1935, 1936, 1937, 1938, 1939, 1940}; break;
    case ydDevStatusModel::ReducedStatistics: numbers = {kStatusPortColumnText, 1934, 1936}; break;
    case ydDevStatusModel::PoeStatus: numbers = {kStatusPortColumnText, 1941, 1942}; break;
    default: break;
    }
    QStringList out;
    for (int n : numbers)
        out << languageText(n);
    return out;
}

// Code 1 depends on the port: "uplink" shows the automatic text, while other categories show
// "10M". Codes outside 1 to 3 also show automatic, including the 0 that a record without a rate
// gives.
QString rateCodeText(const SwitchPortStatus &s)
{
    switch (s.rateCode) {
    case 1: return s.portCategory == QLatin1String("uplink") ? languageText(kStatusAutoText) : QStringLiteral("10M");
    case 2: return QStringLiteral("100M");
    case 3: return QStringLiteral("1000M");
    default: return languageText(kStatusAutoText);
    }
}

void setUpTable(QTableView *t)
{
    t->verticalHeader()->hide();
    t->setFocusPolicy(Qt::NoFocus);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setAlternatingRowColors(true);
    t->setShowGrid(false);
    t->horizontalHeader()->setStretchLastSection(true);
    // A view does not take ownership of its delegate, so the table is made its parent to have it
    // deleted along with the table.
    t->setItemDelegate(new QStyledItemDelegate(t));
}

} // namespace

// ---- table model ----

ydDevStatusModel::ydDevStatusModel(int kind, QObject *parent)
    : QAbstractTableModel(parent), m_kind(kind), m_titles(titlesOf(kind))
{
}

// The PoE table lists only ports whose category is "poe"; the other kinds list every port. The
// category comes from the port record, so a map without records gives an empty PoE table.
QList<SwitchPortStatus> ydDevStatusModel::shownRecords() const
{
    QList<SwitchPortStatus> rows;
    for (const SwitchPortStatus &s : m_map)
        if (m_kind != PoeStatus || s.portCategory == QLatin1String("poe"))
            rows << s;
    return rows;
}

// Both members change inside the reset, so a view never sees rows that do not match the map. The
// filtered rows are kept because data() runs for every cell and role and looks them up by row
// number.
void ydDevStatusModel::setStatus(const SwitchPortStatusMap &map)
{
    beginResetModel();
    m_map = map;
    m_rows = shownRecords();
    endResetModel();
}

// Zero under a valid parent, as Qt expects of a flat table; the same holds for the columns.
int ydDevStatusModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int ydDevStatusModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_titles.size(); }

QVariant ydDevStatusModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_titles.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return kStatusCentred;
    if (role != Qt::DisplayRole)
        return {};
    // Each row shows its own port's record, in port order: a port the
    // switch does not report takes no row of another's.
    const SwitchPortStatus &s = m_rows.at(index.row());
    const int c = index.column();
    if (c == 0)
        return s.portName;
    switch (m_kind) {
    case PortStatus:
        // An offline port keeps its name in column 0 and shows dashes in all the others.
        if (s.linkState == QLatin1String("offline"))
            return QStringLiteral("--");
        if (c == 1)
            return rateCodeText(s);
        if (c == 2)
            return languageText(kStatusAutoText);
        return languageText(s.flowControl ? kStatusOnText : kStatusOffText);
    case Statistics: {
        // Columns 1 to 4 index counts and columns 5 to 8 index rates, so the array order must
        // follow the titles. Column 6, for example, takes rates[1], the receive rate.
        const quint64 counts[] = {s.sendBytes, s.sendMessages, s.receiveBytes, s.receiveMessages};
        const quint64 rates[] = {s.sendRate, s.receiveRate, s.sendRatePeak, s.receiveRatePeak};
        if (c <= 4)
            return yd::sw::groupedCount(counts[c - 1]);
        return yd::sw::rateText(rates[c - 5]);
    }
    // The reduced table has just two value columns: messages sent in column 1 and messages
    // received in column 2.
    case ReducedStatistics: return yd::sw::groupedCount(c == 1 ? s.sendMessages : s.receiveMessages);
    case PoeStatus:
        if (c == 1)
            return languageText(s.poeOn ? kStatusOnText : kStatusOffText);
        return s.outputPower;
    default: return {};
    }
}

QVariant ydDevStatusModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles.at(section);
    return {};
}

// ---- page ----

YdDeviceStatusPage::YdDeviceStatusPage(DeviceIteminfo *device, QWidget *parent)
    : Widget_DialogBase(parent), m_device(device)
{
    setMinimumSize(1250, 600);
    setMaximumSize(1350, 600);
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(this));
    top->addWidget(new QLabel(this));
    v->addLayout(top);
    auto *body = new QHBoxLayout;
    v->addLayout(body, 1);

    m_listModel = new ydDeviceStatusModel(this);
    m_listDelegate = new ydDeviceStatusDelegate(this);
    m_list = new QListView(this);
    m_list->setMinimumWidth(200);
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(m_listDelegate);
    body->addWidget(m_list, 1);
    m_stack = new QStackedWidget(this);
    m_stack->setMinimumWidth(800);
    body->addWidget(m_stack, 4);

    // Made in embedded mode, so it neither polls nor listens to the device; AnalysePollReply hands
    // it its replies. The stack becomes its parent and owner when it is added.
    m_details = new ydDevicedetails(false);
    m_stack->addWidget(m_details);

    m_portModel = new ydDevStatusModel(ydDevStatusModel::PortStatus, this);
    // The 4-port and 16-port models get the short statistics table. This is settled once, at
    // construction, because a model's kind fixes its columns.
    const bool reduced = device && (yd::sw::switchModelOf(quint64(device->m_devTypeCode)) == yd::sw::SwitchModel::Ports4 ||
                                    yd::sw::switchModelOf(quint64(device->m_devTypeCode)) == yd::sw::SwitchModel::Ports16);
    m_statModel = new ydDevStatusModel(reduced ? ydDevStatusModel::ReducedStatistics : ydDevStatusModel::Statistics, this);
    m_poeModel = new ydDevStatusModel(ydDevStatusModel::PoeStatus, this);

    m_portTable = new QTableView;
    setUpTable(m_portTable);
    m_portTable->setModel(m_portModel);
    for (int c = 0; c < 3; ++c)
        m_portTable->setColumnWidth(c, 100);
    m_stack->addWidget(m_portTable);

    auto *statPage = new QWidget;
    auto *sv = new QVBoxLayout(statPage);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(languageText(kIntervalText), statPage));
    m_interval = new YdXPComboBox(statPage);
    m_interval->setMinimumSize(100, 35);
    // The item data is the interval in seconds, which restartTimer turns into milliseconds.
    m_interval->addItem(QStringLiteral("5s"), 5);
    m_interval->addItem(QStringLiteral("10s"), 10);
    m_interval->addItem(QStringLiteral("20s"), 20);
    // Selects 10 s. This has to stay ahead of the creation of m_timer and of the connection to
    // SwitchRefreshTime, which would otherwise run restartTimer without a timer.
    m_interval->setCurrentIndex(1);
    row->addWidget(m_interval);
    row->addStretch(1);
    m_refresh = new QPushButton(languageText(kStatusRefreshText), statPage);
    m_clear = new QPushButton(languageText(kStatusClearText), statPage);
    for (QPushButton *b : {m_refresh, m_clear}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        row->addWidget(b);
    }
    sv->addLayout(row);
    m_statTable = new QTableView(statPage);
    setUpTable(m_statTable);
    m_statTable->setModel(m_statModel);
    const int statWidths[] = {85, 85, 110, 120, 130};
    for (int c = 0; c < 5; ++c)
        m_statTable->setColumnWidth(c, statWidths[c]);
    sv->addWidget(m_statTable, 1);
    m_stack->addWidget(statPage);

    m_poeTable = new QTableView;
    setUpTable(m_poeTable);
    m_poeTable->setModel(m_poeModel);
    m_poeTable->setColumnWidth(0, 100);
    m_poeTable->setColumnWidth(1, 100);
    m_stack->addWidget(m_poeTable);

    m_timer = new QTimer(this);
    m_details->InitDevice(device);
    m_stack->setCurrentIndex(DevicePage);

    connect(m_listDelegate, &ydDeviceStatusDelegate::sendPressRowSig, this, &YdDeviceStatusPage::SwitchDevInfoPage);
    if (device) {
        connect(device, &DeviceIteminfo::sendSwitchPollReply, this, &YdDeviceStatusPage::AnalysePollReply);
    }
    connect(m_refresh, &QPushButton::clicked, this, &YdDeviceStatusPage::GetDevStatusInfo);
    connect(m_clear, &QPushButton::clicked, this, &YdDeviceStatusPage::clearData);
    connect(m_timer, &QTimer::timeout, this, &YdDeviceStatusPage::GetDevStatusInfo);
    connect(m_interval, qOverload<int>(&QComboBox::currentIndexChanged), this, &YdDeviceStatusPage::SwitchRefreshTime);

    // Comes after the connections, so that the replies to this first poll find their slot.
    GetDevStatusInfo();
    // The poll repeats whether or not this first one is answered: a switch
    // that missed it is asked again at the interval.
    restartTimer();
}

// The list row is used directly as the stack index, so the order in which pages are added to the
// stack must match the order of the list rows.
void YdDeviceStatusPage::SwitchDevInfoPage(int Row) { m_stack->setCurrentIndex(Row); }

// Returns false when the device is gone, has no client or the request is not accepted. Callers
// note a request as awaited only on true.
bool YdDeviceStatusPage::post(const QString &path, int index, qint64 number)
{
    httpObj *http = m_device ? m_device->httpClient() : nullptr;
    return http && http->postJsonWithParam(path, QJsonObject(), index, number, m_timeout, -1);
}

// Counts the usable replies to the newest poll. A whole poll has already left m_polls, hence the
// first test. Otherwise the two bits of taken are added: 2, the port record alone, gives 0 + 1 =
// 1. A poll that was not sent or was dropped by a reset gives 0.
int YdDeviceStatusPage::replyCount() const
{
    if (m_lastPoll != 0 && m_lastPoll == m_shownPoll)
        return 2;
    const auto it = m_polls.constFind(m_lastPoll);
    return it == m_polls.cend() ? 0 : (it->taken & 1) + (it->taken >> 1 & 1);
}

void YdDeviceStatusPage::GetDevStatusInfo()
{
    // Earlier polls on their way stay awaited: a switch slower than the
    // timer answers each poll after the next one began, and each of its
    // polls that comes whole is shown while no newer one has been.
    const qint64 poll = yd::sw::nextRequestNumber();
    // Set even if sending fails below, so that replyCount then answers 0 instead of reporting on
    // an older poll.
    m_lastPoll = poll;
    // A poll whose second request did not go out is never whole, and the
    // answer to its first is not awaited.
    if (!post(QLatin1String(kStatusPath), yd::sw::kStatusGetIndex, poll) ||
        !post(QLatin1String(kPortInfoPath), yd::sw::kPortInfoGetIndex, poll))
        return;
    // The map is ordered by poll number, which lets AnalysePollReply clear a finished poll and the
    // older ones from the front.
    m_polls.insert(poll, Poll());
    m_replies.sent(yd::sw::kStatusGetIndex, poll);
    m_replies.sent(yd::sw::kPortInfoGetIndex, poll);
}

// Runs at construction, when the interval is changed and after each poll shown, and each time the
// wait begins anew.
void YdDeviceStatusPage::restartTimer()
{
    m_timer->stop();
    m_timer->start(m_interval->currentData().toInt() * 1000);
}

void YdDeviceStatusPage::SwitchRefreshTime(int) { restartTimer(); }

void YdDeviceStatusPage::clearData()
{
    // The counters go to zero when the switch says it has reset them, not
    // before: a reset that never happened must not show as one.
    const qint64 number = yd::sw::nextRequestNumber();
    if (post(QLatin1String(kClearPath), yd::sw::kStatusClearIndex, number))
        m_replies.sent(yd::sw::kStatusClearIndex, number);
}

void YdDeviceStatusPage::clearAnswered(const QJsonObject &obj)
{
    // Both conditions are needed, as an answer with status 200 may still carry the result "error".
    // An answer with status 200 and no result field counts as confirmed.
    const bool confirmed = obj.value(QLatin1String("htt_status")).toInt() == kStatusStatusOk &&
                           obj.value(QLatin1String("result")).toString() != QLatin1String("error");
    if (!confirmed) {
        const bool timedOut = !obj.contains(QLatin1String("htt_status"));
        qWarning() << "switch statistics reset" << (timedOut ? "not answered" : "refused");
        yd::sw::switchToast(languageText(timedOut ? kStatusNoAnswerText : kClearFailedText), false);
        // After a timeout it is unknown whether the switch did reset, so a fresh poll fetches the
        // counters it really holds.
        GetDevStatusInfo();
        return;
    }
    // Only the statistics table is refreshed, since the other two show no traffic counters.
    for (SwitchPortStatus &s : m_ports)
        s.clearCounters();
    m_statModel->setStatus(m_ports);
    // A poll whose port status was read before the reset would bring the
    // old counters back.
    for (auto it = m_polls.begin(); it != m_polls.end();)
        it = (it->taken & 1) ? m_polls.erase(it) : std::next(it);
}

void YdDeviceStatusPage::AnalysePollReply(int index, const QJsonObject &obj, int res, qlonglong poll)
{
    // A reply alone shows nothing: the tables show a poll once it is whole.
    if (m_replies.take(index, poll, false) != yd::sw::SwitchReplyTracker::Answer::Taken)
        return;
    if (index == yd::sw::kStatusClearIndex) {
        clearAnswered(obj);
        return;
    }
    // The kind doubles as the reply's bit in taken: 1 for port status, 2 for port record.
    const int kind = index == yd::sw::kStatusGetIndex ? 1 : 2;
    const auto it = m_polls.find(poll);
    if (it == m_polls.end()) {
        qDebug() << "switch status reply" << index << "of poll" << poll << "read before a reset: dropped";
        return;
    }
    // The poll is settled before anything else runs (a toast, the details
    // panel), so that nothing they do can find it half-updated.
    const auto settle = [this, it, poll] {
        if (!m_replies.awaits(yd::sw::kStatusGetIndex, poll) && !m_replies.awaits(yd::sw::kPortInfoGetIndex, poll))
            m_polls.erase(it);
    };
    if (obj.value(QLatin1String("htt_status")).toInt() != kStatusStatusOk) {
        qDebug() << "switch status reply" << index << "of poll" << poll << "not taken, result" << res;
        // The tables keep the last whole poll's state; the operator is told
        // they are not the switch's present one, once a poll.
        const bool tell = !it->failureShown;
        it->failureShown = true;
        settle();
        if (tell) {
            const bool timedOut = !obj.contains(QLatin1String("htt_status"));
            yd::sw::switchToast(languageText(timedOut ? kStatusNoAnswerText : kStatusReadFailedText), false);
        }
        return;
    }
    // A malformed reply never sets its bit, so its poll cannot become whole and the tables keep
    // the previous one.
    const QString problem = kind == 1 ? yd::sw::statusReplyProblem(obj) : yd::sw::portRecordProblem(obj);
    if (!problem.isEmpty()) {
        settle();
        qWarning() << (kind == 1 ? "switch port status refused:" : "switch port record refused:") << problem;
        yd::sw::switchToast(languageText(kStatusBadReplyText), false);
        return;
    }
    (kind == 1 ? it->status : it->records) = obj;
    // The replies may come in either order: 1 or 2 means one half is in, 3 means both.
    it->taken |= kind;
    // The details panel shows the newest port status it was given.
    const bool forDetails = kind == 1 && poll > m_detailsPoll;
    if (forDetails)
        m_detailsPoll = poll;
    if (it->taken != 3) {
        settle();
    } else {
        // Copied because the loop below erases the entry. With polls 5, 6 and 7 open and 6 now
        // whole, 5 and 6 are removed and 7 stays awaited.
        const Poll whole = *it;
        m_shownPoll = poll;
        m_replies.shown(yd::sw::kStatusGetIndex, poll);
        m_replies.shown(yd::sw::kPortInfoGetIndex, poll);
        // This poll and every earlier one are done with.
        while (!m_polls.isEmpty() && m_polls.firstKey() <= poll)
            m_polls.erase(m_polls.begin());
        showPoll(whole);
        // The interval counts from the finished poll: at 10 s, a poll completed after 3 s is
        // followed by the next one 13 s after it was sent.
        restartTimer();
    }
    if (forDetails)
        m_details->AnalyseStatusInfo(index, obj, res);
}

// Both halves have to be merged before any model is set, since the PoE table filters on the
// category from the records while its power figures come from the status.
void YdDeviceStatusPage::showPoll(const Poll &p)
{
    takeStatus(p.status);
    takeRecords(p.records);
    m_poeModel->setStatus(m_ports);
    m_portModel->setStatus(m_ports);
    m_statModel->setStatus(m_ports);
}

// Writes only the measured figures; name, category and link state belong to takeRecords. Indexing
// m_ports adds a port seen for the first time, and a port the reply leaves out keeps its earlier
// figures.
void YdDeviceStatusPage::takeStatus(const QJsonObject &obj)
{
    for (const yd::sw::SwitchPortStatusElement &e : yd::sw::parseStatusReply(obj).ports) {
        SwitchPortStatus &s = m_ports[e.index];
        s.port = e.index;
        s.outputPower = e.outputPower;
        s.sendBytes = e.sendBytes;
        s.sendRate = e.sendRate;
        s.sendRatePeak = e.sendRatePeak;
        s.sendMessages = e.sendMessages;
        s.receiveMessages = e.receiveMessages;
        s.receiveBytes = e.receiveBytes;
        s.receiveRate = e.receiveRate;
        s.receiveRatePeak = e.receiveRatePeak;
    }
}

// Fills the descriptive fields under the same port index that takeStatus uses, which joins the two
// replies. Absent fields read as empty, 0 or false, and the two switches count as on only for a
// JSON true.
void YdDeviceStatusPage::takeRecords(const QJsonObject &obj)
{
    const QJsonArray list = obj.value(QLatin1String("data")).toObject().value(QLatin1String("port")).toArray();
    for (const QJsonValue &v : list) {
        const QJsonObject p = v.toObject();
        const int n = p.value(QLatin1String("index")).toInt();
        SwitchPortStatus &s = m_ports[n];
        s.port = n;
        s.portName = p.value(QLatin1String("port_name")).toString();
        s.portCategory = p.value(QLatin1String("port_category")).toString();
        s.linkState = p.value(QLatin1String("link_state")).toString();
        s.rateCode = p.value(QLatin1String("port_rate")).toInt();
        s.flowControl = p.value(QLatin1String("flow_ctrl")).toBool();
        s.poeOn = p.value(QLatin1String("poe_switch")).toBool();
    }
}
