// What an operator sees of the library pages once a simulated recorder has
// filled them: every shown label, button, check box and tab shows a text or
// a picture, on each tab of the recognition page, in the member editor over
// a listed group, in the plate list and in the database file tab.
//
// The whole library suite runs in a zone half an hour off the hour east of
// UTC, so a day or time read in the wrong zone lands elsewhere.

#include "control_walk.h"
#include "library_support.h"
#include "text_contrast.h"
#include "widget_dialogbase.h"
#include "ydbatchimportpic.h"
#include "ydchangegroupface.h"
#include "ydclientsvgpushbtn.h"
#include "ydfaceconfigdatebasemodel.h"
#include "librarygrids.h"
#include "ydapplytodevicemodel.h"
#include "ydgroupfacegrid.h"
#include "ydsearchpicwidget.h"
#include "ydimportdeviceimageinfo.h"
#include "ydlpdpicdialog.h"
#include "ydplatesnapgrid.h"
#include "ydfacelpddatabasewidget.h"
#include "ydlptablemodel.h"
#include "ydlpwidget.h"
#include "ydrecognition.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <ctime>

namespace librarycontrols {

class EastOfUtc : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("TZ", "Asia/Tehran");
        tzset();
    }
};
::testing::Environment *const kZone = ::testing::AddGlobalTestEnvironment(new EastOfUtc);

using librarytest::LibraryTest;
using librarytest::SimRecorder;

// The shown controls under `root` that show neither a text nor a picture.
// A skin button counts as showing its picture once the picture loaded (a
// page button of a one-page list draws it greyed, which the pixel test of
// the walk takes for nothing); the selection marks of the tiles and of a
// table's header are named by what they stand on.
QStringList bareControls(QWidget *root, const QString &where)
{
    QHash<QString, QWidget *> byPath;
    for (QWidget *w : root->findChildren<QWidget *>())
        byPath.insert(where + " " + walk::pathOf(w, root), w);
    QStringList out;
    for (const QString &line : walk::emptyControls(root, where)) {
        QWidget *w = byPath.value(line.left(line.lastIndexOf(": ")));
        auto *skin = qobject_cast<YdClientSvgPushBtn *>(w);
        if (skin && skin->sliceRect().isValid() && line.endsWith("neither text nor picture"))
            continue;
        if (qobject_cast<QCheckBox *>(w) &&
            (w->objectName() == "HeadercheckBox" || w->objectName() == "m_pChkSel"))
            continue;
        out << line;
    }
    return out;
}

class LibraryControlsTest : public LibraryTest {
protected:
    // The program's own picture grids, as its start installs them.
    void SetUp() override
    {
        LibraryTest::SetUp();
        savedFaces = ydChangeGroupFace::gridMaker();
        savedPlates = YdLpdPicDialog::gridMaker();
        installLibraryGrids();
    }
    void TearDown() override
    {
        ydChangeGroupFace::gridMaker() = savedFaces;
        YdLpdPicDialog::gridMaker() = savedPlates;
        LibraryTest::TearDown();
    }
    std::function<YdGroupFaceGrid *(QWidget *)> savedFaces;
    std::function<YdPlateSnapGrid *(QWidget *)> savedPlates;
    bool settle()
    {
        return yd::test::waitUntil([&] {
            for (auto &r : recorders)
                if (r->device->m_httpObj->pendingCount() != 0)
                    return false;
            return true;
        });
    }
    // Every tab of `tabs` shown in turn and walked.
    QStringList walkTabs(QTabWidget *tabs, const QString &where)
    {
        QStringList out;
        for (int k = 0; k < tabs->count(); ++k) {
            tabs->setCurrentIndex(k);
            QTest::qWait(20);
            out << bareControls(tabs->currentWidget(), QString("%1 tab %2").arg(where).arg(k));
        }
        return out;
    }
};

const QJsonArray kGroups{QJsonObject{{"Id", 1}, {"Name", "Staff"}, {"Policy", 0}, {"CanDel", 1}, {"Enabled", 1}},
                         QJsonObject{{"Id", 2}, {"Name", "Visitors"}, {"Policy", 0}, {"CanDel", 1}, {"Enabled", 0}},
                         QJsonObject{{"Id", 4}, {"Name", "Stranger"}, {"Policy", 0}, {"CanDel", 0}, {"Enabled", 1}}};

