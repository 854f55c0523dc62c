#pragma once
// The clock and processor-load panel of the title bar: time, date and a bar
// gauge of the machine's load, and on hover a tip naming who is logged in.

#include <QFrame>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QTimer;

// The load gauge: a trough with ten tick marks, filled from the left.
class myProgressBar1 : public QFrame {
    Q_OBJECT
public:
    explicit myProgressBar1(QWidget *parent = nullptr);
    void setMinimum(double v) { m_minimum = v; }
    void setMaximum(double v) { m_maximum = v; }
    void setValue(double v) { m_value = v; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double value() const { return m_value; }
    QSize sizeHint() const override { return QSize(70, 8); }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    double m_minimum = 0;
    double m_maximum = 100.0;
    double m_value = 0;
};

class YdCpuToolTip : public QFrame {
    Q_OBJECT
public:
    explicit YdCpuToolTip(QWidget *parent);
    QLabel *label1 = nullptr;
    QLabel *value1 = nullptr;
    QLabel *label2 = nullptr;
    QLabel *value2 = nullptr;
    QLabel *timeLabel = nullptr;
    QLabel *timeValue = nullptr;
};

class Widget_Cpu : public QFrame {
    Q_OBJECT
public:
    explicit Widget_Cpu(QWidget *parent = nullptr);

    // What the tip shows of the device in device-login mode.
    struct DeviceTip {
        bool valid = false;
        bool p2p = false;
        QString p2pId;
        QString address;
        int kind = -1;
        QString loginTime;
    };
    // The program hands the tip its device-login device through this.
    static void setDeviceLoginSource(std::function<DeviceTip()> source);
    // The kind of a device as the tip names it.
    static QString deviceKindText(int kind);

    bool isToolTipShown() const;
    void setLoadHidden(bool hidden);
    uint64_t load() const { return m_load; }
    myProgressBar1 *gauge() const { return m_gauge; }
    YdCpuToolTip *toolTip() const { return m_tip; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *dateLabel() const { return m_date; }
    QLabel *cpuLabel() const { return m_cpu; }
    QTimer *timer() const { return m_timer; }

public slots:
    void xytimerUpDate();
    void cpuUpDate();

protected:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    void enterEvent(QEnterEvent *e) override;
#else
    void enterEvent(QEvent *e) override;
#endif
    void leaveEvent(QEvent *e) override;

private:
    void fillToolTip();

    QLabel *m_time = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_cpu = nullptr;
    myProgressBar1 *m_gauge = nullptr;
    YdCpuToolTip *m_tip = nullptr;
    QTimer *m_timer = nullptr;
    uint64_t m_load = 0;
    uint64_t m_idle = 0, m_kernel = 0, m_user = 0;
};
