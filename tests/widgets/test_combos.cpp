// Combo boxes: read-only base, file path field, record-type check list and
// the drop-down with removable rows.
#include "test_env.h"

#include "widget_dialogbase.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydfiledialog.h"
#include "ydswitchcontrol.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(BaseCombo, ReadOnlyTextShowsItsBeginning)
{
    // env is declared before the widget under test, so it is built first and destroyed last. The
    // other tests here keep the same order.
    TestWidgetsEnv env;
    YdXPComboBox box;
    EXPECT_TRUE(box.lineEdit()->isReadOnly());
    EXPECT_EQ(box.lineEdit()->textMargins(), QMargins(5, 3, 0, 3));
    box.addItem(QString(200, QLatin1Char('x')));
    // Setting a line edit's text normally leaves the cursor at the end, which would scroll 200
    // characters to their tail. Position 0 proves that the box moves the cursor back after the
    // first row became current.
    EXPECT_EQ(box.lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(box.palette().color(QPalette::Active, QPalette::HighlightedText), QColor(0, 0, 0));
    box.enableTextEditing();
    EXPECT_FALSE(box.lineEdit()->isReadOnly());
}

// Yields null both when no modal widget is active and when the active one has another type, so
// callers have to check the result before using it.
YdMacFileDialog *openMacDialog()
{
    return qobject_cast<YdMacFileDialog *>(QApplication::activeModalWidget());
}

// Clicks the combo box and picks `file` in the file dialog it opens.
void pickThroughDialog(YdFileComboBox &box, const QString &file)
{
    // The callback is registered before the press because the dialog is modal while the press is
    // still being handled: by the time mousePress returns, the file has been picked and the dialog
    // is closed.
    whenModal([&] {
        YdMacFileDialog *d = openMacDialog();
        // ASSERT_NE returns from the lambda only. The test body carries on after such a failure,
        // and its own checks on the box then fail as well.
        ASSERT_NE(d, nullptr);
        d->selectFile(file);
        // Calling accept by name goes through the meta-object, so the access level of the slot in
        // the class does not matter. The dialog lives in this thread, so the slot has finished
        // when invokeMethod returns.
        QMetaObject::invokeMethod(d, "accept");
    });
    QTest::mousePress(&box, Qt::LeftButton);
}

TEST(FileCombo, PickedFileBecomesTheCurrentRowAndItsFolderTheDirectory)
{
    TestWidgetsEnv env;
    yd::test::TempDir dir;
    const QString file = dir.write(QStringLiteral("a/b.wav"), "RIFF");
    YdFileComboBox box;
    box.setDirectory(dir.path());
    box.setNameFilter(QStringLiteral("Audio File(*.wav *.mp3)"));
    // The spy starts after the directory and filter are set, so the count of one covers the pick
    // alone. Adding the row and making it current must not be announced separately.
    QSignalSpy picked(&box, &YdFileComboBox::currentTextChanged);
    pickThroughDialog(box, file);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.currentText(), file);
    // The directory started as the temporary folder and has to move down to its subfolder "a",
    // where the picked file lies.
    EXPECT_EQ(box.directory(), dir.file(QStringLiteral("a")));
    QTest::mousePress(&box, Qt::RightButton); // other buttons do nothing
    EXPECT_EQ(box.count(), 1);
}

TEST(FileCombo, PickOnAnotherDriveIsRefusedWhenSameDriveOnly)
{
    TestWidgetsEnv env;
    yd::test::TempDir dir;
    const QString file = dir.write(QStringLiteral("c.wav"), "RIFF");
    YdFileComboBox box;
    // The flag makes the box compare the drive of the picked file with that of its directory. The
    // directory names drive D, so the test relies on the temporary folder lying elsewhere.
    box.sameDriveOnly = true;
    box.setDirectory(QStringLiteral("D:/records"));
    pickThroughDialog(box, file);
    // A refused pick adds no row at all and shows exactly one toast with text 191.
    EXPECT_EQ(box.count(), 0);
    ASSERT_EQ(env.toasts.size(), 1);
    EXPECT_EQ(env.toasts.first(), env.text(191));
}

TEST(CheckCombo, UntouchedCloseReportsEveryType)
{
    TestWidgetsEnv env;
    CheckComboBox box;
    box.show();
    EXPECT_EQ(box.lineEdit()->text(), env.text(14));
    QSignalSpy spy(&box, &CheckComboBox::chkChange);
    box.showPopup();
    // The summary is blanked while the list is open and written again by hidePopup, so the text
    // has to be read after closing.
    EXPECT_TRUE(box.lineEdit()->text().isEmpty());
    box.hidePopup();
    ASSERT_EQ(spy.count(), 1);
    // 4294967295 is 0xFFFFFFFF, all 32 bits set. It includes bits that belong to no group, so it
    // is more than the union of the three groups.
    EXPECT_EQ(spy.at(0).at(0).toUInt(), 4294967295u);
    EXPECT_EQ(box.lineEdit()->text(), env.text(14));
}

