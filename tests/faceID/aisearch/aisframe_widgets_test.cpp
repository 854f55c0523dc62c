// The attribute filter pop-up and the check boxes of the search tabs' trees,
// driven by clicks.
#include "aisframe_support.h"

#include "ydattributeswidget.h"

#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QJsonArray>
#include <QStandardItemModel>

using namespace aistest;

namespace {

struct Codes {
    QJsonArray gender, age, mask, glasses, expression;
};

Codes codesOf(const YdAttributesWidget &w)
{
    Codes c;
    w.getCheckedAttributes(c.gender, c.age, c.mask, c.glasses, c.expression);
    return c;
}

void click(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

class AttributePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    // The texts are there before the panel takes them.
    const bool textsLoaded = (loadTexts(), true);
    YdAttributesWidget panel;
    const YdAttributesWidget::Form &f = panel.form();
};

TEST_F(AttributePanelTest, AFreshPanelAsksForNothingAndEveryBoxHasItsText)
{
    const Codes c = codesOf(panel);
    EXPECT_TRUE(c.gender.isEmpty() && c.age.isEmpty() && c.mask.isEmpty() && c.glasses.isEmpty() &&
                c.expression.isEmpty());
    for (QCheckBox *b : panel.findChildren<QCheckBox *>())
        EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Popup));
}

TEST_F(AttributePanelTest, AnAllBoxChecksItsValuesAndEndsCheckedOrUnchecked)
{
    click(f.m_CheAgeAll);
    EXPECT_EQ(f.m_CheAgeAll->checkState(), Qt::Checked) << "a click never leaves it partly checked";
    EXPECT_EQ(codesOf(panel).age, (QJsonArray{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(codesOf(panel).gender.isEmpty()) << "other attributes stay";
    click(f.m_CheAgeAll);
    EXPECT_EQ(f.m_CheAgeAll->checkState(), Qt::Unchecked);
    EXPECT_TRUE(codesOf(panel).age.isEmpty());
}

// Value boxes set the all box: none, some, all.
TEST_F(AttributePanelTest, ValueBoxesSetTheirAllBox)
{
    struct Step {
        QCheckBox *box;
        Qt::CheckState all;
        QJsonArray gender;
    } steps[] = {
        {f.m_CheFemale, Qt::PartiallyChecked, {1}},
        {f.m_CheMale, Qt::Checked, {0, 1}},
        {f.m_CheFemale, Qt::PartiallyChecked, {0}},
        {f.m_CheMale, Qt::Unchecked, {}},
    };
    for (const Step &s : steps) {
        click(s.box);
        EXPECT_EQ(f.m_CheGenderAll->checkState(), s.all) << s.box->objectName().toStdString();
        EXPECT_EQ(codesOf(panel).gender, s.gender);
    }
    // A partly checked all box checks every value.
    click(f.m_CheExpress);
    ASSERT_EQ(f.m_CheExpressAll->checkState(), Qt::PartiallyChecked);
    click(f.m_CheExpressAll);
    EXPECT_EQ(f.m_CheExpressAll->checkState(), Qt::Checked);
    EXPECT_EQ(codesOf(panel).expression, (QJsonArray{0, 1, 2}));
}

TEST_F(AttributePanelTest, CodesAreListPositionsAndAppendToWhatTheCallerHas)
{
    click(f.m_CheUnder18);
    click(f.m_CheOn51);
    click(f.m_CheExistMask);
    click(f.m_CheNoGlasses);
    Codes c;
    c.age.append(99);
    panel.getCheckedAttributes(c.gender, c.age, c.mask, c.glasses, c.expression);
    EXPECT_EQ(c.age, (QJsonArray{99, 0, 6}));
    EXPECT_EQ(c.mask, (QJsonArray{1}));
    EXPECT_EQ(c.glasses, (QJsonArray{0}));
}

TEST_F(AttributePanelTest, ClosingOnlyHidesAndKeepsTheChoice)
{
    click(f.m_CheSmile);
    EXPECT_FALSE(panel.close());
    EXPECT_FALSE(panel.isVisible());
    panel.show();
    EXPECT_EQ(codesOf(panel).expression, (QJsonArray{1}));
}

// ---- tree check boxes ----

class TreeCheckTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        loadTexts();
        role = GetParam();
        for (int i = 0; i < 4; ++i) {
            auto *item = new QStandardItem(QStringLiteral("item %1").arg(i));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            model.appendRow(item);
        }
        // Row 3 shows no box.
        model.item(3)->setData(QStringLiteral("UnShowCheckBox"), role);
        delegate.reset(role == YdFaceIDModelDelege::kRole ? static_cast<YdRoleCheckDelegate *>(new YdFaceIDModelDelege)
                                                          : new YdHVObjectModelDelege);
        view.setModel(&model);
        view.setItemDelegate(delegate.get());
        view.resize(300, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override { view.setItemDelegate(nullptr); }
    QRect box(int row)
    {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.rect = view.visualRect(model.index(row, 0));
        return delegate->checkRect(option, model.index(row, 0));
    }
    void setState(int row, int state) { model.item(row)->setData(state, role); }
    int state(int row) { return model.item(row)->data(role).toInt(); }
    int role = 0;
    QStandardItemModel model;
    QTreeView view;
    std::unique_ptr<YdRoleCheckDelegate> delegate;
};

TEST_P(TreeCheckTest, APressOnTheBoxTogglesAndTheReleaseChangesNothing)
{
    struct Case {
        int from, to;
    } cases[] = {{0, 2}, {1, 2}, {2, 0}};
    for (const Case &c : cases) {
        setState(0, c.from);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, box(0).center());
        EXPECT_EQ(state(0), c.to) << "from " << c.from;
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, box(0).center());
        EXPECT_EQ(state(0), c.to) << "the release keeps it";
    }
}

// A double click arrives as press, release, double click, release: two toggles.
TEST_P(TreeCheckTest, ADoubleClickTogglesTwice)
{
    const struct {
        int from, to;
    } cases[] = {{2, 2}, {1, 0}, {0, 0}};
    for (const auto &c : cases) {
        setState(1, c.from);
        const QPoint at = box(1).center();
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &twice);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(state(1), c.to) << "from " << c.from;
    }
}

