/*
 * Adds or deletes one user account on several devices at once and shows the outcome for each in a
 * table. OK checks the input, locks the tabs and starts a chain of requests per usable device:
 * read the user list, fetch keys, write the user and, when adding, write the permissions. Replies
 * arrive in recHttpResp, whose index picks the next step, while m_work keeps what a device's later
 * steps need. Each chain must end in one finishRow call, because counting those calls is what
 * enables OK again. The name and password fields are read again in later steps, so the tabs have
 * to stay locked until then.
 */
#include "widget_device_setuser.h"

#include "devauthcontext.h"
#include "devicesecurity.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydlineedit.h"
#include "widget_cipherstrength.h"
#include "ydtreeenv.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace ydsec;

namespace {
// The four indexes must stay consecutive: recHttpResp tests for the range from kIndexUsers to
// kIndexKeys to recognise this dialog's replies.
constexpr int kIndexUsers = 269;
constexpr int kIndexPassword = 270;
constexpr int kIndexPermission = 271;
constexpr int kIndexKeys = 272;
constexpr int kTextNoSlot = 3424;
constexpr int kTextNoUser = 3425;
constexpr int kTextDeleteNameEmpty = 3460;
constexpr int kTextAdminKept = 3461;
// The devices' built-in administrator: the program never deletes it, since
// a recorder without it can no longer be managed.
const QString kAdminUser = QStringLiteral("admin");

// The permission boxes in their fixed order: key, UI text.
const struct {
    // The key becomes the box's "permission" property and later the name in the JSON sent to the
    // device, so its spelling is part of the request.
    const char *key;
    int text;
} kRights[widget_device_setuser::kPermissions] = {
    {"log_search", 369},     {"parameter", 3240},      {"auto_reboot", 2044},    {"manual_record", 1311},
    {"manual_capture", 2178}, {"disk", 71},            {"remote_login", 3242},   {"seq_control", 3243},
    {"face_search", 3244},   {"audio", 3135},          {"license_plate", 2223},  {"change_password", 3245},
    {"backup_enable", 757},  {"live_enable", 1512},    {"playback_enable", 2173}, {"ptz_enable", 663},
};

// The boxes as the panel's grid shows them, row by row below select-all
// (indexes into kRights); the tab order follows the same rows.
constexpr int kGridOrder[widget_device_setuser::kPermissions] = {0, 1, 2, 3, 5, 6, 7, 4, 8, 9, 10, 11, 12, 13, 14, 15};

// A missing type gives an empty object, which the callers test for.
QJsonObject firstOf(const QJsonArray &list, const QString &type)
{
    for (const QJsonValue &v : list)
        if (v.toObject().value(QLatin1String("type")).toString() == type)
            return v.toObject();
    return QJsonObject();
}
} // namespace

