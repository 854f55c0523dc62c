/*
 * Asks for a plan name and hands it back only once it passes the checks. The validator and the
 * length handler limit what can be entered, while onOk tests for an empty or taken name and keeps
 * the dialog open on failure. Results leave through doneRequest, 1 for accepted and -1 for
 * cancelled, which ask() sees as the return value of exec().
 */
#include "ydmodifynamedialog.h"

#include "dialog_base.h"
#include "language_text.h"
#include "previewenv.h"
#include "ydlineedit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

YdModifyNameDialog::YdModifyNameDialog(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("YdModifyNameDialog"));
    setFixedSize(300, 150);
    auto *grid = new QGridLayout(this);
    grid->setVerticalSpacing(0);
    auto *box = new QVBoxLayout;
    box->setSpacing(20);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(languageText(717), this);
    label->setObjectName(QStringLiteral("m_pLabName"));
    label->setMinimumSize(80, 23);
    m_edit = new ydBaseLineEdit(this);
    m_edit->setObjectName(QStringLiteral("m_pEditName"));
    m_edit->setMinimumSize(160, 35);
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")), m_edit));
    row->addWidget(label);
    row->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_ok = new QToolButton(this);
    m_ok->setObjectName(QStringLiteral("m_pBtnOK"));
    m_ok->setText(languageText(715));
    m_cancel = new QToolButton(this);
    m_cancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_cancel->setText(languageText(28));
    for (QToolButton *b : {m_ok, m_cancel}) {
        b->setMinimumSize(60, 35);
        buttons->addWidget(b);
    }
    box->addLayout(row);
    box->addLayout(buttons);
    grid->addLayout(box, 0, 0, Qt::AlignCenter);
    // Cuts whatever goes past kMaxLength, so a pasted text of 40 characters keeps its first 32.
    // The blocker stops the inner setText from raising textChanged again.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.size() > kMaxLength) {
            const QSignalBlocker quiet(m_edit);
            m_edit->setText(text.left(kMaxLength));
        }
    });
    connect(m_ok, &QToolButton::clicked, this, &YdModifyNameDialog::onOk);
    connect(m_cancel, &QToolButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
}

// The comparison in onOk is against namesInUse alone. When renaming, the list must therefore leave
// out the plan's own name, or confirming it unchanged is refused.
void YdModifyNameDialog::setNames(const QStringList &namesInUse, const QString &current)
{
    m_names = namesInUse;
    m_edit->setText(current);
}

QString YdModifyNameDialog::name() const { return m_edit->text(); }

// The empty test is needed because the validator rates an empty field as merely incomplete and
// does not prevent it. The name comparison is case-sensitive: "Tour1" passes beside "tour1".
void YdModifyNameDialog::onOk()
{
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        YdPreviewEnv::instance()->showMessage(languageText(284), false);
        return;
    }
    if (m_names.contains(text)) {
        YdPreviewEnv::instance()->showMessage(languageText(283), false);
        return;
    }
    emit doneRequest(1, nullptr);
}

// The name is read while dlg is still in scope, since the content was handed to it. An accepted
// name is never empty, so callers can tell a cancel by isEmpty().
QString YdModifyNameDialog::ask(const QString &title, const QStringList &namesInUse, const QString &current,
                                QWidget *parent)
{
    auto *content = new YdModifyNameDialog;
    content->setNames(namesInUse, current);
    Dialog_Base dlg(content, title, parent);
    if (dlg.exec() != 1)
        return QString();
    return content->name();
}
