// The face group member editor against simulated recorders: a folder of
// pictures imported in batches of 28, the group listed and paged, a face
// loaded into the form and saved to two recorders (the second lacking the
// group), moved and deleted; the checks and the check boxes.

#include "changegroupface_support.h"

namespace {

using librarytest::SimRecorder;
using memberedittest::kGroups;
using memberedittest::MemberEditorTest;

// A folder of 60 pictures goes in as 28, 28 and 4 faces, each batch after
// the previous reply; the group then lists as three pages, paged by the
// buttons and the page box.
TEST_F(MemberEditorTest, AFolderGoesInBatchesAndTheGroupPagesBy28)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(editor->totalFaces(), 0);
    EXPECT_EQ(editor->pageLabel()->text(), "/1");
    EXPECT_TRUE(a->bodies("/API/AI/AddedFaces/GetByIndex").isEmpty()) << "an empty group asks for no page";
    QStringList groupNames;
    for (int i = 0; i < editor->groupBox()->count(); ++i)
        groupNames << editor->groupBox()->itemText(i);
    EXPECT_EQ(groupNames, QStringList({"Staff", "Visitors"})) << "the strangers' group is no choice";

    // Through the import button's menu: the folder entry.
    const QString sixty = pictures("sixty", 60);
    LibraryHooks::get().choosePaths = [&](int mode, const QString &, const QString &) {
        EXPECT_EQ(mode, int(LibraryHooks::Folder));
        return QStringList{sixty};
    };
    importSource = ydBatchImportPic::Folder;
    QTest::mouseClick(editor->button("m_pBtnImport"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return editor->totalFaces() == 60; }, 30000)) << editor->totalFaces();
    ASSERT_TRUE(settle());
    EXPECT_EQ(addSizes(a), QList<int>({28, 28, 4}));
    const QJsonObject firstFace = a->bodies("/API/AI/Faces/Add").value(0).value("FaceInfo").toArray().at(0).toObject();
    EXPECT_EQ(firstFace.value("Name").toString(), "guest00");
    EXPECT_EQ(firstFace.value("GrpId").toInt(), 1);
    EXPECT_EQ(firstFace.value("VoicePromptsChn").toArray().size(), 12);
    EXPECT_EQ(editor->pageCount(), 3);
    EXPECT_EQ(editor->pageLabel()->text(), "/3");
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 28; }, 10000));
    EXPECT_TRUE(grid->managed);
    EXPECT_EQ(lastBody(a, "/API/AI/AddedFaces/GetByIndex").value("StartIndex").toInt(), 0);

    QTest::mouseClick(editor->findChild<QPushButton *>("m_pBtnLast"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 4; }, 10000));
    QJsonObject asked = lastBody(a, "/API/AI/AddedFaces/GetByIndex");
    EXPECT_EQ(asked.value("StartIndex").toInt(), 56);
    EXPECT_EQ(asked.value("Count").toInt(), 4);
    EXPECT_EQ(editor->lineEdit("m_pEditPage")->text(), "3");
    QTest::mouseClick(editor->findChild<QPushButton *>("m_pBtnNext"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(editor->curPage(), 2) << "next on the last page does nothing";

    const int asks = a->bodies("/API/AI/AddedFaces/GetByIndex").size();
    for (const char *typed : {"0", "abc", "4"}) {
        toasts.clear();
        editor->lineEdit("m_pEditPage")->setText(typed);
        QTest::keyClick(editor->lineEdit("m_pEditPage"), Qt::Key_Return);
        EXPECT_TRUE(toasted(192)) << typed;
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(a->bodies("/API/AI/AddedFaces/GetByIndex").size(), asks);
    QTest::mouseClick(editor->findChild<QPushButton *>("m_pBtnPrev"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 28; }, 10000));
    EXPECT_EQ(lastBody(a, "/API/AI/AddedFaces/GetByIndex").value("StartIndex").toInt(), 28)
        << "the previous page of the last one";
    editor->grab().save(facepagetest::screenshotDir() + "/library_member_editor.png");
}

// A picture that disappears before its batch goes is named and left out;
// the rest of the batch is sent. A refused batch ends the import.
TEST_F(MemberEditorTest, AMissingPictureIsNamedAndARefusedBatchEndsTheImport)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    const QString folder = pictures("thirty", 30, "p");
    editor->importFolder(folder);
    ASSERT_TRUE(QFile::remove(folder + "/p29.png")); // in the second batch
    ASSERT_TRUE(yd::test::waitUntil([&] { return editor->totalFaces() == 29; }, 30000));
    EXPECT_EQ(addSizes(a), QList<int>({28, 1}));
    bool named = false;
    for (const Toast &t : toasts)
        named = named || t.text.contains("p29.png");
    EXPECT_TRUE(named);

    // The recorder refuses: the pictures after the refused batch stay home.
    a->set({{"ai_result", QJsonObject{{"/API/AI/Faces/Add", 5}}}});
    editor->importFolder(pictures("more", 40, "m"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return editor->pendingPicFiles().isEmpty(); }, 20000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(addSizes(a).size(), 3) << "no batch after the refused one";
    a->set({{"ai_result", QJsonObject()}});
    // A later save's reply does not resume it either.
    EXPECT_TRUE(editor->pendingPicFiles().isEmpty());
}

// A recorder that refuses some faces of a batch (a picture without a face,
// say) answers a code per face: the import goes on with the next batch, and
// at its end the operator learns how many faces were refused. A full
// library refuses every later batch too: the import ends there.
TEST_F(MemberEditorTest, FacesRefusedOneByOneLeaveTheRestOfTheImportGoing)
{
    struct Case {
        const char *what;
        bool list;              // a face list instead of a folder
        QJsonObject refused;    // name -> the recorder's code for that face
        QList<int> sent;        // faces per request
        int stored;
        int toldRefused;        // 0: no refusal count told
    };
    const Case cases[] = {
        {"a folder, one face refused in two batches", false, {{"p02", 2}, {"p40", 2}}, {28, 28, 4}, 58, 2},
        {"a list, one face refused", true, {{"n05", 2}}, {28, 2}, 29, 1},
        {"a folder into a full library", false, {{"p03", -26}}, {28}, 27, 1},
        {"a folder, nothing refused", false, {}, {28, 28, 4}, 60, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor.reset();
        recorders.clear();
        toasts.clear();
        SimRecorder *a = recorder("Recorder A", kGroups);
        a->set({{"ai_refused_faces", c.refused}});
        open(a, 1);
        ASSERT_TRUE(settle());
        const int before = editor->totalFaces();
        const QString folder = pictures(QString("partial%1").arg(n++), c.list ? 30 : 60, "p");
        if (c.list) {
            QStringList lines{"name,sex,age,picture,country,nation,native,id,job,phone,mail,domicile,remark"};
            for (int i = 0; i < 30; ++i)
                lines << QString("n%1,male,30,p%1.png,,,,,,,,,").arg(i, 2, 10, QChar('0'));
            QFile list(folder + "/people.csv");
            ASSERT_TRUE(list.open(QIODevice::WriteOnly));
            list.write(lines.join("\r\n").toUtf8());
            list.close();
            importSource = ydBatchImportPic::LocalFile;
            const QString chosen = list.fileName();
            LibraryHooks::get().choosePaths = [chosen](int, const QString &, const QString &) {
                return QStringList{chosen};
            };
            QTest::mouseClick(editor->button("m_pBtnImport"), Qt::LeftButton);
        } else {
            editor->importFolder(folder);
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return addSizes(a).size() == c.sent.size(); }, 30000))
            << addSizes(a).size();
        ASSERT_TRUE(yd::test::waitUntil(
            [&] { return editor->pendingPicFiles().isEmpty() && editor->pendingCsvFaces() == 0 && settle(); },
            30000));
        ASSERT_TRUE(yd::test::waitUntil([&] { return editor->totalFaces() == before + c.stored; }, 30000))
            << editor->totalFaces() - before;
        EXPECT_EQ(addSizes(a), c.sent);
        const int sent = std::accumulate(c.sent.begin(), c.sent.end(), 0);
        bool told = false;
        for (const Toast &t : toasts)
            told = told || t.text == languageText(3475).arg(c.toldRefused).arg(sent);
        EXPECT_EQ(told, c.toldRefused > 0);
        bool anyCount = false;
        for (const Toast &t : toasts)
            anyCount = anyCount || t.text.startsWith(languageText(3475).section('%', 0, 0));
        EXPECT_EQ(anyCount, c.toldRefused > 0) << "a count only when faces were refused";
    }
}

