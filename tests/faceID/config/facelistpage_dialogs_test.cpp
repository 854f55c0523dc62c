// The face list page as the operator reaches its transfer and export
// dialogs: the database bar's backup and import buttons open the one-device
// dialog for the recorder chosen in the database list, and the export button
// saves the checked members' pictures.

#include "database.h"
#include "deviceapi_test_support.h"
#include "dialog_base.h"
#include "faceconfighooks.h"
#include "faceoperateobj.h"
#include "../facepage_support.h"
#include "language_text.h"
#include "test_support.h"
#include "ydexportfacepicdlg.h"
#include "ydfaceconfigbackupdatabasedialog.h"
#include "ydfaceconfigdatebasemodel.h"
#include "ydfaceconfigmodel.h"
#include "ydfacelistpage.h"
#include "ydpbdownloadfilemodel.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace facelistdialogs {

using apitest::DeviceApiTest;

// Runs the external tool on the file and keeps only the text before the first space of its output.
// The path printed after the digest is dropped, so two copies under different names compare equal.
QString md5sum(const QString &path)
{
    QProcess p;
    p.start("md5sum", {path});
    p.waitForFinished(10000);
    return QString::fromLatin1(p.readAllStandardOutput()).section(' ', 0, 0);
}

// Builds a one-colour JPEG in memory and returns it as base64 text, the form the member records
// carry in Image1. As the fill is the same for each picture, only the size tells one from another.
QString picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

