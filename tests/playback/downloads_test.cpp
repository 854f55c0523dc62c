// The download windows and what every download shares: reading the device's
// reports, the task states and their texts, the request texts, the partial
// files renamed only when whole, the record table with its ticks, the file
// and clip windows with their size estimates and free-space checks (on a
// small tmpfs of the test's own where mounting is allowed).

#include "date_text.h"
#include "playback_fixture.h"

#include "../localrecord/mount_namespace.h"
#include "app_utils.h"
#include "dialog_base.h"
#include "language_text.h"
#include "playbackcontrolsenv.h"
#include "playbackdownloadevents.h"
#include "widget_playback_downloadrecord_cut.h"
#include "widget_playback_downloadrecord_file.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "ydcutbackuprecordwidget.h"
#include "ydeventdownloadwidget.h"
#include "ydpbdownloadfilemodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

using namespace playbackdownloads;
using namespace playbacktest;

namespace {

// Builds a device report as compact JSON. The tests hand it straight to readDownloadReport, so the
// readers are driven by the same kind of bytes in each case and no device is needed.
QByteArray dlReport(const char *status, int percent = -1)
{
    QJsonObject o{{"status", status}};
    // The default of -1 leaves the key out, so a case can tell a report without a percent from one
    // that says percent 0.
    if (percent >= 0)
        o.insert("percent", percent);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Returns nothing because ASSERT_TRUE needs a void function. A failed open ends this helper only:
// the failure is recorded, but the calling test goes on.
void dlWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file closes when f goes out of scope, so the bytes are on disk before the caller looks
    // at the file.
    f.write(bytes);
}

// A record of `seconds` from `begin` holding `bytes`.
PlaybackRecordSegment dlRecord(const QString &begin, int seconds, quint32 bytes, int mark = 0)
{
    // The end is worked out on a real date-time and turned back into text, because segment() takes
    // both times as text. 600 seconds from 10:00:00 give 10:10:00, and a record that runs past
    // midnight gets the next date.
    const QDateTime b = parseDateTime(begin, "yyyy-MM-dd hh:mm:ss");
    PlaybackRecordSegment s = segment(begin, formatDateTime(b.addSecs(seconds), "yyyy-MM-dd hh:mm:ss"));
    // The size is a 32-bit count of bytes, so a record built here must stay below 4 GiB.
    s.rsp.recordSize = bytes;
    // The time column of the record table reads its daylight mark from this field.
    s.rsp.reserved1 = quint8(mark);
    return s;
}

// The program's texts, so that the refusals can be told apart.
void loadTexts()
{
    // Loads the table only when there is none or it is empty, so each suite can call this without
    // loading it twice.
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
}

} // namespace

// Each row gives a payload, the kind of report it must be read as, and the state and percent that
// go with it.
TEST(DownloadReports, StatusTextsMapToTheirStates)
{
    struct Case {
        QByteArray payload;
        DownloadReport::Kind kind;
        int state;
        int percent;
    };
    // Progress without a percent reads as 0. Progress of 100 or more counts as finished and is
    // held at 100, so 250 becomes 100. "download close" finishes with the percent it was sent, 37
    // here, and -1 stands for a report that carried none.
    const Case cases[] = {
        {dlReport("download percent", 40), DownloadReport::Progress, DownloadState::Running, 40},
        {dlReport("download percent"), DownloadReport::Progress, DownloadState::Running, 0},
        {dlReport("download percent", 100), DownloadReport::Finished, DownloadState::Finished, 100},
        {dlReport("download percent", 250), DownloadReport::Finished, DownloadState::Finished, 100},
        {dlReport("download ok", 100), DownloadReport::Finished, DownloadState::Finished, 100},
        {dlReport("download close", 37), DownloadReport::Finished, DownloadState::Finished, 37},
        {dlReport("file net end"), DownloadReport::Finished, DownloadState::Finished, -1},
        {dlReport("not enough bandwidth"), DownloadReport::Failed, DownloadState::NoBandwidth, -1},
        {dlReport("device playback"), DownloadReport::Failed, DownloadState::DevicePlayback, -1},
        {dlReport("hdd format"), DownloadReport::Failed, DownloadState::DiskError, -1},
        {dlReport("modify hdd"), DownloadReport::Failed, DownloadState::DiskError, -1},
        {dlReport("no file"), DownloadReport::Failed, DownloadState::NoFile, -1},
        {dlReport("record no data"), DownloadReport::Failed, DownloadState::NoFile, -1},
        {dlReport("no authority"), DownloadReport::Failed, DownloadState::NoAuthority, -1},
        {dlReport("unknown error"), DownloadReport::Failed, DownloadState::UnknownError, -1},
        {dlReport("storage record file err"), DownloadReport::Failed, DownloadState::StorageError, -1},
        {dlReport("net error"), DownloadReport::Failed, DownloadState::UnknownError, -1},
        {dlReport("something new"), DownloadReport::Dropped, DownloadState::Running, -1},
        {"{\"percent\": 50}", DownloadReport::Dropped, DownloadState::Running, -1},
        {"not json", DownloadReport::Dropped, DownloadState::Running, -1},
        {"", DownloadReport::Dropped, DownloadState::Running, -1},
        {"[\"download ok\"]", DownloadReport::Dropped, DownloadState::Running, -1},
    };
    for (const Case &c : cases) {
        const DownloadReport r = readDownloadReport(c.payload);
        EXPECT_EQ(r.kind, c.kind) << c.payload.constData();
        // A dropped report is to be ignored by its reader, so its state and percent are not
        // compared. The values in those rows only fill the table.
        if (r.kind == DownloadReport::Dropped)
            continue;
        EXPECT_EQ(r.state, c.state) << c.payload.constData();
        EXPECT_EQ(r.percent, c.percent) << c.payload.constData();
    }
}

