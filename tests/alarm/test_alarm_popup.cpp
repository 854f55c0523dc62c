// The alarm pop-up window: entries of plain and AI alarms and blacklist hits,
// the position label, navigation over the channels, the 30-item channel list,
// the window freeing its entries (stopPreview, removeChannel, a channel item
// that goes), the capture retries, handling comments, the device volume
// requests, and the frame the live alarm list shows it in.
#include "alarmpopuphost.h"
#include "alarmprocesswidgets.h"
#include "alarmvideonewscreen.h"
#include "alarm_tablemodel.h"
#include "crafted_png.h"
#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "previewenv.h"
#include "ydalarmvideofullscreen.h"
#include "ydchanneldata.h"
#include "ydemapvideoscreen.h"

#include "device_login_mode.h"
#include "language_text.h"
#include "skin_paths.h"
#include "test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A button of the window by its caption.
QPushButton *popupButton(QWidget *window, const char *text)
{
    // Searches the whole tree of children and gives the first match, or null if none has the
    // caption. Captions here are text numbers such as "t959".
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == QLatin1String(text))
            return b;
    return nullptr;
}

// The settings record (read by the full-screen window) lives under a home
// of the tests' own.
void popupSettingsHome()
{
    // Static, so the directory lasts as long as the program. HOME still points there after the
    // test that set it has ended.
    static QTemporaryDir home;
    static const bool set = [] {
        qputenv("HOME", home.path().toLocal8Bit());
        return true;
    }();
    (void)set;
}

// A timer's end, at once: the timer is stopped first, so that whether the
// handler started it again shows.
void firePopupTimer(QTimer &timer)
{
    timer.stop();
    // The signal is invoked by name because timeout is a private signal of QTimer and can't be
    // emitted from outside. The direct connection runs the handlers before this function returns,
    // so the caller can check their effect on the next line.
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
}

// One request as the window handed it to the postJson hook. The index is the number under which
// the device's reply comes back.
struct PopupPost {
    QString path;
    QJsonObject body;
    int index;
};

// Holds a real device, unlike the list tests, because the preview only takes a channel whose
// device is listed in YdPreviewEnv. Members are declared so that the window would go before the
// channels and the device even without TearDown.
class AlarmPopup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes text number n read "tn", so buttons and labels can be found and checked by their
        // text number.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
        for (int i = 0; i < 4000; ++i) // past the last text number
            xml += "<string>t" + QByteArray::number(i) + "</string>\n";
        xml += "</resources>\n";
        loadLanguageTable(dir.write(QStringLiteral("lang.xml"), xml));
        DeviceLoginMode = 0;
        device = std::make_unique<DeviceIteminfo>(false);
        // Has to equal the DeviceID that addChannel gives its channels, since that is what ties
        // them to this device.
        device->m_id = 77;
        device->m_name = QStringLiteral("dev");
        YdPreviewEnv::instance()->addDevice(device.get());
    }
    void TearDown() override
    {
        // The order matters: the window holds plain pointers to the channels, so it goes first.
        // The device leaves the preview's list before it is deleted, so that the list never holds
        // a pointer to a deleted device.
        window.reset();
        channels.clear();
        YdPreviewEnv::instance()->removeDevice(device.get());
        device.reset();
    }

    // The number counts up from 0 with each call, while the ID is free to choose and settles the
    // place in the window's channel list. The pointer stays good when the vector grows, as the
    // vector holds only the owning pointers. A test that calls makeWindow again keeps the channels
    // of earlier rounds.
    ydChannelData *addChannel(quint64 id, const QString &name)
    {
        auto c = std::make_unique<ydChannelData>();
        c->row.ID = id;
        c->row.DeviceID = 77;
        c->row.NO = int(channels.size());
        c->row.Name = name;
        channels.push_back(std::move(c));
        return channels.back().get();
    }

    // Replaces any earlier window, which frees that window's entries. The hooks are set before a
    // channel is shown, so the requests that showing one sends are caught in posts.
    AlarmVideoNewScreen *makeWindow(const AlarmPopupOptions &o = {})
    {
        window = std::make_unique<AlarmVideoNewScreen>(o);
        AlarmPopupHooks &h = window->hooks();
        h.hasCapabilities = [](DeviceIteminfo *) { return true; };
        h.supportTalk = [](DeviceIteminfo *, int) { return true; };
        h.postJson = [this](DeviceIteminfo *, const QString &path, const QJsonObject &body, int index) {
            posts.push_back({path, body, index});
            return true;
        };
        // The key counts from 1: channel index 0 is "CH1" in the device's volume replies.
        h.channelKey = [](DeviceIteminfo *, int index) { return QStringLiteral("CH%1").arg(index + 1); };
        h.userName = [] { return QStringLiteral("operator"); };
        h.openPicture = [this](const QString &path, QWidget *) { opened << path; };
        return window.get();
    }

    // Builds a start alarm of kind 1 at a fixed time. The snapshot counts as linked exactly when a
    // path is given, whether or not a file exists there.
    std::unique_ptr<alarm_modelitem> row(ydChannelData *c, const QString &capture = QString())
    {
        AlarmCacheEntry e;
        e.kind = 1;
        e.channel = c->channelIndex();
        e.state = 1;
        e.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        auto r = std::make_unique<alarm_modelitem>(device.get(), e, c);
        r->channelName = c->name();
        r->deviceName = QStringLiteral("dev");
        r->capturePath = capture;
        r->captureLinked = !capture.isEmpty();
        return r;
    }

    void add(ydChannelData *c, const QJsonObject &json = {}, const QString &capture = QString())
    {
        auto r = row(c, capture);
        // The row is deleted as soon as this returns, so the window has to copy whatever it wants
        // to show later. Keeping the pointer would break every test that uses add.
        window->addAlarmInfo(c, r.get(), json);
    }

    QPushButton *button(const char *text) const { return popupButton(window.get(), text); }
    // Finds a child by its object name and gives null if there is none. The helpers below use the
    // result unchecked, so a renamed widget crashes a test instead of failing it.
    template <class T> T *child(const char *name) const { return window->findChild<T *>(QLatin1String(name)); }
    // Reads "shown/total" for the channel on show, for example "1/2" for the first of two entries.
    QString page() const { return child<QLabel>("m_pLabPage")->text(); }
    int detailPage() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    QListWidget *list() const { return child<QListWidget>("m_pListWidget"); }

    yd::test::TempDir dir;
    std::unique_ptr<DeviceIteminfo> device;
    std::vector<std::unique_ptr<ydChannelData>> channels;
    std::unique_ptr<AlarmVideoNewScreen> window;
    std::vector<PopupPost> posts;
    QStringList opened;
};

