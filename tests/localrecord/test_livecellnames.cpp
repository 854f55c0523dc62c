// The live cell names its snapshots and manual recordings like every other
// local file: category and day folder, channel id, kind, names, identifier
// and time.
#include "localrecord_fixture.h"

#include "deviceiteminfo.h"
#include "previewenv.h"
#include "ydchanneldata.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

class LiveCellFileNames : public lrtest::LocalRecordTest {};

// A device the cell's environment knows without the device list.
class KnownDeviceEnv : public YdPreviewEnv {
public:
    DeviceIteminfo *deviceOfChannel(const ydChannelData *) override { return device; }
    DeviceIteminfo *device = nullptr;
};

} // namespace

TEST_F(LiveCellFileNames, SnapshotsAndRecordingsGoToTheirCategoryAndDayFolders)
{
    set(settings()->fileCaptureType, 2);
    set(settings()->fileRecordType, 1);
    DeviceIteminfo device(false);
    device.m_name = "NVR-1";
    device.m_loginType = 0;
    KnownDeviceEnv env;
    env.device = &device;
    ydChannelData ch;
    ch.row.ID = 31;
    ch.row.Name = "Yard";
    const QDateTime t(QDate(2025, 6, 1), QTime(8, 9, 10));
    const QRegularExpression name("^31_(\\d)_NVR-1_Yard_[0-9a-f]{32}_20250601080910\\.(\\w+)$");

    const QString shot = env.captureFilePath(t, &ch);
    EXPECT_EQ(QFileInfo(shot).path(), pictureRoot + "/Manual Capture/20250601");
    QRegularExpressionMatch m = name.match(QFileInfo(shot).fileName());
    ASSERT_TRUE(m.hasMatch()) << shot.toStdString();
    EXPECT_EQ(m.captured(1), "0");
    EXPECT_EQ(m.captured(2), "png");

    const QString rec = env.recordFilePath(t, &ch);
    EXPECT_EQ(QFileInfo(rec).path(), videoRoot + "/Manual Record/20250601");
    m = name.match(QFileInfo(rec).fileName());
    ASSERT_TRUE(m.hasMatch()) << rec.toStdString();
    EXPECT_EQ(m.captured(1), "1");
    EXPECT_EQ(m.captured(2), "avi");

    device.m_loginType = 1; // Hikvision snapshots are JPEG
    EXPECT_TRUE(env.captureFilePath(t, &ch).endsWith(".jpg"));
}