// Conversion reports carry a bare progress number instead of a status text, so they have a reader
// of their own with different rules for what counts as a failure.
TEST(DownloadReports, ConversionReportsFinishOnlyAtTheEndAndFailWhenEmpty)
{
    struct Case {
        QByteArray payload;
        DownloadReport::Kind kind;
        int percent;
    };
    // An empty object, an empty payload, broken JSON and a negative progress fail. An object that
    // holds some other key is still a report and reads as progress 0, so it is emptiness that
    // fails and not the missing key. 150 is held at 100.
    const Case cases[] = {
        {"{\"progress\": 30}", DownloadReport::Progress, 30},
        {"{\"progress\": 100}", DownloadReport::Finished, 100},
        {"{\"progress\": 150}", DownloadReport::Finished, 100},
        {"{}", DownloadReport::Failed, -1},
        {"", DownloadReport::Failed, -1},
        {"garbage", DownloadReport::Failed, -1},
        {"{\"progress\": -1}", DownloadReport::Failed, -1},
        {"{\"other\": 1}", DownloadReport::Progress, 0},
    };
    for (const Case &c : cases) {
        const DownloadReport r = readConvertReport(c.payload);
        EXPECT_EQ(r.kind, c.kind) << c.payload.constData();
        // A failed conversion has to end in some error state, whichever it is. Its percent is not
        // compared.
        if (r.kind != DownloadReport::Failed)
            EXPECT_EQ(r.percent, c.percent) << c.payload.constData();
        else
            EXPECT_TRUE(DownloadState::isError(r.state)) << c.payload.constData();
    }
}

TEST(DownloadReports, StatesHaveTheirTextsAndErrorsAreRed)
{
    struct Case {
        int state;
        int text;
        int fileListText;
        bool red;
    };
    // The two text columns differ for state 0 alone: the file list shows text 773 where the other
    // view shows none. A text id of 0 means no text, which is also what the unknown state -1 gets.
    const Case cases[] = {
        {0, 0, 773, false},    {1, 774, 774, false},   {2, 0, 0, false},       {3, 776, 776, false},
        {4, 2938, 2938, true}, {5, 2600, 2600, true},  {6, 102, 102, true},    {7, 2601, 2601, true},
        {8, 2602, 2602, true}, {9, 291, 291, true},    {10, 2603, 2603, true}, {11, 269, 269, false},
        {12, 2872, 2872, false}, {13, 0, 0, false},    {-1, 0, 0, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stateTextId(c.state, false), c.text) << c.state;
        EXPECT_EQ(stateTextId(c.state, true), c.fileListText) << c.state;
        // An error's red reads on the skin's table; the others take the
        // table's own text colour.
        EXPECT_EQ(stateColour(c.state).isValid(), c.red) << c.state;
        // Only error states return a valid colour, so the contrast can be measured for them alone.
        if (c.red)
            EXPECT_GE(contrastRatio(stateColour(c.state), QColor(0x17, 0x1d, 0x1a)), kMinTextContrast) << c.state;
    }
}

TEST(DownloadRequests, OptionalKeysAreLeftOutWhenEmptyAndPasswordsNeverLogged)
{
    // The optional fields stay at their defaults in this first pass, so their keys must be missing
    // from the JSON and not merely empty.
    DownloadRequest r;
    r.byTime = true;
    r.index = 7;
    r.fileName = "/tmp/a.mp4.part";
    r.channel = 3;
    r.beginText = "2026-12-01 10:00:00";
    r.endText = "2026-12-01 10:00:08";
    // Larger than 32 bits can hold: cut to 32 bits it would come back as 705032704.
    r.size = 5000000000ULL;
    r.newTypes = QJsonArray{1, 2, 3, 4};
    QJsonObject o = QJsonDocument::fromJson(requestJson(r)).object();
    EXPECT_FALSE(o.contains("type"));
    EXPECT_FALSE(o.contains("record type arr"));
    EXPECT_FALSE(o.contains("password"));
    EXPECT_FALSE(o.contains("rsp"));
    // Read as a double because toInt() gives its default for a number outside the int range. A
    // double holds this value exactly.
    EXPECT_EQ(o.value("Size").toDouble(), 5000000000.0);
    EXPECT_EQ(o.value("New Type").toArray(), (QJsonArray{1, 2, 3, 4}));
    EXPECT_EQ(o.value("channel").toInt(), 3);

    // The same request again with its optional fields set, so the keys that were missing above
    // must now appear.
    r.recordType = 65536;
    // The value is JSON text inside a string. It must come back as that string, quotes and
    // brackets included, and not as an array.
    r.recordTypeArr = "[\"md\"]";
    r.password = "s3cret-pw";
    const QByteArray json = requestJson(r);
    o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o.value("type").toInt(), 65536);
    EXPECT_EQ(o.value("record type arr").toString(), "[\"md\"]");
    EXPECT_EQ(o.value("password").toString(), "s3cret-pw");
    // The request itself has to carry the password, so it is the text for the log that must drop
    // it. The file name stays there, which keeps the log line of use.
    EXPECT_FALSE(loggableRequest(json).contains("s3cret-pw"));
    EXPECT_TRUE(loggableRequest(json).contains("a.mp4.part"));

    // Only rsp is set here, and the channel key goes away with it. The request above, made by
    // time, carried a channel and no rsp.
    DownloadRequest f;
    f.rsp = 42;
    o = QJsonDocument::fromJson(requestJson(f)).object();
    EXPECT_EQ(o.value("rsp").toInt(), 42);
    EXPECT_FALSE(o.contains("channel"));
}

// Follows the names of a download on disk: written under a partial name, renamed when it holds
// data, or thrown away.
TEST(DownloadFiles, PartialFilesBecomeTheTargetOnlyWhenWhole)
{
    yd::test::TempDir dir;
    const QString target = dir.path() + "/clip.mp4";
    // The mark goes after the whole name, or before the extension when the second argument is
    // true, which keeps .mp4 last. A split number also goes before the extension.
    EXPECT_EQ(partialName(target), target + ".part");
    EXPECT_EQ(partialName(target, true), dir.path() + "/clip.part.mp4");
    EXPECT_EQ(splitPartName(target, 2), dir.path() + "/clip_2.mp4");

    // Nothing, or an empty partial file, gives nothing under the target name.
    EXPECT_FALSE(completeDownloadFile(target));
    dlWriteFile(partialName(target), QByteArray());
    // The empty partial file is refused and also deleted, as the two checks below show, so it
    // cannot be taken for data later.
    EXPECT_FALSE(completeDownloadFile(target));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(partialName(target)));

    // A download split by size: every part takes its target name.
    dlWriteFile(partialName(target), "first");
    // The first piece has no number and the next one has 1. The number is put into the partial
    // name, and the finished piece is then found under the numbered target name.
    dlWriteFile(splitPartName(partialName(target), 1), "second");
    ASSERT_TRUE(completeDownloadFile(target));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QFile::exists(splitPartName(target, 1)));
    // The pattern matches both forms, clip.mp4.part and clip.part.mp4, so a leftover of either
    // kind would show.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.part*"}, QDir::Files).isEmpty());

    dlWriteFile(partialName(target), "x");
    dlWriteFile(splitPartName(partialName(target), 1), "y");
    // Given the target name, this must remove the numbered piece as well as the first one.
    discardPartialFiles(target);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.part*"}, QDir::Files).isEmpty());
}

