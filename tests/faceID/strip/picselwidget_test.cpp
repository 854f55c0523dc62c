// The picture strip: its face tiles (numbers, names, picture keys, the
// equal-record rule, checked records in tile order, removal by id or snap
// id, selection), its scroll buttons, its extra-face tiles with the add
// tile, the outcome of add and delete replies, and against the simulated
// recorder's face database: extra faces added from local files and deleted,
// with the confirmations cancelled or the choice too large.

#include "faceperson_support.h"

#include "addoptiondialog.h"
#include "alarmprocesswidgets.h"
#include "facepictures.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydfaceimagewidget.h"
#include "ydfiledialog.h"
#include "ydpicselwidget.h"
#include "ydrepeatvisitorsfaceimage.h"
#include "ydwaitingdialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace persontest;

namespace {

// Builds the face record most strip tests feed in: an id and a one-colour picture as base64 text
// under "Image1". A null name leaves the "Name" key out altogether instead of storing an empty
// one. Different colours give different picture bytes, so a tile that shows the wrong record's
// picture is noticed when bytesOf is compared with the tile's picData().
QJsonObject face(int id, const char *name, QColor colour)
{
    QJsonObject o{{"Id", id}, {"Image1", pictureText(colour)}};
    if (name)
        o["Name"] = QString::fromLatin1(name);
    return o;
}

// Decodes a record's base64 picture for comparison with a tile's bytes. A missing or null key
// reads as an empty string and so gives an empty array.
QByteArray bytesOf(const QJsonObject &o, const char *key)
{
    return QByteArray::fromBase64(o.value(QLatin1String(key)).toString().toLatin1());
}

// Answers the next confirmation box with yes (true) or cancel.
void answerConfirm(bool yes, QString *text = nullptr, bool *answered = nullptr)
{
    // Has to be called before the click that opens the box, since it only arms a handler. The
    // handler writes through the two pointers later, so the caller's variables must still exist
    // when the box comes up.
    onNextDialog([yes, text, answered](Dialog_Base *dlg) {
        auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
        ASSERT_TRUE(box);
        EXPECT_EQ(dlg->titleBar()->titleLabel()->text(), languageText(1268));
        if (text)
            *text = box->messageLabel()->text();
        // Set before the button is clicked: it tells that the box was met, not that it has closed.
        // Tests that go on after a cancel therefore also wait until no modal widget is active.
        if (answered)
            *answered = true;
        (yes ? box->yesButton() : box->cancelButton())->click();
    });
}

// The strip alone, with no recorder behind it: records go in through its methods, and replies are
// handed straight to its slot. Toasts are caught by a message helper that belongs to the fixture.
class PicStrip : public ::testing::Test {
protected:
    void SetUp() override { Model_MsgHelper::setInstance(&toasts); }
    // The strip goes first, while the message helper is still installed. selDevPicEngine is a
    // global that one test leaves at 1, so it is set back for the next.
    void TearDown() override
    {
        strip.reset();
        Model_MsgHelper::setInstance(nullptr);
        selDevPicEngine = 0;
    }
    // Empty when there is no popup or it is hidden, so the text of a toast that has already gone
    // is not taken for a new one.
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    Model_MsgHelper toasts;
    // Built with the fixture object, which means before SetUp installs the message helper.
    std::unique_ptr<ydPicSelwidget> strip = std::make_unique<ydPicSelwidget>();
};

TEST_F(PicStrip, ItsFormAndScrollButtons)
{
    EXPECT_EQ(strip->objectName(), "ydPicSelwidget");
    EXPECT_EQ(strip->size(), QSize(582, 130));
    EXPECT_EQ(strip->forwardButton()->objectName(), "btn_forward");
    EXPECT_EQ(strip->backwardButton()->objectName(), "btn_backward");
    for (QToolButton *b : {strip->forwardButton(), strip->backwardButton()}) {
        EXPECT_EQ(b->minimumWidth(), 36);
        EXPECT_EQ(b->iconSize(), QSize(32, 32));
        EXPECT_FALSE(b->icon().isNull());
    }
    // A QIcon made from a file name is not null even if the file is missing, so the check above is
    // not enough and the files are looked up themselves.
    for (const char *image : {"faceID/left", "faceID/right", "faceID/delete", "emap/AddMap"})
        EXPECT_TRUE(QFileInfo::exists(imagePath(QString::fromLatin1(image)))) << image;
    EXPECT_EQ(strip->list()->objectName(), "picwidget");
    EXPECT_EQ(strip->list()->flow(), QListView::LeftToRight);
    EXPECT_FALSE(strip->list()->isWrapping());
    EXPECT_EQ(strip->list()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // No current row: left does nothing, right takes the first; one tile a click.
    strip->resetSelPics({face(1, "a", Qt::red), face(2, "b", Qt::green), face(3, "c", Qt::blue)});
    // Taking the current row away gives the start state for both buttons. The forward button is
    // the left one and lowers the row, the backward button raises it.
    strip->list()->setCurrentRow(-1);
    QTest::mouseClick(strip->forwardButton(), Qt::LeftButton);
    EXPECT_EQ(strip->list()->currentRow(), -1);
    QTest::mouseClick(strip->backwardButton(), Qt::LeftButton);
    EXPECT_EQ(strip->list()->currentRow(), 0);
    // From row 0 the three clicks give 1, 2 and 2: the third one meets the end of the list. The
    // click to the left then gives 1.
    QTest::mouseClick(strip->backwardButton(), Qt::LeftButton);
    QTest::mouseClick(strip->backwardButton(), Qt::LeftButton);
    QTest::mouseClick(strip->backwardButton(), Qt::LeftButton);
    EXPECT_EQ(strip->list()->currentRow(), 2) << "stops at the last";
    QTest::mouseClick(strip->forwardButton(), Qt::LeftButton);
    EXPECT_EQ(strip->list()->currentRow(), 1);

    strip->setBtnsDisabled(true);
    EXPECT_FALSE(strip->forwardButton()->isEnabled());
    EXPECT_FALSE(strip->backwardButton()->isEnabled());
    strip->setBtnsDisabled(false);
    EXPECT_TRUE(strip->backwardButton()->isEnabled());
}

TEST_F(PicStrip, ResetNumbersNamesAndPictureKeys)
{
    // "Image1" is present but null here, so the tile has to fall back to "FaceImage"; testing only
    // whether the key exists would give an empty picture.
    QJsonObject snap{{"Id", 9}, {"FaceImage", pictureText(Qt::yellow)}, {"Image1", QJsonValue()}};
    struct Case {
        const char *name;
        int engine, kind;
    };
    // Both rounds use the same strip, so the second also shows that a reset starts again at number
    // 1 with three tiles instead of going on to six. The engine has to be set before the reset,
    // which picks the display kind by it: 0 gives kind 1, and 1 gives kind 2.
    for (const Case &c : {Case{"regular search", 0, 1}, Case{"an add-face flow's picker", 1, 2}}) {
        selDevPicEngine = c.engine;
        strip->resetSelPics({face(5, "Alice", Qt::red), face(6, nullptr, Qt::green), snap});
        const QList<YdFaceImageWidget *> tiles = strip->faceTiles();
        ASSERT_EQ(tiles.size(), 3) << c.name;
        // The text is the tile's number followed directly by the name: 1 and "Alice" make
        // "1Alice".
        EXPECT_EQ(tiles.at(0)->nameText(), "1Alice") << c.name;
        EXPECT_EQ(tiles.at(1)->nameText(), "2") << c.name << ": the number alone without a name";
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tiles.at(i)->number, i + 1) << c.name;
            EXPECT_EQ(tiles.at(i)->displayKind(), c.kind) << c.name;
            EXPECT_EQ(tiles.at(i)->size(), QSize(135, 160)) << c.name;
            EXPECT_TRUE(tiles.at(i)->isChecked()) << c.name;
        }
        EXPECT_EQ(tiles.at(0)->m_id, QVariant(5)) << c.name;
        EXPECT_EQ(tiles.at(0)->picture()->picData(), bytesOf(face(5, "Alice", Qt::red), "Image1")) << c.name;
        EXPECT_EQ(tiles.at(2)->picture()->picData(), bytesOf(snap, "FaceImage")) << c.name << ": null Image1";
        EXPECT_EQ(strip->list()->item(0)->sizeHint(), QSize(135, 160)) << c.name;
    }
    EXPECT_EQ(strip->list()->count(), 3) << "a reset replaces the tiles";

