// Names and folders of local pictures and recordings, read back by the file
// search and the result grid.
#include "localrecord_fixture.h"

#include "app_utils.h"
#include "localfilechannel.h"
#include "ydchanneldata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using lrtest::LocalRecordTest;

namespace {

// The date gives the day folder 20240305 and the date with time gives the closing field
// 20240305140709. Both are written out literally in the expected paths below, so this moment
// cannot change without them.
const QDateTime kShot(QDate(2024, 3, 5), QTime(14, 7, 9));

// Returns a fresh channel by value, so a case can alter its copy without touching the others. Its
// id, device name and name are the first, third and fourth fields of a file name, as in
// 12_0_NVR-1_Gate. The cases pass loginType 1 or -1 where the picture extension depends on the
// device.
LocalFileChannel gate(int loginType = 0)
{
    LocalFileChannel c;
    c.id = 12;
    c.deviceName = "NVR-1";
    c.name = "Gate";
    c.loginType = loginType;
    return c;
}

// The file name part of a path, with the identifier field replaced by "ID".
QString withoutIdentifier(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    // Exactly 32 lowercase hex digits with an underscore on both sides, so the 14-digit time at
    // the end of a name cannot match.
    static const QRegularExpression id(QStringLiteral("_[0-9a-f]{32}_"));
    const QRegularExpressionMatch m = id.match(name);
    // A name without the field comes back with a visible prefix, so the comparison in the caller
    // fails and prints the real name.
    if (!m.hasMatch())
        return QStringLiteral("<no identifier> ") + name;
    // The match includes both underscores, so the replacement has to put them back.
    return name.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("_ID_"));
}

class LocalFileNames : public LocalRecordTest {};

} // namespace

TEST_F(LocalFileNames, EachTypeCodeHasItsRootCategoryFolderAndKind)
{
    // The type code selects four things: the root, the category folder, the kind number and,
    // through the kind, the second field of the name. Code 129, for example, gives the video root,
    // "Alarm Record" and kind 6.
    struct Case {
        int code;
        bool video;
        QString category;
        int kind;
    } cases[] = {
        {2, false, "Manual Capture", 0},   {5, true, "Manual Record", 1},    {8, false, "Manual Capture", 2},
        {17, true, "Manual Record", 3},    {32, false, "Manual Capture", 4}, {65, true, "Manual Record", 5},
        {129, true, "Alarm Record", 6},    {0x40000, false, "Alarm Capture", 7},
        {257, true, "Download Record", 8}, {512, false, "Manual Capture", 9},
        {1025, true, "Manual Record", 10}, {8192, false, "Manual Capture", 11},
        {3, true, "", 0},                  {4, false, "", 0}, // unknown codes: root and day only
    };
    for (const Case &c : cases) {
        // Starts at 0 for each code. For the two unknown codes the expected 0 is therefore this
        // start value left alone, which the check with 77 after the loop tells apart from a
        // written 0.
        int kind = 0;
        const QString folder = makeCaptureFolder(kShot, c.code, &kind, -1);
        const QString root = c.video ? videoRoot : pictureRoot;
        // An empty category leaves out one folder level: code 3 gives videoRoot/20240305, while
        // code 5 gives videoRoot/Manual Record/20240305.
        const QString expected = c.category.isEmpty() ? root + "/20240305" : root + "/" + c.category + "/20240305";
        EXPECT_EQ(folder, expected) << c.code;
        // The call must create the folder as well as name it, since a capture is written there
        // straight afterwards.
        EXPECT_TRUE(QFileInfo(folder).isDir()) << c.code;
        EXPECT_EQ(kind, c.kind) << c.code;
        const QString base = makeFileBaseName(kShot, gate(), c.code, false, -1);
        // Field 1, counted from 0, is the kind. An unknown code still yields a base name, with 0
        // in this field.
        EXPECT_EQ(QFileInfo(base).fileName().section('_', 1, 1), QString::number(c.kind)) << c.code;
    }
    int untouched = 77;
    // 77 is not a kind in the table, so any write to the variable would show.
    makeCaptureFolder(kShot, 3, &untouched, -1);
    EXPECT_EQ(untouched, 77) << "an unknown code leaves the kind as it was";
}

