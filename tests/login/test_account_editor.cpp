// Adding and changing accounts, and copying rights to other accounts.

#include "accountpassword.h"
#include "dialog_base.h"
#include "language_text.h"
#include "login_fixture.h"
#include "logincontext.h"
#include "widget_account_add.h"
#include "ydaccounttablemodel.h"
#include "ydcuruserright.h"
#include "ydlineedit.h"
#include "ydusertable.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace logintest;

namespace {

// Three channels with the IDs 11, 12 and 13 and no names. The tests below count on exactly three.
class Channels : public ydlogin::RightsEnvironment {
public:
    QList<ydlogin::RightsChannel> allChannels() const override
    {
        return {{11, 1, 0, false, {}, {}}, {12, 1, 1, false, {}, {}}, {13, 2, 0, false, {}, {}}};
    }
    std::optional<ydlogin::RightsDevice> deviceOf(const ydlogin::RightsChannel &) const override
    {
        return std::nullopt;
    }
};

// Starts each test with the accounts admin (type 0), bob and carl (both type 1), a model that
// lists them and no one logged in. The tests then drive the editor through its widgets and check
// the result in the database as well as in the model.
class EditorTest : public LoginTest {
protected:
    void SetUp() override
    {
        // The base SetUp() resets the LoginContext, so the environment and the model can be set
        // only after it.
        LoginTest::SetUp();
        LoginContext::instance().setRightsEnvironment(&channels);
        model = std::make_unique<ydAccountTableModel>();
        // The context gets a plain pointer; the model stays owned by the fixture.
        LoginContext::instance().setAccountModel(model.get());
        addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
        bob = addAccount(QStringLiteral("bob"), QStringLiteral("Bobby123"), 1);
        carl = addAccount(QStringLiteral("carl"), QStringLiteral("Carl1234"), 1);
        // The accounts were written past the model, straight to the table, so it has to read them
        // now.
        model->reload();
    }
    void TearDown() override
    {
        // The model goes while the database is still open, because the base TearDown() releases
        // it.
        model.reset();
        LoginTest::TearDown();
    }
    void loginAs(const QString &name, const QString &pwd) { ASSERT_EQ(model->login(name, pwd, false, false, false), 0); }
    // Looks the row up by name, since sorting and logins move rows. Gives -1 when the model does
    // not list the account.
    int rowOf(const QString &name)
    {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->rows()[r]->Name == name)
                return r;
        return -1;
    }

    // The operator scrolls to a channel in the rights tree, clicks it and
    // presses Space: its mark for the right shown toggles.
    static void toggleMark(Widget_Account_Add &w, qint64 groupChannelId)
    {
        QTreeWidgetItem *item = w.channelItem(groupChannelId);
        ASSERT_NE(item, nullptr);
        QTreeWidget *tree = w.m_pTreeGroup;
        tree->scrollToItem(item); // the tree shows a few channels at a time
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not
        // to the tree itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        // Space acts on the current item, so a click that missed must end the helper before
        // another channel is toggled.
        ASSERT_EQ(tree->currentItem(), item);
        QTest::keyClick(tree, Qt::Key_Space);
    }
    // The operator picks the right shown in the tree.
    static void showRight(Widget_Account_Add &w, int right)
    {
        QListWidget *list = w.m_pListRights;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(right)).center());
        ASSERT_EQ(list->currentRow(), right);
    }
    // The names in the model's own order, for checking the sorting.
    QStringList listedNames() const
    {
        QStringList names;
        model->userNames(&names);
        return names;
    }

    // The context keeps a pointer to this object, so it has to live until the context is reset in
    // TearDown().
    Channels channels;
    std::unique_ptr<ydAccountTableModel> model;
    qint64 bob = 0, carl = 0;
};

} // namespace

