// The snapped-face picker of the face-library screens against a simulated
// recorder: the search without and with query faces, compare faces made
// from checked results, pages of 28 fetched one id a request (one request a
// page over the SDK tunnel), the pager, the day steps, picking one or
// several pictures, and the picker as the face screens' snapshot choice.

#include "aisgrid_support.h"
#include "english_texts.h"
#include "date_text.h"

#include "repeatpickers.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydfaceconfigaddfacedialog.h"
#include "ydfaceimagewidget.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydrepeatselsnapedfacepicdialog.h"
#include "ydsearchpicwidget.h"
#include "ydwaitingdialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace aisgridtest;
using yd::test::waitUntil;

namespace libsnap_picker {

const char kSearch[] = "/API/AI/SnapedFaces/Search";
const char kIndex[] = "/API/AI/SnapedFaces/GetByIndex";
const char kById[] = "/API/AI/SnapedFaces/GetById";
const char kCompare[] = "/API/AI/CompareFaces/Add";

class SnapPickerSim : public RecorderSim {
protected:
    void TearDown() override
    {
        picker.reset();
        ydPicSelwidget::busy()->hideWaiting();
        faceSearchEngine = 0;
        RecorderSim::TearDown();
    }
    YdRepeatSelSnapedFacePicDialog *open(int mode = 0)
    {
        picker = std::make_unique<YdRepeatSelSnapedFacePicDialog>(dev);
        picker->selectMode = mode;
        picker->show();
        return picker.get();
    }
    const YdRepeatSelSnapedFacePicDialog::Form &f() const { return picker->form(); }
    YdSearchPicWidget *grid() const { return f().m_pWidSelPic; }
    QStringList tileIds() const
    {
        QStringList out;
        for (YdFaceImageWidget *t : grid()->tiles())
            out << t->m_id.toString();
        return out;
    }
    QJsonObject data(const QJsonObject &envelope) const { return envelope.value("data").toObject(); }
    // Searches today (the picker's opening range) and waits for a page of `n` pictures.
    bool searchAndWait(int n)
    {
        QTest::mouseClick(f().m_pBtnSearch, Qt::LeftButton);
        return waitUntil([&] { return grid()->tiles().size() == n && picker->pendingReplies() <= 0; }, 20000);
    }
    static QString snapId(int n) { return QStringLiteral("S%1").arg(n, 5, 10, QChar('0')); }
    std::unique_ptr<YdRepeatSelSnapedFacePicDialog> picker;
};

TEST_F(SnapPickerSim, APlainSearchPagesTheMatchesTwentyEightAtATimeOneIdARequest)
{
    snapToday(29, {1}); // 29 faces on the second channel
    open();
    EXPECT_TRUE(grid()->tiles().isEmpty()) << "nothing is searched before the operator asks";
    EXPECT_TRUE(bodies(kSearch).isEmpty());
    ASSERT_TRUE(searchAndWait(28));

    const QList<QJsonObject> searches = bodies(kSearch);
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches.first().value("msgType").toString(), "AI_searchSnapedFaces");
    const QJsonObject s = data(searches.first());
    EXPECT_EQ(s.value("MsgId").toString(), "RepeatDialog_SearchSnapedFaces_ZEZ");
    const QString today = formatDate(QDate::currentDate(), "yyyy-MM-dd");
    EXPECT_EQ(s.value("StartTime").toString(), today + " 00:00:00");
    EXPECT_EQ(s.value("EndTime").toString(), today + " 23:59:59");
    EXPECT_EQ(s.value("Chn").toArray(), (QJsonArray{0, 1, 2, 3}));
    EXPECT_EQ(s.value("Similarity"), QJsonValue(70));
    EXPECT_EQ(s.value("count"), QJsonValue(0));
    EXPECT_FALSE(s.contains("FaceInfo")) << "no query face, no FaceInfo";

