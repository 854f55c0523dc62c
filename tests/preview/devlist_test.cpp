// The channel list of device-login mode and the checkable channel list.
#include "preview_fixture.h"

#include "previewdevlist.h"
#include "previewdrag.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"

#include "skin_paths.h"
#include "yddevparamwrap.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QJsonArray>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

// Tests one list widget in its two roles: a checkable channel list filled by the caller, and the
// device list of login mode with stream menu, double click and drag. Preview state and stream
// choice belong to the channel; the tests change them there and then have the list update its icon
// or prepare its menu before reading the result. Login mode is switched on before the page or list
// is built and off again at the end, because the environment decides which role the page gives the
// list.
class DevList : public LiveSim {};

TEST_F(DevList, CheckedRowsAndItemsFollowTheCaller)
{
    ASSERT_TRUE(startDevice(3));
    PreviewDevList list;
    list.addDeviceChannels(device.get(), true);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(2)->text(), "CH3");
    EXPECT_EQ(list.item(2)->type(), 3) << "type = channel number + 1";
    // Setting rows replaces the earlier choice: after {0, 2}, the call with {1} leaves row 1 alone
    // checked.
    list.setCheckedRows({0, 2});
    QList<int> rows;
    list.checkedRows(rows);
    EXPECT_EQ(rows, (QList<int>{0, 2}));
    list.setCheckedRows({1});
    // Emptied first, so the result does not depend on whether checkedRows appends.
    rows.clear();
    list.checkedRows(rows);
    EXPECT_EQ(rows, QList<int>{1});

    list.setItems(firstChannels(2));
    EXPECT_EQ(list.count(), 2) << "surplus rows go";
    // The list grows again from 2 rows to 4. The repeated channel gets a row of its own, unchecked
    // like a new one.
    list.setItems(channels() + QList<ydChannelData *>{channel(0)});
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.item(3)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(list.item(3)->flags() & Qt::ItemIsUserCheckable);
    // Outside device-login mode there is no stream menu.
    EXPECT_FALSE(list.prepareMenu(0));
}