// The editor's file and folder choosers open in the folder last used by any
// page of the program, and the folder of what was chosen becomes it.
TEST_F(MemberEditorTest, ChoosersOpenInTheProgramsLastFolder)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    const QString elsewhere = dir.filePath("device list export");
    const QString folder = pictures("chosen", 1, "c");
    struct Case {
        const char *what;
        std::function<void()> press;
        QString chosen;
        QString after; // the program's last folder afterwards
    };
    const Case cases[] = {
        {"the face picture", [&] { emit editor->facePicture()->getLocalPicture(); }, folder + "/c00.png", folder},
        {"the import of a file",
         [&] {
             importSource = ydBatchImportPic::LocalFile;
             QTest::mouseClick(editor->button("m_pBtnImport"), Qt::LeftButton);
         },
         folder + "/missing.csv", folder},
        {"the import of a folder",
         [&] {
             importSource = ydBatchImportPic::Folder;
             QTest::mouseClick(editor->button("m_pBtnImport"), Qt::LeftButton);
         },
         folder, folder},
        {"the template", [&] { QTest::mouseClick(editor->button("m_pBtnDownTemp"), Qt::LeftButton); }, folder, folder},
    };
    const QString saved = lastUsedFolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lastUsedFolder() = elsewhere; // as another page left it
        QString openedIn = "(not asked)";
        LibraryHooks::get().choosePaths = [&](int, const QString &, const QString &start) {
            openedIn = start;
            return QStringList{c.chosen};
        };
        c.press();
        ASSERT_TRUE(settle());
        EXPECT_EQ(openedIn.toStdString(), elsewhere.toStdString());
        EXPECT_EQ(lastUsedFolder().toStdString(), c.after.toStdString());
    }
    lastUsedFolder() = saved;
}

// A face clicked in the grid fills the form; Save modifies it on its own
// recorder and adds it to the second one, making the group there first.
TEST_F(MemberEditorTest, AnEditedFaceIsSavedToBothRecorders)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    SimRecorder *b = recorder("Recorder B", QJsonArray{QJsonObject{{"Id", 1}, {"Name", "Other"}}});
    open(a, 1);
    ASSERT_TRUE(settle());
    editor->importFolder(pictures("three", 3, "ann!@3"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 3; }, 20000));
    ASSERT_TRUE(settle());
    // "ann!@3NN" has two parts only: none of the three keys.
    EXPECT_FALSE(a->bodies("/API/AI/Faces/Add").value(0).value("FaceInfo").toArray().at(0).toObject().contains("Name"));

    grid->click(1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(editor->groupBox()->isVisible());
    EXPECT_EQ(editor->groupBox()->currentText(), "Staff");
    EXPECT_TRUE(a->paths().contains("/API/AI/ExtraFaces/Get"));
    EXPECT_EQ(editor->facePicture()->picture().toBase64(), grid->records.at(1).value("Image1").toString().toLatin1());
    editor->lineEdit("m_pLineName")->setText("Ann Lee");
    editor->lineEdit("m_pLineAge")->setText("34");
    editor->lineEdit("m_pLinePhone")->setText("555-0100");
    editor->sexBox()->setCurrentIndex(1);
    editor->remarkEdit()->setPlainText("night shift");

    ASSERT_EQ(targets.getSelectedList().size(), 1) << "the editor's own recorder comes chosen";
    EXPECT_EQ(targets.getSelectedList().at(0)->device, a->device.get());
    targets.clearSelection();
    toasts.clear();
    QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
    EXPECT_TRUE(toasted(474)) << "no device chosen in the table";
    chooseTarget(a->device.get());
    chooseTarget(b->device.get());
    mayConfigure = false;
    QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
    EXPECT_TRUE(toasted(1752));
    EXPECT_TRUE(a->bodies("/API/AI/Faces/Modify").isEmpty());
    mayConfigure = true;
    const qint64 id = qint64(grid->records.at(1).value("Id").toDouble());
    QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !b->bodies("/API/AI/Faces/Add").isEmpty(); }, 20000));
    ASSERT_TRUE(settle());

    const QJsonObject modified = lastBody(a, "/API/AI/Faces/Modify").value("FaceInfo").toArray().at(0).toObject();
    EXPECT_EQ(qint64(modified.value("Id").toDouble()), id);
    EXPECT_EQ(modified.value("Name").toString(), "Ann Lee");
    EXPECT_EQ(modified.value("Sex").toInt(), 1);
    EXPECT_EQ(modified.value("Remark").toString(), "night shift");
    EXPECT_EQ(lastBody(b, "/API/AI/FDGroup/Add").value("Group").toArray().at(0).toObject().value("Name").toString(),
              "Staff");
    const QJsonObject copied = lastBody(b, "/API/AI/Faces/Add").value("FaceInfo").toArray().at(0).toObject();
    EXPECT_FALSE(copied.contains("Id"));
    EXPECT_EQ(copied.value("Name").toString(), "Ann Lee");
    EXPECT_EQ(copied.value("GrpId").toInt(), facegroup::idOf(b->device->m_faceGroups.last()))
        << "into the group made there";
    EXPECT_EQ(copied.value("Image1"), modified.value("Image1"));
    EXPECT_TRUE(toasted(222));
    int edited = 0;
    for (const YdApplyToDeviceEntry *e : targets.getSelectedList())
        edited += e->result == languageText(1695);
    EXPECT_EQ(edited, 2);

    // Name and age are needed, and a picture.
    toasts.clear();
    editor->lineEdit("m_pLineAge")->clear();
    QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
    EXPECT_TRUE(toasted(1205));
}

