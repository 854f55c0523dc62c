/*
 * Builds a pop-up from a device's reply listing alarm outputs and their on/off states, sorts them
 * for reading and gives each a switch. setDevice binds the reply signal and then fills the rows;
 * from there a switch change travels through sendAlarmChange and BtnAlarmStateChange to
 * sendStates, and the answer comes back in analyseManualinfo. m_rows, m_confirmed and m_sent run
 * in parallel: one index means the same output in each, so a refill resets them together.
 */
#include "ydmanualalarmwidget.h"

#include "devctlcommon.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydalarmconfigbtn.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QVariant>

namespace {

const QString kSeparator = QStringLiteral("->");

// Text that is not a plain number gives 0, so "3x" sorts as 0.
int numberAt(const QString &text) { return text.toInt(); }

} // namespace

bool compareAlarmOutputNames(const QString &a, const QString &b)
{
    const bool aCh = a.contains(QLatin1String("CH")), bCh = b.contains(QLatin1String("CH"));
    const bool aLocal = a.contains(QLatin1String("Local")), bLocal = b.contains(QLatin1String("Local"));
    if ((aCh && bCh) || (aLocal && bLocal)) {
        const bool local = aLocal && bLocal;
        const QString sep = local ? kSeparator : QStringLiteral("CH");
        const QString pa = a.section(sep, 1), pb = b.section(sep, 1);
        // With nothing after the separator there is no number to compare, so plain text order
        // decides.
        if (pa.isEmpty() || pb.isEmpty())
            return a < b;
        if (local)
            return numberAt(pa) < numberAt(pb);
        // Channel first, then output: "CH2->1" is cut to "2->1" and compares as 2 and 1, so it
        // precedes "CH10->1", which plain text order would put first.
        const int ca = numberAt(pa.section(kSeparator, 0, 0)), cb = numberAt(pb.section(kSeparator, 0, 0));
        if (ca != cb)
            return ca < cb;
        return numberAt(pa.section(kSeparator, 1)) < numberAt(pb.section(kSeparator, 1));
    }
    if (!aCh && bCh)
        return true;
    if (aCh && !bCh)
        return false;
    return a < b;
}

// ---- one row ---------------------------------------------------------------------

ydManualItem::ydManualItem(const QString &name, bool state, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ydManualItem"));
    setWindowTitle(QStringLiteral("Form"));
    resize(356, 46);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    QMargins m = grid->contentsMargins();
    // Only the left margin is fixed; the other three stay as the style gives them.
    m.setLeft(9);
    grid->setContentsMargins(m);
    m_label = new QLabel(name, this);
    m_label->setObjectName(QStringLiteral("label"));
    m_switch = new YdAlarmConfigBtn(this);
    m_switch->setObjectName(QStringLiteral("frame"));
    m_switch->setMinimumSize(0, 0);
    m_switch->setFrameShape(QFrame::StyledPanel);
    m_switch->setFrameShadow(QFrame::Raised);
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_switch, 0, 1);
    // The switch takes its state before the change signal is connected.
    m_switch->setStatus(state);
    connect(m_switch, &YdAlarmConfigBtn::statusChange, this, [this] {
        if (!m_restoring)
            emit sendAlarmChange();
    });
}

// The name is the label's text, which may be translated; sendStates therefore uses only the state
// and takes the name from m_rows.
QPair<QString, bool> ydManualItem::getState() const { return {m_label->text(), m_switch->getStatus()}; }

void ydManualItem::restoreState(bool on)
{
    // A statusChange emitted during setStatus is swallowed by this flag. Without it, undoing a
    // refused Set would count as a new change and send another one.
    m_restoring = true;
    m_switch->setStatus(on);
    m_restoring = false;
}

// ---- the pop-up ------------------------------------------------------------------

