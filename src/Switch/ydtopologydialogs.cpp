#include "ydtopologydialogs.h"

#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "ydfiledialog.h"
#include "ydgraphicsview.h"
#include "ydlineedit.h"
#include "ydrectitem.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <tuple>

namespace {

const QString kLevelKey = QStringLiteral("switch/level");
constexpr int kTextLevels = 2006, kTextOk = 715, kTextCancel = 28, kTextCamera = 1828, kTextRecorder = 1829;
constexpr int kTopologyTextOffline = 1830, kTextNotConfirmed = 1831, kTextNotAChannel = 1832;
constexpr int kTextFileName = 1852, kTextExportCaption = 1853, kTextSave = 221, kTextNoFile = 1299;
constexpr int kTextChooseFile = 2272, kTextCannotWrite = 1854, kTextExported = 1855;
constexpr int kTextRename = 142, kTextEmptyName = 1964;
constexpr int kTitlePath = 1948, kTitleExport = 1957, kTitleUnknown = 1955;
constexpr int kHeaderTexts[] = {106, 480, 2007, 727, 710, 832};
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter; // 132
// The largest side of the picture put on the PDF page: enough for 300 dpi
// on A4 and far below what a QImage can hold.
constexpr int kMaxImageSide = 3508 * 2;

// A toast with text `id`, its %1 filled with `arg` when given.
void toast(int id, const QString &arg = QString(), bool success = false)
{
    const QString text = arg.isNull() ? languageText(id) : languageText(id).arg(arg);
    if (const auto &t = TopologyHooks::get().toast)
        t(text, success);
    else if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, success, 0, false, 3000, true);
}

QPushButton *tableButton(const QString &objectName, const QString &text, QSize size, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    // The style sheet's filled button look goes by the object name; the
    // form's own name stays reachable through the property.
    b->setProperty("formName", objectName);
    b->setObjectName(QStringLiteral("tablebtn"));
    if (size.isValid())
        b->setFixedSize(size);
    return b;
}

// The OK and cancel buttons of a small dialog, right-aligned across the
// two columns of `row` of its grid.
void addOkCancelRow(QGridLayout *grid, int row, QWidget *parent, QPushButton **ok, QPushButton **cancel)
{
    *ok = tableButton(QStringLiteral("m_pBtnOk"), languageText(kTextOk), QSize(80, 25), parent);
    *cancel = tableButton(QStringLiteral("m_pBtnCancel"), languageText(kTextCancel), QSize(80, 25), parent);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(*ok);
    buttons->addWidget(*cancel);
    grid->addLayout(buttons, row, 0, 1, 2);
}

QLabel *label(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    return l;
}

// Runs `content` in a modal frame, which owns it; `accepted` reads it while
// it still lives. True when the content ended with 1.
bool runFramed(Widget_DialogBase *content, const QString &title, QWidget *parent,
               const std::function<void()> &accepted = {})
{
    Dialog_Base frame(content, title, parent);
    frame.setWindowModality(Qt::ApplicationModal);
    frame.show();
    frame.activateWindow();
    frame.raise();
    if (frame.exec() != 1)
        return false;
    if (accepted)
        accepted();
    return true;
}

} // namespace

// ---- level popup ----

