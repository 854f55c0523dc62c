// The AI scene boards' totals tile, record card and snapshot painter: what
// each shows from its record, the duty marks, sizes by mode, the customer
// looks, and pictures from devices that are broken or too large.
#include "aiscene_cards_support.h"
#include "aiscenepicture.h"
#include "skin_paths.h"
#include "ydaisceneattendancedata.h"
#include "ydaisceneattendancepic.h"
#include "ydaisceneattendancewid.h"
#include "ydaiscenecardinfo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

using aiscenetest::LookScope;

namespace {

class AISceneCardsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { aiscenetest::loadTexts(); }
};

ydAISceneCardInfo attendanceRecord(QTime in, QTime out)
{
    ydAISceneCardInfo r;
    r.name = QStringLiteral("Ada Lovelace");
    r.groupText = QStringLiteral("Office");
    r.checkInTime = in;
    r.checkOutTime = out;
    r.firstPicture = aiscenetest::snapshot(QColor(200, 40, 40));
    return r;
}

ydAISceneCardInfo faceRecord(bool withMatch)
{
    ydAISceneCardInfo r;
    r.groupText = QStringLiteral("Staff");
    r.gender = QStringLiteral("Female");
    r.age = QStringLiteral("34");
    r.mask = QStringLiteral("No");
    r.glasses = QStringLiteral("Yes");
    r.time = QDateTime(QDate(2026, 12, 19), QTime(8, 5, 9));
    r.channelName = QStringLiteral("Gate CH1");
    r.firstPicture = aiscenetest::snapshot(QColor(40, 60, 210));
    if (withMatch)
        r.secondPicture = aiscenetest::snapshot(QColor(30, 190, 60));
    return r;
}

QColor pixelAt(QWidget &w, QPoint p)
{
    return aiscenetest::grabbed(w).pixelColor(p);
}

// ---- totals tile ----

