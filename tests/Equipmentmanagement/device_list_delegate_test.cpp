// The device list's row buttons, status icon and P2P button on the page's
// table: which buttons a row shows, what a click on each does (read back from
// the device, the page's requests and the dialogs shown), what is refused,
// and the status tool tips.
#include "device_page_fixture.h"

#include "language_text.h"
#include "qbarcode.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QToolTip>

namespace {

using pagetest::DevicePageTest;
using Btn = YdEquipmentDelegate;

class RowButtons : public DevicePageTest {
protected:
    DeviceIteminfo *addOne(const QString &name = "Gate")
    {
        const qint64 id = addDeviceRows(name, addGroupRow("Site", 1), 1);
        openPage();
        return list->findDevice(quint64(id));
    }
    // A device as a logged-in device of the maker's SDK looks to the list.
    static void looksLoggedIn(DeviceIteminfo *d, int loginType = 0)
    {
        d->m_loggedIn = true;
        d->m_loginType = loginType;
        d->m_portType = 1;
    }
    void repaintRows() { list->refreshAll(); QCoreApplication::processEvents(); }
    void moveTo(const QPoint &p)
    {
        QMouseEvent move(QEvent::MouseMove, p, view()->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &move);
    }
    QPoint statusCentre(DeviceIteminfo *d) const { return view()->visualRect(cellOf(d, 7)).center(); }
};

TEST_F(RowButtons, ARowShowsTheButtonsItsDeviceOffersCentredInTheCell)
{
    DeviceIteminfo *d = addOne();
    auto kinds = [&] {
        QList<int> out;
        for (const auto &b : Btn::rowButtons(cellOf(d, 12), QRect(0, 0, 300, 28)))
            out << int(b.kind);
        return out;
    };
    EXPECT_EQ(kinds(), QList<int>({Btn::Edit, Btn::Remote, Btn::LoginOut, Btn::Delete}));
    looksLoggedIn(d);
    d->m_ftpUpgradeState = 2;
    d->m_recover_password_show = true;
    const auto buttons = Btn::rowButtons(cellOf(d, 12), QRect(0, 0, 300, 28));
    ASSERT_EQ(buttons.size(), 7);
    EXPECT_EQ(buttons[0].rect, QRect(47, 1, 25, 25));
    EXPECT_EQ(buttons[6].rect.left(), 47 + 6 * 30);
    EXPECT_EQ(int(buttons[4].kind), int(Btn::ExportParams));
    // The media port as web protocol: no parameter export.
    d->m_portType = 2;
    EXPECT_EQ(Btn::rowButtons(cellOf(d, 12), QRect(0, 0, 300, 28)).size(), 6);
}

TEST_F(RowButtons, RemoteSettingOpensOnlyForLoggedInDevicesOfTheMakersSdkOrOnvif)
{
    DeviceIteminfo *d = addOne();
    struct Case {
        bool loggedIn;
        int loginType;
        bool opens;
    };
    for (const Case &c : {Case{false, 0, false}, Case{true, 1, false}, Case{true, 2, false}, Case{true, 0, true},
                          Case{true, 3, true}, Case{true, 6, true}}) {
        penv.remoteOpened.clear();
        looksLoggedIn(d, c.loginType);
        d->m_loggedIn = c.loggedIn;
        repaintRows();
        clickAt(buttonCentre(d, Btn::Remote));
        EXPECT_EQ(penv.remoteOpened.size(), c.opens ? 1 : 0) << c.loggedIn << " type " << c.loginType;
    }
}

TEST_F(RowButtons, WhileAnUpgradeRunsEveryButtonIgnoresClicks)
{
    DeviceIteminfo *d = addOne();
    d->m_batchUpgradeState = 1;
    d->m_fileUpgradeProgress = 37;
    repaintRows();
    QSignalSpy deletes(table()->delegate(), &YdEquipmentDelegate::deleteInfo);
    QSignalSpy logins(table()->delegate(), &YdEquipmentDelegate::LoginOrOutDev);
    clickAt(buttonCentre(d, Btn::Delete));
    clickAt(buttonCentre(d, Btn::LoginOut));
    EXPECT_EQ(deletes.size() + logins.size(), 0);
    EXPECT_EQ(list->rowCount(), 1);
    d->m_batchUpgradeState = 0;
    repaintRows();
    whenConfirmShows(false);
    clickAt(buttonCentre(d, Btn::Delete));
    EXPECT_EQ(deletes.size(), 1);
}

// Captures what the style is asked to draw as a progress bar.
class ProgressCapture : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QStringList texts;
    void drawControl(ControlElement e, const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        if (e == CE_ProgressBar)
            const_cast<ProgressCapture *>(this)->texts << static_cast<const QStyleOptionProgressBar *>(o)->text;
        QProxyStyle::drawControl(e, o, p, w);
    }
};

