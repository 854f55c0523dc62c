/*
 * Builds the port form and turns the typed text into a quint16 only when it is a number from 1 to
 * 65535. Both buttons end in doneRequest: 1 with this widget, whose port() then holds the new
 * number, or -1 with a null pointer. Until a text is accepted, port() returns the constructor's
 * value.
 */
#include "ydcorrectionsportwidget.h"

#include "language_text.h"
#include "ydlineedit.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>

namespace {
constexpr int kTextPort = 708, kTextEdit = 2112, kTextCancel = 28, kTextPortRange = 3416;
} // namespace

ydCorrectionsPortWidget::ydCorrectionsPortWidget(quint16 port, bool show, QWidget *parent)
    : Widget_DialogBase(parent), m_port(port)
{
    setObjectName(QStringLiteral("ydCorrectionsPortWidget"));
    resize(350, 250);
    setMinimumSize(350, 250);
    setMaximumSize(400, 300);
    auto *grid = new QGridLayout(this);
    m_label = new QLabel(languageText(kTextPort), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_lineEdit = new ydBaseLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setMinimumHeight(35);
    m_lineEdit->setValidator(new QIntValidator(1, 65535, m_lineEdit));
    // Without `show` the field starts empty although m_port already holds `port`, so OK on the
    // untouched field asks for a number instead of accepting that one.
    if (show)
        m_lineEdit->setText(QString::number(port));
    m_BtnOk = new QPushButton(languageText(kTextEdit), this);
    m_BtnCancel = new QPushButton(languageText(kTextCancel), this);
    for (QPushButton *b : {m_BtnOk, m_BtnCancel}) {
        b->setMinimumSize(75, 25);
        b->setObjectName(QStringLiteral("tablebtn"));
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_BtnOk);
    buttons->addWidget(m_BtnCancel);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0, 1, 2);
    grid->addWidget(m_label, 1, 0);
    grid->addWidget(m_lineEdit, 1, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0, 1, 2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(m_BtnOk, &QPushButton::clicked, this, &ydCorrectionsPortWidget::ModifyHttpPort);
    connect(m_BtnCancel, &QPushButton::clicked, this, &ydCorrectionsPortWidget::CancelModify);
}

void ydCorrectionsPortWidget::ModifyHttpPort()
{
    const QString text = m_lineEdit->text();
    // Caught before the conversion, which fails on an empty text too, so that it gets its own
    // hint.
    if (text.isEmpty()) {
        QToolTip::showText(m_lineEdit->mapToGlobal(QPoint(0, 0)), QStringLiteral("Please enter http port"), m_lineEdit);
        return;
    }
    // The validator lets intermediate texts such as "70000" or "0" through
    // while typing. Taken as a port they would log the device in again on
    // port 0 and store it there, so the dialog stays open and says why.
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // Tested on the wide value: "70000" converts with ok set, and narrowed first it would pass as
    // port 4464.
    if (!ok || value < 1 || value > 65535) {
        QToolTip::showText(m_lineEdit->mapToGlobal(QPoint(0, 0)), languageText(kTextPortRange), m_lineEdit);
        return;
    }
    // Set before the signal, since a directly connected slot may read port() at once.
    m_port = quint16(value);
    emit doneRequest(1, this);
}

void ydCorrectionsPortWidget::CancelModify()
{
    // m_port is left as it was, whatever has been typed.
    emit doneRequest(-1, nullptr);
}
