// The person dialogs without a recorder: the group chooser's lists, the age
// field, the snapped record views, replies handed to the dialogs (each takes
// only its own), the extra pictures' reply handling and the picture bounds.
#include "crafted_png.h"
#include "faceperson_support.h"

#include "addfacetogrpwidget.h"
#include "alarmprocesswidgets.h"
#include "facepictures.h"
#include "language_text.h"
#include "ydcombobox.h"
#include "ydchanneldata.h"
#include "ydcomparepicwidget.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace persontest;

namespace {

// Drives the person dialogs by hand: a test fills the shared device with groups, builds a dialog
// on it, feeds it a record, keystrokes, clicks or a hub signal, and reads the outcome from the
// widgets in its form. The fixture shares a hub, a toast holder and a device; SetUp links them
// before a test and TearDown unlinks them after it. Replies are built from reply and idOf and
// emitted on the hub, so no recorder answers. Device data has to be in place before a dialog is
// built or filled. The last test leaves the dialogs aside and checks the picture helpers on
// strings and files.
class PersonDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Loaded once for the suite. Expected texts are looked up by number with languageText, so
        // the tests compare against the same table and not against literals.
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        // Registered by name so that a signal carrying this type can be recorded by a QSignalSpy
        // or queued.
        qRegisterMetaType<ResultType>("ResultType");
    }
    void SetUp() override
    {
        // Toasts go to the fixture's own object, which is what lets toastText read them.
        Model_MsgHelper::setInstance(&toasts);
        device.m_name = QStringLiteral("Gate NVR");
        device.m_faceOperate = &hub;
    }
    void TearDown() override
    {
        // The hub and the toast holder are members of the fixture, so the pointers to them are
        // dropped before the members are destroyed; the global instance would otherwise outlive
        // its object.
        device.m_faceOperate = nullptr;
        Model_MsgHelper::setInstance(nullptr);
    }
    // A popup that is missing or hidden counts as no toast, so the text of an earlier, hidden one
    // is not mistaken for a new one.
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    // A reply as the hub hands it to the dialogs.
    static QJsonObject reply(const QString &msgId, QJsonObject data)
    {
        // The id goes inside the data, and the argument is a copy, so a caller can send the same
        // object under several ids. The outer result is fixed to success: a refusal by the device
        // is expressed through "Result" in the data.
        data.insert("MsgId", msgId);
        return QJsonObject{{"result", "success"}, {"data", data}};
    }
    // Builds the id a dialog's own request would carry. For "addFaces" and a dialog whose tag is T
    // it gives FaceItemInfo_addFaces_ZEZ_T; pairing one dialog's tag with another's action makes a
    // reply that neither should take.
    static QString idOf(const FaceItemInfo &d, const char *action)
    {
        return QStringLiteral("FaceItemInfo_%1_ZEZ_%2").arg(QLatin1String(action), d.msgIdTag());
    }

    Model_MsgHelper toasts;
    FaceOperateObj hub;
    DeviceIteminfo device{false};
};

