#pragma once
// A text drawn as a QR code, and the dialog content that shows a device's P2P
// identifier as text and as a QR code for a phone application to scan.

#include "widget_dialogbase.h"

#include <QWidget>

class QLineEdit;
class QPainter;

class QBarcode : public QWidget {
    Q_OBJECT
public:
    explicit QBarcode(QWidget *parent = nullptr);
    ~QBarcode() override;

    void setText(const QString &text);
    QString text() const { return m_text; }
    // Modules per side of the symbol, 0 without one.
    int symbolWidth() const;
    // Whether the module at row i, column j is dark.
    bool isDark(int i, int j) const;
    QWidget *drawingArea() const { return m_area; }
    // Where the modules lie inside the drawing area (its own coordinates):
    // a square with a light margin of four modules on every side, which
    // readers need to find the symbol (the skin's background is dark).
    QRectF symbolRect() const;
    // Paints the drawing area: the white square, then the dark modules.
    void paintSymbol(QPainter &painter) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QString m_text;
    // The encoder's symbol (owned; freed with the encoder's free function).
    struct Symbol;
    Symbol *m_code = nullptr;
    QWidget *m_area = nullptr;
};

class Widget_QBarcode : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_QBarcode(QWidget *parent = nullptr);

    void setCode(const QString &id, const QString &text);

    QLineEdit *idEdit() const { return m_edit; }
    QBarcode *barcode() const { return m_code; }

private:
    QLineEdit *m_edit = nullptr;
    QBarcode *m_code = nullptr;
};
