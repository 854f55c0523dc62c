// The alarm channels of a plate: what the chooser opens on, and what the
// plate keeps of the choice (nothing when it is its group's own).

#include "library_support.h"
#include "platealarmchannels.h"
#include "ydalarmoutwidget.h"
#include "ydclientsvgpushbtn.h"
#include "widget_voiceprompts.h"
#include "ydmodifylpinfowidget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

using librarytest::LibraryTest;

// A choice is a row of bytes with one bit per channel, lowest bit first: channel c is bit c % 8 of
// element c / 8. mergeChoice lays the chosen bytes over the current array and returns an empty
// array when the result equals the group's.
TEST(PlateAlarmChoice, TheGroupsOwnChoiceIsStoredEmpty)
{
    struct Case {
        const char *what;
        QJsonArray current;
        QList<quint8> chosen;
        int channels;
        QJsonArray group;
        QJsonArray expected;
    };
    // 12 or 16 channels take two elements, 8 take one. With 8 channels {1, 1, 7} has only element
    // 0 replaced, giving {2, 1, 7}. With 16 channels and the single byte 0x01 the missing second
    // byte counts as 0, so {9, 9} becomes {1, 0}.
    const Case cases[] = {
        {"12 channels fill elements 0 and 1", {}, {0x05, 0x02}, 12, {}, {5, 2}},
        {"the group's choice follows the group", {}, {0x03, 0x00}, 12, {3, 0}, {}},
        {"one channel more than the group", {}, {0x03, 0x08}, 12, {3, 0}, {3, 8}},
        {"elements past the channels stay", {1, 1, 7}, {0x02}, 8, {}, {2, 1, 7}},
        {"fewer bytes than channels count as 0", {9, 9}, {0x01}, 16, {}, {1, 0}},
        {"a group array shorter than the plate's differs", {}, {0x03, 0x00}, 12, {3}, {3, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platealarm::mergeChoice(c.current, c.chosen, c.channels, c.group), c.expected) << c.what;
    // 0x05 has bits 0 and 2 set. 0x82 has bits 1 and 7 set in the second element, which gives 8 +
    // 1 = 9 and 8 + 7 = 15.
    EXPECT_EQ(platealarm::channelsOf({0x05, 0x82}), QList<int>({0, 2, 9, 15}));
}

class PlateAlarmFormTest : public LibraryTest {};

// Driven through the form's button: the chooser opens on the group's
// channels, a confirmed choice lands in the record, a cancelled one not.
TEST_F(PlateAlarmFormTest, TheChannelButtonEditsTheRecord)
{
    DeviceIteminfo *d = addRecorder("Recorder A")->device.get();
    d->m_channelNum = 12;
    // The 3 in element 0 is bits 0 and 1, so the group alarms on channels 0 and 1. Element 1
    // covers channels 8 to 11 and is 0.
    d->m_plateGroups.insert(5, QJsonObject{{"Id", 5}, {"Name", "Lot"}, {"EnableChnAlarm", QJsonArray{3, 0}}});
    EXPECT_EQ(platealarm::groupAlarmChannels(d, 5), QJsonArray({3, 0}));
    // No group (-1) and an id the device does not hold (6) both give an empty array rather than an
    // error.
    EXPECT_TRUE(platealarm::groupAlarmChannels(d, -1).isEmpty());
    EXPECT_TRUE(platealarm::groupAlarmChannels(d, 6).isEmpty());

    // The form works on this record through a pointer, so the record is declared first and
    // outlives it.
    LPInfo record;
    record.Id = "AB123";
    ydModifyLPInfoWidget form(&record, d, 0, false);
    form.setGroupId(5);
    platealarm::installChannelStep(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // The hook below captures these by reference. Each step sets toggle and confirm before it
    // clicks, and reads opened and openedChecked afterwards.
    QList<int> toggle;
    bool confirm = true;
    QList<int> openedChecked;
    int opened = 0;
    // Stands in for running the dialog: it acts on the chooser as an operator would and returns
    // the result the form then evaluates. The boxes are read before the toggles, so openedChecked
    // is the state on opening.
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        auto *chooser = qobject_cast<ydAlarmOutWidget *>(content);
        if (!chooser)
            return -1;
        ++opened;
        EXPECT_EQ(title, languageText(1425));
        EXPECT_EQ(chooser->boxes().size(), 12);
        openedChecked.clear();
        for (int i = 0; i < chooser->boxes().size(); ++i)
            if (chooser->boxes().at(i)->isChecked())
                openedChecked << i;
        for (int i : toggle)
            chooser->boxes().at(i)->click();
        // Stays -1, a cancel, unless the chooser reports something else through doneRequest.
        int result = -1;
        QObject::connect(chooser, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
        QTest::mouseClick(confirm ? chooser->okButton() : chooser->cancelButton(), Qt::LeftButton);
        return result;
    };

    // Channel 9 is bit 1 of element 1, which adds 2 there: the group's {3, 0} becomes the plate's
    // own {3, 2}.
    toggle = {9};
    QTest::mouseClick(form.form().m_AlarmChannelbtn, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(openedChecked, QList<int>({0, 1})) << "no choice of its own: the group's";
    EXPECT_EQ(record.EnableChnAlarm, QJsonArray({3, 2}));

    // Switching channel 0 off would give {2, 2} if it were stored, so an unchanged {3, 2} shows
    // that the cancel was respected.
    toggle = {0};
    confirm = false;
    QTest::mouseClick(form.form().m_AlarmChannelbtn, Qt::LeftButton);
    EXPECT_EQ(openedChecked, QList<int>({0, 1, 9})) << "the plate's own choice";
    EXPECT_EQ(record.EnableChnAlarm, QJsonArray({3, 2})) << "cancelled";

    // Clicking 9 again unchecks it. The choice is then {3, 0}, the same as the group's, and is
    // therefore stored as empty.
    toggle = {9};
    confirm = true;
    QTest::mouseClick(form.form().m_AlarmChannelbtn, Qt::LeftButton);
    EXPECT_TRUE(record.EnableChnAlarm.isEmpty()) << "back to the group's channels";
    EXPECT_EQ(record.Id, "AB123") << "the dialog writes no typed text";
}

} // namespace

namespace {

// The prompts button opens the schedule editor on the plate's arrays; only
// a confirmed run writes them back.
TEST_F(PlateAlarmFormTest, ThePromptsButtonEditsTheSchedule)
{
    DeviceIteminfo *d = addRecorder("Recorder A")->device.get();
    d->m_channelNum = 4;
    LPInfo record;
    record.Id = "CD456";
    ydModifyLPInfoWidget form(&record, d, 0, true);
    platealarm::installChannelStep(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The cancelled run comes first, while the arrays are still empty, so anything it wrote would
    // show.
    bool confirm = false;
    int opened = 0;
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        auto *editor = qobject_cast<Widget_VoicePrompts *>(content);
        if (!editor)
            return -1;
        ++opened;
        EXPECT_EQ(title, languageText(2233));
        int result = -1;
        QObject::connect(editor, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
        QTest::mouseClick(confirm ? editor->okButton() : editor->cancelButton(), Qt::LeftButton);
        return result;
    };
    QTest::mouseClick(form.form().m_PromptsBtn, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(record.VoicePromptsTm.isEmpty()) << "cancelled";
    confirm = true;
    QTest::mouseClick(form.form().m_PromptsBtn, Qt::LeftButton);
    EXPECT_EQ(opened, 2);
    // The channel and time arrays are expected to have the same length after a confirmed run.
    EXPECT_EQ(record.VoicePromptsChn.size(), record.VoicePromptsTm.size());
    EXPECT_FALSE(record.VoicePromptsTm.isEmpty()) << "the editor's schedule is the plate's now";
}

} // namespace