ydmanualAlarmWidget::ydmanualAlarmWidget(QWidget *parent) : ydpopupwidget(parent)
{
    setObjectName(QStringLiteral("ydmanualAlarmWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(250, 442);
    setMinimumWidth(250);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setMinimumHeight(30);
    m_label->setAlignment(Qt::AlignCenter);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_list, 1, 0);
    // Sets minimum and maximum width to 300, which replaces the 250 given above.
    setFixedWidth(300);
    m_list->setAlternatingRowColors(true);
    m_list->setStyleSheet(devctl::listStyleSheet());
}

void ydmanualAlarmWidget::setDevice(DeviceIteminfo *device, const QJsonObject &reply)
{
    // Replies of the previous device must not be taken for the new one's. A device already
    // destroyed has cleared m_device and lost its connections, so nothing is left to undo.
    if (m_device)
        disconnect(m_device, &DeviceIteminfo::SetHttpObjSigPreviewManualAlarm, this,
                   &ydmanualAlarmWidget::analyseManualinfo);
    m_device = device;
    const QString name = device ? device->m_name : QString();
    if (name.isEmpty()) {
        m_label->hide();
    } else {
        m_label->setText(QStringLiteral("%1%2").arg(languageText(564), name));
        m_label->show();
    }
    if (device)
        connect(device, &DeviceIteminfo::SetHttpObjSigPreviewManualAlarm, this, &ydmanualAlarmWidget::analyseManualinfo,
                Qt::UniqueConnection);
    fillOutputs(reply);
}

void ydmanualAlarmWidget::fillOutputs(const QJsonObject &reply)
{
    for (auto &row : m_rows)
        delete row.second;
    m_rows.clear();
    m_confirmed.clear();
    m_sent.clear();
    // A Set still out belongs to the old rows; with the flag down, analyseManualinfo ignores its
    // reply unless a new Set has gone out by then.
    m_inFlight = m_dirty = false;
    m_list->clear();
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    QList<AlarmOutputEntry> entries;
    // Going through QVariant also accepts states that are not JSON booleans: the number 1 or the
    // text "true" count as on, 0 and "0" as off.
    for (auto it = data.begin(); it != data.end(); ++it)
        entries << AlarmOutputEntry{it.key(), it.value().toVariant().toBool()};
    std::stable_sort(entries.begin(), entries.end(), [](const AlarmOutputEntry &a, const AlarmOutputEntry &b) {
        return compareAlarmOutputNames(a.name, b.name);
    });
    for (const AlarmOutputEntry &e : entries)
        addOutputRow(e.name, e.state);
    // Makes room for all rows without scrolling, for example 4 rows of 45 give 180. The check
    // matters because an empty list has no item 0.
    if (!m_rows.isEmpty())
        m_list->setMinimumHeight(m_list->item(0)->sizeHint().height() * m_rows.size());
}

void ydmanualAlarmWidget::addOutputRow(const QString &name, bool state)
{
    auto *item = new QListWidgetItem(m_list);
    // A hint without a valid width is ignored and the row collapses to nothing.
    item->setSizeHint(QSize(0, 45));
    QString shown = name;
    shown.replace(QLatin1String("Local"), languageText(1520));
    auto *row = new ydManualItem(shown, state);
    m_list->setItemWidget(item, row);
    connect(row, &ydManualItem::sendAlarmChange, this, &ydmanualAlarmWidget::BtnAlarmStateChange,
            Qt::UniqueConnection);
    // The untranslated name is kept here, since it is the key the device expects back in a Set.
    m_rows.append({name, row});
    m_confirmed.append(state);
}

QList<ydManualItem *> ydmanualAlarmWidget::rows() const
{
    QList<ydManualItem *> out;
    for (const auto &r : m_rows)
        out << r.second;
    return out;
}

void ydmanualAlarmWidget::BtnAlarmStateChange()
{
    // One Set at a time: while one is on its way, the next carries the
    // states as they are when its reply arrives.
    if (m_inFlight) {
        // Three clicks during one request lead to a single follow-up, because sendStates reads the
        // switches anew.
        m_dirty = true;
        return;
    }
    sendStates();
}

void ydmanualAlarmWidget::sendStates()
{
    QJsonObject data;
    QList<bool> states;
    // Every change sends every output, under the name the device gave it.
    for (const auto &r : m_rows) {
        const bool on = r.second->getState().second;
        data.insert(r.first, on);
        states << on;
    }
    httpObj *http = m_device ? m_device->httpClient() : nullptr;
    if (!http)
        return;
    if (http->postJson(QStringLiteral("/API/PreviewChannel/ManualAlarm/Set"),
                       QJsonObject{{"version", "1.0"}, {"data", data}}, devctl::kManualAlarmSetIndex,
                       devctl::kHttpTimeoutSeconds, -1)) {
        // Recorded only once the request is accepted for sending; otherwise no reply would come to
        // lower m_inFlight, and later changes would wait forever.
        m_sent = states;
        m_inFlight = true;
        m_dirty = false;
    }
}

void ydmanualAlarmWidget::analyseManualinfo(int, QJsonObject reply, int res)
{
    if (!m_inFlight)
        return;
    m_inFlight = false;
    const bool ok = devctl::replySucceeded(reply, res);
    if (ok) {
        if (m_sent.size() == m_rows.size())
            m_confirmed = m_sent;
        qDebug() << languageText(1875);
    } else {
        devctl::toast(1873, false);
    }
    // Newer changes go out before any rollback, which would overwrite them. If output 1 is refused
    // while output 2 was just clicked, both switches stay and are sent again; should that be
    // refused too, m_confirmed still holds the last accepted states to return to.
    if (m_dirty) {
        sendStates();
        return;
    }
    // The device kept its outputs as they were: so do the switches.
    if (!ok)
        for (int i = 0; i < m_rows.size() && i < m_confirmed.size(); ++i)
            m_rows[i].second->restoreState(m_confirmed[i]);
}
