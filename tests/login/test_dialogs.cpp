// Password strength bars.

#include "widget_cipherstrength.h"

#include <gtest/gtest.h>

// Drives the login windows, the first-start set-up, the register wizard's indicator and the
// password strength bars through their own widgets, and compares the result with the screen, the
// account tables and the login context. DialogTest adds an account model and a record of written
// settings to the shared login fixture. Tests that need accounts add them first, reload the model,
// and then build the window that reads it. The set-up runs modally, so its driver has to be queued
// with whenSetupShows before runFirstAdministratorSetup is called. The strength and wizard tests
// need no accounts and use no fixture.
TEST(CipherStrength, LevelAndBarsPerPassword)
{
    // Under eight characters the level is 1 whatever the mix: "aB3$xY7" has four classes but seven
    // characters. From eight on, the level is the number of classes, capped at 3, so "Abc!1234"
    // with four classes still gives 3. An empty password gives 0.
    struct Case {
        QString pwd;
        int level;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("aB3$xY7"), 1},             // seven characters of any kind
        {QStringLiteral("abcdefgh"), 1},            // one class
        {QStringLiteral("abcd1234"), 2},            // two classes
        {QStringLiteral("Abcd1234"), 3},            // three classes
        {QStringLiteral("Abc!1234"), 3},            // four classes
        {QString(9, QChar(0x00E9)), 1},             // non-ASCII letters are "other"
        {QStringLiteral("ABCDEFG") + QChar(0x00E9), 2},
    };
    // One widget serves the whole table, so a fall in level is tested too: after "Abc!1234" at
    // level 3, the next row must switch two bars off again.
    Widget_CipherStrength w;
    for (const Case &c : cases) {
        w.onPasswordEditTextChange(c.pwd);
        EXPECT_EQ(w.level(), c.level) << c.pwd.toStdString();
        // The lit bars share one style, chosen by the level and not by the bar's position. Level 0
        // falls through to kStrong here, which does no harm because no bar index is below 0.
        const char *on = c.level == 1 ? Widget_CipherStrength::kWeak
                         : c.level == 2 ? Widget_CipherStrength::kMedium
                                        : Widget_CipherStrength::kStrong;
        // Level 2 expects kMedium on bars 0 and 1 and kOff on bar 2.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w.bar(i)->styleSheet(), QLatin1String(i < c.level ? on : Widget_CipherStrength::kOff))
                << c.pwd.toStdString() << " bar " << i;
    }
    // Qt style sheets can select a widget by its object name, so a changed name would drop the bar
    // out of such a rule.
    EXPECT_EQ(w.bar(0)->objectName(), QStringLiteral("Widget_Password_Level"));
}

#include "accountpassword.h"
#include "loginthrottle.h"
#include "dialog_base.h"
#include "language_text.h"
#include "login_fixture.h"
#include "logincontext.h"
#include "widget_superuser_register.h"
#include "widget_userlogin.h"
#include "ydaccounttablemodel.h"
#include "text_contrast.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "yduserpwdtable.h"
#include "ydusertable.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QFile>
#include "skin_paths.h"
#include <QTimer>

using namespace logintest;

namespace {

// Fixture for the windows: it owns the account model that the login context points to, and keeps
// the settings written during a test.
class DialogTest : public LoginTest {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the model is built after the
        // base's preparations and gone before they are undone.
        LoginTest::SetUp();
        model = std::make_unique<ydAccountTableModel>();
        // The context gets a plain pointer; ownership stays with the fixture's unique_ptr.
        LoginContext::instance().setAccountModel(model.get());
        // Settings go into a map instead of being stored, so a test can read them back by key. A
        // second write to a key replaces the first.
        LoginContext::instance().hooks().writeSetting = [this](const QString &k, const QVariant &v) {
            settingsWritten[k] = v;
        };
    }
    void TearDown() override
    {
        model.reset();
        LoginTest::TearDown();
    }
    // Runs `drive` on the set-up dialog once it is shown modally.
    void whenSetupShows(std::function<void(Widget_SuperUser_register *)> drive)
    {
        // A timer of zero fires as soon as an event loop runs, which here is the modal dialog's
        // own loop. That is why this must be called before the blocking set-up call. The driver is
        // captured by value because this function has returned by the time it runs.
        QTimer::singleShot(0, [drive] {
            // The set-up call creates the dialog itself and hands out no pointer, so it is looked
            // up as the active modal widget.
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr) << "the set-up dialog is not shown";
            auto *w = qobject_cast<Widget_SuperUser_register *>(dlg->content());
            ASSERT_NE(w, nullptr);
            // A failed ASSERT inside the driver returns from the driver alone, so the closing step
            // below still runs and the blocked set-up call comes back.
            drive(w);
            if (dlg->isVisible())
                dlg->done(-1); // a test that left it open closes it
        });
    }
    // Fills the first page and presses Next by calling its slot. QLineEdit::setText bypasses a
    // validator, so texts that could not be typed reach the page's own checks as well.
    static void fillPage1(Widget_SuperUser_register *w, const QString &pwd, const QString &confirm)
    {
        w->m_pEdtPwd->setText(pwd);
        w->m_pEdtPwdConfirm->setText(confirm);
        w->onBtnNextClicked();
    }

    // Owner of the model; LoginContext holds the same object by plain pointer.
    std::unique_ptr<ydAccountTableModel> model;
    // Last value written for a setting, by its key.
    QMap<QString, QVariant> settingsWritten;
};

} // namespace