ydSwitchConfig::ydSwitchConfig(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydSwitchConfig"));
    // A popup has no frame of its own (some platforms would draw one).
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    resize(498, 149);
    auto *grid = new QGridLayout(this);
    m_pLabSetLevel = label(QStringLiteral("m_pLabSetLevel"), languageText(kTextLevels), this);
    // At least the form's 100 pixels, wider when the text needs it.
    m_pLabSetLevel->setMinimumSize(100, 23);
    m_pLabSetLevel->setFixedHeight(23);
    m_pSliderLevel = new QSlider(Qt::Horizontal, this);
    m_pSliderLevel->setObjectName(QStringLiteral("m_pSliderLevel"));
    m_pSliderLevel->setMinimumWidth(200);
    m_pSliderLevel->setRange(kMinLevels, kMaxLevels);
    m_pSliderLevel->setPageStep(1);
    m_pLabLevelNum = label(QStringLiteral("m_pLabLevelNum"), QString(), this);
    m_pLabLevelNum->setFixedSize(80, 23);
    grid->addWidget(m_pLabSetLevel, 0, 0);
    grid->addWidget(m_pSliderLevel, 0, 1);
    grid->addWidget(m_pLabLevelNum, 0, 2);

    // The upstream bandwidth alarm rows have no effect yet; they stay hidden.
    m_pLabOneLevel = label(QStringLiteral("m_pLabOneLevel"), QStringLiteral("Upstream bandwidth level one alarm"), this);
    m_pLabTwoLevel = label(QStringLiteral("m_pLabTwoLevel"), QStringLiteral("Upstream bandwidth level two alarm"), this);
    m_pSliderOne = new QSlider(Qt::Horizontal, this);
    m_pSliderOne->setObjectName(QStringLiteral("m_pSliderOne"));
    m_pSliderTwo = new QSlider(Qt::Horizontal, this);
    m_pSliderTwo->setObjectName(QStringLiteral("m_pSliderTwo"));
    m_pLabOneLevelNum = label(QStringLiteral("m_pLabOneLevelNum"), QString(), this);
    m_pLabTwoLevelNum = label(QStringLiteral("m_pLabTwoLevelNum"), QString(), this);
    int row = 1;
    for (QSlider *s : {m_pSliderOne, m_pSliderTwo})
        s->setRange(1, 100);
    for (auto r : {std::make_tuple(m_pLabOneLevel, m_pSliderOne, m_pLabOneLevelNum),
                   std::make_tuple(m_pLabTwoLevel, m_pSliderTwo, m_pLabTwoLevelNum)}) {
        grid->addWidget(std::get<0>(r), row, 0);
        grid->addWidget(std::get<1>(r), row, 1);
        grid->addWidget(std::get<2>(r), row, 2);
        for (QWidget *w : {static_cast<QWidget *>(std::get<0>(r)), static_cast<QWidget *>(std::get<1>(r)),
                           static_cast<QWidget *>(std::get<2>(r))})
            w->hide();
        ++row;
    }
    m_pBtnOK = tableButton(QStringLiteral("m_pBtnOK"), languageText(kTextOk), QSize(80, 35), this);
    grid->addWidget(m_pBtnOK, row, 1, 1, 2, Qt::AlignRight);

    connect(m_pSliderLevel, &QSlider::valueChanged, this, &ydSwitchConfig::LevelNumChange);
    connect(m_pSliderOne, &QSlider::valueChanged, this, &ydSwitchConfig::OneAlarmChange);
    connect(m_pSliderTwo, &QSlider::valueChanged, this, &ydSwitchConfig::TwoAlarmChange);
    connect(m_pBtnOK, &QPushButton::clicked, this, &ydSwitchConfig::OnOKClicked);

    m_levelCount = storedLevelCount();
    refresh();
}

int ydSwitchConfig::storedLevelCount()
{
    QSettings *s = Model_Settings::qsettings();
    const int stored = s ? s->value(kLevelKey, 0).toInt() : 0;
    return stored >= kMinLevels && stored <= kMaxLevels ? stored : kDefaultLevels;
}

void ydSwitchConfig::refresh()
{
    m_pSliderLevel->setValue(m_levelCount);
    m_pLabLevelNum->setText(QString::number(m_levelCount));
}

QPoint ydSwitchConfig::placeBeside(const QWidget *anchor, const QSize &size)
{
    const QPoint topLeft = anchor->mapToGlobal(QPoint(0, 0));
    QPoint at(topLeft.x(), topLeft.y() + anchor->height() - size.height());
    // A popup partly off the screen cannot be used: it is pushed back inside.
    QScreen *screen = QGuiApplication::screenAt(topLeft + QPoint(anchor->width() / 2, anchor->height() / 2));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        at.setX(qMax(room.left(), qMin(at.x(), room.right() + 1 - size.width())));
        at.setY(qMax(room.top(), qMin(at.y(), room.bottom() + 1 - size.height())));
    }
    return at;
}

