#include "ydaiscenefacesearch.h"

#include "language_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {

enum : int {
    TextOneDay = 909,
    TextDays = 910,
    TextThisMonth = 912,
    TextThisYear = 1359,
    TextSpan = 1392,
    TextOK = 715,
    TextCancel = 28,
};

QSpacerItem *spacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

ydAISceneFaceSearch::ydAISceneFaceSearch(QWidget *parent)
    : Widget_DialogBase(parent), m_clock([] { return QDateTime::currentDateTime(); })
{
    setupForm();
    // The skin's style sheet styles the span box and its list by this name.
    m_form.m_pComTime->setObjectName(QStringLiteral("aiscene"));
    m_form.m_pComTime->view()->setObjectName(QStringLiteral("aiscene"));
    m_form.m_pBtnOK->setObjectName(QStringLiteral("tablebtn"));
    m_form.m_pBtnCancel->setObjectName(QStringLiteral("tablebtn"));
    connect(m_form.m_pBtnOK, &QPushButton::clicked, this, &ydAISceneFaceSearch::saveSearchTime);
    connect(m_form.m_pBtnCancel, &QPushButton::clicked, this, &ydAISceneFaceSearch::cancelSearch);
}

void ydAISceneFaceSearch::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydAISceneFaceSearch"));
    resize(313, 100);
    setWindowTitle(QStringLiteral("Form"));
    Form &f = m_form;
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));

    f.horizontalLayout_2 = new QHBoxLayout();
    f.horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    f.m_pLabName = new QLabel(this);
    f.m_pLabName->setObjectName(QStringLiteral("m_pLabName"));
    f.m_pLabName->setMinimumHeight(25);
    f.m_pLabName->setText(languageText(TextSpan));
    f.horizontalLayout_2->addWidget(f.m_pLabName);
    f.m_pComTime = new QComboBox(this);
    f.m_pComTime->setObjectName(QStringLiteral("m_pComTime"));
    f.m_pComTime->setMinimumHeight(40);
    f.m_pComTime->addItem(QIcon(), QStringLiteral("1 ") + languageText(TextOneDay));
    for (int days = 2; days <= SpanLastSevenDays + 1; ++days)
        f.m_pComTime->addItem(QIcon(), QString::number(days) + QLatin1Char(' ') + languageText(TextDays));
    f.m_pComTime->addItem(QIcon(), languageText(TextThisMonth));
    f.m_pComTime->addItem(QIcon(), languageText(TextThisYear));
    f.horizontalLayout_2->addWidget(f.m_pComTime);
    f.gridLayout->addLayout(f.horizontalLayout_2, 0, 0);

    f.horizontalLayout = new QHBoxLayout();
    f.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    f.horizontalLayout->addItem(spacer());
    f.m_pBtnOK = new QPushButton(this);
    f.m_pBtnOK->setObjectName(QStringLiteral("m_pBtnOK"));
    f.m_pBtnOK->setMinimumSize(80, 30);
    f.m_pBtnOK->setText(languageText(TextOK));
    f.horizontalLayout->addWidget(f.m_pBtnOK);
    f.horizontalLayout->addItem(spacer());
    f.m_pBtnCancel = new QPushButton(this);
    f.m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    f.m_pBtnCancel->setMinimumSize(80, 30);
    f.m_pBtnCancel->setText(languageText(TextCancel));
    f.horizontalLayout->addWidget(f.m_pBtnCancel);
    f.horizontalLayout->addItem(spacer());
    f.gridLayout->addLayout(f.horizontalLayout, 1, 0);
}

void ydAISceneFaceSearch::setSpanIndex(int index)
{
    if (index > kLastAcceptedIndex)
        return;
    m_form.m_pComTime->setCurrentIndex(index >= 0 && index < kSpanCount ? index : -1);
}

int ydAISceneFaceSearch::spanIndex() const
{
    return m_form.m_pComTime->currentIndex();
}

QDateTime ydAISceneFaceSearch::spanStart(int index, const QDateTime &now)
{
    QDate day = now.date();
    if (index >= 1 && index <= SpanLastSevenDays)
        day = day.addDays(-index);
    else if (index == SpanThisMonth)
        day = day.addDays(-(day.day() - 1));
    else if (index == SpanThisYear)
        day = day.addDays(-(day.dayOfYear() - 1));
    QDateTime start = now;
    start.setDate(day);
    start.setTime(QTime(0, 0));
    return start;
}

void ydAISceneFaceSearch::saveSearchTime()
{
    const QDateTime now = m_clock();
    m_start = spanStart(spanIndex(), now);
    m_end = now;
    emit doneRequest(1, nullptr);
}

void ydAISceneFaceSearch::cancelSearch()
{
    emit doneRequest(-1, nullptr);
}