TEST_F(DevList, LoginModeListOffersTheStreamsAndOpensOnTheWall)
{
    ASSERT_TRUE(startDevice(4));
    env.loginMode = true;
    YdPreview page;
    page.resize(1024, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The wall fills itself with the device's channels once the window shows.
    ASSERT_TRUE(waitUntil([&] { return page.wall()->usedCellCount() == 4; }, 3000));
    // The wall has opened every channel by itself. All cells are stopped here so that the session
    // awaited further down can only come from the double click.
    page.wall()->stopAllPreview();
    for (PreviewVideoFrame *c : page.wall()->cells())
        c->stopPreview(true);
    auto *list = qobject_cast<PreviewDevList *>(page.deviceTreeWidget());
    ASSERT_NE(list, nullptr) << "device-login mode shows the channel list";
    ASSERT_EQ(list->count(), 4);
    // Each row shows its channel's preview state, and follows it.
    auto picture = [](const QIcon &icon) { return icon.pixmap(QSize(20, 20)).toImage(); };
    ydpreview::setPreviewStatus(channel(1), 2);
    list->updateItemIcon(1);
    EXPECT_EQ(picture(list->item(1)->icon()), picture(channel(1)->icon(360)));
    // Without this difference the comparison above would also pass for a row that still shows the
    // online picture.
    EXPECT_NE(picture(channel(1)->icon(360)), picture(channel(1)->icon(Qt::DecorationRole)))
        << "the state picture differs from the online one";
    ydpreview::setPreviewStatus(channel(1), 1);
    list->updateItemIcon(1);
    EXPECT_EQ(picture(list->item(1)->icon()), picture(channel(1)->icon(360)));
    // A channel on the sub stream: the sub entry is off, the main entry on.
    ydpreview::setStreamType(channel(1), 1);
    // The entries are set while the menu is prepared, so the actions are read only after this
    // call.
    ASSERT_TRUE(list->prepareMenu(1));
    EXPECT_FALSE(list->subAction()->isEnabled());
    EXPECT_TRUE(list->mainAction()->isEnabled());
    // The list has 4 rows, so row 9 gets no menu.
    EXPECT_FALSE(list->prepareMenu(9));

    // A double click opens the channel in a cell.
    const QRect r = list->visualItemRect(list->item(2));
    int doubleClicks = 0;
    QObject::connect(list, &QListWidget::itemDoubleClicked, [&] { ++doubleClicks; });
    // The view counts a double click only on the item that was pressed last, hence the plain click
    // first. Both go to the viewport, which receives an item view's mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_EQ(doubleClicks, 1) << r.x() << "," << r.y() << " " << r.width();
    // The session opens some time after the click, so both the cell's channel and its session are
    // awaited. On a timeout the last toast is printed as a hint.
    ASSERT_TRUE(waitUntil([&] {
        for (PreviewVideoFrame *c : page.wall()->cells())
            if (c->channel() == channel(2) && c->video()->session())
                return true;
        return false;
    })) << (env.toasts.isEmpty() ? std::string("no toast") : env.toasts.last().text.toStdString());
    // The list is a registered drag source: its payload resolves to the channel.
    std::unique_ptr<QMimeData> data(ydpreviewdrag::makeTreePayload(4, 1003, 3));
    const auto item = ydpreviewdrag::decodeTreePayload(data.get(), list->viewport());
    EXPECT_TRUE(item.valid);
    // The payload's last argument is the row, and it comes back unchanged.
    EXPECT_EQ(item.row, 3);
    // Selecting the cell selects its channel's row.
    list->setCurrentRow(0);
    for (PreviewVideoFrame *c : page.wall()->cells())
        if (c->channel() == channel(2))
            QTest::mouseClick(c, Qt::LeftButton);
    EXPECT_EQ(list->currentRow(), 2);
    env.loginMode = false;
}

// A row dragged out of the login device's list carries its channel and
// shows the channel picture under the pointer; the checkable list of the
// dialogs has no drags.
TEST_F(DevList, ARowDragShowsTheChannelPictureUnderThePointer)
{
    ASSERT_TRUE(startDevice(3));
    env.loginMode = true;
    const QImage channelPicture =
        QPixmap(imagePath(QStringLiteral("model/ch_online"))).scaledToWidth(20).toImage();
    // Two null images compare equal, so a picture that failed to load would let the comparison
    // below prove nothing.
    ASSERT_FALSE(channelPicture.isNull());
    const struct {
        const char *what;
        bool login;
    } cases[] = {
        {"login device's list", true},
        {"checkable list", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<PreviewDevList> list;
        // Only the constructor that takes the device and its channels makes a list with drags. The
        // default one is filled afterwards.
        if (c.login) {
            list = std::make_unique<PreviewDevList>(nullptr, device.get(), channels());
        } else {
            list = std::make_unique<PreviewDevList>();
            list->addDeviceChannels(device.get(), true);
        }
        list->resize(240, 300);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        int drags = 0;
        QImage picture;
        ydpreviewdrag::TreeItem item;
        QString text;
        // The runner takes the place of the real drag, which would wait for a drop. It copies what
        // it needs while the QDrag exists and reports that nothing was dropped.
        PreviewDevList::setDragRunner([&](QDrag *d) {
            ++drags;
            picture = d->pixmap().toImage();
            item = ydpreviewdrag::decodeTreePayload(d->mimeData(), d->source());
            text = d->mimeData()->text();
            return Qt::IgnoreAction;
        });
        const QPoint from = list->visualItemRect(list->item(1)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        // Qt starts a drag only once the pointer has moved at least the start distance, so the
        // move goes 4 pixels beyond it.
        const QPoint to = from + QPoint(QApplication::startDragDistance() + 4, 0);
        // Built by hand to state the left button as held: a move has no button of its own, and the
        // view drags only with one down.
        QMouseEvent move(QEvent::MouseMove, to, list->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, from);
        // The runner is shared by all lists and refers to locals of this loop pass, so it is
        // removed before they go.
        PreviewDevList::setDragRunner(nullptr);
        if (!c.login) {
            EXPECT_EQ(drags, 0);
            continue;
        }
        ASSERT_EQ(drags, 1);
        EXPECT_EQ(picture.width(), 20);
        EXPECT_EQ(picture, channelPicture);
        EXPECT_TRUE(item.valid);
        EXPECT_EQ(item.row, 1);
        EXPECT_EQ(text, QStringLiteral("1"));
    }
    env.loginMode = false;
}

TEST_F(DevList, CustomerRulesDecideWhichStreamEntriesTheMenuShows)
{
    // Channel abilities: bit 1 sub stream, bit 2 mobile stream.
    const QJsonArray status{QJsonObject{{"state", 2}, {"abilities", 0x3}, {"name", "CH1"}},
                            QJsonObject{{"state", 2}, {"abilities", 0x7}, {"name", "CH2"}},
                            QJsonObject{{"state", 2}, {"abilities", 0x1}, {"name", "CH3"}}};
    // The product name is matched by the single-stream setting near the end.
    ASSERT_TRUE(startDevice(3, QJsonObject{{"channel_status", status},
                                           {"device_info", QJsonObject{{"ProductName", "SIM-R8"}}}}));
    // The abilities arrive after login. A menu prepared earlier would not know the sub stream yet.
    ASSERT_TRUE(waitUntil([&] { return device->paramWrap() && device->paramWrap()->supportSubStream(0); }));
    env.loginMode = true;
    PreviewDevList list(nullptr, device.get(), channels());
    ASSERT_EQ(list.count(), 3);
    // Prepares the menu anew on each call, so a changed setting or device state takes effect at
    // once. The three letters stand for main, sub and mobile, with a dash for a hidden entry:
    // "MS-" offers main and sub.
    auto shown = [&](int row) {
        EXPECT_TRUE(list.prepareMenu(row));
        return QString("%1%2%3")
            .arg(list.mainAction()->isVisible() ? "M" : "-")
            .arg(list.subAction()->isVisible() ? "S" : "-")
            .arg(list.mobileAction()->isVisible() ? "m" : "-");
    };
    // Without options the mobile entry stays hidden and a main-only
    // channel loses its sub entry (and its choice becomes main).
    EXPECT_EQ(shown(1), "MS-");
    EXPECT_EQ(shown(2), "M--");
    // Preparing the menu has itself moved the channel's choice to main (0).
    EXPECT_EQ(ydpreview::streamType(channel(2)), 0);

    env.settings["build/channelListMobileStream"] = true;
    struct MobileCase {
        int row;
        const char *entries;
        const char *why;
    } mobile[] = {
        {0, "MS-", "no mobile stream"},
        {1, "MSm", "an IP channel with a mobile stream"},
        {2, "M--", "main stream only"},
    };
    for (const MobileCase &c : mobile)
        EXPECT_EQ(shown(c.row), c.entries) << c.why;

    env.settings["build/modelStreamRules"] = true;
    device->m_relayMode = 1;
    EXPECT_EQ(shown(1), "-Sm") << "no main stream over the relay";
    // With the relay off the main entry returns, so a hidden entry is not remembered from the call
    // before.
    device->m_relayMode = 0;
    EXPECT_EQ(shown(1), "MSm");
    // The device's extra ability flag hides the main entry as well, without any relay.
    device->paramWrap()->extraAbilityFlag = 1;
    EXPECT_EQ(shown(1), "-Sm");
    device->paramWrap()->extraAbilityFlag = 0;
    env.settings["build/singleStreamModels"] = "SIM-R8";
    // The model rule outweighs the abilities: channel 1 has all three streams and still shows no
    // entry.
    EXPECT_EQ(shown(1), "---") << "a single-stream model offers no choice";
    env.loginMode = false;
}

} // namespace