void ydSwitchConfig::toggleBeside(QWidget *anchor)
{
    if (isVisible()) {
        hide();
        return;
    }
    refresh();
    if (layout())
        layout()->activate();
    if (anchor)
        move(placeBeside(anchor, size()));
    show();
    raise();
}

void ydSwitchConfig::LevelNumChange(int value)
{
    m_pLabLevelNum->setText(QString::number(value));
}

void ydSwitchConfig::OneAlarmChange(int value)
{
    m_pLabOneLevelNum->setText(QString::number(value) + QLatin1Char('%'));
}

void ydSwitchConfig::TwoAlarmChange(int value)
{
    m_pLabTwoLevelNum->setText(QString::number(value) + QLatin1Char('%'));
}

void ydSwitchConfig::OnOKClicked()
{
    m_levelCount = m_pSliderLevel->value();
    if (QSettings *s = Model_Settings::qsettings())
        s->setValue(kLevelKey, m_levelCount);
    hide();
    emit setConfirmlevel();
}

// ---- path dialog ----

ydShowPath::ydShowPath(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydShowPath"));
    resize(381, 145);
    auto *grid = new QGridLayout(this);
    m_pLabIPCDevice = label(QStringLiteral("m_pLabIPCDevice"), languageText(kTextCamera), this);
    m_pComIPCDevice = new YdXPComboBox(this);
    m_pComIPCDevice->setObjectName(QStringLiteral("m_pComIPCDevice"));
    m_pComIPCDevice->setFixedSize(250, 35);
    m_pLabNVRDevice = label(QStringLiteral("m_pLabNVRDevice"), languageText(kTextRecorder), this);
    m_pComNVRDevice = new YdXPComboBox(this);
    m_pComNVRDevice->setObjectName(QStringLiteral("m_pComNVRDevice"));
    m_pComNVRDevice->setFixedSize(250, 35);
    grid->addWidget(m_pLabIPCDevice, 0, 0);
    grid->addWidget(m_pComIPCDevice, 0, 1);
    grid->addWidget(m_pLabNVRDevice, 1, 0);
    grid->addWidget(m_pComNVRDevice, 1, 1);
    addOkCancelRow(grid, 2, this, &m_pBtnOk, &m_pBtnCancel);
    connect(m_pBtnOk, &QPushButton::clicked, this, &ydShowPath::onOkclicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &ydShowPath::onCancelclicked);
}

void ydShowPath::addNodes(const QList<ydRectItem *> &nodes)
{
    for (ydRectItem *n : nodes) {
        if (!n)
            continue;
        switch (n->kind()) {
        case SwitchNodeSwitch:
        case SwitchNodeNvr:
        case SwitchNodeDvr:
            m_recorders << n;
            m_pComNVRDevice->addItem(n->text());
            break;
        case SwitchNodeCamera:
            m_cameras << n;
            m_pComIPCDevice->addItem(n->text());
            break;
        default: break;
        }
    }
    m_pComIPCDevice->setCurrentIndex(-1);
    m_pComNVRDevice->setCurrentIndex(-1);
}

void ydShowPath::accept()
{
    emit doneRequest(1, nullptr);
}