widget_device_setuser::widget_device_setuser(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("widget_device_setuser"));
    resize(511, 696);
    auto *layout = new QVBoxLayout(this);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("m_tabWidget"));
    m_tabWidget->setMinimumHeight(100);
    m_tabWidget->setStyleSheet(QStringLiteral("QTabBar::tab{min-width:100}"));
    auto *add = new QWidget;
    auto *addGrid = new QGridLayout(add);
    auto *heading = new QLabel(languageText(3248), add);
    heading->setObjectName(QStringLiteral("m_pLabAddSubUser"));
    addGrid->addWidget(heading, 0, 0, 1, 2);
    m_pEdtUsername = new ydBaseLineEdit(add);
    m_pEdtUsername->setObjectName(QStringLiteral("m_pEdtUsername"));
    m_pEdtUsername->setMaxLength(32);
    m_pEdtUsername->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")), m_pEdtUsername));
    m_pEdtNewPassword = new ydLineEdit(add);
    m_pEdtNewPassword->setObjectName(QStringLiteral("m_pEdtNewPassword"));
    m_pEdtNewPassword->setShowPasswordEnabled(true);
    m_pEdtNewPassword->setEchoMode(QLineEdit::Password);
    m_pEdtConfirmPwd = new ydLineEdit(add);
    m_pEdtConfirmPwd->setObjectName(QStringLiteral("m_pEdtConfirmPwd"));
    m_pEdtConfirmPwd->setMaxLength(32);
    m_pEdtConfirmPwd->setShowPasswordEnabled(true);
    m_pEdtConfirmPwd->setEchoMode(QLineEdit::Password);
    const QString hint = languageText(1737).arg(8).arg(15) + QLatin1Char('\n') + languageText(1738).arg(2)
                         + QLatin1Char('\n') + languageText(1739).arg(QStringLiteral("~!@#$%^&*()-_+|{}[]:;<>/?"))
                         + QLatin1Char('\n') + languageText(1740);
    m_pEdtNewPassword->setToolTip(hint);
    m_pEdtConfirmPwd->setToolTip(hint);
    auto *strength = new Widget_CipherStrength(add);
    strength->setObjectName(QStringLiteral("m_pWidgetCipherStrength_2"));
    // The strength display follows the new password only; the confirmation is compared when OK is
    // pressed.
    connect(m_pEdtNewPassword, &ydLineEdit::pwdChanged, strength, &Widget_CipherStrength::onPasswordEditTextChange);
    addGrid->addWidget(new QLabel(languageText(2540), add), 1, 0);
    addGrid->addWidget(m_pEdtUsername, 1, 1);
    addGrid->addWidget(new QLabel(languageText(836), add), 2, 0);
    addGrid->addWidget(m_pEdtNewPassword, 2, 1);
    addGrid->addWidget(strength, 3, 1);
    addGrid->addWidget(new QLabel(languageText(837), add), 4, 0);
    addGrid->addWidget(m_pEdtConfirmPwd, 4, 1);
    m_pLabTip = new QLabel(add);
    m_pLabTip->setObjectName(QStringLiteral("LabelRedTip"));
    addGrid->addWidget(m_pLabTip, 5, 0, 1, 2);
    m_tabWidget->addTab(add, languageText(720));
    auto *del = new QWidget;
    auto *delGrid = new QGridLayout(del);
    delGrid->addWidget(new QLabel(languageText(3249), del), 0, 0, 1, 2);
    delGrid->addWidget(new QLabel(QStringLiteral("User Name"), del), 1, 0);
    m_pEdtDelUsername = new ydBaseLineEdit(del);
    m_pEdtDelUsername->setObjectName(QStringLiteral("m_pEdtDelUsername_2"));
    m_pEdtDelUsername->setMaxLength(32);
    delGrid->addWidget(m_pEdtDelUsername, 1, 1);
    m_tabWidget->addTab(del, languageText(953));
    layout->addWidget(m_tabWidget);

    m_PolicyWidget = new QWidget(this);
    auto *policy = new QGridLayout(m_PolicyWidget);
    policy->addWidget(new QLabel(languageText(1435), m_PolicyWidget), 0, 0, 1, 3);
    m_pChkSelectALL = new QCheckBox(languageText(227), m_PolicyWidget);
    m_pChkSelectALL->setObjectName(QStringLiteral("ChkAlarm"));
    policy->addWidget(m_pChkSelectALL, 1, 0);
    for (int i = 0; i < kPermissions; ++i) {
        auto *b = new QCheckBox(languageText(kRights[i].text), m_PolicyWidget);
        b->setObjectName(QStringLiteral("ChkAlarm"));
        // The box carries its own key, so permissions() can build the request without knowing the
        // order of the boxes.
        b->setProperty("permission", QLatin1String(kRights[i].key));
        // clicked is emitted for the operator's clicks but not for setChecked, so select-all can
        // set every box without a recompute for each one.
        connect(b, &QCheckBox::clicked, this, &widget_device_setuser::OnChkRight);
        m_boxes << b;
    }
    // The first two grid rows hold the heading and select-all, so boxes start at row 2, three to a
    // row. Cell 7 takes box 4, "manual_capture", and lands in row 2 + 7 / 3 = 4, column 7 % 3 = 1.
    for (int cell = 0; cell < kPermissions; ++cell)
        policy->addWidget(m_boxes[kGridOrder[cell]], 2 + cell / 3, cell % 3);
    layout->addWidget(m_PolicyWidget);

    // The columns are number, device name, result and detail. Table row r belongs to m_devices[r].
    m_pResultWidget = new QTableWidget(0, 4, this);
    m_pResultWidget->setObjectName(QStringLiteral("m_pResultWidget"));
    m_pResultWidget->setHorizontalHeaderLabels(
        {languageText(154), languageText(1919), languageText(1320), languageText(1251)});
    m_pResultWidget->verticalHeader()->hide();
    m_pResultWidget->setFocusPolicy(Qt::NoFocus);
    m_pResultWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pResultWidget->setColumnWidth(0, 30);
    m_pResultWidget->horizontalHeader()->setStretchLastSection(true);
    m_pResultWidget->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A device's error text may take several lines: the rows grow to it.
    m_pResultWidget->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_pResultWidget);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnOK = new QPushButton(languageText(715), this);
    m_pBtnCancel = new QPushButton(languageText(28), this);
    for (QPushButton *b : {m_pBtnOK, m_pBtnCancel}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumWidth(100);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_pChkSelectALL, &QCheckBox::clicked, this, &widget_device_setuser::OnChkAllClicked);
    connect(m_pBtnOK, &QPushButton::clicked, this, &widget_device_setuser::OnBtnOKClicked);
    // Cancel reports -1 and no widget.
    connect(m_pBtnCancel, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &widget_device_setuser::on_m_tabWidget_currentChanged);
    // Tab order: name, password, confirmation, select-all, the boxes row by
    // row, OK, Cancel.
    QList<QWidget *> order{m_pEdtUsername, m_pEdtNewPassword, m_pEdtConfirmPwd, m_pChkSelectALL};
    for (int box : kGridOrder)
        order << m_boxes[box];
    order << m_pBtnOK << m_pBtnCancel;
    // setTabOrder links two widgets at a time, so the chain is built pair by pair from front to
    // back.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_tabWidget->setCurrentIndex(0);
}

