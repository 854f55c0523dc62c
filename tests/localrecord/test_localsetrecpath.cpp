// The record path page: the overwrite choice and its save, folder changes of
// disk rows (custom folders anywhere, disk folders on their own disk only),
// column widths, and its screenshot.
#include "localrecord_fixture.h"

#include "services_env.h"
#include "skin_paths.h"
#include "ydcombobox.h"
#include "ydlocaldiskinfo.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalsetrecpath.h"
#include "localrecoperatmodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace setrecpath_test {

class RecordPathPage : public lrtest::LocalRecordTest {
protected:
    void TearDown() override
    {
        ydLocalSetRecPath::setFolderChooser(nullptr);
        yd::services::setCustomerFlagLookup({});
        LocalRecordTest::TearDown();
    }
    int addRow(const QString &path, bool custom)
    {
        QMutexLocker lock(&diskListMutex);
        SavePathRow row;
        row.path = path;
        row.custom = custom;
        disks.rows().append(row);
        return disks.rows().size() - 1;
    }
    QString rowPath(int row)
    {
        QMutexLocker lock(&diskListMutex);
        return disks.rows().at(row).path;
    }
    ydLocalRecDiskModel disks;
};

TEST_F(RecordPathPage, SavingStoresTheOverwriteChoiceAndEndsWithOne)
{
    struct Case {
        bool twoDays;
        int stored;
        int selected; // -1: none
        int pick;     // the row the operator chooses, -1: none
        int saved;    // what a save stores
    } cases[] = {{false, 7, 4, -1, 7}, {true, 7, 5, -1, 7}, {true, 2, 3, -1, 2}, {false, -1, 0, -1, -1},
                 // A stored value no row offers is kept unless the operator
                 // chooses another.
                 {false, 2, -1, -1, 2}, {false, 2, -1, 4, 7}};
    for (const Case &c : cases) {
        yd::services::setCustomerFlagLookup([two = c.twoDays](int) { return two; });
        set(settings()->localRecordOverwriteIndex, c.stored);
        ydLocalSetRecPath page(nullptr, &disks);
        EXPECT_EQ(page.overwriteChoice()->count(), c.twoDays ? 11 : 10);
        EXPECT_EQ(page.overwriteChoice()->currentIndex(), c.selected) << c.stored;
        if (c.pick >= 0)
            page.overwriteChoice()->setCurrentIndex(c.pick);
        QList<int> done;
        QObject::connect(&page, &ydLocalSetRecPath::doneRequest, [&](ResultType r, QObject *) { done << r; });
        page.saveButton()->click();
        EXPECT_EQ(done, QList<int>{1});
        EXPECT_EQ(Model_Settings::qsettings()->value("localRecord/overwriteIndex").toInt(), c.saved) << c.stored;
    }
}

// The skin's style sheets select the page's parts by their object names.
TEST_F(RecordPathPage, ThePartsCarryTheNamesTheStyleSheetsSelect)
{
    ydLocalSetRecPath page(nullptr, &disks);
    EXPECT_EQ(page.objectName(), "ydLocalSetRecPath");
    EXPECT_EQ(page.findChild<QTableView *>("m_pTableDisk"), page.diskTable());
    EXPECT_EQ(page.findChild<YdXPComboBox *>("m_pComOverWrite"), page.overwriteChoice());
    EXPECT_EQ(page.findChild<QPushButton *>("tablebtn"), page.saveButton());
    EXPECT_NE(page.findChild<QLabel *>("m_pLabOverWrite"), nullptr);
}