TEST_F(AlarmPopup, ASecondAlarmOnTheShownChannelGrowsTheCountOrSwitchesWithAutoUpdate)
{
    for (bool autoUpdate : {false, true}) {
        makeWindow();
        // Other IDs in the second round, 110 and 120 instead of 10 and 20, because the channels of
        // the first round still exist.
        ydChannelData *a = addChannel(10 + autoUpdate * 100, QStringLiteral("A"));
        ydChannelData *b = addChannel(20 + autoUpdate * 100, QStringLiteral("B"));
        if (autoUpdate)
            child<QCheckBox>("m_pChkAutoUpdata")->setChecked(true);
        add(a);
        window->showChannel(a);
        ASSERT_EQ(window->shownChannel(), a) << "the preview takes a channel of a listed device";
        EXPECT_EQ(page(), "1/1");
        add(a);
        // Without auto update the first entry stays and only the total grows, "1/2". With it the
        // window moves to the new entry, "2/2".
        EXPECT_EQ(page(), autoUpdate ? "2/2" : "1/2") << autoUpdate;
        // Plain alarms are added at the end, so the new entry is at index 1.
        EXPECT_EQ(window->currentInfo(), window->entriesOf(a).at(autoUpdate ? 1 : 0));
        // An alarm of another channel switches only with auto update.
        add(b);
        EXPECT_EQ(window->shownChannel(), autoUpdate ? b : a);
        EXPECT_EQ(list()->count(), 2);
        // Plain alarms keep the detail area on its first page; faces use page 1 and plates page 2.
        EXPECT_EQ(detailPage(), 0);
    }
}

TEST_F(AlarmPopup, AiAlarmsShowTheirFaceOrPlatePageWithTheFallbackPicture)
{
    const QImage fallback(imagePath(QStringLiteral("preview/UnmatchFace")));
    ASSERT_FALSE(fallback.isNull());
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray redPng;
    {
        QBuffer b(&redPng);
        b.open(QIODevice::WriteOnly);
        red.save(&b, "PNG");
    }
    const QString red64 = QString::fromLatin1(redPng.toBase64());
    // Image1 fills picture B and Image2 picture A. Each flag says that the fallback picture is
    // expected there, because the JSON has no image for it or, in the second case, an empty one.
    struct Case {
        const char *json;
        int page;
        bool pictureBFallback;
        bool pictureAFallback;
    };
    // "%1" is replaced by the red picture. The last case has no alarmType at all, and its SnapId
    // alone is enough for the plate page.
    const Case cases[] = {
        {R"({"alarmType":"FaceInfo","Image2":"%1","Age":33,"Sex":1,"MouthMask":0,"GlassesType":2})", 1, true, false},
        {R"({"alarmType":"FaceInfo","Image1":"","Image2":"%1","Sex":0,"MouthMask":-1})", 1, true, false},
        {R"({"alarmType":"FaceInfo","Image1":"%1"})", 1, false, true},
        {R"({"alarmType":"PlateInfo","Image2":"%1","Owner":"o","CarType":"van","CarBrand":"b","PlateColor":"blue","SnapId":"AB123"})",
         2, true, false},
        {R"({"Image1":"%1","SnapId":7})", 2, false, true},
    };
    for (const Case &c : cases) {
        makeWindow();
        ydChannelData *ch = addChannel(5, QStringLiteral("F"));
        const QJsonObject json =
            QJsonDocument::fromJson(QString::fromLatin1(c.json).arg(red64).toUtf8()).object();
        // A slip in the table's JSON would parse to an empty object and be taken for a plain
        // alarm, so it is caught here.
        ASSERT_FALSE(json.isEmpty()) << c.json;
        add(ch, json);
        window->showChannel(ch);
        EXPECT_EQ(detailPage(), c.page) << c.json;
        const BlackListInfo *info = window->currentInfo();
        ASSERT_NE(info, nullptr);
        // Showing the channel marks its entry as seen, which later decides whether stopPreview
        // deletes it.
        EXPECT_TRUE(info->seen);
        auto isFallback = [&](const QByteArray &bytes) { return QImage::fromData(bytes) == fallback; };
        auto isRed = [&](const QByteArray &bytes) { return QImage::fromData(bytes).pixelColor(0, 0) == QColor(Qt::red); };
        EXPECT_TRUE(c.pictureBFallback ? isFallback(info->pictureB) : isRed(info->pictureB)) << c.json;
        EXPECT_TRUE(c.pictureAFallback ? isFallback(info->pictureA) : isRed(info->pictureA)) << c.json;
        if (c.page == 1) {
            EXPECT_EQ(child<YdFacePicWidget>("widget_4")->picData(), info->pictureB);
            EXPECT_EQ(child<YdFacePicWidget>("widget_3")->picData(), info->pictureA);
        } else {
            EXPECT_EQ(child<YdFacePicWidget>("widget_2")->picData(), info->pictureA);
        }
        // Without a capture the handling panel and the auto-update box hide.
        window->show();
        // isVisible() is false for every child of a hidden window, so the window is shown first;
        // otherwise these checks would pass without proving anything.
        EXPECT_FALSE(child<QFrame>("normal")->isVisible());
        EXPECT_FALSE(child<QCheckBox>("m_pChkAutoUpdata")->isVisible());
        window->hide();
    }
}