TEST_F(DialogTest, FirstStartShowsTheSetUpAndStoresAdminWithQuestions)
{
    // Queued now, run inside the set-up call further down.
    whenSetupShows([](Widget_SuperUser_register *w) {
        fillPage1(w, QStringLiteral("Admin123"), QStringLiteral("Admin123"));
        // Page 1 means that the password was accepted. Without it the answers below would be
        // filled in on a page that was not reached.
        ASSERT_EQ(w->pages()->currentIndex(), 1);
        w->m_pComQ1->setCurrentIndex(2);
        w->m_pComQ2->setCurrentIndex(2);
        w->m_pEdtAnswer1->setText(QStringLiteral("Rex"));
        w->m_pEdtAnswer2->setText(QStringLiteral("Paris"));
        // Ticked means logging in at once, despite the member's name: the expected result is
        // CreatedAndLoggedIn, and the unticked box gives Created in the last test of this file.
        w->m_pChkLoginLater->setChecked(true);
        w->onBtnFinishClicked();
    });
    // Blocks until the driver has finished the dialog, so the checks after it read what the set-up
    // has stored.
    EXPECT_EQ(ydlogin::runFirstAdministratorSetup(true), ydlogin::FirstAdminResult::CreatedAndLoggedIn);
    YdUserTable t;
    std::unique_ptr<YdUser> admin(t.getAdminUser());
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->Name, QStringLiteral("admin"));
    // The stored form is checked with the verifier because it is not the password itself; the next
    // line makes sure that the plain text does not appear inside it.
    EXPECT_TRUE(ydlogin::verifyAccountPassword(QStringLiteral("Admin123"), admin->Password));
    EXPECT_FALSE(admin->Password.contains(QStringLiteral("Admin123")));
    // The length is kept beside the stored form: "Admin123" has 8 characters.
    EXPECT_EQ(admin->PwdLength, 8);
    // The login that is part of the set-up counts as the first one.
    EXPECT_EQ(admin->LoginTimes, 1);
    EXPECT_EQ(LoginContext::instance().currentUser()->Name, QStringLiteral("admin"));
    EXPECT_EQ(logLines, QStringList{QStringLiteral("login admin")});
    YdUserPwdTable q;
    const QList<YdUserPwdItem> items = q.getAll();
    // Stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(items.size(), 2);
    // Both lists stood at index 2, yet the stored numbers are 2 and 7: the second list's questions
    // are numbered five higher than the first's.
    EXPECT_EQ(items[0].QuestionID, 2);
    EXPECT_EQ(items[1].QuestionID, 7);
    // Answers are stored in the same checkable form as the account password, so they are compared
    // through the verifier too.
    EXPECT_TRUE(ydlogin::verifyAccountPassword(QStringLiteral("Rex"), items[0].Answer));
    EXPECT_TRUE(ydlogin::verifyAccountPassword(QStringLiteral("Paris"), items[1].Answer));

    // A second start finds the super user and shows nothing.
    EXPECT_EQ(ydlogin::runFirstAdministratorSetup(true), ydlogin::FirstAdminResult::NotNeeded);
}

TEST_F(DialogTest, ClosingTheSetUpCreatesNothing)
{
    // The empty driver leaves the dialog open, and whenSetupShows then ends it with done(-1),
    // which the set-up reports as Cancelled.
    whenSetupShows([](Widget_SuperUser_register *) {});
    EXPECT_EQ(ydlogin::runFirstAdministratorSetup(true), ydlogin::FirstAdminResult::Cancelled);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TUser")).toInt(), 0);
    // No driver is queued for this call because no dialog may appear; one that did would block the
    // test.
    EXPECT_EQ(ydlogin::runFirstAdministratorSetup(false), ydlogin::FirstAdminResult::NotNeeded)
        << "no local accounts: no set-up";
}

// The first start's set-up stays above every other window until it is
// answered, and its title bar shows no information icon.
TEST_F(DialogTest, TheSetUpStaysOnTop)
{
    // Both start values fail the checks at the end, so a driver that never ran cannot pass as a
    // good result.
    bool onTop = false;
    int icons = -1;
    // Capturing locals by reference works because the set-up call blocks in this function while
    // the driver runs.
    whenSetupShows([&](Widget_SuperUser_register *w) {
        auto *dlg = qobject_cast<Dialog_Base *>(w->window());
        ASSERT_NE(dlg, nullptr);
        onTop = dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        icons = 0;
        // isVisibleTo asks whether a label would show with its title bar, and a label with text
        // alone has a null pixmap. What is left to count is pictures that are not hidden.
        for (const QLabel *l : dlg->titleBar()->findChildren<QLabel *>())
            if (l->isVisibleTo(dlg->titleBar()) && !l->pixmap(Qt::ReturnByValue).isNull())
                ++icons;
    });
    // The driver just looks and leaves the dialog open, so the helper closes it and the result is
    // Cancelled.
    EXPECT_EQ(ydlogin::runFirstAdministratorSetup(true), ydlogin::FirstAdminResult::Cancelled);
    EXPECT_TRUE(onTop);
    EXPECT_EQ(icons, 0);
}

