#pragma once
// Two dialog contents that ask for a password: one checks it against a known
// password, the other hands a password of limited length back.

#include "widget_dialogbase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ydLineEdit;

// Fits a fixed-size prompt to a high-resolution screen whose height is a
// whole multiple of 1080 above 1080.
QSize scaledPromptSize(const QSize &size, const QSize &screen);

class CheckCurrentPassword : public Widget_DialogBase {
    Q_OBJECT
public:
    CheckCurrentPassword(QWidget *parent, const QString &expectedPassword);

    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The text of the last refusal tip (empty when none was shown).
    QString lastTip() const { return m_lastTip; }

private slots:
    void OnBtnOkClicked();
    void OnBtnCancelClicked();

private:
    QString m_expected;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_lastTip;
};

class ydinputpsdwidget : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydinputpsdwidget(QWidget *parent = nullptr);

    void setLengthRange(int min, int max);

    QString password;

    ydLineEdit *lineEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QAction *eyeAction() const { return m_eye; }

private slots:
    void onOkClicked();
    void onCancelClicked();
    void ShowpassWord();

private:
    int m_min = 6;
    int m_max = 32;
    ydLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QAction *m_eye = nullptr;
};
