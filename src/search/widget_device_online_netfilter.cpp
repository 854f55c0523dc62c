#include "widget_device_online_netfilter.h"

#include "ipaddress.h"
#include "widgets_env.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpacerItem>

Widget_Device_Online_NetFilter::Widget_Device_Online_NetFilter(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Mydialogwidget"));
    resize(329, 115);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_labelStart = new QLabel(wText(737), this);
    m_labelStart->setObjectName(QStringLiteral("label_start"));
    m_labelEnd = new QLabel(wText(738), this);
    m_labelEnd->setObjectName(QStringLiteral("label_end"));
    for (QLabel *l : {m_labelStart, m_labelEnd}) {
        l->setMinimumSize(125, 23);
        l->setMaximumHeight(22);
    }
    m_start = new IPAddress(this);
    m_start->setObjectName(QStringLiteral("m_pWidgetIpStart"));
    m_end = new IPAddress(this);
    m_end->setObjectName(QStringLiteral("m_pWidgetIpEnd"));
    grid->addWidget(m_labelStart, 0, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    grid->addWidget(m_start, 0, 2);
    grid->addWidget(m_labelEnd, 1, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    grid->addWidget(m_end, 1, 2);
    outer->addLayout(grid, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(164, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_search = new QPushButton(wText(475), this);
    m_search->setObjectName(QStringLiteral("tablebtn"));
    m_search->setMinimumSize(75, 35);
    m_search->setMaximumHeight(25);
    buttons->addWidget(m_search);
    outer->addLayout(buttons, 1, 0);

    // The presets go in before the editors follow each other.
    m_start->setIP(QStringLiteral("192.168.1.0"));
    m_end->setIP(QStringLiteral("192.168.1.255"));
    connect(m_search, &QPushButton::clicked, this, &Widget_Device_Online_NetFilter::onSearchClicked);
    connect(m_start, &IPAddress::iptextChange, this, [this] { followNetworkPart(m_start, m_end); });
    connect(m_end, &IPAddress::iptextChange, this, [this] { followNetworkPart(m_end, m_start); });
}

void Widget_Device_Online_NetFilter::setRange(const QString &start, const QString &end)
{
    m_start->setIP(start);
    m_end->setIP(end);
}

void Widget_Device_Online_NetFilter::followNetworkPart(IPAddress *from, IPAddress *to)
{
    const QStringList reported = from->ip().split(QLatin1Char('.'));
    const QStringList other = to->ip().split(QLatin1Char('.'));
    if (reported.size() != 4 || other.size() != 4)
        return;
    QStringList joined = reported;
    joined[3] = other[3];
    const QSignalBlocker quiet(to);
    to->setIP(joined.join(QLatin1Char('.')));
}

bool Widget_Device_Online_NetFilter::isWellFormedAddress(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(
        "\\A((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])[\\.]){3}"
        "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])\\z"));
    return address.match(text).hasMatch();
}

void Widget_Device_Online_NetFilter::onSearchClicked()
{
    const QString start = m_start->ip(), end = m_end->ip();
    if (start.isEmpty() || end.isEmpty())
        return;
    if (!isWellFormedAddress(start) || !isWellFormedAddress(end)) {
        WidgetsEnv::instance().toast(wText(2410), false, 3000);
        return;
    }
    const QStringList a = start.split(QLatin1Char('.')), b = end.split(QLatin1Char('.'));
    QStringList from, to;
    for (int i = 0; i < 4; ++i) {
        // Octet by octet, not the whole address: 10.0.0.5 to 10.0.1.1 is refused.
        if (b[i].toInt() < a[i].toInt()) {
            WidgetsEnv::instance().toast(wText(2411), false, 3000);
            return;
        }
        from << QString::number(a[i].toInt());
        to << QString::number(b[i].toInt());
    }
    emit doneRequest(1, new YdIpRange(from.join(QLatin1Char('.')), to.join(QLatin1Char('.'))));
}
