// The add or modify person dialog: its form and group choice, the age
// field, the picture choices, the save checks, and against two simulated
// recorders: a person added to both (the group made on the one that lacks
// it), a modify that changes the own recorder and adds to the other, a
// failed group, the single-device mode, and the extra pictures of a person.

#include "faceperson_support.h"
#include "storedperson_support.h"

#include "addoptiondialog.h"
#include "alarmprocesswidgets.h"
#include "facepictures.h"
#include "language_text.h"
#include "ydapplytodevicemodel.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydfaceconfigaddfacedialog.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydrepeatvisitorsfaceimage.h"
#include "ydwaitingdialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>

using namespace persontest;

namespace {

// Puts a second recorder beside the one of the base class, with its own simulator, database and
// groups, and offers both to the dialog's device table. Names ending in 2 belong to the second
// recorder. The helpers open the dialog, fill it in and read what reached each side.
class AddFaceSim : public PersonSim {
protected:
    void SetUp() override
    {
        // The base makes the first recorder, which the lines below change.
        PersonSim::SetUp();
        dev->m_onlineState = 0;
        dev->m_loggedIn = true;
        dev->m_supportFaceOp = true;
        // A second recorder of its own, without the "Visitors" group.
        ASSERT_TRUE(sim2.start({"http_api"})) << sim2.error().toStdString();
        dev2 = new DeviceIteminfo(true);
        wire(dev2);
        // The choice of recorders goes by id, so this must differ from the first recorder's.
        dev2->m_id = 78;
        // The port is known after the simulator has started, so the start comes first.
        dev2->m_webPort = sim2.port("http_api");
        dev2->m_name = QStringLiteral("Gate NVR");
        dev2->m_onlineState = 0;
        dev2->m_loggedIn = true;
        dev2->m_supportFaceOp = true;
        hub2 = FaceOperateObj::createForDevice(dev2);
        dev2->m_faceOperate = hub2;
        // A database file of its own, so that query2 cannot see persons of the first recorder.
        db2 = dbDir.file("faces2.db");
        // Entries 0 and 1 of the group list are the stranger group (4) and "Staff" (7). Entry 2,
        // "Visitors" (9), is left out, so a save into it has to make the group here.
        sim2.command("http_api", "device",
                     QJsonObject{{"set", QJsonObject{{"ai_face_db", db2},
                                                     {"ai_face_groups", QJsonArray{groupsJson().at(0),
                                                                                   groupsJson().at(1)}}}}});
        // The client's list of groups is set by hand to match what the simulator holds; a
        // difference would change which groups the dialog believes it must make.
        dev2->m_faceGroups.clear();
        for (const QJsonValue &v : QJsonArray{groupsJson().at(0), groupsJson().at(1)})
            dev2->m_faceGroups.insert(v.toObject().value("Id").toInt(), v.toObject());
        // A static hook that captures this fixture; TearDown clears it, or it would outlive the
        // object it uses.
        YdApplyToDeviceModel::deviceSource() = [this] { return QList<DeviceIteminfo *>{dev, dev2}; };
        // The busy indicator never blocks a test for long.
        ydPicSelwidget::busy();
    }
    void TearDown() override
    {
        // The order matters: the dialog works with both recorders, so it goes first, then the hook
        // that lists them, then the second recorder, and at the end the base with the first one.
        dialog.reset();
        YdApplyToDeviceModel::deviceSource() = nullptr;
        delete dev2;
        PersonSim::TearDown();
    }
    // Rows of the second recorder's face database.
    QJsonArray query2(const QString &sql) { return rowsOf(db2, sql); }
    // Goes through all requests and keeps the last one for the path. An empty object means that no
    // such request was made, which tests use to show that nothing was sent.
    QJsonObject lastBody2(const QString &path)
    {
        QJsonObject body;
        for (const QJsonValue &v : sim2.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                body = QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return body;
    }
    // Mode 0 adds a person and mode 1 modifies one. Tests that open a second dialog reset the
    // first beforehand: assigning here would end the old one after the new one is built, and
    // closing a dialog clears the device choice they share.
    void open(int mode)
    {
        dialog = std::make_unique<YdFaceConfigAddFaceDialog>(nullptr, dev);
        dialog->m_mode = mode;
        dialog->resize(900, 900);
        dialog->show();
    }
    // Chooses the recorders of the table by id (the dialog's own is chosen).
    void choose(DeviceIteminfo *d)
    {
        // The table model is shared by the dialogs and reached without one. The call adds a
        // recorder to the choice and leaves the other rows as they are; a device not in the table
        // changes nothing.
        YdApplyToDeviceModel *m = YdFaceConfigAddFaceDialog::deviceModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->entries().at(r)->device == d)
                m->setData(m->index(r, 0), 2, YdApplyToDeviceModel::kChosenRole);
    }
    // The result text of the recorder's row. It is empty when the row has no result yet, and also
    // when there is no such row.
    QString status(DeviceIteminfo *d) const
    {
        for (const YdApplyToDeviceEntry *e : YdFaceConfigAddFaceDialog::deviceModel()->entries())
            if (e->device == d)
                return e->result;
        return QString();
    }
    // Sets the texts directly, without key presses; the rules for typing are tested separately
    // with keyClicks. An empty string clears the field.
    void fill(const char *name, const char *age)
    {
        dialog->form().m_pLineNameEditPage->setText(QString::fromLatin1(name));
        dialog->form().m_pLineAgeEditPage->setText(QString::fromLatin1(age));
    }
    // The head picture from a local file, through the real choices.
    void pickHead(const QString &path)
    {
        // The answers are arranged before the click, because the click runs through the whole
        // choice before it returns.
        chooseLocalFile(path);
        QTest::mouseClick(dialog->form().m_pBtnChangeHead, Qt::LeftButton);
    }
    // The colour gives the file its name without the "#", so dark green becomes head_008000.jpg.
    // Different colours give different files, and the same colour writes the same file again.
    QString headFile(QColor colour)
    {
        QImage img(60, 80, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = dbDir.file(QStringLiteral("head_%1.jpg").arg(colour.name().mid(1)));
        img.save(path);
        return path;
    }
    bool settleBoth()
    {
        // The conditions must hold at the same moment for both recorders and the busy indicator.
        // One reply can lead to the next request, as with a group and then its person, so a queue
        // seen empty alone is not the end.
        return yd::test::waitUntil([&] {
            return dev->m_serial->isEmpty() && dev->m_httpObj->pendingCount() == 0 && dev2->m_serial->isEmpty() &&
                   dev2->m_httpObj->pendingCount() == 0 && ydPicSelwidget::busy()->pendingWaits() == 0;
        });
    }

    yd::test::DevSimProcess sim2;
    // Made in SetUp and deleted in TearDown, after the dialog is gone.
    DeviceIteminfo *dev2 = nullptr;
    FaceOperateObj *hub2 = nullptr;
    QString db2;
    std::unique_ptr<YdFaceConfigAddFaceDialog> dialog;
};

// Checks the form as it opens in add mode, then the typing rules of the number fields, and last
// how the header box and the device table follow each other.
TEST_F(AddFaceSim, ItsFormGroupsAndFields)
{
    open(0);
    const auto &f = dialog->form();
    QStringList groups;
    for (int i = 0; i < f.m_pComboxGroup->count(); ++i)
        groups << f.m_pComboxGroup->itemText(i);
    EXPECT_EQ(groups, (QStringList{"Staff", "Visitors"})) << "the stranger group takes no persons";
    // "Visitors" has the group id 9 but carries 1 here, so the item data must not be used as a
    // group id.
    EXPECT_EQ(f.m_pComboxGroup->itemData(1).toInt(), 1) << "a running index, not the id";
    EXPECT_EQ(f.m_pComboSexEditPage->itemText(0), languageText(926));
    EXPECT_EQ(f.m_pComboSexEditPage->itemText(1), languageText(927));
    EXPECT_EQ(f.m_pLabApply->text(), "Sync to Device");
    EXPECT_EQ(f.m_pLabAddGroup->text(), languageText(937) + " " + languageText(940));
    EXPECT_EQ(f.m_PicWidEditPage->size(), QSize(150, 154));
    for (QWidget *w : f.m_EditPageWidget->findChildren<ydBaseLineEdit *>())
        EXPECT_GE(w->minimumHeight(), 35) << w->objectName().toStdString();
    EXPECT_TRUE(dialog->headerCheckBox()->isTristate());
    EXPECT_EQ(dialog->headerCheckBox()->geometry(), QRect(6, 6, 20, 20));
    EXPECT_FALSE(f.m_pAddPicEditPage->backwardButton()->isEnabled());
    EXPECT_EQ(YdFaceConfigAddFaceDialog::deviceModel()->chosenIds(), QList<qint64>{dev->m_id})
        << "the dialog's own recorder is chosen";

    // The age field: 000 to 255, one or two digits.
    struct Age {
        const char *typed;
        const char *kept;
    };
    // A key that would break the range is dropped and the rest stays. Typing 256 gives 2, then 25,
    // and the 6 is refused because 256 is over 255; 300 stops at 30 in the same way.
    for (const Age &a : {Age{"7", "7"}, Age{"42", "42"}, Age{"255", "255"}, Age{"256", "25"}, Age{"300", "30"},
                         Age{"4a", "4"}}) {
        f.m_pLineAgeEditPage->clear();
        QTest::keyClicks(f.m_pLineAgeEditPage, QString::fromLatin1(a.typed));
        EXPECT_EQ(f.m_pLineAgeEditPage->text(), a.kept) << a.typed;
    }
    // Identity and phone numbers as people have them, bounded in length.
    struct Number {
        ydBaseLineEdit *edit;
        QString typed;
        QString kept;
    };
    // A plus sign counts at the start of a phone number and is dropped further on, so "0+1"
    // becomes "01". The identity field takes letters and dashes but no blank or semicolon. Both
    // fields stop at 32 characters.
    const Number numbers[] = {
        {f.m_pLinePhoneNumEditPage, "12ab34", "1234"},
        {f.m_pLinePhoneNumEditPage, "+44 (20) 7946-0958", "+44 (20) 7946-0958"},
        {f.m_pLinePhoneNumEditPage, "0+1", "01"},
        {f.m_pLinePhoneNumEditPage, QString(40, '9'), QString(32, '9')},
        {f.m_pLineIdCodeEditPage, "11010519491231002X", "11010519491231002X"},
        {f.m_pLineIdCodeEditPage, "P-1234567", "P-1234567"},
        {f.m_pLineIdCodeEditPage, "12 34;5", "12345"},
        {f.m_pLineIdCodeEditPage, QString(40, '7'), QString(32, '7')},
    };
    for (const Number &n : numbers) {
        // The same field is used by several rows, and keyClicks would add to the text left by the
        // row before.
        n.edit->clear();
        QTest::keyClicks(n.edit, n.typed);
        EXPECT_EQ(n.edit->text(), n.kept) << n.edit->objectName().toStdString() << ": " << n.typed.toStdString();
    }

    // The header box follows the table and drives it.
    choose(dev2);
    // Both rows are chosen now, the own recorder since the dialog opened. The click on the full
    // box therefore clears them all.
    EXPECT_EQ(dialog->headerCheckBox()->checkState(), Qt::Checked);
    QTest::mouseClick(dialog->headerCheckBox(), Qt::LeftButton);
    EXPECT_TRUE(YdFaceConfigAddFaceDialog::deviceModel()->chosenIds().isEmpty());
    choose(dev);
    // One row of two is chosen, which the box shows as partial; the next click fills up the choice
    // instead of clearing it.
    EXPECT_EQ(dialog->headerCheckBox()->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(dialog->headerCheckBox(), Qt::LeftButton);
    EXPECT_EQ(YdFaceConfigAddFaceDialog::deviceModel()->chosenIds().size(), 2) << "partial becomes all";
    EXPECT_TRUE(dialog->grab().save(screenshotPath("face_add_dialog.png")));

    dialog.reset();
    EXPECT_TRUE(YdFaceConfigAddFaceDialog::deviceModel()->chosenIds().isEmpty()) << "closing clears the choice";
}

// Tries to save without a picture, then the picture choices that are refused, then the two forms
// of a snapshot, and last the missing name and age. The picture accepted near the end stays in
// place, so the last two refusals can come from the fields alone.
TEST_F(AddFaceSim, SaveChecksAndPictureChoices)
{
    open(0);
    fill("Ann", "31");
    QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(1204)) << "no head picture";
    // Removes the message, so that the next check cannot be met by the old one.
    hideToast();

    // Two local files are no head picture.
    yd::test::TempDir files;
    QStringList two;
    for (int i = 0; i < 2; ++i) {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        two << files.file(QStringLiteral("h%1.png").arg(i));
        img.save(two.last());
    }
    // The test waits until both files are really selected; with one of them the dialog would take
    // a normal picture.
    chooseLocalFiles(QFileInfo(two.first()).absolutePath(), "\"h0.png\" \"h1.png\"",
                     [](const QStringList &selected) { return selected.size() == 2; });
    QTest::mouseClick(dialog->form().m_pBtnChangeHead, Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(1170));
    EXPECT_TRUE(dialog->form().m_PicWidEditPage->picData().isEmpty()) << "head picture unchanged";

    // A file over 8 MB, or one that cannot be read, is no head picture
    // either: it is refused with the reason, and Save still has none.
    const struct {
        const char *name;
        QByteArray bytes;
        QString told;
    } refused[] = {
        {"huge.jpg", QByteArray(int(facepic::kMaxPictureFileBytes) + 1, 'x'), languageText(3474).arg("huge.jpg")},
        {"empty.jpg", QByteArray(), languageText(1120)},
    };
    // The first file is one byte over the limit, the smallest size that is refused. The empty one
    // is within the limit but holds no picture, so it gets a different message.
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        hideToast();
        pickHead(files.write(QString::fromLatin1(r.name), r.bytes));
        EXPECT_EQ(toastText(), r.told);
        EXPECT_TRUE(dialog->newFaceInfo().isEmpty());
        EXPECT_TRUE(dialog->form().m_PicWidEditPage->picData().isEmpty());
    }
    hideToast();
    // The refused files must not have left anything behind that Save would take for a head
    // picture.
    QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(1204)) << "still no head picture";

