// The alarm configuration page: the offered alarm kinds per build, the kind
// selector's search row, the linkage columns per kind, the schedule tab's
// add, edit and delete flows over a real "Alarm" database (a refused store
// is reported and rolled back), and the arming tab (rights, confirmation of
// the bulk changes, a refused set taking the switch back), with
// screenshots of each tab.

#include "alarmconfigpage.h"

#include "databasewrap.h"
#include "english_texts.h"
#include "deviceiteminfo.h"
#include "localrecord_fixture.h"
#include "model_settings.h"
#include "ydalarmconfigbtn.h"
#include "ydchannelalarmconfig.h"
#include "ydcombobox.h"
#include "ydemailmanager.h"
#include "ydequipmentmodel.h"
#include "ydlineedit.h"
#include "ydmodifyschedule.h"
#include "ydaialarmgroup.h"
#include "ydschedulemodel.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QCursor>
#include <QMouseEvent>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <memory>
#include <vector>

using lrtest::LocalRecordTest;

namespace {

QVector<int> kindsOf(const AlarmConfigOptions &o)
{
    QVector<int> out;
    for (const AlarmConfigPage::KindEntry &k : AlarmConfigPage::offeredKinds(o))
        out << k.kind;
    return out;
}

void saveShot(QWidget *w, const QString &name)
{
    const QString shots = yd::test::binDir() + QStringLiteral("/../screenshots/alarm");
    QDir().mkpath(shots);
    const QImage shot = w->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(shots + QLatin1Char('/') + name));
}

class ConfigPageTest : public LocalRecordTest {
protected:
    void SetUp() override
    {
        LocalRecordTest::SetUp();
        DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Alarm"));
        w->setCreateKey(false);
        w->open(dir.file(QStringLiteral("Alarm.db")));
        ASSERT_TRUE(w->sendSql([](ydDataBase *db) { YdChannelAlarmConfigTable::upgradeSchema(db); }));
        cache = std::make_unique<ydChannelAlarm>();
        QSignalSpy loaded(cache.get(), &ydChannelAlarm::schedulesLoaded);
        cache->reload(nullptr);
        ASSERT_TRUE(yd::test::waitUntil([&] { return loaded.size() == 1; }));
        schedules = std::make_unique<YdScheduleModel>(cache.get());
        for (int i = 0; i < 4; ++i) {
            auto d = std::make_unique<DeviceIteminfo>(false);
            d->m_name = QStringLiteral("NVR-%1").arg(i);
            d->m_address = QStringLiteral("10.0.0.%1").arg(i + 1);
            devices.push_back(std::move(d));
        }
        armState = {0, 1, -1, 0};
        online = {true, true, true, false};
        kinds = {0, 4, 0, 0};
    }
    void TearDown() override
    {
        page.reset();
        schedules.reset();
        DataBaseWrap::release(QStringLiteral("Alarm"));
        QCoreApplication::sendPostedEvents();
        cache.reset();
        devices.clear();
        qDeleteAll(startupScheduleList());
        startupScheduleList().clear();
        qDeleteAll(channelAlarmConfigMap());
        channelAlarmConfigMap().clear();
        YdEMailManager::setEnabled(false);
        LocalRecordTest::TearDown();
    }
    int indexOf(const DeviceIteminfo *d) const
    {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].get() == d)
                return int(i);
        return -1;
    }
    AlarmConfigHooks hooks()
    {
        AlarmConfigHooks h;
        h.schedules = schedules.get();
        h.channelAlarm = cache.get();
        h.devices = [this] {
            QList<DeviceIteminfo *> out;
            for (auto &d : devices)
                out << d.get();
            return out;
        };
        h.isOnline = [this](const DeviceIteminfo *d) { return online[indexOf(d)]; };
        h.deviceKind = [this](const DeviceIteminfo *d) { return kinds[indexOf(d)]; };
        h.supportsDisarming = [](const DeviceIteminfo *) { return true; };
        h.queryArming = [this](DeviceIteminfo *d) { queried << indexOf(d); };
        h.setArming = [this](DeviceIteminfo *d, bool disarm, std::function<void(bool)> done) {
            sets << QStringLiteral("%1:%2").arg(indexOf(d)).arg(disarm);
            pending.push_back(std::move(done));
        };
        h.arming.canConfigureAlarms = [this] { return allowed; };
        h.arming.disarmingState = [this](const DeviceIteminfo *d) { return armState[indexOf(d)]; };
        h.arming.storeDisarmingState = [this](DeviceIteminfo *d, int s) { armState[indexOf(d)] = s; };
        h.arming.deviceName = [](const DeviceIteminfo *d) { return d->m_name; };
        h.arming.deviceAddress = [](const DeviceIteminfo *d) { return d->m_address; };
        h.arming.refused = [this](const QString &t) { refusals << t; };
        h.confirm = [this](QWidget *, const QString &text, const QString &) {
            asked << text;
            return answer;
        };
        h.runDialog = [this](QWidget *, QWidget *content, const QString &title) {
            titles << title;
            std::unique_ptr<QWidget> owned(content);
            int result = -1;
            if (auto *b = qobject_cast<Widget_DialogBase *>(content))
                QObject::connect(b, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { result = r; });
            if (drive)
                drive(content);
            // The content stays alive until the caller has read it.
            lastContent = std::move(owned);
            return result;
        };
        return h;
    }
    void makePage(const AlarmConfigOptions &o = AlarmConfigOptions())
    {
        page = std::make_unique<AlarmConfigPage>(nullptr, hooks(), o);
        page->resize(1400, 800);
        page->show();
        QApplication::processEvents();
    }
    // Gives the devices the ids 1, 2, ... and their online states, as the
    // linkage rows need them; with `deviceRecords` each gets its device record.
    void numberDevices(bool deviceRecords)
    {
        for (size_t i = 0; i < devices.size(); ++i) {
            devices[i]->m_id = qint64(i + 1);
            devices[i]->m_connStatus = online[i] ? 1 : 0;
            devices[i]->m_devType = 0;
            if (deviceRecords)
                channelAlarmConfigMap().insert(ChannelConfigKey(i + 1, false), new YdChannelAlarmConfig(i + 1, false));
        }
    }
    QPushButton *button(const char *formName) const
    {
        for (QPushButton *b : page->findChildren<QPushButton *>())
            if (b->property("formName").toString() == QLatin1String(formName))
                return b;
        ADD_FAILURE() << formName;
        return nullptr;
    }
    QStringList armedRows() const
    {
        QStringList out;
        ydArmingModel *m = page->armingModel();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 1).data().toString() + QLatin1Char('=') +
                       QString::number(m->index(r, 3).data(Qt::UserRole + 1).toInt());
        return out;
    }
    YdAlarmConfigBtn *switchOf(int row) const
    {
        return qobject_cast<YdAlarmConfigBtn *>(
            page->armingTable()->indexWidget(page->armingModel()->index(row, 3)));
    }

    std::unique_ptr<ydChannelAlarm> cache;
    std::unique_ptr<YdScheduleModel> schedules;
    std::vector<std::unique_ptr<DeviceIteminfo>> devices;
    std::vector<int> armState, kinds;
    std::vector<bool> online;
    QList<int> queried;
    QStringList sets, asked, titles, refusals;
    std::vector<std::function<void(bool)>> pending;
    bool allowed = true, answer = true;
    std::function<void(QWidget *)> drive;
    std::unique_ptr<QWidget> lastContent;
    std::unique_ptr<AlarmConfigPage> page;
};

} // namespace

