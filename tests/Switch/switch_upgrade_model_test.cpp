// The table of the devices to upgrade on its own: what each row shows for
// each session state, the tick boxes and the check-all header, the port
// edit, and that the table owns its sessions.
#include "httpobj.h"
#include "language_text.h"
#include "test_support.h"
#include "ydequipmentheadview.h"
#include "ydevupgrademodel.h"
#include "ydevupgradewidget.h"
#include "ydsubdevinfo.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

class UpgradeModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool loaded = false;
        if (!loaded) {
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
            loaded = true;
        }
        QNetworkAccessManager *manager = yd::test::processNetworkManager();
        httpObj::setSharedNetworkManager(manager);
    }
    void TearDown() override { httpObj::setSharedNetworkManager(nullptr); }
    // `n` sessions named dev1..devN, handed to the model.
    QList<YdSubDevInfo *> fill(int n)
    {
        QList<YdSubDevInfo *> list;
        for (int i = 1; i <= n; ++i) {
            auto *s = new YdSubDevInfo;
            s->m_name = QStringLiteral("dev%1").arg(i);
            s->m_switchPort = i;
            s->m_kind = 4;
            list << s;
        }
        model.setSessions(list);
        return list;
    }
    QVariant at(int row, int column, int role = Qt::DisplayRole) { return model.index(row, column).data(role); }

    YdDevUpgradeModel model;
};

} // namespace

TEST_F(UpgradeModel, StatusColumnShowsEachStateAndTheBarOnlyWhileUpgrading)
{
    struct Case {
        int status;
        int progress;
        int text; // -1: no text
        bool bar;
    };
    const Case cases[] = {
        {YdSubDevInfo::Idle, 0, -1, false},
        {YdSubDevInfo::Connecting, 0, 47, false},
        {YdSubDevInfo::LoggedIn, 0, 1841, false},
        {YdSubDevInfo::LoginFailed, 0, 1698, false},
        {YdSubDevInfo::BadPassword, 0, 1698, false},
        {YdSubDevInfo::TooManyUsers, 0, 133, false},
        {YdSubDevInfo::ConnectFailed, 0, 1842, false},
        {YdSubDevInfo::NotActivated, 0, 1802, false},
        {YdSubDevInfo::UpgradeDone, 100, 1845, false},
        {YdSubDevInfo::Upgrading, 0, -1, false},
        {YdSubDevInfo::Upgrading, 35, -1, true},
        {YdSubDevInfo::UpgradeFailed, 0, 1846, false},
        {YdSubDevInfo::NoNeedUpgrade, 0, 1863, false},
        {YdSubDevInfo::FileInvalid, 0, 1865, false},
        {YdSubDevInfo::LanguageError, 0, 1869, false},
        {YdSubDevInfo::UpgradeUnknown, 0, 291, false},
        {57, 0, 291, false},
        {-3, 0, 291, false},
    };
    fill(1);
    YdSubDevInfo *s = model.sessions().first();
    const int col = YdDevUpgradeModel::StatusColumn;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.progress);
        s->m_status = c.status;
        s->m_progress = c.progress;
        const QString text = at(0, col).toString();
        if (c.text < 0)
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        else
            EXPECT_EQ(text, languageText(c.text));
        EXPECT_FALSE(text.isEmpty() && c.text >= 0) << "a state without its text";
        const QVariant bar = at(0, col, YdDevUpgradeModel::ProgressRole);
        EXPECT_EQ(bar.isValid(), c.bar);
        if (c.bar) {
            EXPECT_EQ(bar.toInt(), c.progress);
        }
        // The bar belongs to the status column only.
        EXPECT_FALSE(at(0, YdDevUpgradeModel::VersionColumn, YdDevUpgradeModel::ProgressRole).isValid());
    }
}

