// The person dialogs against a simulated recorder: add a snapped face to a
// group from its details, modify a person and the person's pictures, the
// matched details view, each dialog of a device taking only its replies;
// every change read back from the recorder's face database.
#include "faceperson_support.h"

#include "crafted_png.h"

#include "addfacetogrpwidget.h"
#include "addoptiondialog.h"
#include "alarmprocesswidgets.h"
#include "facepictures.h"
#include "language_text.h"
#include "ydcombobox.h"
#include "ydcomparepicwidget.h"
#include "ydfiledialog.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace persontest;

namespace {

// Picks a local file in the picture source choice and the file dialog.
void pickLocalFile(const QString &path)
{
    chooseLocalFile(path, [](Dialog_Base *dlg) {
        EXPECT_EQ(dlg->titleBar()->titleLabel()->text(), languageText(607));
    });
}

QString saveFace(const yd::test::TempDir &dir, const QString &name, QColor colour)
{
    QImage img(64, 80, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir.file(name);
    img.save(path);
    return path;
}

class PersonDialogSim : public PersonSim {
protected:
    // Runs `dialog` in its frame as the openers do; its result.
    int run(FaceItemInfo *dialog, const QString &title)
    {
        Dialog_Base frame(dialog, title);
        frame.show();
        return frame.exec();
    }
    yd::test::TempDir files;
};

TEST_F(PersonDialogSim, AddToGroupFromTheDetailsStoresThePerson)
{
    const QString face = pictureText(Qt::darkCyan);
    const QJsonObject snapped{{"Type", 0}, {"Chn", 1}, {"StartTime", 1700000000}, {"EndTime", 1700000003},
                              {"Image2", face}, {"Image4", pictureText(Qt::gray, QSize(200, 120))},
                              {"Gender", 1}, {"fAttrAge", 30}};
    auto *details = new FaceItemInfo(FaceItemInfo::ShowLiveFace, dev, snapped);
    details->showSnapInfo(false);
    Dialog_Base frame(details, languageText(920));
    QString chooserTitle;
    bool addShown = false;
    onNextDialog(
        [&](Dialog_Base *chooserFrame) {
            chooserTitle = chooserFrame->titleBar()->titleLabel()->text();
            auto *chooser = qobject_cast<AddFaceToGrpWidget *>(chooserFrame->content());
            ASSERT_TRUE(chooser);
            chooser->form().m_ComGrp->setCurrentIndex(chooser->form().m_ComGrp->findText("Visitors"));
            chooserFrame->grab().save(screenshotPath("face_person_addtogroup.png"));
            onNextDialog(
                [&](Dialog_Base *addFrame) {
                    auto *add = qobject_cast<FaceItemInfo *>(addFrame->content());
                    ASSERT_TRUE(add);
                    addShown = true;
                    EXPECT_EQ(add->mode(), FaceItemInfo::AddPerson);
                    EXPECT_FALSE(add->form().m_LeftWidget->isVisible());
                    EXPECT_FALSE(add->form().scrollArea->isVisible());
                    EXPECT_FALSE(add->form().m_LabMatchedPic->picData().isEmpty());
                    // An empty name is refused before anything is sent.
                    QTest::mouseClick(add->form().m_BtnOK, Qt::LeftButton);
                    EXPECT_EQ(toastText(), languageText(284));
                    QTest::keyClicks(add->form().m_EdtName, "Dana Ross");
                    QTest::keyClicks(add->form().m_EdtAge, "42");
                    add->form().m_ComSex->setCurrentIndex(1);
                    QTest::keyClicks(add->form().m_EdtPhoneNum, "555-0100");
                    QTest::qWait(50);
                    add->grab().save(screenshotPath("face_person_add.png"));
                    QTest::mouseClick(add->form().m_BtnOK, Qt::LeftButton);
                },
                chooserFrame);
            QTest::mouseClick(chooser->form().m_BtnAdd, Qt::LeftButton);
        },
        &frame);
    frame.show();
    QTest::mouseClick(details->form().m_BtnAddTo, Qt::LeftButton);
    EXPECT_EQ(chooserTitle, languageText(720));
    EXPECT_TRUE(addShown);
    EXPECT_EQ(toastText(), languageText(923));
    const QJsonArray rows = query("SELECT Name, Age, Sex, Phone, GrpId, Chn, Image1 FROM persons");
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows.first().toObject();
    EXPECT_EQ(row.value("Name").toString(), "Dana Ross");
    EXPECT_EQ(row.value("Age").toInt(), 42);
    EXPECT_EQ(row.value("Sex").toInt(), 1);
    EXPECT_EQ(row.value("Phone").toString(), "555-0100");
    EXPECT_EQ(row.value("GrpId").toInt(), 9);
    EXPECT_EQ(row.value("Chn").toInt(), 1);
    EXPECT_EQ(row.value("Image1").toString(), face);
    // Requests of this dialog went over the web API with its index.
    const QJsonObject body = lastBody("/API/AI/Faces/Add");
    EXPECT_EQ(body.value("msgType").toString(), "AI_addFaces");
    EXPECT_EQ(body.value("data").toObject().value("Count").toInt(), 1);
    EXPECT_TRUE(body.value("data").toObject().value("MsgId").toString().startsWith("FaceItemInfo_addFaces_ZEZ"));
}

// A recorder whose answer to the add is broken: the dialog says the
// request failed, stays open for another try and shows no success; nothing
// was stored.
TEST_F(PersonDialogSim, AnAddThatGetsNoUsableAnswerFailsAndKeepsTheDialog)
{
    struct Case {
        const char *name;
        QJsonObject mode;
    } cases[] = {{"not JSON", {{"mode", "nonjson"}}},
                 {"server error", {{"mode", "error"}, {"status", 500}}},
                 {"cut JSON", {{"mode", "badjson"}}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hideToast();
        QJsonObject m = c.mode;
        m["path"] = "/API/AI/Faces/Add";
        sim.command("http_api", "mode", m);
        FaceItemInfo add(FaceItemInfo::AddPerson, dev, {{"Chn", 0}, {"Image2", pictureText(Qt::darkCyan)}});
        add.setAddGroup(7);
        QSignalSpy done(&add, &Widget_DialogBase::doneRequest);
        QTest::keyClicks(add.form().m_EdtName, "Eve");
        QTest::mouseClick(add.form().m_BtnOK, Qt::LeftButton);
        ASSERT_TRUE(settle());
        EXPECT_EQ(toastText().toStdString(), languageText(1201).toStdString());
        EXPECT_EQ(done.size(), 0);
        EXPECT_TRUE(add.form().m_BtnOK->isEnabled());
        EXPECT_TRUE(query("SELECT Id FROM persons").isEmpty());
    }
}

// OK waits for the answer of the save it sent: pressed again meanwhile it
// sends nothing, so a slow recorder stores the person once.
TEST_F(PersonDialogSim, ASecondOkBeforeTheAnswerStoresThePersonOnce)
{
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "add" : "modify");
        const char *path = add ? "/API/AI/Faces/Add" : "/API/AI/Faces/Modify";
        const qint64 id = add ? 0 : storePerson({{"Name", "Ida"}, {"GrpId", 7}, {"Image1", pictureText(Qt::red)}});
        FaceItemInfo dialog(add ? FaceItemInfo::AddPerson : FaceItemInfo::ModifyPerson, dev,
                            add ? QJsonObject{{"Chn", 0}, {"Image2", pictureText(Qt::darkCyan)}}
                                : QJsonObject{{"Id", id}});
        if (add)
            dialog.setAddGroup(7);
        else
            dialog.setModifyMode();
        ASSERT_TRUE(add || yd::test::waitUntil([&] { return dialog.personRecords().size() == 1; }));
        QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
        dialog.form().m_EdtName->setText(QStringLiteral("Gus"));
        sim.command("http_api", "mode", {{"path", path}, {"mode", "auto"}, {"delay", 1.0}});
        auto sent = [&] {
            int n = 0;
            for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
                n += v.toObject().value("path").toString() == QLatin1String(path);
            return n;
        };
        const int before = sent();
        QTest::mouseClick(dialog.form().m_BtnOK, Qt::LeftButton);
        EXPECT_FALSE(dialog.form().m_BtnOK->isEnabled()) << "OK waits for the answer";
        QTest::mouseClick(dialog.form().m_BtnOK, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return done.size() == 1; }, 8000));
        ASSERT_TRUE(settle());
        EXPECT_EQ(sent() - before, 1);
        EXPECT_EQ(query("SELECT Id FROM persons WHERE Name='Gus'").size(), 1);
        sim.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
        query("DELETE FROM persons");
    }
}

