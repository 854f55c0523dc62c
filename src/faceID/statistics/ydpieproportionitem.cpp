#include "ydpieproportionitem.h"
#include "outside_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

namespace {
constexpr int kColumnGap = 8;
} // namespace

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
    // A long group name must not push the share and count out of the row,
    // nor be cut more than the row needs: the name takes the room the share
    // and count leave (asking for none of its own), and is cut to that room
    // whenever the row is laid out again.
    m_name = groupName;
    m_cutsName = true;
    QSizePolicy namePolicy = m_form.labGroupName->sizePolicy();
    namePolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    m_form.labGroupName->setSizePolicy(namePolicy);
    m_form.gridLayout->setColumnStretch(1, 1);
    // Side by side without room between them, the share and the count read
    // as one number ("50.00%2").
    m_form.gridLayout->setHorizontalSpacing(kColumnGap);
    m_form.labGroupName->installEventFilter(this);
    m_form.labPercentage->setText(shareText(share));
    m_form.labCount->setText(QString::number(count));
    fitName();
}

void YdPieProportionItem::fitName()
{
    QLabel *label = m_form.labGroupName;
    const QFontMetrics fm(label->font());
    const int width = label->width();
    if (fm.horizontalAdvance(m_name) <= width) {
        setPlainLabelText(label, m_name);
        label->setToolTip(QString());
        return;
    }
    label->setText(fm.elidedText(m_name, Qt::ElideRight, width - fm.horizontalAdvance(QStringLiteral("..."))));
    label->setToolTip(plainToolTip(m_name));
}

bool YdPieProportionItem::eventFilter(QObject *watched, QEvent *event)
{
    if (m_cutsName && watched == m_form.labGroupName && event->type() == QEvent::Resize)
        fitName();
    return QWidget::eventFilter(watched, event);
}

YdPieProportionItem::YdPieProportionItem(const QColor &colour, const QString &groupName, QWidget *parent)
    : QWidget(parent)
{
    fillCommon(colour, groupName);
    m_form.labPercentage->hide();
    m_form.labCount->hide();
}
