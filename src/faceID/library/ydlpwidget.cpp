#include "ydlpwidget.h"

#include "libraryreplies.h"

#include "deviceiteminfo.h"
#include "faceconfighooks.h"
#include "ydfiledialog.h"
#include "httpobj.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "platealarmchannels.h"
#include "platecsv.h"
#include "skin_paths.h"
#include "ydaddlptogrpwidget.h"
#include "ydclientsvgpushbtn.h"
#include "ydequipmentheadview.h"
#include "ydlptablemodel.h"
#include "ydmodifylpinfowidget.h"
#include "ydplatedelegates.h"

#include <QDebug>
#include <algorithm>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int kTextImportAll = 2853;
constexpr int kTextImportDone = 2854;
constexpr int kTextImportSent = 2855;
constexpr int kTextCsvImport = 2278;
constexpr int kTextCapImport = 2279;
constexpr int kTextMoveTo = 2280;
constexpr int kLpTextExport = 1156;
constexpr int kLpTextImport = 758;
constexpr int kTextDelete = 54;
constexpr int kTextFirst = 2714;
constexpr int kTextPrevious = 958;
constexpr int kTextNext = 959;
constexpr int kTextLast = 2715;
constexpr int kTextDetails = 2277;
constexpr int kTextPlateInfo = 2608;
constexpr int kTextCsvTitle = 2283;
constexpr int kTextOffline = 1199;
constexpr int kTextListFailed = 2418;
constexpr int kTextPageFailed = 2419;
constexpr int kTextNoData = 1421;
constexpr int kTextRemoveFailed = 2420;
constexpr int kTextMoveFailed = 2421;
constexpr int kTextModifyFailed = 2422;
constexpr int kTextAddFailed = 2423;
constexpr int kTextLimit = 1420;
constexpr int kTextLibraryFull = 3097;
constexpr int kTextSucceeded = 923;
constexpr int kTextDeleteAsk = 21;
constexpr int kLpTextNoRight = 1752;
constexpr int kTextBatchRefused = 3464;
constexpr int kTextBadLines = 3465;
constexpr int kTextNoTargetGroup = 3508;
constexpr int kToastFileLink = 3;
// A refused line list names at most this many lines.
constexpr int kMaxNamedLines = 20;
// Device codes of a plate add.
constexpr int kCodeLimit = -12;
constexpr int kCodeLibraryFull = -28;
constexpr int kHttpOk = 200;
// The details fields: label text and the field each shows.
const int kDetailTexts[] = {2020, 796, 2234, 2235, 2228, 1342, 2236, 947, 948, 1234, 950};

void toastText(const QString &text, bool success = false, int kind = 0)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(text, success, kind);
}

void lpToast(int text, bool success = false)
{
    toastText(languageText(text), success);
}


int pagesFor(int n)
{
    return qMax(1, (n + YdLPTableModel::kPageSize - 1) / YdLPTableModel::kPageSize);
}
} // namespace