TEST_F(PersonDialogSim, AddThatTheRecorderRefusesKeepsTheDialogOpen)
{
    // A record without a picture: the recorder refuses the person.
    FaceItemInfo add(FaceItemInfo::AddPerson, dev, {{"Chn", 0}});
    add.setAddGroup(7);
    QSignalSpy done(&add, &Widget_DialogBase::doneRequest);
    QTest::keyClicks(add.form().m_EdtName, "No Picture");
    QTest::mouseClick(add.form().m_BtnOK, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return toastText() == languageText(928); }));
    EXPECT_EQ(done.size(), 0);
    EXPECT_TRUE(add.form().m_BtnOK->isEnabled()) << "free for another try";
    EXPECT_TRUE(query("SELECT Id FROM persons").isEmpty());
    EXPECT_FALSE(lastBody("/API/AI/Faces/Add").value("data").toObject().value("FaceInfo").toArray().first()
                     .toObject().contains("Image1"));

    // "Add To" on a device whose groups are all built-in stops at a toast.
    dev->m_faceGroups.clear();
    dev->m_faceGroups.insert(4, QJsonObject{{"Id", 4}, {"Name", "Main"}});
    FaceItemInfo details(FaceItemInfo::ShowLiveFace, dev, {{"Type", 0}});
    details.showSnapInfo(false);
    hideToast();
    details.OnBtnAddToClicked();
    EXPECT_EQ(toastText(), languageText(2238));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PersonDialogSim, ModifyChangesThePersonAndItsMainPicture)
{
    const qint64 id = storePerson({{"Name", "Eli"}, {"Age", 20}, {"Sex", 0}, {"GrpId", 7}, {"Chn", 2},
                                   {"Job", "Guard"}, {"Image1", pictureText(Qt::red)}, {"Feature", "F1"},
                                   {"FtVersion", "v2"}});
    ASSERT_GT(id, 0);
    auto *modify = new FaceItemInfo(FaceItemInfo::ModifyPerson, dev, {{"Id", QString::number(id)}});
    QSignalSpy done(modify, &Widget_DialogBase::doneRequest);
    // Nothing is sent before the recorder has reported the person.
    QTest::keyClicks(modify->form().m_EdtName, "x");
    QTest::mouseClick(modify->form().m_BtnOK, Qt::LeftButton);
    modify->form().m_EdtName->clear();
    modify->setModifyMode();
    ASSERT_TRUE(yd::test::waitUntil([&] { return modify->form().m_EdtName->text() == "Eli"; }));
    EXPECT_TRUE(lastBody("/API/AI/Faces/Modify").isEmpty());
    EXPECT_EQ(modify->form().m_EdtAge->text(), "20");
    EXPECT_EQ(modify->form().m_EdtOccupation->text(), "Guard");
    EXPECT_EQ(modify->form().m_BtnExitModify->text(), languageText(28));
    EXPECT_FALSE(modify->form().m_LabMatchedPic->picData().isEmpty());

    const QString file = saveFace(files, "new.png", Qt::darkGreen);
    Dialog_Base frame(modify, languageText(2112));
    frame.show();
    pickLocalFile(file);
    QTest::mouseClick(modify->form().m_BtnBroswer, Qt::LeftButton);
    ASSERT_EQ(modify->browsedPictures().size(), 1);
    EXPECT_EQ(lastUsedFolder(), files.path());
    modify->form().m_EdtName->clear();
    QTest::keyClicks(modify->form().m_EdtName, "Eli Stone");
    modify->form().m_EdtAge->clear();
    QTest::mouseClick(modify->form().m_BtnOK, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(done.first().first().toInt(), 1);
    const QJsonObject row = query(QStringLiteral("SELECT Name, Age, Job, GrpId, Image1 FROM persons WHERE Id=%1")
                                      .arg(id)).first().toObject();
    EXPECT_EQ(row.value("Name").toString(), "Eli Stone");
    EXPECT_EQ(row.value("Age").toInt(), 0); // an empty age is sent as 0
    EXPECT_EQ(row.value("Job").toString(), "Guard");
    EXPECT_EQ(row.value("GrpId").toInt(), 7);
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(row.value("Image1").toString().toLatin1())).pixelColor(5, 5),
              QColor(Qt::darkGreen));
    // The browsed file has no feature: the request carries none.
    const QJsonObject sent = lastBody("/API/AI/Faces/Modify").value("data").toObject();
    EXPECT_EQ(sent.value("count").toInt(), 1);
    EXPECT_FALSE(sent.value("FaceInfo").toArray().first().toObject().contains("Feature"));
}