TEST_F(DialogTest, SetUpPasswordPageMessages)
{
    // A short password is reported by a toast, the other refusals by the label on the page. Seven
    // characters are refused and eight pass; the empty pair counts as too short although both
    // fields agree. The row of 11 characters is long enough in characters and fails on its bytes.
    struct Case {
        QString pwd, confirm;
        int toast, label; // expected text numbers, 0 for none
        bool nextPage;
    } cases[] = {
        {QStringLiteral("Abc1234"), QStringLiteral("Abc1234"), 1212, 0, false},
        {QString(), QString(), 1212, 0, false},
        {QStringLiteral("Abcd1234"), QStringLiteral("Abcd1235"), 0, 852, false},
        {QStringLiteral("Abcd1234"), QString(), 0, 852, false},
        {QString(11, QChar(0x4E2D)), QString(11, QChar(0x4E2D)), 0, 2613, false}, // 33 UTF-8 bytes: the password length text
        {QStringLiteral("Abcd1234"), QStringLiteral("Abcd1234"), 0, 0, true},
    };
    for (const Case &c : cases) {
        // A new page for each row starts with an empty label at index 0. The toasts belong to the
        // fixture and would carry over, hence the clear.
        Widget_SuperUser_register w;
        toasts.clear();
        fillPage1(&w, c.pwd, c.confirm);
        EXPECT_EQ(toasts, c.toast ? QStringList{languageText(c.toast)} : QStringList()) << c.pwd.toStdString();
        EXPECT_EQ(w.m_pLabSta1->text(), c.label ? languageText(c.label) : QString()) << c.pwd.toStdString();
        EXPECT_EQ(w.pages()->currentIndex(), c.nextPage ? 1 : 0);
        // The page holds a password exactly when it moved on; after a refusal nothing may be left
        // for the finish step to store.
        EXPECT_EQ(w.storedPassword().isEmpty(), !c.nextPage);
    }
}

TEST_F(DialogTest, SetUpAnswerPageMessages)
{
    // An empty first answer gives a toast, while a second answer that is empty or 40 characters
    // long gives the label text.
    struct Case {
        QString a1, a2;
        int toast, label;
        bool accepted;
    } cases[] = {
        {QString(), QStringLiteral("x"), 1691, 0, false},
        {QStringLiteral("dog"), QString(), 0, 881, false},
        {QStringLiteral("dog"), QString(40, QLatin1Char('a')), 0, 881, false},
        {QStringLiteral("dog"), QStringLiteral("cat"), 0, 0, true},
    };
    for (const Case &c : cases) {
        Widget_SuperUser_register w;
        // The answers count after a valid first page, so each row passes that page with the same
        // good password.
        fillPage1(&w, QStringLiteral("Abcd1234"), QStringLiteral("Abcd1234"));
        // Set up before Finish is pressed, since a spy records just the signals sent after its
        // creation.
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        toasts.clear();
        w.m_pEdtAnswer1->setText(c.a1);
        w.m_pEdtAnswer2->setText(c.a2);
        w.onBtnFinishClicked();
        EXPECT_EQ(toasts, c.toast ? QStringList{languageText(c.toast)} : QStringList()) << c.a1.toStdString();
        EXPECT_EQ(w.m_pLabSta2->text(), c.label ? languageText(c.label) : QString());
        EXPECT_EQ(done.count(), c.accepted ? 1 : 0);
        // The rows share one database. The accepted row has to stay last, because its two stored
        // answers would break the expected 0 of a row after it.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TUserPwdSecurity")).toInt(), c.accepted ? 2 : 0);
    }
}

TEST_F(DialogTest, SetUpAnswersRefuseSpacesAndSymbolsUnlessAlternative)
{
    // The second argument switches to the alternative form, which shows the hint label and takes
    // spaces in answers.
    Widget_SuperUser_register plain, alt(nullptr, true);
    // Typed key by key, because setText would get past the field's validator. Refused characters
    // are dropped and the rest goes on: "my dog!" becomes "mydog".
    QTest::keyClicks(plain.m_pEdtAnswer1, QStringLiteral("my dog!"));
    EXPECT_EQ(plain.m_pEdtAnswer1->text(), QStringLiteral("mydog"));
    QTest::keyClicks(alt.m_pEdtAnswer1, QStringLiteral("my dog!"));
    // The alternative form keeps the space but still refuses the exclamation mark.
    EXPECT_EQ(alt.m_pEdtAnswer1->text(), QStringLiteral("my dog"));
    // isVisibleTo works although neither page is shown; isVisible would be false for both.
    EXPECT_FALSE(plain.m_pLabPwdInfo->isVisibleTo(&plain));
    EXPECT_TRUE(alt.m_pLabPwdInfo->isVisibleTo(&alt));
}

// The close button showed an empty square: it had no picture. In the
// program's dark skin the cross is the only light thing on the button.
TEST_F(DialogTest, LoginWindowCloseButtonShowsItsPicture)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    Widget_UserLogin w(nullptr, 0);
    w.show();
    // Waits until the window is really on screen, so that the grab sees it laid out and styled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A fixed pixel format without alpha gives plain colours to compare, whatever the grab
    // delivers.
    const QImage shown = w.m_pBtnClose->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());
    int light = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (relativeLuminance(QColor(shown.pixel(x, y))) > 0.5)
                ++light;
    // Two strokes: some tens of pixels, not the whole square.
    EXPECT_GT(light, 30);
    // The upper bound catches a button that is light all over. On a button of 24 by 24 pixels, for
    // example, fewer than 144 may be light.
    EXPECT_LT(light, shown.width() * shown.height() / 4);
}

