/*
 * Shows the shared equipment model as a table page and turns tool-bar clicks and the delegate's
 * row signals into logins, logouts, deletions, searches and sorting. Rows reach the view from the
 * model through a proxy that the page makes and deletes itself. A deletion does not end with the
 * call that starts it: the database answers with posted events, which customEvent receives, and
 * work the model put off is taken up on CompleteQueryDevInfo. Code that starts such a job sets
 * m_jobsPosted first, because the destructor reads it to decide whether to drain the database
 * queues.
 */
#include "widget_device_table.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "devauthcontext.h"
#include "passwordcipher.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_settings.h"
#include "qbarcode.h"
#include "skin_paths.h"
#include "widget_dialogbase.h"
#include "ydcheckdelegates.h"
#include "ydequipmentdelegate.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydgroupdata.h"
#include "devreport.h"
#include "yddevicelistfiles.h"
#include "ydlineedit.h"
#include "ydproxies.h"
#include "ydtreeenv.h"

#include <algorithm>
#include <QFontMetrics>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Handed to showBusy together with the position; the indicator normally goes earlier, when
// customEvent finds no deletion still waiting.
constexpr int kSpinnerSeconds = 35;
constexpr int kColumnCheck = 0;
// A model column number, used in three places that must agree: the header's special sections, the
// hiding of the column in setupTable and the exception in sortByColumnRes.
constexpr int kColumnAutoOpen = 8;
} // namespace

widget_device_table::widget_device_table(QWidget *parent)
    : QWidget(parent)
    , m_model(YdEquipmentModel::instance())
    , m_recoverAuthContext(std::make_unique<DevAuthContext>())
    , m_firstPwdCipher(std::make_unique<PasswordCipher>())
{
    // The order is fixed: setupForm creates the widgets, and the other two steps use them without
    // a null check.
    setupForm();
    setupToolBar();
    setupTable();
    // Comes after setupTable, which connects the model's check-state signal to the header; sent
    // earlier, the state would reach nobody.
    if (m_model)
        m_model->updateHeaderCheckStates();
}

// Takes the page apart from the outside in: the view lets go of proxy and delegate, the model
// forgets the proxy, and then both are deleted. After that the database queues are drained, and
// last comes what the page still owns of unfinished batches and additions.
widget_device_table::~widget_device_table()
{
    // The table goes with the page; the proxy and the delegate have no parent.
    m_table->setModel(nullptr);
    // A view does not own its delegate, so the pointer is cleared here or it would dangle after
    // the delete below.
    m_table->setItemDelegate(nullptr);
    // The model is shared and may outlive the page, so it must not keep a pointer to this proxy.
    // The comparison with the current instance skips the call when that model is no longer the one
    // in use.
    if (m_model && YdEquipmentModel::instance() == m_model)
        m_model->setProxy(nullptr);
    delete m_proxy;
    delete m_delegate;
    // Database jobs of this page answer it by posted events: let every one
    // that may still post here run first (the events left behind go with
    // the page).
    if (m_jobsPosted) {
        // An empty job serves as a marker at the end of the queue. Both databases need one, since
        // a job waiting in either could still post to this page.
        DataBaseWrap::instance(QStringLiteral("base"))->sendSql([](ydDataBase *) {});
        DataBaseWrap::instance(QStringLiteral("Alarm"))->sendSql([](ydDataBase *) {});
    }
    releaseBatches();
    // An entry still in this list owns its device, its group and its channels. Code that hands
    // these objects on has to take the entry out first, or they would be freed twice.
    for (const PendingDevice &p : qAsConst(m_pendingDevices)) {
        qDeleteAll(p.channels);
        delete p.deviceGroup;
        delete p.device;
    }
}