TEST_F(AISceneCardsTest, TileShowsItsCountsAndColoursItsSwatchByPalette)
{
    struct Case {
        int members, attended, absent, colour;
        const char *swatch; // null: unchanged
    } cases[] = {
        {12, 9, 3, 1, "background-color: rgb(228, 51, 51)"},
        {0, 0, 0, -1, nullptr},
        {7, 7, 0, 0, "background-color: rgb(0, 51, 102)"},
        {1, 0, 1, 15, "background-color: rgb(153, 102, 153)"},
        {5, 4, 1, 20, "background-color: rgb(153, 102, 153)"},
        {5, 4, 1, -2, "background-color: rgb(153, 102, 153)"},
        {2, 1, 1, 9, "background-color: rgb(0, 204, 102)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour);
        ydAIsceneAttendancedata tile(nullptr, QStringLiteral("Office"));
        const QString before = tile.swatchLabel()->styleSheet();
        tile.setData(c.members, c.attended, c.absent, c.colour);
        EXPECT_EQ(tile.membersCountLabel()->text(), QString::number(c.members));
        EXPECT_EQ(tile.attendedCountLabel()->text(), QString::number(c.attended));
        EXPECT_EQ(tile.absentCountLabel()->text(), QString::number(c.absent));
        EXPECT_EQ(tile.swatchLabel()->styleSheet(), c.swatch ? QString(c.swatch) : before);
        EXPECT_TRUE(tile.swatchLabel()->text().isEmpty());
    }
}

TEST_F(AISceneCardsTest, TileStartsAtZeroWithItsPicturesInRowOrder)
{
    ydAIsceneAttendancedata tile(nullptr, QStringLiteral("Night shift"));
    EXPECT_EQ(tile.width(), 280);
    EXPECT_EQ(tile.minimumWidth(), 280);
    EXPECT_EQ(tile.swatchLabel()->toolTip(), "Night shift");
    EXPECT_LE(tile.swatchLabel()->maximumWidth(), 61);
    const struct {
        QLabel *picture;
        int tip;
        const char *skin;
    } pictures[] = {{tile.membersPictureLabel(), 1535, "faceID/attendance_sum"},
                    {tile.attendedPictureLabel(), 1612, "faceID/attendance_attend"},
                    {tile.absentPictureLabel(), 1228, "faceID/attendance_sbsence"}};
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.skin);
        EXPECT_FALSE(languageText(p.tip).isEmpty());
        EXPECT_EQ(p.picture->toolTip(), languageText(p.tip));
        EXPECT_LE(p.picture->maximumWidth(), 40);
        ASSERT_FALSE(p.picture->pixmap(Qt::ReturnByValue).isNull()) << "skin picture missing";
    }
    for (QLabel *count : {tile.membersCountLabel(), tile.attendedCountLabel(), tile.absentCountLabel()}) {
        EXPECT_EQ(count->text(), " 0 ");
        EXPECT_EQ(count->width(), 33);
        EXPECT_EQ(count->maximumWidth(), 33);
    }
    auto *row = qobject_cast<QHBoxLayout *>(tile.layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->spacing(), 6);
    const QList<QWidget *> order = {tile.swatchLabel(),         tile.membersPictureLabel(), tile.membersCountLabel(),
                                    tile.attendedPictureLabel(), tile.attendedCountLabel(), tile.absentPictureLabel(),
                                    tile.absentCountLabel()};
    ASSERT_EQ(row->count(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(row->itemAt(i)->widget(), order[i]) << i;
}

TEST_F(AISceneCardsTest, TileTextColourFollowsTheFirstSetLook)
{
    struct Case {
        std::vector<AISceneLook> looks;
        const char *style;
    } cases[] = {
        {{}, "color:#ffffff;"},
        {{AISceneLook::LightOrange}, "color:#000000;"},
        {{AISceneLook::WhiteGreen}, "color:#00b450;"},
        {{AISceneLook::Graphite}, "color:#dddddd;"},
        {{AISceneLook::Gold}, "color:#ffffff;"},
        // Light-orange is tested before graphite.
        {{AISceneLook::Graphite, AISceneLook::LightOrange}, "color:#000000;"},
    };
    for (const Case &c : cases) {
        std::vector<std::unique_ptr<LookScope>> scopes;
        for (AISceneLook l : c.looks)
            scopes.push_back(std::make_unique<LookScope>(l));
        ydAIsceneAttendancedata tile(nullptr, QStringLiteral("G"));
        SCOPED_TRACE(c.style);
        for (QLabel *l : {tile.swatchLabel(), tile.membersCountLabel(), tile.attendedCountLabel(),
                          tile.absentCountLabel()})
            EXPECT_EQ(l->styleSheet(), c.style);
    }
}

TEST_F(AISceneCardsTest, EnteringTheSwatchShowsTheGroupNameAndIsConsumed)
{
    ydAIsceneAttendancedata tile(nullptr, QStringLiteral("Warehouse"));
    tile.show();
    QToolTip::hideText();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tile.swatchLabel(), &leave);
    EXPECT_TRUE(QToolTip::text().isEmpty());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tile.swatchLabel(), &enter);
    EXPECT_EQ(QToolTip::text(), "Warehouse");
    QToolTip::hideText();
}

// ---- record card ----

TEST_F(AISceneCardsTest, AttendanceCardShowsTheRecordAndNoSeparateCheckOutAsDashes)
{
    struct Case {
        QTime in, out;
        QString outLine;
    } cases[] = {
        {QTime(8, 5), QTime(8, 5), languageText(2189) + "- -"},
        {QTime(8, 5), QTime(17, 40, 2), languageText(2189) + "17:40:02"},
    };
    for (const Case &c : cases) {
        ydAISceneAttendanceWid card;
        const ydAISceneCardInfo r = attendanceRecord(c.in, c.out);
        card.setRecord(&r, 0);
        const auto &f = card.form();
        EXPECT_EQ(card.mode(), 0);
        EXPECT_EQ(f.m_pLabName->text(), "Ada Lovelace");
        EXPECT_EQ(f.m_pLabInfo1->text(), "Group: Office");
        EXPECT_EQ(f.m_pLabInfo2->text(), "Check-in: 08:05:00");
        EXPECT_EQ(f.m_pLabInfo3->text(), c.outLine);
        EXPECT_TRUE(f.m_pLabInfo4->isHidden());
        EXPECT_TRUE(f.m_pLabChannel->isHidden());
        EXPECT_TRUE(f.m_pLabDatetime->isHidden());
        EXPECT_EQ(f.m_pWidPic->mode(), 0);
        EXPECT_EQ(f.m_pWidPic->firstPicture(), r.firstPicture);
        EXPECT_TRUE(f.m_pWidPic->secondPicture().isEmpty());
    }
}

