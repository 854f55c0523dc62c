// The alarm filter of the map monitor on offscreen widgets: the rows, what a
// later opening shows of the stored states, the text filter, the bulk
// buttons (hidden rows too) and a press on a row's label.

#include "dialog_emap_filteralarm.h"

#include "language_text.h"
#include "test_support.h"
#include "widgets_env.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The shipped texts, so that every row's name shows.
void loadTexts()
{
    // The comma operator drops the load's own result and stores true, so the table is read once
    // per process, at the first call, and a failed load is not reported here.
    static const bool loaded = (loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml"), true);
    (void)loaded;
}

// The shell's look flags under the test's control, the rest as the shell has it.
class LookEnv : public WidgetsEnv {
public:
    // `base` is fetched in the initializer list, before install(this) runs in the body. Taken
    // afterwards it could be this very object, and the forwarding calls below would then call
    // themselves without end.
    explicit LookEnv(ThemeFlags f) : flags(f), base(WidgetsEnv::instance()) { install(this); }
    ~LookEnv() override { install(nullptr); }
    QString text(int id) const override { return base.text(id); }
    QString image(const QString &name, const QString &ext) const override { return base.image(name, ext); }
    ThemeFlags theme() const override { return flags; }
    QString languageCode() const override { return base.languageCode(); }
    QSettings *settings() const override { return base.settings(); }
    void toast(const QString &text, bool success, int ms) const override { base.toast(text, success, ms); }
    ThemeFlags flags;
    WidgetsEnv &base;
};

// Looks a button up by its "formName" property, not by its object name. The callers click the
// result unchecked, so a name that matches nothing ends in a null pointer call.
QPushButton *button(Dialog_emap_FilterAlarm &d, const char *name)
{
    for (QPushButton *b : d.findChildren<QPushButton *>())
        if (b->property("formName").toString() == QLatin1String(name))
            return b;
    return nullptr;
}

TEST(EmapAlarmFilter, FirstOpeningChecksAllAndLaterOnesRestore)
{
    loadTexts();
    Dialog_emap_FilterAlarm first({});
    // An ASSERT, because the fixed row indexes below, up to 23, need all 24 rows.
    ASSERT_EQ(first.rows().size(), 24);
    EXPECT_EQ(first.checkedAlarmTypes().size(), 24);
    EXPECT_EQ(first.rows().first()->label()->text(), languageText(751) + " -- " + languageText(2059));
    EXPECT_EQ(first.rows().last()->alarmKind(), 47);
    // A label joins two texts with " -- ", so a missing second text would leave it ending in the
    // separator.
    for (YdAlarmListItem *r : first.rows())
        EXPECT_FALSE(r->label()->text().endsWith(" -- ")) << r->alarmKind();
    first.rows()[1]->checkBox()->setChecked(false);  // kind 1
    // A row's position is not its kind: row 1 holds kind 1, but row 23 holds kind 47.
    first.rows()[23]->checkBox()->setChecked(false); // kind 47
    QList<int> done;
    // Collects each result, so the comparison with {1} also proves that OK asks to close exactly
    // once.
    QObject::connect(&first, &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
    button(first, "m_btnOK")->click();
    EXPECT_EQ(done, QList<int>{1});
    const QMap<int, bool> stored = first.alarmTypeStates();
    // The states hold unchecked kinds as well, with false: 24 entries although only 22 boxes are
    // still checked.
    EXPECT_EQ(stored.size(), 24);

    Dialog_emap_FilterAlarm again(stored);
    QList<int> unchecked;
    for (YdAlarmListItem *r : again.rows())
        if (!r->checkBox()->isChecked())
            unchecked << r->alarmKind();
    EXPECT_EQ(unchecked, (QList<int>{1, 47}));
    // A kind the stored states do not hold starts unchecked.
    Dialog_emap_FilterAlarm partial(QMap<int, bool>{{0, true}});
    // Only an empty map means "check all". Here the map has one entry, so the 23 kinds it lacks
    // start unchecked and kind 0 alone is left.
    EXPECT_EQ(partial.checkedAlarmTypes(), QList<int>{0});
    button(partial, "m_btnCancel")->click();
}

TEST(EmapAlarmFilter, FilterHidesRowsButKeepsTheirStates)
{
    loadTexts();
    Dialog_emap_FilterAlarm d({});
    d.filterEdit()->setText("zzz-no-such");
    int hidden = 0;
    for (YdAlarmListItem *r : d.rows())
        hidden += r->listItem()->isHidden();
    // Each isHidden() adds 0 or 1, so 24 means that no row matched the text.
    EXPECT_EQ(hidden, 24);
    EXPECT_EQ(d.alarmTypeStates().size(), 24);
    EXPECT_EQ(d.checkedAlarmTypes().size(), 24);
    // Bulk buttons act on hidden rows too.
    button(d, "m_btnClear")->click();
    EXPECT_TRUE(d.checkedAlarmTypes().isEmpty());
    button(d, "m_btnReverse")->click();
    // Reverse turns the 24 cleared boxes on, though the filter text still hides their rows.
    EXPECT_EQ(d.checkedAlarmTypes().size(), 24);
    d.rows()[0]->checkBox()->setChecked(false);
    button(d, "m_btnReverse")->click();
    // With box 0 off and 23 on, the reversal leaves just row 0 checked, whose kind is 0.
    EXPECT_EQ(d.checkedAlarmTypes(), QList<int>{0});
    button(d, "m_btnSelect")->click();
    EXPECT_EQ(d.checkedAlarmTypes().size(), 24);

    // Case-insensitive, on the whole label.
    d.filterEdit()->setText(languageText(2059).toUpper());
    QList<int> shown;
    for (YdAlarmListItem *r : d.rows())
        if (!r->listItem()->isHidden())
            shown << r->alarmKind();
    // Text 2059 is the second half of the first row's label, so finding kind 0 by it shows that
    // the search goes past the first half.
    EXPECT_TRUE(shown.contains(0));
    EXPECT_LT(shown.size(), 24);
    d.filterEdit()->clear();
    for (YdAlarmListItem *r : d.rows())
        EXPECT_FALSE(r->listItem()->isHidden());
}

TEST(EmapAlarmFilter, APressOnTheRowTogglesItsBox)
{
    // With no stored states the boxes start checked, so the first press has to uncheck.
    Dialog_emap_FilterAlarm d({});
    d.show();
    // The clicks below are placed by the row's width and height, which need a window that is laid
    // out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    YdAlarmListItem *row = d.rows()[2];
    QTest::mouseClick(row->label(), Qt::LeftButton);
    EXPECT_FALSE(row->checkBox()->isChecked());
    // Five pixels from the right edge at half height, this press goes to the row itself rather
    // than its label, and it toggles the box back.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() / 2));
    EXPECT_TRUE(row->checkBox()->isChecked());
    // A right click at the same spot must leave the box as it is.
    QTest::mouseClick(row, Qt::RightButton, {}, QPoint(row->width() - 5, row->height() / 2));
    EXPECT_TRUE(row->checkBox()->isChecked());
    // The colour test below relies on this height of 45 to find the second row.
    EXPECT_EQ(row->listItem()->sizeHint().height(), 45);
}

TEST(EmapAlarmFilter, ListColoursFollowTheDarkAndLightLookFlags)
{
    // Null colours mean that no look flag is set, and then neither row may show one of the four
    // themed colours.
    struct Case { bool dark, light; const char *row, *alternate; };
    const Case cases[] = {
        {true, false, "#818284", "#414345"},
        {false, true, "#f5f7f8", "#e7eff4"},
        {true, true, "#818284", "#414345"}, // the dark look wins
        {false, false, nullptr, nullptr},   // the program's own sheet
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dark << c.light);
        ThemeFlags f;
        f.darkTheme = c.dark;
        f.lightTheme = c.light;
        // Declared before the dialog, so that it is destroyed after it and the dialog has these
        // flags for its whole life.
        LookEnv env(f);
        Dialog_emap_FilterAlarm d({});
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // Beside the row's check box, where only the list's own fill shows.
        const QImage img = d.list()->viewport()->grab().toImage();
        // Rows are 45 high, so y = 22 is the middle of the first row and 45 + 22 = 67 the middle
        // of the second.
        const QColor first = img.pixelColor(3, 22), second = img.pixelColor(3, 45 + 22);
        if (c.row) {
            EXPECT_EQ(first, QColor(c.row));
            EXPECT_EQ(second, QColor(c.alternate));
        } else {
            for (const char *own : {"#818284", "#414345", "#f5f7f8", "#e7eff4"}) {
                EXPECT_NE(first, QColor(own));
                EXPECT_NE(second, QColor(own));
            }
        }
    }
}

} // namespace
