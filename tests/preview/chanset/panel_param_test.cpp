// The channel settings panel on the SDK's parameter pages (OSD 573, colour
// 508, lights 715), served by a table of pages in place of the device.
#include "chanset_fixture.h"

#include "language_text.h"
#include "previewpicstream.h"
#include "ydcombobox.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

using namespace chansettest;
using yd::test::waitUntil;

namespace {

// Serialises a page value as compact JSON. An array stays an array, as the OSD page needs. A value
// of another type goes through toObject(), so one that is not an object becomes an empty object.
QByteArray text(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Each test starts the device, fills the page table and only then calls openPanel(), because the
// panel reads its pages while opening. Later changes to the table stand for what the device holds
// by then. Slider and list changes leave the panel on pump(), while the Apply button sends without
// it.
class PanelParam : public ChansetSim {
protected:
    // Replaces the whole page and merges nothing: a key left out of v is gone from the page. It
    // takes ParamPages::mu itself, so a caller must not already hold that lock.
    void setPage(int page, const QJsonValue &v)
    {
        std::lock_guard<std::mutex> lock(ParamPages::mu);
        ParamPages::pages[page] = text(v);
    }
    // One channel's OSD as the device reports it. The name stands in one field only: "NewChName"
    // when the flag is 0xA5, otherwise "ChnName". The other field is absent, which lets a test
    // check that the panel does not add it.
    static QJsonObject osdElement(const QString &name, int newNameFlag)
    {
        return QJsonObject{{"ChnNameFlag", 1},     {"PreviewTimeFlag", 1},  {"RecTimeFlag", 0},
                           {"TimeMode", 1},        {"DateMode", 2},         {"NewNameFlag", newNameFlag},
                           {"ChnNamePos_X", 200},  {"ChnNamePos_Y", 100},   {"DateTimePos_X", 0},
                           {"DateTimePos_Y", 500}, {"FontSize", 3},         {"fgAlpha", 80},
                           {newNameFlag == 0xA5 ? "NewChName" : "ChnName", name}};
    }
    void givePages(const QJsonObject &colour, const QJsonObject &lights, const QJsonArray &osd)
    {
        setPage(PreviewVideoSetting::kPageColour, colour);
        setPage(PreviewVideoSetting::kPageLight, lights);
        setPage(PreviewVideoSetting::kPageOsd, osd);
    }
    // Brightness, contrast and saturation differ (40, 41, 42), so a mix-up between them shows in a
    // set. The second OSD element belongs to another channel, which the panel must hand back
    // untouched.
    void defaultPages(const QString &name = "Door", int newNameFlag = 0)
    {
        givePages(QJsonObject{{"Chroma", 1}, {"Brightness", 40}, {"contrast", 41}, {"saturation", 42}},
                  QJsonObject{{"chn", 0}, {"FloodLightMode", 1}, {"FloodLightValue", 50}, {"LineOutVolume", 3},
                              {"FlashLight", 0}, {"StrobeFrequency", 0}, {"AudioAlarmSwitch", 0}},
                  QJsonArray{osdElement(name, newNameFlag), osdElement("Yard", 0)});
    }
    // Waits for at least n sets of the page, so a test that needs an exact number checks the size
    // as well. A timeout is recorded as a failure without stopping the test, and the list returned
    // may then be shorter than n.
    QList<QJsonObject> waitSets(int page, int n)
    {
        EXPECT_TRUE(waitUntil([&] { return ParamPages::setsOf(page).size() >= n; }, 10000)) << page;
        return ParamPages::setsOf(page);
    }
};

TEST_F(PanelParam, OsdNameGoesBackInTheFieldItCameFrom)
{
    struct Case {
        int newNameFlag;
        QString name;
        const char *field;
        const char *other;
        QString sent;
    };
    // One byte per letter, so the 39 letters kept by left(39) are also 39 bytes.
    const QString fifty(50, QLatin1Char('n'));
    const Case cases[] = {
        {0xA5, "A long name of the new field", "NewChName", "ChnName", "A long name of the new field"},
        {0, "Door", "ChnName", "NewChName", "Door"},
        {0, fifty, "ChnName", "NewChName", fifty.left(39)}, // cut at the field's byte limit
    };
    ASSERT_TRUE(startDevice(2));
    for (const Case &c : cases) {
        ParamPages::install();
        // In the 0xA5 case the page already holds the name that is typed later. In the other cases
        // the page says "Door", so the 50-letter name reaches the panel only through the edit.
        defaultPages(c.newNameFlag == 0xA5 ? c.name : "Door", c.newNameFlag);
        PreviewVideoSetting *p = openPanel();
        EXPECT_EQ(p->road(), PreviewVideoSetting::Road::Param);
        ydLineEdit *edit = p->form().lineEdit_name;
        // Switched off before setText(), so that the edit's own limit has no part in the cut to 39
        // checked below.
        edit->limitOn = false;
        edit->setText(c.name);
        QTest::mouseClick(p->form().m_pBtnApply, Qt::LeftButton);
        const QList<QJsonObject> sets = waitSets(PreviewVideoSetting::kPageOsd, 1);
        // The table can record a set before its answer reaches the panel, so the success text is
        // awaited as well before the form and the picture are checked.
        ASSERT_TRUE(waitUntil([&] { return infoText(p) == languageText(18); }, 10000));
        const QJsonArray array = sets.last().value("array").toArray();
        ASSERT_EQ(array.size(), 2);
        const QJsonObject e = array.at(0).toObject();
        EXPECT_EQ(e.value(c.field).toString(), c.sent);
        // Both name fields in one element would leave open which of them counts, so the unused one
        // must be missing, not merely empty.
        EXPECT_FALSE(e.contains(c.other));
        EXPECT_EQ(e.value("ChnNamePos_X").toInt(), 200) << "positions go back in the device frame";
        EXPECT_EQ(e.value("DateTimePos_Y").toInt(), 500);
        EXPECT_EQ(e.value("DateMode").toInt(), 2);
        EXPECT_EQ(e.value("TimeMode").toInt(), 1);
        EXPECT_EQ(e.value("FontSize").toInt(), 3) << "fields the panel does not edit go back as read";
        // The key changes its name on the way: the page gives 80 as "fgAlpha" and the set carries
        // it as "Transparent".
        EXPECT_EQ(e.value("Transparent").toInt(), 80);
        // isNull() is false for a key that is missing, since that reads as undefined. The check
        // therefore holds only if "Covert" was sent with an explicit null.
        EXPECT_TRUE(e.value("Covert").isNull()) << "absent fields go back as null";
        EXPECT_EQ(array.at(1).toObject().value("ChnName").toString(), "Yard");
        EXPECT_EQ(p->pictureView()->nameLabel()->text(), c.sent);
        panel.reset();
    }
}

TEST_F(PanelParam, ApplyPutsThisChannelIntoTheOsdPageAsTheDeviceHoldsItNow)
{
    // The page holds every channel's OSD. Between the panel's opening and
    // Apply another client renames channel 2, or the page cannot be read.
    QJsonObject renamed = osdElement("Back door", 0);
    // A second difference besides the name, so that the comparison of whole elements also covers a
    // field other than the name.
    renamed["FontSize"] = 5;
    const struct Case {
        const char *what;
        QJsonArray pageAtApply; // empty: the page cannot be read
        bool sent;
    } cases[] = {
        {"another channel changed", QJsonArray{osdElement("Door", 0), renamed}, true},
        {"unchanged", QJsonArray{osdElement("Door", 0), osdElement("Yard", 0)}, true},
        {"the page cannot be read", QJsonArray{}, false},
    };
    ASSERT_TRUE(startDevice(2));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The last case expects no OSD set at all, after two cases that each sent one, so each
        // pass needs a table free of earlier sets.
        ParamPages::install();
        defaultPages();
        PreviewVideoSetting *p = openPanel();
        {
            // The page changes after openPanel(), so the panel has already read the old one. The
            // lock ends with this block because setPage() below takes the same mutex, and a
            // std::mutex cannot be locked twice by one thread.
            std::lock_guard<std::mutex> lock(ParamPages::mu);
            if (c.pageAtApply.isEmpty())
                ParamPages::pages.remove(PreviewVideoSetting::kPageOsd);
        }
        if (!c.pageAtApply.isEmpty())
            setPage(PreviewVideoSetting::kPageOsd, c.pageAtApply);
        p->form().lineEdit_name->setText("Porch");
        QTest::mouseClick(p->form().m_pBtnApply, Qt::LeftButton);
        if (!c.sent) {
            ASSERT_TRUE(waitUntil([&] { return infoText(p) == languageText(17); }, 10000));
            // An absent set proves nothing while work may still be under way, so the parameter
            // work is allowed to finish first.
            settleParams();
            EXPECT_TRUE(ParamPages::setsOf(PreviewVideoSetting::kPageOsd).isEmpty());
            EXPECT_TRUE(p->form().m_pBtnApply->isEnabled());
            panel.reset();
            continue;
        }
        const QList<QJsonObject> sets = waitSets(PreviewVideoSetting::kPageOsd, 1);
        ASSERT_TRUE(waitUntil([&] { return infoText(p) == languageText(18); }, 10000));
        const QJsonArray array = sets.last().value("array").toArray();
        ASSERT_EQ(array.size(), 2);
        EXPECT_EQ(array.at(0).toObject().value("ChnName").toString(), "Porch");
        // The other channel's element equals the page at the time of Apply, key for key. In the
        // first case that is "Back door" with FontSize 5, not the "Yard" read at opening. No null
        // fields are added to it, unlike this channel's element.
        EXPECT_EQ(array.at(1).toObject(), c.pageAtApply.at(1).toObject());
        panel.reset();
    }
}

TEST_F(PanelParam, ColourMaximaFollowTheDeviceKind)
{
    struct Case {
        int kind;
        int chroma;
        int max;
    };
    // For kind 1 the maximum depends on Chroma: 1 gives 255, 40 gives 100 and 0 gives 63. Kinds 3
    // and 0 both get Chroma 7 and still differ, 255 against 63, so there the kind makes the
    // difference.
    const Case cases[] = {{1, 1, 255}, {1, 40, 100}, {1, 0, 63}, {3, 7, 255}, {0, 7, 63}};
    ASSERT_TRUE(startDevice(2, {"Color"}, 4));
    for (const Case &c : cases) {
        // Set before openPanel(), so that one running device can serve all five kinds and chroma
        // values.
        device->m_devType = c.kind;
        defaultPages();
        // Replaces the colour page that defaultPages() just stored. The values 20 to 22 lie below
        // the smallest maximum, 63, so no range cuts them.
        setPage(PreviewVideoSetting::kPageColour,
                QJsonObject{{"Chroma", c.chroma}, {"Brightness", 20}, {"contrast", 21}, {"saturation", 22}});
        PreviewVideoSetting *p = openPanel();
        EXPECT_EQ(p->form().mBrightnessSlider->maximum(), c.max) << c.kind << "/" << c.chroma;
        EXPECT_EQ(p->form().mColorSpinBox->maximum(), c.max);
        EXPECT_EQ(p->form().mBrightnessSlider->value(), 20);
        // isHidden() tells whether the widget itself was hidden. isVisible() would also be false
        // for a shown widget on a tab that is not current.
        EXPECT_TRUE(p->form().mSharpnessSlider->isHidden());
        EXPECT_TRUE(p->form().combox_palette->isHidden());
        panel.reset();
    }
}

TEST_F(PanelParam, TwoSliderMovesBetweenTicksSendOneSetWithTheLastValues)
{
    ASSERT_TRUE(startDevice(2));
    defaultPages();
    PreviewVideoSetting *p = openPanel();
    p->form().mBrightnessSlider->setValue(10);
    p->form().mContrastSlider->setValue(60);
    // One for the loading and one for the two moves together: the second move joins the change
    // already staged.
    EXPECT_EQ(doneFalse, 2);
    pump(p);
    // The second tick must find nothing left to send; the size check below would show a repeated
    // set.
    pump(p);
    const QList<QJsonObject> sets = waitSets(PreviewVideoSetting::kPageColour, 1);
    ASSERT_TRUE(waitUntil([&] { return infoText(p) == languageText(18); }, 10000));
    ASSERT_EQ(ParamPages::setsOf(PreviewVideoSetting::kPageColour).size(), 1);
    // The set carries the complete colour page, so Chroma 1 and saturation 42 travel along
    // although no slider moved them.
    EXPECT_EQ(sets.at(0), (QJsonObject{{"key", 2}, {"Chroma", 1}, {"Brightness", 10}, {"contrast", 60},
                                       {"saturation", 42}}));
    EXPECT_EQ(setEnv.calls.count("log"), 1);
    EXPECT_EQ(doneTrue, 2) << "loading, then the set";
}

// A change staged for the next tick while an earlier set is answered: the
// frame's close comes back, with the result, only once the staged change
// was sent and answered; a frame closed before the next tick still sends it.
TEST_F(PanelParam, AChangeStagedBehindAnAnsweredSetIsNotLost)
{
    ASSERT_TRUE(startDevice(2));
    defaultPages();
    PreviewVideoSetting *p = openPanel();
    p->form().mBrightnessSlider->setValue(10);
    pump(p);
    // The brightness set has already left with contrast 41, so this change needs a set of its own
    // on the next tick.
    p->form().mContrastSlider->setValue(60);
    waitSets(PreviewVideoSetting::kPageColour, 1);
    settleParams();
    // Delivers an answer already posted to this thread. Without it, a count of 1 could just mean
    // that the answer had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(doneTrue, 1) << "said done with the contrast still unsent";
    EXPECT_EQ(infoText(p), languageText(19));

    pump(p);
    ASSERT_TRUE(waitUntil([&] { return infoText(p) == languageText(18); }, 10000));
    EXPECT_EQ(doneTrue, 2);
    EXPECT_EQ(waitSets(PreviewVideoSetting::kPageColour, 2).at(1).value("contrast").toInt(), 60);

    p->form().mSaturationSlider->setValue(5);
    // No pump() comes between the move and the close, so closing the panel has to send the staged
    // saturation itself.
    panel.reset();
    const QList<QJsonObject> sets = waitSets(PreviewVideoSetting::kPageColour, 3);
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets.at(2).value("saturation").toInt(), 5) << "the last change went with the frame";
}

