// The found-device table: rows from found-device records, check boxes and
// their summary, sorting, activation candidates, and the delegate's buttons
// driven by real mouse events on a shown view.
#include "../widgets/test_env.h"

#include "dev_info.h"
#include "ydequipment.h"
#include "ydonlinedevicesdelegate.h"
#include "ydonlinedevicesmodel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using M = YdOnlineDevicesModel;

DEV_INFO_S found(const QString &name, const QString &ip, const QString &mac)
{
    DEV_INFO_S d;
    d.deviceName = name;
    d.ipAddress = ip;
    d.macAddress = mac;
    d.mediaPort = 6036;
    d.webPort = 80;
    d.channelNumber = 8;
    return d;
}

class OnlineModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        M::setBuild({});
        // The device list holds the device with MAC ...-03 (and nothing else).
        M::setContainsDevice([](const QString &, const QString &, quint16, quint16, const QString &mac) {
            return mac == "00-11-22-33-44-03";
        });
        model = std::make_unique<M>();
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        tester.reset();
        model.reset();
        M::setContainsDevice({});
        M::setBuild({});
    }
    // Adds the records, then re-sorts as the page does after a batch.
    void add(const QList<DEV_INFO_S> &records)
    {
        for (const DEV_INFO_S &d : records)
            model->addDevice(d);
        model->resort();
    }
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, c).data().toString();
        return out;
    }

    TestWidgetsEnv env;
    std::unique_ptr<M> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(OnlineModel, RowsShowTheFoundRecords)
{
    DEV_INFO_S nvr = found("Lobby", "10.0.0.9", "00-11-22-33-44-01");
    nvr.deviceTypeCode = 0x5964030000000000ull;
    nvr.sysChannelNumber = 4; // below the channel count: shown
    nvr.deviceId = "multi-1";
    nvr.activated = false;
    nvr.p2pId = QString(40, 'A');
    DEV_INFO_S sw = found("Switch", "10.0.0.10", "00-11-22-33-44-02");
    sw.deviceTypeCode = 0x59640700012F0501ull;
    sw.sysChannelNumber = 8; // equal to the channel count: the channel count
    sw.p2pId = QString(41, 'B');
    sw.webPort = 8080;
    DEV_INFO_S unknown = found("", "10.0.0.11", "00-11-22-33-44-04");
    unknown.deviceId = "multi-2";
    add({nvr, sw, unknown});
    ASSERT_EQ(model->rowCount(), 3);
    model->sortEnabled = true;
    model->sort(M::ColIp, Qt::AscendingOrder);

    struct Expect {
        int row;
        const char *ip, *channels, *status, *typeText;
        bool hasP2p, secure;
        int web;
    };
    const Expect rows[] = {
        {0, "10.0.0.9", "4", "text#1802", "NVR", true, true, 80},
        {1, "10.0.0.10", "8", "text#1633", "SWITCH", false, false, 8080},
        {2, "10.0.0.11", "8", "text#1801", "text#648", false, true, 80},
    };
    for (const Expect &e : rows) {
        EXPECT_EQ(model->index(e.row, M::ColNumber).data().toInt(), e.row + 1);
        EXPECT_EQ(model->index(e.row, M::ColIp).data().toString(), e.ip);
        EXPECT_EQ(model->index(e.row, M::ColChannels).data().toString(), e.channels) << e.ip;
        EXPECT_EQ(model->index(e.row, M::ColStatus).data().toString(), e.status) << e.ip;
        EXPECT_EQ(model->index(e.row, 5).data(M::DeviceTypeTextRole).toString(), e.typeText) << e.ip;
        EXPECT_EQ(model->index(e.row, 0).data(M::HasP2pIdRole).toBool(), e.hasP2p) << e.ip;
        EXPECT_EQ(model->index(e.row, 0).data(M::SecureSearchRole).toBool(), e.secure) << e.ip;
        EXPECT_EQ(model->index(e.row, M::ColWebPort).data().toInt(), e.web) << e.ip;
        EXPECT_EQ(model->index(e.row, 7).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "text#708");
    EXPECT_EQ(model->headerData(13, Qt::Horizontal).toString(), " ");
    EXPECT_FALSE(model->index(3, 0).isValid());
    EXPECT_FALSE(model->data(model->index(0, 0).sibling(0, 14)).isValid());
    EXPECT_EQ(model->p2pIdAt(0), QString(40, 'A'));
    EXPECT_EQ(model->p2pIdAt(7), QString());

    // The hovered row gets its background; others none.
    model->hoverRow = 1;
    EXPECT_EQ(model->index(1, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(54, 87, 74));
    EXPECT_FALSE(model->index(0, 3).data(Qt::BackgroundRole).isValid());
}

TEST_F(OnlineModel, CheckSummaryCountsOnlyDevicesNotInTheList)
{
    QSignalSpy header(model.get(), &M::checkStateToHeaderView);
    QSignalSpy count(model.get(), &M::selectedCount);
    // With no rows, the summary says "all" and nothing selected.
    model->resort();
    ASSERT_FALSE(header.isEmpty());
    EXPECT_EQ(header.last().at(0).toInt(), 2);
    EXPECT_EQ(count.last().at(0).toInt(), 0);

    add({found("A", "10.0.0.1", "00-11-22-33-44-01"), found("B", "10.0.0.2", "00-11-22-33-44-02"),
         found("Listed", "10.0.0.3", "00-11-22-33-44-03")});
    const int listedRow = [&] {
        for (int r = 0; r < 3; ++r)
            if (model->index(r, 0).data(M::InDeviceListRole).toBool())
                return r;
        return -1;
    }();
    ASSERT_GE(listedRow, 0);
    EXPECT_FALSE(model->index(listedRow, M::ColCheck).data(Qt::CheckStateRole).isValid()) << "no box for a listed device";
    EXPECT_TRUE(model->flags(model->index(0, M::ColCheck)) & Qt::ItemIsUserCheckable);

    const int newRow = listedRow == 0 ? 1 : 0;
    EXPECT_TRUE(model->setData(model->index(newRow, M::ColCheck), 2, Qt::CheckStateRole));
    EXPECT_EQ(header.last().at(0).toInt(), 1);
    EXPECT_EQ(count.last().at(0).toInt(), 1);
    EXPECT_FALSE(model->setData(model->index(newRow, M::ColCheck), 2, Qt::EditRole));

    // The header's box checks every row, listed ones too, but counts new ones.
    model->onCheckStateChange(2);
    EXPECT_EQ(count.last().at(0).toInt(), 2);
    for (YdEquipment *e : model->devices())
        EXPECT_TRUE(e->checked);
    QList<YdEquipment *> toAdd;
    model->checkedNewDevices(toAdd);
    EXPECT_EQ(toAdd.size(), 2);
    model->onCheckStateChange(0);
    EXPECT_EQ(count.last().at(0).toInt(), 0);

    model->clearDevices();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(header.last().at(0).toInt(), 0);
}

TEST_F(OnlineModel, SortingByColumn)
{
    DEV_INFO_S a = found("beta", "10.0.0.10", "00-11-22-33-44-01");
    DEV_INFO_S b = found("Alpha", "10.0.0.9", "00-11-22-33-44-02");
    b.activated = false;
    DEV_INFO_S c = found("alpha", "9.255.0.1", "00-11-22-33-44-03"); // in the device list
    add({a, b, c});
    EXPECT_EQ(model->sortColumn(), M::ColButtons);
    EXPECT_EQ(column(M::ColName), QStringList({"Alpha", "beta", "alpha"})) << "new devices first, then by name";

    struct Case {
        int column;
        Qt::SortOrder order;
        QStringList names;
    };
    const Case cases[] = {
        {M::ColIp, Qt::AscendingOrder, {"alpha", "Alpha", "beta"}}, // octet by octet, not as text
        {M::ColName, Qt::AscendingOrder, {"Alpha", "alpha", "beta"}},
        {M::ColStatus, Qt::DescendingOrder, {"beta", "alpha", "Alpha"}}, // activated first
        {M::ColButtons, Qt::DescendingOrder, {"alpha", "beta", "Alpha"}},
    };
    for (const Case &k : cases) {
        model->sortEnabled = true;
        model->sort(k.column, k.order);
        EXPECT_EQ(column(M::ColName), k.names) << k.column;
        EXPECT_EQ(model->sortColumn(), k.column);
    }
    // Columns that do not sort, and any sort while disabled, change nothing.
    const QStringList before = column(M::ColName);
    model->sort(M::ColWebPort, Qt::AscendingOrder);
    model->sortEnabled = false;
    model->sort(M::ColName, Qt::AscendingOrder);
    EXPECT_EQ(column(M::ColName), before);
    EXPECT_EQ(model->sortColumn(), M::ColButtons);
    EXPECT_EQ(model->sortOrder(), int(Qt::DescendingOrder));
}

TEST_F(OnlineModel, ActivationCandidatesAreNewDevicesOfTheMakersFamily)
{
    DEV_INFO_S fresh = found("Fresh", "10.0.0.1", "00-11-22-33-44-01");
    fresh.activated = false;
    DEV_INFO_S oem = found("Oem", "10.0.0.2", "00-11-22-33-44-02");
    oem.activated = false;
    oem.protocolType = 6;
    DEV_INFO_S onvif = found("Onvif", "10.0.0.4", "00-11-22-33-44-04");
    onvif.activated = false;
    onvif.protocolType = 3;
    DEV_INFO_S done = found("Done", "10.0.0.5", "00-11-22-33-44-05");
    add({fresh, oem, onvif, done});
    model->onCheckStateChange(2);
    QStringList names;
    for (YdEquipment *e : model->takeActivationCandidates())
        names << e->deviceName;
    names.sort();
    EXPECT_EQ(names, QStringList({"Fresh", "Oem"}));
    for (YdEquipment *e : model->devices())
        EXPECT_EQ(e->checked, e->deviceName == "Fresh" || e->deviceName == "Oem") << e->deviceName.toStdString();
}

TEST(OnlineEquipment, StatusTextStaysTenSecondsAfterTheLastShow)
{
    TestWidgetsEnv env;
    YdEquipment e;
    e.showStatusText("first");
    QTimer *t = e.statusTimerForTest();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->interval(), 10000);
    e.showStatusText("second");
    EXPECT_EQ(t, e.statusTimerForTest()) << "one timer, started over";
    EXPECT_TRUE(t->isActive());
    EXPECT_EQ(e.statusText, "second");
    QMetaObject::invokeMethod(t, "timeout");
    EXPECT_TRUE(e.statusText.isEmpty());
    EXPECT_FALSE(t->isActive());
}

namespace {

class OnlineDelegate : public OnlineModel {
protected:
    void SetUp() override
    {
        OnlineModel::SetUp();
        DEV_INFO_S secure = found("Secure", "10.0.0.1", "00-11-22-33-44-01");
        secure.deviceId = "multi";
        secure.p2pId = "ABCDEFGH1";
        DEV_INFO_S fresh = found("Fresh", "10.0.0.2", "00-11-22-33-44-02");
        fresh.activated = false;
        fresh.deviceId = "multi-2";
        DEV_INFO_S onvif = found("Onvif", "10.0.0.4", "00-11-22-33-44-04");
        onvif.protocolType = 3;
        add({secure, fresh, onvif});
        model->sortEnabled = true;
        model->sort(M::ColIp, Qt::AscendingOrder);
        view.setModel(model.get());
        view.setItemDelegate(&delegate);
        view.setMouseTracking(true);
        view.horizontalHeader()->resizeSection(M::ColButtons, 100);
        view.resize(1600, 300);
        view.show();
    }
    void TearDown() override
    {
        view.setModel(nullptr);
        OnlineModel::TearDown();
    }
    // Clicks the `i`-th drawn row button of `row`.
    void clickButton(int row, int i)
    {
        const QModelIndex idx = model->index(row, M::ColButtons);
        const auto b = YdOnlineDevicesDelegate::rowButtons(view.visualRect(idx), idx);
        ASSERT_LT(i, b.rects.size());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, b.rects[i].center());
    }
    QTableView view;
    YdOnlineDevicesDelegate delegate;
};

} // namespace

