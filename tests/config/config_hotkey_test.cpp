// The hot-key tab: bindings shown from the ini, edited with real key presses
// in the table's editor, checked for duplicates and stored on save.
#include "config_fixture.h"

#include "device_login_mode.h"
#include "model_settings.h"
#include "widget_config_hotkey.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace configtest;

namespace {

// Helpers for the key table, working on column 1 of the page's model, where the key names stand.
// press() needs a page already sized and shown, because it aims its mouse events at rectangles
// taken from the view's layout.
class HotkeyPage : public ConfigTest {
protected:
    QStringList keys(const widget_config_hotkey &page) const
    {
        QStringList out;
        // The rows are read in order, so comparing the whole list also catches a row too many or
        // too few.
        for (int r = 0; r < page.model()->rowCount(); ++r)
            out << page.model()->index(r, 1).data().toString();
        return out;
    }
    // Opens the key editor of `row` with a double click and presses `key`.
    void press(widget_config_hotkey &page, int row, Qt::Key key, Qt::KeyboardModifiers mods)
    {
        QTableView *v = page.view();
        const QRect cell = v->visualRect(page.model()->index(row, 1));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell.center());
        // The open editor is a child of the viewport. findChild returns a single match, so the
        // editor of an earlier press must be closed before the next one is opened.
        auto *editor = v->viewport()->findChild<QLineEdit *>();
        // A failed ASSERT returns from this helper alone; the calling test goes on to its own
        // checks.
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, key, mods);
        // Leaving the cell commits and closes the editor.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(page.model()->index(row, 0)).center());
    }
};