TEST_F(PanelParam, DefaultSendsKeySixAndReadsTheColourAgain)
{
    ASSERT_TRUE(startDevice(2));
    defaultPages();
    PreviewVideoSetting *p = openPanel();
    // Opening the panel has already read the page, so the re-read is counted from here.
    const int reads = ParamPages::queries.count(PreviewVideoSetting::kPageColour);
    QTest::mouseClick(p->form().m_pBtnDefault, Qt::LeftButton);
    EXPECT_FALSE(p->form().m_pBtnDefault->isEnabled());
    pump(p);
    const QList<QJsonObject> sets = waitSets(PreviewVideoSetting::kPageColour, 1);
    EXPECT_EQ(sets.at(0).value("key").toInt(), 6);
    EXPECT_EQ(sets.at(0).value("Brightness").toInt(), 40);
    // The button comes back only after the re-read, which makes it the signal that the read count
    // below is final.
    ASSERT_TRUE(waitUntil([&] { return p->form().m_pBtnDefault->isEnabled(); }, 10000));
    EXPECT_EQ(ParamPages::queries.count(PreviewVideoSetting::kPageColour), reads + 1);
    // Loading ended once, at the opening: the re-read shows no loading text.
    EXPECT_EQ(infoText(p), languageText(18));
    EXPECT_EQ(doneTrue, 2) << "loading, then the set";
}