// A picture file that gives no picture (unreadable, over 8 MB, wider than
// a picture may be) is refused with a message: the person keeps the main
// picture, and a save sends that picture, never an empty one.
TEST_F(PersonDialogSim, APictureFileThatGivesNoPictureIsRefusedAndThePersonKeepsTheirs)
{
    const QString stored = pictureText(Qt::red);
    const qint64 id = storePerson({{"Name", "Jo"}, {"GrpId", 7}, {"Image1", stored}});
    QByteArray huge(int(facepic::kMaxPictureFileBytes) + 1, '\0');
    const QByteArray head = QByteArray::fromBase64(stored.toLatin1());
    huge.replace(0, head.size(), head);
    const struct {
        const char *name;
        QByteArray bytes;
        QString told;
    } cases[] = {
        {"broken.jpg", "not a jpeg", languageText(1120)},
        {"huge.jpg", huge, languageText(3474).arg("huge.jpg")},
        {"wide.png", craftedpng::completePng(facepic::kMaxPictureSide + 1, 2, craftedpng::Grey),
         languageText(3474).arg("wide.png")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *modify = new FaceItemInfo(FaceItemInfo::ModifyPerson, dev, {{"Id", id}});
        modify->setModifyMode();
        Dialog_Base frame(modify, languageText(2112));
        frame.show();
        ASSERT_TRUE(yd::test::waitUntil([&] { return modify->personRecords().size() == 1; }));
        const QByteArray shown = modify->form().m_LabMatchedPic->picData();
        ASSERT_FALSE(shown.isEmpty());
        hideToast();
        pickLocalFile(files.write(QString::fromLatin1(c.name), c.bytes));
        QTest::mouseClick(modify->form().m_BtnBroswer, Qt::LeftButton);
        EXPECT_TRUE(modify->browsedPictures().isEmpty());
        EXPECT_EQ(toastText(), c.told);
        EXPECT_EQ(modify->form().m_LabMatchedPic->picData(), shown);
        QSignalSpy done(modify, &Widget_DialogBase::doneRequest);
        QTest::mouseClick(modify->form().m_BtnOK, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return done.size() == 1; }));
        const QJsonObject sent = lastBody("/API/AI/Faces/Modify").value("data").toObject();
        EXPECT_EQ(sent.value("FaceInfo").toArray().first().toObject().value("Image1").toString(), stored);
        frame.closeDialog();
    }
}

