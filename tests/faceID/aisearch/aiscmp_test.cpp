// The compare pictures of the face search tab: the picture rules alone, then
// the real tab driven by clicks against three simulated recorders, one over
// the SDK tunnel: pictures added from files reach every recorder (also one
// ticked later, library members before local pictures), face-group members
// page through the strip, checked results become the only compare pictures
// and are searched by, each recorder gets its own records, late and failed
// add answers, and the library members matched on a result page.
#include "crafted_png.h"

#include "ydfiledialog.h"
#include "aissite_support.h"

#include "aisearchstate.h"
#include "alarmgrpwidget.h"
#include "addoptiondialog.h"
#include "devevents.h"
#include "dialog_base.h"
#include "facepictures.h"
#include "httpobj.h"
#include "model_settings.h"
#include "ydclientsvgpushbtn.h"
#include "ydcomparepicwidget.h"
#include "ydattendancefaceimagewidget.h"
#include "yddatetimeedit.h"
#include "ydfaceid_compare.h"
#include "ydfaceid_results.h"
#include "ydfaceimagewidget.h"
#include "ydlineedit.h"
#include "ydnetworkserial.h"
#include "ydsearchpicwidget.h"

#include "yd_clock.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QSignalBlocker>
#include <QTimer>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

using namespace aistest;
using yd::test::waitUntil;

namespace {

QImage imageOf(const QByteArray &bytes) { return QImage::fromData(bytes); }

QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size, QColor colour, const char *format)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir.filePath(name);
    img.save(path, format);
    return path;
}

} // namespace