TEST_F(PanelParam, EachRecorderLightLevelIsSentAsAValueThatReadsBackAsThatLevel)
{
    ASSERT_TRUE(startDevice(2, {"Color", "Floodlight"}, 3));
    defaultPages();
    PreviewVideoSetting *p = openPanel();
    ASSERT_EQ(p->road(), PreviewVideoSetting::Road::Param);
    EXPECT_FALSE(p->form().combox_Lightlevel->isHidden());
    EXPECT_EQ(p->form().combox_Lightlevel->currentIndex(), 1) << "50 is the middle level";
    // Low, High, then Middle: each set, then the panel opened again reads
    // what the device kept.
    int sent = 0;
    // The list starts at 1, and this order makes each step a real change. Setting a combo box to
    // the index it already has emits no change signal, so nothing would be staged.
    for (int level : {0, 2, 1}) {
        SCOPED_TRACE(level);
        p->form().combox_Lightlevel->setCurrentIndex(level);
        pump(p);
        // The table is not installed anew between levels, so the sets add up and the last one
        // belongs to this level.
        const QList<QJsonObject> sets = waitSets(PreviewVideoSetting::kPageLight, ++sent);
        ASSERT_EQ(sets.size(), sent);
        EXPECT_EQ(sets.last().value("LineOutVolume").toInt(), 3) << "the rest as the device reported it";
        // defaultPages() gives only seven light keys; the set still has its full fourteen.
        EXPECT_EQ(sets.last().size(), 14);
        p = openPanel();
        EXPECT_EQ(p->form().combox_Lightlevel->currentIndex(), level)
            << "sent " << sets.last().value("FloodLightValue").toInt();
    }
}