TEST_F(LibraryControlsTest, TheRecognitionPageShowsNoBareControl)
{
    SimRecorder *r = addRecorder("Hall");
    r->set({{"ai_face_groups", kGroups},
            {"ai_plate_groups", QJsonArray{QJsonObject{{"Id", 1}, {"Name", "Residents"}, {"Enabled", 1}}}}});
    auto saved = ydRecognition::deviceSource();
    ydRecognition::deviceSource() = [this] { return devices(); };
    {
        ydRecognition page;
        page.resize(1100, 640);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const QList<QListWidgetItem *> items = page.deviceList()->findItems("Hall", Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QTest::mouseClick(page.deviceList()->viewport(), Qt::LeftButton, {},
                          page.deviceList()->visualItemRect(items.first()).center());
        QStringList bare;
        for (const char *name : {"m_pBtnModelPage", "m_pBtnGroupPage", "m_pBtnLPPage", "m_pBtnUploadPage"}) {
            QPushButton *b = page.button(name);
            if (!b)
                continue; // not every page button exists for every device kind
            QTest::mouseClick(b, Qt::LeftButton);
            ASSERT_TRUE(settle()) << name;
            QTest::qWait(30);
            bare << bareControls(&page, QString("recognition after %1").arg(name));
        }
        EXPECT_EQ(page.faceModel()->rowCount(), kGroups.size()) << "the groups were listed when walked";
        if (page.dataBaseTabs())
            bare << walkTabs(page.dataBaseTabs(), "recognition database");
        EXPECT_EQ(bare.join("\n").toStdString(), "");
    }
    ydRecognition::deviceSource() = saved;
}

// The tool-row buttons of the recognition page, the plate capture picker
// and the person form wear the style sheet's table-button look, which the
// sheet gives by object name: each is drawn like a button the sheet names so
// (same text, size and state), which a plain button is not.
TEST_F(LibraryControlsTest, TheTableButtonsTakeTheStyleSheetsLook)
{
    yd::test::SkinStyleSheetScope skin;
    ASSERT_TRUE(skin.loaded());
    auto saved = ydRecognition::deviceSource();
    ydRecognition::deviceSource() = [] { return QList<DeviceIteminfo *>{}; };
    {
        ydRecognition page;
        YdLpdPicDialog captures(nullptr);
        ydImportDeviceImageInfo person{QByteArray()};
        const auto edgeColour = [](QPushButton *b) {
            b->ensurePolished();
            const QImage look = b->grab().toImage();
            return look.pixelColor(2, look.height() / 2);
        };
        const auto lookAlike = [&edgeColour](QPushButton *b, const QString &objectName) {
            QPushButton like(b->text());
            like.setObjectName(objectName);
            like.setEnabled(b->isEnabled());
            like.resize(b->size());
            return edgeColour(&like);
        };
        struct Case {
            const char *where, *name;
            QPushButton *button;
        };
        QList<Case> cases;
        for (const char *name : {"m_pBtnModelSave", "m_pBtnModelRefresh", "m_pBtnAdd", "m_pBtnSaveGroupInfo",
                                 "m_pBtnRefresh", "m_addLPBtn", "m_saveLPBtn", "m_refreshLPBtn"})
            cases.append({"recognition page", name, page.button(name)});
        for (const char *name : {"m_pBtnDayPre", "m_pBtnDayNext", "m_pBtnChannelList", "m_pBtnAlarmGroup",
                                 "m_pBtnSearch", "m_pBtnOk", "m_pBtnCancel"})
            cases.append({"capture picker", name, captures.button(name)});
        cases.append({"person form", "m_pBtnAdd", person.addButton()});
        cases.append({"person form", "m_pBtnCancel", person.cancelButton()});
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.where) + " " + c.name);
            ASSERT_NE(c.button, nullptr);
            EXPECT_EQ(c.button->objectName(), "tablebtn");
            const QColor tableLook = lookAlike(c.button, "tablebtn");
            ASSERT_NE(tableLook, lookAlike(c.button, QString())) << "the sheet gives table buttons a look of their own";
            EXPECT_EQ(edgeColour(c.button), tableLook);
        }
        // The page buttons carry the sheet's name of theirs.
        for (const char *name : {"m_pBtnModelPage", "m_pBtnGroupPage", "m_pBtnUploadPage", "m_pBtnLPPage"}) {
            ASSERT_NE(page.button(name), nullptr) << name;
            EXPECT_EQ(page.button(name)->objectName(), "tabbutton") << name;
        }
    }
    ydRecognition::deviceSource() = saved;
}