TEST_F(AlarmPopup, FaceAttributesReadAsTheirTexts)
{
    struct Case {
        int sex, mask, glasses;
        const char *gender, *maskText, *glassesText;
    };
    // The value -1 reads as t648 in all three fields. For mask and glasses 0 reads as t155, while
    // a mask of 1 and glasses of 3 both read as t1353.
    const Case cases[] = {
        {0, -1, 0, "t926", "t648", "t155"},
        {1, 0, 3, "t927", "t155", "t1353"},
        {-1, 1, -1, "t648", "t1353", "t648"},
    };
    for (const Case &c : cases) {
        makeWindow();
        ydChannelData *ch = addChannel(5, QStringLiteral("F"));
        // The age comes as a string here, while the three attributes are numbers. It has to show
        // up as it was sent.
        QJsonObject json{{"alarmType", "FaceInfo"}, {"Sex", c.sex}, {"MouthMask", c.mask}, {"GlassesType", c.glasses},
                         {"Age", "41"}};
        add(ch, json);
        window->showChannel(ch);
        QStringList texts;
        // Collects every label of the face page. The check is only that the texts are there, not
        // which label holds them.
        for (QLabel *l : child<QStackedWidget>("stackedWidget")->widget(1)->findChildren<QLabel *>())
            texts << l->text();
        for (const char *t : {c.gender, c.maskText, c.glassesText})
            EXPECT_TRUE(texts.contains(t)) << t << " in " << texts.join(',').toStdString();
        EXPECT_TRUE(texts.contains("41"));
    }
}

// Names and plate texts come from devices: markup in them is shown as text,
// not rendered (a heading or a picture tag used to take over the label).
TEST_F(AlarmPopup, DeviceTextsInTheDetailPagesAreShownAsText)
{
    // As rich text this would be the two letters "Li" in heading size, which takes far less width
    // than the eleven characters as typed.
    const QString markup = QStringLiteral("<h1>Li</h1>");
    // An empty key means that only the channel name carries the markup. Otherwise one field of the
    // alarm carries it as well.
    struct Case {
        const char *alarmType;
        const char *key;
        int page;
    };
    for (const Case &c : {Case{"FaceInfo", "", 1}, Case{"PlateInfo", "Owner", 2}, Case{"PlateInfo", "CarBrand", 2}}) {
        SCOPED_TRACE(c.key);
        makeWindow();
        ydChannelData *ch = addChannel(7, markup);
        QJsonObject json{{"alarmType", c.alarmType}};
        if (*c.key)
            json.insert(QLatin1String(c.key), markup);
        add(ch, json);
        window->showChannel(ch);
        ASSERT_EQ(detailPage(), c.page);
        int shown = 0;
        for (QLabel *l : child<QStackedWidget>("stackedWidget")->widget(c.page)->findChildren<QLabel *>()) {
            if (l->text() != markup)
                continue;
            ++shown;
            // text() returns the same string whether it is rendered or not, so the width tells the
            // two apart: a label that draws the tags needs at least the width of all the
            // characters.
            EXPECT_GE(l->sizeHint().width(), l->fontMetrics().horizontalAdvance(markup)) << "drawn as its characters";
        }
        // Counting the matches keeps the test from passing when no label holds the text at all.
        EXPECT_EQ(shown, *c.key ? 2 : 1) << "the channel name and the device text";
    }
}

// A handling record's user name and comment are shown as typed.
TEST_F(AlarmPopup, HandlingRecordsAreShownAsText)
{
    makeWindow();
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    const QString user = QStringLiteral("<b>ops</b>"), comment = QStringLiteral("<h1>done</h1>");
    auto r = row(a);
    // The record is put on the row before the window sees it, so it arrives as part of the alarm
    // and not through the comment dialog.
    r->addProcessRecord({user, comment, QDateTime(QDate(2026, 1, 1), QTime(1, 0))});
    window->addAlarmInfo(a, r.get(), {});
    window->showChannel(a);
    auto *records = window->findChild<YdProcessListWidget *>(QStringLiteral("AlarmListWidget"));
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->count(), 1);
    QStringList shown;
    for (QLabel *l : records->findChildren<QLabel *>()) {
        if (l->text() != user && l->text() != comment)
            continue;
        shown << l->text();
        EXPECT_GE(l->sizeHint().width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
    }
    // The comment is a read-only text box holding the typed characters, not
    // their markup's rendering.
    for (QTextEdit *box : records->findChildren<QTextEdit *>()) {
        if (box->toPlainText() != comment)
            continue;
        EXPECT_TRUE(box->isReadOnly());
        shown << box->toPlainText();
    }
    // Sorted because the order in which the children are found says nothing. Comparing whole lists
    // also makes sure that each text is found exactly once.
    QStringList expected{user, comment};
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
}