    const QList<QJsonObject> index = bodies(kIndex);
    ASSERT_EQ(index.size(), 1);
    const QJsonObject idx = data(index.first());
    EXPECT_EQ(idx.value("MsgId").toString(), "RepeatDialog_GetSnapedFaces_ZEZ");
    EXPECT_EQ(idx.value("Count"), QJsonValue(29)) << "the whole list at once, without pictures";
    EXPECT_EQ(idx.value("SimpleInfo"), QJsonValue(1));
    EXPECT_EQ(idx.value("WithFaceImage"), QJsonValue(0));

    QList<QJsonObject> byId = bodies(kById);
    ASSERT_EQ(byId.size(), 28);
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(byId.at(i).value("msgType").toString(), "AI_searchSnapedFacesById");
        const QJsonObject d = data(byId.at(i));
        EXPECT_EQ(d.value("UUIds").toArray(), QJsonArray{snapId(i)}) << i;
        EXPECT_EQ(d.value("WithFaceImage"), QJsonValue(1));
        EXPECT_EQ(d.value("WithFeature"), QJsonValue(1));
    }
    EXPECT_EQ(f().m_pLabPage->text(), "/2");
    EXPECT_EQ(f().m_pLinePage->text(), "1");
    EXPECT_EQ(tileIds().first(), snapId(0));
    EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(picker->shownRecords().first().value("FaceImage")
                                                             .toString().toLatin1()))
                     .isNull())
        << "the pictures are the recorder's own";
    EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0);
    QTest::qWait(100);
    for (YdFaceImageWidget *t : grid()->tiles())
        EXPECT_TRUE(t->isVisible() && t->width() > 100);
    EXPECT_GE(f().m_pDateStart->width(), 170);
    EXPECT_TRUE(picker->grab().save(screenshotPath("libsnap_snapshot_picker.png")));

    // Page 2 asks exactly the one remaining id; Next on the last page does nothing.
    QTest::mouseClick(f().m_pBtnNext, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tileIds() == QStringList{snapId(28)}; }, 20000));
    byId = bodies(kById);
    ASSERT_EQ(byId.size(), 29);
    EXPECT_EQ(data(byId.last()).value("UUIds").toArray(), QJsonArray{snapId(28)});
    QTest::mouseClick(f().m_pBtnNext, Qt::LeftButton);
    QTest::mouseClick(f().m_pBtnLast, Qt::LeftButton);
    QTest::qWait(200);
    EXPECT_EQ(f().m_pLinePage->text(), "2");
    // Last re-asks the last page; First goes back to page 1.
    QTest::mouseClick(f().m_pBtnFirst, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return grid()->tiles().size() == 28; }, 20000));
    EXPECT_EQ(f().m_pLinePage->text(), "1");

    // Typed pages out of range are refused with a toast.
    for (const char *bad : {"3", "0"}) {
        toasts.clear();
        f().m_pLinePage->setText(QLatin1String(bad));
        QTest::keyClick(picker.get(), Qt::Key_Return);
        EXPECT_EQ(toasts.text(), languageText(192)) << bad;
    }
}

TEST_F(SnapPickerSim, WithoutAChannelOrAMatchTheOperatorIsTold)
{
    yd::test::EnglishTexts english;
    snapToday(3, {0});
    open();
    for (int i = 0; i < picker->channels()->list()->count(); ++i)
        picker->channels()->list()->item(i)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(f().m_pBtnSearch, Qt::LeftButton);
    EXPECT_EQ(toasts.text(), languageText(605));
    EXPECT_TRUE(bodies(kSearch).isEmpty()) << "nothing is asked without a channel";
    EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0);
    EXPECT_EQ(f().m_pLabPage->text(), "/0");

    // A channel without snapshots: no match, the busy indicator ends.
    toasts.clear();
    picker->channels()->list()->item(3)->setCheckState(Qt::Checked);
    QTest::mouseClick(f().m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !toasts.text().isEmpty(); }, 20000));
    EXPECT_EQ(toasts.text(), languageText(1168));
    EXPECT_EQ(toasts.text().toStdString(), "No matching data was found.");
    EXPECT_TRUE(bodies(kIndex).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return ydPicSelwidget::busy()->pendingWaits() == 0; }, 5000));

    // After no match: First and Last set page 1 and send nothing, Next and
    // Previous do nothing, Return is refused.
    f().m_pLinePage->setText("5");
    QTest::mouseClick(f().m_pBtnLast, Qt::LeftButton);
    EXPECT_EQ(f().m_pLinePage->text(), "1");
    QTest::mouseClick(f().m_pBtnNext, Qt::LeftButton);
    QTest::mouseClick(f().m_pBtnPrev, Qt::LeftButton);
    EXPECT_EQ(f().m_pLinePage->text(), "1");
    QTest::qWait(200);
    EXPECT_TRUE(bodies(kById).isEmpty());
    toasts.clear();
    QTest::keyClick(picker.get(), Qt::Key_Enter);
    EXPECT_EQ(toasts.text(), languageText(192));
}