// A person the other recorders hold too, each under an id of its own: a
// save to them changes the person there (found by the identity number), at
// every save, and adds no copy; a namesake with another number is someone
// else. A recorder without the person is added it.
TEST_F(MemberEditorTest, ASaveToRecordersThatHoldThePersonChangesItThere)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    SimRecorder *b = recorder("Recorder B", kGroups);
    SimRecorder *c = recorder("Recorder C", kGroups);
    QFile picture(pictures("held", 3, "p") + "/p00.png");
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QString image = QString::fromLatin1(picture.readAll().toBase64());
    const QString code = "11010519491231002X";
    const QJsonObject bo{{"Name", "Bo"}, {"Age", 40}, {"GrpId", 1}, {"IdCode", code}, {"Phone", "555"},
                         {"Image1", image}};
    // Recorder B numbers its persons itself: others come first.
    storeOn(b, QJsonObject{{"Name", "Al"}, {"Age", 30}, {"GrpId", 1}, {"Image1", image}});
    QJsonObject namesake = bo;
    namesake["IdCode"] = "000000000000000000";
    const qint64 otherBo = storeOn(b, namesake);
    const qint64 there = storeOn(b, bo);
    storeOn(a, QJsonObject{{"Name", "Cy"}, {"Age", 20}, {"GrpId", 2}, {"Image1", image}});
    const qint64 here = storeOn(a, bo);
    ASSERT_NE(here, there);

    open(a, 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 1; }, 20000));
    ASSERT_TRUE(settle());
    grid->click(0);
    ASSERT_TRUE(settle());
    ASSERT_EQ(qint64(editor->currentFace().value("Id").toDouble()), here);
    chooseTarget(b->device.get());
    chooseTarget(c->device.get());
    const auto phoneOf = [](SimRecorder *r, qint64 id) {
        return query(r, QString("SELECT Phone FROM persons WHERE Id=%1").arg(id)).at(0).toObject().value("Phone").toString();
    };
    for (const char *phone : {"+86 10 1234 5678", "+86 10 8765 4321"}) {
        SCOPED_TRACE(phone);
        editor->lineEdit("m_pLinePhone")->setText(phone);
        QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] {
            for (SimRecorder *r : {a, b, c})
                if (rowStatus(r->device.get()) != languageText(1695))
                    return false;
            return true;
        }, 20000)) << rowStatus(b->device.get()).toStdString();
        ASSERT_TRUE(settle());
        const QJsonObject changed = lastBody(b, "/API/AI/Faces/Modify").value("FaceInfo").toArray().at(0).toObject();
        EXPECT_EQ(qint64(changed.value("Id").toDouble()), there);
        EXPECT_EQ(changed.value("GrpId").toInt(), 1);
        EXPECT_TRUE(b->bodies("/API/AI/Faces/Add").size() == 3) << "the seeds only: no copy was added";
        EXPECT_EQ(query(b, "SELECT Id FROM persons").size(), 3);
        EXPECT_EQ(phoneOf(b, there), QString::fromLatin1(phone));
        EXPECT_EQ(phoneOf(b, otherBo), "555") << "the namesake is someone else";
        EXPECT_EQ(phoneOf(a, here), QString::fromLatin1(phone));
    }
    // Recorder C held nobody: the person was added once, then changed there.
    EXPECT_EQ(c->bodies("/API/AI/Faces/Add").size(), 1);
    ASSERT_EQ(query(c, "SELECT Id FROM persons").size(), 1);
    EXPECT_EQ(c->bodies("/API/AI/Faces/Modify").size(), 1);
}

// An extra picture added through the strip reads the strip again and leaves
// the form as the operator left it: the next save sends what was changed.
TEST_F(MemberEditorTest, AnExtraPictureAddedBeforeTheSaveKeepsTheUnsavedEdits)
{
    const QJsonArray groups{QJsonObject{{"Id", 1}, {"Name", "Staff"}, {"EnableChnAlarm", QJsonArray{5, 1}}}};
    SimRecorder *a = recorder("Recorder A", groups);
    a->device->m_channelNum = 12;
    open(a, 1);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(importOneFace("extra"));
    grid->click(0);
    ASSERT_TRUE(settle());
    editor->lineEdit("m_pLineName")->setText("Ann Edited");
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
        auto *chooser = qobject_cast<ydAlarmOutWidget *>(content);
        if (!chooser)
            return -1;
        for (int i = 0; i < chooser->boxes().size(); ++i)
            chooser->boxes().at(i)->setChecked(i == 1);
        int result = -1;
        QObject::connect(chooser, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
        return result;
    };
    QTest::mouseClick(editor->findChild<QPushButton *>("m_AlarmChannelbtn"), Qt::LeftButton);
    ASSERT_EQ(editor->enableChnAlarm(), (QJsonArray{2, 0}));

    // The strip's add of one extra picture, and the recorder's answer.
    const int reads = a->bodies("/API/AI/ExtraFaces/Get").size();
    QFile picture(dir.filePath("extra/ann00.png"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QJsonObject extra{{"Id", -1},
                            {"FaceId", editor->currentFace().value("Id")},
                            {"Image", QString::fromLatin1(picture.readAll().toBase64())}};
    editor->extraStrip()->pendingExtraFaces = {extra};
    a->device->m_httpObj->postJson(
        "/API/AI/ExtraFaces/Add",
        QJsonObject{{"msgType", "AI_addExtraFaces"},
                    {"data", QJsonObject{{"MsgId", "RepeatDetail_AddExtraFaces_ZEZ"}, {"Count", 1},
                                         {"ExtFaceInfo", QJsonArray{extra}}}}},
        101, 20);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return a->bodies("/API/AI/ExtraFaces/Get").size() > reads && editor->extraPics().size() == 1;
    }, 20000));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(editor->extraStrip()->pendingExtraFaces.isEmpty()) << "the editor took them";
    EXPECT_EQ(editor->lineEdit("m_pLineName")->text(), "Ann Edited");
    EXPECT_EQ(editor->enableChnAlarm(), (QJsonArray{2, 0}));

    QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !a->bodies("/API/AI/Faces/Modify").isEmpty(); }, 20000));
    ASSERT_TRUE(settle());
    const QJsonObject saved = lastBody(a, "/API/AI/Faces/Modify").value("FaceInfo").toArray().at(0).toObject();
    EXPECT_EQ(saved.value("Name").toString(), "Ann Edited");
    EXPECT_EQ(saved.value("EnableChnAlarm"), QJsonValue(QJsonArray{2, 0}));
}

// The group choice leaves the strangers out: a stranger renamed here is
// modified in its own group, not added as a new person to the first group.
TEST_F(MemberEditorTest, ASavedFaceStaysInItsOwnGroupEvenWhenTheChoiceLeavesItOut)
{
    struct Case {
        const char *what;
        qint64 group;
        bool choiceShown;
    };
    const Case cases[] = {{"a group of the choice", 2, true}, {"the strangers", 4, false}};
    SimRecorder *a = recorder("Recorder A", kGroups);
    const auto sql = [&](const QString &statement) {
        const QString db =
            a->sim.command("http_api", "device").value("device").toObject().value("ai_face_db").toString();
        QProcess p;
        p.start("sqlite3", yd::test::sqliteArgs(db, statement));
        return p.waitForFinished(20000) && p.exitCode() == 0;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor.reset();
        // The recorder itself puts faces into the strangers: two persons are
        // imported into a group that takes faces and then moved there.
        open(a, 2);
        ASSERT_TRUE(settle());
        editor->importFolder(pictures(QString("own%1").arg(c.group), 2, "kim!@2"));
        ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 2; }, 20000));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(sql(QString("UPDATE persons SET GrpId=%1;").arg(c.group)));
        editor.reset();
        open(a, c.group);
        ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 2; }, 20000));
        ASSERT_TRUE(settle());
        const int addsBefore = a->bodies("/API/AI/Faces/Add").size();
        const int modifiesBefore = a->bodies("/API/AI/Faces/Modify").size();
        grid->click(0);
        ASSERT_TRUE(settle());
        EXPECT_EQ(editor->groupBox()->isVisible(), c.choiceShown);
        editor->lineEdit("m_pLineName")->setText("Kim Renamed");
        editor->lineEdit("m_pLineAge")->setText("41");
        const qint64 id = qint64(grid->records.at(0).value("Id").toDouble());
        QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return a->bodies("/API/AI/Faces/Modify").size() > modifiesBefore; }, 10000))
            << "the face is modified";
        ASSERT_TRUE(settle());
        const QJsonObject modified = lastBody(a, "/API/AI/Faces/Modify").value("FaceInfo").toArray().at(0).toObject();
        EXPECT_EQ(qint64(modified.value("Id").toDouble()), id);
        EXPECT_EQ(qint64(modified.value("GrpId").toDouble()), c.group);
        EXPECT_EQ(modified.value("Name").toString(), "Kim Renamed");
        EXPECT_EQ(a->bodies("/API/AI/Faces/Add").size(), addsBefore) << "no new person";
        editor.reset();
        ASSERT_TRUE(sql("DELETE FROM persons;"));
    }
}