TEST_F(EditorTest, AddValidationMessages)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    // Each case expects one tip, and the order of the checks shows in the second: an empty name
    // with the seven characters of Short12 gives 1212 and not 576. Length also has an upper side:
    // the last password is only eleven characters, but each takes three bytes in UTF-8, 33 in all,
    // and it is refused with 1212 too.
    struct Case {
        QString name, pwd, confirm;
        int tip;
    } cases[] = {
        {QStringLiteral("dave"), QStringLiteral("Short12"), QStringLiteral("Short12"), 1212},
        {QString(), QStringLiteral("Short12"), QString(), 1212}, // length is tested first
        {QStringLiteral("dave"), QStringLiteral("Longer123"), QStringLiteral("Longer124"), 852},
        {QStringLiteral("bob"), QStringLiteral("Longer123"), QStringLiteral("Longer123"), 2214},
        {QString(), QStringLiteral("Longer123"), QStringLiteral("Longer123"), 576},
        {QString::fromUtf8("d\xC3\xA4ve"), QStringLiteral("Longer123"), QStringLiteral("Longer123"), 576},
        {QStringLiteral("dave"), QString(11, QChar(0x4E2D)), QString(11, QChar(0x4E2D)), 1212},
    };
    for (const Case &c : cases) {
        // A new editor for each case, so no tip or text carries over. Adding an account is opened
        // with no user and row -1.
        Widget_Account_Add w(true, nullptr, -1);
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        w.m_pEdtUserName->setText(c.name);
        w.m_pEdtNewPwd->setText(c.pwd);
        w.m_pEdtConfirm->setText(c.confirm);
        w.OnBtnOk();
        EXPECT_EQ(w.m_pLabTips->text(), languageText(c.tip)) << c.name.toStdString() << " " << c.pwd.size();
        // No doneRequest means that the editor stays open for another try.
        EXPECT_EQ(done.count(), 0);
    }
    // Still the three accounts from SetUp(), so no refused case left a row in the model.
    EXPECT_EQ(model->rowCount(), 3);
}

TEST_F(EditorTest, NewAccountGetsEveryRightOnEveryChannel)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    QString added;
    LoginContext::instance().hooks().logAccountAdd = [&](const QString &n) { added = n; };
    Widget_Account_Add w(true, nullptr, -1);
    EXPECT_EQ(w.m_pChkAll->checkState(), Qt::Checked);
    // The editor is never shown here, so isVisible() would be false for every field. isVisibleTo()
    // tells whether the field would appear along with its editor.
    EXPECT_FALSE(w.m_pEdtCurPwd->isVisibleTo(&w));
    w.m_pEdtUserName->setText(QStringLiteral("dave"));
    w.m_pEdtNewPwd->setText(QStringLiteral("Dave1234"));
    w.m_pEdtConfirm->setText(QStringLiteral("Dave1234"));
    // No PTZ on channel 12.
    w.m_pListRights->setCurrentRow(1);
    // Changes the mark only for the right picked in the list, so row 1 has to be made current
    // first.
    w.setChannelChecked(12, false);
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    w.OnBtnOk();
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done[0][0].toInt(), 0);
    EXPECT_EQ(added, QStringLiteral("dave"));
    // An empty job: jobs on this connection run in turn, so when this one returns, the writes
    // queued before it are done.
    yddb::baseDb()->sendSql([](ydDataBase *) {});
    const qint64 id = scalar(QStringLiteral("SELECT ID FROM TUser WHERE Name = 'dave'")).toLongLong();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1").arg(id)).toInt(), 3);
    // Three channels with eight rights each make 24; the one mark taken away leaves 23. The next
    // check shows that the missing one is PTZControl on channel 12.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(LiveView + PTZControl + Capture + Record + Playback + DownloadRecord + "
                                    "RemoteRecord + LocalPlayBack) FROM TChannelRight WHERE UserID = %1")
                         .arg(id))
                  .toInt(),
              23);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PTZControl FROM TChannelRight WHERE UserID = %1 AND GroupChannelID = 12").arg(id)).toInt(), 0);
    EXPECT_TRUE(model->nameExists(QStringLiteral("dave")));
    // Logging in proves that the stored password is the one typed, which the row alone does not
    // show.
    EXPECT_EQ(model->login(QStringLiteral("dave"), QStringLiteral("Dave1234"), false, false, false), 0);
}

TEST_F(EditorTest, AdministratorChangesAnotherAccountWithoutSeeingItsPassword)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    const int row = rowOf(QStringLiteral("bob"));
    // The record belongs to the model; the editor gets the pointer together with its row.
    YdUser *rec = model->rows()[row];
    Widget_Account_Add w(false, rec, row);
    EXPECT_TRUE(w.m_pEdtNewPwd->text().isEmpty()) << "another user's password is never shown";
    EXPECT_TRUE(w.m_pEdtConfirm->text().isEmpty());
    EXPECT_FALSE(w.m_pEdtCurPwd->isVisibleTo(&w));
    // Only a right is changed and both password fields stay empty, which for another user's
    // account must pass the length check that a new account has to meet.
    w.m_pChkLogOP->setChecked(false);
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    w.OnBtnOk();
    ASSERT_EQ(done.count(), 1) << w.m_pLabTips->text().toStdString();
    // Logged in as admin, so the right may be changed; the next test shows the same box disabled
    // for one's own account.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LogOP FROM TUser WHERE Name = 'bob'")).toInt(), 0);
    EXPECT_EQ(model->login(QStringLiteral("bob"), QStringLiteral("Bobby123"), false, false, false), 0)
        << "untouched fields keep the password";
}

