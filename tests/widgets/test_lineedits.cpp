// Line edits and password prompts.
#include "test_env.h"

#include "passwordprompts.h"
#include "ydlineedit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(LineEdit, BaseLook)
{
    // The environment is declared ahead of the widget because locals are destroyed in reverse
    // order, so it is still there while the widget is torn down. The tests below that build one
    // keep this order.
    TestWidgetsEnv env;
    ydBaseLineEdit e;
    EXPECT_EQ(e.textMargins(), QMargins(5, 3, 2, 3));
    EXPECT_EQ(e.height(), 35);
}

// A character typed past the limit used to remove the last character of the
// text instead of the one typed; the typed character is refused.
TEST(LineEdit, CharacterPastTheLimitIsRefusedWhereverItIsTyped)
{
    TestWidgetsEnv env;
    ydLineEdit e;
    // The limit needs both the flag and the length. Ordinary editing is switched on as well, so
    // the refusal is checked in a field that is otherwise not restricted.
    e.limitOn = true;
    e.setLimitLength(16);
    e.ordinaryEditing = true;
    QTest::keyClicks(&e, QStringLiteral("abcdefghijklmnop"));
    ASSERT_EQ(e.text(), QStringLiteral("abcdefghijklmnop"));
    // The spy is attached after the 16 letters have filled the field, so it records just the
    // signals raised by the refused keys.
    QSignalSpy changed(&e, &ydLineEdit::pwdChanged);
    e.setCursorPosition(3);
    QTest::keyClick(&e, Qt::Key_X);
    EXPECT_EQ(e.text(), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(e.cursorPosition(), 3);
    // A refused key still raises pwdChanged, and its last argument is the unchanged text, so a
    // listener never ends up with a 17 character value. The check is for at least one signal
    // because the exact number is not part of the rule.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), e.text());
    // The same refusal is checked at the very end of the text, where the typed character and the
    // last character would otherwise be easy to confuse.
    e.setCursorPosition(16);
    QTest::keyClick(&e, Qt::Key_Y);
    EXPECT_EQ(e.text(), QStringLiteral("abcdefghijklmnop"));
}

// A right click opens the line edit's own menu (Select All, Paste, Copy)
// only where ordinary editing is on: the restricted field must not give
// those ways round its swallowed keys, whether its text is hidden or shown.
TEST(LineEdit, RightClickMenuOnlyWithOrdinaryEditing)
{
    TestWidgetsEnv env;
    // Each row gives the two settings and whether a menu is expected. The middle row separates the
    // causes: showing the text through the eye must not bring the menu back while ordinary editing
    // is off.
    const struct {
        const char *what;
        bool ordinaryEditing;
        bool textShown;
        bool menu;
    } cases[] = {
        {"restricted, hidden text", false, false, false},
        {"restricted, text shown by the eye", false, true, false},
        {"ordinary editing", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget top;
        top.resize(300, 60);
        auto *e = new ydLineEdit(&top);
        // The edit is a direct child of the window, so its geometry is in window coordinates and
        // its centre, about (134, 27), can be used as the click position on the window itself.
        e->setGeometry(10, 10, 250, 35);
        e->ordinaryEditing = c.ordinaryEditing;
        e->setShowPasswordEnabled(true);
        QTest::keyClicks(e, QStringLiteral("secret"));
        if (c.textShown)
            e->eyeAction()->trigger();
        // Confirms that the row's echo state was really reached; otherwise the menu result would
        // say nothing about hidden or shown text.
        ASSERT_EQ(e->echoMode(), c.textShown ? QLineEdit::Normal : QLineEdit::Password);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        // Emptied first, so that the check at the end of the loop can tell whether the right click
        // copied anything.
        QApplication::clipboard()->clear();
        QStringList offered;
        bool menuSeen = false;
        // Queued before the click so that the event loop runs it once a popup may be open. It
        // notes the entries and closes the popup, since one left open would take the input meant
        // for the next row. With no popup, menuSeen stays false.
        QTimer::singleShot(0, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                menuSeen = true;
                for (QAction *a : popup->actions())
                    if (!a->isSeparator())
                        offered << a->text();
                popup->close();
            }
        });
        // Through the window, as the window system delivers a right click:
        // the press makes the context menu event.
        QTest::mouseClick(top.windowHandle(), Qt::RightButton, {}, e->geometry().center());
        // Lets the queued check run within this pass of the loop; it holds references to offered
        // and menuSeen, which end with the pass.
        QCoreApplication::processEvents();
        EXPECT_EQ(menuSeen, c.menu) << offered.join(QLatin1Char(',')).toStdString();
        if (c.menu) {
            EXPECT_TRUE(std::any_of(offered.begin(), offered.end(),
                                    [](const QString &t) { return t.contains(QLatin1String("Select All")); }))
                << offered.join(QLatin1Char(',')).toStdString();
        }
        EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
        EXPECT_FALSE(e->hasSelectedText());
    }
}

