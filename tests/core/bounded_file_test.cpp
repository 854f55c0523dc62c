/*
 * Checks that a bounded read either yields the complete bytes or names a reason for refusing. The
 * first test gives readFile real paths, so kind and size decide. The second uses readDevice, which
 * takes the stated size and the limit separately, so a source can deliver less or more than was
 * stated. Files changed after opening are real ones; reads that stop part way come from a QBuffer
 * subclass.
 */
#include "bounded_file.h"

#include "test_support.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace bf = boundedfile;

namespace {

// Hands out what a file would, up to `stopAt` bytes, then either the end or
// a failing read: a disk or network file system that gives up part way.
class GivingUpDevice : public QBuffer {
public:
    GivingUpDevice(const QByteArray &bytes, qint64 stopAt, bool fail)
        : m_stopAt(stopAt), m_fail(fail)
    {
        // QBuffer ignores setData() while it is open, so the bytes go in first.
        setData(bytes);
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *data, qint64 len) override
    {
        // At or past the stop, -1 reports a failed read and 0 reports the end, although the buffer
        // may still hold more.
        if (pos() >= m_stopAt)
            return m_fail ? -1 : 0;
        // Clipping lets the last good read come back short: with a stop at 1048579, a request for
        // 1048576 bytes at position 1048576 returns 3.
        return QBuffer::readData(data, qMin(len, m_stopAt - pos()));
    }

private:
    qint64 m_stopAt;
    bool m_fail;
};

QString sparse(yd::test::TempDir &dir, const QString &name, const QByteArray &head, qint64 size)
{
    const QString path = dir.write(name, head);
    // As truncate -s: the length without the blocks.
    EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(size)), 0);
    return path;
}

TEST(BoundedFile, AFileIsReadWholeOnlyWithinItsLimit)
{
    yd::test::TempDir dir;
    const QByteArray bytes(1000, 'b');
    const QString fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The 2200 MiB file is 2306867200 bytes under a limit of 4294967296, so its TooLarge cannot
    // come from the caller's limit: a lower ceiling applies as well.
    const struct {
        const char *what;
        QString path;
        qint64 limit;
        bf::Refusal refusal;
    } cases[] = {
        {"within", dir.write("a.bin", bytes), 1001, bf::Refusal::None},
        {"at the limit", dir.write("b.bin", bytes), 1000, bf::Refusal::None},
        {"one byte over", dir.write("c.bin", bytes), 999, bf::Refusal::TooLarge},
        {"empty", dir.write("empty.bin", QByteArray()), 10, bf::Refusal::None},
        {"sparse, past its limit", sparse(dir, "sparse.bin", bytes, 300 * 1024 * 1024), 256 * 1024 * 1024,
         bf::Refusal::TooLarge},
        // readAll() gave an empty array for this one, without an error.
        {"sparse, past 2 GiB", sparse(dir, "huge.bin", bytes, qint64(2200) * 1024 * 1024), qint64(4) << 30,
         bf::Refusal::TooLarge},
        {"missing", dir.file("none.bin"), 10, bf::Refusal::Missing},
        {"a folder", dir.file(""), 10, bf::Refusal::NotAFile},
        // Opened, a pipe would wait for a writer: it is refused unopened.
        {"a pipe", fifo, 10, bf::Refusal::NotAFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bf::Result r = bf::readFile(c.path, c.limit);
        EXPECT_EQ(r.refusal, c.refusal) << r.reason().toStdString();
        EXPECT_EQ(r.ok(), r.reason().isEmpty());
        // An empty file is a success with no bytes, so the expected content follows the size on
        // disk.
        if (r.ok())
            EXPECT_EQ(r.bytes, QFileInfo(c.path).size() ? bytes : QByteArray());
        else
            EXPECT_TRUE(r.bytes.isEmpty());
    }
}

// The size is taken when the file is opened; what comes after must match it.
TEST(BoundedFile, AReadThatComesUpShortOrLongIsRefused)
{
    yd::test::TempDir dir;
    const QByteArray bytes(3 * 1024 * 1024 + 5, 'x');
    {
        // Cut between its look and its read.
        const QString path = dir.write("cut.bin", bytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Taken before the cut, so readDevice() is told 3145733 bytes while only 4096 are left to
        // read.
        const qint64 stated = f.size();
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 4096), 0);
        const bf::Result r = bf::readDevice(&f, stated, stated);
        EXPECT_EQ(r.refusal, bf::Refusal::ShortRead) << r.reason().toStdString();
        EXPECT_TRUE(r.reason().contains(QString::number(stated))) << r.reason().toStdString();
    }
    {
        // Grown between its look and its read.
        const QString path = dir.write("grown.bin", bytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const qint64 stated = f.size();
        QFile more(path);
        ASSERT_TRUE(more.open(QIODevice::Append));
        more.write("tail");
        more.close();
        // The 100 spare bytes leave room for the 4 added ones, so the limit is not what refuses
        // them.
        EXPECT_EQ(bf::readDevice(&f, stated, stated + 100).refusal, bf::Refusal::Changed);
    }
    const struct {
        const char *what;
        qint64 stopAt;
        bool fail;
        bf::Refusal refusal;
        // Bytes that arrived before a short or failing read stay in the result, so a caller must
        // look at the refusal and not at whether bytes are present.
        int kept;
    } cases[] = {
        {"the whole", bytes.size(), false, bf::Refusal::None, bytes.size()},
        {"the end comes early", 2 * 1024 * 1024 + 7, false, bf::Refusal::ShortRead, 2 * 1024 * 1024 + 7},
        {"the read fails part way", 1024 * 1024 + 3, true, bf::Refusal::ReadError, 1024 * 1024 + 3},
        {"nothing comes", 0, false, bf::Refusal::ShortRead, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GivingUpDevice device(bytes, c.stopAt, c.fail);
        const bf::Result r = bf::readDevice(&device, bytes.size(), bytes.size());
        EXPECT_EQ(r.refusal, c.refusal) << r.reason().toStdString();
        EXPECT_EQ(r.bytes.size(), c.kept);
    }
    GivingUpDevice device(bytes, bytes.size(), false);
    // The stated size is already one over the limit here, though the device could deliver it all.
    EXPECT_EQ(bf::readDevice(&device, bytes.size(), bytes.size() - 1).refusal, bf::Refusal::TooLarge);
    EXPECT_EQ(bf::readDevice(nullptr, 0, 10).refusal, bf::Refusal::Missing);
}

} // namespace