TEST_F(PanelParam, FailedSetIsShownAndTheDevicesColourComesBack)
{
    ASSERT_TRUE(startDevice(2));
    defaultPages();
    PreviewVideoSetting *p = openPanel();
    {
        std::lock_guard<std::mutex> lock(ParamPages::mu);
        ParamPages::setResult = -1;
    }
    p->form().mSaturationSlider->setValue(5);
    pump(p);
    ASSERT_TRUE(waitUntil([&] { return infoText(p) == languageText(17); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return p->form().mSaturationSlider->value() == 42; }, 10000));
    // Putting the slider back from 5 to 42 is the panel's own doing and must not count as an
    // operator's change. Another tick would send it if it had been staged, and the count below
    // would be 2.
    pump(p);
    settleParams();
    EXPECT_EQ(ParamPages::setsOf(PreviewVideoSetting::kPageColour).size(), 1);
}

TEST_F(PanelParam, EmptyPagesLeaveTheTabsDisabledAndSayLoadingFailed)
{
    ASSERT_TRUE(startDevice(2));
    PreviewVideoSetting *p = openPanel();
    EXPECT_EQ(infoText(p), languageText(51));
    EXPECT_FALSE(p->form().groupBox_rgb->isEnabled());
    EXPECT_FALSE(p->form().groupBox_name->isEnabled());
    // A disabled slider still takes setValue() from code and emits its signal, so the panel itself
    // has to refuse the change.
    p->form().mColorSlider->setValue(9);
    pump(p);
    settleParams();
    EXPECT_TRUE(ParamPages::setsOf(PreviewVideoSetting::kPageColour).isEmpty())
        << "no set made of values the device never gave";
}

} // namespace