TEST(LineEdit, CharacterBreakingThePatternIsRefused)
{
    TestWidgetsEnv env;
    ydLineEdit e;
    e.setPattern(QStringLiteral("^[A-Za-z0-9\\s]+$"));
    QTest::keyClicks(&e, QStringLiteral("ab1"));
    // Typing resumes inside the text, after "a". The two refused characters must leave the cursor
    // there as well, which is why the accepted Z lands at index 1 and gives "aZb1".
    e.setCursorPosition(1);
    QTest::keyClick(&e, Qt::Key_Exclam, Qt::ShiftModifier);
    QTest::keyClicks(&e, QStringLiteral("#"));
    EXPECT_EQ(e.text(), QStringLiteral("ab1"));
    QTest::keyClicks(&e, QStringLiteral("Z"));
    EXPECT_EQ(e.text(), QStringLiteral("aZb1"));
}

TEST(LineEdit, LimitedTextFromThePage)
{
    TestWidgetsEnv env;
    const QString forty(40, QLatin1Char('k'));
    ydLineEdit e;
    // With limitOn still off, all 40 characters are kept. Once it is on, the same call keeps the
    // first 32, the length in force when setLimitLength has not been called.
    e.setLimitedText(forty);
    EXPECT_EQ(e.text(), forty);
    e.limitOn = true;
    e.setLimitedText(forty);
    EXPECT_EQ(e.text(), forty.left(32));
    e.setText(forty); // a page that sets the text directly gets it cut
    EXPECT_EQ(e.text(), forty.left(32));
}

// ordinaryEditing is left untouched here, so this covers the default behaviour: selecting, copying
// and pasting keys do nothing, while plain cursor movement still works.
TEST(LineEdit, RestrictedModeSelectsNothing)
{
    TestWidgetsEnv env;
    ydLineEdit e;
    QTest::keyClicks(&e, QStringLiteral("secret"));
    // A known clipboard value serves two checks: Ctrl+C must not replace it, and Ctrl+V must not
    // insert it into the text.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(e.hasSelectedText());
    QTest::keyClick(&e, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // Shift with a movement key still moves the cursor but selects nothing. Home goes to 0, then
    // Shift+Right and Right step to 2.
    QTest::keyClick(&e, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(e.cursorPosition(), 0);
    EXPECT_FALSE(e.hasSelectedText());
    QTest::keyClick(&e, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&e, Qt::Key_Right);
    EXPECT_EQ(e.cursorPosition(), 2);
    EXPECT_FALSE(e.hasSelectedText());
    QTest::keyClick(&e, Qt::Key_End);
    EXPECT_EQ(e.cursorPosition(), 6);
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), QStringLiteral("secret"));
    QTest::mouseDClick(&e, Qt::LeftButton);
    EXPECT_FALSE(e.hasSelectedText());
}

TEST(LineEdit, EyeActionTogglesEchoAndIcon)
{
    TestWidgetsEnv env;
    ydLineEdit e;
    e.setShowPasswordEnabled(true);
    EXPECT_TRUE(e.eyeAction()->isVisible());
    EXPECT_EQ(e.echoMode(), QLineEdit::Password);
    e.eyeAction()->trigger();
    EXPECT_EQ(e.echoMode(), QLineEdit::Normal);
    e.eyeAction()->trigger();
    EXPECT_EQ(e.echoMode(), QLineEdit::Password);
    EXPECT_FALSE(e.eyeAction()->icon().isNull());
}

// Text set from code leaves the clear button hidden until the pointer enters, whereas typed text
// shows it without any hover. Emptying the field hides it again.
TEST(ClearLineEdit, ClearButtonFollowsTextAndHover)
{
    TestWidgetsEnv env;
    ydClearLineEdit e;
    e.show();
    e.setText(QStringLiteral("from page"));
    EXPECT_FALSE(e.clearAction()->isVisible());
    // Enter and Leave are sent directly, so the steps do not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&e, &enter);
    EXPECT_TRUE(e.clearAction()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&e, &leave);
    EXPECT_FALSE(e.clearAction()->isVisible());
    QTest::keyClicks(&e, QStringLiteral("x"));
    EXPECT_TRUE(e.clearAction()->isVisible());
    e.clearAction()->trigger();
    EXPECT_TRUE(e.text().isEmpty());
    EXPECT_FALSE(e.clearAction()->isVisible());
}

class HotkeyEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // hotkeyNameList() hands out a list shared beyond this test, so its content is kept here
        // and put back in TearDown.
        saved = hotkeyNameList();
        hotkeyNameList().clear();
        // The order matters because ModifyHot reports a position in this list: F1 to F12 take 0 to
        // 11, and CTRL+A to CTRL+Z take 12 to 37.
        for (int i = 1; i <= 12; ++i)
            hotkeyNameList() << QStringLiteral("F%1").arg(i);
        for (char c = 'A'; c <= 'Z'; ++c)
            hotkeyNameList() << QStringLiteral("CTRL+%1").arg(QLatin1Char(c));
    }
    void TearDown() override { hotkeyNameList() = saved; }
    TestWidgetsEnv env;
    QStringList saved;
};

TEST_F(HotkeyEditTest, OnlyFunctionKeysAndControlLetters)
{
    HotkeyLineEdit e(3);
    QSignalSpy spy(&e, &HotkeyLineEdit::ModifyHot);
    QTest::keyClick(&e, Qt::Key_F5);
    EXPECT_EQ(e.text(), QStringLiteral("F5"));
    ASSERT_EQ(spy.count(), 1);
    // The first argument is the number given to the constructor, which tells the listener which
    // edit changed. The second is the list position, 4 for F5.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 3);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 4);
    QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.text(), QStringLiteral("CTRL+Z"));
    // Twelve function keys come first and Z is 25 places after A, so 12 + 25 = 37.
    EXPECT_EQ(spy.at(1).at(1).toInt(), 37);
    // An extra Shift, a bare letter and a digit are all ignored: the previous name stays and no
    // further signal is raised.
    QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&e, Qt::Key_Q);
    QTest::keyClick(&e, Qt::Key_1);
    EXPECT_EQ(e.text(), QStringLiteral("CTRL+Z"));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(HotkeyEditTest, ShortNameListNamesNothing)
{
    // Only the function keys remain, at 0 to 11. CTRL+A would need position 12, past the end, so
    // the key must neither set a name nor raise a signal.
    hotkeyNameList() = hotkeyNameList().mid(0, 12);
    HotkeyLineEdit e(0);
    QSignalSpy spy(&e, &HotkeyLineEdit::ModifyHot);
    QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(e.text().isEmpty());
    EXPECT_EQ(spy.count(), 0);
}

// ---- password prompts ----

struct CheckCase {
    const char *expected;
    const char *typed;
    int result; // 0: stays open
};

// GoogleTest finds this function through the namespace of CheckCase and uses it to print the
// parameter in readable form.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << "expected_" << c.expected << "_typed_" << c.typed;
}

class CheckPassword : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckPassword, OnlyTheExpectedPasswordEndsWithOne)
{
    TestWidgetsEnv env;
    const CheckCase c = GetParam();
    auto *prompt = new CheckCurrentPassword(nullptr, QString::fromLatin1(c.expected));
    Dialog_Base frame(prompt, env.text(837));
    bool stayedOpen = false;
    // exec() below blocks until the dialog ends, so the typing and clicking are handed over
    // beforehand to run while it is open.
    whenModal([&] {
        QTest::keyClicks(prompt->lineEdit(), QString::fromLatin1(c.typed));
        prompt->okButton()->click();
        stayedOpen = frame.isVisible();
        if (stayedOpen) {
            EXPECT_EQ(prompt->lastTip(), env.text(1154));
            // After a wrong password the dialog is still running, and exec() would not return
            // without this cancel. That is why a row with result 0 expects -1 from exec().
            prompt->cancelButton()->click();
        }
    });
    const int r = frame.exec();
    EXPECT_EQ(r, c.result == 0 ? -1 : c.result);
    EXPECT_EQ(stayedOpen, c.result == 0);
}

// An empty expected password accepts whatever is typed. The longer rows guard against cutting the
// input: if "Cam-Entrance-2024!x" were cut to 18 characters it would match, and the 38 character
// password could not match if cut to 32.
INSTANTIATE_TEST_SUITE_P(Inputs, CheckPassword,
                         ::testing::Values(CheckCase{"admin123", "admin123", 1}, CheckCase{"admin123", "admin124", 0},
                                           CheckCase{"admin123", "admin1234", 0}, CheckCase{"admin123", "Admin123", 0},
                                           CheckCase{"", "", 1}, CheckCase{"", "anything", 1},
                                           // Devices keep passwords longer than 16 characters.
                                           CheckCase{"Cam-Entrance-2024!", "Cam-Entrance-2024!", 1},
                                           CheckCase{"Cam-Entrance-2024!", "Cam-Entrance-2024!x", 0},
                                           CheckCase{"0123456789abcdefghijklmnopqrstuv", "0123456789abcdefghijklmnopqrstuv", 1},
                                           CheckCase{"0123456789abcdefghijklmnopqrstuvwxyz-+", "0123456789abcdefghijklmnopqrstuvwxyz-+", 1},
                                           CheckCase{"admin123", "admin123admin123admin123", 0}));