TEST_F(PersonDialogSim, ExtraPicturesAreAddedAndRemovedOnTheRecorder)
{
    const qint64 id = storePerson({{"Name", "Fay"}, {"GrpId", 9}, {"Image1", pictureText(Qt::blue)}});
    auto *modify = new FaceItemInfo(FaceItemInfo::ModifyPerson, dev, {{"Id", id}});
    modify->setModifyMode();
    Dialog_Base frame(modify, languageText(2112));
    frame.show();
    ASSERT_TRUE(yd::test::waitUntil([&] { return modify->personRecords().size() == 1; }));
    EXPECT_FALSE(modify->form().m_BtnRemove->isVisible());
    for (QColor c : {QColor(Qt::yellow), QColor(Qt::magenta)}) {
        const int before = modify->form().m_WidgetImage->count();
        pickLocalFile(saveFace(files, c.name().mid(1) + ".png", c));
        QTest::mouseClick(modify->form().m_BtnAddImg, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return modify->form().m_WidgetImage->count() == before + 1; }));
    }
    EXPECT_EQ(query(QStringLiteral("SELECT Id FROM extra_faces WHERE FaceId=%1").arg(id)).size(), 2);
    EXPECT_TRUE(modify->form().m_BtnRemove->isVisible());

    // A cancelled choice still asks; the recorder's list comes back.
    onNextDialog([](Dialog_Base *dlg) { dlg->closeDialog(); });
    QTest::mouseClick(modify->form().m_BtnAddImg, Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(lastBody("/API/AI/ExtraFaces/Add").value("data").toObject().value("Count").toInt(), 0);

    // Remove the first one.
    modify->form().m_WidgetImage->checkBox(0)->setChecked(true);
    QTest::mouseClick(modify->form().m_BtnRemove, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return modify->form().m_WidgetImage->count() == 1; }));
    const QJsonArray left = query(QStringLiteral("SELECT Image1 FROM extra_faces WHERE FaceId=%1").arg(id));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(left.first().toObject().value("Image1").toString().toLatin1()))
                  .pixelColor(5, 5)
                  .name(),
              QColor(Qt::magenta).name());
    EXPECT_EQ(modify->extraFaces().size(), 1);
    modify->form().m_BtnExitModify->click();
}

