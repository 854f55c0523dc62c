#pragma once
// Password re-entry content: one masked entry and OK. With an expected
// password (the device's stored one) the entry must match it; without one
// the dialog only collects a password. In digits-only mode the entry takes 5
// to 8 digits; in pass phrase mode (device-list files) any text from a given
// length up.

#include "widget_dialogbase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ydLineEdit;

class ydVerifyPassWord : public Widget_DialogBase {
    Q_OBJECT
public:
    // Wrong entries after which the dialog gives up (ends with 0, not
    // verified), so that the stored password cannot be guessed at leisure.
    static constexpr int kMaxMisses = 5;

    ydVerifyPassWord(QWidget *parent, int kind);

    void setDigitsOnly();
    void setNumericMode() { setDigitsOnly(); }
    // An entry shorter than `minChars` characters is refused with a message
    // that names the floor (0: any length); the entry takes `maxChars` at
    // most.
    void setPassPhrase(int minChars, int maxChars);
    // The password the entry must match; an empty text keeps the earlier
    // one. Once called the dialog checks: with nothing to compare with it
    // refuses every entry instead of accepting any.
    void setPassword(const QString &expected);

    // After a run that ended with 1: the accepted entry and the flag.
    QString password() const;
    bool isVerified() const { return m_verified; }
    int misses() const { return m_misses; }

    // Older names of the callers.
    QString text() const { return password(); }
    bool confirmed() const { return isVerified(); }
    QLineEdit *entry() const;
    QPushButton *okButton() const { return m_pBtnOK; }
    // The refusal shown under the entry (empty while none).
    QString refusal() const;

public slots:
    void onOKClicked();
    void ShowpassWord();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QLabel *m_pLabPassword = nullptr;
    ydLineEdit *m_pLinePassword = nullptr;
    QPushButton *m_pBtnOK = nullptr;
    QLabel *m_hint = nullptr;
    QString m_expected;
    bool m_checking = false;
    bool m_digitsOnly = false;
    int m_minChars = 0;
    bool m_verified = false;
    int m_misses = 0;
};
