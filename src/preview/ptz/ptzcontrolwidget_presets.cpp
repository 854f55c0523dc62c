// The preset table, the vendor preset view and the cruise buttons of the
// first-generation PTZ panel.

#include "ptzcontrolwidget.h"

#include "language_text.h"
#include "presetcruisedelegate.h"
#include "presetcruisemodel.h"
#include "previewenv.h"
#include "ydclientsvgpushbtn.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>

namespace {
// Limits in seconds for the interval box. The minimum is shared, and setIntervalRange picks one of
// the three maxima below.
constexpr int kMinInterval = 15;
constexpr int kVendorMaxInterval = 3600;
constexpr int kIpcMaxInterval = 240;
constexpr int kTableMaxInterval = 255;
// Longest preset name a vendor device keeps.
constexpr int kVendorNameMax = 16;
// Holds the dwell time as a plain number on the column 1 item, so no code has to parse a cell text
// such as "15s" back into seconds.
constexpr int kSecondsRole = Qt::UserRole;
// Whether a table row's preset is set; kept beside the status text so that
// an empty translation of that text does not make set presets look free.
constexpr int kSetRole = Qt::UserRole + 1;

// Preset numbers the table may set: 1-32, 35-91 and 100-255 (the others
// are reserved for camera functions).
bool settableRow(int row)
{
    // Rows count from zero, so each bound is one below its preset number: row 31 is preset 32 and
    // passes, row 33 is preset 34 and is refused, row 34 is preset 35 and passes. The -1 that
    // stands for no current row fails too.
    return (row >= 0 && row <= 31) || (row >= 34 && row <= 90) || (row >= 99 && row <= 254);
}
} // namespace

// Fills both pages of the stack once. presettable, the model and the stacked widget are used here
// without null checks, so the form must already exist, and the other preset methods rely on what
// is built here.
void PTZControlWidget::initPresetTables()
{
    QTableWidget *t = presettable;
    t->setColumnCount(3);
    t->setRowCount(kPresetRows);
    t->verticalHeader()->hide();
    QFont hf = t->horizontalHeader()->font();
    hf.setFamily(QStringLiteral("Helvetica"));
    t->horizontalHeader()->setFont(hf);
    t->setMinimumHeight(165);
    t->setColumnWidth(0, 30);
    t->setColumnWidth(1, 40);
    t->setColumnWidth(2, 115);
    t->setHorizontalHeaderLabels({languageText(154), languageText(482), languageText(265)});
    t->setShowGrid(false);
    t->setFocusPolicy(Qt::NoFocus);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAlternatingRowColors(true);
    for (int r = 0; r < kPresetRows; ++r) {
        // Pads single digits to two characters: row 0 shows "01", row 8 "09" and row 9 "10".
        const QString number = r + 1 < 10 ? tr("0") + QString::number(r + 1) : QString::number(r + 1);
        for (int c = 0; c < 3; ++c) {
            // Every cell gets an item, even an empty one, because onPresetSet, onPresetCleared and
            // setPresetTimes dereference the items of columns 1 and 2 without checking them.
            auto *item = new QTableWidgetItem(c == 0 ? number : QString());
            item->setTextAlignment(Qt::AlignCenter);
            t->setItem(r, c, item);
        }
    }
    t->setCurrentCell(0, 0);

    m_model = new presetCruiseModel(this);
    m_delegate = new presetCruiseDelegate(this);
    QTableView *v = onvifpresettable;
    v->setModel(m_model);
    v->setItemDelegate(m_delegate);
    v->resizeColumnToContents(0);
    v->resizeColumnToContents(2);
    v->setColumnWidth(0, 30);
    v->setColumnWidth(1, 50);
    v->setColumnWidth(2, 50);
    v->setColumnWidth(3, 80);
    v->setFocusPolicy(Qt::NoFocus);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, a Qt view gets mouse move events only while a button is held down.
    v->setMouseTracking(true);
    v->setMinimumHeight(145);
    v->setAlternatingRowColors(true);
    stackedWidget->setCurrentIndex(0);
}

