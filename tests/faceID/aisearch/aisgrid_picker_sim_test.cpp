// The device face-picture picker against a simulated recorder: the first
// search of today, pages of snapped faces fetched one id a request, the
// pager and typed pages, the day shifts, the face groups, collecting
// pictures into the strip and handing them back, duplicates and late or
// failed answers, the SDK connection's one request a page, and the picker
// as the face dialogs' captured-picture choice.

#include "aisgrid_support.h"
#include "date_text.h"

#include "alarmprocesswidgets.h"
#include "facepickers.h"
#include "facepictures.h"
#include "seldevfacepicdialog.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydfaceimagewidget.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydsearchpicwidget.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"
#include "ydwaitingdialog.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace aisgridtest;
using yd::test::waitUntil;

namespace aisgrid_picker {

// Serves three uses: picking the detail requests out of the recorded traffic, naming the path
// whose answers are delayed, and keying the result code that makes those answers fail.
const char kById[] = "/API/AI/SnapedFaces/GetById";

// Fixture that owns at most one picker at a time. The helpers read it through the dialog's own
// form, so they may be called only between open() and the reset of the pointer.
class PickerSim : public RecorderSim {
protected:
    // The picker goes first, while the recorder set up by the base class still exists. The busy
    // indicator is shared through a static accessor, so a wait left over from a test that ended
    // early has to be hidden here or it would show as busy in the next test.
    void TearDown() override
    {
        picker.reset();
        ydPicSelwidget::busy()->hideWaiting();
        RecorderSim::TearDown();
    }
    // Opens the picker for the recorder and waits for its first page (or
    // for its first search to end).
    SelDevFacePicDialog *open(bool waitForPage = true)
    {
        // Set before the dialog is built, because its first search starts on opening and the list
        // request carries this flag as Engine.
        facePickFlag = 1;
        picker = std::make_unique<SelDevFacePicDialog>(dev);
        picker->resize(1130, 760);
        picker->show();
        // Pass false when no tile will come, or when the test itself has to supply the answers. On
        // a timeout the failure is recorded and the picker is still returned, since a gtest ASSERT
        // cannot be used in a function that returns a value.
        if (waitForPage) {
            EXPECT_TRUE(waitUntil([&] { return !grid()->tiles().isEmpty(); }, 20000));
        }
        return picker.get();
    }
    YdSearchPicWidget *grid() const { return picker->form().m_pSearchPic; }
    // Ids in tile order. They are kept as variants, because a device may send numbers or strings,
    // and are turned into text here for easy comparison.
    QStringList tileIds() const
    {
        QStringList out;
        for (YdFaceImageWidget *t : grid()->tiles())
            out << t->m_id.toString();
        return out;
    }
    // Counts waits rather than looking at a window, so it stays true until the last outstanding
    // wait has ended.
    bool busy() const { return ydPicSelwidget::busy()->pendingWaits() > 0; }
    // Replaces the whole text and then sends a real Return key, so the page number is taken along
    // the same path as when an operator types it.
    void pressEnterOnPage(const QString &page)
    {
        picker->form().m_pEditPage->setText(page);
        QTest::keyClick(picker->form().m_pEditPage, Qt::Key_Return);
    }
    std::unique_ptr<SelDevFacePicDialog> picker;
};

// Follows one opening through its three stages: one search that yields a count, one list request
// that yields all ids, then the details of the ids on the shown page. The later tests rely on
// these stages and vary one of them.
TEST_F(PickerSim, OpeningSearchesTodayOnEveryChannelAndShowsTheFirstPage)
{
    // 15 faces on each of two channels make 30, two more than the 28 that fit on a page, so there
    // is a short second page to visit.
    snapToday(15, {0, 2}); // 30 faces
    SelDevFacePicDialog *p = open();
    const SelDevFacePicDialog::Form &f = p->form();
    EXPECT_FALSE(f.m_pBtnSearch->isEnabled()) << "until the operator clicks in the tree";
    EXPECT_EQ(f.m_pRightStack->currentIndex(), 1);
    const QList<QJsonObject> searches = bodies("/API/AI/SnapedFaces/Search");
    ASSERT_EQ(searches.size(), 1);
    const QJsonObject search = searches.first().value("data").toObject();
    EXPECT_EQ(searches.first().value("msgType").toString(), "AI_searchSnapedFaces");
    EXPECT_EQ(search.value("MsgId").toString(), "SelDevPicDialog_searchSnapedFaces_ZEZ");
    const QString today = formatDate(QDate::currentDate(), "yyyy-MM-dd");
    EXPECT_EQ(search.value("StartTime").toString(), today + " 00:00:00");
    EXPECT_EQ(search.value("EndTime").toString(), today + " 23:59:59");
    // All four channels are asked although only 0 and 2 have faces: the opening search goes by the
    // channel list, not by where pictures exist.
    EXPECT_EQ(search.value("Chn").toArray(), (QJsonArray{0, 1, 2, 3}));
    for (const char *k : {"WithRecord", "Engine"})
        EXPECT_EQ(search.value(k), QJsonValue(1)) << k;
    EXPECT_EQ(search.value("Similarity"), QJsonValue(-1));
    EXPECT_EQ(search.value("count"), QJsonValue(0));

    const QList<QJsonObject> index = bodies("/API/AI/SnapedFaces/GetByIndex");
    ASSERT_EQ(index.size(), 1);
    const QJsonObject idx = index.first().value("data").toObject();
    // The list request covers the whole result of 30, not just one page. Paging begins only with
    // the detail requests.
    EXPECT_EQ(idx.value("Count"), QJsonValue(30));
    EXPECT_EQ(idx.value("Engine"), QJsonValue(1)) << "the picking flag";
    EXPECT_EQ(idx.value("WithBackgroud"), QJsonValue(0));
    EXPECT_EQ(idx.value("MatchedFaces"), QJsonValue(0));

    // One id a request through the queue, 28 of them, and the page shows
    // when the last is in.
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28; }, 20000));
    const QList<QJsonObject> byId = bodies(kById);
    ASSERT_EQ(byId.size(), 28);
    // The requests must go out in list order with a single id each. The number is padded to five
    // digits, so i = 7 expects the array holding S00007.
    for (int i = 0; i < 28; ++i) {
        const QJsonObject d = byId.at(i).value("data").toObject();
        EXPECT_EQ(d.value("UUIds").toArray(), QJsonArray{QStringLiteral("S%1").arg(i, 5, 10, QChar('0'))}) << i;
        EXPECT_EQ(d.value("WithFaceImage"), QJsonValue(1));
        EXPECT_EQ(d.value("WithFeature"), QJsonValue(1));
    }
    EXPECT_EQ(p->pending(), 0);
    EXPECT_FALSE(busy()) << "the page ends the busy indicator";
    // 30 faces at 28 a page round up to 2 pages. The label and the edit field count from 1,
    // whereas page() counts from 0.
    EXPECT_EQ(f.m_pLabPage->text(), "/2");
    EXPECT_EQ(f.m_pEditPage->text(), "1");
    EXPECT_FALSE(f.m_pBtnFirst->isEnabled());
    EXPECT_FALSE(f.m_pBtnPrev->isEnabled());
    EXPECT_TRUE(f.m_pBtnNext->isEnabled());
    EXPECT_TRUE(f.m_pBtnLast->isEnabled());

    // The tiles show the simulator's own pictures, in the picking kind,
    // with the faces' UTC times.
    const QList<YdFaceImageWidget *> tiles = grid()->tiles();
    EXPECT_EQ(tiles.first()->displayKind(), 2);
    // The tile holds the decoded bytes while the simulator hands out base64 text, hence the
    // decoding before the comparison. First and last tile together show that pictures and
    // positions stay in step over the page.
    EXPECT_EQ(tiles.first()->picture()->picData(), QByteArray::fromBase64(simulatorJpeg(0).toLatin1()));
    EXPECT_EQ(tiles.at(27)->picture()->picData(), QByteArray::fromBase64(simulatorJpeg(27).toLatin1()));
    // A set drops equal pictures, so its size reaches 28 only if no two tiles show the same one.
    QSet<QByteArray> distinct;
    for (YdFaceImageWidget *t : tiles) {
        EXPECT_FALSE(QImage::fromData(t->picture()->picData()).isNull());
        distinct.insert(t->picture()->picData());
    }
    EXPECT_EQ(distinct.size(), 28);
    // ImageMagick reads them as the JPEGs they are.
    yd::test::TempDir pictures;
    // The picture goes through a file because the external program is given a path. If identify
    // cannot be started, waitForFinished returns false and the test stops at the assertion below.
    const QString file = pictures.write("face.jpg", tiles.at(5)->picture()->picData());
    QProcess identify;
    identify.start("identify", {"-format", "%m %w %h", file});
    ASSERT_TRUE(identify.waitForFinished(20000));
    EXPECT_EQ(QString::fromLatin1(identify.readAllStandardOutput()).trimmed(), "JPEG 96 128");
    EXPECT_EQ(tiles.first()->timeText(), today + " 08:00:00");
    p->grab().save(screenshotPath("aisearch_face_picker.png"));

    // The last page asks for the two ids left.
    sim.command("http_api", "clear");
    // The recorded requests were cleared just before, so the count of 2 below covers this page
    // alone and not the 28 requests of page one.
    QTest::mouseClick(f.m_pBtnLast, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 2; }, 20000));
    EXPECT_EQ(bodies(kById).size(), 2);
    EXPECT_EQ(tileIds(), (QStringList{"S00028", "S00029"}));
    EXPECT_EQ(f.m_pEditPage->text(), "2");
    EXPECT_TRUE(f.m_pBtnFirst->isEnabled());
    EXPECT_FALSE(f.m_pBtnNext->isEnabled());
    // Next on the last page does nothing at all.
    sim.command("http_api", "clear");
    // The button is disabled on the last page and would ignore a mouse click. Emitting the signal
    // reaches the connected code anyway and shows that it checks the page range itself.
    emit f.m_pBtnNext->clicked();
    QApplication::processEvents();
    EXPECT_TRUE(bodies(kById).isEmpty());

    // A click on the device's own row only enables the search button.
    const QModelIndex deviceRow = p->proxy()->index(0, 0);
    // Makes sure that the first row really is the device before it is clicked; a click on another
    // row could start a load and spoil the checks that follow.
    ASSERT_EQ(deviceRow.data().toString(), dev->m_name);
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // tree widget.
    QTest::mouseClick(f.faceTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      f.faceTree->visualRect(deviceRow).center());
    QApplication::processEvents();
    EXPECT_TRUE(f.m_pBtnSearch->isEnabled());
    // Nothing has been requested since the clear above, by any path, so the click on the device
    // neither searched nor loaded a page.
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(grid()->tiles().size(), 2);
}

