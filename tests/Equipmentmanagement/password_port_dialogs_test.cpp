// The password re-entry and the HTTP port dialogs driven with real typing and
// clicks in their frames: what each accepts, what it refuses and with which
// message, and how the run ends.
#include "tree_fixture.h"

#include "dialog_base.h"
#include "language_text.h"
#include "test_support.h"
#include "ydcorrectionsportwidget.h"
#include "ydlineedit.h"
#include "ydverifypassword.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs each dialog's content in a real modal frame and acts on it from inside the frame's event
// loop, through run(). The tests are tables of cases: a row gives the input, the expected result
// of the frame and the value the content must hand back. Refusals of the password entry are read
// from the recording environment's toasts, those of the port dialog from the tooltip. The language
// table is loaded before each test, since expected messages are looked up by number.
class EntryDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        YdTreeEnv::install(&env);
    }
    // env is a member of the fixture and dies after TearDown, so the installed pointer is taken
    // back first.
    void TearDown() override { YdTreeEnv::install(nullptr); }
    // Runs `content` modally in a frame; `drive` acts on it once shown and
    // the frame is closed (-1) when the drive leaves it open; `after` reads
    // the content while the frame (its owner) still lives.
    int run(Widget_DialogBase *content, const QString &title, std::function<void(Dialog_Base *)> drive,
            std::function<void()> after)
    {
        Dialog_Base frame(content, title);
        // exec() blocks, so the drive is queued beforehand and runs once exec() has started its
        // event loop. Capturing by reference holds because run() does not return before exec()
        // does.
        QTimer::singleShot(0, &frame, [&] {
            drive(&frame);
            // A frame that the dialog closed itself keeps its own result, such as 1. One left open
            // is closed here, otherwise exec() would never return and the test would hang.
            if (frame.isVisible())
                frame.done(-1);
        });
        const int r = frame.exec();
        after();
        return r;
    }
    static void shot(QWidget *w, const QString &name)
    {
        // save() does not create directories, so the folder has to exist first; mkpath also
        // succeeds when it already does.
        QDir().mkpath(yd::test::binDir() + "/../screenshots");
        EXPECT_TRUE(w->grab().save(yd::test::binDir() + "/../screenshots/" + name));
    }
    treetest::RecordingTreeEnv env;
};