ydLPwidget::ydLPwidget(DeviceIteminfo *device, int groupId, const QMap<int, QString> &otherGroups,
                       const QString &csvPath, int mode, const QStringList &plateNumbers, QWidget *parent)
    : Widget_DialogBase(parent), m_device(device), m_groupId(groupId), m_otherGroups(otherGroups), m_mode(mode),
      m_csvPath(csvPath), m_plateNumbers(plateNumbers)
{
    setupUi();
    if (m_device)
        connect(m_device.data(), &DeviceIteminfo::sendLPDetectHttpObjSig, this, &ydLPwidget::ParseLPHttpRes);
    connect(m_delegate, &ydLPDelegate::EditLPinfo, this, QOverload<int>::of(&ydLPwidget::ModifyLPInfo));
    connect(m_header, &YdEquipmentHeadView::checkStateChange, m_model, &YdLPTableModel::onCheckStateChange);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, this, &ydLPwidget::RefreshBtnStatus);
    connect(m_model, &YdLPTableModel::checkStateToHeaderView, m_header, &YdEquipmentHeadView::onCheckStateChangeToTable);
    connect(m_model, &YdLPTableModel::checkStateToHeaderView, this, &ydLPwidget::RefreshBtnStatus);
    connect(m_model, &YdLPTableModel::RefreshTableList, this, &ydLPwidget::RefreshPage);
    connect(m_LPtableview, &QTableView::pressed, this, &ydLPwidget::ToggleItemShow);
    for (QPushButton *b : {m_pBtnFirst, m_pBtnPre, m_pBtnNext, m_pBtnLast})
        connect(b, &QPushButton::clicked, this, &ydLPwidget::OnClickBtn);
    connect(m_pBtnImportAll, &QPushButton::clicked, this, &ydLPwidget::ImportAllLP);
    connect(m_pBtnCSVImport, &QPushButton::clicked, this, &ydLPwidget::ImportLPInfoByCSV);
    connect(m_pBtnCapImport, &QPushButton::clicked, this, &ydLPwidget::ImportLpInfoByCapture);
    connect(m_pBtnMoveTo, &QPushButton::clicked, this, &ydLPwidget::MoveToOtherGroup);
    connect(m_pBtnExport, &QPushButton::clicked, this, &ydLPwidget::ExportCSV);
    connect(m_pBtnImport, &QPushButton::clicked, this, &ydLPwidget::AddSingerLPInfo);
    connect(m_pBtnDelete, &QPushButton::clicked, this, [this] { DeleteSelLPInfo(); });

    if (m_mode == DeviceList) {
        loadList();
    } else {
        if (m_mode == CsvPreview)
            m_model->loadCsvFile(m_csvPath);
        else
            m_model->loadPlateNumbers(m_plateNumbers);
        RefreshPage(m_model->allPlates().size());
        if (m_mode == CsvPreview && !m_model->badLines().isEmpty())
            m_pLabInfo->setText(languageText(kTextBadLines).arg(badLineList()));
    }
}

ydLPwidget::~ydLPwidget()
{
    if (m_device)
        disconnect(m_device.data(), nullptr, this, nullptr);
}

void ydLPwidget::setupUi()
{
    resize(1131, 648);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;

    m_LPtableview = new QTableView(this);
    m_LPtableview->setMinimumWidth(900);
    m_LPtableview->verticalHeader()->hide();
    m_LPtableview->setFocusPolicy(Qt::NoFocus);
    m_LPtableview->setSelectionMode(QAbstractItemView::SingleSelection);
    m_LPtableview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_LPtableview->setShowGrid(false);
    m_LPtableview->setMouseTracking(true);
    m_model = new YdLPTableModel(m_device.data(), m_mode, this);
    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, m_LPtableview);
    m_LPtableview->setHorizontalHeader(m_header);
    m_LPtableview->setModel(m_model);
    m_delegate = new ydLPDelegate(m_mode, this);
    m_LPtableview->setItemDelegate(m_delegate);
    m_header->setStretchLastSection(true);
    m_LPtableview->setColumnWidth(0, 30);
    left->addWidget(m_LPtableview);

    auto *bar = new QHBoxLayout;
    // The pager pictures are strips of four states, two per row.
    auto pageButton = [this](const char *sprite, int tip) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setImage(imagePath(QLatin1String(sprite)), QString(), 4, 2);
        b->setToolTip(languageText(tip));
        return b;
    };
    m_pBtnFirst = pageButton("faceID/first", kTextFirst);
    m_pBtnPre = pageButton("faceID/prev", kTextPrevious);
    m_pBtnNext = pageButton("faceID/next", kTextNext);
    m_pBtnLast = pageButton("faceID/last", kTextLast);
    m_EditCurrentNum = new QLineEdit(QStringLiteral("1"), this);
    m_EditCurrentNum->setFixedWidth(50);
    m_EditCurrentNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9]\\d*$")), m_EditCurrentNum));
    m_LabTotal = new QLabel(QStringLiteral("1"), this);
    bar->addStretch();
    bar->addWidget(m_pBtnFirst);
    bar->addWidget(m_pBtnPre);
    bar->addWidget(m_EditCurrentNum);
    bar->addWidget(new QLabel(QStringLiteral("/"), this));
    bar->addWidget(m_LabTotal);
    bar->addWidget(m_pBtnNext);
    bar->addWidget(m_pBtnLast);
    left->addLayout(bar);
    top->addLayout(left, 1);

    auto *panel = new QVBoxLayout;
    panel->addWidget(new QLabel(languageText(kTextDetails), this));
    auto *form = new QFormLayout;
    for (int text : kDetailTexts) {
        auto *field = new QLineEdit(this);
        field->setReadOnly(true);
        form->addRow(languageText(text), field);
        m_details << field;
    }
    panel->addLayout(form);
    panel->addStretch();
    top->addLayout(panel);
    outer->addLayout(top, 1);

    auto *actions = new QHBoxLayout;
    m_pLabInfo = new QLabel(this);
    actions->addWidget(m_pLabInfo);
    actions->addStretch();
    auto actionButton = [this, actions](const char *name, int text) {
        auto *b = new QPushButton(languageText(text), this);
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setProperty("role", QString::fromLatin1(name));
        b->setMinimumHeight(30);
        actions->addWidget(b);
        return b;
    };
    m_pBtnImportAll = actionButton("m_pBtnImportAll", kTextImportAll);
    m_pBtnCSVImport = actionButton("m_pBtnCSVImport", kTextCsvImport);
    m_pBtnCapImport = actionButton("m_pBtnCapImport", kTextCapImport);
    m_pBtnMoveTo = actionButton("m_pBtnMoveTo", kTextMoveTo);
    m_pBtnExport = actionButton("m_pBtnExport", kLpTextExport);
    m_pBtnImport = actionButton("m_pBtnImport", kLpTextImport);
    m_pBtnDelete = actionButton("m_pBtnDelete", kTextDelete);
    outer->addLayout(actions);

    const bool device = m_mode == DeviceList;
    m_pBtnImportAll->setVisible(m_mode == CsvPreview);
    m_pLabInfo->setVisible(m_mode == CsvPreview);
    for (QPushButton *b : {m_pBtnCSVImport, m_pBtnCapImport, m_pBtnMoveTo, m_pBtnExport})
        b->setVisible(device);
    m_pBtnDelete->setEnabled(false);
    m_pBtnMoveTo->setEnabled(false);
}