TEST_F(RecordPathPage, FolderChangesStayOnTheDiskUnlessTheRowIsACustomFolder)
{
    const QString home = dir.file("home");
    QDir().mkpath(home + "/a/b");
    const int custom = addRow(home + "/a/", true);
    const int disk = addRow(home + "/a/", false);
    const int gone = addRow(home + "/a/b/vanished/deeper/", false);
    ydLocalSetRecPath page(nullptr, &disks);
    QStringList starts;
    QString answer;
    ydLocalSetRecPath::setFolderChooser([&](QWidget *, const QString &start) {
        starts << start;
        return answer;
    });
    // Another filesystem: the root of the machine is never the test's
    // temporary folder's filesystem when that is a tmpfs; take any mount
    // point that differs.
    QString otherDisk;
    for (const MountedVolume &v : localdisk::mountedVolumes())
        if (!localdisk::sameDrive(v.mountPoint, home) && QFileInfo(v.mountPoint).isDir()) {
            otherDisk = v.mountPoint;
            break;
        }
    struct Case {
        int row;
        QString chosen;
        QString pathAfter;
    } cases[] = {
        {custom, "", home + "/a/"},
        {custom, home + "/a/b", home + "/a/b"},
        {disk, home + "/a/b", home + "/a/b"},
    };
    for (const Case &c : cases) {
        answer = c.chosen;
        lrtest::clearLastToast();
        page.ModifyVideoPath(c.row);
        EXPECT_EQ(rowPath(c.row), c.pathAfter) << c.chosen.toStdString();
    }
    if (!otherDisk.isEmpty()) {
        answer = otherDisk;
        page.ModifyVideoPath(disk);
        EXPECT_EQ(rowPath(disk), home + "/a/b") << "a disk's folder stays on its disk";
        EXPECT_EQ(lastToast(), "t191");
        page.ModifyVideoPath(custom);
        EXPECT_EQ(rowPath(custom), otherDisk);
    }
    // A folder that no longer exists starts the chooser at what is left of it.
    starts.clear();
    answer.clear();
    page.ModifyVideoPath(gone);
    EXPECT_EQ(starts, QStringList{home + "/a/b"});
    // Past the rows: no chooser.
    page.ModifyVideoPath(99);
    EXPECT_EQ(starts.size(), 1);
}

// The page edits the disk model the settings page shows and saves too: a
// page closed without Save leaves the rows as they were, a saved one keeps
// what the operator chose.
TEST_F(RecordPathPage, APageClosedWithoutSaveLeavesTheRowsAsTheyWere)
{
    const QString home = dir.file("home");
    QDir().mkpath(home + "/a/b");
    struct Case {
        const char *name;
        bool save;
    } cases[] = {{"closed without save", false}, {"saved", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QMutexLocker lock(&diskListMutex);
            disks.rows().clear();
        }
        const int custom = addRow(home + "/a/", true);
        const int disk = addRow(home + "/a/", false);
        ydLocalSetRecPath::setFolderChooser([&](QWidget *, const QString &) { return home + "/a/b"; });
        {
            ydLocalSetRecPath page(nullptr, &disks);
            page.ModifyVideoPath(custom);
            page.ModifyVideoPath(disk);
            ASSERT_TRUE(disks.setData(disks.index(disk, 0), 2, Qt::CheckStateRole));
            ASSERT_EQ(rowPath(custom), home + "/a/b");
            if (c.save)
                page.saveButton()->click();
        }
        const QString expected = c.save ? home + "/a/b" : home + "/a/";
        EXPECT_EQ(rowPath(custom).toStdString(), expected.toStdString());
        EXPECT_EQ(rowPath(disk).toStdString(), expected.toStdString());
        QMutexLocker lock(&diskListMutex);
        EXPECT_EQ(disks.rows().at(disk).checkState, c.save ? 2 : 0);
    }
}