TEST(ComparePictureFiles, LargePicturesAreScaledIntoTheBoxAndSmallOnesSentAsTheyAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QSize size;
        const char *format;
        QSize want;
        bool ownBytes;
    } cases[] = {
        {{300, 300}, "PNG", {150, 150}, false}, // ratio 1: the width bounds it
        {{100, 400}, "PNG", {50, 200}, false},  // tall: the height bounds it
        // Wide: 150 x int(0.75 * 150), the ratio kept inside that box.
        {{400, 300}, "JPG", {149, 112}, false},
        {{120, 180}, "PNG", {120, 180}, true},  // inside the box: its own PNG bytes
        {{150, 200}, "JPG", {150, 200}, true},
    };
    for (const Case &c : cases) {
        const QString path = writePicture(dir, QString("p%1x%2.%3").arg(c.size.width()).arg(c.size.height()).arg(c.format),
                                          c.size, Qt::darkCyan, c.format);
        const QByteArray bytes = comparePictureBytes(path);
        EXPECT_EQ(imageOf(bytes).size(), c.want) << c.size.width() << "x" << c.size.height();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray own = f.readAll();
        EXPECT_EQ(bytes == own, c.ownBytes) << c.size.width() << "x" << c.size.height();
        if (!c.ownBytes) {
            EXPECT_TRUE(bytes.startsWith("\xff\xd8")) << "scaled pictures go as JPEG";
        }
    }
    // Not a picture: its bytes as they are; no file: nothing.
    QFile text(dir.filePath("note.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_EQ(comparePictureBytes(text.fileName()), QByteArray("not a picture"));
    EXPECT_TRUE(comparePictureBytes(dir.filePath("missing.png")).isEmpty());
    // Past the outside picture bound: nothing, not a decode of 16385 columns
    // scaled down into the box.
    QFile huge(dir.filePath("huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(craftedpng::completePng(16385, 200, craftedpng::Grey, char(0xff)));
    huge.close();
    ASSERT_FALSE(QImage(huge.fileName()).isNull());
    EXPECT_TRUE(comparePictureBytes(huge.fileName()).isEmpty());
}

namespace {

const QString kAddPath = "/API/AI/CompareFaces/Add";

class CompareSim : public SiteSim {
protected:
    void SetUp() override
    {
        SiteSim::SetUp();
        savedDialogs = ComparePictureDialogs::get();
        installFaceSearchFeatures();
        ComparePictureDialogs &d = ComparePictureDialogs::get();
        d.chooseSource = [this](QWidget *) { ++sourceChoices; return source; };
        d.chooseFiles = [this](QWidget *) { return files; };
        d.pickDevicePictures = [this](DeviceIteminfo *dev, QWidget *, QList<QJsonObject> &out) {
            pickedFrom = dev;
            pickFlagInside = facePickFlag;
            out = picked;
            return !picked.isEmpty();
        };
    }
    void TearDown() override
    {
        ComparePictureDialogs::get() = savedDialogs;
        SiteSim::TearDown();
    }
    // The site, every recorder with 20 snapped faces on each camera of kDay.
    void startSite()
    {
        ASSERT_NO_FATAL_FAILURE(SiteSim::startSite());
        const QJsonObject snaps{{"day", kDay}, {"channels", QJsonArray{0, 1}}, {"count", 20}};
        setTunnel({{"ai_snapshots", snaps}});
        setState(sim1, {{"ai_snapshots", snaps}});
        setState(sim2, {{"ai_snapshots", snaps}});
    }
    QJsonObject tunnelState() { return sim.command("sdk", "ai_state").value("state").toObject(); }
    QJsonArray stateList(DeviceIteminfo *d, const QString &key)
    {
        if (d == device.get()) {
            const QJsonObject all = sim.command("sdk", "ai_state");
            const QJsonObject st = all.contains("state") ? all.value("state").toObject() : all;
            return st.value(key).toArray();
        }
        return httpState(d == web1() ? sim1 : sim2).value(key).toArray();
    }
    YdComparePicWidget *strip() const { return qobject_cast<YdComparePicWidget *>(tab->form().m_pComparePic); }
    QStringList stripKeys() const
    {
        QStringList out;
        for (auto *t : strip()->tiles())
            out << strip()->keyOf(t);
        return out;
    }
    QSet<QString> stripKeySet() const
    {
        const QStringList keys = stripKeys();
        return QSet<QString>(keys.begin(), keys.end());
    }
    // The keys with a record of `d`.
    QStringList keysOn(DeviceIteminfo *d) const
    {
        QStringList out;
        for (const auto &e : tab->comparePicMap())
            if (e.second.count(d) && !e.second.at(d).isEmpty())
                out << e.first;
        return out;
    }
    void makeFiles(int n)
    {
        files.clear();
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
        for (int i = 0; i < n; ++i)
            files << writePicture(pics, QString("face%1.png").arg(i), {60, 80}, colours[i % 5], "PNG");
    }
    bool addsArrived(DeviceIteminfo *d, int n) { return simUntil([&] { return stateList(d, "ai_cmp_adds").size() >= n; }, 15000); }

    ComparePictureDialogs savedDialogs;
    QTemporaryDir pics;
    int source = 0;
    int sourceChoices = 0;
    QStringList files;
    QList<QJsonObject> picked;
    DeviceIteminfo *pickedFrom = nullptr;
    int pickFlagInside = -1;
};

} // namespace

TEST_F(CompareSim, PicturesFromFilesReachEveryRecorderAlsoOneTickedLater)
{
    startSite();
    openTab();
    const YdFaceID::Form &f = tab->form();
    // Without a ticked channel nothing is chosen.
    tab->form().m_pBtnAdd->setEnabled(true);
    click(f.m_pBtnAdd);
    EXPECT_TRUE(hooks->toasted(YdFaceIDCompare::kTextNoChannel));
    EXPECT_EQ(sourceChoices, 0);

    tick({device.get(), web1()});
    makeFiles(3);
    click(f.m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return strip()->count() == 3 && tab->devices().size() == 2 && keysOn(web1()).size() == 3
                                       && keysOn(device.get()).size() == 3; }, 20000))
        << strip()->count();
    EXPECT_EQ(stripKeySet(), (QSet<QString>{"L:1", "L:2", "L:3"}));
    EXPECT_EQ(tab->comparePicKeys(), (QStringList{"L:1", "L:2", "L:3"}));
    EXPECT_EQ(lastUsedFolder(), pics.path());
    for (DeviceIteminfo *d : {device.get(), web1()}) {
        const QJsonArray adds = stateList(d, "ai_cmp_adds");
        ASSERT_EQ(adds.size(), 1) << d->m_name.toStdString();
        const QJsonObject add = adds.at(0).toObject();
        EXPECT_EQ(add.value("Count").toInt(), 3);
        EXPECT_EQ(add.value("MsgId").toString(), "FaceID_Add_ComparePic_ZEZ");
        const QJsonArray sent = add.value("FaceInfo").toArray();
        for (int i = 0; i < sent.size(); ++i) {
            const QJsonObject r = sent.at(i).toObject();
            EXPECT_EQ(r.value("Id").toInt(), -1);
            EXPECT_EQ(r.value("GrpId").toInt(), 1);
            // The files' own PNG bytes, in the chosen order.
            QFile file(files.at(i));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QByteArray::fromBase64(r.value("Image1").toString().toLatin1()), file.readAll());
            if (i > 0) {
                EXPECT_EQ(r.value("UIid").toInt(), sent.at(i - 1).toObject().value("UIid").toInt() + 1);
            }
        }
    }
    EXPECT_GE(hooks->busyShown, 1);
    EXPECT_GE(hooks->busyHidden, 1);
    // A device record keeps what its recorder answered, checked.
    const QJsonObject own = tab->comparePicMap().at("L:2").at(web1());
    EXPECT_TRUE(own.value("bSelOnUi").toBool());
    EXPECT_TRUE(own.value("MD5").toString().startsWith("md5-"));

    // Unchecking a picture unchecks it in every recorder's record.
    const int at = stripKeys().indexOf("L:2");
    ASSERT_GE(at, 0);
    strip()->checkBox(at)->click();
    for (DeviceIteminfo *d : {device.get(), web1()})
        EXPECT_FALSE(tab->comparePicMap().at("L:2").at(d).value("bSelOnUi").toBool());
    strip()->checkBox(at)->click();
    EXPECT_TRUE(tab->comparePicMap().at("L:2").at(device.get()).value("bSelOnUi").toBool());

    // Too many files, a cancelled choice: nothing is sent.
    makeFiles(31);
    click(f.m_pBtnAdd);
    EXPECT_TRUE(hooks->toasted(YdFaceIDCompare::kTextChoosePictures));
    source = -1;
    click(f.m_pBtnAdd);
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(stateList(web1(), "ai_cmp_adds").size(), 1);

    // The recorder ticked later gets every picture, in key order.
    tick({web2()});
    ASSERT_TRUE(addsArrived(web2(), 1));
    ASSERT_TRUE(waitUntil([&] { return keysOn(web2()).size() == 3; }, 15000));
    const QJsonObject late = stateList(web2(), "ai_cmp_adds").at(0).toObject();
    EXPECT_EQ(late.value("Count").toInt(), 3);

    // A file gone since it was chosen is left out; the others still go.
    source = 0;
    makeFiles(1);
    files.prepend(pics.filePath("gone.png"));
    click(f.m_pBtnAdd);
    ASSERT_TRUE(addsArrived(web2(), 2));
    EXPECT_EQ(stateList(web2(), "ai_cmp_adds").at(1).toObject().value("Count").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return keysOn(web2()).size() == 4; }, 15000));

    // Re-sending a picture from its menu: the current recorder alone, no
    // busy indicator, and its new record under the same key.
    ASSERT_EQ(tab->currentDevice(), device.get());
    QTest::qWait(100);
    const QStringList shown = stripKeys();
    ydAttendanceFaceImageWidget *tile = strip()->tiles().at(shown.indexOf("L:2"));
    QTest::mousePress(tile, Qt::RightButton, {}, tile->rect().center());
    QTest::mouseRelease(tile, Qt::RightButton, {}, tile->rect().center());
    const int busyBefore = hooks->busyShown;
    const int tunnelAdds = stateList(device.get(), "ai_cmp_adds").size();
    const int webAdds = stateList(web1(), "ai_cmp_adds").size();
    strip()->uploadAction()->trigger();
    ASSERT_TRUE(addsArrived(device.get(), tunnelAdds + 1));
    const QJsonObject resent = stateList(device.get(), "ai_cmp_adds").last().toObject();
    EXPECT_EQ(resent.value("Count").toInt(), 1);
    EXPECT_EQ(hooks->busyShown, busyBefore);
    EXPECT_EQ(stateList(web1(), "ai_cmp_adds").size(), webAdds);
    const int lastId = stateList(device.get(), "ai_cmp_faces").size();
    ASSERT_TRUE(waitUntil([&] { return tab->comparePicMap().at("L:2").at(device.get()).value("Id").toInt() == lastId; },
                          10000));

    // Deleting checked pictures takes them off the strip and out of the set;
    // the recorders keep their compare faces.
    f.m_pChkAll->click();
    if (f.m_pChkAll->isChecked())
        f.m_pChkAll->click();
    for (int i = 0; i < strip()->count(); ++i)
        if (QStringList{"L:1", "L:3"}.contains(stripKeys().at(i)))
            strip()->checkBox(i)->click();
    ASSERT_TRUE(f.m_pBtnDel->isEnabled());
    click(f.m_pBtnDel);
    EXPECT_EQ(tab->comparePicKeys(), (QStringList{"L:2", "L:4"}));
    EXPECT_EQ(stripKeys(), (QStringList{"L:2", "L:4"}));
    EXPECT_EQ(f.m_pChkAll->checkState(), Qt::Unchecked);
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(stateList(web1(), "ai_cmp_adds").size(), webAdds) << "nothing is asked of the recorders";
    tab->grab().save(screenshotDir() + "/aisearch_compare_pictures.png");
}