    // A snapshot: its crop, or the whole picture when the crop is flagged unusable.
    struct Snap {
        const char *name;
        QJsonObject record;
        const char *key;
    };
    // The two pictures have different colours, so the result shows which of them the dialog took.
    const QJsonObject crop{{"FaceImage", pictureText(Qt::green)}, {"Image1", pictureText(Qt::blue)}};
    QJsonObject whole = crop;
    whole["bFaceImage"] = false;
    // Without the flag the dialog takes FaceImage, the green crop. With bFaceImage set to false it
    // takes Image1, the blue whole picture. In both cases the result is stored under Image1.
    for (const Snap &s : {Snap{"no flag: the crop", crop, "FaceImage"}, Snap{"flag false: the whole", whole, "Image1"}}) {
        // Stays at -1 if the picker is not called, so the check for 1 also proves that it ran.
        int engine = -1;
        // Stands in for the picker window. The global selDevPicEngine is read inside the call
        // because it is 1 just while the picker runs; the check further down expects it back at 0.
        YdFaceConfigAddFaceDialog::snapPicker() = [&](DeviceIteminfo *d, QWidget *, QList<QJsonObject> &out) {
            engine = selDevPicEngine;
            EXPECT_EQ(d, dev);
            out << s.record;
            return true;
        };
        // Arranged before the click, which opens the choice and does not return until it is
        // answered.
        onNextDialog([](Dialog_Base *dlg) {
            QTest::mouseClick(qobject_cast<AddOptionDialog *>(dlg->content())->capturedButton(), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->form().m_pBtnChangeHead, Qt::LeftButton);
        EXPECT_EQ(engine, 1) << s.name;
        EXPECT_EQ(selDevPicEngine, 0) << s.name;
        EXPECT_EQ(dialog->newFaceInfo().value("Image1"), s.record.value(s.key)) << s.name;
    }
    // The hook holds references to variables of the loop above, so it must not be left in place.
    YdFaceConfigAddFaceDialog::snapPicker() = nullptr;

    fill("", "31");
    QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(1205));
    fill("Ann", "");
    QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(1205));
    EXPECT_FALSE(paths().contains("/API/AI/Faces/Add")) << "nothing was sent";
}

