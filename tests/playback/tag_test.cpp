// The Tag tab and its tag model: the model's button states and its rows
// found by tag index; the play and search windows of a tag kept in its day;
// against the simulated recorder's web API: tags searched, renamed and
// deleted (the recorder's store changes), the refusals of the Search button,
// replies that fail, the month marks of the calendar that asked, and a
// device that goes offline.
#include "date_text.h"
#include "english_texts.h"
#include "playback_fixture.h"
#include "test_clock.h"
#include "yd_clock.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "taginfomodel.h"
#include "widget_dialogbase.h"
#include "widget_playback.h"
#include "widget_playback_controlbar.h"
#include "widget_tag_playback.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "yddatetimeedit.h"
#include "yddevparamwrap.h"
#include "ydlineedit.h"
#include "ydtagwidget.h"
#include "ydviews.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// The label id is 100 plus the tag index (tag 3 gets 103), so within one list a model that mixed
// up the two numbers would find no row or report a wrong one.
TagRecord tagRecord(int tagIndex, const QString &name, const QString &date = "12/01/2026",
                    const QString &time = "10:00:00")
{
    TagRecord t;
    t.Tag_name = name;
    t.channel = QStringLiteral("CH1");
    t.Tag_date = date;
    t.Tag_time = time;
    t.tagIndex = tagIndex;
    t.label_id = 100 + tagIndex;
    return t;
}

// The rows come out in the order of the given indexes, so {0, 1, 2, 3} makes row r hold tag r,
// named "tag0" to "tag3".
QList<TagRecord> tagList(const QList<int> &indexes)
{
    QList<TagRecord> out;
    for (int i : indexes)
        out << tagRecord(i, QStringLiteral("tag%1").arg(i));
    return out;
}

// Reads through tagAt row by row, so comparing the result checks the order of the rows as well as
// which tags are left.
QList<int> indexesOf(const tagInfoModel &m)
{
    QList<int> out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.tagAt(r).tagIndex;
    return out;
}