// The recorder removes only some of the checked extra pictures: those it
// removed leave the strip, the refused one stays and the operator is told;
// a picture checked after the request went out is not taken either.
TEST_F(PersonDialogSim, ExtraPicturesTheRecorderKeepsStayInTheStrip)
{
    const qint64 id = storePerson({{"Name", "Kim"}, {"GrpId", 9}, {"Image1", pictureText(Qt::blue)}});
    QJsonArray seeded;
    for (QColor c : {QColor(Qt::yellow), QColor(Qt::magenta), QColor(Qt::cyan)})
        seeded << QJsonObject{{"Id", -1}, {"FaceId", id}, {"Image", pictureText(c)}};
    dev->m_httpObj->postJson("/API/AI/ExtraFaces/Add",
                             QJsonObject{{"msgType", "AI_addExtraFaces"},
                                         {"data", QJsonObject{{"MsgId", "FaceItemInfo_seed_ZEZ"},
                                                              {"Count", seeded.size()},
                                                              {"ExtFaceInfo", seeded}}}},
                             109, 20);
    ASSERT_TRUE(yd::test::waitUntil(
        [&] { return query(QStringLiteral("SELECT Id FROM extra_faces WHERE FaceId=%1").arg(id)).size() == 3; }));
    auto *modify = new FaceItemInfo(FaceItemInfo::ModifyPerson, dev, {{"Id", id}});
    modify->setModifyMode();
    Dialog_Base frame(modify, languageText(2112));
    frame.show();
    YdComparePicWidget *strip = modify->form().m_WidgetImage;
    ASSERT_TRUE(yd::test::waitUntil([&] { return strip->count() == 3 && modify->extraFaces().size() == 3; }));
    const QList<QJsonObject> faces = modify->extraFaces();
    auto idOf = [](const QJsonObject &f) { return f.value("Id").toVariant().toLongLong(); };
    setDevice({{"ai_kept_extra_faces", QJsonArray{idOf(faces[1])}}});
    sim.command("http_api", "mode", {{"path", "/API/AI/ExtraFaces/Remove"}, {"mode", "auto"}, {"delay", 1.0}});

    hideToast();
    strip->checkBox(0)->setChecked(true);
    strip->checkBox(1)->setChecked(true);
    QTest::mouseClick(modify->form().m_BtnRemove, Qt::LeftButton);
    strip->checkBox(2)->setChecked(true); // while the answer is due
    ASSERT_TRUE(yd::test::waitUntil([&] { return !toastText().isEmpty(); }, 8000));
    EXPECT_EQ(toastText(), languageText(3492).arg(1));
    const QJsonArray left = query(QStringLiteral("SELECT Id FROM extra_faces WHERE FaceId=%1 ORDER BY Id").arg(id));
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].toObject().value("Id").toVariant().toLongLong(), idOf(faces[1]));
    EXPECT_EQ(strip->count(), 2) << "the refused picture and the one checked later stay";
    QList<qint64> shown;
    for (const QJsonObject &f : modify->extraFaces())
        shown << idOf(f);
    EXPECT_EQ(shown, (QList<qint64>{idOf(faces[1]), idOf(faces[2])}));
    EXPECT_TRUE(modify->form().m_BtnRemove->isVisible());
    sim.command("http_api", "mode", {{"path", "/API/AI/ExtraFaces/Remove"}, {"mode", "auto"}});
    modify->form().m_BtnExitModify->click();
}