TEST_F(EditorTest, OwnAccountNeedsCurrentPasswordAndCannotChangeOwnRights)
{
    loginAs(QStringLiteral("bob"), QStringLiteral("Bobby123"));
    // A normal user's model lists only their own account, so row 0 is bob.
    YdUser *rec = model->rows()[0];
    // The cases share one stored account, so their order matters. The first two are refused (wrong
    // current password, new password equal to the old) and leave Bobby123 valid for the third,
    // which replaces it. A tip of 0 stands for an empty tip label.
    struct Case {
        QString cur, pwd;
        int tip;
    } cases[] = {
        {QStringLiteral("wrong123"), QStringLiteral("Newpass12"), 851},
        {QStringLiteral("Bobby123"), QStringLiteral("Bobby123"), 2773},
        {QStringLiteral("Bobby123"), QStringLiteral("Newpass12"), 0},
    };
    for (const Case &c : cases) {
        Widget_Account_Add w(false, rec, 0);
        EXPECT_TRUE(w.m_pEdtCurPwd->isVisibleTo(&w));
        // The rights are locked on one's own account, so a user cannot grant themselves more.
        EXPECT_FALSE(w.m_pChkAll->isEnabled());
        EXPECT_FALSE(w.m_pChkLogOP->isEnabled());
        EXPECT_FALSE(w.m_pBtnDefault->isEnabled());
        w.m_pEdtCurPwd->setText(c.cur);
        w.m_pEdtNewPwd->setText(c.pwd);
        w.m_pEdtConfirm->setText(c.pwd);
        w.OnBtnOk();
        EXPECT_EQ(w.m_pLabTips->text(), c.tip ? languageText(c.tip) : QString()) << c.cur.toStdString();
    }
    // The new password works, so the third case was really stored and not just accepted without a
    // tip.
    EXPECT_EQ(model->login(QStringLiteral("bob"), QStringLiteral("Newpass12"), false, false, false), 0);
}

TEST_F(EditorTest, SwitchingTheShownRightKeepsCheckMarks)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    Widget_Account_Add w(true, nullptr, -1);
    // The editor opens with row 0, live view, shown, so this mark belongs to that right.
    w.setChannelChecked(11, false); // live view of 11 off
    // The tree has one set of boxes for all rights. Switching must put the old marks away and load
    // those of the new right: 11 is off for live view but on for playback, and 13 the other way
    // round.
    w.m_pListRights->setCurrentRow(4);
    EXPECT_TRUE(w.isChannelChecked(11)) << "playback of 11 is still on";
    w.setChannelChecked(13, false);
    w.m_pListRights->setCurrentRow(0);
    EXPECT_FALSE(w.isChannelChecked(11));
    EXPECT_TRUE(w.isChannelChecked(13));
    w.m_pListRights->setCurrentRow(4);
    EXPECT_FALSE(w.isChannelChecked(13));
    // Brings back the mark on 13 for playback, the right still shown.
    w.OnBtnDefault();
    EXPECT_TRUE(w.isChannelChecked(13));
}

