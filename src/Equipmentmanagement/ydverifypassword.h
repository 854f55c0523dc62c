#pragma once
// Password re-entry content: one masked entry and OK. In numeric mode (the
// PIN of device-list files) the entry takes 5 to 8 digits.

#include "widget_dialogbase.h"

class QLineEdit;
class QPushButton;
class QLabel;

class ydVerifyPassWord : public Widget_DialogBase {
    Q_OBJECT
public:
    ydVerifyPassWord(QWidget *parent, int kind);

    void setNumericMode();
    // The password the entry must match; an empty text is ignored.
    void setPassword(const QString &expected);

    QString text() const;
    bool confirmed() const { return m_confirmed; }
    QLineEdit *entry() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    // The refusal shown under the entry (empty while none).
    QString refusal() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void onOk();

    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QLabel *m_hint = nullptr;
    QString m_expected;
    bool m_numeric = false;
    bool m_confirmed = false;
};
