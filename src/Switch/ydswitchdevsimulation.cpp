#include "ydswitchdevsimulation.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "skin_paths.h"
#include "switchtoast.h"
#include "ydeventhandlingmodel.h"

#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

namespace {

constexpr int kTypeIdFirstText = 2479;
constexpr int kUplink16Upper = 18;  // the 16-port model's second uplink
// The PVID text sits to the right of the port's own picture.
constexpr int kTextDx = 23, kTextDy = 18;

int flagAt(const QJsonArray &a, int i) { return a.at(i).toInt(); }

// Port n (1 to 16) of the 16-port layout: odd ports in the lower row, even in
// the upper, two ports a column; the right half is shifted by the gap.
QRect rule16(int n)
{
    const int c = n - n / 2;
    const int x = 62 * c + (n <= 8 ? 50 : 57);
    const int y = (n % 2) ? 86 : 19;
    return QRect(x, y, 62, 50);
}

} // namespace

ydSwitchDevSimulation::ydSwitchDevSimulation(QWidget *parent) : QWidget(parent)
{
    resize(563, 140);
}

void ydSwitchDevSimulation::setLayoutKind(int kind)
{
    m_layoutKind = kind;
    update();
}

void ydSwitchDevSimulation::setStatusSource(DeviceIteminfo *device)
{
    if (m_statusSource)
        disconnect(m_statusSource, &DeviceIteminfo::updateSwitchPortStatus, this, &ydSwitchDevSimulation::updateUI);
    m_statusSource = device;
    if (device)
        connect(device, &DeviceIteminfo::updateSwitchPortStatus, this, &ydSwitchDevSimulation::updateUI,
                Qt::UniqueConnection);
    update();
}

DeviceIteminfo *ydSwitchDevSimulation::statusSource() const { return m_statusSource; }

void ydSwitchDevSimulation::updatePorts(const QList<int> &) { update(); }

void ydSwitchDevSimulation::updateUI() { update(); }

void ydSwitchDevSimulation::setUnTaggedClicked(bool clicked) { m_brush = clicked ? Untagged : Tagged; }

QRect ydSwitchDevSimulation::statusPortRect(int layoutKind, const QString &category, int index)
{
    const bool poe = category == QLatin1String("poe");
    switch (layoutKind) {
    case Layout4: return poe ? QRect(62 * index + 171, 22, 62, 52) : QRect(487, 22, 62, 52);
    case Layout8: return poe ? QRect(62 * index + 44, 22, 62, 52) : QRect(610, 22, 62, 52);
    case Layout16:
        if (poe)
            return rule16(index);
        return index == kUplink16Upper ? QRect(624, 19, 62, 50) : QRect(624, 86, 62, 50);
    default: return QRect();
    }
}

QRect ydSwitchDevSimulation::vlanCellRect(int position)
{
    if (position < 16)
        return rule16(position + 1);
    return position == 16 ? QRect(624, 86, 62, 50) : QRect(624, 19, 62, 50);
}

QString ydSwitchDevSimulation::backgroundPicture(int layoutKind, QRect *where)
{
    QRect r;
    QString name;
    switch (layoutKind) {
    case Layout4: r = QRect(185, 0, 393, 100); name = QStringLiteral("Switch/switchDev4"); break;
    case Layout8: r = QRect(58, 0, 643, 100); name = QStringLiteral("Switch/switchDev8"); break;
    case Layout16: r = QRect(60, 0, 643, 160); name = QStringLiteral("Switch/switchDev16"); break;
    default: break;
    }
    if (where)
        *where = r;
    return name;
}

QString ydSwitchDevSimulation::statusPicture(const QString &linkState)
{
    if (linkState == QLatin1String("online"))
        return QStringLiteral("Switch/switchGreen");
    if (linkState == QLatin1String("alarm"))
        return QStringLiteral("Switch/switchRed");
    return QStringLiteral("Switch/switchGray");
}

QString ydSwitchDevSimulation::statePicture(int state)
{
    switch (state) {
    case 1: return QStringLiteral("Switch/switchRed");
    case 2: return QStringLiteral("Switch/switchGreen");
    case 3: return QStringLiteral("Switch/switchYellow");
    case 4: return QStringLiteral("Switch/switchBlue");
    default: return QStringLiteral("Switch/switchGray");
    }
}

void ydSwitchDevSimulation::setVlanData(const QJsonArray &members, const QJsonArray &portPvids)
{
    m_vlanMode = true;
    m_members = members;
    m_portPvids = portPvids;
    if (m_layoutKind == Layout16) {
        m_cells.clear();
        // A port starts with the PVID it has: one that is no member of any
        // entry would otherwise come back with PVID 0, which no VLAN has.
        for (int i = 0; i < kCellCount; ++i) {
            PortCell c;
            c.index = i;
            c.pvid = c.basePvid = i < portPvids.size() ? portPvids.at(i).toInt() : 0;
            m_cells << c;
        }
        for (const QJsonValue &mv : members) {
            const QJsonObject m = mv.toObject();
            const int v = m.value(QLatin1String("vlan_id")).toInt();
            const int g = m.value(QLatin1String("group_id")).toInt();
            const QJsonArray flags = m.value(QLatin1String("flags")).toArray();
            const bool current = g == m_entry.groupId && m_entry.vlanId != 0;
            for (int i = 0; i < flags.size() && i < m_cells.size(); ++i) {
                const int f = flagAt(flags, i);
                const int pvid = i < portPvids.size() ? portPvids.at(i).toInt() : v;
                PortCell &c = m_cells[i];
                if (f == 2) {
                    c.tagged = true;
                    c.pvid = c.basePvid = pvid;
                    if (current)
                        c.state = Tagged;
                } else if (f == 1) {
                    c.tagged = false;
                    c.pvid = c.basePvid = pvid;
                    if (current)
                        c.state = Untagged;
                } else if (f == 0 && current) {
                    c.tagged = false;
                    c.pvid = c.basePvid = pvid;
                    c.state = NoMember;
                }
            }
        }
    }
    update();
}