TEST_F(PickerSim, NothingFoundResetsThePager)
{
    snapToday(0, {0});
    // Opened without waiting for a page, since an empty result never produces a tile.
    SelDevFacePicDialog *p = open(false);
    // Both conditions are needed: the picker may not be busy yet before the search goes out, and a
    // sent search alone does not mean that its answer has been handled.
    ASSERT_TRUE(waitUntil([&] { return bodies("/API/AI/SnapedFaces/Search").size() == 1 && !busy(); }, 20000));
    QApplication::processEvents();
    const SelDevFacePicDialog::Form &f = p->form();
    EXPECT_EQ(f.m_pLabPage->text(), "/1");
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget *b : {static_cast<QWidget *>(f.m_pBtnFirst), static_cast<QWidget *>(f.m_pBtnPrev),
                       static_cast<QWidget *>(f.m_pBtnNext), static_cast<QWidget *>(f.m_pBtnLast)})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(grid()->tiles().isEmpty());
    EXPECT_TRUE(bodies("/API/AI/SnapedFaces/GetByIndex").isEmpty()) << "nothing more is asked";
    EXPECT_TRUE(p->foundUuids().isEmpty());
    EXPECT_TRUE(toasts.text().isEmpty()) << "no match is no failure";
}

TEST_F(PickerSim, TypedPagesAndChannelChoice)
{
    // 19 faces on each of two channels make 38: a full page of 28 and a second one of 10.
    snapToday(19, {1, 3}); // 38 faces, two pages
    SelDevFacePicDialog *p = open();
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28; }, 20000));
    // The two values just outside the valid range of 1 to 2. The toasts are cleared on each turn,
    // so the second value cannot pass on the message left by the first.
    for (const QString &bad : {QStringLiteral("0"), QStringLiteral("3")}) {
        toasts.clear();
        sim.command("http_api", "clear");
        pressEnterOnPage(bad);
        EXPECT_EQ(toasts.text(), languageText(192)) << bad.toStdString();
        EXPECT_EQ(p->page(), 0);
        EXPECT_TRUE(bodies(kById).isEmpty());
        EXPECT_TRUE(p->isVisible()) << "Return never closes the picker";
    }
    // A valid entry is shifted by one: typed 2 becomes page() 1, which starts at id 28 and shows
    // the remaining 38 - 28 = 10 faces.
    pressEnterOnPage("2");
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 10; }, 20000));
    EXPECT_EQ(p->page(), 1);
    EXPECT_EQ(tileIds().first(), "S00028");

    // No channel checked: no search.
    toasts.clear();
    sim.command("http_api", "clear");
    // Whatever state this click leaves the items in, the loop after it unchecks each one, so the
    // search starts with no channel at all.
    p->channels()->selectAllBox()->click();
    for (int i = 0; i < p->channels()->list()->count(); ++i)
        p->channels()->list()->item(i)->setCheckState(Qt::Unchecked);
    // Called directly because nothing in the tree has been clicked in this test, and until then
    // the search button is disabled.
    p->OnSearchBtnClick();
    EXPECT_EQ(toasts.text(), languageText(605));
    EXPECT_TRUE(bodies("/API/AI/SnapedFaces/Search").isEmpty());
    // One channel: only its faces.
    p->channels()->list()->item(3)->setCheckState(Qt::Checked);
    // The search starts over from the first page: channel 3 alone has 19 faces, which fit on one
    // page, so the pager falls back from two pages to one.
    p->OnSearchBtnClick();
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 19; }, 20000));
    EXPECT_EQ(bodies("/API/AI/SnapedFaces/Search").last().value("data").toObject().value("Chn").toArray(),
              QJsonArray{3});
    EXPECT_EQ(p->form().m_pLabPage->text(), "/1");
}

