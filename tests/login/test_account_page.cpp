// The account management page: buttons by role, header check box, sorting
// clicks, row buttons and deletions.

#include "language_text.h"
#include "login_fixture.h"
#include "logincontext.h"
#include "widget_account_table.h"
#include "ydaccounttablemodel.h"
#include "ydusertable.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace logintest;

namespace {

// Drives the account page offscreen with real mouse events and checks what the account model holds
// afterwards. The fixture fills one shared model with a super user and two normal users, and each
// test logs in through that model before it builds the page. Confirmation questions end in a hook
// that records the text and returns a preset answer, so no dialog blocks a test. Row lookups and
// button clicks go through helpers that turn an account name and button number into a position in
// the table.
class PageTest : public LoginTest {
protected:
    void SetUp() override
    {
        qRegisterMetaType<Qt::CheckState>("Qt::CheckState");
        LoginTest::SetUp();
        model = std::make_unique<ydAccountTableModel>();
        // The context gets a bare pointer; the fixture keeps ownership, so the model has to
        // outlive every page that a test builds.
        LoginContext::instance().setAccountModel(model.get());
        addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
        addAccount(QStringLiteral("bob"), QStringLiteral("Bobby123"), 1);
        addAccount(QStringLiteral("carl"), QStringLiteral("Carl1234"), 1);
        // The accounts were added after the model was constructed, so it has to read them again
        // before a test logs in or counts rows.
        model->reload();
        LoginContext::instance().hooks().confirm = [this](const QString &text, const QString &) {
            asked << text;
            return confirmAnswer;
        };
    }
    void TearDown() override
    {
        model.reset();
        LoginTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on without
    // the login.
    void loginAs(const QString &n, const QString &p) { ASSERT_EQ(model->login(n, p, false, false, false), 0); }
    int rowOf(const QString &name)
    {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->rows()[r]->Name == name)
                return r;
        // Rows follow the current sort order and shift on deletion, so a result holds only until
        // the next sort, reload or delete.
        return -1;
    }
    // Sends a left click (press + release) at the centre of a row's button.
    void clickButton(Widget_Account_Table &page, int row, int which)
    {
        AccountCheckBoxTableView *v = page.tableView;
        // Column 3 holds the row buttons; button 0 edits and button 1 deletes. visualRect()
        // answers in viewport coordinates, so the events go to the viewport and not to the view
        // itself.
        const QRect cell = v->visualRect(v->model()->index(row, 3));
        const QPoint p = page.tableView->buttons()->buttonRect(cell, which).center();
        QTest::mousePress(v->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, p);
    }

    std::unique_ptr<ydAccountTableModel> model;
    QStringList asked;
    // Read when the question is asked, so a test can change the answer between two steps.
    bool confirmAnswer = true;
};

} // namespace

TEST_F(PageTest, NormalUserCannotAddOrDelete)
{
    loginAs(QStringLiteral("bob"), QStringLiteral("Bobby123"));
    Widget_Account_Table page;
    EXPECT_FALSE(page.m_pBtnAdd->isEnabled());
    EXPECT_FALSE(page.m_pBtnDel->isEnabled());
    // Three accounts exist, but bob's login leaves one row.
    EXPECT_EQ(page.tableView->model()->rowCount(), 1);
    EXPECT_EQ(page.tableView->model()->columnCount(), 4);
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    // The page was built under bob's login, so its buttons are brought up to date for the new user
    // here.
    page.CheckUserRights();
    EXPECT_TRUE(page.m_pBtnAdd->isEnabled());
}