void widget_device_table::setupForm()
{
    // A name given before this point is kept, so style rules and lookups that rely on it go on
    // working.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("widget_device_table"));
    resize(1280, 347);
    setMinimumSize(0, 0);
    setWindowTitle(QStringLiteral("widget_device_table"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(6);

    m_FilterEdit = new ydBaseLineEdit(this);
    m_FilterEdit->setObjectName(QStringLiteral("m_FilterEdit"));
    m_FilterEdit->setMinimumSize(200, 30);
    m_FilterEdit->setMaximumWidth(200);
    horizontalLayout_3->addWidget(m_FilterEdit);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto *horizontalLayout_2 = new QHBoxLayout(widget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->setContentsMargins(6, 0, 6, 0);
    m_labPath = new QLabel(QStringLiteral("Path"), widget);
    m_labPath->setObjectName(QStringLiteral("m_labPath"));
    m_labPath->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_FileEdit = new ydBaseLineEdit(widget);
    m_FileEdit->setObjectName(QStringLiteral("m_FileEdit"));
    m_FileEdit->setMinimumSize(400, 30);
    m_FileEdit->setReadOnly(true);
    m_pbtnOpenFile = new QPushButton(widget);
    m_pbtnOpenFile->setObjectName(QStringLiteral("m_pbtnOpenFile"));
    m_pbtnUpdate = new QPushButton(widget);
    m_pbtnUpdate->setObjectName(QStringLiteral("m_pbtnUpdate"));
    m_labMost = new QLabel(QStringLiteral("10"), widget);
    m_labMost->setObjectName(QStringLiteral("m_labMost"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_labPath, m_FileEdit, m_pbtnOpenFile, m_pbtnUpdate, m_labMost})
        horizontalLayout_2->addWidget(w);
    horizontalLayout_3->addWidget(widget);
    horizontalLayout_3->addItem(new QSpacerItem(138, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(12);
    // Buttons join the row in the order of these calls, so moving a call moves the button on
    // screen. The form name set here lasts until setupToolBar replaces it.
    auto makeButton = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        horizontalLayout->addWidget(b);
        return b;
    };
    m_pbtnSetSubUser = makeButton("m_pbtnSetSubUser");
    m_pbtnImportConfig = makeButton("m_pbtnImportConfig");
    m_batchlogin = makeButton("m_batchlogin");
    m_batchlogout = makeButton("m_batchlogout");
    m_pbtnExportDevice = makeButton("m_pbtnExportDevice");
    m_pbtnImportDevice = makeButton("m_pbtnImportDevice");
    m_pbtnAddDevice = makeButton("m_pbtnAddDevice");
    m_pdeleteDevice = makeButton("m_pdeleteDevice");
    m_pbtnAddDevice->setMinimumWidth(32);
    m_pdeleteDevice->setMinimumWidth(32);
    horizontalLayout_3->addLayout(horizontalLayout);
    verticalLayout->addLayout(horizontalLayout_3);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->verticalHeader()->setDefaultSectionSize(28);
    verticalLayout->addWidget(m_table);
}

// Maps a form name to a pointer to member rather than to a button. The static map is thus shared
// by all pages, while the lookup yields the button of the page it is called on.
QPushButton *widget_device_table::button(const QString &name) const
{
    // The tool-bar set-up renames every button "tablebtn" for the style
    // sheet; tests and callers reach them by their form names.
    static const QMap<QString, QPushButton *widget_device_table::*> byName{
        {QStringLiteral("m_pbtnAddDevice"), &widget_device_table::m_pbtnAddDevice},
        {QStringLiteral("m_pdeleteDevice"), &widget_device_table::m_pdeleteDevice},
        {QStringLiteral("m_pbtnImportDevice"), &widget_device_table::m_pbtnImportDevice},
        {QStringLiteral("m_pbtnExportDevice"), &widget_device_table::m_pbtnExportDevice},
        {QStringLiteral("m_batchlogin"), &widget_device_table::m_batchlogin},
        {QStringLiteral("m_batchlogout"), &widget_device_table::m_batchlogout},
        {QStringLiteral("m_pbtnImportConfig"), &widget_device_table::m_pbtnImportConfig},
        {QStringLiteral("m_pbtnSetSubUser"), &widget_device_table::m_pbtnSetSubUser},
        {QStringLiteral("m_pbtnOpenFile"), &widget_device_table::m_pbtnOpenFile},
        {QStringLiteral("m_pbtnUpdate"), &widget_device_table::m_pbtnUpdate},
    };
    // A name that is not in the map gives a null member pointer, and the caller gets nullptr.
    const auto member = byName.value(name);
    return member ? this->*member : nullptr;
}

void widget_device_table::setupToolBar()
{
    struct Row {
        QPushButton *button;
        const char *icon;
        int tip;
    };
    // A tip is a language text number; -1 leaves the button without a tooltip, as for
    // m_pbtnSetSubUser.
    const Row rows[] = {
        {m_pbtnAddDevice, "Equipmentmanagement/AddDevice", 500},
        {m_pdeleteDevice, "Equipmentmanagement/DeleteDevice", 590},
        {m_pbtnImportDevice, "Equipmentmanagement/Import", 591},
        {m_pbtnExportDevice, "Equipmentmanagement/Export", 592},
        {m_batchlogin, "Equipmentmanagement/batchlogin", 2546},
        {m_batchlogout, "Equipmentmanagement/batchlogout", 2547},
        {m_pbtnImportConfig, "Equipmentmanagement/paraImport", 2886},
        {m_pbtnSetSubUser, "Equipmentmanagement/addSubUsers", -1},
    };
    for (const Row &r : rows) {
        r.button->setIcon(QIcon(imagePath(QLatin1String(r.icon))));
        r.button->setIconSize(QSize(24, 24));
        if (r.tip >= 0)
            r.button->setToolTip(languageText(r.tip));
    }
    m_pbtnOpenFile->setText(QStringLiteral("..."));
    m_pbtnUpdate->setText(languageText(1661));
    // findChildren also goes down into nested widgets, so the two buttons of the upgrade strip are
    // renamed as well. From here on findChild with a form name finds none of these buttons;
    // button() does.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setObjectName(QStringLiteral("tablebtn"));
    m_pbtnSetSubUser->setVisible(YdTreeEnv::switches().subUserButton);

    auto *menu = new QMenu(m_pbtnExportDevice);
    // On Windows a translucent top-level window needs the frameless flag too, so the two settings
    // belong together.
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    // The order of the two entries counts: the connections below pick them by position, 0 for
    // YdDeviceListFiles and 1 for DevReport. An entry put in front would shift both.
    menu->addAction(languageText(2764));
    menu->addAction(languageText(2765));
    m_pbtnExportDevice->setMenu(menu);
    m_pbtnExportDevice->setStyleSheet(QStringLiteral("QPushButton::menu-indicator{image:none;}"));
    m_pbtnExportDevice->setFixedWidth(32);

    connect(m_pbtnImportConfig, &QPushButton::clicked, this, &widget_device_table::setDeviceConfig);
    connect(m_pbtnSetSubUser, &QPushButton::clicked, this, &widget_device_table::setDeviceSubUser);
    connect(m_pbtnOpenFile, &QPushButton::clicked, this, &widget_device_table::openUpgradeFile);
    connect(m_pbtnUpdate, &QPushButton::clicked, this, &widget_device_table::batchUpgrade);
    // This helper and the report one are children of the page, so they live as long as the buttons
    // that call them and need no delete.
    auto *files = new YdDeviceListFiles(this);
    connect(m_pbtnImportDevice, &QPushButton::clicked, files, &YdDeviceListFiles::importDevice);
    connect(menu->actions().at(0), &QAction::triggered, files, &YdDeviceListFiles::exportDevice);
    auto *report = new DevReport(this);
    connect(menu->actions().at(1), &QAction::triggered, report, [this, report] { report->exportDeviceInfoMore(this); });

    connect(m_pbtnAddDevice, &QPushButton::clicked, this, &widget_device_table::addDevice);
    connect(m_pdeleteDevice, &QPushButton::clicked, this, &widget_device_table::deleteSelectedInfo);
    // Both buttons share one slot, which tells them apart by sender().
    connect(m_batchlogin, &QPushButton::clicked, this, &widget_device_table::LoginOrOutSelDev);
    connect(m_batchlogout, &QPushButton::clicked, this, &widget_device_table::LoginOrOutSelDev);

    m_FilterEdit->setPlaceholderText(languageText(475));
    m_FilterEdit->setClearButtonEnabled(true);
    m_searchAction = new QAction(QIcon(imagePath(QStringLiteral("preview/Zoom"))), QString(), m_FilterEdit);
    m_FilterEdit->addAction(m_searchAction, QLineEdit::TrailingPosition);
    connect(m_searchAction, &QAction::triggered, this, &widget_device_table::SearchFilter);
    // The list narrows with each change of the text; the magnifier action runs the same filter
    // again.
    connect(m_FilterEdit, &QLineEdit::textChanged, this, &widget_device_table::SearchFilter);

    m_labPath->setText(languageText(1084));
    m_labMost->setText(languageText(2365));
    m_FileEdit->setPlaceholderText(languageText(2366));
}

void widget_device_table::setupTable()
{
    m_table->verticalHeader()->hide();
    m_table->setMouseTracking(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);

    QMap<int, YdCustomHeaderView::Section> sections;
    sections.insert(kColumnCheck, {0, QString()});
    sections.insert(kColumnAutoOpen, {2, languageText(2879)});
    m_headerView = new YdCustomHeaderView(sections, Qt::Horizontal, m_table);
    m_headerView->setMouseTracking(true);
    m_headerView->setStretchLastSection(true);
    m_headerView->setMinimumSectionSize(20);
    m_table->setHorizontalHeader(m_headerView);

    // Neither object gets a parent, which leaves their deletion to the destructor.
    m_proxy = new YdEquipmentProxy;
    m_delegate = new YdEquipmentDelegate;
    if (m_model) {
        m_proxy->setSourceModel(m_model);
        // The model learns of its proxy before it refreshes, so the refresh already runs with the
        // proxy in place.
        m_model->setProxy(m_proxy);
        m_model->refreshAll();
    }
    m_table->setModel(m_proxy);
    // Names arrive after the first layout (the list loads, devices log in and
    // report their names): the name column follows them.
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &widget_device_table::layoutColumns);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &widget_device_table::layoutColumns);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl, const QModelIndex &br) {
                // Reacts when the changed range covers column 2, the name: a change over columns 1
                // to 3 lays the columns out again, one over 3 to 5 does not. This spares the scan
                // of all names on other updates.
                if (tl.column() <= 2 && br.column() >= 2)
                    layoutColumns();
            });
    m_delegate->setProxy(m_proxy);
    m_table->setItemDelegate(m_delegate);
    // Enabling sorting makes Qt sort at once by the header's current section. The indicator is
    // therefore set to -1 after this line; set before, it would not undo that first sort.
    m_table->setSortingEnabled(true);
    m_headerView->setSortIndicatorShown(true);
    // No sort chosen yet: the rows keep the list's order.
    m_headerView->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->resizeColumnsToContents();
    m_table->setColumnHidden(kColumnAutoOpen, !YdTreeEnv::switches().addAndOpen);

    connect(m_headerView, &QHeaderView::sectionClicked, this, &widget_device_table::sortByColumnRes);
    connect(m_delegate, &YdEquipmentDelegate::ModifyInfo, this, &widget_device_table::ModifyInfo);
    connect(m_delegate, &YdEquipmentDelegate::upgradeDev, this, &widget_device_table::upgradeDevSlot);
    // deleteInfo has two overloads; qOverload picks the one that takes a row alone and asks the
    // user.
    connect(m_delegate, &YdEquipmentDelegate::deleteInfo, this, qOverload<int>(&widget_device_table::deleteInfo));
    connect(m_delegate, &YdEquipmentDelegate::RemoteInfo, this, &widget_device_table::RemoteSetting);
    connect(m_delegate, &YdEquipmentDelegate::getP2PID, this, &widget_device_table::getP2PID);
    connect(m_delegate, &YdEquipmentDelegate::reconnectSig, this, &widget_device_table::reconnectSlot);
    connect(m_delegate, &YdEquipmentDelegate::LoginOrOutDev, this, &widget_device_table::LoginOrOutCurdev);
    connect(m_delegate, &YdEquipmentDelegate::setRecoverWay, this, &widget_device_table::addRecoverWay);
    connect(m_delegate, &YdEquipmentDelegate::recoverPwd, this, &widget_device_table::recvRecoverPwdSlot);
    connect(m_delegate, &YdEquipmentDelegate::GetPasswordRuleSig, this, &widget_device_table::getFirstLoginInfo);
    connect(m_delegate, &YdEquipmentDelegate::exportParameters, this, &widget_device_table::getDeviceConfig);
    if (!m_model)
        return;
    connect(m_model, &YdEquipmentModel::SendSetSecuritySig, this, &widget_device_table::getRecoverPwdRange);
    // Two connections close a loop: a click on a header box goes to the model, and the state the
    // model works out from its rows comes back to the header.
    connect(m_headerView, &YdCustomHeaderView::checkStateCustomChange, m_model,
            &YdEquipmentModel::onCheckStateCustomChange);
    connect(m_model, &YdEquipmentModel::checkStateToCustomHeaderView, m_headerView,
            &YdCustomHeaderView::onCheckStateChangeToCustomTable);
    // The parameter worker may emit this from its own thread: the handler
    // runs queued on the page's thread then.
    connect(m_model, &YdEquipmentModel::CompleteQueryDevInfo, this, [this] { onCompleteQueryDevInfo(); });
}