TEST_F(AlarmPopup, BlacklistHitsComeFirstAndEachNewHitIsTheOneShown)
{
    makeWindow();
    child<QCheckBox>("m_pChkAutoUpdata")->setChecked(true);
    ydChannelData *ch = addChannel(3, QStringLiteral("B"));
    // A QPointer turns null when its object is deleted, so the test can ask after entries the
    // window has freed without touching them.
    QList<QPointer<BlackListInfo>> hits;
    for (int i = 0; i < 3; ++i) {
        // Handed over to the window, which deletes it; the test must not.
        auto *e = new BlackListInfo;
        e->isBlacklist = true;
        e->snapId = QString::number(i);
        e->isFaceBlack = false;
        hits << e;
        // The last argument is the time until the window hides, in seconds: 5 comes out as the
        // 5000 ms checked below.
        window->addBlacklistInfo(ch, e, 5);
    }
    const QList<BlackListInfo *> entries = window->entriesOf(ch);
    ASSERT_EQ(entries.size(), 3);
    // Hits go to the front, unlike plain alarms, which are added at the end. So the entry on show
    // is always number 1, and the page reads "1/3" after three hits.
    EXPECT_EQ(entries.first(), hits[2].data()) << "newest first";
    EXPECT_EQ(window->currentInfo(), hits[2].data()) << "with auto update the hit just come is shown";
    EXPECT_EQ(page(), "1/3");
    EXPECT_EQ(detailPage(), 2);
    EXPECT_TRUE(window->hideTimer().isActive());
    EXPECT_EQ(window->hideTimer().interval(), 5000);
    // The hide timer drops what was shown and asks the frame to hide.
    QSignalSpy hide(window.get(), &AlarmVideoNewScreen::sendDialogHide);
    // Auto update had put each of the three hits on show in turn, so all are marked as seen and
    // none survives the stop.
    firePopupTimer(window->hideTimer());
    EXPECT_EQ(hide.count(), 1);
    for (const QPointer<BlackListInfo> &hit : hits)
        EXPECT_TRUE(hit.isNull()) << "each hit was shown as it came, and a shown entry is deleted";
}

TEST_F(AlarmPopup, NextAndPrevWalkEntriesAndRoundTheChannels)
{
    makeWindow();
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    ydChannelData *b = addChannel(2, QStringLiteral("B"));
    ydChannelData *c = addChannel(3, QStringLiteral("C"));
    // One entry for A, two for B and three for C, so each page text below tells which channel and
    // which entry is meant.
    add(a);
    add(b);
    add(b);
    add(c);
    add(c);
    add(c);
    // The list shows the map in reverse key order.
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->item(0)->text(), "C");
    EXPECT_EQ(list()->item(2)->text(), "A");
    // The item carries the channel's ID as its type, 3 for C.
    EXPECT_EQ(list()->item(0)->type(), 3);

    window->showChannel(a);
    struct Step {
        bool next;
        ydChannelData *channel;
        const char *page;
    };
    // Each step starts where the one before it ended. Next uses up the channel's entries before it
    // goes to the one above in the list. From the top it wraps to the bottom, and prev goes the
    // same way backwards, entering a channel at its last entry.
    const Step steps[] = {
        {true, b, "1/2"},  {true, b, "2/2"}, {true, c, "1/3"}, {true, c, "2/3"}, {true, c, "3/3"},
        {true, a, "1/1"},  // past the last channel: the bottom item's channel
        {false, c, "3/3"}, // before the first channel: the last entry of the last channel
        {false, c, "2/3"}, {false, c, "1/3"}, {false, b, "2/2"},
    };
    for (const Step &s : steps) {
        button(s.next ? "t959" : "t958")->click();
        EXPECT_EQ(window->shownChannel(), s.channel) << s.page;
        EXPECT_EQ(page(), s.page);
        // The selection in the list has to follow the buttons, or list and picture would show
        // different channels.
        EXPECT_EQ(list()->currentItem() ? list()->currentItem()->text() : QString(), s.channel->name()) << s.page;
    }
}

TEST_F(AlarmPopup, TheListShowsThirtyChannelsAndPrevFallsBackToTheLastChannel)
{
    makeWindow();
    for (int i = 0; i < 31; ++i)
        add(addChannel(quint64(i + 1), QStringLiteral("C%1").arg(i + 1)));
    EXPECT_EQ(window->channels().size(), 31);
    // All 31 channels are kept with their entries; only the list stops at 30 items. From the top
    // these are C31 down to C2.
    ASSERT_EQ(list()->count(), 30);
    EXPECT_EQ(list()->item(29)->text(), "C2") << "the first channel of the map gets no item";
    // From C2 back towards C1, which has no item: the last channel instead.
    window->showChannel(channels[1].get());
    window->onPrevClicked();
    EXPECT_EQ(window->shownChannel(), channels[30].get());
    EXPECT_EQ(list()->currentItem()->text(), "C31");
}