QPushButton *ydLPwidget::button(const char *name) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->property("role").toString() == QLatin1String(name))
            return b;
    return nullptr;
}

bool ydLPwidget::post(int index, const char *path, const QJsonObject &data)
{
    if (!m_device || !m_device->m_httpObj)
        return false;
    return m_device->m_httpObj->postJson(QLatin1String(path), QJsonObject{{QStringLiteral("data"), data}}, index,
                                         kTimeoutSeconds, -1);
}

bool ydLPwidget::writeAllowed()
{
    if (FaceConfigHooks::aiConfigAllowed())
        return true;
    lpToast(kLpTextNoRight);
    return false;
}

void ydLPwidget::loadList()
{
    if (m_mode != DeviceList || !m_device || !m_device->m_httpObj)
        return;
    if (!m_device->m_loggedIn || !m_device->isOnline()) {
        lpToast(kTextOffline);
        return;
    }
    post(GetIds, "/API/AI/AddedPlates/GetId", {{QStringLiteral("GrpId"), QJsonArray{m_groupId}}});
}

void ydLPwidget::fetchPage(int page)
{
    m_curPage = page;
    const int n = m_plateIds.size();
    QJsonArray ids;
    for (int i = (page - 1) * YdLPTableModel::kPageSize; i < qMin(n, page * YdLPTableModel::kPageSize); ++i)
        ids.append(m_plateIds.at(i));
    m_pageAsked.clear();
    for (const QJsonValue &id : qAsConst(ids))
        m_pageAsked.insert(id.toString());
    post(GetPage, "/API/AI/AddedPlates/GetById", {{QStringLiteral("PlatesId"), ids}});
}

void ydLPwidget::RefreshPageCountRes(int total, int pageIndex)
{
    m_pageCount = qMax(1, total);
    m_curPage = qBound(1, pageIndex, m_pageCount);
    m_LabTotal->setText(QString::number(m_pageCount));
    m_EditCurrentNum->setText(QString::number(m_curPage));
}

void ydLPwidget::GotoPage()
{
    RefreshPageCountRes(m_pageCount, m_curPage);
    m_header->onCheckStateChangeToTable(0);
    m_model->onCheckStateChange(0);
    if (m_mode == DeviceList)
        fetchPage(m_curPage);
    else
        m_model->setCurPage(m_curPage);
}

void ydLPwidget::OnClickBtn()
{
    int target = m_curPage;
    const QObject *s = sender();
    if (s == m_pBtnFirst)
        target = 1;
    else if (s == m_pBtnPre)
        target = m_curPage - 1;
    else if (s == m_pBtnNext)
        target = m_curPage + 1;
    else if (s == m_pBtnLast)
        target = m_pageCount;
    else {
        GotoPage();
        return;
    }
    if (target == m_curPage || target < 1 || target > m_pageCount)
        return;
    m_curPage = target;
    GotoPage();
}

