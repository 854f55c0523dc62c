#include "ydpieproportionitem.h"
#include "outside_text.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

void YdPieProportionItem::setupForm(Form &f, QWidget *w)
{
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("YdPieProportionItem"));
    w->resize(400, 30);
    w->setMinimumHeight(30);
    w->setWindowTitle(QStringLiteral("Form"));
    f.gridLayout = new QGridLayout(w);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.gridLayout->setSpacing(0);
    f.gridLayout->setContentsMargins(0, 0, 0, 0);
    const struct {
        QLabel **label;
        const char *name;
    } cells[] = {{&f.labColor, "labColor"},
                 {&f.labGroupName, "labGroupName"},
                 {&f.labPercentage, "labPercentage"},
                 {&f.labCount, "labCount"}};
    int column = 0;
    for (const auto &c : cells) {
        *c.label = new QLabel(w);
        (*c.label)->setObjectName(QLatin1String(c.name));
        f.gridLayout->addWidget(*c.label, 0, column++);
    }
    f.labColor->setFixedSize(25, 25);
    QMetaObject::connectSlotsByName(w);
}

QString YdPieProportionItem::shareText(double share)
{
    return QStringLiteral("%1%").arg(share * 100, 0, 'f', 2);
}

QString YdPieProportionItem::swatchStyle(const QColor &colour)
{
    return QStringLiteral("background-color:rgb(%1,%2,%3);").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

void YdPieProportionItem::fillCommon(const QColor &colour, const QString &groupName)
{
    setupForm(m_form, this);
    m_form.labColor->setStyleSheet(swatchStyle(colour));
    setPlainLabelText(m_form.labGroupName, groupName);
    setMaximumWidth(kMaxRowWidth);
}

YdPieProportionItem::YdPieProportionItem(const QColor &colour, const QString &groupName, double share, int count,
                                         QWidget *parent)
    : QWidget(parent)
{
    fillCommon(colour, groupName);
    // A long group name must not push the share and count out of the row:
    // it is cut to the label's width and shown whole as the tool tip.
    const QFontMetrics fm(m_form.labGroupName->font());
    const int width = m_form.labGroupName->width();
    if (fm.horizontalAdvance(groupName) > width) {
        m_form.labGroupName->setText(
            fm.elidedText(groupName, Qt::ElideRight, width - fm.horizontalAdvance(QStringLiteral("..."))));
        m_form.labGroupName->setToolTip(plainToolTip(groupName));
    }
    m_form.labPercentage->setText(shareText(share));
    m_form.labCount->setText(QString::number(count));
}

YdPieProportionItem::YdPieProportionItem(const QColor &colour, const QString &groupName, QWidget *parent)
    : QWidget(parent)
{
    fillCommon(colour, groupName);
    m_form.labPercentage->hide();
    m_form.labCount->hide();
}