TEST_F(PageTest, BatchDeleteMessagesAndConfirmation)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    Widget_Account_Table page;
    page.resize(700, 400);
    page.show();
    page.deleteChecked();
    EXPECT_EQ(toasts, QStringList{languageText(855)}) << "nothing checked";
    // Header box: a click checks all rows, a second click clears them.
    AccountCheckBoxHeaderView *h = page.tableView->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->boxRect().center());
    EXPECT_EQ(h->boxState(), 2);
    EXPECT_EQ(model->checkedUsers().size(), 3);
    confirmAnswer = false;
    page.deleteChecked();
    // Exactly one question also proves that the earlier call with nothing checked did not ask.
    EXPECT_EQ(asked, QStringList{languageText(856)});
    EXPECT_EQ(model->rowCount(), 3) << "cancelled";
    confirmAnswer = true;
    QSignalSpy wait(&page, &Widget_Account_Table::StartWaitForDialgRequest);
    page.deleteChecked();
    EXPECT_EQ(wait.count(), 1);
    // All three rows were checked; bob and carl go, which leaves 3 - 2 = 1.
    EXPECT_EQ(model->rowCount(), 1) << "the super user stays";
    EXPECT_EQ(h->boxState(), 0) << "the super user's row never counts";
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->boxRect().center());
    EXPECT_EQ(h->boxState(), 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->boxRect().center());
    EXPECT_EQ(h->boxState(), 0);
    // A partly checked box checks all on the next click.
    h->setBoxState(1);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->boxRect().center());
    EXPECT_EQ(h->boxState(), 2);
}

TEST_F(PageTest, HeaderClicksOnColumnsThatCannotSortChangeNothing)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    Widget_Account_Table page;
    page.resize(700, 400);
    page.show();
    QStringList before;
    model->userNames(&before);
    for (int col : {0, 3}) {
        page.tableView->sortByColumnRes(col);
        QStringList now;
        model->userNames(&now);
        EXPECT_EQ(now, before) << col;
        EXPECT_EQ(page.tableView->header()->sortIndicatorSection(), 1) << col;
    }
    // sortByColumnRes() takes only a column, so the direction is set on the header first.
    page.tableView->header()->setSortIndicator(2, Qt::DescendingOrder);
    page.tableView->sortByColumnRes(2);
    QStringList byType;
    model->userNames(&byType);
    // Descending by type puts bob and carl (1) before admin (0).
    EXPECT_EQ(byType.last(), QStringLiteral("admin"));
}

TEST_F(PageTest, RowButtonsEditAndDeleteButNeverOnesOwnRow)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    Widget_Account_Table page;
    page.resize(700, 400);
    page.show();
    QList<int> edited;
    int editorResult = 0;
    // Stands in for the editor dialog: 0 counts as accepted and -1 as cancelled, read anew at each
    // call.
    page.runEditor = [&](bool add, YdUser *, int row) {
        EXPECT_FALSE(add);
        edited << row;
        return editorResult;
    };
    QSignalSpy reboot(&page, &Widget_Account_Table::rebootduechangepwd);

    // Own (super user) row: only the edit button reacts; editing oneself restarts.
    const int adminRow = rowOf(QStringLiteral("admin"));
    clickButton(page, adminRow, 1);
    EXPECT_TRUE(asked.isEmpty());
    clickButton(page, adminRow, 0);
    EXPECT_EQ(edited, QList<int>{adminRow});
    EXPECT_EQ(reboot.count(), 1);
    EXPECT_EQ(toasts, QStringList{languageText(273)});

    // Another account: editing does not restart; a cancelled editor shows nothing.
    const int bobRow = rowOf(QStringLiteral("bob"));
    clickButton(page, bobRow, 0);
    EXPECT_EQ(reboot.count(), 1);
    editorResult = -1;
    // The accepted edits left messages behind; without clearing them the check for silence would
    // fail.
    toasts.clear();
    clickButton(page, bobRow, 0);
    EXPECT_TRUE(toasts.isEmpty());

    // Deleting another account asks first.
    confirmAnswer = false;
    clickButton(page, bobRow, 1);
    EXPECT_EQ(asked, QStringList{languageText(501)});
    EXPECT_EQ(model->rowCount(), 3);
    confirmAnswer = true;
    // The refused deletion removed nothing, so bobRow still points at bob.
    clickButton(page, bobRow, 1);
    EXPECT_EQ(model->rowCount(), 2);
}