void widget_device_table::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutColumns();
}

// Measures the name of each row the proxy shows, so the width follows the current filter and the
// cost grows with the number of rows.
int widget_device_table::nameColumnWidth() const
{
    // Up to a third of the table, so that the other columns keep room.
    const int most = std::max(100, m_table->width() / 3);
    const QFontMetrics fm(m_table->font());
    int widest = 0;
    for (int r = 0; r < m_proxy->rowCount(); ++r)
        widest = std::max(widest, fm.horizontalAdvance(m_proxy->index(r, 2).data().toString()));
    // The cell's margins and the elision's slack.
    return std::clamp(widest + 16, 100, most);
}

// Runs on a resize, on inserted rows, on a model reset and when names change, and sets all widths
// anew, so a width the user dragged lasts until the next of these.
void widget_device_table::layoutColumns()
{
    const int columns = m_proxy->columnCount();
    // Fewer than three columns means there is no name column, and with exactly two the division
    // below would be by zero.
    if (columns < 3)
        return;
    // A name longer than the column's 100 px takes its room from the columns
    // that share the rest, rather than showing as "Demo record...".
    const int name = nameColumnWidth();
    // What the name takes beyond 100 px is shared out as a loss. With a width of 1250, 12 columns
    // and a name of 196, this is (1250 - 150 - 96) / 10 = 100, rounded down; the stretched last
    // section takes up what is left over.
    const int free = (m_table->width() - 150 - (name - 100)) / (columns - 2);
    for (int c = 0; c < columns; ++c) {
        switch (c) {
        case 0: m_table->setColumnWidth(c, 20); break;
        case 1: m_table->setColumnWidth(c, 30); break;
        case 2: m_table->setColumnWidth(c, name); break;
        case 6: m_table->setColumnWidth(c, 150); break;
        default: m_table->setColumnWidth(c, free); break;
        }
    }
}