// Checks the arithmetic of the previous and next buttons on fixed dates, so the result does not
// depend on the day the test runs. The windows hold no faces; only the times in the search request
// matter.
TEST_F(PickerSim, DayShiftsMoveTheWindowBySpan)
{
    snapToday(1, {0});
    SelDevFacePicDialog *p = open();
    const SelDevFacePicDialog::Form &f = p->form();
    // Each entry carries its span in days as item data: rows 0 to 6 hold 1 to 7 days and row 7
    // holds 30.
    ASSERT_EQ(f.m_pComDay->count(), 8);
    EXPECT_EQ(f.m_pComDay->itemData(0).toInt(), 1);
    EXPECT_EQ(f.m_pComDay->itemData(6).toInt(), 7);
    EXPECT_EQ(f.m_pComDay->itemData(7).toInt(), 30);
    EXPECT_EQ(f.m_pComDay->itemText(6), languageText(911));
    struct Case {
        const char *name;
        bool next;
        const char *fromStart, *fromEnd, *start, *end;
    };
    // The new window touches the old one without overlapping it and counts both end days. Next
    // week from 1 May starts on 2 May and ends on 8 May, seven days. Previous week from 2 May ends
    // on 1 May and starts on 25 April. The last case crosses the end of a year.
    const Case cases[] = {
        {"next week", true, "2024-05-01 00:00:00", "2024-05-01 23:59:59", "2024-05-02 00:00:00", "2024-05-08 23:59:59"},
        {"previous week", false, "2024-05-02 00:00:00", "2024-05-08 23:59:59", "2024-04-25 00:00:00",
         "2024-05-01 23:59:59"},
        {"next day", true, "2024-12-31 00:00:00", "2024-12-31 23:59:59", "2025-01-01 00:00:00", "2025-01-01 23:59:59"},
    };
    for (const Case &c : cases) {
        // The span is taken from the case name: names ending in "day" select row 0, one day, and
        // the others row 6, seven days. A new case has to follow this naming.
        f.m_pComDay->setCurrentIndex(QString(c.name).endsWith("day") ? 0 : 6);
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        f.m_pDateStart->setDateTime(parseDateTime(c.fromStart, format));
        f.m_pDateEnd->setDateTime(parseDateTime(c.fromEnd, format));
        sim.command("http_api", "clear");
        // The shift buttons search by themselves, so a request is expected without the search
        // button being pressed.
        QTest::mouseClick(c.next ? f.m_pBtnNextDay : f.m_pBtnPrevDay, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !bodies("/API/AI/SnapedFaces/Search").isEmpty() && !busy(); }, 20000));
        const QJsonObject d = bodies("/API/AI/SnapedFaces/Search").first().value("data").toObject();
        EXPECT_EQ(d.value("StartTime").toString(), c.start) << c.name;
        EXPECT_EQ(d.value("EndTime").toString(), c.end) << c.name;
    }
}