// Save with no group chosen: the recorder has no group that takes persons,
// or the modified person's group is not among the known ones. Nothing goes
// to the recorder (no nameless group is made, nobody is moved into one).
TEST_F(AddFaceSim, SaveWithNoGroupChosenIsRefusedAndMakesNoNamelessGroup)
{
    // The person is stored in group 7, and at the end it must still be there unchanged.
    const qint64 id = storePerson(QJsonObject{{"Name", "Bo"}, {"Age", 40}, {"GrpId", 7}, {"Sex", 1},
                                              {"Image1", pictureText(Qt::red)}});
    ASSERT_TRUE(settle());
    ASSERT_EQ(query("SELECT Id FROM persons").size(), 1);
    // The recorder has "Staff" (7); the cases give the dialog a cache
    // without it.
    struct Case {
        const char *name;
        int mode;
        // The groups the client believes the recorder has, which are also expected back unchanged
        // after the save.
        QMap<qint64, QJsonObject> groups;
    } cases[] = {
        {"add on a recorder with only the stranger group", 0,
         QMap<qint64, QJsonObject>{{4, groupsJson().at(0).toObject()}}},
        {"modify a person whose group is not known", 1,
         QMap<qint64, QJsonObject>{{4, groupsJson().at(0).toObject()}, {9, groupsJson().at(2).toObject()}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the request log, so that paths() covers this case alone.
        sim.command("http_api", "clear");
        hideToast();
        // Set before the dialog opens, which builds its list of groups from it.
        dev->m_faceGroups = c.groups;
        open(c.mode);
        if (c.mode == 0) {
            pickHead(headFile(Qt::darkGreen));
            fill("Ann", "7");
        } else {
            // The record names group 7, which the list for this case lacks, so no group is
            // selected although "Visitors" is offered.
            dialog->setFaceInfo(query("SELECT Id, Name, Age, GrpId, Sex, Image1 FROM persons").at(0).toObject());
            ASSERT_TRUE(settle());
            fill("Bo B", "41");
        }
        // Makes sure the case really starts without a group; otherwise the refusal below would
        // have another cause.
        ASSERT_TRUE(dialog->form().m_pComboxGroup->currentText().isEmpty());
        QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
        EXPECT_EQ(toastText().toStdString(), languageText(193).toStdString());
        // There is no event to wait for when nothing should be sent, so a stray request is given
        // time to show up.
        QTest::qWait(300);
        EXPECT_TRUE(settle());
        for (const char *path : {"/API/AI/FDGroup/Add", "/API/AI/Faces/Add", "/API/AI/Faces/Modify"})
            EXPECT_FALSE(paths().contains(path)) << path;
        // A group made by the save would have been added to this list.
        EXPECT_EQ(dev->m_faceGroups, c.groups);
        const QJsonArray persons = query("SELECT Id, Name, GrpId FROM persons");
        ASSERT_EQ(persons.size(), 1);
        // The form held "Bo B" and 41, so the old name shows that no part of the change got
        // through.
        EXPECT_EQ(persons.at(0).toObject().value("Id").toVariant().toLongLong(), id);
        EXPECT_EQ(persons.at(0).toObject().value("Name").toString(), "Bo");
        EXPECT_EQ(persons.at(0).toObject().value("GrpId").toInt(), 7);
        EXPECT_EQ(status(dev), QString()) << "no row waits for a reply";
        dialog.reset();
    }
}

TEST_F(AddFaceSim, APersonAddedToTwoRecordersTheGroupMadeWhereMissing)
{
    open(0);
    // Adds the second recorder; the dialog's own one is chosen already.
    choose(dev2);
    pickHead(headFile(Qt::darkGreen));
    ASSERT_FALSE(dialog->newFaceInfo().value("Image1").toString().isEmpty());
    fill("Ann", "7");
    dialog->form().m_pComboxGroup->setCurrentIndex(dialog->form().m_pComboxGroup->findText("Visitors"));
    QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
    ASSERT_TRUE(settleBoth());
    // The person is stored on the second recorder at the end of two steps, group and then person,
    // so the database itself is awaited too.
    ASSERT_TRUE(yd::test::waitUntil([&] { return query2("SELECT Name FROM persons").size() == 1; }));

    // The own recorder: the person in its "Visitors" group (9).
    const QJsonArray own = query("SELECT Name, Age, GrpId FROM persons");
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own.at(0).toObject().value("Name").toString(), "Ann");
    EXPECT_EQ(own.at(0).toObject().value("Age").toInt(), 7);
    EXPECT_EQ(own.at(0).toObject().value("GrpId").toInt(), 9);
    EXPECT_TRUE(lastBody2("/API/AI/FDGroup/Add").value("msgType") == "AI_addGroup");
    const QJsonObject made =
        lastBody2("/API/AI/FDGroup/Add").value("data").toObject().value("Group").toArray().first().toObject();
    // The request carries the name and the id -1, and the recorder gives the real id. DetectType
    // is read with a default of -1, so a missing entry is not mistaken for 0.
    EXPECT_EQ(made.value("Name").toString(), "Visitors");
    EXPECT_EQ(made.value("DetectType").toInt(-1), 0);
    EXPECT_EQ(made.value("Id").toInt(), -1);
    // The other: the group made first, then the person in it.
    const qint64 newGroup = dev2->m_faceGroups.lastKey();
    EXPECT_EQ(dev2->m_faceGroups.value(newGroup).value("Name").toString(), "Visitors");
    const QJsonArray other = query2("SELECT Name, GrpId FROM persons");
    // Group ids belong to one recorder. The person must carry the id given here and not the 9 of
    // the own recorder.
    EXPECT_EQ(other.at(0).toObject().value("GrpId").toVariant().toLongLong(), newGroup);
    // A new person is sent without an id, because each recorder numbers its persons itself.
    EXPECT_FALSE(lastBody2("/API/AI/Faces/Add").value("data").toObject().value("FaceInfo").toArray().first()
                     .toObject()
                     .contains("Id"));
    EXPECT_EQ(status(dev), languageText(1695));
    EXPECT_EQ(status(dev2), languageText(1695));
    EXPECT_EQ(dialog->lastFaceInfo().value("Name").toString(), "Ann");
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays for more";
}

// Two recorders of one name (the factory name, say): the dialog chooses its
// own one only, and a save reaches no other recorder the operator did not
// choose, however often the table reloads.
TEST_F(AddFaceSim, ARecorderThatOnlySharesTheNameIsNotChosen)
{
    // With equal names, a choice made by name would pick both recorders; it has to go by the
    // device.
    dev2->m_name = dev->m_name;
    // The second round opens a new dialog, which loads the shared table again, and the choice must
    // still hold one recorder.
    for (int reopen = 0; reopen < 2; ++reopen) {
        SCOPED_TRACE(reopen);
        open(0);
        QList<DeviceIteminfo *> chosen;
        for (const YdApplyToDeviceEntry *e : YdFaceConfigAddFaceDialog::deviceModel()->getSelectedList())
            chosen << e->device;
        EXPECT_EQ(chosen, QList<DeviceIteminfo *>{dev});
        pickHead(headFile(Qt::darkGreen));
        fill(reopen ? "Bea" : "Ann", "7");
        dialog->form().m_pComboxGroup->setCurrentIndex(dialog->form().m_pComboxGroup->findText("Staff"));
        QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
        ASSERT_TRUE(settleBoth());
        // The text appears with the reply, so it is awaited and not read at once.
        ASSERT_TRUE(yd::test::waitUntil([&] { return status(dev) == languageText(1695); }));
        // The first round's person stays, so there is 1 after the first save and 2 after the
        // second.
        EXPECT_EQ(query("SELECT Name FROM persons").size(), reopen + 1);
        EXPECT_TRUE(query2("SELECT Name FROM persons").isEmpty()) << "nothing reached the other recorder";
        EXPECT_TRUE(lastBody2("/API/AI/Faces/Add").isEmpty());
        dialog.reset();
    }
}

// A person on both recorders (each keeps its own id): a modify synced to the
// other recorder finds the person there by the identity number and changes
// that person, again at every save; no copy is added. A person of the same
// name with another number is someone else and stays as it was.
TEST_F(AddFaceSim, AModifySyncedToARecorderThatHoldsThePersonChangesItThere)
{
    // Stores a person directly on the second recorder and returns the id it got there.
    const auto storeOn2 = [&](const QJsonObject &person) { return facepagetest::storePersonOn(dev2, person); };
    const QString code = "11010519491231002X";
    const QJsonObject bo{{"Name", "Bo"}, {"Age", 40}, {"GrpId", 7}, {"IdCode", code}, {"Phone", "555"},
                         {"Image1", pictureText(Qt::red)}};
    // The other recorder numbers its persons itself: someone else comes first.
    storeOn2(QJsonObject{{"Name", "Al"}, {"Age", 30}, {"GrpId", 7}, {"Image1", pictureText(Qt::blue)}});
    // Equal to Bo in everything but the identity number, so a match by name or phone would find
    // the wrong person.
    QJsonObject namesake = bo;
    namesake["IdCode"] = "000000000000000000";
    const qint64 otherBo = storeOn2(namesake);
    const qint64 there = storeOn2(bo);
    // Bo is stored second here but third on the other recorder, which makes the ids differ. With
    // equal ids, a modify that wrongly sent the own id to the other recorder would pass unnoticed.
    storePerson(QJsonObject{{"Name", "Cy"}, {"GrpId", 7}, {"Image1", pictureText(Qt::green)}});
    const qint64 here = storePerson(bo);
    ASSERT_NE(here, there);

    open(1);
    dialog->setFaceInfo(
        query(QStringLiteral("SELECT Id, Name, Age, GrpId, IdCode, Phone, Image1 FROM persons WHERE Id=%1").arg(here))
            .at(0)
            .toObject());
    ASSERT_TRUE(settle());
    // The second recorder joins the choice after the person is loaded, so one save goes to both.
    choose(dev2);
    // Two saves in one dialog: the second shows that the person is found again after the first
    // change, and is not added as a copy.
    for (const char *phone : {"+86 10 1234 5678", "+86 10 8765 4321"}) {
        SCOPED_TRACE(phone);
        // keyClicks adds to the text in the field, so the old number is removed first.
        dialog->form().m_pLinePhoneNumEditPage->clear();
        QTest::keyClicks(dialog->form().m_pLinePhoneNumEditPage, QString::fromLatin1(phone));
        QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] {
            return status(dev2) == languageText(1695) && status(dev) == languageText(1695);
        }, 15000)) << status(dev2).toStdString();
        // In the second round the rows can still show the text of the first, so the requests have
        // to be finished before the results are read.
        ASSERT_TRUE(settleBoth());
        // The modify sent to the second recorder must carry the person's id there, not the one
        // from the own recorder.
        const QJsonObject mod2 = lastBody2("/API/AI/Faces/Modify");
        EXPECT_EQ(mod2.value("msgType").toString(), "AI_modifyFaces");
        EXPECT_EQ(mod2.value("data").toObject().value("FaceInfo").toArray().first().toObject().value("Id")
                      .toVariant()
                      .toLongLong(),
                  there);
        // Al, the namesake and Bo, as before the save.
        EXPECT_EQ(query2("SELECT Id FROM persons").size(), 3) << "no copy was added";
        EXPECT_EQ(query2(QStringLiteral("SELECT Phone FROM persons WHERE Id=%1").arg(there)).at(0).toObject()
                      .value("Phone")
                      .toString(),
                  QString::fromLatin1(phone));
        EXPECT_EQ(query2(QStringLiteral("SELECT Phone FROM persons WHERE Id=%1").arg(otherBo)).at(0).toObject()
                      .value("Phone")
                      .toString(),
                  "555")
            << "the namesake is someone else";
        EXPECT_EQ(query(QStringLiteral("SELECT Phone FROM persons WHERE Id=%1").arg(here)).at(0).toObject()
                      .value("Phone")
                      .toString(),
                  QString::fromLatin1(phone));
    }
}

