#pragma once
// Asks for the HTTP port of a device that is logged in through its media
// port while it offers the HTTP JSON API. It only edits the number; the
// caller applies it.

#include "widget_dialogbase.h"

class QLabel;
class QPushButton;
class ydBaseLineEdit;

class ydCorrectionsPortWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    ydCorrectionsPortWidget(quint16 port, bool show, QWidget *parent = nullptr);

    // The accepted port, after the dialog ended with 1.
    quint16 port() const { return m_port; }
    ydBaseLineEdit *portEdit() const { return m_lineEdit; }
    QPushButton *okButton() const { return m_BtnOk; }
    QPushButton *cancelButton() const { return m_BtnCancel; }

private slots:
    void ModifyHttpPort();
    void CancelModify();

private:
    quint16 m_port;
    QLabel *m_label = nullptr;
    ydBaseLineEdit *m_lineEdit = nullptr;
    QPushButton *m_BtnOk = nullptr;
    QPushButton *m_BtnCancel = nullptr;
};