TEST_F(AlarmPopup, RemovingTheShownChannelStopsOrMovesOnAndFreesItsEntries)
{
    for (int count : {1, 2}) {
        makeWindow();
        // Connected before any entry is added, so it counts every stop signal of this round.
        QSignalSpy stop(window.get(), &AlarmVideoNewScreen::allPreviewStop);
        ydChannelData *a = addChannel(1, QStringLiteral("A"));
        add(a);
        // ID 0 sorts before A's ID 1, and the list runs in reverse, so B becomes the item below.
        if (count == 2)
            add(addChannel(0, QStringLiteral("B"))); // listed below A
        window->showChannel(a);
        QPointer<BlackListInfo> entry = window->entriesOf(a).first();
        window->removeChannel(a);
        EXPECT_EQ(window->shownChannel(), nullptr) << count;
        // The signal for a full stop is sent only when no channel remains.
        EXPECT_EQ(stop.count(), count == 1 ? 1 : 0);
        EXPECT_FALSE(window->channels().contains(a)) << count;
        EXPECT_TRUE(entry.isNull()) << "the window frees the entries of a channel it forgets";
        EXPECT_EQ(window->currentInfo(), nullptr);
        if (count == 2) {
            // With a second channel the selection moves to it, though at this moment no channel is
            // on show.
            EXPECT_EQ(list()->currentItem() ? list()->currentItem()->text() : QString(), "B");
        }
    }
}

TEST_F(AlarmPopup, AChannelItemThatGoesTakesItsUnseenEntries)
{
    makeWindow();
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    ydChannelData *b = addChannel(2, QStringLiteral("B"));
    add(a);
    add(b);
    QPointer<BlackListInfo> unseen = window->entriesOf(b).first();
    // Not shown, so stopPreview would keep it; the channel item goes instead.
    window->removeChannel(b);
    EXPECT_TRUE(unseen.isNull());
    // Adding an alarm again after the removal has to work like the first time, with a new entry.
    add(b);
    QPointer<BlackListInfo> again = window->entriesOf(b).first();
    // B was added last, so this deletes B while the window still lists it. The window has to learn
    // of it from the channel item itself.
    channels.pop_back();
    EXPECT_TRUE(again.isNull()) << "deleting the channel item frees its entries";
    EXPECT_EQ(window->channels(), QList<ydChannelData *>{a});
    window->stopPreview(); // must not touch the deleted channel
    EXPECT_EQ(window->channels().size(), 1);
}

TEST_F(AlarmPopup, StopPreviewKeepsEntriesNeverShownUnlessClearAll)
{
    for (bool clearAll : {false, true}) {
        makeWindow();
        child<QCheckBox>("m_pChkClearAll")->setChecked(clearAll);
        ydChannelData *a = addChannel(1, QStringLiteral("A"));
        ydChannelData *b = addChannel(2, QStringLiteral("B"));
        add(a);
        add(a);
        add(b);
        window->showChannel(a); // shows entry 1 of A only
        // The exit button takes the same way as the end of a preview: entries already seen are
        // deleted, the others wait for the next time.
        window->onExitClicked();
        EXPECT_EQ(window->shownChannel(), nullptr);
        if (clearAll) {
            EXPECT_TRUE(window->channels().isEmpty());
        } else {
            EXPECT_EQ(window->channels(), (QList<ydChannelData *>{a, b}));
            // A had two entries and only the first was shown. The one left is the second, still
            // unseen.
            EXPECT_EQ(window->entriesOf(a).size(), 1);
            EXPECT_FALSE(window->entriesOf(a).first()->seen);
        }
    }
}

TEST_F(AlarmPopup, ACaptureWrittenLateIsShownWithinTheRetries)
{
    makeWindow();
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    // No file is there yet, as when the device is still sending the snapshot.
    const QString path = dir.file(QStringLiteral("late.jpg"));
    add(a, {}, path);
    window->showChannel(a);
    QLabel *pic = child<QLabel>("m_pLabPic");
    EXPECT_TRUE(pic->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(window->picRetryTimer().isActive());
    // Three tries without a file only count up. They neither show anything nor stop the timer.
    for (int i = 0; i < 3; ++i)
        firePopupTimer(window->picRetryTimer());
    EXPECT_EQ(window->picRetryCount(), 3);
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path, "JPG"));
    firePopupTimer(window->picRetryTimer());
    ASSERT_FALSE(pic->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(window->picRetryTimer().isActive()) << "no retry once shown";

    // A picture that never comes is tried 60 times, then left.
    add(a, {}, dir.file(QStringLiteral("never.jpg")));
    window->onNextClicked();
    // Bounds the loop, so a timer that never gave up fails the check below instead of hanging the
    // test.
    int fired = 0;
    while (window->picRetryTimer().isActive() && fired < 100) {
        firePopupTimer(window->picRetryTimer());
        ++fired;
    }
    EXPECT_EQ(window->picRetryCount(), AlarmVideoNewScreen::kPicRetries);
    // An entry without a capture says so.
    add(a);
    window->onNextClicked();
    EXPECT_EQ(pic->text(), "t1907");
}