TEST_F(LibraryControlsTest, TheMemberEditorShowsNoBareControlOverAListedGroup)
{
    SimRecorder *r = addRecorder("Hall");
    r->set({{"ai_face_groups", kGroups}});
    r->device->m_faceGroups = facegroup::groupMap(kGroups);
    const QString folder = dir.filePath("three");
    QDir().mkpath(folder);
    for (int i = 0; i < 3; ++i) {
        QImage img(48, 48, QImage::Format_RGB32);
        img.fill(QColor(40 * i, 90, 200));
        ASSERT_TRUE(img.save(QString("%1/guest%2.png").arg(folder).arg(i)));
    }
    LibraryHooks::get().choosePaths = [&](int, const QString &, const QString &) { return QStringList{folder}; };
    LibraryHooks::get().runDialog = [](QWidget *content, const QString &, QWidget *) {
        if (auto *chooser = qobject_cast<ydBatchImportPic *>(content)) {
            int result = -1;
            QObject::connect(chooser, &Widget_DialogBase::doneRequest, [&result](int res, QObject *) { result = res; });
            QTest::mouseClick(chooser->button(ydBatchImportPic::Folder), Qt::LeftButton);
            return result;
        }
        return 0;
    };
    ydChangeGroupFace editor(nullptr, r->device.get());
    editor.resize(1226, 900);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.SearchFaces(1, &editor);
    QTest::mouseClick(editor.button("m_pBtnImport"), Qt::LeftButton);
    ASSERT_NE(editor.grid(), nullptr);
    ASSERT_TRUE(yd::test::waitUntil([&] { return editor.grid()->picCount() == 3; }, 30000)) << "the faces are drawn";
    ASSERT_TRUE(settle());
    QTest::qWait(50);
    EXPECT_EQ(bareControls(&editor, "member editor").join("\n").toStdString(), "");
}

TEST_F(LibraryControlsTest, ThePlateListAndTheDatabaseTabShowNoBareControl)
{
    SimRecorder *r = addRecorder("Gate");
    r->set({{"ai_plates", makePlates(5, 1)}});
    QStringList bare;
    {
        ydLPwidget list(r->device.get(), 1, QMap<int, QString>{{2, "Visitors"}}, QString(), ydLPwidget::DeviceList);
        list.resize(1131, 648);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        ASSERT_TRUE(yd::test::waitUntil([&] { return list.model()->rowCount() == 5; }, 10000));
        ASSERT_TRUE(settle());
        bare << bareControls(&list, "plate list");
    }
    auto saved = YdFaceConfigDateBaseModel::deviceSource();
    YdFaceConfigDateBaseModel::deviceSource() = [this] { return devices(); };
    for (int kind : {0, 2}) {
        YdFaceLpdDataBaseWidget db(kind);
        db.resize(1000, 600);
        db.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&db));
        for (int direction = 0; direction < db.comboBox()->count(); ++direction) {
            db.comboBox()->setCurrentIndex(direction);
            QTest::qWait(20);
            bare << bareControls(&db, QString("database %1 direction %2").arg(kind).arg(direction));
        }
    }
    YdFaceConfigDateBaseModel::deviceSource() = saved;
    EXPECT_EQ(bare.join("\n").toStdString(), "");
}

