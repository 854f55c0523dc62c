// The licence-plate tab against simulated recorders over their web API: the
// plate text with tolerated wrong characters, result pages and their order,
// checks across pages, late, duplicate, empty and unreadable record replies,
// the plate groups, the stop request on a device switch and the answers a
// device switched away from still owed, the record actions
// (details, download, picture export read back by openpyxl) and the calendar
// marks of the recorder's days, also with the Persian calendar.
#include "aisframe_support.h"
#include "date_text.h"
#include "deviceapi_test_support.h"

#include "date_text.h"
#include "dialog_base.h"
#include "faceiteminfo.h"
#include "httpobj.h"
#include "license_plate_dection.h"
#include "model_settings.h"
#include "persiandate.h"
#include "popuplistwidget.h"
#include "yd_clock.h"
#include "ydbackupfacerecordwidget.h"
#include "ydbasecalendar.h"
#include "ydcalendarbutton.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydexportfacepicdlg.h"
#include "widget_playback_fisheye.h"
#include "ydfaceimagewidget.h"
#include "ydlineedit.h"
#include "ydnetworkserial.h"
#include "ydplatedelegates.h"
#include "ydsearchpicwidget.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

using namespace aistest;
using yd::test::waitUntil;

namespace {

const char kSearch[] = "/API/AI/SnapedObjects/SearchPlate";
const char kById[] = "/API/AI/SnapedObjects/GetById";
const char kStop[] = "/API/AI/SnapedObjects/StopSearch";

// A snapped plate of the simulated recorder.
QJsonObject snap(const QString &plate, int chn, qint64 start, qint64 length = 4, int group = 1)
{
    return {{"Plate", plate}, {"Chn", chn}, {"StartTime", start}, {"EndTime", start + length}, {"GrpId", group}};
}

class PlateSim : public apitest::DeviceApiTest {
protected:
    void SetUp() override
    {
        DeviceApiTest::SetUp();
        loadTexts();
        store = Model_Settings::qsettings();
        language = store->value("function-customize/LanguageCurrent");
        site = std::make_unique<Site>();
        hooks = std::make_unique<HookRecorder>(site->tree.get());
        AiSearchHooks::get().appHub = [this] { return &hub; };
        recorder = addRecorder("NVR-Plates", sim);
        base = QDateTime(QDate::currentDate(), QTime(8, 0, 0), Qt::UTC).toSecsSinceEpoch();
        License_Plate_Dection::setDialogRunner([this](Dialog_Base *d) {
            dialogs << d->windowTitle();
            return onDialog ? onDialog(d) : 0;
        });
    }
    void TearDown() override
    {
        License_Plate_Dection::setDialogRunner(nullptr);
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        hooks.reset();
        site.reset();
        if (language.isValid())
            store->setValue("function-customize/LanguageCurrent", language);
        else
            store->remove("function-customize/LanguageCurrent");
        sim2.stop();
        DeviceApiTest::TearDown();
    }
    // A recorder of the site whose web API is the simulator `s`.
    DeviceIteminfo *addRecorder(const QString &name, yd::test::DevSimProcess &s)
    {
        DeviceIteminfo *d = site->add(name, 2);
        site->tree->findGroup(quint64(d->m_groupId))->licensePlateCapability = 1;
        d->m_webPort = s.port("http_api");
        d->m_password = "Admin123!";
        d->m_httpObj = new httpObj(d, d, &nam);
        d->m_serial = new YdNetworkSerial(d, d->m_httpObj);
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
        QObject::connect(d->m_httpObj, &httpObj::httpRespWithParam, d, &DeviceIteminfo::recHttpRespWithParam);
        return d;
    }
    void openPage()
    {
        page = std::make_unique<License_Plate_Dection>();
        page->resize(1400, 800);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // Ticks a channel's plate-search box in the page's tree, as the operator.
    void clickChannel(DeviceIteminfo *d, int channel)
    {
        QTreeView *view = page->form().treeView;
        view->expandAll();
        ydChannelData *item = site->channelsOf(d).value(channel);
        ASSERT_NE(item, nullptr);
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
        const QModelIndex shown = proxy->mapFromSource(site->tree->modelIndexOf(item));
        ASSERT_TRUE(shown.isValid()) << "the plate tree shows the channel";
        view->scrollTo(shown);
        auto *delegate = qobject_cast<YdRoleCheckDelegate *>(view->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.rect = view->visualRect(shown);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, delegate->checkRect(option, shown).center());
    }
    void setPlates(const QJsonArray &plates, QJsonObject more = {})
    {
        more.insert("ai_plate_snaps", plates);
        setDevice(more);
    }
    void search(const QString &text, int tolerance)
    {
        page->form().m_pLicenseCombox->setEditText(text);
        page->form().m_pSpintolerants->setValue(tolerance);
        busyBefore = hooks->busyHidden;
        QTest::mouseClick(page->form().m_pBtnSearch, Qt::LeftButton);
    }
    // `n` plates ("<prefix>0000" on) a hundred seconds apart on the first
    // camera, the page open on its ticked channel and searched with
    // `tolerance`; the plates.
    QJsonArray searchPlates(const QString &prefix, int n, int tolerance)
    {
        QJsonArray plates;
        for (int i = 0; i < n; ++i)
            plates << snap(QString("%1%2").arg(prefix).arg(i, 4, 10, QChar('0')), 0, base + 100 * i);
        setPlates(plates);
        openPage();
        clickChannel(recorder, 0);
        search(QString(), tolerance);
        return plates;
    }
    // Waits until the page on screen is complete (the busy indicator ended
    // after the search or page switch and no record is still asked).
    bool pageDone(int ms = 20000)
    {
        return waitUntil([&] { return hooks->busyHidden > busyBefore && page->pendingCount() == 0; }, ms);
    }
    QStringList shownPlates() const
    {
        QStringList out;
        for (YdFaceImageWidget *t : page->form().m_pSearchWidget->tiles())
            out << page->form().m_pSearchWidget->plateOf(t).plate;
        return out;
    }
    QStringList shownUuids() const
    {
        QStringList out;
        for (YdFaceImageWidget *t : page->form().m_pSearchWidget->tiles())
            out << page->form().m_pSearchWidget->plateOf(t).uuid;
        return out;
    }
    QList<QJsonObject> bodies(const QString &path, yd::test::DevSimProcess &s)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : s.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return out;
    }
    QJsonObject state(yd::test::DevSimProcess &s)
    {
        return s.command("http_api", "device").value("device").toObject();
    }
    static QSet<QDate> marked(YdDateTimeEdit *edit)
    {
        QSet<QDate> out;
        for (YdCalendarButton *b : edit->calendar()->inner()->dayCells())
            if (b->isMarked())
                out << b->date();
        return out;
    }
    static QSet<QDate> shownDays(YdDateTimeEdit *edit)
    {
        QSet<QDate> out;
        for (YdCalendarButton *b : edit->calendar()->inner()->dayCells())
            out << b->date();
        return out;
    }