void ydLPwidget::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        bool ok = false;
        const int n = m_EditCurrentNum->text().toInt(&ok, 10);
        if (ok && n >= 1 && n <= m_pageCount) {
            m_curPage = n;
            GotoPage();
        }
    }
    e->accept();
}

void ydLPwidget::RefreshPage(int ncount)
{
    RefreshPageCountRes(pagesFor(ncount), qMin(m_curPage, pagesFor(ncount)));
    m_model->setCurPage(m_curPage);
}

void ydLPwidget::RefreshBtnStatus(int status)
{
    m_checkStatus = status;
    // While a preview's batch is out its rows wait for the reply's codes, one
    // per row in order: deleting one of them would put the later codes on
    // the wrong rows.
    const bool on = status != 0 && !m_importing;
    m_pBtnDelete->setEnabled(on);
    m_pBtnMoveTo->setEnabled(on);
}

void ydLPwidget::showDetails(const PlateRecord *r)
{
    const QStringList values = r ? QStringList{r->Id,      plateColorWord(r->PlateColor), r->CarBrand, r->CarType,
                                               r->Owner,   plateSexWord(r->Sex),          r->Phone,    r->IdCode,
                                               r->Domicile, r->Job,                       r->Remark}
                                 : QStringList();
    for (int i = 0; i < m_details.size(); ++i)
        m_details.at(i)->setText(values.value(i));
}

void ydLPwidget::ToggleItemShow(const QModelIndex &Current)
{
    showDetails(m_model->getPlateInfo(Current.row()));
}

void ydLPwidget::setImportControlsEnabled(bool on)
{
    m_pBtnImport->setEnabled(on);
    m_pBtnImportAll->setEnabled(on);
    m_LPtableview->setEnabled(on);
    RefreshBtnStatus(m_checkStatus);
}

// ---- sending ----------------------------------------------------------------

void ydLPwidget::ModifyLPInfo(const QList<PlateRecord *> &infoList, bool bModify)
{
    if (infoList.isEmpty())
        return;
    const QList<PlateRecord *> batch = infoList.mid(0, kBatchSize);
    m_pendingImport = infoList.size() > kBatchSize ? infoList.mid(kBatchSize) : QList<PlateRecord *>();
    QJsonArray plates;
    for (const PlateRecord *r : batch)
        plates.append(lpInfoToJson(*r, m_groupId));
    // The plates carry their owners' data: the log says how many, not who.
    qDebug() << "modify LPinfo json:" << plates.size() << "plates of group" << m_groupId;
    if (bModify) {
        post(Modify, "/API/AI/Plates/Modify", {{QStringLiteral("PlateInfo"), plates}});
        return;
    }
    m_model->setMarkedRows(batch);
    m_importing = true;
    setImportControlsEnabled(false);
    m_pLabInfo->setText(languageText(kTextImportSent));
    if (!post(ImportBatch, "/API/AI/Plates/Add", {{QStringLiteral("PlateInfo"), plates}}))
        endImport(true);
}

void ydLPwidget::ModifyLPInfo(const PlateRecord &info, bool bModify)
{
    const QJsonArray plates{lpInfoToJson(info, m_groupId)};
    qDebug() << "modify LPinfo json:" << 1 << "plate of group" << m_groupId;
    if (bModify)
        post(Modify, "/API/AI/Plates/Modify", {{QStringLiteral("PlateInfo"), plates}});
    else
        post(AddOne, "/API/AI/Plates/Add", {{QStringLiteral("PlateInfo"), plates}});
}

void ydLPwidget::AddSingerLPInfo()
{
    if (m_mode != DeviceList) {
        if (!m_importing)
            startImport(m_model->getCheckedPlates());
        return;
    }
    PlateRecord record;
    record.device = m_device.data();
    auto *form = new ydModifyLPInfoWidget(&record, m_device.data(), m_mode, true);
    form->setGroupId(m_groupId);
    platealarm::installChannelStep(form);
    if (LibraryHooks::run(form, languageText(kTextPlateInfo), this) != 1 || !writeAllowed())
        return;
    ModifyLPInfo(record, false);
}

void ydLPwidget::ImportAllLP()
{
    if (m_mode == CsvPreview && !m_importing)
        startImport(m_model->allPlates());
}