// Where the operator sets Pop-up, the page says that its window opens only
// while the alarm bar's pop-up switch is on.
TEST_F(ConfigPageTest, TheLinkageTabNamesTheAlarmBarsPopupSwitch)
{
    yd::test::EnglishTexts english;
    makePage();
    QLabel *note = page->popupNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("alarm bar's Pop-up switch")) << note->text().toStdString();
    EXPECT_LT(note->mapTo(page.get(), QPoint()).y(), page->linkTable()->mapTo(page.get(), QPoint()).y());
}

TEST_F(ConfigPageTest, TheOfferedKindsFollowTheBuildsProfile)
{
    const QVector<int> plain = kindsOf({});
    EXPECT_EQ(plain.size(), 44);
    EXPECT_EQ(plain.first(), 0);
    struct Case {
        const char *name;
        AlarmConfigOptions options;
        QVector<int> kinds;
    };
    AlarmConfigOptions koral, koralExtended;
    koral.customerKoral = true;
    koralExtended.customerKoral = koralExtended.extendedAlarmKinds = true;
    const Case cases[] = {
        {"koral", koral, {0, 8, 42, 17, 5, 6, 7, 10, 11, 12, 18, 16, 25, 26, 28, 29, 31, 32, 35}},
        {"koral extended", koralExtended, {0, 8, 42, 17, 5, 6, 7, 10, 11, 12, 18, 36, 37, 38, 39, 25, 26, 28, 29, 31, 32, 35}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kindsOf(c.options), c.kinds) << c.name;
    AlarmConfigOptions dorvel;
    dorvel.customerDorvel = true;
    for (int k : {14, 5, 10, 46, 23})
        EXPECT_FALSE(kindsOf(dorvel).contains(k)) << k;
    AlarmConfigOptions alt;
    alt.altDownloadTexts = true;
    EXPECT_FALSE(kindsOf(alt).contains(10));
    EXPECT_EQ(kindsOf(alt).size(), 43);
}

// The linkage buttons are wider in the language whose texts are longer.
TEST_F(ConfigPageTest, TheLinkageButtonsWidenForLanguageFour)
{
    const struct {
        QVariant language;
        int width;
    } cases[] = {{QVariant(), 70}, {1, 70}, {4, 80}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language.toString().toStdString());
        if (c.language.isValid())
            Model_Settings::qsettings()->setValue(QStringLiteral("function-customize/LanguageCurrent"), c.language);
        else
            Model_Settings::qsettings()->remove(QStringLiteral("function-customize/LanguageCurrent"));
        makePage();
        for (const char *name : {"m_btnAllOn", "m_btnAllOff", "m_btnReset", "m_btnSave"})
            EXPECT_EQ(button(name)->minimumWidth(), c.width) << name;
        page.reset();
    }
    Model_Settings::qsettings()->remove(QStringLiteral("function-customize/LanguageCurrent"));
}