void widget_device_table::leaveEvent(QEvent *e)
{
    // An override cursor holds for the whole application, so one left set here would follow the
    // pointer out of the page. One level of the cursor stack is taken off, and an arrow is left
    // alone.
    if (QCursor *c = QApplication::overrideCursor(); c && c->shape() != Qt::ArrowCursor) {
        QApplication::restoreOverrideCursor();
        m_table->viewport()->update();
    }
    QWidget::leaveEvent(e);
}

bool widget_device_table::confirm(int text, int title)
{
    return askConfirm(languageText(text), languageText(title), this);
}

void widget_device_table::showSpinner()
{
    QPoint centre = m_table->mapToGlobal(QPoint(m_table->width() / 2, m_table->height() / 2));
    // A position set beforehand serves for one call; the flag is cleared so that the next spinner
    // is centred on the table again.
    if (m_spinnerAtSet) {
        centre = m_spinnerAt;
        m_spinnerAtSet = false;
    }
    YdTreeEnv::instance()->showBusy(centre, kSpinnerSeconds);
}

// The delegate's entry point, which asks the user first. A row without a device is ignored.
void widget_device_table::deleteInfo(int Row)
{
    DeviceIteminfo *d = m_model ? m_model->deviceAt(Row) : nullptr;
    if (d)
        deleteOne(Row, d, true);
}

