/*
 * Paints a pie from a map of values and keeps two sets of them: the one on show and the one last
 * stored by the owner. The buttons switch between the stored values and averages; these are
 * requested by signal and come back through the same setter with storing turned off. All geometry
 * is worked out by one const method from the shown values, and the paint handler only draws its
 * result. The buttons and title lie outside any layout, so each repaint also puts them back in
 * their corners.
 */
#include "ydhollowpiechart.h"

#include "language_text.h"
#include "statisticslook.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kFullCircle = 5760; // sixteenths of a degree

// The object names given to the inner widget, the button box and the title are used as selectors
// in the style sheet of setWindowColour, so a name changed here must be changed there too.
void buildForm(ydHollowPieChart::Form &f, QWidget *w)
{
    w->setObjectName(QStringLiteral("ydHollowPieChart"));
    w->resize(449, 305);
    w->setWindowTitle(QStringLiteral("Form"));
    f.gridLayout = new QGridLayout(w);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.gridLayout->setSpacing(0);
    f.gridLayout->setContentsMargins(0, 0, 0, 0);
    f.m_pPieChart = new QWidget(w);
    f.m_pPieChart->setObjectName(QStringLiteral("m_pPieChart"));
    f.gridLayout->addWidget(f.m_pPieChart, 0, 0);
    f.m_widget = new QWidget(f.m_pPieChart);
    f.m_widget->setObjectName(QStringLiteral("m_widget"));
    // Only a starting place: no layout manages this box inside its parent, and setMovepos moves it
    // later.
    f.m_widget->setGeometry(90, 100, 101, 52);
    f.gridLayout_2 = new QGridLayout(f.m_widget);
    f.gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    f.gridLayout_2->setHorizontalSpacing(0);
    f.gridLayout_2->setContentsMargins(0, 0, 0, 0);
    f.verticalLayout = new QVBoxLayout;
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.m_pBtnTotal = new QRadioButton(f.m_widget);
    f.m_pBtnTotal->setObjectName(QStringLiteral("m_pBtnTotal"));
    f.m_pBtnAverage = new QRadioButton(f.m_widget);
    f.m_pBtnAverage->setObjectName(QStringLiteral("m_pBtnAverage"));
    f.verticalLayout->addWidget(f.m_pBtnTotal);
    f.verticalLayout->addWidget(f.m_pBtnAverage);
    f.gridLayout_2->addLayout(f.verticalLayout, 0, 0);
    f.m_pLabTitle = new QLabel(f.m_pPieChart);
    f.m_pLabTitle->setObjectName(QStringLiteral("m_pLabTitle"));
    f.m_pLabTitle->setGeometry(0, 0, 180, 41);
    f.m_pLabTitle->setMinimumWidth(180);
    f.m_pLabTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

ydHollowPieChart::ydHollowPieChart(QWidget *parent) : QWidget(parent)
{
    buildForm(m_form, this);
    const StatisticsLook look = StatisticsLook::current();
    QString buttonStyle = QStringLiteral("color:#ffffff");
    QColor background(24, 32, 40);
    // The first scheme that matches wins. The two grey ones clear the button style, so the buttons
    // keep their inherited text colour.
    if (look.greyScheme) {
        background = QColor(119, 119, 119);
        buttonStyle.clear();
    } else if (look.darkGreyScheme) {
        background = QColor(73, 73, 73);
        buttonStyle.clear();
    } else if (look.darkScheme) {
        background = QColor(83, 83, 83);
        buttonStyle = QStringLiteral("color:#dddddd");
    }
    setWindowColour(background);
    if (!buttonStyle.isEmpty()) {
        m_form.m_pBtnTotal->setStyleSheet(buttonStyle);
        m_form.m_pBtnAverage->setStyleSheet(buttonStyle);
    }
    m_form.m_pBtnTotal->setText(languageText(1535));
    m_form.m_pBtnTotal->setChecked(true);
    m_form.m_pBtnAverage->setText(languageText(1536));
    m_form.m_pLabTitle->setStyleSheet(QStringLiteral("font-size: 25px;"));
    // The clicked signal is raised by the user but not by setChecked, so choosing a mode from
    // code, as showAverageOnly does, requests no averages.
    connect(m_form.m_pBtnTotal, &QRadioButton::clicked, this, &ydHollowPieChart::onTotalClicked);
    connect(m_form.m_pBtnAverage, &QRadioButton::clicked, this, &ydHollowPieChart::onAverageClicked);
}

ydHollowPieChart::~ydHollowPieChart() = default;

void ydHollowPieChart::setWindowColour(const QColor &colour)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::Window, colour);
    setPalette(p);
    // The pie is painted on the chart itself, under the plain widget that
    // fills it; a skin whose style sheet gives every widget a ground would
    // paint that widget (and the corner's label and buttons) over the pie,
    // and its own ground over the scheme's. The chart's own sheet names both.
    setStyleSheet(QStringLiteral("ydHollowPieChart{background-color:%1;}"
                                 "QWidget#m_pPieChart,QWidget#m_widget,QLabel#m_pLabTitle{background:transparent;}")
                      .arg(colour.name()));
}