// A refused request ends the busy indicator and nothing further is asked.
TEST_F(SnapPickerSim, ARefusedRequestEndsTheWaitAndAsksNoPictures)
{
    snapToday(4, {0});
    open();
    ASSERT_TRUE(searchAndWait(4));
    for (const char *path : {kIndex, kSearch}) {
        SCOPED_TRACE(path);
        setDevice({{"ai_result", QJsonObject{{QLatin1String(path), 5}}}});
        toasts.clear();
        const int asked = bodies(kById).size();
        QTest::mouseClick(f().m_pBtnSearch, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return toasts.text() == languageText(1201); }, 20000));
        EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0);
        EXPECT_EQ(bodies(kById).size(), asked) << "no picture is asked after a refusal";
        EXPECT_TRUE(grid()->tiles().isEmpty()) << "the search emptied the grid first";
    }
}

TEST_F(SnapPickerSim, CheckedResultsBecomeCompareFacesAndTheNextSearchIsByThem)
{
    snapToday(6, {0});
    open();
    ASSERT_TRUE(searchAndWait(6));
    // The recorder matches compare face 1 to S00004 and S00005, face 2 to S00002.
    setDevice({{"libsnap_matches", QJsonObject{{"1", QJsonArray{snapId(4), snapId(5)}}, {"2", QJsonArray{snapId(2)}}}}});
    const QList<YdFaceImageWidget *> tiles = grid()->tiles();
    const QList<QJsonObject> before = picker->shownRecords();
    tiles.at(1)->setChecked(true);
    tiles.at(3)->setChecked(true);
    EXPECT_EQ(f().m_pChkSelectAll->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(f().m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tileIds().size() == 3 && picker->pendingReplies() <= 0; }, 20000));

    const QList<QJsonObject> compare = bodies(kCompare);
    ASSERT_EQ(compare.size(), 1);
    EXPECT_EQ(compare.first().value("msgType").toString(), "AI_addCompareFaces");
    const QJsonObject c = data(compare.first());
    EXPECT_EQ(c.value("MsgId").toString(), "RepeatDialog_AddCompareFaces_ZEZ");
    EXPECT_EQ(c.value("WithImage"), QJsonValue(1));
    const QJsonArray faces = c.value("FaceInfo").toArray();
    ASSERT_EQ(faces.size(), 2);
    // The grid hands its checked records in its own map's order, not the
    // order on screen: compare them as a set.
    QStringList sent{faces.at(0).toObject().value("Image1").toString(), faces.at(1).toObject().value("Image1").toString()};
    QStringList checked{before.at(1).value("FaceImage").toString(), before.at(3).value("FaceImage").toString()};
    sent.sort();
    checked.sort();
    EXPECT_EQ(sent, checked) << "the checked pictures, unchanged";
    EXPECT_FALSE(sent.contains(QString()));

    const QList<QJsonObject> searches = bodies(kSearch);
    ASSERT_EQ(searches.size(), 2) << "the second search only after the compare faces are in";
    const QJsonObject s = data(searches.last());
    EXPECT_EQ(s.value("FaceInfo").toArray(), (QJsonArray{QJsonObject{{"Id", 1}}, QJsonObject{{"Id", 2}}}));
    EXPECT_EQ(s.value("count"), QJsonValue(2));
    EXPECT_EQ(tileIds(), (QStringList{snapId(2), snapId(4), snapId(5)}));
    EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0) << "the busy indicator goes with the page shown";
    // The head strip shows the two compare faces as query faces, checked.
    ASSERT_EQ(picker->queryFaces().size(), 2);
    EXPECT_EQ(f().m_pHeadPic->getSelPicList().size(), 2);
    EXPECT_EQ(f().m_pChkSelectAllHeadPic->checkState(), Qt::Checked);

    // Deleting the checked query faces empties the strip; the next search is plain.
    QTest::mouseClick(f().m_pBtnDelete, Qt::LeftButton);
    EXPECT_TRUE(picker->queryFaces().isEmpty());
    EXPECT_EQ(f().m_pChkSelectAllHeadPic->checkState(), Qt::Unchecked);
    ASSERT_TRUE(searchAndWait(6));
    EXPECT_FALSE(data(bodies(kSearch).last()).contains("FaceInfo"));
}