TEST(DownloadFiles, NamesTheDeviceWouldCutAreRefused)
{
    // The folder counts too. Its 5 bytes, 245 letters and the 5 of ".part" make 255 and fit, while
    // one letter more makes 256. The accented name has 125 characters of 2 bytes, so 5 + 250 + 5 =
    // 260 is refused although it is only 135 characters long.
    const QString folder = "/tmp/";
    // The partial name adds 5 bytes; the device takes 255.
    const QString fits = folder + QString(250 - folder.size(), 'a');
    EXPECT_TRUE(fileNameFits(fits));
    EXPECT_FALSE(fileNameFits(fits + "b"));
    // Counted in UTF-8 bytes, not characters.
    EXPECT_FALSE(fileNameFits(folder + QString(125, QChar(0x00e9))));
    // An empty name is refused as well, although it is short enough.
    EXPECT_FALSE(fileNameFits(QString()));
}

// ---- record table ------------------------------------------------------------------------

class DownloadFileTable : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests compare cell texts with
    // languageText(), which needs the table loaded.
    static void SetUpTestSuite() { loadTexts(); }
    void SetUp() override
    {
        // The four rows hold 1, 0, 3 and 1 MiB. The empty row shows that a record without data can
        // still be ticked and adds nothing to the total.
        records = {dlRecord("2026-12-01 10:00:00", 600, 1048576), dlRecord("2026-12-01 11:00:00", 600, 0),
                   dlRecord("2026-12-01 12:00:00", 600, 3 * 1048576), dlRecord("2026-12-01 13:00:00", 600, 1048576)};
        model.setRecords(records);
    }
    // 2 and 0 are the values of Qt::Checked and Qt::Unchecked, sent through setData so that the
    // model's own signals and states follow.
    void tick(int row, bool on) { model.setData(model.index(row, 0), on ? 2 : 0, YdPBDownloadFileModel::kTickRole); }
    QList<recfile_info_t> records;
    YdPBDownloadFileModel model;
};

TEST_F(DownloadFileTable, TicksKeepTheirOrderAndTellTheHeader)
{
    // A spy records only what is emitted after it is made, so it comes before the first tick.
    QSignalSpy header(&model, &YdPBDownloadFileModel::checkStateToHeaderView);
    tick(3, true);
    tick(1, true);
    // The rows come back in the order they were ticked, 3 before 1, and not in table order.
    EXPECT_EQ(model.checkedRows(), (QList<int>{3, 1}));
    // The header state uses Qt's values: 1 is partly checked while some rows are ticked, and 2 is
    // checked once the last row has joined them.
    EXPECT_EQ(header.last().at(0).toInt(), 1);
    EXPECT_EQ(model.recordState(3), DownloadState::Queued);
    // Ticking puts a row in the queue at once, so its state text changes from 773 to 774 while the
    // row that was not ticked keeps 773.
    EXPECT_EQ(model.data(model.index(3, 4)).toString(), languageText(774));
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), languageText(773));
    tick(0, true);
    tick(2, true);
    EXPECT_EQ(header.last().at(0).toInt(), 2);
    tick(2, false);
    EXPECT_EQ(header.last().at(0).toInt(), 1);
    EXPECT_EQ(model.recordState(2), DownloadState::NotQueued);
    // Rows 3, 1 and 0 are left: 1 + 0 + 1 MiB.
    EXPECT_DOUBLE_EQ(model.checkedMiB(), 2.0);
}

TEST_F(DownloadFileTable, HeaderTicksAllOrNoneAndTotalsTheSizes)
{
    QSignalSpy sizes(&model, &YdPBDownloadFileModel::updateSelectFileSizeReq);
    // Acts as a click on the header box does. The total signalled is 1 + 0 + 3 + 1 = 5 MiB.
    model.headerViewStateToTable(2);
    EXPECT_EQ(model.checkedRows(), (QList<int>{0, 1, 2, 3}));
    EXPECT_DOUBLE_EQ(sizes.last().at(0).toDouble(), 5.0);
    model.headerViewStateToTable(0);
    EXPECT_TRUE(model.checkedRows().isEmpty());
    EXPECT_DOUBLE_EQ(sizes.last().at(0).toDouble(), 0.0);

    // A table without rows must still send its total of 0. With no signal the list of the spy
    // would be empty and last() would have nothing to return.
    YdPBDownloadFileModel empty;
    QSignalSpy none(&empty, &YdPBDownloadFileModel::updateSelectFileSizeReq);
    empty.headerViewStateToTable(2);
    EXPECT_DOUBLE_EQ(none.last().at(0).toDouble(), 0.0);
}

TEST_F(DownloadFileTable, TimesCarryTheirDaylightMarkAndSizesTwoDecimals)
{
    struct Case {
        int mark;
        const char *shown;
    };
    // Marks 1 and 2 put a prefix before the time, and the unknown value 3 is shown like 0, without
    // one. The prefix belongs to the begin column: the end column, one minute later, stays plain
    // in all four cases.
    const Case cases[] = {{0, "2024-10-27 02:30:00"}, {1, "2024-10-27 DST1-02:30:00"},
                          {2, "2024-10-27 DST2-02:30:00"}, {3, "2024-10-27 02:30:00"}};
    for (const Case &c : cases) {
        YdPBDownloadFileModel m;
        m.setRecords({dlRecord("2024-10-27 02:30:00", 60, 1048576, c.mark)});
        EXPECT_EQ(m.data(m.index(0, 1)).toString(), c.shown) << c.mark;
        EXPECT_EQ(m.data(m.index(0, 2)).toString(), "2024-10-27 02:31:00") << c.mark;
    }
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "1.00M");
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), "0.00M");
    // Row 9 is past the four records, so its index is invalid and the model must answer with an
    // empty value instead of reading outside its list.
    EXPECT_FALSE(model.data(model.index(9, 1)).isValid());
    EXPECT_EQ(model.columnCount(), 6);
    // Only the first column carries the tick.
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
}

