// The face picture tile of the compare strips: clicks toggle its box and
// report, its look follows its state through the program's style sheet.
#include "attendance_support.h"
#include "alarmprocesswidgets.h"
#include "ydattendancefaceimagewidget.h"
#include "ydcomparepicwidget.h"

#include <QSet>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray pngOf(QColor c)
{
    QImage img(74, 70, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Tiles inside a host that carries the program's style sheet, as the
// program's tiles live under the application's.
class TileHost : public QWidget {
public:
    TileHost()
    {
        QFile qss(yd::test::sourceDir() + "/src/core/res/darkgreen/Trelmark_gray1.qss");
        EXPECT_TRUE(qss.open(QIODevice::ReadOnly));
        setStyleSheet(QString::fromUtf8(qss.readAll()));
        new QHBoxLayout(this);
    }
    ydAttendanceFaceImageWidget *add(int mode, const QByteArray &picture = pngOf(Qt::green))
    {
        auto *t = new ydAttendanceFaceImageWidget(picture, mode, this);
        layout()->addWidget(t);
        return t;
    }
};

QColor at(QWidget *w, QPoint p) { return QColor(w->grab().toImage().pixel(p)); }

} // namespace

TEST(AttendanceTile, AClickTogglesTheBoxThenReportsTheClick)
{
    TileHost host;
    ydAttendanceFaceImageWidget *tile = host.add(0);
    host.show();
    QStringList order;
    QObject::connect(tile, &ydAttendanceFaceImageWidget::sendChkStatus, [&](int s) { order << QString("box %1").arg(s); });
    QObject::connect(tile, &ydAttendanceFaceImageWidget::LeftbtnClicked, [&] { order << "click"; });

    // On the picture, on the title label: the events reach the tile.
    QTest::mouseClick(tile->form().m_pWidgetPic, Qt::LeftButton);
    EXPECT_EQ(order, (QStringList{"box 2", "click"}));
    EXPECT_TRUE(tile->isChecked());
    EXPECT_FALSE(tile->property("pressed").toBool());
    QTest::mouseClick(tile->form().m_pLabTime, Qt::LeftButton);
    EXPECT_EQ(order.mid(2), (QStringList{"box 0", "click"}));

    // On the box itself: the box toggles alone.
    order.clear();
    QTest::mouseClick(tile->form().m_pChkSel, Qt::LeftButton);
    EXPECT_EQ(order, QStringList{"box 2"});

    // A double click is two presses.
    order.clear();
    QWidget *pic = tile->form().m_pWidgetPic;
    const QPoint c = pic->rect().center();
    QTest::mousePress(pic, Qt::LeftButton, {}, c);
    QTest::mouseRelease(pic, Qt::LeftButton, {}, c);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, c, pic->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(pic, &dbl);
    QTest::mouseRelease(pic, Qt::LeftButton, {}, c);
    EXPECT_EQ(order.count("click"), 2);
    EXPECT_TRUE(tile->isChecked()); // toggled twice

    // Other buttons do nothing; setting the current state emits nothing.
    order.clear();
    QTest::mouseClick(tile->form().m_pWidgetPic, Qt::RightButton);
    tile->setChecked(true);
    EXPECT_TRUE(order.isEmpty());
    tile->setChecked(false);
    EXPECT_EQ(order, QStringList{"box 0"});
}

TEST(AttendanceTile, ModesHideTheirPartsAndKeepUploadAsTheySay)
{
    TileHost host;
    ydAttendanceFaceImageWidget *plain = host.add(0);
    ydAttendanceFaceImageWidget *noBox = host.add(ydAttendanceFaceImageWidget::kModeNoCheckBox);
    ydAttendanceFaceImageWidget *blank = host.add(0, QByteArray("not a picture"));
    host.show();
    EXPECT_FALSE(plain->form().m_pFrameBottom->isVisible());
    EXPECT_TRUE(plain->form().m_pChkSel->isVisible());
    EXPECT_FALSE(noBox->form().m_pChkSel->isVisible());
    EXPECT_TRUE(noBox->form().m_pFrameBottom->isVisible());
    for (const char *p : {"upload", "hover", "selected", "pressed"})
        EXPECT_TRUE(plain->property(p).isValid()) << p;

    // The hidden box still toggles in mode 5.
    QSignalSpy box(noBox, &ydAttendanceFaceImageWidget::sendChkStatus);
    QTest::mouseClick(noBox->form().m_pWidgetPic, Qt::LeftButton);
    EXPECT_EQ(box.count(), 1);
    EXPECT_TRUE(noBox->isChecked());

    // In the title strip's margin, beside its label.
    const QRect strip = plain->form().m_pFrameTitle->geometry();
    const QPoint title(strip.left() + 1, strip.center().y());
    EXPECT_EQ(at(plain, title), QColor("#d5e6ef"));
    plain->setUpload(false);
    noBox->setUpload(false);
    EXPECT_FALSE(plain->property("upload").toBool());
    EXPECT_TRUE(noBox->property("upload").toBool());
    EXPECT_EQ(at(plain, title), QColor("#E43333"));
    EXPECT_EQ(at(noBox, title), QColor("#d5e6ef"));

    // An undecodable picture leaves the picture area blank; the tile works.
    QSignalSpy clicked(blank, &ydAttendanceFaceImageWidget::LeftbtnClicked);
    QTest::mouseClick(blank->form().m_pWidgetPic, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    host.grab().save(dir + "/attendance_face_tiles.png");
}

// The selected rule stands last in the style sheet, so the border shows the
// selection whatever hover and pressed hold.
TEST(AttendanceTile, TheBorderShowsTheSelectionOnly)
{
    TileHost host;
    ydAttendanceFaceImageWidget *tile = host.add(0);
    host.show();
    const QPoint edge(0, 60);
    EXPECT_EQ(at(tile, edge), QColor("#9fc3d6"));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(tile, &enter);
    EXPECT_TRUE(tile->property("hover").toBool());
    EXPECT_EQ(at(tile, edge), QColor("#9fc3d6"));
    tile->setSelected(true);
    EXPECT_TRUE(tile->selected());
    EXPECT_EQ(at(tile, edge), QColor("#336ed3"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tile, &leave);
    EXPECT_FALSE(tile->property("hover").toBool());
    EXPECT_EQ(at(tile, edge), QColor("#336ed3"));
    tile->setSelected(false);
    EXPECT_EQ(at(tile, edge), QColor("#9fc3d6"));
}

// The compare strip makes one tile per record: numbered, checked and marked
// from the record, one tile selected at a time, and the record follows the
// tile's box.
TEST(AttendanceTile, TheCompareStripNumbersChecksAndSelectsItsTiles)
{
    TileHost host;
    auto *strip = new YdComparePicWidget(&host);
    host.layout()->addWidget(strip);
    host.resize(400, 300);
    const QString png = QString::fromLatin1(pngOf(Qt::green).toBase64());
    strip->addPicList({QJsonObject{{"Id", 1}, {"FaceImage", png}, {"bUpload", false}},
                         QJsonObject{{"Id", 2}, {"FaceImage", png}, {"bSelOnUi", true}},
                         QJsonObject{{"Id", 3}, {"Image1", png}}},
                        true);
    host.show();
    ASSERT_EQ(strip->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(strip->tiles().at(i)->form().m_pLabTime->text(), QString::number(i + 1));
    EXPECT_FALSE(strip->tiles().at(0)->property("upload").toBool());
    EXPECT_TRUE(strip->tiles().at(1)->property("upload").toBool());
    EXPECT_TRUE(strip->tiles().at(1)->isChecked());
    EXPECT_FALSE(strip->tiles().at(2)->isChecked());

    QSignalSpy sel(strip, &YdComparePicWidget::picSelReq);
    QTest::mouseClick(strip->tiles().at(2)->form().m_pWidgetPic, Qt::LeftButton);
    EXPECT_EQ(sel.count(), 1);
    EXPECT_TRUE(strip->tiles().at(2)->selected());
    QTest::mouseClick(strip->tiles().at(0)->form().m_pWidgetPic, Qt::LeftButton);
    EXPECT_TRUE(strip->tiles().at(0)->selected());
    EXPECT_FALSE(strip->tiles().at(2)->selected());
    QList<QJsonObject> checked;
    strip->getPicList(checked, true);
    ASSERT_EQ(checked.size(), 3);
    // The strip visits its tiles by address, not as shown; the check box,
    // not the stored record, says which are checked.
    QSet<int> ids;
    for (const QJsonObject &r : checked)
        ids << r.value("Id").toInt();
    EXPECT_EQ(ids, (QSet<int>{1, 2, 3}));

    QTest::mouseClick(strip->tiles().at(1)->form().m_pWidgetPic, Qt::LeftButton); // unchecks the second
    QList<QJsonObject> taken;
    strip->removeCheckedPics(taken);
    EXPECT_EQ(taken.size(), 2);
    ASSERT_EQ(strip->count(), 1);
    // The owner numbers the tiles again after a removal.
    EXPECT_EQ(strip->tiles().at(0)->form().m_pLabTime->text(), QString("2"));
    strip->renumberPics();
    EXPECT_EQ(strip->tiles().at(0)->form().m_pLabTime->text(), QString("1"));
    EXPECT_EQ(strip->tiles().at(0)->property("upload").toBool(), true);
}
