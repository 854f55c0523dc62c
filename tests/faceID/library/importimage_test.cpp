// A face from a picture: the person form's add request, its alarm channels,
// and the member editor's import of the recorder's snapped faces.

#include "library_support.h"
#include "widget_dialogbase.h"
#include "ydalarmoutwidget.h"
#include "ydchangegroupface.h"
#include "ydclientsvgpushbtn.h"
#include "ydfaceconfigwidget.h"
#include "ydgroupfacegrid.h"
#include "ydimportdeviceimageinfo.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace {

using librarytest::LibraryTest;
using librarytest::SimRecorder;

// Encodes a small one-coloured image to PNG in memory. The buffer writes straight into out, so the
// bytes are there once save returns. Different colours give different bytes, which lets a test
// tell which picture arrived.
QByteArray pngBytes(QColor colour)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return out;
}

class ImportImageTest : public LibraryTest {
protected:
    // Runs Add on a form and returns the face of its body (empty when the
    // form did not end).
    QJsonObject add(ydImportDeviceImageInfo &form)
    {
        // Zero is neither outcome of a form: Add ends it with 1 and Cancel with -1. A form that
        // stays open leaves 0 and gives an empty face, which is how the tests recognise a refusal.
        // The value is read right after the click, so the form has to emit doneRequest during it.
        int result = 0;
        QObject::connect(&form, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
        QTest::mouseClick(form.addButton(), Qt::LeftButton);
        if (result != 1)
            return {};
        // These are EXPECT checks because the fatal ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(form.resultBody().value("msgType").toString(), "AI_addFaces");
        EXPECT_EQ(form.resultBody().value("data").toObject().value("MsgId").toString(), "FaceConfigImage_modifyFaces_ZEZ");
        // at(0) on an empty array gives an undefined value and so an empty object: a body without
        // a face looks like a form that did not end.
        return form.resultBody().value("data").toObject().value("FaceInfo").toArray().at(0).toObject();
    }
};

TEST_F(ImportImageTest, AddBuildsTheWholeFace)
{
    const QByteArray picture = pngBytes(Qt::blue);
    ydImportDeviceImageInfo form(picture);
    form.setGroupId(6);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The first Add runs on a blank form and must be refused. The same form is then filled in and
    // accepted, so a refusal must leave it usable.
    EXPECT_TRUE(add(form).isEmpty());
    EXPECT_TRUE(toasted(1205)) << "name and age are needed";

    form.setPersonInfo("  x ", "31", 1);
    form.field("m_EdtPhoneNum")->setText("555");
    form.grab().save(facepagetest::screenshotDir() + "/library_face_from_snapshot.png");
    const QJsonObject face = add(form);
    ASSERT_FALSE(face.isEmpty());
    EXPECT_EQ(face.value("Name").toString(), "  x ") << "as typed";
    EXPECT_EQ(face.value("Age"), QJsonValue(31));
    EXPECT_EQ(face.value("Sex"), QJsonValue(1));
    EXPECT_EQ(face.value("Phone").toString(), "555");
    EXPECT_EQ(face.value("GrpId"), QJsonValue(6));
    EXPECT_EQ(face.value("VoicePromptsSel").toArray(), QJsonArray({1, 0, 0, 0}));
    EXPECT_EQ(face.value("VoicePromptsChn").toArray().size(), 12);
    // Twelve periods are expected, so index 11 is the last one.
    EXPECT_EQ(face.value("VoicePromptsTm").toArray().at(11).toObject().value("EndHour"), QJsonValue(23));
    // Comparing with the Base64 of the very bytes passed in shows that the form does not decode
    // and re-encode the picture.
    EXPECT_EQ(face.value("Image1").toString().toLatin1(), picture.toBase64());
    EXPECT_TRUE(face.value("EnableChnAlarm").toArray().isEmpty());

    ydImportDeviceImageInfo empty{QByteArray()};
    empty.setPersonInfo("y", "3", 0);
    // isNull is true only for a real JSON null. A missing key reads as undefined and would fail,
    // so Image1 has to be present even without a picture.
    EXPECT_TRUE(add(empty).value("Image1").isNull()) << "no picture: null";
    ydImportDeviceImageInfo cancelled{picture};
    int result = 0;
    QObject::connect(&cancelled, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
    QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(cancelled.resultBody().isEmpty());
}

// The age is a whole number the recorder stores (0 to 255): keys that would
// make another are not taken, and one filled in from a file name that is not
// such a number keeps the form open with a toast instead of going out as 0.
TEST_F(ImportImageTest, OnlyAnAgeTheRecorderStoresIsSent)
{
    struct Case {
        const char *given;
        bool typed; // typed in by keys, else filled in like a file name's
        const char *shown;
        int sent; // -1: refused
    };
    // Typed keys are filtered one by one: 3O loses its letter, the third key of 300 is refused
    // because 300 is over 255, and -4 loses its sign. Text that is filled in skips that filter and
    // stays as given, so Add has to check it again. 07 is shown as typed but sent as the number 7.
    const Case cases[] = {
        {"3O", true, "3", 3},     {"300", true, "30", 30},  {"255", true, "255", 255},
        {"07", true, "07", 7},    {"0", true, "0", 0},      {"-4", true, "4", 4},
        {"abc", false, "abc", -1}, {"300", false, "300", -1}, {"-1", false, "-1", -1},
        {"255", false, "255", 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.given) + (c.typed ? " typed" : " filled in"));
        ydImportDeviceImageInfo form(pngBytes(Qt::blue));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // For a typed case the age starts empty, so the field holds only what the key clicks below
        // put there.
        form.setPersonInfo("Ann", c.typed ? QString() : QString::fromLatin1(c.given), 0);
        if (c.typed)
            QTest::keyClicks(form.field("m_EdtAge"), c.given);
        EXPECT_EQ(form.field("m_EdtAge")->text(), c.shown);
        // Emptied so that only a toast raised by this Add can count.
        toasts.clear();
        const QJsonObject face = add(form);
        if (c.sent < 0) {
            EXPECT_TRUE(face.isEmpty());
            EXPECT_TRUE(toasted(3511));
        } else {
            ASSERT_FALSE(face.isEmpty());
            EXPECT_EQ(face.value("Age"), QJsonValue(c.sent));
        }
    }
}

// Channels 1 and 10 of twelve give [2, 4]; unchecking all leaves zeros; a
// camera shows neither setting.
TEST_F(ImportImageTest, AlarmChannelsAreKeptAsBytes)
{
    DeviceIteminfo *d = addRecorder("Recorder A")->device.get();
    d->m_channelNum = 12;
    ydImportDeviceImageInfo form(pngBytes(Qt::red));
    form.setDevice(d);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QList<int> wanted;
    // Takes the place of the dialog's own run: it sets the boxes, presses OK and returns the
    // form's result to the caller. wanted is captured by reference, so changing it before a click
    // decides what the next run selects. Content of another kind is answered with -1, as if
    // cancelled.
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &, QWidget *) {
        auto *chooser = qobject_cast<ydAlarmOutWidget *>(content);
        if (!chooser)
            return -1;
        // Every box is set, not just the wanted ones, so the second run also clears whatever is
        // already ticked.
        for (int i = 0; i < chooser->boxes().size(); ++i)
            chooser->boxes().at(i)->setChecked(wanted.contains(i));
        int result = -1;
        QObject::connect(chooser, &Widget_DialogBase::doneRequest, [&result](int r, QObject *) { result = r; });
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
        return result;
    };
    wanted = {1, 10};
    QTest::mouseClick(form.alarmButton(), Qt::LeftButton);
    // Channels count from 0, eight to a byte with the lowest bit first. Channel 1 is bit 1 of byte
    // 0, value 2, and channel 10 is bit 2 of byte 1, value 4. Twelve channels need two bytes.
    EXPECT_EQ(form.enableChnAlarm(), QJsonArray({2, 4}));
    wanted = {};
    QTest::mouseClick(form.alarmButton(), Qt::LeftButton);
    // Choosing no channel still sends both bytes. That differs from a form whose channels were
    // never set, which sends an empty array in AddBuildsTheWholeFace.
    EXPECT_EQ(form.enableChnAlarm(), QJsonArray({0, 0}));

