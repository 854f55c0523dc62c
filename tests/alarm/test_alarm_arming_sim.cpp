// The arming tab against the simulated recorder's web API: each switch and
// bulk change reaches the device as its set request with the new state, a
// set the device refuses takes the record and the switch back and says so,
// and a refresh reads the device's state.

#include "deviceapi_test_support.h"
#include "english_texts.h"
#include "text_contrast.h"

#include "alarmconfigpage.h"
#include "localrecord_fixture.h"
#include "ydalarmconfigbtn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>

#include <memory>

namespace {

class ArmingSimTest : public apitest::DeviceApiTest {
protected:
    void SetUp() override
    {
        apitest::DeviceApiTest::SetUp();
        if (HasFatalFailure())
            return;
        lrtest::installLocalEnvironment(dir, &pictureRoot, &videoRoot);
        dev->m_name = QStringLiteral("Gate recorder");
        dev->m_connStatus = 1;
        dev->m_supportDisarming = true;
        dev->m_armState = 0;
    }
    void TearDown() override
    {
        page.reset();
        lrtest::leaveLocalEnvironment();
        apitest::DeviceApiTest::TearDown();
    }
    void makePage()
    {
        AlarmConfigHooks h;
        h.devices = [this] { return QList<DeviceIteminfo *>{dev}; };
        h.arming.canConfigureAlarms = [] { return true; };
        h.confirm = [this](QWidget *, const QString &, const QString &) {
            ++asked;
            return true;
        };
        page = std::make_unique<AlarmConfigPage>(nullptr, h);
        page->resize(1200, 700);
        page->tabs()->setCurrentIndex(2);
        page->show();
        QApplication::processEvents();
    }
    YdAlarmConfigBtn *sw() const
    {
        return qobject_cast<YdAlarmConfigBtn *>(page->armingTable()->indexWidget(page->armingModel()->index(0, 3)));
    }
    void flip()
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(10, 8), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sw(), &press);
    }
    // The "disarming" flags of the set requests the device received.
    QList<bool> sets()
    {
        QList<bool> out;
        for (const QJsonValue &v : requests()) {
            const QJsonObject r = v.toObject();
            if (r.value("path").toString() == "/API/AlarmConfig/Disarming/Set")
                out << QJsonDocument::fromJson(r.value("body").toString().toUtf8())
                           .object()
                           .value("data")
                           .toObject()
                           .value("disarming")
                           .toBool();
        }
        return out;
    }
    // The tool tip the operator sees with the pointer resting on the switch.
    QString tipOverSwitch()
    {
        QToolTip::hideText();
        const QPoint at(10, 8);
        QHelpEvent help(QEvent::ToolTip, at, sw()->mapToGlobal(at));
        QApplication::sendEvent(sw(), &help);
        return QToolTip::text();
    }
    // How the shown tool tip reads, in the program's skin.
    yd::test::MeasuredText tipContrast()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible()) {
                const QImage shot = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
                return yd::test::measureText(shot, shot.rect());
            }
        return {};
    }
    bool deviceDisarmed() { return sim.command("http_api", "device").value("device").toObject().value("disarming").toBool(); }

    yd::test::TempDir dir;
    QString pictureRoot, videoRoot;
    int asked = 0;
    std::unique_ptr<AlarmConfigPage> page;
};

} // namespace

TEST_F(ArmingSimTest, TheDeviceSeesEachSetAndARefusedOneTakesTheSwitchBack)
{
    makePage();
    ASSERT_EQ(page->armingModel()->rowCount(), 1);
    ASSERT_NE(sw(), nullptr);
    EXPECT_FALSE(sw()->getStatus());

    // The operator disarms: one request with the JSON boolean true.
    flip();
    ASSERT_TRUE(yd::test::waitUntil([&] { return sets().size() == 1; }, 10000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(sets(), QList<bool>{true});
    EXPECT_TRUE(deviceDisarmed());
    EXPECT_EQ(dev->m_armState, 1);
    EXPECT_TRUE(sw()->getStatus());

    // The device refuses the next change: the record and the switch go back.
    mode("/API/AlarmConfig/Disarming/Set", "reply", {{"body", QJsonObject{{"result", "failed"}}}});
    flip();
    ASSERT_TRUE(yd::test::waitUntil([&] { return sets().size() == 2; }, 10000));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return dev->m_armState == 1; }, 5000));
    EXPECT_EQ(sets().last(), false);
    EXPECT_TRUE(deviceDisarmed()) << "the device kept its state";
    ASSERT_NE(sw(), nullptr);
    EXPECT_TRUE(sw()->getStatus());
    EXPECT_EQ(lrtest::lastToastText(), languageText(2970).replace(QStringLiteral("%1"), dev->m_name));

    // Arming all asks first, then reaches the device.
    mode("/API/AlarmConfig/Disarming/Set", "auto");
    for (QPushButton *b : page->findChildren<QPushButton *>())
        if (b->property("formName").toString() == QLatin1String("m_pBtnArmAll"))
            b->click();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return sets().size() == 3; }, 10000));
    EXPECT_EQ(sets().last(), false);
    EXPECT_FALSE(sw()->getStatus());

    // A refresh reads the device's own state back.
    setDevice({{"disarming", true}});
    page->metaObject()->invokeMethod(page.get(), "refreshArmInfo");
    ASSERT_TRUE(yd::test::waitUntil([&] { return lrtest::lastToastText() == languageText(209); }, 10000));
    EXPECT_EQ(dev->m_armState, 1);
    ASSERT_NE(sw(), nullptr);
    EXPECT_TRUE(sw()->getStatus());
}