namespace {
// Loads `texts` as the program's text table (a language file of their own).
void loadTexts(yd::test::TempDir &dir, const QString &name, const QStringList &texts)
{
    // Texts are found by their position, so an empty one still gets an element of its own. Leaving
    // it out would move the numbers of the texts after it.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
    for (const QString &t : texts)
        xml += t.isEmpty() ? QByteArray("<string/>\n") : "<string>" + t.toHtmlEscaped().toUtf8() + "</string>\n";
    // Replaces the table in use, so a caller has to load the earlier texts again when it is done.
    loadLanguageTable(dir.write(name, xml + "</resources>\n"));
}

// The icon a field shows at its leading edge, drawn by the line edit's own
// icon button; null when there is none.
QToolButton *leadingIcon(QLineEdit *field)
{
    // QLineEdit::addAction puts a tool button inside the field. Icons at the trailing edge are
    // such buttons too, so the centre has to lie in the left half: in a field 200 wide, left of
    // 100.
    for (QToolButton *b : field->findChildren<QToolButton *>())
        if (b->defaultAction() && !b->defaultAction()->icon().isNull()
            && b->geometry().center().x() < field->width() / 2)
            return b;
    return nullptr;
}
} // namespace

// At the window's size the page buttons show their whole text, also in a
// language whose texts are longer than the button (the program ships English
// only: the longer texts stand for a translation), and every field shows its
// icon. The page buttons cut a long text at both ends, and the fields had no
// icons at all.
TEST_F(DialogTest, LoginWindowButtonsShowTheirWholeTextAndFieldsTheirIcons)
{
    // Kept so that the end of the test can put the table back for the tests that follow.
    const QStringList before = languageTextTable()->texts;
    QFile shipped(yd::test::binDir() + "/Language/ENU.xml");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QStringList english = readLanguageTexts(shipped);
    // The highest text number used below is 2160, so the list needs at least 2161 entries.
    ASSERT_GT(english.size(), 2160);
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    struct Case {
        const char *what;
        QString account, device;
    };
    // The second case can wrap at its spaces; the third has one long word per button and has to be
    // broken inside the word.
    const Case cases[] = {
        {"English", english[882], english[883]},
        {"longer words", QStringLiteral("Anmeldung mit dem Benutzerkonto"),
         QStringLiteral("Anmeldung direkt am Aufnahmegerät")},
        {"one long word", QStringLiteral("Benutzerkontenanmeldungsfenster"),
         QStringLiteral("Aufnahmegeräteanmeldungsfenster")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList texts = english;
        texts[882] = c.account;
        texts[883] = c.device;
        // Loaded before the window is built, so that its buttons take the texts of this case.
        loadTexts(dir, QStringLiteral("lang.xml"), texts);
        Widget_UserLogin w(nullptr, 0);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The window keeps its size for longer texts, so they have to fit by wrapping and not by
        // making the window wider.
        EXPECT_EQ(w.size(), QSize(720, 480));
        struct Field {
            QLineEdit *field;
            const char *picture;
        };
        // Pairs the fields of both pages with the picture expected in them. The loop below skips
        // those that are not on the page shown.
        const Field fields[] = {
            {w.m_EdtAccountName->lineEdit(), "login/User"}, {w.m_EdtAccountPwd, "login/Password"},
            {w.m_EdtDeviceIP->lineEdit(), "login/Device"},  {w.m_EdtDevicePort, "login/Port"},
            {w.m_EdtDeviceName, "login/User"},              {w.m_EdtDevicePwd, "login/Password"},
        };
        for (int page : {0, 1}) {
            w.loginStackedWidget->setCurrentIndex(page);
            // Lets the page change be laid out and painted before the picture is taken and the
            // buttons are measured.
            QApplication::processEvents();
            const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (QPushButton *b : w.findChildren<QPushButton *>()) {
                // Buttons of the hidden page and buttons with a picture alone have no text to
                // measure.
                if (!b->isVisible() || b->text().isEmpty())
                    continue;
                SCOPED_TRACE(b->text().toStdString());
                QStyleOptionButton opt;
                opt.initFrom(b);
                // The room for the text is what the style leaves inside the border and padding,
                // which is less than the button's own width.
                const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
                // The wrapping is done with line breaks in the button's text, so each line is
                // measured alone against the width and their number against the height.
                const QStringList lines = b->text().split(QLatin1Char('\n'));
                for (const QString &line : lines)
                    EXPECT_LE(b->fontMetrics().horizontalAdvance(line), room.width()) << "cut: " << line.toStdString();
                EXPECT_LE(lines.size() * b->fontMetrics().height(), room.height());
                // Wrapping may turn a space into a line break or put a break inside a word, so
                // both are removed on either side before comparing.
                const auto letters = [](QString t) { return t.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')); };
                // Apart from the two page buttons, any visible button with a text must carry text
                // 2160. A new button with another text needs its own branch here.
                const QString given = b == w.m_LBtnAcountLogin   ? c.account
                                      : b == w.m_LBtnDeviceLogin ? c.device
                                                                 : english[2160];
                EXPECT_EQ(letters(b->text()), letters(given)) << "the wrapped text keeps every letter";
            }
            EXPECT_TRUE(w.m_LBtnAcountLogin->isVisible());
            EXPECT_TRUE(w.m_LBtnDeviceLogin->isVisible());
            for (const Field &f : fields) {
                if (f.field->window() != &w || !f.field->isVisible())
                    continue;
                SCOPED_TRACE(f.picture);
                QToolButton *icon = leadingIcon(f.field);
                EXPECT_NE(icon, nullptr) << "no icon";
                // Goes on to the next field instead of ending the test, so one missing icon does
                // not hide others.
                if (!icon)
                    continue;
                EXPECT_TRUE(icon->isVisible());
                // The expected picture must be drawn at the button's own icon size, or the two
                // images would differ in size alone.
                const QSize size = icon->iconSize().isValid() ? icon->iconSize() : QSize(16, 16);
                EXPECT_EQ(icon->defaultAction()->icon().pixmap(size).toImage(),
                          QIcon(imagePath(QLatin1String(f.picture))).pixmap(size).toImage());
                // Drawn: the glyph stands out from the field behind it.
                const QRect r(icon->mapTo(&w, QPoint(0, 0)), icon->size());
                // The corner of the icon button serves as the background colour, on the
                // understanding that the glyph leaves it free.
                const QRgb ground = shot.pixel(r.topLeft());
                int glyph = 0;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        if (qAbs(qGray(shot.pixel(x, y)) - qGray(ground)) > 24)
                            ++glyph;
                // A pixel counts when its grey differs from the background by more than 24: on a
                // ground of 40, above 64 or below 16. At least six such pixels are needed.
                EXPECT_GT(glyph, 5) << "the icon is not drawn";
            }
        }
    }
    // The text table is shared by the whole program, so the texts from before the test go back in.
    loadTexts(dir, QStringLiteral("before.xml"), before);
}

TEST_F(DialogTest, LoginWindowMessages)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    addAccount(QStringLiteral("bob"), QStringLiteral("Bobby123"), 1);
    // The accounts were put straight into the database; the model knows them after a reload.
    model->reload();
    // Text 889 stands for a name that is not found, 890 for a password that does not match. Names
    // are compared exactly, so an accented letter makes "admin" unknown, and "admin123" fails for
    // its small letter. An empty or very long password is an ordinary mismatch.
    struct Case {
        QString name, password;
        int tip; // 0: logged in
    } cases[] = {
        {QStringLiteral("nobody"), QStringLiteral("Admin123"), 889},
        {QString(), QStringLiteral("Admin123"), 889},
        {QString::fromUtf8("adm\xC3\xAFn"), QStringLiteral("Admin123"), 889},
        {QStringLiteral("admin"), QStringLiteral("admin123"), 890},
        {QStringLiteral("admin"), QString(), 890},
        {QStringLiteral("admin"), QString(200, QLatin1Char('A')), 890},
        {QStringLiteral("bob"), QStringLiteral("Bobby123"), 0},
    };
    for (const Case &c : cases) {
        Widget_UserLogin w(nullptr, 0);
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        w.m_EdtAccountName->setEditText(c.name);
        // The slot is called directly as well, so the window has taken in the name before the
        // login starts.
        w.OnAccountNameChange(c.name);
        w.m_EdtAccountPwd->setText(c.password);
        // Returns when the answer is in, although the check runs on another thread, so the label
        // can be read on the next line.
        w.loginResponse();
        EXPECT_EQ(w.m_pLabTips->text(), c.tip ? languageText(c.tip) : QString()) << c.name.toStdString();
        EXPECT_EQ(done.count(), c.tip ? 0 : 1) << c.name.toStdString();
        // Several rows in turn fail for the same account. Moving the fixture's clock on keeps the
        // tries of one row from holding back the next.
        clock.advance(600000);
    }
    EXPECT_EQ(settingsWritten.value(QStringLiteral("Login/LastLoginType")).toInt(), 0);
}

// The typed password's derivation runs off the window's thread: while it
// runs the window's events go on (a second press waits for the first
// answer), the start-up's work for the meantime runs once per check, and the
// answer is the one the derivation gives. A window closed during the check
// drops its answer: nobody logs in and no try is counted. The work meanwhile
// may run event loops of its own until after the derivation ended (the
// start-up's window building does): the answer still arrives.
TEST_F(DialogTest, TheLoginWindowRunsWhileTheTypedPasswordIsChecked)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    model->reload();
    // The long-work rows cover both answers, because a refused and an accepted password take
    // different ways out of the check.
    const struct Case {
        const char *what;
        QString password;
        bool closeDuringCheck;
        bool meanwhileOutlastsCheck;   // the work meanwhile ends after the derivation
        int tip;        // 0: none
        bool loggedIn;
        int failures;   // counted tries of the throttle
    } cases[] = {
        {"wrong password", QStringLiteral("Admin124"), false, false, 890, false, 1},
        {"closed during the check", QStringLiteral("Admin123"), true, false, 0, false, 0},
        {"wrong password, long work meanwhile", QStringLiteral("Admin124"), false, true, 890, false, 1},
        {"right password, long work meanwhile", QStringLiteral("Admin123"), false, true, 0, true, 0},
        {"right password", QStringLiteral("Admin123"), false, false, 0, true, 0},
    };
    // QSignalSpy and queued connections can store an argument of this type only once it is known
    // to Qt's meta-type system.
    qRegisterMetaType<ResultType>("ResultType");
    ydlogin::LoginThrottle &throttle = ydlogin::LoginThrottle::accounts();
    for (const Case &c : cases) {
        LoginContext::instance().setCurrentUser(nullptr);
        // The throttle is shared by the whole program and would still count the wrong password of
        // an earlier row. A recorded success brings the account back to 0, so the expected count
        // is that of this row.
        throttle.recordSuccess(QStringLiteral("admin"));
        Widget_UserLogin w(nullptr, 0);
        w.show();
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        w.m_EdtAccountName->setEditText(QStringLiteral("admin"));
        w.OnAccountNameChange(QStringLiteral("admin"));
        w.m_EdtAccountPwd->setText(c.password);
        int meanwhileRuns = 0;
        bool eventRanDuringCheck = false, buttonOffDuringCheck = false;
        QThread *meanwhileThread = nullptr;
        // The hook refers to locals of this loop, so it has to be taken out again before they go
        // away.
        LoginContext::instance().hooks().whilePasswordChecks = [&] {
            ++meanwhileRuns;
            meanwhileThread = QThread::currentThread();
            // Runs from the window's event loop while the check goes on.
            QTimer::singleShot(0, &w, [&] {
                eventRanDuringCheck = w.checkingPassword();
                buttonOffDuringCheck = !w.m_pBtnAccountLogin->isEnabled();
                // With the check still running this call has to do nothing; the single run of the
                // hook and the single derivation counted below prove it.
                w.loginResponse();   // a second press: no second check
                if (c.closeDuringCheck)
                    w.hide();
            });
            // Spins events until the worker has ended, then once more, so its end is announced
            // inside the hook. The window must notice afterwards that the answer is there; waiting
            // for that signal again would last for ever.
            if (c.meanwhileOutlastsCheck) {
                auto *worker = w.findChild<QThread *>();
                ASSERT_NE(worker, nullptr);
                while (!worker->isFinished())
                    QCoreApplication::processEvents();
                // The worker's notice of its end, taken here.
                QCoreApplication::processEvents();
            }
        };
        // Ends a wait that never gets its answer, so that the fault shows
        // as a failure and not as a hang.
        bool stuck = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            stuck = true;
            // Ends the event loops running on the main thread, and with them the window's wait, so
            // that loginResponse returns.
            QCoreApplication::exit(1);
        });
        guard.start(20000);
        // The counter covers the whole program, including earlier rows, so the difference is what
        // counts.
        const quint64 before = ydlogin::accountPasswordDerivations();
        w.loginResponse();
        guard.stop();
        // Removed before the checks, since a failed ASSERT leaves the test and would otherwise
        // leave the hook pointing at dead locals.
        LoginContext::instance().hooks().whilePasswordChecks = nullptr;
        ASSERT_FALSE(stuck) << c.what << ": the login window waited for an answer that had come already";
        EXPECT_EQ(meanwhileRuns, 1) << c.what;
        // The work meanwhile may touch widgets, so it has to run on the window's own thread and
        // not on the worker's.
        EXPECT_EQ(meanwhileThread, w.thread()) << c.what;
        EXPECT_TRUE(eventRanDuringCheck) << c.what << ": the window's events waited for the derivation";
        EXPECT_TRUE(buttonOffDuringCheck) << c.what;
        EXPECT_FALSE(w.checkingPassword()) << c.what;
        EXPECT_TRUE(w.m_pBtnAccountLogin->isEnabled()) << c.what;
        EXPECT_EQ(ydlogin::accountPasswordDerivations() - before, 1u) << c.what << ": one derivation per try";
        EXPECT_EQ(w.m_pLabTips->text(), c.tip ? languageText(c.tip) : QString()) << c.what;
        EXPECT_EQ(done.count(), c.loggedIn ? 1 : 0) << c.what;
        const YdUser *cur = LoginContext::instance().currentUser();
        // The user may be null here, as after a refusal or a window closed during the check; the
        // test for null goes first.
        EXPECT_EQ(cur && cur->Name == QStringLiteral("admin"), c.loggedIn) << c.what;
        EXPECT_EQ(throttle.failures(QStringLiteral("admin")), c.failures) << c.what;
        clock.advance(600000);
    }
}

