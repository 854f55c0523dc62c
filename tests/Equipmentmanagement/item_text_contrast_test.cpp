// Item text of the device tree and the device table is readable in the skin
// the program ships: grabbed from the screen, the text of online, offline
// and selected rows has at least 4.5:1 contrast against its background.
#include "device_page_fixture.h"

#include "readable_text.h"
#include "text_contrast.h"
#include "yddevtreeview.h"
#include "ydtreemodelproxy.h"

#include <QItemSelectionModel>

namespace {

using pagetest::DevicePageTest;

using yd::test::measureText;
using yd::test::MeasuredText;

class ItemTextContrast : public DevicePageTest {
protected:
    void TearDown() override
    {
        YdTreeEnv::switches() = YdTreeSwitches();
        DevicePageTest::TearDown();
    }
    yd::test::SkinStyleSheetScope sheet;
};

TEST_F(ItemTextContrast, DeviceTreeTextIsReadableOnlineOfflineAndSelected)
{
    const quint64 site = addGroupRow("Site", 1);
    quint64 onGroup = 0, offGroup = 0;
    const qint64 on = addDeviceRows("Gate camera", site, 2, 4, &onGroup);
    addDeviceRows("Yard camera", site, 2, 4, &offGroup);
    loadAll();
    DeviceIteminfo *online = list->findDevice(quint64(on));
    ASSERT_TRUE(online);
    online->m_loggedIn = true;
    online->m_loginType = 0;
    list->refreshAll();

    ydTreeModelProxy proxy(false);
    proxy.setFilterMode(14);
    proxy.setSourceModel(tree.get());
    proxy.update();
    ydItemData *selected = tree->findGroup(onGroup)->childAt(1);
    const struct {
        const char *what;
        ydItemData *item;
    } rows[] = {
        {"online device", tree->findGroup(onGroup)},
        {"channel of the online device", tree->findGroup(onGroup)->childAt(0)},
        {"offline device", tree->findGroup(offGroup)},
        {"channel of the offline device", tree->findGroup(offGroup)->childAt(0)},
        {"selected channel", selected},
    };
    // The standard build, and the customer switches that change the tree's
    // text colour (white) or background (grey).
    const struct {
        const char *build;
        bool lightText, greyStyle;
    } builds[] = {{"standard", false, false}, {"light text", true, false}, {"grey tree", false, true},
                  {"light text on grey tree", true, true}};
    for (const auto &build : builds) {
        YdTreeEnv::switches().lightText = build.lightText;
        YdTreeEnv::switches().greyStyle = build.greyStyle;
        ydDevTreeView view;
        view.setItemDelegate(new TreeViewLineDelegate(&view));
        view.setProxy(&proxy);
        view.resize(420, 400);
        view.expandAll();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.selectionModel()->select(proxy.mapFromSource(tree->modelIndexOf(selected)),
                                      QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const auto &row : rows) {
            const QRect cell = view.visualRect(proxy.mapFromSource(tree->modelIndexOf(row.item)));
            ASSERT_TRUE(cell.isValid()) << row.what;
            // The text, right of the state icon.
            const QRect text(cell.left() + view.iconSize().width() + 6, cell.top() + 1,
                             view.fontMetrics().horizontalAdvance(row.item->name()) + 4, cell.height() - 2);
            const MeasuredText m = measureText(shot, text);
            EXPECT_GT(m.ratio, 1.5) << build.build << ", " << row.what << ": no text drawn";
            EXPECT_GE(m.ratio, kMinTextContrast) << build.build << ", " << m.describe(QLatin1String(row.what));
        }
    }
}

TEST_F(ItemTextContrast, DeviceTableTextIsReadableOnlineOfflineAndSelected)
{
    const quint64 site = addGroupRow("Site", 1);
    const qint64 on = addDeviceRows("Gate camera", site, 1);
    const qint64 off = addDeviceRows("Yard camera", site, 1);
    const qint64 picked = addDeviceRows("Door camera", site, 1);
    openPage();
    DeviceIteminfo *online = list->findDevice(quint64(on));
    online->m_loggedIn = true;
    online->m_loginType = 0;
    online->m_portType = 1;
    list->refreshAll();
    DeviceIteminfo *selected = list->findDevice(quint64(picked));
    view()->selectRow(cellOf(selected, 2).row());
    QCoreApplication::processEvents();
    const QImage shot = view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const struct {
        const char *what;
        DeviceIteminfo *device;
    } rows[] = {
        {"online device", online},
        {"offline device", list->findDevice(quint64(off))},
        {"selected device", selected},
    };
    for (const auto &row : rows)
        for (int column : {2, 3}) { // name and address
            const QRect cell = view()->visualRect(cellOf(row.device, column));
            ASSERT_TRUE(cell.isValid()) << row.what;
            const MeasuredText m = measureText(shot, cell.adjusted(2, 2, -2, -2));
            EXPECT_GT(m.ratio, 1.5) << row.what << " column " << column << ": no text drawn";
            EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QLatin1String(row.what)) << " column " << column;
        }
}