QString widget_device_setuser::tip() const { return m_pLabTip->text(); }

QString widget_device_setuser::result(int row) const
{
    // A cell that was never filled has no item; it reads as an empty text.
    const QTableWidgetItem *i = m_pResultWidget->item(row, 2);
    return i ? i->text() : QString();
}

QString widget_device_setuser::detail(int row) const
{
    const QTableWidgetItem *i = m_pResultWidget->item(row, 3);
    return i ? i->text() : QString();
}

void widget_device_setuser::setDeviceList(const QList<DeviceIteminfo *> &devices)
{
    // The device list, the work records and the table rows are rebuilt together, since a result
    // finds its row through m_work and the OK loop goes by the position in m_devices.
    m_devices.clear();
    m_work.clear();
    m_pResultWidget->setRowCount(devices.size());
    for (int r = 0; r < devices.size(); ++r) {
        DeviceIteminfo *d = devices[r];
        m_devices << d;
        m_pResultWidget->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        m_pResultWidget->setItem(r, 1, new QTableWidgetItem(d->m_name));
        m_work[d].row = r;
        // The same device may be listed again; the unique connection keeps its replies from being
        // handled twice.
        connect(d, &DeviceIteminfo::sendUserResq, this, &widget_device_setuser::recHttpResp,
                Qt::UniqueConnection);
    }
}

// The add tab is index 0 because the constructor inserts it first. Swapping the tabs would turn
// additions into deletions.
bool widget_device_setuser::adding() const { return m_tabWidget->currentIndex() == 0; }