    QSettings *store = nullptr;
    QVariant language;
    std::unique_ptr<Site> site;
    std::unique_ptr<HookRecorder> hooks;
    FaceOperateObj hub;
    DeviceIteminfo *recorder = nullptr;
    std::unique_ptr<License_Plate_Dection> page;
    yd::test::DevSimProcess sim2;
    qint64 base = 0;
    int busyBefore = 0;
    QStringList dialogs;
    std::function<int(Dialog_Base *)> onDialog;
};

TEST_F(PlateSim, ToleranceOneFindsExactlyThePlatesWithinOneCharacterOnTheCheckedChannels)
{
    struct Row {
        const char *plate;
        int chn;
        qint64 offset;
        bool found;
    };
    const Row rows[] = {
        {"ABC123", 0, 10, true},      // the text itself
        {"ABC124", 0, 20, true},      // one character changed
        {"ABC12", 0, 30, true},       // one missing
        {"ABC1234", 0, 40, true},     // one extra
        {"ABD124", 0, 50, false},     // two changed
        {"XYZ999", 0, 60, false},     // nothing alike
        {"ABC123", 1, 70, false},     // a channel not checked
        {"ABC123", 0, -86400, false}, // before the start time
    };
    QJsonArray plates;
    QStringList expected;
    for (const Row &r : rows) {
        plates << snap(r.plate, r.chn, base + r.offset);
        if (r.found)
            expected << r.plate;
    }
    setPlates(plates);
    openPage();
    clickChannel(recorder, 0);
    ASSERT_EQ(page->currentDevice(), recorder);
    search("ABC123", 1);
    ASSERT_TRUE(pageDone());
    QStringList shown = shownPlates();
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);

    const QJsonObject data = bodies(kSearch, sim).last().value("data").toObject();
    EXPECT_EQ(data.value("Chn").toArray(), QJsonArray{0});
    EXPECT_EQ(data.value("PlatesId").toArray(), QJsonArray{"ABC123"});
    EXPECT_EQ(data.value("MaxErrorCharCnt").toInt(), 1);
    EXPECT_EQ(data.value("StartTime").toString(), formatDate(QDate::currentDate(), "yyyy-MM-dd") + " 00:00:00");

    // The tiles show the recorder's own pictures, one of its own each.
    QSet<QByteArray> pictures;
    for (YdFaceImageWidget *t : page->form().m_pSearchWidget->tiles()) {
        const QByteArray bytes = page->form().m_pSearchWidget->plateOf(t).objectImage;
        EXPECT_FALSE(QImage::fromData(bytes).isNull());
        pictures << bytes;
    }
    EXPECT_EQ(pictures.size(), expected.size());
    EXPECT_EQ(page->plateHistory(), QStringList{"ABC123"});

    // The same text again adds no history row; tolerance 0 finds the text alone.
    search("ABC123", 0);
    ASSERT_TRUE(pageDone());
    EXPECT_EQ(shownPlates(), QStringList{"ABC123"});
    EXPECT_EQ(page->plateHistory(), QStringList{"ABC123"});
    EXPECT_EQ(page->form().m_pLicenseCombox->itemCount(), 1);
    page->grab().save(screenshotDir() + "/aisearch_plates_results.png");
}