TEST_F(DialogTest, RememberedPasswordIsNeverShownAndFirstKeystrokeReplacesIt)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    model->reload();
    // The fourth argument asks to remember the password, and 0 means logged in. The windows built
    // below therefore start with the remembered password.
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Admin123"), false, true, false), 0);
    {
        Widget_UserLogin w(nullptr, 0);
        EXPECT_TRUE(w.m_pChkRememberPwd->isChecked());
        EXPECT_EQ(w.m_EdtAccountName->lineEdit()->text(), QStringLiteral("admin"));
        EXPECT_FALSE(w.m_EdtAccountPwd->text().contains(QStringLiteral("Admin123")));
        // The eye would reveal the field's text, so it stays hidden until the operator has typed
        // something of their own.
        EXPECT_FALSE(w.accountEye()->isVisible());
        // Untouched remembered password logs in.
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        w.loginResponse();
        EXPECT_EQ(done.count(), 1);
    }
    {
        Widget_UserLogin w(nullptr, 0);
        w.m_EdtAccountPwd->setFocus();
        // Puts the cursor behind the bullets with nothing selected, so the typed letter replaces
        // them through the window's doing and not through a selection.
        w.m_EdtAccountPwd->end(false);
        QTest::keyClick(w.m_EdtAccountPwd, Qt::Key_X);
        EXPECT_EQ(w.m_EdtAccountPwd->text(), QStringLiteral("x"));
        EXPECT_TRUE(w.accountPasswordEdited());
        EXPECT_TRUE(w.accountEye()->isVisible());
        w.loginResponse();
        // Once edited, the field counts as a typed password, so the answer is 890 and not the 888
        // of a remembered one.
        EXPECT_EQ(w.m_pLabTips->text(), languageText(890));
    }
    // The password changes elsewhere: the remembered one gives 888.
    YdUserTable t;
    std::unique_ptr<YdUser> u(t.getUserByName(QStringLiteral("admin")));
    // Written straight to the table, so the remembered password no longer matches the account's.
    u->Password = ydlogin::hashAccountPassword(QStringLiteral("Changed12"));
    ASSERT_TRUE(t.updateUser(u.get()));
    Widget_UserLogin w(nullptr, 0);
    w.loginResponse();
    EXPECT_EQ(w.m_pLabTips->text(), languageText(888));
}