TEST_F(LocalFileNames, ACaptureCarriesChannelKindDeviceChannelIdentifierAndSeconds)
{
    set(settings()->fileCaptureType, 2);
    // The last argument, -1, adds no folder below the day. A number there does, as the alarm
    // capture with 9 shows in the next test.
    const QString path = makeCaptureFilePath(kShot, gate(), localfile::LiveCapture, false, -1);
    EXPECT_EQ(QFileInfo(path).path(), pictureRoot + "/Manual Capture/20240305");
    // Fields in order: channel id, kind, device name, channel name, identifier, time. The tool tip
    // reads the kind and time back from these positions, so the order is a format that existing
    // files depend on.
    EXPECT_EQ(withoutIdentifier(path), "12_0_NVR-1_Gate_ID_20240305140709.png");

    // A root written with its final "/" gives the same folder.
    set(settings()->filePicture, pictureRoot + "/");
    const QString again = makeCaptureFilePath(kShot, gate(), localfile::LiveCapture, false, -1);
    EXPECT_EQ(QFileInfo(again).path(), pictureRoot + "/Manual Capture/20240305");
    EXPECT_FALSE(again.contains("//"));
    // Channel, type and second are the same in both calls, so the identifier alone keeps the
    // second picture from taking the first one's name.
    EXPECT_NE(QFileInfo(path).fileName(), QFileInfo(again).fileName()) << "each name has its own identifier";
}

TEST_F(LocalFileNames, PictureExtensionFollowsTheSettingExceptForAlarmCapturesAndHikvision)
{
    // Setting 9 is outside 0 to 2 and falls back to .png. An alarm capture is .jpg whatever the
    // setting, shown with 2 and 1, and loginType 1 turns a .png setting into .jpg.
    struct Case {
        int captureType, code, loginType;
        QString ext;
    } cases[] = {
        {0, 2, 0, ".jpg"},       {1, 2, 0, ".bmp"},       {2, 2, 0, ".png"},  {9, 2, 0, ".png"},
        {2, 0x40000, 0, ".jpg"}, {1, 0x40000, 0, ".jpg"}, {2, 2, 1, ".jpg"},  // Hikvision device
        {1, 2, -1, ".bmp"},      // device unknown: the setting decides
    };
    for (const Case &c : cases) {
        set(settings()->fileCaptureType, c.captureType);
        const QString path = makeCaptureFilePath(kShot, gate(c.loginType), c.code, false, -1);
        EXPECT_TRUE(path.endsWith(c.ext)) << path.toStdString();
    }
    // The 9 becomes a folder of its own below the day, so these pictures are one level deeper than
    // other captures.
    const QString alarm = makeCaptureFilePath(kShot, gate(), localfile::AlarmCapture, false, 9);
    EXPECT_EQ(QFileInfo(alarm).path(), pictureRoot + "/Alarm Capture/20240305/9");
}

TEST_F(LocalFileNames, RecordExtensionFollowsTheSettingAndTheLfProfile)
{
    // The lf profile changes setting 0 from .rf to .lf and leaves .mp4 alone. Setting 7 is unknown
    // and stays .rf even with the profile on, so the fallback is not the same as setting 0.
    struct Case {
        int recordType;
        bool lfProfile;
        QString ext;
    } cases[] = {
        {0, false, ".rf"}, {1, false, ".avi"}, {2, false, ".mp4"}, {7, false, ".rf"},
        {0, true, ".lf"},  {2, true, ".mp4"},  {7, true, ".rf"},
    };
    for (const Case &c : cases) {
        // Profile and record type are both in place before the path is made, because the call
        // takes no extension argument and has to look them up.
        setProfile(1, c.lfProfile);
        set(settings()->fileRecordType, c.recordType);
        const QString path = makeRecordFilePath(kShot, gate(), localfile::LiveRecord, false);
        EXPECT_EQ(QFileInfo(path).path(), videoRoot + "/Manual Record/20240305") << c.recordType;
        EXPECT_TRUE(path.endsWith(c.ext)) << c.recordType << " " << path.toStdString();
        // The extension asked for on its own must agree with the one the path was given.
        EXPECT_EQ(recordFileExtension(c.recordType), c.ext) << c.recordType;
    }
}

