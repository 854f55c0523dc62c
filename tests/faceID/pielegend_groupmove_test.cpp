// The pie legend row and the face-group move form: what each form holds,
// the row's share and swatch, its swatch-and-name variant, and the move
// form's buttons that run the face group editor's steps.
#include "aiscene_cards_support.h"
#include "ydcombobox.h"
#include "ydpieproportionitem.h"
#include "ydselectfacegroupdialog.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Checks two small forms at two levels. The static setupForm is run on a plain widget to see the
// bare layout, names and sizes; then the real row and dialog are built to see the texts, hidden
// parts and clicks that their constructors and setters add. Tests share nothing but the language
// texts loaded once for the suite. Label widths are measured in a list that is really shown,
// because a layout settles only then.
class SmallFormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { aiscenetest::loadTexts(); }
};

TEST_F(SmallFormsTest, LegendFormHoldsFourLabelsInOneRow)
{
    QWidget w;
    YdPieProportionItem::Form f;
    YdPieProportionItem::setupForm(f, &w);
    EXPECT_EQ(w.objectName(), "YdPieProportionItem");
    EXPECT_EQ(w.size(), QSize(400, 30));
    EXPECT_EQ(w.minimumHeight(), 30);
    EXPECT_EQ(w.windowTitle(), "Form");
    EXPECT_EQ(f.gridLayout->objectName(), "gridLayout");
    EXPECT_EQ(f.gridLayout->spacing(), 0);
    EXPECT_EQ(f.gridLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    // Listed in column order, so the loop index is also the expected column.
    const QList<QLabel *> labels = {f.labColor, f.labGroupName, f.labPercentage, f.labCount};
    const QStringList names = {"labColor", "labGroupName", "labPercentage", "labCount"};
    for (int i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(labels[i]->objectName(), names[i]);
        EXPECT_TRUE(labels[i]->text().isEmpty());
        // Starts at -1 because getItemPosition leaves these untouched for a label that is not in
        // the layout; a start of 0 would let a missing first label pass.
        int row = -1, column = -1, rs = 0, cs = 0;
        f.gridLayout->getItemPosition(f.gridLayout->indexOf(labels[i]), &row, &column, &rs, &cs);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, i);
    }
    // Minimum and maximum are equal, so the swatch keeps its size whatever width the row gets.
    EXPECT_EQ(f.labColor->minimumSize(), QSize(25, 25));
    EXPECT_EQ(f.labColor->maximumSize(), QSize(25, 25));

    // A widget that has a name keeps it.
    QWidget named;
    // Named before setupForm runs, which sets its default name just for a widget without one.
    named.setObjectName("statRow");
    YdPieProportionItem::Form g;
    YdPieProportionItem::setupForm(g, &named);
    EXPECT_EQ(named.objectName(), "statRow");
}

TEST_F(SmallFormsTest, LegendRowShowsShareWithTwoDecimalsAndTheCount)
{
    // The share is passed as a fraction and shown as a rounded percentage: 1 of 8 is 0.125 and
    // reads 12.50%, 2 of 3 reads 66.67%.
    const struct {
        int count, of;
        const char *share;
    } cases[] = {{1, 8, "12.50%"}, {0, 5, "0.00%"}, {3, 3, "100.00%"}, {1, 3, "33.33%"}, {2, 3, "66.67%"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.share);
        // The cast keeps the fraction; in whole numbers 1 / 8 would be 0. The row is given share
        // and count separately and does not work out one from the other.
        YdPieProportionItem row(QColor(12, 200, 7), QStringLiteral("Visitors"), double(c.count) / c.of, c.count);
        const auto &f = row.form();
        EXPECT_EQ(f.labPercentage->text(), c.share);
        EXPECT_EQ(f.labCount->text(), QString::number(c.count));
        EXPECT_EQ(f.labGroupName->text(), "Visitors");
        EXPECT_EQ(f.labColor->styleSheet(), "background-color:rgb(12,200,7);");
        EXPECT_EQ(row.maximumWidth(), 300);
        // isHidden and not isVisible, as the row is never shown: isVisible would be false for its
        // labels in any case.
        EXPECT_FALSE(f.labPercentage->isHidden());
        EXPECT_FALSE(f.labCount->isHidden());
    }
}

