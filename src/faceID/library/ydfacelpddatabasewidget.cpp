#include "ydfacelpddatabasewidget.h"

#include "dialog_base.h"
#include "faceconfighooks.h"
#include "ydfiledialog.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "ydcombobox.h"
#include "ydequipmentheadview.h"
#include "ydequipmentmodel.h"
#include "ydfaceconfigdatebasemodel.h"
#include "ydtreemodel.h"
#include "ydverifypassword.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace {
constexpr int kTextImport = 758;
constexpr int kTextExport = 1156;
constexpr int kTextNoDevice = 474;
constexpr int kTextNoImportPath = 2271;
constexpr int kTextNoExportPath = 2272;
constexpr int kTextNotOneFile = 1206;
constexpr int kTextPassword = 1664;
constexpr int kTextNoRight = 1752;
const int kColumnWidths[] = {20, 30, 250, 250, 250};

void toast(int text)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(languageText(text), false, 0);
}
} // namespace

YdFaceLpdDataBaseWidget::YdFaceLpdDataBaseWidget(int libraryType, QWidget *parent)
    : QWidget(parent), m_libraryType(libraryType)
{
    setupUi();
    m_model->updateDeviceList();
    ChangeWay(0);
    connect(m_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &YdFaceLpdDataBaseWidget::ChangeWay);
    connect(m_BtnSelPath, &QPushButton::clicked, this, &YdFaceLpdDataBaseWidget::SelPath);
    connect(m_DataBaseImport, &QPushButton::clicked, this, &YdFaceLpdDataBaseWidget::TransDbInfo);
    connect(m_DataBaseExPort, &QPushButton::clicked, this, &YdFaceLpdDataBaseWidget::TransDbInfo);
    connect(m_delegate, &YdFaceConfigDataBaseDelegate::SendloadDate, this, &YdFaceLpdDataBaseWidget::recvloadData);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, m_model, &YdFaceConfigDateBaseModel::onCheckStateChange);
    connect(m_model, &YdFaceConfigDateBaseModel::checkStateToHeaderView, m_header,
            &YdEquipmentHeadView::onCheckStateChangeToTable);
    if (YdEquipmentModel *devices = YdEquipmentModel::instance())
        connect(devices, &YdEquipmentModel::devConnectStatusChange, this,
                QOverload<quint64>::of(&YdFaceLpdDataBaseWidget::ReFreshDevList));
    if (ydTreeModel *tree = ydTreeModel::instance())
        connect(tree, &ydTreeModel::UpdataConfig, this, QOverload<>::of(&YdFaceLpdDataBaseWidget::ReFreshDevList));
}

YdFaceLpdDataBaseWidget::~YdFaceLpdDataBaseWidget() = default;

void YdFaceLpdDataBaseWidget::setupUi()
{
    resize(666, 308);
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_comboBox = new YdXPComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    m_comboBox->setMinimumSize(150, 35);
    m_comboBox->addItem(languageText(kTextImport), Import);
    m_comboBox->addItem(languageText(kTextExport), Export);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setMinimumSize(200, 35);
    m_lineEdit->setReadOnly(true);
    m_BtnSelPath = new QPushButton(QStringLiteral("..."), this);
    m_DataBaseImport = new QPushButton(languageText(kTextImport), this);
    m_DataBaseExPort = new QPushButton(languageText(kTextExport), this);
    for (QPushButton *b : {m_BtnSelPath, m_DataBaseImport, m_DataBaseExPort}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumHeight(35);
    }
    row->addWidget(m_comboBox);
    row->addWidget(m_lineEdit);
    row->addWidget(m_BtnSelPath);
    row->addWidget(m_DataBaseImport);
    row->addWidget(m_DataBaseExPort);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(row);

    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_model = new YdFaceConfigDateBaseModel(m_libraryType, this);
    m_delegate = new YdFaceConfigDataBaseDelegate(this);
    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, m_tableView);
    m_tableView->setHorizontalHeader(m_header);
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(m_delegate);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setShowGrid(false);
    m_tableView->setMouseTracking(true);
    m_tableView->verticalHeader()->hide();
    m_header->setStretchLastSection(true);
    for (int c = 0; c < int(std::size(kColumnWidths)); ++c)
        m_tableView->setColumnWidth(c, kColumnWidths[c]);
    outer->addWidget(m_tableView);
}

void YdFaceLpdDataBaseWidget::ChangeWay(int)
{
    const int d = m_comboBox->currentData().toInt();
    m_lineEdit->setText(d == Import ? m_importPath : m_exportPath);
    m_model->m_operateType = d;
    m_tableView->viewport()->update();
    m_DataBaseImport->setEnabled(d == Import);
    m_DataBaseExPort->setEnabled(d != Import);
}

void YdFaceLpdDataBaseWidget::SelPath()
{
    const bool import = m_comboBox->currentData().toInt() == Import;
    const QStringList chosen = LibraryHooks::choose(import ? LibraryHooks::ExistingFiles : LibraryHooks::Folder,
                                                    import ? QStringLiteral("*.db") : QString(), lastUsedFolder());
    if (chosen.size() != 1) {
        if (m_lineEdit->text().isEmpty())
            toast(kTextNotOneFile);
        return;
    }
    const QString path = chosen.first();
    lastUsedFolder() = QFileInfo(path).absolutePath();
    m_lineEdit->setText(path);
    (import ? m_importPath : m_exportPath) = path;
}

void YdFaceLpdDataBaseWidget::ReFreshDevList(quint64)
{
    m_model->updateDeviceList();
}

void YdFaceLpdDataBaseWidget::ReFreshDevList()
{
    m_model->updateDeviceList();
}

bool YdFaceLpdDataBaseWidget::allowed()
{
    // Both directions hand a recorder's whole library over; an import
    // rewrites it.
    if (FaceConfigHooks::aiConfigAllowed())
        return true;
    toast(kTextNoRight);
    return false;
}

QString YdFaceLpdDataBaseWidget::password()
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    return h.askPassword ? h.askPassword(this) : askPassword(this);
}

void YdFaceLpdDataBaseWidget::TransDbInfo()
{
    if (m_header->checkState() == 0) {
        toast(kTextNoDevice);
        return;
    }
    const bool import = sender() ? sender() == m_DataBaseImport : m_model->m_operateType == Import;
    const QString path = import ? m_importPath : m_exportPath;
    if (path.isEmpty()) {
        toast(import ? kTextNoImportPath : kTextNoExportPath);
        return;
    }
    if (!allowed())
        return;
    const QString typed = password();
    if (typed.isEmpty())
        return;
    m_model->transDbInfo(path, typed);
}

void YdFaceLpdDataBaseWidget::recvloadData(int row)
{
    if (!allowed())
        return;
    const QString typed = password();
    if (!typed.isEmpty())
        m_model->OperateBase(row, typed);
}

QString YdFaceLpdDataBaseWidget::askPassword(QWidget *parent)
{
    auto *entry = new ydVerifyPassWord(nullptr, 0);
    Dialog_Base frame(entry, languageText(kTextPassword), parent);
    frame.activateWindow();
    frame.raise();
    if (frame.exec() != 1)
        return QString();
    return entry->password();
}