// Device pictures come from the captured-picture picker: a face crop is
// sent as its "FaceImage", a record marked as having none as null, which
// the recorder refuses; the failure is counted and the strip kept.
TEST_F(PersonDialogSim, PickedDevicePicturesAndAPartlyRefusedAdd)
{
    const qint64 id = storePerson({{"Name", "Hal"}, {"GrpId", 7}, {"Image1", pictureText(Qt::blue)}});
    const QString crop = pictureText(Qt::darkMagenta);
    int engineWhilePicking = -1;
    facepic::devicePicker() = [&](DeviceIteminfo *device, QWidget *, QList<QJsonObject> &pictures) {
        EXPECT_EQ(device, dev);
        engineWhilePicking = selDevPicEngine;
        pictures.append(QJsonObject{{"Id", -1}, {"FaceImage", crop}, {"bFaceImage", true}});
        pictures.append(QJsonObject{{"Id", -1}, {"FaceImage", "unused"}, {"bFaceImage", false}});
        return true;
    };
    auto *modify = new FaceItemInfo(FaceItemInfo::ModifyPerson, dev, {{"Id", id}});
    modify->setModifyMode();
    Dialog_Base frame(modify, languageText(2112));
    frame.show();
    ASSERT_TRUE(settle());
    onNextDialog([](Dialog_Base *dlg) {
        auto *option = qobject_cast<AddOptionDialog *>(dlg->content());
        ASSERT_TRUE(option);
        QTest::mouseClick(option->capturedButton(), Qt::LeftButton);
    });
    QTest::mouseClick(modify->form().m_BtnAddImg, Qt::LeftButton);
    facepic::devicePicker() = nullptr;
    EXPECT_EQ(engineWhilePicking, 1);
    EXPECT_EQ(selDevPicEngine, 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return toastText() == languageText(1687).arg(1); }));
    const QJsonObject sent = lastBody("/API/AI/ExtraFaces/Add").value("data").toObject();
    EXPECT_EQ(sent.value("Count").toInt(), 2);
    const QJsonArray elements = sent.value("ExtFaceInfo").toArray();
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements[0].toObject().value("Image").toString(), crop);
    EXPECT_EQ(elements[0].toObject().value("FaceId").toVariant().toLongLong(), id);
    EXPECT_TRUE(elements[1].toObject().value("Image").isNull());
    // The stored one joins the list with the recorder's id; no refresh.
    const QJsonArray stored = query(QStringLiteral("SELECT Id FROM extra_faces WHERE FaceId=%1").arg(id));
    ASSERT_EQ(stored.size(), 1);
    ASSERT_EQ(modify->extraFaces().size(), 1);
    EXPECT_EQ(modify->extraFaces().first().value("Id").toVariant().toLongLong(),
              stored.first().toObject().value("Id").toVariant().toLongLong());
    EXPECT_EQ(modify->form().m_WidgetImage->count(), 0);
}

// Recorders reached only through the SDK session get nothing over HTTP; a
// closed group choice opens no add dialog.
TEST_F(PersonDialogSim, SdkOnlyRecorderAndAClosedGroupChoiceSendNothing)
{
    FaceItemInfo sdkOnly(FaceItemInfo::ModifyPerson, dev, {{"Id", 1}});
    dev->m_portType = 2;
    sdkOnly.setModifyMode();
    dev->m_portType = 0;
    ASSERT_TRUE(settle());
    EXPECT_FALSE(paths().contains("/API/AI/AddedFaces/GetById"));

    auto *details = new FaceItemInfo(FaceItemInfo::ShowLiveFace, dev, {{"Type", 0}, {"Image2", pictureText(Qt::red)}});
    details->showSnapInfo(false);
    Dialog_Base frame(details, languageText(920));
    frame.show();
    bool second = false;
    QObject watch; // the watchdog's life: it fires only within this test
    onNextDialog([&](Dialog_Base *chooser) {
        chooser->titleBar()->closeButton()->click();
        // A dialog still open a moment later would be the add dialog.
        QTimer::singleShot(1500, &watch, [&] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            if (dlg && dlg != &frame) {
                second = true;
                dlg->done(-1);
            }
        });
    }, &frame);
    QTest::mouseClick(details->form().m_BtnAddTo, Qt::LeftButton);
    QTest::qWait(1600);
    EXPECT_FALSE(second);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(paths().contains("/API/AI/Faces/Add"));
}

