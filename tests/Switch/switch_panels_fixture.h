/*
 * Builds JSON records of the advanced page with 18 entries per port array, and gives tests a known
 * text table and an empty toast. The fixture installs one message helper shared by the whole
 * process, and the toast functions read and clear the popup through it. A test therefore starts
 * from a blank toast, whatever an earlier one left there.
 */
#pragma once
// What the tests of the switch status pages, the advanced page and the VLAN
// entry dialog share: the text table, the toast they read back, and a
// member list of the advanced record.
#include "language_text.h"
#include "model_msghelper.h"
#include "test_support.h"
#include "widget_popup.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace switch_panels {

inline void loadTextsOnce()
{
    static bool loaded = false;
    if (!loaded) {
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        loaded = true;
    }
    // Kept for the life of the process, so later calls install the same helper again instead of
    // creating another.
    static Model_MsgHelper *helper = nullptr;
    if (!helper)
        helper = new Model_MsgHelper;
    Model_MsgHelper::setInstance(helper);
}

inline QString lastToast()
{
    Model_MsgHelper *m = Model_MsgHelper::instance();
    // Without a helper or popup the result is an empty string, the same as for a cleared toast.
    return m && m->popup() ? m->popup()->messageText() : QString();
}

inline void clearLastToast()
{
    Model_MsgHelper *m = Model_MsgHelper::instance();
    if (m && m->popup())
        m->popup()->setMessage(QString(), 0);
}

// 18 flags: `value` at the given positions, 0 elsewhere.
inline QJsonArray flagsAt(std::initializer_list<int> positions, int value = 1)
{
    QJsonArray a;
    for (int i = 0; i < 18; ++i)
        a.append(0);
    // Positions count from 0 and must stay below 18: flagsAt({2}) marks the third entry.
    for (int p : positions)
        a[p] = value;
    return a;
}

// Pairs are position and PVID over a default of 1: pvidsOf({{2, 20}}) puts 20 third and leaves 1
// in the other 17; for a repeated position the last pair wins.
inline QJsonArray pvidsOf(std::initializer_list<std::pair<int, int>> set)
{
    QJsonArray a;
    for (int i = 0; i < 18; ++i)
        a.append(1);
    for (const auto &s : set)
        a[s.first] = s.second;
    return a;
}

inline QJsonObject member(int vlan, int group, const QString &alias, const QJsonArray &flags)
{
    return {{"vlan_id", vlan}, {"group_id", group}, {"custom_alias", alias}, {"flags", flags}};
}

inline QJsonObject advancedReply(const QJsonArray &members, const QJsonArray &pvids, bool vlan = true)
{
    return {{"htt_status", 200},
            {"data", QJsonObject{{"advance_config", QJsonObject{{"storm_switch", false},
                                                                {"link_aggregation_switch", false},
                                                                {"igmp_switch", false},
                                                                {"vlan_switch", vlan},
                                                                {"vlan_member", members},
                                                                {"portAttrs", pvids}}}}}};
}

class PanelTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: clearing does nothing until a helper is installed.
        loadTextsOnce();
        clearLastToast();
    }
};

} // namespace switch_panels
