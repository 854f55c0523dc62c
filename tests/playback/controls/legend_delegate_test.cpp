// The legend row's colour swatch, and the channel-tree delegate of the
// playback pages: each page's own check role, rows without a check box, the
// log-in button of device rows, driven by real mouse events on a tree view.
#include "controls_fixture.h"
#include "ydplaybackmodeldelege.h"
#include "ydswitchcontrol.h"
#include "text_contrast.h"

#include <QImage>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

namespace {

// Adds a suite name to the shared fixture and nothing more, so the flag reset in TearDown also
// runs after these tests. They check colours by grabbing a widget into an image and reading single
// pixels.
class LegendSwatchTest : public PlaybackControlsTest {};

TEST_F(LegendSwatchTest, RowColoursItsSwatchWhichStaysWithinItsBox)
{
    // The host is declared first and becomes the row's parent, so the row made with new is deleted
    // with it.
    QWidget host;
    auto *row = new Widget_Playback_CheckBox(&host);
    row->setItem(QStringLiteral("md"), QColor(0xFF, 0xFF, 0x00), false);
    host.resize(200, 30);
    host.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The swatch is looked up by its object name as well as its type, so renaming the child makes
    // this search return null. The ASSERT then ends the test before the pointer is used.
    Widget_Record_color *swatch = row->findChild<Widget_Record_color *>(QStringLiteral("m_pColorWidget"));
    ASSERT_TRUE(swatch);
    EXPECT_EQ(swatch->color(), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(swatch->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(swatch->frameShadow(), QFrame::Raised);
    EXPECT_LE(swatch->width(), 30);
    EXPECT_LE(swatch->height(), 16);
    // Filled inside, outlined with the default (black) pen.
    const QImage img = swatch->grab().toImage();
    // The centre lies well inside the outline and shows the fill, while pixel (0, 0) lies on the
    // outline itself. A swatch that filled its whole area would pass the first check and fail the
    // second.
    EXPECT_EQ(QColor(img.pixel(img.width() / 2, img.height() / 2)), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::black));
}

TEST_F(LegendSwatchTest, NewColourShowsOnTheNextRepaint)
{
    // The swatch stands alone here, without a row to set its colour or limit its size, so its own
    // defaults show: 400 by 250 and an invalid colour.
    Widget_Record_color swatch;
    EXPECT_EQ(swatch.size(), QSize(400, 250));
    EXPECT_FALSE(swatch.color().isValid());
    swatch.setColor(QColor(0x9E, 0x33, 0xFF));
    // grab() renders the widget into a pixmap even though it was never shown, so no window or
    // event loop is needed. Pixel (200, 125) is the centre of the 400 by 250 area.
    const QImage img = swatch.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(200, 125)), QColor(0x9E, 0x33, 0xFF));
}

// A delegate whose device lookup and log-in are recorded instead of done.
class RecordingDelegate : public YdPlayBackModelDelege {
public:
    using YdPlayBackModelDelege::YdPlayBackModelDelege;
    using YdPlayBackModelDelege::initStyleOption;
    // One entry for each log-in or log-out request, in order: the device key and true for log in,
    // false for log out.
    QList<QPair<quint64, bool>> calls;
    // Returned for whichever row is asked about, so a test chooses the key without building real
    // device data. Zero, the default, names no device.
    quint64 deviceKey = 0;

protected:
    quint64 deviceKeyOfRow(const QModelIndex &) const override { return deviceKey; }
    void loginOrLogout(quint64 key, bool login) override { calls.append({key, login}); }
};

// Indexed by page mode: mode 0 uses role 369, mode 1 role 359, mode 3 role 385. The tests that
// build the tree with mode 1 or 3 read those two roles directly, so the order matters.
const int kAllRoles[] = {369, 359, 378, 385, 388, 395};

// A tree of one device row with one channel row, every page's role set.
struct TreeFixture {
    // Members are destroyed in reverse order, so the view goes before the proxy and the proxy
    // before the model it reads from.
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QTreeView view;
    // Created with the view as parent, which deletes it. It must stay declared after the view,
    // because members are initialised in declaration order and the constructor passes the view's
    // address.
    RecordingDelegate *delegate;
    // Both items are plain pointers because the appendRow calls in the constructor hand them over:
    // the channel to the device, the device to the model.
    QStandardItem *device = new QStandardItem(QStringLiteral("NVR"));
    QStandardItem *channel = new QStandardItem(QStringLiteral("Camera 1"));

