#include "qbarcode.h"

#include "widgets_env.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <qrencode.h>

struct QBarcode::Symbol {
    QRcode *code;
    ~Symbol() { QRcode_free(code); }
};

namespace {

// Modules of light margin around the symbol, as the QR standard asks.
constexpr int kQuietModules = 4;
// The side of the symbol itself; the white square adds the margin to it.
constexpr int kSymbolSide = 90;

// The white square's side for a symbol of n modules (none: 0).
int areaSide(int n)
{
    if (n <= 0)
        return kSymbolSide;
    return qRound(double(kSymbolSide) * (n + 2 * kQuietModules) / n);
}

// The drawing area paints the symbol itself. Painted on the parent under a
// plain child widget, the symbol was covered: the skin's style sheet gives
// every plain QWidget its dark background.
class SymbolArea : public QWidget {
public:
    explicit SymbolArea(QBarcode *code)
        : QWidget(code)
        , m_code(code)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_code->paintSymbol(p);
    }

private:
    QBarcode *m_code;
};

} // namespace

QBarcode::QBarcode(QWidget *parent)
    : QWidget(parent)
{
    m_area = new SymbolArea(this);
    m_area->setFixedSize(areaSide(0), areaSide(0));
    auto *layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_area);
    layout->addStretch();
}

QBarcode::~QBarcode()
{
    delete m_code;
}

void QBarcode::setText(const QString &text)
{
    m_text = text;
    delete m_code;
    m_code = nullptr;
    const QByteArray utf8 = text.toUtf8();
    if (QRcode *code = QRcode_encodeString(utf8.constData(), 2, QR_ECLEVEL_H, QR_MODE_8, 1))
        m_code = new Symbol{code};
    const int side = areaSide(symbolWidth());
    m_area->setFixedSize(side, side);
    updateGeometry();
    m_area->update();
}

int QBarcode::symbolWidth() const
{
    return m_code ? m_code->code->width : 0;
}

bool QBarcode::isDark(int i, int j) const
{
    const int n = symbolWidth();
    if (n <= 0 || i < 0 || j < 0 || i >= n || j >= n)
        return false;
    return m_code->code->data[i * n + j] & 1;
}

// Four pixels a module (a module a pixel at the least), but never less
// than the white square with its margin needs: a smaller hint cut the
// square off in the dialog.
QSize QBarcode::sizeHint() const
{
    if (!m_code)
        return QSize(50, 50).expandedTo(QWidget::sizeHint());
    const int n = m_code->code->width > 0 ? m_code->code->width : 1;
    return QSize(4 * n, 4 * n).expandedTo(QWidget::sizeHint());
}

QSize QBarcode::minimumSizeHint() const
{
    if (!m_code)
        return QSize(50, 50).expandedTo(QWidget::minimumSizeHint());
    return QSize(m_code->code->width, m_code->code->width).expandedTo(QWidget::minimumSizeHint());
}

QRectF QBarcode::symbolRect() const
{
    const QRectF area(QPointF(0, 0), QSizeF(m_area->size()));
    const int n = symbolWidth() > 0 ? symbolWidth() : 1;
    const double module = area.width() / (n + 2 * kQuietModules);
    return area.adjusted(kQuietModules * module, kQuietModules * module, -kQuietModules * module,
                         -kQuietModules * module);
}

void QBarcode::paintSymbol(QPainter &p) const
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(QPointF(0, 0), QSizeF(m_area->size())));
    if (!m_code)
        return;
    const int n = m_code->code->width > 0 ? m_code->code->width : 1;
    const QRectF target = symbolRect();
    const double mw = target.width() / n;
    const double mh = target.height() / n;
    p.setBrush(Qt::black);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (m_code->code->data[i * n + j] & 1)
                p.drawRect(QRectF(target.x() + j * mw, target.y() + i * mh, mw, mh));
}

Widget_QBarcode::Widget_QBarcode(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_QBarcode"));
    resize(300, 200);
    setMinimumSize(300, 200);
    setWindowTitle(QStringLiteral("Form"));
    auto *grid2 = new QGridLayout(this);
    grid2->setObjectName(QStringLiteral("gridLayout_2"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(wText(580), this);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedWidth(50);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("m_pP2PShowEdit"));
    m_edit->setReadOnly(true);
    m_edit->setMinimumSize(165, 23);
    row->addWidget(label);
    row->addWidget(m_edit);
    grid2->addLayout(row, 0, 0);

    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addItem(new QSpacerItem(17, 17, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    m_code = new QBarcode(this);
    m_code->setObjectName(QStringLiteral("m_pQBarcode"));
    m_code->setMinimumSize(100, 100);
    grid->addWidget(m_code, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    grid2->addLayout(grid, 1, 0);
    // The dialog frame's style sheet addresses its content by this name.
    setObjectName(QStringLiteral("Mydialogwidget"));
}

void Widget_QBarcode::setCode(const QString &id, const QString &text)
{
    m_edit->setText(id);
    m_code->setText(text.isEmpty() ? id : text);
}