void ydLPwidget::startImport(const QList<PlateRecord *> &records)
{
    // The whole file is checked before anything goes: a file with lines that
    // are no plates sends nothing, and says which lines.
    // Rows that are not sent after all are not left showing "importing".
    auto unmark = [&] {
        for (PlateRecord *r : records)
            r->importStatus = YdLPTableModel::NotImported;
        m_model->setMarkedRows({});
        m_LPtableview->viewport()->update();
    };
    const QList<int> &bad = m_model->badLines();
    if (m_mode == CsvPreview && !bad.isEmpty()) {
        unmark();
        toastText(languageText(kTextBadLines).arg(badLineList()));
        return;
    }
    if (records.isEmpty())
        return;
    if (!writeAllowed()) {
        unmark();
        return;
    }
    m_importTotal = records.size();
    m_importedCount = 0;
    ModifyLPInfo(records, false);
}

QString ydLPwidget::badLineList() const
{
    const QList<int> &bad = m_model->badLines();
    QStringList lines;
    for (int i = 0; i < bad.size() && i < kMaxNamedLines; ++i)
        lines << QString::number(bad.at(i));
    if (bad.size() > kMaxNamedLines)
        lines << QStringLiteral("...");
    return lines.join(QStringLiteral(", "));
}

void ydLPwidget::endImport(bool refused)
{
    const bool was = m_importing;
    m_importing = false;
    m_pendingImport.clear();
    setImportControlsEnabled(true);
    if (was)
        m_pLabInfo->setText(languageText(kTextImportDone));
    if (refused)
        toastText(languageText(kTextBatchRefused).arg(m_importedCount).arg(m_importTotal));
}

void ydLPwidget::ModifyLPInfo(int index)
{
    PlateRecord *record = m_model->getPlateInfo(index);
    if (!record)
        return;
    const QString oldNumber = record->Id;
    // The rows of a recorder's list are replaced by any page reply, also one
    // that arrives while the form is open: the form then edits a copy, which
    // goes back into its row only when that row is still on show. A preview
    // owns its whole list, so its row is edited in place.
    PlateRecord edited = *record;
    const quint64 rows = m_model->rowsVersion();
    auto *form = new ydModifyLPInfoWidget(m_mode == DeviceList ? &edited : record, m_device.data(), m_mode, false);
    form->setGroupId(m_groupId);
    platealarm::installChannelStep(form);
    if (LibraryHooks::run(form, languageText(kTextPlateInfo), this) != 1 || m_mode != DeviceList)
        return;
    if (m_model->rowsVersion() == rows)
        *record = edited;
    if (!writeAllowed())
        return;
    if (edited.Id == oldNumber) {
        ModifyLPInfo(edited, true);
        return;
    }
    // A renumber adds the plate under its new number first: the old one is
    // removed only once the device took it, so a refused add loses nothing.
    m_pendingRecord = edited;
    m_pendingOldNumber = oldNumber;
    ModifyLPInfo(*m_pendingRecord, false);
}

void ydLPwidget::DeleteSelLPInfo(QString LPNumber)
{
    if (m_mode != DeviceList) {
        if (!m_importing)
            m_model->deleteCheckedPlates();
        return;
    }
    if (!LPNumber.isEmpty()) {
        if (writeAllowed())
            post(RemoveOld, "/API/AI/Plates/Remove", {{QStringLiteral("PlateInfo"), QJsonArray{QJsonObject{{"Id", LPNumber}}}}});
        return;
    }
    const QJsonArray ids = m_model->getCheckedIds();
    if (ids.isEmpty() || !writeAllowed())
        return;
    // A delete of a recorder's plates asks first (0: the operator confirmed).
    if (LibraryHooks::run(new Widget_ConfirmBox(languageText(kTextDeleteAsk)), languageText(kTextDelete), this) != 0)
        return;
    post(Remove, "/API/AI/Plates/Remove", {{QStringLiteral("PlateInfo"), ids}});
}