TEST_F(DownloadFileTable, OnlyALeftClickOnTheTickTogglesIt)
{
    QTableView view;
    YdPBDownloadFileDelegate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    // The row height and the column width leave room for the tick and for the row number beside
    // it.
    view.verticalHeader()->setDefaultSectionSize(50);
    view.setColumnWidth(0, 80);
    view.resize(600, 400);
    view.show();
    // The cell's rectangle and the clicks depend on the view's layout, so the window has to be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QStyleOptionViewItem option;
    // The place of the tick is asked from checkBoxRect() for this very cell, so the clicks below
    // follow the drawing and not fixed pixels.
    option.rect = view.visualRect(model.index(1, 0));
    const QRect tickRect = checkBoxRect(option);
    ASSERT_TRUE(option.rect.contains(tickRect));
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, tickRect.center());
    EXPECT_TRUE(model.checkedRows().isEmpty());
    // The row number beside the tick.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(tickRect.right() + 12, tickRect.center().y()));
    EXPECT_TRUE(model.checkedRows().isEmpty());
    // The same click twice: the first ticks row 1 and the second takes the tick away.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, tickRect.center());
    EXPECT_EQ(model.checkedRows(), (QList<int>{1}));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, tickRect.center());
    EXPECT_TRUE(model.checkedRows().isEmpty());
}

// ---- the two windows -----------------------------------------------------------------------

class DownloadWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadTexts(); }
    void SetUp() override
    {
        // QSignalSpy keeps a signal's arguments as QVariant values, and a type of the program's
        // own has to be registered before that works.
        qRegisterMetaType<ResultType>("ResultType");
        // The target folder outlives a window, and accepting one changes it, so it is cleared here
        // to keep one test's folder out of the next.
        setDownloadTargetDir(QString());
    }
    // Collects the toasts the windows show. The fixture is built anew for each test, so sawToast()
    // cannot find one from an earlier test.
    TestPlaybackEnv env;
    yd::test::TempDir dir;
};

TEST_F(DownloadWindows, SizeAndFreeSpaceTextsFollowTheirThresholds)
{
    struct Case {
        double mb;
        const char *file;
        const char *clip;
    };
    // The file window changes to G above 900 and the clip window above 1000, and the limits
    // themselves still read in M. 900.5 / 1024 = 0.879, shown as 0.88G in the file window and as
    // 900.50M in the clip window.
    const Case sizes[] = {{0, "0.00M", "0.00M"},           {900, "900.00M", "900.00M"},
                          {900.5, "0.88G", "900.50M"},     {1000, "0.98G", "1000.00M"},
                          {1000.5, "0.98G", "0.98G"},      {2048, "2.00G", "2.00G"}};
    for (const Case &c : sizes) {
        EXPECT_EQ(Widget_Playback_DownloadRecord_File::selectedSizeText(c.mb), c.file) << c.mb;
        EXPECT_EQ(Widget_Playback_DownloadRecord_Cut::sizeText(c.mb), c.clip) << c.mb;
    }
    struct Free {
        quint64 mb;
        const char *shown;
    };
    // Free space is shown as a whole number of at least two digits and is cut, not rounded: 1500 /
    // 1024 = 1.46 becomes 01G.
    const Free frees[] = {{5, "05M"}, {1000, "1000M"}, {1500, "01G"}, {20480, "20G"}};
    for (const Free &f : frees)
        EXPECT_EQ(Widget_Playback_DownloadRecord_File::freeSpaceText(f.mb), f.shown) << f.mb;
}

// Takes one window through its refusals in turn, mending one cause at a time, until the last press
// is accepted.
TEST_F(DownloadWindows, FileWindowRefusesUntilTheChoiceCanBeSaved)
{
    Widget_Playback_DownloadRecord_File w;
    w.setDownloadSource(nullptr, {dlRecord("2026-12-01 10:00:00", 600, 1048576),
                                  dlRecord("2026-12-01 10:00:00", 600, 1048576)}, 9);
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    // With an empty text the toast checks below could not tell one refusal from another.
    ASSERT_FALSE(languageText(905).isEmpty());
    // Nothing is ticked yet, which is the first refusal.
    w.downloadFile();
    EXPECT_TRUE(env.sawToast(languageText(905)));
    w.model()->headerViewStateToTable(2);
    // Now rows are ticked but the folder does not exist, which gives another text. Neither refusal
    // may send doneRequest.
    w.setTargetDir(dir.path() + "/missing");
    w.downloadFile();
    EXPECT_TRUE(env.sawToast(languageText(1058)));
    EXPECT_EQ(done.count(), 0);
    w.setTargetDir(dir.path());
    // The two records need only 2 MiB, but the window also wants some space to remain. This makes
    // sure that a full disk is not what refuses the press below.
    ASSERT_GT(w.freeSpaceMb(), 20u);
    w.formatButton(2)->setChecked(true);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.freeSizeLabel()->isVisible());
    EXPECT_EQ(w.selectedSizeLabel()->text(), "2.00M");
    w.grab().save(screenshotDir() + "/download_file_window.png");
    w.downloadFile();
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.first().at(0).toInt(), 1);
    EXPECT_FALSE(w.isPrivateFormat());
    // Two records of the same begin get two paths, both in the chosen folder.
    ASSERT_EQ(w.result().size(), 2);
    // The result is keyed by path, so two records with one begin time would fall together to a
    // single entry if their names were equal.
    for (const QString &path : w.result().keys()) {
        EXPECT_TRUE(path.startsWith(dir.path() + "/")) << path.toStdString();
        EXPECT_TRUE(path.endsWith(".mp4")) << path.toStdString();
    }
    // An accepted window stores its folder for the next download.
    EXPECT_EQ(downloadTargetDir(), dir.path());
}