void ydShowPath::onOkclicked()
{
    const QString camera = m_pComIPCDevice->currentText(), recorder = m_pComNVRDevice->currentText();
    if (camera.isEmpty() || recorder.isEmpty())
        return;
    m_ipc = nullptr;
    m_nvr = nullptr;
    for (ydRectItem *n : qAsConst(m_cameras))
        if (n->text() == camera) {
            m_ipc = n;
            break;
        }
    for (ydRectItem *n : qAsConst(m_recorders))
        if (n->text() == recorder) {
            m_nvr = n;
            break;
        }
    if (!m_ipc || !m_nvr)
        return;
    if (m_nvr->kind() != SwitchNodeNvr && m_nvr->kind() != SwitchNodeDvr) {
        m_flag = true;
        accept();
        return;
    }
    // The device of the list with the recorder's MAC, the first by key.
    DeviceIteminfo *device = nullptr;
    if (YdEquipmentModel *list = YdEquipmentModel::instance())
        for (DeviceIteminfo *d : list->allDevices())
            if (d && topoMacKey(d->m_mac) == m_nvr->key() && (!device || d->m_id < device->m_id))
                device = d;
    if (device && device->isOnline()) {
        if (httpObj *http = device->httpClient()) {
            m_asked = device;
            connect(device, &DeviceIteminfo::getDevChannelInfo, this, &ydShowPath::getDevChannInfo,
                    Qt::UniqueConnection);
            if (http->postJson(QStringLiteral("/API/ChannelConfig/IPChannel/Get"), QJsonObject(), kChannelIndex,
                               kChannelTimeoutS, -1))
                return;
            disconnect(device, &DeviceIteminfo::getDevChannelInfo, this, &ydShowPath::getDevChannInfo);
            m_asked = nullptr;
        }
        // Nothing could be asked: OK would otherwise do nothing at all.
        m_flag = false;
        toast(kTextNotConfirmed, recorder);
        accept();
        return;
    }
    m_flag = false;
    if (device)
        toast(kTopologyTextOffline, device->m_address.isNull() ? QStringLiteral("") : device->m_address);
    toast(kTextNotConfirmed, recorder);
    accept();
}

void ydShowPath::getDevChannInfo(int index, QJsonObject obj, int)
{
    if (index != kChannelIndex)
        return;
    // Refused, not answered or not a list: the path is not confirmed. The
    // dialog stays, so that the operator may ask again or give up.
    if (!obj.value(QStringLiteral("result")).toString().contains(QStringLiteral("success"))) {
        toast(kTextNotConfirmed, m_nvr ? m_nvr->text() : QString());
        return;
    }
    if (m_asked)
        disconnect(m_asked.data(), &DeviceIteminfo::getDevChannelInfo, this, &ydShowPath::getDevChannInfo);
    const QJsonObject channels =
        obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("channel_info")).toObject();
    bool listed = false;
    for (auto it = channels.constBegin(); it != channels.constEnd() && !listed; ++it)
        listed = m_ipc && topoMacKey(it.value().toObject().value(QStringLiteral("mac_address")).toString())
                              .compare(m_ipc->key(), Qt::CaseInsensitive)
                          == 0;
    if (!listed) {
        m_flag = false;
        toast(kTextNotAChannel);
    }
    accept();
}

void ydShowPath::onCancelclicked()
{
    emit doneRequest(-1, nullptr);
}

// ---- PDF export ----

ydExportImage::ydExportImage(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydExportImage"));
    resize(421, 88);
    auto *row = new QHBoxLayout(this);
    m_pLabSelectName = label(QStringLiteral("m_pLabSelectName"), languageText(kTextFileName), this);
    m_pLinePath = new ydBaseLineEdit(this);
    m_pLinePath->setObjectName(QStringLiteral("m_pLinePath"));
    m_pLinePath->setFixedHeight(35);
    m_pBtnSelectFile = tableButton(QStringLiteral("m_pBtnSelectFile"), QStringLiteral("..."), QSize(), this);
    m_pBtnSave = tableButton(QStringLiteral("m_pBtnSave"), languageText(kTextSave), QSize(), this);
    row->addWidget(m_pLabSelectName);
    row->addWidget(m_pLinePath, 1);
    row->addWidget(m_pBtnSelectFile);
    row->addWidget(m_pBtnSave);
    connect(m_pBtnSelectFile, &QPushButton::clicked, this, &ydExportImage::selectFile);
    connect(m_pBtnSave, &QPushButton::clicked, this, &ydExportImage::saveImage);
}

void ydExportImage::setScene(QGraphicsScene *scene)
{
    if (scene)
        m_scene = scene;
}

void ydExportImage::selectFile()
{
    QString folder = Model_Settings::userIniPath();
    folder = folder.left(qMax(0, folder.lastIndexOf(QLatin1Char('/'))));
    YdFileDialog dialog;
    dialog.title = languageText(kTextExportCaption);
    dialog.nameFilter = QStringLiteral("PDF Files(*.pdf)");
    dialog.directory = folder;
    dialog.acceptMode = QFileDialog::AcceptSave;
    dialog.fileMode = QFileDialog::AnyFile;
    dialog.exec();
    if (dialog.selectedFile.isEmpty()) {
        toast(kTextNoFile);
        return;
    }
    m_path = dialog.selectedFile;
    m_pLinePath->setText(m_path);
}

