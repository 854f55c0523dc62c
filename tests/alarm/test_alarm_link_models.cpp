// The linkage and arming tables of the alarm configuration page: rows of the
// online devices or of one device's channels as copies of the linkage
// records, the row, column and all-on/off edits on the shown kind, what a
// save writes (device rows into their channels too), a save with an offline
// device reporting what it left out, the reload while the page is hidden,
// and arming only with the alarm right.
#include "ydalarmlinkmodel.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "test_support.h"
#include "ydchanneldata.h"
#include "ydalarmconfigbtn.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// The fixture builds a small installation of five devices, three channels and five linkage
// records, and gives the models hooks that read and log its own fields. A test steers a model by
// changing those fields, then checks the logs. The hooks capture this, so a model must not outlive
// the fixture.
class AlarmLinkModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
        // Each text reads as t plus its position in the table, so an expected "t1504" shows which
        // entry was looked up. Entries 3456 and 3524 carry a %1 because the save reports insert
        // the names of the unsaved rows there.
        for (int i = 0; i < 4000; ++i) // past the last text number
            xml += "<string>t" + QByteArray::number(i) + (i == 3456 || i == 3524 ? " %1" : "") + "</string>\n";
        xml += "</resources>\n";
        loadLanguageTable(dir.write(QStringLiteral("lang.xml"), xml));
        // The record map is reached through a free function and not held by the fixture, so it is
        // emptied before it is filled. Inserting over a leftover key would drop the old pointer
        // without freeing it.
        clearMap();
        // Devices 1 (online), 2 (online), 3 (offline), 4 (online switch),
        // 5 (online IP speaker).
        struct D {
            int id, status, type;
        };
        // Status 13 on device 2 is deliberate: a later test expects its row, so a status other
        // than 1 can count as online. Devices 4 and 5 are online too and can be left out of the
        // rows only for their type.
        for (const D &d : {D{1, 1, 0}, D{2, 13, 4}, D{3, 0, 0}, D{4, 1, 7}, D{5, 1, 1000}}) {
            auto dev = std::make_unique<DeviceIteminfo>(false);
            dev->m_id = d.id;
            dev->m_connStatus = d.status;
            dev->m_devType = d.type;
            dev->m_name = QStringLiteral("dev%1").arg(d.id);
            devices.push_back(std::move(dev));
        }
        // Channels 11, 12 of device 1; 31 of device 3.
        for (auto [id, dev] : std::initializer_list<std::pair<int, int>>{{11, 1}, {12, 1}, {31, 3}}) {
            auto c = std::make_unique<ydChannelData>();
            c->row.ID = quint64(id);
            c->row.DeviceID = quint64(dev);
            c->row.Name = QStringLiteral("ch%1").arg(id);
            channels[id] = std::move(c);
        }
        // Records of devices 1 to 3 and channels 11, 31; none for channel 12.
        for (auto [id, isChannel] :
             std::initializer_list<std::pair<int, bool>>{{1, false}, {2, false}, {3, false}, {11, true}, {31, true}}) {
            // The map holds raw pointers that clearMap frees, so a test that takes a record out
            // has to delete it itself.
            auto *r = new YdChannelAlarmConfig(quint64(id), isChannel);
            channelAlarmConfigMap().insert(ChannelConfigKey(quint64(id), isChannel), r);
        }
    }
    void TearDown() override { clearMap(); }
    static void clearMap()
    {
        // qDeleteAll frees the records but leaves their pointers in the map, so clear has to
        // follow at once.
        qDeleteAll(channelAlarmConfigMap());
        channelAlarmConfigMap().clear();
    }

    AlarmLinkHooks hooks()
    {
        AlarmLinkHooks h;
        // The kind is read when the hook is called, so a test sets kind first and then calls the
        // model method that should pick it up.
        h.currentAlarmKind = [this] { return kind; };
        // Each load is logged as kind/mode, with mode 0 for device rows and 1 for channel rows:
        // "3/1" means channel rows shown for kind 3.
        h.rowsLoaded = [this](int k, int mode) { loaded << QStringLiteral("%1/%2").arg(k).arg(mode); };
        h.devices = [this] {
            QList<DeviceIteminfo *> out;
            for (auto &d : devices)
                out << d.get();
            return out;
        };
        h.findDevice = [this](quint64 id) -> DeviceIteminfo * {
            for (auto &d : devices)
                if (quint64(d->m_id) == id)
                    return d.get();
            return nullptr;
        };
        // The lambda copies h as it stands here, so findDevice has to be assigned above. Set
        // later, the copy would hold an empty hook.
        h.deviceOfChannel = [h](ydChannelData *c) { return h.findDevice(c->row.DeviceID); };
        h.channelsOfDevice = [this](quint64 deviceId) {
            QList<quint64> out;
            for (auto &c : channels)
                if (c.second->row.DeviceID == deviceId)
                    out << c.second->id();
            return out;
        };
        // Only template 77 has a name. Any other id gives an empty string, which is how a test
        // plays a deleted template.
        h.scheduleName = [](quint64 id) { return id == 77 ? QStringLiteral("night") : QString(); };
        // The prefix puts outcome and text into one string, so a single comparison checks both.
        h.toast = [this](const QString &text, bool ok) { toasts << (ok ? "ok " : "fail ") + text; };
        h.busy = [this](int s) { busySeconds = s; };
        // Saves are only counted, and nothing here resets the modified flags. Tests therefore read
        // those flags on the records and reset them by hand when they save more than once.
        h.saveModified = [this] { ++saves; };
        h.pageShown = [this] { return pageShown; };
        h.deviceLoginMode = [this] { return loginMode; };
        return h;
    }
    // The constructor already loads the rows, so whatever a test wants to see in them must be set
    // before make(). Later changes to records or devices show only after a reload.
    std::unique_ptr<ydAlarmLinkModel> make() { return std::make_unique<ydAlarmLinkModel>(hooks()); }
    // Ids run from 1 without gaps in the order SetUp adds them, so id 2 is found at position 1. An
    // id outside 1 to 5 would index past the vector.
    DeviceIteminfo *device(int id) { return devices[size_t(id - 1)].get(); }
    YdChannelAlarmConfig *record(quint64 id, bool isChannel)
    {
        // A missing key gives null, so callers may dereference only the ids SetUp stored: devices
        // 1 to 3 and channels 11 and 31.
        return channelAlarmConfigMap().value(ChannelConfigKey(id, isChannel));
    }
    QList<ydChannelData *> channelList(std::initializer_list<int> ids)
    {
        QList<ydChannelData *> out;
        for (int id : ids)
            out << channels[id].get();
        return out;
    }

    yd::test::TempDir dir;
    std::vector<std::unique_ptr<DeviceIteminfo>> devices;
    std::map<int, std::unique_ptr<ydChannelData>> channels;
    int kind = 3;
    bool pageShown = false;
    bool loginMode = false;
    QStringList loaded;
    QStringList toasts;
    int busySeconds = 0;
    int saves = 0;
};

