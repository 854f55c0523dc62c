#include "ydfacelistpage.h"

#include "dialog_base.h"
#include "deviceiteminfo.h"
#include "faceconfighooks.h"
#include "language_text.h"
#include "database.h"
#include "ydapplytodevicemodel.h"
#include "ydexportfacepicdlg.h"
#include "ydfaceconfigbackupdatabasedialog.h"
#include "ydequipmentmodel.h"
#include "ydfaceconfigdevicedialog.h"
#include "ydfaceconfigdatebasemodel.h"
#include "ydfaceconfigmodel.h"

#include <QGuiApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int kTextDelete = 54;
constexpr int kTextImport = 758;
constexpr int kTextBackup = 1156;
constexpr int kTextPassword = 174;
constexpr int kTextExport = 2276;
constexpr int kTextChoosePictures = 610;
constexpr int kTextNotLoggedIn = 1199;
constexpr int kTextImportTitle = 1245;
constexpr int kTextBackupTitle = 1246;
constexpr int kTextBackedUp = 1197;
constexpr int kTextImported = 1198;
// The detect type the face library gives the one-device transfer.
constexpr int kLibraryDetectType = 2;

void toast(int text, bool success)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(languageText(text), success, 0);
}

QString askPassword(QWidget *parent)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.askPassword)
        return h.askPassword(parent);
    return QInputDialog::getText(parent, languageText(kTextPassword), languageText(kTextPassword),
                                 QLineEdit::Password);
}

int runInFrame(QWidget *content, const QString &title, QWidget *parent)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.runDialog)
        return h.runDialog(content, title, parent);
    Dialog_Base frame(content, title, parent);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        frame.move(screen->geometry().center() - frame.rect().center());
    frame.raise();
    frame.activateWindow();
    return frame.exec();
}
} // namespace

YdFaceListPage::YdFaceListPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("YdFaceListPage"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_delete = new QPushButton(languageText(kTextDelete), this);
    m_delete->setObjectName(QStringLiteral("tablebtn"));
    bar->addWidget(m_delete);
    m_export = new QPushButton(languageText(kTextExport), this);
    m_export->setObjectName(QStringLiteral("tablebtn"));
    bar->addWidget(m_export);
    bar->addStretch();
    layout->addLayout(bar);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("m_pFaceView"));
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->hide();
    m_view->setMouseTracking(true);
    m_view->setModel(FaceConfigHooks::faceModel());
    m_delegate = new YdFaceConfigDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_view, 2);

    // The recorders' face databases: back up or import, per row.
    auto *dbBar = new QHBoxLayout;
    m_operation = new QComboBox(this);
    m_operation->setObjectName(QStringLiteral("m_pComboOperate"));
    m_operation->addItem(languageText(kTextImport), 1);
    m_operation->addItem(languageText(kTextBackup), 0);
    dbBar->addWidget(m_operation);
    m_backupOne = new QPushButton(languageText(kTextBackupTitle), this);
    m_backupOne->setObjectName(QStringLiteral("tablebtn"));
    dbBar->addWidget(m_backupOne);
    m_importOne = new QPushButton(languageText(kTextImportTitle), this);
    m_importOne->setObjectName(QStringLiteral("tablebtn"));
    dbBar->addWidget(m_importOne);
    dbBar->addStretch();
    layout->addLayout(dbBar);
    m_dbModel = new YdFaceConfigDateBaseModel(0, this);
    m_dbView = new QTableView(this);
    m_dbView->setObjectName(QStringLiteral("m_pDataBaseView"));
    m_dbView->setFocusPolicy(Qt::NoFocus);
    m_dbView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dbView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dbView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dbView->verticalHeader()->hide();
    m_dbView->setMouseTracking(true);
    m_dbView->setModel(m_dbModel);
    m_dbDelegate = new YdFaceConfigDataBaseDelegate(m_dbView);
    m_dbView->setItemDelegate(m_dbDelegate);
    m_dbView->horizontalHeader()->setStretchLastSection(true);
    m_dbView->setColumnWidth(YdFaceConfigDateBaseModel::CheckColumn, 40);
    m_dbView->setColumnWidth(YdFaceConfigDateBaseModel::NumberColumn, 60);
    m_dbView->setColumnWidth(YdFaceConfigDateBaseModel::NameColumn, 200);
    m_dbView->setColumnWidth(YdFaceConfigDateBaseModel::StatusColumn, 220);
    layout->addWidget(m_dbView, 1);
    m_dbModel->updateDeviceList();
    connect(m_operation, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        m_dbModel->m_operateType = m_operation->currentData().toInt();
        m_dbView->viewport()->update();
    });
    connect(m_dbDelegate, &YdFaceConfigDataBaseDelegate::SendloadDate, this, &YdFaceListPage::startDatabaseRow);
    // The list follows the program's devices: added, removed, or learning
    // what they support at login. Queued, so the device list is done first.
    if (YdEquipmentModel *devices = YdEquipmentModel::instance()) {
        const auto update = [this] { m_dbModel->updateDeviceList(); };
        connect(devices, &YdEquipmentModel::addDev, this, update, Qt::QueuedConnection);
        connect(devices, &YdEquipmentModel::delDevForZEZOpReq, this, update, Qt::QueuedConnection);
        connect(devices, &YdEquipmentModel::devConnectStatusChange, this, update, Qt::QueuedConnection);
    }

    connect(m_delete, &QPushButton::clicked, this, &YdFaceListPage::deleteChecked);
    connect(m_export, &QPushButton::clicked, this, &YdFaceListPage::exportChecked);
    connect(m_backupOne, &QPushButton::clicked, this,
            [this] { openDatabaseDialog(YdFaceConfigBackupDataBaseDialog::Backup); });
    connect(m_importOne, &QPushButton::clicked, this,
            [this] { openDatabaseDialog(YdFaceConfigBackupDataBaseDialog::Import); });
    connect(m_delegate, &YdFaceConfigDelegate::DelInfo, this, &YdFaceListPage::deleteRow);
    connect(m_delegate, &YdFaceConfigDelegate::EditInfo, this, &YdFaceListPage::editRow);
}

