// The plate group choosers filled from a simulated recorder's plate groups,
// as the plate pages fill them: the device's group query, its reply through
// the AI hub into the device's group map, then the pop-up and the chooser.

#include "deviceapi_test_support.h"

#include "faceoperateobj.h"
#include "popuplistwidget.h"
#include "ydaddlptogrpwidget.h"
#include "ydcombobox.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using apitest::DeviceApiTest;

class PlateGroupChoosersSim : public DeviceApiTest {};

TEST_F(PlateGroupChoosersSim, TheDevicesPlateGroupsFillThePopupAndTheChooser)
{
    const QJsonArray groups{QJsonObject{{"Id", 5}, {"Name", "vans"}}, QJsonObject{{"Id", 1}, {"Name", "staff"}},
                            QJsonObject{{"Id", 3}, {"Name", "visitors"}}, QJsonObject{{"Id", 8}, {"Name", "trucks"}}};
    setDevice({{"ai_plate_groups", groups}});
    FaceOperateObj hub;
    FaceOperateObj::getPlateGroupConfigReq(&hub, dev, QStringLiteral("PlateGroup_getInitGroupConfig_ZEZ"), 223);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !apiEnv.hub.calls.isEmpty(); }, 10000));
    const apitest::Call reply = apiEnv.hub.calls.first();
    EXPECT_EQ(reply.what, "silent") << "the group query is routed unchecked";
    hub.routeReply(reply.obj, dev, reply.a, false, -1);
    ASSERT_EQ(dev->m_plateGroups.size(), 4);

    // The pop-up: the device's groups in the map's order, ids kept.
    PopupListWidget popup;
    popup.setGroupList(dev->m_plateGroups.values(), {8});
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QStringList rows;
    for (int i = 1; i < popup.listWidget()->count(); ++i)
        rows << popup.listWidget()->item(i)->text();
    EXPECT_EQ(rows, (QStringList{"staff", "visitors", "vans", "trucks"}));
    EXPECT_EQ(popup.checkedGroupIds(), QList<qint64>{8});
    EXPECT_EQ(popup.groupIds().value(3), 5);

    // The chooser: every group but the fixed one, the choice by id.
    QMap<int, QString> names;
    for (auto it = dev->m_plateGroups.cbegin(); it != dev->m_plateGroups.cend(); ++it)
        names.insert(int(it.key()), it.value().value("Name").toString());
    ydAddLPtoGrpWidget chooser(names);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    QStringList offered;
    for (int i = 0; i < chooser.groupBox()->count(); ++i)
        offered << chooser.groupBox()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"staff", "vans", "trucks"}));
    chooser.groupBox()->setCurrentIndex(2);
    QTest::mouseClick(chooser.okButton(), Qt::LeftButton);
    EXPECT_EQ(chooser.selectedGroupId(), 8);
}

} // namespace