TEST_F(PickerSim, CollectedPicturesGoBackToTheOpener)
{
    // Three faces on each of two channels give six tiles, few enough for a single page.
    snapToday(3, {0, 1});
    setDevice({{"ai_face_groups", QJsonArray{QJsonObject{{"Id", 4}, {"Name", "Stranger"}},
                                             QJsonObject{{"Id", 7}, {"Name", "Staff"}}}},
               {"ai_group_faces", QJsonObject{{"7", 30}}}});
    // Uses the same id 7 as the simulator's group list, so that the Staff row leads to the 30
    // faces stored under that id.
    dev->m_aiGroupMap.insert(7, QStringLiteral("Staff"));
    // Fills both hooks used below, the face dialogs' device picker and the strip's snapshot
    // picker.
    installDeviceFacePicker();
    QList<QJsonObject> picked;
    bool flagWhileOpen = false;
    bool okKeptOpen = false;
    QStringList groupPageChecks;
    // Registered ahead of the call that opens the dialog, because that call returns only after the
    // dialog has closed. What the handler sees is kept in the locals above and checked afterwards.
    onNextDialog([&](Dialog_Base *frame) {
        auto *p = qobject_cast<SelDevFacePicDialog *>(frame->content());
        // An ASSERT inside this lambda leaves only the lambda; the test body after it still runs.
        ASSERT_TRUE(p);
        EXPECT_EQ(frame->titleBar()->titleLabel()->text(), languageText(610));
        flagWhileOpen = facePickFlag == 1;
        YdSearchPicWidget *g = p->form().m_pSearchPic;
        ASSERT_TRUE(waitUntil([&] { return g->tiles().size() == 6; }, 20000));
        // OK with nothing collected keeps the picker open.
        QTest::mouseClick(p->form().m_pBtnOK, Qt::LeftButton);
        okKeptOpen = frame->isVisible();
        // Checking copies once; unchecking takes it out.
        g->tiles().at(0)->checkBox()->click();
        g->tiles().at(1)->checkBox()->click();
        g->tiles().at(1)->checkBox()->click();
        g->tiles().at(1)->checkBox()->click();
        g->tiles().at(2)->checkBox()->click();
        g->tiles().at(2)->checkBox()->click();
        EXPECT_EQ(p->form().facePicWidget->getSelPicList().size(), 2);
        // Two of the six shown tiles are checked, so the select-all box is neither on nor off.
        EXPECT_EQ(p->form().m_pChkAllEx->checkState(), Qt::PartiallyChecked);

        // The group item: its members, 28 a page, the strip's ones checked.
        ydTreeModel *t = ydTreeModel::instance();
        QModelIndex staff;
        // The groups sit one level below the top rows, so each top row's children are searched by
        // name. This walks the source model, which does not depend on what the tree view currently
        // filters or sorts.
        for (int r = 0; r < t->rowCount(); ++r) {
            const QModelIndex node = t->index(r, 0);
            for (int i = 0; i < t->rowCount(node); ++i)
                if (t->index(i, 0, node).data().toString() == "Staff")
                    staff = t->index(i, 0, node);
        }
        ASSERT_TRUE(staff.isValid());
        // The view shows the proxy, so the source index has to be mapped before its rectangle can
        // be asked for.
        const QModelIndex shown = p->proxy()->mapFromSource(staff);
        ASSERT_TRUE(shown.isValid());
        QTest::mouseClick(p->form().faceTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          p->form().faceTree->visualRect(shown).center());
        ASSERT_TRUE(waitUntil([&] { return g->tiles().size() == 28; }, 20000));
        // The right-hand stack shows page 0 for group members and page 1 for snapped faces.
        EXPECT_EQ(p->form().m_pRightStack->currentIndex(), 0);
        EXPECT_TRUE(p->form().m_pBtnSearch->isEnabled());
        EXPECT_EQ(p->form().m_pLabPage->text(), "/2");
        g->tiles().at(4)->checkBox()->click();
        // The strip belongs to the picker and not to the shown page: the two snapped faces stay
        // collected while the group is open, and the member makes three.
        EXPECT_EQ(p->form().facePicWidget->getSelPicList().size(), 3);
        // Shown again: the collected member is checked.
        p->doTreeItemClicked(staff);
        ASSERT_TRUE(waitUntil([&] { return g->tiles().size() == 28 && g->tiles().at(4)->isChecked(); }, 20000));
        // For group members the tile's text is the person's name rather than a time. Tile 4 is the
        // fifth member, so only "Person 5" may be gathered here.
        for (YdFaceImageWidget *tile : g->tiles())
            if (tile->isChecked())
                groupPageChecks << tile->timeText();
        // The name filter hides tiles instead of removing them, so the positions stay valid. The
        // lower-case text still matches "Person 5", which shows that case is ignored.
        p->form().m_pEditName->setText("person 5");
        EXPECT_TRUE(g->tiles().at(4)->isVisible());
        EXPECT_FALSE(g->tiles().at(0)->isVisible());
        frame->grab().save(screenshotPath("aisearch_face_picker_groups.png"));
        QTest::mouseClick(p->form().m_pBtnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(facepic::devicePicker());
    // The handler above runs inside this call. It returns true because OK was pressed with
    // pictures in the strip, and the collected objects arrive in the last argument.
    EXPECT_TRUE(facepic::devicePicker()(dev, nullptr, picked));
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_EQ(facePickFlag, 0) << "back to 0 once the picker closed";
    EXPECT_TRUE(okKeptOpen);
    EXPECT_EQ(groupPageChecks, QStringList{"Person 5"});
    ASSERT_EQ(picked.size(), 3);
    // The result keeps the order of collecting, snapped faces before the member here. bFaceImage
    // tells the two kinds apart: a snapped face brings FaceImage and Feature, a library member
    // brings Name and Image1.
    EXPECT_TRUE(picked.at(0).value("bFaceImage").toBool());
    EXPECT_EQ(picked.at(0).value("UUId").toString(), "S00000");
    EXPECT_EQ(picked.at(0).value("FaceImage").toString(), simulatorJpeg(0));
    EXPECT_FALSE(picked.at(0).value("Feature").toString().isEmpty()) << "the comparison takes the feature";
    EXPECT_EQ(picked.at(1).value("UUId").toString(), "S00001") << "checked, unchecked and checked again";
    EXPECT_FALSE(picked.at(2).value("bFaceImage").toBool());
    EXPECT_EQ(picked.at(2).value("Name").toString(), "Person 5");
    EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(picked.at(2).value("Image1").toString().toLatin1())).isNull());
    // The face tree is gone with the picker.
    EXPECT_EQ(tree->faceLibraryNodeCount(), 0);

    // The strip's snapshot choice runs the same picker; closing it takes nothing.
    ASSERT_TRUE(ydPicSelwidget::snapPicker());
    // Closes the frame by its title bar instead of OK, which has to give false and leave the list
    // empty.
    onNextDialog([](Dialog_Base *frame) { frame->titleBar()->closeButton()->click(); });
    QList<QJsonObject> none;
    EXPECT_FALSE(ydPicSelwidget::snapPicker()(dev, QJsonObject(), nullptr, none));
    EXPECT_TRUE(none.isEmpty());
    // The hooks outlive the test, so they are emptied to keep later tests from finding this picker
    // installed.
    facepic::devicePicker() = {};
    ydPicSelwidget::snapPicker() = {};
}

TEST_F(PickerSim, ADuplicateInADetailAnswerIsDroppedAndThePageStillShows)
{
    snapToday(2, {0});
    // Set before the picker opens, so that its very first page meets the duplicate. Each id may
    // still appear only once.
    setDevice({{"ai_snap_duplicate", true}});
    open();
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 2; }, 20000));
    EXPECT_EQ(tileIds(), (QStringList{"S00000", "S00001"}));
    EXPECT_FALSE(busy());
}