TEST_F(DownloadWindows, HeaderBoxTicksAllThenNone)
{
    Widget_Playback_DownloadRecord_File w;
    w.setDownloadSource(nullptr, {dlRecord("2026-12-01 10:00:00", 60, 1048576), dlRecord("2026-12-01 11:00:00", 60, 1),
                                  dlRecord("2026-12-01 12:00:00", 60, 1)}, 0);
    // One row ticked out of three makes the header box partly checked.
    w.model()->setData(w.model()->index(1, 0), 2, YdPBDownloadFileModel::kTickRole);
    EXPECT_EQ(w.headerBox()->checkState(), Qt::PartiallyChecked);
    // A click on a partly checked box ticks the rest. It must not stop at clearing the one tick.
    w.headerBox()->click();
    EXPECT_EQ(w.model()->checkedRows().size(), 3);
    EXPECT_EQ(w.headerBox()->checkState(), Qt::Checked);
    w.headerBox()->click();
    EXPECT_TRUE(w.model()->checkedRows().isEmpty());
    EXPECT_EQ(w.selectedSizeLabel()->text(), "0.00M");
}

// The estimate takes from each record the share of its time that lies inside the range, and moves
// the range's ends inward to what is recorded.
TEST_F(DownloadWindows, ClipEstimateCountsTheCoveredShareAndNarrowsTheRange)
{
    const auto t = [](const char *text) { return parseDateTime(text, "yyyy-MM-dd hh:mm:ss"); };
    struct Case {
        const char *name;
        QList<PlaybackRecordSegment> records;
        const char *begin, *end;
        quint64 bytes;
        const char *narrowedBegin, *narrowedEnd;
    };
    // In the first case 900 of 3600 seconds of 1000000000 bytes give 250000000. In the second both
    // records lie inside and count whole, 1000 + 500. In the third half of each gives 1800 + 1800,
    // and the empty hour between them adds nothing. With no record in the range the size is 0 and
    // the range stays as it was.
    const Case cases[] = {
        {"a quarter of one record", {dlRecord("2026-12-01 10:00:00", 3600, 1000000000)}, "2026-12-01 10:15:00",
         "2026-12-01 10:30:00", 250000000, "2026-12-01 10:15:00", "2026-12-01 10:30:00"},
        {"records inside narrow the range",
         {dlRecord("2026-12-01 09:00:00", 3600, 1000), dlRecord("2026-12-01 10:00:00", 1800, 500)},
         "2026-12-01 08:00:00", "2026-12-01 12:00:00", 1500, "2026-12-01 09:00:00", "2026-12-01 10:30:00"},
        {"from inside one record to inside a later one",
         {dlRecord("2026-12-01 09:00:00", 3600, 3600), dlRecord("2026-12-01 11:00:00", 3600, 3600)},
         "2026-12-01 09:30:00", "2026-12-01 11:30:00", 3600, "2026-12-01 09:30:00", "2026-12-01 11:30:00"},
        {"nothing recorded keeps the range", {dlRecord("2026-12-01 09:00:00", 600, 1000)}, "2026-12-01 12:00:00",
         "2026-12-01 13:00:00", 0, "2026-12-01 12:00:00", "2026-12-01 13:00:00"},
    };
    for (const Case &c : cases) {
        // The function writes the narrowed range back into these two, so each case needs copies of
        // its own, and the size has to be asked for before they are compared.
        QDateTime b = t(c.begin), e = t(c.end);
        EXPECT_EQ(Widget_Playback_DownloadRecord_Cut::estimateRangeSize(c.records, b, e), c.bytes) << c.name;
        EXPECT_EQ(b, t(c.narrowedBegin)) << c.name;
        EXPECT_EQ(e, t(c.narrowedEnd)) << c.name;
    }
}

TEST_F(DownloadWindows, ClipWindowKeepsItsFieldsInOrderAndRecomputesOnce)
{
    Widget_Playback_DownloadRecord_Cut w(QTime(10, 0, 0), QTime(10, 30, 0));
    YdDownload_Cut clip;
    clip.beginTime = dateTimeTextToDevTime("2026-12-01 10:00:00");
    clip.endTime = dateTimeTextToDevTime("2026-12-01 10:30:00");
    // 7200 seconds hold 7200000 bytes, so 1000 bytes a second. The clip of 1800 seconds is then
    // 1800000 bytes, or 1.72 MiB, which is the text the label must show.
    clip.segments = {dlRecord("2026-12-01 09:00:00", 7200, 7200 * 1000)};
    w.addDownloadItem(clip, 0);
    EXPECT_NEAR(w.InitDownloadWnd(true), 1800 * 1000 / 1048576.0, 0.01);
    // The clip's size is the estimate, carried to the backup task.
    EXPECT_EQ(w.items().first().size, 1800u * 1000u);
    EXPECT_EQ(w.startEdit()->time(), QTime(10, 0, 0));
    EXPECT_EQ(w.endEdit()->time(), QTime(10, 30, 0));
    w.setTargetDir(dir.path());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.selectedSizeLabel()->text(), "1.72M");
    w.grab().save(screenshotDir() + "/download_clip_window.png");

    struct Case {
        bool start;
        QTime typed, shown;
    };
    // A time outside the bounds goes to the bound. One that meets or crosses the other field goes
    // to one second on the right side of it: with the end at 10:20:00 the start stops at 10:19:59,
    // and with the start at 10:10:00 the end stops at 10:10:01.
    const Case cases[] = {
        {true, QTime(9, 0, 0), QTime(10, 0, 0)},      // before the lower bound
        {true, QTime(10, 40, 0), QTime(10, 19, 59)},  // at or after the end field
        {false, QTime(11, 0, 0), QTime(10, 30, 0)},   // after the upper bound
        {false, QTime(10, 0, 0), QTime(10, 10, 1)},   // at or before the start field
    };
    // Taken before the changes, so that the recomputes they cause can be counted from here.
    const int before = w.recalcCount();
    for (const Case &c : cases) {
        // Both fields are put back before each case. 10:10:00 lies before whatever end the
        // previous case left, so the start can be set first without being corrected itself.
        w.startEdit()->setTime(QTime(10, 10, 0));
        w.endEdit()->setTime(QTime(10, 20, 0));
        QTimeEdit *edit = c.start ? w.startEdit() : w.endEdit();
        edit->setTime(c.typed);
        EXPECT_EQ(edit->time(), c.shown) << c.typed.toString().toStdString();
    }
    // The hint's upper limit follows the end field, which the last case left at 10:10:01, and not
    // the window's outer bound.
    EXPECT_EQ(w.startHint()->text(), "10:00:00~" + formatTime(w.endEdit()->time(), "hh:mm:ss"));
    // Every change above fell within one recompute window.
    EXPECT_TRUE(w.recalcTimer()->isActive());
    EXPECT_EQ(w.recalcTimer()->interval(), 2000);
    EXPECT_EQ(w.recalcCount(), before);
    // Restarted with no delay, the timer fires on the next turn of the event loop, which spares
    // the test the two seconds.
    w.recalcTimer()->setInterval(0);
    w.recalcTimer()->start();
    // One more than before, and no higher: the whole series of edits ends in a single recompute.
    EXPECT_TRUE(yd::test::waitUntil([&] { return w.recalcCount() == before + 1; }, 5000));
    // The recompute took the typed range.
    EXPECT_EQ(devTimeToDateTime(w.items().first().beginTime).time(), w.startEdit()->time());
}