    // withProxy decides only whether the delegate is told about the proxy. The view shows the
    // proxy in both cases, so row positions and index mapping stay the same and a difference in
    // behaviour comes from the delegate.
    TreeFixture(int mode, bool withProxy)
        : delegate(new RecordingDelegate(mode, &view))
    {
        for (QStandardItem *i : {device, channel}) {
            // Leaves out Qt::ItemIsEditable, which a new QStandardItem has, so a double click
            // cannot open a text editor on the row.
            i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // The channel starts with 0 (unchecked) in each role. The device holds the text
            // UnShowCheckBox instead, which marks it as a row without a check box on every page.
            for (int role : kAllRoles)
                i->setData(i == channel ? QVariant(0) : QVariant(QStringLiteral("UnShowCheckBox")), role);
            // With -1 no log-in button is drawn. Tests that need the button set 0 (logged in) or 1
            // (logged out) on the device row.
            i->setData(-1, YdPlayBackModelDelege::LoginStateRole);
        }
        device->appendRow(channel);
        model.appendRow(device);
        proxy.setSourceModel(&model);
        if (withProxy)
            delegate->setProxyModel(&proxy);
        view.setModel(&proxy);
        view.setItemDelegate(delegate);
        view.resize(300, 200);
        // Must follow setModel. The channel is a child row and has no visible rectangle to click
        // until its device is expanded.
        view.expandAll();
        view.show();
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The items live in the source model while the view works with proxy indexes. An unmapped
    // index would belong to the wrong model and give no rectangle.
    QModelIndex at(QStandardItem *i) const { return proxy.mapFromSource(model.indexFromItem(i)); }
    // Asks the style for the check box position instead of assuming one, so the click lands right
    // under any style. The rectangle is set first, then the delegate fills in the features the
    // style uses for its layout.
    QPoint checkPoint(QStandardItem *i)
    {
        QStyleOptionViewItem opt;
        opt.initFrom(&view);
        opt.widget = &view;
        opt.rect = view.visualRect(at(i));
        delegate->initStyleOption(&opt, at(i));
        return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view).center();
    }
    // The button's place follows from the row rectangle alone, so no view, index or delegate state
    // goes into the option.
    QPoint loginPoint(QStandardItem *i)
    {
        QStyleOptionViewItem opt;
        opt.rect = view.visualRect(at(i));
        return YdPlayBackModelDelege::loginButtonRect(opt).center();
    }
};

class PlaybackTreeDelegateTest : public PlaybackControlsTest {};

TEST_F(PlaybackTreeDelegateTest, CheckClickFlipsOnlyThePagesOwnRole)
{
    for (int mode = 0; mode < 6; ++mode) {
        TreeFixture t(mode, true);
        const int own = kAllRoles[mode];
        EXPECT_EQ(t.delegate->checkRole(), own);
        // Mouse events go to the viewport, not the view, because an item view receives them there
        // and visualRect() uses viewport coordinates.
        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.checkPoint(t.channel));
        // 2 is Qt::Checked. For mode 1 the first click takes role 359 from 0 to 2 while the other
        // five roles stay 0, and the second click takes it back to 0.
        EXPECT_EQ(t.channel->data(own).toInt(), 2) << mode;
        for (int role : kAllRoles)
            if (role != own) {
                EXPECT_EQ(t.channel->data(role).toInt(), 0) << mode << " role " << role;
            }
        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.checkPoint(t.channel));
        EXPECT_EQ(t.channel->data(own).toInt(), 0) << mode;
    }
}

TEST_F(PlaybackTreeDelegateTest, DeviceRowShowsNoCheckBoxAndClickLeavesIt)
{
    TreeFixture t(1, true);
    QStyleOptionViewItem opt;
    opt.rect = t.view.visualRect(t.at(t.device));
    t.delegate->initStyleOption(&opt, t.at(t.device));
    EXPECT_FALSE(opt.features & QStyleOptionViewItem::HasCheckIndicator);
    // The channel row serves as the counter-check: the same delegate gives it a check box, so the
    // missing one above is due to the device row's text.
    QStyleOptionViewItem chan;
    t.delegate->initStyleOption(&chan, t.at(t.channel));
    EXPECT_TRUE(chan.features & QStyleOptionViewItem::HasCheckIndicator);
    EXPECT_EQ(chan.checkState, Qt::Unchecked);
    QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.checkPoint(t.channel) - QPoint(0, 0));
    // Takes the x of the channel's check box and the y of the device row, since the device row has
    // no box of its own to aim at. Its text must survive the click; a toggle would replace it with
    // a number.
    QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, QPoint(t.checkPoint(t.channel).x(), t.view.visualRect(t.at(t.device)).center().y()));
    EXPECT_EQ(t.device->data(359).toString(), QStringLiteral("UnShowCheckBox"));
}