// Gives 0 for a row that has no stored time and for a row outside the table, -1 included, so
// callers can pass currentRow() straight in.
int PTZControlWidget::storedSeconds(int row) const
{
    QTableWidgetItem *item = presettable->item(row, 1);
    return item ? item->data(kSecondsRole).toInt() : 0;
}

// Reads the flag rather than the visible text. A row outside the table has no item and counts as
// not set.
bool PTZControlWidget::presetIsSet(int row) const
{
    QTableWidgetItem *item = presettable->item(row, 2);
    return item && item->data(kSetRole).toBool();
}

// An empty confirm function counts as a yes, so the request then goes out without a question.
bool PTZControlWidget::ask() { return !confirm || confirm(languageText(23), languageText(58)); }

void PTZControlWidget::presetSite()
{
    if (!speedOk())
        return;
    const int time = PTZ_Intervals->value();
    if (m_vendorPresetMode)
        return;
    const int row = presettable->currentRow();
    if (!settableRow(row))
        return;
    // Only the request leaves here; the row is not marked as set until onPresetSet is called for
    // it. The token is 0 because rows of this table are identified by their row alone.
    emit ptzPresetCtrlReq(row, 16, time, speed(), 0, QString());
}

void PTZControlWidget::presetCall()
{
    if (!speedOk() || m_vendorPresetMode)
        return;
    const int row = presettable->currentRow();
    if (row < 0)
        return;
    emit ptzPresetCtrlReq(row, 18, storedSeconds(row), speed(), 0, QString());
}

void PTZControlWidget::presetClear()
{
    if (!speedOk() || m_vendorPresetMode)
        return;
    const int row = presettable->currentRow();
    // Any row may be cleared: the table only knows the presets set from this
    // client since it started, not those set before or from elsewhere.
    if (row < 0)
        return;
    // Read before the question, so the time sent belongs to the row as it was when the button was
    // pressed.
    const int time = storedSeconds(row);
    if (ask())
        emit ptzPresetCtrlReq(row, 17, time, speed(), 0, QString());
}

void PTZControlWidget::clearAllPreviewPoint()
{
    if (ask())
        emit ptzPresetCtrlReq(0, 26, 0, 0, 0, QString());
}

void PTZControlWidget::onPresetSet(int row)
{
    if (m_vendorPresetMode) {
        // In vendor mode the row belongs to the model behind the other view, so the fixed table
        // stays untouched.
        m_model->setPresetAdded(row, true);
        return;
    }
    if (row < 0 || row >= kPresetRows)
        return;
    QTableWidgetItem *time = presettable->item(row, 1);
    if (presettable->item(row, 2)->data(kSetRole).toBool())
        return;
    const int v = PTZ_Intervals->value();
    time->setText(QStringLiteral("%1s").arg(v));
    time->setData(kSecondsRole, v);
    presettable->item(row, 2)->setText(languageText(199));
    presettable->item(row, 2)->setData(kSetRole, true);
}

void PTZControlWidget::onPresetCleared(int row)
{
    if (m_vendorPresetMode) {
        m_model->setPresetAdded(row, false);
        return;
    }
    // The range test has to come first, since item() returns null for a row outside the table and
    // the flag test dereferences it.
    if (row < 0 || row >= kPresetRows || !presettable->item(row, 2)->data(kSetRole).toBool())
        return;
    presettable->item(row, 1)->setText(QString());
    presettable->item(row, 1)->setData(kSecondsRole, 0);
    presettable->item(row, 2)->setText(QString());
    presettable->item(row, 2)->setData(kSetRole, false);
}

