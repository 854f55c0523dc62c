// The address range dialog of the LAN search: typed with real key events,
// its result read from what it hands back in its frame.
#include "../widgets/test_env.h"

#include "dialog_base.h"
#include "ipaddress.h"
#include "widget_device_online_netfilter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int result = -2;
    QString start, end;
};

// Runs the dialog in its frame, presses its search button once the modal run
// is on (after `typing`), and closes the frame when the dialog stayed open.
Outcome runDialog(const std::function<void(Widget_Device_Online_NetFilter *)> &typing)
{
    auto *content = new Widget_Device_Online_NetFilter;
    Dialog_Base frame(content, QStringLiteral("text#588"));
    whenModal([&frame, content, typing] {
        typing(content);
        QTest::mouseClick(content->searchButton(), Qt::LeftButton);
        if (frame.isVisible())
            frame.closeDialog();
    });
    Outcome out;
    out.result = frame.exec();
    if (auto *range = qobject_cast<YdIpRange *>(frame.resultObject)) {
        out.start = range->start;
        out.end = range->end;
        delete range;
    }
    return out;
}

void retypeOctet(QLineEdit *octet, const QString &text)
{
    octet->selectAll();
    QTest::keyClick(octet, Qt::Key_Backspace);
    QTest::keyClicks(octet, text);
}

} // namespace

TEST(NetFilter, FreshDialogHandsBackItsPresets)
{
    TestWidgetsEnv env;
    const Outcome out = runDialog([](Widget_Device_Online_NetFilter *) {});
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.start, "192.168.1.0");
    EXPECT_EQ(out.end, "192.168.1.255");
    EXPECT_TRUE(env.toasts.isEmpty());
}

// The first three octets follow the editor being typed in; each editor keeps
// its own last octet.
TEST(NetFilter, NetworkPartFollowsTheEditorTypedIn)
{
    TestWidgetsEnv env;
    Widget_Device_Online_NetFilter dialog;
    retypeOctet(dialog.startEditor()->octet(0), "10");
    EXPECT_EQ(dialog.startEditor()->ip(), "10.168.1.0");
    EXPECT_EQ(dialog.endEditor()->ip(), "10.168.1.255");
    retypeOctet(dialog.endEditor()->octet(2), "7");
    retypeOctet(dialog.endEditor()->octet(3), "20");
    EXPECT_EQ(dialog.startEditor()->ip(), "10.168.7.0");
    EXPECT_EQ(dialog.endEditor()->ip(), "10.168.7.20");

    // A range from an earlier filter is shown as given; a text without four
    // parts is ignored.
    dialog.setRange("172.16.0.10", "172.16.0.20");
    EXPECT_EQ(dialog.startEditor()->ip(), "172.16.0.10");
    EXPECT_EQ(dialog.endEditor()->ip(), "172.16.0.20");
    dialog.startEditor()->setIP("1.2.3");
    EXPECT_EQ(dialog.startEditor()->ip(), "172.16.0.10");
    EXPECT_EQ(dialog.startEditor()->octet(3)->text(), "10");
}

TEST(NetFilter, SearchChecksBothAddresses)
{
    struct Case {
        const char *name;
        std::function<void(Widget_Device_Online_NetFilter *)> typing;
        int toast; // 0: accepted
        const char *start, *end;
    };
    const Case cases[] = {
        {"one address", [](auto *d) { d->setRange("10.1.2.3", "10.1.2.3"); }, 0, "10.1.2.3", "10.1.2.3"},
        {"cleared editor",
         [](auto *d) {
             for (int i = 0; i < 4; ++i)
                 retypeOctet(d->startEditor()->octet(i), "");
         },
         2410, nullptr, nullptr},
        {"leading zero", [](auto *d) { retypeOctet(d->startEditor()->octet(3), "01"); }, 2410, nullptr, nullptr},
        {"end below start in the last octet", [](auto *d) { d->setRange("10.0.0.9", "10.0.0.8"); }, 2411, nullptr, nullptr},
        // Compared octet by octet, not as whole addresses.
        {"end below start in one octet", [](auto *d) { d->setRange("10.0.0.5", "10.0.1.1"); }, 2411, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        TestWidgetsEnv env;
        const Outcome out = runDialog(c.typing);
        if (c.toast == 0) {
            EXPECT_EQ(out.result, 1) << c.name;
            EXPECT_EQ(out.start, c.start) << c.name;
            EXPECT_EQ(out.end, c.end) << c.name;
            EXPECT_TRUE(env.toasts.isEmpty()) << c.name;
        } else {
            EXPECT_NE(out.result, 1) << c.name;
            EXPECT_EQ(env.toasts, QStringList{QString("text#%1").arg(c.toast)}) << c.name;
            EXPECT_EQ(env.lastToastMs, 3000) << c.name;
        }
    }
}

TEST(NetFilter, OctetKeys)
{
    TestWidgetsEnv env;
    IPAddress editor;
    editor.show();
    QApplication::setActiveWindow(&editor);
    editor.octet(0)->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));

    // "." moves on without being inserted; Return as well, except in the last octet.
    QTest::keyClicks(editor.octet(0), "12.");
    EXPECT_EQ(editor.octet(0)->text(), "12");
    EXPECT_TRUE(editor.octet(1)->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "256");
    EXPECT_EQ(editor.octet(1)->text(), "25") << "256 cannot be typed";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(editor.octet(2)->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "199");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QTest::keyClicks(QApplication::focusWidget(), "255");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(editor.octet(3)->hasFocus()) << "nothing after the last octet";
    EXPECT_EQ(editor.ip(), "12.25.199.255");
}
