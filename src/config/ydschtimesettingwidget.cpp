/*
 * Builds the form that edits one day's recording ranges and hands the result back to the schedule
 * board. What the user changes in the rows and day buttons stays in those controls until
 * SaveConfigSlot collects it into timeRanges and the selected days. Saving and cancelling both end
 * in doneRequest, with 1 or -1, and the factory set by installScheduleTimeEditor takes only 1 as
 * accepted.
 */
#include "ydschtimesettingwidget.h"

#include "language_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include "dialog_base.h"
#include "ydscheduleboard.h"

namespace {
constexpr int kTimeSettingTitleText = 2943;
}

// The starting range and tick are also kept in m_initial and m_initialChecked, which later edits
// leave alone. Rows count from 0 but are labelled from 1.
ydSchTimeItem::ydSchTimeItem(int row, const TimeSegment &range, bool checked, QWidget *parent)
    : QWidget(parent), m_row(row), m_initial(range), m_initialChecked(checked)
{
    auto *l = new QHBoxLayout(this);
    l->setSpacing(10);
    QString label = languageText(2945);
    label.replace(QLatin1String("%1"), QString::number(row + 1));
    // The box carries the row's name, so that it says what it switches.
    m_check = new QCheckBox(label, this);
    m_check->setChecked(checked);
    m_begin = new QTimeEdit(range.begin, this);
    m_end = new QTimeEdit(range.end, this);
    for (QTimeEdit *e : {m_begin, m_end}) {
        e->setDisplayFormat(QStringLiteral("hh:mm"));
        e->setMinimumWidth(75);
    }
    l->addWidget(m_check);
    l->addWidget(m_begin);
    l->addWidget(new QLabel(QStringLiteral("----"), this));
    l->addWidget(m_end);
}

TimeSegment ydSchTimeItem::timeRange() const { return {m_begin->time(), m_end->time()}; }

bool ydSchTimeItem::isChecked() const { return m_check->isChecked(); }

ydSchTimeSettingWidget::ydSchTimeSettingWidget(int day, const QList<TimeSegment> &ranges, QWidget *parent)
    : Widget_DialogBase(parent), m_day(day), timeRanges(ranges)
{
    auto *column = new QVBoxLayout(this);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(10);
    for (int i = 0; i < kRows; ++i) {
        // Two given ranges fill and tick rows 0 and 1; rows 2 to 7 show 00:00 to 23:59 but stay
        // unticked, so that saving skips them.
        const bool given = ranges.size() > i;
        auto *item = new ydSchTimeItem(i, given ? ranges.at(i) : TimeSegment{QTime(0, 0), QTime(23, 59)}, given, this);
        m_items << item;
        rows->addWidget(item, 0, Qt::AlignHCenter);
    }
    column->addLayout(rows);
    auto *days = new QHBoxLayout;
    days->addWidget(new QLabel(languageText(2942), this));
    for (int d = 0; d < 7; ++d) {
        // texts: 1214-1220
        auto *b = new QPushButton(languageText(1214 + d), this);
        b->setObjectName(QStringLiteral("RecordButton"));
        b->setCheckable(true);
        if (d == day) {
            // The edited day is always part of the result.
            b->setChecked(true);
            // A disabled button still reports itself as checked, so SaveConfigSlot collects this
            // day too: day 2 with button 4 pressed gives 2 and 4.
            b->setEnabled(false);
        }
        m_dayButtons << b;
        days->addWidget(b);
    }
    column->addLayout(days);
    m_save = new QPushButton(languageText(221), this);
    m_cancel = new QPushButton(languageText(28), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    for (QPushButton *b : {m_save, m_cancel}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumHeight(35);
    }
    column->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &ydSchTimeSettingWidget::SaveConfigSlot);
    connect(m_cancel, &QPushButton::clicked, this, &ydSchTimeSettingWidget::CancelConfigSlot);
}

void ydSchTimeSettingWidget::SaveConfigSlot()
{
    QList<int> days;
    for (int d = 0; d < m_dayButtons.size(); ++d)
        if (m_dayButtons.at(d)->isChecked())
            days << d;
    if (days.isEmpty())
        return;
    m_selectedDays = days;
    QList<TimeSegment> kept;
    for (const ydSchTimeItem *item : qAsConst(m_items))
        if (item->isChecked()) {
            const TimeSegment r = item->timeRange();
            // A range must end after it begins: 22:00 to 06:00 is dropped, not carried past
            // midnight, and so is 08:00 to 08:00.
            if (r.begin < r.end)
                kept << r;
        }
    timeRanges = mergeTimeSpans(kept);
    // The rows may be filled in any order: 14:00 in row 0 and 08:00 in row 1 are stored with 08:00
    // first.
    std::sort(timeRanges.begin(), timeRanges.end(),
              [](const TimeSegment &a, const TimeSegment &b) { return a.begin < b.begin; });
    emit doneRequest(1, nullptr);
}

void ydSchTimeSettingWidget::CancelConfigSlot() { emit doneRequest(-1, nullptr); }

void installScheduleTimeEditor()
{
    ydScheduleFrame::setTimeEditorFactory([](QWidget *parent, int day, const QList<TimeSegment> &segments) {
        ScheduleTimeEditorResult r;
        auto *editor = new ydSchTimeSettingWidget(day, segments);
        Dialog_Base dialog(editor, languageText(kTimeSettingTitleText), parent);
        dialog.setModal(true);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        r.accepted = dialog.exec() == 1;
        // Read while the dialog still exists. After a cancel the segments are those passed in and
        // the days are empty, because only a completed save writes either.
        r.segments = editor->timeRanges;
        r.days = editor->selectedDays();
        return r;
    });
}