// Common path of asked and unasked deletion. The view is refreshed and the spinner shown when the
// model reports that the deletion went ahead.
void widget_device_table::deleteOne(int row, DeviceIteminfo *d, bool ask)
{
    bool inUse = false;
    // The flag goes both in and out: passed as false, it comes back telling whether the device is
    // in use, and that picks question 594 or 596. Passed again as true after the answer, it
    // belongs to the call that closes the views.
    d->logoutDevice(-1, &inUse);
    if (ask && !confirm(inUse ? 594 : 596))
        return;
    // In use: its live and playback views close before it goes.
    if (inUse)
        d->logoutDevice(-1, &inUse);
    // Set before the call, since the job may be queued inside it.
    m_jobsPosted = true;
    // With a question asked, the row alone names the device; without one, the device is passed
    // too, because the row may be -1.
    if (m_model->deleteDevice(row, this, ask ? nullptr : d)) {
        m_model->refreshAll();
        showSpinner();
    }
}

// The pointer is looked up in the model before it is used, so a device that has already left the
// list is passed over.
void widget_device_table::deleteWithoutAsking(int row, DeviceIteminfo *pdev)
{
    if (m_model && pdev && m_model->containsRow(pdev))
        deleteOne(row, pdev, false);
}

void widget_device_table::deleteInfo(int Row, DeviceIteminfo *pdev)
{
    deleteWithoutAsking(Row, pdev);
}