// The person exists on the own recorder alone. The same save is therefore a modify with the id on
// one side and an add without an id on the other.
TEST_F(AddFaceSim, AModifyChangesTheOwnRecorderAndAddsToTheOther)
{
    const qint64 id = storePerson(QJsonObject{{"Name", "Bo"}, {"Age", 40}, {"GrpId", 7}, {"Sex", 1},
                                              {"Phone", "555"}, {"Image1", pictureText(Qt::red)}});
    open(1);
    QJsonObject record = query(QStringLiteral("SELECT Id, Name, Age, GrpId, Sex, Phone, Image1 FROM persons")).at(0).toObject();
    // Fills the form from the record and also asks the recorder for the person's extra pictures,
    // which is why the test settles before it looks at the strip.
    dialog->setFaceInfo(record);
    EXPECT_EQ(dialog->form().m_pLineNameEditPage->text(), "Bo");
    EXPECT_EQ(dialog->form().m_pLineAgeEditPage->text(), "40");
    EXPECT_EQ(dialog->form().m_pComboSexEditPage->currentIndex(), 1);
    EXPECT_EQ(dialog->form().m_pComboxGroup->currentText(), "Staff");
    EXPECT_FALSE(dialog->form().m_PicWidEditPage->picData().isEmpty());
    ASSERT_TRUE(settle());
    EXPECT_EQ(lastBody("/API/AI/ExtraFaces/Get").value("data").toObject().value("FaceId").toVariant().toLongLong(), id);
    EXPECT_EQ(dialog->form().m_pAddPicEditPage->extraTiles().size(), 1) << "the add tile only";

    choose(dev2);
    fill("Bo B", "41");
    QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
    ASSERT_TRUE(settleBoth());
    // The row's text comes with the reply of the second recorder and may follow the end of the
    // requests.
    ASSERT_TRUE(yd::test::waitUntil([&] { return status(dev2) == languageText(1695); }));
    const QJsonObject mod = lastBody("/API/AI/Faces/Modify");
    EXPECT_EQ(mod.value("msgType").toString(), "AI_modifyFaces");
    EXPECT_EQ(mod.value("data").toObject().value("FaceInfo").toArray().first().toObject().value("Id").toVariant()
                  .toLongLong(),
              id);
    EXPECT_EQ(query("SELECT Name FROM persons").at(0).toObject().value("Name").toString(), "Bo B");
    const QJsonObject add2 = lastBody2("/API/AI/Faces/Add");
    EXPECT_EQ(add2.value("msgType").toString(), "AI_addFaces");
    EXPECT_FALSE(add2.value("data").toObject().value("FaceInfo").toArray().first().toObject().contains("Id"));
    // "Staff" exists on both recorders with the id 7, so no group has to be made first.
    EXPECT_EQ(add2.value("data").toObject().value("FaceInfo").toArray().first().toObject().value("GrpId").toInt(), 7);
    EXPECT_EQ(query2("SELECT Name FROM persons").at(0).toObject().value("Name").toString(), "Bo B");
    EXPECT_EQ(status(dev), languageText(1695));
}