// Returns the text of the first rule broken, or an empty string when the password is accepted. The
// order decides which message shows: an empty password is reported as such and not as too short.
QString widget_device_setuser::passwordProblem(const QString &password, const QString &confirm, const QString &user)
{
    if (password.isEmpty())
        return languageText(3038);
    // Both limits are inclusive: 6 and 15 characters pass, 5 and 16 do not.
    if (password.size() < 6 || password.size() > 15)
        return languageText(2961);
    if (password == user)
        return languageText(3040);
    if (password != confirm)
        return languageText(3039);
    bool upper = false, lower = false, digit = false, other = false;
    for (QChar c : password) {
        const ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            upper = true;
        else if (u >= 'a' && u <= 'z')
            lower = true;
        else if (u >= '0' && u <= '9')
            digit = true;
        else
            other = true;
    }
    // At least two of the four kinds must occur. "abcd1234" has lower case and digits and passes;
    // "abcdefgh" has one kind and is refused. Whatever is not an ASCII letter or digit, an
    // accented letter included, counts as the fourth kind.
    if (int(upper) + int(lower) + int(digit) + int(other) < 2)
        return languageText(2962);
    return QString();
}

QString widget_device_setuser::deleteProblem(const QString &user)
{
    // An empty name would match the first free slot and clear it.
    if (user.isEmpty())
        return languageText(kTextDeleteNameEmpty);
    // Case is ignored, so "Admin" is refused as well. userList applies the same exclusion when it
    // looks for the slot.
    if (user.compare(kAdminUser, Qt::CaseInsensitive) == 0)
        return languageText(kTextAdminKept);
    return QString();
}

void widget_device_setuser::clearResults()
{
    for (int r = 0; r < m_pResultWidget->rowCount(); ++r) {
        // setItem deletes the item it replaces, so fresh empty items clear the cells without
        // leaking the old ones.
        m_pResultWidget->setItem(r, 2, new QTableWidgetItem);
        m_pResultWidget->setItem(r, 3, new QTableWidgetItem);
    }
}

void widget_device_setuser::OnBtnOKClicked()
{
    m_pLabTip->clear();
    // Both counters start again with each run; finishRow compares them to find the end.
    m_expected = 0;
    m_finished = 0;
    clearResults();
    m_tabWidget->setEnabled(false);
    // The disabled OK button also marks a run in progress: recHttpResp drops replies while it is
    // enabled. Each early return below therefore has to enable both widgets again.
    m_pBtnOK->setEnabled(false);
    if (adding()) {
        const QString problem =
            passwordProblem(m_pEdtNewPassword->text(), m_pEdtConfirmPwd->text(), m_pEdtUsername->text());
        if (!problem.isEmpty()) {
            m_pLabTip->setText(problem);
            m_tabWidget->setEnabled(true);
            m_pBtnOK->setEnabled(true);
            return;
        }
    } else {
        const QString problem = deleteProblem(m_pEdtDelUsername->text());
        if (!problem.isEmpty()) {
            // The red label sits on the add tab: the delete tab's refusal
            // is also a toast.
            m_pLabTip->setText(problem);
            YdTreeEnv::instance()->showToast(problem, false);
            m_tabWidget->setEnabled(true);
            m_pBtnOK->setEnabled(true);
            return;
        }
    }
    // The total must be set before the loop, because rows may finish inside it. With three devices
    // and the first one offline, the count is 1 of 3 and the dialog stays locked; against a total
    // still at 0 that first row would unlock it.
    m_expected = m_devices.size();
    for (int row = 0; row < m_devices.size(); ++row) {
        DeviceIteminfo *d = m_devices[row];
        if (!d) {
            // Removed from the list while the dialog was open: its row is
            // answered here, or the dialog would wait for it for ever.
            finishRow(row, false, languageText(3247));
            continue;
        }
        // A device that cannot take these requests is answered on the spot, and nothing is sent to
        // it.
        if (!d->isOnline() || d->isIpc() || d->m_portType == 2 || !d->httpClient()) {
            rowDone(d, false, languageText(3247));
            continue;
        }
        // This starts the chain; the remaining steps are triggered by the replies.
        post(d, QStringLiteral("/API/SystemConfig/User/Get"), QJsonObject(), kIndexUsers);
    }
    // With an empty device list no row ever finishes, so the dialog is unlocked here.
    if (m_finished >= m_expected) {
        m_tabWidget->setEnabled(true);
        m_pBtnOK->setEnabled(true);
    }
}

