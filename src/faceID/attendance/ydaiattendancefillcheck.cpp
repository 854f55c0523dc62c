#include "ydaiattendancefillcheck.h"

#include "attendancehooks.h"
#include "date_text.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "ydattendanceconfigtable.h"
#include "ydattendancedelegates.h"
#include "ydattendancewidget.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydequipmentheadview.h"
#include "ydpersonelfillchecktable.h"
#include "ydpersonmanagementmodel.h"
#include "ydtransformwidget.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

enum FillCheckTexts {
    kAddTitle = 720,
    kFillCheckModifyTitle = 919,
    kMain = 1638,
    kSub = 1639,
    kFillCheckStart = 264,
    kFillCheckEnd = 77,
    kRemark = 950,
    kFillCheckSave = 221,
    kQuit = 28,
    kFillCheckBadTimes = 473,
    kFillCheckSaveFailed = 691,
    kFillCheckAskDelete = 21,
    kFillCheckDelete = 54,
};

const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QPushButton *pictureButton(const char *picture, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setFixedSize(25, 25);
    // A state strip shows its first (normal) picture.
    QPixmap pic(imagePath(QLatin1String(picture)));
    if (pic.width() > pic.height())
        pic = pic.copy(0, 0, pic.height(), pic.height());
    b->setIcon(QIcon(pic));
    b->setIconSize(QSize(20, 20));
    return b;
}

void fillCheckToast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

// The record as it is stored: built-in types by their keys.
YdFillCheckInfo storedCopy(const YdFillCheckInfo &r)
{
    YdFillCheckInfo c = r;
    c.mainType = ydAIAttendanceFillCheck::storedName(r.mainType);
    c.subType = ydAIAttendanceFillCheck::storedName(r.subType);
    return c;
}

} // namespace

QString ydAIAttendanceFillCheck::displayName(const QString &stored) { return builtInLeaveTypeText(stored); }

QString ydAIAttendanceFillCheck::storedName(const QString &display) { return builtInLeaveTypeKey(display); }