// The page's background and the linkage table's hover colour follow the
// customer theme; the first theme that applies wins.
TEST_F(ConfigPageTest, TheBackgroundAndHoverFollowTheTheme)
{
    // The skin's hover colour, on which the skin's light texts read.
    const QString plainHover = QStringLiteral("QTableView::item:hover { background-color: #36574a; } ");
    const struct {
        const char *name;
        bool AlarmConfigOptions::*flag;
        bool AlarmConfigOptions::*also;
        QColor window;
        QString hover;
    } cases[] = {
        {"default", nullptr, nullptr, QColor(214, 226, 236), plainHover},
        {"graphite", &AlarmConfigOptions::themeGraphite, &AlarmConfigOptions::themeDark, QColor(119, 119, 119),
         QStringLiteral("QTableView::item:hover { background-color: rgba(65,67,69,255); color:black} ")},
        {"dark", &AlarmConfigOptions::themeDark, &AlarmConfigOptions::themeSilver, QColor(73, 73, 73), plainHover},
        {"beige", &AlarmConfigOptions::themeBeige, nullptr, QColor(242, 225, 207), plainHover},
        {"silver", &AlarmConfigOptions::themeSilver, nullptr, QColor(185, 185, 185), plainHover},
        {"light text", &AlarmConfigOptions::lightTableText, nullptr, QColor(214, 226, 236),
         QStringLiteral("QTableView::item:hover { background-color: rgba(107,107,107);} ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AlarmConfigOptions o;
        if (c.flag)
            o.*c.flag = true;
        if (c.also)
            o.*c.also = true;
        makePage(o);
        EXPECT_TRUE(page->autoFillBackground());
        EXPECT_EQ(page->palette().color(QPalette::Window), c.window);
        EXPECT_EQ(page->linkTable()->styleSheet(), c.hover);
        page.reset();
    }
}

TEST_F(ConfigPageTest, TheKindSearchHidesOtherKindsKeepsItsRowAndClearsOnClose)
{
    makePage();
    YdXPComboBox *combo = page->kindSelector();
    QListWidget *list = page->kindList();
    ASSERT_EQ(list->count(), 45);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(page->currentAlarmKind(), 0);
    const QString third = list->item(3)->text(); // video loss
    combo->showPopup();
    QApplication::processEvents();
    page->kindSearch()->setText(third.section(QStringLiteral(" -- "), 1).toUpper());
    EXPECT_FALSE(list->isRowHidden(0)) << "the search row stays";
    EXPECT_FALSE(list->isRowHidden(3));
    int shown = 0;
    for (int i = 1; i < list->count(); ++i)
        shown += !list->isRowHidden(i);
    EXPECT_EQ(shown, 1);
    combo->hidePopup();
    QApplication::processEvents();
    EXPECT_TRUE(page->kindSearch()->text().isEmpty());
    for (int i = 0; i < list->count(); ++i)
        EXPECT_FALSE(list->isRowHidden(i)) << i;
    combo->setCurrentIndex(3);
    EXPECT_EQ(page->currentAlarmKind(), 2);
}

TEST_F(ConfigPageTest, LinkageColumnsFollowTheKindAndTheRowsKind)
{
    makePage();
    QTableView *t = page->linkTable();
    struct Case {
        int kind;
        bool channelRows;
        bool mail;
        QVector<int> shown; // of columns 2 to 11
    };
    const Case cases[] = {
        {2, false, true, {3, 6, 7, 8, 10}},
        {17, false, true, {3, 6, 7, 8, 10}},
        {25, false, true, {4, 8, 9}},
        {25, true, true, {2, 4, 8}},
        {0, true, true, {2, 3, 4, 5, 6, 7, 8, 10}},
        {0, false, false, {3, 4, 5, 6, 8, 10}},
        {34, false, true, {4, 8, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.channelRows);
        YdEMailManager::setEnabled(c.mail);
        page->updateLinkColumns(c.kind, c.channelRows);
        QVector<int> shown;
        for (int col = 2; col <= 11; ++col)
            if (!t->isColumnHidden(col))
                shown << col;
        EXPECT_EQ(shown, c.shown);
    }
    AlarmConfigOptions silver;
    silver.themeSilver = true;
    page.reset();
    makePage(silver);
    YdEMailManager::setEnabled(true);
    page->updateLinkColumns(34, false);
    for (int col : {3, 4, 5, 6, 7, 9, 10})
        EXPECT_FALSE(page->linkTable()->isColumnHidden(col)) << col;
    EXPECT_TRUE(page->linkTable()->isColumnHidden(11));
}

TEST_F(ConfigPageTest, TemplatesAreAddedEditedAndDeletedThroughTheEditorAndTheConfirmation)
{
    makePage();
    page->tabs()->setCurrentIndex(1);
    QTableView *t = page->scheduleTable();
    // "OFF" and "ON" are built in; a fresh database also holds the workdays.
    const int builtIns = schedules->rowCount();
    ASSERT_EQ(builtIns, 3);
    EXPECT_TRUE(t->isRowHidden(0));
    EXPECT_TRUE(t->isRowHidden(1));
    EXPECT_FALSE(t->isRowHidden(2));

    // Add: the editor is cancelled, then saved under a name.
    drive = [](QWidget *w) { static_cast<YdModifySchedule *>(w)->cancelButton()->click(); };
    button("m_btnAdd")->click();
    EXPECT_EQ(schedules->rowCount(), builtIns);
    drive = [](QWidget *w) {
        auto *e = static_cast<YdModifySchedule *>(w);
        e->nameEdit()->setText(QStringLiteral("Nights"));
        e->reverseButton()->click();
        e->saveButton()->click();
    };
    button("m_btnAdd")->click();
    ASSERT_EQ(schedules->rowCount(), builtIns + 1);
    const int row = builtIns;
    EXPECT_EQ(schedules->index(row, 1).data().toString(), QStringLiteral("Nights"));
    EXPECT_FALSE(t->isRowHidden(row));
    EXPECT_EQ(titles.last(), QStringLiteral("t2452"));

    // Edit: the editor opens with the template's name and cells.
    QByteArray seen;
    drive = [&](QWidget *w) {
        auto *e = static_cast<YdModifySchedule *>(w);
        seen = e->cells();
        EXPECT_EQ(e->name(), QStringLiteral("Nights"));
        e->nameEdit()->setText(QStringLiteral("Evenings"));
        e->clearAllButton()->click();
        e->saveButton()->click();
    };
    page->metaObject()->invokeMethod(page.get(), "OperateRsp", Q_ARG(int, row), Q_ARG(int, 2));
    EXPECT_EQ(seen, QByteArray(336, '\1'));
    EXPECT_EQ(schedules->index(row, 1).data().toString(), QStringLiteral("Evenings"));
    EXPECT_EQ(titles.last(), QStringLiteral("t2450"));

    // A change the store refuses is reported and the row keeps its template.
    ASSERT_TRUE(DataBaseWrap::instance(QStringLiteral("Alarm"))->sendSql([](ydDataBase *db) {
        QSqlQuery(db->database()).exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON TAlarmSchedule "
                                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }));
    drive = [](QWidget *w) {
        auto *e = static_cast<YdModifySchedule *>(w);
        e->nameEdit()->setText(QStringLiteral("Lost"));
        e->saveButton()->click();
    };
    page->metaObject()->invokeMethod(page.get(), "OperateRsp", Q_ARG(int, row), Q_ARG(int, 2));
    EXPECT_EQ(lastToast(), QStringLiteral("t691"));
    EXPECT_EQ(schedules->index(row, 1).data().toString(), QStringLiteral("Evenings"));

    // Delete ticked: nothing ticked asks nothing; a refused confirmation keeps it.
    button("m_btnDelete")->click();
    EXPECT_TRUE(asked.isEmpty());
    schedules->onCheckStateChange(2);
    answer = false;
    button("m_btnDelete")->click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("t2451")});
    EXPECT_EQ(schedules->rowCount(), builtIns + 1);
    answer = true;
    button("m_btnDelete")->click();
    ASSERT_EQ(schedules->rowCount(), 2) << "the built-in templates stay";
    EXPECT_EQ(schedules->rows().at(0)->ID, 1u);
    EXPECT_EQ(schedules->rows().at(1)->ID, 2u);
}

// Without a dialog hook the page runs its own frames: what the operator
// chose there (a new template, a changed one, the AI groups) is read after
// the frame has closed, and still reaches the records.
TEST_F(ConfigPageTest, ThePagesOwnDialogFramesHandBackWhatTheOperatorChose)
{
    devices[0]->m_id = 1;
    devices[0]->m_connStatus = 1;
    devices[0]->m_aiGroupMap = {{1, QStringLiteral("VIP")}, {2, QStringLiteral("Staff")}};
    channelAlarmConfigMap().insert(ChannelConfigKey(101, true), new YdChannelAlarmConfig(101, true));
    AlarmConfigHooks h = hooks();
    h.runDialog = nullptr;
    h.link.devices = h.devices;
    h.link.findDevice = [this](quint64 id) -> DeviceIteminfo * { return id == 1 ? devices[0].get() : nullptr; };
    h.link.channelsOfDevice = [](quint64 id) { return id == 1 ? QList<quint64>{101} : QList<quint64>{}; };
    page = std::make_unique<AlarmConfigPage>(nullptr, h);
    page->show();
    QApplication::processEvents();
    // Acts on the content of the next modal frame once it is up.
    const auto whenShown = [](std::function<bool(QWidget *)> act) {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            QWidget *frame = QApplication::activeModalWidget();
            if (frame && act(frame)) {
                poll->stop();
                poll->deleteLater();
            }
        });
        poll->start(10);
    };
    const int builtIns = schedules->rowCount();
    whenShown([](QWidget *frame) {
        auto *e = frame->findChild<YdModifySchedule *>();
        if (!e)
            return false;
        e->nameEdit()->setText(QStringLiteral("Nights"));
        e->saveButton()->click();
        return true;
    });
    button("m_btnAdd")->click();
    ASSERT_EQ(schedules->rowCount(), builtIns + 1);
    EXPECT_EQ(schedules->index(builtIns, 1).data().toString(), QStringLiteral("Nights"));

    whenShown([](QWidget *frame) {
        auto *e = frame->findChild<YdModifySchedule *>();
        if (!e)
            return false;
        e->nameEdit()->setText(QStringLiteral("Evenings"));
        e->saveButton()->click();
        return true;
    });
    page->metaObject()->invokeMethod(page.get(), "OperateRsp", Q_ARG(int, builtIns), Q_ARG(int, 2));
    EXPECT_EQ(schedules->index(builtIns, 1).data().toString(), QStringLiteral("Evenings"));

    whenShown([](QWidget *frame) {
        auto *dialog = frame->findChild<ydAIAlarmGroup *>();
        if (!dialog)
            return false;
        QListWidgetItem *staff = dialog->faceList()->item(2);
        staff->setCheckState(Qt::Unchecked);
        dialog->FacecheckboxStateChanged(staff);
        dialog->saveButton()->click();
        return true;
    });
    page->metaObject()->invokeMethod(page.get(), "setAIGroup", Q_ARG(quint64, 1));
    EXPECT_EQ(channelAlarmConfigMap().value(ChannelConfigKey(101, true))->AIFDAlarm, QStringLiteral("2"));
    EXPECT_EQ(devices[0]->m_faceAlarmGroups, (QMap<qint64, bool>{{1, true}, {2, false}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Whatever the store refuses (a new template, a change, a deletion) is
// reported and leaves the list as the store has it.
TEST_F(ConfigPageTest, ARefusedStoreIsReportedAndTheListKeepsTheStoredTemplates)
{
    makePage();
    page->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(schedules->addSchedule(QStringLiteral("Kept"), QByteArray(336, '\1')));
    const int row = schedules->rowCount() - 1;
    struct Case {
        const char *statement; // the store refuses this statement
        std::function<void()> act;
    };
    const Case cases[] = {
        {"INSERT",
         [&] {
             drive = [](QWidget *w) {
                 auto *e = static_cast<YdModifySchedule *>(w);
                 e->nameEdit()->setText(QStringLiteral("New"));
                 e->saveButton()->click();
             };
             button("m_btnAdd")->click();
         }},
        {"UPDATE",
         [&] {
             drive = [](QWidget *w) {
                 auto *e = static_cast<YdModifySchedule *>(w);
                 e->nameEdit()->setText(QStringLiteral("Changed"));
                 e->clearAllButton()->click();
                 e->saveButton()->click();
             };
             page->metaObject()->invokeMethod(page.get(), "OperateRsp", Q_ARG(int, row), Q_ARG(int, 2));
         }},
        {"DELETE", [&] { page->metaObject()->invokeMethod(page.get(), "OperateRsp", Q_ARG(int, row), Q_ARG(int, 3)); }},
        {"DELETE",
         [&] {
             schedules->onCheckStateChange(2);
             button("m_btnDelete")->click();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        lrtest::clearLastToast();
        const QString trigger = QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON TAlarmSchedule "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                    .arg(QLatin1String(c.statement));
        ASSERT_TRUE(DataBaseWrap::instance(QStringLiteral("Alarm"))->sendSql([&](ydDataBase *db) {
            QSqlQuery(db->database()).exec(trigger);
        }));
        const int rows = schedules->rowCount();
        c.act();
        EXPECT_EQ(lastToast(), QStringLiteral("t691"));
        EXPECT_EQ(schedules->rowCount(), rows);
        EXPECT_EQ(schedules->index(row, 1).data().toString(), QStringLiteral("Kept"));
        EXPECT_EQ(schedules->rows().at(row)->halfHours[0], 1);
        ASSERT_TRUE(DataBaseWrap::instance(QStringLiteral("Alarm"))->sendSql([](ydDataBase *db) {
            QSqlQuery(db->database()).exec(QStringLiteral("DROP TRIGGER refuse"));
        }));
    }
}

// Leaving the icons for the empty area below the rows gives the cursor back
// each time, but repaints the hovered icons once, not on every move.
TEST_F(ConfigPageTest, LeavingTheScheduleIconsResetsTheirLookOnce)
{
    makePage();
    page->tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    QTableView *t = page->scheduleTable();
    QWidget *vp = t->viewport();
    const int row = 2; // the first shown template
    const QRect cell = t->visualRect(schedules->index(row, 2));
    ASSERT_TRUE(cell.isValid());
    const auto moveTo = [&](const QPoint &local) {
        QCursor::setPos(vp->mapToGlobal(local));
        QMouseEvent move(QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    };
    const QPoint empty(vp->width() / 2, vp->height() - 5);
    ASSERT_FALSE(t->indexAt(empty).isValid());
    QCursor::setPos(vp->mapToGlobal(empty));
    if (QCursor::pos() != vp->mapToGlobal(empty))
        GTEST_SKIP() << "this platform does not move the cursor";

    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    moveTo(cell.center());
    // Over an icon the delegate shows the hand.
    schedules->setButtonState(schedules->index(row, 2), 1);
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
    moveTo(empty);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hand goes";
    EXPECT_EQ(schedules->rows().at(row)->editState, 0) << "the icon looks normal again";

    schedules->setButtonState(schedules->index(row, 2), 1);
    moveTo(empty + QPoint(3, 0));
    EXPECT_EQ(schedules->rows().at(row)->editState, 1) << "not again while the mouse stays out";

    moveTo(cell.center());
    moveTo(empty);
    EXPECT_EQ(schedules->rows().at(row)->editState, 0) << "again after coming back over a row";
}

TEST_F(ConfigPageTest, ArmingListsKnownOnlineRecordersAndAsksBeforeChangingAll)
{
    makePage();
    page->tabs()->setCurrentIndex(2);
    // Shown: every online device with a known state (device 1 is no recorder
    // but the page's show refilled the list).
    EXPECT_EQ(armedRows(), (QStringList{"NVR-0=0", "NVR-1=1"}));
    // The row numbers' column is headed as a row number and shows its header whole.
    QHeaderView *head = page->armingTable()->horizontalHeader();
    EXPECT_EQ(page->armingModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("t154"));
    EXPECT_GE(head->sectionSize(0), head->sectionSizeHint(0));
    ASSERT_NE(switchOf(0), nullptr);
    EXPECT_FALSE(switchOf(0)->getStatus());
    EXPECT_TRUE(switchOf(1)->getStatus());

    // With a search, "disarm all" asks first and changes the matching rows only.
    page->armingSearch()->setText(QStringLiteral("NVR-0"));
    EXPECT_EQ(armedRows(), (QStringList{"NVR-0=0"}));
    answer = false;
    button("m_pBtnDisarmAll")->click();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(sets.isEmpty()) << "declined: nothing sent";
    answer = true;
    button("m_pBtnDisarmAll")->click();
    EXPECT_EQ(sets, QStringList{QStringLiteral("0:1")});
    EXPECT_EQ(armState[0], 1);
    EXPECT_EQ(armState[1], 1);
    EXPECT_TRUE(switchOf(0)->getStatus());

    // Without the alarm right nothing changes.
    allowed = false;
    sets.clear();
    button("m_pBtnArmAll")->click();
    EXPECT_TRUE(sets.isEmpty());
    EXPECT_EQ(refusals, QStringList{QStringLiteral("t180")});
}

TEST_F(ConfigPageTest, ARefusedSwitchIsReportedAndGoesBack)
{
    makePage();
    page->tabs()->setCurrentIndex(2);
    ASSERT_NE(switchOf(0), nullptr);
    // The operator flips device 0's switch: one set request with its new state.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(10, 8), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(10, 8), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    YdAlarmConfigBtn *sw = switchOf(0);
    QApplication::sendEvent(sw, &press);
    QApplication::sendEvent(sw, &release);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !sets.isEmpty(); }, 3000)) << "the switch slides, then reports";
    ASSERT_EQ(sets, QStringList{QStringLiteral("0:1")});
    EXPECT_EQ(armState[0], 1);
    ASSERT_EQ(pending.size(), 1u);
    pending.front()(false);
    EXPECT_EQ(armState[0], 0) << "the device kept its state";
    ASSERT_NE(switchOf(0), nullptr);
    EXPECT_FALSE(switchOf(0)->getStatus());
    EXPECT_EQ(lastToast(), QStringLiteral("t2970").replace(QStringLiteral("%1"), QStringLiteral("NVR-0")));

    // An accepted set keeps the new state.
    sets.clear();
    QApplication::sendEvent(switchOf(1), &press);
    QApplication::sendEvent(switchOf(1), &release);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !sets.isEmpty(); }, 3000));
    ASSERT_EQ(sets, QStringList{QStringLiteral("1:0")});
    pending.back()(true);
    EXPECT_EQ(armState[1], 0);
}

