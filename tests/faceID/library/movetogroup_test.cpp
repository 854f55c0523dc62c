// The move-to-group dialog built for a device: the groups it offers, the
// group a move goes to, and the request the editor sends.

#include "deviceiteminfo.h"
#include "facepage_support.h"
#include "ydcombobox.h"
#include "ydselectfacegroupdialog.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPushButton>
#include <QTest>

namespace {

// Each test gets a device of its own, and its groups go straight into the device's map, so no
// request is involved. A dialog must be built after addGroup, because it copies the groups when it
// is constructed.
class MoveToGroupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { facepagetest::loadTexts(); }
    // The map key and the "Id" inside the object have to agree. The id is stored as a double
    // because that is how JSON holds numbers.
    void addGroup(qint64 id, const QString &name)
    {
        device.m_faceGroups.insert(id, QJsonObject{{"Id", double(id)}, {"Name", name}});
    }
    static QStringList offered(const YdSelectFaceGroupDialog &d)
    {
        QStringList out;
        for (int i = 0; i < d.form().m_pComboxGroup->count(); ++i)
            out << d.form().m_pComboxGroup->itemText(i);
        return out;
    }
    DeviceIteminfo device{false};
};

TEST_F(MoveToGroupTest, TheStrangersAreNeverOfferedAndTheChoiceNamesItsGroup)
{
    // Ids 4 and 9 must both be missing from the offer. The two that remain come out as 1, 3
    // although 3 was inserted first.
    addGroup(4, "Visitors");
    addGroup(3, "Staff2");
    addGroup(1, "Staff");
    addGroup(9, "Stranger");
    YdSelectFaceGroupDialog dialog(nullptr, &device);
    EXPECT_EQ(offered(dialog), (QStringList{"Staff", "Staff2"}));
    EXPECT_EQ(dialog.form().m_pBtnMoveto->text(), languageText(1419));
    device.m_faceGroups.clear(); // the dialog keeps the copy it took
    QList<int> done;
    QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { done << r; });
    struct Case {
        int index;
        int group;
    };
    // The combo index is not the group id: index 1 stands for group 3, since 2 does not exist.
    for (const Case &c : {Case{0, 1}, Case{1, 3}}) {
        dialog.form().m_pComboxGroup->setCurrentIndex(c.index);
        QTest::mouseClick(dialog.form().m_pBtnMoveto, Qt::LeftButton);
        EXPECT_EQ(dialog.chosenGroupId(), c.group);
        // This has to stop the test, because last() on an empty list is undefined.
        ASSERT_FALSE(done.isEmpty());
        EXPECT_EQ(done.last(), 1);
    }
    // Cancel uses the same signal as a move and differs only in its result, -1 instead of 1.
    QTest::mouseClick(dialog.form().m_pBtnCancel, Qt::LeftButton);
    EXPECT_EQ(done.last(), -1);

    // The face still says group 1 while the target is 3. The target goes into "Group" alone, and
    // the face object is passed on with its old "GrpId" and its unknown key.
    const QJsonObject face{{"Id", 12}, {"GrpId", 1}, {"Name", "Ann"}, {"Extra", "kept"}};
    const QJsonObject request = YdSelectFaceGroupDialog::moveRequest(face, 3);
    EXPECT_EQ(request.value("version").toString(), "1.0");
    const QJsonObject data = request.value("data").toObject();
    EXPECT_EQ(data.value("Count").toInt(), 1);
    EXPECT_EQ(data.value("Group").toInt(), 3);
    EXPECT_EQ(data.value("FaceInfo").toArray(), QJsonArray{face}) << "the face travels whole";
}

TEST_F(MoveToGroupTest, ADeviceWithoutGroupsLeavesButtonsThatDoNothing)
{
    YdSelectFaceGroupDialog dialog(nullptr, &device);
    int done = 0;
    QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&](int, QObject *) { ++done; });
    EXPECT_TRUE(offered(dialog).isEmpty());
    EXPECT_TRUE(dialog.form().m_pBtnMoveto->text().isEmpty());
    QTest::mouseClick(dialog.form().m_pBtnMoveto, Qt::LeftButton);
    QTest::mouseClick(dialog.form().m_pBtnCancel, Qt::LeftButton);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(dialog.chosenGroupId(), -1);

    addGroup(4, "Visitors"); // only an excluded group
    // A second dialog is needed, as the first one copied the groups while there were none.
    YdSelectFaceGroupDialog onlyExcluded(nullptr, &device);
    int none = 0;
    QObject::connect(&onlyExcluded, &Widget_DialogBase::doneRequest, [&](int, QObject *) { ++none; });
    QTest::mouseClick(onlyExcluded.form().m_pBtnMoveto, Qt::LeftButton);
    EXPECT_EQ(none, 0) << "nothing chosen, the dialog stays";
}

} // namespace