TEST_F(EditorTest, RightsCopyWritesEachTargetsOwnRows)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    const qint64 dave = addAccount(QStringLiteral("dave"), QStringLiteral("Dave1234"), 1);
    model->reload();
    // Only the two IDs are given, so the rights take the defaults of the table's columns. The
    // update below then makes playback on 13 bob's one difference from the others.
    for (qint64 u : {bob, carl, dave})
        for (int gc : {11, 12, 13})
            ASSERT_TRUE(exec(QStringLiteral("INSERT INTO TChannelRight(UserID, GroupChannelID) VALUES(%1,%2)").arg(u).arg(gc)));
    ASSERT_TRUE(exec(QStringLiteral("UPDATE TChannelRight SET Playback = 0 WHERE UserID = %1 AND GroupChannelID = 13").arg(bob)));
    const int row = rowOf(QStringLiteral("bob"));
    Widget_Account_Add w(false, model->rows()[row], row);
    // Changed in the editor but never saved, so the copy must take it from the box and the source
    // must keep its stored value.
    w.m_pChkDevice->setChecked(false);

    // The copy dialog never offers the source itself.
    QList<YdUser *> candidates = model->normalUsersFromTable();
    Widget_Account_Copy copy(w.user());
    copy.setUsers(candidates);
    // Carl and dave remain: bob is the source, and admin is not a normal user.
    ASSERT_EQ(copy.tableWidget->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        copy.tableWidget->item(r, 0)->setCheckState(Qt::Checked);
    copy.OnBtnSave();
    ASSERT_EQ(copy.selected.size(), 2);
    w.copyRightsTo(copy.selected);
    qDeleteAll(candidates);
    yddb::baseDb()->sendSql([](ydDataBase *) {});
    // Each target gets bob's missing playback right and the unsaved DeviceOP of 0. The row count
    // stays at three, so existing rows are changed and not doubled.
    for (qint64 u : {carl, dave}) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT Playback FROM TChannelRight WHERE UserID = %1 AND GroupChannelID = 13").arg(u)).toInt(), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1").arg(u)).toInt(), 3);
        EXPECT_EQ(scalar(QStringLiteral("SELECT DeviceOP FROM TUser WHERE ID = %1").arg(u)).toInt(), 0);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT DeviceOP FROM TUser WHERE ID = %1").arg(bob)).toInt(), 1) << "source not saved";
}

TEST_F(EditorTest, NormalUserCannotTakeTheNameOfAnAccountTheModelDoesNotList)
{
    // A normal user's account list holds only their own row; the other
    // accounts still exist and their names stay taken.
    loginAs(QStringLiteral("bob"), QStringLiteral("Bobby123"));
    ASSERT_EQ(model->rowCount(), 1);
    // Neither name is in bob's model, so a check against the model's rows alone would let both
    // through. The tip 2214 can come only from asking the table.
    for (const QString &taken : {QStringLiteral("admin"), QStringLiteral("carl")}) {
        Widget_Account_Add w(false, model->rows()[0], 0);
        w.show();
        w.m_pEdtUserName->clear();
        QTest::keyClicks(w.m_pEdtUserName, taken);
        QTest::keyClicks(w.m_pEdtCurPwd, QStringLiteral("Bobby123"));
        QTest::keyClicks(w.m_pEdtNewPwd, QStringLiteral("Newpass12"));
        QTest::keyClicks(w.m_pEdtConfirm, QStringLiteral("Newpass12"));
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        QTest::mouseClick(w.m_pBtnOk, Qt::LeftButton);
        EXPECT_EQ(w.m_pLabTips->text(), languageText(2214)) << taken.toStdString();
        EXPECT_EQ(done.count(), 0) << taken.toStdString();
        // Exactly one row has the name: the stored account is still there and bob did not become a
        // second one.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TUser WHERE Name = '%1'").arg(taken)).toInt(), 1)
            << taken.toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM TUser WHERE ID = %1").arg(bob)).toString(), QStringLiteral("bob"));
}

// The database refuses the account's row: the operator is told, the dialog
// stays open, and neither rights rows nor a log entry are written.
TEST_F(EditorTest, AnAccountTheDatabaseRefusesIsNotReportedAsSaved)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    // The triggers refuse writes to TUser only. TChannelRight still takes rows, so rights written
    // in spite of the refusal would be seen below.
    yddb::baseDb()->sendSql([](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.exec(QStringLiteral("CREATE TRIGGER refuse_add BEFORE INSERT ON TUser BEGIN SELECT RAISE(ABORT, 'full'); END"));
        q.exec(QStringLiteral("CREATE TRIGGER refuse_change BEFORE UPDATE ON TUser BEGIN SELECT RAISE(ABORT, 'full'); END"));
    });
    // This toasts hides the fixture's list of the same name, and the hook set below replaces the
    // one that fills it. It takes failures only.
    QStringList logged, toasts;
    LoginContext::instance().hooks().logAccountAdd = [&](const QString &n) { logged << "add " + n; };
    LoginContext::instance().hooks().logAccountCopy = [&](const QString &n) { logged << "change " + n; };
    LoginContext::instance().hooks().showMessage = [&](const QString &t, bool ok) {
        if (!ok)
            toasts << t;
    };
    const int rightsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight")).toInt();
    // Both ways of saving are tried, the insert of a new account and the update of bob, as each
    // meets its own trigger.
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "add" : "change");
        toasts.clear();
        const int row = rowOf(QStringLiteral("bob"));
        Widget_Account_Add w(add, add ? nullptr : model->rows()[row], add ? -1 : row);
        if (add) {
            w.m_pEdtUserName->setText(QStringLiteral("dave"));
            w.m_pEdtNewPwd->setText(QStringLiteral("Dave1234"));
            w.m_pEdtConfirm->setText(QStringLiteral("Dave1234"));
        } else {
            w.m_pChkLogOP->setChecked(false);
        }
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        w.OnBtnOk();
        EXPECT_EQ(done.count(), 0);
        // Exactly one message, so the operator is neither left without one nor told twice.
        EXPECT_EQ(toasts, QStringList{languageText(691)});
        yddb::baseDb()->sendSql([](ydDataBase *) {});
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight")).toInt(), rightsBefore);
        // Catches rights stored under an ID of 0, for an account whose insert gave it none.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = 0")).toInt(), 0);
    }
    EXPECT_TRUE(logged.isEmpty());
    // The model must not keep the refused account either; it still lists the three from SetUp().
    EXPECT_FALSE(model->nameExists(QStringLiteral("dave")));
    EXPECT_EQ(model->rowCount(), 3);
}