// Keeps the order of the items, so comparing with a list also checks the sorting.
QStringList comboTexts(const YdXPComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

TEST_F(PersonDialogTest, GroupChooserListsGroupsThatTakeEntries)
{
    // This is 1099511627781. Its low 32 bits are 5, so a narrowed id would come back as 5; being
    // below 2^53 it also fits a JSON number held as a double.
    const qint64 wide = (qint64(1) << 40) + 5; // a device id beyond 32 bits
    struct Case {
        const char *what;
        QMap<qint64, QString> faces;
        QMap<qint64, QString> plates;
        // Picks the map the chooser reads: 0 the face groups, 1 the plate groups. Any kind beyond
        // these, tried with 2, lists nothing even though both maps are filled.
        int kind;
        QStringList listed;
        qint64 chosen; // group of the first item after the add button
    };
    // In the first row the map orders the ids 3, 4, 7, 12. Both Stranger groups, 4 and 12, drop
    // out, which leaves VIP and Staff in id order, so the add button picks 3. A chosen value of -1
    // means that nothing could be picked.
    const Case cases[] = {
        {"built-in face groups are left out", {{4, "Stranger"}, {7, "Staff"}, {12, "Stranger"}, {3, "VIP"}}, {}, 0,
         {"VIP", "Staff"}, 3},
        {"only built-in face groups", {{4, "Main"}, {8, "Stranger"}}, {}, 0, {}, -1},
        {"no face groups", {}, {}, 0, {}, -1},
        {"plate group 3 is left out, a plate Stranger is not", {}, {{3, "Block"}, {5, "Stranger"}}, 1,
         {"Stranger"}, 5},
        {"64-bit group ids stay whole", {{wide, "Far"}}, {}, 0, {"Far"}, wide},
        {"an unknown kind lists nothing", {{7, "Staff"}}, {{5, "Cars"}}, 2, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The device outlives the loop, so groups of the previous case would show up in the next
        // one.
        device.m_faceGroups.clear();
        device.m_plateGroups.clear();
        for (auto it = c.faces.cbegin(); it != c.faces.cend(); ++it)
            device.m_faceGroups.insert(it.key(), QJsonObject{{"Id", it.key()}, {"Name", it.value()}});
        for (auto it = c.plates.cbegin(); it != c.plates.cend(); ++it)
            device.m_plateGroups.insert(it.key(), QJsonObject{{"Id", it.key()}, {"Name", it.value()}});
        // Built after the maps are filled, because its list is read right after construction.
        AddFaceToGrpWidget chooser(&device, c.kind);
        QSignalSpy done(&chooser, &Widget_DialogBase::doneRequest);
        EXPECT_EQ(comboTexts(chooser.form().m_ComGrp), c.listed);
        EXPECT_EQ(chooser.form().m_BtnAdd->text(), languageText(720));
        // An empty list leaves nothing to add to.
        EXPECT_EQ(chooser.form().m_BtnAdd->isEnabled(), !c.listed.isEmpty());
        // The combo box may already show its first item, but no group counts as chosen until the
        // button is clicked.
        EXPECT_EQ(chooser.groupId(), -1);
        // With an empty list the button is disabled, so the click changes nothing: the id stays -1
        // and no done signal is sent.
        QTest::mouseClick(chooser.form().m_BtnAdd, Qt::LeftButton);
        EXPECT_EQ(chooser.groupId(), c.chosen);
        EXPECT_EQ(done.size(), c.listed.isEmpty() ? 0 : 1);
    }
}

TEST_F(PersonDialogTest, AgeFieldTakesTwoDigitsOrUpTo255)
{
    FaceItemInfo dialog(FaceItemInfo::AddPerson, &device, {});
    ydBaseLineEdit *age = dialog.form().m_EdtAge;
    // The limit works on the text so far. For "256" the 2 and the 5 are taken and the 6 is refused
    // because 256 exceeds 255, which leaves 25; "1000" stops at 100. A leading zero stays, since
    // the field keeps text and not a number.
    const struct {
        const char *typed;
        const char *shown;
    } cases[] = {
        {"7", "7"}, {"07", "07"}, {"99", "99"}, {"100", "100"}, {"255", "255"},
        {"256", "25"}, {"1000", "100"}, {"3x", "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        age->clear();
        // Typed key by key, so that a refused key leaves the earlier ones standing. Setting the
        // whole text at once would not exercise this.
        QTest::keyClicks(age, c.typed);
        EXPECT_EQ(age->text(), c.shown);
    }
}

// The snapped side of the view by record, mode and match.
TEST_F(PersonDialogTest, SnappedRecordViews)
{
    // Two groups that differ in policy: policy 1 has a text to show, policy 3 has none. Group 99,
    // used further down, is deliberately absent from the device.
    device.m_faceGroups.insert(7, QJsonObject{{"Id", 7}, {"Name", "Staff"}, {"Policy", 1}});
    device.m_faceGroups.insert(8, QJsonObject{{"Id", 8}, {"Name", "Guests"}, {"Policy", 3}});
    // The snapped picture and the background differ in colour and size, so a view that mixes them
    // up fails the byte comparison.
    const QString snap = pictureText(Qt::red);
    const QString back = pictureText(Qt::blue, QSize(160, 90));
    // An empty string for gender, expression, age, plate id, similarity or policy means that the
    // field is hidden. Capture type and group are compared by text alone, whether visible or not.
    struct Case {
        const char *what;
        int mode;
        bool matched;
        QJsonObject record;
        QString channel, start, captureType, gender, expression, age, plateId, similarity, group, policy;
        bool addButtons, personSide, scoreRow, snapIdRow;
        QString snapPictureKey;
        // Has a default so that just the row with a device name in its record needs to give one.
        QString deviceName = QStringLiteral("Gate NVR");
    };
    // Channels count from 0 in records and from 1 on screen, so Chn 2 reads CH3. An age of -1 is
    // still shown, with a text in place of the number, unlike a missing gender or expression,
    // which hides its field.
    const QJsonObject face{{"Type", 0},        {"Chn", 2},        {"StartTime", 0},      {"EndTime", 90061},
                           {"Gender", 2},      {"Expression", 5}, {"fAttrAge", -1},      {"Score", 88},
                           {"SnapId", 31},     {"Image2", snap},  {"Image4", back}};
    // Covers both ways an attribute can be lacking: gender is null, expression is not there at
    // all. A record without a channel counts as channel 0 and reads CH1.
    QJsonObject noAttrs = face;
    noAttrs.insert("Gender", QJsonValue::Null);
    noAttrs.remove("Expression");
    noAttrs.remove("Chn");
    noAttrs.insert("Score", 12.5);
    QJsonObject matched = face;
    matched.insert("Id", 41);
    matched.insert("GrpId", 7);
    // Similarity is already a percentage: 87.5 reads 87.50%, and the 0.5 of the next record reads
    // 0.50%, not 50%.
    matched.insert("Similarity", 87.5);
    QJsonObject unknownGroup = matched;
    unknownGroup.insert("GrpId", 99);
    unknownGroup.insert("Similarity", 0.5);
    QJsonObject policy3 = matched;
    policy3.insert("GrpId", 8);
    // The record holds a numeric Id as well as a SnapId, and the SnapId P-77 is the one shown.
    // Image2 carries the background here, so the picture has to come from PlateImg.
    const QJsonObject plate{{"Type", 10},      {"alarmType", "PlateInfo"}, {"Id", 5},   {"SnapId", "P-77"},
                            {"PlateImg", snap}, {"BgImg", back},           {"Image2", back}, {"Chn", 0}};
    // With no picture in the record the expected bytes are empty, and the id field shows a text
    // instead of vanishing.
    const QJsonObject plateNoIds{{"Type", 10}, {"alarmType", "PlateInfo"}};
    // A SnapId without a score: here the snap id row shows on its own.
    const QJsonObject object{{"Type", 20}, {"ObjectImage", snap}, {"Background", back}, {"SnapId", 4}};
    QJsonObject namedDevice = face;
    namedDevice.insert("DeviceName", "Yard NVR");
    // A null is present in the record yet must act like a missing name, so that the device's own
    // name is used.
    QJsonObject nullDevice = face;
    nullDevice.insert("DeviceName", QJsonValue::Null);
    const Case cases[] = {
        {"unmatched face", 2, false, face, "CH3", "1970-01-01 00:00:00", languageText(2445), languageText(927),
         languageText(1356), languageText(648), "", "", "", "", true, false, true, false, "Image2"},
        {"attributes absent or null are hidden", 2, false, noAttrs, "CH1", "1970-01-01 00:00:00", languageText(2445),
         "", "", languageText(648), "", "", "", "", true, false, true, false, "Image2"},
        {"matched face", 2, true, matched, "CH3", "1970-01-01 00:00:00", languageText(2445), languageText(927),
         languageText(1356), languageText(648), "", "87.50%", "Staff", languageText(931), false, true, true, false,
         "Image2"},
        {"unknown group", 2, true, unknownGroup, "CH3", "1970-01-01 00:00:00", languageText(2445),
         languageText(927), languageText(1356), languageText(648), "", "0.50%", "", "", false, true, true, false,
         "Image2"},
        {"policy 3 has no text", 2, true, policy3, "CH3", "1970-01-01 00:00:00", languageText(2445),
         languageText(927), languageText(1356), languageText(648), "", "87.50%", "Guests", "", false, true, true,
         false, "Image2"},
        {"plate with a numeric id shows its snap id", 2, false, plate, "CH1", "1970-01-01 00:00:00",
         languageText(2222), "", "", "", "P-77", "", "", "", false, false, false, false, "PlateImg"},
        {"plate without ids", 3, false, plateNoIds, "CH1", "1970-01-01 00:00:00", languageText(2222), "", "", "",
         languageText(648), "", "", "", false, false, false, false, "PlateImg"},
        {"object search hit", 5, false, object, "CH1", "1970-01-01 00:00:00", "", "", "", "", "", "", "", "",
         false, false, false, true, "ObjectImage"},
        {"the record's device name", 2, false, namedDevice, "CH3", "1970-01-01 00:00:00", languageText(2445),
         languageText(927), languageText(1356), languageText(648), "", "", "", "", true, false, true, false, "Image2",
         "Yard NVR"},
        {"a null device name is no name: the device's own", 2, false, nullDevice, "CH3", "1970-01-01 00:00:00",
         languageText(2445), languageText(927), languageText(1356), languageText(648), "", "", "", "", true, false,
         true, false, "Image2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // showSnapInfo fills and hides fields first, then the dialog is shown. isVisible is false
        // for a child of a window that is not shown, so without show the visibility checks would
        // say nothing.
        FaceItemInfo dialog(c.mode, &device, c.record);
        dialog.showSnapInfo(c.matched);
        dialog.show();
        const FaceItemInfo::Form &f = dialog.form();
        EXPECT_EQ(f.m_LeftEdtSnapDev->text(), c.deviceName);
        EXPECT_EQ(f.m_LeftEdtSnapCh->text(), c.channel);
        EXPECT_EQ(f.m_LeftEdtSnapStartTime->text(), c.start);
        EXPECT_EQ(f.m_LeftEdtCapType->text(), c.captureType);
        // The text is read from a visible label only, so leftovers in a hidden one do not count.
        EXPECT_EQ(f.m_LabSnapGender->isVisible() ? f.m_LabSnapGender->text() : QString(), c.gender);
        // The caption goes with its value: no gender, no caption.
        EXPECT_EQ(f.m_LabGender->isVisible(), !c.gender.isEmpty());
        EXPECT_EQ(f.m_LabSnapExpression->isVisible() ? f.m_LabSnapExpression->text() : QString(), c.expression);
        EXPECT_EQ(f.m_LabSnapAge->isVisible() ? f.m_LabSnapAge->text() : QString(), c.age);
        EXPECT_EQ(f.m_LeftEdtFaceId->isVisible() ? f.m_LeftEdtFaceId->text() : QString(), c.plateId);
        EXPECT_EQ(f.m_LeftEdtSimilarity->isVisible() ? f.m_LeftEdtSimilarity->text() : QString(), c.similarity);
        EXPECT_EQ(f.m_EdtGroup->text(), c.group);
        EXPECT_EQ(f.m_LeftEdtAlarmPolicy->isVisible() ? f.m_LeftEdtAlarmPolicy->text() : QString(), c.policy);
        EXPECT_EQ(f.m_BtnAddTo->isVisible(), c.addButtons);
        EXPECT_EQ(f.m_BtnExitAdd->isVisible(), c.addButtons);
        EXPECT_EQ(f.m_RightWidget->isVisible(), c.personSide);
        EXPECT_EQ(f.m_BtnModify->isVisible(), c.personSide);
        EXPECT_FALSE(f.m_BtnOK->isVisible());
        EXPECT_EQ(f.m_LeftEdtSnapScore->isVisible(), c.scoreRow);
        // Two ways to get the row. Faces have a score row and SnapId 31, so it shows; the plate
        // has SnapId P-77 but no score row, so it stays hidden; the object search hit gets it
        // through snapIdRow.
        EXPECT_EQ(f.m_LeftEdtSnapId->isVisible(), c.snapIdRow || (c.record.contains("SnapId") && c.scoreRow));
        if (f.m_LeftEdtSnapId->isVisible()) {
            EXPECT_EQ(f.m_LabId->text(), QStringLiteral("Snap ID"));
        }
        // Compared byte for byte with the decoded record, so the view has to keep the picture as
        // received and not encode it again.
        EXPECT_EQ(f.m_LabSnapPic->picData(),
                  QByteArray::fromBase64(c.record.value(c.snapPictureKey).toString().toLatin1()));
        // A match brings up the person's side for reading: the fields are locked while the modify
        // button is offered.
        if (c.matched) {
            EXPECT_TRUE(f.m_EdtName->isReadOnly());
            EXPECT_FALSE(f.m_ComSex->isEnabled());
        }
    }
}

// The channel row takes the device tree's name of the record's channel on
// the dialog's own device; only without one does it read "CH" and a number.
TEST_F(PersonDialogTest, ChannelNameComesFromTheDeviceTree)
{
    ydTreeModel tree;
    YdEquipmentModel list;
    DeviceIteminfo other(false);
    // Distinct device ids are what separates the channels below, since their numbers alone do not
    // say which recorder they belong to.
    device.m_id = 21;
    other.m_id = 22;
    // The tree leaves out channels of devices of unknown kind.
    device.m_devType = other.m_devType = 1;
    // Devices and the group go in before the channels, whose rows refer to both by id.
    list.addDevice(&device, false);
    list.addDevice(&other, false);
    auto *group = new ydGroupData;
    group->setId(500);
    group->setName("Site");
    ASSERT_TRUE(tree.addGroup(group, false));
    const struct {
        qint64 deviceId;
        int number;
        const char *name;
    } channels[] = {{21, 0, "Door"}, {21, 2, "Yard"}, {22, 1, "Other recorder's"}};
    // Row ids run from 901 and have nothing to do with channel numbers, so a lookup by the wrong
    // one finds no name.
    quint64 id = 900;
    for (const auto &c : channels) {
        auto *ch = new ydChannelData;
        ch->row.ID = ++id;
        ch->row.GroupID = 500;
        ch->row.DeviceID = c.deviceId;
        ch->row.NO = quint64(c.number);
        ch->row.Name = QString::fromLatin1(c.name);
        ASSERT_TRUE(tree.addChannel(ch, false));
    }
    // The last case asks for channel 1 on device 21. The tree has a channel 1, but on device 22,
    // so the lookup has to match device and number together; finding none, the view falls back to
    // 1 + 1, CH2.
    const struct {
        const char *what;
        QJsonObject record;
        QString shown;
    } cases[] = {
        {"no channel number is channel 0", QJsonObject{{"Type", 0}}, "Door"},
        {"a named channel", QJsonObject{{"Type", 0}, {"Chn", 2}}, "Yard"},
        {"another device's channel is not this one's", QJsonObject{{"Type", 0}, {"Chn", 1}}, "CH2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FaceItemInfo dialog(FaceItemInfo::ShowLiveFace, &device, c.record);
        dialog.showSnapInfo(false);
        EXPECT_EQ(dialog.form().m_LeftEdtSnapCh->text(), c.shown);
    }
}

TEST_F(PersonDialogTest, SearchHitViewHasNoCaptureTypeAndHideEditWidgetsLeavesNoButtons)
{
    QJsonObject hit{{"Type", 0}, {"Id", 3}, {"GrpId", 7}, {"FaceImage", pictureText(Qt::green)}};
    FaceItemInfo dialog(FaceItemInfo::ShowFaceSearchHit, &device, hit);
    dialog.showSnapInfo(true);
    // Called after showSnapInfo(true), which brings up the modify button for a match, so that the
    // buttons of that view are covered too.
    dialog.hideEditWidgets();
    dialog.show();
    const FaceItemInfo::Form &f = dialog.form();
    EXPECT_FALSE(f.m_LeftEdtCapType->isVisible());
    EXPECT_FALSE(f.m_LeftEdtSimilarity->isVisible());
    EXPECT_FALSE(f.m_LeftEdtAlarmPolicy->isVisible());
    // FaceImage is the one picture in this record, so a search hit must be read from that key and
    // not from Image2.
    EXPECT_FALSE(f.m_LabSnapPic->picData().isEmpty());
    // The search goes through all nested children, so a button added to any panel later is checked
    // as well.
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        EXPECT_FALSE(b->isVisible()) << b->text().toStdString();
}

TEST_F(PersonDialogTest, EachDialogTakesOnlyItsOwnReplies)
{
    // Both dialogs listen to the same hub and device at once, so the message id alone tells their
    // replies apart.
    FaceItemInfo add(FaceItemInfo::AddPerson, &device, {});
    add.setAddGroup(7);
    FaceItemInfo modify(FaceItemInfo::ModifyPerson, &device, {{"Id", 3}});
    QSignalSpy addDone(&add, &Widget_DialogBase::doneRequest);
    QSignalSpy modifyDone(&modify, &Widget_DialogBase::doneRequest);
    // A result of 0 is the device's yes. Further down a 4 is a refusal with its own text, and an
    // empty list is not taken as a yes either.
    const QJsonObject ok{{"Result", QJsonArray{0}}};

    // The add dialog's reply reaches both: only the add dialog ends.
    emit hub.FaceItemInfo_Req(reply(idOf(add, "addFaces"), ok), &device);
    EXPECT_EQ(addDone.size(), 1);
    EXPECT_EQ(modifyDone.size(), 0);
    // A modify reply tagged for the add dialog is nobody's.
    emit hub.FaceItemInfo_Req(reply(idOf(add, "modifyFaces"), ok), &device);
    EXPECT_EQ(modifyDone.size(), 0);
    // Another dialog's person never lands in this one's fields, nor does an
    // untagged reply or one of another device.
    DeviceIteminfo other(false);
    // The next three replies carry the same person and each breaks one condition: the tag of
    // another dialog, no tag, another device. The fourth meets them all and is the first to be
    // taken.
    const QJsonObject person{{"FaceInfo", QJsonArray{QJsonObject{{"Name", "Ann"}, {"Age", 31}, {"Sex", 1}}}}};
    emit hub.FaceItemInfo_Req(reply(idOf(add, "getAddedFacesById"), person), &device);
    emit hub.FaceItemInfo_Req(reply("FaceItemInfo_getAddedFacesById_ZEZ", person), &device);
    emit hub.FaceItemInfo_Req(reply(idOf(modify, "getAddedFacesById"), person), &other);
    // Checked before the fitting reply, because afterwards a person taken too early could not be
    // told from the right one.
    EXPECT_TRUE(modify.personRecords().isEmpty());
    emit hub.FaceItemInfo_Req(reply(idOf(modify, "getAddedFacesById"), person), &device);
    ASSERT_EQ(modify.personRecords().size(), 1);
    EXPECT_EQ(modify.form().m_EdtName->text(), "Ann");
    EXPECT_EQ(modify.form().m_EdtAge->text(), "31");
    EXPECT_EQ(modify.form().m_ComSex->currentIndex(), 1);
    // A refused modify keeps the dialog open with its toast.
    emit hub.FaceItemInfo_Req(reply(idOf(modify, "modifyFaces"), {{"Result", QJsonArray{4}}}), &device);
    EXPECT_EQ(modifyDone.size(), 0);
    EXPECT_EQ(toastText(), languageText(929));
    emit hub.FaceItemInfo_Req(reply(idOf(modify, "modifyFaces"), {{"Result", QJsonArray{}}}), &device);
    EXPECT_EQ(modifyDone.size(), 0);
}

TEST_F(PersonDialogTest, ExtraPictureReplies)
{
    FaceItemInfo dialog(FaceItemInfo::ModifyPerson, &device, {{"Id", 3}});
    dialog.show();
    const FaceItemInfo::Form &f = dialog.form();
    // With no pictures there is nothing to remove, so the button is hidden until some arrive.
    EXPECT_FALSE(f.m_BtnRemove->isVisible());
    const QString a = pictureText(Qt::red), b = pictureText(Qt::green);
    const QJsonObject faces{{"ExtFaceInfo", QJsonArray{QJsonObject{{"Id", 11}, {"Image1", a}},
                                                       QJsonObject{{"Id", 12}, {"Image1", b}}}}};
    emit hub.FaceItemInfo_Req(reply(idOf(dialog, "getExtraFaces"), faces), &device);
    ASSERT_EQ(f.m_WidgetImage->count(), 2);
    // The dialog's own list and the picture strip must stay the same length, as pictures are taken
    // out of both together.
    EXPECT_EQ(dialog.extraFaces().size(), 2);
    EXPECT_TRUE(f.m_BtnRemove->isVisible());
    // The delete reply takes out the pictures of the request the device
    // removed; one it refused, or gave no result for, stays and is told.
    struct Case {
        const char *what;
        QJsonObject answer;
        int left;
        bool told;
    };
    // The order matters, as the rows share one dialog. The two failures come first and must leave
    // the picture in place and ticked; the third row then removes it with no new tick. The told
    // text carries the number of pictures kept, here 1.
    const Case cases[] = {
        {"refused", {{"Result", QJsonArray{7}}}, 2, true},
        {"no result", {}, 2, true},
        {"removed", {{"Result", QJsonArray{0}}}, 1, false},
    };
    f.m_WidgetImage->checkBox(0)->setChecked(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the toast of the previous row, which would otherwise be read as this row's. There
        // is no popup until the first toast.
        if (toasts.popup())
            toasts.popup()->hide();
        // The click has to come before the reply: the answer holds results without picture ids, so
        // the dialog needs its own request to know which pictures are meant.
        QTest::mouseClick(f.m_BtnRemove, Qt::LeftButton);
        emit hub.FaceItemInfo_Req(reply(idOf(dialog, "deleteExtraFaces"), c.answer), &device);
        EXPECT_EQ(f.m_WidgetImage->count(), c.left);
        EXPECT_EQ(dialog.extraFaces().size(), c.left);
        EXPECT_EQ(toastText(), c.told ? languageText(3492).arg(1) : QString());
        // In the third row one picture is left, so the button stays.
        EXPECT_TRUE(f.m_BtnRemove->isVisible());
    }
    // One result for the whole request.
    f.m_WidgetImage->checkBox(0)->setChecked(true);
    QTest::mouseClick(f.m_BtnRemove, Qt::LeftButton);
    // A plain 0 instead of a list also counts, for all the pictures of the request. The last one
    // goes, and the button with it.
    emit hub.FaceItemInfo_Req(reply(idOf(dialog, "deleteExtraFaces"), {{"Result", 0}}), &device);
    EXPECT_EQ(f.m_WidgetImage->count(), 0);
    EXPECT_FALSE(f.m_BtnRemove->isVisible());

    // In the live view the pictures carry no check boxes.
    FaceItemInfo live(FaceItemInfo::ShowLiveFace, &device, {{"Id", 3}, {"GrpId", 7}});
    // The same pictures under the live dialog's own tag; the earlier dialog is still on the hub
    // and does not share this reply.
    emit hub.FaceItemInfo_Req(reply(idOf(live, "getExtraFaces"), faces), &device);
    ASSERT_EQ(live.form().m_WidgetImage->count(), 2);
    EXPECT_EQ(live.form().m_WidgetImage->checkBox(0), nullptr);
}

TEST_F(PersonDialogTest, PicturesAreBoundedBeforeTheyAreDecoded)
{
    const QString good = pictureText(Qt::red);
    EXPECT_FALSE(facepic::pictureBytes(good).isEmpty());
    EXPECT_TRUE(facepic::pictureBytes(QJsonValue(42)).isEmpty());
    EXPECT_TRUE(facepic::pictureBytes(QStringLiteral("bm90IGEgcGljdHVyZQ==")).isEmpty()); // "not a picture"
    // Four characters, one whole base64 group, over the limit.
    EXPECT_TRUE(facepic::pictureBytes(QString(facepic::kMaxPictureBase64 + 4, QLatin1Char('A'))).isEmpty());
    // A picture whose header claims more than the bounded side.
    const QByteArray bytes = craftedpng::completePng(facepic::kMaxPictureSide + 1, 2, craftedpng::Grey);
    EXPECT_TRUE(facepic::pictureBytes(QString::fromLatin1(bytes.toBase64())).isEmpty());

    // Files: re-saved in the format of their suffix; unreadable ones give
    // an empty picture text.
    yd::test::TempDir dir;
    QImage img(40, 50, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    const QString png = dir.file("face.png");
    ASSERT_TRUE(img.save(png));
    const QJsonObject record = FaceItemInfo::pictureFileRecord(png);
    // A picture read from a file gets -1 in place of an id from the device.
    EXPECT_EQ(record.value("Id").toInt(), -1);
    const QByteArray decoded = QByteArray::fromBase64(record.value("Image1").toString().toLatin1());
    EXPECT_TRUE(decoded.startsWith("\x89PNG"));
    // Saving it again keeps the size: 40 by 50 goes in and comes out.
    EXPECT_EQ(QImage::fromData(decoded).size(), QSize(40, 50));
    // The refusal text is an optional output. It was left out in the call above, and a picture
    // that is taken leaves it empty.
    QString refusal;
    EXPECT_FALSE(FaceItemInfo::pictureFileRecord(png, &refusal).isEmpty());
    EXPECT_TRUE(refusal.isEmpty());
    // Files that give no picture give no record, and say why.
    const struct {
        const char *name;
        QByteArray bytes;
        facepic::PictureFile::Refusal why;
    } refused[] = {
        {"broken.jpg", "not a jpeg", facepic::PictureFile::Unreadable},
        {"empty.png", "", facepic::PictureFile::Unreadable},
        {"huge.png", QByteArray(int(facepic::kMaxPictureFileBytes) + 1, 'x'), facepic::PictureFile::TooLarge},
        {"wide.png", craftedpng::completePng(facepic::kMaxPictureSide + 1, 2, craftedpng::Grey),
         facepic::PictureFile::TooLarge},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(c.name, c.bytes);
        // The reason comes from the reader and the text shown to the user from the record
        // function, so both levels are checked on the same file.
        EXPECT_EQ(facepic::readPictureFile(path).refusal, c.why);
        EXPECT_TRUE(FaceItemInfo::pictureFileRecord(path, &refusal).isEmpty());
        // A file that is too large is named by its bare name, without the folder; an unreadable
        // one gets a fixed text. The string still holds the previous row's refusal, so it must be
        // replaced on each call.
        EXPECT_EQ(refusal, c.why == facepic::PictureFile::TooLarge ? languageText(3474).arg(c.name)
                                                                  : languageText(1120));
    }
    // A file that is not there counts as unreadable. Taken is the value for no refusal.
    EXPECT_EQ(facepic::fileBytesRefusal(dir.file("missing.jpg")), facepic::PictureFile::Unreadable);
    EXPECT_EQ(facepic::fileBytesRefusal(png), facepic::PictureFile::Taken);
}

} // namespace