// Of the five devices, 3 drops out as offline and 4 and 5 by type, which leaves dev1 and dev2 in
// rows 0 and 1.
TEST_F(AlarmLinkModels, DeviceRowsAreTheOnlineDevicesButSwitchesAndSpeakers)
{
    auto m = make();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "dev1");
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "dev2");
    EXPECT_EQ(m->data(m->index(1, 0)).toInt(), 2);
    // Under this role a cell in the sound-to-email range answers with the device name instead of
    // its own ON or OFF.
    EXPECT_EQ(m->data(m->index(1, 5), Qt::UserRole + 1).toString(), "dev2");
    EXPECT_EQ(m->columnCount(), 13);
    EXPECT_EQ(m->headerData(8, Qt::Horizontal).toString(), "t1504");
    EXPECT_EQ(m->headerData(12, Qt::Horizontal).toString(), "");
    EXPECT_FALSE(m->headerData(1, Qt::Vertical).isValid());
    EXPECT_EQ(loaded, QStringList{"3/0"});
    EXPECT_FALSE(m->data(m->index(5, 1)).isValid());

    // The rows are copies: an edit does not reach the record before a save.
    EXPECT_TRUE(m->setData(m->index(0, 3), true));
    EXPECT_FALSE(record(1, false)->TriggerSound.has(3));
    EXPECT_EQ(m->data(m->index(0, 3)).toString(), "ON");

    // No online device: no rows, and the header reads "all checked".
    for (auto &d : devices)
        d->m_connStatus = 0;
    // The spy is attached after the constructor's load, so it counts only what updateDevLogin
    // emits. The state is 0 for none, 1 for some and 2 for all checked, and an empty table gives
    // 2.
    QSignalSpy header(m.get(), &ydAlarmLinkModel::checkStateToHeaderView);
    m->updateDevLogin();
    EXPECT_EQ(m->rowCount(), 0);
    ASSERT_EQ(header.count(), 1);
    EXPECT_EQ(header.at(0).at(0).toInt(), 2);
}