// Channels added while another account was logged in have rights rows for
// that account only. Opened for bob, they show granted, as for a new
// account; OK saves what is shown, so bob then has those rights (rows are
// written where bob had none).
TEST_F(EditorTest, ChannelsAnAccountHasNoRowsForGetTheRightsShownWhenSaved)
{
    // Bob gets rows for 11 and 12 only, and carl alone has one for 13, so the editor meets a
    // channel that is known but not stored for bob.
    for (int gc : {11, 12})
        ASSERT_TRUE(exec(QStringLiteral("INSERT INTO TChannelRight(UserID, GroupChannelID) VALUES(%1,%2)").arg(bob).arg(gc)));
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO TChannelRight(UserID, GroupChannelID) VALUES(%1,13)").arg(carl)));
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    const int row = rowOf(QStringLiteral("bob"));
    Widget_Account_Add w(false, model->rows()[row], row);
    w.show();
    // The missing row shows as granted, not as refused.
    EXPECT_TRUE(w.isChannelChecked(13));
    // No snapshots on 13.
    showRight(w, YdChannelRight::CaptureIdx);
    // Takes away one right, so the new row must hold the marks shown and not merely the defaults.
    toggleMark(w, 13);
    EXPECT_FALSE(w.isChannelChecked(13));
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    QTest::mouseClick(w.m_pBtnOk, Qt::LeftButton);
    ASSERT_EQ(done.count(), 1) << w.m_pLabTips->text().toStdString();
    yddb::baseDb()->sendSql([](ydDataBase *) {});
    // Saving adds the one row that was missing: two before, three after, with a single row for 13.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1 AND GroupChannelID = 13").arg(bob)).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1").arg(bob)).toInt(), 3);

    // Bob now has the rights the editor showed on 13.
    loginAs(QStringLiteral("bob"), QStringLiteral("Bobby123"));
    // Built by hand with the same numbers as the third channel of Channels, so that the rights
    // loaded at bob's login can be asked about it.
    const ydlogin::RightsChannel ch13{13, 2, 0, false, {}, {}};
    const YdCurUserRight *rights = LoginContext::instance().curUserRight();
    ASSERT_NE(rights, nullptr);
    EXPECT_TRUE(rights->canLiveView(&ch13));
    EXPECT_TRUE(rights->canPlayback(&ch13));
    EXPECT_FALSE(rights->canCapture(&ch13));
}