ydAIAttendanceFillCheck::ydAIAttendanceFillCheck(QWidget *parent)
    : Widget_DialogBase(parent)
    , m_store(new ydPersonelFillCheckTable(this))
{
    setObjectName(QStringLiteral("ydAIAttendanceFillCheck"));
    setFixedSize(1000, 560);
    auto *root = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    m_pBtnDelete = pictureButton("Equipmentmanagement/delete", this);
    m_pBtnDelete->setToolTip(languageText(kFillCheckDelete));
    left->addWidget(m_pBtnDelete);
    m_pTableView = new QTableView(this);
    left->addWidget(m_pTableView);
    body->addLayout(left, 1);

    m_ptransWidget = new QWidget(this);
    m_ptransWidget->setFixedSize(350, 510);
    m_ptransWidget->setAutoFillBackground(true);
    QPalette pal = m_ptransWidget->palette();
    pal.setColor(QPalette::Window, QColor(214, 226, 236));
    m_ptransWidget->setPalette(pal);
    auto *grid = new QGridLayout(m_ptransWidget);
    m_pLabTitle = new QLabel(languageText(kAddTitle), m_ptransWidget);
    m_pBtnBack = pictureButton("faceID/transBack", m_ptransWidget);
    m_pBtnBack->hide();
    auto *titleRow = new QHBoxLayout;
    titleRow->addStretch();
    titleRow->addWidget(m_pLabTitle);
    titleRow->addStretch();
    titleRow->addWidget(m_pBtnBack);
    grid->addLayout(titleRow, 0, 0, 1, 4);
    m_pFrameDate = new YdCalendar(m_ptransWidget);
    grid->addWidget(m_pFrameDate, 1, 0, 1, 4);
    m_pComMainType = new YdXPComboBox(m_ptransWidget);
    m_pComSubType = new YdXPComboBox(m_ptransWidget);
    m_pComMainType->setMinimumHeight(35);
    m_pComSubType->setMinimumHeight(35);
    grid->addWidget(new QLabel(languageText(kMain), m_ptransWidget), 3, 0);
    grid->addWidget(m_pComMainType, 3, 1, 1, 3);
    grid->addWidget(new QLabel(languageText(kSub), m_ptransWidget), 4, 0);
    grid->addWidget(m_pComSubType, 4, 1, 1, 3);
    m_pTimeStart = new QTimeEdit(QTime(8, 30), m_ptransWidget);
    m_pTimeEnd = new QTimeEdit(QTime(17, 30), m_ptransWidget);
    m_pTimeStart->setDisplayFormat(QStringLiteral("hh:mm"));
    m_pTimeEnd->setDisplayFormat(QStringLiteral("hh:mm"));
    grid->addWidget(new QLabel(languageText(kFillCheckStart), m_ptransWidget), 5, 0);
    grid->addWidget(m_pTimeStart, 5, 1);
    grid->addWidget(new QLabel(languageText(kFillCheckEnd), m_ptransWidget), 5, 2);
    grid->addWidget(m_pTimeEnd, 5, 3);
    m_pTextRemark = new QTextEdit(m_ptransWidget);
    grid->addWidget(new QLabel(languageText(kRemark), m_ptransWidget), 6, 0);
    grid->addWidget(m_pTextRemark, 6, 1, 1, 3);
    body->addWidget(m_ptransWidget);
    root->addLayout(body);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnSave = new QPushButton(languageText(kFillCheckSave), this);
    m_pBtnCancel = new QPushButton(languageText(kQuit), this);
    m_pBtnSave->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnCancel->setObjectName(QStringLiteral("tablebtn"));
    buttons->addWidget(m_pBtnSave);
    buttons->addWidget(m_pBtnCancel);
    root->addLayout(buttons);

    m_model = new YdPersonFillCheckModel(this);
    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, m_pTableView);
    m_delegate = new ydPersonFillCheckDelegate(this);
    m_pTableView->setModel(m_model);
    m_pTableView->setHorizontalHeader(m_header);
    m_pTableView->setItemDelegate(m_delegate);
    m_pTableView->verticalHeader()->hide();
    m_pTableView->setMouseTracking(true);
    m_pTableView->setFocusPolicy(Qt::NoFocus);
    m_pTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableView->setAlternatingRowColors(true);
    m_pTableView->setShowGrid(false);
    m_pTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_header->setStretchLastSection(true);
    m_header->setMouseTracking(true);
    m_pTableView->setColumnWidth(0, 20);
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_pTableView->setColumnWidth(c, 70);

    // The configured groups and their types, shown in the UI language.
    QMap<QString, QStringList> stored;
    ydAttendanceConfigTable::instance()->loadAttendanceTypes(&stored);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        QStringList subs;
        for (const QString &s : it.value())
            subs.append(displayName(s));
        m_types.insert(displayName(it.key()), subs);
    }
    m_pComMainType->addItems(m_types.keys());
    fillSubTypes(m_pComMainType->currentText());

    m_timer = new QTimer(this);
    m_timer->setInterval(3000);
    m_flip = new ydTransformWidget(m_ptransWidget);
    m_flip->setFrontWidget(m_ptransWidget);
    m_flip->setBackWidget(m_ptransWidget);
    m_flip->hide();

    connect(m_model, &YdPersonFillCheckModel::checkstatetoheadview, m_header, &YdEquipmentHeadView::onCheckStateChangeToTable);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, m_model, &YdPersonFillCheckModel::oncheckstatechange);
    connect(m_pComMainType, &QComboBox::currentTextChanged, this, &ydAIAttendanceFillCheck::curMaintypeChange);
    connect(m_pBtnDelete, &QPushButton::clicked, this, &ydAIAttendanceFillCheck::onDeleteClicked);
    connect(m_pBtnSave, &QPushButton::clicked, this, &ydAIAttendanceFillCheck::onSaveClicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &ydAIAttendanceFillCheck::onCancelClicked);
    connect(m_pBtnBack, &QPushButton::clicked, this, &ydAIAttendanceFillCheck::onBackClicled);
    connect(m_delegate, &ydPersonFillCheckDelegate::ModifyInfo, this, &ydAIAttendanceFillCheck::modfiyRow);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_flip->hide();
        m_timer->stop();
    });
    refresh();
}

ydAIAttendanceFillCheck::~ydAIAttendanceFillCheck()
{
    m_model->setDataList({});
    qDeleteAll(m_records);
}

void ydAIAttendanceFillCheck::refresh() { m_model->setDataList(m_records); }

void ydAIAttendanceFillCheck::reload()
{
    // The records are read anew: the one being edited is found again by its
    // stored id, and editing ends when it is no longer there.
    const bool wasModifying = m_modifying != nullptr;
    const int editedId = wasModifying ? m_modifying->id : 0;
    m_modifying = nullptr;
    m_model->setDataList({});
    qDeleteAll(m_records);
    m_records.clear();
    if (m_personId != 0) {
        m_store->getFillChecks(&m_records, m_personId);
        // Older rows hold display texts; built-in keys show in this language.
        for (YdFillCheckInfo *r : qAsConst(m_records)) {
            r->mainType = displayName(r->mainType);
            r->subType = displayName(r->subType);
            if (wasModifying && r->id == editedId)
                m_modifying = r;
        }
    }
    if (wasModifying && !m_modifying)
        toAddMode(false);
}

void ydAIAttendanceFillCheck::setPersonId(int id)
{
    if (id != 0) {
        m_personId = id;
        reload();
    }
    refresh();
}

void ydAIAttendanceFillCheck::fillSubTypes(const QString &main)
{
    m_pComSubType->clear();
    m_pComSubType->addItems(m_types.value(main));
}