TEST_P(TreeCheckTest, RightButtonsKeysAndPressesBesideTheBoxLeaveTheState)
{
    setState(0, 2);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, box(0).center());
    EXPECT_EQ(state(0), 2);
    const QRect row = view.visualRect(model.index(0, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 4, row.center().y()));
    EXPECT_EQ(state(0), 2);
    EXPECT_EQ(view.currentIndex(), model.index(0, 0)) << "the view selects the row as usual";
    view.setCurrentIndex(model.index(0, 0));
    QTest::keyClick(view.viewport(), Qt::Key_Space);
    EXPECT_EQ(state(0), 2) << "keys never toggle";
}

TEST_P(TreeCheckTest, ItemsWithoutABoxHaveNoIndicatorToHit)
{
    setState(0, 0);
    EXPECT_FALSE(box(0).isEmpty());
    EXPECT_TRUE(box(3).isEmpty()) << "no indicator";
    // A press where the box would be changes nothing.
    const QRect row = view.visualRect(model.index(3, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(box(0).center().x(), row.center().y()));
    EXPECT_EQ(model.item(3)->data(role).toString(), QStringLiteral("UnShowCheckBox"));
}

TEST_P(TreeCheckTest, DisabledItemsDoNotToggle)
{
    setState(2, 0);
    model.item(2)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box(2).center());
    EXPECT_EQ(state(2), 0);
}

INSTANTIATE_TEST_SUITE_P(BothTabKinds, TreeCheckTest,
                         ::testing::Values(int(YdFaceIDModelDelege::kRole), int(YdHVObjectModelDelege::kRole)));

} // namespace
