#pragma once
// The device health page of the device-management view: a refresh button
// over the health table.

#include <QWidget>

class QPushButton;
class QTableView;
class QTimer;
class YdDeviceHealthModel;
class YdEquipmentModel;

class Widget_Device_Health : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 3000;

    explicit Widget_Device_Health(QWidget *parent = nullptr, YdEquipmentModel *devices = nullptr);

    YdDeviceHealthModel *model() const { return m_model; }
    QPushButton *refreshButton() const { return m_btnRfresh; }
    QTableView *table() const { return m_tableView; }
    // How long a refresh waits for the devices' answers.
    void setRefreshDelay(int ms);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void onRefresh();
    void onRefreshed();
    void applyColumnWidths();

    QPushButton *m_btnRfresh = nullptr;
    QTableView *m_tableView = nullptr;
    QTimer *m_timer = nullptr;
    YdDeviceHealthModel *m_model = nullptr;
};