void ydAIAttendanceFillCheck::curMaintypeChange(const QString &text) { fillSubTypes(text); }

void ydAIAttendanceFillCheck::onSaveClicked()
{
    QList<QDate> days = m_pFrameDate->selectedDates();
    if (days.isEmpty())
        return;
    if (m_pTimeEnd->time() < m_pTimeStart->time()) {
        fillCheckToast(kFillCheckBadTimes);
        return;
    }
    std::sort(days.begin(), days.end());
    // Fixed digits: the computer's own locale may write Persian or Arabic
    // ones, which the calculation and other computers cannot read.
    const QString start = formatDateTime(QDateTime(days.first(), m_pTimeStart->time()), kFormat);
    const QString end = formatDateTime(QDateTime(days.last(), m_pTimeEnd->time()), kFormat);
    auto fill = [&](YdFillCheckInfo *r) {
        r->startTime = start;
        r->endTime = end;
        r->mainType = m_pComMainType->currentText();
        r->subType = m_pComSubType->currentText();
        r->remark = m_pTextRemark->toPlainText();
    };
    if (m_modifying) {
        fill(m_modifying);
        const YdFillCheckInfo copy = storedCopy(*m_modifying);
        YdFillCheckInfo *c = new YdFillCheckInfo(copy);
        m_store->modifyFillCheckInfo({c});
        delete c;
        refresh();
        return;
    }
    // A person the personnel table does not know yet has nowhere to keep
    // corrections.
    if (m_personId == 0) {
        fillCheckToast(kFillCheckSaveFailed);
        return;
    }
    auto *r = new YdFillCheckInfo;
    r->personId = m_personId;
    fill(r);
    YdFillCheckInfo stored = storedCopy(*r);
    if (!m_store->addFillCheckInfos(&stored)) {
        delete r;
        fillCheckToast(kFillCheckSaveFailed);
        return;
    }
    r->id = stored.id;
    m_records.append(r);
    refresh();
}

void ydAIAttendanceFillCheck::onCancelClicked() { emit doneRequest(0, nullptr); }

void ydAIAttendanceFillCheck::flip()
{
    m_flip->show();
    m_flip->raise();
    m_flip->startAnimation();
    m_timer->start();
}

void ydAIAttendanceFillCheck::toAddMode(bool withFlip)
{
    if (withFlip)
        flip();
    m_pLabTitle->setText(languageText(kAddTitle));
    m_pBtnBack->hide();
    m_modifying = nullptr;
    m_pFrameDate->setSelectedDates({QDate::currentDate()});
    m_pTextRemark->clear();
}

void ydAIAttendanceFillCheck::onBackClicled() { toAddMode(true); }

void ydAIAttendanceFillCheck::modfiyRow(int row)
{
    YdFillCheckInfo *r = m_records.value(row);
    if (!r)
        return;
    if (m_pLabTitle->text() != languageText(kFillCheckModifyTitle))
        flip();
    m_pLabTitle->setText(languageText(kFillCheckModifyTitle));
    m_pBtnBack->show();
    m_modifying = r;
    const QDateTime start = parseDateTime(r->startTime, kFormat);
    const QDateTime end = parseDateTime(r->endTime, kFormat);
    QList<QDate> days;
    for (QDate d = start.date(); d.isValid() && d <= end.date(); d = d.addDays(1))
        days.append(d);
    m_pFrameDate->setSelectedDates(days);
    m_pTimeStart->setTime(start.time());
    m_pTimeEnd->setTime(end.time());
    m_pTextRemark->setPlainText(r->remark);
    const int i = m_pComMainType->findText(r->mainType);
    if (i >= 0) {
        const bool was = m_pComMainType->blockSignals(true);
        m_pComMainType->setCurrentIndex(i);
        m_pComMainType->blockSignals(was);
    }
    fillSubTypes(r->mainType);
    m_pComSubType->setCurrentText(r->subType);
}

void ydAIAttendanceFillCheck::onDeleteClicked()
{
    const QList<YdFillCheckInfo *> checked = m_model->checkedRecords();
    if (!checked.isEmpty()) {
        const AttendanceHooks &hooks = AttendanceHooks::get();
        const bool yes = hooks.runDialog
                             ? hooks.runDialog(new Widget_ConfirmBox(languageText(kFillCheckAskDelete)), languageText(kFillCheckDelete), this) == 0
                             : askConfirm(languageText(kFillCheckAskDelete), languageText(kFillCheckDelete), this, Qt::ApplicationModal);
        if (!yes)
            return;
    }
    if (m_modifying && checked.contains(m_modifying))
        toAddMode(false);
    if (!checked.isEmpty() && !m_store->deleteFillCheckInfos(checked))
        fillCheckToast(kFillCheckSaveFailed);
    if (m_personId != 0)
        reload();
    refresh();
    m_header->onCheckStateChangeToTable(0);
}