TEST(PasswordPrompt, ScalesOnlyOnWholeMultiplesOfFullHd)
{
    // 3840x2160 is twice 1920x1080 both ways, so the size grows, though not to the plain double of
    // 1228x358. 2560 / 1920 is about 1.33, not a whole multiple, so the size is returned
    // unchanged.
    EXPECT_EQ(scaledPromptSize(QSize(614, 179), QSize(3840, 2160)), QSize(930, 307));
    EXPECT_EQ(scaledPromptSize(QSize(614, 179), QSize(2560, 1440)), QSize(614, 179));
    // The date-time popup and its side frame on a 4K screen.
    EXPECT_EQ(scaledPromptSize(QSize(323, 238), QSize(3840, 2160)), QSize(552, 390));
    EXPECT_EQ(scaledPromptSize(QSize(1, 200), QSize(3840, 2160)).height(), 337);
    EXPECT_EQ(scaledPromptSize(QSize(614, 179), QSize(1920, 1080)), QSize(614, 179));
}

TEST(PasswordInput, LengthRangeAndPrintableAscii)
{
    TestWidgetsEnv env;
    auto *prompt = new ydinputpsdwidget;
    prompt->setLengthRange(6, 32);
    // The tooltip and the later toast use the same text, with the minimum and maximum filled in.
    EXPECT_EQ(prompt->lineEdit()->toolTip(), env.text(2400).arg(6).arg(32));
    Dialog_Base frame(prompt, env.text(2402));
    whenModal([&] {
        // Five characters are one short of the minimum, so OK shows a toast and leaves the dialog
        // open.
        QTest::keyClicks(prompt->lineEdit(), QStringLiteral("abcde"));
        prompt->okButton()->click();
        EXPECT_TRUE(frame.isVisible());
        ASSERT_EQ(env.toasts.size(), 1);
        EXPECT_EQ(env.toasts.first(), env.text(2400).arg(6).arg(32));
        EXPECT_FALSE(env.lastToastSuccess);
        EXPECT_EQ(env.lastToastMs, 3000);
        // The accented letter has to be dropped. Had it been kept, it would bring the length to
        // six by itself and appear in the final password.
        QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("é"));
        QCoreApplication::sendEvent(prompt->lineEdit(), &accented);
        // This sixth accepted character makes the length valid, so the second OK ends the dialog
        // with 1.
        QTest::keyClicks(prompt->lineEdit(), QStringLiteral("f"));
        prompt->okButton()->click();
    });
    EXPECT_EQ(frame.exec(), 1);
    EXPECT_EQ(prompt->password, QStringLiteral("abcdef"));
}

TEST(PasswordInput, EyeReturnsToHiddenAfterTwoClicks)
{
    TestWidgetsEnv env;
    ydinputpsdwidget prompt;
    const qint64 hiddenIcon = prompt.eyeAction()->icon().cacheKey();
    prompt.eyeAction()->trigger();
    EXPECT_EQ(prompt.lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_NE(prompt.eyeAction()->icon().cacheKey(), hiddenIcon);
    prompt.eyeAction()->trigger();
    EXPECT_EQ(prompt.lineEdit()->echoMode(), QLineEdit::Password);
    // Compared by pixels rather than by cache key, because an icon loaded again can have a new key
    // and still show the same picture.
    EXPECT_EQ(prompt.eyeAction()->icon().pixmap(16).toImage(),
              QIcon(env.image(QStringLiteral("login/Invisible"), QStringLiteral("png"))).pixmap(16).toImage());
}

TEST(PasswordInput, CancelEndsWithMinusOne)
{
    TestWidgetsEnv env;
    auto *prompt = new ydinputpsdwidget;
    Dialog_Base frame(prompt, env.text(2401));
    whenModal([&] { prompt->cancelButton()->click(); });
    EXPECT_EQ(frame.exec(), -1);
    // Cancelling leaves password empty, so a caller can't mistake a cancelled prompt for an
    // entered value.
    EXPECT_TRUE(prompt->password.isEmpty());
}

} // namespace