TEST_F(HotkeyPage, AFreshIniShowsTheFactoryKeys)
{
    widget_config_hotkey page;
    // In Fatal mode a model that breaks the item-model rules, for instance while its keys are
    // reloaded, aborts the run instead of adding a failed check.
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(keys(page), (QStringList{"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "CTRL+R"}));
    EXPECT_EQ(page.model()->index(3, 0).data().toString(), "t276");
    EXPECT_EQ(page.model()->headerData(1, Qt::Horizontal).toString(), "t1414");
    // ItemIsEditable is absent from column 0, so press() can click there to leave a key cell
    // without opening another editor.
    EXPECT_EQ(page.model()->flags(page.model()->index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_FALSE(page.model()->index(0, 1).data(Qt::BackgroundRole).isValid());
    // A hand-edited value outside the names shows as an empty key.
    Model_Settings::qsettings()->setValue("hotkey/OpenSystem", 44);
    // The setting was changed directly in the store, so the keys are loaded again before the model
    // is read.
    page.model()->loadKeys(false);
    EXPECT_EQ(keys(page).at(3), "");
    // A text that is not a number reads as 0, as the main window reads it.
    Model_Settings::qsettings()->setValue("hotkey/OpenSystem", "abc");
    page.model()->loadKeys(false);
    // The two bad values end differently: 44 is a number with no name and shows nothing, while
    // "abc" becomes 0, which is the index of F1.
    EXPECT_EQ(keys(page).at(3), "F1");
}

TEST_F(HotkeyPage, KeysPressedInTheEditorRebindAndDuplicatesAreRefused)
{
    widget_config_hotkey page;
    page.resize(600, 500);
    page.show();
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString shown;
    } cases[] = {
        {"shift with a function key counts", Qt::Key_F3, Qt::ShiftModifier, "F3"},
        {"ctrl+shift+letter is ignored", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "F3"},
        {"alt+letter is ignored", Qt::Key_A, Qt::AltModifier, "F3"},
        {"a plain letter is ignored", Qt::Key_B, Qt::NoModifier, "F3"},
    };
    // The cases share one page and build on each other. Row 4 starts at F6, the first case turns
    // it into F3, and the other three prove that a key was ignored by finding F3 still there.
    for (const Case &c : cases) {
        press(page, 4, c.key, c.mods);
        EXPECT_EQ(page.model()->index(4, 1).data().toString(), c.shown) << c.name;
    }
    // "F3" now belongs to rows 1 and 4: nothing is stored.
    EXPECT_FALSE(page.saveSettings());
    EXPECT_EQ(lastToast(), "F3 t1403");
    // The refusal must leave the store untouched for this row, not merely show the toast.
    EXPECT_FALSE(storedAtAll("hotkey/OpenEvent"));

    // Moving row 4 to another key ends the clash with row 1, so the next save goes through.
    press(page, 4, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(page.model()->index(4, 1).data().toString(), "CTRL+K");
    EXPECT_TRUE(page.saveSettings());
    // What is stored is the index of the key name, not its text: 22 stands for CTRL+K, as 29 does
    // for CTRL+R, seven letters further on.
    EXPECT_EQ(storedAfterRestart("hotkey/OpenEvent").toInt(), 22);
    // Row 1 was never edited, yet its key F3 is written too, as index 2.
    EXPECT_EQ(storedAfterRestart("hotkey/OpenPreview").toInt(), 2);
    // A new page reads what was stored.
    widget_config_hotkey again;
    EXPECT_EQ(again.model()->index(4, 1).data().toString(), "CTRL+K");
}

TEST_F(HotkeyPage, DefaultsThenSaveWriteTheFactoryIndexes)
{
    // The two stored values are each other's factory keys: 5 is F6 and 29 is CTRL+R. Swapped like
    // this they differ from the defaults without forming a duplicate.
    Model_Settings::qsettings()->setValue("hotkey/LocalRecord", 5);
    Model_Settings::qsettings()->setValue("hotkey/OpenEvent", 29);
    widget_config_hotkey page;
    EXPECT_EQ(keys(page).at(10), "F6");
    page.restoreDefaults();
    ASSERT_TRUE(page.saveSettings());
    // The names stand in the order of the table's rows, so the stored numbers line up with the
    // expected list: F2 to F11 as 1 to 10, then CTRL+R as 29.
    const QStringList names{"RecordType", "OpenPreview", "OpenPlayBack", "OpenSystem", "OpenEvent", "OpenMoniton",
                            "OpenEquipment", "LockScreen", "SwitchUser", "AlarmSound", "LocalRecord"};
    QList<int> stored;
    for (const QString &n : names)
        stored << storedAfterRestart("hotkey/" + n).toInt();
    EXPECT_EQ(stored, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 29}));
}

TEST_F(HotkeyPage, TheGreyCustomerBuildPaintsItsRowsInTwoGreys)
{
    const QColor even("#f5f7f8"), odd("#c1c1c1");
    struct Case {
        const char *name;
        int profile;   // 0: none
        int deviceLogin;
        bool painted;
    } cases[] = {
        {"standard build", 0, 0, false},
        {"another customer's colours", 5, 0, false},
        {"grey build", 10, 0, true},
        {"grey build, four rows of device login", 10, 1, true},
    };
    for (const Case &c : cases) {
        if (c.profile)
            setProfile(c.profile);
        // The mode is set before the page is built, since it decides which rows the model has.
        DeviceLoginMode = c.deviceLogin;
        widget_config_hotkey page;
        page.resize(600, 500);
        page.show();
        QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (int row = 0; row < page.model()->rowCount(); ++row)
            for (int column = 0; column < 2; ++column) {
                const QVariant bg = page.model()->index(row, column).data(Qt::BackgroundRole);
                if (!c.painted) {
                    EXPECT_FALSE(bg.isValid()) << c.name << " row " << row;
                    continue;
                }
                ASSERT_TRUE(bg.canConvert<QBrush>()) << c.name;
                // The shade follows the row as shown, not its place in the full table. The four
                // device-login rows are rows 0, 4, 7 and 9 of the full list, so shades taken from
                // those places would give even, even, odd, odd and fail here.
                EXPECT_EQ(bg.value<QBrush>().color(), row % 2 ? odd : even) << c.name << " row " << row;
            }
        if (c.painted) {
            // What the operator sees: the cell's background beside its centred key name.
            const QImage shot = page.view()->viewport()->grab().toImage();
            // One row of each shade is enough for the painted check. The sample lies three pixels
            // inside the left edge at mid-height, clear of the cell's border and of the centred
            // text.
            for (int row : {0, 1}) {
                const QRect cell = page.view()->visualRect(page.model()->index(row, 1));
                EXPECT_EQ(QColor(shot.pixel(cell.left() + 3, cell.center().y())), row % 2 ? odd : even)
                    << c.name << " row " << row;
            }
        }
        // The profile is switched off again so that the next case does not start with this one's
        // colours.
        if (c.profile)
            setProfile(c.profile, false);
    }
}

TEST_F(HotkeyPage, DeviceLoginModeKeepsFourRowsAndSavesOnlyThem)
{
    DeviceLoginMode = 1;
    widget_config_hotkey page;
    // These are the factory keys of RecordType, OpenEvent, LockScreen and AlarmSound.
    EXPECT_EQ(keys(page), (QStringList{"F2", "F6", "F9", "F11"}));
    ASSERT_TRUE(page.saveSettings());
    EXPECT_TRUE(storedAtAll("hotkey/LockScreen"));
    // OpenPreview has no row in this mode, so the save must not write a key the operator could not
    // see.
    EXPECT_FALSE(storedAtAll("hotkey/OpenPreview"));
}

} // namespace