TEST_F(LocalFileNames, ForbiddenCharactersOfNamesBecomeUnderscoresButTheFolderStays)
{
    LocalFileChannel c = gate();
    c.name = "A:B/C";
    // Ten forbidden characters between eleven letters, among them tab, line feed and carriage
    // return. Each becomes one underscore, so d*e<f turns into d_e_f and no letter is lost.
    c.deviceName = "d*e<f>g|h\"i?j\\k\tl\nm\rn";
    set(settings()->filePicture, pictureRoot + "/with:colon");
    const QString path = makeCaptureFilePath(kShot, c, localfile::LiveCapture, false, -1);
    // The colon in the root survives: the replacement works on the two name fields and not on the
    // finished path, which would otherwise point to a folder the operator did not set.
    EXPECT_EQ(QFileInfo(path).path(), pictureRoot + "/with:colon/Manual Capture/20240305");
    EXPECT_EQ(withoutIdentifier(path), "12_0_d_e_f_g_h_i_j_k_l_m_n_A_B_C_ID_20240305140709.png");
    // A name of dots cannot climb out of the day folder.
    c.name = "../..";
    c.deviceName = "..";
    const QString dots = makeCaptureFilePath(kShot, c, localfile::LiveCapture, false, -1);
    // QFileInfo splits at the last slash, so a slash left over from "../.." would show here as a
    // different folder.
    EXPECT_EQ(QFileInfo(dots).path(), pictureRoot + "/with:colon/Manual Capture/20240305");
}