TEST_F(SnapPickerSim, SinglePickReplacesTheChoiceMultiplePickToggles)
{
    snapToday(4, {0});
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        open(mode);
        ASSERT_TRUE(searchAndWait(4));
        const QList<YdFaceImageWidget *> tiles = grid()->tiles();
        QTest::mouseClick(tiles.at(0), Qt::LeftButton, {}, QPoint(60, 60));
        QTest::mouseClick(tiles.at(2), Qt::LeftButton, {}, QPoint(60, 60));
        QList<QJsonObject *> picked;
        picker->getCheckedPics(picked);
        QStringList ids;
        for (QJsonObject *r : picked)
            ids << r->value("UUId").toString();
        qDeleteAll(picked);
        ids.sort();
        EXPECT_EQ(ids, mode == 1 ? QStringList{snapId(2)} : (QStringList{snapId(0), snapId(2)}));
        // Clicking a picked picture again: single pick keeps it, multiple pick drops it.
        QTest::mouseClick(tiles.at(2), Qt::LeftButton, {}, QPoint(60, 60));
        EXPECT_EQ(tiles.at(2)->isChecked(), mode == 1);
    }
}

TEST_F(SnapPickerSim, OkNeedsACheckedPictureCancelGivesMinusOne)
{
    snapToday(2, {0});
    open();
    QSignalSpy done(picker.get(), &Widget_DialogBase::doneRequest);
    QTest::mouseClick(f().m_pBtnOk, Qt::LeftButton);
    EXPECT_TRUE(done.isEmpty()) << "OK with nothing checked keeps the dialog open";
    ASSERT_TRUE(searchAndWait(2));
    grid()->tiles().at(1)->setChecked(true);
    QTest::mouseClick(f().m_pBtnOk, Qt::LeftButton);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.first().first().toInt(), 1);
    QTest::mouseClick(f().m_pBtnCancel, Qt::LeftButton);
    ASSERT_EQ(done.size(), 2);
    EXPECT_EQ(done.last().first().toInt(), -1);
    // Escape is left to the frame (which keeps the dialog open).
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(picker.get(), &esc);
    EXPECT_FALSE(esc.isAccepted());
}