// Snapshots overwritten on the recorder between the list and the detail
// requests come back as empty answers: the page shows the others.
TEST_F(PickerSim, ADetailAnswerWithoutItsRecordStillEndsThePage)
{
    struct Case {
        const char *what;
        QStringList gone;
        QStringList want;
    };
    // The position matters because the page is shown when its last answer is in: an empty last
    // answer must still trigger that. With every record gone, the new page is blank and has to
    // replace the old tiles.
    const Case cases[] = {
        {"the first of the page", {"S00000"}, {"S00001", "S00002"}},
        {"the last of the page", {"S00002"}, {"S00000", "S00001"}},
        {"every one", {"S00000", "S00001", "S00002"}, {}},
    };
    snapToday(3, {0});
    SelDevFacePicDialog *p = open();
    // A full page is shown first, so that tiles wrongly left over from it would be noticed in the
    // cases below.
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 3; }, 20000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setDevice({{"ai_snap_gone", QJsonArray::fromStringList(c.gone)}});
        sim.command("http_api", "clear");
        p->OnSearchBtnClick();
        // The tile count cannot be waited for, since it differs by case and may be zero. pending()
        // is also 0 before the details are asked, so the three requests have to be seen first.
        ASSERT_TRUE(waitUntil([&] { return bodies(kById).size() == 3 && p->pending() == 0 && !busy(); }, 20000));
        QApplication::processEvents();
        if (!c.want.isEmpty())
            EXPECT_EQ(tileIds(), c.want);
        else
            EXPECT_TRUE(grid()->tiles().isEmpty()) << "no tile of the page before";
    }
}