// Every request of the chain goes through here and gets the same envelope: a version and the data
// object.
void widget_device_setuser::post(DeviceIteminfo *dev, const QString &path, const QJsonObject &data, int index)
{
    // A request the client does not send has no answer coming: the row
    // ends here, or OK would stay disabled for ever.
    httpObj *client = dev->httpClient();
    if (!client || !client->postJson(path, QJsonObject{{"version", "1.0"}, {"data", data}}, index, kTimeout))
        rowDone(dev, false, languageText(1648));
}

void widget_device_setuser::rowDone(DeviceIteminfo *dev, bool ok, const QString &detail)
{
    finishRow(m_work.value(dev).row, ok, detail);
}

// Must run once per device and run. A second call for one device would count for another that is
// still waiting and enable OK too early. A negative row writes nothing but still counts.
void widget_device_setuser::finishRow(int row, bool ok, const QString &detail)
{
    if (row >= 0) {
        m_pResultWidget->setItem(row, 2, new QTableWidgetItem(languageText(ok ? 2268 : 2267)));
        m_pResultWidget->setItem(row, 3, new QTableWidgetItem(ok ? QString() : detail));
    }
    if (++m_finished >= m_expected) {
        m_tabWidget->setEnabled(true);
        m_pBtnOK->setEnabled(true);
    }
}

void widget_device_setuser::recHttpResp(DeviceIteminfo *dev, int index, QJsonObject obj, int res)
{
    // Replies from unknown devices are ignored, and so are those that come when no run is in
    // progress, which would otherwise write into finished rows.
    if (!dev || !m_work.contains(dev) || m_pBtnOK->isEnabled())
        return;
    // No answer within the time limit comes as a failure without a reply:
    // it is told apart from an answer that is no answer.
    if (res == 2) {
        rowDone(dev, false, languageText(2405));
        return;
    }
    if (res == 1 || obj.isEmpty()) {
        rowDone(dev, false, languageText(1648));
        return;
    }
    if (obj.value(QLatin1String("result")).toString() != QLatin1String("success")) {
        // The device's own error code becomes the detail text. A refusal of some other request of
        // this device must not end the row, hence the range test.
        if (index >= kIndexUsers && index <= kIndexKeys)
            rowDone(dev, false, obj.value(QLatin1String("error_code")).toString());
        return;
    }
    switch (index) {
    case kIndexUsers: userList(dev, obj); break;
    case kIndexKeys: keys(dev, obj); break;
    // Both writes end in setResult, which uses the index to tell whether another step follows.
    case kIndexPassword:
    case kIndexPermission: setResult(dev, index, obj); break;
    default: break;
    }
}