TEST_F(SnapPickerSim, TheDayButtonsStepTheRangeAndSearchIt)
{
    snapToday(1, {0});
    open();
    const struct {
        const char *button;
        int stepIndex;
        QDateTime start, end, wantStart, wantEnd;
    } cases[] = {
        {"prev", 6, QDateTime(QDate(2024, 5, 10), QTime(0, 0)), QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59)),
         QDateTime(QDate(2024, 5, 3), QTime(0, 0)), QDateTime(QDate(2024, 5, 9), QTime(23, 59, 59))},
        {"next", 0, QDateTime(QDate(2024, 5, 10), QTime(0, 0)), QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59)),
         QDateTime(QDate(2024, 5, 11), QTime(0, 0)), QDateTime(QDate(2024, 5, 11), QTime(23, 59, 59))},
        {"next", 2, QDateTime(QDate(2024, 2, 27), QTime(8, 0)), QDateTime(QDate(2024, 2, 28), QTime(12, 0)),
         QDateTime(QDate(2024, 2, 28), QTime(12, 0, 1)), QDateTime(QDate(2024, 3, 2), QTime(12, 0))},
        {"prev", 7, QDateTime(QDate(2024, 3, 31), QTime(0, 0)), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)),
         QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 3, 30), QTime(23, 59, 59))},
    };
    int searches = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.start.toString().toStdString());
        f().m_pComBoxDaySearch->setCurrentIndex(c.stepIndex);
        f().m_pDateStart->setDateTime(c.start);
        f().m_pDateEnd->setDateTime(c.end);
        QTest::mouseClick(QLatin1String(c.button) == "prev" ? f().m_pBtnPrevDay : f().m_pBtnNextDay, Qt::LeftButton);
        EXPECT_EQ(f().m_pDateStart->dateTime(), c.wantStart);
        EXPECT_EQ(f().m_pDateEnd->dateTime(), c.wantEnd);
        ASSERT_TRUE(waitUntil([&] { return bodies(kSearch).size() == searches + 1; }, 20000));
        ++searches;
        const QJsonObject s = data(bodies(kSearch).last());
        EXPECT_EQ(s.value("StartTime").toString(), formatDateTime(c.wantStart, "yyyy-MM-dd hh:mm:ss"));
        EXPECT_EQ(s.value("EndTime").toString(), formatDateTime(c.wantEnd, "yyyy-MM-dd hh:mm:ss"));
        ASSERT_TRUE(waitUntil([&] { return ydPicSelwidget::busy()->pendingWaits() == 0; }, 20000));
    }
    // An emptied similarity is 0, a typed one goes as typed.
    f().m_pLineSimilarity->clear();
    EXPECT_EQ(f().m_pLineSimilarity->text(), "0");
    f().m_pLineSimilarity->setText("7");
    QTest::mouseClick(f().m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bodies(kSearch).size() == searches + 1; }, 20000));
    EXPECT_EQ(data(bodies(kSearch).last()).value("Similarity"), QJsonValue(7));
}

TEST_F(SnapPickerSim, ARepeatedAnswerShowsEachPictureOnce)
{
    snapToday(3, {0});
    setDevice({{"ai_snap_duplicate", true}});
    open();
    ASSERT_TRUE(searchAndWait(3));
    EXPECT_EQ(tileIds(), (QStringList{snapId(0), snapId(1), snapId(2)})) << "each picture once";
}

// A snapshot the recorder no longer holds (overwritten since the search)
// comes back as an empty answer: the page still shows the others and the
// wait ends.
TEST_F(SnapPickerSim, ASnapshotTheRecorderNoLongerHoldsLeavesTheRestOfThePage)
{
    snapToday(3, {0});
    setDevice({{"ai_snap_gone", QJsonArray{snapId(1)}}});
    open();
    ASSERT_TRUE(searchAndWait(2));
    EXPECT_EQ(tileIds(), (QStringList{snapId(0), snapId(2)}));
    EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0);
}

