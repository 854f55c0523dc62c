// The device face-picture picker's face groups against a simulated
// recorder: an answer of a group chosen before, arriving after another group
// was chosen, does not land under the group on show.
#include "aisgrid_support.h"

#include "aisearchstate.h"
#include "seldevfacepicdialog.h"
#include "ydfaceimagewidget.h"
#include "ydpicselwidget.h"
#include "ydsearchpicwidget.h"
#include "ydwaitingdialog.h"

#include <QStackedWidget>
#include <QTest>

using namespace aisgridtest;
using yd::test::waitUntil;

namespace aiscmp_picker {

const char kMembersById[] = "/API/AI/AddedFaces/GetById";
const char kMembersByIndex[] = "/API/AI/AddedFaces/GetByIndex";

class PickerGroupSim : public RecorderSim {
protected:
    void TearDown() override
    {
        picker.reset();
        ydPicSelwidget::busy()->hideWaiting();
        RecorderSim::TearDown();
    }
    QModelIndex groupItem(const QString &name) const
    {
        for (int r = 0; r < tree->rowCount(); ++r) {
            const QModelIndex node = tree->index(r, 0);
            for (int i = 0; i < tree->rowCount(node); ++i)
                if (tree->index(i, 0, node).data().toString() == name)
                    return tree->index(i, 0, node);
        }
        return {};
    }
    YdSearchPicWidget *grid() const { return picker->form().m_pSearchPic; }
    QSet<qint64> shownGroups() const
    {
        QSet<qint64> out;
        for (YdFaceImageWidget *t : grid()->tiles())
            out.insert(grid()->recordOf(t).value("GrpId").toVariant().toLongLong());
        return out;
    }
    std::unique_ptr<SelDevFacePicDialog> picker;
};

TEST_F(PickerGroupSim, ALateGroupAnswerDoesNotLandUnderTheGroupChosenSince)
{
    snapToday(2, {0});
    setDevice({{"ai_face_groups", QJsonArray{QJsonObject{{"Id", 4}, {"Name", "Stranger"}},
                                             QJsonObject{{"Id", 7}, {"Name", "Staff"}},
                                             QJsonObject{{"Id", 8}, {"Name", "Guests"}}}},
               {"ai_group_faces", QJsonObject{{"7", 30}, {"8", 5}}}});
    dev->m_aiGroupMap.insert(7, QStringLiteral("Staff"));
    dev->m_aiGroupMap.insert(8, QStringLiteral("Guests"));
    facePickFlag = 1;
    picker = std::make_unique<SelDevFacePicDialog>(dev);
    picker->resize(1130, 760);
    picker->show();
    ASSERT_TRUE(waitUntil([&] { return !grid()->tiles().isEmpty(); }, 20000));
    const QModelIndex staff = groupItem("Staff");
    const QModelIndex guests = groupItem("Guests");
    ASSERT_TRUE(staff.isValid() && guests.isValid());

    // Which answer of the staff chain comes late: its member list, or the
    // members' pictures.
    for (const char *held : {kMembersById, kMembersByIndex}) {
        SCOPED_TRACE(held);
        picker->doTreeItemClicked(guests);
        ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 5; }, 20000));
        const int askedBefore = bodies(held).size();
        sim.command("http_api", "mode", {{"path", held}, {"mode", "auto"}, {"delay", 1.2}});
        picker->doTreeItemClicked(staff);
        ASSERT_TRUE(waitUntil([&] { return bodies(held).size() > askedBefore; }, 10000));
        sim.command("http_api", "mode", {{"path", held}, {"mode", "auto"}});
        picker->doTreeItemClicked(guests);
        ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 5 && shownGroups() == QSet<qint64>{8}; }, 20000));
        // The staff answer arrives now.
        QTest::qWait(1800);
        EXPECT_EQ(grid()->tiles().size(), 5);
        EXPECT_EQ(shownGroups(), QSet<qint64>{8});
        EXPECT_EQ(picker->pages(), 1);
    }
    // The group chosen last still shows all its members, 28 a page.
    picker->doTreeItemClicked(staff);
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28 && shownGroups() == QSet<qint64>{7}; }, 20000));
    EXPECT_EQ(picker->pages(), 2);
}

} // namespace aiscmp_picker