TEST_F(OnlineDelegate, RowButtonsEmitTheirRequests)
{
    QSignalSpy add(&delegate, &YdOnlineDevicesDelegate::AddDeviceRequest);
    QSignalSpy edit(&delegate, &YdOnlineDevicesDelegate::EidtedDevInfoRequest);
    QSignalSpy key(&delegate, &YdOnlineDevicesDelegate::RecoverPwd);
    QSignalSpy p2p(&delegate, &YdOnlineDevicesDelegate::GetP2PIDInfoRequest);

    // A securely found, activated device: add, edit and key.
    const QModelIndex secure = model->index(0, M::ColButtons);
    EXPECT_EQ(YdOnlineDevicesDelegate::rowButtons(view.visualRect(secure), secure).rects.size(), 3);
    clickButton(0, 0);
    clickButton(0, 1);
    clickButton(0, 2);
    EXPECT_EQ(add.size(), 1);
    EXPECT_EQ(edit.size(), 1);
    EXPECT_EQ(key.size(), 1);
    EXPECT_EQ(key.last().at(0).toInt(), 0);

    // A device without password: one button, the activate image, edit request.
    const QModelIndex fresh = model->index(1, M::ColButtons);
    EXPECT_EQ(YdOnlineDevicesDelegate::rowButtons(view.visualRect(fresh), fresh).rects.size(), 1);
    EXPECT_EQ(YdOnlineDevicesDelegate::editImage(fresh), "Equipmentmanagement/initialization");
    clickButton(1, 0);
    EXPECT_EQ(edit.size(), 2);
    EXPECT_EQ(edit.last().at(0).toInt(), 1);

    // An ONVIF device: its add button works, its edit button does nothing.
    clickButton(2, 0);
    clickButton(2, 1);
    EXPECT_EQ(add.size(), 2);
    EXPECT_EQ(edit.size(), 2);

    // While busy the row buttons do nothing; the check box still works.
    model->busy = true;
    clickButton(0, 0);
    EXPECT_EQ(add.size(), 2);
    const QModelIndex box = model->index(2, M::ColCheck);
    QStyleOptionViewItem opt;
    opt.initFrom(&view);
    opt.rect = view.visualRect(box);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect indicator = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, indicator.center());
    EXPECT_TRUE(model->devices().at(2)->checked);

    // The P2P button of the device with a P2P id.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model->index(0, M::ColP2p)).center());
    EXPECT_EQ(p2p.size(), 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model->index(1, M::ColP2p)).center());
    EXPECT_EQ(p2p.size(), 1);
}

TEST(OnlineDelegateBuild, KoralBuildShowsOnlyAddForOtherVendors)
{
    TestWidgetsEnv env;
    M::setBuild({true, false, false, false});
    M model;
    DEV_INFO_S onvif = found("Onvif", "10.0.0.4", "00-11-22-33-44-04");
    onvif.protocolType = 3;
    onvif.deviceId = "multi";
    DEV_INFO_S fresh = onvif;
    fresh.activated = false;
    model.addDevice(onvif);
    model.addDevice(fresh);
    const QRect cell(0, 0, 100, 30);
    EXPECT_FALSE(model.index(0, 0).data(M::SecureSearchRole).toBool());
    EXPECT_EQ(YdOnlineDevicesDelegate::rowButtons(cell, model.index(0, M::ColButtons)).rects.size(), 1);
    EXPECT_EQ(YdOnlineDevicesDelegate::rowButtons(cell, model.index(1, M::ColButtons)).rects.size(), 0);
    M::setBuild({});
}