TEST_F(SmallFormsTest, LongGroupNameIsCutToItsLabelAndShownWholeAsTip)
{
    const QString longName = QStringLiteral("Visitors of the north entrance and the car park");
    YdPieProportionItem row(QColor(1, 2, 3), longName, 0.5, 4);
    const QLabel *name = row.form().labGroupName;
    EXPECT_NE(name->text(), longName);
    // The cut ends in a single ellipsis character, not three dots.
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
    // Measured with the label's own font, so the check holds whatever font the machine provides.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    EXPECT_EQ(name->toolTip(), longName);
    // The share and count stay whole.
    EXPECT_EQ(row.form().labPercentage->text(), "50.00%");

    YdPieProportionItem shortRow(QColor(1, 2, 3), QStringLiteral("Hall"), 0.5, 4);
    EXPECT_EQ(shortRow.form().labGroupName->text(), "Hall");
    // A tip appears only if something was cut, so an uncut name has none.
    EXPECT_TRUE(shortRow.form().labGroupName->toolTip().isEmpty());

    // The swatch-and-name row never cuts.
    YdPieProportionItem plain(QColor(1, 2, 3), longName);
    EXPECT_EQ(plain.form().labGroupName->text(), longName);
}

// Legend rows as the face statistics page lists them: in a list whose
// items are 30 high and as wide as the list. Each label shows its text whole
// or, for a long name, cut to the room the row gives it, and no label runs
// into the next one.
TEST_F(SmallFormsTest, ALegendRowInItsListShowsNoTextCutOrRunTogether)
{
    const QString longName = QStringLiteral("Visitors of the north entrance and the car park");
    const QString names[] = {QStringLiteral("Hall"), longName};
    QMap<int, int> longNameShown; // characters of the long name shown, by list width
    // The row is at most 300 wide. 220 squeezes it below that, while 320 and 600 both leave it at
    // its full width.
    for (int listWidth : {220, 320, 600}) {
        for (const QString &name : names) {
            SCOPED_TRACE(QString("%1 wide, %2").arg(listWidth).arg(name).toStdString());
            QListWidget list;
            list.resize(listWidth, 120);
            // A share of 1.0 gives 100.00%, the longest share text there is, and the six-digit
            // count takes further room from the name.
            auto *row = new YdPieProportionItem(QColor(1, 2, 3), name, 1.0, 123456);
            auto *item = new QListWidgetItem(&list);
            // The height is fixed at 30; the width of 0 leaves it to the list to stretch the item.
            item->setSizeHint(QSize(0, 30));
            // The list takes ownership of the row, and the item belongs to it from construction,
            // so both go when the list leaves scope.
            list.setItemWidget(item, row);
            list.show();
            // Widths are final only once the window is exposed and the pending layout events have
            // run; measured earlier, the labels would not yet have the sizes the list gives them.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
            QCoreApplication::processEvents();
            const auto &f = row->form();
            const QLabel *labels[] = {f.labColor, f.labGroupName, f.labPercentage, f.labCount};
            for (const QLabel *l : labels)
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->objectName().toStdString();
            // Each text apart from the next: the share and the count do not
            // read as one number.
            for (int i = 1; i < 4; ++i)
                EXPECT_GE(labels[i]->geometry().left() - labels[i - 1]->geometry().right(), 6)
                    << labels[i]->objectName().toStdString();
            // The viewport leaves out the frame and any scroll bar, so the row must end within the
            // part that can be seen.
            EXPECT_LE(row->geometry().right(), list.viewport()->width());
            EXPECT_EQ(f.labPercentage->text(), "100.00%");
            EXPECT_EQ(f.labCount->text(), "123456");
            // A name is cut only when the row has no room for it.
            const bool fits = f.labGroupName->fontMetrics().horizontalAdvance(name) <= f.labGroupName->width();
            EXPECT_EQ(f.labGroupName->text() == name, fits);
            EXPECT_EQ(f.labGroupName->toolTip().isEmpty(), fits);
            if (name == longName)
                longNameShown[listWidth] = f.labGroupName->text().size();
        }
    }
    // The wider row shows more of the name; past the row's 300 no more.
    EXPECT_LT(longNameShown[220], longNameShown[320]);
    // Both lists are wider than 300, so the name has the same room in each.
    EXPECT_EQ(longNameShown[320], longNameShown[600]);
}

// The constructor without share and count hides their two labels instead of showing zeros, and
// keeps the same width limit.
TEST_F(SmallFormsTest, SwatchAndNameRowHidesShareAndCount)
{
    YdPieProportionItem row(QColor(255, 0, 128), QStringLiteral("Entrance"));
    const auto &f = row.form();
    EXPECT_EQ(f.labColor->styleSheet(), "background-color:rgb(255,0,128);");
    EXPECT_EQ(f.labGroupName->text(), "Entrance");
    EXPECT_TRUE(f.labPercentage->isHidden());
    EXPECT_TRUE(f.labCount->isHidden());
    EXPECT_EQ(row.maximumWidth(), 300);
}

