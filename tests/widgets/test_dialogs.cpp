// Dialog frame, content base, confirmation box and the theme style table.
#include "test_env.h"

#include "dialog_base.h"
#include "shown_text.h"
#include "widget_dialogbase.h"
#include "ydclientsvgpushbtn.h"
#include "ydstylesheet.h"
#include "parent_moves.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Smallest content a frame can hold: a bare widget with a chosen size and a way to end the run
// from a test. It declares no signals of its own and emits those inherited from Widget_DialogBase.
class Content : public Widget_DialogBase {
public:
    explicit Content(QSize size = QSize(300, 200))
    {
        // The size is set before the content reaches a frame, because the tests expect the frame
        // to take its own size from it: the default 300x200 gives a 300x230 frame.
        resize(size);
    }
    // Emits the signal from inside the object, as real content would when the user is finished;
    // the frame is expected to turn r into the return value of exec().
    void finish(ResultType r, QObject *out) { emit doneRequest(r, out); }
};

TEST(DialogFrame, BuildsTitleBarAboveContentWithFixedSize)
{
    TestWidgetsEnv env;
    // Made with new and not deleted here: the frame becomes its parent, as checked below, so Qt
    // destroys it with the frame. A content object on the stack would be destroyed twice.
    auto *content = new Content(QSize(320, 210));
    Dialog_Base frame(content, QStringLiteral("Title"));
    EXPECT_EQ(frame.objectName(), QStringLiteral("dialog_base"));
    EXPECT_EQ(frame.titleBar()->objectName(), QStringLiteral("dialog_titlebar"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(frame.titleBar()->titleLabel()->text(), QStringLiteral("Title"));
    EXPECT_EQ(content->parentWidget(), &frame);
    // 210 of content plus the 30 pixel title bar gives 240; the width is the content's own.
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(frame.titleBar()->height(), 30);
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::FramelessWindowHint));
    // isVisibleTo() asks whether the button would show if the frame did. The frame is not shown in
    // this test, so isVisible() would be false whatever the button's state.
    EXPECT_FALSE(frame.titleBar()->maxButton()->isVisibleTo(&frame));
}

TEST(DialogFrame, KeysThatWouldEndADialogAreIgnored)
{
    TestWidgetsEnv env;
    auto *content = new Content;
    Dialog_Base frame(content, QStringLiteral("t"));
    QSignalSpy closing(&frame, &Dialog_Base::sendCloseReq);
    // The callback has to be set up before exec(), which blocks until the dialog ends. It must
    // also end the dialog itself, or exec() would not return.
    whenModal([&] {
        // In a plain QDialog, Escape rejects the dialog and Return or Enter clicks its default
        // button, so each of these could end the run.
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&frame, Qt::Key(key));
        EXPECT_TRUE(frame.isVisible());
        // Checked before the close button is clicked, so the single signal counted after exec()
        // can only come from that click and not from a key.
        EXPECT_EQ(closing.count(), 0);
        frame.titleBar()->closeButton()->click();
    });
    EXPECT_EQ(frame.exec(), -1);
    EXPECT_EQ(closing.count(), 1);
}

// A frame closed by the window system (Alt+F4, the task bar) must read as
// "closed", never as 0, which confirmation boxes take for "yes".
TEST(DialogFrame, WindowSystemCloseEndsAsClosedNotConfirmed)
{
    TestWidgetsEnv env;
    auto *content = new Content;
    Dialog_Base frame(content, QStringLiteral("t"));
    QSignalSpy closing(&frame, &Dialog_Base::sendCloseReq);
    // close() returns true only if the close was accepted, so this also proves that the frame does
    // not refuse it. QDialog's own handling would reject with 0, hence the check for -1 below.
    whenModal([&] { EXPECT_TRUE(frame.close()); });
    EXPECT_EQ(frame.exec(), -1);
    EXPECT_EQ(closing.count(), 1);
}