// The editor reads a face's extra faces again after each add; that read can
// answer after a deletion that followed it (the requests go over connections
// of their own): the deleted face stays gone.
TEST_F(MemberEditorTest, ADeletedExtraFaceStaysGoneWhenAnEarlierReadAnswersLate)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(importOneFace("one"));
    const qint64 faceId = qint64(grid->records.at(0).value("Id").toDouble());
    QFile picture(dir.filePath("one/ann00.png"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QJsonObject seed{{"FaceId", faceId}, {"Image", QString::fromLatin1(picture.readAll().toBase64())}};
    const QJsonArray seeds{seed, seed};
    a->device->m_httpObj->postJson("/API/AI/ExtraFaces/Add",
                                   QJsonObject{{"msgType", "AI_addExtraFaces"},
                                               {"data", QJsonObject{{"MsgId", "Member_seed_ZEZ"}, {"Count", 2},
                                                                    {"ExtFaceInfo", seeds}}}},
                                   101, 20);
    ASSERT_TRUE(settle());

    grid->click(0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return editor->extraPics().size() == 2; }, 20000));
    ASSERT_TRUE(settle());
    const QList<QJsonObject> before = editor->extraPics();
    ASSERT_TRUE(before.at(0).contains("Id"));

    // The device takes the deletion of the first.
    ydPicSelwidget *strip = editor->extraStrip();
    strip->deletingExtraFace = strip->recordOf(strip->extraTiles().at(0));
    ASSERT_EQ(strip->deletingExtraFace.value("Id"), before.at(0).value("Id"));
    emit a->device->m_faceOperate->RepeatVisitor_rsp(
        QJsonObject{{"data", QJsonObject{{"MsgId", "Repeat_DeleteExtraFaces_ZEZ"}, {"Result", QJsonArray{0}}}}});
    ASSERT_EQ(editor->extraPics().size(), 1);
    const QJsonValue kept = editor->extraPics().at(0).value("Id");
    EXPECT_EQ(kept, before.at(1).value("Id"));

    QJsonArray late;
    for (const QJsonObject &f : before)
        late.append(f);
    emit a->device->m_faceOperate->FaceConfigImage(
        QJsonObject{{"data", QJsonObject{{"MsgId", "FaceConfigImage_getExtraFaces_ZEZ"}, {"Count", late.size()},
                                         {"ExtFaceInfo", late}}}},
        a->device.get());
    ASSERT_EQ(editor->extraPics().size(), 1);
    EXPECT_EQ(editor->extraPics().at(0).value("Id"), kept);
    EXPECT_EQ(strip->extraTiles().size(), 2) << "the remaining face and the add tile";
}

// Move and delete from a tile's menu; the delete asks first; check boxes.
TEST_F(MemberEditorTest, FacesAreMovedDeletedAndChecked)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    editor->importFolder(pictures("four", 4));
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 4; }, 20000));
    ASSERT_TRUE(settle());

    for (int i = 0; i < 4; ++i) {
        grid->check(grid->records.at(i), true);
        EXPECT_EQ(editor->checkAllBox()->checkState(), i < 3 ? Qt::PartiallyChecked : Qt::Checked) << i;
    }
    EXPECT_EQ(editor->checkedFaces().size(), 4);
    grid->check(grid->records.at(0), false);
    EXPECT_EQ(editor->checkAllBox()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(editor->checkedFaces().size(), 3);

    grid->menuMove(0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 3; }, 10000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(lastBody(a, "/API/AI/FDGroup/Change").value("Group").toInt(), 2);
    EXPECT_TRUE(editor->checkedFaces().isEmpty()) << "a reload clears the checks";

    grid->menuDelete(0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 2; }, 10000));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(editor->totalFaces(), 2);
    EXPECT_TRUE(editor->currentFace().isEmpty());

    toasts.clear();
    QTest::mouseClick(editor->button("m_pBtnDelete"), Qt::LeftButton);
    EXPECT_TRUE(toasted(1200));
    QTest::mouseClick(editor->button("m_pBtnExport"), Qt::LeftButton);
    EXPECT_TRUE(toasted(610));
}

// The face picture: stretched over the widget, its menu on a left or right
// click only; a local picture becomes the face's picture for the next Save.
TEST_F(MemberEditorTest, TheFacePictureTakesALocalPicture)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    ydFaceConfigWidget *pic = editor->facePicture();
    QImage red(10, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString file = dir.filePath("red.png");
    ASSERT_TRUE(red.save(file));
    QStringList chosen;
    LibraryHooks::get().choosePaths = [&](int mode, const QString &filter, const QString &) {
        EXPECT_EQ(mode, int(LibraryHooks::ExistingFiles));
        EXPECT_TRUE(filter.contains("*.png"));
        return chosen;
    };
    struct Case {
        QStringList files;
        bool taken;
    };
    for (const Case &c : {Case{{}, false}, Case{{file, file}, false}, Case{{file}, true}}) {
        toasts.clear();
        chosen = c.files;
        emit pic->getLocalPicture();
        EXPECT_EQ(toasted(1170), !c.taken) << c.files.size();
        EXPECT_EQ(!pic->picture().isEmpty(), c.taken) << c.files.size();
    }
    const QImage shown = pic->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(shown.width() - 2, 2)), QColor(Qt::red)) << "stretched over the whole widget";
    EXPECT_EQ(editor->currentFace().value("Image1").toString().toLatin1(), pic->picture().toBase64());

    QTest::mouseClick(pic, Qt::MiddleButton);
    EXPECT_FALSE(pic->menu()->isVisible());
    QTest::mouseClick(pic, Qt::RightButton);
    EXPECT_TRUE(yd::test::waitUntil([&] { return pic->menu()->isVisible(); }, 2000));
    pic->menu()->hide();
    int remote = 0;
    QObject::connect(pic, &ydFaceConfigWidget::getRemotePicture, [&] { ++remote; });
    pic->menu()->actions().at(1)->trigger();
    EXPECT_EQ(remote, 1);
}