// An armed recorder (as the demo's AI recorder is) shows its switch off in
// the column headed "Disarmed", and the switch says which state it shows;
// disarmed by the operator, it says so too.
TEST_F(ArmingSimTest, TheSwitchSaysWhetherTheDeviceIsArmedOrDisarmed)
{
    yd::test::EnglishTexts english;
    yd::test::SkinStyleSheetScope skin;
    setDevice({{"disarming", false}});
    makePage();
    lrtest::clearLastToast();
    page->metaObject()->invokeMethod(page.get(), "refreshArmInfo");
    ASSERT_TRUE(yd::test::waitUntil([&] { return lrtest::lastToastText() == languageText(209); }, 10000));
    EXPECT_EQ(dev->m_armState, 0);
    EXPECT_EQ(page->armingModel()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Disarmed");
    ASSERT_NE(sw(), nullptr);
    EXPECT_FALSE(sw()->getStatus());
    EXPECT_TRUE(tipOverSwitch().startsWith("Armed:")) << tipOverSwitch().toStdString();
    const yd::test::MeasuredText tip = tipContrast();
    EXPECT_GE(tip.ratio, 4.5) << tip.describe("the tool tip over the switch");

    flip();
    ASSERT_TRUE(yd::test::waitUntil([&] { return sets().size() == 1; }, 10000));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(deviceDisarmed());
    ASSERT_NE(sw(), nullptr);
    EXPECT_TRUE(sw()->getStatus());
    EXPECT_TRUE(tipOverSwitch().startsWith("Disarmed:")) << tipOverSwitch().toStdString();
}

// The operator flips the switch twice before the device answered the first:
// each change is judged by its own answer. The first is taken, the second
// refused: the switch and the record show what the device kept (disarmed),
// and the refusal is told.
TEST_F(ArmingSimTest, TwoChangesInFlightAreEachJudgedByTheirOwnAnswer)
{
    makePage();
    lrtest::clearLastToast();
    ASSERT_NE(sw(), nullptr);
    // The first answer is held; the second change waits in the record's
    // queue behind it and meets a device that refuses.
    mode("/API/AlarmConfig/Disarming/Set", "auto", {{"delay", 1.5}});
    flip();
    ASSERT_TRUE(yd::test::waitUntil([&] { return sets().size() == 1; }, 10000));
    ASSERT_NE(sw(), nullptr);
    flip();
    ASSERT_TRUE(yd::test::waitUntil([&] { return dev->m_serial->size() == 2; }, 3000)) << "both in flight";
    mode("/API/AlarmConfig/Disarming/Set", "reply", {{"body", QJsonObject{{"result", "failed"}}}});
    ASSERT_TRUE(yd::test::waitUntil([&] { return sets().size() == 2; }, 10000));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !lrtest::lastToastText().isEmpty(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(sets(), (QList<bool>{true, false}));
    EXPECT_TRUE(deviceDisarmed());
    EXPECT_EQ(dev->m_armState, 1) << "the device kept the first change";
    ASSERT_NE(sw(), nullptr);
    EXPECT_TRUE(sw()->getStatus());
    EXPECT_EQ(lrtest::lastToastText(), languageText(2970).replace(QStringLiteral("%1"), dev->m_name));
}

// A refresh over several recorders where some give no state: the states
// that came are shown, the recorders that gave none are named, and no
// success is told.
TEST_F(ArmingSimTest, ARefreshNamesTheRecordersThatGaveNoStateAndShowsTheOthers)
{
    DeviceIteminfo yard(false);
    yard.m_name = QStringLiteral("Yard recorder");
    yard.m_connStatus = 1;
    yard.m_supportDisarming = true;
    yard.m_armState = 0;
    struct Case {
        const char *name;
        const char *mode;
        QJsonObject extra;
        QString toast;
        int gateState;
    };
    const QString failed = languageText(226) + QLatin1Char(' ');
    const Case cases[] = {
        {"the gate answers, the yard has no link", "auto", {}, failed + "Yard recorder", 1},
        {"the gate fails too", "error", {{"status", 500}}, failed + "Gate recorder, Yard recorder", 0},
        {"the gate names no state", "reply", {{"body", QJsonObject{{"result", "success"}, {"data", QJsonObject()}}}},
         failed + "Gate recorder, Yard recorder", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AlarmConfigHooks h;
        h.devices = [&] { return QList<DeviceIteminfo *>{dev, &yard}; };
        h.arming.canConfigureAlarms = [] { return true; };
        page = std::make_unique<AlarmConfigPage>(nullptr, h);
        page->tabs()->setCurrentIndex(2);
        page->show();
        QApplication::processEvents();
        ASSERT_EQ(page->armingModel()->rowCount(), 2);
        dev->m_armState = 0;
        setDevice({{"disarming", true}});
        mode("/API/AlarmConfig/Disarming/Get", c.mode, c.extra);
        lrtest::clearLastToast();
        page->metaObject()->invokeMethod(page.get(), "refreshArmInfo");
        ASSERT_TRUE(yd::test::waitUntil([&] { return !lrtest::lastToastText().isEmpty(); }, 10000));
        EXPECT_EQ(lrtest::lastToastText(), c.toast);
        EXPECT_EQ(dev->m_armState, c.gateState);
        EXPECT_EQ(yard.m_armState, 0) << "nothing changes for the recorder that gave no state";
        page.reset();
    }
}
