// The file player's list rows: what the first bytes of a file make of it,
// how sizes and lengths read, and what a row shows for files the player can
// and cannot describe.

#include "localrecord_fixture.h"
#include "media_fixtures.h"
#include "record_file.h"
#include "ydclientsvgpushbtn.h"
#include "ydplayerlistitem.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using lrtest::LocalRecordTest;

namespace {

// Adds one helper to the shared fixture. The files go under the fixture's dir, so each test names
// them by short relative names and compares against full paths.
class PlayerListItemTest : public LocalRecordTest {
protected:
    // Creates or overwrites a file with exactly these bytes and returns its full path. The QFile
    // closes as it goes out of scope, which flushes the bytes before a caller opens the path
    // again. The open is checked with EXPECT_TRUE because the ASSERT macros cannot be used in a
    // function that returns a value.
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

} // namespace

TEST_F(PlayerListItemTest, TheKindComesFromTheFirstEightBytesOnly)
{
    struct Case {
        const char *name;
        QByteArray head;
        int kind;
    };
    // RecordFileOwn is also the fallback for a readable file with no known mark, as the RIFF and
    // empty cases show, so that kind alone does not prove that the ALYDFile mark is there. IMKHabc
    // has the mark but is only 7 bytes long; xIMKHxxxxxx is long enough at 11 bytes but has the
    // mark one byte late.
    const Case cases[] = {
        {"own.rf", QByteArray("ALYDFile") + QByteArray(40, '\0'), RecordFileOwn},
        {"hik.mp4", QByteArray("IMKH") + QByteArray(40, 'x'), RecordFileHikvision},
        {"dahua.dav", QByteArray("DHAV") + QByteArray(40, 'x'), RecordFileDahua},
        // Seven bytes are too few for any mark.
        {"short_hik.rf", QByteArray("IMKHabc"), RecordFileOwn},
        {"short_dahua.rf", QByteArray("DHAV"), RecordFileOwn},
        {"empty.rf", QByteArray(), RecordFileOwn},
        {"riff.avi", QByteArray("RIFF") + QByteArray(40, 'x'), RecordFileOwn},
        // The mark must open the file.
        {"late.rf", QByteArray("xIMKHxxxxxx"), RecordFileOwn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes(c.name, c.head);
        // The free function and the row must agree, so both are asked about the same path.
        EXPECT_EQ(recordFileKindOf(path), c.kind);
        ydPlayerListItem item;
        item.setFile(path);
        EXPECT_EQ(item.fileKind(), c.kind);
        EXPECT_EQ(item.filePath(), path);
    }
    // A file that cannot be opened differs from an empty one: the empty file above still counts as
    // RecordFileOwn.
    EXPECT_EQ(recordFileKindOf(dir.file("missing.rf")), RecordFileUnreadable);
}

TEST_F(PlayerListItemTest, SizesReadWithTheLargestUnitThatFitsAndLengthsWrapAtADay)
{
    // The unit is chosen before rounding: 1048575 is one byte short of 1M, so it stays in K, and
    // 1023.999 is then rounded to 1024K. 1536 / 1024 gives 1.5, and whole results drop the
    // decimal. The last value does not fit in 32 bits, so the function has to work in 64.
    const std::pair<qint64, const char *> sizes[] = {
        {0, "0B"},          {1023, "1023B"},           {1024, "1K"},          {1536, "1.5K"},
        {1048575, "1024K"}, {1048576, "1M"},           {1073741824, "1G"},    {1610612736, "1.5G"},
        {5368709120, "5G"},
    };
    for (const auto &s : sizes)
        EXPECT_EQ(playerFileSizeText(s.first), QString::fromLatin1(s.second)) << s.first;
    // 23:00 to 01:00 of the next day, and a recording of 25 hours.
    const QDateTime eleven(QDate(2024, 5, 1), QTime(23, 0));
    EXPECT_EQ(playerSpanText(eleven.secsTo(eleven.addSecs(7200))), QStringLiteral("02:00:00"));
    // 25 hours are 90000 s; less one day of 86400 s that leaves 3600 s, shown as one hour. The day
    // itself is not shown.
    EXPECT_EQ(playerSpanText(25 * 3600), QStringLiteral("01:00:00"));
    EXPECT_EQ(playerSpanText(59), QStringLiteral("00:00:59"));
}

TEST_F(PlayerListItemTest, ARecordingShowsItsLengthAndSizeAndFilesItCannotDescribeSayInvalid)
{
    // The skip ends the whole test, so the damaged files further down are not checked on such a
    // machine either.
    if (!ydplay_test::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    // 4 s of H.264 from 2023-11-14 22:13:20 UTC.
    const quint64 t0 = 1700000000000000ull;
    // t0 counts microseconds: 1700000000 s times 1000000.
    const auto frames = ydplay_test::videoClip(2, 101, 25, 25, 160, 120, t0, dir.path());
    const QString rec = dir.file("clip.rf");
    {
        // The block ends the writer's life before the row opens the file, so the row reads a
        // closed and complete recording.
        ydplay::RecordWriter w;
        ASSERT_TRUE(w.create(rec.toStdString()));
        for (const auto &f : frames)
            w.write(f.data(), f.size());
        ASSERT_TRUE(w.close());
    }
    ydPlayerListItem item;
    item.setFile(rec);
    EXPECT_EQ(item.fileKind(), RecordFileOwn);
    EXPECT_FALSE(item.isEncrypted());
    // These texts are t0 and t0 plus 4 s in UTC, so the check depends on the row's times coming
    // out in UTC.
    EXPECT_EQ(item.beginTimeText(), QStringLiteral("2023-11-14 22:13:20"));
    EXPECT_EQ(item.endTimeText(), QStringLiteral("2023-11-14 22:13:24"));
    EXPECT_EQ(item.timeLabel()->text(), QStringLiteral("00:00:04"));
    // The size of the encoded clip is not fixed, so the expected text is worked out from the file
    // itself. The check after it rules out two empty texts comparing equal.
    EXPECT_EQ(item.sizeLabel()->text(), playerFileSizeText(QFile(rec).size()));
    EXPECT_FALSE(item.sizeLabel()->text().isEmpty());

    // A record file cut after its header, bytes of no format, and a
    // Hikvision file, whose times the device layer does not read.
    QFile whole(rec);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The cut file is the first 40 bytes of the good recording, so it starts like a real one but
    // holds no complete content. The files are written here, before the loop opens them by path.
    const QString bad[] = {
        writeBytes("truncated.rf", whole.read(40)),
        writeBytes("garbage.rf", QByteArray(64, 'g')),
        writeBytes("hik.mp4", QByteArray("IMKH") + QByteArray(60, '\1')),
    };
    for (const QString &path : bad) {
        SCOPED_TRACE(path.toStdString());
        ydPlayerListItem row;
        row.setFile(path);
        EXPECT_EQ(row.timeLabel()->text(), QStringLiteral("invalid File"));
        // A file that cannot be described must not pass for an encrypted one, or the row would
        // show a lock.
        EXPECT_FALSE(row.isEncrypted());
    }
    // A file that cannot be read keeps an empty size.
    ydPlayerListItem missing;
    missing.setFile(dir.file("missing.rf"));
    EXPECT_EQ(missing.fileKind(), RecordFileUnreadable);
    EXPECT_TRUE(missing.sizeLabel()->text().isEmpty());
    EXPECT_EQ(missing.timeLabel()->text(), QStringLiteral("invalid File"));
}

// What the device layer says of a file decides the row: an encrypted file
// (-10) gets the lock, which is what makes the player ask for a password.
TEST_F(PlayerListItemTest, TheFileInformationDecidesLockLengthOrInvalid)
{
    struct Case {
        const char *name;
        int result;
        QByteArray info;
        bool encrypted;
        const char *icon;
        const char *time;
    };
    // Only -10 means encrypted; other failures read as invalid. With result 0 the text times
    // count: 10:00:00 to 10:01:30 is 90 s, so 00:01:30. Millisecond keys alone are not enough,
    // while an empty object leaves the length set earlier, 00:00:07, in place.
    const Case cases[] = {
        {"encrypted", -10, {}, true, "playback/playerlockitem", "file encrypted"},
        {"another failure", -9, {}, false, "playback/playeritem", "invalid File"},
        {"no room", -6, {}, false, "playback/playeritem", "invalid File"},
        {"a length", 0, R"({"begin time":"2024-05-01 10:00:00","end time":"2024-05-01 10:01:30"})", false,
         "playback/playeritem", "00:01:30"},
        {"milliseconds only", 0, R"({"begin time millisecond":0,"end time millisecond":4000})", false,
         "playback/playeritem", "invalid File"},
        {"an empty object", 0, "{}", false, "playback/playeritem", "00:00:07"},
    };
    const QString path = writeBytes("own.rf", QByteArray("ALYDFile") + QByteArray(40, '\0'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString asked;
        // Starts non-empty so that a reader that is not called, or is given a real password, fails
        // the isEmpty check below.
        QByteArray password("unset");
        ydPlayerListItem::fileInfoReader() = [&](int, const char *file, char *buffer, int size, const char *pw) {
            asked = QString::fromUtf8(file);
            password = pw;
            EXPECT_EQ(size, 512);
            EXPECT_EQ(buffer[0], '\0') << "the buffer starts zeroed";
            // Copies at most size - 1 bytes and ends the text with a zero, so the reader stays
            // within the 512 bytes it was given.
            qstrncpy(buffer, c.info.constData(), uint(size));
            return c.result;
        };
        ydPlayerListItem item;
        // Set before setFile, so that a case which leaves the length alone can be told from one
        // that clears it.
        item.setTimeText(QStringLiteral("00:00:07"));
        item.setFile(path);
        // The reader is shared by all rows and holds references to this iteration's locals, so it
        // must be removed before they go out of scope.
        ydPlayerListItem::fileInfoReader() = nullptr;
        EXPECT_EQ(asked, path);
        EXPECT_TRUE(password.isEmpty()) << "no password is tried";
        EXPECT_EQ(item.isEncrypted(), c.encrypted);
        EXPECT_EQ(item.iconName(), QString::fromLatin1(c.icon));
        EXPECT_EQ(item.timeLabel()->text(), QString::fromLatin1(c.time));
    }
}

TEST_F(PlayerListItemTest, LockingMarksEncryptedForGoodAndTheRemoveButtonFollowsThePointer)
{
    ydPlayerListItem item;
    item.resize(244, 77);
    // A child widget counts as visible only when its parent is shown, so the remove button checks
    // need this.
    item.show();
    EXPECT_EQ(item.iconName(), QStringLiteral("playback/playeritem"));
    item.setLocked(true);
    EXPECT_TRUE(item.isEncrypted());
    EXPECT_EQ(item.iconName(), QStringLiteral("playback/playerlockitem"));
    EXPECT_EQ(item.timeLabel()->text(), QStringLiteral("file encrypted"));
    // The length is set while the row is locked; unlocking must bring back this text in place of
    // the encrypted notice.
    item.setTimeText(QStringLiteral("00:01:00"));
    item.setLocked(false);
    EXPECT_TRUE(item.isEncrypted()) << "a good password does not make the file plain";
    EXPECT_EQ(item.iconName(), QStringLiteral("playback/playeritem"));
    EXPECT_EQ(item.timeLabel()->text(), QStringLiteral("00:01:00"));

    EXPECT_FALSE(item.removeButton()->isVisible());
    QEvent enter(QEvent::Enter);
    // sendEvent delivers at once, without an event loop, so the button's state can be checked on
    // the next line.
    QApplication::sendEvent(&item, &enter);
    EXPECT_TRUE(item.removeButton()->isVisible());
    QSignalSpy removed(&item, &ydPlayerListItem::remoteCurItem);
    item.removeButton()->click();
    // Must stop the test on a mismatch, because the next line reads the first recorded signal.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<QWidget *>(), &item);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&item, &leave);
    EXPECT_FALSE(item.removeButton()->isVisible());
}

TEST_F(PlayerListItemTest, ALongNameIsShortenedInTheMiddleToTheTimeColumn)
{
    ydPlayerListItem item;
    item.resize(244, 77);
    item.show();
    // As in the list: the row knows its length before it gets its name.
    item.setTimeText(QStringLiteral("00:00:10"));
    // Lets pending layout work run, so the label's width read next is the one the name is
    // shortened to.
    QApplication::processEvents();
    const int limit = item.timeLabel()->width();
    ASSERT_GT(limit, 0);
    const QString longName = QString(60, QLatin1Char('a')) + QStringLiteral("_end.rf");
    item.setFileName(longName);
    EXPECT_NE(item.fileName(), longName);
    // U+2026 is the ellipsis character. The width check after it uses the label's own font, since
    // a limit in pixels says nothing about a number of characters.
    EXPECT_TRUE(item.fileName().contains(QChar(0x2026))) << item.fileName().toStdString();
    EXPECT_LE(QFontMetrics(item.timeLabel()->font()).horizontalAdvance(item.fileName()), limit);
    item.setFileName(QStringLiteral("a.rf"));
    EXPECT_EQ(item.fileName(), QStringLiteral("a.rf"));
}