TEST_F(PlaybackTreeDelegateTest, DoubleClickTogglesOncePerPressEvent)
{
    TreeFixture t(3, true);
    // What the window system delivers for a double click: press, release,
    // double click, release. The press and the double click toggle.
    const QPoint p = t.checkPoint(t.channel);
    const QEvent::Type sequence[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                     QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    // The role's value after each event: the press checks (2), its release changes nothing, the
    // double click unchecks (0) and the last release again changes nothing.
    const int after[] = {2, 2, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const bool down = sequence[i] != QEvent::MouseButtonRelease;
        // The button that caused the event is given for releases too, but the state of held
        // buttons must be empty then, as with real events.
        QMouseEvent e(sequence[i], p, t.view.viewport()->mapToGlobal(p), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the value can be read on the next line.
        QCoreApplication::sendEvent(t.view.viewport(), &e);
        EXPECT_EQ(t.channel->data(385).toInt(), after[i]) << i;
    }
}

// One log-in click: the conditions before it and the request expected from it. expectedLogin is
// read only when expectedCalls is 1.
struct LoginCase {
    bool proxy;
    bool deviceLoginMode;
    int loginState;
    quint64 key;
    int expectedCalls;
    bool expectedLogin;
};

TEST_F(PlaybackTreeDelegateTest, LoginButtonServesDeviceRowsOnlyWithProxyOutsideDeviceLoginMode)
{
    const LoginCase cases[] = {
        {true, false, 1, 77, 1, true},   // logged out: log in
        {true, false, 0, 77, 1, false},  // logged in: log out
        {true, false, 1, 0, 0, false},   // key names no device
        {false, false, 1, 77, 0, false}, // source tree of the channel-add dialog
        {true, true, 1, 77, 0, false},   // device-login mode
    };
    for (const LoginCase &c : cases) {
        // A new tree for each case starts with an empty call list, so the count belongs to this
        // click alone.
        TreeFixture t(1, c.proxy);
        setDeviceLoginMode(c.deviceLoginMode);
        t.delegate->deviceKey = c.key;
        t.device->setData(c.loginState, YdPlayBackModelDelege::LoginStateRole);
        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.loginPoint(t.device));
        // ASSERT keeps the lines below from reading calls[0] of an empty list.
        ASSERT_EQ(t.delegate->calls.size(), c.expectedCalls) << c.proxy << c.deviceLoginMode << c.key;
        if (c.expectedCalls) {
            EXPECT_EQ(t.delegate->calls[0].first, c.key);
            EXPECT_EQ(t.delegate->calls[0].second, c.expectedLogin);
        }
        // TearDown runs once after the whole test, so the flags are put back here to keep one case
        // from affecting the next.
        playbackControlFlags() = PlaybackControlFlags();
        setDeviceLoginMode(false);
    }
}

TEST_F(PlaybackTreeDelegateTest, LoginButtonIsDrawnOnlyWithProxyAndALoginState)
{
    // The button's picture changes the right end of the device row.
    auto rightEnd = [](TreeFixture &t) {
        // The inner lambda is called on the spot to build the option that loginButtonRect needs.
        // Only that rectangle is grabbed, so differences elsewhere in the view do not count.
        const QRect r = YdPlayBackModelDelege::loginButtonRect([&] {
            QStyleOptionViewItem o;
            o.rect = t.view.visualRect(t.at(t.device));
            return o;
        }());
        return t.view.viewport()->grab(r).toImage();
    };
    // The login state stays at -1 here, which gives the reference picture of a row without a
    // button.
    TreeFixture plain(1, true);
    const QImage none = rightEnd(plain);
    TreeFixture drawn(1, true);
    drawn.device->setData(1, YdPlayBackModelDelege::LoginStateRole);
    drawn.view.viewport()->update();
    // QImage compares contents, so one differing pixel is enough. The tree without a proxy has the
    // same login state 1 and must still equal the reference.
    EXPECT_NE(rightEnd(drawn), none);
    TreeFixture noProxy(1, false);
    noProxy.device->setData(1, YdPlayBackModelDelege::LoginStateRole);
    noProxy.view.viewport()->update();
    EXPECT_EQ(rightEnd(noProxy), none);
}

// The playback pages' channel trees on the skin's dark view: the tree
// model's black names give way to a readable colour, in every page's mode.
TEST(PlaybackTreeOnTheSkin, ChannelNamesStayReadable)
{
    // Held for the whole test so that the rows of all six modes are measured with the skin's style
    // sheet in place.
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    for (int mode = 0; mode < 6; ++mode) {
        auto *delegate = new YdPlayBackModelDelege(mode);
        const yd::test::MeasuredText m = yd::test::delegateRowText(delegate, delegate->checkRole());
        // A contrast ratio of 1 means that two colours are equal. Checking for more than 1.5 first
        // reports a row without text as such, and not merely as poor contrast.
        EXPECT_GT(m.ratio, 1.5) << "mode " << mode << ": no text drawn";
        EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QStringLiteral("mode %1").arg(mode));
    }
}

} // namespace
