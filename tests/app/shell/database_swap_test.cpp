// The database swap at restart: a restored newbase.db replaces base.db, and
// whatever step fails, base.db is still there with one of the two contents.

#include "database_swap.h"
#include "sqlcipherdriver.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using yd::shell::SwapResult;

namespace {

// A file that cannot be opened reads as the text "<missing>", so one comparison checks both
// content and absence. An empty file gives an empty array, which is a different result.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct SwapCase {
    const char *name;
    bool withNew;
    bool withOld;
    int failingRename;   // 1-based call number that fails, 0: none
    bool failRemove;
    SwapResult result;
    const char *base;     // expected contents afterwards
    const char *oldBase;
    const char *newBase;
};

class DatabaseSwap : public ::testing::TestWithParam<SwapCase> {};

TEST_P(DatabaseSwap, BaseIsNeverLeftMissing)
{
    const SwapCase &c = GetParam();
    yd::test::TempDir dir;
    dir.write("base.db", "current");
    if (c.withNew)
        dir.write("newbase.db", "restored");
    if (c.withOld)
        dir.write("oldbase.db", "stale");
    int calls = 0;
    // The counter rises before the comparison, so failed calls count too. On the chosen call the
    // && stops before QFile::rename and the disk stays as it was. With failingRename 2, call 1
    // really moves its file, call 2 moves nothing and later calls work again, so base.db can still
    // be put back.
    auto rename = [&](const QString &a, const QString &b) {
        return ++calls != c.failingRename && QFile::rename(a, b);
    };
    // With failRemove set nothing is deleted, so a stale oldbase.db must survive with its content.
    auto remove = [&](const QString &p) { return !c.failRemove && QFile::remove(p); };

    EXPECT_EQ(yd::shell::swapRestoredDatabase(dir.path(), rename, remove), c.result);
    EXPECT_EQ(contentOf(dir.file("base.db")), QByteArray(c.base));
    EXPECT_EQ(contentOf(dir.file("oldbase.db")), QByteArray(c.oldBase));
    EXPECT_EQ(contentOf(dir.file("newbase.db")), QByteArray(c.newBase));
}

// The last argument turns each row's name into the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseSwap,
    ::testing::Values(
        SwapCase{"nothing_restored", false, true, 0, false, SwapResult::NothingToSwap, "current", "stale", "<missing>"},
        SwapCase{"restored", true, false, 0, false, SwapResult::Swapped, "restored", "current", "<missing>"},
        SwapCase{"stale_old_replaced", true, true, 0, false, SwapResult::Swapped, "restored", "current", "<missing>"},
        SwapCase{"old_cannot_go", true, true, 0, true, SwapResult::Refused, "current", "stale", "restored"},
        SwapCase{"base_cannot_move", true, false, 1, false, SwapResult::Refused, "current", "<missing>", "restored"},
        SwapCase{"new_cannot_move", true, false, 2, false, SwapResult::Refused, "current", "<missing>", "restored"}),
    [](const ::testing::TestParamInfo<SwapCase> &i) { return std::string(i.param.name); });

} // namespace

namespace {

// A restored file that does not open with the installation's key, or whose
// pages are damaged, never replaces base.db.
TEST(RestoredDatabaseCheck, OnlyAFileThatOpensWithTheKeyAndIsIntactIsSwappedIn)
{
    const QByteArray key = "TestKey0123456789abc";
    yd::test::TempDir dir;
    const QString sample = dir.file("sample.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", sample));
    // QFile::copy carries the source's permissions over, and a read-only copy could not be
    // encrypted in place.
    QFile::setPermissions(sample, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString err;
    ASSERT_TRUE(SqlCipherDriver::encryptPlainFile(sample, key, &err)) << err.toStdString();
    // Read after the encryption, so these are the encrypted bytes.
    const QByteArray good = contentOf(sample);
    QByteArray damaged = good;
    // XOR with a non-zero value changes every byte it touches, whatever was there. In a file of
    // 8192 bytes this alters 4096 to 4159 and keeps the size.
    for (int i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i)
        damaged[i] = char(damaged[i] ^ 0x5a);

    struct Case {
        const char *name;
        QByteArray restored;
        QByteArray key;
        bool accepted;
    } cases[] = {
        {"intact, right key", good, key, true},
        {"intact, another installation's key", good, "AnotherKey0123456789", false},
        {"damaged pages", damaged, key, false},
        {"not a database", "plain text", key, false},
    };
    for (const Case &c : cases) {
        // The rows share one folder, and an accepted row leaves its file in base.db and "current"
        // in oldbase.db, so all three files are set afresh.
        dir.write("base.db", "current");
        QFile::remove(dir.file("newbase.db"));
        QFile::remove(dir.file("oldbase.db"));
        dir.write("newbase.db", c.restored);
        // The check has to come before the swap: a refused file is moved aside here, so the swap
        // then finds no newbase.db and reports NothingToSwap.
        EXPECT_EQ(yd::shell::checkRestoredDatabase(dir.path(), c.key), c.accepted) << c.name;
        const SwapResult r = yd::shell::swapRestoredDatabase(dir.path());
        EXPECT_EQ(r, c.accepted ? SwapResult::Swapped : SwapResult::NothingToSwap) << c.name;
        EXPECT_EQ(contentOf(dir.file("base.db")), c.accepted ? c.restored : QByteArray("current")) << c.name;
        // The rejected file is not cleared between rows, so each refusal must also replace the one
        // kept from the row before.
        if (!c.accepted) {
            EXPECT_EQ(contentOf(dir.file("newbase.rejected.db")), c.restored) << c.name << ": kept aside";
        }
    }
}

} // namespace