TEST_F(UpgradeModel, RowsShowTheSessionsFieldsAndHeaders)
{
    fill(1);
    YdSubDevInfo *s = model.sessions().first();
    s->m_switchPort = 3;
    s->m_address = "10.0.0.7";
    s->m_version = "V5.1";
    s->m_port = 8000;
    const struct {
        qint64 kind;
        const char *text;
    } kinds[] = {{2, "NVR"}, {3, "DVR"}, {4, "IPC"}, {1, "Unknown"}, {7, "Unknown"}, {0, "Unknown"}};
    for (const auto &k : kinds) {
        s->m_kind = k.kind;
        EXPECT_EQ(at(0, YdDevUpgradeModel::KindColumn).toString(), k.text) << k.kind;
    }
    EXPECT_EQ(at(0, YdDevUpgradeModel::SwitchPortColumn).toInt(), 3);
    EXPECT_EQ(at(0, YdDevUpgradeModel::NameColumn).toString(), "dev1");
    EXPECT_EQ(at(0, YdDevUpgradeModel::AddressColumn).toString(), "10.0.0.7");
    EXPECT_EQ(at(0, YdDevUpgradeModel::VersionColumn).toString(), "V5.1");
    EXPECT_EQ(at(0, YdDevUpgradeModel::PortColumn).toInt(), 8000);
    EXPECT_EQ(at(0, YdDevUpgradeModel::PortColumn, Qt::EditRole).toInt(), 8000);
    EXPECT_FALSE(at(0, YdDevUpgradeModel::NameColumn, Qt::EditRole).isValid());
    EXPECT_FALSE(at(0, YdDevUpgradeModel::CheckColumn).isValid()) << "the tick box column has no text";
    for (int c = 0; c < model.columnCount(); ++c)
        EXPECT_EQ(at(0, c, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter)) << c;
    EXPECT_FALSE(model.index(1, 0).isValid());

    const int headers[] = {154, 480, 694, 695, 1836, 708, 1840};
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), " ");
    for (int c = 1; c < model.columnCount(); ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), languageText(headers[c - 1]));
        EXPECT_FALSE(languageText(headers[c - 1]).isEmpty()) << headers[c - 1];
    }

    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(model.index(0, 6)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(model.index(0, 3)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
}

TEST_F(UpgradeModel, TheHeaderBoxFollowsTheTicksAndTicksEveryRow)
{
    YdEquipmentHeadView header(0, Qt::Horizontal);
    QObject::connect(&header, &YdEquipmentHeadView::checkStateChange, &model, &YdDevUpgradeModel::onCheckStateChange);
    QObject::connect(&model, &YdDevUpgradeModel::checkStateToHeaderView, &header,
                     &YdEquipmentHeadView::onCheckStateChangeToTable);
    // An empty table ticked from the header has nothing ticked.
    model.onCheckStateChange(Qt::Checked);
    EXPECT_EQ(header.checkState(), Qt::Unchecked);

    fill(3);
    EXPECT_EQ(header.checkState(), Qt::Unchecked);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(model.setData(model.index(r, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(header.checkState(), Qt::Checked) << "every row ticked by hand";
    model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(header.checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(model.checkedSessions(), (QList<YdSubDevInfo *>{model.sessions()[0], model.sessions()[2]}));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.onCheckStateChange(Qt::Checked);
    EXPECT_EQ(resets.count(), 1) << "one reset for all rows";
    EXPECT_EQ(model.checkedSessions().size(), 3);
    EXPECT_EQ(header.checkState(), Qt::Checked);
    model.onCheckStateChange(Qt::Unchecked);
    EXPECT_TRUE(model.checkedSessions().isEmpty());
    EXPECT_EQ(header.checkState(), Qt::Unchecked);

    // A new list starts unticked and tells the header so.
    model.onCheckStateChange(Qt::Checked);
    fill(2);
    EXPECT_EQ(header.checkState(), Qt::Unchecked);
    // An invalid value or row changes nothing.
    EXPECT_FALSE(model.setData(model.index(0, 0), QVariant(), Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(5, 0), Qt::Checked, Qt::CheckStateRole));
}

TEST_F(UpgradeModel, AnEditedPortIsTakenOnlyWhenItIsAPort)
{
    fill(1);
    YdSubDevInfo *s = model.sessions().first();
    s->m_port = 80;
    const struct {
        const char *typed;
        int port;
    } cases[] = {{"8000", 8000}, {" 9001 ", 9001}, {"65535", 65535}, {"0", 65535}, {"65536", 65535},
                 {"-5", 65535},  {"abc", 65535},  {"", 65535},      {"37777", 37777}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Taken or not, the edit reports itself as not handled.
        EXPECT_FALSE(model.setData(model.index(0, YdDevUpgradeModel::PortColumn), QString(c.typed), Qt::EditRole));
        EXPECT_EQ(s->m_port, c.port);
    }
}

TEST_F(UpgradeModel, TheTableOwnsItsSessions)
{
    QList<QPointer<YdSubDevInfo>> first;
    for (YdSubDevInfo *s : fill(2))
        first << s;
    QList<QPointer<YdSubDevInfo>> second;
    {
        YdDevUpgradeModel other;
        auto *s = new YdSubDevInfo;
        second << s;
        other.setSessions({s});
    }
    EXPECT_TRUE(second.first().isNull()) << "deleted with its table";
    fill(1);
    EXPECT_TRUE(first[0].isNull() && first[1].isNull()) << "a new list deletes the old sessions";
}

TEST_F(UpgradeModel, ASessionLoggingInEndsWithItsTableWithoutTheViewsReadingIt)
{
    // A device that takes the connection and never answers: the login
    // stays under way until the table goes.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto table = std::make_unique<YdDevUpgradeModel>();
    auto *s = new YdSubDevInfo;
    s->m_address = QStringLiteral("127.0.0.1");
    s->m_port = silent.serverPort();
    table->setSessions({s});
    QObject::connect(s, &YdSubDevInfo::sendUpdateModel, table.get(), &YdDevUpgradeModel::updateUpgradeModel);
    s->startUpgrade("admin", "pw", "/nowhere/fw.bin", "fw.bin", QByteArray(2048, 'x'), 2048);
    ASSERT_TRUE(s->inLoginPhase());
    QTableView view;
    view.setModel(table.get());
    int resets = 0;
    QObject::connect(table.get(), &QAbstractItemModel::modelAboutToBeReset, [&] { ++resets; });
    QPointer<YdSubDevInfo> alive(s);
    table.reset();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(resets, 0) << "no reset over a half-freed list";
}

TEST(UpgradeAddress, ZeroPaddedAddressesAreWrittenPlain)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"192.168.001.010", "192.168.1.10"},
        {"010.000.000.001", "10.0.0.1"},
        {"10.0.0.1", "10.0.0.1"},
        {"256.1.1.1", "256.1.1.1"},
        {"1.2.3", "1.2.3"},
        {"1.2.3.4.5", "1.2.3.4.5"},
        {" 1.2.3.4", " 1.2.3.4"},
        // The whole text must be the address: a line end after it is text.
        {"192.168.001.010\n", "192.168.001.010\n"},
        {"AB12CD34EF", "AB12CD34EF"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(YdDevUpgradeWidget::normalisedAddress(c.in), c.out) << c.in;
}