TEST_F(PickerSim, LateAnswersOfAnEarlierPageDoNotLandOnTheNextOne)
{
    snapToday(15, {0, 1}); // 30 faces
    SelDevFacePicDialog *p = open();
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28; }, 20000));
    // Page 2 is asked and waits for its answers while an answer of page 1
    // comes in late.
    sim.command("http_api", "mode", {{"path", kById}, {"mode", "auto"}, {"delay", 0.8}});
    QTimer::singleShot(200, [&] {
        // A well-formed, successful answer whose only flaw is its id: S00003 belongs to page 1.
        // The picker has to go by the id, because the message id is the same for every page.
        const QJsonObject late{{"data", QJsonObject{{"MsgId", "SelDevPicDialog_getSnapedFacesById_ZEZ"},
                                                    {"Result", 0},
                                                    {"SnapedFaceInfo",
                                                     QJsonArray{QJsonObject{{"UUId", "S00003"}, {"Chn", 0},
                                                                            {"StartTime", 1}, {"FaceImage", ""}}}}}}};
        // Hands the answer to the picker through the hub's signal without any request behind it.
        // If it were counted, pending() would drop to 1 and the page would be finished one face
        // short.
        emit hub->SelDevPicDialog_Req(late);
        EXPECT_EQ(p->pending(), 2) << "the late answer counts for nothing";
    });
    QTest::mouseClick(p->form().m_pBtnNext, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 2; }, 20000));
    EXPECT_EQ(tileIds(), (QStringList{"S00028", "S00029"}));
}

TEST_F(PickerSim, FailedDetailAnswersEndTheWaitAndKeepWhatArrived)
{
    snapToday(3, {0});
    SelDevFacePicDialog *p = open();
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 3; }, 20000));
    // Every detail answer fails: the failure toast, no page, no wait left.
    setDevice({{"ai_result", QJsonObject{{kById, 5}}}});
    sim.command("http_api", "clear");
    p->OnSearchBtnClick();
    // Each failed answer must still be counted as received; otherwise pending() would never reach
    // 0 and the busy indicator would stay.
    ASSERT_TRUE(waitUntil([&] { return bodies(kById).size() == 3 && p->pending() == 0 && !busy(); }, 20000));
    EXPECT_EQ(toasts.text(), languageText(1201));
    EXPECT_TRUE(grid()->tiles().isEmpty());

    // The first answer arrives, the two after it fail: the one that arrived shows.
    setDevice({{"ai_result", QJsonObject()}});
    // The delay leaves the 20 ms poll enough time to act between the first answer and the second.
    sim.command("http_api", "mode", {{"path", kById}, {"mode", "auto"}, {"delay", 0.4}});
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Three requests are open at first, so 2 means that exactly one answer has arrived. From
        // then on the recorder fails the rest, and stopping the timer makes the switch happen
        // once.
        if (p->pending() == 2) {
            poll.stop();
            setDevice({{"ai_result", QJsonObject{{kById, 5}}}});
        }
    });
    poll.start();
    p->OnSearchBtnClick();
    ASSERT_TRUE(waitUntil([&] { return p->pending() == 0 && !busy(); }, 20000));
    QApplication::processEvents();
    EXPECT_EQ(tileIds(), QStringList{"S00000"});
}