// A NUL in a device or channel name (they come from the devices) would cut
// the name the file system is given: the file would be made under a stub of
// its name, without its time or extension, and found by no search.
TEST_F(LocalFileNames, ANulInANameBecomesAnUnderscoreSoTheFileIsMadeUnderItsWholeName)
{
    LocalFileChannel c = gate();
    // The NUL is joined on as a QChar, because an ordinary C string would end at it and the name
    // would arrive already shortened.
    c.deviceName = QStringLiteral("NVR") + QChar(0) + QStringLiteral("1");
    c.name = QChar(0) + QStringLiteral("Gate");
    const QString path = makeCaptureFilePath(kShot, c, localfile::LiveCapture, false, -1);
    EXPECT_FALSE(path.contains(QChar(0)));
    // "NVR", NUL, "1" becomes NVR_1, and NUL, "Gate" becomes _Gate. With the separator between the
    // fields that makes the double underscore in NVR_1__Gate.
    EXPECT_EQ(withoutIdentifier(path), "12_0_NVR_1__Gate_ID_20240305140709.png");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
    f.close();
    // Reads the name back from the folder, since that is what the file system really stored. The
    // single entry must equal the last part of the path.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

TEST_F(LocalFileNames, LongDeviceAndChannelNamesAreCutSoTheFileCanBeMade)
{
    LocalFileChannel c = gate();
    // 300 characters of three bytes make 900 bytes, far more than the 255 that common file systems
    // allow for a whole name. The limit therefore has to count bytes, not characters.
    c.deviceName = QString(300, QChar(0x4E2D)); // three UTF-8 bytes each
    // 200 letters and one four-byte character, which QString stores as two units, so a cut by
    // units could leave half of it.
    c.name = QString(200, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString path = makeRecordFilePath(kShot, c, localfile::LiveRecord, false);
    const QStringList fields = QFileInfo(path).completeBaseName().split('_');
    // Six fields come out only because neither name holds an underscore of its own.
    ASSERT_EQ(fields.size(), 6);
    EXPECT_LE(fields.at(2).toUtf8().size(), localfile::kMaxNameFieldBytes);
    EXPECT_LE(fields.at(3).toUtf8().size(), localfile::kMaxNameFieldBytes);
    EXPECT_FALSE(fields.at(2).isEmpty());
    // EF BF BD is the UTF-8 form of the replacement character, which decoding leaves where a
    // character was cut in the middle.
    EXPECT_FALSE(fields.at(2).toUtf8().contains("\xEF\xBF\xBD")) << "no character was split";
    QFile f(path);
    // Creating the file is the real proof that the whole name, with both cut fields, identifier,
    // time and extension, still fits.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
}

TEST_F(LocalFileNames, DownloadsGoStraightToAChosenFolderOtherThanTheVideoRoot)
{
    const QString target = dir.file("backup");
    QDir().mkpath(target);
    setDownloadTargetDir(target);
    const QString base = makeDownloadFileBase(kShot, gate(), localfile::DownloadRecord, false);
    // A chosen folder is used as it is, with neither category nor day folder below it.
    EXPECT_EQ(QFileInfo(base).path(), target);
    // The base has no extension yet; the caller adds one, as here. The 8 is the kind of a
    // download.
    EXPECT_EQ(withoutIdentifier(base + ".mp4"), "12_8_NVR-1_Gate_ID_20240305140709.mp4");

    // Choosing the video root itself counts as the ordinary place, so the category and day folders
    // come back.
    setDownloadTargetDir(videoRoot);
    EXPECT_EQ(QFileInfo(makeDownloadFileBase(kShot, gate(), localfile::DownloadRecord, false)).path(),
              videoRoot + "/Download Record/20240305");

    // A null QString means that no folder was chosen. It leads to the usual tree under the video
    // root, without a toast.
    setDownloadTargetDir(QString()); // never chosen
    EXPECT_EQ(QFileInfo(makeDownloadFileBase(kShot, gate(), localfile::DownloadRecord, false)).path(),
              videoRoot + "/Download Record/20240305");
    EXPECT_EQ(lastToast(), "");

    setDownloadTargetDir(QStringLiteral("")); // chosen, but empty
    EXPECT_EQ(makeDownloadFileBase(kShot, gate(), localfile::DownloadRecord, false), "");
    EXPECT_EQ(lastToast(), "t616");
}

TEST_F(LocalFileNames, AFolderThatCannotBeMadeGivesNoPath)
{
    // A plain file stands where the root should be, so creating folders below it fails whatever
    // rights the test runs with.
    const QString blocker = dir.write("blocker", "a file, not a folder");
    set(settings()->fileVideo, blocker);
    EXPECT_EQ(makeRecordFilePath(kShot, gate(), localfile::LiveRecord, false), "");
    int kind = 0;
    EXPECT_EQ(makeCaptureFolder(kShot, localfile::AlarmRecord, &kind, -1), "");
    set(settings()->filePicture, blocker);
    EXPECT_EQ(makeCaptureFilePath(kShot, gate(), localfile::LiveCapture, false, -1), "");
    // The source file exists, so the empty result can come only from the folder that cannot be
    // made.
    const QString source = dir.write("clip.rf", "x");
    EXPECT_EQ(playbackSnapshotPath(source, "2024-03-05 14:07:09"), "");
}

TEST_F(LocalFileNames, NamesWithinOneSecondGetASequenceAndBorrowTheNextSecondAfter999)
{
    // The stamp remembers the last second it gave out, across calls. Asking for a different second
    // first makes 10:00:00 start without a number, whatever ran before.
    uniqueTimeStamp(QDateTime(QDate(2024, 1, 1), QTime(9, 0, 0))); // another second first
    // The 250 milliseconds do not appear in the stamp; names are told apart by whole seconds and
    // the sequence.
    const QDateTime ten(QDate(2024, 3, 5), QTime(10, 0, 0, 250));
    EXPECT_EQ(uniqueTimeStamp(ten), "_20240305100000");
    EXPECT_EQ(uniqueTimeStamp(ten), "_20240305100000_001");
    EXPECT_EQ(uniqueTimeStamp(ten), "_20240305100000_002");
    for (int i = 3; i <= 999; ++i)
        EXPECT_EQ(uniqueTimeStamp(ten), QString("_20240305100000_%1").arg(i, 3, 10, QChar('0')));
    // One bare stamp and 999 numbered ones use up the second, so call 1001 gets the next second
    // and no fourth digit is needed.
    EXPECT_EQ(uniqueTimeStamp(ten), "_20240305100001");
    // Only the time of day counts: the same second of another day continues.
    EXPECT_EQ(uniqueTimeStamp(QDateTime(QDate(2024, 3, 6), QTime(10, 0, 1))), "_20240306100001_001");

    // The true argument turns the sequence on for the time field. Both calls name the same second,
    // so the second one ends in _001.
    const QString unique = makeFileBaseName(QDateTime(QDate(2024, 3, 5), QTime(11, 0, 0)), gate(), 2, true, -1);
    const QString second = makeFileBaseName(QDateTime(QDate(2024, 3, 5), QTime(11, 0, 0)), gate(), 2, true, -1);
    EXPECT_TRUE(unique.endsWith("_20240305110000")) << unique.toStdString();
    EXPECT_TRUE(second.endsWith("_20240305110000_001")) << second.toStdString();
}

TEST_F(LocalFileNames, MicrosecondNumbersRoundTripOnWholeSeconds)
{
    // The number lies half a second below the time: 1 s is 1000000, less 500000 leaves 500000.
    // Reading it back rounds up to the whole second again.
    EXPECT_EQ(toUtcMicroseconds(QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1))), 500000);
    EXPECT_EQ(fromUtcMicroseconds(500000), QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1), Qt::UTC));
    // Local fields are read as UTC, whatever the time zone.
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
    const qint64 us = toUtcMicroseconds(local);
    // The expected value is built from the same clock fields marked as UTC, less the half second,
    // so the test gives the same result in every time zone.
    EXPECT_EQ(us, qint64(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC).toSecsSinceEpoch()) * 1000000 - 500000);
    EXPECT_EQ(fromUtcMicroseconds(quint64(us)), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    // Rounded to the nearest second.
    const quint64 whole = quint64(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC).toSecsSinceEpoch()) * 1000000;
    // A remainder of 400000 is dropped and 600000 moves on to the next second.
    EXPECT_EQ(fromUtcMicroseconds(whole + 400000).time(), QTime(14, 7, 9));
    EXPECT_EQ(fromUtcMicroseconds(whole + 600000).time(), QTime(14, 7, 10));
}

