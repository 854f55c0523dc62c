#pragma once
// The alarm linkage of one crowd-control channel or group: how long the
// recorder's buzzer sounds, which alarm outputs switch and how long they
// stay switched. Values travel as text (seconds, "0" for a silent buzzer)
// and as a list of output names. OK ends the dialog with 1; closing it any
// other way is a cancel, after which the opener keeps the row as it was.

#include "widget_dialogbase.h"

#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class YdXPComboBox;
#include "ydscenepopupwidget.h"

class ydSceneAlarmWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydSceneAlarmWidget(QWidget *parent = nullptr);
    ~ydSceneAlarmWidget() override;

    void setBuzzer(const QString &value);
    void setLatchTime(const QString &value);
    void setAlarmOutData(const QString &popupName, const QStringList &all, const QStringList &selected);
    QString getBuzzer() const;
    QString getLatchTime() const;
    QStringList getAlarmOutList() const { return m_selAlarmOut; }

    YdXPComboBox *buzzerBox() const { return m_CombBuzzer; }
    YdXPComboBox *latchBox() const { return m_CombLatchTime; }
    QPushButton *alarmOutButton() const { return m_BtnAlarmOut; }
    QPushButton *okButton() const { return m_btnOk; }
    QPushButton *cancelButton() const { return m_btnCancel; }
    // The last output pop-up opened (null when closed or none).
    ydScenePopupWidget *popup() const { return m_popup; }

public slots:
    void on_m_BtnAlarmOut_clicked();
    void onAlarmOutChecked(const QString &name, int state);

private:
    QLabel *m_LabBuzzer = nullptr;
    YdXPComboBox *m_CombBuzzer = nullptr;
    QLabel *m_LabAlarmOut = nullptr;
    QPushButton *m_BtnAlarmOut = nullptr;
    QLabel *m_LabLatchTime = nullptr;
    YdXPComboBox *m_CombLatchTime = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QString m_popupName;
    QStringList m_allAlarmOut;
    QStringList m_selAlarmOut;
    QPointer<ydScenePopupWidget> m_popup;
};