TEST_F(RowButtons, ARunningUpgradeShowsItsPercentInTheStatusColumn)
{
    DeviceIteminfo *d = addOne();
    d->m_batchUpgradeState = 1;
    d->m_fileUpgradeProgress = 37;
    const QString styleName = QApplication::style()->objectName();
    auto *capture = new ProgressCapture(QStyleFactory::create(styleName));
    QApplication::setStyle(capture);
    view()->viewport()->grab();
    const QStringList texts = capture->texts;
    QApplication::setStyle(QStyleFactory::create(styleName));
    EXPECT_TRUE(texts.contains("37%")) << texts.join(',').toStdString();
}

TEST_F(RowButtons, StatusIconTellsTheStateAndStartsReconnectOrFirstPassword)
{
    DeviceIteminfo *d = addOne();
    d->m_connStatus = DevConnStatus::AddressLocked;
    d->m_loginLimitCount = "5";
    d->m_lockSeconds = "28";
    EXPECT_EQ(Btn::statusTip(cellOf(d, 7)), languageText(1192).arg("5", "28"));
    moveTo(statusCentre(d));
    EXPECT_EQ(QToolTip::text(), languageText(1192).arg("5", "28"));
    struct Case {
        int status;
        int text;
    };
    for (const Case &c : {Case{0, 66}, Case{1, 68}, Case{5, 302}, Case{16, 1698}, Case{19, 2031}, Case{20, 3507},
                          Case{21, 1802}, Case{-1, 1006}, Case{22, 1006}}) {
        d->m_connStatus = c.status;
        EXPECT_EQ(Btn::statusTip(cellOf(d, 7)), languageText(c.text)) << c.status;
    }
    // A blocked device: the click asks whether to connect again, then logs in.
    d->m_connStatus = DevConnStatus::LoginFailedOrBlocked;
    QString asked;
    whenConfirmShows(true, &asked);
    clickAt(statusCentre(d));
    EXPECT_EQ(asked, languageText(2576));
    EXPECT_EQ(dialogsSeen, QStringList({languageText(2577)}));
    EXPECT_TRUE(d->connection());
    // A device waiting for its first password asks for the password rules.
    d->m_firstLoginPending = true;
    EXPECT_EQ(Btn::statusTip(cellOf(d, 7)), languageText(1693));
    QSignalSpy rules(table()->delegate(), &YdEquipmentDelegate::GetPasswordRuleSig);
    whenDialogShows([](Dialog_Base *) {}); // the page's password dialog, closed
    clickAt(statusCentre(d));
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0][0].toInt(), 0);
    // An upgrade state speaks of the upgrade instead.
    d->m_batchUpgradeState = 2;
    for (const Case &c : {Case{0, 2375}, Case{17, 2392}, Case{20, 2394}, Case{18, 2393}}) {
        d->m_fileUpgradeCode = c.status;
        EXPECT_EQ(Btn::statusTip(cellOf(d, 7)), languageText(c.text)) << c.status;
    }
}

TEST_F(RowButtons, TheP2pButtonShowsTheIdAsAQrCode)
{
    DeviceIteminfo *d = addOne();
    EXPECT_FALSE(cellOf(d, 11).data(YdEquipmentModel::HasP2pIdRole).toBool());
    const QString id = QString(45, QChar('A')) ;
    d->m_p2pId = id;
    d->m_hasP2pId = true;
    repaintRows();
    struct Case {
        QString qrcode;
        QString encoded;
    };
    for (const Case &c : {Case{QString(), id.left(40)}, Case{"https://p2p.example/qr?id=1", "https://p2p.example/qr?id=1"}}) {
        d->m_qrcode = c.qrcode;
        QString shownId, encoded;
        whenDialogShows([&](Dialog_Base *dlg) {
            auto *code = qobject_cast<Widget_QBarcode *>(dlg->content());
            ASSERT_TRUE(code);
            shownId = code->idEdit()->text();
            encoded = code->barcode()->text();
        });
        clickAt(view()->visualRect(cellOf(d, 11)).center());
        EXPECT_EQ(shownId, id.left(40));
        EXPECT_EQ(encoded, c.encoded);
    }
    EXPECT_EQ(dialogsSeen.value(0), languageText(589));
}

TEST_F(RowButtons, TheLoginButtonLogsARowInAndOutAgainstTheSimulator)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", 1}}}}))
        << sim.error().toStdString();
    const int port = sim.ready()["sdk_fleet"].toObject()["ports"].toArray().at(0).toInt();
    const qint64 id = addDeviceRows("Cam", addGroupRow("Site", 1), 4);
    exec("UPDATE TDevice SET Port=?, MediaPort=?, User=?, Password=? WHERE ID=?",
         {port, port, YdEquipmentTable::encryptCredential("admin"), YdEquipmentTable::encryptCredential("admin"), id});
    openPage();
    DeviceIteminfo *d = list->findDevice(quint64(id));
    clickAt(buttonCentre(d, Btn::LoginOut));
    ASSERT_TRUE(yd::test::waitUntil([&] { return d->m_loggedIn; }));
    repaintRows();
    // Logged in: the same button now logs out.
    moveTo(buttonCentre(d, Btn::LoginOut));
    EXPECT_EQ(QToolTip::text(), languageText(2547));
    clickAt(buttonCentre(d, Btn::LoginOut));
    EXPECT_FALSE(d->m_loggedIn);
    EXPECT_FALSE(d->connection());
}

} // namespace
