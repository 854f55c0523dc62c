#pragma once
// The port attribute page of the switch settings: one row per port with its
// rate, duplex, flow control and on/off, a batch menu per column in the
// header, Save and Refresh. The page never talks to the switch: it asks the
// dialog through its signals and is handed every port record reply.

#include "ydpropertyconfigmodel.h"

#include <QJsonObject>
#include <QWidget>

class QPushButton;
class QLabel;
class QTableView;
class YdPortSwControlHeaderView;
class ydPropertyConfigDelegate;

class ydRemoteSwitchSettingAttriConfig : public QWidget {
    Q_OBJECT
public:
    explicit ydRemoteSwitchSettingAttriConfig(QWidget *parent = nullptr);

    void setPortInfo(const QJsonObject &reply);
    QJsonObject portInfoJson() const;

    QTableView *table() const { return m_table; }
    ydPropertyConfigModel *model() const { return m_model; }
    YdPortSwControlHeaderView *header() const { return m_header; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *refreshButton() const { return m_refresh; }
    const QList<PortPropertyInfo> &rows() const { return m_rows; }

signals:
    void SaveAttriConfigInfo();
    void refreshAttriConfig();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static int uplinkRatePosition(int rate);
    static int uplinkRate(int position);

    QList<PortPropertyInfo> m_rows;
    bool m_refreshFlag = false;
    bool m_gigabitHidden = false;
    QTableView *m_table = nullptr;
    ydPropertyConfigModel *m_model = nullptr;
    ydPropertyConfigDelegate *m_delegate = nullptr;
    YdPortSwControlHeaderView *m_header = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_info = nullptr;
};
