/*
 * Builds the dialog's widgets and moves a week of half-hour flags between one flat byte array and
 * seven day frames, which hold the cells while they are painted. The toolbar slots hand a paint
 * mode or a whole-day operation on to all seven frames. A caller fills the grid with setCells and,
 * after doneRequest(0), takes the result from name and cells. Saving checks the name alone, and
 * cancelling emits -1 with no check at all.
 */
#include "ydmodifyschedule.h"

#include "language_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "ydalarmscheduleboard.h"
#include "ydclientsvgpushbtn.h"
#include "ydlineedit.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstring>

namespace {

QPushButton *textButton(int text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(languageText(text), parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setProperty("formName", QString::fromLatin1(name));
    return b;
}

QFrame *line(const QString &name, QWidget *parent)
{
    auto *l = new QFrame(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

YdClientSvgPushBtn *modeButton(const char *picture, int tip, QWidget *parent)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setFixedSize(24, 24);
    b->setImage(imagePath(QString::fromLatin1(picture)), QString(), 4, 2);
    b->setToolTip(languageText(tip));
    b->setCheckable(true);
    return b;
}

} // namespace

// Loads only the name; the grid waits for setCells. The name is kept a second time in
// m_initialName, because the line edit's text changes as the user types and the duplicate check
// needs the starting value.
YdModifySchedule::YdModifySchedule(QWidget *parent, int, const QString &name, const QStringList &names)
    : Widget_DialogBase(parent)
    , m_names(names)
    , m_initialName(name)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdModifySchedule"));
    resize(846, 711);
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_nameLabel = new QLabel(languageText(2453), this);
    m_nameLabel->setObjectName(QStringLiteral("m_labSchName"));
    m_name = new ydBaseLineEdit(this);
    m_name->setObjectName(QStringLiteral("m_pEditName"));
    m_name->setFixedWidth(200);
    m_name->setMaxLength(kMaxNameLength);
    m_name->setText(name);
    m_draw = modeButton("preview/CtrBar_color", 919, this);
    m_draw->setChecked(true);
    m_erase = modeButton("preview/schClear", 969, this);
    m_modes = new QButtonGroup(this);
    // Exclusive: a click on the button already checked leaves it checked, so one of the two modes
    // is on at any time.
    m_modes->setExclusive(true);
    m_modes->addButton(m_draw);
    m_modes->addButton(m_erase);
    m_selectAll = textButton(227, "m_btnSelectAll", this);
    m_reverse = textButton(1025, "m_btnReverse", this);
    m_clearAll = textButton(1265, "m_btnClearAll", this);
    top->addWidget(m_nameLabel);
    top->addWidget(m_name);
    top->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{m_draw, m_erase, m_selectAll, m_reverse, m_clearAll})
        top->addWidget(w);
    v->addLayout(top);
    v->addWidget(line(QStringLiteral("line"), this));
    static const char *const frames[kDays] = {"m_frameSun", "m_frameMon", "m_frameTue", "m_frameWed",
                                              "m_frameThu", "m_frameFri", "m_frameSat"};
    // The loop index is the day number used throughout, 0 for Sunday, and picks object name,
    // caption and array slot together: d = 6 gives m_frameSat and text 532.
    for (int d = 0; d < kDays; ++d) {
        m_days[d] = new YdAlarmScheduleFrame(this);
        m_days[d]->setObjectName(QString::fromLatin1(frames[d]));
        // texts: 526-532
        m_days[d]->setDayText(languageText(526 + d));
        // A day without periods spells none: its periods line stays hidden.
        QLabel *times = m_days[d]->timesLabel();
        times->setVisible(!times->text().isEmpty());
        // The label is also the context object, so the connection ends with it and the lambda
        // cannot run on a deleted label.
        connect(m_days[d]->board(), &YdAlarmScheduleBoard::changeTime, times,
                [times] { times->setVisible(!times->text().isEmpty()); });
        v->addWidget(m_days[d]);
        v->addWidget(line(QStringLiteral("line_%1").arg(d + 2), this));
    }
    m_ok = textButton(715, "m_btnOK", this);
    m_ok->setMinimumSize(70, 35);
    m_cancel = textButton(28, "m_btnCancel", this);
    m_cancel->setMinimumSize(70, 35);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(9, 0, 9, 0);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addStretch();
    bottom->addWidget(m_cancel);
    bottom->addStretch();
    v->addLayout(bottom);