void ydExportImage::saveImage()
{
    if (m_scene) {
        QString path = m_pLinePath->text();
        if (path.isEmpty()) {
            toast(kTextChooseFile);
            return;
        }
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");

        // The page's scene is far larger than any drawing (it pans by moving
        // its top node), so what is exported is the part that holds items.
        QRectF source = m_scene->itemsBoundingRect().adjusted(-20, -20, 20, 20);
        if (source.width() < 1 || source.height() < 1)
            source = QRectF(0, 0, 240, 120);
        const double shrink =
            qMin(1.0, qMin(kMaxImageSide / source.width(), kMaxImageSide / source.height()));
        QImage image(qMax(1, int(source.width() * shrink)), qMax(1, int(source.height() * shrink)),
                     QImage::Format_ARGB32);
        image.fill(Qt::white);

        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            toast(kTextCannotWrite);
            return;
        }
        const QBrush background = m_scene->backgroundBrush();
        m_scene->setBackgroundBrush(QColor(255, 255, 255));
        {
            QPainter p(&image);
            p.setBackground(Qt::white);
            p.setRenderHint(QPainter::Antialiasing);
            m_scene->render(&p, QRectF(), source, Qt::KeepAspectRatio);
        }
        // The drawing keeps its own background on the page.
        m_scene->setBackgroundBrush(background);

        bool written = false;
        {
            QPdfWriter pdf(&file);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageOrientation(QPageLayout::Landscape);
            pdf.setResolution(300);
            QPainter p;
            if (p.begin(&pdf)) {
                const QRect page = p.viewport();
                const double scale = qMin(double(page.width()) / image.width(), double(page.height()) / image.height());
                p.scale(scale, scale);
                p.drawImage(QPoint(0, 0), image);
                written = p.end();
            }
        }
        file.close();
        // A full disk or a vanished folder shows up only once the page is
        // written; such a file is no export.
        if (!written || file.error() != QFileDevice::NoError) {
            file.remove();
            toast(kTextCannotWrite);
            return;
        }
        toast(kTextExported, QString(), true);
    }
    emit doneRequest(1, nullptr);
}

// ---- rename ----

ydModifyName::ydModifyName(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydModifyName"));
    resize(374, 107);
    auto *grid = new QGridLayout(this);
    m_pLabNameN = label(QStringLiteral("m_pLabNameN"), languageText(kTextRename), this);
    m_pLabNameN->setFixedSize(100, 25);
    m_pLineName = new ydBaseLineEdit(this);
    m_pLineName->setObjectName(QStringLiteral("m_pLineName"));
    m_pLineName->setFixedSize(200, 35);
    grid->addWidget(m_pLabNameN, 0, 0);
    grid->addWidget(m_pLineName, 0, 1);
    addOkCancelRow(grid, 1, this, &m_pBtnOk, &m_pBtnCancel);
    connect(m_pBtnOk, &QPushButton::clicked, this, &ydModifyName::onOkclicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &ydModifyName::onCancelclicked);
    connect(m_pLineName, &QLineEdit::returnPressed, this, &ydModifyName::onOkclicked);
}

void ydModifyName::setName(const QString &name)
{
    if (name.isEmpty())
        return;
    m_name = name;
    m_pLineName->setText(name);
}

void ydModifyName::onOkclicked()
{
    const QString text = m_pLineName->text();
    if (text.isEmpty()) {
        toast(kTextEmptyName);
        return;
    }
    m_name = text;
    emit doneRequest(1, nullptr);
}

void ydModifyName::onCancelclicked()
{
    emit doneRequest(-1, nullptr);
}

// ---- the devices behind a junction ----

ydUnknownDevModel::ydUnknownDevModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int id : kHeaderTexts)
        m_headers << languageText(id);
}

