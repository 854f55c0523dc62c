/*
 * Lets the operator pick a ".bin" parameter file and, in mode 2, imports it into a list of devices
 * while a table shows how far each one has come. The dialog hands the path to the model, which
 * asks every device whose stored password matches for a salt. Replies return through the devices'
 * SendDeviceConfig signal, and the index in the reply tells the two steps apart: a salt reply
 * leads to the file being read and posted, a write reply settles the row. Mode 1 only chooses the
 * path and reports it through doneRequest, so the model stays idle there.
 */
#include "widget_device_configfile.h"

#include "bounded_file.h"
#include "devauthcontext.h"
#include "devicesecurity.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydlineedit.h"
#include "ydparamfile.h"
#include "ydtreeenv.h"
#include "ydverifypassword.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace ydsec;

namespace {
// Each index goes out with its request and comes back in the reply, where analysisDeviceInfo uses
// it to choose the next step. Replies with other indexes are ignored.
constexpr int kIndexImportSalt = 259;
constexpr int kIndexImportWrite = 260;
constexpr int kTextFileTooLarge = 3486, kTextNotReadWhole = 3487;

// The function-local static is built on first use, so a chooser can be installed at any time.
// While it is empty, onPathClicked opens the real file dialogs.
widget_device_configfile::FileChooser &chooser()
{
    static widget_device_configfile::FileChooser c;
    return c;
}
} // namespace

// ---- import model -----------------------------------------------------------

ydDeviceConfigModel::ydDeviceConfigModel(QObject *parent) : QAbstractTableModel(parent) {}

void ydDeviceConfigModel::setDeviceList(const QList<DeviceIteminfo *> &devices)
{
    // All rows are replaced at once, so the change sits between the begin and end of a model
    // reset; views then drop the indexes they held.
    beginResetModel();
    m_rows.clear();
    for (DeviceIteminfo *d : devices)
        m_rows.append({d, NotStarted});
    endResetModel();
}

void ydDeviceConfigModel::startImport(const QString &path)
{
    // The question box is created without a parent and handed to the dialog; its text is read
    // below while the dialog is still in scope. Any result other than 1 leaves the rows as they
    // were.
    auto *ask = new ydVerifyPassWord(nullptr, 0);
    // QAbstractTableModel declares its own parent(index), which hides the one without arguments,
    // hence the explicit QObject::parent(). A parent that is no widget becomes null here.
    Dialog_Base dlg(ask, languageText(1664), qobject_cast<QWidget *>(QObject::parent()));
    dlg.activateWindow();
    dlg.raise();
    if (dlg.exec() != 1)
        return;
    importWithPassword(path, ask->text());
}

void ydDeviceConfigModel::importWithPassword(const QString &path, const QString &password)
{
    // The file is not opened yet: sendParameters reads it from this path when a device's salt
    // reply arrives.
    m_path = path;
    beginResetModel();
    for (Row &r : m_rows) {
        if (!r.device)
            continue;
        // The comparison is local, and a device with another password is sent nothing. With three
        // devices of which two share the entered password, those two go on and the third shows the
        // mismatch at once.
        if (password != r.device->m_password) {
            r.state = PasswordMismatch;
            continue;
        }
        // OK can be pressed again for the same devices. Without the unique connection each reply
        // would then be handled twice, and the parameters posted twice.
        connect(r.device.data(), &DeviceIteminfo::SendDeviceConfig, this, &ydDeviceConfigModel::analysisDeviceInfo,
                Qt::UniqueConnection);
        // A device the client cannot reach (one reached only through the
        // SDK session) gets nothing and would show "sent" for ever.
        httpObj *client = r.device->httpClient();
        // Sent means here that the salt request is on its way, not the parameters. The row keeps
        // this state through both steps until the write reply or a failure changes it.
        r.state = client && client->postJson(QStringLiteral("/API/Maintenance/TransKey/Get"),
                                             keyRequest({"base_salt"}), kIndexImportSalt, kTimeout)
                      ? Sent
                      : Failed;
    }
    endResetModel();
}

