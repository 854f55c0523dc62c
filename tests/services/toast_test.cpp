/*
 * Drives toasts through Model_MsgHelper and inspects the Widget_Popup behind it: its text, size,
 * place, timer, links, title bar and customer look. The helper keeps one window and reuses it for
 * the next notice, also after it was closed, while a refused notice drops it; many checks
 * therefore compare window pointers or sizes across calls. The fixture records the paths of
 * followed links instead of opening folders, and resets the process-wide hooks after each test.
 */
#include "model_msghelper.h"
#include "services_env.h"
#include "texts_fixture.h"
#include "widget_popup.h"

#include <QGuiApplication>
#include <QLayout>
#include <QToolButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSet>
#include <gtest/gtest.h>

namespace {

class Toast : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener is set on the class, not on one window, and its lambda points into this
        // fixture. TearDown must remove it before the fixture is destroyed.
        Widget_Popup::setFolderOpener([this](const QString &p) { opened << p; });
    }
    void TearDown() override
    {
        yd::services::setCustomerFlagLookup(nullptr);
        Widget_Popup::setFolderOpener(nullptr);
    }
    void flags(QSet<int> set)
    {
        // A copy of the set goes into the lambda, which is still called after this function has
        // returned.
        yd::services::setCustomerFlagLookup([set](int n) { return set.contains(n); });
    }
    Model_MsgHelper helper;
    QStringList opened;
};

TEST_F(Toast, NewNoticeReplacesTheOneOnScreen)
{
    helper.showMessage("first", false, ToastPlain, false, 3000, true);
    Widget_Popup *w = helper.popup();
    ASSERT_NE(w, nullptr);
    // The second notice arrives while the first is still showing. It must take over the window and
    // restart the timer with its own 7000 ms instead of keeping the 3000.
    helper.showMessage("second", true, ToastPlain, false, 7000, true);
    EXPECT_EQ(helper.popup(), w);
    EXPECT_EQ(w->messageLabel()->text(), "second");
    EXPECT_EQ(w->closeTimer()->interval(), 7000);
    EXPECT_TRUE(w->closeTimer()->isActive());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(220, 165));
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel is left free at the right edge and none at the bottom. Free areas that do not
    // begin at 0,0 are covered by ToastPlace.
    EXPECT_EQ(w->pos(), QPoint(avail.width() - 220 - 1, avail.height() - 165));

    // Called by name through Qt's meta-object system, so the method need not be public.
    QMetaObject::invokeMethod(w, "closeResponse");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(helper.popup(), w) << "the window is kept for the next notice";
}

// The toast sits in the bottom right corner of the primary screen's free
// area, also where that screen is not the desktop's first (a screen to the
// right of another, a panel above).
TEST(ToastPlace, BottomRightOfTheFreeAreaWhereverTheScreenLies)
{
    // 221 is the toast's width of 220 plus the one pixel gap. For a screen to the left of the
    // primary origin the sum is -1280 + 1280 - 221 = -221, so a negative x is a valid place.
    const struct {
        QRect available;
        QPoint expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, {1920 - 221, 1040 - 165}},
        {{1920, 0, 1280, 1024}, {1920 + 1280 - 221, 1024 - 165}},
        {{0, 32, 1920, 1048}, {1920 - 221, 32 + 1048 - 165}},
        {{-1280, 0, 1280, 800}, {-221, 800 - 165}},
    };
    for (const auto &c : cases) {
        const QPoint p = Model_MsgHelper::toastPosition(c.available, QSize(220, 165));
        EXPECT_EQ(p, c.expected) << c.available.x() << "," << c.available.y();
        // The whole toast has to lie inside the area, not just its top left corner.
        EXPECT_TRUE(c.available.contains(QRect(p, QSize(220, 165))));
    }
}