// Two recorders, one of which gives no usable answer to the person: its row
// says the add failed (no success shown, no busy indicator left), the other
// recorder's row and person are as if it were alone.
TEST_F(AddFaceSim, ARecorderThatGivesNoUsableAnswerFailsItsRowAlone)
{
    struct Case {
        const char *name;
        QJsonObject mode;
    } cases[] = {{"not JSON", {{"mode", "nonjson"}}}, {"cut JSON", {{"mode", "badjson"}}}};
    // Counts the persons on the own recorder, which stay from one case to the next: 1 after the
    // first and 2 after the second.
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is limited to the path that adds persons, so other requests to the second
        // recorder are answered as usual.
        QJsonObject m = c.mode;
        m["path"] = "/API/AI/Faces/Add";
        sim2.command("http_api", "mode", m);
        open(0);
        choose(dev2);
        pickHead(headFile(Qt::darkGreen));
        fill("Ann", "7");
        dialog->form().m_pComboxGroup->setCurrentIndex(dialog->form().m_pComboxGroup->findText("Staff"));
        QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
        // A bad answer must still end the request and the busy wait, or this would run into its
        // time limit.
        ASSERT_TRUE(settleBoth());
        ++added;
        EXPECT_TRUE(yd::test::waitUntil([&] { return status(dev2) == "Failed to add"; })) << status(dev2).toStdString();
        EXPECT_EQ(status(dev), languageText(1695));
        EXPECT_EQ(query("SELECT Name FROM persons").size(), added);
        EXPECT_TRUE(query2("SELECT Name FROM persons").isEmpty());
        EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0);
        // Closing clears the choice of recorders, so the next case starts with the own one again.
        dialog.reset();
    }
}

