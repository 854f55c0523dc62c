/*
 * Gives dialog contents a shared base and builds a confirmation box on it. Contents report their
 * outcome through the doneRequest signal: yes, OK and the Enter keys send 0, cancel and the
 * timeout send -1. The timeout works by clicking the cancel button, so both take one path.
 * askConfirm puts the box in a frame, runs it and turns the result into a bool.
 */
#include "widget_dialogbase.h"

#include "dialog_base.h"

#include "outside_text.h"
#include "widgets_env.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

Widget_DialogBase::Widget_DialogBase(void *context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
}

Widget_DialogBase::Widget_DialogBase(QWidget *parent)
    : QWidget(parent)
{
}

void Widget_DialogBase::paintEvent(QPaintEvent *)
{
    // A QWidget subclass with its own paintEvent shows no style sheet background unless it asks
    // the style to draw PE_Widget.
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}

Widget_ConfirmBox::Widget_ConfirmBox(const QString &message, QWidget *parent, float autoCloseTenths)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Mydialogwidget"));
    setFixedSize(330, 120);

    auto *vl = new QVBoxLayout(this);
    vl->setObjectName(QStringLiteral("verticalLayout"));
    m_msg = new QLabel(this);
    m_msg->setObjectName(QStringLiteral("m_pMsg"));
    QFont f(QStringLiteral("Arial Unicode MS"));
    f.setPointSize(11);
    m_msg->setFont(f);
    m_msg->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_msg->setWordWrap(true);
    vl->addWidget(m_msg);

    auto *hl = new QHBoxLayout;
    hl->setObjectName(QStringLiteral("horizontalLayout"));
    m_yes = new QPushButton(this);
    m_yes->setObjectName(QStringLiteral("m_pBtnYes"));
    m_yes->setMinimumWidth(75);
    m_yes->setMaximumWidth(80);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("m_pBtnOk"));
    m_ok->setMaximumWidth(80);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_cancel->setMinimumWidth(75);
    m_cancel->setMaximumWidth(80);
    hl->addWidget(m_yes);
    hl->addWidget(m_ok);
    hl->addWidget(m_cancel);
    vl->addLayout(hl);

    setPlainLabelText(m_msg, message);
    connect(m_yes, &QPushButton::clicked, this, &Widget_ConfirmBox::yesRequest);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_ConfirmBox::cancelRequest);
    connect(m_ok, &QPushButton::clicked, this, &Widget_ConfirmBox::okRequest);
    // This replaces the three object names given above, so style rules or findChild calls that use
    // the earlier names don't match these buttons.
    for (QPushButton *b : {m_yes, m_ok, m_cancel})
        b->setObjectName(QStringLiteral("tablebtn"));

    m_ok->hide();
    m_timer = new QTimer(this);
    // click() works on a hidden button as long as it is enabled; the timed box relies on that,
    // since it hides cancel.
    connect(m_timer, &QTimer::timeout, m_cancel, &QPushButton::click);
    if (autoCloseTenths != -1) {
        m_cancel->hide();
        m_yes->hide();
        m_ok->show();
        // Tenths become milliseconds: 25 gives 2500. With 0 the timer isn't started and the box
        // waits for the user.
        if (autoCloseTenths != 0)
            m_timer->start(int(autoCloseTenths * 100));
    }
    m_yes->setText(wText(312));
    m_ok->setText(wText(715));
    m_cancel->setText(wText(148));
}

// In a box built without auto-close, the button that remains is cancel under the OK text, so
// clicking it still sends -1.
void Widget_ConfirmBox::showOkPrompt()
{
    m_yes->hide();
    m_cancel->setText(wText(715));
}

void Widget_ConfirmBox::yesRequest()
{
    emit doneRequest(0, nullptr);
}

void Widget_ConfirmBox::okRequest()
{
    emit doneRequest(0, nullptr);
}

void Widget_ConfirmBox::cancelRequest()
{
    emit doneRequest(-1, nullptr);
}

void Widget_ConfirmBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        emit doneRequest(0, nullptr);
    e->ignore();
}

bool askConfirm(const QString &message, const QString &title, QWidget *parent, Qt::WindowModality modality)
{
    auto *box = new Widget_ConfirmBox(message);
    Dialog_Base dlg(box, title, parent);
    if (modality != Qt::NonModal)
        dlg.setWindowModality(modality);
    dlg.activateWindow();
    dlg.raise();
    // Zero is what yes and Enter send; any other result reads as no.
    return dlg.exec() == 0;
}