// Without the alarm right a flipped switch slides back to the device's state
// and the refusal is told once; nothing is sent.
TEST_F(ConfigPageTest, ASwitchFlippedWithoutTheAlarmRightGoesBack)
{
    makePage();
    page->tabs()->setCurrentIndex(2);
    allowed = false;
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(10, 8), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(10, 8), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        refusals.clear();
        YdAlarmConfigBtn *sw = switchOf(row);
        ASSERT_NE(sw, nullptr);
        QApplication::sendEvent(sw, &press);
        QApplication::sendEvent(sw, &release);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !refusals.isEmpty(); }, 3000)) << "the switch slides, then reports";
        QApplication::processEvents();
        EXPECT_EQ(refusals, QStringList{QStringLiteral("t180")});
        EXPECT_TRUE(sets.isEmpty());
        EXPECT_EQ(armState[size_t(row)], row) << "the record keeps its state";
        ASSERT_NE(switchOf(row), nullptr);
        EXPECT_EQ(switchOf(row)->getStatus(), armState[size_t(row)] == 1);
    }
}

// The arming list follows the devices while the page stays shown: a device
// going offline leaves it at the device list's status change, one whose state
// became known joins it at the tree's configuration update.
TEST_F(ConfigPageTest, TheArmingListFollowsStatusChangesWhileShown)
{
    YdEquipmentModel deviceList;
    ydTreeModel tree;
    AlarmConfigHooks h = hooks();
    h.equipment = &deviceList;
    h.tree = &tree;
    page = std::make_unique<AlarmConfigPage>(nullptr, h);
    page->show();
    page->tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    ASSERT_EQ(armedRows(), (QStringList{"NVR-0=0", "NVR-1=1"}));

    online[1] = false;
    deviceList.emitDevConnectStatusChange(devices[1]->m_id);
    EXPECT_EQ(armedRows(), QStringList{"NVR-0=0"});
    EXPECT_NE(switchOf(0), nullptr) << "the switches are opened again";

    armState[2] = 1;
    emit tree.UpdataConfig();
    EXPECT_EQ(armedRows(), (QStringList{"NVR-0=0", "NVR-2=1"}));
    EXPECT_NE(switchOf(1), nullptr);
    page.reset();
}