TEST_F(CompareSim, DevicePicturesKeepTheirFeaturesAndTheFlagIsSetOnlyWhileThePickerRuns)
{
    startSite();
    openTab();
    tick({web1()});
    source = 1;
    picked = {QJsonObject{{"FaceImage", jpeg(Qt::red)}, {"Feature", "ZmVhdA=="}, {"FtVersion", "1.0"}, {"MD5", "abc"}},
              QJsonObject{{"bFaceImage", false}, {"Image1", jpeg(Qt::blue)}, {"FaceImage", jpeg(Qt::green)}}};
    click(tab->form().m_pBtnAdd);
    ASSERT_TRUE(addsArrived(web1(), 1));
    EXPECT_EQ(pickedFrom, web1());
    EXPECT_EQ(pickFlagInside, 1);
    EXPECT_EQ(facePickFlag, 0);
    const QJsonArray sent = stateList(web1(), "ai_cmp_adds").at(0).toObject().value("FaceInfo").toArray();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).toObject().value("Image1").toString(), picked.at(0).value("FaceImage").toString());
    EXPECT_EQ(sent.at(0).toObject().value("Feature").toString(), "ZmVhdA==");
    EXPECT_EQ(sent.at(0).toObject().value("MD5").toString(), "abc");
    EXPECT_EQ(sent.at(1).toObject().value("Image1").toString(), picked.at(1).value("Image1").toString())
        << "a whole picture where the face is not one";
    // Cancelled: nothing more.
    picked.clear();
    click(tab->form().m_pBtnAdd);
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(stateList(web1(), "ai_cmp_adds").size(), 1);
}

TEST_F(CompareSim, GroupMembersPageThroughTheStripAndComeBeforeLocalPictures)
{
    startSite();
    openTab();
    tick({web1(), web2()});
    ASSERT_EQ(tab->currentDevice(), web1());
    // A local picture first: choosing groups replaces it.
    makeFiles(1);
    click(tab->form().m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return strip()->count() == 1; }, 15000));
    setState(sim1, {{"ai_cmp_groups", QJsonObject{{"5", 30}}}});
    // The recorder's face groups, as its hub keeps them from its last answer.
    web1()->m_faceGroups.insert(4, QJsonObject{{"Id", 4}, {"Name", "Stranger"}});
    web1()->m_faceGroups.insert(5, QJsonObject{{"Id", 5}, {"Name", "Staff"}});
    click(tab->form().m_btnpicgrps);
    AlarmGrpWidget *popup = tab->comparePicGroupWidget();
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible() && popup->list()->count() >= 2; }, 15000));
    QListWidgetItem *staff = nullptr;
    for (int i = 0; i < popup->list()->count(); ++i)
        if (popup->list()->item(i)->text() == "Staff")
            staff = popup->list()->item(i);
    ASSERT_NE(staff, nullptr);
    staff->setCheckState(Qt::Checked);
    // The choice counts when the pop-up closes.
    popup->hide();
    ASSERT_TRUE(waitUntil([&] { return stripKeys().size() == 12 && keysOn(web2()).size() == 12; }, 20000))
        << stripKeys().size();
    EXPECT_EQ(tab->comparePicKeys().size(), 30);
    EXPECT_EQ(tab->comparePicKeys().first(), "G:5001");
    EXPECT_EQ(tab->compareTotalPages(), 3);
    EXPECT_FALSE(tab->comparePicKeys().contains("L:1")) << "the choice replaced the compare set";
    const QJsonArray asked = httpState(sim1).value("ai_cmp_member_asked").toArray();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).toObject().value("FacesId").toArray().size(), 12);
    // The members became compare faces of the other recorder only.
    EXPECT_EQ(stateList(web2(), "ai_cmp_adds").last().toObject().value("Count").toInt(), 12);

    // Page 2 fetches the next 12 from the library's recorder.
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnNext_3);
    ASSERT_TRUE(waitUntil([&] { return stripKeys().contains("G:5013") && keysOn(web2()).size() == 24; }, 20000));
    EXPECT_EQ(f.m_pLinePage_2->text(), "2");
    const QJsonArray second = httpState(sim1).value("ai_cmp_member_asked").toArray();
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second.at(1).toObject().value("FacesId").toArray().first().toInt(), 5013);
    // Back to page 1: held already, nothing asked.
    click(f.m_pBtnFirst_3);
    ASSERT_TRUE(waitUntil([&] { return stripKeys().contains("G:5001"); }, 5000));
    EXPECT_EQ(httpState(sim1).value("ai_cmp_member_asked").toArray().size(), 2);
    EXPECT_EQ(tab->compareCurrentPage(), 1);
    EXPECT_FALSE(f.m_pBtnPrev_3->isEnabled());
    EXPECT_TRUE(f.m_pBtnNext_3->isEnabled());
    EXPECT_TRUE(f.m_pBtnLast_3->isEnabled());
    // The strip shows its new tiles once the event loop ran.
    QTest::qWait(100);
    tab->grab().save(screenshotDir() + "/aisearch_compare_groups.png");
    // A page out of range typed in the edit.
    f.m_pLinePage_2->setText("9");
    QTest::keyClick(f.m_pLinePage_2, Qt::Key_Return);
    EXPECT_TRUE(hooks->toasted(YdFaceIDCompare::kTextBadPage));

    // A local picture joins the members.
    makeFiles(1);
    click(f.m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return keysOn(web2()).size() == 25; }, 15000));
    EXPECT_EQ(tab->comparePicKeys().last(), "L:1");
    // What the recorders hold of the first member: the library's own
    // record, and the other recorder's compare face.
    const QSet<int> heldIds{tab->comparePicMap().at("G:5001").at(web1()).value("Id").toInt(),
                            tab->comparePicMap().at("G:5001").at(web2()).value("Id").toInt()};
    EXPECT_TRUE(heldIds.contains(5001));

    // A recorder ticked later gets every picture held, "G:" keys first.
    tick({device.get()});
    ASSERT_TRUE(addsArrived(device.get(), 1));
    const QJsonArray sent = stateList(device.get(), "ai_cmp_adds").at(0).toObject().value("FaceInfo").toArray();
    ASSERT_EQ(sent.size(), 25);
    QFile local(files.first());
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromBase64(sent.last().toObject().value("Image1").toString().toLatin1()), local.readAll());
    EXPECT_TRUE(heldIds.contains(sent.first().toObject().value("Id").toInt())) << "a record a recorder holds";
    ASSERT_TRUE(waitUntil([&] { return keysOn(device.get()).size() == 25; }, 15000));
}