void ydUnknownDevModel::setDevices(const QList<YdTopoOtherDevice *> &devices)
{
    beginResetModel();
    m_rows.clear();
    // Copies: the junction's records go with the next drawing.
    for (const YdTopoOtherDevice *d : devices)
        if (d)
            m_rows << *d;
    endResetModel();
}

int ydUnknownDevModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ydUnknownDevModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QString ydUnknownDevModel::kindText(int kind)
{
    switch (kind) {
    case SwitchNodeSwitch: return QStringLiteral("Switch");
    case SwitchNodeNvr: return QStringLiteral("NVR");
    case SwitchNodeDvr: return QStringLiteral("DVR");
    case SwitchNodeCamera: return QStringLiteral("IPC");
    case SwitchNodePlainSwitch: return QStringLiteral("Unknown Switch");
    default: return QStringLiteral("Unknown");
    }
}

QVariant ydUnknownDevModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_headers.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    if (role != Qt::DisplayRole)
        return QVariant();
    const YdTopoOtherDevice &d = m_rows[index.row()];
    switch (index.column()) {
    case 0: return index.row() + 1;
    case 1: return d.name;
    case 2: return kindText(d.kind);
    case 3: return d.ip;
    case 4: return d.mac;
    case 5: return d.version;
    default: return QVariant();
    }
}

QVariant ydUnknownDevModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return QVariant();
}

ydUnknownDevList::ydUnknownDevList(const QList<YdTopoOtherDevice *> &devices, QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydUnknownDevList"));
    resize(900, 600);
    setMinimumSize(900, 600);
    auto *box = new QVBoxLayout(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    box->addWidget(m_table);
    m_model = new ydUnknownDevModel(this);
    m_model->setDevices(devices);
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setMouseTracking(true);
    auto *header = new QHeaderView(Qt::Horizontal, m_table);
    m_table->setHorizontalHeader(header);
    header->setStretchLastSection(true);
    const int widths[] = {50, 100, 110, 130, 150};
    for (int c = 0; c < 5; ++c)
        m_table->setColumnWidth(c, widths[c]);
}

// ---- openers ----

void installTopologyDialogs()
{
    TopologyHooks &h = TopologyHooks::get();
    h.levelPopup = [](QWidget *viewWidget, QWidget *button) {
        auto *view = qobject_cast<ydGraphicsView *>(viewWidget);
        if (!view)
            return;
        // One popup per view, keeping its level count while the view lives.
        auto *popup = view->findChild<ydSwitchConfig *>(QString(), Qt::FindDirectChildrenOnly);
        if (!popup) {
            popup = new ydSwitchConfig(view);
            QObject::connect(popup, &ydSwitchConfig::setConfirmlevel, view, [view, popup] {
                view->setLevelCount(popup->levelCount());
                emit view->updataLevelNum();
            });
        }
        popup->toggleBeside(button ? button : view);
    };
    h.pathDialog = [](QWidget *parent, const QList<ydRectItem *> &others, const QList<ydRectItem *> &cameras,
                      ydRectItem **nvr, ydRectItem **ipc, bool *flag) {
        auto *content = new ydShowPath;
        content->addNodes(others);
        content->addNodes(cameras);
        return runFramed(content, languageText(kTitlePath), parent, [&] {
            *nvr = content->recorderNode();
            *ipc = content->cameraNode();
            *flag = content->pathFlag();
        });
    };
    h.exportDialog = [](QWidget *parent, QGraphicsScene *scene) {
        auto *content = new ydExportImage;
        content->setScene(scene);
        runFramed(content, languageText(kTitleExport), parent);
    };
    h.askNewName = [](QWidget *parent, const QString &current, QString *name) {
        auto *content = new ydModifyName;
        content->setName(current);
        return runFramed(content, languageText(kTextRename), parent, [&] { *name = content->name(); });
    };
    h.unknownDevicesDialog = [](QWidget *parent, ydRectItem *node) {
        if (!node)
            return;
        auto *content = new ydUnknownDevList(node->deviceList());
        runFramed(content, languageText(kTitleUnknown), parent);
    };
}