// The linkage rows follow the devices that came online or went while the
// page was hidden: the device list's status change reloads them after 3 s.
// While the operator sees the rows, they are left alone.
TEST_F(ConfigPageTest, TheLinkageRowsReloadAfterStatusChangesWhileThePageIsHidden)
{
    YdEquipmentModel deviceList;
    numberDevices(false);
    AlarmConfigHooks h = hooks();
    h.equipment = &deviceList;
    h.link.devices = h.devices;
    page = std::make_unique<AlarmConfigPage>(nullptr, h);
    page->show();
    QApplication::processEvents();
    ydAlarmLinkModel *m = page->linkModel();
    ASSERT_EQ(m->rowCount(), 3);
    QTimer &reload = m->reloadTimer();

    devices[3]->m_connStatus = 1;
    deviceList.emitDevConnectStatusChange(4);
    EXPECT_FALSE(reload.isActive()) << "shown rows are left alone";
    page->hide();
    deviceList.emitDevConnectStatusChange(4);
    ASSERT_TRUE(reload.isActive());
    EXPECT_EQ(reload.interval(), 3000);
    reload.start(1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return m->rowCount() == 4; }, 3000)) << "the device that came online";
    page.reset();
}

TEST_F(ConfigPageTest, ARefreshEndsWithTheToastWhenEveryListedDeviceAnswered)
{
    makePage();
    page->tabs()->setCurrentIndex(2);
    page->metaObject()->invokeMethod(page.get(), "refreshArmInfo");
    EXPECT_EQ(queried, (QList<int>{0, 1}));
    emit devices[0]->sendGetArmInfo();
    emit devices[0]->sendGetArmInfo();
    EXPECT_EQ(page->replyCount(), 1) << "one answer per device";
    EXPECT_TRUE(lastToast().isEmpty());
    armState[1] = 0;
    emit devices[1]->sendGetArmInfo();
    EXPECT_EQ(lastToast(), QStringLiteral("t209"));
    EXPECT_EQ(armedRows(), (QStringList{"NVR-0=0", "NVR-1=0"}));
}