    // Changing the type turns the same device into a camera, and this is done before the second
    // form receives it.
    d->m_devType = 4;
    ydImportDeviceImageInfo camera(pngBytes(Qt::red));
    camera.setDevice(d);
    // The form must be shown first: a child of a hidden window is not visible either, so the
    // checks below would pass without proving anything.
    camera.show();
    EXPECT_FALSE(camera.alarmButton()->isVisible());
    EXPECT_FALSE(camera.promptsButton()->isVisible());
}

// Stands in for the real grid and only remembers the records it was given, so the test can see
// what the editor wants displayed.
class StubGrid : public YdGroupFaceGrid {
public:
    using YdGroupFaceGrid::YdGroupFaceGrid;
    void clearPics() override { records.clear(); }
    void addFacePics(const QList<QJsonObject> &r, const QList<qint64> &, bool) override
    {
        // The new list replaces the old one instead of being appended, so a count of 3 later means
        // that the editor handed over all three faces together. addPicFinish follows within the
        // same call.
        records = r;
        emit addPicFinish();
    }
    void setAllChecked(bool) override {}
    int picCount() const override { return records.size(); }
    QList<QJsonObject> records;
};

// Snapped faces of the recorder become faces of the group: several at once
// named by their end times, one through the person form.
TEST_F(ImportImageTest, SnappedFacesBecomeFacesOfTheGroup)
{
    SimRecorder *r = addRecorder("Recorder A");
    // The group is given both to the simulated recorder and to the device's own map, so the two
    // agree that group 1 exists.
    const QJsonArray groups{QJsonObject{{"Id", 1}, {"Name", "Staff"}}};
    r->set({{"ai_face_groups", groups}});
    r->device->m_faceGroups = facegroup::groupMap(groups);
    // gridMaker and snapPicker return references to shared hooks. The old values are kept here and
    // put back at the end, because the replacements refer to locals of this test.
    auto savedGrid = ydChangeGroupFace::gridMaker();
    auto savedPicker = ydPicSelwidget::snapPicker();
    StubGrid *grid = nullptr;
    ydChangeGroupFace::gridMaker() = [&grid](QWidget *parent) { return grid = new StubGrid(parent); };
    QList<QJsonObject> offered;
    // The picker returns its choice through out and true for accepted. It reads offered at each
    // call, so the test sets that list before each signal.
    ydPicSelwidget::snapPicker() = [&offered](DeviceIteminfo *, const QJsonObject &, QWidget *,
                                              QList<QJsonObject> &out) {
        out = offered;
        return true;
    };
    // Plays the user of the person form, which is needed only when a single face was picked: it
    // fills in name and age and presses Add.
    LibraryHooks::get().runDialog = [](QWidget *content, const QString &, QWidget *) {
        auto *form = qobject_cast<ydImportDeviceImageInfo *>(content);
        if (!form)
            return -1;
        form->setPersonInfo("Walk-in", "41", 0);
        int result = -1;
        QObject::connect(form, &Widget_DialogBase::doneRequest, [&result](int res, QObject *) { result = res; });
        QTest::mouseClick(form->addButton(), Qt::LeftButton);
        return result;
    };
    {
        // The inner scope destroys the editor before the saved hooks go back.
        ydChangeGroupFace editor(nullptr, r->device.get());
        editor.show();
        editor.SearchFaces(1, &editor);
        const QString blue = QString::fromLatin1(pngBytes(Qt::blue).toBase64());
        const QString green = QString::fromLatin1(pngBytes(Qt::green).toBase64());
        // The first age, 30.0, is whole and is sent as 30. The second, 22.5, is sent as 0 instead
        // of stopping the import, unlike a bad age in the person form. The second record also
        // carries an unusable FaceImage, so taking the wrong key would show.
        offered = {QJsonObject{{"EndTime", 7}, {"fAttrAge", 30.0}, {"Gender", 1}, {"FaceImage", blue}},
                   QJsonObject{{"EndTime", 8}, {"fAttrAge", 22.5}, {"bFaceImage", false}, {"Image1", green},
                               {"FaceImage", "bad"}}};
        emit editor.facePicture()->getRemotePicture();
        // The import finishes some time after the signal, so the test waits for the grid to be
        // refilled. grid is still null until the editor has called the maker.
        ASSERT_TRUE(yd::test::waitUntil([&] { return grid && grid->records.size() == 2; }, 20000));
        // Both faces must travel in the FaceInfo of the first Add request, not in one request
        // each.
        const QJsonArray sent = r->bodies("/API/AI/Faces/Add").value(0).value("FaceInfo").toArray();
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent.at(0).toObject().value("Name").toString(), "7");
        EXPECT_EQ(sent.at(0).toObject().value("Age"), QJsonValue(30));
        EXPECT_EQ(sent.at(0).toObject().value("Sex"), QJsonValue(1));
        EXPECT_EQ(sent.at(1).toObject().value("Image1").toString(), green) << "bFaceImage false: Image1";
        EXPECT_EQ(sent.at(1).toObject().value("Age"), QJsonValue(0)) << "not a whole number";

        // With one picture the name comes from the form, so Walk-in is expected and not the end
        // time 9. The grid then holds the two earlier faces and this one.
        offered = {QJsonObject{{"EndTime", 9}, {"FaceImage", blue}}};
        emit editor.facePicture()->getRemotePicture();
        ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 3; }, 20000));
        const QJsonObject one = r->bodies("/API/AI/Faces/Add").value(1).value("FaceInfo").toArray().at(0).toObject();
        EXPECT_EQ(one.value("Name").toString(), "Walk-in");
        EXPECT_EQ(one.value("GrpId"), QJsonValue(1));

        // The picker still answers true, but with nothing chosen, and the editor must say so with
        // a toast.
        offered = {};
        toasts.clear();
        emit editor.facePicture()->getRemotePicture();
        EXPECT_TRUE(toasted(1170));
    }
    ydChangeGroupFace::gridMaker() = savedGrid;
    ydPicSelwidget::snapPicker() = savedPicker;
}

} // namespace