TEST_F(SmallFormsTest, MoveFormHoldsTheGroupsAboveItsTwoButtons)
{
    QWidget w;
    YdSelectFaceGroupDialog::Form f;
    YdSelectFaceGroupDialog::setupForm(f, &w);
    EXPECT_EQ(w.objectName(), "YdSelectFaceGroupDialog");
    // The starting height of 107 is not the minimum, which is 100, so the two are checked apart.
    EXPECT_EQ(w.size(), QSize(300, 107));
    EXPECT_EQ(w.minimumSize(), QSize(300, 100));
    EXPECT_EQ(w.windowTitle(), "Form");
    int row = -1, column = -1, rs = 0, cs = 0;
    // The outer grid holds one item, the vertical layout. This is asserted first, as the next
    // lines read item 0.
    ASSERT_EQ(f.gridLayout->count(), 1);
    f.gridLayout->getItemPosition(0, &row, &column, &rs, &cs);
    EXPECT_EQ(f.gridLayout->itemAt(0)->layout(), f.verticalLayout);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    ASSERT_EQ(f.verticalLayout->count(), 2);
    EXPECT_EQ(f.verticalLayout->itemAt(0)->widget(), f.m_pComboxGroup);
    EXPECT_EQ(f.verticalLayout->itemAt(1)->layout(), f.horizontalLayout);
    EXPECT_EQ(f.horizontalLayout->itemAt(0)->widget(), f.m_pBtnMoveto);
    EXPECT_EQ(f.horizontalLayout->itemAt(1)->widget(), f.m_pBtnCancel);
    const struct {
        QWidget *w;
        const char *name;
    } named[] = {{f.m_pComboxGroup, "m_pComboxGroup"},
                 {f.m_pBtnMoveto, "m_pBtnMoveto"},
                 {f.m_pBtnCancel, "m_pBtnCancel"}};
    for (const auto &n : named) {
        EXPECT_EQ(n.w->objectName(), n.name);
        EXPECT_EQ(n.w->minimumHeight(), 35);
    }
    // setupForm leaves the buttons without text; the dialog's constructor fills them in, as the
    // next test shows.
    EXPECT_TRUE(f.m_pBtnMoveto->text().isEmpty());
    EXPECT_TRUE(f.m_pBtnCancel->text().isEmpty());
    EXPECT_EQ(f.verticalLayout->objectName(), "verticalLayout");
    EXPECT_EQ(f.horizontalLayout->objectName(), "horizontalLayout");
}

TEST_F(SmallFormsTest, MoveDialogButtonsCarryTheirTextsAndRunTheEditorsSteps)
{
    YdSelectFaceGroupDialog dialog;
    const auto &f = dialog.form();
    // If this text were missing from the table, the comparison below would pass with two empty
    // strings.
    EXPECT_FALSE(languageText(1419).isEmpty());
    EXPECT_EQ(f.m_pBtnMoveto->text(), languageText(1419));
    EXPECT_EQ(f.m_pBtnCancel->text(), languageText(28));
    // The constructor replaces the names given by setupForm with one shared name, by which a style
    // sheet can select both buttons. Looking a button up by its form name no longer works on the
    // finished dialog.
    EXPECT_EQ(f.m_pBtnMoveto->objectName(), "tablebtn");
    EXPECT_EQ(f.m_pBtnCancel->objectName(), "tablebtn");

    dialog.show();
    // Without steps the buttons do nothing.
    QTest::mouseClick(f.m_pBtnMoveto, Qt::LeftButton);
    QTest::mouseClick(f.m_pBtnCancel, Qt::LeftButton);

    f.m_pComboxGroup->addItems({"Staff", "Visitors"});
    QStringList ran;
    // The step reads the combo box when it runs, not when it is set, so the choice made afterwards
    // counts and Visitors is reported.
    dialog.setMoveToStep([&] { ran << "move to " + f.m_pComboxGroup->currentText(); });
    dialog.setCancelStep([&] { ran << "cancel"; });
    f.m_pComboxGroup->setCurrentIndex(1);
    QTest::mouseClick(f.m_pBtnMoveto, Qt::LeftButton);
    QTest::mouseClick(f.m_pBtnCancel, Qt::LeftButton);
    // One entry for each click, in click order. The clicks made before the steps were set were not
    // kept and run later.
    EXPECT_EQ(ran, QStringList({"move to Visitors", "cancel"}));
}

} // namespace