TEST_F(RecordPathPage, OtherColumnsShareWhatTheFirstFourLeave)
{
    ydLocalSetRecPath page(nullptr, &disks);
    page.resize(1100, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.resize(1101, 300);
    QCoreApplication::processEvents();
    const int w = page.diskTable()->width();
    const int expected[] = {20, 40, 150, 150, (w - 360) / 5, (w - 360) / 5, (w - 360) / 5};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(page.diskTable()->columnWidth(c), expected[c]) << c;
    const QString folder = yd::test::binDir() + "/../screenshots/localrecord";
    QDir().mkpath(folder);
    EXPECT_TRUE(page.grab().save(folder + "/record_path_dialog.png"));
}

// The edit button of a disk row shows the edit picture of the device table,
// as the first picture of its strip; an empty button is no control.
TEST_F(RecordPathPage, TheEditButtonOfADiskRowShowsTheEditPicture)
{
    addRow(QDir::tempPath(), true);
    ydLocalSetRecPath page(nullptr, &disks);
    page.resize(1100, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTableView *table = page.diskTable();
    const QRect cell = table->visualRect(table->model()->index(0, 6));
    ASSERT_TRUE(cell.isValid());
    const QRect at(cell.x() + (cell.width() - 20) / 2, cell.y() + (cell.height() - 20) / 2, 20, 20);
    const QImage drawn = table->viewport()->grab(at).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage strip(imagePath(QStringLiteral("Equipmentmanagement/Edit")));
    ASSERT_FALSE(strip.isNull());
    ASSERT_GE(strip.width(), 20);
    // The first slice as a border image over the whole button, on the cell.
    QImage expected(drawn.size(), QImage::Format_ARGB32);
    expected.fill(drawn.pixel(0, 0));
    {
        QPainter p(&expected);
        p.drawImage(QRect(QPoint(0, 0), drawn.size()), strip, QRect(0, 0, 20, strip.height()));
    }
    double diff = 0;
    int spread = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
            diff += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            spread = std::max(spread, std::abs(qGray(a) - qGray(drawn.pixel(0, 0))));
        }
    diff /= 3.0 * drawn.width() * drawn.height();
    EXPECT_GT(spread, 20) << "the button shows a picture";
    EXPECT_LT(diff, 12.0) << "the picture is the edit picture";
}

// Under the program's own style sheet, whose push buttons have a border: the
// edit button shows its first slice alone. The other slices lie in the cuts
// of the button's border image; a border drew them squeezed into the edges,
// a sliver of another state's picture at the button's right edge.
TEST_F(RecordPathPage, UnderTheProgramsStyleSheetTheEditButtonShowsOneSliceAlone)
{
    QFile qss(skinResourcePath(QStringLiteral("Trelmark_gray1"), SkinQss, true));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    addRow(QDir::tempPath(), true);
    {
        ydLocalSetRecPath page(nullptr, &disks);
        page.resize(1100, 300);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QTableView *table = page.diskTable();
        const QRect at = ydlocaldiskdelegate::buttonRect(table->visualRect(table->model()->index(0, 6)));
        const QImage drawn = table->viewport()->grab(at).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage strip(imagePath(QStringLiteral("Equipmentmanagement/Edit")));
        ASSERT_GE(strip.width(), 60);
        // The commonest opaque colour of each slice, and how many pixels of
        // the drawn button are near it.
        auto mainColour = [&](int slice) {
            QMap<QRgb, int> counts;
            for (int y = 0; y < strip.height(); ++y)
                for (int x = slice * 20; x < slice * 20 + 20; ++x)
                    if (qAlpha(strip.pixel(x, y)) == 255)
                        ++counts[strip.pixel(x, y)];
            QRgb best = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(best))
                    best = it.key();
            return qMakePair(best, counts.value(best));
        };
        auto drawnNear = [&](QRgb c) {
            int n = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb d = drawn.pixel(x, y);
                    n += std::abs(qRed(d) - qRed(c)) <= 24 && std::abs(qGreen(d) - qGreen(c)) <= 24 &&
                         std::abs(qBlue(d) - qBlue(c)) <= 24;
                }
            return n;
        };
        const auto normal = mainColour(0);
        EXPECT_GE(drawnNear(normal.first), normal.second * 3 / 4) << "the first slice, whole";
        for (int slice : {1, 2}) {
            const auto other = mainColour(slice);
            ASSERT_GT(other.second, 10);
            EXPECT_EQ(drawnNear(other.first), 0) << "nothing of slice " << slice;
        }
    }
    qApp->setStyleSheet(QString());
}

} // namespace setrecpath_test