// A remembered password stands in the field as bullets. Whatever the
// operator does first (type at either end or amid the bullets, after a
// click or after a deletion), the field then holds only what was typed, so
// a password typed in full logs in.
TEST_F(DialogTest, TypingIntoARememberedPasswordAnywhereStartsANewOne)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    model->reload();
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Admin123"), false, true, false), 0);
    for (const FirstEdit &c : firstEditsAnywhere()) {
        SCOPED_TRACE(c.name);
        Widget_UserLogin w(nullptr, 0);
        w.show();
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        // Each round ends with a login whose box is still ticked, so the next window has to start
        // with the placeholder again.
        ASSERT_EQ(w.m_EdtAccountPwd->text(), Widget_UserLogin::rememberedPlaceholder());
        w.m_EdtAccountPwd->setFocus();
        // Places the cursor or deletes something first, depending on the case; the typing after it
        // is the same for them all.
        c.before(w.m_EdtAccountPwd);
        QTest::keyClicks(w.m_EdtAccountPwd, QStringLiteral("Admin123"));
        EXPECT_EQ(w.m_EdtAccountPwd->text(), QStringLiteral("Admin123"));
        QTest::mouseClick(w.m_pBtnAccountLogin, Qt::LeftButton);
        EXPECT_EQ(done.count(), 1) << w.m_pLabTips->text().toStdString();
    }
}