// Replaces the colours chosen in the constructor, with white as the default ground, and hides both
// buttons. Total stays checked unless showAverageOnly was called, so stored values are then shown
// as they come.
void ydHollowPieChart::applyStaticStyle()
{
    const StatisticsLook look = StatisticsLook::current();
    QColor background(Qt::white);
    if (look.greyScheme)
        background = QColor(119, 119, 119);
    else if (look.lightGreyScheme)
        background = QColor(185, 185, 185);
    else if (look.darkGreyScheme)
        background = QColor(73, 73, 73);
    else if (look.darkScheme)
        background = QColor(40, 40, 40);
    setWindowColour(background);
    m_form.m_pBtnTotal->hide();
    m_form.m_pBtnAverage->hide();
}

void ydHollowPieChart::showAverageOnly()
{
    // The hidden Total button doubles as a mode flag: setPieData and onAverageClicked read it and
    // then show the stored values directly instead of emitting getAverage. Both buttons share a
    // parent, so checking one unchecks the other.
    m_form.m_pBtnTotal->hide();
    m_form.m_pBtnAverage->setChecked(true);
}

void ydHollowPieChart::setTitle(const QString &text)
{
    m_form.m_pLabTitle->setText(text);
    // An untitled chart (the face statistics' pie) shows no empty label.
    m_form.m_pLabTitle->setVisible(!text.isEmpty());
}

void ydHollowPieChart::setPieData(QMap<quint64, double> values, double total, bool store)
{
    // An empty map changes nothing: the earlier pie and the stored values both stay.
    if (values.isEmpty())
        return;
    qint64 sum = 0;
    // Each value is cut to a whole number before adding, just as layoutFor cuts it for its slice,
    // so the spans cannot add up to more than the circle. Values 2.9 and 1.5 give a sum of 3.
    for (double v : values)
        sum += qint64(v);
    m_sum = sum;
    m_values = values;
    update();
    // Values handed back as averages stop here. Storing them would overwrite the totals and, with
    // Average checked, emit getAverage again from within its own answer.
    if (!store)
        return;
    m_storedValues = values;
    m_total = total;
    if (!m_form.m_pBtnAverage->isChecked())
        return;
    // isHidden tells whether the button itself was hidden, and so also works before the chart is
    // first shown, when isVisible would be false for both buttons.
    if (m_form.m_pBtnTotal->isHidden())
        setPieData(m_storedValues, m_total, false);
    else
        emit getAverage(m_storedValues, m_total);
}

void ydHollowPieChart::onTotalClicked() { setPieData(m_storedValues, m_total, false); }