TEST_F(EntryDialogs, ThePasswordEntryAcceptsOnlyWhatItMayAndSaysWhy)
{
    const QString empty = languageText(1671), wrong = languageText(853), shortPin = languageText(2716);
    const QString phraseShort = languageText(3483).arg(13);
    const struct {
        const char *what;
        bool check;          // setPassword was called
        QString expected;    // the stored password handed over
        bool digits;
        QStringList typed;   // one OK (or Enter, when it starts with "\n") per entry
        int result;
        QStringList refusals;
        QString accepted;    // the password handed back
        // Rows that leave this out get 0, and for 0 the loop does not call setPassPhrase.
        int phraseFloor = 0; // pass phrase mode with this floor
    } cases[] = {
        {"no expected password takes any entry", false, "", false, {"any thing"}, 1, {}, "any thing"},
        {"the stored password", true, "Dev#2026", false, {"Dev#2026"}, 1, {}, "Dev#2026"},
        {"letter case counts", true, "Dev#2026", false, {"dev#2026", "Dev#2026"}, 1, {wrong}, "Dev#2026"},
        {"Enter with an empty field as OK", true, "Dev#2026", false, {"\n", "\nDev#2026"}, 1, {empty}, "Dev#2026"},
        {"an empty stored password lets nothing through", true, "", false, {"x"}, -1, {wrong}, ""},
        {"five misses end the entry", true, "Dev#2026", false, {"a", "b", "c", "d", "e"}, 0,
         {wrong, wrong, wrong, wrong, wrong}, ""},
        {"four digits are too few, five pass", false, "", true, {"1234", "12345"}, 1, {shortPin}, "12345"},
        {"digits only: letters and a ninth digit are not taken", false, "", true, {"12ab3456789"}, 1, {},
         "12345678"},
        {"a pass phrase below its floor is refused with the floor named", false, "", false,
         {"13579", "short phrase", "long enough phrase"}, 1, {phraseShort, phraseShort}, "long enough phrase", 13},
        {"without a floor any entry of a file to open passes, digits too", false, "", false, {"13579"}, 1, {}, "13579",
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // env serves all rows of the table, so toasts of an earlier row would otherwise be counted
        // as refusals of this one.
        env.toasts.clear();
        auto *entry = new ydVerifyPassWord(nullptr, 0);
        // Not calling setPassword differs from passing an empty string: without the call "any
        // thing" is accepted, after setPassword("") even "x" is refused.
        if (c.check)
            entry->setPassword(c.expected);
        if (c.digits)
            entry->setDigitsOnly();
        if (c.phraseFloor)
            entry->setPassPhrase(c.phraseFloor, 128);
        const int r = run(entry, "Login", [&](Dialog_Base *frame) {
            for (QString t : c.typed) {
                const bool enter = t.startsWith('\n');
                // A refused text may still stand in the field; without clearing, "Dev#2026" typed
                // after "dev#2026" could be appended to it.
                entry->entry()->clear();
                // The leading "\n" is only a marker and is cut off: "\nDev#2026" types Dev#2026
                // and presses Return, a lone "\n" types nothing and submits the empty field.
                QTest::keyClicks(entry->entry(), enter ? t.mid(1) : t);
                if (enter)
                    QTest::keyClick(entry->entry(), Qt::Key_Return);
                else
                    QTest::mouseClick(entry->okButton(), Qt::LeftButton);
                // Once an entry has closed the frame there is nothing left to type into.
                if (!frame->isVisible())
                    return;
            }
        }, [&] {
            EXPECT_EQ(entry->isVerified(), c.result == 1);
            EXPECT_EQ(entry->password(), c.accepted);
        });
        // 1 is an accepted entry, 0 the dialog closing itself after the fifth miss, and -1 a
        // dialog still open when the drive ended, which run() then closed.
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(env.toasts, c.refusals);
    }
}

TEST_F(EntryDialogs, AnEarlierExpectedPasswordStaysAndTheEyeShowsTheEntry)
{
    auto *entry = new ydVerifyPassWord(nullptr, 0);
    entry->setPassword("Dev#2026");
    // The empty password must not replace the first one. If it did, no entry would pass, and the
    // correct password typed below would end in -1 instead of 1.
    entry->setPassword("");
    auto *field = qobject_cast<ydLineEdit *>(entry->entry());
    ASSERT_TRUE(field);
    const int r = run(entry, "Login", [&](Dialog_Base *frame) {
        QTest::keyClicks(field, "Dev#2026");
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        field->eyeAction()->trigger();
        EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
        shot(frame, "password_entry.png");
        // The second trigger hides the text again, so the eye is a toggle and not a one-way
        // switch.
        field->eyeAction()->trigger();
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(entry->okButton()->text(), languageText(715));
        QTest::mouseClick(entry->okButton(), Qt::LeftButton);
    }, [&] { EXPECT_EQ(entry->password(), "Dev#2026"); });
    EXPECT_EQ(r, 1);
}

TEST_F(EntryDialogs, ThePortDialogTakesAPortFrom1To65535OrNothing)
{
    const struct {
        const char *what;
        quint16 suggested;
        bool show;
        QString shownText;  // what the field shows at first
        const char *typed;  // nullptr: the shown text is kept; "" clears it
        // Cancel and a refused OK both end in -1, so the port, and for refused numbers the
        // tooltip, tell more than the result does.
        bool cancel;
        int result;
        quint16 port;
    } cases[] = {
        {"the suggestion is kept", 443, true, "443", nullptr, false, 1, 443},
        {"hidden suggestion: OK on the empty field stays", 443, false, "", nullptr, false, -1, 443},
        // Out of range: refused, the dialog stays open and the port is kept.
        {"zero is refused", 80, true, "80", "0", false, -1, 80},
        {"above 65535 is refused", 80, true, "80", "70000", false, -1, 80},
        {"a typed port", 80, false, "", "8443", false, 1, 8443},
        {"cancel keeps the port", 80, true, "80", "8443", true, -1, 80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *w = new ydCorrectionsPortWidget(c.suggested, c.show);
        EXPECT_EQ(w->portEdit()->text(), c.shownText);
        const int r = run(w, languageText(2611), [&](Dialog_Base *frame) {
            if (c.typed) {
                w->portEdit()->clear();
                QTest::keyClicks(w->portEdit(), c.typed);
            }
            // Only the first row's name starts this way. The picture is taken before the click,
            // because OK closes the frame.
            if (QString(c.what).startsWith("the suggestion"))
                shot(frame, "http_port_dialog.png");
            QTest::mouseClick(c.cancel ? w->cancelButton() : w->okButton(), Qt::LeftButton);
            // Holds for the rows that type "0" and "70000". The hidden suggestion also ends in -1
            // but types nothing, so no message is checked there. The tooltip is read here, while
            // the dialog is still open.
            if (c.typed && *c.typed && !c.cancel && c.result == -1)
                EXPECT_EQ(QToolTip::text(), languageText(3416));
        }, [&] { EXPECT_EQ(w->port(), c.port); });
        EXPECT_EQ(r, c.result);
    }
}

} // namespace