// Two windows in one clip download: each keeps its own range, narrowed to
// its own recordings; typed times narrow every window from those times.
TEST_F(DownloadWindows, ClipWindowKeepsEachWindowsOwnRange)
{
    Widget_Playback_DownloadRecord_Cut w(QTime(8, 0, 0), QTime(12, 0, 0));
    // Window 0 is recorded from 07:00 to 13:00 and covers the whole range asked for. Window 1 is
    // recorded from 09:00 to 10:30 and has to be narrowed on both sides.
    const struct {
        const char *begin;
        int seconds;
    } recorded[] = {{"2026-12-01 07:00:00", 6 * 3600}, {"2026-12-01 09:00:00", 5400}};
    for (int i = 0; i < 2; ++i) {
        YdDownload_Cut clip;
        clip.window = i;
        clip.beginTime = dateTimeTextToDevTime("2026-12-01 08:00:00");
        clip.endTime = dateTimeTextToDevTime("2026-12-01 12:00:00");
        // Both records hold 100 bytes a second, so the expected size follows from the seconds
        // covered: 14400 + 5400 of them make 1980000 bytes.
        clip.segments = {dlRecord(recorded[i].begin, recorded[i].seconds, quint32(recorded[i].seconds) * 100)};
        w.addDownloadItem(clip, i);
    }
    w.setTargetDir(dir.path());
    // Writes each result as one line of window and range. Sorting the lines keeps the comparison
    // free of the order in which result() lists them.
    auto ranges = [&w] {
        QStringList out;
        for (const YdDownload_Cut &c : w.result())
            out << QStringLiteral("%1 %2-%3")
                       .arg(c.window)
                       .arg(formatTime(devTimeToDateTime(c.beginTime).time(), "hh:mm"),
                            formatTime(devTimeToDateTime(c.endTime).time(), "hh:mm"));
        out.sort();
        return out;
    };
    // Four hours of window 1 and one and a half of window 2.
    EXPECT_NEAR(w.InitDownloadWnd(true), (4 * 3600 + 5400) * 100 / 1048576.0, 0.001);
    // The fields keep the common span. The narrower range of window 1 must not show in them, or it
    // would be applied to window 0 too.
    EXPECT_EQ(w.startEdit()->time(), QTime(8, 0, 0));
    EXPECT_EQ(w.endEdit()->time(), QTime(12, 0, 0));
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    w.downloadFile();
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(ranges(), (QStringList{"0 08:00-12:00", "1 09:00-10:30"}));
    EXPECT_NEAR(w.selectedMb(), (4 * 3600 + 5400) * 100 / 1048576.0, 0.001) << "what is shown is what is fetched";
    // A second press asks again for the same.
    w.downloadFile();
    // Narrowing starts from the asked range again. Were the narrowed ranges or the fields changed
    // by the first press, the second would give a different answer.
    EXPECT_EQ(ranges(), (QStringList{"0 08:00-12:00", "1 09:00-10:30"}));

    // Fields a caller fills without their change signal are typed times too,
    // and the span they opened on again is no typed time.
    auto fillQuietly = [&w](QTime begin, QTime end) {
        // While the blockers live, the edits send no change signal, so the window can learn of
        // these times only by reading its fields when Download is pressed. The blockers end with
        // the call.
        const QSignalBlocker quietStart(w.startEdit()), quietEnd(w.endEdit());
        w.startEdit()->setTime(begin);
        w.endEdit()->setTime(end);
    };
    // This span lies inside both recordings, so both windows get it unchanged.
    fillQuietly(QTime(9, 30, 0), QTime(10, 15, 0));
    w.downloadFile();
    EXPECT_EQ(ranges(), (QStringList{"0 09:30-10:15", "1 09:30-10:15"}));
    // Back on the opening span, each window returns to its own range and keeps nothing of the
    // 09:30 to 10:15 typed before.
    fillQuietly(QTime(8, 0, 0), QTime(12, 0, 0));
    w.downloadFile();
    EXPECT_EQ(ranges(), (QStringList{"0 08:00-12:00", "1 09:00-10:30"}));

    // Set with its signal this time, and pressed at once without waiting for the recompute timer.
    // Window 1 still ends at 10:30, where its recording stops.
    w.startEdit()->setTime(QTime(10, 0, 0));
    w.downloadFile();
    EXPECT_EQ(ranges(), (QStringList{"0 10:00-12:00", "1 10:00-10:30"}));
}

// The file and clip windows start the same download: their buttons say so
// alike, beside the same Stop.
TEST_F(DownloadWindows, BothDownloadWindowsNameTheirStartButtonDownload)
{
    Widget_Playback_DownloadRecord_File file;
    // The braces matter: with round brackets this line would declare a function instead of a
    // window.
    Widget_Playback_DownloadRecord_Cut clip{QTime(), QTime()};
    const struct {
        const char *what;
        QPushButton *button;
    } cases[] = {{"file window", file.downloadButton()}, {"clip window", clip.downloadButton()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The check stops the test before a missing button is read on the next line.
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->text(), QStringLiteral("Download"));
    }
}

TEST_F(DownloadWindows, ClipWindowRefusesAnEmptyEstimate)
{
    Widget_Playback_DownloadRecord_Cut w{QTime(), QTime()};
    YdDownload_Cut clip;
    clip.beginTime = dateTimeTextToDevTime("2026-12-01 12:00:00");
    clip.endTime = dateTimeTextToDevTime("2026-12-01 13:00:00");
    // The record ends at 09:10, long before the range begins, so no second of it counts.
    clip.segments = {dlRecord("2026-12-01 09:00:00", 600, 1000)};
    w.addDownloadItem(clip, 0);
    EXPECT_EQ(w.InitDownloadWnd(true), 0.0);
    w.setTargetDir(dir.path());
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    // An estimate of zero is refused with a text of its own, before anything is asked for.
    w.downloadFile();
    EXPECT_TRUE(env.sawToast(languageText(623)));
    EXPECT_EQ(done.count(), 0);
}

