// The manual alarm output pop-up: the order of the outputs, what a switch
// sends to the simulated recorder, a refused Set put back in the pop-up, and
// the refusals before anything is asked.

#include "devctl_fixture.h"

#include "dialog_base.h"
#include "language_text.h"
#include "text_contrast.h"
#include "ydalarmconfigbtn.h"
#include "ydmanualalarmwidget.h"
#include "ydpreview.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace devctltest;

namespace {

// Numbers in the names compare as numbers, not as text: Local->10 comes after Local->2 and CH2
// before CH10, where plain string order would reverse both pairs. Siren, which has neither a Local
// nor a CH prefix, lands between the two groups.
TEST(AlarmOutputOrder, LocalOutputsFirstThenCamerasByChannelAndOutput)
{
    QStringList names{"CH2->1", "Local->2", "CH10->1", "Local->1", "CH2->0", "Siren", "Local->10"};
    std::stable_sort(names.begin(), names.end(), compareAlarmOutputNames);
    EXPECT_EQ(names, (QStringList{"Local->1", "Local->2", "Local->10", "Siren", "CH2->0", "CH2->1", "CH10->1"}));
}

// Each test starts with one running device that has the manual alarm ability, and a page to click
// from. Tests set the device's outputs first and open the pop-up afterwards, because the pop-up
// shows what it read on opening.
class ManualAlarm : public DevCtlSim {
protected:
    void SetUp() override
    {
        DevCtlSim::SetUp();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs on without a device.
        ASSERT_TRUE(startDevice(1));
        // Without this flag the click ends in toast 1874 and no pop-up, as the "no ability" case
        // below shows.
        device->m_supportManualAlarm = true;
        makePage();
    }
    // Opens the pop-up and runs `inside` while it is shown.
    void openPopup(const std::function<void(ydmanualAlarmWidget *)> &inside)
    {
        // An ASSERT that fails in `inside` returns from that lambda only, so the dialog is still
        // closed and the test cannot hang on it. The widget passed on may be null, which is why
        // callers check it.
        scriptDialogs([inside](Dialog_Base *d) {
            inside(d->findChild<ydmanualAlarmWidget *>());
            d->close();
        });
        // The counter runs on through a test, so the wait compares with its value before the
        // click.
        const int before = dialogsRun;
        ctl->onBtnManualAlarmClicked(device.get());
        ASSERT_TRUE(waitFor([&] { return dialogsRun == before + 1; })) << "the outputs were read and shown";
    }
    QJsonObject outputs() { return deviceState().value("manual_alarm").toObject(); }
};

TEST_F(ManualAlarm, SwitchSendsEveryOutputAndOutputsWithEqualShownNamesStayApart)
{
    // A device that names one output in the operator's language: both rows
    // read the same, yet each switch is its own output on the device.
    const QString translated = languageText(1520) + "->1";
    setDeviceState({{"manual_alarm", QJsonObject{{"Local->1", false}, {translated, true}, {"CH2->1", false}}}});
    openPopup([&](ydmanualAlarmWidget *w) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->label()->text(), languageText(564) + "sim");
        const QList<ydManualItem *> rows = w->rows();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0]->getState().first, rows[1]->getState().first) << "equal shown names";
        QTest::mouseClick(rows[2]->switchButton(), Qt::LeftButton);
        // The wait happens while the pop-up is still open, so the Set has reached the device
        // before the dialog closes.
        ASSERT_TRUE(waitFor([&] { return outputs().value("CH2->1").toBool(); }));
    });
    const QJsonArray sets = deviceState().value("manual_alarm_sets").toArray();
    ASSERT_EQ(sets.size(), 1);
    // One click sends one Set with all three outputs, not just the changed one. Were the rows
    // keyed by their shown name, the two equal ones would merge and this object would have two
    // entries.
    EXPECT_EQ(sets[0].toObject(), (QJsonObject{{"Local->1", false}, {translated, true}, {"CH2->1", true}}))
        << "every output under the name the device gave it";
    EXPECT_EQ(toastCount(1873), 0);
}

// Each output is a row widget of its own: it must get its height (a size
// hint without a valid width collapsed every row to nothing), and the list's
// item colours do not reach its name, which must stay readable in the skin.
TEST_F(ManualAlarm, OutputNamesAreReadableInTheProgramsSkin)
{
    yd::test::SkinStyleSheetScope sheet;
    // Without the skin the contrast would be measured on default colours and prove nothing.
    ASSERT_TRUE(sheet.loaded());
    setDeviceState({{"manual_alarm", QJsonObject{{"Local->1", false}, {"CH2->1", true}}}});
    openPopup([&](ydmanualAlarmWidget *w) {
        ASSERT_NE(w, nullptr);
        QWidget *top = w->window();
        // Pending layout and paint events run first, so the rows have their final geometry when
        // the picture is taken.
        QCoreApplication::processEvents();
        const QImage shot = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (ydManualItem *row : w->rows()) {
            QLabel *name = row->nameLabel();
            // The picture covers the whole window, so the label's rectangle is mapped from its own
            // coordinates to the window's.
            const QRect area(name->mapTo(top, QPoint(0, 0)), name->size());
            const yd::test::MeasuredText m = yd::test::measureText(shot, area);
            const QString what = QStringLiteral("output ") + name->text();
            // A ratio close to 1 means the area holds practically one colour. This check tells a
            // name that was not drawn from one that is merely too faint, which the next line
            // catches.
            EXPECT_GT(m.ratio, 1.5) << what.toStdString() << ": no text drawn";
            EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(what);
        }
    });
}