// Three parts: the second recorder refuses the group, then the own recorder refuses the person,
// and last the dialog runs inside a frame for a single device.
TEST_F(AddFaceSim, AFailedGroupOrPersonAndTheSingleDeviceMode)
{
    // The second recorder refuses to make the group: its person is not sent.
    sim2.command("http_api", "device",
                 QJsonObject{{"set", QJsonObject{{"ai_result", QJsonObject{{"/API/AI/FDGroup/Add", 3}}}}}});
    open(0);
    choose(dev2);
    pickHead(headFile(Qt::darkBlue));
    fill("Cy", "22");
    dialog->form().m_pComboxGroup->setCurrentIndex(dialog->form().m_pComboxGroup->findText("Visitors"));
    QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
    ASSERT_TRUE(settleBoth());
    ASSERT_TRUE(yd::test::waitUntil([&] { return query("SELECT Name FROM persons").size() == 1; }));
    // The person depends on the group, so when the group fails no add may be sent at all, while
    // the own recorder goes on as usual.
    EXPECT_TRUE(lastBody2("/API/AI/Faces/Add").isEmpty());
    EXPECT_TRUE(query2("SELECT Name FROM persons").isEmpty());
    EXPECT_EQ(status(dev), languageText(1695));

    // A person the device refuses: the row says so.
    setDevice({{"ai_result", QJsonObject{{"/API/AI/Faces/Add", 2}}}});
    // Leaves the second recorder out of the next save. The form is still filled in from the first
    // one, so Save can be clicked again as it is.
    YdFaceConfigAddFaceDialog::deviceModel()->clearSelection();
    choose(dev);
    QTest::mouseClick(dialog->form().m_pBtnSaveEditPage, Qt::LeftButton);
    ASSERT_TRUE(settleBoth());
    ASSERT_TRUE(yd::test::waitUntil([&] { return status(dev) == "Failed to add"; })) << status(dev).toStdString();
    dialog.reset();

    // Single device: no table, and the first reply ends the dialog.
    setDevice({{"ai_result", QJsonObject{}}});
    // Stored after the refusal set above is lifted, because this step needs a recorder that
    // accepts persons.
    const qint64 id = storePerson(QJsonObject{{"Name", "Di"}, {"Age", 30}, {"GrpId", 7}, {"Image1", pictureText(Qt::red)}});
    auto *content = new YdFaceConfigAddFaceDialog(nullptr, dev);
    content->m_mode = 1;
    content->setFaceInfo(QJsonObject{{"Id", id}, {"Name", "Di"}, {"Age", 30}, {"GrpId", 7},
                                     {"Image1", pictureText(Qt::red)}});
    // Called after the person is loaded and before the frame is shown, so the table and its label
    // are hidden from the start.
    content->setSingleDeviceMode();
    Dialog_Base frame(content, QStringLiteral("modify"));
    // The frame is shown before the checks: a widget in a window that is not shown counts as not
    // visible anyway, and they would prove nothing.
    frame.show();
    EXPECT_FALSE(content->form().m_pTableDev->isVisible());
    EXPECT_FALSE(content->form().m_pLabApply->isVisible());
    content->form().m_pLineNameEditPage->setText("Di D");
    // exec below blocks, so the click is queued here and runs inside its event loop.
    QTimer::singleShot(0, content, [content] { QTest::mouseClick(content->form().m_pBtnSaveEditPage, Qt::LeftButton); });
    // The result 1 means accepted. The content closes the frame itself when the reply arrives;
    // without that, exec would not return.
    EXPECT_EQ(frame.exec(), 1);
    EXPECT_EQ(content->lastFaceInfo().value("Name").toString(), "Di D");
    EXPECT_EQ(query(QStringLiteral("SELECT Name FROM persons WHERE Id=%1").arg(id)).at(0).toObject().value("Name").toString(),
              "Di D");
}