TEST(CheckCombo, UncheckingAGroupClearsItsBits)
{
    TestWidgetsEnv env;
    CheckComboBox box;
    box.show();
    box.showPopup();
    QSignalSpy spy(&box, &CheckComboBox::chkChange);
    // The click goes to the row's label, which toggles the row. Rows start checked, so one click
    // unchecks group A.
    QTest::mouseClick(box.row(CheckComboBox::ARow)->label(), Qt::LeftButton);
    EXPECT_EQ(box.row(CheckComboBox::AllRow)->checkState(), Qt::PartiallyChecked);
    box.hidePopup();
    // The spy was set before the click, so a count of one also shows that toggling a row sends
    // nothing: the mask goes out when the list closes.
    ASSERT_EQ(spy.count(), 1);
    // Group A owns bits 0 and 18, so the expected mask is 0xFFFFFFFF without 0x00040001, which is
    // 0xFFFBFFFE.
    EXPECT_EQ(spy.at(0).at(0).toUInt(), 0xFFFFFFFFu & ~((1u << 0) | (1u << 18)));
    EXPECT_EQ(box.lineEdit()->text(), env.text(1) + QStringLiteral("; ") + env.text(2028));
    // The partial all row checks everything again.
    box.showPopup();
    QTest::mouseClick(box.row(CheckComboBox::AllRow)->label(), Qt::LeftButton);
    box.hidePopup();
    // The same spy now holds two reports, one for each close, and last() picks the second.
    EXPECT_EQ(spy.last().at(0).toUInt(), 4294967295u);
}

// The mask follows the all row once the groups leave it unchecked or
// checked: the bits of no group (types of the record type pop-up that no
// group holds) went on being sent for "nothing chosen", and stayed cleared
// for "everything chosen" again.
TEST(CheckCombo, NoGroupSendsNothingAndEveryGroupEverything)
{
    TestWidgetsEnv env;
    const struct {
        const char *what;
        // Clicks are applied in this order to a fresh box. Each one toggles its row, so a group
        // that is named twice ends up checked again.
        QList<CheckComboBox::Row> clicks;
        uint mask;
    } cases[] = {
        {"every group unchecked", {CheckComboBox::ARow, CheckComboBox::BRow, CheckComboBox::CRow}, 0u},
        {"and checked again",
         {CheckComboBox::ARow, CheckComboBox::BRow, CheckComboBox::CRow, CheckComboBox::CRow, CheckComboBox::ARow,
          CheckComboBox::BRow},
         4294967295u},
        {"the all row unchecked, then each group", {CheckComboBox::AllRow, CheckComboBox::BRow, CheckComboBox::ARow,
                                                    CheckComboBox::CRow},
         4294967295u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CheckComboBox box;
        box.show();
        box.showPopup();
        for (CheckComboBox::Row r : c.clicks)
            QTest::mouseClick(box.row(r)->label(), Qt::LeftButton);
        // Created after the clicks, so it records just the report of the close.
        QSignalSpy spy(&box, &CheckComboBox::chkChange);
        box.hidePopup();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toUInt(), c.mask);
    }
}

struct MaskCase {
    // Signed, so that -1 can stand for all 32 bits, as the last parameter set uses it.
    int mask;
    // Selects the second assignment of bits to groups. Under it bits 0, 13, 1, 2, 10 and 14 check
    // groups A and B completely, while the standard one needs 0 and 18 for A.
    bool alternative;
    Qt::CheckState a, b, c, all;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// MaskCase. The mask prints in hex: bits 2, 3 and 16 give "1000c_std", and -1 gives
// "ffffffff_std".
void PrintTo(const MaskCase &c, std::ostream *os)
{
    *os << std::hex << c.mask << (c.alternative ? "_alt" : "_std");
}

class CheckComboMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CheckComboMasks, MaskShowsItsGroups)
{
    TestWidgetsEnv env;
    const MaskCase c = GetParam();
    CheckComboBox box;
    box.setCheckedMask(c.mask, c.alternative);
    EXPECT_EQ(box.row(CheckComboBox::ARow)->checkState(), c.a);
    EXPECT_EQ(box.row(CheckComboBox::BRow)->checkState(), c.b);
    EXPECT_EQ(box.row(CheckComboBox::CRow)->checkState(), c.c);
    EXPECT_EQ(box.row(CheckComboBox::AllRow)->checkState(), c.all);
    // An empty mask shows a single blank, not an empty text and not the summary.
    EXPECT_EQ(box.lineEdit()->text(), c.mask == 0 ? QStringLiteral(" ") : box.summaryText());
}

