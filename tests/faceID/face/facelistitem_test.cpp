// The live face list's card: what a face, object and plate alarm shows
// (kind, titles, rows, colours, group names of the device's caches), the
// attributes, the channel name of the tree, the block-list pop-up's record
// and the eliding of long texts.

#include "crafted_png.h"
#include "facelist_support.h"

#include "alarmprocesswidgets.h"
#include "model_settings.h"
#include "previewfacelistitem.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <functional>

using namespace facelisttest;

namespace {

// Works on the base fixture's device and channel tree. The tests build a card from an alarm object
// and read its labels straight away, so whatever an alarm shows must be in place when the
// constructor returns.
class FaceListItemTest : public DeviceListTest {
protected:
    void SetUp() override
    {
        DeviceListTest::SetUp();
        dev = addDevice(42, "Gate");
        // The keys are the group ids that alarms carry, and faces and plates are numbered apart:
        // face group 2 is Staff, while plate group 2 has no entry here. The plate cases need that
        // gap to see the unknown text.
        dev->m_faceGroups = {{2, QJsonObject{{"Name", "Staff"}}}, {3, QJsonObject{{"Name", "Blocked"}}}};
        dev->m_plateGroups = {{1, QJsonObject{{"Name", "Residents"}}}};
    }
    static QString style(const QWidget *w) { return w->styleSheet(); }
    DeviceIteminfo *dev = nullptr;
};

// Both the library id and the group decide whether a face counts as matched. An id of -1 or a
// negative group gives the unmatched card even though the alarm reports a similarity of 90.
TEST_F(FaceListItemTest, FaceCardsShowMatchGroupAndColoursByGroup)
{
    struct Case {
        const char *what;
        qint64 group, id;
        double similarity;
        int kind;
        int itemTitle;
        // The two texts are null for unmatched rows, where the labels are expected hidden and no
        // text is compared.
        const char *groupText;
        const char *similarityText;
        const char *band;
        const char *border;
    };
    // Band and border name one colour in two notations: rgb(51,228,51) is #33e433, as 0x33 is 51
    // and 0xe4 is 228. 70.125 is exact in binary, so two decimals are a true tie; the card must
    // round it up to 70.13, where rounding ties to even would give 70.12. Group 9 is matched but
    // not cached, so its group text is empty and its colour neutral.
    const Case cases[] = {
        {"no library id", 2, -1, 90, UnmatchedFaceCard, 2186, nullptr, nullptr, "rgb(22,25,30)", "#16191e"},
        {"negative group", -3, 5, 90, UnmatchedFaceCard, 2186, nullptr, nullptr, "rgb(22,25,30)", "#16191e"},
        {"group 2 is green", 2, 5, 87.5, MatchedFaceCard, 1029, "Staff", "87.50%", "rgb(51,228,51)", "#33e433"},
        {"group 3 is red", 3, 6, 70.125, MatchedFaceCard, 1029, "Blocked", "70.13%", "rgb(228,51,51)", "#e43333"},
        {"uncached group is neutral", 9, 7, 60, MatchedFaceCard, 1029, "", "60.00%", "rgb(22,25,30)", "#16191e"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PreViewFaceListItem card(faceAlarm(42, c.group, c.id,
                                           {{"Similarity", c.similarity}, {"Image1", picture(Qt::gray)}, {"Name", "Ann"}}));
        const auto &f = card.form();
        EXPECT_EQ(card.kind(), c.kind);
        EXPECT_EQ(card.device(), dev);
        EXPECT_EQ(card.objectName(), "faceListItem");
        EXPECT_EQ(card.alarmKind(), 11);
        EXPECT_EQ(f.m_pLabFaceName->text(), languageText(2445));
        // The card is never shown in this test, so isVisible() would be false for all its labels.
        // isHidden() still tells which ones the card itself hid.
        EXPECT_FALSE(f.m_pLabItemTitle->isHidden());
        EXPECT_EQ(f.m_pLabItemTitle->text(), languageText(c.itemTitle));
        EXPECT_FALSE(f.m_pFaceCapture->picData().isEmpty()) << "the snapshot is shown";
        EXPECT_FALSE(f.m_pFaceMatch->picData().isEmpty()) << "library picture or placeholder";
        EXPECT_TRUE(style(f.m_pTitleFrame).contains(c.band)) << style(f.m_pTitleFrame).toStdString();
        // Only the end of the border rule is compared, so its width is left open here; the plate
        // test expects 2px.
        EXPECT_TRUE(style(&card).contains(QLatin1String("solid ") + c.border));
        if (c.kind == UnmatchedFaceCard) {
            EXPECT_TRUE(f.m_pLabGroup->isHidden());
            EXPECT_TRUE(f.m_pLabSimilarValue->isHidden());
            EXPECT_TRUE(f.m_pLabNameAttr->isHidden()) << "no name for a stranger";
        } else {
            EXPECT_FALSE(f.m_pLabGroupValue->isHidden());
            EXPECT_EQ(f.m_pLabGroupValue->text(), c.groupText);
            EXPECT_EQ(f.m_pLabSimilarValue->text(), c.similarityText);
            EXPECT_FALSE(f.m_pLabNameAttr->isHidden());
            EXPECT_EQ(f.m_pLabNameAttr->text(), "Ann");
        }
    }
}

// Absent, null and -1 all mean that an attribute is not known. Zero is a real value: Gender 0
// reads Male, and MouthMask 0 and GlassesType 0 are still shown.
TEST_F(FaceListItemTest, AttributesHideWhenAbsentOrMinusOne)
{
    struct Case {
        const char *what;
        QJsonObject attrs;
        // These say what must be visible. The last one, row, is the container, which goes only
        // when none of the four attributes is left: in the third case gender alone keeps it.
        bool age, gender, mask, glasses, row;
        const char *genderText;
    };
    const Case cases[] = {
        {"all given", {{"fAttrAge", 33}, {"Gender", 0}, {"MouthMask", 1}, {"GlassesType", 0}}, true, true, true, true,
         true, "Male"},
        {"gender -1", {{"fAttrAge", 20}, {"Gender", -1}, {"MouthMask", 0}, {"GlassesType", 2}}, true, false, true, true,
         true, nullptr},
        {"null age, female", {{"fAttrAge", QJsonValue::Null}, {"Gender", 1}}, false, true, false, false, true, "Female"},
        {"none at all", {}, false, false, false, false, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Group and id are -1, so these are cards of unmatched faces: the attributes come from the
        // alarm and need no library match.
        PreViewFaceListItem card(faceAlarm(42, -1, -1, c.attrs));
        const auto &f = card.form();
        EXPECT_EQ(!f.ageattr->isHidden(), c.age);
        EXPECT_EQ(!f.labAge->isHidden(), c.age);
        EXPECT_EQ(!f.genderattr->isHidden(), c.gender);
        EXPECT_EQ(!f.maskattr->isHidden(), c.mask);
        EXPECT_EQ(!f.glassattr->isHidden(), c.glasses);
        EXPECT_EQ(!f.AttributesWidget->isHidden(), c.row);
        if (c.genderText) {
            EXPECT_EQ(f.genderattr->text(), c.genderText);
        }
        // The null age has its key present, so contains() alone would let it through and compare
        // with 0; c.age keeps that case out.
        if (c.age && c.attrs.contains("fAttrAge")) {
            EXPECT_EQ(f.ageattr->text(), QString::number(c.attrs.value("fAttrAge").toInt()));
        }
    }
    PreViewFaceListItem masked(faceAlarm(42, -1, -1, {{"MouthMask", 1}, {"GlassesType", 0}}));
    EXPECT_EQ(masked.form().maskattr->text(), languageText(1353));
    EXPECT_EQ(masked.form().glassattr->text(), languageText(155));
    // The caption is filled in even though this alarm gives no gender, so hiding a label does not
    // mean that its text is missing.
    EXPECT_EQ(masked.form().labGender->text(), languageText(1342) + ": ");
}

TEST_F(FaceListItemTest, ObjectCardsAreTitledByTypeAndFallBackToTheBackground)
{
    struct Case {
        int type;
        int title; // -1: empty
        int kind;
    };
    // Title and alarm kind are looked up separately from the type. Type 0 shares title 2445 and
    // kind 11 with the face cards, type 10 shares 2222 and 21 with the plate cards. The listed
    // types have gaps, and 20 and -4 stand for types without an entry: empty title, kind -1.
    const Case cases[] = {{0, 2445, 11}, {1, 1491, 18}, {3, 1295, 5}, {5, 1296, 6}, {10, 2222, 21},
                          {12, 2634, 43}, {15, 2637, 44}, {19, 2641, 45}, {20, -1, -1}, {-4, -1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        PreViewFaceListItem card(objectAlarm(42, c.type));
        EXPECT_EQ(card.kind(), ObjectCard);
        EXPECT_EQ(card.form().m_pLabFaceName->text(), c.title < 0 ? QString() : languageText(c.title));
        EXPECT_EQ(card.alarmKind(), c.kind);
    }
    const QString background = picture(Qt::red);
    PreViewFaceListItem card(objectAlarm(42, 2, {{"ObjectImage", ""}, {"Background", background}}));
    // picData() is compared with the base64-decoded bytes of the alarm's text, so the capture
    // widget must keep the picture file as it came and not a re-encoded copy.
    EXPECT_EQ(card.form().m_pFaceCapture->picData(), QByteArray::fromBase64(background.toLatin1()));
    EXPECT_TRUE(card.form().m_pFaceMatch->isHidden());
    EXPECT_TRUE(card.form().m_pLabCh->isHidden());
    EXPECT_TRUE(card.form().m_pLabCh->text().isEmpty());
    // The channel and device names of an object card sit in labels of their own, found by object
    // name; m_pLabCh stays hidden and empty on this kind of card.
    auto *chName = card.findChild<QLabel *>("SnapedObjInfo_chName");
    auto *devName = card.findChild<QLabel *>("SnapedObjInfo_DeviceName");
    ASSERT_TRUE(chName && devName);
    EXPECT_EQ(chName->text(), "CH2");
    // The name is read through fullText() because text() may hold a cut form, depending on the
    // width the label has.
    EXPECT_EQ(card.fullText(devName), "Gate");
    EXPECT_TRUE(card.elidedLabels().contains(devName));
}

TEST_F(FaceListItemTest, PlateCardsShowFactsWithUnknownsAndGroupColours)
{
    struct Case {
        const char *what;
        qint64 group;
        QJsonObject extra;
        // The order must match the labels 1PlateAttr to 5PlateAttr, since the loop below pairs
        // them by index.
        QStringList values; // group, owner, type, brand, colour
        const char *border;
    };
    const QString unknown = languageText(648);
    // Two different gaps are told apart. Group 2 is not in the plate cache, so its name is the
    // unknown text, yet the card is still red. Group -1 means no group at all, so the text is
    // empty and the border neutral. PlateColor 0 is a real colour, while 7 has no name and reads
    // as unknown.
    const Case cases[] = {
        {"resident, all facts", 1, {{"Owner", "Bo"}, {"CarType", "Van"}, {"CarBrand", "Kia"}, {"PlateColor", 2}},
         {"Residents", "Bo", "Van", "Kia", languageText(1099)}, "#33e433"},
        {"empty owner, colour 7", 2, {{"PlateColor", 7}}, {unknown, unknown, unknown, unknown, unknown}, "#e43333"},
        {"no group", -1, {{"PlateColor", 0}}, {"", unknown, unknown, unknown, languageText(1101)}, "#16191e"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PreViewFaceListItem card(plateAlarm(42, c.group, "AB123", c.extra));
        EXPECT_EQ(card.kind(), PlateCard);
        EXPECT_EQ(card.alarmKind(), 21);
        EXPECT_EQ(card.form().m_pLabFaceName->text(), languageText(2222));
        ASSERT_NE(card.plateGrid(), nullptr);
        for (int i = 0; i < 5; ++i) {
            // The label names count from 1: index 0 is 1PlateAttr, the group, and index 4 is
            // 5PlateAttr, the colour.
            auto *v = card.findChild<QLabel *>(QStringLiteral("%1PlateAttr").arg(i + 1));
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(card.fullText(v), c.values[i]) << i;
        }
        EXPECT_TRUE(style(&card).contains(QLatin1String("border:2px solid ") + c.border));
        EXPECT_TRUE(card.form().m_pFaceMatch->isHidden());
        EXPECT_FALSE(card.form().m_pFaceCapture->picData().isEmpty());
        EXPECT_NE(card.findChild<QWidget *>("LPRLeftLabelWidget"), nullptr);
    }
    PreViewFaceListItem other(plateAlarm(42, 1, "", {{"Type", 3}}));
    EXPECT_TRUE(other.form().m_pLabFaceName->text().isEmpty());
    EXPECT_EQ(other.alarmKind(), -1) << "only type 10 raises the plate alarm";
}

// A channel is found by device and number together. Device 43 has no channel 0, so its card must
// not borrow Lobby from device 42. Without an entry the text is CH and the number plus one, so Chn
// 2 gives CH3.
TEST_F(FaceListItemTest, ChannelTextIsTheTreeNameOfTheDevicesChannel)
{
    DeviceIteminfo *other = addDevice(43, "Yard");
    addChannels(*m_tree, dev, {{0, "Lobby"}, {1, "Stairs"}});
    addChannels(*m_tree, other, {{2, "Yard gate"}});
    struct Case {
        qint64 devId;
        int chn;
        const char *text;
        bool hasChannel;
    };
    const Case cases[] = {{42, 0, "Lobby", true}, {42, 1, "Stairs", true}, {42, 2, "CH3", false},
                          {43, 0, "CH1", false}, {43, 2, "Yard gate", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        PreViewFaceListItem card(faceAlarm(c.devId, -1, -1, {{"Chn", c.chn}}));
        EXPECT_EQ(card.fullText(card.form().m_pLabCh), c.text);
        EXPECT_EQ(card.channel() != nullptr, c.hasChannel);
    }
    // An alarm from a device that is not in the list still makes a card: the device is null and
    // the channel text falls back to the number.
    PreViewFaceListItem lost(faceAlarm(77, -1, -1));
    EXPECT_EQ(lost.device(), nullptr);
    EXPECT_EQ(lost.fullText(lost.form().m_pLabCh), "CH1");
}

TEST_F(FaceListItemTest, BlockListPopUpOnlyWithPopOutTimeOutAndTheAmberLook)
{
    QList<QJsonObject> shown;
    // The card hands its pop-up record to this hook, so the test can read the record itself and
    // needs no window.
    FaceListHooks::get().showBlackListAlarm = [&](ydChannelData *, const QJsonObject &o) { shown << o; };
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_NE(settings, nullptr);
    struct Case {
        const char *what;
        bool amber;
        QJsonObject alarm;
        bool pops;
    };
    const QJsonObject pop{{"PopOut", true}, {"BlockListTimeOut", 30}, {"Similarity", 91.5}, {"Gender", 1}};
    // The missing key and the null value are made as separate alarms, because a JSON object tells
    // the two apart and both must stop the pop-up.
    QJsonObject noTimeOut = pop;
    noTimeOut.remove("BlockListTimeOut");
    QJsonObject nullTimeOut = pop;
    nullTimeOut["BlockListTimeOut"] = QJsonValue::Null;
    // The blocked group differs by kind: 3 for faces, 2 for plates. Face group 2 is staff and must
    // stay quiet with the same record that makes plate group 2 pop up.
    const Case cases[] = {
        {"blocked face, amber", true, faceAlarm(42, 3, 5, pop), true},
        {"blocked face, standard look", false, faceAlarm(42, 3, 5, pop), false},
        {"no time-out", true, faceAlarm(42, 3, 5, noTimeOut), false},
        {"null time-out", true, faceAlarm(42, 3, 5, nullTimeOut), false},
        {"staff face", true, faceAlarm(42, 2, 5, pop), false},
        {"blocked plate", true, plateAlarm(42, 2, "XY9", pop), true},
        {"resident plate", true, plateAlarm(42, 1, "XY9", pop), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        // The look is a setting shared by the whole program. It has to be set before the card is
        // built, because the pop-up is raised during construction.
        settings->amberLook = c.amber;
        PreViewFaceListItem card(c.alarm);
        EXPECT_EQ(shown.size(), c.pops ? 1 : 0);
    }
    settings->amberLook = true;
    shown.clear();
    PreViewFaceListItem face(faceAlarm(42, 3, 5, pop));
    PreViewFaceListItem plate(plateAlarm(42, 2, "XY9", pop));
    // Put back before the assertion below, which ends the test when it fails and would otherwise
    // leave the amber look on for later tests.
    settings->amberLook = false;
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].value("isFaceBlack").toBool());
    EXPECT_EQ(shown[0].value("Similarity").toDouble(), 91.5);
    // The record uses other keys than the alarm: Gender becomes Sex, and image1 holds Image2 for a
    // face but PlateImg for a plate. A plate's record also leaves out the similarity, although
    // this alarm was built with one.
    EXPECT_EQ(shown[0].value("Sex").toInt(), 1);
    EXPECT_EQ(shown[0].value("BlockListTimeOut").toInt(), 30);
    EXPECT_EQ(shown[0].value("image1"), face.alarmJson().value("Image2"));
    EXPECT_EQ(shown[0].value("Devname").toString(), "Gate");
    EXPECT_FALSE(shown[1].value("isFaceBlack").toBool());
    EXPECT_EQ(shown[1].value("SnapId").toString(), "XY9");
    EXPECT_EQ(shown[1].value("Owner").toString(), languageText(648));
    EXPECT_FALSE(shown[1].contains("Similarity"));
    EXPECT_EQ(shown[1].value("image1"), plate.alarmJson().value("PlateImg"));
}

TEST_F(FaceListItemTest, LongTextsAreElidedWithTheirFullTextAsTooltip)
{
    addChannels(*m_tree, dev, {{0, "The long corridor behind the loading bay, north end"}});
    PreViewFaceListItem card(faceAlarm(42, -1, -1));
    QLabel *ch = card.form().m_pLabCh;
    // Taken before the card is made narrow, as the whole text to compare with once the label shows
    // a shortened one.
    const QString full = card.fullText(ch);
    card.setFixedWidth(246);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_NE(ch->text(), full);
    EXPECT_TRUE(ch->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(ch->toolTip(), full);
    card.setFixedWidth(1600);
    // The event loop runs for a moment so that the layout can settle at the new width before the
    // label is read.
    QTest::qWait(20);
    EXPECT_EQ(ch->text(), full);
    EXPECT_TRUE(ch->toolTip().isEmpty());
}

// Each elided label keeps its whole text while it fits the room the card
// leaves it, and is cut one pixel short of that.
TEST_F(FaceListItemTest, ALabelIsElidedExactlyWhenItsTextOutgrowsItsRoom)
{
    addChannels(*m_tree, dev, {{0, "Loading bay north"}});
    // Measured with the label's own font, so the sum below uses the same metrics as the text being
    // drawn.
    const auto width = [](const QLabel *l, const QString &text) { return QFontMetrics(l->font()).horizontalAdvance(text); };
    struct Case {
        const char *what;
        QJsonObject alarm;
        const char *label;
        // The card's width less the label's room.
        std::function<int(const PreViewFaceListItem &)> besides;
    };
    // For the title the rest is 6 + 6 = 12, so a text 90 pixels wide fits a card of 102 and is cut
    // at 101. For the object's device name the rest is 136. A change to the card's margins or
    // spacing has to be made in these sums too.
    const Case cases[] = {
        {"title", faceAlarm(42, -1, -1), "m_pLabFaceName", [](const PreViewFaceListItem &) { return 6 + 6; }},
        {"channel", faceAlarm(42, -1, -1), "m_pLabCh",
         [&](const PreViewFaceListItem &c) {
             // The time stands in the same row and takes its width first, so the channel's room
             // shrinks with the time text.
             const QLabel *time = c.form().m_pLabTime;
             return 6 + 6 + 3 + width(time, time->text());
         }},
        {"plate owner", plateAlarm(42, 1, "AB1", {{"Owner", "Margarethe Oberndorfer"}}), "2PlateAttr",
         [](const PreViewFaceListItem &c) {
             return 2 + 2 + 2 * 6 + 6 + 110 + c.findChild<QWidget *>("LPRLeftLabelWidget")->width() + 2;
         }},
        {"object device", objectAlarm(42, 3, {{"DeviceName", "Warehouse recorder east"}}), "SnapedObjInfo_DeviceName",
         [](const PreViewFaceListItem &) { return 6 + 2 + 110 + 6 + 12; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PreViewFaceListItem card(c.alarm);
        auto *label = card.findChild<QLabel *>(c.label);
        ASSERT_NE(label, nullptr);
        const QString full = card.fullText(label);
        ASSERT_FALSE(full.isEmpty());
        card.setFixedWidth(400);
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        // Worked out only after the card is exposed, because the plate case reads the real width
        // of a child widget, which the layout must have set by then.
        const int fits = width(label, full) + c.besides(card);
        card.setFixedWidth(fits);
        // Nothing waits between the resize and this check, so the label must already be up to date
        // when setFixedWidth() returns.
        EXPECT_EQ(label->text(), full);
        EXPECT_TRUE(label->toolTip().isEmpty());
        card.setFixedWidth(fits - 1);
        EXPECT_NE(label->text(), full);
        EXPECT_EQ(label->toolTip(), full);
    }
}

TEST(FaceListItemPictures, PicturesAreDecodedOnlyWithinTheirLimits)
{
    EXPECT_FALSE(PreViewFaceListItem::pictureBytes(picture(Qt::green)).isEmpty());
    EXPECT_FALSE(PreViewFaceListItem::pictureBytes(picture(Qt::green, QSize(64, 64), "PNG")).isEmpty());
    EXPECT_TRUE(PreViewFaceListItem::pictureBytes(QString()).isEmpty());
    EXPECT_TRUE(PreViewFaceListItem::pictureBytes(QStringLiteral("bm90IGEgcGljdHVyZQ==")).isEmpty())
        << "bytes that are no picture";
    // A picture that claims more pixels than a card takes is never decoded.
    const QByteArray png = craftedpng::completePng(PreViewFaceListItem::kMaxPictureSide + 1, 8, craftedpng::Grey);
    // One side is a single pixel over the limit and the other only 8, so the picture must be
    // refused for its side length and not for its area.
    EXPECT_TRUE(PreViewFaceListItem::pictureBytes(QString::fromLatin1(png.toBase64())).isEmpty());
    // Four characters are one base64 group, or three bytes, so this text passes the length limit
    // by one group.
    EXPECT_TRUE(PreViewFaceListItem::pictureBytes(QString(PreViewFaceListItem::kMaxPictureText + 4, QLatin1Char('A')))
                    .isEmpty());
}

} // namespace