void widget_device_table::DeleteLoginDevRes(DeviceIteminfo *pdev)
{
    // Row -1: the model shows no success toast for this one.
    deleteWithoutAsking(-1, pdev);
}

// Deletes the ticked devices after one question for all of them. A partly checked header counts as
// a selection; an unchecked one ends the call.
void widget_device_table::deleteSelectedInfo()
{
    if (!m_model || m_model->rowCount() == 0 || m_headerView->sectionCheckState(kColumnCheck) == Qt::Unchecked)
        return;
    // One device in use is enough to change the question for the whole selection.
    const bool someInUse = m_model->checkedDevicesInUse();
    if (!confirm(someInUse ? 583 : 596))
        return;
    // The views are closed after the user agrees and before the rows go, as deleteOne does for a
    // single device.
    if (someInUse) {
        for (DeviceIteminfo *d : m_model->inUseDevices()) {
            bool inUse = true;
            d->logoutDevice(-1, &inUse);
        }
    }
    m_jobsPosted = true;
    if (m_model->deleteCheckedDevices(this)) {
        m_model->refreshAll();
        showSpinner();
    }
}

// Resumes deletions the model had put off. One signal handles either the single pending device or
// the held-back group, the single one first; with neither waiting, the list is not refreshed.
void widget_device_table::onCompleteQueryDevInfo()
{
    if (!m_model)
        return;
    m_jobsPosted = true;
    if (DeviceIteminfo *d = m_model->pendingDeletion())
        m_model->deleteDevice(0, this, d);
    else if (!m_model->heldBackEmpty())
        m_model->deleteHeldBackDevices(this);
    else
        return;
    m_model->refreshAll();
}

void widget_device_table::customEvent(QEvent *e)
{
    // This test is what makes the static_cast below valid, since the cast checks nothing itself.
    // Other custom events are dropped here.
    if (int(e->type()) != 1030)
        return;
    auto *ev = static_cast<QDataBaseEvent *>(e);
    switch (ev->status()) {
    case 4: onDevicesInserted(); break;
    case 5: onAlarmDefaultsWritten(); break;
    // The spinner stays while the model still holds a pending or held-back deletion, so the answer
    // to one job does not hide it too early.
    case 2:
        if (m_model && m_model->heldBackEmpty() && !m_model->pendingDeletion())
            YdTreeEnv::instance()->hideBusy();
        break;
    default: break;
    }
}