void ydLPwidget::MoveToOtherGroup()
{
    if (m_mode != DeviceList || !writeAllowed())
        return;
    const QJsonArray ids = m_model->getCheckedIds();
    if (ids.isEmpty())
        return;
    // The fixed group takes no plate by hand: without another group there
    // is nothing to choose, and a move to no group must not leave.
    const QList<int> groups = m_otherGroups.keys();
    if (std::all_of(groups.cbegin(), groups.cend(), [](int g) { return g == ydAddLPtoGrpWidget::kFixedGroupId; })) {
        lpToast(kTextNoTargetGroup);
        return;
    }
    auto *chooser = new ydAddLPtoGrpWidget(m_otherGroups);
    QPointer<ydAddLPtoGrpWidget> guard(chooser);
    int target = -1;
    connect(chooser, &Widget_DialogBase::doneRequest, this, [&target, chooser](int r, QObject *) {
        if (r == 1)
            target = chooser->selectedGroupId();
    });
    if (LibraryHooks::run(chooser, QStringLiteral("MoveTo"), this) != 1)
        return;
    if (target < 0) {
        lpToast(kTextNoTargetGroup);
        return;
    }
    post(ChangeGroup, "/API/AI/Plates/ChangeGroup",
         {{QStringLiteral("PlateInfo"), ids}, {QStringLiteral("Group"), target}});
}

void ydLPwidget::ImportLPInfoByCSV()
{
    if (m_mode != DeviceList)
        return;
    const QStringList chosen = LibraryHooks::choose(LibraryHooks::ExistingFiles, QStringLiteral("*.csv"),
                                                    lastUsedFolder());
    if (chosen.size() != 1)
        return;
    lastUsedFolder() = QFileInfo(chosen.first()).absolutePath();
    auto *preview = new ydLPwidget(m_device.data(), m_groupId, m_otherGroups, chosen.first(), CsvPreview);
    LibraryHooks::run(preview, languageText(kTextCsvTitle), this);
    loadList();
    emit raiselpwidget();
}

void ydLPwidget::ImportLpInfoByCapture()
{
    if (m_mode != DeviceList)
        return;
    QStringList plates;
    const LibraryHooks &h = LibraryHooks::get();
    if (!h.pickPlateSnapshots || !h.pickPlateSnapshots(m_device.data(), this, plates))
        return;
    auto *preview = new ydLPwidget(m_device.data(), m_groupId, m_otherGroups, QString(), CapturePreview, plates);
    LibraryHooks::run(preview, QStringLiteral("import By Capture"), this);
    loadList();
}

void ydLPwidget::ExportCSV()
{
    if (m_mode != DeviceList)
        return;
    const QStringList chosen = LibraryHooks::choose(LibraryHooks::SaveFile, QStringLiteral("*.csv"),
                                                    lastUsedFolder());
    if (chosen.isEmpty())
        return;
    lastUsedFolder() = QFileInfo(chosen.first()).absolutePath();
    if (chosen.first().isNull())
        return;
    m_exportPath = chosen.first();
    GetExportLPInfo();
}

void ydLPwidget::GetExportLPInfo()
{
    QJsonArray ids;
    for (const QJsonValue &v : m_model->getCheckedIds())
        ids.append(v.toObject().value(QLatin1String("Id")));
    post(GetExport, "/API/AI/AddedPlates/GetById", {{QStringLiteral("PlatesId"), ids}});
}

void ydLPwidget::WriteLPInfoCSV(const QJsonArray &plates)
{
    if (m_exportPath.isEmpty())
        return;
    QStringList titles;
    for (int c = m_model->firstFieldColumn(); c < m_model->columnCount(); ++c)
        titles << m_model->headerData(c, Qt::Horizontal).toString();
    if (platecsv::writeFile(m_exportPath, titles, plates))
        toastText(m_exportPath, true, kToastFileLink);
}

// ---- replies ----------------------------------------------------------------

void ydLPwidget::onReplyFailed(int index)
{
    if (index == GetIds)
        lpToast(kTextListFailed);
    else if (index == GetPage)
        lpToast(kTextPageFailed);
    if (index == ImportBatch) {
        // A batch that did not go through stops the import: the rest is
        // not sent, and the operator learns how far it got.
        endImport(true);
        return;
    }
    if (index == AddOne)
        m_pendingRecord.reset();
    if (!m_LPtableview->isEnabled())
        setImportControlsEnabled(true);
}