void PTZControlWidget::setPresetTimes(const QMap<int, int> &times)
{
    for (int r = 0; r < kPresetRows; ++r) {
        // The map is keyed by preset number, not by row: key 5 fills row 4. Being in the map is
        // what marks a preset as set, so an entry with time 0 still shows as set with "0s".
        const auto it = times.find(r + 1);
        const bool set = it != times.end();
        presettable->item(r, 1)->setText(set ? QStringLiteral("%1s").arg(it.value()) : QString());
        // The seconds go with the text: calls, clears and the cruise take
        // them, and they are this camera's (0 where it has no time here).
        presettable->item(r, 1)->setData(kSecondsRole, set ? it.value() : 0);
        presettable->item(r, 2)->setText(set ? languageText(199) : QString());
        presettable->item(r, 2)->setData(kSetRole, set);
    }
}

void PTZControlWidget::setIntervalRange(bool ipc)
{
    const int max = m_vendorPresetMode ? kVendorMaxInterval : ipc ? kIpcMaxInterval : kTableMaxInterval;
    // Taken before setRange, which clamps the box by itself. With 300 in the box and a new maximum
    // of 240, the clamp alone would leave 240; comparing the old value resets it to 15 instead.
    const int value = PTZ_Intervals->value();
    PTZ_Intervals->setRange(kMinInterval, max);
    if (value > max || value < kMinInterval)
        PTZ_Intervals->setValue(kMinInterval);
    label_8->setText(QStringLiteral("(%1~%2)S").arg(kMinInterval).arg(max));
}

// The two arguments steer different things: sdkFamily decides which branch the preset methods
// take, while vendorTable picks the visible page and hides the shared buttons and interval box.
// The interval limits are not refreshed here, so setIntervalRange must run afterwards to follow a
// changed mode.
void PTZControlWidget::setVendorPresetMode(bool vendorTable, int sdkFamily)
{
    m_vendorPresetMode = sdkFamily != 0;
    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(m_preset_set),
                       static_cast<QWidget *>(m_preset_call), static_cast<QWidget *>(m_preset_delete),
                       static_cast<QWidget *>(label_7), static_cast<QWidget *>(label_8),
                       static_cast<QWidget *>(PTZ_Intervals)})
        w->setVisible(!vendorTable);
    stackedWidget->setCurrentIndex(vendorTable ? 1 : 0);
}

void PTZControlWidget::setVendorPresets(const QList<PtzPresetEntry> &entries, int count)
{
    m_entries = entries;
    QJsonArray rows;
    auto rowOf = [](int i, const QString &name, bool added) {
        return QJsonObject{{"no", i}, {"name", name}, {"add", added}, {"time", 15}};
    };
    // Without a usable count the entries fill the rows in list order and no placeholders are made.
    if (count <= 0) {
        for (int i = 0; i < m_entries.size(); ++i) {
            m_entries[i].row = i;
            rows.append(rowOf(i, m_entries[i].name, true));
        }
    } else {
        QList<PtzPresetEntry> placeholders;
        int cursor = 0;
        for (int i = 0; i < count; ++i) {
            // Entries must come in ascending token order, as the cursor moves on only after a
            // match. With count 4 and tokens 1 and 3, rows 0 and 2 take the real entries, and rows
            // 1 and 3 become "point 2" and "point 4".
            if (cursor < m_entries.size() && m_entries[cursor].token.toInt() == i + 1) {
                m_entries[cursor].row = i;
                rows.append(rowOf(i, m_entries[cursor].name, true));
                ++cursor;
            } else {
                PtzPresetEntry p{QStringLiteral("point %1").arg(i + 1), QStringLiteral("0"), i};
                placeholders.append(p);
                rows.append(rowOf(i, p.name, false));
            }
        }
        // Appended only after the loop, so the cursor never runs into a placeholder. The list is
        // then no longer in row order, which is why entryForRow searches by the row field.
        m_entries += placeholders;
    }
    m_model->loadPresets(rows);
}