    QSignalSpy clicked(strip.get(), &ydPicSelwidget::HeadPicClickReq);
    QTest::mouseClick(strip->faceTiles().at(0), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    ASSERT_EQ(clicked.count(), 1);
    // The signal carries the record's id, 5, and not the tile's number, which is 1.
    EXPECT_EQ(clicked.at(0).at(0).value<QVariant>(), QVariant(5));
}

TEST_F(PicStrip, AppendAndAddSkipEqualRecords)
{
    const QJsonObject a = face(1, "Ann", Qt::red), b = face(2, "Bob", Qt::green), c = face(3, "Cy", Qt::blue);
    // One record adds it; three add the second; an equal one adds nothing.
    strip->appendSelPic({a});
    // Of the three records only b becomes a tile: a is there already and c is ignored. That c is
    // still new to the strip shows further down, where addSelPics takes it.
    strip->appendSelPic({a, b, c});
    strip->appendSelPic({QJsonObject(b)});
    QList<YdFaceImageWidget *> tiles = strip->faceTiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(strip->recordOf(tiles.at(1)), b);
    EXPECT_EQ(tiles.at(1)->nameText(), "2Bob");
    EXPECT_EQ(tiles.at(1)->number, 2);
    EXPECT_EQ(tiles.at(1)->displayKind(), 2);
    QSignalSpy sel(strip.get(), &ydPicSelwidget::HeadPicSelReq);
    // click() acts as the user does and emits clicked(); setChecked() would change the box without
    // that signal.
    tiles.at(0)->checkBox()->click();
    EXPECT_EQ(sel.count(), 1);

    // The added list: new records only, by "bFaceImage", numbered after the list.
    QJsonObject snapped{{"SnapId", 77}, {"bFaceImage", true}, {"FaceImage", pictureText(Qt::cyan)}};
    // This spy stays for the rest of the test, so its count of 0 after the first kind of add and 1
    // after the second are totals.
    QSignalSpy cur(strip.get(), &ydPicSelwidget::CurPicSel);
    // With false the two tiles already there stay. a equals one of them and is skipped, so snapped
    // and c get the numbers 3 and 4.
    strip->addSelPics({a, snapped, c}, false);
    tiles = strip->faceTiles();
    ASSERT_EQ(tiles.size(), 4);
    // Only what addSelPics took is in this list; a and b came through appendSelPic and are not.
    EXPECT_EQ(strip->addedRecords(), (QList<QJsonObject>{snapped, c}));
    // The "bFaceImage" flag of the record picks the key: true reads "FaceImage", and c, which has
    // no flag, is read from "Image1".
    EXPECT_EQ(tiles.at(2)->picture()->picData(), bytesOf(snapped, "FaceImage"));
    EXPECT_EQ(tiles.at(3)->picture()->picData(), bytesOf(c, "Image1"));
    EXPECT_EQ(tiles.at(2)->number, 3);
    // c has the name "Cy", yet a tile added this way shows its number alone.
    EXPECT_EQ(tiles.at(3)->nameText(), "4");
    EXPECT_EQ(tiles.at(3)->size(), QSize(135, 150));
    EXPECT_EQ(tiles.at(3)->displayKind(), 0);
    tiles.at(3)->checkBox()->click();
    EXPECT_EQ(cur.count(), 0) << "only a cleared strip reports its checks";

    // With true the strip is emptied first. That is why b, which had a tile until now, is not
    // skipped as an equal record, and why the added list starts again with b alone.
    strip->addSelPics({b}, true);
    ASSERT_EQ(strip->faceTiles().size(), 1);
    EXPECT_EQ(strip->addedRecords(), QList<QJsonObject>{b});
    strip->faceTiles().at(0)->checkBox()->click();
    EXPECT_EQ(cur.count(), 1);
}

TEST_F(PicStrip, CheckedRecordsInTileNumberOrder)
{
    const QJsonObject a = face(1, "a", Qt::red), b = face(2, "b", Qt::green), c = face(3, "c", Qt::blue),
                      d = face(4, "d", Qt::gray);
    strip->resetSelPics({a, b, c, d});
    QList<YdFaceImageWidget *> tiles = strip->faceTiles();
    // Numbers against the list order: the answer follows the numbers.
    tiles.at(0)->number = 3;
    // With a at 3, b at 1, c at 2 and d at 0 the order is b, c, a, although the tiles stand as a,
    // b, c, d. d is checked like the others and is left out for its number only.
    tiles.at(1)->number = 1;
    tiles.at(2)->number = 2;
    tiles.at(3)->number = 0;
    EXPECT_EQ(strip->getSelPicList(), (QList<QJsonObject>{b, c, a})) << "number 0 is left out";
    // c now shares number 1 with b, so one of the two drops out and a remains as the second
    // record. The test does not say which of the two is kept.
    tiles.at(2)->number = 1;
    EXPECT_EQ(strip->getSelPicList().size(), 2) << "one record per number";

    // b is unchecked and c gets its own number back, which leaves c at 2 and a at 3.
    tiles.at(1)->setChecked(false);
    tiles.at(2)->number = 2;
    EXPECT_EQ(strip->getSelPicList(), (QList<QJsonObject>{c, a}));
    strip->selPic(false);
    EXPECT_TRUE(strip->getSelPicList().isEmpty());
    strip->selPic(true);
    // All four tiles are checked again, b included, but d still has number 0, so three records are
    // returned.
    EXPECT_EQ(strip->getSelPicList().size(), 3);

    QSignalSpy sel(strip.get(), &ydPicSelwidget::HeadPicSelReq);
    // The argument is the record's "Id", not the tile's number: id 2 is b, whose number is 1. The
    // tile was checked, so the toggle unchecks it, and the signal's argument is 0.
    strip->togglePicById(QVariant(2));
    EXPECT_FALSE(tiles.at(1)->isChecked());
    ASSERT_EQ(sel.count(), 1);
    EXPECT_EQ(sel.at(0).at(0).toInt(), 0);

    // Checked tiles go.
    strip->delSelPic();
    // a, c and d were checked and are gone; number 0 did not keep d. The tiles are asked for again
    // because the older list still names the removed ones.
    ASSERT_EQ(strip->faceTiles().size(), 1);
    EXPECT_EQ(strip->recordOf(strip->faceTiles().at(0)), b);
}

TEST_F(PicStrip, RemovePicMatchesBySnapIdOnlyWithoutId)
{
    // This record has both keys and the next one only a snap id, so the probes below can tell
    // which key was compared.
    const QJsonObject withId{{"Id", 11}, {"SnapId", 500}, {"Image1", pictureText(Qt::red)}};
    const QJsonObject snap{{"SnapId", 600}, {"bFaceImage", true}, {"FaceImage", pictureText(Qt::green)}};
    strip->addSelPics({withId, snap}, true);
    struct Case {
        const char *name;
        QJsonObject probe;
        int left;
    };
    // The cases build on each other, two tiles, then one, then none, so their order matters. A
    // probe with an id is compared by id alone: 12 with snap id 500 removes nothing, and 11
    // removes its tile although snap id 1 does not fit.
    const QList<Case> cases{
        {"an id that no tile has, with a snap id a tile has", {{"Id", 12}, {"SnapId", 500}}, 2},
        {"a snap id without an id", {{"SnapId", 600}}, 1},
        {"the id", {{"Id", 11}, {"SnapId", 1}}, 0},
    };
    for (const Case &c : cases) {
        strip->removePic(c.probe);
        EXPECT_EQ(strip->faceTiles().size(), c.left) << c.name;
        // The list of added records has to shrink together with the tiles; otherwise a removed
        // face would still be reported as added.
        EXPECT_EQ(strip->addedRecords().size(), c.left) << c.name;
    }
}

// Snapped records may carry neither "Id" nor "SnapId": two records that
// both lack a key are not the same picture.
TEST_F(PicStrip, RemovePicWithoutIdOrSnapIdMatchesByUuidOnly)
{
    const QJsonObject a{{"UUId", "u1"}, {"bFaceImage", true}, {"FaceImage", pictureText(Qt::red)}};
    const QJsonObject b{{"UUId", "u2"}, {"bFaceImage", true}, {"FaceImage", pictureText(Qt::green)}};
    strip->addSelPics({a, b}, true);
    // A key missing on both sides compares as equal in QJsonValue, so a plain comparison of "Id"
    // or "SnapId" would remove both tiles here.
    strip->removePic(QJsonObject{{"bFaceImage", true}});
    EXPECT_EQ(strip->faceTiles().size(), 2) << "a record without any key removes nothing";
    strip->removePic(b);
    ASSERT_EQ(strip->faceTiles().size(), 1);
    EXPECT_EQ(strip->recordOf(strip->faceTiles().at(0)), a);
    // The selected records are kept by "UUId", and the entry of the removed tile has to go from
    // there too.
    EXPECT_EQ(strip->selectedRecords().keys(), QStringList{"u1"});
}

TEST_F(PicStrip, AClickSelectsOneTile)
{
    strip->resetSelPics({face(1, "a", Qt::red), face(2, "b", Qt::green)});
    strip->show();
    const QList<YdFaceImageWidget *> tiles = strip->faceTiles();
    QTest::mouseClick(tiles.at(0), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    // "selected" is a property of the tile and belongs to one tile at a time: the click on the
    // second takes it from the first. Both tiles stay checked from the reset.
    EXPECT_TRUE(tiles.at(0)->property("selected").toBool());
    QTest::mouseClick(tiles.at(1), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_FALSE(tiles.at(0)->property("selected").toBool());
    EXPECT_TRUE(tiles.at(1)->property("selected").toBool());
    EXPECT_TRUE(tiles.at(0)->isChecked()) << "selection is not the check";
}

TEST_F(PicStrip, ExtraFaceTilesAndTheAddTile)
{
    // Empty and editable: the add tile alone, no scrolling.
    strip->setPicList({}, 2, nullptr);
    ASSERT_EQ(strip->extraTiles().size(), 1);
    // Id -1 together with clickFlag marks the add tile; tiles of stored faces carry their own id
    // and have the flag off.
    EXPECT_EQ(strip->extraTiles().at(0)->id, -1);
    EXPECT_TRUE(strip->extraTiles().at(0)->clickFlag);
    // isVisibleTo() asks whether the button would show if the strip did. The strip is never shown
    // in this test, so isVisible() would be false for each button and prove nothing.
    EXPECT_FALSE(strip->extraTiles().at(0)->deleteButton()->isVisibleTo(strip.get()));
    EXPECT_FALSE(strip->extraTiles().at(0)->picture()->picData().isEmpty()) << "the add picture";
    EXPECT_FALSE(strip->forwardButton()->isEnabled());
    EXPECT_FALSE(strip->backwardButton()->isEnabled());

    // Extra faces carry their picture under "Image", unlike the face records above.
    const QList<QJsonObject> extras{{{"Id", 31}, {"Image", pictureText(Qt::red)}},
                                    {{"Id", 32}, {"Image", pictureText(Qt::blue)}}};
    struct Case {
        const char *name;
        int kind;
        bool editable;
    };
    // Kind 1 shows the faces alone; kind 2 adds a delete button to each and the add tile at the
    // end. The second call replaces the tiles of the first, so three are expected and not five.
    for (const Case &c : {Case{"read only", 1, false}, Case{"editable", 2, true}}) {
        strip->setPicList(extras, c.kind, nullptr);
        const QList<YdRepeatVisitorsFaceImage *> tiles = strip->extraTiles();
        ASSERT_EQ(tiles.size(), c.editable ? 3 : 2) << c.name;
        EXPECT_TRUE(strip->backwardButton()->isEnabled()) << c.name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(tiles.at(i)->id, 31 + i) << c.name;
            EXPECT_FALSE(tiles.at(i)->clickFlag) << c.name;
            EXPECT_EQ(tiles.at(i)->size(), QSize(135, 190)) << c.name;
            EXPECT_EQ(tiles.at(i)->deleteButton()->isVisibleTo(strip.get()), c.editable) << c.name;
            EXPECT_EQ(tiles.at(i)->picture()->picData(), bytesOf(extras.at(i), "Image")) << c.name;
        }
        // The list item is 10 higher than its tile of 190. The add tile has a lower item of 160.
        EXPECT_EQ(strip->list()->item(0)->sizeHint(), QSize(135, 200)) << c.name;
        if (c.editable) {
            EXPECT_EQ(tiles.at(2)->id, -1) << c.name;
            EXPECT_EQ(strip->list()->item(2)->sizeHint(), QSize(135, 160)) << c.name;
        }
    }

    const QJsonObject owner{{"Id", 88}, {"Name", "Ann"}};
    // This call takes no kind and yet ends with the add tile, so its strip is editable. It also
    // keeps the owner, the person whose id an added face is sent with.
    strip->setRepeatVisitorPics(extras, nullptr, owner);
    EXPECT_EQ(strip->ownerRecord(), owner);
    EXPECT_EQ(strip->extraTiles().size(), 3);
}

TEST_F(PicStrip, RepliesOfAddAndDelete)
{
    // Both faces have id -1, as the recorder has not numbered them yet. The results of a reply
    // belong to them by position: the first result is for "a", the second for "b".
    const QList<QJsonObject> sent{{{"Id", -1}, {"FaceId", 5}, {"Image", "a"}},
                                  {{"Id", -1}, {"FaceId", 5}, {"Image", "b"}}};
    struct Case {
        const char *name;
        QJsonArray results;
        bool finished;
        int text;
        int kept;   // entries of pendingExtraFaces after the reply
    };
    // Results of 0 and -12 finish the add and keep only the face with 0, so one entry remains. A
    // -1 fails the whole add, even for the face that got 0. Without a single 0, or without
    // results, it fails as well, and no entry is kept.
    const QList<Case> cases{
        {"all taken", {0, 0}, true, 1308, 2},
        {"one refused as a whole", {0, -12}, true, 2424, 1},
        {"one failed", {0, -1}, false, 1309, 0},
        {"nothing taken", {-12, -12}, false, 1309, 0},
        {"no results", {}, false, 1309, 0},
    };
    strip->setPicList({}, 2, nullptr);
    for (const Case &c : cases) {
        // Set anew for each case, because a reply changes the list: it drops the refused faces, or
        // all of them on a failure.
        strip->pendingExtraFaces = sent;
        // The flag starts as true in each case, so a false afterwards can only come from the
        // reply.
        for (YdRepeatVisitorsFaceImage *t : strip->extraTiles())
            t->clickFlag = true;
        QSignalSpy finished(strip.get(), &ydPicSelwidget::AddPicFinish);
        strip->RepeatVisitor_rspSlot(QJsonObject{
            {"data", QJsonObject{{"MsgId", "RepeatDetail_AddExtraFaces_ZEZ"}, {"Result", c.results}}}});
        EXPECT_EQ(finished.count(), c.finished ? 1 : 0) << c.name;
        EXPECT_EQ(toastText(), languageText(c.text)) << c.name;
        EXPECT_EQ(strip->pendingExtraFaces.size(), c.kept) << c.name;
        if (c.kept) {
            // The count alone would not show which face was dropped; it has to be the second.
            EXPECT_EQ(strip->pendingExtraFaces.first(), sent.first()) << c.name;
        }
        // With an empty picture list the only tile is the add tile. Its flag is cleared when the
        // add has finished and stays set when it has failed.
        EXPECT_EQ(strip->extraTiles().at(0)->clickFlag, !c.finished) << c.name;
    }

    // A deletion is answered with a single result: 0 emits DelPicFinish, while 4 shows the failure
    // toast and emits nothing.
    for (int code : {0, 4}) {
        QSignalSpy deleted(strip.get(), &ydPicSelwidget::DelPicFinish);
        strip->RepeatVisitor_rspSlot(QJsonObject{
            {"data", QJsonObject{{"MsgId", "Repeat_DeleteExtraFaces_ZEZ"}, {"Result", QJsonArray{code}}}}});
        EXPECT_EQ(deleted.count(), code == 0 ? 1 : 0) << code;
        EXPECT_EQ(toastText(), languageText(code == 0 ? 1307 : 1306)) << code;
    }
    // Replies of other pages are not the strip's.
    QSignalSpy finished(strip.get(), &ydPicSelwidget::AddPicFinish);
    strip->pendingExtraFaces = sent;
    // The two zeros would count as a full success if the slot did not look at "MsgId" first.
    strip->RepeatVisitor_rspSlot(
        QJsonObject{{"data", QJsonObject{{"MsgId", "RepeatVisitor_search_ZEZ"}, {"Result", QJsonArray{0, 0}}}}});
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(strip->pendingExtraFaces.size(), 2);
}

// ---- against the simulated recorder ------------------------------------------------------

class PicStripSim : public PersonSim {
protected:
    // The base class comes first, because storing the person needs its simulated recorder. The
    // strip is built only after the person exists, so it stays null if that fails.
    void SetUp() override
    {
        PersonSim::SetUp();
        person = storePerson(QJsonObject{{"Name", "Ann"}, {"GrpId", 7}, {"Image1", pictureText(Qt::red)}});
        ASSERT_GT(person, 0);
        strip = std::make_unique<ydPicSelwidget>();
        strip->resize(582, 210);
        strip->show();
    }
    void TearDown() override
    {
        // The strip is destroyed while the base's recorder is still up, in the reverse order of
        // SetUp.
        strip.reset();
        PersonSim::TearDown();
    }
    // The person's extra faces as the strip shows them, from the device.
    QList<QJsonObject> extraFaces()
    {
        // Reads the recorder's own table, so the tests see what was stored and not what the strip
        // believes. "Image1" is renamed to "Image", the key setRepeatVisitorPics reads, and the
        // order by id makes index 0 the face with the lowest id.
        QList<QJsonObject> out;
        for (const QJsonValue &v : query(QStringLiteral("SELECT Id, Image1 FROM extra_faces WHERE FaceId=%1 ORDER BY Id")
                                             .arg(person)))
            out.append(QJsonObject{{"Id", v.toObject().value("Id")}, {"Image", v.toObject().value("Image1")}});
        return out;
    }
    // Counts over the whole request log, earlier steps of the same test included. A test that
    // repeats a request takes the count before and waits for it to grow.
    int sent(const QString &path)
    {
        int n = 0;
        for (const QJsonValue &v : requests())
            n += v.toObject().value("path").toString() == path;
        return n;
    }
    // The add tile pressed, the local choice and these files picked.
    void addFromFiles(const QStringList &paths, bool confirmYes, bool *answered = nullptr)
    {
        // Each step arms the next before it opens it: this handler before the click on the add
        // tile, the timer before the local choice, the confirmation before the file dialog is
        // accepted. Everything is captured by value, since the handlers may run after this
        // function's arguments are gone.
        onNextDialog([=](Dialog_Base *dlg) {
            auto *option = qobject_cast<AddOptionDialog *>(dlg->content());
            ASSERT_TRUE(option);
            EXPECT_EQ(dlg->titleBar()->titleLabel()->text(), languageText(607));
            auto *timer = new QTimer;
            // The click on the local button may not return until the file dialog has closed, so
            // the dialog is served by a timer that fires inside its event loop. It looks again
            // every 20 ms until a file dialog is the active modal widget.
            timer->setInterval(20);
            QObject::connect(timer, &QTimer::timeout, [=] {
                auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!files)
                    return;
                files->setDirectory(QFileInfo(paths.first()).absolutePath());
                // Several names go into the field quoted and separated by blanks, as in
                // "extra0.jpg" "extra1.jpg"; a single name is entered without quotes.
                QString names;
                for (const QString &p : paths)
                    names += QStringLiteral("\"%1\" ").arg(QFileInfo(p).fileName());
                if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(paths.size() == 1 ? QFileInfo(paths.first()).fileName() : names.trimmed());
                // QFileDialog reads the folder in the background, so the names may not resolve
                // yet. The next tick tries again until as many files are selected as were asked
                // for.
                if (files->selectedFiles().size() != paths.size())
                    return;
                // Stopped before accept(), which can open the confirmation and run events: another
                // tick would handle the same dialog twice. deleteLater() is needed because this
                // code runs in the timer's own slot.
                timer->stop();
                timer->deleteLater();
                // Above 30 files no confirmation is expected, and a handler armed for one would be
                // left over for some later dialog.
                if (paths.size() <= 30)
                    answerConfirm(confirmYes, nullptr, answered);
                // QFileDialog makes accept() protected, while it is public in QDialog. The call is
                // virtual, so the file dialog's own accept() still runs.
                static_cast<QDialog *>(files)->accept();
            });
            timer->start();
            QTest::mouseClick(option->localButton(), Qt::LeftButton);
        });
        // The add tile is the last one, so the strip has to be filled as editable before this is
        // called.
        QTest::mouseClick(strip->extraTiles().last(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    }
    qint64 person = 0;
    std::unique_ptr<ydPicSelwidget> strip;
};

TEST_F(PicStripSim, ExtraFacesAddedFromFilesAndDeletedOnTheRecorder)
{
    yd::test::TempDir files;
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        QImage img(64, 80, QImage::Format_RGB32);
        // Two colours, so the two files differ in their bytes and a mix-up of the pictures would
        // show.
        img.fill(i ? Qt::blue : Qt::green);
        paths << files.file(QStringLiteral("extra%1.jpg").arg(i));
        ASSERT_TRUE(img.save(paths.last()));
    }
    const QJsonObject owner{{"Id", person}, {"Name", "Ann"}};
    strip->setRepeatVisitorPics({}, dev, owner);

    // Add: both pictures reach the person's extra faces.
    QSignalSpy added(strip.get(), &ydPicSelwidget::AddPicFinish);
    addFromFiles(paths, true);
    ASSERT_TRUE(yd::test::waitUntil([&] { return added.count() > 0; }, 20000));
    EXPECT_EQ(toastText(), languageText(1308));
    // Both results were good, so both faces are still listed, each with the id of the person they
    // were added to.
    ASSERT_EQ(strip->pendingExtraFaces.size(), 2);
    EXPECT_EQ(strip->pendingExtraFaces.at(0).value("FaceId").toVariant().toLongLong(), person);
    EXPECT_EQ(lastBody("/API/AI/ExtraFaces/Add").value("msgType").toString(), "AI_addExtraFaces");
    EXPECT_EQ(lastBody("/API/AI/ExtraFaces/Add").value("data").toObject().value("Count").toInt(), 2);
    EXPECT_EQ(lastUsedFolder(), QFileInfo(paths.first()).absolutePath());
    QList<QJsonObject> stored = extraFaces();
    ASSERT_EQ(stored.size(), 2);
    QFile first(paths.first());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.at(0).value("Image").toString(), QString::fromLatin1(first.readAll().toBase64()))
        << "the file's bytes as they are";

    // The owner reloads the strip from the device.
    strip->pendingExtraFaces.clear();
    strip->setRepeatVisitorPics(stored, dev, owner);
    ASSERT_EQ(strip->extraTiles().size(), 3);
    EXPECT_TRUE(strip->grab().save(screenshotPath("face_picture_strip.png")));

    // A cancelled deletion keeps every tile and sends nothing.
    bool answered = false;
    answerConfirm(false, nullptr, &answered);
    QTest::mouseClick(strip->extraTiles().at(0)->deleteButton(), Qt::LeftButton);
    // Only once the box has closed can a tile that was wrongly removed or a request that was
    // wrongly sent be seen.
    ASSERT_TRUE(yd::test::waitUntil([&] { return answered && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(strip->extraTiles().size(), 3);
    EXPECT_EQ(sent("/API/AI/ExtraFaces/Remove"), 0);

    // A confirmed one removes the tile at once and the face on the device;
    // the owner ends the wait when the device has answered.
    QSignalSpy deleted(strip.get(), &ydPicSelwidget::DelPicFinish);
    auto c = QObject::connect(strip.get(), &ydPicSelwidget::DelPicFinish,
                              [] { ydPicSelwidget::busyIndicator()->hideWaiting(); });
    QString asked;
    answerConfirm(true, &asked);
    QTest::mouseClick(strip->extraTiles().at(0)->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return deleted.count() > 0; }, 20000));
    // The same handle takes a new connection below. If this one stayed, the next deletion would
    // end the wait twice.
    QObject::disconnect(c);
    EXPECT_EQ(asked, languageText(1269));
    ASSERT_EQ(deleted.count(), 1);
    // The strip keeps the record of the face it is deleting, and here it must be the first stored
    // one.
    EXPECT_EQ(strip->deletingExtraFace.value("Id"), stored.at(0).value("Id"));
    EXPECT_EQ(strip->extraTiles().size(), 2);
    EXPECT_EQ(toastText(), languageText(1307));
    EXPECT_EQ(extraFaces().size(), 1);
    // The second face is the one left, so the request named the right id.
    EXPECT_EQ(extraFaces().at(0).value("Id"), stored.at(1).value("Id"));

    // A reload of the strip while the box is open (the owner read the device
    // again) takes the tile away under the box: the same face is deleted.
    stored = extraFaces();
    strip->setRepeatVisitorPics(stored, dev, owner);
    // Emptied so that the wait below is met by the second deletion and not by the first.
    deleted.clear();
    c = QObject::connect(strip.get(), &ydPicSelwidget::DelPicFinish,
                         [] { ydPicSelwidget::busyIndicator()->hideWaiting(); });
    onNextDialog([&](Dialog_Base *dlg) {
        // Replaces the tile whose button opened the box before the answer is given. A deletion
        // that went back to that tile for its record would reach for something already replaced.
        strip->setRepeatVisitorPics(stored, dev, owner);
        qobject_cast<Widget_ConfirmBox *>(dlg->content())->yesButton()->click();
    });
    QTest::mouseClick(strip->extraTiles().at(0)->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return deleted.count() > 0; }, 20000));
    QObject::disconnect(c);
    EXPECT_TRUE(extraFaces().isEmpty());
    EXPECT_EQ(strip->extraTiles().size(), 1) << "the add tile";
}

