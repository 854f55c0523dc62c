#pragma once
// Asks for the address range that the LAN search keeps to: a start and an
// end address whose first three octets stay equal while the operator types.

#include "widget_dialogbase.h"

class IPAddress;
class QLabel;
class QPushButton;

// What the dialog hands back on acceptance (the caller frees it).
class YdIpRange : public QObject {
    Q_OBJECT
public:
    YdIpRange(const QString &s, const QString &e) : start(s), end(e) {}
    QString start, end;
};

class Widget_Device_Online_NetFilter : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_Device_Online_NetFilter(QWidget *parent = nullptr);

    void setRange(const QString &start, const QString &end);

    IPAddress *startEditor() const { return m_start; }
    IPAddress *endEditor() const { return m_end; }
    QPushButton *searchButton() const { return m_search; }

    // "a.b.c.d" with four numbers 0 to 255 written without leading zeros.
    static bool isWellFormedAddress(const QString &text);

public slots:
    void onSearchClicked();

private:
    void followNetworkPart(IPAddress *from, IPAddress *to);

    QLabel *m_labelStart = nullptr;
    QLabel *m_labelEnd = nullptr;
    IPAddress *m_start = nullptr;
    IPAddress *m_end = nullptr;
    QPushButton *m_search = nullptr;
};