// Sets up two recorders for the page: dev, which the base fixture provides and which answers
// through the simulator, and gate, which is created here. The hooks replace the page's modal
// dialogs and messages, so a test can drive and record them.
class FaceListDialogsTest : public DeviceApiTest {
protected:
    void SetUp() override
    {
        DeviceApiTest::SetUp();
        facepagetest::loadTexts();
        ASSERT_TRUE(dir.isValid());
        // The hooks and the device source are reached by reference and outlive a test, so both are
        // copied before the first change and put back in TearDown.
        saved = FaceConfigHooks::get();
        savedSource = YdFaceConfigDateBaseModel::deviceSource();
        db = dir.filePath("faces.db");
        sim.command("http_api", "device", {{"set", QJsonObject{{"ai_face_db", db}}}});
        QProcess p;
        p.start("sqlite3", yd::test::sqliteArgs(db, "CREATE TABLE persons (Id INTEGER PRIMARY KEY, GrpId INTEGER, Name TEXT); "
                                                    "INSERT INTO persons VALUES (1, 5, 'Person 1');"));
        // The database must be complete on disk before a test starts, because the backup is later
        // compared with this file.
        p.waitForFinished(10000);
        dev->m_name = "Hall";
        dev->m_loggedIn = true;
        dev->m_supportFaceOp = true;
        dev->m_connStatus = 1;
        dev->m_faceOperate = FaceOperateObj::createForDevice(dev);
        // A second recorder of the list, never asked anything here.
        gate = std::make_unique<DeviceIteminfo>(true);
        wire(gate.get());
        gate->m_id = 78;
        gate->m_name = "Gate";
        gate->m_supportFaceOp = true;
        gate->m_connStatus = 1;
        // The order fixes the rows of the database list: row 0 is Hall, row 1 is Gate. The tests
        // choose recorders by these numbers.
        YdFaceConfigDateBaseModel::deviceSource() = [this] { return QList<DeviceIteminfo *>{dev, gate.get()}; };
        FaceConfigHooks::get().faceConfigModel = [this] { return &faces; };
        FaceConfigHooks::get().message = [this](const QString &text, bool success, int) {
            toasts << qMakePair(text, success);
        };
    }
    void TearDown() override
    {
        FaceConfigHooks::get() = saved;
        // The replaced source captures this fixture and hands out gate, so it is put back before
        // gate is destroyed.
        YdFaceConfigDateBaseModel::deviceSource() = savedSource;
        gate.reset();
        delete dev->m_faceOperate;
        // Cleared after the delete so that the base TearDown does not find a dangling pointer in
        // the device.
        dev->m_faceOperate = nullptr;
        DeviceApiTest::TearDown();
    }
    // Clicks the device name of a database row: the row becomes the chosen one.
    static void chooseRow(YdFaceListPage &page, int row)
    {
        // visualRect gives viewport coordinates, which is why the click goes to the viewport and
        // not to the view. The page must be shown first, so that the row has a laid-out cell.
        const QRect cell =
            page.databaseView()->visualRect(page.databaseModel()->index(row, YdFaceConfigDateBaseModel::NameColumn));
        QTest::mouseClick(page.databaseView()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Both the text and the success flag must match: the same text reported with the other flag
    // does not count.
    bool toasted(int text, bool success) const { return toasts.contains(qMakePair(languageText(text), success)); }

    QTemporaryDir dir;
    QString db;
    FaceConfigHooks saved;
    std::function<QList<DeviceIteminfo *>()> savedSource;
    std::unique_ptr<DeviceIteminfo> gate;
    // The page gets this very object through the faceConfigModel hook, so rows set or checked on
    // either side are seen by the other.
    YdFaceConfigModel faces;
    QList<QPair<QString, bool>> toasts;
};

// Each button opens the dialog for the chosen recorder with its own
// operation and title; the backup run from it equals the recorder's file and
// the page says it succeeded.
TEST_F(FaceListDialogsTest, TheDatabaseButtonsOpenTheTransferForTheChosenRecorder)
{
    // Holds copies of the dialog's values, because the hook deletes the dialog before the test
    // compares them.
    struct Opened {
        DeviceIteminfo *device;
        int operateType;
        int detectType;
        QString title;
    };
    QList<Opened> opened;
    const QString target = dir.filePath("hall_backup.db");
    FaceConfigHooks::get().chooseSaveFile = [&](const QString &) { return target; };
    FaceConfigHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        auto *dialog = qobject_cast<YdFaceConfigBackupDataBaseDialog *>(content);
        // Stays 0 unless the dialog reports an end. The Gate import is only recorded, so it
        // returns 0.
        int result = 0;
        if (dialog) {
            opened << Opened{dialog->m_pDev.data(), dialog->m_operateType, dialog->m_DetectType, title};
            // The Hall backup is run to its end, as the operator would.
            if (dialog->m_pDev == dev && dialog->m_operateType == YdFaceConfigBackupDataBaseDialog::Backup) {
                // Connected before the click, so an early end is not missed. The lambda writes to
                // a local variable, which is still alive when the dialog is deleted below.
                QObject::connect(dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { result = r; });
                QTest::mouseClick(dialog->pathButton(), Qt::LeftButton);
                EXPECT_TRUE(yd::test::waitUntil([&] { return result != 0; }, 20000));
            }
        }
        // The hook takes over the content it is given and must free it, whether or not it was the
        // expected dialog.
        delete content;
        return result;
    };
    YdFaceListPage page;
    page.setCurrentDevice(dev);
    page.resize(900, 520);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(page.databaseModel()->rowCount(), 2);
    for (QPushButton *b : {page.backupButton(), page.importButton(), page.exportButton()})
        EXPECT_FALSE(b->text().isEmpty());

    // Nothing chosen in the list: the page's own recorder.
    EXPECT_EQ(page.databaseDevice(), dev);
    // Gate is chosen and imported first, then Hall is backed up, so opened[0] is Gate and
    // opened[1] is Hall.
    chooseRow(page, 1);
    EXPECT_EQ(page.databaseDevice(), gate.get());
    QTest::mouseClick(page.importButton(), Qt::LeftButton);
    chooseRow(page, 0);
    QTest::mouseClick(page.backupButton(), Qt::LeftButton);

    // Stops the test here if a dialog is missing, since the next lines index both entries.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].device, gate.get());
    EXPECT_EQ(opened[0].operateType, YdFaceConfigBackupDataBaseDialog::Import);
    EXPECT_EQ(opened[0].title, languageText(1245));
    EXPECT_EQ(opened[1].device, dev);
    EXPECT_EQ(opened[1].operateType, YdFaceConfigBackupDataBaseDialog::Backup);
    EXPECT_EQ(opened[1].title, languageText(1246));
    for (const Opened &o : opened)
        EXPECT_EQ(o.detectType, 2);
    EXPECT_EQ(md5sum(target), md5sum(db));
    EXPECT_TRUE(toasted(1197, true));
    EXPECT_FALSE(toasted(1198, true)) << "the import that was not run is not reported";
}

// The export takes the checked members only and names each picture after
// the person; nothing checked opens nothing.
TEST_F(FaceListDialogsTest, TheExportButtonSavesTheCheckedMembers)
{
    faces.clearCheckedRows();
    // The three pictures differ in size, so a file saved with another member's picture would show.
    faces.setDataList({QJsonObject{{"Name", "Anna"}, {"Age", 30}, {"Sex", 1}, {"Image1", picture(20, 30)}},
                       QJsonObject{{"Name", "Ben"}, {"Age", 41}, {"Sex", 0}, {"Image1", picture(24, 16)}},
                       QJsonObject{{"Name", "Cleo"}, {"Age", 25}, {"Sex", 1}, {"Image1", picture(10, 10)}}});
    QTemporaryDir folder;
    int runs = 0;
    QString title;
    FaceConfigHooks::get().runDialog = [&](QWidget *content, const QString &t, QWidget *parent) {
        ++runs;
        title = t;
        auto *dialog = qobject_cast<YdExportFacePicDlg *>(content);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) {
            delete content;
            return 0;
        }
        Dialog_Base frame(dialog, t, parent);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        EXPECT_FALSE(dialog->typeWidget()->isVisible()) << "members are always PNG";
        // Two of the three members are checked and none is saved yet.
        EXPECT_EQ(dialog->countLabel()->text(), "0/2");
        EXPECT_TRUE(frame.grab().save(facepagetest::screenshotDir() + "/faceconfig_export_dialog.png"));
        dialog->setFolder(folder.path());
        int result = 0;
        // The click only starts the export; the wait below runs the event loop until a non-zero
        // result arrives.
        QObject::connect(dialog, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { result = r; });
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        EXPECT_TRUE(yd::test::waitUntil([&] { return result != 0; }, 10000));
        return result;
    };
    YdFaceListPage page;
    page.resize(900, 520);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // With no row checked the dialog hook must not run, and the page reports text 610 as a
    // failure.
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(toasted(610, false));

    // Checked out of list order on purpose of the comparison below: checkedRows keeps the order of
    // the clicks, 2 then 0.
    for (int row : {2, 0}) {
        QStyleOptionViewItem opt;
        // checkBoxRect works from the option's rectangle, so the cell of column 0 is filled in
        // first.
        opt.rect = page.faceView()->visualRect(faces.index(row, 0));
        QTest::mousePress(page.faceView()->viewport(), Qt::LeftButton, {}, checkBoxRect(opt).center());
    }
    ASSERT_EQ(faces.checkedRows(), (QList<int>{2, 0}));
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(title, languageText(2276));
    // Sorted by name, so the order of saving does not matter. Name, age and sex are each followed
    // by "!@": Anna, 30, 1 gives Anna!@30!@1!@.png. Ben was not checked and has no file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"Anna!@30!@1!@.png", "Cleo!@25!@1!@.png"}));
    // The 20 by 30 size shows that the file holds Anna's own picture, unscaled.
    EXPECT_EQ(QImage(folder.filePath("Anna!@30!@1!@.png")).size(), QSize(20, 30));
}

} // namespace facelistdialogs