// Free space on a real small filesystem: 990 MiB of tmpfs.
TEST_F(DownloadWindows, FreeSpaceDecidesOnASmallFilesystem)
{
    LR_RUN_IN_MOUNT_NAMESPACE();
    const QString mount = dir.path() + "/small";
    QString error;
    // The size is given in KiB: 990 * 1024 of them are the 990 MiB expected below. Where mounting
    // is not allowed the test is skipped, since the result says nothing about the windows.
    if (!lrtest::mountTmpfs(mount, 990 * 1024, &error))
        GTEST_SKIP() << "cannot mount a tmpfs here: " << error.toStdString();
    struct Case {
        quint32 tickedMiB;
        bool accepted;
    };
    // More than 10 MiB must remain free. 990 - 980 leaves exactly 10 and is refused, and 990 - 979
    // leaves 11 and is accepted.
    const Case cases[] = {{980, false}, {979, true}};
    for (const Case &c : cases) {
        Widget_Playback_DownloadRecord_File w;
        // The records only state a size and nothing is written, so the filesystem stays as empty
        // for the second case as for the first. 980 MiB in bytes still fits 32 bits.
        w.setDownloadSource(nullptr, {dlRecord("2026-12-01 10:00:00", 600, c.tickedMiB * 1048576u)}, 0);
        w.setTargetDir(mount);
        EXPECT_EQ(w.freeSpaceMb(), 990u);
        EXPECT_EQ(w.freeSizeLabel()->text(), "990M");
        w.model()->headerViewStateToTable(2);
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        w.downloadFile();
        EXPECT_EQ(done.count(), c.accepted ? 1 : 0) << c.tickedMiB;

        // The same limit for the clip window. Its range equals the record's, so the estimate is
        // the full size and the two windows are compared on equal terms.
        Widget_Playback_DownloadRecord_Cut cut{QTime(), QTime()};
        YdDownload_Cut clip;
        clip.beginTime = dateTimeTextToDevTime("2026-12-01 10:00:00");
        clip.endTime = dateTimeTextToDevTime("2026-12-01 10:10:00");
        clip.segments = {dlRecord("2026-12-01 10:00:00", 600, c.tickedMiB * 1048576u)};
        cut.addDownloadItem(clip, 0);
        cut.InitDownloadWnd(true);
        cut.setTargetDir(mount);
        QSignalSpy cutDone(&cut, &Widget_DialogBase::doneRequest);
        cut.downloadFile();
        EXPECT_EQ(cutDone.count(), c.accepted ? 1 : 0) << c.tickedMiB;

        // And for the backup page's clip window, again with a range that covers the segment whole.
        BackupChannelRecord r;
        r.segments = {BackupTimeSegment{QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)),
                                        QDateTime(QDate(2026, 12, 1), QTime(10, 10, 0)), c.tickedMiB * 1048576u, {}}};
        ydCutBackupRecordWidget backup(QDateTime(), QDateTime(), r.segments.first().begin, r.segments.first().end, {r});
        backup.setTargetDir(mount);
        EXPECT_EQ(backup.freeMb(), 990u);
        QSignalSpy backupDone(&backup, &Widget_DialogBase::doneRequest);
        backup.downloadFile();
        EXPECT_EQ(backupDone.count(), c.accepted ? 1 : 0) << c.tickedMiB;
    }
    // Checked once after both cases: the toast stems from the first, as the second refuses
    // nothing.
    EXPECT_TRUE(env.sawToast(languageText(1059)));
    lrtest::unmount(mount);
}

// ---- the event tab's backup window ---------------------------------------------------------

TEST_F(DownloadWindows, EventWindowNamesEveryRecordOfItsChannels)
{
    struct Total {
        QList<quint32> mib;
        const char *shown;
    };
    // Two records are added up, 300 + 600, and 900 itself still reads in MB. Above it the text
    // changes to GB, as 900.5 does below.
    const Total totals[] = {{{300, 600}, "900.00MB"}, {{300}, "300.00MB"}};
    for (const Total &t : totals) {
        YdEventDownloadWidget w;
        QList<recordInfo> records;
        for (quint32 m : t.mib) {
            recordInfo r;
            r.size = m * 1048576u;
            records << r;
        }
        // The total is counted over the records alone, so an empty channel list does not matter
        // for the label.
        w.setRecords({}, records);
        EXPECT_EQ(w.sizeLabel()->text(), t.shown);
    }
    EXPECT_EQ(YdEventDownloadWidget::totalText(900.5), "0.88GB");

    // Only the first of these is given to the window. The second is there to show that nothing is
    // filed under a channel that was not handed in.
    ydChannelData a, b;
    a.row.ID = 11;
    b.row.ID = 12;
    QList<recordInfo> records;
    // The first two begin at the same second, so their file names would clash if they were made
    // from the time alone.
    for (const char *begin : {"10:00:00", "10:00:00", "11:00:00", "12:00:00"}) {
        recordInfo r;
        r.dateText = "01/12/2026";
        r.beginText = begin;
        r.size = 1048576;
        records << r;
    }
    YdEventDownloadWidget w;
    // Four records, three channels: the fourth record has none.
    w.setRecords({&a, &a, &a}, records);
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    // Without a folder in the box the press must be refused.
    w.folderBox()->clear();
    QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(env.sawToast(languageText(2416)));
    // A refusal, shown as one (it came in the success style).
    ASSERT_FALSE(env.toasts.isEmpty());
    EXPECT_FALSE(env.toasts.last().success);
    EXPECT_EQ(done.count(), 0);
    // An entry added to an empty combo box becomes the current one, so no further choice is
    // needed.
    w.folderBox()->addItem(dir.path());
    w.formatButton(1)->setChecked(true);
    QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(w.isPrivateFormat());
    // The result holds several records under one channel, so values() is needed to get them
    // together. Three come back, because the record without a channel is left out.
    const QList<recordInfo> named = w.result().values(&a);
    ASSERT_EQ(named.size(), 3);
    QSet<QString> paths;
    for (const recordInfo &r : named) {
        EXPECT_TRUE(r.targetPath.startsWith(dir.path() + "/") && r.targetPath.endsWith(".avi"))
            << r.targetPath.toStdString();
        paths.insert(r.targetPath);
    }
    // The set drops equal paths, so three entries mean that the two records with one begin time
    // were given different names.
    EXPECT_EQ(paths.size(), 3);
    EXPECT_FALSE(w.result().contains(&b));
}