// Each refresh waits on each listed device's answer once: the connections
// of a refresh still waiting are dropped by the next, so a device that never
// answers does not gather two more with every click.
TEST_F(ConfigPageTest, RepeatedRefreshesKeepOneWaitPerDevice)
{
    struct Peek : QObject {
        static int receiversOf(const QObject *o, const char *signal) { return (o->*(&Peek::receivers))(signal); }
    };
    makePage();
    page->tabs()->setCurrentIndex(2);
    const int before = Peek::receiversOf(devices[0].get(), SIGNAL(sendGetArmInfo()));
    const int beforeFailed = Peek::receiversOf(devices[0].get(), SIGNAL(sendGetArmInfoFailed()));
    for (int click = 0; click < 3; ++click)
        page->metaObject()->invokeMethod(page.get(), "refreshArmInfo");
    EXPECT_EQ(Peek::receiversOf(devices[0].get(), SIGNAL(sendGetArmInfo())), before + 1);
    EXPECT_EQ(Peek::receiversOf(devices[0].get(), SIGNAL(sendGetArmInfoFailed())), beforeFailed + 1);
    emit devices[0]->sendGetArmInfo();
    emit devices[1]->sendGetArmInfo();
    EXPECT_EQ(page->replyCount(), 2);
    EXPECT_EQ(lastToast(), QStringLiteral("t209"));
    // An answer takes its device's connections with it.
    EXPECT_EQ(Peek::receiversOf(devices[0].get(), SIGNAL(sendGetArmInfo())), before);
    EXPECT_EQ(Peek::receiversOf(devices[0].get(), SIGNAL(sendGetArmInfoFailed())), beforeFailed);
}