TEST_F(LocalFileNames, FileKindsFiltersAndCoverPictures)
{
    // The text after the last dot decides, in either letter case, so a.rf.txt is neither kind. A
    // name without a dot is compared whole, which is why plain "rf" counts as a video.
    struct Case {
        QString name;
        bool picture, video;
    } cases[] = {
        {"A.JPG", true, false}, {"clip.MP4", false, true}, {"x.tiff", true, false}, {"y.LF", false, true},
        {"rf", false, true},    {"png", true, false},      {"a.rf.txt", false, false}, {"noext", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isPictureFile(c.name), c.picture) << c.name.toStdString();
        EXPECT_EQ(isVideoFile(c.name), c.video) << c.name.toStdString();
    }
    // The order and the trailing space belong to the expected text.
    EXPECT_EQ(pictureNameFilter(), "*.jpg *.png *.bmp *.tiff *.jpeg ");
    EXPECT_EQ(videoNameFilter(), "*.rf *.mp4 *.avi *.lf ");
    EXPECT_EQ(documentExtensions().size(), 9);
    // Only what follows the last dot is replaced, so a.b.mp4 keeps its a.b. The flag picks jpg
    // when true and png when false.
    EXPECT_EQ(coverPicturePath("D:/v/a.rf", false), "D:/v/a.png");
    EXPECT_EQ(coverPicturePath("/v/a.b.mp4", true), "/v/a.b.jpg");
    EXPECT_EQ(coverPicturePath("noext", false), "png");
}

