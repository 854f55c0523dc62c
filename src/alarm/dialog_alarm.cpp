/*
 * Shows urgent device notices behind a small red bar that opens into a list with mute boxes.
 * Dialog_Alarm collects entries through addAlarmInfo; a left click on the bar leads to
 * openAlarmlist, which runs an AlarmListDialog modally over a copy of the pending entries and
 * takes those off once the list is closed. The list writes its ticks through the same hooks that
 * the pop-up reads, so a mute counts while the list is still open. When the program gives no mute
 * hooks, the pop-up keeps the muted ids itself.
 */
#include "dialog_alarm.h"

#include "dialog_base.h"
#include "language_text.h"
#include "outside_text.h"
#include "skin_paths.h"
#include "ydalarmeventdelegate.h"
#include "ydequipmentheadview.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

Dialog_AlarmBar::Dialog_AlarmBar(QWidget *parent)
    : QFrame(parent)
{
    setFixedSize(252, 32);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("background: #e43333;color: white;"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(imagePath(QStringLiteral("common/CustomDialog/urgentAlarm"))));
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    // The caption stays out of the layout and is placed by resizeEvent. That centres it on the
    // whole bar instead of in the room between icon and button: at a width of 252 its 200 pixels
    // start at x = 26.
    m_caption = new QLabel(this);
    m_caption->setFixedWidth(200);
    m_caption->setAlignment(Qt::AlignCenter);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("toolbutton"));
    m_close->setIcon(QIcon(imagePath(QStringLiteral("common/CustomDialog/dialog-closebutton"))));
    layout->addWidget(icon);
    layout->addStretch();
    layout->addWidget(m_close);
    connect(m_close, &QToolButton::clicked, this, &Dialog_AlarmBar::closeRequest);
}

void Dialog_AlarmBar::setText(const QString &text)
{
    setPlainLabelText(m_caption, text);
}

void Dialog_AlarmBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit ViewAlarm();
        qDebug() << "show Alarm info";
    }
    // The modal list runs inside the ViewAlarm signal, so this line is reached after the list has
    // closed. Ignoring the press then lets it travel on to the parent widget.
    event->ignore();
}

void Dialog_AlarmBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_caption->move((width() - m_caption->width()) / 2, (height() - m_caption->height()) / 2);
}

AlarmListDialog::AlarmListDialog(const DeviceExceptionHooks &hooks, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_hooks(hooks)
{
    setObjectName(QStringLiteral("AlarmListDialog"));
    resize(700, 300);
    setMinimumSize(700, 300);
    auto *layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    layout->setContentsMargins(2, 2, 2, 2);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("m_pAlarm"));
    m_table->setMinimumSize(700, 300);
    layout->addWidget(m_table, 0, 0);

    m_model = new AlarmListDialogModel(this);
    m_header = new YdEquipmentHeadView(AlarmListDialogModel::CheckColumn, Qt::Horizontal, m_table);
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new AlarmListDialogDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->setMouseTracking(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_header->setStretchLastSection(true);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The first six widths add up to 590. The last is 80 at the initial width of 700, and the
    // stretched last section takes up what remains.
    const int widths[] = {60, 120, 120, 120, 150, 20, width() - 620};
    for (int i = 0; i < 7; ++i)
        m_table->setColumnWidth(i, widths[i]);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, m_model, &AlarmListDialogModel::onCheckStateChange);
    connect(m_model, &AlarmListDialogModel::checkStateToHeaderView, m_header,
            &YdEquipmentHeadView::onCheckStateChangeToTable);
    // A tick mutes the device at once, so notices arriving meanwhile are not reported.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &AlarmListDialog::storeMutes);
    connect(m_model, &QAbstractItemModel::modelReset, this, &AlarmListDialog::storeMutes);
}

void AlarmListDialog::setEntries(const QList<DeviceExceptionEntry> &entries)
{
    // The states are made first and the rows then take pointers into the map. std::map does not
    // move its nodes on insertion, so the pointers hold until the next clear; the rows have to be
    // replaced together with the map.
    m_muteStates.clear();
    for (const DeviceExceptionEntry &e : entries)
        if (e.deviceId != 0 && !m_muteStates.count(e.deviceId))
            m_muteStates[e.deviceId] = m_hooks.isMuted && m_hooks.isMuted(e.deviceId) ? 2 : 0;
    QList<AlarmListRow> rows;
    for (const DeviceExceptionEntry &e : entries) {
        AlarmListRow r;
        r.time = e.time;
        r.deviceName = e.deviceName;
        r.kind = e.category;
        r.detail = e.message;
        // Rows of one device share one state, so ticking one of them ticks the others too. An
        // entry without a device gets null, as there is nothing to mute.
        r.muteState = e.deviceId != 0 ? &m_muteStates[e.deviceId] : nullptr;
        rows.append(r);
    }
    m_model->setRows(rows);
}