// The face picture is decoded once per picture, not at each repaint, and one
// past the outside picture bound shows the empty picture.
TEST(FacePicture, IsDecodedOnceAndOnePastTheBoundIsNotShown)
{
    ydFaceConfigWidget pic;
    pic.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pic));
    const QColor empty = pic.grab().toImage().pixelColor(4, 4);
    QImage red(10, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    const quint64 before = boundedpicture::decodeCount();
    pic.setPicture(png);
    for (int i = 0; i < 3; ++i) {
        pic.resize(pic.width() + 1, pic.height());
        EXPECT_EQ(pic.grab().toImage().pixelColor(4, 4), QColor(Qt::red));
    }
    EXPECT_EQ(boundedpicture::decodeCount(), before + 1);

    const QByteArray white = craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff));
    ASSERT_FALSE(QImage::fromData(white).isNull());
    pic.setPicture(white);
    EXPECT_EQ(pic.grab().toImage().pixelColor(4, 4), empty);
}

// A listing that ends without a page (no face, no ids, no records, as a
// refused request answers) takes the busy indicator away: nothing else
// would before its own time-out.
TEST_F(MemberEditorTest, AListingWithoutAPageEndsTheWait)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    bool busy = false;
    FaceConfigHooks::get().showBusy = [&busy](QWidget *, int) { busy = true; };
    FaceConfigHooks::get().hideBusy = [&busy] { busy = false; };
    open(a, 1);
    ASSERT_TRUE(settle());
    editor->importFolder(pictures("two", 2));
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 2; }, 20000));
    ASSERT_TRUE(settle());
    ASSERT_FALSE(busy);
    for (const char *refused : {"/API/AI/AddedFaces/Search", "/API/AI/AddedFaces/GetByIndex",
                                "/API/AI/AddedFaces/GetById"}) {
        a->set({{"ai_result", QJsonObject{{refused, 3}}}});
        toasts.clear();
        QTest::mouseClick(editor->button("m_pBtnRefresh"), Qt::LeftButton);
        EXPECT_TRUE(busy) << refused;
        ASSERT_TRUE(settle());
        EXPECT_TRUE(yd::test::waitUntil([&] { return !busy; }, 3000)) << refused;
        EXPECT_TRUE(toasted(1385)) << refused;
        a->set({{"ai_result", QJsonObject()}});
    }
}

// A picture or a face list brought in from a file is a write to the
// recorder like any other: it needs the right to configure AI.
TEST_F(MemberEditorTest, AnImportedFileNeedsTheRightToConfigure)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    const QString folder = pictures("one", 1, "x");
    const QString picture = folder + "/walk!@31!@1.png";
    ASSERT_TRUE(QFile::rename(folder + "/x00.png", picture));
    const QString csv = folder + "/people.csv";
    QFile list(csv);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("header\r\nlee,male,40,walk!@31!@1.png,,,,,,,,,\r\n");
    list.close();
    int forms = 0;
    answerImportFormsWithAdd(&forms);
    QString chosen;
    LibraryHooks::get().choosePaths = [&chosen](int, const QString &, const QString &) { return QStringList{chosen}; };
    importSource = ydBatchImportPic::LocalFile;
    struct Case {
        QString file;
        bool allowed;
    };
    for (const Case &c : {Case{picture, false}, Case{csv, false}, Case{picture, true}, Case{csv, true}}) {
        const std::string what = QFileInfo(c.file).suffix().toStdString() + (c.allowed ? " allowed" : " refused");
        chosen = c.file;
        mayConfigure = c.allowed;
        toasts.clear();
        forms = 0;
        const int before = addSizes(a).size();
        QTest::mouseClick(editor->button("m_pBtnImport"), Qt::LeftButton);
        ASSERT_TRUE(settle());
        EXPECT_EQ(addSizes(a).size() - before, c.allowed ? 1 : 0) << what;
        EXPECT_EQ(toasted(1752), !c.allowed) << what;
        if (c.file == picture) {
            EXPECT_EQ(forms, c.allowed ? 1 : 0) << what << ": no form to fill for nothing";
        }
    }
    // The picture's file name filled the form: name, age and sex.
    const QJsonObject fromPicture =
        a->bodies("/API/AI/Faces/Add").value(0).value("FaceInfo").toArray().at(0).toObject();
    EXPECT_EQ(fromPicture.value("Name").toString(), "walk");
    EXPECT_EQ(fromPicture.value("Age"), QJsonValue(31));
    EXPECT_EQ(fromPicture.value("Sex"), QJsonValue(1));
}

// A save also goes to a second recorder; its answer, coming while a folder
// is being sent to the editor's recorder, is that save's answer: it marks
// the second recorder's row and neither drives nor ends the import.
TEST_F(MemberEditorTest, AnotherRecordersAnswerLeavesTheImportAlone)
{
    const QJsonArray staff{QJsonObject{{"Id", 1}, {"Name", "Staff"}}};
    SimRecorder *a = recorder("Recorder A", kGroups);
    SimRecorder *b = recorder("Recorder B", staff);
    open(a, 1);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(importOneFace("first"));
    chooseTarget(b->device.get());
    YdApplyToDeviceEntry *rowB = nullptr;
    for (YdApplyToDeviceEntry *e : targets.entries())
        if (e->device == b->device.get())
            rowB = e;
    ASSERT_NE(rowB, nullptr);

    struct Case {
        const char *what;
        QJsonArray groupsOnB; // what recorder B itself holds
        const char *modeOnB;
        QString rowB;
    };
    const Case cases[] = {
        {"taken", staff, "auto", languageText(1695)},
        {"refused", QJsonArray(), "auto", "Failed to Edit"},
        {"not answered", staff, "nonjson", "Editing face"},
    };
    int round = 0;
    for (const Case &c : cases) {
        b->set({{"ai_face_groups", c.groupsOnB}});
        // Recorder B holds nobody at each round, so each save ends in an add
        // there (a person it held would be changed instead).
        query(b, "DELETE FROM persons");
        // B's look for the person and A's batches wait for the test: B's
        // save is answered while A's first batch is out, then A's batches go
        // on, whatever the machine's load.
        const QString gateB = QString("b%1").arg(round), gateA = QString("a%1").arg(round);
        b->sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/Search"}, {"mode", "auto"}, {"gate", gateB}});
        b->sim.command("http_api", "mode", {{"path", "/API/AI/Faces/Add"}, {"mode", c.modeOnB}});
        a->sim.command("http_api", "mode", {{"path", "/API/AI/Faces/Add"}, {"mode", "auto"}, {"gate", gateA}});
        const int addsOnB = b->bodies("/API/AI/Faces/Add").size();
        grid->click(0);
        ASSERT_TRUE(settle());
        const int pages = grid->pages;
        const int before = addSizes(a).size();
        QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
        // The editor's own recorder answers at once and the group reloads;
        // the folder then goes out while recorder B is still silent.
        ASSERT_TRUE(yd::test::waitUntil([&] { return grid->pages > pages; }, 10000)) << c.what;
        ASSERT_NE(b->device->m_httpObj->pendingCount(), 0) << c.what << ": recorder B answered too early";
        const int total = editor->totalFaces();
        editor->importFolder(pictures(QString("batch%1").arg(round), 40, QString("r%1_").arg(round)));
        ASSERT_TRUE(yd::test::waitUntil([&] { return addSizes(a).size() > before; }, 10000)) << c.what;
        b->sim.command("http_api", "open_gate", {{"gate", gateB}});
        ASSERT_TRUE(yd::test::waitUntil([&] {
            return b->bodies("/API/AI/Faces/Add").size() > addsOnB && b->device->m_httpObj->pendingCount() == 0;
        }, 10000)) << c.what;
        EXPECT_EQ(addSizes(a).size(), before + 1) << c.what << ": B's answer moved the import on";
        a->sim.command("http_api", "open_gate", {{"gate", gateA}});
        ASSERT_TRUE(yd::test::waitUntil([&] { return editor->totalFaces() == total + 40; }, 30000))
            << c.what << ": " << editor->totalFaces() - total << " of 40";
        ASSERT_TRUE(settle());
        EXPECT_EQ(addSizes(a).mid(before), QList<int>({28, 12})) << c.what;
        EXPECT_EQ(rowB->result, c.rowB) << c.what;
        ++round;
    }
    a->sim.command("http_api", "mode", {{"path", "/API/AI/Faces/Add"}, {"mode", "auto"}});
    b->sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/Search"}, {"mode", "auto"}});
}