// The colour choice itself, on the colours the skins and customer switches use.
TEST(ReadableTextColour, KeepsReadableColoursAndReplacesFaintOnes)
{
    const struct {
        const char *wanted, *background, *fallback, *expected;
    } cases[] = {
        {"#000000", "#171d1a", "#e6ece9", "#e6ece9"}, // tree text of a light view on the dark skin
        {"#2d3e50", "#171d1a", "#e6ece9", "#e6ece9"},
        {"#ffffff", "#171d1a", "#e6ece9", "#ffffff"}, // light-text switch: already readable
        {"#000000", "#ffffff", "#e6ece9", "#000000"},
        {"#ffffff", "#777777", "#888888", "#000000"}, // grey tree: neither white nor the fallback
        {"#e6ece9", "#2f6b50", "#ffffff", "#e6ece9"}, // selection
    };
    for (const auto &c : cases)
        EXPECT_EQ(readableTextColour(QColor(c.wanted), QColor(c.background), QColor(c.fallback)).name(),
                  QLatin1String(c.expected))
            << c.wanted << " on " << c.background;
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(QColor("#777777"), Qt::white), 4.48, 0.01);
}

// An accent colour kept for its text: only as much darker or lighter as
// reading needs, its hue kept, and left alone when it can be read already.
TEST(ShadeForContrast, DarkensOrLightensAccentsJustEnough)
{
    const struct {
        const char *accent, *ground;
        bool changed;
    } cases[] = {
        {"#6e95fa", "#ffffff", true},  // the topology's blue on its white boxes
        {"#ff0000", "#ffffff", true},  // the topology's alarm red
        {"#666666", "#ffffff", false}, // its offline grey reads already
        {"#336ed3", "#2b3741", true},  // the AI scene's standard accent on its dark list
        {"#1f439a", "#2b3741", true},  // navy
        {"#9604fb", "#2b3741", true},  // violet
        {"#d3a166", "#2b3741", false}, // gold reads already
    };
    for (const auto &c : cases) {
        const QColor accent(c.accent), ground(c.ground);
        const QColor shade = shadeForContrast(accent, ground);
        EXPECT_GE(contrastRatio(shade, ground), kMinTextContrast) << c.accent << " on " << c.ground;
        EXPECT_EQ(shade != accent, c.changed) << c.accent << " became " << shade.name().toStdString();
        if (!c.changed)
            continue;
        EXPECT_NEAR(shade.toHsl().hslHue(), accent.toHsl().hslHue(), 2) << c.accent;
        // One step less would not read: no darker than it takes.
        const QColor hsl = shade.toHsl();
        const int back = relativeLuminance(ground) > 0.18 ? 2 : -2;
        const QColor lessChanged = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), hsl.lightness() + back);
        EXPECT_LT(contrastRatio(lessChanged, ground), kMinTextContrast) << c.accent;
    }
}

} // namespace