    connect(m_draw, &QPushButton::clicked, this, &YdModifySchedule::onBtnSelOrClearRsp);
    connect(m_erase, &QPushButton::clicked, this, &YdModifySchedule::onBtnSelOrClearRsp);
    connect(m_selectAll, &QPushButton::clicked, this, &YdModifySchedule::onBtnSelectAllRsp);
    connect(m_reverse, &QPushButton::clicked, this, &YdModifySchedule::onBtnReverseRsp);
    connect(m_clearAll, &QPushButton::clicked, this, &YdModifySchedule::onBtnClearAllRsp);
    connect(m_ok, &QPushButton::clicked, this, &YdModifySchedule::onBtnSaveRsp);
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
}

YdModifySchedule::~YdModifySchedule() = default;

// Cuts the week into days of 48 bytes, each starting from zeros. With 100 bytes, Sunday and Monday
// are full, Tuesday (from 96) gets 4 bytes and 44 zeros, and Wednesday (from 144) onwards copies
// nothing.
void YdModifySchedule::setCells(const QByteArray &week)
{
    for (int d = 0; d < kDays; ++d) {
        char day[kCellsPerDay] = {};
        const int from = d * kCellsPerDay;
        if (from < week.size())
            std::memcpy(day, week.constData() + from, size_t(std::min(kCellsPerDay, int(week.size()) - from)));
        // Only the lowest bit counts, so a cell is exactly 0 or 1 afterwards: 3 becomes 1, 2
        // becomes 0.
        for (char &c : day)
            c = (c & 1) ? 1 : 0;
        m_days[d]->setSchedule(day);
        m_days[d]->board()->redraw();
    }
}

QByteArray YdModifySchedule::cells() const
{
    QByteArray week(kCells, '\0');
    // Day d lands at d * 48, the layout setCells reads: Wednesday fills bytes 144 to 191. Each
    // frame's schedule() must point to at least 48 bytes.
    for (int d = 0; d < kDays; ++d)
        std::memcpy(week.data() + d * kCellsPerDay, m_days[d]->schedule(), kCellsPerDay);
    return week;
}

QString YdModifySchedule::name() const { return m_name->text(); }

void YdModifySchedule::onBtnSelOrClearRsp()
{
    // Any sender but the erase button means drawing, and so does a direct call, where sender() is
    // null.
    const bool draw = sender() != m_erase;
    // An exclusive group refuses to uncheck its checked button; it is the call with true that
    // moves the mark, whichever of the two that is.
    m_draw->setChecked(draw);
    m_erase->setChecked(!draw);
    for (YdAlarmScheduleFrame *f : m_days)
        f->setPaintMode(draw);
}

void YdModifySchedule::onBtnSelectAllRsp()
{
    for (YdAlarmScheduleFrame *f : m_days)
        f->SelectAll();
}

void YdModifySchedule::onBtnReverseRsp()
{
    for (YdAlarmScheduleFrame *f : m_days)
        f->Reverse();
}

void YdModifySchedule::onBtnClearAllRsp()
{
    for (YdAlarmScheduleFrame *f : m_days)
        f->ClearAll();
}

void YdModifySchedule::onBtnSaveRsp()
{
    // Taken as typed, without trimming: blanks and letter case count in the comparison below.
    const QString entered = m_name->text();
    if (entered.isEmpty()) {
        m_name->setFocus();
        QToolTip::showText(m_name->mapToGlobal(QPoint(0, 0)), languageText(284), m_name);
        return;
    }
    for (const QString &n : m_names) {
        // The name the dialog opened with is passed over, so a template can keep it: opened as
        // "Day" with "Day" and "Night" in the list, "Day" is accepted and "Night" refused.
        if (n != m_initialName && n == entered) {
            if (Model_MsgHelper *m = Model_MsgHelper::instance())
                m->showMessage(languageText(1257), false, 0, false, 3000, true);
            // Refused even when there is no message helper to say so; without doneRequest the
            // entered name and cells stay for another try.
            return;
        }
    }
    emit doneRequest(0, nullptr);
}