TEST_F(PlateSim, ResultPagesTheirOrderAndChecksAcrossPages)
{
    const QJsonArray plates = searchPlates("P", 30, 3);
    ASSERT_TRUE(pageDone());
    const QList<QVariant> all = page->allUuids();
    ASSERT_EQ(all.size(), 30);
    EXPECT_EQ(page->form().m_pLabPage->text(), "/2");
    // Sort choice 0: the last 28 of the device's list, by ascending start time.
    QStringList want;
    for (int i = 2; i < 30; ++i)
        want << all.at(i).toString();
    EXPECT_EQ(shownUuids(), want);
    EXPECT_FALSE(page->form().m_pBtnPrev->isEnabled());
    EXPECT_TRUE(page->form().m_pBtnNext->isEnabled());

    busyBefore = hooks->busyHidden;
    QTest::mouseClick(page->form().m_pBtnNext, Qt::LeftButton);
    ASSERT_TRUE(pageDone());
    EXPECT_EQ(shownUuids(), (QStringList{all.at(0).toString(), all.at(1).toString()}));
    EXPECT_EQ(page->form().m_pEditPage->text(), "2");

    // A page number beyond the result: toast 192, nothing changes.
    page->form().m_pEditPage->setText("3");
    QTest::keyClick(page->form().m_pEditPage, Qt::Key_Return);
    EXPECT_TRUE(hooks->toasted(192));
    EXPECT_EQ(page->currentPage(), 1);

    // Select all takes the whole result; one picture unchecked leaves the rest.
    page->form().checkAll->click();
    EXPECT_EQ(page->checkedUuids().size(), 30);
    YdFaceImageWidget *first = page->form().m_pSearchWidget->tiles().first();
    const QString dropped = page->form().m_pSearchWidget->plateOf(first).uuid;
    first->checkBox()->click();
    EXPECT_EQ(page->form().checkAll->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(page->checkedUuids().size(), 29);
    EXPECT_FALSE(page->checkedUuids().contains(dropped));

    // Back on page 1 the other page's checks are still there.
    busyBefore = hooks->busyHidden;
    QTest::mouseClick(page->form().m_pBtnFirst, Qt::LeftButton);
    ASSERT_TRUE(pageDone());
    for (YdFaceImageWidget *t : page->form().m_pSearchWidget->tiles())
        EXPECT_TRUE(t->isChecked());

    // Sort choice 1: the device's first 28, newest first.
    busyBefore = hooks->busyHidden;
    page->form().m_pSortComboBox->setCurrentIndex(1);
    ASSERT_TRUE(pageDone());
    want.clear();
    for (int i = 27; i >= 0; --i)
        want << all.at(i).toString();
    EXPECT_EQ(shownUuids(), want);

    // The download takes every checked record, as the export does: those of
    // the page not on show are fetched first (without pictures), each with
    // its own window and channel.
    QList<QJsonObject> items;
    onDialog = [&](Dialog_Base *d) {
        if (auto *w = qobject_cast<YdBackupFaceRecordWidget *>(d->content()))
            items = w->items();
        return 0;
    };
    sim.command("http_api", "clear");
    QTest::mouseClick(page->form().m_pBtnRecordBackup, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !items.isEmpty(); }, 20000));
    ASSERT_EQ(items.size(), 29);
    EXPECT_EQ(dialogs.last(), languageText(757));
    QSet<qint64> starts, wanted;
    for (int i = 0; i < 30; ++i)
        if (all.at(i).toString() != dropped)
            wanted << plates.at(i).toObject().value("StartTime").toVariant().toLongLong();
    for (const QJsonObject &o : items) {
        EXPECT_EQ(o.value("EndTime").toString().toLongLong() - o.value("StartTime").toString().toLongLong(), 4);
        EXPECT_EQ(o.value("Chn").toInt(), 0);
        EXPECT_EQ(o.value("StrChn").toString(), "CH1");
        starts << o.value("StartTime").toString().toLongLong();
    }
    EXPECT_EQ(starts, wanted);
    const QList<QJsonObject> asked = bodies(kById, sim);
    ASSERT_EQ(asked.size(), 1) << "one request for the records not on show";
    const QJsonObject data = asked.first().value("data").toObject();
    EXPECT_EQ(data.value("WithObjectImage").toInt(), 0);
    EXPECT_EQ(data.value("WithBackgroud").toInt(), 0);
    EXPECT_EQ(data.value("UUIds").toArray().size(), shownUuids().contains(dropped) ? 2 : 1);
}

// The download of checks on other pages needs their records first: when
// they cannot be had, or the search is replaced meanwhile, nothing opens
// on a part of the selection.
TEST_F(PlateSim, ADownloadWhoseOtherRecordsDoNotComeOpensNothing)
{
    searchPlates("DL", 30, 0);
    ASSERT_TRUE(pageDone());
    page->form().checkAll->click();
    ASSERT_EQ(page->checkedUuids().size(), 30);
    int downloads = 0;
    onDialog = [&](Dialog_Base *d) {
        downloads += qobject_cast<YdBackupFaceRecordWidget *>(d->content()) != nullptr;
        return 0;
    };

    // Unreadable answers: the failure is told, the busy indicator ends.
    mode(kById, "nonjson");
    busyBefore = hooks->busyHidden;
    QTest::mouseClick(page->form().m_pBtnRecordBackup, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return hooks->toasted(1201); }, 20000));
    EXPECT_GT(hooks->busyHidden, busyBefore);
    EXPECT_EQ(downloads, 0);

    // A new search while the records are on their way: their late answer
    // opens nothing.
    mode(kById, "auto", {{"delay", 0.5}});
    QTest::mouseClick(page->form().m_pBtnRecordBackup, Qt::LeftButton);
    search(QString(), 0);
    ASSERT_TRUE(pageDone(30000));
    ASSERT_TRUE(settle(30000));
    EXPECT_EQ(downloads, 0);
    mode(kById, "auto");

    // Answered, the download takes all of them.
    page->form().checkAll->click();
    QTest::mouseClick(page->form().m_pBtnRecordBackup, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return downloads == 1; }, 20000));
}

TEST_F(PlateSim, ExportCarriesEveryCheckedRecordIntoASheet)
{
    QJsonArray plates;
    for (int i = 0; i < 33; ++i)
        plates << snap(QString("EX%1").arg(i, 3, 10, QChar('0')), 0, base + 60 * i);
    setPlates(plates);
    openPage();
    QTest::mouseClick(page->form().m_pBtnExport, Qt::LeftButton);
    EXPECT_TRUE(hooks->toasted(1122)) << "nothing checked";
    clickChannel(recorder, 0);
    search(QString(), 0);
    ASSERT_TRUE(pageDone());
    page->form().checkAll->click();
    YdFaceImageWidget *first = page->form().m_pSearchWidget->tiles().first();
    const QString left = page->form().m_pSearchWidget->plateOf(first).plate;
    first->checkBox()->click();
    ASSERT_EQ(page->checkedUuids().size(), 32);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The editions whose export also offers the lists.
    AiSearchSwitches::get().exportListOptions[0] = true;
    onDialog = [&](Dialog_Base *d) {
        auto *dlg = qobject_cast<YdExportFacePicDlg *>(d->content());
        if (!dlg)
            return 0;
        d->show();
        dlg->setFolder(folder.path());
        dlg->typeButton("xlsx")->click();
        QTest::mouseClick(dlg->startButton(), Qt::LeftButton);
        waitUntil([&] { return !QDir(folder.path()).entryList({"*.xlsx"}).isEmpty(); }, 20000);
        d->grab().save(screenshotDir() + "/aisearch_plates_export.png");
        return 1;
    };
    QTest::mouseClick(page->form().m_pBtnExport, Qt::LeftButton);
    const QStringList sheets = QDir(folder.path()).entryList({"*.xlsx"});
    ASSERT_EQ(sheets.size(), 1);
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c", "import sys, openpyxl\n"
                    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                    "for r in ws.iter_rows(min_row=2, values_only=True):\n"
                    "    print(r[2])\n",
              folder.filePath(sheets.first())});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QStringList read = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    std::sort(read.begin(), read.end());
    QStringList want;
    for (const QJsonValue &v : plates)
        if (v.toObject().value("Plate").toString() != left)
            want << v.toObject().value("Plate").toString();
    std::sort(want.begin(), want.end());
    EXPECT_EQ(read, want);
}