TEST_F(AlarmLinkModels, CellsShowTheShownKindAndSetDataTakesEachEditableColumn)
{
    // The records are changed before make() because the model copies them while loading. Schedule
    // 99 has no name and must read OFF, and level 9 has no text and must read empty.
    record(1, false)->ScheduleID[3] = 77;
    record(2, false)->ScheduleID[3] = 99; // a deleted template
    record(1, false)->AlarmLevel[3] = 2;
    record(2, false)->AlarmLevel[3] = 9;
    auto m = make();
    EXPECT_EQ(m->data(m->index(0, 8)).toString(), "night");
    EXPECT_EQ(m->data(m->index(1, 8)).toString(), "OFF");
    EXPECT_EQ(m->data(m->index(0, 10)).toString(), "t2781");
    EXPECT_EQ(m->data(m->index(1, 10)).toString(), "") << "a level not in the names";
    EXPECT_EQ(m->data(m->index(0, 9), Qt::EditRole).toULongLong(), 1u);
    EXPECT_EQ(m->data(m->index(0, 4), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_TRUE(m->flags(m->index(0, 11)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);

    struct Case {
        int column;
        QVariant value;
        bool accepted;
    };
    // Columns 3 to 7 are the five trigger sets, 8 the schedule, 10 the level and 11 the check box.
    // The others are refused, and so is an invalid value on an editable column. All edits go to
    // row 1.
    const Case cases[] = {{3, true, true},   {4, 1, true},    {5, true, true},  {6, true, true},
                          {7, true, true},   {8, 77u, true},  {10, 3, true},    {11, 1, true},
                          {0, 1, false},     {1, "x", false}, {9, 5, false},    {12, 1, false},
                          {3, QVariant(), false}};
    for (const Case &c : cases)
        EXPECT_EQ(m->setData(m->index(1, c.column), c.value), c.accepted) << c.column;
    const YdChannelAlarmConfig *r = m->rows().at(1);
    for (const AlarmKindSet *set : {&r->TriggerSound, &r->TriggerCapture, &r->TriggerRecord, &r->TriggerPopup,
                                    &r->TriggerEmail})
        EXPECT_TRUE(set->has(3));
    EXPECT_EQ(r->ScheduleID[3], 77u);
    EXPECT_EQ(r->AlarmLevel[3], 3);
    EXPECT_EQ(r->Checkbox[3], 1);
    EXPECT_FALSE(r->TriggerSound.has(4)) << "only the shown kind";
    EXPECT_FALSE(m->setData(m->index(2, 3), true)) << "beyond the rows";

    // The header's check state follows the check column.
    QSignalSpy header(m.get(), &ydAlarmLinkModel::checkStateToHeaderView);
    // Row 1 is already checked by the cases above. Checking row 0 gives 2, unchecking it gives 1,
    // and clearing the column gives 0. The last two calls together account for one signal, hence
    // three in all.
    m->setData(m->index(0, 11), 1);
    m->setData(m->index(0, 11), 0);
    m->CheckColumnChange(0);
    m->updateHeaderCheckState();
    ASSERT_EQ(header.count(), 3);
    EXPECT_EQ(header.at(0).at(0).toInt(), 2);
    EXPECT_EQ(header.at(1).at(0).toInt(), 1);
    EXPECT_EQ(header.at(2).at(0).toInt(), 0);
}

// Row 0 is deselected in each case. Only the row edit may still change it, while the column and
// all-on edits must pass it by and change row 1 alone.
TEST_F(AlarmLinkModels, RowChangeIgnoresSelectionWhileColumnAndAllEditsTakeSelectedRowsOnly)
{
    record(1, false)->AlarmLevel[3] = 2;
    record(1, false)->Checkbox[3] = 0;
    struct Case {
        const char *name;
        std::function<void(ydAlarmLinkModel &)> edit;
        bool firstChanged; // row 0 has selected false
        quint64 schedule;
    };
    // Switching a row or all rows on also moves the schedule to 2. A change of the sound column
    // sets just that trigger, so the schedule stays at its loaded value of 1.
    const Case cases[] = {
        {"row on", [](ydAlarmLinkModel &m) { m.AlarmRowChange(0, 1); m.AlarmRowChange(1, 1); }, true, 2},
        {"all on", [](ydAlarmLinkModel &m) { m.AlarmAllOn(); }, false, 2},
        {"column sound", [](ydAlarmLinkModel &m) { m.AlarmColumnChange(3, 1); }, false, 1},
    };
    for (const Case &c : cases) {
        // Each case gets its own model. No case saves, so the records stay as they were and the
        // next model starts from the same values.
        auto m = make();
        // rows() hands out pointers to the model's own copies, so this write changes the model's
        // row and not the stored record.
        m->rows().at(0)->selected = false;
        c.edit(*m);
        const YdChannelAlarmConfig *first = m->rows().at(0);
        const YdChannelAlarmConfig *second = m->rows().at(1);
        EXPECT_EQ(first->TriggerSound.has(3), c.firstChanged) << c.name;
        EXPECT_TRUE(second->TriggerSound.has(3)) << c.name;
        EXPECT_EQ(second->ScheduleID[3], c.schedule) << c.name;
        EXPECT_EQ(first->AlarmLevel[3], 2) << c.name;
        EXPECT_EQ(first->Checkbox[3], 0) << c.name;
    }
    auto m = make();
    m->AlarmAllOn();
    m->AlarmAllOff();
    for (const YdChannelAlarmConfig *r : m->rows()) {
        EXPECT_EQ(r->ScheduleID[3], kScheduleNever);
        EXPECT_FALSE(r->TriggerRecord.has(3));
    }
    EXPECT_EQ(m->rows().at(0)->AlarmLevel[3], 2) << "all on/off leave levels alone";
    m->AlarmRowChange(5, 1); // outside: nothing
    // The level is taken from the low byte: 0x103 is 259, and 259 & 0xFF is 3.
    m->AlarmColumnChange(10, 0x103);
    EXPECT_EQ(m->rows().at(1)->AlarmLevel[3], 3) << "low byte";
    m->AlarmColumnChange(8, 77);
    EXPECT_EQ(m->rows().at(0)->ScheduleID[3], 77u);
}

// Device 1 has channels 11 and 12, but only 11 has a record. Saving the device row writes records
// 1 and 11 and passes over 12 without reporting it, whereas a channel row for 12 is reported, as
// the second half shows.
TEST_F(AlarmLinkModels, SavingADeviceRowWritesItsCachedChannelsToo)
{
    auto m = make();
    m->AlarmRowChange(0, 1);
    // The level is set on its own because switching a row on leaves it alone. It has to reach the
    // channel record as well.
    m->setData(m->index(0, 10), 3);
    m->SaveAlarmConfig();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(busySeconds, 35);
    for (YdChannelAlarmConfig *r : {record(1, false), record(11, true)}) {
        EXPECT_TRUE(r->modified);
        EXPECT_TRUE(r->TriggerEmail.has(3));
        EXPECT_EQ(r->ScheduleID[3], kScheduleAlways);
        EXPECT_EQ(r->AlarmLevel[3], 3);
    }
    EXPECT_FALSE(record(31, true)->modified) << "a channel of another device";
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(m->lastUnsaved().isEmpty());

    // A row whose record is missing shows the defaults; it is not saved and
    // is named as not saved (it was left out while the save said "saved").
    auto c = make();
    // Channel 12 still gets a row although it has no record. The row starts with the values of a
    // newly built record, which the schedule comparison below checks.
    c->updateDevChannel(channelList({11, 12}));
    ASSERT_EQ(c->rowCount(), 2);
    EXPECT_EQ(c->data(c->index(1, 2)).toString(), "ch12");
    EXPECT_EQ(c->rows().at(1)->ScheduleID, YdChannelAlarmConfig(12, true).ScheduleID);
    // The device save above switched channel 11 on. Switching the rows off and saving again shows
    // that the later channel save replaces what the device save wrote.
    c->AlarmAllOff();
    QSignalSpy notSaved(c.get(), &ydAlarmLinkModel::notSaved);
    c->SaveAlarmConfig();
    EXPECT_FALSE(channelAlarmConfigMap().contains(ChannelConfigKey(12, true)));
    EXPECT_FALSE(record(11, true)->TriggerEmail.has(3)) << "channel rows overwrite the channel record";
    EXPECT_EQ(saves, 2) << "the stored row is still saved";
    EXPECT_EQ(c->lastUnsaved(), QStringList{"dev1 ch12"});
    EXPECT_EQ(notSaved.count(), 1);
    // Text 3524 reports rows without a record, with "dev1 ch12" in place of its %1. Rows left out
    // because their device is offline are reported with text 3456 instead.
    EXPECT_EQ(toasts, QStringList{"fail t3524 dev1 ch12"});
}

// When no row of a save has a stored record nothing is written, so the
// save's own "saved" answer (and its busy wait) never comes.
TEST_F(AlarmLinkModels, ASaveWithNothingStoredSaysSoAndWritesNothing)
{
    const struct {
        const char *what;
        std::function<void(ydAlarmLinkModel &)> show;
        QStringList unsaved;
    } cases[] = {
        {"device rows", [](ydAlarmLinkModel &) {}, {"dev1", "dev2"}},
        {"channel rows", [this](ydAlarmLinkModel &m) { m.updateDevChannel(channelList({12})); }, {"dev1 ch12"}},
    };
    for (const auto &c : cases) {
        // The map is emptied before the model is made, so the rows exist but none has a record
        // behind it.
        clearMap();
        toasts.clear();
        saves = busySeconds = 0;
        auto m = make();
        c.show(*m);
        m->AlarmAllOn();
        m->SaveAlarmConfig();
        EXPECT_EQ(saves, 0) << c.what;
        EXPECT_EQ(busySeconds, 0) << c.what;
        EXPECT_EQ(m->lastUnsaved(), c.unsaved) << c.what;
        // Several names are joined with a comma, so the device case reads "fail t3524 dev1, dev2"
        // in a single toast.
        EXPECT_EQ(toasts, QStringList{"fail t3524 " + c.unsaved.join(", ")}) << c.what;
    }
}

// The online state is checked again at save time: a device can drop out between loading its row
// and saving it, and its row must then be named and not silently lost.
TEST_F(AlarmLinkModels, ASaveWithADeviceOfflineReportsWhatWasNotSaved)
{
    // Device rows: the row of a device gone offline is left out and named.
    auto m = make();
    m->AlarmAllOn();
    // The status changes after the rows are loaded and edited. Nothing reloads them, so the row of
    // device 2 is still there when the save has to leave it out.
    device(2)->m_connStatus = 0;
    QSignalSpy notSaved(m.get(), &ydAlarmLinkModel::notSaved);
    m->SaveAlarmConfig();
    EXPECT_TRUE(record(1, false)->modified);
    EXPECT_FALSE(record(2, false)->modified);
    EXPECT_EQ(m->lastUnsaved(), QStringList{"dev2"});
    ASSERT_EQ(notSaved.count(), 1);
    EXPECT_EQ(toasts, QStringList{"fail t3456 dev2"});
    EXPECT_EQ(saves, 1) << "the online rows are still saved";

    // Channel rows of a device gone offline: nothing saved, all named.
    toasts.clear();
    auto c = make();
    // Device 1 must still be online here, since channel rows of an offline device are refused. It
    // goes offline only after the edit.
    c->updateDevChannel(channelList({11}));
    c->setData(c->index(0, 10), 3);
    device(1)->m_connStatus = 0;
    c->SaveAlarmConfig();
    // The earlier device save did write record 11, but all-on leaves levels alone, so the level is
    // still 0 unless this refused save wrote its 3.
    EXPECT_EQ(record(11, true)->AlarmLevel[3], 0);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(c->lastUnsaved(), QStringList{"dev1 ch11"});
    EXPECT_EQ(toasts, QStringList{"fail t3456 dev1 ch11"});
}

// Where the cache can store new records, a row without one is stored as a
// new record with the operator's values, in the same save.
TEST_F(AlarmLinkModels, ARowWithoutARecordIsStoredAsANewOne)
{
    // The shared hooks leave saveWithNew unset, and that makes a row without a record count as
    // unsaved in the other tests. Setting it here turns on storing new records.
    AlarmLinkHooks h = hooks();
    QList<QPair<quint64, bool>> created;
    QList<bool> createdLinked;
    // The hook owns the records it is given, so it notes their fields first and then deletes them.
    // It does not add them to the map.
    h.saveWithNew = [&](const QList<YdChannelAlarmConfig *> &records) {
        for (YdChannelAlarmConfig *r : records) {
            created << qMakePair(r->ChannelID, r->isChannel);
            createdLinked << r->TriggerRecord.has(3);
        }
        qDeleteAll(records);
    };
    // In the first case channel 12 has no record, in the second device 2 loses its own. Device 1's
    // channel 12 lacks a record in the second case too, yet only device 2 is expected: a device
    // save creates records for its rows, not for their channels.
    const struct {
        const char *what;
        std::function<void(ydAlarmLinkModel &)> show;
        bool dropDevice2;
        QList<QPair<quint64, bool>> created;
        bool channel11Saved;
    } cases[] = {
        {"channel rows", [this](ydAlarmLinkModel &m) { m.updateDevChannel(channelList({11, 12})); }, false,
         {qMakePair(quint64(12), true)}, true},
        {"device rows", [](ydAlarmLinkModel &) {}, true, {qMakePair(quint64(2), false)}, true},
    };
    for (const auto &c : cases) {
        // The first case leaves record 11 marked as modified, so without this reset the check at
        // the end of the second case would pass even if nothing was saved.
        for (YdChannelAlarmConfig *r : qAsConst(channelAlarmConfigMap()))
            r->modified = false;
        // take() removes the entry and hands back the pointer, so the record has to be deleted
        // here; clearMap can no longer reach it.
        if (c.dropDevice2)
            delete channelAlarmConfigMap().take(ChannelConfigKey(2, false));
        created.clear();
        createdLinked.clear();
        toasts.clear();
        saves = busySeconds = 0;
        ydAlarmLinkModel m(h);
        c.show(m);
        m.AlarmAllOn();
        m.SaveAlarmConfig();
        EXPECT_EQ(created, c.created) << c.what;
        // One true is expected per created record. It proves that the new record carries the
        // all-on edit and not just default values.
        EXPECT_EQ(createdLinked, QVector<bool>(c.created.size(), true).toList()) << c.what;
        // saveWithNew takes the place of saveModified, so the plain save counter stays at 0 even
        // though stored records were changed as well.
        EXPECT_EQ(saves, 0) << c.what << ": one save, with the new records";
        EXPECT_EQ(busySeconds, 35) << c.what;
        EXPECT_TRUE(m.lastUnsaved().isEmpty()) << c.what;
        EXPECT_TRUE(toasts.isEmpty()) << c.what;
        EXPECT_EQ(record(11, true)->modified, c.channel11Saved) << c.what;
    }
}

// Channel rows can be refused for two reasons with different results: an offline device keeps the
// present rows, while kind 17 switches to device rows.
TEST_F(AlarmLinkModels, ChannelRowsNeedAnOnlineDeviceAndNotTheConnectionLostKind)
{
    auto m = make();
    m->updateDevChannel(channelList({11, 12}));
    EXPECT_TRUE(m->channelMode());
    EXPECT_EQ(loaded.last(), "3/1");
    // The offline device's channels: rows stay, toast.
    m->updateDevChannel(channelList({31}));
    // The two rows are still those of channels 11 and 12, because the refused list of channel 31
    // replaced nothing.
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(toasts.last(), "fail t2407");
    // Refresh in channel mode while the device went offline.
    toasts.clear();
    device(1)->m_connStatus = 0;
    m->RefreshAlarmConfig();
    EXPECT_EQ(toasts, QStringList{"fail t2407"}) << "a refusal is not followed by a success";
    EXPECT_EQ(m->rowCount(), 2);
    device(1)->m_connStatus = 1;
    toasts.clear();
    m->RefreshAlarmConfig();
    EXPECT_EQ(toasts, QStringList{"ok t209"});
    // Kind 17 is set on device rows only.
    kind = 17;
    m->updateDevChannel(channelList({11}));
    EXPECT_FALSE(m->channelMode());
    EXPECT_EQ(toasts.last(), "fail t2457");
    // The model takes over kind 17 even though it refused the channel rows, since it now shows
    // device rows for that kind.
    EXPECT_EQ(m->alarmKind(), 17);
    // A refresh of channel rows with that kind shown, or picking that kind
    // while they are shown, is refused the same way: device rows, no success.
    const std::pair<const char *, void (ydAlarmLinkModel::*)()> ways[] = {
        {"refresh", &ydAlarmLinkModel::RefreshAlarmConfig}, {"kind picked", &ydAlarmLinkModel::showAlarmKind}};
    for (const auto &way : ways) {
        // The previous way ended on device rows with kind 17, so each pass goes back to kind 3 and
        // channel rows before trying the refusal again.
        kind = 3;
        m->updateDevChannel(channelList({11}));
        ASSERT_TRUE(m->channelMode()) << way.first;
        kind = 17;
        toasts.clear();
        (m.get()->*way.second)();
        EXPECT_FALSE(m->channelMode()) << way.first;
        EXPECT_EQ(toasts, QStringList{"fail t2457"}) << way.first;
        EXPECT_EQ(loaded.last(), "17/0") << way.first;
    }
    // An empty list is device mode too.
    kind = 4;
    m->updateDevChannel({});
    EXPECT_FALSE(m->channelMode());
    EXPECT_EQ(loaded.last(), "4/0");
}

// Picking the device-only kind over channel rows shows the device rows, but
// the operator's unsaved channel edits come back with the next kind picked;
// only a reload or a device save in between lets them go.
TEST_F(AlarmLinkModels, UnsavedChannelEditsOutliveTheDeviceOnlyKind)
{
    // channelRowsBack tells whether the kept channel rows return. Editing a device row without
    // saving does not drop them; a refresh or a device save does.
    const struct {
        const char *what;
        std::function<void(ydAlarmLinkModel &)> between;
        bool channelRowsBack;
    } cases[] = {
        {"nothing in between", [](ydAlarmLinkModel &) {}, true},
        {"device row edited", [](ydAlarmLinkModel &m) { m.setData(m.index(0, ydAlarmLinkModel::ColLevel), 2); }, true},
        {"refresh", [](ydAlarmLinkModel &m) { m.RefreshAlarmConfig(); }, false},
        {"device rows saved", [](ydAlarmLinkModel &m) { m.SaveAlarmConfig(); }, false},
    };
    for (const auto &c : cases) {
        const YdChannelAlarmConfig fresh(11, true);
        // Cases share the stored records, and a case whose rows come back ends with a save to
        // record 11. Its linkage and the modified flags are reset so that the next case starts
        // from defaults.
        record(11, true)->takeLinkage(fresh);
        for (YdChannelAlarmConfig *r : qAsConst(channelAlarmConfigMap()))
            r->modified = false;
        kind = 3;
        auto m = make();
        ASSERT_TRUE(m->updateDevChannel(channelList({11, 12})));
        // The two rows get different edits, a level on channel 12 and all triggers on channel 11,
        // so that both can be recognised when the rows return.
        m->setData(m->index(1, ydAlarmLinkModel::ColLevel), 3);
        m->AlarmRowChange(0, 1);
        kind = 17;
        m->showAlarmKind();
        ASSERT_FALSE(m->channelMode()) << c.what;
        c.between(*m);
        // The next kind is 5 although the edits were made for 3. A row holds the values of all
        // kinds, so the edits for kind 3 must still be in it.
        kind = 5;
        loaded.clear();
        m->showAlarmKind();
        EXPECT_EQ(m->channelMode(), c.channelRowsBack) << c.what;
        EXPECT_EQ(loaded, QStringList{c.channelRowsBack ? "5/1" : "5/0"}) << c.what;
        if (!c.channelRowsBack)
            continue;
        ASSERT_EQ(m->rowCount(), 2) << c.what;
        EXPECT_EQ(m->rows().at(0)->ChannelID, 11u) << c.what;
        EXPECT_TRUE(m->rows().at(0)->TriggerRecord.has(3)) << c.what;
        EXPECT_EQ(m->rows().at(1)->AlarmLevel[3], 3) << c.what;
        EXPECT_EQ(record(11, true)->modified, false) << c.what << ": nothing stored yet";
        // The kept rows are still the device's channel rows for a save.
        m->SaveAlarmConfig();
        // The save runs with kind 5 shown and still stores the edit for kind 3, so it is not
        // limited to the shown kind. Channel 12 has no record and plays no part in this check.
        EXPECT_TRUE(record(11, true)->TriggerRecord.has(3)) << c.what;
    }
}

TEST_F(AlarmLinkModels, StatusChangesReloadTheRowsLaterOnlyWhileThePageIsHidden)
{
    struct Case {
        bool shown, loginMode, reloads;
    };
    // A status change starts the timer only if the page is hidden and device login mode is off.
    // Either condition failing leaves the rows as they are.
    for (const Case &c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        pageShown = c.shown;
        loginMode = c.loginMode;
        auto m = make();
        m->onDevConnectStatusChange();
        EXPECT_EQ(m->reloadTimer().isActive(), c.reloads);
        if (!c.reloads)
            continue;
        EXPECT_EQ(m->reloadTimer().interval(), 3000);
        device(3)->m_connStatus = 1;
        // Emitting the timer's signal directly runs the reload at once, without a wait of three
        // seconds. Device 3 is online by then, so the rows grow from two to three.
        QMetaObject::invokeMethod(&m->reloadTimer(), "timeout", Qt::DirectConnection);
        EXPECT_EQ(m->rowCount(), 3);
        // Device 3 goes offline again so that each pass starts with the same devices.
        device(3)->m_connStatus = 0;
    }
}

TEST_F(AlarmLinkModels, ArmingChangesDevicesOnlyWithTheAlarmRight)
{
    bool right = false;
    QStringList calls;
    ArmingHooks h;
    h.canConfigureAlarms = [&] { return right; };
    // The hook only logs, as id=state: "1=1" means device 1 was asked to disarm, and a 0 after the
    // sign means the opposite.
    h.setDisarming = [&](DeviceIteminfo *d, bool disarm) { calls << QStringLiteral("%1=%2").arg(d->m_id).arg(disarm); };
    h.refused = [&](const QString &t) { calls << t; };
    ydArmingModel m(h);
    m.setDevices({device(1), device(2)});
    // The address is set after setDevices and still shows up in the cell, so this model reads the
    // live devices and keeps no copies as the linkage rows do.
    device(2)->m_address = QStringLiteral("10.0.0.2");
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), "10.0.0.2");
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "t154"); // the row number, not the P2P id
    EXPECT_EQ(m.headerData(0, Qt::Vertical, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // An invalid index and a row past the end are turned down without a message: the log below
    // holds three refusals, one for each of the valid attempts made without the right.
    EXPECT_FALSE(m.setData(QModelIndex(), 1));
    EXPECT_FALSE(m.setData(m.index(2, 3), 1));

    QPushButton sw;
    sw.setCheckable(true);
    sw.setChecked(true);
    // A plain button has no row member, so its row is given as a property. Row 1 is device 2.
    sw.setProperty("row", 1);
    // Without the right nothing changes.
    EXPECT_FALSE(m.setAllDisarming(true));
    EXPECT_FALSE(m.onSwitchToggled(&sw));
    EXPECT_FALSE(m.setData(m.index(0, 3), 1));
    EXPECT_EQ(device(1)->m_armState, -1);
    EXPECT_EQ(calls, (QStringList{"t180", "t180", "t180"}));

    calls.clear();
    right = true;
    QSignalSpy changed(&m, &ydArmingModel::dataChanged);
    EXPECT_TRUE(m.setData(m.index(0, 3), 1));
    EXPECT_EQ(m.data(m.index(0, 3), Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(m.setData(m.index(0, 1), 1)) << "other columns only signal";
    EXPECT_TRUE(m.setAllDisarming(true));
    EXPECT_TRUE(m.onSwitchToggled(&sw));
    EXPECT_FALSE(m.onSwitchToggled(nullptr));
    // Device 1 appears once although both setData and setAllDisarming set it to 1. Device 2
    // appears twice, and neither the edit of column 1 nor the null switch adds a call.
    EXPECT_EQ(calls, (QStringList{"1=1", "2=1", "2=1"}));
}

// The page's switch keeps its row and on/off state as members of its own:
// reading them as object properties found no row, and no switch of the
// arming table reached its device.
TEST_F(AlarmLinkModels, ThePagesSwitchArmsTheDeviceOfItsRow)
{
    QStringList calls;
    ArmingHooks h;
    h.canConfigureAlarms = [] { return true; };
    h.setDisarming = [&](DeviceIteminfo *d, bool disarm) { calls << QStringLiteral("%1=%2").arg(d->m_id).arg(disarm); };
    ydArmingModel m(h);
    m.setDevices({device(1), device(2)});
    struct Case {
        int row;
        bool on;
        bool accepted;
        const char *call;
    };
    // With two devices, rows 2 and -1 lie on either side of the valid range and must be refused.
    // Row 1 is switched off and then on, so both states are seen to reach device 2.
    for (const Case &c : {Case{0, true, true, "1=1"}, Case{1, false, true, "2=0"}, Case{1, true, true, "2=1"},
                          Case{2, true, false, nullptr}, Case{-1, false, false, nullptr}}) {
        SCOPED_TRACE(c.row);
        calls.clear();
        YdAlarmConfigBtn sw;
        sw.row = c.row;
        sw.setStatus(c.on);
        EXPECT_EQ(m.onSwitchToggled(&sw), c.accepted);
        // A null call stands for an empty log: a refused switch must not reach any device, nor
        // bring up a refusal message.
        EXPECT_EQ(calls, c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList());
    }
}

} // namespace
