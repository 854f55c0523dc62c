// The front panel in status mode: each port the switch alarm model keeps for
// the switch is drawn at its place with the picture of its link state, and
// the panel follows the switch's new port states.
#include "switch_alarm_fixture.h"

#include "switchmodels.h"
#include "ydswitchdevsimulation.h"

#include <QTest>

namespace {

class FrontPanelStatus : public swtest::AlarmDbTest {};

QMap<int, ydSwitchDevSimulation::DrawnPort> drawnByPort(ydSwitchDevSimulation &panel)
{
    panel.grab();
    QMap<int, ydSwitchDevSimulation::DrawnPort> out;
    for (const auto &d : panel.drawnPorts())
        out.insert(d.port, d);
    return out;
}

} // namespace

TEST_F(FrontPanelStatus, PortsAreDrawnByTheirLinkStateAtTheirPlace)
{
    DeviceIteminfo *sw = addSwitch(1, "sw", 18);
    sw->m_devTypeCode = qint64(yd::sw::kSwitch16PortType);
    ydEventHandlingModel *model = makeModel();
    ydEventHandlingModel::setProgramModel(model);
    ydSwitchDevSimulation panel;
    panel.setLayoutKind(ydSwitchDevSimulation::Layout16);
    panel.setStatusSource(sw);
    panel.setStatusSource(sw);
    panel.resize(720, 170);
    panel.show();
    // No port states yet: nothing is drawn.
    EXPECT_TRUE(drawnByPort(panel).isEmpty());

    model->AnalysisAlarmEvent(sw, swtest::message({swtest::portElement(5, "poe", "online"),
                                                   swtest::portElement(10, "poe", "offline"),
                                                   swtest::portElement(18, "uplink", "online")}));
    const SwitchPortStateMap states = model->portStates(sw);
    ASSERT_EQ(states.size(), 3);
    QMap<int, ydSwitchDevSimulation::DrawnPort> drawn = drawnByPort(panel);
    ASSERT_EQ(drawn.size(), 3);
    EXPECT_EQ(drawn[5].rect, QRect(236, 86, 62, 50));
    EXPECT_EQ(drawn[10].rect, QRect(367, 19, 62, 50));
    EXPECT_EQ(drawn[18].rect, QRect(624, 19, 62, 50));
    for (int p : {5, 10, 18})
        EXPECT_EQ(drawn[p].picture, ydSwitchDevSimulation::statusPicture(states[p].status)) << p;
    EXPECT_EQ(drawn[5].picture, "Switch/switchGreen");
    EXPECT_NE(drawn[10].picture, "Switch/switchGreen");

    // The switch reports port 5 down: the panel repaints by itself.
    model->AnalysisAlarmEvent(sw, swtest::message({swtest::portElement(5, "poe", "offline")}, "2026-12-19 10:00:05"));
    EXPECT_TRUE(yd::test::waitUntil([&] {
        QCoreApplication::processEvents();
        for (const auto &d : panel.drawnPorts())
            if (d.port == 5)
                return d.picture != QLatin1String("Switch/switchGreen");
        return false;
    }, 5000));
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    panel.grab().save(yd::test::binDir() + "/../screenshots/switch_front_panel_status.png");

    // Another layout draws the same records at its own places.
    panel.setLayoutKind(ydSwitchDevSimulation::Layout8);
    drawn = drawnByPort(panel);
    EXPECT_EQ(drawn[5].rect, QRect(354, 22, 62, 52));
    EXPECT_EQ(drawn[18].rect, QRect(610, 22, 62, 52));
    ydEventHandlingModel::setProgramModel(nullptr);
}