TEST_F(AlarmPopup, ACapturePastThePictureBoundIsNotShown)
{
    makeWindow();
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    const QString path = dir.file(QStringLiteral("huge.png"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A whole, valid picture, 16385 pixels wide and 2 high: small as a file, but too wide for
        // the window to accept.
        f.write(craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff)));
    }
    // Qt itself can read the file. So when the label stays empty, the cause is the window's own
    // limit and not a broken picture.
    ASSERT_FALSE(QImage(path).isNull());
    add(a, {}, path);
    window->showChannel(a);
    QLabel *pic = child<QLabel>("m_pLabPic");
    EXPECT_TRUE(pic->pixmap(Qt::ReturnByValue).isNull());
    // A retry goes through the same limit; it must not let the picture in by a second way.
    firePopupTimer(window->picRetryTimer());
    EXPECT_TRUE(pic->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(AlarmPopup, DoubleClickOpensTheViewerOnlyForALinkedCapture)
{
    makeWindow();
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    const QString path = dir.file(QStringLiteral("cap.jpg"));
    add(a);
    add(a, {}, path);
    window->showChannel(a);
    QLabel *pic = child<QLabel>("m_pLabPic");
    // The entry on show has no capture, so the double click must not open a viewer with an empty
    // path.
    QTest::mouseDClick(pic, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    window->onNextClicked();
    // The file was never written. The path alone decides, and it is handed to the viewer as it
    // stands.
    QTest::mouseDClick(pic, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{path});
}

TEST_F(AlarmPopup, ACommentGoesFirstOnTheShownEntryAndIsDroppedWithoutOne)
{
    makeWindow();
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    // No entry is on show yet, so there is nothing to attach the comment to. The count of 1 below
    // proves that it did not turn up later.
    window->processRecord(QStringLiteral("lost"));
    auto r = row(a);
    r->addProcessRecord({QStringLiteral("old"), QStringLiteral("first"), QDateTime(QDate(2026, 1, 1), QTime(1, 0))});
    window->addAlarmInfo(a, r.get(), {});
    window->showChannel(a);
    auto *records = window->findChild<YdProcessListWidget *>(QStringLiteral("AlarmListWidget"));
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->count(), 1);
    EXPECT_EQ(window->findChild<QStackedWidget *>(QStringLiteral("m_stackedWidget"))->currentIndex(), 1);

    // Through the comment pop-up: empty text is refused, a text is kept.
    window->processPopup();
    YdAlarmProcess *dialog = window->processDialog();
    EXPECT_TRUE(dialog->isVisible());
    // Nothing has been typed, so the dialog stays open and no record is made.
    dialog->submitButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    // Types 120 characters, of which the box keeps the first 100. The limit holds while typing,
    // not only on submit.
    QTest::keyClicks(dialog->textEdit(), QString(120, QLatin1Char('x')));
    EXPECT_EQ(dialog->textEdit()->toPlainText().size(), YdAlarmProcess::kMaxChars);
    dialog->submitButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(records->count(), 2);
    EXPECT_EQ(records->commentAt(0), QString(100, QLatin1Char('x')));
    // The name comes from the userName hook at the time of submitting, and the new record stands
    // before the one that came with the alarm.
    EXPECT_EQ(records->userAt(0), "operator");
    const BlackListInfo *info = window->currentInfo();
    ASSERT_EQ(info->processRecords.size(), 2);
    EXPECT_EQ(info->processRecords.first()->user, "operator");
    EXPECT_EQ(r->processRecords.size(), 1) << "the entry holds copies of the row's records";
}

TEST_F(AlarmPopup, VolumeRepliesFillOrDisableTheControlsAndAChangeSavesOnce)
{
    // The first option turns on the talk panel, which holds the volume controls.
    makeWindow(AlarmPopupOptions{true, 0});
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    add(a);
    window->showChannel(a);
    // Showing the channel sends one request for the volumes; the reply is played in by hand below.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/API/DeviceConfig/Audio/Get");
    EXPECT_EQ(posts[0].index, 264);
    EXPECT_EQ(posts[0].body, (QJsonObject{{"version", "1.0"}}));
    EXPECT_EQ(window->currentDevice(), device.get());

    // Builds a reply in which CH1 has volumes and CH2 only a reason. With the flag set CH1 gets a
    // reason too, next to its volumes.
    auto reply = [](int in, int out, bool reason) {
        QJsonObject ch{{"in_volume", in}, {"out_volume", out}};
        if (reason)
            ch.insert("reason", "busy");
        return QJsonObject{{"htt_status", 200},
                           {"data", QJsonObject{{"channel_info", QJsonObject{{"CH1", ch}, {"CH2", QJsonObject{{"reason", "x"}}}}}}}};
    };
    auto *in = child<QSlider>("m_pSliderVolmeIn");
    auto *out = child<QSlider>("m_pSliderVolmeOut");
    auto *inSpin = child<QSpinBox>("m_pSpinBoxVolmeIn");
    auto *outSpin = child<QSpinBox>("m_pSpinBoxVolmeOut");
    // Replies that do not count.
    struct Ignored {
        int index, res, status;
    };
    // Each case breaks one condition only: a reply to another request, a failed result, and a
    // status other than 200. The volumes 7 and 8 must leave the controls at 0.
    for (const Ignored &i : {Ignored{265, 0, 200}, Ignored{264, -1, 200}, Ignored{264, 0, 401}}) {
        QJsonObject r = reply(7, 8, false);
        r.insert("htt_status", i.status);
        emit device->sendVoiceChangeInfo(i.index, r, i.res);
        EXPECT_EQ(in->value(), 0);
    }
    emit device->sendVoiceChangeInfo(264, reply(3, 9, false), 0);
    EXPECT_EQ(in->value(), 3);
    EXPECT_EQ(inSpin->value(), 3);
    EXPECT_EQ(out->value(), 9);
    EXPECT_EQ(outSpin->value(), 9);
    // Filling the controls changes their values just as a user would. If that started the timer,
    // each reply would be sent back to the device as a new setting.
    EXPECT_FALSE(window->volumeSaveTimer().isActive()) << "a reply schedules no save";

    // Two slider changes, one save 800 ms after the last.
    in->setValue(5);
    out->setValue(2);
    // Slider and spin box mirror each other, whichever of them is changed.
    EXPECT_EQ(inSpin->value(), 5);
    EXPECT_EQ(window->volumeSaveTimer().interval(), 800);
    ASSERT_TRUE(window->volumeSaveTimer().isActive());
    firePopupTimer(window->volumeSaveTimer());
    // Both changes go out in one request, because they fell within the same delay.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].path, "/API/DeviceConfig/Audio/Set");
    EXPECT_EQ(posts[1].index, 265);
    const QJsonObject data = posts[1].body.value("data").toObject();
    EXPECT_EQ(posts[1].body.value("version").toString(), "1.0");
    EXPECT_EQ(data.value("page_type").toString(), "ChannelConfig");
    const QJsonObject info = data.value("channel_info").toObject();
    // The saved object is made from the last reply, but a channel the device could not report on
    // must not be written back.
    EXPECT_FALSE(info.contains("CH2")) << "channels with a reason are left out";
    EXPECT_EQ(info.value("CH1").toObject().value("in_volume").toInt(), 5);
    EXPECT_EQ(info.value("CH1").toObject().value("out_volume").toInt(), 2);

    // Typed or stepped in a spin box, the volume is saved the same way.
    struct Typed {
        QSpinBox *spin;
        QSlider *slider;
        int value;
        const char *key;
    };
    // Each case changes one spin box and expects its slider to follow and exactly one more request
    // with the new value under the right key.
    for (const Typed &t : {Typed{outSpin, out, 8, "out_volume"}, Typed{inSpin, in, 4, "in_volume"}}) {
        const size_t before = posts.size();
        t.spin->setValue(t.value);
        EXPECT_EQ(t.slider->value(), t.value) << t.key;
        ASSERT_TRUE(window->volumeSaveTimer().isActive()) << t.key;
        firePopupTimer(window->volumeSaveTimer());
        ASSERT_EQ(posts.size(), before + 1) << t.key;
        EXPECT_EQ(posts.back().path, "/API/DeviceConfig/Audio/Set");
        EXPECT_EQ(posts.back().body.value("data").toObject().value("channel_info").toObject().value("CH1")
                      .toObject().value(t.key).toInt(),
                  t.value)
            << t.key;
    }

    // A reason disables all four controls.
    emit device->sendVoiceChangeInfo(264, reply(1, 1, true), 0);
    // The casts give the list one common element type, which the compiler can't work out from
    // sliders and spin boxes.
    for (QWidget *w : {static_cast<QWidget *>(in), static_cast<QWidget *>(out), static_cast<QWidget *>(inSpin),
                       static_cast<QWidget *>(outSpin)})
        EXPECT_FALSE(w->isEnabled());
}

TEST_F(AlarmPopup, TheTalkPanelShowsOnlyWithItsProfileAndTalkClosesWhenTheChannelChanges)
{
    for (bool talk : {false, true}) {
        makeWindow(AlarmPopupOptions{talk, 0});
        window->show();
        // Only direct children are searched: "widget" is a common object name, and one deeper in
        // the tree would be the wrong panel.
        auto *panel = window->findChild<QWidget *>(QStringLiteral("widget"), Qt::FindDirectChildrenOnly);
        auto *line = window->findChild<QFrame *>(QStringLiteral("line_4"), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(panel && line);
        EXPECT_EQ(panel->isVisible(), talk);
        EXPECT_EQ(line->isVisible(), talk);
        window->hide();
    }
    // Goes on with the window of the last round, the one that has the talk panel.
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    ydChannelData *b = addChannel(2, QStringLiteral("B"));
    add(a);
    add(b);
    window->showChannel(a);
    child<QPushButton>("m_pBtnMic")->click();
    child<QPushButton>("m_pBtnVoice")->click();
    EXPECT_TRUE(window->micOn());
    EXPECT_TRUE(window->voiceOn());
    // Microphone and sound belong to the channel they were opened for, so switching to another
    // channel has to turn both off and not carry them over.
    window->showChannel(b);
    EXPECT_FALSE(window->micOn());
    EXPECT_FALSE(window->voiceOn());
}

// Adds nothing to the fixture; it only gives the tests of the host and its frame a suite name of
// their own.
class AlarmPopupFrame : public AlarmPopup {};

TEST_F(AlarmPopupFrame, TheListsPopupShowsTheFrameOnceAndItsEndsHideIt)
{
    popupSettingsHome();
    AlarmPopupHost host;
    AlarmListHooks hooks;
    // Puts the host's functions into the list's hooks. From here on the test acts as the alarm
    // list would and calls only these.
    host.install(hooks);
    ASSERT_TRUE(hooks.showPopup && hooks.removePopupChannel && hooks.showFullScreen);
    // Reaching for the window through the host already makes it, yet the frame around it stays
    // hidden until an alarm arrives.
    host.window()->hooks().hasCapabilities = [](DeviceIteminfo *) { return false; };
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    ydChannelData *b = addChannel(2, QStringLiteral("B"));
    Dialog_Base *frame = host.dialog();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame->pos(), QPoint(200, 100));
    EXPECT_TRUE(frame->windowFlags() & Qt::Tool);

    auto ra = row(a);
    hooks.showPopup(a, ra.get(), {});
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(host.window()->shownChannel(), a);
    // While the frame is up a new channel only joins the list.
    auto rb = row(b);
    hooks.showPopup(b, rb.get(), {});
    // A stays on show, and B's entry is kept unseen. This is what makes B the one channel left
    // after the close below.
    EXPECT_EQ(host.window()->shownChannel(), a);
    EXPECT_EQ(host.window()->channels().size(), 2);
    const QString shots = yd::test::binDir() + QStringLiteral("/../screenshots/alarm");
    QDir().mkpath(shots);
    EXPECT_TRUE(frame->grab().save(shots + QStringLiteral("/alarm_popup.png")));

    // The frame's close button runs stopPreview; the exit button hides it.
    frame->titleBar()->closeButton()->click();
    EXPECT_EQ(host.window()->shownChannel(), nullptr);
    EXPECT_EQ(host.window()->channels(), QList<ydChannelData *>{b}) << "B was never shown";
    hooks.showPopup(a, ra.get(), {});
    EXPECT_TRUE(frame->isVisible());
    // The exit button, found by its caption. It belongs to the window inside the frame, which has
    // to ask the frame to hide.
    popupButton(host.window(), "t938")->click();
    EXPECT_FALSE(frame->isVisible());

    // Releasing the full screen's channel closes it.
    hooks.showFullScreen(a);
    EXPECT_TRUE(host.fullScreen()->isVisible());
    // The same hook serves the pop-up and the full screen, so the alarm list need not know which
    // of them shows the channel.
    hooks.removePopupChannel(a);
    EXPECT_FALSE(host.fullScreen()->isVisible());
    host.closePopupWindows();
    EXPECT_EQ(host.window(), nullptr);
    // The row is still valid here; the call has to return without making the windows again.
    hooks.showPopup(a, ra.get(), {}); // after the close: nothing
}

// The pop-up windows are made on their first use, not with the host (at
// start-up), and never after the close.
TEST_F(AlarmPopupFrame, WindowsAreMadeOnFirstUseAndNeverAfterTheClose)
{
    popupSettingsHome();
    // Other tests may have left windows behind, so the checks compare with this count and not with
    // zero.
    const int before = QApplication::topLevelWidgets().size();
    {
        AlarmPopupHost host;
        AlarmListHooks hooks;
        host.install(hooks);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before) << "nothing made with the host";
        ydChannelData *a = addChannel(1, QStringLiteral("A"));
        auto ra = row(a);
        hooks.showPopup(a, ra.get(), {});
        ASSERT_NE(host.dialog(), nullptr);
        EXPECT_TRUE(host.dialog()->isVisible());
        EXPECT_EQ(host.dialog()->pos(), QPoint(200, 100));
        EXPECT_EQ(host.window()->shownChannel(), a);
        // The pop-up and the full-screen window are made separately, each when first needed, so
        // the count has to rise once more below.
        const int withPopup = QApplication::topLevelWidgets().size();
        EXPECT_GT(withPopup, before);
        hooks.showFullScreen(a);
        EXPECT_TRUE(host.fullScreen()->isVisible());
        EXPECT_GT(QApplication::topLevelWidgets().size(), withPopup);
        host.closePopupWindows();
    }
    {
        AlarmPopupHost host;
        AlarmListHooks hooks;
        host.install(hooks);
        // Closed before anything was made. The host has to remember that it is closed, since a
        // null window alone would look like a first use.
        host.closePopupWindows();
        ydChannelData *b = addChannel(2, QStringLiteral("B"));
        auto rb = row(b);
        hooks.showPopup(b, rb.get(), {});
        hooks.showFullScreen(b);
        host.showAiAlarmDetails(b, QJsonObject{{"isBlacklist", true}, {"Chname", "B"}});
        EXPECT_EQ(host.window(), nullptr);
        EXPECT_EQ(host.dialog(), nullptr);
        EXPECT_EQ(host.fullScreen(), nullptr);
    }
    // Objects given to deleteLater go only when their delete event is delivered. No event loop
    // runs here, so the events are sent by hand before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before) << "nothing left after the close";
}