TEST_F(LocalFileNames, TheToolTipReadsKindAndTimeBackFromTheName)
{
    const QString id(32, 'a');
    // The kind is the second field, but the time has to be found from the end, because underscores
    // in My_NVR and Front_Gate add fields in between. Both ways of writing the time give the same
    // text; an unreadable kind gives UNKNOWN_TYPE and an unreadable time stays empty.
    struct Case {
        QString name, type, time;
    } cases[] = {
        {"12_6_NVR_Gate_" + id + "_20240305140709.rf", "Alarm Record", "2024-03-05 14:07:09"},
        {"12_15_NVR_Gate_" + id + "_20240305140709.rf", "UNKNOWN_TYPE", "2024-03-05 14:07:09"},
        {"12_0_My_NVR_Front_Gate_" + id + "_20240305140709.png", "MainView Capture", "2024-03-05 14:07:09"},
        {"12_1_NVR_Gate_" + id + "_2024-03-05-140709.rf", "MainView Record", "2024-03-05 14:07:09"},
        {"12_x_NVR_Gate_" + id + "_garbage.rf", "UNKNOWN_TYPE", ""},
    };
    for (const Case &c : cases) {
        const QString path = dir.write("grid/" + c.name, "v");
        // Folder and file name stand on separate lines of the text, so the Path line ends without
        // the name.
        EXPECT_EQ(fileInfoText(path), "Type:" + c.type + "\nTime:" + c.time + "\nPath:" + dir.file("grid") +
                                          "\nt742" + c.name + "\nSharding:false")
            << c.name.toStdString();
    }
    EXPECT_EQ(fileInfoText(dir.write("grid/1_2_3.rf", "v")), "") << "too few fields";
    // This name has enough fields, but the file was not written, and that alone gives an empty
    // text.
    EXPECT_EQ(fileInfoText(dir.file("grid/missing_1_2_3_4.rf")), "");
}

TEST_F(LocalFileNames, SnapshotsOfAPlayingFileGoToTheManualCaptureDayFolder)
{
    set(settings()->fileCaptureType, 0);
    const QString source = dir.write("clip.rf", "x");
    // The picture setting is 0, which gives .jpg for a live capture, yet a snapshot is .png. Its
    // name is the time alone, without channel fields or identifier.
    EXPECT_EQ(playbackSnapshotPath(source, "2024-03-05 14:07:09"),
              pictureRoot + "/Manual Capture/20240305/20240305140709.png");
    EXPECT_TRUE(QFileInfo(pictureRoot + "/Manual Capture/20240305").isDir());
    EXPECT_EQ(playbackSnapshotPath(dir.file("gone.rf"), "2024-03-05 14:07:09"), "");
    // A picture taken is never overwritten by the next of the same second,
    // and no time means no name (not a hidden ".png" beside the day folders).
    const QString day = pictureRoot + "/Manual Capture/20240305/";
    // Both the plain name and _001 are occupied, so the next free one must be _002. Empty files
    // are enough, since only their existence counts.
    for (const char *taken : {"20240305140709.png", "20240305140709_001.png"}) {
        QFile f(day + taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(playbackSnapshotPath(source, "2024-03-05 14:07:09"), day + "20240305140709_002.png");
    for (const char *time : {"", "not a time"})
        EXPECT_EQ(playbackSnapshotPath(source, time), "") << time;
}

TEST_F(LocalFileNames, AChannelWithoutAKnownDeviceNamesItselfAlone)
{
    ydChannelData ch;
    ch.row.ID = 44;
    ch.row.Name = "Door";
    ch.row.DeviceID = 999; // no such device
    set(settings()->fileCaptureType, 1);
    const QString path = makeCaptureFilePath(kShot, &ch, localfile::LiveCapture, false, -1);
    // The device name is empty but keeps its field, hence the two underscores before Door. The
    // extension follows the setting, as it does for any unknown device.
    EXPECT_EQ(withoutIdentifier(path), "44_0__Door_ID_20240305140709.bmp");
    // A null channel is accepted and gives id 0 with loginType -1, the value that stands for an
    // unknown device.
    const LocalFileChannel none = localFileChannel(nullptr);
    EXPECT_EQ(none.id, 0u);
    EXPECT_EQ(none.loginType, -1);
}