void ydLPwidget::ParseLPHttpRes(int index, QJsonObject obj, int Res)
{
    const bool mine = m_mode == DeviceList ? (index >= GetIds && index <= RemoveOld) || index == GetExport
                                           : index == ImportBatch;
    if (!mine)
        return;
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const int status = obj.value(QLatin1String("htt_status")).toInt(0);
    if (Res != 0 || status != kHttpOk) {
        onReplyFailed(index);
        return;
    }
    if (index == GetIds || index == GetPage || index == GetExport) {
        const QJsonValue result = data.value(QLatin1String("Result"));
        if (!result.isDouble() || result.toDouble() != 0) {
            // A refused export writes no file (and so tells of none).
            if (index != GetExport)
                lpToast(index == GetIds ? kTextListFailed : kTextPageFailed);
            return;
        }
    }
    const QList<int> codes = libraryreplies::resultsOf(data);
    switch (index) {
    case GetIds: {
        m_plateIds = data.value(QLatin1String("PlatesId")).toArray();
        RefreshPageCountRes(pagesFor(m_plateIds.size()), m_curPage);
        if (!m_plateIds.isEmpty()) {
            fetchPage(m_curPage);
        } else {
            m_model->clearRows();
            showDetails(nullptr);
            lpToast(kTextNoData);
        }
        return;
    }
    case GetPage: {
        // The plates of a page the operator has since left (answered late)
        // are not drawn over the page on show.
        const QJsonArray plates = data.value(QLatin1String("PlateInfo")).toArray();
        for (const QJsonValue &p : plates)
            if (!m_pageAsked.contains(p.toObject().value(QLatin1String("Id")).toString()))
                return;
        m_model->setPlateInfoList(plates);
        showDetails(m_model->getPlateInfo(0));
        return;
    }
    case AddOne:
        for (int c : codes) {
            if (c == kCodeLimit || c == kCodeLibraryFull) {
                lpToast(c == kCodeLimit ? kTextLimit : kTextLibraryFull);
                m_pendingRecord.reset();
                return;
            }
        }
        if (m_pendingRecord) {
            const bool added = !codes.isEmpty() && std::all_of(codes.cbegin(), codes.cend(), [](int c) { return c == 0; });
            const QString old = m_pendingOldNumber;
            m_pendingRecord.reset();
            if (added) {
                DeleteSelLPInfo(old);
                return;
            }
            lpToast(kTextAddFailed);
            loadList();
            return;
        }
        for (int c : codes)
            if (c != 0)
                lpToast(kTextAddFailed);
        loadList();
        return;
    case Remove:
    case ChangeGroup:
    case Modify:
        for (int c : codes) {
            if (c == 0)
                continue;
            if (index == Modify) {
                lpToast(kTextModifyFailed);
                return;
            }
            lpToast(index == Remove ? kTextRemoveFailed : kTextMoveFailed);
        }
        loadList();
        return;
    case RemoveOld:
        for (int c : codes) {
            if (c != 0) {
                lpToast(kTextRemoveFailed);
                break;
            }
        }
        loadList();
        return;
    case ImportBatch: {
        // One code per plate; a single code (or none) answers for the whole
        // batch, and anything but 0 there is a refused batch.
        const QJsonValue result = data.value(QLatin1String("Result"));
        QJsonArray perPlate = result.toArray();
        if (!result.isArray())
            for (int i = 0; i < m_model->markedRows().size(); ++i)
                perPlate.append(result.isDouble() ? result : QJsonValue(-1));
        const bool refused = !result.isArray() && !(result.isDouble() && result.toDouble() == 0);
        if (codes.contains(kCodeLibraryFull) || refused) {
            if (codes.contains(kCodeLibraryFull))
                lpToast(kTextLibraryFull);
            m_importedCount += m_model->setImportResults(perPlate);
            endImport(true);
            return;
        }
        m_importedCount += m_model->setImportResults(perPlate);
        if (m_importing && !m_pendingImport.isEmpty()) {
            m_importing = false;
            ModifyLPInfo(QList<PlateRecord *>(m_pendingImport), false);
            return;
        }
        const bool was = m_importing;
        m_importing = false;
        if (was) {
            m_pLabInfo->setText(languageText(kTextImportDone));
            // Plates refused one by one (a number already stored, say) make
            // the import no success: the operator is told how many went in.
            if (m_importedCount < m_importTotal)
                toastText(languageText(kTextBatchRefused).arg(m_importedCount).arg(m_importTotal));
            else
                lpToast(kTextSucceeded, true);
            setImportControlsEnabled(true);
        }
        return;
    }
    case GetExport:
        WriteLPInfoCSV(data.value(QLatin1String("PlateInfo")).toArray());
        return;
    default: return;
    }
}