// A picture request already on its way when the operator leaves its page
// (another page, or a new search) still gets its answer: that answer is
// another page's and stays out of the grid shown now. The busy indicator
// is ended by hand once the first picture is asked, as its time limit does
// on a slow link.
class SnapPickerLateSim : public SnapPickerSim {
protected:
    void SetUp() override
    {
        SnapPickerSim::SetUp();
        snapToday(40, {0});
        open();
        sim.command("http_api", "mode", {{"path", kById}, {"mode", "auto"}, {"gate", "late"}});
    }
    void TearDown() override
    {
        sim.command("http_api", "mode", {{"path", kById}, {"mode", "auto"}});
        sim.command("http_api", "open_gate", {{"gate", "late"}});
        SnapPickerSim::TearDown();
    }
    // Searches; returns once the first picture request is held by the
    // recorder and the busy indicator has gone.
    bool searchUntilFirstPictureAsked()
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (bodies(kById).size() >= 1) {
                poll.stop();
                ydPicSelwidget::busy()->hideWaiting();
            }
        });
        poll.start(20);
        QTest::mouseClick(f().m_pBtnSearch, Qt::LeftButton);
        return bodies(kById).size() == 1;
    }
    void openGateSoon()
    {
        QTimer::singleShot(200, [this] { sim.command("http_api", "open_gate", {{"gate", "late"}}); });
    }
};

TEST_F(SnapPickerLateSim, APictureOfThePageLeftStaysOutOfTheNextPage)
{
    ASSERT_TRUE(searchUntilFirstPictureAsked());
    openGateSoon();
    QTest::mouseClick(f().m_pBtnNext, Qt::LeftButton);
    EXPECT_EQ(f().m_pLinePage->text(), "2");
    QStringList page2;
    for (int i = 28; i < 40; ++i)
        page2 << snapId(i);
    ASSERT_TRUE(waitUntil([&] { return picker->pendingReplies() <= 0 && !grid()->tiles().isEmpty(); }, 20000));
    QTest::qWait(300);
    EXPECT_EQ(tileIds().join(' '), page2.join(' '));
    EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0);
}

TEST_F(SnapPickerLateSim, AnEmptyAnswerOfThePageLeftIsNotCountedForTheNextPage)
{
    // The first snapshot asked is gone from the recorder: its late answer
    // is an empty list, which names no snapshot of any page.
    setDevice({{"ai_snap_gone", QJsonArray{snapId(0)}}});
    ASSERT_TRUE(searchUntilFirstPictureAsked());
    QStringList page2;
    for (int i = 28; i < 40; ++i)
        page2 << snapId(i);
    // Each time the grid is drawn, what it shows.
    QStringList drawn;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString now = tileIds().join(' ');
        if (!now.isEmpty() && (drawn.isEmpty() || drawn.last() != now))
            drawn << now;
    });
    watch.start(0);
    openGateSoon();
    QTest::mouseClick(f().m_pBtnNext, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return bodies(kById).size() == 13 && tileIds().size() == 12 && picker->pendingReplies() <= 0; }, 20000));
    QTest::qWait(300);
    watch.stop();
    EXPECT_EQ(tileIds().join(' '), page2.join(' '));
    EXPECT_EQ(drawn.join(" | ").toStdString(), page2.join(' ').toStdString()) << "the page is drawn once, whole";
    EXPECT_EQ(picker->pendingReplies(), 0);
    EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0);
}

TEST_F(SnapPickerLateSim, APageOfTheSearchBeforeDoesNotFillTheNextSearchsGrid)
{
    ASSERT_TRUE(searchUntilFirstPictureAsked());
    // The day before holds nothing.
    const int searches = bodies(kSearch).size();
    toasts.clear();
    QTest::mouseClick(f().m_pBtnPrevDay, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bodies(kSearch).size() == searches + 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return toasts.text() == languageText(1168); }, 20000));
    sim.command("http_api", "open_gate", {{"gate", "late"}});
    QTest::qWait(800);
    EXPECT_TRUE(grid()->tiles().isEmpty()) << tileIds().join(' ').toStdString();
    EXPECT_EQ(bodies(kById).size(), 1) << "the search before asks no more pictures";
    EXPECT_EQ(ydPicSelwidget::busy()->pendingWaits(), 0);
}

