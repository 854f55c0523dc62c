#pragma once
// The first-run device wizard: a new installation adds its first devices
// either by LAN search (result 1) or by hand (result 0).

#include "widget_dialogbase.h"

class QLabel;
class QPushButton;

class ydWizardWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kOfferDelayMs = 600;
    enum Result { Manual = 0, Automatic = 1 };

    explicit ydWizardWidget(QWidget *parent = nullptr);

    // Whether the main window offers the wizard after start-up: the customer
    // build enables it, the operator is not logged in to a single device and
    // the device list is empty.
    static bool offered(bool enabled, bool deviceLoginMode, int deviceCount);

    QPushButton *autoButton() const { return m_pAutobtn; }
    QPushButton *manualButton() const { return m_pManualbtn; }

private:
    QLabel *m_label = nullptr;
    QPushButton *m_pAutobtn = nullptr;
    QLabel *m_Autolab = nullptr;
    QPushButton *m_pManualbtn = nullptr;
    QLabel *m_Manuallab = nullptr;
};