// A chosen web recorder that nothing can be sent to (its HTTP client gone,
// or one that refuses every request) says "Failed to Edit" at once, on the
// face save and on the making of a missing group alike, and also when the
// client goes after the group was made; a recorder beside it that takes the
// face still says so. With nothing sent the busy indicator is not shown.
TEST_F(MemberEditorTest, ARecorderThatCannotBeSentToIsToldFailed)
{
    const QJsonArray staff{QJsonObject{{"Id", 1}, {"Name", "Staff"}}};
    const QJsonArray other{QJsonObject{{"Id", 1}, {"Name", "Other"}}};
    enum Loss { NoClient, Refuses };
    struct Case {
        const char *what;
        QJsonArray groupsOnB; // "Staff" there: the face goes in; else the group is made first
        Loss loss;
        bool lostMidway; // the client goes once the group request is out
        bool alsoA;      // the editor's own recorder, which takes the face, is chosen too
    };
    const Case cases[] = {
        {"face save, no client", staff, NoClient, false, true},
        {"face save, client refuses", staff, Refuses, false, true},
        {"face save alone", staff, Refuses, false, false},
        {"group creation, no client", other, NoClient, false, true},
        {"group creation, client refuses", other, Refuses, false, true},
        {"group creation alone", other, NoClient, false, false},
        {"face after the group was made", other, Refuses, true, false},
    };
    SimRecorder *a = recorder("Recorder A", kGroups);
    std::vector<SimRecorder *> bs;
    for (const Case &c : cases)
        bs.push_back(recorder(QString("Recorder B (%1)").arg(c.what), c.groupsOnB));
    int shown = 0;
    bool busy = false;
    FaceConfigHooks::get().showBusy = [&](QWidget *, int) { busy = true, ++shown; };
    FaceConfigHooks::get().hideBusy = [&busy] { busy = false; };
    open(a, 1);
    ASSERT_TRUE(settle());
    editor->importFolder(pictures("one", 1, "ann"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 1; }, 20000));
    ASSERT_TRUE(settle());
    grid->click(0);
    ASSERT_TRUE(settle());
    editor->lineEdit("m_pLineName")->setText("Ann Lee");
    editor->lineEdit("m_pLineAge")->setText("34");
    auto rowOf = [&](DeviceIteminfo *d) {
        for (const YdApplyToDeviceEntry *e : targets.entries())
            if (e->device == d)
                return e->result;
        return QString("(no row)");
    };
    auto hasStaff = [](const DeviceIteminfo *d) {
        for (const QJsonObject &g : d->m_faceGroups)
            if (g.value("Name").toString() == "Staff")
                return true;
        return false;
    };
    auto lose = [](DeviceIteminfo *d, Loss how) {
        // The old client stays the device's child: what it has out still answers.
        d->m_httpObj = how == NoClient ? nullptr : new httpObj(d, d, nullptr);
    };

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SimRecorder *b = bs[i];
        if (!c.lostMidway)
            lose(b->device.get(), c.loss);
        targets.clearSelection();
        for (YdApplyToDeviceEntry *e : targets.entries())
            e->result.clear();
        if (c.alsoA)
            chooseTarget(a->device.get());
        chooseTarget(b->device.get());
        shown = 0;
        busy = false;
        const int modifies = a->bodies("/API/AI/Faces/Modify").size();
        QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
        // (A reload after an answer shows it again: counted at the save.)
        const int shownBySave = shown;
        if (c.lostMidway) {
            lose(b->device.get(), c.loss);
            ASSERT_TRUE(yd::test::waitUntil([&] { return hasStaff(b->device.get()); }, 10000))
                << c.what << ": the group was not made";
        }
        ASSERT_TRUE(settle());
        if (c.alsoA) {
            EXPECT_TRUE(yd::test::waitUntil([&] { return rowOf(a->device.get()) == languageText(1695); }, 10000))
                << c.what << ": " << rowOf(a->device.get()).toStdString();
            EXPECT_EQ(a->bodies("/API/AI/Faces/Modify").size(), modifies + 1) << c.what;
        }
        EXPECT_EQ(rowOf(b->device.get()).toStdString(), "Failed to Edit") << c.what;
        EXPECT_TRUE(b->bodies("/API/AI/Faces/Add").isEmpty()) << c.what;
        EXPECT_EQ(b->bodies("/API/AI/FDGroup/Add").size(), c.lostMidway ? 1 : 0) << c.what;
        EXPECT_EQ(shownBySave, c.alsoA || c.lostMidway ? 1 : 0) << c.what << ": busy shown only for what went out";
        EXPECT_TRUE(yd::test::waitUntil([&] { return !busy; }, 3000)) << c.what << ": still waiting";
    }
}

// The alarm channels of a face start from its group's; the dialog's choice
// is taken only with OK, and a choice equal to the group's is kept empty
// so that the face follows its group again. Save sends what was kept.
TEST_F(MemberEditorTest, AFacesAlarmChannelsFollowItsGroup)
{
    const QJsonArray groups{QJsonObject{{"Id", 1}, {"Name", "Staff"}, {"EnableChnAlarm", QJsonArray{5, 1}}}};
    SimRecorder *a = recorder("Recorder A", groups);
    a->device->m_channelNum = 12;
    open(a, 1);
    ASSERT_TRUE(settle());
    editor->importFolder(pictures("alarm", 1));
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 1; }, 20000));
    ASSERT_TRUE(settle());
    grid->click(0);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(editor->enableChnAlarm().isEmpty());

    struct Case {
        const char *what;
        QList<int> startsChecked; // boxes checked when the dialog opens
        QList<int> choose;        // boxes checked before the dialog ends
        bool ok;                  // OK, else the frame's own close
        QJsonArray kept;
    };
    const Case cases[] = {
        {"the group's to start", {0, 2, 8}, {1}, true, QJsonArray{2, 0}},
        {"closed: kept", {1}, {3, 4}, false, QJsonArray{2, 0}},
        {"the group's again", {1}, {0, 2, 8}, true, QJsonArray()},
    };
    const Case *current = nullptr;
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
        auto *chooser = qobject_cast<ydAlarmOutWidget *>(content);
        if (!chooser)
            return -1;
        QList<int> checked;
        for (int i = 0; i < chooser->boxes().size(); ++i)
            if (chooser->boxes().at(i)->isChecked())
                checked << i;
        EXPECT_EQ(checked, current->startsChecked) << current->what;
        for (int i = 0; i < chooser->boxes().size(); ++i)
            chooser->boxes().at(i)->setChecked(current->choose.contains(i));
        if (!current->ok)
            return -1;
        int result = -1;
        QObject::connect(chooser, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
        return result;
    };
    for (const Case &c : cases) {
        current = &c;
        QTest::mouseClick(editor->findChild<QPushButton *>("m_AlarmChannelbtn"), Qt::LeftButton);
        EXPECT_EQ(editor->enableChnAlarm(), c.kept) << c.what;
        QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
        ASSERT_TRUE(settle());
        EXPECT_EQ(lastBody(a, "/API/AI/Faces/Modify").value("FaceInfo").toArray().at(0).toObject().value("EnableChnAlarm"),
                  QJsonValue(c.kept))
            << c.what;
    }
}

