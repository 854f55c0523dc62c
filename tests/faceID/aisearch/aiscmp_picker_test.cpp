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

#include <QJsonDocument>
#include <QStackedWidget>
#include <QTimer>
#include <QTest>

using namespace aisgridtest;
using yd::test::waitUntil;

namespace aiscmp_picker {

// Fixture that owns the dialog and reads back what it shows: the groups in its tree and the group
// ids behind the tiles in its grid.
class PickerGroupSim : public RecorderSim {
protected:
    void TearDown() override
    {
        // The dialog goes before the base teardown. Left to the member's destructor, it would
        // outlive whatever the base class takes down here.
        picker.reset();
        // The indicator is reached through a static call, not through this picker, so one left
        // showing would carry over into the next test.
        ydPicSelwidget::busy()->hideWaiting();
        RecorderSim::TearDown();
    }
    QModelIndex groupItem(const QString &name) const
    {
        // Only children of top-level rows are compared, and the first match in row order wins.
        // With no match the index is invalid, which the test asserts against before clicking.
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
        // A set, so five tiles of group 8 give {8} and a single stray staff tile gives {7, 8}. A
        // record without a GrpId counts as 0, and an empty grid gives an empty set.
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

    // Over the SDK connection answers come as the recorder sends them: it
    // holds one answer of the staff chain while the operator turns to the
    // guests, and sends it once the guests show.
    struct TunnelEnv : apitest::RecordingApiEnv {
        // Sending only records the request. The timer below replies later from the event loop, so
        // no answer arrives inside the send call.
        QList<QJsonObject> sent;
        int sendSessionData(DeviceIteminfo *, void *, const char *bytes, int length) override
        {
            sent << QJsonDocument::fromJson(QByteArray(bytes, length)).object();
            return 0;
        }
    } tunnel;
    // Undoes the connection setup on every exit, including the early return of a failed ASSERT.
    // Being declared after the tunnel, it is destroyed first, so the installed environment never
    // points at a dead object.
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] {
        dev->m_conn = nullptr;
        dev->m_httpClientSession = nullptr;
        dev->m_portType = 0;
        DeviceApiEnv::install(&apiEnv);
    }};
    DeviceApiEnv::install(&tunnel);
    dev->m_portType = 2;
    // Both pointers are mere non-null markers and must never be dereferenced; the sendSessionData
    // override ignores its handle.
    dev->m_conn = reinterpret_cast<ydDev *>(0x1);
    dev->m_httpClientSession = reinterpret_cast<void *>(0x2);
    // The sizes fall on either side of the 28-tile page: 30 staff need two pages, 5 guests need
    // one, so the page count also tells whose total is in use.
    const QMap<qint64, int> members{{7, 30}, {8, 5}};
    const auto answer = [&](QJsonObject data) {
        data.insert("Result", 0);
        hub->routeTunnelReply(QJsonDocument(QJsonObject{{"data", data}}).toJson(), dev);
    };
    // The member list request is answered for the group searched last, since no group is read from
    // that request itself.
    qint64 lastGroup = 0;
    QString hold;
    QJsonObject held;
    int answered = 0;
    QTimer recorder;
    recorder.setInterval(10);
    QObject::connect(&recorder, &QTimer::timeout, [&] {
        // The size is read again on each pass and the index advances before replying, so a request
        // sent in reaction to an answer is picked up too, and none is answered twice.
        while (answered < tunnel.sent.size()) {
            const QJsonObject asked = tunnel.sent.at(answered++);
            const QString kind = asked.value("msgType").toString();
            const QJsonObject data = asked.value("data").toObject();
            const QString id = data.value("MsgId").toString();
            QJsonObject reply;
            if (kind == "AI_searchAddedFaces") {
                lastGroup = data.value("FaceInfo").toArray().at(0).toObject().value("GrpId").toVariant().toLongLong();
                reply = {{"MsgId", id}, {"Count", members.value(lastGroup)}};
            } else if (kind == "AI_getAddedFaces") {
                QJsonArray list;
                // Ids carry their group: staff are 701 to 730, and 701 / 100 gives 7 again in the
                // pictures branch. This holds while a group has fewer than 100 members.
                for (int i = 1; i <= members.value(lastGroup); ++i)
                    list.append(QJsonObject{{"Id", lastGroup * 100 + i}, {"GrpId", lastGroup}});
                reply = {{"MsgId", id}, {"Count", list.size()}, {"FaceInfo", list}};
            } else if (kind == "AI_getAddedFacesById") {
                QJsonArray list;
                for (const QJsonValue &v : data.value("FacesId").toArray()) {
                    const qint64 member = v.toVariant().toLongLong();
                    list.append(QJsonObject{{"Id", member}, {"GrpId", member / 100},
                                            {"Name", QStringLiteral("Member %1").arg(member)},
                                            {"Image1", pictureText(QColor::fromHsv(int(member % 36) * 10, 200, 200))}});
                }
                reply = {{"MsgId", id}, {"Count", list.size()}, {"FaceInfo", list}};
            } else {
                continue;
            }
            // Only the first matching staff answer is kept back; with held filled, later ones go
            // out normally.
            if (kind == hold && held.isEmpty() && lastGroup == 7) {
                held = reply;
                // The operator waits out the busy indicator (its 35 s end).
                ydPicSelwidget::busy()->hideWaiting();
            } else
                answer(reply);
        }
    });
    recorder.start();

    // Which answer of the staff chain comes late: its member list, or the
    // members' pictures.
    for (const char *late : {"AI_getAddedFacesById", "AI_getAddedFaces"}) {
        SCOPED_TRACE(late);
        picker->doTreeItemClicked(guests);
        ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 5 && shownGroups() == QSet<qint64>{8}; }, 10000));
        // Set only once the guests have settled. Held must be emptied as well, or the second round
        // would capture nothing.
        hold = late;
        held = {};
        picker->doTreeItemClicked(staff);
        ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }, 10000));
        picker->doTreeItemClicked(guests);
        ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 5 && shownGroups() == QSet<qint64>{8}; }, 10000));
        // The late answer keeps the MsgId of the staff request it belongs to, although the guests
        // were searched since.
        answer(held);
        // The expected outcome is that nothing changes, so there is no condition to wait for. 200
        // ms leaves room for about 20 timer ticks, enough for follow-up requests to be answered
        // and show.
        QTest::qWait(200);
        EXPECT_EQ(grid()->tiles().size(), 5);
        EXPECT_EQ(shownGroups(), QSet<qint64>{8});
        EXPECT_EQ(picker->pages(), 1);
        // Without this, the next staff request of that kind could be kept back again whenever held
        // is empty.
        hold.clear();
    }
    // The group chosen last still shows all its members, 28 a page.
    picker->doTreeItemClicked(staff);
    // 28 of the 30 fill the first page, and the other 2 make the second.
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28 && shownGroups() == QSet<qint64>{7}; }, 10000));
    EXPECT_EQ(picker->pages(), 2);
    // The timer stops and the dialog goes while the tunnel and the captured locals still exist.
    recorder.stop();
    picker.reset();
}

} // namespace aiscmp_picker
