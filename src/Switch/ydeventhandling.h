#pragma once
// The switch alarm dialog's content: the rows of one switch from the
// program's switch alarm model, with a check box per row (and one in the
// header for all), and a button that removes the checked rows.

#include "widget_dialogbase.h"

class DeviceIteminfo;
class QPushButton;
class QTableView;
class YdEquipmentHeadView;
class ydEventHandlingModel;

class ydEventHandling : public Widget_DialogBase {
    Q_OBJECT
public:
    // `model` is the program's switch alarm model.
    ydEventHandling(DeviceIteminfo *device, const QString &switchName, ydEventHandlingModel *model,
                    QWidget *parent = nullptr);

    QPushButton *clearButton() const { return m_pBtnClear; }
    QTableView *table() const { return m_pTableViewEvent; }
    YdEquipmentHeadView *header() const { return m_header; }
    QString switchName() const { return m_switchName; }

private:
    DeviceIteminfo *m_device;
    QString m_switchName;
    QPushButton *m_pBtnClear = nullptr;
    QTableView *m_pTableViewEvent = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
};