// The pointer refers into m_entries and is good only until that list is changed or replaced.
const PtzPresetEntry *PTZControlWidget::entryForRow(int row) const
{
    for (const PtzPresetEntry &e : m_entries)
        if (e.row == row)
            return &e;
    return nullptr;
}

void PTZControlWidget::presetAdd(int row, const QString &name, int time)
{
    if (!speedOk() || row == -1)
        return;
    if (const PtzPresetEntry *e = entryForRow(row))
        emit ptzPresetCtrlReq(row, 16, time, speed(), e->token.toInt(), name);
}

void PTZControlWidget::presetCall1(int row, const QString &name, int time)
{
    if (!speedOk() || row == -1)
        return;
    if (const PtzPresetEntry *e = entryForRow(row))
        emit ptzPresetCtrlReq(row, 18, time, speed(), e->token.toInt(), name);
}

void PTZControlWidget::presetDelete(int row, const QString &name, int time)
{
    if (!speedOk() || row == -1)
        return;
    const PtzPresetEntry *e = entryForRow(row);
    if (!e)
        return;
    // Copied out before the question, because the entry pointer would dangle if the list were
    // reloaded while the question is open.
    const int token = e->token.toInt();
    if (ask())
        emit ptzPresetCtrlReq(row, 17, time, speed(), token, name);
}

void PTZControlWidget::presetRename(int row, const QString &name, int)
{
    if (!m_vendorPresetMode)
        return;
    // A name of exactly 16 characters passes; 17 is refused here and nothing is sent.
    if (name.size() > kVendorNameMax) {
        // The device keeps 16 characters: say so instead of an empty toast,
        // and show the name the device still has.
        YdPreviewEnv::instance()->showMessage(languageText(2769), false);
        if (const PtzPresetEntry *e = entryForRow(row))
            m_model->setData(m_model->index(row, 1), e->name, Qt::EditRole);
        return;
    }
    if (!speedOk() || row == -1)
        return;
    const PtzPresetEntry *e = entryForRow(row);
    if (!e)
        return;
    // The device's answer (vendorRenameAnswered) says which name the row
    // shows from now on; without one it goes back to the name before.
    m_renameRow = row;
    emit changeHikName(e->token.toInt(), name);
    // An answer given while the signal is being delivered has already reset m_renameRow to -1, so
    // this test fails. If the row is still pending when emit returns, the rename is treated as
    // refused and the old name comes back.
    if (m_renameRow == row)
        vendorRenameAnswered(false, QString());
}

void PTZControlWidget::vendorRenameAnswered(bool ok, const QString &stored)
{
    const int row = m_renameRow;
    // Cleared before the model is touched, so the rename no longer counts as pending once its
    // answer is handled.
    m_renameRow = -1;
    for (PtzPresetEntry &e : m_entries) {
        if (e.row != row)
            continue;
        // A later refused rename goes back to this name, not to the name of
        // the last load.
        if (ok)
            e.name = stored;
        m_model->setData(m_model->index(row, 1), e.name, Qt::EditRole);
        return;
    }
}

void PTZControlWidget::presetChangeCruiseTime(int, const QString &, int) {}

void PTZControlWidget::CurisePlay()
{
    if (speedOk())
        emit ptzCruiseCtrl(storedSeconds(0), true, speed());
}

void PTZControlWidget::CuriseStop()
{
    if (!speedOk())
        return;
    // With no current row the index is -1 and storedSeconds yields 0, so a stop request still goes
    // out.
    const int intervals = m_vendorPresetMode ? 15 : storedSeconds(presettable->currentRow());
    emit ptzCruiseCtrl(intervals, false, speed());
}

// Keeps exactly one of the two buttons enabled. The play and stop handlers do not call this
// themselves; they only emit their request.
void PTZControlWidget::setCruiseRunning(bool running)
{
    m_patrol_play->setEnabled(!running);
    m_patrol_stop->setEnabled(running);
}