TEST_F(DialogTest, AutoLoginTicksRememberAndSwitchingHidesPageButtons)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    model->reload();
    Widget_UserLogin w(nullptr, 0);
    // Unticked first, so that the tick seen next can come from the automatic login alone.
    w.m_pChkRememberPwd->setChecked(false);
    w.m_pChkAutoLogin->setChecked(true);
    EXPECT_TRUE(w.m_pChkRememberPwd->isChecked());
    w.m_pChkAutoLogin->setChecked(false);
    // The link works one way: giving up the automatic login does not forget the password.
    EXPECT_TRUE(w.m_pChkRememberPwd->isChecked());
    EXPECT_TRUE(w.m_LBtnAcountLogin->isVisibleTo(&w));
    // With 1 as the second argument the window is the one for switching users, which offers no
    // change of page.
    Widget_UserLogin s(nullptr, 1);
    EXPECT_FALSE(s.m_LBtnAcountLogin->isVisibleTo(&s));
    EXPECT_FALSE(s.m_LBtnDeviceLogin->isVisibleTo(&s));
}

TEST_F(DialogTest, ForgottenPasswordOnlyForTheSuperUser)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    addAccount(QStringLiteral("bob"), QStringLiteral("Bobby123"), 1);
    model->reload();
    int resets = 0;
    // Stands in for the reset dialog and counts its calls, so the test does not block on a modal
    // window.
    LoginContext::instance().hooks().runPasswordReset = [&](QWidget *) {
        ++resets;
        return true;
    };
    Widget_UserLogin w(nullptr, 0);
    w.m_EdtAccountName->setEditText(QStringLiteral("bob"));
    w.OnAccountNameChange(QStringLiteral("bob"));
    w.openUrl(QString());
    EXPECT_EQ(w.m_pLabTips->text(), languageText(892));
    w.m_EdtAccountName->setEditText(QStringLiteral("zz"));
    w.OnAccountNameChange(QStringLiteral("zz"));
    w.openUrl(QString());
    EXPECT_EQ(w.m_pLabTips->text(), languageText(891));
    w.m_EdtAccountName->setEditText(QStringLiteral("admin"));
    w.OnAccountNameChange(QStringLiteral("admin"));
    w.openUrl(QString());
    // One call after three tries: bob and the unknown name got a message instead, and the super
    // user alone reached the reset.
    EXPECT_EQ(resets, 1);
}

TEST(RegisterWizard, StepColoursOfTheIndicator)
{
    struct Case {
        int step;
        QColor firstDots; // colour on the dot line between the two icons
    } cases[] = {{0, QColor(243, 246, 247)}, {1, QColor(94, 165, 210)}};
    for (const Case &c : cases) {
        Widget_Register_Wizard w;
        // At 640 by 100 the scaled positions below come out as whole pixels.
        w.resize(640, 100);
        w.setStep(c.step);
        QImage img(w.size(), QImage::Format_RGB32);
        w.render(&img);
        // A pixel near the corner shows the background, which is the same at both steps.
        EXPECT_EQ(img.pixelColor(1, 1), QColor(213, 230, 239)) << c.step;
        const int y = 100 * 44 / 100;
        // 640 * 140 / 640 + 48 gives x = 188, and the line above gives y = 44, a point on the dots
        // between the first two icons.
        const int x = 640 * 140 / 640 + 48; // first middle dot
        EXPECT_EQ(img.pixelColor(x, y), c.firstDots) << c.step;
        EXPECT_EQ(w.step(), c.step);
    }
}