TEST_F(Toast, SavedFileNoticesCheckTheSuffix)
{
    struct Case {
        const char *path;
        int kind;
        bool shown;
    };
    // The capital letters in CLIP.MP4 show that case does not matter. A suffix of another kind, a
    // missing suffix and an unknown kind, here 9, are all refused.
    const Case cases[] = {
        {"/rec/a/CLIP.MP4", ToastVideoSaved, true},
        {"/rec/a/CLIP.MP4", ToastPictureSaved, false},
        {"/rec/a/no_suffix", ToastDocumentSaved, false},
        {"/rec/a/shot.jpeg", ToastPictureAsDocument, true},
        {"/rec/a/report.csv", ToastDocumentSaved, true},
        {"anything", 9, false},
        {"", ToastPlain, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Gives every row a window to start from, so that a missing one afterwards means this
        // row's notice dropped it.
        helper.showMessage("before", true, ToastPlain);
        // An odd size marks this window. If 220 x 165 is seen later, a new window was made; 300 x
        // 300 would mean the old one was kept.
        helper.popup()->setFixedSize(300, 300);
        helper.showMessage(c.path, true, c.kind);
        // An empty text is ignored rather than refused: the window stays. This row must skip the
        // check below, which would expect the window to be gone.
        if (QByteArray(c.path).isEmpty()) {
            EXPECT_NE(helper.popup(), nullptr) << "an empty text changes nothing";
            continue;
        }
        EXPECT_EQ(helper.popup() != nullptr, c.shown);
        if (!c.shown) {
            helper.showMessage("after", true, ToastPlain);
            EXPECT_EQ(helper.popup()->size(), QSize(220, 165)) << "a refused notice drops the window";
        }
    }
}

TEST_F(Toast, LongPathIsElidedButTheLinkOpensTheFullPath)
{
    const QString path = "/very/long/folder/name/that/does/not/fit/into/the/toast/window/at/all/snapshot_0001.jpg";
    helper.showMessage(path, true, ToastPictureSaved);
    QLabel *label = helper.popup()->messageLabel();
    // The full path is kept in the link target, while only the visible part is shortened.
    EXPECT_TRUE(label->text().startsWith("<a style=\"color:" + Widget_Popup::linkColour(ToastPictureSaved) + ";\" href = \"" +
                                         path + "\">"));
    EXPECT_TRUE(label->text().contains(QChar(0x2026))) << "the shown text is elided";
    // Stands in for a click on the link. The opener must receive the full path and not the
    // shortened text, and the toast stays on screen.
    emit label->linkActivated(path);
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_TRUE(helper.popup()->isVisible());
}

// A saved file's notice fits its toast and the screen: the path, however
// long, shortened to one line and linked to its folder; a suffix the kind
// does not take is told as plain text rather than not at all.
TEST_F(Toast, ASavedFilesNoticeFitsItsToastOrIsToldPlainly)
{
    const QString folder = "/home/operator/.config/customer-129/vmsclient/picture/Manual Capture/20270102/";
    const struct {
        QString path;
        int kind;
        // Whether the notice is expected as a link. The .h264 clip is not, as ToastVideoSaved does
        // not take that suffix.
        bool linked;
    } cases[] = {
        {folder + "1_0_Demo recorder 1_CH1_b4366a95e5c48c29bb87a1d0_20270102144734.jpg", ToastPictureSaved, true},
        {folder + "1_0_Demo recorder 1_CH1_b4366a95e5c48c29bb87a1d0_20270102144734.mp4", ToastVideoSaved, true},
        {folder + "clip.h264", ToastVideoSaved, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Unlike showMessage, which drops the window for a wrong suffix, this call still shows the
        // path as plain text.
        helper.showSavedFile(c.path, true, c.kind);
        Widget_Popup *w = helper.popup();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        QLabel *label = w->messageLabel();
        EXPECT_EQ(label->text().startsWith("<a "), c.linked) << label->text().toStdString();
        if (!c.linked) {
            EXPECT_EQ(label->text(), c.path);
            continue;
        }
        // Works out the label's geometry now; otherwise the layout would do it only when events
        // are next handled, and the checks would see old values.
        w->layout()->activate();
        EXPECT_TRUE(w->rect().contains(label->geometry()));
        // Compares the height the text needs at the label's present width with the height it has,
        // which catches a path that wraps to more lines.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the text runs over the toast";
    }
}

// A notice's text may come from a device or a file name: markup in it is
// shown as it is, never followed as a link.
TEST_F(Toast, MarkupInANoticeIsText)
{
    const QString plain = "<a href=\"file:///etc\">Device <b>7</b></a> offline";
    helper.showMessage(plain, false, ToastPlain);
    // This pointer is used for the later notices too, which works because window and label are
    // reused.
    QLabel *label = helper.popup()->messageLabel();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), plain);

    // The quote and bracket in this name would end the link's target early and begin a second link
    // if they were not escaped.
    const QString path = "/snap/<b>x</b>\"><a href=\"y\">.jpg";
    helper.showMessage(path, true, ToastPictureSaved);
    EXPECT_EQ(label->textFormat(), Qt::RichText);
    // Escaped markup begins with &lt; and is not counted, so the one match is the toast's own
    // link.
    EXPECT_EQ(label->text().count("<a "), 1) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(path.toHtmlEscaped()));
    // Back to a plain notice: plain again.
    helper.showMessage("<i>plain</i>", true, ToastPlain);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(Toast, PointerOnTheToastHoldsIt)
{
    helper.showMessage("hold", true, ToastPlain, false, 3000, true);
    Widget_Popup *w = helper.popup();
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // The events are sent straight to the window, so the test does not depend on where the real
    // pointer is.
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_FALSE(w->closeTimer()->isActive());
    QCoreApplication::sendEvent(w, &leave);
    EXPECT_TRUE(w->closeTimer()->isActive());
    EXPECT_EQ(w->closeTimer()->interval(), 3000) << "the full timeout again";
}