namespace {

TEST_F(PanelParam, ApplyKeepsFormatsAndPositionsTheFormCannotShow)
{
    // The lists offer three date orders and two clocks; a device may report
    // others (date order 3 is "yyyy/MM/dd"). A name wider than the picture
    // sits left of the view's edge, which is no position in the device frame.
    struct Case {
        int dateMode, timeMode;
        QString name;
        int newNameFlag;
        int sentDate, sentTime, sentNameX;
    };
    // Needs the 0xA5 field, because "ChnName" would cut the name to 39 letters.
    const QString wide(120, QLatin1Char('W'));
    // In the first two rows a format missing from the lists, date order 3 or clock 7, goes back as
    // read. In the last row the label starts at a negative x in the view, and 0 is sent in place
    // of the page's 200.
    const Case cases[] = {
        {3, 1, "Door", 0, 3, 1, 200},
        {1, 7, "Door", 0, 1, 7, 200},
        {2, 0, wide, 0xA5, 2, 0, 0},
    };
    ASSERT_TRUE(startDevice(2));
    for (const Case &c : cases) {
        ParamPages::install();
        defaultPages(c.name, c.newNameFlag);
        QJsonObject e = osdElement(c.name, c.newNameFlag);
        e["DateMode"] = c.dateMode;
        e["TimeMode"] = c.timeMode;
        setPage(PreviewVideoSetting::kPageOsd, QJsonArray{e, osdElement("Yard", 0)});
        PreviewVideoSetting *p = openPanel();
        p->form().lineEdit_name->limitOn = false;
        QTest::mouseClick(p->form().m_pBtnApply, Qt::LeftButton);
        const QList<QJsonObject> sets = waitSets(PreviewVideoSetting::kPageOsd, 1);
        const QJsonObject sent = sets.last().value("array").toArray().at(0).toObject();
        EXPECT_EQ(sent.value("DateMode").toInt(), c.sentDate) << c.dateMode << "/" << c.timeMode;
        EXPECT_EQ(sent.value("TimeMode").toInt(), c.sentTime) << c.dateMode << "/" << c.timeMode;
        EXPECT_EQ(sent.value("ChnNamePos_X").toInt(), c.sentNameX) << c.name.size();
        EXPECT_EQ(sent.value("DateTimePos_Y").toInt(), 500);
        panel.reset();
    }
    // A format the operator picks still goes out.
    ParamPages::install();
    defaultPages();
    QJsonObject e = osdElement("Door", 0);
    e["DateMode"] = 3;
    setPage(PreviewVideoSetting::kPageOsd, QJsonArray{e});
    PreviewVideoSetting *p = openPanel();
    // Choosing an entry overrides the kept date order: index 1 is sent as DateMode 1, not the 3
    // the page held.
    p->form().combox_dateFormat->setCurrentIndex(1);
    QTest::mouseClick(p->form().m_pBtnApply, Qt::LeftButton);
    EXPECT_EQ(waitSets(PreviewVideoSetting::kPageOsd, 1).last().value("array").toArray().at(0).toObject().value(
                  "DateMode").toInt(), 1);
}

TEST_F(PanelParam, LogoutWithASetStagedLetsThePanelBeClosed)
{
    // A device that is gone answers no set: what was staged or in flight
    // counts as failed, so the frame's close button comes back.
    ASSERT_TRUE(startDevice(2));
    defaultPages();
    PreviewVideoSetting *p = openPanel();
    const int closedBefore = doneTrue;
    p->form().mBrightnessSlider->setValue(10);
    // A second page is staged beside the colour, yet doneFalse rises only once for both.
    p->form().m_pLightControl->setCurrentIndex(0);
    EXPECT_EQ(doneFalse, 2) << "staged: the close button is off";
    emit device->DevLogout(quint64(device->m_id), -1);
    // Checked straight after the signal, without waiting. Two pages were staged, but the close is
    // given back exactly once.
    EXPECT_EQ(doneTrue, closedBefore + 1) << "the close button is back";
    EXPECT_EQ(infoText(p), languageText(17));
    // The logout must have dropped the staged changes as well as reporting them failed, so this
    // tick has nothing to send.
    pump(p);
    settleParams();
    EXPECT_TRUE(ParamPages::setsOf(PreviewVideoSetting::kPageColour).isEmpty());
    EXPECT_TRUE(ParamPages::setsOf(PreviewVideoSetting::kPageLight).isEmpty());
}

} // namespace