void widget_device_table::RemoteSetting(int Row)
{
    if (DeviceIteminfo *d = m_model ? m_model->deviceAt(Row) : nullptr)
        YdTreeEnv::instance()->openRemoteConfig(d);
}

// Shows the device's ID with a code to scan. If the device has no code text of its own, the ID is
// encoded instead.
void widget_device_table::getP2PID(int Row)
{
    DeviceIteminfo *d = m_model ? m_model->deviceAt(Row) : nullptr;
    if (!d)
        return;
    auto *code = new Widget_QBarcode;
    const QString id = d->p2pIdText();
    const QString text = d->qrcodeText().isEmpty() ? id : d->qrcodeText();
    code->setCode(id, text);
    Dialog_Base dlg(code, languageText(589), this);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.exec();
}

// Asks first, then accepts the changed certificate and logs in; the acceptance has to come before
// the login it is meant for.
void widget_device_table::reconnectSlot(int Row)
{
    DeviceIteminfo *d = m_model ? m_model->deviceAt(Row) : nullptr;
    if (d && confirm(2576, 2577)) {
        YdEquipmentModel::acceptChangedCertificate(d);
        d->login(true, true, QString());
    }
}

// bOnline is the state before the click: true logs the device out, false logs it in.
void widget_device_table::LoginOrOutCurdev(int index, bool bOnline)
{
    DeviceIteminfo *d = m_model ? m_model->deviceAt(index) : nullptr;
    if (!d)
        return;
    if (bOnline) {
        d->logout(false, false, false, true);
    } else {
        YdEquipmentModel::acceptChangedCertificate(d);
        d->login(true, true, QString());
    }
    // The build that offers the health page keeps each device's choice too.
    const Model_Settings *settings = Model_Settings::instance();
    // Settings may be absent, hence the null test; the switch alone is enough to store the choice.
    if (YdTreeEnv::switches().perDeviceAutoLogin || (settings && settings->deviceHealthPage)) {
        // A logout stores false and a login stores true. The flag must be set before recordOf
        // builds the record that is written, or the old choice would be saved.
        d->m_autoLogin = !bOnline;
        YdDeviceRecord r = YdEquipmentModel::recordOf(d);
        YdEquipmentTable().updateAutoLogin(&r);
    }
}

void widget_device_table::LoginOrOutSelDev()
{
    if (!m_model || m_model->rowCount() == 0 || m_headerView->sectionCheckState(kColumnCheck) == Qt::Unchecked)
        return;
    // True is passed for the login button and false for any other sender, so a new trigger for
    // logging in has to be told apart here as well.
    m_model->LoginOrOutDev(sender() == m_batchlogin);
}

void widget_device_table::SearchFilter()
{
    if (!m_model)
        return;
    // FixedString takes the text literally, so typing a.b looks for those three characters and the
    // dot is no wildcard. Case is ignored.
    const QRegExp exp(m_FilterEdit->text(), Qt::CaseInsensitive, QRegExp::FixedString);
    if (YdTreeEnv::switches().searchByAddress)
        m_model->filterByAddress(exp);
    else
        m_model->filterByName(exp);
}

// Keeps the model's remembered sort in step with the header. A click on column 5 stores 5 and its
// order; a click on column 0, 1 or 8 stores nothing and puts the indicator back where it was.
void widget_device_table::sortByColumnRes(int column)
{
    m_headerView->setSortIndicatorShown(true);
    if (column >= 2 && column <= 10 && column != kColumnAutoOpen) {
        // The section is read from the header, which together with the order gives the sort the
        // header now shows.
        m_model->setSortColumn(m_headerView->sortIndicatorSection());
        m_model->setSortOrder(int(m_headerView->sortIndicatorOrder()));
        return;
    }
    // Columns that do not sort: the remembered sort comes back (none: the
    // list's own order).
    m_headerView->setSortIndicator(m_model->sortColumn(), Qt::SortOrder(m_model->sortOrder()));
}