void YdFaceListPage::deleteChecked()
{
    YdFaceConfigModel *model = FaceConfigHooks::faceModel();
    QList<QJsonObject> faces;
    for (int row : model->checkedRows()) {
        const QJsonObject r = model->record(row);
        if (!r.isEmpty()) // checked rows may point past a shorter list
            faces.append(r);
    }
    if (!faces.isEmpty())
        openDeletion(faces);
}

void YdFaceListPage::deleteRow(int row)
{
    const QJsonObject r = FaceConfigHooks::faceModel()->record(row);
    if (!r.isEmpty())
        openDeletion({r});
}

void YdFaceListPage::editRow(int row)
{
    const QJsonObject r = FaceConfigHooks::faceModel()->record(row);
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (r.isEmpty() || !h.openFaceDialog)
        return;
    if (h.openFaceDialog(m_device.data(), r, this) == 1)
        emit reloadRequested();
}

void YdFaceListPage::startDatabaseRow(int row)
{
    const QString password = askPassword(this);
    if (!password.isEmpty())
        m_dbModel->OperateBase(row, password);
}

void YdFaceListPage::openDeletion(const QList<QJsonObject> &faces)
{
    auto *dialog = new YdFaceConfigDeviceDialog(nullptr, m_device.data());
    dialog->setFaceList(faces);
    runInFrame(dialog, languageText(kTextDelete), this);
    // The frame owned the content when it ran; a hook may have kept it.
    YdApplyToDeviceModel *devices = FaceConfigHooks::deviceModel();
    devices->clearSelection();
    FaceConfigHooks::faceModel()->clearCheckedRows();
    emit reloadRequested();
}

void YdFaceListPage::exportChecked()
{
    YdFaceConfigModel *model = FaceConfigHooks::faceModel();
    QList<QJsonObject> faces;
    for (int row : model->checkedRows()) {
        const QJsonObject r = model->record(row);
        if (!r.isEmpty())
            faces.append(r);
    }
    if (faces.isEmpty()) {
        toast(kTextChoosePictures, false);
        return;
    }
    auto *dialog = new YdExportFacePicDlg(faces, nullptr);
    dialog->setExportType(YdExportFacePicDlg::LibraryMember);
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.runDialog) {
        h.runDialog(dialog, languageText(kTextExport), this);
        return;
    }
    Dialog_Base frame(dialog, languageText(kTextExport), this);
    frame.setWindowModality(Qt::ApplicationModal);
    frame.activateWindow();
    frame.raise();
    frame.exec();
}

DeviceIteminfo *YdFaceListPage::databaseDevice() const
{
    const QModelIndex current = m_dbView->selectionModel() ? m_dbView->selectionModel()->currentIndex()
                                                           : QModelIndex();
    const QList<DataBase *> &rows = m_dbModel->workers();
    if (current.isValid() && current.row() < rows.size() && rows.at(current.row())->device())
        return rows.at(current.row())->device();
    return m_device.data();
}

void YdFaceListPage::openDatabaseDialog(int operateType)
{
    DeviceIteminfo *device = databaseDevice();
    if (!device) {
        toast(kTextNotLoggedIn, false);
        return;
    }
    const bool backup = operateType == YdFaceConfigBackupDataBaseDialog::Backup;
    auto *dialog = new YdFaceConfigBackupDataBaseDialog(device, kLibraryDetectType, nullptr);
    dialog->setOperateType(operateType);
    if (runInFrame(dialog, languageText(backup ? kTextBackupTitle : kTextImportTitle), this) == 1)
        toast(backup ? kTextBackedUp : kTextImported, true);
}