TEST_F(CompareSim, CheckedResultsBecomeTheComparePicturesAndEachRecorderIsSearchedWithItsOwnRecords)
{
    startSite();
    openTab();
    tick({device.get(), web1()});
    const YdFaceID::Form &f = tab->form();
    // A plain search first: its results are what the operator checks.
    click(f.m_pBtnSearch);
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28 && hooks->busyHidden > 0; }, 20000));
    for (int i = 0; i < 3; ++i)
        grid()->tiles().at(i)->setChecked(true);
    ASSERT_TRUE(f.m_pBtnMCompare->isEnabled());
    click(f.m_pBtnMCompare);
    // Both recorders take the three pictures, then both are searched.
    ASSERT_TRUE(simUntil([&] { return stateList(device.get(), "ai_cmp_searches").size() == 1
                                       && stateList(web1(), "ai_cmp_searches").size() == 1; }, 20000));
    EXPECT_EQ(stripKeySet(), (QSet<QString>{"L:1", "L:2", "L:3"}));
    EXPECT_EQ(matchedFacesFlag, 1);
    for (DeviceIteminfo *d : {device.get(), web1()}) {
        const QJsonObject add = stateList(d, "ai_cmp_adds").at(0).toObject();
        EXPECT_EQ(add.value("MsgId").toString(), "FaceID_Add_ManualComparePic_ZEZ");
        EXPECT_EQ(add.value("Count").toInt(), 3);
        const QJsonObject search = stateList(d, "ai_cmp_searches").at(0).toObject();
        EXPECT_EQ(search.value("count").toInt(), 3);
        EXPECT_EQ(search.value("Similarity").toInt(), 70);
        EXPECT_EQ(search.value("WithRecord").toInt(), 1);
        EXPECT_EQ(search.value("Chn").toArray(), (QJsonArray{0, 1}));
        EXPECT_TRUE(search.contains("AlarmGroup"));
        for (const char *key : {"Gender", "fAttrAge", "GlassesType", "Expression", "MouthMask"})
            EXPECT_FALSE(search.contains(key)) << key;
        // The records this recorder itself answered.
        QSet<int> own;
        for (const auto &e : tab->comparePicMap())
            own.insert(e.second.at(d).value("Id").toInt());
        QSet<int> searched;
        for (const QJsonValue &v : search.value("FaceInfo").toArray())
            searched.insert(v.toObject().value("Id").toInt());
        EXPECT_EQ(searched, own) << d->m_name.toStdString();
    }
    // The results of the comparison show with their similarity.
    ASSERT_TRUE(waitUntil([&] { return !grid()->tiles().isEmpty()
                                       && grid()->recordOf(grid()->tiles().first()).contains("Similarity")
                                       && hooks->busyHidden > 0; }, 20000));
    QTest::qWait(100);
    tab->grab().save(screenshotDir() + "/aisearch_compare_results.png");

    // A picture only one recorder holds: the other gets an empty record.
    tab->comparePicMap()["L:9"][web1()] = QJsonObject{{"Id", 77}, {"bSelOnUi", true}};
    f.m_pEditSimilarity->clear();
    EXPECT_EQ(f.m_pSliderSimilarity->value(), 0);
    EXPECT_EQ(f.m_pEditSimilarity->text(), "0");
    f.m_pSliderSimilarity->setValue(55);
    EXPECT_EQ(f.m_pEditSimilarity->text(), "55");
    YdFaceIDCompare::of(tab.get())->searchByComparePics({"L:1", "L:9"});
    ASSERT_TRUE(simUntil([&] { return stateList(device.get(), "ai_cmp_searches").size() == 2
                                       && stateList(web1(), "ai_cmp_searches").size() == 2; }, 20000));
    const QJsonArray tunnelFaces = stateList(device.get(), "ai_cmp_searches").at(1).toObject().value("FaceInfo").toArray();
    ASSERT_EQ(tunnelFaces.size(), 2);
    EXPECT_FALSE(tunnelFaces.at(0).toObject().isEmpty());
    EXPECT_TRUE(tunnelFaces.at(1).toObject().isEmpty());
    EXPECT_EQ(stateList(web1(), "ai_cmp_searches").at(1).toObject().value("Similarity").toInt(), 55);

    // A Persian interface still sends the window as the recorder reads it.
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_NE(settings, nullptr);
    Model_Settings::qsettings()->setValue(settings->customizeLanguageCurrent.key, kPersianLanguage);
    YdFaceIDCompare::of(tab.get())->searchByComparePics({"L:1"});
    Model_Settings::qsettings()->remove(settings->customizeLanguageCurrent.key);
    ASSERT_TRUE(simUntil([&] { return stateList(web1(), "ai_cmp_searches").size() == 3; }, 20000));
    const QJsonObject persian = stateList(web1(), "ai_cmp_searches").at(2).toObject();
    EXPECT_EQ(persian.value("StartTime").toString(), kDay + " 00:00:00");
    EXPECT_EQ(persian.value("EndTime").toString(), kDay + " 23:59:59");
}

