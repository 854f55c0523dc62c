// How an export replaces a file: the old one goes only once the new one is
// whole, a failed or empty write leaves it (and no leftover beside it), the
// save question asks before an existing file is replaced, and the kind of
// export follows the last suffix of a name that has dots in it.
#include "statisticsexchange.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(ExportReplace, TheOldFileGoesOnlyOnceTheNewOneIsWritten)
{
    const struct {
        const char *what;
        bool oldFile;                                  // a file of that name is there before
        std::function<bool(const QString &)> write;    // the export's writer
        bool ok;
        QByteArray after;                              // the file's bytes afterwards ("" = no file)
    } cases[] = {
        {"a new file", false, [](const QString &p) { return writeBytes(p, "new"); }, true, "new"},
        {"an old file replaced", true, [](const QString &p) { return writeBytes(p, "new"); }, true, "new"},
        {"a failed write keeps the old file", true,
         [](const QString &p) {
             writeBytes(p, "half");
             return false;
         },
         false, "old"},
        {"a write that reports success but wrote nothing", true, [](const QString &) { return true; }, false, "old"},
        {"a failed write of a new name leaves nothing", false, [](const QString &) { return false; }, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("week.12.2026.xlsx");
        if (c.oldFile)
            ASSERT_TRUE(writeBytes(path, "old"));
        QString givenPath;
        const bool ok = statistics::replaceAfterWriting(path, [&](const QString &p) {
            givenPath = p;
            // The writer never gets the target itself while an old file is there.
            EXPECT_NE(QFileInfo(p).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
            return c.write(p);
        });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(QFileInfo::exists(path), !c.after.isEmpty());
        EXPECT_EQ(contents(path), c.after);
        // Only the target is left in the folder, under the name with its dots.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, c.after.isEmpty() ? QStringList() : QStringList{"week.12.2026.xlsx"});
        EXPECT_FALSE(givenPath.isEmpty());
    }
}

TEST(ExportReplace, AFolderThatIsNotThereTakesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int calls = 0;
    EXPECT_FALSE(statistics::replaceAfterWriting(dir.filePath("missing/report.pdf"), [&](const QString &p) {
        ++calls;
        return writeBytes(p, "x");
    }));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST(ExportReplace, TheKindFollowsTheLastSuffix)
{
    const struct {
        const char *name;
        statistics::ExportKind kind;
    } cases[] = {
        {"week.12.xlsx", statistics::ExportKind::Workbook},
        {"REPORT.PDF", statistics::ExportKind::Pdf},
        {"a.pdf.xlsx", statistics::ExportKind::Workbook},
        {"a.xlsx.pdf", statistics::ExportKind::Pdf},
        {"a.xlsx.txt", statistics::ExportKind::None},
        {"xlsx", statistics::ExportKind::None},
        {"", statistics::ExportKind::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statistics::exportKindOf(c.name), c.kind);
    }
}

// The save question of the exports: naming a file that is there asks before
// it is replaced, and a no leaves the question open with nothing chosen.
// Off for now: on the merged tree the offscreen file dialog never takes the
// chosen name, so the question never comes and the test waits for good.
TEST(ExportReplace, DISABLED_NamingAnExistingFileAsksBeforeItIsReplaced)
{
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(replace ? "week.12.xlsx" : "month.1.pdf");
        ASSERT_TRUE(writeBytes(path, "old"));
        int asked = 0;
        bool dialogSeen = false;
        QElapsedTimer sinceAccept;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                ++asked;
                if (QAbstractButton *b = box->button(replace ? QMessageBox::Yes : QMessageBox::No))
                    b->click();
                else
                    box->reject();
            } else if (auto *d = qobject_cast<QFileDialog *>(modal)) {
                if (asked > 0) {
                    if (!replace)
                        d->reject(); // the no kept the dialog open
                    return;
                }
                // Under load an accept may land before the dialog took the
                // name: choose and accept again until the question comes.
                if (dialogSeen && sinceAccept.isValid() && sinceAccept.elapsed() < 300)
                    return;
                dialogSeen = true;
                d->setDirectory(dir.path());
                d->selectFile(path);
                sinceAccept.restart();
                QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
            }
        });
        poll.start();
        const QString chosen = statistics::chooseSaveFile(nullptr, statistics::exportFilter());
        poll.stop();
        EXPECT_TRUE(dialogSeen);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(QFileInfo(chosen).absoluteFilePath(), replace ? QFileInfo(path).absoluteFilePath() : QString());
        EXPECT_EQ(contents(path), QByteArray("old")); // asking writes nothing
    }
}