// The rights copy takes the marks as they stand on the screen: a mark just
// changed, without switching the right shown, is copied too; and a target
// that lacked a channel's row gets one.
TEST_F(EditorTest, ACopyTakesTheMarksAsTheyStandOnTheScreen)
{
    LoginContext::instance().settings().cloud = true; // the builds that offer the copy
    // Every pair gets a row except carl on 12; the copy has to insert that one and update the
    // other two.
    for (qint64 u : {bob, carl})
        for (int gc : {11, 12, 13})
            if (!(u == carl && gc == 12))
                ASSERT_TRUE(exec(QStringLiteral("INSERT INTO TChannelRight(UserID, GroupChannelID) VALUES(%1,%2)").arg(u).arg(gc)));
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    const int row = rowOf(QStringLiteral("bob"));
    Widget_Account_Add w(false, model->rows()[row], row);
    w.show();
    // Live view is the right shown when the editor opens. The test does not switch to another
    // right before copying, so the change exists only in the boxes of the tree.
    toggleMark(w, 13); // no live view on 13
    ASSERT_FALSE(w.isChannelChecked(13));
    bool copied = false;
    // The click on the copy button does not return while the modal dialog is open. The timer is
    // therefore set beforehand and fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr) << "the copy dialog is not shown";
        auto *copy = qobject_cast<Widget_Account_Copy *>(dlg->content());
        ASSERT_NE(copy, nullptr);
        // Carl is the one candidate, as the source is left out.
        ASSERT_EQ(copy->tableWidget->rowCount(), 1);
        ASSERT_EQ(copy->tableWidget->item(0, 1)->text(), QStringLiteral("carl"));
        copy->tableWidget->item(0, 0)->setCheckState(Qt::Checked);
        // The button is found by its text, so the label with number 221 has to belong to it alone.
        // Pressing it ends the dialog and lets the outer click return.
        for (QPushButton *b : copy->findChildren<QPushButton *>())
            if (b->text() == languageText(221))
                QTest::mouseClick(b, Qt::LeftButton);
        copied = true;
    });
    QTest::mouseClick(w.m_pBtnCopy, Qt::LeftButton);
    // An ASSERT inside the lambda leaves only the lambda. The flag is set on its last line, so a
    // run that stopped early is noticed here.
    ASSERT_TRUE(copied);
    yddb::baseDb()->sendSql([](ydDataBase *) {});
    // The mark taken off on 13 arrived at carl, 11 stayed granted, and the gap on 12 is filled
    // with one row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LiveView FROM TChannelRight WHERE UserID = %1 AND GroupChannelID = 13").arg(carl)).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LiveView FROM TChannelRight WHERE UserID = %1 AND GroupChannelID = 11").arg(carl)).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1 AND GroupChannelID = 12").arg(carl)).toInt(), 1);
    EXPECT_TRUE(toasts.contains(languageText(690)));
    // The source itself is saved only by its own OK.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LiveView FROM TChannelRight WHERE UserID = %1 AND GroupChannelID = 13").arg(bob)).toInt(), 1);
}

// After an account switch the list is in the order its header shows, and an
// account saved in the editor changes its own row, whatever the rows did
// while the editor was open (a rights copy re-sorts them).
TEST_F(EditorTest, AnAccountSavedAfterASwitchAndACopyChangesOnlyItsOwnRow)
{
    // Last by ID but first by name, so a list in stored order and a list sorted by name put abe in
    // different rows.
    const qint64 abe = addAccount(QStringLiteral("abe"), QStringLiteral("Abe12345"), 1); // stored after carl
    loginAs(QStringLiteral("bob"), QStringLiteral("Bobby123"));
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Admin123"), false, false, true), 0);
    // The account was added without a reload(), so the logins themselves must have read the table
    // again.
    EXPECT_EQ(listedNames(), (QStringList{"abe", "admin", "bob", "carl"})) << "name ascending, as the header says";

    const int row = rowOf(QStringLiteral("abe"));
    // The editor takes the row number now, before the copy below moves the rows about.
    Widget_Account_Add w(false, model->rows()[row], row);
    QList<YdUser *> candidates = model->normalUsersFromTable();
    // Borrows the pointer from candidates, which may be deleted only after the copy.
    QList<YdUser *> toBob;
    for (YdUser *u : candidates)
        if (u->Name == QLatin1String("bob"))
            toBob << u;
    w.copyRightsTo(toBob);
    qDeleteAll(candidates);
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    // Saves abe after the rows were re-sorted. An editor that trusted its old row number could
    // write abe's data over another account.
    w.OnBtnOk();
    ASSERT_EQ(done.count(), 1) << w.m_pLabTips->text().toStdString();
    EXPECT_EQ(listedNames(), (QStringList{"abe", "admin", "bob", "carl"}));
    // Checks each ID in the model and in the table. A save into the wrong row would show as the
    // name abe under the ID of bob or carl.
    for (const auto &[name, id] : {std::pair<QString, qint64>{"abe", abe}, {"bob", bob}, {"carl", carl}}) {
        ASSERT_NE(model->userById(id), nullptr) << name.toStdString();
        EXPECT_EQ(model->userById(id)->Name, name);
        EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM TUser WHERE ID = %1").arg(id)).toString(), name);
    }
}