// More checked pictures than a strip page holds: every checked one takes
// part in the search, whichever page of the strip is on show, and one
// unchecked on another page stays out.
TEST_F(CompareSim, EveryCheckedComparePictureIsSearchedNotOnlyThePageOnShow)
{
    startSite();
    openTab();
    tick({web1()});
    const YdFaceID::Form &f = tab->form();
    click(f.m_pBtnSearch);
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28 && hooks->busyHidden > 0; }, 20000));
    for (int i = 0; i < 20; ++i)
        grid()->tiles().at(i)->setChecked(true);
    click(f.m_pBtnMCompare);
    ASSERT_TRUE(simUntil([&] { return stateList(web1(), "ai_cmp_searches").size() == 1; }, 20000));
    EXPECT_EQ(stateList(web1(), "ai_cmp_adds").at(0).toObject().value("Count").toInt(), 20);
    EXPECT_EQ(strip()->tiles().size(), YdFaceID::kComparePageSize);
    EXPECT_EQ(f.m_pLabPage_3->text(), "/2");
    const auto searched = [&](int n) {
        const QJsonObject search = stateList(web1(), "ai_cmp_searches").at(n).toObject();
        QSet<int> ids;
        for (const QJsonValue &v : search.value("FaceInfo").toArray())
            ids.insert(v.toObject().value("Id").toInt());
        EXPECT_EQ(search.value("count").toInt(), search.value("FaceInfo").toArray().size());
        return ids;
    };
    QSet<int> all;
    for (const auto &e : tab->comparePicMap())
        all.insert(e.second.at(web1()).value("Id").toInt());
    ASSERT_EQ(all.size(), 20);
    EXPECT_EQ(searched(0), all) << "the manual compare searches with all twenty";

    // On the strip's second page one picture is unchecked; back on the
    // first, the search button searches with the other nineteen.
    ASSERT_TRUE(waitUntil([&] { return hooks->busyHidden > 0 && f.m_pBtnNext_3->isEnabled(); }, 20000));
    click(f.m_pBtnNext_3);
    ASSERT_EQ(strip()->tiles().size(), 8);
    const QString left = strip()->keyOf(strip()->tiles().at(2));
    strip()->tiles().at(2)->setChecked(false);
    click(f.m_pBtnFirst_3);
    ASSERT_EQ(strip()->tiles().size(), YdFaceID::kComparePageSize);
    click(f.m_pBtnSearch);
    ASSERT_TRUE(simUntil([&] { return stateList(web1(), "ai_cmp_searches").size() == 2; }, 20000));
    all.remove(tab->comparePicMap().at(left).at(web1()).value("Id").toInt());
    EXPECT_EQ(searched(1), all);
    EXPECT_EQ(all.size(), 19);
}

TEST_F(CompareSim, ALateAddAnswerCannotLandUnderANewerBatchAndAFailedAddRedraws)
{
    startSite();
    openTab();
    tick({web1()});
    const YdFaceID::Form &f = tab->form();
    // Batch A is held by the recorder; batch B, sent after the set was
    // cleared, answers first.
    sim1.command("http_api", "mode", {{"path", kAddPath}, {"mode", "auto"}, {"delay", 1.5}});
    makeFiles(1);
    click(f.m_pBtnAdd);
    // Held once the recorder has it.
    ASSERT_TRUE(simUntil([&] {
        for (const QJsonValue &r : sim1.command("http_api", "requests").value("requests").toArray())
            if (r.toObject().value("path").toString() == kAddPath)
                return true;
        return false;
    }, 10000));
    sim1.command("http_api", "mode", {{"path", kAddPath}, {"mode", "auto"}});
    tab->clearComparePics();
    makeFiles(2);
    click(f.m_pBtnAdd);
    ASSERT_TRUE(simUntil([&] { return httpState(sim1).value("ai_cmp_adds").toArray().size() == 2
                                       && keysOn(web1()).size() == 2; }, 15000));
    const QJsonArray adds = httpState(sim1).value("ai_cmp_adds").toArray();
    // Arrival order: B answered before A's held answer was made.
    QJsonObject batchB;
    for (const QJsonValue &v : adds)
        if (v.toObject().value("Count").toInt() == 2)
            batchB = v.toObject();
    ASSERT_FALSE(batchB.isEmpty());
    // Let A's answer come in.
    ASSERT_TRUE(allSettled());
    const QJsonArray sentB = batchB.value("FaceInfo").toArray();
    EXPECT_EQ(tab->comparePicMap().at("L:1").at(web1()).value("UIid").toInt(), sentB.at(0).toObject().value("UIid").toInt());
    EXPECT_EQ(tab->comparePicMap().at("L:2").at(web1()).value("UIid").toInt(), sentB.at(1).toObject().value("UIid").toInt());
    EXPECT_EQ(strip()->count(), 2);
    EXPECT_EQ(YdFaceIDCompare::of(tab.get())->pendingBatches(), 0);

    // A failed add: the panel is drawn again and the busy indicator ends;
    // a manual compare that failed does not search.
    setState(sim1, {{"ai_result", QJsonObject{{kAddPath, 9}}}});
    hooks->busyHidden = 0;
    QSignalSpy drawn(strip(), &YdComparePicWidget::addPicFinish);
    makeFiles(1);
    click(f.m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return drawn.size() > 0 && hooks->busyHidden > 0; }, 15000));
    EXPECT_EQ(strip()->count(), 2) << "the failed picture has no record to show";
    EXPECT_EQ(YdFaceIDCompare::of(tab.get())->pendingBatches(), 0);
    click(f.m_pBtnSearch);
    ASSERT_TRUE(simUntil([&] { return httpState(sim1).value("ai_cmp_searches").toArray().size() == 1; }, 15000))
        << "checked pictures make the search a comparison";
    ASSERT_TRUE(waitUntil([&] { return !grid()->tiles().isEmpty(); }, 15000));
    grid()->tiles().at(0)->setChecked(true);
    const int addsBefore = httpState(sim1).value("ai_cmp_adds").toArray().size();
    click(f.m_pBtnMCompare);
    // The recorder has refused the manual compare's picture, the batch has
    // ended, and whatever its end set off has been answered.
    ASSERT_TRUE(simUntil([&] { return httpState(sim1).value("ai_cmp_adds").toArray().size() == addsBefore + 1
                                       && YdFaceIDCompare::of(tab.get())->pendingBatches() == 0; }, 15000));
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(httpState(sim1).value("ai_cmp_searches").toArray().size(), 1);
}