// Turns bit positions into a mask: {2, 3, 16} gives 4 + 8 + 65536 = 65548. Positions must stay
// below the sign bit of int; the highest one used is 26.
constexpr int bits(std::initializer_list<int> l)
{
    int m = 0;
    for (int b : l)
        m |= 1 << b;
    return m;
}

// A group with some of its bits is partial, yet the all row turns partial only once a whole group
// is checked. Bit 0 alone leaves A partial and the all row unchecked, while bits 2, 3 and 16
// complete B and make the all row partial. Extra bit 22 changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Masks, CheckComboMasks,
    ::testing::Values(
        MaskCase{bits({2, 3, 16}), false, Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked},
        // A whole group, as the box itself sends it, reads back as checked.
        MaskCase{bits({2, 3, 16, 22}), false, Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked},
        MaskCase{bits({0}), false, Qt::PartiallyChecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked},
        MaskCase{bits({0, 13, 1, 2, 10, 14}), true, Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked},
        MaskCase{bits({4, 5, 9, 12, 13, 14, 17, 20, 23, 24, 25, 26, 0, 18, 2, 3, 16}), false, Qt::Checked,
                 Qt::Checked, Qt::Checked, Qt::Checked},
        MaskCase{bits({4, 5}), false, Qt::Unchecked, Qt::Unchecked, Qt::PartiallyChecked, Qt::Unchecked},
        MaskCase{0, false, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked},
        MaskCase{-1, false, Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked}));

// Every group selection the box sends shows the same groups when handed back.
TEST(CheckCombo, SentMasksReadBackAsTheyWereChosen)
{
    TestWidgetsEnv env;
    // Each bit of pick unchecks one group: pick 5 is binary 101 and clicks A and C, leaving B.
    // Pick 0 sends the full mask and pick 7 sends 0, so both ends are covered.
    for (int pick = 0; pick < 8; ++pick) {
        CheckComboBox source;
        source.show();
        source.showPopup();
        const CheckComboBox::Row rows[] = {CheckComboBox::ARow, CheckComboBox::BRow, CheckComboBox::CRow};
        for (int i = 0; i < 3; ++i)
            if (pick & (1 << i))
                QTest::mouseClick(source.row(rows[i])->label(), Qt::LeftButton);
        QSignalSpy spy(&source, &CheckComboBox::chkChange);
        source.hidePopup();
        // The signal carries an unsigned value while setCheckedMask is given an int. The full mask
        // 4294967295 becomes -1 here.
        const int mask = int(spy.at(0).at(0).toUInt());
        CheckComboBox target;
        target.setCheckedMask(mask, false);
        for (CheckComboBox::Row r : rows)
            EXPECT_EQ(target.row(r)->checkState(), source.row(r)->checkState()) << pick << " " << r;
    }
}

// ---- removable rows ----

TEST(RemovableCombo, LoginListRemovesOnlyAfterConfirmation)
{
    TestWidgetsEnv env;
    YdComboBox box;
    box.addItem(QStringLiteral("admin@10.0.0.2"), 11, true);
    box.addItem(QStringLiteral("root@10.0.0.3"), 12, true);
    QSignalSpy removed(&box, &YdComboBox::removeItemReq);
    // Set up before the click, since the click handler runs the confirmation box and returns after
    // it has been answered. The second click below needs its own callback for the other answer.
    whenModal([] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_NE(frame, nullptr);
        qobject_cast<Widget_ConfirmBox *>(frame->content())->cancelButton()->click();
    });
    box.itemAt(0)->removeButton()->click();
    EXPECT_EQ(box.itemCount(), 2);
    EXPECT_EQ(removed.count(), 0);
    whenModal([&env] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->windowTitle(), env.text(107));
        qobject_cast<Widget_ConfirmBox *>(frame->content())->yesButton()->click();
    });
    box.itemAt(0)->removeButton()->click();
    EXPECT_EQ(box.itemCount(), 1);
    ASSERT_EQ(removed.count(), 1);
    // The signal carries the id given to addItem, 11, and not the row index 0.
    EXPECT_EQ(removed.at(0).at(0).toLongLong(), 11);
    EXPECT_EQ(box.itemTextById(12), QStringLiteral("root@10.0.0.3"));
    EXPECT_TRUE(box.itemTextById(11).isEmpty());
}

TEST(RemovableCombo, PlateListRemovesAtOnce)
{
    TestWidgetsEnv env;
    YdComboBox box;
    // This object name makes the box remove a row without asking. The login list above has no name
    // and asks first, so changing the string brings the confirmation back.
    box.setObjectName(QStringLiteral("License_Plate_Dection Combobox"));
    box.addItem(QStringLiteral("Blacklist"), 1, true);
    box.addItem(QStringLiteral("Whitelist"), 2, false);
    // isVisibleTo asks whether the button would show if its row did. Plain isVisible would be
    // false for both rows here, because the list has not been opened.
    EXPECT_FALSE(box.itemAt(1)->removeButton()->isVisibleTo(box.itemAt(1)));
    QSignalSpy removed(&box, &YdComboBox::removeItemReq);
    box.itemAt(0)->removeButton()->click();
    EXPECT_EQ(box.itemCount(), 1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toLongLong(), 1);
    box.hidePopup();
}