TEST_F(PersonDialogSim, MatchedDetailsShowThePersonAndOpenModify)
{
    const qint64 id = storePerson({{"Name", "Gus"}, {"Age", 51}, {"GrpId", 7}, {"Country", "NZ"},
                                   {"Image1", pictureText(Qt::darkRed)}});
    // An extra face stored beside the person.
    const QJsonObject extra{{"msgType", "AI_addExtraFaces"},
                            {"data", QJsonObject{{"MsgId", "seed"},
                                                 {"ExtFaceInfo", QJsonArray{QJsonObject{
                                                                     {"FaceId", id},
                                                                     {"Image", pictureText(Qt::cyan)}}}}}}};
    dev->m_httpObj->postJson("/API/AI/ExtraFaces/Add", extra, 109, 20);
    ASSERT_TRUE(settle());
    const QJsonObject snapped{{"Type", 0},          {"Id", id},
                              {"GrpId", 7},         {"Similarity", 93.25},
                              {"Image2", pictureText(Qt::darkYellow)},
                              {"Image4", pictureText(Qt::gray, QSize(320, 180))},
                              {"StartTime", 1700000000}, {"Gender", 0}, {"Expression", 1}, {"Score", 97}};
    auto *details = new FaceItemInfo(FaceItemInfo::ShowLiveFace, dev, snapped);
    details->showSnapInfo(true);
    Dialog_Base frame(details, languageText(920));
    frame.show();
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return details->form().m_EdtName->text() == "Gus" && details->form().m_WidgetImage->count() == 1;
    }));
    EXPECT_EQ(details->form().m_EdtCountry->text(), "NZ");
    EXPECT_EQ(details->form().m_EdtGroup->text(), "Staff");
    EXPECT_EQ(details->form().m_LeftEdtSimilarity->text(), "93.25%");
    EXPECT_EQ(details->form().m_LeftEdtAlarmPolicy->text(), languageText(930));
    EXPECT_EQ(details->form().m_WidgetImage->checkBox(0), nullptr);
    QTest::qWait(100);
    details->grab().save(screenshotPath("face_person_details.png"));

    // Modify from the details: a dialog of its own over the details, whose
    // replies do not touch the details' fields.
    onNextDialog(
        [&](Dialog_Base *modifyFrame) {
            auto *modify = qobject_cast<FaceItemInfo *>(modifyFrame->content());
            ASSERT_TRUE(modify);
            EXPECT_EQ(modifyFrame->titleBar()->titleLabel()->text(), languageText(2112));
            ASSERT_TRUE(yd::test::waitUntil([&] { return modify->form().m_EdtName->text() == "Gus"; }));
            QTest::qWait(100);
            modify->grab().save(screenshotPath("face_person_modify.png"));
            modify->form().m_EdtName->clear();
            QTest::keyClicks(modify->form().m_EdtName, "Gus Hale");
            QTest::mouseClick(modify->form().m_BtnOK, Qt::LeftButton);
        },
        &frame);
    QTest::mouseClick(details->form().m_BtnModify, Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(922));
    EXPECT_EQ(query(QStringLiteral("SELECT Name FROM persons WHERE Id=%1").arg(id)).first().toObject()
                  .value("Name").toString(),
              "Gus Hale");
    // The details refresh from the recorder afterwards.
    ASSERT_TRUE(yd::test::waitUntil([&] { return details->form().m_EdtName->text() == "Gus Hale"; }));
}

TEST_F(PersonDialogSim, TwoDialogsOfOneRecorderEachShowTheirOwnPerson)
{
    const qint64 first = storePerson({{"Name", "Ivy"}, {"GrpId", 7}, {"Image1", pictureText(Qt::red)}});
    const qint64 second = storePerson({{"Name", "Jon"}, {"GrpId", 9}, {"Image1", pictureText(Qt::blue)}});
    FaceItemInfo a(FaceItemInfo::ModifyPerson, dev, {{"Id", first}});
    FaceItemInfo b(FaceItemInfo::ModifyPerson, dev, {{"Id", second}});
    a.setModifyMode();
    b.setModifyMode();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !a.personRecords().isEmpty() && !b.personRecords().isEmpty(); }));
    EXPECT_EQ(a.form().m_EdtName->text(), "Ivy");
    EXPECT_EQ(b.form().m_EdtName->text(), "Jon");
    EXPECT_EQ(a.personRecords().size(), 1);
    EXPECT_EQ(b.personRecords().first().value("GrpId").toInt(), 9);
}

} // namespace