TEST_F(ConfigPageTest, TheLinkageSearchMarksRowsAndAiGroupsReachTheChannelRecords)
{
    numberDevices(false);
    devices[0]->m_aiGroupMap = {{1, QStringLiteral("VIP")}, {2, QStringLiteral("Staff")}};
    devices[0]->m_aiGroupMap2 = {{5, QStringLiteral("Cars")}};
    for (quint64 id : {101u, 102u})
        channelAlarmConfigMap().insert(ChannelConfigKey(id, true), new YdChannelAlarmConfig(id, true));
    AlarmConfigHooks h = hooks();
    h.link.devices = h.devices;
    h.link.findDevice = [this](quint64 id) -> DeviceIteminfo * {
        for (auto &d : devices)
            if (quint64(d->m_id) == id)
                return d.get();
        return nullptr;
    };
    h.link.channelsOfDevice = [](quint64 id) { return id == 1 ? QList<quint64>{101, 102} : QList<quint64>{}; };
    page = std::make_unique<AlarmConfigPage>(nullptr, h);
    page->show();
    QApplication::processEvents();
    ydAlarmLinkModel *m = page->linkModel();
    ASSERT_EQ(m->rowCount(), 3) << "one row per online device";

    // The search marks the rows it keeps and hides the others.
    page->linkSearch()->setText(QStringLiteral("nvr-1"));
    for (int r = 0; r < m->rowCount(); ++r) {
        const bool match = m->index(r, 1).data().toString() == QLatin1String("NVR-1");
        EXPECT_EQ(page->linkTable()->isRowHidden(r), !match) << r;
        EXPECT_EQ(m->rows().at(r)->selected, match) << r;
    }
    page->linkSearch()->clear();
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_FALSE(page->linkTable()->isRowHidden(r)) << r;

    // AI groups: the operator leaves "Staff" out; every channel's record
    // names the groups left out.
    QStringList shown;
    drive = [&](QWidget *w) {
        auto *dialog = static_cast<ydAIAlarmGroup *>(w);
        for (int i = 0; i < dialog->faceList()->count(); ++i)
            shown << dialog->faceList()->item(i)->text();
        QListWidgetItem *staff = dialog->faceList()->item(2);
        staff->setCheckState(Qt::Unchecked);
        dialog->FacecheckboxStateChanged(staff);
        dialog->saveButton()->click();
    };
    page->metaObject()->invokeMethod(page.get(), "setAIGroup", Q_ARG(quint64, 1));
    EXPECT_EQ(shown, (QStringList{"t14", "VIP", "Staff"}));
    EXPECT_EQ(titles.last(), QStringLiteral("t1632 - [NVR-0]"));
    for (quint64 id : {101u, 102u}) {
        const YdChannelAlarmConfig *r = channelAlarmConfigMap().value(ChannelConfigKey(id, true));
        EXPECT_EQ(r->AIFDAlarm, QStringLiteral("2")) << id;
        EXPECT_TRUE(r->AILPDAlarm.isEmpty()) << id;
    }
    // The next opening shows the stored choice; taking every group empties
    // the texts again. An unknown device opens nothing.
    QList<int> states;
    drive = [&](QWidget *w) {
        auto *dialog = static_cast<ydAIAlarmGroup *>(w);
        for (int i = 0; i < dialog->faceList()->count(); ++i)
            states << int(dialog->faceList()->item(i)->checkState());
        dialog->faceList()->item(0)->setCheckState(Qt::Checked);
        dialog->FacecheckboxStateChanged(dialog->faceList()->item(0));
        dialog->saveButton()->click();
    };
    page->metaObject()->invokeMethod(page.get(), "setAIGroup", Q_ARG(quint64, 1));
    EXPECT_EQ(states, (QList<int>{Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked}));
    EXPECT_TRUE(channelAlarmConfigMap().value(ChannelConfigKey(101, true))->AIFDAlarm.isEmpty());
    const int dialogs = titles.size();
    page->metaObject()->invokeMethod(page.get(), "setAIGroup", Q_ARG(quint64, 99));
    EXPECT_EQ(titles.size(), dialogs);
}