// Finds the slot to work on, then asks for the keys. Adding takes the first slot that is not
// enabled; deleting takes the slot whose name equals the entered one, case included.
void widget_device_setuser::userList(DeviceIteminfo *dev, const QJsonObject &obj)
{
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (data.isEmpty()) {
        rowDone(dev, false, languageText(1648));
        return;
    }
    const QJsonObject users = data.value(QLatin1String("user_info")).toObject();
    const QString wanted = m_pEdtDelUsername->text();
    Work &w = m_work[dev];
    // An earlier run may have left a slot here; without clearing it a failed search would look
    // like a hit.
    w.slot.clear();
    for (int n = 1; n <= kSlots; ++n) {
        const QString key = QStringLiteral("USER%1").arg(n);
        const QJsonObject u = users.value(key).toObject();
        const QString name = u.value(QLatin1String("username")).toString();
        // A slot missing from the reply reads as an empty object, so it counts as not enabled and
        // thus free. With USER1 and USER2 enabled and USER3 not, adding picks "USER3".
        const bool match = adding() ? !u.value(QLatin1String("user_enable")).toBool()
                                    : !wanted.isEmpty() && name == wanted
                                          && name.compare(kAdminUser, Qt::CaseInsensitive) != 0;
        if (match) {
            w.slot = key;
            // The login number is kept only to be sent back unchanged when the slot is written.
            w.loginNum = u.value(QLatin1String("login_num")).toInt();
            break;
        }
    }
    if (w.slot.isEmpty()) {
        rowDone(dev, false, languageText(adding() ? kTextNoSlot : kTextNoUser));
        return;
    }
    // Both actions need the salt to prove the device password. Only adding sends a new password,
    // so only then is the public key for encrypting it requested.
    const QJsonArray types = adding() ? QJsonArray{"base_salt", "base_x_public"} : QJsonArray{"base_salt"};
    post(dev, QStringLiteral("/API/Maintenance/TransKey/Get"), QJsonObject{{"type", types}}, kIndexKeys);
}

// Turns the key reply into the two protected values, the proof of the device password and the
// encrypted new password, and then writes the user into the chosen slot.
void widget_device_setuser::keys(DeviceIteminfo *dev, const QJsonObject &obj)
{
    const QJsonArray list = obj.value(QLatin1String("data")).toObject().value(QLatin1String("Key_lists")).toArray();
    if (list.isEmpty()) {
        rowDone(dev, false, languageText(1648));
        return;
    }
    Work &w = m_work[dev];
    // Values from an earlier run are dropped first, so that the check further down sees only what
    // this reply made possible.
    w.secondAuth = QJsonObject();
    w.keyExchange = QJsonObject();
    const QJsonObject salt = firstOf(list, QStringLiteral("base_salt"));
    if (!salt.isEmpty()) {
        DevAuthContext ctx;
        ctx.setSalt(salt.value(QLatin1String("key")).toString().toLatin1(), salt.value(QLatin1String("seq")).toInt(),
                    salt.value(QLatin1String("iter")).toInt(), true);
        // The proof is derived from the stored password of this device, not from anything typed
        // into the dialog. An empty result leaves secondAuth empty, which stops the row below.
        const QByteArray proof = ctx.enc_salt(dev->m_password.toUtf8(), true);
        if (!proof.isEmpty())
            w.secondAuth = QJsonObject{{"cipher", QString::fromLatin1(proof)},
                                       {"seq", salt.value(QLatin1String("seq")).toInt()}};
    }
    const QJsonObject pub = firstOf(list, QStringLiteral("base_x_public"));
    if (adding() && !pub.isEmpty()) {
        DevAuthContext ctx;
        ctx.setPeerKey(pub.value(QLatin1String("key")).toString().toLatin1(), pub.value(QLatin1String("seq")).toInt());
        const QByteArray cipher = ctx.encrypt(m_pEdtNewPassword->text().toUtf8());
        // The context's own public key travels with the cipher, as the device needs it for its
        // side of the key exchange. The seq is the one the device gave with its key.
        if (!cipher.isEmpty())
            w.keyExchange = QJsonObject{{"peer_key", QString::fromLatin1(ctx.publicKey())},
                                        {"seq", pub.value(QLatin1String("seq")).toInt()},
                                        {"cipher", QString::fromLatin1(cipher)}};
    }
    // Neither the device password nor the new one ever travels in clear.
    if (w.secondAuth.isEmpty() || (adding() && w.keyExchange.isEmpty())) {
        rowDone(dev, false, languageText(kTextNoKey));
        return;
    }
    QJsonObject user{{"username_enable", true}, {"password_empty", true}, {"password_disable", false},
                     {"login_num", w.loginNum}};
    if (adding()) {
        user.insert(QStringLiteral("user_enable"), true);
        user.insert(QStringLiteral("username"), m_pEdtUsername->text());
        user.insert(QStringLiteral("base_enc_password"), w.keyExchange);
    } else {
        // Deleting is the same write with user_enable false: the slot is switched off by name, and
        // no password is included.
        user.insert(QStringLiteral("user_enable"), false);
        user.insert(QStringLiteral("username"), m_pEdtDelUsername->text());
    }
    // The user object is stored under the slot name found by userList, so only that slot appears
    // in the request.
    post(dev, QStringLiteral("/API/SystemConfig/User/Set"),
         QJsonObject{{"type", "SavePassword"},
                     {"user_info", QJsonObject{{w.slot, user}}},
                     {"base_secondary_authentication", w.secondAuth}},
         kIndexPassword);
}