// Row and tag index are equal at first and part after the removal: with tag 2 gone, tag 3 sits in
// row 2. Calls that took the index for a row would hit the wrong tag from then on.
TEST(TagModel, RenameAndRemoveFindTheRowByTagIndexAndRowNumbersFollow)
{
    tagInfoModel m;
    m.setTags(tagList({0, 1, 2, 3}));
    // The spy is made after setTags, so the single reset counted below comes from removeTag alone.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    m.removeTag(2);
    EXPECT_EQ(indexesOf(m), (QList<int>{0, 1, 3}));
    EXPECT_EQ(resets.count(), 1);
    // Row 2 now holds tag 3: rename by the tag's index, not by the row.
    m.renameTag(3, QStringLiteral("gate"));
    EXPECT_EQ(m.tagAt(2).Tag_name, "gate");
    EXPECT_EQ(m.tagAt(1).Tag_name, "tag1");
    // Neither index exists now, and both calls must do nothing. Tag 2 must not be taken for row 2,
    // which holds tag 3, and index 7 lies past the end.
    m.removeTag(2); // gone already: nothing changes
    m.renameTag(7, QStringLiteral("none"));
    EXPECT_EQ(indexesOf(m), (QList<int>{0, 1, 3}));
    // The rows hold tags 0, 1 and 3 but show 1, 2 and 3: the number comes from the row and closes
    // up after a removal.
    for (int r = 0; r < m.rowCount(); ++r)
        EXPECT_EQ(m.data(m.index(r, 0)).toInt(), r + 1) << "the number column counts rows";
    EXPECT_EQ(m.columnCount(), 8);
    // One text id for each column from left to right. Both sides of the comparison go through
    // languageText, so the check holds for the texts in use and fixes no wording.
    const int headers[] = {154, 1674, 751, 1233, 482, 2173, 919, 54};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), languageText(headers[c]));
    EXPECT_FALSE(m.headerData(0, Qt::Vertical).isValid());
    const QModelIndex cell = m.index(0, 1);
    EXPECT_EQ(m.data(cell).toString(), "tag0");
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), "CH1");
    EXPECT_EQ(m.data(m.index(0, 3)).toString(), "12/01/2026");
    EXPECT_EQ(m.data(m.index(0, 4)).toString(), "10:00:00");
    // Columns 5 to 7 are the play, rename and delete buttons. Their display role has to be empty,
    // and what they do carry is their state under Qt::UserRole.
    EXPECT_FALSE(m.data(m.index(0, 5)).isValid()) << "button cells show no text";
    EXPECT_EQ(m.data(cell, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // Validity is checked and not the number, because an invalid QVariant converts to 0, which is
    // also the state of a button under the mouse.
    EXPECT_FALSE(m.data(cell, Qt::UserRole).isValid()) << "only button cells carry a state";
    EXPECT_EQ(m.flags(cell), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(m.flags(QModelIndex()), Qt::NoItemFlags);
}

// The edit beside the dates takes the keyword the search sends as the tag
// keyword, and its label says so.
TEST(TagTabTexts, TheKeywordEditIsLabelledAsAKeyword)
{
    // Made ahead of the tab, so the English texts are in place while the tab is being built and
    // its labels are filled.
    yd::test::EnglishTexts english;
    widget_tag_playback tab(nullptr);
    // Looked up by object name. The pointer is asserted because the check after it reads through
    // it.
    auto *label = tab.findChild<QLabel *>(QStringLiteral("label_3"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "Keyword");
}

// The tag name dialog shows the recorder's channel text as the text it is,
// and keeps a name to twenty 16-bit units without splitting a character in two.
TEST(TagNameDialog, ShowsTheChannelAsTextAndCutsTheNameByWholeCharacters)
{
    YdTagWidget w;
    // The channel text holds markup on purpose. A QLabel left at its default format guesses rich
    // text from such a string and would show a bold word instead of the characters themselves.
    w.setTagInfo(QStringLiteral("<b>Gate</b><img src=\"x\">"), QStringLiteral("2026/12/01 10:04:05"), QString());
    EXPECT_EQ(w.channelLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(w.channelLabel()->text(), QStringLiteral("<b>Gate</b><img src=\"x\">"));
    EXPECT_EQ(w.timeLabel()->textFormat(), Qt::PlainText);
    // Four UTF-8 bytes for one character, which QString stores as a surrogate pair, so size()
    // counts 2 for it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\xAA"); // outside the 16-bit plane: two units
    struct Case {
        const char *name;
        // Lengths count 16-bit units. Nineteen letters and an emoji make 21, and a plain cut at 20
        // would leave half the emoji, so the name falls back to 19. Twelve emojis are 24 units, of
        // which ten, exactly 20, stay.
        QString typed, kept;
    } cases[] = {
        {"twenty letters stay", QString(20, 'a'), QString(20, 'a')},
        {"the last letters go", QString(25, 'a'), QString(20, 'a')},
        {"an emoji across the limit goes whole", QString(19, 'a') + emoji, QString(19, 'a')},
        {"an emoji past the limit goes whole", QString(20, 'a') + emoji, QString(20, 'a')},
        {"an emoji up to the limit stays", QString(18, 'a') + emoji, QString(18, 'a') + emoji},
        {"emojis alone", emoji.repeated(12), emoji.repeated(10)},
    };
    for (const Case &c : cases) {
        // The text is set in one call, so the cut has to work on a whole string and not just on
        // the last key typed.
        w.nameEdit()->setText(c.typed);
        EXPECT_EQ(w.tagName(), c.kept) << c.name;
        // emoji.at(0) is the first half of the pair. A name that ends in a whole emoji ends in the
        // second half and passes, so this catches nothing but a split pair.
        EXPECT_FALSE(w.tagName().endsWith(emoji.at(0))) << c.name << ": no lone half";
    }
}

// A button's state is -1 at rest, 0 under the mouse and 1 pressed. Lighting one button must put
// the one lit before back to -1, also when it lies in another row.
TEST(TagModel, AtMostOneButtonIsUnderTheMouse)
{
    // Each step: which call on which cell, the states of the six button
    // cells of rows 0 and 1 afterwards, and how many cells changed.
    enum Call { Hover, Press, Clear };
    // The steps run in order on one model, so each starts from the states the step before it left.
    // Moving or removing a step changes what the later ones should expect.
    struct Step {
        const char *name;
        Call call;
        int row, column, state;
        // Entry i stands for row i / 3 and column 5 + i % 3: entry 4 is row 1, column 6.
        std::array<int, 6> after; // (0,5) (0,6) (0,7) (1,5) (1,6) (1,7)
        // Counts dataChanged signals, one for each cell that really changed. Going from (0,5) to
        // (1,7) gives 2, one for the cell put out and one for the cell lit; repeating a state
        // gives 0, so the view is not repainted for nothing.
        int changed;
    };
    // State 0 lights a button through either call: the first step does it with setPressState,
    // "hover rename of row 0" with setHoverState. In the name column setPressState must neither
    // store a state nor signal.
    const Step steps[] = {
        {"hover play of row 0", Press, 0, 5, 0, {0, -1, -1, -1, -1, -1}, 1},
        {"the same hover again changes nothing", Press, 0, 5, 0, {0, -1, -1, -1, -1, -1}, 0},
        {"hover delete of row 1 clears the other", Press, 1, 7, 0, {-1, -1, -1, -1, -1, 0}, 2},
        {"press it", Press, 1, 7, 1, {-1, -1, -1, -1, -1, 1}, 1},
        {"release it", Press, 1, 7, 0, {-1, -1, -1, -1, -1, 0}, 1},
        {"hover state kept", Hover, 1, 7, 0, {-1, -1, -1, -1, -1, 0}, 0},
        {"hover state off", Hover, 1, 7, -1, {-1, -1, -1, -1, -1, -1}, 1},
        {"no button in the name column", Press, 0, 1, 0, {-1, -1, -1, -1, -1, -1}, 0},
        {"hover rename of row 0", Hover, 0, 6, 0, {-1, 0, -1, -1, -1, -1}, 1},
        {"clear", Clear, 0, 0, 0, {-1, -1, -1, -1, -1, -1}, 1},
    };
    tagInfoModel m;
    m.setTags(tagList({0, 1}));
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    for (const Step &s : steps) {
        // Emptied before each step, so the count below belongs to that step's call alone.
        changed.clear();
        const QModelIndex cell = m.index(s.row, s.column);
        if (s.call == Hover)
            m.setHoverState(cell, s.state);
        else if (s.call == Press)
            m.setPressState(cell, s.state);
        else
            m.clearButtonStates();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(m.data(m.index(i / 3, 5 + i % 3), Qt::UserRole).toInt(), s.after[size_t(i)])
                << s.name << " cell " << i;
        EXPECT_EQ(changed.count(), s.changed) << s.name;
    }
}

QDateTime tagTime(const char *text) { return parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss"); }

// The search window is ten minutes to each side of the tag and the play window thirty seconds.
// Both are cut at 00:00:00 and 23:59:59 of the tag's own day and do not reach into the next or
// previous one.
TEST(TagWindows, APlayedTagSearchesAndPlaysInsideItsOwnDay)
{
    // For the tag at 00:05:00 the search would begin at 23:55:00 the day before, so it begins at
    // 00:00:00, while the play window from 00:04:30 to 00:05:30 needs no cut. At 23:59:50 both
    // ends stop at 23:59:59.
    struct Case {
        const char *tag, *searchBegin, *searchEnd, *playBegin, *playEnd;
    } cases[] = {
        {"2026-12-01 12:00:00", "2026-12-01 11:50:00", "2026-12-01 12:10:00", "2026-12-01 11:59:30",
         "2026-12-01 12:00:30"},
        {"2026-12-01 00:05:00", "2026-12-01 00:00:00", "2026-12-01 00:15:00", "2026-12-01 00:04:30",
         "2026-12-01 00:05:30"},
        {"2026-12-01 23:58:00", "2026-12-01 23:48:00", "2026-12-01 23:59:59", "2026-12-01 23:57:30",
         "2026-12-01 23:58:30"},
        {"2026-12-01 00:00:10", "2026-12-01 00:00:00", "2026-12-01 00:10:10", "2026-12-01 00:00:00",
         "2026-12-01 00:00:40"},
        {"2026-12-01 23:59:50", "2026-12-01 23:49:50", "2026-12-01 23:59:59", "2026-12-01 23:59:20",
         "2026-12-01 23:59:59"},
    };
    for (const Case &c : cases) {
        // Both window functions are static and write their result into these two, so the
        // arithmetic is tested without building a tab.
        QDateTime b, e;
        widget_tag_playback::searchWindow(tagTime(c.tag), b, e);
        EXPECT_EQ(b, tagTime(c.searchBegin)) << c.tag;
        EXPECT_EQ(e, tagTime(c.searchEnd)) << c.tag;
        widget_tag_playback::playWindow(tagTime(c.tag), b, e);
        EXPECT_EQ(b, tagTime(c.playBegin)) << c.tag;
        EXPECT_EQ(e, tagTime(c.playEnd)) << c.tag;
    }
    // The recorder's date text puts the month first. The 31st is used because it cannot be read as
    // a month, so swapped fields would not pass.
    EXPECT_EQ(widget_tag_playback::tagDateTime(tagRecord(0, "t", "12/31/2026", "23:58:00")),
              tagTime("2026-12-31 23:58:00"));
}

// ---- against the simulated recorder --------------------------------------

class TagTabSim : public PlaybackSim {
protected:
    // The tab was built on the fixture's tree and works with its device, so it goes before the
    // base class takes those down. The timeout is shared by all tabs, and some tests set it to 1,
    // so it is put back to 20 here for the tests that follow.
    void TearDown() override
    {
        tab.reset();
        widget_tag_playback::requestTimeoutSeconds() = 20;
        PlaybackSim::TearDown();
    }
    // Gives back false when a step fails, since the ASSERT macros cannot be used in a function
    // that returns a value. Callers wrap it in ASSERT_TRUE, because the other helpers use the
    // device and the tab without a check.
    bool start(int channels = 2)
    {
        pbEnv.folder = dir.path();
        otherFaces["http_api"] = QJsonObject();
        loginOverWebApi = true;
        if (!startDevice(channels))
            return false;
        // The loop below reads abilities.at(i) for each channel, and at() must not be given an
        // index past the end, so the full list has to be there first.
        if (!waitUntil([&] { return device->paramWrap() && device->paramWrap()->abilities.size() >= channels; }))
            return false;
        // The recorder names its channels as it says they are (its cameras are wireless ones).
        if (!waitUntil([&] { return device->channelName(0) == "WIFI_CH1"; }))
            return false;
        // Tag support is written straight into the device and its channels, so the tests start
        // from a known yes and can take single conditions away again.
        device->m_supportRecordTag = true;
        for (int i = 0; i < channels; ++i)
            device->paramWrap()->abilities.at(i)->recordTag = 1;
        buildTree();
        tab = std::make_unique<widget_tag_playback>(tree.get());
        tab->resize(1250, 789);
        tab->show();
        // The range covers the whole of December 2026. Tests that store a tag outside this month
        // rely on the search leaving it out.
        tab->startEdit()->setDateTime(tagTime("2026-12-01 00:00:00"));
        tab->endEdit()->setDateTime(tagTime("2026-12-31 23:59:59"));
        // Clicks and cell rectangles need a window that is laid out and on the screen, so a tab
        // that does not appear counts as a failed start.
        return QTest::qWaitForWindowExposed(tab.get());
    }
    // The channel text is taken from the device, so a stored tag carries the same name that a
    // search asks for. It needs a started device, and ch has to be one of its channels.
    QJsonObject storedTag(int ch, const char *name, const char *date, const char *time, int label)
    {
        return QJsonObject{{"Tag_name", name}, {"channel", device->channelName(uint(ch))},
                           {"Tag_date", date},  {"Tag_time", time},
                           {"label_id", label}, {"record_id", 7},
                           {"chNum", ch}};
    }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", QJsonObject{{"set", set}}); }
    // Fetches a fresh copy from the simulated recorder at each call. A value kept from an earlier
    // call does not follow later changes, which is how the tests compare counts before and after.
    QJsonObject state() { return sim.command("http_api", "device").value("device").toObject(); }
    // A mode holds for its path until another is set there: one call covers both the rename and
    // the delete that follow it. Mode "auto" brings the normal answers back.
    void setMode(const QString &path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m["path"] = path;
        sim.command("http_api", "mode", m);
    }
    // The values 2 and 0 are those of Qt::Checked and Qt::Unchecked.
    void check(int n, bool on) { channel(n)->setCheckState(378, on ? 2 : 0); }
    // Runs an action that posts one request and waits for its end.
    bool awaitStop(const std::function<void()> &act)
    {
        // The spy must exist before the action runs, or a stop signal sent during the action
        // itself would be missed and the wait would run to its end.
        QSignalSpy stops(tab.get(), &widget_tag_playback::tagStopDialog);
        act();
        // Gives up after 20 seconds and returns false, so a request that ends without its stop
        // signal fails the test instead of hanging it.
        return waitUntil([&] { return stops.count() > 0; }, 20000);
    }
    bool search()
    {
        return awaitStop([&] { QTest::mouseClick(tab->searchButton(), Qt::LeftButton); });
    }
    // Answers the rename dialog with a name, or the delete box with yes.
    void answerWith(int result, const QString &name = {})
    {
        // The answer stays in place until the next answerWith and serves later dialogs too. It
        // runs after this function has returned, so result and name are captured by copy.
        pbEnv.answer = [=](QDialog *d) {
            // The content tells the two dialogs apart. Where it is a YdTagWidget the name is typed
            // in first; for any other dialog, or a frame that is no Dialog_Base, just the result
            // is given back. The tests use 0 to accept and -1 to cancel.
            auto *frame = qobject_cast<Dialog_Base *>(d);
            if (auto *tag = frame ? qobject_cast<YdTagWidget *>(frame->content()) : nullptr) {
                tag->nameEdit()->setText(name);
            }
            return result;
        };
    }
    QStringList storeNames()
    {
        QStringList out;
        for (const QJsonValue &v : state().value("tag_store").toArray())
            out << v.toObject().value("Tag_name").toString();
        return out;
    }
    QStringList modelNames() const
    {
        QStringList out;
        for (int r = 0; r < tab->model()->rowCount(); ++r)
            out << tab->model()->tagAt(r).Tag_name;
        return out;
    }
    // False when no toast was shown, so the check does not read from an empty list.
    bool lastToastIs(int id) const { return !pbEnv.toasts.isEmpty() && pbEnv.toasts.last().text == languageText(id); }
    // The centre of the button the delegate draws in a cell.
    QPoint buttonCentre(int row, int column) const
    {
        // visualRect gives viewport coordinates, so the point is to be used with the table's
        // viewport and not with the table. The row must be in view, as the rectangle is empty for
        // a cell that is not shown.
        return tab->table()->visualRect(tab->model()->index(row, column)).center();
    }
    // The operator's click on a row's button.
    void clickButton(int row, int column)
    {
        // Item views take their mouse events on the viewport, so press and release go there, both
        // at the same point inside the button.
        QWidget *viewport = tab->table()->viewport();
        const QPoint p = buttonCentre(row, column);
        QTest::mousePress(viewport, Qt::LeftButton, {}, p);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, p);
    }
    int buttonState(int row, int column) const
    {
        return tab->model()->data(tab->model()->index(row, column), Qt::UserRole).toInt();
    }

    // Empty until start() succeeds. Tests may reset it early; the reset in TearDown then does
    // nothing.
    std::unique_ptr<widget_tag_playback> tab;
};

TEST_F(TagTabSim, TagsAreSearchedRenamedAndDeletedOnTheRecorder)
{
    ASSERT_TRUE(start());
    // The tag of 2027 makes positions in the store and tag indexes differ: "dock" is the fifth
    // stored tag but the fourth found, so it has tag index 3. An edit aimed by store position
    // would hit the wrong tag.
    setState({{"tag_store", QJsonArray{storedTag(0, "door", "12/01/2026", "10:00:00", 1),
                                       storedTag(1, "gate", "12/02/2026", "11:00:00", 2),
                                       storedTag(0, "yard", "12/03/2026", "12:00:00", 3),
                                       storedTag(0, "late", "01/05/2027", "12:00:00", 4),
                                       storedTag(1, "dock", "12/04/2026", "13:00:00", 5)}}});
    check(0, true);
    check(1, true);
    QSignalSpy starts(tab.get(), &widget_tag_playback::tagStartDialog);
    ASSERT_TRUE(search());
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(modelNames(), (QStringList{"door", "gate", "yard", "dock"})) << "the tag of 2027 is outside";
    // The request is checked as the recorder received it: dates with the month first, times apart
    // from them, and the checked channels by name.
    const QJsonObject asked = state().value("tag_searches").toArray().last().toObject();
    EXPECT_EQ(asked.value("start_date").toString(), "12/01/2026");
    EXPECT_EQ(asked.value("end_date").toString(), "12/31/2026");
    EXPECT_EQ(asked.value("start_time").toString(), "00:00:00");
    EXPECT_EQ(asked.value("end_time").toString(), "23:59:59");
    EXPECT_EQ(asked.value("channel").toArray(),
              (QJsonArray{device->channelName(0), device->channelName(1)}));
    EXPECT_EQ(tab->currentDevice(), device.get());
    // These numbers travel with the recorder's reply. Row 1 is "gate", stored for channel 1 with
    // label 2, while record id 7 is the same for each stored tag.
    EXPECT_EQ(tab->model()->tagAt(1).chNum, 1);
    EXPECT_EQ(tab->model()->tagAt(1).label_id, 2);
    EXPECT_EQ(tab->model()->tagAt(1).record_id, 7);
    // The columns take their widths when the tab is resized.
    tab->resize(1300, 789);
    QApplication::processEvents();
    const int widths[] = {30, 200, 100, 150, 150, 100, 100};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(tab->table()->columnWidth(c), widths[c]) << "column " << c;
    tab->grab().save(screenshotDir() + "/tag_tab.png");

    // The pointer over a button lights it; off the rows every button goes back.
    QWidget *viewport = tab->table()->viewport();
    QTest::mouseMove(viewport, buttonCentre(0, 5));
    EXPECT_EQ(buttonState(0, 5), 0);
    // Five pixels above the lower edge of the viewport, below the last of the four rows, so the
    // pointer is over no cell at all.
    QTest::mouseMove(viewport, QPoint(viewport->width() / 2, viewport->height() - 5));
    EXPECT_EQ(buttonState(0, 5), -1);

    // Delete "gate" (tag index 1) with its button: the recorder's store loses it.
    answerWith(0);
    // Goes the whole way of an operator: press and release on the cell, the box answered with yes,
    // the request to the recorder, its reply, and then the row taken out of the model.
    ASSERT_TRUE(awaitStop([&] { clickButton(1, 7); }));
    EXPECT_EQ(modelNames(), (QStringList{"door", "yard", "dock"}));
    EXPECT_EQ(storeNames(), (QStringList{"door", "yard", "late", "dock"}));
    EXPECT_EQ(indexesOf(*tab->model()), (QList<int>{0, 2, 3})) << "rows keep their tag indexes";
    const QJsonObject del = state().value("tag_edits").toArray().last().toObject();
    // The edits the recorder logs carry operate 1 for a delete and 2 for a rename.
    EXPECT_EQ(del.value("operate").toInt(), 1);
    EXPECT_EQ(del.value("channel").toArray(), QJsonArray{device->channelName(1)});

    // Rename row 2, which holds tag index 3 ("dock").
    answerWith(0, "dock east");
    // Row 2 holds tag index 3 since the delete above, so this shows that the click is turned from
    // a row into the right tag.
    ASSERT_TRUE(awaitStop([&] { clickButton(2, 6); }));
    EXPECT_EQ(modelNames(), (QStringList{"door", "yard", "dock east"}));
    EXPECT_TRUE(storeNames().contains("dock east"));
    EXPECT_EQ(state().value("tag_edits").toArray().last().toObject().value("operate").toInt(), 2);

    // Cancelled dialogs send nothing.
    const int edits = state().value("tag_edits").toArray().size();
    answerWith(-1, "never");
    // OperateRes takes a row and a button column, 5 for play, 6 for rename and 7 for delete, and
    // does what the click on that cell does.
    tab->OperateRes(0, 6);
    tab->OperateRes(0, 7);
    // A request that must not be sent cannot be waited for, so a stray one gets 200 ms to reach
    // the recorder before the count is compared.
    QTest::qWait(200);
    EXPECT_EQ(state().value("tag_edits").toArray().size(), edits);
    EXPECT_EQ(modelNames(), (QStringList{"door", "yard", "dock east"}));

    // A keyword narrows the search; an empty answer empties the table.
    tab->keywordEdit()->setText("ya");
    // Of "door", "yard" and "dock east" only "yard" holds "ya", and the result replaces the old
    // rows instead of being added to them.
    ASSERT_TRUE(search());
    EXPECT_EQ(modelNames(), QStringList{"yard"});
    tab->keywordEdit()->setText("nothing like it");
    ASSERT_TRUE(search());
    EXPECT_EQ(tab->model()->rowCount(), 0);
}

TEST_F(TagTabSim, TheSearchButtonRefusesWhatCannotBeSearched)
{
    ASSERT_TRUE(start());
    // toast is the text id the refusal must show, or -1 for no toast at all; sent says whether a
    // request must reach the recorder.
    struct Case {
        const char *name;
        std::function<void()> set;
        int toast;
        bool sent;
    };
    // Each entry spoils one condition of a setup that would otherwise be searched. Equal start and
    // end times are refused just like a start that lies after the end.
    const Case cases[] = {
        {"no checked channel", [&] { check(0, false); }, 1115, false},
        {"device reached through its media port only", [&] { device->m_portType = 2; }, 1685, false},
        {"device without record tags", [&] { device->m_supportRecordTag = false; }, 1685, false},
        {"device-login mode", [&] { pbEnv.loginMode = true; }, 1685, false},
        {"start equals end",
         [&] { tab->endEdit()->setDateTime(tab->startEdit()->dateTime()); }, 473, false},
        {"start after end",
         [&] { tab->endEdit()->setDateTime(tab->startEdit()->dateTime().addSecs(-1)); }, 473, false},
        {"no channel with record tags",
         [&] { device->paramWrap()->abilities.at(0)->recordTag = 0; }, 2831, false},
        {"no playback right", [&] { pbEnv.denied = {PlaybackRight::Playback}; }, 180, false},
        {"one channel of two without tags: searched", [&] {
             // Both channels are checked here but only the first has record tags. The search goes
             // out without a toast and names the first channel alone.
             check(1, true);
             device->paramWrap()->abilities.at(1)->recordTag = 0;
         }, -1, true},
    };
    // Everything a case may change is put back before the next one, so the cases do not depend on
    // their order. A new case that touches another setting needs that setting reset here too.
    for (const Case &c : cases) {
        check(0, true);
        check(1, false);
        device->m_portType = 0;
        device->m_supportRecordTag = true;
        pbEnv.loginMode = false;
        pbEnv.denied.clear();
        for (int i = 0; i < 2; ++i)
            device->paramWrap()->abilities.at(i)->recordTag = 1;
        tab->startEdit()->setDateTime(tagTime("2026-12-01 00:00:00"));
        tab->endEdit()->setDateTime(tagTime("2026-12-31 23:59:59"));
        c.set();
        pbEnv.toasts.clear();
        // The recorder's list grows over the whole test, so each case compares with the count just
        // before its own click.
        const int before = state().value("tag_searches").toArray().size();
        QSignalSpy starts(tab.get(), &widget_tag_playback::tagStartDialog);
        if (c.sent) {
            ASSERT_TRUE(search()) << c.name;
        } else {
            QTest::mouseClick(tab->searchButton(), Qt::LeftButton);
        }
        EXPECT_EQ(starts.count(), c.sent ? 1 : 0) << c.name;
        if (c.toast >= 0)
            EXPECT_TRUE(lastToastIs(c.toast)) << c.name;
        else
            EXPECT_TRUE(pbEnv.toasts.isEmpty()) << c.name;
        // A search that was sent has already been waited for. After a refusal, 100 ms give a
        // wrongly sent request time to arrive.
        QTest::qWait(c.sent ? 0 : 100);
        const QJsonArray searches = state().value("tag_searches").toArray();
        EXPECT_EQ(searches.size(), before + (c.sent ? 1 : 0)) << c.name;
        if (c.sent) {
            EXPECT_EQ(searches.last().toObject().value("channel").toArray(), QJsonArray{device->channelName(0)})
                << c.name;
        }
    }
}

// The playback bar's tag buttons ask the device what the tag tab asks: a
// recorder with record tags, reached over its web API; not through its media port.
TEST_F(TagTabSim, ThePlaybackBarOffersTagsOnlyWhereTheRecorderTakesThem)
{
    ASSERT_TRUE(start());
    // The bar finds the channel's device in the device list (which does not own it).
    YdEquipmentModel list;
    list.addDevice(device.get(), false);
    // Asserted first, because a channel whose device is not found would make the negative cases
    // below pass for the wrong reason.
    ASSERT_EQ(device_of_channel(channel(0)), device.get());
    struct Case {
        const char *name;
        int portType;
        int recordTag;
        bool offered;
    };
    // Both conditions are needed: port type 2 refuses although the channel has record tags, and
    // the web API alone does not make up for their absence.
    const Case cases[] = {
        {"web API with record tags", 0, 1, true},
        {"media port with record tags", 2, 1, false},
        {"web API without record tags", 0, 0, false},
    };
    for (const Case &c : cases) {
        device->m_portType = c.portType;
        device->paramWrap()->abilities.at(0)->recordTag = c.recordTag;
        EXPECT_EQ(PlaybackBarEnv::instance()->supportsRecordTag(channel(0)), c.offered) << c.name;
    }
    device->m_portType = 0;
    device->paramWrap()->abilities.at(0)->recordTag = 1;
}

TEST_F(TagTabSim, ChannelsWithoutThePlaybackRightAreLeftOut)
{
    ASSERT_TRUE(start());
    check(0, true);
    check(1, true);
    // The fixture's rights deny by right only: this one denies the second channel.
    struct RightsByChannel : TestPlaybackEnv {
        const ydChannelData *deniedChannel = nullptr;
        bool may(PlaybackRight r, const ydChannelData *ch) override
        {
            return ch != deniedChannel && TestPlaybackEnv::may(r, ch);
        }
    };
    const int before = state().value("tag_searches").toArray().size();
    QList<TestPlaybackEnv::Toast> toasts;
    bool ended = false;
    {
        // The block limits the life of these rights to the one search. They keep their own toasts,
        // so the list is copied out before they are destroyed.
        RightsByChannel rights;
        rights.deniedChannel = channel(1);
        ended = awaitStop([&] { QTest::mouseClick(tab->searchButton(), Qt::LeftButton); });
        toasts = rights.toasts;
    }
    YdPlaybackEnv::install(&pbEnv);
    // Checked after pbEnv is installed again, because a failed ASSERT leaves the test at once and
    // would otherwise skip that step.
    ASSERT_TRUE(ended);
    ASSERT_FALSE(toasts.isEmpty());
    // The operator is told about the channel left out, and the search still goes out for the
    // channel that may be played.
    EXPECT_EQ(toasts.first().text, languageText(252));
    const QJsonArray searches = state().value("tag_searches").toArray();
    ASSERT_EQ(searches.size(), before + 1);
    EXPECT_EQ(searches.last().toObject().value("channel").toArray(), QJsonArray{device->channelName(0)});
}

TEST_F(TagTabSim, RepliesThatFailChangeNoTagAndEndTheWait)
{
    ASSERT_TRUE(start());
    // In the silent case three requests run out their time one after another, so one second
    // instead of twenty keeps the test short.
    widget_tag_playback::requestTimeoutSeconds() = 1;
    setState({{"tag_store", QJsonArray{storedTag(0, "door", "12/01/2026", "10:00:00", 1),
                                       storedTag(0, "yard", "12/03/2026", "12:00:00", 3)}}});
    check(0, true);
    // A good search comes first, because there must be rows on show for the failures to leave
    // untouched.
    ASSERT_TRUE(search());
    ASSERT_EQ(modelNames(), (QStringList{"door", "yard"}));

    // A reply can fail by being no JSON, by naming an error, by lacking the success text or by not
    // coming at all. All four must end the wait and show the same message for the same action.
    struct Case {
        const char *name;
        QJsonObject mode;
    } cases[] = {
        {"not JSON", {{"mode", "nonjson"}}},
        {"no success", {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}},
        {"success text missing", {{"mode", "reply"}, {"body", QJsonObject{{"data", QJsonObject()}}}}},
        {"silence", {{"mode", "silence"}}},
    };
    const QString get = "/API/Playback/Tag/Get", set = "/API/Playback/Tag/Set";
    // Each failure says so, and no success is shown.
    auto failedWith = [&](int id) {
        bool said = false;
        for (const auto &t : pbEnv.toasts) {
            EXPECT_FALSE(t.success) << t.text.toStdString();
            said |= t.text == languageText(id);
        }
        pbEnv.toasts.clear();
        return said;
    };
    for (const Case &c : cases) {
        setMode(get, c.mode);
        setMode(set, c.mode);
        pbEnv.toasts.clear();
        ASSERT_TRUE(search()) << c.name;
        EXPECT_EQ(modelNames(), (QStringList{"door", "yard"})) << c.name << ": the search";
        EXPECT_TRUE(failedWith(226)) << c.name << ": the search";
        answerWith(0, "renamed");
        // awaitStop covers the rename and the delete as well: a failed edit must send the stop
        // signal too, or the page would go on showing its wait.
        ASSERT_TRUE(awaitStop([&] { tab->OperateRes(0, 6); })) << c.name;
        EXPECT_TRUE(failedWith(691)) << c.name << ": the rename";
        answerWith(0);
        ASSERT_TRUE(awaitStop([&] { tab->OperateRes(1, 7); })) << c.name;
        EXPECT_TRUE(failedWith(1306)) << c.name << ": the delete";
        EXPECT_EQ(modelNames(), (QStringList{"door", "yard"})) << c.name << ": rename and delete";
    }
    // The recorder refuses the change itself.
    setMode(get, {{"mode", "auto"}});
    setMode(set, {{"mode", "auto"}});
    // Here the reply itself arrives normally and the refusal comes from the recorder's store. The
    // row may go only when the recorder has agreed.
    setState({{"tag_edit_refuse", true}});
    answerWith(0);
    ASSERT_TRUE(awaitStop([&] { tab->OperateRes(1, 7); }));
    EXPECT_EQ(modelNames(), (QStringList{"door", "yard"}));
    setState({{"tag_edit_refuse", false}});
    // The same delete with the refusal lifted. It uses the yes given above and shows that a
    // refused edit leaves the row usable.
    ASSERT_TRUE(awaitStop([&] { tab->OperateRes(1, 7); }));
    EXPECT_EQ(modelNames(), QStringList{"door"});
}

TEST_F(TagTabSim, AMonthReplyMarksTheCalendarThatAsked)
{
    ASSERT_TRUE(start());
    // Two tags in December and one in November belong to the checked channel. The tag of 7
    // December is on channel 1, which stays unchecked, so that day must not be marked.
    setState({{"tag_store", QJsonArray{storedTag(0, "a", "12/05/2026", "10:00:00", 1),
                                       storedTag(0, "b", "12/20/2026", "10:00:00", 2),
                                       storedTag(1, "c", "12/07/2026", "10:00:00", 3),
                                       storedTag(0, "d", "11/11/2026", "10:00:00", 4)}}});
    check(0, true);
    YdCalendar *startCal = tab->startEdit()->calendar();
    YdCalendar *endCal = tab->endEdit()->calendar();
    ASSERT_TRUE(startCal && endCal);
    // Selecting a day brings both calendars to December 2026, whatever the month of the clock is.
    // Marks show in the month on view, so the checks depend on it.
    startCal->setSelectedDate(QDate(2026, 12, 1));
    endCal->setSelectedDate(QDate(2026, 12, 1));
    // The end calendar asks for November, then the start calendar for
    // December: December's reply is the start calendar's alone.
    tab->searchTagCalendarRecbyMonth(QDate(2026, 11, 1), tab->endEdit());
    tab->searchTagCalendarRecbyMonth(QDate(2026, 12, 1), tab->startEdit());
    ASSERT_TRUE(waitUntil([&] { return state().value("tag_months").toArray().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return startCal->hasMarkedDays(); }));
    // The wait above ends with the start calendar's marks. The end calendar's reply may still be
    // on its way, and the check that it has no marks means nothing until that reply had time to
    // come.
    QTest::qWait(300);
    const QJsonObject asked = state().value("tag_months").toArray().last().toObject();
    EXPECT_EQ(asked.value("channel").toArray(), QJsonArray{device->channelName(0)});
    EXPECT_EQ(asked.value("search_type").toString(), "RecordTag");
    QStringList dates;
    for (const QJsonValue &v : state().value("tag_months").toArray())
        dates << v.toObject().value("start_date").toString();
    // Sorted, so the check does not depend on which of the two requests reached the recorder
    // first.
    dates.sort();
    EXPECT_EQ(dates, (QStringList{"11/01/2026", "12/01/2026"}));
    EXPECT_FALSE(endCal->hasMarkedDays()) << "no November tag shows in December, and December's are not its own";
    struct Mark {
        QDate day;
        bool marked;
    } marks[] = {{{2026, 12, 5}, true}, {{2026, 12, 20}, true}, {{2026, 12, 7}, false}, {{2026, 12, 6}, false}};
    for (const Mark &m : marks) {
        // The calendar can be asked about its selected day alone, so each day is selected before
        // its mark is read. The month stays December, and the marks are kept.
        startCal->setSelectedDate(m.day);
        EXPECT_EQ(startCal->isSelectedDayMarked(), m.marked) << m.day.toString(Qt::ISODate).toStdString();
    }
    // November shown: the end calendar asks and marks the 11th.
    endCal->setSelectedDate(QDate(2026, 11, 11));
    tab->searchTagCalendarRecbyMonth(QDate(2026, 11, 1), tab->endEdit());
    ASSERT_TRUE(waitUntil([&] { return endCal->hasMarkedDays(); }));
    EXPECT_TRUE(endCal->isSelectedDayMarked());

    // A month reply that fails marks nothing.
    setMode("/API/Playback/SearchMonth/Get", {{"mode", "nonjson"}});
    tab->searchTagCalendarRecbyMonth(QDate(2026, 11, 1), tab->endEdit());
    // A month request that fails leaves no mark to wait for, so its end is read from the client:
    // no request under kMonthIndex is pending any more.
    ASSERT_TRUE(waitUntil([&] { return sim.command("http_api", "requests").value("requests").toArray().size() > 0 &&
                                       !device->httpClient()->hasPendingRequest(widget_tag_playback::kMonthIndex); }));
    QTest::qWait(300);
    EXPECT_FALSE(endCal->hasMarkedDays()) << "cleared at the month change, not marked";
}

TEST_F(TagTabSim, AMonthRequestThatTimesOutIsFreedByTheClientAndTheNextOneStillMarks)
{
    // The marks asked for are of December 2026, and a calendar shows the
    // month of the clock's today.
    yd::ScopedClock december{yd::test::clockOn(QDate(2026, 12, 10))};
    ASSERT_TRUE(start());
    widget_tag_playback::requestTimeoutSeconds() = 1;
    setState({{"tag_store", QJsonArray{storedTag(0, "a", "12/05/2026", "10:00:00", 1)}}});
    check(0, true);
    YdCalendar *startCal = tab->startEdit()->calendar();
    YdCalendar *endCal = tab->endEdit()->calendar();
    // The client frees the caller record of a request that times out: it must
    // be a record the client can free, for both calendars' requests at once.
    setMode("/API/Playback/SearchMonth/Get", {{"mode", "silence"}});
    // Both requests are open at the same time, so each needs a caller record of its own; one
    // record shared by the two would be freed twice.
    tab->searchTagCalendarRecbyMonth(QDate(2026, 12, 1), tab->startEdit());
    tab->searchTagCalendarRecbyMonth(QDate(2026, 12, 1), tab->endEdit());
    ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(widget_tag_playback::kMonthIndex); },
                          10000));
    EXPECT_FALSE(startCal->hasMarkedDays());
    // Answered again, each calendar's reply marks its own calendar once.
    setMode("/API/Playback/SearchMonth/Get", {{"mode", "auto"}});
    // Asked in the other order than before, and both are waited for, so neither calendar may be
    // left stuck by the request that timed out.
    tab->searchTagCalendarRecbyMonth(QDate(2026, 12, 1), tab->endEdit());
    tab->searchTagCalendarRecbyMonth(QDate(2026, 12, 1), tab->startEdit());
    ASSERT_TRUE(waitUntil([&] { return startCal->hasMarkedDays() && endCal->hasMarkedDays(); }));
    startCal->setSelectedDate(QDate(2026, 12, 5));
    EXPECT_TRUE(startCal->isSelectedDayMarked());
}

// A tag tab closing before its month replies came, while another window
// listens to the same recorder: the other window's calendars still mark,
// and the records of the tab that closed are freed whoever hears their
// replies (under the leak checker a record left behind shows). Its replies
// good, failing, or in part (one calendar answered before it closed).
TEST_F(TagTabSim, AMonthRecordIsItsAskersWhateverOtherWindowsListen)
{
    // The marks asked for are of December 2026, and a new tab's calendars
    // show the month of the clock's today.
    yd::ScopedClock december{yd::test::clockOn(QDate(2026, 12, 10))};
    ASSERT_TRUE(start());
    setState({{"tag_store", QJsonArray{storedTag(0, "a", "12/05/2026", "10:00:00", 1)}}});
    check(0, true);
    // Counts the month requests in the recorder's own log by their path. Logins and other traffic
    // are in the same log and must not be counted.
    auto monthRequests = [&] {
        int n = 0;
        for (const QJsonValue &r : sim.command("http_api", "requests").value("requests").toArray())
            n += r.toObject().value("path").toString() == "/API/Playback/SearchMonth/Get";
        return n;
    };
    // Posts a month request of `edit` answered in `mode` after `delay` s.
    auto ask = [&](widget_tag_playback *t, YdDateTimeEdit *edit, const char *mode, double delay) {
        setMode("/API/Playback/SearchMonth/Get", {{"mode", mode}, {"delay", delay}});
        // Taken before the request is posted. The wait for exactly one more keeps the next call
        // from changing the mode before this request has been given its own.
        const int before = monthRequests();
        t->searchTagCalendarRecbyMonth(QDate(2026, 12, 1), edit);
        // The mode is the recorder's when the request arrives.
        return waitUntil([&] { return monthRequests() == before + 1; });
    };
    // The staying tab's reply is due after 0.6 s. With 0.9 both replies of the closing tab come
    // after it has gone; with 0.1 its start calendar is answered while it lives, and the end
    // calendar's reply, due at 0.9, still finds it closed.
    struct Case {
        const char *name;
        const char *mode;
        double startDelay; // of the closing tab's start calendar
    } cases[] = {
        {"both replies good", "auto", 0.9},
        {"both replies fail", "nonjson", 0.9},
        {"in part: the start calendar answered first", "auto", 0.1},
    };
    for (const Case &c : cases) {
        // Both tabs share the tree and the device with the fixture's own tab, so each reply is
        // heard by several listeners and just one of them asked for it.
        auto stays = std::make_unique<widget_tag_playback>(tree.get());
        auto leaves = std::make_unique<widget_tag_playback>(tree.get());
        check(0, true); // a tag tab that goes clears the tree's checks
        ASSERT_TRUE(ask(stays.get(), stays->startEdit(), "auto", 0.6)) << c.name;
        ASSERT_TRUE(ask(leaves.get(), leaves->startEdit(), c.mode, c.startDelay)) << c.name;
        ASSERT_TRUE(ask(leaves.get(), leaves->endEdit(), c.mode, 0.9)) << c.name;
        // Applies to the case with 0.1 alone. Closing before that reply came would turn it into
        // the first case again.
        if (c.startDelay < 0.5) {
            ASSERT_TRUE(waitUntil([&] { return leaves->startEdit()->calendar()->hasMarkedDays(); })) << c.name;
        }
        // Closed with at least the end calendar's request still open, which is the moment the test
        // is about.
        leaves.reset();
        ASSERT_TRUE(waitUntil([&] { return stays->startEdit()->calendar()->hasMarkedDays(); }, 5000)) << c.name;
        // The closed tab's requests have to leave the client's list as well, even though nobody is
        // there to take their replies.
        ASSERT_TRUE(waitUntil([&] { return !device->httpClient()->hasPendingRequest(widget_tag_playback::kMonthIndex); }, 5000))
            << c.name;
        QTest::qWait(50);
        // The closed tab asked for its end calendar too. A reply matched by the kind of calendar
        // and not by the asker would mark the end calendar of the tab that stays.
        EXPECT_FALSE(stays->endEdit()->calendar()->hasMarkedDays()) << c.name << ": the closed tab's replies are not its own";
    }
    setMode("/API/Playback/SearchMonth/Get", {{"mode", "auto"}});
}

TEST_F(TagTabSim, APersianMonthAsksForThePreviousGregorianMonthOnce)
{
    ASSERT_TRUE(start());
    setState({{"tag_store", QJsonArray{storedTag(0, "a", "11/25/2026", "10:00:00", 1)}}});
    check(0, true);
    // A Persian month begins around the 20th of a Gregorian one and so covers parts of two. One
    // request for the month on view therefore has to be followed by one for the month before.
    tab->setPersian(true);
    YdCalendar *cal = tab->startEdit()->calendar();
    const QDate shown = cal->currentDate();
    tab->searchTagCalendarRecbyMonth(shown, tab->startEdit());
    ASSERT_TRUE(waitUntil([&] { return state().value("tag_months").toArray().size() == 2; }));
    // The second request could itself ask for the month before it, and so on without end. The
    // pause gives a third request time to show itself.
    QTest::qWait(300);
    const QJsonArray months = state().value("tag_months").toArray();
    ASSERT_EQ(months.size(), 2) << "the second pass asks no further";
    EXPECT_EQ(months.at(1).toObject().value("start_date").toString(),
              QLocale(QLocale::English, QLocale::UnitedStates).toString(shown.addMonths(-1), "MM/dd/yyyy"));
    // A first pass for a date the calendar does not show asks once only.
    tab->searchTagCalendarRecbyMonth(shown.addMonths(-3), tab->startEdit());
    ASSERT_TRUE(waitUntil([&] { return state().value("tag_months").toArray().size() == 3; }));
    QTest::qWait(300);
    EXPECT_EQ(state().value("tag_months").toArray().size(), 3);
}

TEST_F(TagTabSim, AnOfflineDeviceEmptiesTheTableAndRefusesRowActions)
{
    ASSERT_TRUE(start());
    setState({{"tag_store", QJsonArray{storedTag(0, "door", "12/01/2026", "10:00:00", 1)}}});
    check(0, true);
    ASSERT_TRUE(search());
    ASSERT_EQ(tab->model()->rowCount(), 1);

    // Play: the windows around the tag go to the one-window playback, with the right only.
    struct Play {
        ydChannelData *channel;
        QDateTime searchBegin, searchEnd, playBegin, playEnd;
    };
    QList<Play> played;
    QObject::connect(tab.get(), &widget_tag_playback::playTagRequested, tab.get(),
                     [&](ydChannelData *ch, QDateTime sb, QDateTime se, QDateTime pb, QDateTime pe) {
                         played.append({ch, sb, se, pb, pe});
                     });
    // The tag is at 10:00:00, so ten minutes to each side give 09:50:00 to 10:10:00 for the
    // search, and thirty seconds give 09:59:30 to 10:00:30 for the play.
    tab->OperateRes(0, 5);
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played.last().channel, channel(0));
    EXPECT_EQ(played.last().searchBegin, tagTime("2026-12-01 09:50:00"));
    EXPECT_EQ(played.last().searchEnd, tagTime("2026-12-01 10:10:00"));
    EXPECT_EQ(played.last().playBegin, tagTime("2026-12-01 09:59:30"));
    EXPECT_EQ(played.last().playEnd, tagTime("2026-12-01 10:00:30"));
    // Without the right neither play nor rename may go on: no further play is signalled, and the
    // refusal is shown as a toast.
    pbEnv.denied = {PlaybackRight::Playback};
    pbEnv.toasts.clear();
    tab->OperateRes(0, 5);
    answerWith(0, "x");
    tab->OperateRes(0, 6);
    EXPECT_EQ(played.size(), 1);
    EXPECT_TRUE(lastToastIs(180));
    pbEnv.denied.clear();

    // Another status change while the device stays online changes nothing.
    tab->devConnectStatusChangedSlot(12345);
    EXPECT_EQ(tab->model()->rowCount(), 1);

    const int edits = state().value("tag_edits").toArray().size();
    // The status is changed without telling the tab, so the row is still there. The row actions
    // have to look at the device themselves and refuse, with one toast each.
    device->m_connStatus = 0;
    pbEnv.toasts.clear();
    answerWith(0, "renamed");
    tab->OperateRes(0, 6);
    tab->OperateRes(0, 5);
    EXPECT_EQ(pbEnv.toasts.size(), 2);
    EXPECT_TRUE(lastToastIs(1720));
    EXPECT_EQ(played.size(), 1);

    QSignalSpy stops(tab.get(), &widget_tag_playback::tagStopDialog);
    // Now the tab is told. It drops the rows and the device they came from, and sends the stop
    // signal once, so a wait on show would end.
    tab->devConnectStatusChangedSlot(quint64(device->m_id));
    EXPECT_EQ(tab->model()->rowCount(), 0);
    EXPECT_EQ(tab->currentDevice(), nullptr);
    EXPECT_EQ(stops.count(), 1);
    EXPECT_TRUE(lastToastIs(1720));
    QTest::qWait(100);
    EXPECT_EQ(state().value("tag_edits").toArray().size(), edits);
}