// The editor's tool and save buttons wear the table buttons' look of the
// program's style sheet, which picks them by their object name.
TEST_F(MemberEditorTest, TheButtonsTakeTheTableButtonLook)
{
    yd::test::SkinStyleSheetScope skin;
    ASSERT_TRUE(skin.loaded());
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    for (const char *name : {"m_pBtnRefresh", "m_pBtnDelete", "m_pBtnImport", "m_pBtnExport", "m_pBtnDownTemp",
                             "m_pBtnSave"}) {
        QPushButton *b = editor->button(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->text().isEmpty()) << name;
        const QImage look = b->grab().toImage();
        EXPECT_EQ(look.pixelColor(2, look.height() / 2), QColor("#2b5fbb")) << name;
    }
}

// Failed listing, move and delete replies are told once and leave the page
// as it was: the lists keep their records and nothing is reloaded.
TEST_F(MemberEditorTest, FailedRepliesAreToldAndKeepThePage)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    bool busy = false;
    FaceConfigHooks::get().showBusy = [&busy](QWidget *, int) { busy = true; };
    FaceConfigHooks::get().hideBusy = [&busy] { busy = false; };
    open(a, 1);
    ASSERT_TRUE(settle());
    editor->importFolder(pictures("kept", 2));
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 2; }, 20000));
    ASSERT_TRUE(settle());
    const QList<qint64> ids = editor->pageFaceIds();
    const QList<QJsonObject> faces = editor->pageFaces();

    struct Case {
        const char *what;
        std::function<void()> fail, act;
        int text;
    };
    auto mode = [&](const char *path, const char *how) {
        return [=] { a->sim.command("http_api", "mode", {{"path", path}, {"mode", how}}); };
    };
    auto forced = [&](const char *path) { return [=] { a->set({{"ai_result", QJsonObject{{path, 3}}}}); }; };
    auto refresh = [&] { QTest::mouseClick(editor->button("m_pBtnRefresh"), Qt::LeftButton); };
    // (Move and delete first: a refresh empties the grid before it asks.)
    const Case cases[] = {
        {"move refused", forced("/API/AI/FDGroup/Change"), [&] { grid->menuMove(0); }, 1418},
        {"delete refused", forced("/API/AI/Faces/Remove"), [&] { grid->menuDelete(0); }, 1417},
        {"search not JSON", mode("/API/AI/AddedFaces/Search", "nonjson"), refresh, 1385},
        {"page ids not JSON", mode("/API/AI/AddedFaces/GetByIndex", "nonjson"), refresh, 1385},
        {"records not JSON", mode("/API/AI/AddedFaces/GetById", "nonjson"), refresh, 1385},
        {"no connection", [] {},
         [&] {
             busy = true;
             editor->recHttpResp(ydChangeGroupFace::ByIndex,
                                 {{"htt_status", 0}, {"currentIndex", 81}, {"error", "refused"}}, 2);
         },
         1387},
    };
    for (const Case &c : cases) {
        c.fail();
        toasts.clear();
        const int searches = a->bodies("/API/AI/AddedFaces/Search").size();
        c.act();
        ASSERT_TRUE(settle());
        EXPECT_TRUE(yd::test::waitUntil([&] { return !busy; }, 3000)) << c.what;
        int told = 0;
        for (const Toast &t : toasts)
            told += t.text == languageText(c.text) ? 1 : 0;
        EXPECT_EQ(told, 1) << c.what;
        EXPECT_EQ(editor->pageFaceIds(), ids) << c.what;
        EXPECT_EQ(editor->pageFaces(), faces) << c.what;
        if (c.text == 1417 || c.text == 1418) {
            EXPECT_EQ(a->bodies("/API/AI/AddedFaces/Search").size(), searches) << c.what << ": no reload";
        }
        a->sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/Search"}, {"mode", "auto"}});
        a->sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/GetByIndex"}, {"mode", "auto"}});
        a->sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/GetById"}, {"mode", "auto"}});
        a->set({{"ai_result", QJsonObject()}});
    }
    EXPECT_EQ(editor->totalFaces(), 2) << "nothing was moved or deleted";
}

// What the form shows follows the device: a recorder without face groups
// is told and its page box is not watched; a camera has no alarm channels
// or voice prompts to set.
TEST_F(MemberEditorTest, TheFormFollowsTheDevice)
{
    struct Case {
        const char *what;
        QJsonArray groups;
        int devType;
        bool toldNoGroups, pageBoxWatched, settingsShown;
    };
    const Case cases[] = {
        {"recorder", kGroups, 1, false, true, true},
        {"no groups", QJsonArray(), 1, true, false, false}, // settings not set up: not looked at
        {"camera", kGroups, 4, false, true, false},
    };
    for (const Case &c : cases) {
        SimRecorder *r = recorder(c.what, c.groups);
        r->device->m_devType = c.devType;
        toasts.clear();
        open(r, 1);
        ASSERT_TRUE(settle());
        EXPECT_EQ(toasted(1203), c.toldNoGroups) << c.what;
        EXPECT_EQ(editor->groupBox()->count(), c.groups.isEmpty() ? 0 : 2) << c.what;
        toasts.clear();
        editor->lineEdit("m_pEditPage")->setText("abc");
        QTest::keyClick(editor->lineEdit("m_pEditPage"), Qt::Key_Return);
        EXPECT_EQ(toasted(192), c.pageBoxWatched) << c.what;
        for (const char *name : {"m_AlarmChannelbtn", "m_PromptsBtn"})
            if (!c.groups.isEmpty()) {
                EXPECT_EQ(editor->findChild<QPushButton *>(name)->isVisible(), c.settingsShown) << c.what << " " << name;
            }
        editor.reset();
    }
}