// ---- the backup page's clip window ----------------------------------------------------------

namespace {

// Builds a channel with one recorded segment, its end counted from its begin. The channel is only
// pointed to, so the caller's object must outlive the record.
BackupChannelRecord backupRecord(ydChannelData *channel, const QString &begin, int seconds, quint32 bytes)
{
    BackupChannelRecord r;
    r.channel = channel;
    const QDateTime b = parseDateTime(begin, "yyyy-MM-dd hh:mm:ss");
    r.segments = {BackupTimeSegment{b, b.addSecs(seconds), bytes, {}}};
    return r;
}

QDateTime dt(const char *text) { return parseDateTime(text, "yyyy-MM-dd hh:mm:ss"); }

} // namespace

TEST_F(DownloadWindows, ClipBackupWindowEstimatesNarrowsAndNamesEachChannel)
{
    ydChannelData a, b;
    a.row.ID = 21;
    b.row.ID = 22;
    // The first two times are the bounds of the fields and the next two the range the window opens
    // on. A null bound, as used further down, is given where a case needs no limit.
    ydCutBackupRecordWidget w(dt("2026-12-01 08:00:00"), dt("2026-12-01 18:00:00"), dt("2026-12-01 10:15:00"),
                              dt("2026-12-01 10:30:00"),
                              {backupRecord(&a, "2026-12-01 10:00:00", 3600, 1000000000),
                               backupRecord(&b, "2026-12-01 10:15:00", 60, 1048576)});
    // A quarter of the hour-long span, and the whole minute.
    EXPECT_EQ(w.records().at(0).size, 250000000u);
    EXPECT_EQ(w.records().at(1).size, 1048576u);
    // Channel b is recorded for one minute only, so its own range shrinks to 10:15 to 10:16 while
    // the fields stay on 10:15 to 10:30.
    EXPECT_EQ(w.records().at(1).begin, dt("2026-12-01 10:15:00"));
    EXPECT_EQ(w.records().at(1).end, dt("2026-12-01 10:16:00"));
    // 250000000 bytes are 238.42 MiB, and the whole minute of the second channel adds 1, so the
    // label reads 239.42M.
    EXPECT_EQ(w.sizeLabel()->text(), QString::asprintf("%0.2fM", 250000000 / 1048576.0 + 1));
    EXPECT_EQ(w.startHint()->text(), "2026-12-01 08:00:00~2026-12-01 10:30:00");

    struct Case {
        bool start;
        const char *typed, *shown;
    };
    // The rules of the other clip window, here on full dates: a time past a bound goes to the
    // bound, and one that crosses the other field stops one second from it.
    const Case cases[] = {
        {true, "2026-12-01 07:00:00", "2026-12-01 08:00:00"},
        {true, "2026-12-01 11:00:00", "2026-12-01 10:29:59"},
        {false, "2026-12-01 19:00:00", "2026-12-01 18:00:00"},
        {false, "2026-12-01 10:00:00", "2026-12-01 10:15:01"},
    };
    for (const Case &c : cases) {
        w.startEdit()->setDateTime(dt("2026-12-01 10:15:00"));
        w.endEdit()->setDateTime(dt("2026-12-01 10:30:00"));
        QDateTimeEdit *edit = c.start ? w.startEdit() : w.endEdit();
        edit->setDateTime(dt(c.typed));
        EXPECT_EQ(edit->dateTime(), dt(c.shown)) << c.typed;
    }
    EXPECT_TRUE(w.recalcTimer()->isActive());

    struct Text {
        double mb;
        const char *size;
    };
    const Text sizes[] = {{1000, "1000.00M"}, {1000.5, "0.98G"}};
    for (const Text &t : sizes)
        EXPECT_EQ(ydCutBackupRecordWidget::sizeText(t.mb), t.size);
    // Unlike the file window, this one keeps two decimals: 1500 / 1024 reads 1.46G and not 01G.
    EXPECT_EQ(ydCutBackupRecordWidget::freeText(1000), "1000M");
    EXPECT_EQ(ydCutBackupRecordWidget::freeText(1500), "1.46G");

    // Two channels that begin at the same second get two paths.
    ydCutBackupRecordWidget same(QDateTime(), QDateTime(), dt("2026-12-01 10:00:00"), dt("2026-12-01 10:10:00"),
                                 {backupRecord(&a, "2026-12-01 10:00:00", 600, 1048576),
                                  backupRecord(&a, "2026-12-01 10:00:00", 600, 1048576)});
    same.setTargetDir(dir.path());
    QSignalSpy done(&same, &Widget_DialogBase::doneRequest);
    same.formatButton(1)->setChecked(true);
    QTest::mouseClick(same.confirmButton(), Qt::LeftButton);
    ASSERT_EQ(done.count(), 1);
    // The map is keyed by path. Equal names would leave one entry, so a size of 2 shows that both
    // clips kept a path of their own.
    const BackupClipMap result = same.resultMap();
    ASSERT_EQ(result.size(), 2);
    for (const QString &path : result.keys())
        EXPECT_TRUE(path.startsWith(dir.path() + "/") && path.endsWith(".avi")) << path.toStdString();

    // Nothing recorded in the range: refused.
    ydCutBackupRecordWidget empty(QDateTime(), QDateTime(), dt("2026-12-01 12:00:00"), dt("2026-12-01 13:00:00"),
                                  {backupRecord(&a, "2026-12-01 10:00:00", 600, 1048576)});
    empty.setTargetDir(dir.path());
    QSignalSpy none(&empty, &Widget_DialogBase::doneRequest);
    QTest::mouseClick(empty.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(none.count(), 0);
    EXPECT_TRUE(env.sawToast(languageText(623)));
    // With nothing to narrow to, the record keeps the range it was asked for.
    EXPECT_EQ(empty.records().first().begin, dt("2026-12-01 12:00:00"));
}