TEST_F(TagTabSim, ThePageShowsTheTagTabAndItsWait)
{
    ASSERT_TRUE(start());
    // The page builds a tag tab of its own, so the fixture's tab goes first and the two do not
    // work on the same tree together.
    tab.reset();
    int busy = 0, idle = 0;
    // The hooks are shared by all pages and refer to the local counters, so they are set before
    // the page is built and put back after it is gone.
    Widget_Playback::hooks().tree = [&] { return tree.get(); };
    Widget_Playback::hooks().showBusyAt = [&](QPoint, int) { ++busy; };
    Widget_Playback::hooks().hideBusy = [&] { ++idle; };
    {
        Widget_Playback page;
        auto *tagTab = qobject_cast<widget_tag_playback *>(page.tabOfText(Widget_Playback::kTextTag));
        ASSERT_NE(tagTab, nullptr);
        page.resize(1273, 832);
        page.show();
        // The tag tab lies inside a container, and it is that container the tab widget knows,
        // hence the index of the parent.
        page.tabWidget()->setCurrentIndex(page.tabWidget()->indexOf(tagTab->parentWidget()));
        setState({{"tag_store", QJsonArray{storedTag(0, "door", "12/01/2026", "10:00:00", 1)}}});
        tagTab->startEdit()->setDateTime(tagTime("2026-12-01 00:00:00"));
        tagTab->endEdit()->setDateTime(tagTime("2026-12-31 23:59:59"));
        check(0, true);
        QSignalSpy stops(tagTab, &widget_tag_playback::tagStopDialog);
        QTest::mouseClick(tagTab->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return stops.count() > 0; }, 20000));
        // One search shows the wait exactly once. Hiding it more than once does no harm, so that
        // count has just a lower bound.
        EXPECT_EQ(busy, 1);
        EXPECT_GE(idle, 1);
        EXPECT_EQ(tagTab->model()->rowCount(), 1);
        page.grab().save(screenshotDir() + "/tag_page.png");
    }
    Widget_Playback::hooks() = PlaybackPageHooks();
}

} // namespace