// Reads the boxes at the moment of the call, which is once per device after its user write has
// succeeded.
QJsonObject widget_device_setuser::permissions(DeviceIteminfo *dev) const
{
    QJsonObject p;
    for (QCheckBox *b : m_boxes)
        p.insert(b->property("permission").toString(), b->isChecked());
    // The dialog offers no choice of channels: every channel is listed.
    const QJsonArray channels = QJsonArray::fromStringList(dev->defaultChannelNames());
    // The four channel lists are sent whatever the boxes say: with "live_enable" unchecked,
    // "live_channel" still names every channel.
    for (const char *k : {"backup_channel", "live_channel", "playback_channel", "ptz_channel"})
        p.insert(QLatin1String(k), channels);
    return p;
}

// The body is unused because recHttpResp has already checked for success. Adding needs a second
// write for the permissions, and the row succeeds only after that reply. If that second write
// fails, the row shows a failure although the device has already accepted the user. Deleting is
// finished after the first write.
void widget_device_setuser::setResult(DeviceIteminfo *dev, int index, const QJsonObject &)
{
    if (index == kIndexPassword && adding()) {
        const Work &w = m_work[dev];
        post(dev, QStringLiteral("/API/SystemConfig/User/Set"),
             QJsonObject{{"type", "SavePermission"},
                         {"user_info", QJsonObject{{w.slot, QJsonObject{{"username", m_pEdtUsername->text()},
                                                                        {"permission", permissions(dev)}}}}}},
             kIndexPermission);
        return;
    }
    rowDone(dev, true, QString());
}

void widget_device_setuser::OnChkAllClicked(bool checked)
{
    for (QCheckBox *b : qAsConst(m_boxes))
        b->setChecked(checked);
    // The loop emits no clicked signals, so the state of select-all is brought up to date once,
    // here.
    recompute();
}

void widget_device_setuser::OnChkRight(bool) { recompute(); }

// Derives select-all from the boxes: none of the 16 checked gives unchecked, all 16 checked, and
// anything between, such as 5, partially checked.
void widget_device_setuser::recompute()
{
    int n = 0;
    for (QCheckBox *b : qAsConst(m_boxes))
        n += b->isChecked();
    // Select-all is changed by code here, so its signals are held back until the function returns.
    const QSignalBlocker block(m_pChkSelectALL);
    // The third state is allowed only while the boxes are mixed. A click on a partial box then
    // moves on to checked and selects everything, and a click on an empty or full one never stops
    // at partial.
    m_pChkSelectALL->setTristate(n > 0 && n < kPermissions);
    m_pChkSelectALL->setCheckState(n == 0 ? Qt::Unchecked : n == kPermissions ? Qt::Checked : Qt::PartiallyChecked);
}

void widget_device_setuser::on_m_tabWidget_currentChanged(int index)
{
    // Permissions apply only to adding, so the panel is hidden on the delete tab. The results are
    // cleared because they belong to the action of the tab just left.
    m_PolicyWidget->setVisible(index == 0);
    clearResults();
}