// Follows the extra pictures through the strip: one from the device, one added from a file, one
// deleted, and a late answer that still lists the deleted one. The recorder, the strip and the
// dialog's list must agree after each step.
TEST_F(AddFaceSim, ThePersonsExtraPicturesAddedAndDeletedThroughTheStrip)
{
    // The person comes first, because an extra face refers to it by this id.
    const qint64 id = storePerson(QJsonObject{{"Name", "Ed"}, {"Age", 50}, {"GrpId", 7}, {"Image1", pictureText(Qt::red)}});
    // One extra face already on the device.
    const QJsonObject seed{{"msgType", "AI_addExtraFaces"},
                           {"data", QJsonObject{{"MsgId", "RepeatDetail_seed_ZEZ"},
                                                {"Count", 1},
                                                {"ExtFaceInfo", QJsonArray{QJsonObject{{"FaceId", id},
                                                                                       {"Image", pictureText(Qt::cyan)}}}}}}};
    // Posted past the dialog, so the face is on the device before the dialog opens and must be
    // found by its first read.
    dev->m_httpObj->postJson("/API/AI/ExtraFaces/Add", seed, 101, 20);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return query("SELECT Id FROM extra_faces").size() == 1; }));

    open(1);
    dialog->setFaceInfo(QJsonObject{{"Id", id}, {"Name", "Ed"}, {"Age", 50}, {"GrpId", 7},
                                    {"Image1", pictureText(Qt::red)}});
    ydPicSelwidget *strip = dialog->form().m_pAddPicEditPage;
    // The stored face and the add tile. The strip has one tile more than there are faces, here and
    // below.
    ASSERT_TRUE(yd::test::waitUntil([&] { return strip->extraTiles().size() == 2; }));
    EXPECT_EQ(dialog->extraFaces().size(), 1);
    EXPECT_FALSE(strip->extraTiles().at(0)->picture()->picData().isEmpty()) << "the device's picture is shown";

    // Add one from a file: the dialog keeps it and reads the device again;
    // the form keeps what the operator typed and has not saved.
    dialog->form().m_pLineNameEditPage->setText("Ed Edited");
    dialog->form().m_pLinePhoneNumEditPage->setText("+1 555 0100");
    const QString path = headFile(Qt::magenta);
    // Two dialogs follow each other: the file choice and then a question. The answer to the second
    // is arranged from within the first, so that it does not catch the file choice.
    chooseLocalFile(path, {}, [] {
        onNextDialog([](Dialog_Base *box) { qobject_cast<Widget_ConfirmBox *>(box->content())->yesButton()->click(); });
    });
    // The add tile is the last one in the strip.
    QTest::mouseClick(strip->extraTiles().last(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    ASSERT_TRUE(yd::test::waitUntil([&] { return query("SELECT Id FROM extra_faces").size() == 2; }, 20000));
    // Three tiles for two faces, and the dialog's own list must have both as well.
    ASSERT_TRUE(yd::test::waitUntil([&] { return strip->extraTiles().size() == 3 && dialog->extraFaces().size() == 2; }, 20000));
    EXPECT_TRUE(strip->pendingExtraFaces.isEmpty()) << "the dialog took them";
    EXPECT_EQ(dialog->form().m_pLineNameEditPage->text(), "Ed Edited");
    EXPECT_EQ(dialog->form().m_pLinePhoneNumEditPage->text(), "+1 555 0100");
    EXPECT_TRUE(dialog->grab().save(screenshotPath("face_modify_dialog_extra.png")));
    // The dialog's read of the device after the add: both faces with their device ids.
    auto haveIds = [&] {
        const QList<QJsonObject> faces = dialog->extraFaces();
        return faces.size() == 2 && std::all_of(faces.begin(), faces.end(), [](const QJsonObject &f) {
                   return f.value("Id").toVariant().toLongLong() > 0; // a face added here is -1 until then
               });
    };
    ASSERT_TRUE(yd::test::waitUntil(haveIds, 20000));
    // Taken once the ids are known, so this list looks like an answer the device could have given
    // just before the delete.
    const QList<QJsonObject> beforeDelete = dialog->extraFaces();

    // Delete the first: gone from the device and from the dialog's list.
    onNextDialog([](Dialog_Base *box) { qobject_cast<Widget_ConfirmBox *>(box->content())->yesButton()->click(); });
    QTest::mouseClick(strip->extraTiles().at(0)->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return query("SELECT Id FROM extra_faces").size() == 1; }, 20000));
    ASSERT_TRUE(yd::test::waitUntil([&] { return dialog->extraFaces().size() == 1; }, 20000));
    EXPECT_TRUE(yd::test::waitUntil([&] { return ydPicSelwidget::busy()->pendingWaits() == 0; }))
        << "the dialog ended the wait";
    // The dialog lists the faces the device keeps, by their device ids (a
    // read answering meanwhile may bring the same face in its device form).
    auto ids = [](const QList<QJsonObject> &faces) {
        QList<qint64> out;
        for (const QJsonObject &f : faces)
            out << f.value("Id").toVariant().toLongLong();
        std::sort(out.begin(), out.end());
        return out;
    };
    // Reads the database anew at each call, so the wait below compares with the present state.
    auto stored = [&] {
        QList<QJsonObject> rows;
        for (const QJsonValue &v : query("SELECT Id FROM extra_faces"))
            rows << v.toObject();
        return ids(rows);
    };
    EXPECT_TRUE(yd::test::waitUntil([&] { return ids(dialog->extraFaces()) == stored(); }, 20000));

    // A read sent before the delete that answers after it (the requests go on
    // connections of their own): the deleted face does not come back.
    QJsonArray late;
    // The list still holds both faces, the deleted one among them.
    for (const QJsonObject &f : beforeDelete)
        late.append(f);
    // Hands the old list straight to the recorder's face hub as if it were an answer arriving now.
    // This fixes the order that parallel connections would give by chance.
    dev->m_faceOperate->FaceConfigAddFaceDialog(
        QJsonObject{{"data", QJsonObject{{"MsgId", "FaceConfigAddFaceDialog_getExtraFaces_ZEZ"},
                                         {"Count", late.size()},
                                         {"ExtFaceInfo", late}}}},
        dev);
    // Checked without a wait, as the call above works without the network. The dialog must leave
    // out the deleted face although the answer lists it.
    EXPECT_EQ(ids(dialog->extraFaces()), stored());
    EXPECT_EQ(strip->extraTiles().size(), 2) << "the remaining face and the add tile";
}

} // namespace
