// How an export replaces a file: the old one goes only once the new one is
// whole, a failed or empty write leaves it (and no leftover beside it), the
// save question asks before an existing file is replaced, and the kind of
// export follows the last suffix of a name that has dots in it.
#include "statisticsexchange.h"
#include "ydxlsxdocument.h"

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
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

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
        if (c.oldFile) {
            ASSERT_TRUE(writeBytes(path, "old"));
        }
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

// The save question of the exports, driven as the operator drives it: the
// name is typed into the dialog's name field and Return pressed. Typing
// matters: once the offscreen dialog is active its name field has the focus,
// and selectFile() leaves a focused field as it is, so a dialog "chosen" that
// way only steps into the folder and never asks.
namespace {

class SaveDialogDriver {
public:
    SaveDialogDriver(const QString &typed, QMessageBox::StandardButton answer)
        : m_typed(typed)
        , m_answer(answer)
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { tick(); });
        m_since.start();
        m_poll.start();
    }

    int asked = 0;              // questions the dialog put
    QString question;           // the last one's text
    bool openAfterAnswer = false; // the file dialog still up after the answer
    bool gaveUp = false;        // nothing asked in time: the dialog was closed

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog that never asks fails the test instead of holding it.
        if (m_since.elapsed() > kPatienceMs) {
            if (modal) {
                gaveUp = true;
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            }
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (m_answered == box)
                return;
            m_answered = box;
            ++asked;
            question = box->text();
            if (QAbstractButton *b = box->button(m_answer))
                QTimer::singleShot(0, b, &QAbstractButton::click);
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        if (asked > 0) {
            // The question winds down: the file dialog is modal again before
            // the box is gone and a yes has taken the name.
            if (m_answered)
                return;
            // After a "no" the dialog waits for another name: give up.
            openAfterAnswer = true;
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        if (m_typed.isEmpty())
            return;
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        QTest::keyClicks(name, m_typed);
        m_typed.clear();
        // Posted: the question runs its own event loop, and this poll fires
        // there only once its slot has returned.
        QPointer<QLineEdit> field(name);
        QTimer::singleShot(0, name, [field] {
            if (field)
                QTest::keyClick(field, Qt::Key_Return);
        });
    }

    static constexpr qint64 kPatienceMs = 15000;
    QString m_typed;
    const QMessageBox::StandardButton m_answer;
    QPointer<QMessageBox> m_answered;
    QElapsedTimer m_since;
    QTimer m_poll;
};

} // namespace

// Naming a file that is there asks before it is replaced: a yes hands the
// name to the export, which then replaces the file; a no keeps the dialog
// open, and when the operator gives up nothing is chosen and the old bytes
// stay.
TEST(ExportReplace, NamingAnExistingFileAsksBeforeItIsReplaced)
{
    ASSERT_FALSE(statistics::saveFileChooserInstalled()) << "the real dialog is what is tested";
    const struct {
        const char *name;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"week.12.xlsx", QMessageBox::Yes},
        {"month.1.xlsx", QMessageBox::No},
    };
    const QStringList headers{"Hour", "In"};
    const QVariantList cells{1, 7, 2, 11};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool replace = c.answer == QMessageBox::Yes;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(writeBytes(path, "old"));

        SaveDialogDriver driver(path, c.answer);
        const QString chosen = statistics::chooseSaveFile(nullptr, statistics::exportFilter());
        EXPECT_FALSE(driver.gaveUp) << "the dialog never asked";
        EXPECT_EQ(driver.asked, 1);
        EXPECT_TRUE(driver.question.contains(c.name)) << driver.question.toStdString();
        EXPECT_EQ(driver.openAfterAnswer, !replace);
        EXPECT_EQ(contents(path), QByteArray("old")); // asking writes nothing
        EXPECT_EQ(QFileInfo(chosen).absoluteFilePath(), replace ? QFileInfo(path).absoluteFilePath() : QString());

        // The export goes on with what was chosen, as the tabs do.
        if (!chosen.isEmpty()) {
            EXPECT_TRUE(statistics::writeTableWorkbook(chosen, headers, cells));
        }
        if (replace) {
            YdXlsxDocument book(path);
            ASSERT_TRUE(book.isLoaded());
            EXPECT_EQ(book.read(1, 2).toString(), headers.at(1));
            EXPECT_EQ(book.read(3, 2).toInt(), cells.at(3).toInt());
        } else {
            EXPECT_EQ(contents(path), QByteArray("old"));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{c.name});
    }
}