TEST_F(Toast, TitledNoticeStaysAndKeepsItsSize)
{
    // The last argument picks the look: 3 gives the failure style, and the title bar test passes 2
    // for success. A titled notice starts no timer, so it stays until it is closed or replaced.
    helper.showTitledMessage("", "start-up incomplete", 3);
    Widget_Popup *w = helper.popup();
    EXPECT_EQ(w->size(), QSize(400, 200));
    EXPECT_FALSE(w->closeTimer()->isActive());
    EXPECT_EQ(w->messageLabel()->styleSheet(), Widget_Popup::failureTextStyle());
    helper.showMessage("later", true, ToastPlain);
    // The plain notice reuses the large window and does not shrink it to 220 x 165.
    EXPECT_EQ(helper.popup()->size(), QSize(400, 200));
    helper.showLongMessage("long hint", ToastPlain);
    // A long notice closes by itself after 6000 ms, although the titled one before it in the same
    // window had no running timer.
    EXPECT_EQ(helper.popup()->closeTimer()->interval(), 6000);
    EXPECT_EQ(helper.popup()->titleBar()->kind(), 0);
}

TEST_F(Toast, LooksFollowTheCustomerProfile)
{
    struct Case {
        QSet<int> flags;
        QString successLabel;
        QString plainLabel;
        QString link;
        QString linkKind4;
    };
    // Without a customer look, the texts and links take the program's link
    // colour (the skin's, which reads on its dark toast).
    const QString plain = Widget_Popup::defaultTextStyle();
    const QString link = QGuiApplication::palette().color(QPalette::Link).name();
    // Style sheets are compared as text, so the spelling counts: #00b450 and rgb(0, 180, 80) are
    // the same colour but different expectations. A customer look need not cover everything: with
    // flag 91 ToastPictureAsDocument keeps the default link colour, and with 1 and 83 the label of
    // a saved picture keeps the default style.
    const Case cases[] = {
        {{}, plain, plain, link, link},
        {{91}, "color: #00b450;", "color: rgb(0, 180, 80);", "rgb(0, 180, 80)", link},
        {{1, 83}, plain, "color: rgb(27, 32, 38);", "rgb(27, 32, 38)", "rgb(27, 32, 38)"},
        {{105}, "color: rgb(174,36,36);", "color: rgb(174,36,36);", "rgb(174,36,36)", "rgb(174,36,36)"},
        {{127}, "color:rgb(119, 20, 189);", "color:rgb(119, 20, 189);", "rgb(119, 20, 189)", link},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.successLabel.toStdString());
        flags(c.flags);
        // A new helper for each row, made after the flags are set, so that no window styled for
        // the previous customer is reused.
        Model_MsgHelper h;
        h.showMessage("/x/a.png", true, ToastPictureSaved);
        EXPECT_EQ(h.popup()->messageLabel()->styleSheet(), c.successLabel);
        EXPECT_EQ(Widget_Popup::linkColour(ToastPictureSaved), c.link);
        EXPECT_EQ(Widget_Popup::linkColour(ToastPictureAsDocument), c.linkKind4);
        h.showMessage("plain", true, ToastPlain);
        EXPECT_EQ(h.popup()->messageLabel()->styleSheet(), c.plainLabel);
        h.showMessage("failed", false, ToastPlain);
        EXPECT_EQ(h.popup()->messageLabel()->styleSheet(), Widget_Popup::failureTextStyle()) << "the failure look is the same for all";
        // The failed notice was the last one, so the bar is now of the failure type, whose icon is
        // hidden.
        EXPECT_EQ(h.popup()->titleBar()->kind(), 3);
        EXPECT_TRUE(h.popup()->titleBar()->iconLabel()->isHidden());
    }
}

