#pragma once
// The drawn front panel of a 4-, 8- or 16-port switch. In status mode it
// draws each port green, red or grey by the link state the switch alarm
// event model keeps for its device, and repaints when the device reports new
// port states. In VLAN mode (the 16-port layout of the VLAN entry dialog) it
// draws each port by its membership in the edited entry with the PVID the
// port will have, and a click makes a port an untagged member, a tagged
// member or no member of the entry.
#include "ydremotevlanmodel.h"

#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class DeviceIteminfo;

class ydSwitchDevSimulation : public QWidget {
    Q_OBJECT
public:
    enum LayoutKind { Layout4 = 0, Layout8 = 1, Layout16 = 2 };
    // Membership states of a port cell in VLAN mode (what the brush paints).
    enum CellState { NoMember = 0, Tagged = 2, Untagged = 4 };
    static constexpr int kCellCount = 18;
    static constexpr int kDefaultVlan = 1;

    struct PortCell {
        int state = NoMember;
        int index = 0;   // port position
        QRect rect;      // where last drawn, for mouse hits
        int pvid = 0;    // the PVID the port will have
        bool tagged = false;
        int basePvid = 0; // the PVID before the current edit
    };
    // One port as last drawn: where, and with which picture.
    struct DrawnPort {
        int port = 0;
        QRect rect;
        QString picture;
        QString text;
    };

    explicit ydSwitchDevSimulation(QWidget *parent = nullptr);

    void setLayoutKind(int kind);
    int layoutKind() const { return m_layoutKind; }
    void setStatusSource(DeviceIteminfo *device);
    DeviceIteminfo *statusSource() const;
    void updatePorts(const QList<int> &ports = {});

    void setVlanData(const QJsonArray &members, const QJsonArray &portPvids);
    void setVlanEntry(const VlanEntry &entry);
    // The members with the edited entry's flags written in; updates portPvids.
    QJsonArray vlanMembers();
    QJsonArray portPvids() const { return m_portPvids; }

    bool vlanMode() const { return m_vlanMode; }
    int brush() const { return m_brush; }
    const QList<PortCell> &cells() const { return m_cells; }
    const QList<DrawnPort> &drawnPorts() const { return m_drawn; }

    // Where a port is drawn in status mode; an empty rect on an unknown layout.
    static QRect statusPortRect(int layoutKind, const QString &category, int index);
    // Where VLAN cell `position` (0 to 17) is drawn on the 16-port layout.
    static QRect vlanCellRect(int position);
    // The background picture and its place of a layout (empty name: none).
    static QString backgroundPicture(int layoutKind, QRect *where = nullptr);
    static QString statusPicture(const QString &linkState);
    static QString statePicture(int state);

public slots:
    void setUnTaggedClicked(bool clicked);
    void updateUI();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void paintVlan(class QPainter &p);
    void paintStatus(class QPainter &p);

    int m_layoutKind = Layout8;
    QPointer<DeviceIteminfo> m_statusSource;
    bool m_vlanMode = false;
    int m_brush = Untagged;
    VlanEntry m_entry;
    QList<PortCell> m_cells;
    QJsonArray m_members;
    QJsonArray m_portPvids;
    QList<DrawnPort> m_drawn;
};