TEST_F(CompareSim, LibraryMembersMatchedOnAResultPageAreLookedUpForThatPage)
{
    startSite();
    setState(sim1, {{"ai_cmp_groups", QJsonObject{{"6", 3}}}, {"ai_cmp_match_every", 4}, {"ai_cmp_matched", 6002}});
    openTab();
    tick({web1()});
    makeFiles(1);
    click(tab->form().m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return keysOn(web1()).size() == 1; }, 15000));
    click(tab->form().m_pBtnSearch);
    ASSERT_TRUE(simUntil([&] {
        const QJsonArray asked = httpState(sim1).value("ai_cmp_member_asked").toArray();
        return !asked.isEmpty() && !grid()->tiles().isEmpty();
    }, 20000));
    const QJsonObject asked = httpState(sim1).value("ai_cmp_member_asked").toArray().first().toObject();
    EXPECT_EQ(asked.value("MsgId").toString(), "FaceID_GeGrpFaceInfosById_ZEZ");
    const FaceSearchState state = YdFaceIDResults::of(tab.get())->faceStates().value(web1());
    // Faces 0, 4, 8... of the first page name the member.
    int expected = 0;
    for (const QJsonObject &r : cutResultPage(state.indexRecords, 0, 0))
        expected += r.contains("MatchedFaceId") ? 1 : 0;
    ASSERT_GT(expected, 0);
    EXPECT_EQ(asked.value("FacesId").toArray().size(), expected);
    EXPECT_EQ(state.matchedIds.size(), expected);
    ASSERT_EQ(state.matchedFaces.size(), expected);
    for (const QJsonObject &m : state.matchedFaces)
        EXPECT_EQ(m.value("Id").toInt(), 6002);

    // A member the library no longer has: its faces keep an empty record.
    setState(sim1, {{"ai_cmp_matched", 6099}});
    grid()->clearPics();
    click(tab->form().m_pBtnSearch);
    ASSERT_TRUE(simUntil([&] {
        return httpState(sim1).value("ai_cmp_member_asked").toArray().size() == 2 && !grid()->tiles().isEmpty();
    }, 20000));
    const FaceSearchState gone = YdFaceIDResults::of(tab.get())->faceStates().value(web1());
    ASSERT_EQ(gone.matchedFaces.size(), expected);
    for (const QJsonObject &m : gone.matchedFaces)
        EXPECT_TRUE(m.isEmpty());
}

TEST_F(CompareSim, OnOneRecorderMembersStayThereAndPagesNeedTheirSource)
{
    startSite();
    setState(sim1, {{"ai_cmp_groups", QJsonObject{{"5", 14}}}});
    web1()->m_faceGroups.insert(5, QJsonObject{{"Id", 5}, {"Name", "Staff"}});
    openTab();
    tick({web1()});
    const YdFaceID::Form &f = tab->form();
    // Fourteen local pictures page by 12 without asking anybody.
    makeFiles(14);
    click(f.m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return keysOn(web1()).size() == 14; }, 15000));
    EXPECT_EQ(stripKeys().size(), 12);
    EXPECT_EQ(tab->compareTotalPages(), 2);
    click(f.m_pBtnLast_3);
    EXPECT_EQ(stripKeys(), (QStringList{"L:13", "L:14"}));
    EXPECT_TRUE(httpState(sim1).value("ai_cmp_member_asked").toArray().isEmpty());
    // Return in the similarity edit moves the slider.
    f.m_pSliderSimilarity->setValue(10);
    {
        const QSignalBlocker quiet(f.m_pEditSimilarity);
        f.m_pEditSimilarity->setText("85");
    }
    QTest::keyClick(f.m_pEditSimilarity, Qt::Key_Return);
    EXPECT_EQ(f.m_pSliderSimilarity->value(), 85);

    // No group ticked: the compare set stays.
    AlarmGrpWidget *popup = tab->comparePicGroupWidget();
    click(f.m_btnpicgrps);
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }, 5000));
    popup->hide();
    EXPECT_EQ(tab->comparePicKeys().size(), 14);
    // Staff: the members are fetched and shown, and sent nowhere else.
    const int adds = httpState(sim1).value("ai_cmp_adds").toArray().size();
    hooks->busyHidden = 0;
    click(f.m_btnpicgrps);
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }, 5000));
    for (int i = 0; i < popup->list()->count(); ++i)
        if (popup->list()->item(i)->text() == "Staff")
            popup->list()->item(i)->setCheckState(Qt::Checked);
    popup->hide();
    ASSERT_TRUE(waitUntil([&] { return stripKeys().size() == 12 && hooks->busyHidden > 0; }, 15000));
    EXPECT_EQ(tab->comparePicKeys().size(), 14);
    EXPECT_TRUE(tab->comparePicKeys().first().startsWith("G:"));
    EXPECT_EQ(httpState(sim1).value("ai_cmp_adds").toArray().size(), adds);
    EXPECT_EQ(tab->compareGroups().value(web1()), (QList<qint64>{5}));

    // The library's recorder logged out: its missing members cannot come.
    web1()->m_loggedIn = false;
    click(f.m_pBtnNext_3);
    EXPECT_TRUE(hooks->toasted(YdFaceIDCompare::kTextNoSourceDevice));
    EXPECT_EQ(httpState(sim1).value("ai_cmp_member_asked").toArray().size(), 1);
    EXPECT_EQ(stripKeys().size(), 12) << "the strip keeps what it shows";
    // Logged in again, the page typed in is fetched.
    web1()->m_loggedIn = true;
    f.m_pLinePage_2->setText("2");
    QTest::keyClick(f.m_pLinePage_2, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return stripKeys().size() == 2; }, 15000));
    EXPECT_EQ(httpState(sim1).value("ai_cmp_member_asked").toArray().size(), 2);
}

