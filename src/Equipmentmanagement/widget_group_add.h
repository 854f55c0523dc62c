#pragma once
// Asks for a group or channel name; refuses an empty name and a name that a
// sibling already has (exactly, case-sensitively; nothing is trimmed).

#include "widget_dialogbase.h"

#include <QStringList>

class QPushButton;
class ydBaseLineEdit;

class Widget_Group_Add : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_Group_Add(const QStringList &taken, QWidget *parent = nullptr);

    void setNameAndLabel(const QString &name, const QString &label, bool);
    QString text() const;

    ydBaseLineEdit *m_plinedit = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void confirm();

    QStringList m_taken;
};