TEST_F(ManualAlarm, QuickChangesReachTheDeviceInOrder)
{
    setDeviceState({{"manual_alarm", QJsonObject{{"Local->1", false}, {"Local->2", false}}}});
    openPopup([&](ydmanualAlarmWidget *w) {
        const QList<ydManualItem *> rows = w->rows();
        // Three clicks without a wait between them take the states (Local->1, Local->2) through
        // on/off, on/on and off/on.
        QTest::mouseClick(rows[0]->switchButton(), Qt::LeftButton);
        QTest::mouseClick(rows[1]->switchButton(), Qt::LeftButton);
        QTest::mouseClick(rows[0]->switchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            const QJsonArray sets = deviceState().value("manual_alarm_sets").toArray();
            // Only the third click produces this pair, so the wait cannot end early on a Set from
            // the first or second.
            return !sets.isEmpty() && sets.last().toObject() == QJsonObject{{"Local->1", false}, {"Local->2", true}};
        })) << "the last Set carries the states as they ended";
    });
    EXPECT_EQ(outputs(), (QJsonObject{{"Local->1", false}, {"Local->2", true}}));
    EXPECT_EQ(toastCount(1873), 0);
}

TEST_F(ManualAlarm, RefusedSetPutsTheSwitchBack)
{
    setDeviceState({{"manual_alarm_refuse", true}});
    openPopup([&](ydmanualAlarmWidget *w) {
        ydManualItem *row = w->rows().first();
        const bool before = row->getState().second;
        QTest::mouseClick(row->switchButton(), Qt::LeftButton);
        // The switch moves at once, before the device has answered; the refusal then has to undo
        // it.
        EXPECT_NE(row->getState().second, before);
        ASSERT_TRUE(waitFor([&] { return toastCount(1873) == 1; }));
        EXPECT_EQ(row->getState().second, before) << "the device kept the output as it was";
    });
    // A switch put back by the program must not act like a click, or a second Set would be counted
    // here.
    EXPECT_EQ(deviceState().value("manual_alarm_sets").toArray().size(), 1) << "putting back sends nothing";
}

TEST_F(ManualAlarm, RefusalsComeBeforeAnyRequest)
{
    // An empty output list opens no pop-up.
    setDeviceState({{"manual_alarm", QJsonObject()}});
    // This click does send a Get, since only the reply can tell that the list is empty. The
    // baseline count is therefore taken after it.
    ctl->onBtnManualAlarmClicked(device.get());
    ASSERT_TRUE(waitFor([&] { return toastCount(1872) == 1; }));
    EXPECT_EQ(dialogsRun, 0);
    env.toasts.clear();
    const int gets = httpPaths("/API/PreviewChannel/ManualAlarm/Get").size();

    struct Case {
        const char *name;
        std::function<void()> arrange;
        int toast;
    };
    // Each case breaks one condition and leaves the others met, so the toast can come only from
    // that check.
    const Case cases[] = {
        {"offline", [&] { device->m_connStatus = DevConnStatus::Offline; }, 1720},
        {"sdk only", [&] { device->m_portType = devctl::kSdkOnlyProtocol; }, 2514},
        {"no ability", [&] { device->m_supportManualAlarm = false; }, 1874},
        {"no right", [&] { useUserWithoutDeviceRight(); }, 180}, // last: the user stays restricted
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Device fields are restored after each case; otherwise an earlier refusal would hide the
        // one under test.
        const int portType = device->m_portType, status = device->m_connStatus;
        c.arrange();
        ctl->onBtnManualAlarmClicked(device.get());
        EXPECT_EQ(toastCount(c.toast), 1);
        EXPECT_EQ(env.toasts.size(), 1) << "one refusal, nothing else";
        env.toasts.clear();
        device->m_portType = portType;
        device->m_connStatus = status;
        device->m_supportManualAlarm = true;
    }
    // A request sent by mistake would arrive late, so it gets time to show up before the counts
    // are compared.
    QTest::qWait(100);
    EXPECT_EQ(httpPaths("/API/PreviewChannel/ManualAlarm/Get").size(), gets);
}

} // namespace

namespace {

TEST_F(ManualAlarm, AReadTheDeviceFailsShowsTheReadFailureAndOpensNothing)
{
    const QString getPath = QStringLiteral("/API/PreviewChannel/ManualAlarm/Get");
    struct Case {
        const char *name;
        QJsonObject mode;
    } cases[] = {
        {"server error", {{"mode", "error"}, {"status", 500}, {"body", QJsonObject{{"result", "error"}}}}},
        {"not JSON", {{"mode", "nonjson"}}},
        {"refused", {{"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}, {"reason", "busy"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject m = c.mode;
        m.insert("path", getPath);
        sim.command("http_api", "mode", m);
        env.toasts.clear();
        const QJsonObject before = outputs();
        ctl->onBtnManualAlarmClicked(device.get());
        ASSERT_TRUE(waitFor([&] { return toastCount(1872) == 1; }));
        EXPECT_EQ(dialogsRun, 0);
        for (const auto &t : env.toasts)
            EXPECT_FALSE(t.success);
        EXPECT_EQ(outputs(), before) << "nothing was switched";
    }
    // The mode belongs to the path in the simulator, so the last case's failure is taken off
    // again.
    sim.command("http_api", "mode", {{"path", getPath}, {"mode", "auto"}});
}

} // namespace