void AlarmListDialog::storeMutes()
{
    if (!m_hooks.setMuted)
        return;
    // A single tick writes the state of every device in the list, so setMuted has to accept a
    // repeat of the state a device already has.
    for (const auto &kv : m_muteStates)
        m_hooks.setMuted(kv.first, kv.second != 0);
}

Dialog_Alarm::Dialog_Alarm(const QString &caption, QWidget *parent, const DeviceExceptionHooks &hooks)
    : QWidget(parent)
    , m_hooks(hooks)
{
    // These defaults capture this pop-up, and openAlarmlist copies them into the list dialog, so
    // that dialog must not outlive the pop-up.
    if (!m_hooks.isMuted)
        m_hooks.isMuted = [this](qint64 id) { return m_muted.contains(id); };
    if (!m_hooks.setMuted)
        m_hooks.setMuted = [this](qint64 id, bool on) {
            if (on)
                m_muted.insert(id);
            else
                m_muted.remove(id);
        };
    setObjectName(QStringLiteral("Dialog_Alarm"));
    resize(252, 32);
    setMinimumSize(252, 24);
    setMaximumSize(252, 24);
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new Dialog_AlarmBar(this);
    m_bar->setObjectName(QStringLiteral("m_pTitleBar"));
    m_bar->setMinimumSize(252, 24);
    m_bar->setMaximumSize(252, 24);
    m_bar->setFrameShape(QFrame::StyledPanel);
    m_bar->setFrameShadow(QFrame::Raised);
    layout->addWidget(m_bar, 0, 0);
    connect(m_bar, &Dialog_AlarmBar::closeRequest, this, &Dialog_Alarm::closeDialog);
    connect(m_bar, &Dialog_AlarmBar::ViewAlarm, this, &Dialog_Alarm::openAlarmlist);
    m_bar->setText(caption);
}

Dialog_Alarm::~Dialog_Alarm() = default;

bool Dialog_Alarm::isMuted(qint64 deviceId) const
{
    // Called without a test because the constructor has filled it. Whoever changes it through
    // hooks() must leave it set, since calling an empty std::function throws.
    return m_hooks.isMuted(deviceId);
}

void Dialog_Alarm::addAlarmInfo(const DeviceExceptionEntry &entry)
{
    // A repeat of the same device and category replaces the waiting entry and moves to the end: a
    // notice from 10:00 that comes again at 10:05 leaves one entry, with the later time and
    // message. Another category of the same device stays as its own entry. Because a repeat is
    // removed on arrival, there is at most one match to find.
    for (int i = 0; i < m_pending.size(); ++i) {
        const DeviceExceptionEntry &p = m_pending.at(i);
        if (p.deviceName == entry.deviceName && p.category == entry.category && p.deviceId == entry.deviceId) {
            m_pending.removeAt(i);
            break;
        }
    }
    m_pending.append(entry);
}

void Dialog_Alarm::closeDialog()
{
    m_pending.clear();
    hide();
}

namespace {
bool sameEntry(const DeviceExceptionEntry &a, const DeviceExceptionEntry &b)
{
    return a.time == b.time && a.deviceName == b.deviceName && a.category == b.category && a.message == b.message &&
           a.deviceId == b.deviceId;
}
} // namespace

void Dialog_Alarm::openAlarmlist()
{
    hide();
    // Devices muted since their notice came are dropped before the list is built. Walking from the
    // end keeps the indexes still to be visited valid after a removal.
    for (int i = m_pending.size() - 1; i >= 0; --i)
        if (m_pending.at(i).deviceId != 0 && m_hooks.isMuted && m_hooks.isMuted(m_pending.at(i).deviceId))
            m_pending.removeAt(i);
    // The modal loop goes on delivering events, so addAlarmInfo can change m_pending while the
    // list is open; the copy records what the operator was really shown.
    const QList<DeviceExceptionEntry> shown = m_pending;
    QPointer<AlarmListDialog> list = new AlarmListDialog(m_hooks);
    list->setEntries(shown);
    int result = -1;
    if (m_hooks.runModal) {
        result = m_hooks.runModal(list, this);
    } else {
        // Device exceptions are urgent: the list runs under the red
        // urgent-alarm title bar, unlike every other dialog.
        Dialog_Base frame(list, languageText(1), this, 1);
        frame.activateWindow();
        frame.raise();
        result = frame.exec();
    }
    // Just a plain close (-1) counts as seen; with another result the entries stay pending for the
    // next opening.
    if (result == -1) {
        // All five fields are compared here, unlike in addAlarmInfo. An entry replaced by a newer
        // notice while the list was open differs in time or message, so the newer one stays
        // pending.
        for (const DeviceExceptionEntry &e : shown)
            for (int i = 0; i < m_pending.size(); ++i)
                if (sameEntry(m_pending.at(i), e)) {
                    m_pending.removeAt(i);
                    break;
                }
        hide();
    }
    delete list.data(); // null when the frame that took it as its child deleted it
}