// A file brought in from the disk is told by its suffix, whatever its path
// says: a picture in a folder named like a list opens the face form, a list
// with its suffix in capitals is read as a list, any other file does nothing.
TEST_F(LibraryControlsTest, AnImportedFileIsToldBySuffix)
{
    SimRecorder *r = addRecorder("Hall");
    r->set({{"ai_face_groups", kGroups}});
    r->device->m_faceGroups = facegroup::groupMap(kGroups);
    const QString folder = dir.filePath("people.csv");
    QDir().mkpath(folder);
    QImage img(48, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(folder + "/lee.png"));
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray list = "header\r\nlee,male,40,lee.png,,,,,,,,,\r\n";
    const QString upper = write("LIST.CSV", list);
    const QString text = write("list.csv.txt", list);
    int forms = 0;
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
        if (auto *chooser = qobject_cast<ydBatchImportPic *>(content)) {
            int result = -1;
            QObject::connect(chooser, &Widget_DialogBase::doneRequest, [&result](int res, QObject *) { result = res; });
            QTest::mouseClick(chooser->button(ydBatchImportPic::LocalFile), Qt::LeftButton);
            return result;
        }
        if (qobject_cast<ydImportDeviceImageInfo *>(content))
            ++forms;
        return -1;
    };
    QString chosen;
    LibraryHooks::get().choosePaths = [&chosen](int, const QString &, const QString &) { return QStringList{chosen}; };
    ydChangeGroupFace editor(nullptr, r->device.get());
    editor.resize(1226, 900);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.SearchFaces(1, &editor);
    ASSERT_TRUE(settle());
    struct Case {
        QString file;
        int forms;
        int adds;
    };
    for (const Case &c : {Case{folder + "/lee.png", 1, 0}, Case{upper, 0, 1}, Case{text, 0, 0}}) {
        chosen = c.file;
        forms = 0;
        const int before = r->bodies("/API/AI/Faces/Add").size();
        QTest::mouseClick(editor.button("m_pBtnImport"), Qt::LeftButton);
        ASSERT_TRUE(settle());
        EXPECT_EQ(forms, c.forms) << c.file.toStdString();
        EXPECT_EQ(r->bodies("/API/AI/Faces/Add").size() - before, c.adds) << c.file.toStdString();
    }
}

// What the editor writes to the log while a folder goes in and an edited
// face is saved names no person: neither the typed name nor the phone nor
// any picture's bytes.
namespace {
QStringList *g_logged = nullptr;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (g_logged)
        *g_logged << text;
}
} // namespace

TEST_F(LibraryControlsTest, TheEditorLogsNoPersonalData)
{
    SimRecorder *r = addRecorder("Hall");
    r->set({{"ai_face_groups", kGroups}});
    r->device->m_faceGroups = facegroup::groupMap(kGroups);
    YdApplyToDeviceModel targets;
    auto savedTargets = YdApplyToDeviceModel::deviceSource();
    YdApplyToDeviceModel::deviceSource() = [this] { return devices(); };
    FaceConfigHooks::get().applyToDeviceModel = [&targets] { return &targets; };
    const QString folder = dir.filePath("two");
    QDir().mkpath(folder);
    for (int i = 0; i < 2; ++i) {
        QImage img(48, 48, QImage::Format_RGB32);
        img.fill(QColor(60 * i, 30, 220));
        ASSERT_TRUE(img.save(QString("%1/WeiZhang%2!@41!@%2.png").arg(folder).arg(i)));
    }
    QStringList logged;
    g_logged = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    {
        ydChangeGroupFace editor(nullptr, r->device.get());
        editor.resize(1226, 900);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.SearchFaces(1, &editor);
        editor.importFolder(folder);
        ASSERT_NE(editor.grid(), nullptr);
        ASSERT_TRUE(yd::test::waitUntil([&] { return editor.grid()->picCount() == 2; }, 30000));
        ASSERT_TRUE(settle());
        auto *grid = dynamic_cast<YdGroupFaceSearchGrid *>(editor.grid());
        ASSERT_NE(grid, nullptr);
        emit grid->showinfo(grid->grid()->recordOf(grid->grid()->tiles().first()));
        ASSERT_TRUE(settle());
        editor.lineEdit("m_pLineName")->setText("Mei Lin Oduya");
        editor.lineEdit("m_pLineAge")->setText("52");
        editor.lineEdit("m_pLinePhone")->setText("555-0199");
        QTest::mouseClick(editor.button("m_pBtnSave"), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !r->bodies("/API/AI/Faces/Modify").isEmpty(); }, 20000));
        ASSERT_TRUE(settle());
    }
    qInstallMessageHandler(previous);
    g_logged = nullptr;
    YdApplyToDeviceModel::deviceSource() = savedTargets;
    const QJsonObject sent = r->bodies("/API/AI/Faces/Modify").last().value("FaceInfo").toArray().at(0).toObject();
    ASSERT_EQ(sent.value("Name").toString(), "Mei Lin Oduya") << "the edit was saved";
    const QString picture = sent.value("Image1").toString();
    ASSERT_GT(picture.size(), 64);
    ASSERT_FALSE(logged.isEmpty()) << "the editor's log went through the handler";
    for (const QString &line : logged) {
        for (const QString &secret : {QString("Mei Lin"), QString("555-0199"), QString("WeiZhang"), picture.left(64)})
            EXPECT_FALSE(line.contains(secret)) << secret.toStdString() << " in: " << line.left(200).toStdString();
    }
}

} // namespace librarycontrols