// A real click on a row's remove button removes the row while the button is
// still inside its own release handler: the row must outlive that handler.
TEST(RemovableCombo, RowRemovedByARealClickOnItsButtonOutlivesTheClick)
{
    struct Case {
        const char *name;
        QString objectName;
        bool confirm;
    };
    const Case cases[] = {{"plate list", QStringLiteral("License_Plate_Dection Combobox"), false},
                          {"login list", QString(), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWidgetsEnv env;
        YdComboBox box;
        box.setObjectName(c.objectName);
        box.addItem(QStringLiteral("first"), 1, true);
        box.addItem(QStringLiteral("second"), 2, true);
        box.show();
        box.showPopup();
        if (c.confirm)
            whenModal([] {
                auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
                ASSERT_NE(frame, nullptr);
                qobject_cast<Widget_ConfirmBox *>(frame->content())->yesButton()->click();
            });
        // QPointer turns null when its object is deleted, which lets the checks below tell a
        // hidden row from a destroyed one.
        QPointer<YdComboBoxItem> row = box.itemAt(0);
        QPointer<YdClientSvgPushBtn> button = row->removeButton();
        QSignalSpy removed(&box, &YdComboBox::removeItemReq);
        QSignalSpy released(button.data(), &YdClientSvgPushBtn::SendMouseEvent);
        // Unlike click() in the tests above, this delivers a real press and release, so the
        // removal runs inside the button's own mouse release handling.
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(removed.count(), 1);
        EXPECT_EQ(removed.at(0).at(0).toLongLong(), 1);
        EXPECT_EQ(box.itemCount(), 1);
        EXPECT_EQ(box.itemTextById(2), QStringLiteral("second"));
        ASSERT_FALSE(row.isNull()) << "the row was deleted inside its button's release handler";
        EXPECT_EQ(released.count(), 2) << "the button finished its press and its release";
        EXPECT_FALSE(row->isVisible());
        // Deferred deletions are not carried out by ordinary event processing at this level, so
        // they are flushed explicitly. The row must exist before this line and be gone after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(row.isNull()) << "the removed row goes once the click is over";
        box.hidePopup();
    }
}

TEST(RemovableCombo, ShowingAnUnknownIdFallsBackToTheFirstRow)
{
    TestWidgetsEnv env;
    YdComboBox box;
    box.addItem(QStringLiteral("one"), 1, false);
    box.addItem(QStringLiteral("two"), 2, false);
    box.SlotShowItem(2);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.currentText(), QStringLiteral("two"));
    // SlotShowItem looks up an id. For the unknown id 99 the index falls back to 0 but the shown
    // text stays empty, so index and text do not agree here.
    box.SlotShowItem(99);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_TRUE(box.currentText().isEmpty());
    // Takes a row index, not an id: index 1 is the row "two", whose id is 2.
    box.setCurrentItem(1);
    EXPECT_EQ(box.currentText(), QStringLiteral("two"));
    box.removeItemByText(QStringLiteral("two"));
    EXPECT_EQ(box.itemCount(), 1);
}

} // namespace

TEST(FileCombo, ClickOnTheShownPathOpensTheChooserToo)
{
    // Most of the field is its read-only text: a click there picks a file
    // like a click on the arrow.
    TestWidgetsEnv env;
    yd::test::TempDir dir;
    const QString file = dir.write(QStringLiteral("a/b.wav"), "RIFF");
    YdFileComboBox box;
    box.resize(300, 30);
    box.show();
    box.setDirectory(dir.path());
    QSignalSpy picked(&box, &YdFileComboBox::currentTextChanged);
    bool opened = false;
    whenModal([&] {
        YdMacFileDialog *d = openMacDialog();
        // The outcome is kept in a flag written through the reference capture, so it has to be
        // read after the processEvents call below.
        opened = d != nullptr;
        if (!d)
            return;
        d->selectFile(file);
        QMetaObject::invokeMethod(d, "accept");
    });
    // The event goes to the line edit, a child that covers most of the box and would otherwise
    // take the press itself. The point is in the line edit's coordinates.
    QTest::mouseClick(box.lineEdit(), Qt::LeftButton, {}, QPoint(20, 10));
    QCoreApplication::processEvents(); // a chooser that never opened reports it here
    EXPECT_TRUE(opened);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(box.currentText(), file);
}