TEST_F(PlateSim, LateDuplicateEmptyAndUnreadableRecordRepliesStillCompleteTheRightPage)
{
    QJsonArray plates;
    for (int i = 0; i < 40; ++i)
        plates << snap(QString("L%1").arg(i, 3, 10, QChar('0')), 0, base + 10 * i);
    setPlates(plates);
    openPage();
    clickChannel(recorder, 0);

    // Page 1's records answer late: the operator is on page 2 by then.
    mode(kById, "auto", {{"delay", 0.05}});
    search(QString(), 0);
    ASSERT_TRUE(waitUntil([&] { return page->pendingCount() > 0 && !page->allUuids().isEmpty(); }, 10000));
    const QList<QVariant> all = page->allUuids();
    busyBefore = hooks->busyHidden;
    QTest::mouseClick(page->form().m_pBtnNext, Qt::LeftButton);
    ASSERT_TRUE(pageDone(30000));
    ASSERT_TRUE(settle(30000));
    QStringList want;
    for (int i = 11; i >= 0; --i)
        want << all.at(i).toString();
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(shownUuids(), want) << "only page 2's records, none of the late page 1";
    mode(kById, "auto");

    // A record answered with another's (a duplicate) and one answered with
    // nothing: the page still completes with the others.
    const QString twin = all.at(39).toString(), other = all.at(38).toString(), empty = all.at(37).toString();
    setDevice({{"ai_plate_twins", QJsonObject{{twin, other}}}, {"ai_plate_empty", QJsonArray{empty}}});
    search(QString(), 0);
    ASSERT_TRUE(pageDone());
    QStringList shown = shownUuids();
    EXPECT_EQ(shown.size(), 26);
    EXPECT_EQ(shown.count(other), 1);
    EXPECT_FALSE(shown.contains(empty));
    EXPECT_FALSE(hooks->toasts.contains("Incomplete image search"));

    // Unreadable record replies: an empty page that says so, busy ended.
    mode(kById, "nonjson");
    search(QString(), 0);
    ASSERT_TRUE(pageDone());
    EXPECT_TRUE(shownUuids().isEmpty());
    EXPECT_TRUE(hooks->toasts.contains("Incomplete image search"));
}

// The device's queue drops what it still holds at logout without any answer:
// those requests must not stand in for the next page's answers.
TEST_F(PlateSim, RecordRequestsTheQueueDroppedDoNotStallTheNextPage)
{
    QJsonArray plates;
    for (int i = 0; i < 40; ++i)
        plates << snap(QString("Q%1").arg(i, 3, 10, QChar('0')), 0, base + 10 * i);
    setPlates(plates);
    openPage();
    clickChannel(recorder, 0);

    struct Case {
        const char *what;
        bool nextPage;   // the page asked after the drop: page 2, else a new search
        int want;        // its tiles
    };
    const Case cases[] = {{"a new search", false, 28}, {"the next page", true, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mode(kById, "auto", {{"delay", 0.05}});
        search(QString(), 0);
        ASSERT_TRUE(waitUntil([&] { return page->pendingCount() > 0 && page->pendingCount() < 24; }, 10000));
        recorder->m_serial->clear(); // what logout does to the queue
        ASSERT_TRUE(waitUntil([&] { return recorder->m_httpObj->pendingCount() == 0; }, 5000));
        mode(kById, "auto");
        busyBefore = hooks->busyHidden;
        if (c.nextPage)
            QTest::mouseClick(page->form().m_pBtnNext, Qt::LeftButton);
        else
            search(QString(), 0);
        ASSERT_TRUE(pageDone(20000)) << "the page after the drop completes";
        EXPECT_EQ(shownUuids().size(), c.want);
        EXPECT_FALSE(hooks->toasts.contains("Incomplete image search"));
    }
}

// The page hears only the device whose channels are ticked: what a device
// switched away from still owed must neither stall the next device's pages
// nor, once that device is ticked again, land on its new page.
TEST_F(PlateSim, ASwitchOfDeviceWhileAnswersAreOutLeavesTheNextSearchWhole)
{
    QJsonArray plates;
    for (int i = 0; i < 40; ++i)
        plates << snap(QString("F%1").arg(i, 3, 10, QChar('0')), 0, base + 10 * i);
    setPlates(plates);
    ASSERT_TRUE(sim2.start({"http_api"})) << sim2.error().toStdString();
    DeviceIteminfo *second = addRecorder("NVR-Second", sim2);
    const QJsonArray secondPlates{snap("S1", 1, base + 5), snap("S2", 1, base + 50), snap("S3", 1, base + 500)};
    sim2.command("http_api", "device", {{"set", QJsonObject{{"ai_plate_snaps", secondPlates}}}});
    openPage();
    const auto slow = [](yd::test::DevSimProcess &s, const char *path, double seconds) {
        s.command("http_api", "mode", {{"path", path}, {"mode", "auto"}, {"delay", seconds}});
    };

    struct Step {
        const char *what;
        DeviceIteminfo *from;    // searched first, its answers held back
        const char *heldPath;    // what it still owes at the switch
        DeviceIteminfo *to;      // ticked next and searched
        QString text;            // the plate text of that search
        QStringList want;        // its page
    };
    const Step steps[] = {
        {"records of the first device out", recorder, kById, second, QString(), {"S1", "S2", "S3"}},
        // The first device's queue still answers its given-up page.
        {"the count of the second device out", second, kSearch, recorder, "F005", {"F005"}},
    };
    // The first device answers each record late for the whole test.
    slow(sim, kById, 0.2);
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        yd::test::DevSimProcess &held = st.from == recorder ? sim : sim2;
        if (st.heldPath == QString(kSearch))
            slow(held, kSearch, 1.5);
        if (page->currentDevice() != st.from) // still ticked from the step before
            clickChannel(st.from, st.from == recorder ? 0 : 1);
        ASSERT_EQ(page->currentDevice(), st.from);
        search(QString(), 0);
        if (st.heldPath == QString(kById)) {
            ASSERT_TRUE(waitUntil([&] { return page->pendingCount() > 20; }, 10000));
        }
        clickChannel(st.to, st.to == recorder ? 0 : 1);
        ASSERT_EQ(page->currentDevice(), st.to);
        search(st.text, 0);
        ASSERT_TRUE(pageDone(30000)) << "the page of the device ticked now completes";
        EXPECT_EQ(shownPlates(), st.want);
        if (st.heldPath == QString(kSearch))
            held.command("http_api", "mode", {{"path", kSearch}, {"mode", "auto"}});
    }
}