// Over the SDK connection a page is one request with every id of it.
TEST_F(PickerSim, OverTheSdkConnectionAPageIsOneRequest)
{
    struct TunnelEnv : apitest::RecordingApiEnv {
        QList<QJsonObject> sent;
        // Stands in for the SDK's send: it keeps each request as parsed JSON, in order, and
        // returns 0 for success. Nothing answers by itself, so each test has to feed the replies.
        int sendSessionData(DeviceIteminfo *, void *, const char *bytes, int length) override
        {
            sent << QJsonDocument::fromJson(QByteArray(bytes, length)).object();
            return 0;
        }
    } tunnel;
    // A connection and session that only the fake environment sees.
    struct SdkOnly {
        DeviceIteminfo *d;
        DeviceApiEnv *restore;
        // The connection and session are mere non-null markers and must never be dereferenced; the
        // fake send ignores both.
        SdkOnly(DeviceIteminfo *device, DeviceApiEnv *env, DeviceApiEnv *back) : d(device), restore(back)
        {
            DeviceApiEnv::install(env);
            d->m_portType = 2;
            d->m_conn = reinterpret_cast<ydDev *>(0x1);
            d->m_httpClientSession = reinterpret_cast<void *>(0x2);
        }
        // Runs on an early return from a failed ASSERT too. The object is declared after the
        // tunnel and so destroyed before it, which means the environment is put back while the
        // fake one still exists.
        ~SdkOnly()
        {
            d->m_conn = nullptr;
            d->m_httpClientSession = nullptr;
            d->m_portType = 0;
            DeviceApiEnv::install(restore);
        }
    } sdkOnly(dev, &tunnel, &apiEnv);
    const auto answer = [&](const QJsonObject &data) {
        hub->routeTunnelReply(QJsonDocument(QJsonObject{{"data", data}}).toJson(), dev);
    };
    QJsonArray index;
    // Ids alternate between numbers and strings: 1000, "T1", 1002, "T3" and so on. An id turned
    // into the other type on its way through the picker would no longer equal what the device
    // sent.
    for (int i = 0; i < 30; ++i)
        index.append(i % 2 ? QJsonValue(QStringLiteral("T%1").arg(i)) : QJsonValue(1000 + i));
    // The device answers each request as it arrives (the busy indicator
    // waits inside the picker meanwhile).
    QTimer device;
    device.setInterval(10);
    int answered = 0;
    QObject::connect(&device, &QTimer::timeout, [&] {
        // Handles at most one request per tick, and only when there is one beyond those already
        // answered.
        if (tunnel.sent.size() <= answered)
            return;
        ++answered;
        if (answered == 1) {
            answer({{"MsgId", "SelDevPicDialog_searchSnapedFaces_ZEZ"}, {"Result", 0}, {"Count", 30}});
        } else if (answered == 2) {
            QJsonArray brief;
            for (const QJsonValue &v : index)
                brief.append(QJsonObject{{"UUId", v}});
            answer({{"MsgId", "SelDevPicDialog_getSnapedFaces_ZEZ"}, {"Result", 0}, {"SnapedFaceInfo", brief}});
        } else if (answered == 3) {
            QJsonArray faces;
            for (int i = 0; i < 28; ++i)
                faces.append(QJsonObject{{"UUId", index.at(i)}, {"Chn", 0}, {"StartTime", 100 + i},
                                         {"FaceImage", pictureText(QColor::fromHsv(i * 10, 200, 200))}});
            answer({{"MsgId", "SelDevPicDialog_getSnapedFacesById_ZEZ"}, {"Result", 0}, {"SnapedFaceInfo", faces}});
        }
    });
    device.start();
    open(false);
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28; }, 10000));
    // Search, list and one detail request: three in all, where the same page over HTTP takes 30,
    // one search, one list and 28 details.
    ASSERT_EQ(tunnel.sent.size(), 3);
    EXPECT_EQ(tunnel.sent.at(0).value("msgType").toString(), "AI_searchSnapedFaces");
    EXPECT_EQ(tunnel.sent.at(1).value("msgType").toString(), "AI_getSnapedFaces");
    EXPECT_EQ(tunnel.sent.at(2).value("msgType").toString(), "AI_getSnapedFacesById");
    EXPECT_EQ(tunnel.sent.at(2).value("data").toObject().value("UUIds").toArray(),
              QJsonArray::fromVariantList(index.toVariantList().mid(0, 28)))
        << "every id of the page, each with the type the device gave it";
    EXPECT_EQ(grid()->tiles().first()->m_id, QVariant(1000));
    EXPECT_FALSE(busy());
    EXPECT_TRUE(bodies(kById).isEmpty()) << "nothing over HTTP";
}