// One way for content to finish. withObject says whether an object goes along with the result,
// objectHandedOver whether the frame should then expose it as resultObject.
struct DoneCase {
    ResultType result;
    bool withObject;
    bool objectHandedOver;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DoneCase. It makes a failing case read as "result1_object" instead of a dump of bytes.
void PrintTo(const DoneCase &c, std::ostream *os)
{
    *os << "result" << c.result << (c.withObject ? "_object" : "_null");
}

class DialogFrameDone : public ::testing::TestWithParam<DoneCase> {};

TEST_P(DialogFrameDone, ModalRunReturnsContentResultAndHandsObjectOnlyForOne)
{
    TestWidgetsEnv env;
    const DoneCase c = GetParam();
    auto *content = new Content;
    Dialog_Base frame(content, QStringLiteral("t"));
    QSignalSpy closing(&frame, &Dialog_Base::sendCloseReq);
    // A stack object whose address alone matters: the test compares pointers, and nothing may
    // delete it.
    QObject payload;
    whenModal([&] { content->finish(c.result, c.withObject ? &payload : nullptr); });
    EXPECT_EQ(frame.exec(), c.result);
    EXPECT_EQ(closing.count(), 1);
    // For every result but 1 the object must be dropped even though the content sent one, so
    // callers can take a non-null resultObject as belonging to a result of 1.
    EXPECT_EQ(frame.resultObject, c.objectHandedOver ? &payload : nullptr);
}

// Result 1 is tried with and without an object, 0 and -1 with one that must not be passed on. 7
// shows that a result without a special meaning still comes back from exec() unchanged.
INSTANTIATE_TEST_SUITE_P(Results, DialogFrameDone,
                         ::testing::Values(DoneCase{1, false, false}, DoneCase{1, true, true},
                                           DoneCase{0, true, false}, DoneCase{-1, true, false},
                                           DoneCase{7, false, false}));

TEST(DialogFrame, WindowFlagsForStayOnTopAndToolWindows)
{
    TestWidgetsEnv env;
    QWidget owner;
    Dialog_Base frame(new Content, QStringLiteral("t"), &owner);
    frame.setStaysOnTop(true);
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Flags are replaced as a set in Qt, so a change to one hint could lose the frameless one; it
    // is checked again after each kind of change.
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::FramelessWindowHint));
    frame.setStaysOnTop(false);
    EXPECT_FALSE(frame.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    frame.detachToToolWindow();
    EXPECT_EQ(frame.parentWidget(), nullptr);
    // Window types share bits: Qt::Tool contains all the bits of Qt::Dialog, so testFlag() could
    // not tell them apart. Masking out the type and comparing it whole does.
    EXPECT_EQ(frame.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// The frame gets its flags as it is made, not after its title bar and
// content are in it (a later change of flags sets the frame's parent again
// and re-polishes the whole tree): the flags are those a later change would
// have given, and the frame's parent is set once, as it is made (a frame
// without one has none set).
TEST(DialogFrame, HasItsFrameFlagsFromTheStartWithoutMovingItsTitleBar)
{
    TestWidgetsEnv env;
    QWidget owner;
    // The cast gives both list elements the type QWidget *; a bare nullptr beside &owner would
    // leave the list without a common type to deduce.
    for (QWidget *parent : {static_cast<QWidget *>(nullptr), &owner}) {
        // Must exist before the frame does, so that it also sees the parent being set during
        // construction.
        ParentMoves moves;
        Dialog_Base frame(new Content, QStringLiteral("t"), parent);
        // The reference is a plain dialog given its flags afterwards, so the comparison covers the
        // complete flags as Qt reports them, not just the three named here.
        QDialog plain(parent);
        plain.setWindowFlags(Qt::Dialog | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint);
        EXPECT_EQ(frame.windowFlags(), plain.windowFlags()) << "parent " << parent;
        EXPECT_EQ(frame.parentWidget(), parent);
        const QList<const QObject *> once =
            parent ? QList<const QObject *>{parent} : QList<const QObject *>{};
        EXPECT_EQ(moves.parentsOf(&frame), once) << "parent " << parent;
        // Exactly one entry: the title bar goes straight into the frame and is not moved again
        // when flags or content are set.
        EXPECT_EQ(moves.parentsOf(frame.titleBar()), QList<const QObject *>{&frame}) << "parent " << parent;
    }
}

// Staying on top, asked for before the frame is first shown, is recorded
// without setting the frame's parent again, and the window it is shown in
// has it; once shown, a change reaches that window.
TEST(DialogFrame, StaysOnTopBeforeItsFirstShowWithoutMovingIt)
{
    TestWidgetsEnv env;
    QWidget owner;
    for (QWidget *parent : {static_cast<QWidget *>(nullptr), &owner}) {
        Dialog_Base frame(new Content, QStringLiteral("t"), parent);
        // Created after the frame this time, so the parent set during construction is not counted
        // and an empty list means that setStaysOnTop() moved nothing.
        ParentMoves moves;
        frame.setStaysOnTop(true);
        EXPECT_TRUE(moves.parentsOf(&frame).isEmpty()) << "parent " << parent;
        EXPECT_EQ(frame.parentWidget(), parent);
        // The native window is read through windowHandle(), which is null until the window has
        // been created, so the frame is shown first. The flags checked next are those of the
        // window itself, not only the widget's record of them.
        frame.show();
        ASSERT_NE(frame.windowHandle(), nullptr);
        EXPECT_TRUE(frame.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << "parent " << parent;
        EXPECT_TRUE(frame.windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(frame.windowHandle()->flags() & Qt::WindowType_Mask, Qt::Dialog);
        frame.setStaysOnTop(false);
        // Qt hides a widget whose window flags are changed through setWindowFlags(), so the frame
        // is shown again before its window is read. The handle is fetched anew because the window
        // may have been replaced.
        frame.show();
        ASSERT_NE(frame.windowHandle(), nullptr);
        EXPECT_FALSE(frame.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << "parent " << parent;
        EXPECT_TRUE(frame.windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    }
}

TEST(DialogFrame, TitleIconsByKind)
{
    TestWidgetsEnv env;
    // Kinds 0 and 1 come with an icon, 2 and 3 without one, which is what kind < 2 expresses.
    for (int kind : {0, 1, 2, 3}) {
        Dialog_TitleBar bar(kind);
        EXPECT_EQ(!bar.iconLabel()->pixmap(Qt::ReturnByValue).isNull(), kind < 2) << kind;
    }
    Dialog_Base frame(new Content, QStringLiteral("t"));
    frame.setTitleIcon(QStringLiteral("common/CustomDialog/urgentAlarm"));
    EXPECT_FALSE(frame.titleBar()->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    // The frame has to be on screen here: in a hidden frame isVisible() is false for the icon
    // anyway, and the check after hideTitleIcon() would prove nothing.
    frame.show();
    frame.hideTitleIcon();
    EXPECT_FALSE(frame.titleBar()->iconLabel()->isVisible());
    QSignalSpy sizes(&frame, &Dialog_Base::sendSizechangeSig);
    frame.setMaximizable(true);
    frame.titleBar()->maxButton()->click();
    // Stops the test before last() is called on an empty list. The number of signals is left open,
    // since maximising may resize more than once; only the last one must carry the content's final
    // size.
    ASSERT_GE(sizes.count(), 1);
    EXPECT_EQ(sizes.last().at(0).toInt(), frame.content()->width());
    EXPECT_EQ(sizes.last().at(1).toInt(), frame.content()->height());
}

TEST(DialogFrame, ContentLocksAndUnlocksTheCloseButton)
{
    TestWidgetsEnv env;
    auto *content = new Content;
    Dialog_Base frame(content, QStringLiteral("t"));
    // Two separate signals of the content reach the same button: doneClose(false) disables it and
    // setCloseBtnEnable(true) enables it again.
    emit content->doneClose(false);
    EXPECT_FALSE(frame.titleBar()->closeButton()->isEnabled());
    emit content->setCloseBtnEnable(true);
    EXPECT_TRUE(frame.titleBar()->closeButton()->isEnabled());
}

TEST(DialogFrame, MaximiseThenRestoreReturnsToTheSavedGeometry)
{
    TestWidgetsEnv env;
    auto *content = new Content(QSize(300, 200));
    Dialog_Base frame(content, QStringLiteral("t"));
    frame.setMaximizable(true);
    frame.show();
    // Moved away from where it opened, so restoring must bring back the geometry from just before
    // maximising and not the opening position.
    frame.move(40, 50);
    const QRect before = frame.geometry();
    QSignalSpy changed(&frame, &Dialog_Base::sendmaxchangeSig);

    frame.titleBar()->maxButton()->click();
    // The available area leaves out space reserved by the system, such as a task bar. The frame
    // fills it, and the content gets its height less the 30 pixels of title bar.
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(frame.titleBar()->isMaximized());
    EXPECT_EQ(frame.size(), avail.size());
    EXPECT_EQ(content->size(), QSize(avail.width(), avail.height() - 30));

    frame.titleBar()->maxButton()->click();
    EXPECT_FALSE(frame.titleBar()->isMaximized());
    EXPECT_EQ(frame.geometry(), before);
    EXPECT_EQ(content->size(), QSize(before.width(), before.height() - 30));
    // One signal for maximising and one for restoring.
    EXPECT_EQ(changed.count(), 2);
}

TEST(DialogFrame, ContentHandlingMaximiseKeepsGeometryAndOnlySignals)
{
    TestWidgetsEnv env;
    auto *content = new Content(QSize(300, 200));
    Dialog_Base frame(content, QStringLiteral("t"));
    // With this set, a click on the maximise button only announces the change and the frame leaves
    // its own geometry alone. The signal still comes once per click, hence the count of 2.
    frame.contentHandlesMaximize = true;
    frame.setMaximizable(true);
    frame.show();
    const QRect before = frame.geometry();
    QSignalSpy changed(&frame, &Dialog_Base::sendmaxchangeSig);
    frame.titleBar()->maxButton()->click();
    frame.titleBar()->maxButton()->click();
    EXPECT_EQ(frame.geometry(), before);
    EXPECT_EQ(changed.count(), 2);
}

TEST(DialogFrame, TitleStaysCentredWhenTheBarWidens)
{
    TestWidgetsEnv env;
    Dialog_TitleBar bar(0);
    bar.setTitle(QStringLiteral("A title"));
    // A hidden widget receives its resize event only when it is shown, so without this the label
    // would not be laid out again after each resize() below.
    bar.show();
    // The odd width brings in integer division: a label 100 wide sits at x = 150 in a bar of 400,
    // and at x = 316 in one of 733, where 633 / 2 is rounded down.
    for (int w : {400, 733, 1280}) {
        bar.resize(w, 30);
        const QLabel *l = bar.titleLabel();
        EXPECT_EQ(l->x(), (w - l->width()) / 2) << w;
        EXPECT_EQ(l->y(), (30 - l->height()) / 2) << w;
    }
}

TEST(DialogFrame, DraggingTheTitleBarMovesTheFrame)
{
    TestWidgetsEnv env;
    auto *content = new Content;
    Dialog_Base frame(content, QStringLiteral("t"));
    frame.show();
    frame.move(100, 100);
    // Read back instead of assuming (100, 100), since the window system may place the frame
    // elsewhere.
    const QPoint start = frame.pos();
    Dialog_TitleBar *bar = frame.titleBar();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 10));
    // Built by hand so that the event says the left button is held. The button argument is
    // NoButton because a move is not caused by a button; the global point is mapped while the bar
    // is still in its old place.
    QMouseEvent move(QEvent::MouseMove, QPoint(30, 25), bar->mapToGlobal(QPoint(30, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    // The bar has moved by now, so this local point lies further along on the screen. The release
    // must not move the frame again: the total stays (30,25) - (10,10) = (20,15).
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(frame.pos(), start + QPoint(20, 15));
}

// A frame opens centred over its parent's window, whole on the screen:
// QDialog's own placement allows for a window-system frame that this
// frameless one lacks and opens it left of and above the centre.
TEST(DialogFrame, OpensCentredOverItsParentAndOnTheScreen)
{
    TestWidgetsEnv env;
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize frameSize(300, 230);
    // The parents are laid out relative to the available area, so the cases hold on any reasonably
    // large screen. QRect's bottomRight() is the last pixel inside, so 99 back with a width of 100
    // ends exactly at the edge. The small parent is narrower than the frame, which then overhangs
    // it on both sides yet still fits the screen.
    struct Case {
        const char *name;
        QRect parent;
        bool roomToCentre; // the centred frame fits on the screen
    } cases[] = {
        {"middle", QRect(avail.center() - QPoint(250, 180), QSize(500, 360)), true},
        {"top left", QRect(avail.topLeft() + QPoint(20, 10), QSize(420, 300)), true},
        {"small parent", QRect(avail.center() - QPoint(60, 40), QSize(120, 80)), true},
        {"bottom right corner", QRect(avail.bottomRight() - QPoint(99, 79), QSize(100, 80)), false},
        {"top left corner", QRect(avail.topLeft(), QSize(60, 50)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.setGeometry(c.parent);
        parent.show();
        auto *content = new Content(QSize(300, 200));
        Dialog_Base frame(content, QStringLiteral("t"), &parent);
        frame.show();
        ASSERT_EQ(frame.size(), frameSize);
        const QRect shown = frame.geometry();
        EXPECT_TRUE(avail.contains(shown)) << shown.x() << "," << shown.y();
        // Compared with the parent's frameGeometry(), which includes any window-system border.
        // QRect::center() rounds to whole pixels, so an offset of one pixel in one direction is
        // allowed.
        const QPoint off = shown.center() - parent.frameGeometry().center();
        if (c.roomToCentre)
            EXPECT_LE(off.manhattanLength(), 1) << off.x() << "," << off.y();
        else
            // As near the parent as the screen allows: against the corner.
            EXPECT_TRUE(shown.bottomRight() == avail.bottomRight() || shown.topLeft() == avail.topLeft())
                << shown.x() << "," << shown.y();
        frame.hide();
    }
    // A modal run is placed the same way; a position of the caller's is kept.
    QWidget parent;
    parent.setGeometry(QRect(avail.topLeft() + QPoint(40, 30), QSize(460, 340)));
    parent.show();
    Dialog_Base frame(new Content(QSize(300, 200)), QStringLiteral("t"), &parent);
    QPoint centredAt;
    whenModal([&] {
        // Measured while the dialog is running, because that is when its placement counts; the
        // result is kept outside the callback and checked after exec().
        centredAt = frame.geometry().center() - parent.frameGeometry().center();
        frame.titleBar()->closeButton()->click();
    });
    frame.exec();
    EXPECT_LE(centredAt.manhattanLength(), 1) << centredAt.x() << "," << centredAt.y();
    Dialog_Base placed(new Content(QSize(300, 200)), QStringLiteral("t"), &parent);
    // A move before the first show counts as the caller's choice. Centring over this parent would
    // put the frame at about (120, 85) from the corner, so (5, 7) shows clearly that it was left
    // alone.
    placed.move(avail.topLeft() + QPoint(5, 7));
    placed.show();
    EXPECT_EQ(placed.pos(), avail.topLeft() + QPoint(5, 7));
}

// ---- confirmation box ----

struct BoxCase {
    float autoClose;
    bool yes, ok, cancel;
    bool timerActive;
    int interval;
};

void PrintTo(const BoxCase &c, std::ostream *os)
{
    *os << "autoClose" << c.autoClose;
}

class ConfirmBoxButtons : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ConfirmBoxButtons, AutoCloseTimeSelectsButtonsAndTimer)
{
    TestWidgetsEnv env;
    const BoxCase c = GetParam();
    Widget_ConfirmBox box(QStringLiteral("msg"), nullptr, c.autoClose);
    EXPECT_EQ(box.size(), QSize(330, 120));
    EXPECT_EQ(box.yesButton()->isVisibleTo(&box), c.yes);
    EXPECT_EQ(box.okButton()->isVisibleTo(&box), c.ok);
    EXPECT_EQ(box.cancelButton()->isVisibleTo(&box), c.cancel);
    EXPECT_EQ(box.autoCloseTimer()->isActive(), c.timerActive);
    if (c.timerActive) {
        // The time counts in tenths of a second while the timer runs in milliseconds: 30 becomes
        // 3000 and 2.5 becomes 250, so fractions must survive the conversion.
        EXPECT_EQ(box.autoCloseTimer()->interval(), c.interval);
    }
    // All three texts are checked in every case, hidden buttons included, because showOkPrompt()
    // and the like can bring a button into play later.
    EXPECT_EQ(box.yesButton()->text(), env.text(312));
    EXPECT_EQ(box.okButton()->text(), env.text(715));
    EXPECT_EQ(box.cancelButton()->text(), env.text(148));
    EXPECT_EQ(box.yesButton()->objectName(), QStringLiteral("tablebtn"));
}

INSTANTIATE_TEST_SUITE_P(Times, ConfirmBoxButtons,
                         ::testing::Values(BoxCase{-1, true, false, true, false, 0},
                                           BoxCase{0, false, true, false, false, 0},
                                           BoxCase{30, false, true, false, true, 3000},
                                           BoxCase{2.5f, false, true, false, true, 250}));

enum class BoxAction { Yes, Ok, Return, Enter, Cancel, TitleClose, Timer, OkPrompt };

// expected is what exec() returns: 0 for the ways that confirm, -1 for cancelling, closing or
// running out of time.
struct BoxActionCase {
    BoxAction action;
    float autoClose;
    int expected;
};

void PrintTo(const BoxActionCase &c, std::ostream *os)
{
    *os << "action" << int(c.action) << "_autoClose" << c.autoClose;
}

class ConfirmBoxResult : public ::testing::TestWithParam<BoxActionCase> {};

TEST_P(ConfirmBoxResult, EachWayOutGivesItsResult)
{
    TestWidgetsEnv env;
    const BoxActionCase c = GetParam();
    auto *box = new Widget_ConfirmBox(QStringLiteral("Delete?"), nullptr, c.autoClose);
    Dialog_Base frame(box, QStringLiteral("t"));
    whenModal([&] {
        switch (c.action) {
        case BoxAction::Yes: box->yesButton()->click(); break;
        case BoxAction::Ok: box->okButton()->click(); break;
        // Sent to the box and not to the frame: the frame ignores Return and Enter, while the box
        // takes them as a yes.
        case BoxAction::Return: QTest::keyClick(box, Qt::Key_Return); break;
        case BoxAction::Enter: QTest::keyClick(box, Qt::Key_Enter); break;
        case BoxAction::Cancel: box->cancelButton()->click(); break;
        case BoxAction::TitleClose: frame.titleBar()->closeButton()->click(); break;
        // Restarts the running timer with no delay, so it fires on the next pass of the event loop
        // instead of after the 3000 ms that a time of 30 gives.
        case BoxAction::Timer: box->autoCloseTimer()->start(0); break; // the time limit has passed
        // The prompt leaves one button visible, and that is the cancel button carrying the ok
        // text. Clicking it therefore ends with -1, not with the 0 of the real ok button.
        case BoxAction::OkPrompt: {
            box->showOkPrompt();
            int visible = 0;
            for (QPushButton *b : {box->yesButton(), box->okButton(), box->cancelButton()})
                visible += b->isVisible();
            EXPECT_EQ(visible, 1);
            EXPECT_EQ(box->cancelButton()->text(), env.text(715));
            box->cancelButton()->click();
            break;
        }
        }
    });
    EXPECT_EQ(frame.exec(), c.expected);
}

// The time in each case fits the action: the ok button shows only from 0 upwards and the timer
// runs only for a positive time, so Ok uses 0 and Timer uses 30.
INSTANTIATE_TEST_SUITE_P(Actions, ConfirmBoxResult,
                         ::testing::Values(BoxActionCase{BoxAction::Yes, -1, 0}, BoxActionCase{BoxAction::Ok, 0, 0},
                                           BoxActionCase{BoxAction::Return, -1, 0},
                                           BoxActionCase{BoxAction::Enter, -1, 0},
                                           BoxActionCase{BoxAction::Cancel, -1, -1},
                                           BoxActionCase{BoxAction::TitleClose, -1, -1},
                                           BoxActionCase{BoxAction::Timer, 30, -1},
                                           BoxActionCase{BoxAction::OkPrompt, -1, -1}));

TEST(ConfirmBox, EscapeReachingTheBoxDoesNotEndTheFrame)
{
    TestWidgetsEnv env;
    auto *box = new Widget_ConfirmBox(QStringLiteral("m"));
    Dialog_Base frame(box, QStringLiteral("t"));
    whenModal([&] {
        QTest::keyClick(box, Qt::Key_Escape);
        // This check carries the test: a QDialog rejected by Escape also returns 0, the same as
        // yes, so the result of exec() alone could not tell the two apart.
        EXPECT_TRUE(frame.isVisible());
        box->yesButton()->click();
    });
    EXPECT_EQ(frame.exec(), 0);
}

// ---- theme style table ----

struct TitleStyleCase {
    int kind;
    bool dark, accent;
    const char *expected; // empty: previous style sheet kept
};

void PrintTo(const TitleStyleCase &c, std::ostream *os)
{
    *os << "kind" << c.kind << (c.dark ? "_dark" : "") << (c.accent ? "_accent" : "");
}

class TitleBarStyle : public ::testing::TestWithParam<TitleStyleCase> {};

TEST_P(TitleBarStyle, KindAndThemeChooseTheBackground)
{
    TestWidgetsEnv env;
    const TitleStyleCase c = GetParam();
    // The theme flags are set before the style is applied, since the table chooses by the theme in
    // force at that moment.
    env.flags.darkTheme = c.dark;
    env.flags.accentTheme = c.accent;
    Dialog_TitleBar bar(c.kind);
    // A marker that is no real style, so it is plain to see whether setStyle() replaced the sheet
    // or left it.
    bar.setStyleSheet(QStringLiteral("previous"));
    YdStyleSheet::instance()->setStyle(QStringLiteral("SetStyle"), &bar);
    const QString expected = *c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("previous");
    EXPECT_EQ(bar.styleSheet(), expected);
}

// Dark goes before accent: kind 0 with both set gets the grey 69,69,69. Accent alone recolours
// kind 2 but leaves kind 1 red, and kind 1 keeps its 20px font in every theme tried.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TitleBarStyle,
    ::testing::Values(TitleStyleCase{0, false, false, "background: rgb(15,76,178);color: white;"},
                      TitleStyleCase{1, false, false, "background: rgb(228, 51, 51);font-size:20px;color: white;"},
                      TitleStyleCase{2, false, false, "background: rgb(15,76,178);color: white;"},
                      TitleStyleCase{3, false, false, "background: rgb(228, 51, 51);color: white;"},
                      TitleStyleCase{4, false, false, ""},
                      TitleStyleCase{0, true, true, "background: rgb(69,69,69);color: white;"},
                      TitleStyleCase{1, true, false, "background: rgb(69,69,69);font-size:20px;color: white;"},
                      TitleStyleCase{2, false, true, "background: rgb(243, 108, 33);color: white;"},
                      TitleStyleCase{1, false, true, "background: rgb(228, 51, 51);font-size:20px;color: white;"}));

TEST(StyleTable, OtherKeysLeaveWidgetsAlone)
{
    TestWidgetsEnv env;
    Dialog_TitleBar bar(0);
    bar.setStyleSheet(QStringLiteral("x"));
    // Differs from the key used above only in case, so this pins down that keys are matched
    // case-sensitively.
    YdStyleSheet::instance()->setStyle(QStringLiteral("setstyle"), &bar);
    EXPECT_EQ(bar.styleSheet(), QStringLiteral("x"));
    QPushButton b;
    b.setStyleSheet(QStringLiteral("y"));
    YdStyleSheet::instance()->setButtonStyle(QStringLiteral("select_false"), &b, 0);
    EXPECT_EQ(b.styleSheet(), QStringLiteral("y"));
    // Unlike an ignored key, select_true with a type such as 7 does change the button: its style
    // sheet is cleared.
    YdStyleSheet::instance()->setButtonStyle(QStringLiteral("select_true"), &b, 7);
    EXPECT_TRUE(b.styleSheet().isEmpty());
}

TEST(StyleTable, ButtonTypesUseThePaletteOfTheTheme)
{
    TestWidgetsEnv env;
    QPushButton b;
    YdStyleSheet::instance()->setButtonStyle(QStringLiteral("select_true"), &b, 2);
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral("background-color: rgb(51,110,211)")));
    // Changing the flag is enough for the next call to use the other palette; the same button is
    // styled again without being rebuilt.
    env.flags.accentTheme = true;
    YdStyleSheet::instance()->setButtonStyle(QStringLiteral("select_true"), &b, 2);
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral("background-color: rgb(243, 108, 33)")));
    // The accent flag is still on here, so the grey colours expected below also show that dark
    // takes precedence for buttons.
    env.flags.darkTheme = true;
    YdStyleSheet::instance()->setButtonStyle(QStringLiteral("select_true"), &b, 0);
    EXPECT_TRUE(b.styleSheet().startsWith(
        QStringLiteral("QPushButton{background-color: rgb(83,83,83);border: 1px solid rgb(77,77,77);")));
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral("color:rgb(221,221,221);")));
    YdStyleSheet::instance()->setButtonStyle(QStringLiteral("select_true"), &b, 3);
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral("color:rgb(129,120,137);")));
}

} // namespace

// A message names a device or channel, and names come from the devices: the
// box shows a name with markup as written and paints without reading a
// picture the name points at.
TEST(ConfirmBox, AMessageWithMarkupShowsAsItsText)
{
    for (const QString &name : yd::test::markupNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString message = name + QStringLiteral(" is offline");
        Widget_ConfirmBox box(message);
        box.show();
        // QLabel::text() returns the string as it was set even when it is drawn as rich text, so
        // this shows only that the message was not altered; how it is displayed is left to the
        // next check.
        EXPECT_EQ(box.messageLabel()->text(), message);
        ASSERT_TRUE(yd::test::labelsShowLiterally(&box, name));
        // A generous limit in milliseconds, meant to catch painting that stalls and not to measure
        // speed.
        EXPECT_LT(yd::test::paintMs(&box), 3000);
    }
}
