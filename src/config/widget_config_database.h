#pragma once
// The password prompt of the database bundle: for an export a new password
// of 5 to 8 digits, for an import the password the bundle was made with.

#include "widget_dialogbase.h"

class QCheckBox;
class QLabel;
class QPushButton;
class ydLineEdit;

class Widget_config_database : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Mode { Export, Import };
    explicit Widget_config_database(Mode mode = Export, QWidget *parent = nullptr);

    QString password() const;
    int databaseMask() const;

    QCheckBox *m_pChkBasic, *m_pChkAlarm, *m_pChkLocal;
    QLabel *m_pLabPassword;
    ydLineEdit *m_pLinePassword;
    QPushButton *m_pBtnOK, *m_pBtnCancel;

public slots:
    void onOKClicked();
    void onCancelClicked();

private:
    Mode m_mode;
};