// The operator picks video loss, switches everything on for the device rows
// and saves: the channels of each online device take the kind's actions and
// the "always" schedule; "all off" and a save take them back.
TEST_F(ConfigPageTest, AllOnForAKindIsSavedIntoTheChannelsOfEachDevice)
{
    numberDevices(true);
    for (quint64 id : {101u, 102u, 201u})
        channelAlarmConfigMap().insert(ChannelConfigKey(id, true), new YdChannelAlarmConfig(id, true));
    int saves = 0;
    AlarmConfigHooks h = hooks();
    h.link.devices = h.devices;
    h.link.channelsOfDevice = [](quint64 id) {
        return id == 1 ? QList<quint64>{101, 102} : id == 2 ? QList<quint64>{201} : QList<quint64>{};
    };
    h.link.saveModified = [&] { ++saves; };
    YdEMailManager::setEnabled(true);
    page = std::make_unique<AlarmConfigPage>(nullptr, h);
    page->show();
    QApplication::processEvents();
    page->kindSelector()->setCurrentIndex(3);
    ASSERT_EQ(page->currentAlarmKind(), 2);
    EXPECT_TRUE(page->linkTable()->isColumnHidden(4)) << "video loss takes no snapshot";
    const auto channel = [](quint64 id) { return channelAlarmConfigMap().value(ChannelConfigKey(id, true)); };
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        button(on ? "m_btnAllOn" : "m_btnAllOff")->click();
        button("m_btnSave")->click();
        for (quint64 id : {101u, 102u, 201u}) {
            const YdChannelAlarmConfig *r = channel(id);
            EXPECT_TRUE(r->modified) << id;
            for (const AlarmKindSet *set : {&r->TriggerSound, &r->TriggerPopup, &r->TriggerEmail, &r->TriggerRecord,
                                            &r->TriggerCapture})
                EXPECT_EQ(set->has(2), on) << id;
            EXPECT_FALSE(r->TriggerSound.has(0)) << "other kinds keep theirs";
            EXPECT_EQ(r->ScheduleID[2], on ? 2u : 1u) << id;
        }
    }
    EXPECT_EQ(saves, 2);
}

// The operator sets one kind, picks another, sets it and saves once: both
// kinds are stored (picking the kind reloaded the rows and threw the first
// kind's edits away without a word).
TEST_F(ConfigPageTest, PickingAnotherKindKeepsTheUnsavedEdits)
{
    numberDevices(true);
    for (quint64 id : {101u, 102u})
        channelAlarmConfigMap().insert(ChannelConfigKey(id, true), new YdChannelAlarmConfig(id, true));
    AlarmConfigHooks h = hooks();
    h.link.devices = h.devices;
    h.link.channelsOfDevice = [](quint64 id) { return id == 1 ? QList<quint64>{101, 102} : QList<quint64>{}; };
    page = std::make_unique<AlarmConfigPage>(nullptr, h);
    page->show();
    QApplication::processEvents();
    ASSERT_EQ(page->currentAlarmKind(), 0);
    button("m_btnAllOn")->click();
    page->kindSelector()->setCurrentIndex(3);
    ASSERT_EQ(page->currentAlarmKind(), 2);
    EXPECT_EQ(page->linkModel()->alarmKind(), 2);
    button("m_btnAllOn")->click();
    button("m_btnSave")->click();
    for (quint64 id : {101u, 102u}) {
        const YdChannelAlarmConfig *r = channelAlarmConfigMap().value(ChannelConfigKey(id, true));
        for (int kind : {0, 2}) {
            EXPECT_TRUE(r->TriggerRecord.has(kind)) << id << " kind " << kind;
            EXPECT_EQ(r->ScheduleID[kind], 2u) << id << " kind " << kind;
        }
    }
    // The table shows the picked kind's values.
    page->kindSelector()->setCurrentIndex(2);
    ASSERT_EQ(page->currentAlarmKind(), 1);
    ydAlarmLinkModel *m = page->linkModel();
    EXPECT_EQ(m->alarmKind(), 1);
    EXPECT_FALSE(m->rows().first()->TriggerRecord.has(1));
}

TEST_F(ConfigPageTest, ScreenshotsOfEachTab)
{
    AlarmConfigOptions withSpeaker;
    withSpeaker.ipSpeakerFeature = true;
    makePage(withSpeaker);
    EXPECT_EQ(page->tabs()->count(), 4);
    ASSERT_TRUE(schedules->addSchedule(QStringLiteral("Weekdays"), QByteArray(336, '\1')));
    const char *names[] = {"alarm_config_linkage.png", "alarm_config_schedule.png", "alarm_config_arming.png",
                           "alarm_config_speaker.png"};
    for (int i = 0; i < 4; ++i) {
        page->tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        saveShot(page.get(), QString::fromLatin1(names[i]));
    }
    page.reset();
    makePage();
    EXPECT_EQ(page->tabs()->count(), 3) << "no speaker tab without the feature";
}