TEST_F(AlarmPopupFrame, AFaceHitShowsTheFrameAndHidesAfterItsTimeOut)
{
    AlarmPopupHost host;
    ydChannelData *a = addChannel(1, QStringLiteral("A"));
    // Without isBlacklist the details are no hit, and the frame stays hidden.
    host.showAiAlarmDetails(a, {});
    EXPECT_FALSE(host.dialog()->isVisible());
    // The time-out is in seconds: 4 becomes 4000 ms on the hide timer. isFaceBlack chooses the
    // face page, index 1.
    host.showAiAlarmDetails(a, QJsonObject{{"isBlacklist", true}, {"isFaceBlack", true}, {"BlockListTimeOut", 4},
                                            {"Chname", "A"}, {"Age", 30}, {"Similarity", 0.9}});
    EXPECT_TRUE(host.dialog()->isVisible());
    ASSERT_NE(host.window()->currentInfo(), nullptr);
    EXPECT_EQ(host.window()->currentInfo()->channelName, "A");
    // The JSON number is a double and the field a float, so 0.9 is compared with a float's
    // tolerance.
    EXPECT_FLOAT_EQ(host.window()->currentInfo()->similarity, 0.9f);
    EXPECT_EQ(host.window()->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(), 1);
    EXPECT_EQ(host.window()->hideTimer().interval(), 4000);
    // The window only asks to be hidden; that the frame goes shows that the host passes the
    // request on.
    firePopupTimer(host.window()->hideTimer());
    EXPECT_FALSE(host.dialog()->isVisible());
}

} // namespace
