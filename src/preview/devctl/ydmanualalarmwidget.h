#pragma once
// The manual alarm output pop-up: one row with an on/off switch per alarm
// output of a recorder (its own outputs and its cameras' outputs); every
// switch change writes the states of all outputs back to the device.

#include "deviceiteminfo.h"
#include "ydpopupdialog.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

class DeviceIteminfo;
class QLabel;
class QListWidget;
class YdAlarmConfigBtn;

struct AlarmOutputEntry {
    QString name;
    bool state = false;
};

// Local outputs first in numeric order, then camera outputs by channel and
// output number; other names by plain text.
bool compareAlarmOutputNames(const QString &a, const QString &b);

class ydManualItem : public QWidget {
    Q_OBJECT
public:
    ydManualItem(const QString &name, bool state, QWidget *parent = nullptr);
    QPair<QString, bool> getState() const;
    YdAlarmConfigBtn *switchButton() const { return m_switch; }
    QLabel *nameLabel() const { return m_label; }
    // Puts the switch back without reporting a change.
    void restoreState(bool on);

signals:
    void sendAlarmChange();

private:
    QLabel *m_label = nullptr;
    YdAlarmConfigBtn *m_switch = nullptr;
    bool m_restoring = false;
};

class ydmanualAlarmWidget : public ydpopupwidget {
    Q_OBJECT
public:
    explicit ydmanualAlarmWidget(QWidget *parent = nullptr);
    void setDevice(DeviceIteminfo *device, const QJsonObject &reply);
    void fillOutputs(const QJsonObject &reply);
    void addOutputRow(const QString &name, bool state);

    QListWidget *list() const { return m_list; }
    QLabel *label() const { return m_label; }
    // The rows in list order.
    QList<ydManualItem *> rows() const;

public slots:
    void BtnAlarmStateChange();
    void analyseManualinfo(int index, QJsonObject reply, int res);

private:
    QLabel *m_label = nullptr;
    QListWidget *m_list = nullptr;
    QPointer<DeviceIteminfo> m_device;
    // Rows by output name as the device names it (so that two outputs whose
    // shown names are equal stay apart), in list order.
    QList<QPair<QString, ydManualItem *>> m_rows;
    // The states last confirmed by the device; a refused Set returns to them.
    QList<bool> m_confirmed;
    // The states of the Set on its way; a change meanwhile marks dirty.
    QList<bool> m_sent;
    bool m_inFlight = false;
    bool m_dirty = false;
    void sendStates();
};
