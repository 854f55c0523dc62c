#pragma once
// The four on/off-per-port pages of the switch settings: PoE output,
// long-distance mode, port isolation and port mirroring (which adds the
// switch's mirroring toggle, monitor port and direction). Each keeps the
// ports of the port record that concern it, in the switch's order, and
// builds a Set body holding only its own key.

#include "ydpoeorlongdistanceconfigmodel.h"

#include <QJsonObject>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QTableView;
class YdAlarmConfigBtn;
class YdPortSwControlHeaderView;
class YdXPComboBox;
class ydPOEorLongConfigDelegate;

class ydSwitchPortFlagPage : public QWidget {
    Q_OBJECT
public:
    void setPortInfo(const QJsonObject &reply);
    virtual QJsonObject portInfoJson() const;

    QTableView *table() const { return m_table; }
    ydPOEorLongDistanceConfigModel *model() const { return m_model; }
    YdPortSwControlHeaderView *header() const { return m_header; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *refreshButton() const { return m_refresh; }
    // The on/off key of this page in the port record.
    QString flagKey() const { return m_key; }

protected:
    ydSwitchPortFlagPage(QWidget *parent, int kind, const char *key, const char *tableName, QSize form);
    // Whether a port of the record has a row here.
    virtual bool keeps(const QJsonObject &port) const = 0;
    virtual void emitSave() = 0;
    virtual void emitRefresh() = 0;
    // Runs after the rows are in (mirroring: the whole-switch settings).
    virtual void afterFill(const QJsonObject &) {}
    // Row `i` of the port array is kept (mirroring lists every port).
    virtual void portSeen(const QJsonObject &, int) {}
    virtual void beforeFill() {}
    // Writes the open drop-downs into the model, so that Save sends what
    // the operator sees even while an editor still has the focus.
    void commitEditors() const;
    void connectButtons();

    QGridLayout *m_grid = nullptr;
    QTableView *m_table = nullptr;
    ydPOEorLongDistanceConfigModel *m_model = nullptr;
    ydPOEorLongConfigDelegate *m_delegate = nullptr;
    YdPortSwControlHeaderView *m_header = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_refresh = nullptr;
    QList<PortFlagInfo> m_rows;
    bool m_refreshFlag = false;
    QString m_key;
};

class ydRemoteSwitchSettingPOEportConfig : public ydSwitchPortFlagPage {
    Q_OBJECT
public:
    explicit ydRemoteSwitchSettingPOEportConfig(QWidget *parent = nullptr);
signals:
    void SavePOEportInfo();
    void refreshPOEPort();

protected:
    bool keeps(const QJsonObject &port) const override;
    void emitSave() override { emit SavePOEportInfo(); }
    void emitRefresh() override { emit refreshPOEPort(); }
};

class ydRemoteSwitchSettingLongDistance : public ydSwitchPortFlagPage {
    Q_OBJECT
public:
    explicit ydRemoteSwitchSettingLongDistance(QWidget *parent = nullptr);
signals:
    void SaveLongDisInfo();
    void refreshLongDistance();

protected:
    bool keeps(const QJsonObject &port) const override;
    void emitSave() override { emit SaveLongDisInfo(); }
    void emitRefresh() override { emit refreshLongDistance(); }
};

class ydRemoteSwitchSettingPortIsolation : public ydSwitchPortFlagPage {
    Q_OBJECT
public:
    explicit ydRemoteSwitchSettingPortIsolation(QWidget *parent = nullptr);
signals:
    void SavePortIsolationInfo();
    void refreshPortIsolation();

protected:
    bool keeps(const QJsonObject &port) const override;
    void emitSave() override { emit SavePortIsolationInfo(); }
    void emitRefresh() override { emit refreshPortIsolation(); }
};

class ydRemoteSwitchSettingPortMirroring : public ydSwitchPortFlagPage {
    Q_OBJECT
public:
    explicit ydRemoteSwitchSettingPortMirroring(QWidget *parent = nullptr);
    QJsonObject portInfoJson() const override;

    YdAlarmConfigBtn *mirroringToggle() const { return m_toggle; }
    YdXPComboBox *monitorList() const { return m_monitor; }
    YdXPComboBox *directionList() const { return m_direction; }

public slots:
    void MirroringstatusChange(bool b);
    void setChangeTable(int index);

signals:
    void SavePortMirroringInfo();
    void refreshPortMirroring();

protected:
    bool keeps(const QJsonObject &) const override { return true; }
    void emitSave() override { emit SavePortMirroringInfo(); }
    void emitRefresh() override { emit refreshPortMirroring(); }
    void beforeFill() override;
    void portSeen(const QJsonObject &port, int position) override;
    void afterFill(const QJsonObject &reply) override;

private:
    void fillDirections();
    void enableMirrorControls(bool on);

    YdAlarmConfigBtn *m_toggle = nullptr;
    YdXPComboBox *m_monitor = nullptr;
    YdXPComboBox *m_direction = nullptr;
};