namespace {

// The names of the tree's rows the operator sees: every row whose parents are all open.
void visibleNames(QTreeView *view, const QModelIndex &parent, QStringList &out)
{
    // Goes depth first and names a row before its children. Rows below a closed branch are
    // skipped, so a fully closed tree gives its top rows only.
    QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        out << i.data().toString();
        if (view->isExpanded(i))
            visibleNames(view, i, out);
    }
}

TEST_F(TagTabSim, TheChannelFilterOpensTheBranchesOfMatchingChannels)
{
    ASSERT_TRUE(start(3));
    YdTreeView *view = tab->treeView();
    auto shown = [&] {
        QStringList out;
        visibleNames(view, QModelIndex(), out);
        return out;
    };
    // The filter keeps the channels whose name holds the text, in any case,
    // taken as it is (no wildcards); a new text closes the tree.
    struct Case {
        // "ch2" finds CH2 in spite of the case. "c*3" would find CH3 if the star were a wildcard,
        // and must find nothing. The empty text lets all channels through.
        const char *text;
        QStringList shown, hidden;
    } cases[] = {
        {"ch2", {"CH2"}, {"CH1", "CH3"}},
        {"CH", {"CH1", "CH2", "CH3"}, {}},
        {"c*3", {}, {"CH1", "CH2", "CH3"}},
        {"", {"CH1", "CH2", "CH3"}, {}},
    };
    for (const Case &c : cases) {
        // Opened before the typing, so that a tree found closed afterwards was closed by the new
        // text.
        view->expandAll();
        tab->filterEdit()->clear();
        QTest::keyClicks(tab->filterEdit(), QLatin1String(c.text));
        // Closed means that as many rows show as the model has at the top level. The empty text
        // types no key, so it is left out of this check.
        if (*c.text) {
            EXPECT_EQ(shown().size(), view->model()->rowCount()) << c.text << ": the tree closed";
        }
        // Opened again, because a channel missing from a closed tree would say nothing about the
        // filter.
        view->expandAll();
        for (const QString &name : c.shown)
            EXPECT_TRUE(shown().contains(name)) << c.text << " " << name.toStdString();
        for (const QString &name : c.hidden)
            EXPECT_FALSE(shown().contains(name)) << c.text << " " << name.toStdString();
    }
    view->collapseAll();

    // A double click opens and closes a branch; a channel row stays as it is.
    const QModelIndex top = view->model()->index(0, 0);
    ASSERT_TRUE(top.isValid());
    const bool open = view->isExpanded(top);
    // The signal is sent directly, without a mouse event, so the view's own reaction to a double
    // click cannot take part and the change comes from the tab's handler.
    emit view->doubleClicked(top);
    EXPECT_NE(view->isExpanded(top), open);
    emit view->doubleClicked(top);
    EXPECT_EQ(view->isExpanded(top), open);
}

} // namespace
