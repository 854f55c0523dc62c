#include "dialog_emap_filteralarm.h"

#include "language_text.h"
#include "skin_paths.h"
#include "widgets_env.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

YdAlarmListItem::YdAlarmListItem(QListWidgetItem *item, int kind, const QString &text, QWidget *parent)
    : QWidget(parent), m_item(item), m_kind(kind)
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(40);
    row->setContentsMargins(10, 6, 10, 6);
    m_check = new QCheckBox(this);
    // The alarm's name beside the box is what the box stands for.
    m_check->setAccessibleName(text);
    m_label = new QLabel(text, this);
    row->addWidget(m_check);
    row->addWidget(m_label);
    row->addStretch();
    if (m_item)
        m_item->setSizeHint(QSize(sizeHint().width(), 45));
}

void YdAlarmListItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_check->toggle();
    QWidget::mousePressEvent(event);
}

const QList<QPair<int, int>> &Dialog_emap_FilterAlarm::alarmKinds()
{
    static const QList<QPair<int, int>> kinds{
        {0, 2059},  {1, 2060},  {5, 2644},  {6, 2645},  {7, 2652},  {8, 186},   {9, 2654},  {10, 2314},
        {11, 2642}, {12, 2646}, {14, 2653}, {16, 1381}, {17, 2319}, {18, 2643}, {19, 2648}, {20, 2649},
        {21, 2650}, {22, 2651}, {23, 2655}, {43, 2630}, {44, 2631}, {45, 2632}, {46, 2675}, {47, 2678},
    };
    return kinds;
}

bool Dialog_emap_FilterAlarm::isListedKind(int kind)
{
    for (const auto &k : alarmKinds())
        if (k.first == kind)
            return true;
    return false;
}

Dialog_emap_FilterAlarm::Dialog_emap_FilterAlarm(const QMap<int, bool> &states, QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Dialog_emap_FilterAlarm"));
    resize(527, 531);
    setMinimumHeight(530);
    auto *lay = new QVBoxLayout(this);
    m_listWidget = new QListWidget(this);
    m_listWidget->setObjectName(QStringLiteral("m_listWidget"));
    m_listWidget->setFocusPolicy(Qt::NoFocus);
    m_listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listWidget->setAlternatingRowColors(true);
    // The customer's dark or light look; otherwise the program's sheet.
    const ThemeFlags look = wTheme();
    if (look.darkTheme) {
        m_listWidget->setStyleSheet(QStringLiteral(
            "QListWidget{background-color:#818284;alternate-background-color:#414345;border:1px solid #1B2026;"
            "color:#ffffff;}QListWidget::item:hover,QListWidget::item:selected{background-color:#1B2026;}"));
    } else if (look.lightTheme) {
        m_listWidget->setStyleSheet(QStringLiteral(
            "QListWidget{background-color:#f5f7f8;alternate-background-color:#e7eff4;border:1px solid #336ed3;}"
            "QListWidget::item:hover,QListWidget::item:selected{background-color:#d3eefb;}"
            "QListWidget::item:selected{color:#000000;}"));
    }
    lay->addWidget(m_listWidget);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto button = [&](const char *name, int text) {
        auto *b = new QPushButton(languageText(text), this);
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setProperty("formName", QString::fromLatin1(name));
        b->setMinimumHeight(30);
        return b;
    };
    m_btnSelect = button("m_btnSelect", 227);
    m_btnReverse = button("m_btnReverse", 1025);
    m_btnClear = button("m_btnClear", 1265);
    m_FilterEdit = new QLineEdit(this);
    m_FilterEdit->setObjectName(QStringLiteral("m_FilterEdit"));
    m_FilterEdit->setPlaceholderText(languageText(475));
    QAction *search = m_FilterEdit->addAction(QIcon(imagePath(QStringLiteral("preview/Zoom"), true, QStringLiteral("svg"))),
                                              QLineEdit::TrailingPosition);
    m_btnCancel = button("m_btnCancel", 28);
    m_btnOK = button("m_btnOK", 715);
    row->addWidget(m_btnSelect);
    row->addWidget(m_btnReverse);
    row->addWidget(m_btnClear);
    row->addWidget(m_FilterEdit);
    row->addWidget(m_btnCancel);
    row->addWidget(m_btnOK);
    lay->addLayout(row);

    connect(m_FilterEdit, &QLineEdit::textChanged, this, &Dialog_emap_FilterAlarm::SearchFilter);
    connect(search, &QAction::triggered, this, &Dialog_emap_FilterAlarm::SearchFilter);
    connect(m_btnSelect, &QPushButton::clicked, this, &Dialog_emap_FilterAlarm::onBtnSelectRsp);
    connect(m_btnReverse, &QPushButton::clicked, this, &Dialog_emap_FilterAlarm::onBtnReverseRsp);
    connect(m_btnClear, &QPushButton::clicked, this, &Dialog_emap_FilterAlarm::onBtnClearRsp);
    connect(m_btnCancel, &QPushButton::clicked, this, &Dialog_emap_FilterAlarm::onBtnCancelRsp);
    connect(m_btnOK, &QPushButton::clicked, this, &Dialog_emap_FilterAlarm::onBtnOKRsp);

    const QString channel = languageText(751);
    for (const auto &k : alarmKinds()) {
        auto *item = new QListWidgetItem(m_listWidget);
        auto *w = new YdAlarmListItem(item, k.first, channel + QStringLiteral(" -- ") + languageText(k.second));
        // The first opening shows every kind; later ones what was stored.
        w->checkBox()->setChecked(states.isEmpty() || states.value(k.first, false));
        m_listWidget->setItemWidget(item, w);
        m_rows << w;
    }
}

QList<int> Dialog_emap_FilterAlarm::checkedAlarmTypes() const
{
    QList<int> out;
    for (const YdAlarmListItem *r : m_rows)
        if (r->checkBox()->isChecked())
            out << r->alarmKind();
    return out;
}

QMap<int, bool> Dialog_emap_FilterAlarm::alarmTypeStates() const
{
    QMap<int, bool> out;
    for (const YdAlarmListItem *r : m_rows)
        out.insert(r->alarmKind(), r->checkBox()->isChecked());
    return out;
}

void Dialog_emap_FilterAlarm::onBtnSelectRsp()
{
    for (YdAlarmListItem *r : m_rows)
        r->checkBox()->setChecked(true);
}

void Dialog_emap_FilterAlarm::onBtnReverseRsp()
{
    for (YdAlarmListItem *r : m_rows)
        r->checkBox()->toggle();
}

void Dialog_emap_FilterAlarm::onBtnClearRsp()
{
    for (YdAlarmListItem *r : m_rows)
        r->checkBox()->setChecked(false);
}

void Dialog_emap_FilterAlarm::onBtnCancelRsp()
{
    emit doneRequest(-1, nullptr);
}

void Dialog_emap_FilterAlarm::onBtnOKRsp()
{
    emit doneRequest(1, nullptr);
}

void Dialog_emap_FilterAlarm::SearchFilter()
{
    const QString filter = m_FilterEdit->text();
    for (YdAlarmListItem *r : m_rows) {
        const bool shown = filter.isEmpty() || r->label()->text().contains(filter, Qt::CaseInsensitive);
        r->listItem()->setHidden(!shown);
    }
}