TEST_F(CompareSim, OverTheTunnelARepeatedAddAnswerCountsOnceAndALateOneIsDropped)
{
    startSite();
    openTab();
    tick({device.get()});
    const YdFaceID::Form &f = tab->form();
    QSignalSpy drawn(strip(), &YdComparePicWidget::addPicFinish);
    sim.command("sdk", "ai_tunnel", {{"duplicate", QJsonArray{"AI_addCompareFaces"}}});
    makeFiles(2);
    click(f.m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return keysOn(device.get()).size() == 2; }, 15000));
    // The repeated answer has come too.
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(drawn.size(), 1) << "the repeated answer drew the strip again";
    EXPECT_EQ(YdFaceIDCompare::of(tab.get())->pendingBatches(), 0);
    const QJsonObject before = tab->comparePicMap().at("L:1").at(device.get());

    // Held long enough that a manual compare replaced the set meanwhile.
    sim.command("sdk", "ai_tunnel", {{"delay", QJsonObject{{"AI_addCompareFaces", 1.0}}}});
    const auto addsAsked = [&] {
        int n = 0;
        for (const QJsonValue &v : sim.command("sdk", "ai_state").value("asked").toArray())
            n += v.toObject().value("msgType").toString() == "AI_addCompareFaces" ? 1 : 0;
        return n;
    };
    const int asked = addsAsked();
    makeFiles(1);
    click(f.m_pBtnAdd);
    ASSERT_TRUE(simUntil([&] { return addsAsked() > asked; }, 10000));
    tab->clearComparePics();
    sim.command("sdk", "ai_tunnel", QJsonObject{});
    // The new set numbers from 1 again; its picture answers first.
    click(f.m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return keysOn(device.get()) == QStringList{"L:1"}; }, 10000));
    const QJsonObject fresh = tab->comparePicMap().at("L:1").at(device.get());
    EXPECT_NE(fresh.value("UIid"), before.value("UIid"));
    // The held answer of the old set has come.
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(tab->comparePicMap().at("L:1").at(device.get()).value("UIid"), fresh.value("UIid"))
        << "the late answer landed under a key of the new set";
    EXPECT_EQ(tab->comparePicKeys(), QStringList{"L:1"});
}

TEST_F(CompareSim, ThePictureSourceIsAskedInItsOwnTitledDialog)
{
    startSite();
    openTab();
    tick({web1()});
    // The program's own source choice, answered as the operator would.
    ComparePictureDialogs::get().chooseSource = {};
    const auto answerWith = [](bool local, QString &title) {
        auto *poll = new QTimer;
        poll->setInterval(20);
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [poll, local, &title, tries] {
            auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            auto *choice = frame ? qobject_cast<AddOptionDialog *>(frame->content()) : nullptr;
            if (!choice || !frame->isVisible()) {
                if (++*tries < 500)
                    return;
                // No modal choice came: end whatever frame waits, so the test goes on.
                ADD_FAILURE() << "no modal picture source choice";
                poll->stop();
                poll->deleteLater();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<Dialog_Base *>(w))
                        d->reject();
                return;
            }
            poll->stop();
            poll->deleteLater();
            title = frame->titleBar()->titleLabel()->text();
            if (local)
                QTest::mouseClick(choice->localButton(), Qt::LeftButton);
            else
                frame->close();
        });
        poll->start();
    };
    makeFiles(2);
    QString title;
    answerWith(true, title);
    click(tab->form().m_pBtnAdd);
    EXPECT_EQ(title, languageText(YdFaceIDCompare::kTextSourceTitle));
    ASSERT_TRUE(addsArrived(web1(), 1));
    EXPECT_EQ(stateList(web1(), "ai_cmp_adds").at(0).toObject().value("Count").toInt(), 2);
    // Closed without a choice: nothing is sent.
    title.clear();
    answerWith(false, title);
    click(tab->form().m_pBtnAdd);
    EXPECT_FALSE(title.isEmpty());
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(stateList(web1(), "ai_cmp_adds").size(), 1);
}

