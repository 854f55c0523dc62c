/*
 * Asks for one name and checks it against a list before accepting it. ask() builds the form,
 * passes it the taken names and the parent id, and runs it inside a Dialog_Base. The OK slot
 * either shows a message and keeps the form open, or stores the name and emits doneRequest with 1;
 * cancel emits -1.
 */
#include "ydchangegroupname.h"

#include "language_text.h"
#include "previewenv.h"
#include "ydlineedit.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

YdChangeGroupName::YdChangeGroupName(const QString &name, QWidget *parent)
    : Widget_DialogBase(parent), m_initial(name)
{
    setObjectName(QStringLiteral("YdChangeGroupName"));
    resize(300, 111);
    setMinimumSize(300, 100);
    auto *box = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(languageText(717), this);
    QFont f = label->font();
    f.setPointSize(11);
    label->setFont(f);
    label->setMinimumSize(80, 23);
    m_edit = new ydBaseLineEdit(this);
    m_edit->setObjectName(QStringLiteral("m_editName"));
    m_edit->setMinimumSize(160, 35);
    m_edit->setText(name);
    row->addWidget(label);
    row->addWidget(m_edit);
    box->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(languageText(715), this);
    m_ok->setObjectName(QStringLiteral("m_btnOk"));
    m_cancel = new QPushButton(languageText(28), this);
    m_cancel->setObjectName(QStringLiteral("m_btnCancel"));
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setMinimumSize(80, 30);
        buttons->addWidget(b);
    }
    box->addLayout(buttons);
    // Finds the slots by object name, on_m_btnOk_clicked for the child m_btnOk, so it has to run
    // after the buttons are named and before they are renamed.
    QMetaObject::connectSlotsByName(this);
    // Both buttons carry the same style name once connected by name.
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    m_cancel->setObjectName(QStringLiteral("tablebtn"));
}

void YdChangeGroupName::on_m_btnOk_clicked()
{
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        YdPreviewEnv::instance()->showMessage(languageText(1256), false);
        return;
    }
    if (text != m_initial && nameListContains(m_names, text)) {
        YdPreviewEnv::instance()->showMessage(languageText(1257), false);
        return;
    }
    // The accepted name joins the form's own copy of the list, which names() returns; the list
    // given to ask() stays unchanged.
    m_names << YdNameEntry{text, m_parentId};
    m_newName = text;
    emit doneRequest(1, nullptr);
}

void YdChangeGroupName::on_m_btnCancel_clicked() { emit doneRequest(-1, nullptr); }

QString YdChangeGroupName::ask(const QString &title, const QString &initial, const YdNameList &names, qint64 parentId,
                               QWidget *parent)
{
    auto *content = new YdChangeGroupName(initial);
    content->setNames(names);
    content->setParentId(parentId);
    Dialog_Base dlg(content, title, parent);
    // An empty name is never accepted, so a null result can only mean that no name was given.
    if (dlg.exec() != 1)
        return QString();
    return content->newName();
}