void ydHollowPieChart::onAverageClicked()
{
    if (m_form.m_pBtnTotal->isHidden())
        setPieData(m_storedValues, m_total, false);
    else
        emit getAverage(m_storedValues, m_total);
}

ydHollowPieChart::Layout ydHollowPieChart::layoutFor(const QRect &area) const
{
    Layout out;
    const int x0 = area.x(), y0 = area.y(), w = area.width(), h = area.height();
    const int d = w >= 500 ? 300 : 200;
    int x = x0 + (w - d) / 2;
    // The legend needs room on the right, so the pie moves left of centre. At width 449 the
    // diameter is 200 and x is 249 / 8 = 31 instead of 124; the swatches then start at 241.
    if (m_showLegend)
        x = x0 + (w >= 500 ? (w - d) / 4 : (w - d) / 8);
    const int y = y0 + (h - d) / 2;
    out.pie = QRect(x, y, d, d);
    // The state before the first values arrive: a full disc and no legend.
    if (m_sum == 0 && m_values.isEmpty()) {
        out.slices.append({emptyColour(), 0, kFullCircle, true});
        return out;
    }
    // Centres the 20-pixel legend rows on the middle of the area: with height 305 and three
    // entries they start at 122, 142 and 162.
    int ly = y0 + h / 2 - 10 * m_values.size();
    int a = 0;
    int i = 0;
    bool drew = false;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it, ++i) {
        // Colours go by position in key order, and an entry with value 0 still uses up its colour
        // and legend line, so the other slices keep theirs when a count drops to zero.
        const QColor colour = i < m_colors.size() ? m_colors.at(i) : fallbackColour();
        const qint64 v = qint64(it.value());
        if (m_showLegend) {
            LegendLine line;
            line.colour = colour;
            line.swatch = QRect(x + d + 10, ly, 10, 10);
            line.textRect = QRect(x + d + 22, ly, 130, 16);
            const auto named = m_sliceNames.constFind(it.key());
            line.text = named != m_sliceNames.cend()
                            ? QStringLiteral("%1(%2)").arg(named.value()).arg(v)
                            : m_sliceWord + QStringLiteral("%1(%2)").arg(quint64(it.key()) + 1).arg(v);
            out.legend.append(line);
            ly += 20;
        }
        if (v != 0 && m_sum != 0) {
            // Values 3 and 1 give spans of 4320 and 1440. The division rounds down, so a thin gap
            // can remain: seven equal values get 822 each, 5754 of 5760. The product is 64-bit,
            // and only the finished span is narrowed to int.
            const int span = int(v * kFullCircle / m_sum);
            out.slices.append({colour, a, span, false});
            a += span;
            drew = true;
        }
    }
    // Reached when every value was cut to 0: the legend is still listed, but the pie becomes the
    // plain disc.
    if (!drew)
        out.slices.append({emptyColour(), a, kFullCircle, true});
    return out;
}

void ydHollowPieChart::paintEvent(QPaintEvent *)
{
    const Layout l = layoutFor(rect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (const LegendLine &line : l.legend) {
        p.fillRect(line.swatch, line.colour);
        p.setPen(Qt::white);
        p.drawText(line.textRect, Qt::AlignLeft | Qt::AlignTop, line.text);
        p.setPen(Qt::NoPen);
    }
    for (const Slice &s : l.slices) {
        p.setBrush(s.colour);
        p.drawPie(l.pie, s.start, s.span);
        if (!s.disc)
            qDebug() << "ydHollowPieChart::paintEvent" << s.start + s.span;
    }
    // The painter is ended before the child widgets are moved, so no painting is active on the
    // chart at that point.
    p.end();
    setMovepos();
}

void ydHollowPieChart::setMovepos()
{
    m_form.m_widget->move(m_form.m_pPieChart->width() - m_form.m_widget->width(),
                          m_form.m_pPieChart->height() - m_form.m_widget->height());
    m_form.m_pLabTitle->move(m_form.m_pPieChart->x() + 5, m_form.m_pPieChart->y());
}