// The editor comes with its own recorder chosen in the device table, and
// only that one: another recorder of the same name is a different device
// and gets the face only when the operator chooses it.
TEST_F(MemberEditorTest, OnlyTheEditorsOwnRecorderComesChosen)
{
    SimRecorder *a = recorder("NVR", kGroups);
    SimRecorder *twin = recorder("NVR", kGroups);
    SimRecorder *other = recorder("Recorder C", kGroups);
    targets.reloadDevices();
    chooseTarget(other->device.get()); // chosen earlier by the operator: kept
    open(a, 1);
    ASSERT_TRUE(settle());
    QList<DeviceIteminfo *> chosen;
    for (const YdApplyToDeviceEntry *e : targets.getSelectedList())
        chosen << e->device;
    EXPECT_EQ(chosen, QList<DeviceIteminfo *>({a->device.get(), other->device.get()}));

    targets.clearSelection();
    editor.reset();
    open(a, 1);
    ASSERT_TRUE(settle());
    editor->importFolder(pictures("twin", 1));
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 1; }, 20000));
    ASSERT_TRUE(settle());
    grid->click(0);
    ASSERT_TRUE(settle());
    QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(a->bodies("/API/AI/Faces/Modify").size(), 1);
    EXPECT_TRUE(twin->bodies("/API/AI/Faces/Add").isEmpty()) << "the other recorder of that name was not chosen";
    chooseTarget(twin->device.get());
    QTest::mouseClick(editor->button("m_pBtnSave"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(twin->bodies("/API/AI/Faces/Add").size(), 1) << "once chosen it is a target";
}

// A folder batch whose first face went in but a later one was refused is
// not reported as a success: the refusal is what the operator is told.
TEST_F(MemberEditorTest, APartlyRefusedBatchIsNotReportedAsASuccess)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    const QString folder = pictures("partly", 5, "p");
    QFile broken(folder + "/p02.png"); // emptied: a face without a picture, which the recorder refuses
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.close();
    toasts.clear();
    editor->importFolder(folder);
    ASSERT_TRUE(yd::test::waitUntil([&] { return editor->totalFaces() == 4; }, 20000)) << editor->totalFaces();
    ASSERT_TRUE(settle());
    ASSERT_EQ(addSizes(a), QList<int>({5}));
    EXPECT_FALSE(toasted(222));
    EXPECT_TRUE(toasted(226));
}

// A picture, a face list or a list's picture larger than the editor reads
// is refused before it is read, and named in a message that says it is too
// large (not that it is missing, nor that no picture was chosen); the files
// beside it still go. The pictures decode: only their size is wrong (a PNG
// followed by padding).
TEST_F(MemberEditorTest, OversizedFilesAreRefusedAndNamed)
{
    SimRecorder *a = recorder("Recorder A", kGroups);
    open(a, 1);
    ASSERT_TRUE(settle());
    const QString folder = pictures("big", 1, "ok");
    const QString big = folder + "/big.png";
    ASSERT_TRUE(QFile::copy(folder + "/ok00.png", big));
    ASSERT_TRUE(QFile::resize(big, ydChangeGroupFace::kMaxPictureBytes + 1));
    ASSERT_FALSE(QImage(big).isNull()) << "the padded picture still decodes";
    const QString listed = folder + "/people.csv";
    QFile list(listed);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("header\r\nlee,male,40,ok00.png,,,,,,,,,\r\nbig,male,40,big.png,,,,,,,,,\r\n");
    list.close();
    const QString hugeList = dir.filePath("huge.csv");
    ASSERT_TRUE(QFile::copy(listed, hugeList));
    ASSERT_TRUE(QFile::resize(hugeList, ydChangeGroupFace::kMaxListBytes + 1));

    int forms = 0;
    answerImportFormsWithAdd(&forms);
    QString chosen;
    LibraryHooks::get().choosePaths = [&chosen](int, const QString &, const QString &) { return QStringList{chosen}; };
    importSource = ydBatchImportPic::LocalFile;
    struct Case {
        const char *what;
        QString file; // chosen with the import button; empty: the folder is imported
        QList<int> sent;
        QString named;
    };
    const Case cases[] = {
        {"a folder's picture", QString(), {1}, "big.png"},
        {"a list's picture", listed, {1}, "big.png"},
        {"a list", hugeList, {}, "huge.csv"},
        {"a picture alone", big, {}, "big.png"},
    };
    for (const Case &c : cases) {
        toasts.clear();
        forms = 0;
        const int before = addSizes(a).size();
        if (c.file.isEmpty()) {
            editor->importFolder(folder);
        } else {
            chosen = c.file;
            QTest::mouseClick(editor->button("m_pBtnImport"), Qt::LeftButton);
        }
        ASSERT_TRUE(yd::test::waitUntil(
            [&] { return editor->pendingPicFiles().isEmpty() && editor->pendingCsvFaces() == 0; }, 20000));
        ASSERT_TRUE(settle());
        EXPECT_EQ(addSizes(a).mid(before), c.sent) << c.what;
        EXPECT_EQ(forms, 0) << c.what << ": no form for a refused picture";
        bool named = false;
        for (const Toast &t : toasts)
            named = named || t.text == languageText(3474).arg(c.named);
        EXPECT_TRUE(named) << c.what;
        EXPECT_FALSE(toasted(3433)) << c.what << ": the file is there";
    }

    // The face picture of the form refuses it too, for its size: one picture
    // was chosen, so "no picture is selected" would give the wrong reason.
    toasts.clear();
    chosen = big;
    emit editor->facePicture()->getLocalPicture();
    EXPECT_FALSE(toasted(1170));
    EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(),
                            [](const Toast &t) { return t.text == languageText(3474).arg("big.png"); }));
    EXPECT_TRUE(editor->facePicture()->picture().isEmpty());
}

// Numbers of a snapped face that no int holds become 0, as other non-whole
// numbers do: the check may not convert them to int first.
TEST(MemberEditorSnapshots, NumbersOutsideIntBecomeZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int expected;
    };
    const Case cases[] = {{1e10, 0},  {-1e10, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {inf, 0}, {-inf, 0},
                          {2147483648.0, 0}, {2.5, 0}, {2147483647.0, 2147483647}, {-2147483648.0, -2147483647 - 1},
                          {35, 35}};
    for (const Case &c : cases) {
        const QJsonObject body = ydChangeGroupFace::snapshotFaces(
            {QJsonObject{{"EndTime", c.value}, {"fAttrAge", c.value}, {"Gender", c.value}, {"FaceImage", "AA=="}}}, 1);
        const QJsonObject face = body.value("data").toObject().value("FaceInfo").toArray().at(0).toObject();
        EXPECT_EQ(face.value("Name").toString(), QString::number(c.expected)) << c.value;
        EXPECT_EQ(face.value("Age").toInt(), c.expected) << c.value;
        EXPECT_EQ(face.value("Sex").toInt(), c.expected) << c.value;
    }
}

TEST(MemberEditorNames, AFileNameGivesNameAgeAndSex)
{
    struct Case {
        QString path;
        QJsonValue name, age, sex;
    };
    const QJsonValue none(QJsonValue::Undefined);
    const Case cases[] = {
        {"/p/guest!@35!@1.jpg", "guest", 35, 1},
        {"/p/guest!@35.jpg", none, none, none},
        {"/p/guest.png", "guest", 0, 0},
        {"/p/guest!@x!@1.bmp", "guest", 0, 1},
        {"/p/photo.jpeg", "photo", 0, 0},
        {"photo.jpg", none, none, none},
    };
    for (const Case &c : cases) {
        const QJsonObject f = ydChangeGroupFace::faceFromFile(c.path, 7);
        EXPECT_EQ(f.value("Name"), c.name) << c.path.toStdString();
        EXPECT_EQ(f.value("Age"), c.age) << c.path.toStdString();
        EXPECT_EQ(f.value("Sex"), c.sex) << c.path.toStdString();
        EXPECT_EQ(f.value("GrpId").toInt(), 7);
        EXPECT_TRUE(f.value("Image1").isNull()) << "no such file: no picture";
    }
}

} // namespace
