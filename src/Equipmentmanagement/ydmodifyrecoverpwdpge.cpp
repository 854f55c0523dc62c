#include "ydmodifyrecoverpwdpge.h"
#include "devicesecurity.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "recoverpswinitpage.h"
#include "ydlineedit.h"
#include "ydtreeenv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

ydModifyRecoverPwdPge::ydModifyRecoverPwdPge(DeviceIteminfo *dev, QWidget *parent)
    : Widget_DialogBase(parent), m_dev(dev)
{
    setObjectName(QStringLiteral("ydModifyRecoverPwdPge"));
    setFixedSize(470, 532);
    auto *layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    auto *first = new QWidget(m_stack);
    auto *row = new QHBoxLayout(first);
    row->addWidget(new QLabel(languageText(1664), first));
    m_edit = new ydLineEdit(first);
    m_edit->setObjectName(QStringLiteral("m_pEdtPassword"));
    m_edit->setEchoMode(QLineEdit::Password);
    row->addWidget(m_edit);
    m_next = new QPushButton(languageText(860), first);
    m_next->setObjectName(QStringLiteral("tablebtn"));
    row->addWidget(m_next);
    m_stack->addWidget(first);

    m_initPage = new recoverPswInitPage(dev, m_stack);
    m_initPage->setVerifiedTransport(ydsec::overVerifiedHttps(dev));
    m_stack->addWidget(m_initPage);
    m_stack->setCurrentIndex(0);

    connect(m_next, &QPushButton::clicked, this, &ydModifyRecoverPwdPge::onNext);
    connect(m_initPage, &recoverPswInitPage::SwitchRecoverPage, this, &ydModifyRecoverPwdPge::SwitchPage);
    connect(m_initPage, &Widget_DialogBase::doneRequest, this, &Widget_DialogBase::doneRequest);
}

void ydModifyRecoverPwdPge::SwitchPage() { m_stack->setCurrentIndex(1); }

int ydModifyRecoverPwdPge::currentPage() const { return m_stack->currentIndex(); }

void ydModifyRecoverPwdPge::onNext()
{
    if (!m_dev)
        return;
    if (m_edit->text() != m_dev->m_password) {
        YdTreeEnv::instance()->showToast(languageText(851), false);
        return;
    }
    m_initPage->requestDevInfo(recoverPswInitPage::kRequestRange);
}