TEST_F(CompareSim, TheLibraryRecorderUntickedStillSuppliesTheMembersOfLaterPages)
{
    startSite();
    setState(sim1, {{"ai_cmp_groups", QJsonObject{{"5", 14}}}});
    web1()->m_faceGroups.insert(5, QJsonObject{{"Id", 5}, {"Name", "Staff"}});
    openTab();
    tick({web1(), web2()});
    ASSERT_EQ(tab->currentDevice(), web1());
    const YdFaceID::Form &f = tab->form();
    AlarmGrpWidget *popup = tab->comparePicGroupWidget();
    click(f.m_btnpicgrps);
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible() && popup->list()->count() >= 1; }, 5000));
    for (int i = 0; i < popup->list()->count(); ++i)
        if (popup->list()->item(i)->text() == "Staff")
            popup->list()->item(i)->setCheckState(Qt::Checked);
    popup->hide();
    ASSERT_TRUE(waitUntil([&] { return stripKeys().size() == 12 && keysOn(web2()).size() == 12; }, 20000));
    ASSERT_EQ(tab->compareTotalPages(), 2);

    // The library's recorder leaves the tab; it still is the source of the
    // members, logged in and in the device list.
    tick({web1()});
    ASSERT_TRUE(waitUntil([&] { return tab->devices() == QList<DeviceIteminfo *>{web2()}; }, 5000));
    ASSERT_EQ(tab->compareSourceDevice(), web1());
    hooks->busyShown = 0;
    hooks->busyHidden = 0;
    click(f.m_pBtnNext_3);
    ASSERT_TRUE(simUntil([&] { return httpState(sim1).value("ai_cmp_member_asked").toArray().size() == 2; }, 10000));
    // Its answer fills page 2 and the members become compare faces of the
    // recorder still open; the busy indicator ends.
    EXPECT_TRUE(waitUntil([&] { return stripKeySet() == QSet<QString>{"G:5013", "G:5014"}; }, 15000))
        << stripKeys().join(",").toStdString();
    EXPECT_TRUE(waitUntil([&] { return keysOn(web2()).size() == 14; }, 15000)) << keysOn(web2()).size();
    EXPECT_TRUE(waitUntil([&] { return hooks->busyHidden > 0; }, 5000));
    EXPECT_EQ(keysOn(web1()).size(), 14) << "the library's own records of every member";
}

TEST_F(CompareSim, AnAddOneRecorderFailsWithoutAnswerStillEndsItsBatchAndRedraws)
{
    startSite();
    openTab();
    tick({web1(), web2()});
    // The second recorder's web server fails the add: the web client's
    // failure names no request.
    sim2.command("http_api", "mode", {{"path", kAddPath}, {"mode", "error"}, {"status", 500}});
    // Time runs on as it does, and the test jumps it forward past the
    // give-up instead of waiting that out.
    yd::ShiftedClock clock(QDateTime::currentDateTime());
    const yd::ScopedClock scoped(clock);
    hooks->busyHidden = 0;
    makeFiles(1);
    click(tab->form().m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return keysOn(web1()) == QStringList{"L:1"}; }, 15000));
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonValue &r : sim2.command("http_api", "requests").value("requests").toArray())
            if (r.toObject().value("path").toString() == kAddPath && r.toObject().value("done").toBool())
                return true;
        return false;
    }, 15000));
    // The failure has reached the tab, and what it set off has run.
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(strip()->count(), 0) << "the batch still waits for the failed recorder";
    EXPECT_EQ(YdFaceIDCompare::of(tab.get())->pendingBatches(), 1);
    // Once no answer can come any more, the batch ends as failed: the panel
    // shows what the recorder that answered took, the busy indicator ends.
    clock.advance(YdFaceIDCompare::kBatchGiveUpMs);
    EXPECT_TRUE(waitUntil([&] { return strip()->count() == 1; }, 15000));
    EXPECT_EQ(stripKeys(), QStringList{"L:1"});
    EXPECT_EQ(YdFaceIDCompare::of(tab.get())->pendingBatches(), 0);
    EXPECT_GT(hooks->busyHidden, 0);
}

TEST_F(CompareSim, TheLibraryRecorderTickedAgainGetsThePicturesAddedWhileItWasAway)
{
    startSite();
    setState(sim1, {{"ai_cmp_groups", QJsonObject{{"5", 3}}}});
    web1()->m_faceGroups.insert(5, QJsonObject{{"Id", 5}, {"Name", "Staff"}});
    openTab();
    tick({web1(), web2()});
    const YdFaceID::Form &f = tab->form();
    AlarmGrpWidget *popup = tab->comparePicGroupWidget();
    click(f.m_btnpicgrps);
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible() && popup->list()->count() >= 1; }, 5000));
    for (int i = 0; i < popup->list()->count(); ++i)
        if (popup->list()->item(i)->text() == "Staff")
            popup->list()->item(i)->setCheckState(Qt::Checked);
    popup->hide();
    ASSERT_TRUE(waitUntil([&] { return keysOn(web2()).size() == 3; }, 20000));
    const int addsBefore = httpState(sim1).value("ai_cmp_adds").toArray().size();

    // Away from the tab, the library's recorder misses a picture added now.
    tick({web1()});
    ASSERT_TRUE(waitUntil([&] { return tab->devices() == QList<DeviceIteminfo *>{web2()}; }, 5000));
    makeFiles(1);
    click(f.m_pBtnAdd);
    ASSERT_TRUE(waitUntil([&] { return keysOn(web2()).contains("L:1"); }, 15000));
    EXPECT_FALSE(keysOn(web1()).contains("L:1"));

    // Ticked again it gets that picture, and only what it has no record of.
    tick({web1()});
    ASSERT_TRUE(waitUntil([&] { return keysOn(web1()).contains("L:1"); }, 15000)) << keysOn(web1()).join(",").toStdString();
    const QJsonArray adds = httpState(sim1).value("ai_cmp_adds").toArray();
    ASSERT_EQ(adds.size(), addsBefore + 1);
    EXPECT_EQ(adds.last().toObject().value("Count").toInt(), 1);
    EXPECT_EQ(keysOn(web1()).size(), 4);
    EXPECT_EQ(tab->comparePicMap().at("G:5001").at(web1()).value("Name").toString(), "Member 5001")
        << "its own member record stays";
}