TEST_F(PlateSim, GroupsSearchAndSwitchingDevicesStopsThePreviousSearch)
{
    openPage();
    QTest::mouseClick(page->form().m_pBtnSearch, Qt::LeftButton);
    EXPECT_TRUE(hooks->toasted(474));
    QTest::mouseClick(page->form().m_pGroupButton, Qt::LeftButton);
    EXPECT_TRUE(hooks->toasted(605));

    const QJsonArray groups{QJsonObject{{"Id", 2}, {"Name", "staff"}}, QJsonObject{{"Id", 6}, {"Name", "vans"}}};
    setPlates({snap("G1", 0, base, 4, 2), snap("G2", 0, base + 5, 4, 6), snap("G3", 0, base + 9, 4, 9)},
              {{"ai_plate_groups", groups}});
    clickChannel(recorder, 0);
    QTest::mouseClick(page->form().m_pGroupButton, Qt::LeftButton);
    // The group query goes to the device; its answer comes back through the hub.
    ASSERT_TRUE(waitUntil([&] { return !apiEnv.hub.calls.isEmpty(); }, 10000));
    const apitest::Call reply = apiEnv.hub.calls.first();
    hub.routeReply(reply.obj, recorder, reply.a, false, -1);
    ASSERT_TRUE(waitUntil([&] { return page->groupPopup()->isVisible(); }, 5000));
    EXPECT_EQ(page->groupPopup()->listWidget()->count(), 3);
    page->groupPopup()->grab().save(screenshotDir() + "/aisearch_plates_groups.png");
    // Unchecking "vans" searches group 2 alone.
    QListWidgetItem *vans = page->groupPopup()->listWidget()->item(2);
    ASSERT_EQ(vans->text(), "vans");
    vans->setCheckState(Qt::Unchecked);
    page->groupPopup()->hide();
    search(QString(), 0);
    ASSERT_TRUE(pageDone());
    EXPECT_EQ(shownPlates(), QStringList{"G1"});
    EXPECT_EQ(bodies(kSearch, sim).last().value("data").toObject().value("AlarmGroup").toArray(), QJsonArray{2});

    // Start not before end.
    page->form().m_pEndTimeEdit->setDateTime(page->form().m_pStartTimeEdit->dateTime());
    QTest::mouseClick(page->form().m_pBtnSearch, Qt::LeftButton);
    EXPECT_TRUE(hooks->toasted(473));

    // Another recorder's channels: its search stops the first one's first.
    ASSERT_TRUE(sim2.start({"http_api"})) << sim2.error().toStdString();
    DeviceIteminfo *second = addRecorder("NVR-Second", sim2);
    emit site->tree->sendrefreshmodelsig(); // as the tree does after a device is added
    clickChannel(second, 1);
    ASSERT_EQ(page->currentDevice(), second);
    page->form().m_pEndTimeEdit->setDateTime(QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    const int stopsBefore = bodies(kStop, sim).size();
    search(QString(), 0);
    ASSERT_TRUE(waitUntil([&] { return bodies(kStop, sim).size() == stopsBefore + 1; }, 10000));
    EXPECT_EQ(bodies(kStop, sim).last().value("data").toObject().value("MsgId").toString(),
              "LicensePlateDection_StopSearch_ZEZ");
    ASSERT_TRUE(waitUntil([&] { return !bodies(kSearch, sim2).isEmpty(); }, 10000));
    EXPECT_TRUE(bodies(kStop, sim2).isEmpty());
    EXPECT_EQ(bodies(kSearch, sim2).last().value("data").toObject().value("Chn").toArray(), QJsonArray{1});
    EXPECT_EQ(page->searchDevice(), second);
}

TEST_F(PlateSim, DetailsShowTheRecordWithBothPictures)
{
    setPlates({snap("DT777", 0, base + 30, 8)});
    openPage();
    clickChannel(recorder, 0);
    search(QString(), 0);
    ASSERT_TRUE(pageDone());
    ASSERT_EQ(page->form().m_pSearchWidget->tiles().size(), 1);
    YdFaceImageWidget *tile = page->form().m_pSearchWidget->tiles().first();
    QJsonObject shown;
    onDialog = [&](Dialog_Base *d) {
        if (auto *info = qobject_cast<FaceItemInfo *>(d->content())) {
            d->show();
            d->grab().save(screenshotDir() + "/aisearch_plates_details.png");
            shown = info->record();
        }
        return 0;
    };
    QTest::mouseClick(tile, Qt::LeftButton);
    QTest::mouseClick(tile->faceInfoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_EQ(dialogs.last(), languageText(920));
    const PlateSnapRecord r = page->form().m_pSearchWidget->plateOf(tile);
    EXPECT_EQ(shown.value("DeviceName").toString(), "NVR-Plates");
    EXPECT_EQ(shown.value("SnapId").toString(), "DT777");
    EXPECT_EQ(shown.value("StartTime").toString(), QString::number(r.startTime));
    EXPECT_EQ(shown.value("EndTime").toString(), QString::number(r.startTime + 8));
    EXPECT_EQ(shown.value("alarmType").toString(), "PlateInfo");
    // The plate picture is the tile's; the scene picture is a picture of its own.
    EXPECT_EQ(QByteArray::fromBase64(shown.value("PlateImg").toString().toLatin1()), r.objectImage);
    const QByteArray scene = QByteArray::fromBase64(shown.value("BgImg").toString().toLatin1());
    EXPECT_FALSE(QImage::fromData(scene).isNull());
    EXPECT_NE(scene, r.objectImage);
    const QJsonObject asked = bodies(kById, sim).last().value("data").toObject();
    EXPECT_EQ(asked.value("MsgId").toString(), "LicensePlateDection_GetInfoById_ZEZ");
    EXPECT_EQ(asked.value("WithBackgroud").toInt(), 1);
    EXPECT_EQ(asked.value("UUIds").toArray().first().toString(),
              page->form().m_pSearchWidget->plateOf(tile).uuid);
}

TEST_F(PlateSim, ActionsRefuseWithoutCheckedRecordsAnOfflineDeviceOrARecordingSearch)
{
    setPlates({snap("RF100", 0, base + 30, 2), snap("RF101", 0, base + 90, 2)});
    openPage();
    clickChannel(recorder, 0);
    search(QString(), 0);
    ASSERT_TRUE(pageDone());
    QTest::mouseClick(page->form().m_pBtnRecordBackup, Qt::LeftButton);
    EXPECT_TRUE(hooks->toasted(1122)) << "nothing checked";
    page->form().m_pSearchWidget->tiles().first()->checkBox()->click();
    recorder->m_connStatus = 0;
    ASSERT_FALSE(recorder->isOnline());
    QTest::mouseClick(page->form().m_pBtnRecordBackup, Qt::LeftButton);
    EXPECT_TRUE(hooks->toasted(1720));
    EXPECT_TRUE(dialogs.isEmpty());
    recorder->m_connStatus = 1;

    // A recorder without its live connection plays nothing, and the clip
    // view made for it does not linger.
    QTest::mouseClick(page->form().m_pSearchWidget->tiles().first(), Qt::LeftButton);
    QTest::mouseClick(page->form().m_pBtnPlay, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page->findChildren<Widget_Playback_Fisheye *>().isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
}

// The results on screen are the searched recorder's: once a channel of
// another recorder is ticked, no action may fetch, save or export that
// recorder's camera under these records.
TEST_F(PlateSim, ActionsNeverTakeTheResultsToAnotherRecorder)
{
    setPlates({snap("AA100", 0, base + 30, 2), snap("AA101", 0, base + 90, 2)});
    ASSERT_TRUE(sim2.start({"http_api"})) << sim2.error().toStdString();
    DeviceIteminfo *second = addRecorder("NVR-Second", sim2);
    sim2.command("http_api", "device", {{"set", QJsonObject{{"ai_plate_snaps", QJsonArray{snap("BB200", 0, base + 40, 2)}}}}});
    openPage();

    struct Case {
        const char *what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"details", [&] { page->ShowInfoDialog(); }},
        {"recording download", [&] { QTest::mouseClick(page->form().m_pBtnRecordBackup, Qt::LeftButton); }},
        {"picture export", [&] { QTest::mouseClick(page->form().m_pBtnExport, Qt::LeftButton); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (page->currentDevice() != recorder)
            clickChannel(recorder, 0);
        ASSERT_EQ(page->currentDevice(), recorder);
        search(QString(), 0);
        ASSERT_TRUE(pageDone());
        ASSERT_EQ(page->form().m_pSearchWidget->tiles().size(), 2);
        YdFaceImageWidget *tile = page->form().m_pSearchWidget->tiles().first();
        QTest::mouseClick(tile, Qt::LeftButton);
        tile->checkBox()->click();
        // The other recorder's channel of the same number is ticked.
        clickChannel(second, 0);
        ASSERT_EQ(page->currentDevice(), second);
        sim2.command("http_api", "clear");
        dialogs.clear();
        c.act();
        ASSERT_TRUE(waitUntil([&] { return second->m_httpObj->pendingCount() == 0; }, 5000));
        EXPECT_TRUE(dialogs.isEmpty()) << "no dialog on the other recorder";
        EXPECT_TRUE(bodies(kById, sim2).isEmpty()) << "nothing asked of the other recorder";
        EXPECT_TRUE(page->form().m_pSearchWidget->tiles().isEmpty()) << "no result left under the other recorder";
    }
}

TEST_F(PlateSim, PlateHistoryKeepsTheLastTwentyDistinctTextsAndForgetsRemovedRows)
{
    openPage();
    YdComboBox *box = page->form().m_pLicenseCombox;
    QStringList typed;
    for (int i = 0; i < 21; ++i) {
        typed << QString("H%1X").arg(i);
        box->setEditText(typed.last());
        page->onPlatesIdAdd();
        box->setEditText(typed.last()); // the same text again: no second row
        page->onPlatesIdAdd();
    }
    EXPECT_EQ(page->plateHistory(), typed.mid(1)) << "the oldest text went";
    ASSERT_EQ(box->itemCount(), 20);
    EXPECT_EQ(box->itemAt(0)->text(), typed.at(1));
    EXPECT_EQ(box->currentText(), typed.last());
    // A history row removed in the combo box leaves the history too, without asking.
    box->SlotRemoveItem(box->itemAt(3)->id());
    EXPECT_EQ(box->itemCount(), 19);
    EXPECT_FALSE(page->plateHistory().contains(typed.at(4)));
    EXPECT_EQ(page->plateHistory().size(), 19);
    // Return in the plate box neither searches nor adds a row.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->itemCount(), 19);
    EXPECT_TRUE(bodies(kSearch, sim).isEmpty());
}

TEST_F(PlateSim, TreeFilterShowsAndOpensTheChannelsByName)
{
    openPage();
    QTreeView *view = page->form().treeView;
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    const QList<ydChannelData *> channels = site->channelsOf(recorder);
    const auto shown = [&](ydChannelData *c) {
        const QModelIndex i = proxy->mapFromSource(site->tree->modelIndexOf(c));
        return i.isValid() && !view->visualRect(i).isEmpty();
    };
    view->collapseAll();
    QTest::keyClicks(page->form().m_pFilerEdit, "ch2");
    EXPECT_TRUE(shown(channels.at(1))) << "found without regard to case, and opened";
    EXPECT_FALSE(shown(channels.at(0)));
    page->form().m_pFilerEdit->clear();
    view->expandAll();
    EXPECT_TRUE(shown(channels.at(0)));
}

// A plate page that closes before its month reply came, while another plate
// page listens to the same recorder: the page that stays still gets its own
// reply, and the record of the page that went is freed whoever hears it
// (under the leak checker a record left behind shows, and one freed twice).
// The replies are held by the recorder until the page has gone, and come
// good or failing.
TEST_F(PlateSim, AMonthRecordIsItsAskersWhateverOtherPagesListen)
{
    setDevice({{"plate_record_days", QJsonArray{"2024-03-05", "2024-03-20"}}});
    const QDate march(2024, 3, 1);
    const auto monthRequests = [&] { return bodies("/API/Playback/SearchMonth/Get", sim).size(); };
    struct Case {
        const char *name;
        const char *mode;
        QSet<QDate> marks; // of the page that stays
    } cases[] = {
        {"reply good", "auto", {QDate(2024, 3, 5), QDate(2024, 3, 20)}},
        {"reply fails", "nonjson", {}},
    };
    for (const Case &c : cases) {
        page.reset();
        ASSERT_NO_FATAL_FAILURE(openPage());
        auto leaves = std::make_unique<License_Plate_Dection>();
        // Both pages follow the tree's plate channel.
        ASSERT_NO_FATAL_FAILURE(clickChannel(recorder, 0));
        ASSERT_EQ(page->currentDevice(), recorder) << c.name;
        ASSERT_EQ(leaves->currentDevice(), recorder) << c.name;
        // Their start calendars show March (a mark goes only on a day shown).
        for (License_Plate_Dection *p : {page.get(), leaves.get()}) {
            YdDateTimeEdit *edit = p->form().m_pStartTimeEdit;
            const QSignalBlocker quietEdit(edit), quiet(edit->calendar()->inner());
            edit->calendar()->inner()->setSelectedDate(QDate(2024, 3, 10));
        }
        const int before = monthRequests();
        mode("/API/Playback/SearchMonth/Get", c.mode, {{"gate", "month"}});
        page->onCalenderDateChange(march);
        leaves->onCalenderDateChange(march);
        ASSERT_TRUE(waitUntil([&] { return monthRequests() == before + 2; }, 10000)) << c.name;
        leaves.reset();
        EXPECT_TRUE(recorder->httpClient()->hasPendingRequest(License_Plate_Dection::kMonthIndex))
            << c.name << ": the other page's request is not the closing page's to drop";
        sim.command("http_api", "open_gate", {{"gate", "month"}});
        ASSERT_TRUE(waitUntil([&] { return !recorder->httpClient()->hasPendingRequest(License_Plate_Dection::kMonthIndex); },
                              10000))
            << c.name;
        QTest::qWait(50);
        EXPECT_EQ(marked(page->form().m_pStartTimeEdit), c.marks) << c.name;
    }
    mode("/API/Playback/SearchMonth/Get", "auto");
}

// A month request the client dropped leaves its record's address with the
// page that asked, and the allocator may give that address to the next
// record at once: another page's, asking for the same month. Its reply then
// carries an address the first page still holds; the first page takes
// nothing, and the other page marks its days.
TEST_F(PlateSim, AnotherPagesRecordAtAnAddressTheClientFreedIsNotTaken)
{
    setDevice({{"plate_record_days", QJsonArray{"2024-03-05"}}});
    const QDate march(2024, 3, 1);
    ASSERT_NO_FATAL_FAILURE(openPage());
    License_Plate_Dection second;
    ASSERT_NO_FATAL_FAILURE(clickChannel(recorder, 0));
    ASSERT_EQ(second.currentDevice(), recorder);
    for (License_Plate_Dection *p : {page.get(), &second}) {
        YdDateTimeEdit *edit = p->form().m_pStartTimeEdit;
        const QSignalBlocker quietEdit(edit), quiet(edit->calendar()->inner());
        edit->calendar()->inner()->setSelectedDate(QDate(2024, 3, 10));
    }
    mode("/API/Playback/SearchMonth/Get", "auto", {{"gate", "month"}});
    // The second page asks first (its request is dropped too), then the
    // first page, whose record the client frees; then the second again.
    second.onCalenderDateChange(march);
    page->onCalenderDateChange(march);
    recorder->httpClient()->abortRequests(License_Plate_Dection::kMonthIndex);
    second.onCalenderDateChange(march);
    ASSERT_TRUE(recorder->httpClient()->hasPendingRequest(License_Plate_Dection::kMonthIndex));
    sim.command("http_api", "open_gate", {{"gate", "month"}});
    ASSERT_TRUE(waitUntil([&] { return !recorder->httpClient()->hasPendingRequest(License_Plate_Dection::kMonthIndex); },
                          10000));
    QTest::qWait(50);
    EXPECT_EQ(marked(second.form().m_pStartTimeEdit), QSet<QDate>{QDate(2024, 3, 5)})
        << "the second page's reply was taken from it";
    EXPECT_TRUE(marked(page->form().m_pStartTimeEdit).isEmpty()) << "the first page took the second page's reply";
    mode("/API/Playback/SearchMonth/Get", "auto");
}

// The calendar opens on the month of "today": the days that matter are a
// year's last day in either calendar, a leap day and a summer-time change
// day, where a Persian month's two Gregorian halves fall in different
// months or years.
struct CalendarToday {
    const char *name;
    QDate day;
};
const CalendarToday kCalendarTodays[] = {
    {"GregorianYearEnd", QDate(2026, 12, 31)},
    {"PersianMonthAcrossNewYear", QDate(2026, 12, 29)},
    {"PersianYearEnd", QDate(2027, 3, 20)},
    {"PersianNewYear", QDate(2027, 3, 21)},
    {"LeapDay", QDate(2028, 2, 29)},
    {"SummerTimeStarts", QDate(2027, 3, 28)},
    {"SummerTimeEnds", QDate(2027, 10, 31)},
    {"MidMonth", QDate(2027, 6, 15)},
};
void PrintTo(const CalendarToday &c, std::ostream *os)
{
    *os << c.name;
}

class PlateCalendarSim : public PlateSim,
                         public ::testing::WithParamInterface<std::tuple<bool, CalendarToday>> {
protected:
    // Members of the derived fixture outlive the base's TearDown, so the
    // page and the simulator are gone before the clock is.
    yd::ShiftedClock clock{QDateTime(std::get<1>(GetParam()).day, QTime(12, 0))};
    yd::ScopedClock clockGuard{clock};
};

TEST_P(PlateCalendarSim, CalendarsMarkTheRecordersDays)
{
    const bool persian = std::get<0>(GetParam());
    const QDate today = std::get<1>(GetParam()).day;
    store->setValue("function-customize/LanguageCurrent", persian ? 0x200000 : 1);
    // The days the operator sees as this month's: a Gregorian month, or
    // the Persian one around today, which has parts of two Gregorian months.
    QDate first(today.year(), today.month(), 1);
    QDate last(today.year(), today.month(), today.daysInMonth());
    if (persian) {
        const PersianDate p = toPersianDate(today);
        first = fromPersianDate(p.year(), p.month(), 1);
        last = fromPersianDate(p.year(), p.month(), p.daysInMonth());
    }
    ASSERT_TRUE(first <= today && today <= last);
    // Recordings on the month's edges, inside it and just outside it.
    const QList<QDate> days{first, first.addDays(1), today, last, first.addDays(-1), last.addDays(1)};
    QJsonArray texts;
    for (const QDate &d : days)
        texts << formatDate(d, "yyyy-MM-dd");
    setDevice({{"plate_record_days", texts}});
    openPage();
    clickChannel(recorder, 0);
    YdDateTimeEdit *start = page->form().m_pStartTimeEdit;
    clock.advance(1000); // the pop-up opens again only after a short pause
    QSignalSpy turned(start, &YdDateTimeEdit::monthChanged);
    start->popupShow();
    ASSERT_EQ(turned.count(), 1) << "the calendar opened";
    const int asks = persian ? 2 : 1;
    ASSERT_TRUE(waitUntil([&] { return state(sim).value("plate_months").toArray().size() == asks; }, 10000));
    const QSet<QDate> cells = shownDays(start);
    QSet<QDate> want;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        EXPECT_TRUE(cells.contains(d)) << "day not shown: " << formatDate(d, "yyyy-MM-dd").toStdString();
        if (days.contains(d))
            want << d;
    }
    EXPECT_TRUE(waitUntil([&] { return marked(start) == want; }, 10000))
        << "every day of the shown month with recordings is marked, none outside it";
    const QJsonArray months = state(sim).value("plate_months").toArray();
    EXPECT_EQ(months.first().toObject().value("search_type").toString(), "LicensePlate");
    const auto monthOf = [](const QJsonValue &v) {
        const QString text = v.toObject().value("start_date").toString();
        const QDate d = parseDate(text, QStringLiteral("MM/dd/yyyy"));
        EXPECT_TRUE(d.isValid()) << text.toStdString();
        return d.year() * 100 + d.month();
    };
    // The first ask is the calendar's own month (a Persian calendar's is
    // the Gregorian month whose 1st it shows), the second the month before.
    EXPECT_EQ(monthOf(months.first()), last.year() * 100 + last.month());
    if (persian) {
        EXPECT_EQ(monthOf(months.last()), first.year() * 100 + first.month()) << "the month before as well";
    }
    EXPECT_TRUE(marked(page->form().m_pEndTimeEdit).isEmpty()) << "the marks go to the edit that turned";
    start->popup()->grab().save(screenshotDir() + QString("/aisearch_plates_calendar_%1%2.png")
                                                      .arg(std::get<1>(GetParam()).name, persian ? "_fa" : ""));
}

INSTANTIATE_TEST_SUITE_P(Calendars, PlateCalendarSim,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kCalendarTodays)),
                         [](const ::testing::TestParamInfo<PlateCalendarSim::ParamType> &info) {
                             return std::string(std::get<1>(info.param).name) +
                                    (std::get<0>(info.param) ? "_Persian" : "_Gregorian");
                         });

// The clip of a record: at least 10 s, and a recording search that reaches
// 600 s further without leaving the event's day.
TEST(PlateClipWindow, WidensShortEventsAndKeepsTheSearchWithinTheDay)
{
    const QDate day(2026, 12, 3);
    const auto at = [&](int h, int m, int s) {
        return quint32(QDateTime(day, QTime(h, m, s), Qt::UTC).toSecsSinceEpoch());
    };
    const auto local = [&](quint32 t) {
        const QDateTime u = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
        return QDateTime(u.date(), u.time(), Qt::LocalTime);
    };
    struct Case {
        quint32 start, end;
        qint64 wantStart, wantEnd; // offsets from start / end
        QDateTime from, to;
    };
    const quint32 noon = at(12, 0, 0);
    const Case cases[] = {
        {noon + 100, noon + 104, -3, 3, local(noon + 97 - 600), local(noon + 107 + 600)},
        {noon, noon, -5, 5, local(noon - 605), local(noon + 605)},
        {noon, noon + 60, 0, 0, local(noon - 600), local(noon + 660)},
        {at(0, 5, 0), at(0, 5, 30), 0, 0, QDateTime(day, QTime(0, 0, 0), Qt::LocalTime), local(at(0, 15, 30))},
        {at(23, 54, 0), at(23, 55, 0), 0, 0, local(at(23, 44, 0)), QDateTime(day, QTime(23, 59, 59), Qt::LocalTime)},
    };
    for (const Case &c : cases) {
        const License_Plate_Dection::ClipWindow w = License_Plate_Dection::clipWindow(c.start, c.end);
        EXPECT_EQ(w.start, local(quint32(qint64(c.start) + c.wantStart))) << c.start;
        EXPECT_EQ(w.end, local(quint32(qint64(c.end) + c.wantEnd))) << c.start;
        EXPECT_EQ(w.from, c.from) << c.start;
        EXPECT_EQ(w.to, c.to) << c.start;
    }
}

} // namespace