void ydDeviceConfigModel::analysisDeviceInfo(int index, QJsonObject obj, int res)
{
    // The signal carries no device, so it is taken from sender(). This works only when the slot
    // runs through a signal; a direct call finds no sender and returns.
    auto *dev = qobject_cast<DeviceIteminfo *>(sender());
    if (!dev || (index != kIndexImportSalt && index != kIndexImportWrite))
        return;
    // A transport failure or a body that does not count as an answer ends the row at either step.
    if (res != 0 || !YdParamFile::answered(obj)) {
        setStateOf(dev, Failed);
        return;
    }
    if (index == kIndexImportSalt) {
        sendParameters(dev, obj);
        return;
    }
    setStateOf(dev, YdParamFile::importAccepted(obj) ? Succeeded : Failed);
}

void ydDeviceConfigModel::sendParameters(DeviceIteminfo *dev, const QJsonObject &saltReply)
{
    // No usable salt: the stored password goes only inside a verified TLS
    // channel, never in clear.
    const QJsonObject auth =
        YdParamFile::authentication(YdParamFile::saltOf(saltReply), dev->m_password, ydsec::overVerifiedHttps(dev));
    // Without a proof the row ends here, before the file is read.
    if (auth.isEmpty()) {
        setStateOf(dev, NoKey);
        return;
    }
    // A file gone, unreadable, cut while read or larger than any parameter
    // file since it was chosen: nothing goes, the row says so instead of
    // showing "sent" for ever, and the toast says why.
    const boundedfile::Result file = boundedfile::readFile(m_path, YdParamFile::kMaxFileBytes);
    if (!file.ok()) {
        qWarning().noquote() << "parameter import:" << m_path << "not sent:" << file.reason();
        setStateOf(dev, Failed);
        // The shift turns the byte limit into whole mebibytes for the text: 8388608 bytes, for
        // example, would read as 8.
        YdTreeEnv::instance()->showToast(file.refusal == boundedfile::Refusal::TooLarge
                                             ? languageText(kTextFileTooLarge).arg(YdParamFile::kMaxFileBytes >> 20)
                                             : languageText(kTextNotReadWhole),
                                         false);
        return;
    }
    const QJsonObject data = YdParamFile::importData(file.bytes, auth);
    httpObj *client = dev->httpClient();
    // Only a failure is recorded here. After a successful post the row stays at Sent until the
    // reply with kIndexImportWrite comes in.
    if (!client
        || !client->postJson(QStringLiteral("/API/Maintenance/ParamManagement/Set"),
                             QJsonObject{{"version", "1.0"}, {"data", data}}, kIndexImportWrite, kTimeout))
        setStateOf(dev, Failed);
}

// Every row holding this device is changed, so a device listed twice shows the same state in both.
// Rows whose device was deleted hold null and do not match. The whole model is reset, not just the
// one cell.
void ydDeviceConfigModel::setStateOf(DeviceIteminfo *dev, int state)
{
    beginResetModel();
    for (Row &r : m_rows)
        if (r.device == dev)
            r.state = state;
    endResetModel();
}

// The table is flat: a valid parent is a cell, and cells have no children.
int ydDeviceConfigModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int ydDeviceConfigModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QVariant ydDeviceConfigModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    const Row &r = m_rows[index.row()];
    switch (index.column()) {
    case 0: return index.row() + 1;
    // The pointer is guarded, so a device deleted while the dialog is open leaves a row with an
    // empty name instead of a dangling access.
    case 1: return r.device ? r.device->m_name : QString();
    default: break;
    }
    // Columns 0 and 1 have returned by now, so what follows is the state text; the default covers
    // NotStarted.
    switch (r.state) {
    case Sent: return languageText(2855);
    case Succeeded: return languageText(923);
    case Failed: return languageText(928);
    case PasswordMismatch: return languageText(1672);
    case NoKey: return languageText(kTextNoKey);
    default: return languageText(2880);
    }
}

QVariant ydDeviceConfigModel::headerData(int section, Qt::Orientation, int role) const
{
    static const int texts[] = {154, 480, 265};
    if (role != Qt::DisplayRole || section < 0 || section > 2)
        return QVariant();
    return languageText(texts[section]);
}

Qt::ItemFlags ydDeviceConfigModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- dialog -------------------------------------------------------------------