// A group chosen while a page's details are still on their way: their late
// answer must not replace the group's faces.
TEST_F(PickerSim, ALatePageAnswerDoesNotReplaceTheGroupChosenMeanwhile)
{
    struct TunnelEnv : apitest::RecordingApiEnv {
        QList<QJsonObject> sent;
        int sendSessionData(DeviceIteminfo *, void *, const char *bytes, int length) override
        {
            sent << QJsonDocument::fromJson(QByteArray(bytes, length)).object();
            return 0;
        }
    } tunnel;
    // A connection and session that only the fake environment sees, given
    // back however the test ends.
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] {
        dev->m_conn = nullptr;
        dev->m_httpClientSession = nullptr;
        dev->m_portType = 0;
        DeviceApiEnv::install(&apiEnv);
    }};
    DeviceApiEnv::install(&tunnel);
    dev->m_portType = 2;
    dev->m_conn = reinterpret_cast<ydDev *>(0x1);
    dev->m_httpClientSession = reinterpret_cast<void *>(0x2);
    dev->m_aiGroupMap.insert(7, QStringLiteral("Staff"));
    // Takes the object by value because it adds the success code before wrapping it, so callers
    // need not repeat Result.
    const auto answer = [&](QJsonObject data) {
        data.insert("Result", 0);
        hub->routeTunnelReply(QJsonDocument(QJsonObject{{"data", data}}).toJson(), dev);
    };
    const auto face = [](const QString &id, int n) {
        return QJsonObject{{"UUId", id}, {"Chn", 0}, {"StartTime", 100 + n},
                           {"FaceImage", pictureText(QColor::fromHsv(n * 40, 200, 200))}};
    };
    // Answers everything at once except the page details, which it holds;
    // meanwhile the operator chooses the group (the picker still waits for
    // the page).
    QJsonObject heldDetails;
    QModelIndex staff;
    int detailsAsked = 0;
    bool blankAfterLate = false;
    bool busyAfterLate = false;
    QTimer device;
    device.setInterval(10);
    int answered = 0;
    QObject::connect(&device, &QTimer::timeout, [&] {
        // The counter moves on before the reply is handed over, and the request is copied out of
        // the list. An answer may make the picker send again at once; the size is read anew on
        // each turn, so such a request is served in the same pass.
        while (answered < tunnel.sent.size()) {
            const QJsonObject asked = tunnel.sent.at(answered++);
            const QString kind = asked.value("msgType").toString();
            const QString id = asked.value("data").toObject().value("MsgId").toString();
            if (kind == "AI_searchSnapedFaces") {
                answer({{"MsgId", id}, {"Count", 30}});
            } else if (kind == "AI_getSnapedFaces") {
                QJsonArray brief;
                for (int n = 0; n < 30; ++n)
                    brief.append(QJsonObject{{"UUId", QStringLiteral("T%1").arg(n)}});
                answer({{"MsgId", id}, {"SnapedFaceInfo", brief}});
            } else if (kind == "AI_getSnapedFacesById") {
                QJsonArray faces;
                for (const QJsonValue &u : asked.value("data").toObject().value("UUIds").toArray())
                    faces.append(face(u.toString(), faces.size()));
                const QJsonObject reply{{"MsgId", id}, {"SnapedFaceInfo", faces}};
                // Counts detail requests over the whole test: 1 is the first page, whose answer is
                // held back, 2 is the same page loaded again after the group, and 3 is the next
                // page.
                if (++detailsAsked == 1) {
                    heldDetails = reply;
                    // Choosing the group is left to the event loop, so it does not happen in the
                    // middle of this handler. With the picker as context object, the call is
                    // dropped if the picker is gone by then.
                    QTimer::singleShot(0, picker.get(), [&] { picker->doTreeItemClicked(staff); });
                } else if (detailsAsked == 3) {
                    // The next page is awaited: the first page's answer comes late.
                    answer(heldDetails);
                    // Both values must be read between the two answers: after the real reply the
                    // page is filled and the wait is over, whatever the late one did.
                    blankAfterLate = grid()->tiles().isEmpty();
                    busyAfterLate = busy();
                    answer(reply);
                } else {
                    answer(reply);
                }
            } else if (kind == "AI_searchAddedFaces")
                answer({{"MsgId", id}, {"Count", 1}});
            else if (kind == "AI_getAddedFaces")
                answer({{"MsgId", id}, {"Count", 1}, {"FaceInfo", QJsonArray{QJsonObject{{"Id", 31}}}}});
            else if (kind == "AI_getAddedFacesById")
                answer({{"MsgId", id},
                        {"Count", 1},
                        {"FaceInfo", QJsonArray{QJsonObject{{"Id", 31}, {"Name", "Member 31"},
                                                            {"Image1", pictureText(Qt::darkCyan)}}}}});
        }
    });
    // Opened while the device timer is still off, so the search stays unanswered until the Staff
    // row is known. The handler needs that row as soon as the first details are asked for.
    SelDevFacePicDialog *p = open(false);
    for (int r = 0; r < tree->rowCount(); ++r) {
        const QModelIndex node = tree->index(r, 0);
        for (int i = 0; i < tree->rowCount(node); ++i)
            if (tree->index(i, 0, node).data().toString() == "Staff")
                staff = tree->index(i, 0, node);
    }
    ASSERT_TRUE(staff.isValid());
    QElapsedTimer clock;
    clock.start();
    device.start();

    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 1; }, 10000));
    // The wait for the forgotten page ends with it, well before its 35 s.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_FALSE(busy());
    ASSERT_EQ(grid()->tiles().first()->timeText(), "Member 31");
    // Proves that the scenario really took place; without a held answer the next step would send
    // nothing of interest.
    ASSERT_FALSE(heldDetails.isEmpty()) << "the first page's details were asked";

    // Delivered now that the group is on screen and no snapped page is awaited, so it has to be
    // ignored altogether.
    answer(heldDetails);
    QApplication::processEvents();
    ASSERT_EQ(grid()->tiles().size(), 1) << "the late snapped page replaced the group's faces";
    EXPECT_EQ(grid()->tiles().first()->timeText(), "Member 31");
    EXPECT_EQ(p->form().m_pRightStack->currentIndex(), 0);

    // Back to the snapped faces, then the next page: the first page's late
    // answer neither blanks the grid nor ends the next page's wait.
    QModelIndex snapped = staff.sibling(0, 0);
    // Row 0 under the same parent is the snapped-faces entry; its label is checked before it is
    // used.
    ASSERT_EQ(snapped.data().toString(), languageText(913));
    // Loads the first page again as the second detail request, which is answered normally.
    p->doTreeItemClicked(snapped);
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28; }, 10000));
    QTest::mouseClick(p->form().m_pBtnNext, Qt::LeftButton);
    // Compares ids rather than a count, so leftovers of the first page cannot pass for the last
    // two faces.
    ASSERT_TRUE(waitUntil([&] { return tileIds() == QStringList({"T28", "T29"}); }, 10000));
    // Confirms the numbering the handler relies on: the late answer was sent during the wait for
    // the next page and not at some other moment.
    EXPECT_EQ(detailsAsked, 3);
    EXPECT_FALSE(blankAfterLate) << "the late answer showed an empty page";
    EXPECT_TRUE(busyAfterLate) << "the late answer ended the next page's wait";
    // Destroyed here instead of in TearDown, so that the picker goes while the fake connection and
    // the locals used by the handlers still exist.
    picker.reset();
}

} // namespace aisgrid_picker