// The database refuses a change: the list keeps showing the account as it
// is stored (name and rights), so what the operator does next with that row
// (deleting it) reaches the stored account.
TEST_F(EditorTest, ARefusedChangeLeavesTheListShowingTheStoredAccount)
{
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    // Refuses updates only; deleting must still work for the last step.
    ASSERT_TRUE(exec(QStringLiteral("CREATE TRIGGER refuse_change BEFORE UPDATE ON TUser BEGIN SELECT RAISE(ABORT, 'full'); END")));
    const int row = rowOf(QStringLiteral("bob"));
    {
        // The inner block destroys the editor before the list is checked, so what is read below is
        // the model's own state.
        Widget_Account_Add w(false, model->rows()[row], row);
        w.show();
        w.m_pEdtUserName->clear();
        QTest::keyClicks(w.m_pEdtUserName, QStringLiteral("bobby"));
        ASSERT_TRUE(w.m_pChkLogOP->isChecked());
        // Two things are changed, the name and a right, to see that neither stays in the model
        // after the refusal.
        QTest::mouseClick(w.m_pChkLogOP, Qt::LeftButton);
        ASSERT_FALSE(w.m_pChkLogOP->isChecked());
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        QTest::mouseClick(w.m_pBtnOk, Qt::LeftButton);
        EXPECT_EQ(done.count(), 0);
        EXPECT_TRUE(toasts.contains(languageText(691)));
    }
    // Column 1 shows the name. The row number is still valid because nothing was saved that could
    // move it.
    EXPECT_EQ(model->index(row, 1).data().toString(), QStringLiteral("bob"));
    EXPECT_FALSE(model->nameExists(QStringLiteral("bobby")));
    EXPECT_TRUE(model->rows()[row]->LogOP);
    // The record in the list must still lead to bob's stored row, which is checked by ID and so
    // does not depend on the name.
    model->deleteRow(rowOf(QStringLiteral("bob")));
    yddb::baseDb()->sendSql([](ydDataBase *) {});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TUser WHERE ID = %1").arg(bob)).toInt(), 0);
}

namespace {
// Names for the tree: 17 and 18 share the device NVR1, and 19 is under Door without a name of its
// own.
class NamedChannels : public ydlogin::RightsEnvironment {
public:
    QList<ydlogin::RightsChannel> allChannels() const override
    {
        ydlogin::RightsChannel a{17, 1, 0, false, {}, {}}, b{18, 1, 1, false, {}, {}}, c{19, 2, 0, false, {}, {}};
        a.deviceName = b.deviceName = QStringLiteral("NVR1");
        a.channelName = QStringLiteral("Cam 1");
        b.channelName = QStringLiteral("Cam 2");
        c.deviceName = QStringLiteral("Door");
        return {a, b, c};
    }
    // Gives no device record, so the device names in the tree must come from the channels
    // themselves.
    std::optional<ydlogin::RightsDevice> deviceOf(const ydlogin::RightsChannel &) const override
    {
        return std::nullopt;
    }
};
} // namespace

// The channel rights are set on the channels by name, under their devices.
TEST_F(EditorTest, ChannelRightsShowTheChannelsByNameUnderTheirDevices)
{
    NamedChannels named;
    // Has to be set before the editor is made, as the tree is looked at right after construction.
    LoginContext::instance().setRightsEnvironment(&named);
    loginAs(QStringLiteral("admin"), QStringLiteral("Admin123"));
    Widget_Account_Add w(true, nullptr, -1);
    QTreeWidget *tree = w.m_pTreeGroup;
    // Three channels but two top rows: channels with the same device are put together.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("NVR1"));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Cam 1"));
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("Cam 2"));
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Door"));
    // The channel's own number is 0 and the text shows 1, so a nameless channel is counted from
    // one.
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("1")) << "a channel without a name";
    // The marks still belong to their channels.
    w.setChannelChecked(18, false);
    // Set by the ID 18 and seen on Cam 2, so the grouping did not mix up items and channels; 17
    // beside it keeps its mark.
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(w.isChannelChecked(17));
    // named is a local object, so the context is pointed back to the fixture's channels before the
    // test returns.
    LoginContext::instance().setRightsEnvironment(&channels);
}