widget_device_configfile::widget_device_configfile(int mode, QWidget *parent)
    : Widget_DialogBase(parent), m_mode(mode), m_model(new ydDeviceConfigModel(this))
{
    setObjectName(QStringLiteral("widget_device_configfile"));
    resize(400, 295);
    setMinimumWidth(400);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_pLabPath = new QLabel(languageText(1071), this);
    m_pLabPath->setObjectName(QStringLiteral("m_pLabPath"));
    m_pLinePath = new ydBaseLineEdit(this);
    m_pLinePath->setObjectName(QStringLiteral("m_pLinePath"));
    // The path comes only from the chooser, so in mode 1 it has been through binPath.
    m_pLinePath->setReadOnly(true);
    m_pBtnPath = new QPushButton(QStringLiteral("..."), this);
    m_pBtnPath->setObjectName(QStringLiteral("tablebtn"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_pLabPath, m_pLinePath, m_pBtnPath}) {
        w->setMinimumHeight(30);
        row->addWidget(w);
    }
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnOK = new QPushButton(languageText(715), this);
    m_pBtnOK->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnOK->setMinimumSize(80, 30);
    buttons->addWidget(m_pBtnOK);
    layout->addLayout(buttons);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->horizontalHeader()->setFixedHeight(30);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->setMouseTracking(true);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setModel(m_model);
    layout->addWidget(m_table);
    // Mode 1 has no rows to show, so the table is hidden and the height capped.
    if (m_mode == 1) {
        m_table->hide();
        setMaximumHeight(130);
    }
    connect(m_pBtnPath, &QPushButton::clicked, this, &widget_device_configfile::onPathClicked);
    connect(m_pBtnOK, &QPushButton::clicked, this, &widget_device_configfile::onOKClicked);
}

// The chooser is shared by all dialogs of this class. Setting an empty function brings the file
// dialogs back.
void widget_device_configfile::setFileChooser(FileChooser c) { chooser() = std::move(c); }

void widget_device_configfile::setDeviceList(const QList<DeviceIteminfo *> &devices)
{
    m_model->setDeviceList(devices);
}

QString widget_device_configfile::path() const { return m_pLinePath->text(); }

// For "/a.b/cam.cfg.txt" the file name is "cam.cfg.txt" and its first dot is at 3, so the base is
// "cam". Cutting the 11 characters of the name off the end leaves "/a.b/", and the result is
// "/a.b/cam.bin". A name without a dot is kept whole and gets ".bin" appended.
QString widget_device_configfile::binPath(const QString &chosen)
{
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString folder = chosen.left(chosen.size() - name.size());
    return folder + base + QStringLiteral(".bin");
}

void widget_device_configfile::onPathClicked()
{
    // A cancelled choice leaves this empty, and the path chosen earlier stays in the field.
    QString chosen;
    if (chooser())
        chosen = chooser()(this, m_mode);
    else if (m_mode == 2)
        chosen = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.bin"));
    else
        chosen = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("*.bin"));
    // A file to be written gets the backup's ".bin" name; a file to be read
    // is the one the operator opened, whatever its name (another file named
    // like it up to a dot may be another device's backup).
    if (!chosen.isEmpty())
        m_pLinePath->setText(m_mode == 2 ? chosen : binPath(chosen));
}

void widget_device_configfile::onOKClicked()
{
    if (path().isEmpty()) {
        YdTreeEnv::instance()->showToast(languageText(1090), false);
        return;
    }
    // Mode 1 ends with result 1 and passes the dialog along, so the receiver can read path(). Mode
    // 2 stays open to show the rows change.
    if (m_mode == 1) {
        emit doneRequest(1, this);
        return;
    }
    m_model->startImport(path());
}

void widget_device_configfile::showEvent(QShowEvent *e)
{
    Widget_DialogBase::showEvent(e);
    m_table->setColumnWidth(0, 20);
    m_table->setColumnWidth(1, 100);
    // The last column takes what the first two, 20 and 100 wide, leave over: a table 380 wide
    // gives it 260. Below 120 the result is held at 0 instead of going negative.
    m_table->setColumnWidth(2, qMax(0, m_table->width() - 120));
}