void ydSwitchDevSimulation::setVlanEntry(const VlanEntry &entry)
{
    m_entry = entry;
    // Untagged ports follow the id as the operator types it.
    for (PortCell &c : m_cells)
        if (c.state == Untagged)
            c.pvid = entry.vlanId;
    update();
}

void ydSwitchDevSimulation::mousePressEvent(QMouseEvent *event)
{
    if (!m_vlanMode || m_layoutKind != Layout16)
        return;
    bool hit = false;
    for (PortCell &c : m_cells) {
        if (!c.rect.contains(event->pos()))
            continue;
        if (m_entry.vlanId == 0) {
            yd::sw::switchToast(languageText(kTypeIdFirstText), false);
            return;
        }
        hit = true;
        if (m_brush == Tagged) {
            if (c.state == Tagged) {
                c.state = NoMember;
                c.tagged = false;
                c.pvid = c.basePvid;
            } else if (c.state == Untagged) {
                c.state = Tagged;
                c.tagged = true;
                // A port untagged in this entry from the start falls back to
                // the default VLAN; one made untagged in this edit gets back
                // the PVID it had.
                if (c.pvid != c.basePvid)
                    c.pvid = c.basePvid;
                else
                    c.pvid = c.basePvid = kDefaultVlan;
            } else {
                c.state = Tagged;
                c.tagged = true;
                c.pvid = c.basePvid;
            }
        } else {
            if (c.state == Untagged) {
                c.state = NoMember;
                c.tagged = false;
                if (c.pvid != c.basePvid)
                    c.pvid = c.basePvid;
                else
                    c.pvid = c.basePvid = kDefaultVlan;
            } else {
                c.state = Untagged;
                c.tagged = false;
                c.pvid = m_entry.vlanId;
            }
        }
    }
    if (hit)
        update();
}

QJsonArray ydSwitchDevSimulation::vlanMembers()
{
    const int v = m_entry.vlanId;
    bool found = false;
    for (const QJsonValue &mv : qAsConst(m_members))
        found = found || mv.toObject().value(QLatin1String("vlan_id")).toInt() == v;
    if (!found) {
        QJsonArray zeros;
        for (int i = 0; i < kCellCount; ++i)
            zeros.append(0);
        m_members.append(QJsonObject{{"vlan_id", v}, {"group_id", m_entry.groupId}, {"flags", zeros}});
    }
    for (int k = 0; k < m_members.size(); ++k) {
        QJsonObject m = m_members.at(k).toObject();
        if (m.value(QLatin1String("vlan_id")).toInt() != v)
            continue;
        QJsonArray flags = m.value(QLatin1String("flags")).toArray();
        for (int j = 0; j < m_cells.size(); ++j) {
            const PortCell &c = m_cells.at(j);
            const bool hasFlag = j < flags.size();
            const bool hasPvid = j < m_portPvids.size();
            const int leftPvid = c.pvid == v ? kDefaultVlan : c.pvid;
            if (c.state == Untagged) {
                if (hasFlag)
                    flags[j] = 1;
                if (hasPvid)
                    m_portPvids[j] = v;
            } else if (c.state == Tagged) {
                if (hasFlag) {
                    flags[j] = 2;
                    if (hasPvid)
                        m_portPvids[j] = leftPvid;
                }
            } else {
                if (hasFlag)
                    flags[j] = 0;
                if (hasPvid)
                    m_portPvids[j] = leftPvid;
            }
        }
        m.insert(QStringLiteral("flags"), flags);
        m_members[k] = m;
    }
    return m_members;
}

void ydSwitchDevSimulation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_drawn.clear();
    if (m_vlanMode)
        paintVlan(p);
    else
        paintStatus(p);
}

void ydSwitchDevSimulation::paintVlan(QPainter &p)
{
    if (m_layoutKind != Layout16)
        return;
    QRect bg;
    p.drawPixmap(bg, QPixmap(imagePath(backgroundPicture(m_layoutKind, &bg))));
    for (PortCell &c : m_cells) {
        c.rect = vlanCellRect(c.index);
        const QString picture = statePicture(c.state);
        p.drawPixmap(c.rect, QPixmap(imagePath(picture)));
        const QString text = QString::number(c.tagged ? c.basePvid : c.pvid);
        QRect t = c.rect;
        t.setLeft(c.rect.x() + kTextDx);
        t.setTop(c.rect.y() + kTextDy);
        p.drawText(t, text, QTextOption());
        m_drawn << DrawnPort{c.index + 1, c.rect, picture, text};
    }
}

void ydSwitchDevSimulation::paintStatus(QPainter &p)
{
    ydEventHandlingModel *model = ydEventHandlingModel::programModel();
    if (!m_statusSource || !model)
        return;
    const SwitchPortStateMap states = model->portStates(m_statusSource);
    if (states.isEmpty())
        return;
    QRect bg;
    const QString background = backgroundPicture(m_layoutKind, &bg);
    if (background.isEmpty())
        return;
    p.drawPixmap(bg, QPixmap(imagePath(background)));
    for (const SwitchAlarmPortState &s : states) {
        const QRect r = statusPortRect(m_layoutKind, s.category, s.port);
        const QString picture = statusPicture(s.status);
        p.drawPixmap(r, QPixmap(imagePath(picture)));
        m_drawn << DrawnPort{s.port, r, picture, QString()};
    }
}