TEST_F(DialogTest, ReturnLogsInWithTheShownPageAndTabMovesToThePassword)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    model->reload();
    Widget_UserLogin w(nullptr, 0);
    w.show();
    // Keyboard focus belongs to the active window; without this hasFocus could stay false after
    // the Tab.
    QApplication::setActiveWindow(&w);
    QSignalSpy device(&w, &Widget_UserLogin::deviceLoginRequested);
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    w.m_EdtAccountName->setEditText(QStringLiteral("admin"));
    w.OnAccountNameChange(QStringLiteral("admin"));
    w.m_EdtAccountName->lineEdit()->setFocus();
    QTest::keyClick(w.m_EdtAccountName->lineEdit(), Qt::Key_Tab);
    EXPECT_TRUE(w.m_EdtAccountPwd->hasFocus());
    // The account page is ready to log in before the page changes, so a Return that took the wrong
    // page would show up in the done count.
    w.m_EdtAccountPwd->setText(QStringLiteral("Admin123"));
    w.loginStackedWidget->setCurrentIndex(1);
    // Sent to the window and not to a field, so it is the window that picks the login by the page
    // shown.
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(device.count(), 1) << "device page shown: the device login runs";
    EXPECT_EQ(done.count(), 0);
    w.loginStackedWidget->setCurrentIndex(0);
    // Enter on the number pad is a key of its own in Qt and has to act like Return.
    QTest::keyClick(&w, Qt::Key_Enter);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(device.count(), 1);
}

TEST_F(DialogTest, UntickingRememberBeforeALoginWithTheRememberedPasswordForgetsIt)
{
    addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    model->reload();
    ASSERT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Admin123"), false, true, false), 0);
    {
        Widget_UserLogin w(nullptr, 0);
        w.show();
        ASSERT_TRUE(w.m_pChkRememberPwd->isChecked());
        // A real click, as the operator would make it, on a box that the remembered password had
        // ticked.
        QTest::mouseClick(w.m_pChkRememberPwd, Qt::LeftButton);
        ASSERT_FALSE(w.m_pChkRememberPwd->isChecked());
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        QTest::mouseClick(w.m_pBtnAccountLogin, Qt::LeftButton);
        // The remembered password still serves for this login; unticking takes effect for the ones
        // after it.
        ASSERT_EQ(done.count(), 1);
    }
    YdUserTable t;
    // Read afresh from the table, so the check sees what was stored and not a copy held by the
    // model.
    std::unique_ptr<YdUser> u(t.getUserByName(QStringLiteral("admin")));
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->RememberPwd) << "the operator asked not to remember the password";
    Widget_UserLogin next(nullptr, 0);
    EXPECT_FALSE(next.m_pChkRememberPwd->isChecked());
    EXPECT_TRUE(next.m_EdtAccountPwd->text().isEmpty());
}

TEST_F(DialogTest, SuperUserWhosePasswordCannotBeCheckedGetsANewOneAtTheSetUp)
{
    // Taken over from an older installation: the stored form is not one this
    // program can check, so nobody could ever log in as the administrator.
    const qint64 adminId = addAccount(QStringLiteral("admin"), QStringLiteral("Admin123"), 0);
    addAccount(QStringLiteral("bob"), QStringLiteral("Bobby123"), 1);
    // Run with and without the login at the end. The stored password is spoiled again in each
    // round, because the first round has already repaired it.
    for (const bool loginNow : {false, true}) {
        ASSERT_TRUE(exec(QStringLiteral("UPDATE TUser SET Password = 'q1w2e3r4t5y6u7i8o9p0a1s2d3f4g5h6j7k8l9z0x1c=' "
                                        "WHERE ID = %1").arg(adminId)));
        model->reload();
        // Uses real keys and clicks instead of fillPage1, so the fields' validators and the
        // buttons' connections are part of the test.
        whenSetupShows([loginNow](Widget_SuperUser_register *w) {
            QTest::keyClicks(w->m_pEdtPwd, QStringLiteral("Newadmin1"));
            QTest::keyClicks(w->m_pEdtPwdConfirm, QStringLiteral("Newadmin1"));
            QTest::mouseClick(w->m_pBtnNext, Qt::LeftButton);
            QTest::keyClicks(w->m_pEdtAnswer1, QStringLiteral("Rex"));
            QTest::keyClicks(w->m_pEdtAnswer2, QStringLiteral("Paris"));
            w->m_pChkLoginLater->setChecked(loginNow);
            QTest::mouseClick(w->m_pBtnFinish, Qt::LeftButton);
        });
        const ydlogin::FirstAdminResult r = ydlogin::runFirstAdministratorSetup(true);
        QCoreApplication::processEvents(); // a set-up that never showed reports it here
        EXPECT_EQ(r, loginNow ? ydlogin::FirstAdminResult::CreatedAndLoggedIn : ydlogin::FirstAdminResult::Created);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TUser WHERE Type = 0")).toInt(), 1);
        // The set-up changes the existing row: still one super user, with the same ID, and no
        // second one beside it.
        EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM TUser WHERE Type = 0")).toLongLong(), adminId);
        ASSERT_NE(LoginContext::instance().currentUser(), nullptr);
        // The super user is the current user with either result, also when the login box was left
        // unticked.
        EXPECT_EQ(LoginContext::instance().currentUser()->ID, adminId);
        EXPECT_EQ(model->login(QStringLiteral("admin"), QStringLiteral("Newadmin1"), false, false, false), 0);
        // The administrator and bob: the model still lists both and has gained no row.
        EXPECT_EQ(model->rowCount(), 2);
    }
    // From now on the set-up is not needed.
    EXPECT_EQ(ydlogin::runFirstAdministratorSetup(true), ydlogin::FirstAdminResult::NotNeeded);
}