// The toast carries the program's dialog title bar; its style type follows
// the notice (2 success, 3 failure, 0 long and titled notices) and it is
// rebuilt only when that type changes.
TEST_F(Toast, TitleBarStyleFollowsTheNotice)
{
    // The expected titles, such as text 30, exist only with the numbered language table loaded.
    loadNumberedTexts();
    enum Call { Message, Long, Titled };
    struct Step {
        Call call;
        QString text;
        bool success;
        int kind;
        int style;
        // True where the style differs from the row before. The styles run 2, 2, 3, 3, 0, 0, 2, so
        // every second step keeps its bar.
        bool rebuilt;
        QString title;
        QString barSheet;
    };
    // The bar's colour follows success and not the style type: the titled failure has style 0 like
    // the hint before it, keeps the same bar and still turns red. Saved files take their title
    // from the text of their kind, plain notices have none.
    const Step steps[] = {
        {Message, "ok", true, ToastPlain, 2, true, "", "background-color:#004598;"},
        {Message, "/x/a.jpg", true, ToastPictureSaved, 2, false, "text 30", "background-color:#004598;"},
        {Message, "bad", false, ToastPlain, 3, true, "", "background-color:#E43333;"},
        {Message, "/x/v.mp4", false, ToastVideoSaved, 3, false, "text 303", "background-color:#E43333;"},
        {Long, "hint", true, ToastPlain, 0, true, "", "background-color:#004598;"},
        {Titled, "titled", false, ToastPlain, 0, false, "Heads up", "background-color:#E43333;"},
        {Message, "/x/r.csv", true, ToastDocumentSaved, 2, true, "text 81", "background-color:#004598;"},
    };
    // Becomes null when the bar it points to is deleted, which lets a step tell a deleted bar from
    // a kept one without touching freed memory.
    QPointer<Dialog_TitleBar> previous;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.text.toStdString());
        if (s.call == Message)
            helper.showMessage(s.text, s.success, s.kind);
        else if (s.call == Long)
            helper.showLongMessage(s.text, s.kind);
        else
            helper.showTitledMessage("Heads up", s.text, s.success ? 2 : 3);
        Widget_Popup *w = helper.popup();
        ASSERT_NE(w, nullptr);
        Dialog_TitleBar *bar = w->titleBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->objectName(), "dialog_titlebar");
        EXPECT_EQ(bar->kind(), s.style);
        if (s.rebuilt) {
            // The old bar must be gone by the time the call returns, not at some later point. In
            // the first step there is no earlier bar and the check passes by itself.
            EXPECT_TRUE(previous.isNull()) << "the bar of the other style is deleted";
        } else {
            EXPECT_EQ(bar, previous.data()) << "the bar of the same style is kept";
        }
        // Direct children only, so a leftover bar beside the new one would be counted.
        EXPECT_EQ(w->findChildren<Dialog_TitleBar *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        EXPECT_EQ(w->layout()->itemAt(0)->widget(), bar) << "the title bar is on top";
        EXPECT_EQ(bar->titleLabel()->text(), s.title);
        EXPECT_EQ(bar->styleSheet(), s.barSheet);
        // A failure hides its icon; no bar keeps an empty place for one.
        if (!s.success)
            EXPECT_TRUE(bar->iconLabel()->isHidden());
        EXPECT_TRUE(bar->iconLabel()->isHidden() || !bar->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
        previous = bar;
    }
}

TEST_F(Toast, TitleBarCloseButtonHidesTheToast)
{
    helper.showMessage("close me", true, ToastPlain, false, 3000, true);
    Widget_Popup *w = helper.popup();
    ASSERT_TRUE(w->isVisible());
    w->titleBar()->closeButton()->click();
    EXPECT_FALSE(w->isVisible());
    // A timer left running could time out later and close the next notice too early.
    EXPECT_FALSE(w->closeTimer()->isActive());
    EXPECT_EQ(helper.popup(), w) << "closing keeps the window for the next notice";
    // A failure after a success changes the style, so the title bar is replaced. The close button
    // must be fetched again, because the first one went with its bar.
    helper.showMessage("next", false, ToastPlain);
    EXPECT_TRUE(w->isVisible());
    w->titleBar()->closeButton()->click();
    EXPECT_FALSE(w->isVisible()) << "the rebuilt bar of another style is connected too";
}

TEST_F(Toast, FaceAlarmIsRelayed)
{
    QSignalSpy spy(&helper, &Model_MsgHelper::showFaceAlarm);
    // The call only passes the signal on. As no notice was given, no window may have been made.
    helper.supportFaceAlarmResp();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(helper.popup(), nullptr);
}

} // namespace