TEST_F(AISceneCardsTest, DutyMarksColourLateCheckInAndEarlyCheckOut)
{
    const QString red = "color:#e43333;";
    const QString normal = "color:#ffffff;";
    struct Case {
        QTime in, out, onDuty, offDuty;
        bool late, early;
    } cases[] = {
        {QTime(8, 5), QTime(8, 5), QTime(8, 0), QTime(17, 30), true, false},
        {QTime(7, 59, 59), QTime(17, 30), QTime(8, 0), QTime(17, 30), false, false},
        {QTime(8, 0), QTime(8, 0, 1), QTime(8, 0), QTime(17, 30), false, true},
        {QTime(8, 0, 1), QTime(17, 29, 59), QTime(8, 0), QTime(17, 30), true, true},
        {QTime(9, 0), QTime(16, 0), QTime(), QTime(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toString().toStdString() + " " + c.out.toString().toStdString());
        ydAISceneAttendanceWid card;
        const ydAISceneCardInfo r = attendanceRecord(c.in, c.out);
        card.setRecord(&r, 0);
        card.markDutyTimes(c.onDuty, c.offDuty);
        EXPECT_EQ(card.form().m_pLabInfo2->styleSheet(), c.late ? red : normal);
        EXPECT_EQ(card.form().m_pLabInfo3->styleSheet(), c.early ? red : normal);
        // Marking again with times the lines keep makes them normal again.
        card.markDutyTimes(QTime(23, 59, 59), QTime(0, 0));
        EXPECT_EQ(card.form().m_pLabInfo2->styleSheet(), normal);
        EXPECT_EQ(card.form().m_pLabInfo3->styleSheet(), normal);
        // Before the off-duty time has passed nobody has left early yet;
        // late is late all the same.
        card.markDutyTimes(c.onDuty, c.offDuty, false);
        EXPECT_EQ(card.form().m_pLabInfo2->styleSheet(), c.late ? red : normal);
        EXPECT_EQ(card.form().m_pLabInfo3->styleSheet(), normal);
    }
}

TEST_F(AISceneCardsTest, OnTimeDutyLinesTakeTheLooksColour)
{
    const struct {
        AISceneLook look;
        const char *style;
    } cases[] = {{AISceneLook::LightOrange, "color:#000000"},
                 {AISceneLook::WhiteGreen, "color:#00b450"},
                 {AISceneLook::Graphite, "color:#dddddd"},
                 {AISceneLook::Navy, "color:#ffffff;"}};
    for (const auto &c : cases) {
        LookScope look(c.look);
        ydAISceneAttendanceWid card;
        const ydAISceneCardInfo r = attendanceRecord(QTime(7, 0), QTime(18, 0));
        card.setRecord(&r, 0);
        card.markDutyTimes(QTime(8, 0), QTime(17, 30));
        EXPECT_EQ(card.form().m_pLabInfo2->styleSheet(), c.style);
        EXPECT_EQ(card.form().m_pLabInfo3->styleSheet(), c.style);
    }
}

TEST_F(AISceneCardsTest, FaceAndObjectCardsShowTheirSnapshotLines)
{
    const ydAISceneCardInfo face = faceRecord(true);
    ydAISceneAttendanceWid faceCard;
    faceCard.setRecord(&face, 1);
    const auto &f = faceCard.form();
    EXPECT_EQ(f.m_pLabName->text(), "Staff");
    EXPECT_EQ(f.m_pLabInfo1->text(), "Gender:  Female");
    EXPECT_EQ(f.m_pLabInfo2->text(), "Age:  34");
    EXPECT_EQ(f.m_pLabInfo3->text(), "Mask:  No");
    EXPECT_EQ(f.m_pLabInfo4->text(), "Glasses:  Yes");
    EXPECT_EQ(f.m_pLabChannel->text(), "Gate CH1");
    EXPECT_EQ(f.m_pLabDatetime->text(), "12/19/2026 08:05:09");
    EXPECT_FALSE(f.m_pLabChannel->isHidden());
    EXPECT_FALSE(f.m_pLabDatetime->isHidden());
    EXPECT_EQ(f.m_pWidPic->mode(), 1);
    EXPECT_EQ(f.m_pWidPic->secondPicture(), face.secondPicture);

    ydAISceneCardInfo object = faceRecord(false);
    object.name = QStringLiteral("ignored");
    ydAISceneAttendanceWid objectCard;
    objectCard.form().m_pLabName->setText("before");
    objectCard.setRecord(&object, 2);
    const auto &o = objectCard.form();
    EXPECT_EQ(o.m_pLabInfo1->text(), "2026-12-19");
    EXPECT_EQ(o.m_pLabInfo2->text(), "08:05:09");
    EXPECT_EQ(o.m_pLabInfo3->text(), "Gate CH1");
    EXPECT_EQ(o.m_pLabName->text(), "before");
    EXPECT_TRUE(o.m_pLabChannel->isHidden());
    EXPECT_TRUE(o.m_pLabDatetime->isHidden());
    EXPECT_EQ(o.picLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(o.m_pWidPic->mode(), 2);
    EXPECT_TRUE(o.m_pWidPic->secondPicture().isEmpty());
}

TEST_F(AISceneCardsTest, NullRecordAndUnknownModeLeaveTheCardAsItWas)
{
    ydAISceneAttendanceWid card;
    card.setRecord(nullptr, 1);
    EXPECT_EQ(card.mode(), -1);
    EXPECT_TRUE(card.form().m_pLabName->text().isEmpty());
    const ydAISceneCardInfo r = attendanceRecord(QTime(8, 0), QTime(9, 0));
    card.setRecord(&r, 7);
    EXPECT_EQ(card.mode(), 7);
    EXPECT_TRUE(card.form().m_pLabName->text().isEmpty());
    EXPECT_EQ(card.form().m_pWidPic->mode(), -1);
}

TEST_F(AISceneCardsTest, CardTakesTheSizeOfItsModeOnceLaidOut)
{
    const struct {
        int mode;
        QSize card, picture;
    } cases[] = {{0, {276, 174}, {117, 120}}, {1, {350, 190}, {192, 120}}, {2, {276, 160}, {117, 120}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        ydAISceneAttendanceWid card;
        EXPECT_EQ(card.size(), QSize(276, 160));
        const ydAISceneCardInfo r = c.mode == 0 ? attendanceRecord(QTime(8, 0), QTime(8, 0)) : faceRecord(false);
        card.setRecord(&r, c.mode);
        card.show();
        QApplication::processEvents();
        EXPECT_EQ(card.size(), c.card);
        EXPECT_EQ(card.form().m_pWidPic->size(), c.picture);
        // The frame became the card's window brush at its size.
        EXPECT_EQ(card.palette().brush(QPalette::Inactive, QPalette::Window).texture().size(), c.card);
    }
}

TEST_F(AISceneCardsTest, CardStyleFollowsTheFirstSetLook)
{
    struct Case {
        std::vector<AISceneLook> looks;
        const char *name, *info, *top;
        bool named;
    } cases[] = {
        {{}, "font-size: 20px;color:#30a0f8;", "color:#ffffff;", "font-size: 14px;color:#ffffff;", true},
        {{AISceneLook::LightOrange}, "font-size: 14px;color:#fa4616;", "color:#000000;",
         "font-size: 14px;color:#000000;", false},
        {{AISceneLook::WhiteGreen}, "font-size: 20px;color:#00b450;", "color:#00b450;",
         "font-size: 14px;color:#00b450;", false},
        {{AISceneLook::Graphite}, "font-size: 16px;color:#801B30;", "color:#dddddd;",
         "font-size: 14px;color:#dddddd;", true},
        {{AISceneLook::Violet}, "font-size: 20px;color:#65159d;", "color:#ffffff;",
         "font-size: 14px;color:#ffffff;", true},
        {{AISceneLook::Teal}, "font-size: 20px;color:#30a0f8;", "color:#ffffff;", "font-size: 14px;color:#ffffff;",
         true},
        // Amber is tested before graphite, light-orange before everything.
        {{AISceneLook::Graphite, AISceneLook::Amber}, "font-size: 16px;color:#D2AF1F;", "color:#ffffff;",
         "font-size: 14px;color:#ffffff;", true},
        {{AISceneLook::Tangerine, AISceneLook::LightOrange}, "font-size: 14px;color:#fa4616;", "color:#000000;",
         "font-size: 14px;color:#000000;", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<LookScope>> scopes;
        for (AISceneLook l : c.looks)
            scopes.push_back(std::make_unique<LookScope>(l));
        ydAISceneAttendanceWid card;
        const auto &f = card.form();
        EXPECT_EQ(f.m_pLabName->styleSheet(), c.name);
        for (QLabel *l : {f.m_pLabInfo1, f.m_pLabInfo2, f.m_pLabInfo3})
            EXPECT_EQ(l->styleSheet(), c.info);
        EXPECT_TRUE(f.m_pLabInfo4->styleSheet().isEmpty());
        EXPECT_EQ(f.m_pLabChannel->styleSheet(), c.top);
        EXPECT_EQ(f.m_pLabDatetime->styleSheet(), c.top);
        EXPECT_EQ(card.objectName(), c.named ? "aiscene" : "ydAISceneAttendanceWid");
    }
}

TEST_F(AISceneCardsTest, EnteringTheNameOrGroupLineShowsItsTextAsTip)
{
    ydAISceneAttendanceWid card;
    const ydAISceneCardInfo r = attendanceRecord(QTime(8, 0), QTime(8, 0));
    card.setRecord(&r, 0);
    card.show();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(card.form().m_pLabName, &enter);
    EXPECT_EQ(QToolTip::text(), "Ada Lovelace");
    // The group line's tip is the bare group, without its caption.
    QApplication::sendEvent(card.form().m_pLabInfo1, &enter);
    EXPECT_EQ(QToolTip::text(), "Office");
    QToolTip::hideText();

    // A face card's first line has no tip of its own.
    ydAISceneAttendanceWid faceCard;
    const ydAISceneCardInfo face = faceRecord(false);
    faceCard.setRecord(&face, 1);
    faceCard.show();
    QApplication::sendEvent(faceCard.form().m_pLabInfo1, &enter);
    EXPECT_NE(QToolTip::text(), faceCard.form().m_pLabInfo1->text());
}

// What the operator reads of a text shown on a tip or a label: markup is
// rendered, plain text read as it is.
QString readAs(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// Group and person names come from the recorder and may hold markup: the
// tally swatch, the card's name and its group line show them as the text
// they are, on the label and in the tips.
TEST_F(AISceneCardsTest, NamesFromTheRecorderAreShownAsTheTextTheyAre)
{
    const QString names[] = {QStringLiteral("<img src=\"missing.png\">"), QStringLiteral("<b>Ops</b> & co"),
                             QStringLiteral("Plain")};
    QEvent enter(QEvent::Enter);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ydAIsceneAttendancedata tile(nullptr, name);
        tile.show();
        QToolTip::hideText();
        QApplication::sendEvent(tile.swatchLabel(), &enter);
        EXPECT_EQ(readAs(QToolTip::text(), Qt::AutoText), name);
        QToolTip::hideText();

        ydAISceneAttendanceWid card;
        ydAISceneCardInfo r = attendanceRecord(QTime(8, 0), QTime(9, 0));
        r.name = name;
        r.groupText = name;
        card.setRecord(&r, 0);
        card.show();
        const auto &f = card.form();
        EXPECT_EQ(readAs(f.m_pLabInfo1->text(), f.m_pLabInfo1->textFormat()), languageText(925) + name);
        EXPECT_EQ(readAs(f.m_pLabName->text(), f.m_pLabName->textFormat()), name);
        QApplication::sendEvent(f.m_pLabName, &enter);
        EXPECT_EQ(readAs(QToolTip::text(), Qt::AutoText), name);
        QToolTip::hideText();
        QApplication::sendEvent(f.m_pLabInfo1, &enter);
        EXPECT_EQ(readAs(QToolTip::text(), Qt::AutoText), name);
        QToolTip::hideText();
    }
}

// ---- snapshot painter ----

TEST_F(AISceneCardsTest, PainterDrawsItsPicturesIntoTheirRectangles)
{
    const QColor blue(40, 60, 210), green(30, 190, 60);
    ydAISceneAttendancepic single;
    EXPECT_EQ(single.size(), QSize(117, 120));
    EXPECT_EQ(single.mode(), -1);
    single.setPictures(aiscenetest::snapshot(blue), 2);
    EXPECT_EQ(single.size(), QSize(117, 120));
    EXPECT_TRUE(aiscenetest::near(pixelAt(single, {80, 80}), blue));
    // The picture keeps a 10 pixel border of the painter's own.
    EXPECT_FALSE(aiscenetest::near(pixelAt(single, {5, 60}), blue));

    ydAISceneAttendancepic pair;
    pair.setPictures(aiscenetest::snapshot(blue), 1, aiscenetest::snapshot(green));
    EXPECT_EQ(pair.size(), QSize(192, 120));
    EXPECT_TRUE(aiscenetest::near(pixelAt(pair, {60, 80}), blue));
    EXPECT_TRUE(aiscenetest::near(pixelAt(pair, {150, 80}), green));

    // A second setting without a right picture drops the old one.
    pair.setPictures(aiscenetest::snapshot(blue), 1);
    EXPECT_TRUE(pair.secondPicture().isEmpty());
    EXPECT_FALSE(aiscenetest::near(pixelAt(pair, {150, 80}), green));
}

TEST_F(AISceneCardsTest, FaceWithoutAUsableMatchShowsTheUnknownFace)
{
    const QImage unknown(imagePath(QStringLiteral("faceID/attendance_unknown_face")));
    ASSERT_FALSE(unknown.isNull()) << "skin picture missing";
    const QRect right(192 / 2 + 2, 10, 192 / 2 - 10, 120 - 20);
    QImage expected(QSize(192, 120), QImage::Format_RGB32);
    expected.fill(QColor(24, 39, 51));
    {
        QPainter p(&expected);
        p.drawImage(right, unknown);
    }
    const QByteArray noMatch[] = {QByteArray(), QByteArray("not a picture at all"),
                                  aiscenetest::snapshot(Qt::green, QSize(5000, 20), "PNG")};
    for (const QByteArray &second : noMatch) {
        ydAISceneAttendancepic pair;
        pair.setPictures(aiscenetest::snapshot(Qt::blue), 1, second);
        const QImage shown = aiscenetest::grabbed(pair);
        int differing = 0;
        for (int y = right.top() + 10; y < right.bottom() - 10; y += 4)
            for (int x = right.left() + 10; x < right.right() - 10; x += 4)
                if (!aiscenetest::near(shown.pixelColor(x, y), expected.pixelColor(x, y), 8))
                    ++differing;
        EXPECT_EQ(differing, 0) << second.size();
    }
}

TEST_F(AISceneCardsTest, EmptyBrokenOrOversizedFirstPictureShowsTheIdleFill)
{
    QByteArray truncatedHeader = aiscenetest::snapshot(Qt::red).left(40);
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray(3000, '\x5a')},
        {"truncated header", truncatedHeader},
        {"side too long", aiscenetest::snapshot(Qt::red, QSize(4097, 8), "PNG")},
        {"too many pixels", aiscenetest::snapshot(Qt::red, QSize(4000, 2300), "PNG")},
        {"too many bytes", QByteArray(aiscenepicture::kMaxEncodedBytes + 1, '\xff')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int mode : {0, 1, 2}) {
            ydAISceneAttendancepic pic;
            pic.setPictures(c.bytes, mode, aiscenetest::snapshot(Qt::green));
            EXPECT_FALSE(pic.showsFirstPicture());
            EXPECT_EQ(pixelAt(pic, {pic.width() / 2, 60}), QColor(18, 27, 35)) << mode;
        }
    }
    LookScope look(AISceneLook::LightOrange);
    ydAISceneAttendancepic pic;
    pic.setPictures(QByteArray(), 2);
    EXPECT_EQ(pixelAt(pic, {58, 60}), QColor(Qt::black));
}

TEST_F(AISceneCardsTest, DeviceSnapshotsDecodeOnlyWithinTheLimits)
{
    const struct {
        const char *what;
        QByteArray bytes;
        QSize size; // invalid: refused
    } cases[] = {
        {"jpeg", aiscenetest::snapshot(Qt::red, QSize(320, 240), "JPG"), {320, 240}},
        {"png", aiscenetest::snapshot(Qt::red, QSize(64, 48), "PNG"), {64, 48}},
        {"bmp", aiscenetest::snapshot(Qt::red, QSize(30, 20), "BMP"), {30, 20}},
        {"largest side", aiscenetest::snapshot(Qt::red, QSize(4096, 16), "PNG"), {4096, 16}},
        {"side one too long", aiscenetest::snapshot(Qt::red, QSize(16, 4097), "PNG"), {}},
        {"pixel count over", aiscenetest::snapshot(Qt::red, QSize(4000, 2300), "PNG"), {}},
        {"empty", QByteArray(), {}},
        {"text", QByteArray("{\"Result\":0}"), {}},
        {"over the byte limit", QByteArray(aiscenepicture::kMaxEncodedBytes + 1, '\0'), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = aiscenepicture::decode(c.bytes);
        EXPECT_EQ(image.isNull(), !c.size.isValid());
        if (c.size.isValid()) {
            EXPECT_EQ(image.size(), c.size);
        }
    }
}

TEST_F(AISceneCardsTest, ScreenshotOfTheCardsAndATotalsTile)
{
    QWidget sheet;
    sheet.setObjectName("sheet");
    sheet.setStyleSheet("#sheet{background-color: #1b242c;}");
    auto *row = new QHBoxLayout(&sheet);
    auto *tile = new ydAIsceneAttendancedata(&sheet, QStringLiteral("Office"));
    tile->setData(12, 9, 3, 1);
    const ydAISceneCardInfo att = attendanceRecord(QTime(8, 5), QTime(17, 10));
    const ydAISceneCardInfo face = faceRecord(false);
    const ydAISceneCardInfo object = faceRecord(true);
    auto *attCard = new ydAISceneAttendanceWid(&sheet);
    attCard->setRecord(&att, 0);
    attCard->markDutyTimes(QTime(8, 0), QTime(17, 30));
    auto *faceCard = new ydAISceneAttendanceWid(&sheet);
    faceCard->setRecord(&face, 1);
    auto *objectCard = new ydAISceneAttendanceWid(&sheet);
    objectCard->setRecord(&object, 2);
    for (QWidget *w : {static_cast<QWidget *>(tile), static_cast<QWidget *>(attCard),
                       static_cast<QWidget *>(faceCard), static_cast<QWidget *>(objectCard)})
        row->addWidget(w, 0, Qt::AlignTop);
    sheet.show();
    QApplication::processEvents();
    const QImage shot = aiscenetest::grabbed(sheet);
    EXPECT_TRUE(shot.save(aiscenetest::screenshotPath("aiscene_cards.png")));
    // The face card shows its blue snapshot and the unknown face beside it.
    const QPoint facePic = faceCard->form().m_pWidPic->mapTo(&sheet, QPoint(50, 60));
    EXPECT_TRUE(aiscenetest::near(shot.pixelColor(facePic), QColor(40, 60, 210)));
}

} // namespace