// The face screens' snapshot choices open this picker: the add-face dialog
// for one picture, the strip of a face entry for several with the entry's
// face as the query.
TEST_F(SnapPickerSim, TheFaceScreensTakeTheirSnapshotsThroughThePicker)
{
    snapToday(3, {0});
    setDevice({{"libsnap_matches", QJsonObject{{"77", QJsonArray{snapId(1), snapId(2)}}}}});
    installSnapedFacePicker();
    ASSERT_TRUE(YdFaceConfigAddFaceDialog::snapPicker());
    ASSERT_TRUE(ydPicSelwidget::snapPicker());

    struct Seen {
        int mode = -1;
        bool tip = false;
        int engine = -1;
        QList<QJsonObject> queries;
    };
    // Searches, checks the first picture and confirms.
    auto drive = [](Seen *seen) {
        onNextDialog([seen](Dialog_Base *frame) {
            auto *p = qobject_cast<YdRepeatSelSnapedFacePicDialog *>(frame->content());
            ASSERT_NE(p, nullptr);
            seen->mode = p->selectMode;
            seen->tip = p->form().m_pChkSelectAll->isVisibleTo(p);
            seen->engine = faceSearchEngine;
            seen->queries = p->queryFaces();
            QTest::mouseClick(p->form().m_pBtnSearch, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return !p->form().m_pWidSelPic->tiles().isEmpty() && p->pendingReplies() <= 0; },
                                  20000));
            p->form().m_pWidSelPic->tiles().first()->setChecked(true);
            QTest::mouseClick(p->form().m_pBtnOk, Qt::LeftButton);
        });
    };

    Seen add;
    drive(&add);
    QList<QJsonObject> one;
    EXPECT_TRUE(YdFaceConfigAddFaceDialog::snapPicker()(dev, nullptr, one));
    EXPECT_EQ(add.mode, 1);
    EXPECT_FALSE(add.tip);
    EXPECT_EQ(add.engine, 1) << "the picker runs with the shared engine set";
    EXPECT_TRUE(add.queries.isEmpty());
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().value("UUId").toString(), snapId(0));
    EXPECT_EQ(faceSearchEngine, 0) << "and resets it when it closes";

    // The strip of face 77: its face is the query, the search is by it.
    ydPicSelwidget strip;
    const QJsonObject owner{{"Id", 77}, {"Name", "Ann"}, {"Image1", simulatorJpeg(9)}};
    Seen byStrip;
    drive(&byStrip);
    QList<QJsonObject> several;
    EXPECT_TRUE(ydPicSelwidget::snapPicker()(dev, owner, &strip, several));
    EXPECT_EQ(byStrip.mode, 2);
    EXPECT_TRUE(byStrip.tip);
    ASSERT_EQ(byStrip.queries.size(), 1);
    EXPECT_EQ(byStrip.queries.first().value("Id"), QJsonValue(77));
    EXPECT_EQ(data(bodies(kSearch).last()).value("FaceInfo").toArray(), (QJsonArray{QJsonObject{{"Id", 77}}}));
    ASSERT_EQ(several.size(), 1);
    EXPECT_EQ(several.first().value("UUId").toString(), snapId(1)) << "the first of the face's matches";

    // Another screen (the member editor) searches without a query face.
    Seen other;
    drive(&other);
    QWidget editor;
    QList<QJsonObject> more;
    EXPECT_TRUE(ydPicSelwidget::snapPicker()(dev, owner, &editor, more));
    EXPECT_EQ(other.mode, 0);
    EXPECT_TRUE(other.queries.isEmpty());
    EXPECT_FALSE(data(bodies(kSearch).last()).contains("FaceInfo"));

    // Closing the frame takes nothing.
    onNextDialog([](Dialog_Base *frame) { frame->titleBar()->closeButton()->click(); });
    QList<QJsonObject> none;
    EXPECT_FALSE(YdFaceConfigAddFaceDialog::snapPicker()(dev, nullptr, none));
    EXPECT_TRUE(none.isEmpty());
    YdFaceConfigAddFaceDialog::snapPicker() = {};
    ydPicSelwidget::snapPicker() = {};
}

} // namespace libsnap_picker
