// The still-picture view with its OSD labels: time formats, clamping,
// dragging, picture decoding.
#include "previewpicstream.h"

#include "crafted_png.h"
#include "mouse_drag.h"

#include <QBuffer>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QDateTime kAfternoon(QDate(2024, 3, 4), QTime(13, 5, 6));

class PicStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setFixedSize(352, 288);
        view.show();
    }
    void move(const QPoint &p)
    {
        QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &e);
    }
    PreviewPicStream view;
};

TEST_F(PicStream, ShowTimeFollowsTheChosenFormat)
{
    struct Case {
        bool custom;
        QString customText; // empty: setCustomDateFormat keeps the previous text
        int dateIndex;
        int timeFormat;
        QString expected;
    };
    const Case cases[] = {
        {false, {}, 0, 0, "03-04-2024 13:05:06"},
        {false, {}, 1, 0, "2024-03-04 13:05:06"},
        {false, {}, 2, 1, "04-03-2024 01:05:06 PM"},
        {false, {}, 5, 1, " PM"},          // unknown order: only the marker
        {false, {}, 5, 0, ""},
        {true, "MM/DD/YYYY", 0, 0, "03/04/2024 13:05:06"},
        {true, "", 0, 0, "04/03/2024 13:05:06"}, // the initial "dd/MM/yyyy"
        {true, "YYYY-mm-DD", 2, 1, "2024-03-04 01:05:06 PM"},
    };
    for (const Case &c : cases) {
        PreviewPicStream v;
        if (c.custom)
            v.setCustomDateFormat(c.timeFormat, c.customText);
        // Formats set after the custom text change the clock but not the order.
        v.setDateTimeFormat(c.dateIndex, c.timeFormat);
        v.showTime(kAfternoon);
        EXPECT_EQ(v.timeLabel()->text(), c.expected) << c.customText.toStdString() << " " << c.dateIndex;
    }
}

TEST_F(PicStream, ShowTimeRemoteUsesItsTwoTables)
{
    struct Case {
        int table, dateIndex, timeFormat;
        QString expected; // "keep": the label is left as it was
    };
    const Case cases[] = {{0, 3, 0, "2024/03/04 13:05:06"}, {3, 3, 0, "2024-03-04 13:05:06"},
                          {3, 1, 1, "2024/03/04 01:05:06 PM"}, {0, 2, 0, "04/03/2024 13:05:06"},
                          {1, 0, 0, "keep"}, {0, 4, 0, "keep"}};
    for (const Case &c : cases) {
        PreviewPicStream v;
        const QString before = v.timeLabel()->text();
        v.formatTable = c.table;
        v.setDateTimeFormat(c.dateIndex, c.timeFormat);
        v.showTimeRemote(kAfternoon);
        EXPECT_EQ(v.timeLabel()->text(), c.expected == "keep" ? before : c.expected) << c.table << "/" << c.dateIndex;
    }
}

TEST_F(PicStream, SetOsdClampsLabelsIntoTheView)
{
    view.setOsd(QString(200, QLatin1Char('W')), QPoint(10, 10), QPoint(5, 1000));
    const QLabel *name = view.nameLabel();
    const QLabel *time = view.timeLabel();
    ASSERT_GT(name->width(), view.width());
    EXPECT_EQ(name->x(), view.width() - name->width()) << "a name wider than the view lands at a negative x";
    EXPECT_LT(name->x(), 0);
    EXPECT_EQ(time->y(), view.height() - time->height()) << "flush with the bottom";
    EXPECT_EQ(view.timePos, time->pos());
    EXPECT_EQ(view.timeRect, time->geometry());

    view.setOsd("Door", QPoint(-5, -7), QPoint(0, 0));
    EXPECT_EQ(view.namePos, QPoint(0, 0));
}

TEST_F(PicStream, DragStopsAtTheEdgeAndMeasuresFromTheLastAcceptedPoint)
{
    view.setOsd("Door", QPoint(100, 100), QPoint(0, 200));
    const QLabel *name = view.nameLabel();
    const QPoint grip = name->geometry().center();
    const int room = view.width() - name->width() - name->x(); // pixels to the right edge
    QTest::mousePress(&view, Qt::LeftButton, {}, grip);
    move(grip + QPoint(room - 2, 0));
    EXPECT_EQ(name->x(), view.width() - name->width() - 2);
    move(grip + QPoint(room + 40, 0));
    EXPECT_EQ(name->x(), view.width() - name->width() - 2) << "crossing the edge is refused";
    // Back by 10 from the last accepted point: the label follows again.
    move(grip + QPoint(room - 12, 0));
    EXPECT_EQ(name->x(), view.width() - name->width() - 12);
    // A diagonal move that crosses the edge is refused on both axes.
    const QPoint before = name->pos();
    move(grip + QPoint(room + 30, 20));
    EXPECT_EQ(name->pos(), before);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, grip);
    EXPECT_EQ(view.namePos, name->pos());
    EXPECT_EQ(view.nameRect, name->geometry());
}

TEST_F(PicStream, PressWhereLabelsOverlapDragsTheName)
{
    view.setOsd("Door", QPoint(50, 50), QPoint(50, 50));
    const QPoint timeBefore = view.timeLabel()->pos();
    yd::test::mouseDrag(&view, QPoint(52, 52), QPoint(72, 82));
    EXPECT_EQ(view.namePos, QPoint(70, 80));
    EXPECT_EQ(view.timeLabel()->pos(), timeBefore);
    // Saved in the device frame: 352 x 288 view, 704 x 576 frame.
    view.setOsd("Door", QPoint(100, 50), QPoint(0, 0));
    EXPECT_EQ(view.toDevice(view.namePos), QPoint(200, 100));
    EXPECT_EQ(view.toView(QPoint(200, 100)), QPoint(100, 50));
}

TEST_F(PicStream, LoadPictureRepaintsOnlyForAPicture)
{
    QImage red(16, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    red.save(&b, "PNG");

    const int before = view.repaintRequests();
    const QByteArray junk("not a picture at all");
    EXPECT_FALSE(view.loadPicture(junk.constData(), junk.size()));
    EXPECT_EQ(view.repaintRequests(), before);
    EXPECT_TRUE(view.picture.isNull());

    EXPECT_TRUE(view.loadPicture(png.constData(), png.size()));
    EXPECT_EQ(view.repaintRequests(), before + 1);
    EXPECT_EQ(view.picture.size(), QSize(16, 8));
    // Neither bytes that do not decode nor a picture past the outside picture
    // bound (which would decode) replace the held one or ask for a repaint.
    const QByteArray huge = craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff));
    ASSERT_FALSE(QImage::fromData(huge).isNull());
    for (const QByteArray &refused : {junk, huge}) {
        const int shown = view.repaintRequests();
        EXPECT_FALSE(view.loadPicture(refused.constData(), refused.size()));
        EXPECT_EQ(view.picture.size(), QSize(16, 8)) << "a refused picture keeps the held one";
        EXPECT_EQ(view.repaintRequests(), shown);
    }
    // Drawn scaled over the whole view.
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 3, shot.height() / 2)), QColor(Qt::red));
}

} // namespace