// An add the recorder gives no usable answer to: the failure is told, the
// busy indicator goes, no success is shown and no extra face appears.
TEST_F(PicStripSim, AnAddWithoutAUsableAnswerFailsAndAddsNothing)
{
    yd::test::TempDir files;
    QImage img(64, 80, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString path = files.file(QStringLiteral("extra.jpg"));
    ASSERT_TRUE(img.save(path));
    // Three answers to the add request that carry no results: text that is no JSON, an HTTP error
    // of 500, and JSON that breaks off.
    struct Case {
        const char *name;
        QJsonObject mode;
    } cases[] = {{"not JSON", {{"mode", "nonjson"}}},
                 {"server error", {{"mode", "error"}, {"status", 500}}},
                 {"cut JSON", {{"mode", "badjson"}}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases expect the same text, so a toast left from the one before would satisfy the
        // wait at once.
        hideToast();
        QJsonObject m = c.mode;
        m["path"] = "/API/AI/ExtraFaces/Add";
        // The mode is set for the add path only; the recorder's other paths are not named in it.
        sim.command("http_api", "mode", m);
        strip->setRepeatVisitorPics({}, dev, QJsonObject{{"Id", person}, {"Name", "Ann"}});
        const int before = sent("/API/AI/ExtraFaces/Add");
        QSignalSpy added(strip.get(), &ydPicSelwidget::AddPicFinish);
        bool answered = false;
        addFromFiles({path}, true, &answered);
        ASSERT_TRUE(yd::test::waitUntil([&] { return sent("/API/AI/ExtraFaces/Add") > before; }, 10000));
        // The request has been seen, but its answer may still be on the way. The checks that
        // nothing happened mean something only after this.
        ASSERT_TRUE(settle());
        EXPECT_TRUE(yd::test::waitUntil([&] { return toastText() == languageText(1201); }, 5000))
            << toastText().toStdString();
        // The number of open waits has to come back to 0: an add that started the indicator and
        // failed without ending it would leave one.
        EXPECT_TRUE(yd::test::waitUntil([&] { return ydPicSelwidget::busy()->pendingWaits() == 0; }, 5000));
        EXPECT_EQ(added.count(), 0);
        EXPECT_TRUE(extraFaces().isEmpty());
        EXPECT_EQ(strip->extraTiles().size(), 1) << "the add tile only";
    }
}

// A deletion the recorder refuses or gives no usable answer to: the face is
// still on the device, so its tile comes back, with the failure told and no
// busy indicator left.
TEST_F(PicStripSim, ADeletionTheRecorderDoesNotTakeBringsTheTileBack)
{
    struct Case {
        const char *name;
        QJsonObject mode;   // of the remove path; empty: the device refuses
    } cases[] = {{"refused", {}},
                 {"not JSON", {{"mode", "nonjson"}}},
                 {"server error", {{"mode", "error"}, {"status", 500}}}};
    // One extra face stored on the device for the person.
    QImage img(64, 80, QImage::Format_RGB32);
    img.fill(Qt::blue);
    yd::test::TempDir files;
    const QString path = files.file(QStringLiteral("extra.jpg"));
    ASSERT_TRUE(img.save(path));
    const QJsonObject owner{{"Id", person}, {"Name", "Ann"}};
    strip->setRepeatVisitorPics({}, dev, owner);
    QSignalSpy added(strip.get(), &ydPicSelwidget::AddPicFinish);
    // The face gets there through the strip's own add, so the recorder numbers it, and the record
    // read back below is a real one.
    addFromFiles({path}, true);
    ASSERT_TRUE(yd::test::waitUntil([&] { return added.count() > 0; }, 20000));
    const QList<QJsonObject> stored = extraFaces();
    ASSERT_EQ(stored.size(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hideToast();
        QJsonObject m = c.mode;
        m["path"] = "/API/AI/ExtraFaces/Remove";
        // The refusal is a valid HTTP reply with result 5 for this path, so the mode goes back to
        // "auto". The other cases clear that result, which the first one has set, so that only the
        // broken reply is left as the cause.
        if (c.mode.isEmpty()) {
            m["mode"] = "auto";
            setDevice({{"ai_result", QJsonObject{{"/API/AI/ExtraFaces/Remove", 5}}}});
        } else {
            setDevice({{"ai_result", QJsonObject{}}});
        }
        sim.command("http_api", "mode", m);
        // Each case starts from the stored face and the add tile again, whatever the one before
        // has left.
        strip->setRepeatVisitorPics(stored, dev, owner);
        ASSERT_EQ(strip->extraTiles().size(), 2);
        QSignalSpy deleted(strip.get(), &ydPicSelwidget::DelPicFinish);
        const int before = sent("/API/AI/ExtraFaces/Remove");
        answerConfirm(true, nullptr);
        QTest::mouseClick(strip->extraTiles().at(0)->deleteButton(), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return sent("/API/AI/ExtraFaces/Remove") > before; }, 10000));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(yd::test::waitUntil([&] { return toastText() == languageText(1306); }, 5000))
            << toastText().toStdString();
        EXPECT_EQ(deleted.count(), 0);
        EXPECT_EQ(extraFaces().size(), 1);
        // The confirmed deletion takes the tile away at once, so two tiles here mean that the
        // failure has put it back, at its old place before the add tile.
        ASSERT_EQ(strip->extraTiles().size(), 2) << "the face's tile and the add tile";
        EXPECT_EQ(strip->recordOf(strip->extraTiles().at(0)), stored.at(0));
        EXPECT_TRUE(yd::test::waitUntil([&] { return ydPicSelwidget::busy()->pendingWaits() == 0; }, 5000));
        // The strip must not go on counting the face as deleted, since the recorder still has it.
        EXPECT_FALSE(strip->deletedHere(stored.at(0)));
    }
    setDevice({{"ai_result", QJsonObject{}}});
}

TEST_F(PicStripSim, TooManyFilesOrACancelledAddSendNothing)
{
    yd::test::TempDir files;
    QStringList many;
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    // 31 files are one more than an add may take. They have to exist, because the file dialog
    // resolves the names before it accepts them.
    for (int i = 0; i < 31; ++i) {
        many << files.file(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(img.save(many.last()));
    }
    strip->setRepeatVisitorPics({}, dev, QJsonObject{{"Id", person}});
    addFromFiles(many, true);
    // The toast comes in place of the confirmation, which is why the true passed above is never
    // used.
    ASSERT_TRUE(yd::test::waitUntil([&] { return toastText() == languageText(1709); }));
    EXPECT_EQ(sent("/API/AI/ExtraFaces/Add"), 0);

    bool answered = false;
    // Two files are within the limit, so the confirmation does come up and is cancelled here.
    addFromFiles(many.mid(0, 2), false, &answered);
    ASSERT_TRUE(yd::test::waitUntil([&] { return answered && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(sent("/API/AI/ExtraFaces/Add"), 0) << "the confirmation was cancelled";
    EXPECT_TRUE(strip->pendingExtraFaces.isEmpty());
    EXPECT_TRUE(extraFaces().isEmpty());
}

TEST_F(PicStripSim, SnapshotsFromThePickerBecomeExtraFaces)
{
    strip->setRepeatVisitorPics({}, dev, QJsonObject{{"Id", person}});
    int engineWhilePicking = -1;
    const QString face1 = pictureText(Qt::green), full2 = pictureText(Qt::blue);
    // snapPicker() returns a static hook, so the picker's window is replaced by this function. It
    // fills snaps as a user's choice would, and its true lets the add go on.
    ydPicSelwidget::snapPicker() = [&](DeviceIteminfo *d, const QJsonObject &owner, QWidget *,
                                       QList<QJsonObject> &snaps) {
        // Noted while the picker runs, because the strip sets the global to 1 only for that time;
        // afterwards it has to be 0 again.
        engineWhilePicking = selDevPicEngine;
        EXPECT_EQ(d, dev);
        EXPECT_EQ(owner.value("Id").toVariant().toLongLong(), person);
        // The first snapshot has a usable face crop. The second has an empty one and a whole
        // picture in "Image1", which has to be sent in its place.
        snaps << QJsonObject{{"FaceImage", face1}, {"bFaceImage", true}}
              << QJsonObject{{"FaceImage", ""}, {"Image1", full2}, {"bFaceImage", false}};
        return true;
    };
    QSignalSpy added(strip.get(), &ydPicSelwidget::AddPicFinish);
    onNextDialog([](Dialog_Base *dlg) {
        auto *option = qobject_cast<AddOptionDialog *>(dlg->content());
        ASSERT_TRUE(option);
        // Armed before the click, since the confirmation follows as soon as the picker has
        // returned its snapshots.
        answerConfirm(true);
        QTest::mouseClick(option->capturedButton(), Qt::LeftButton);
    });
    QTest::mouseClick(strip->extraTiles().last(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    ASSERT_TRUE(yd::test::waitUntil([&] { return added.count() > 0; }, 20000));
    // The hook is shared by all strips and refers to local variables of this test, so it must not
    // outlive them.
    ydPicSelwidget::snapPicker() = nullptr;
    EXPECT_EQ(engineWhilePicking, 1);
    EXPECT_EQ(selDevPicEngine, 0);
    const QJsonArray sentFaces = lastBody("/API/AI/ExtraFaces/Add").value("data").toObject().value("ExtFaceInfo").toArray();
    ASSERT_EQ(sentFaces.size(), 2);
    // Whichever key a snapshot's picture came from, it is sent under "Image", in the order of the
    // choice.
    EXPECT_EQ(sentFaces.at(0).toObject().value("Image").toString(), face1);
    EXPECT_EQ(sentFaces.at(1).toObject().value("Image").toString(), full2) << "the whole picture when the crop is not usable";
    EXPECT_EQ(extraFaces().size(), 2);
}

} // namespace
