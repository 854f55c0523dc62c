#pragma once
// A pie of counts, one slice per entry in key order, with an optional legend
// beside it, a title in the top-left corner and the Total / Average buttons
// in the bottom-right corner. In average mode the owner computes the averages
// (signal getAverage) and hands them back with setPieData(..., false).

#include <QColor>
#include <QList>
#include <QMap>
#include <QRect>
#include <QWidget>

class QGridLayout;
class QLabel;
class QRadioButton;
class QVBoxLayout;

class ydHollowPieChart : public QWidget {
    Q_OBJECT
public:
    struct Form {
        QGridLayout *gridLayout = nullptr;
        QWidget *m_pPieChart = nullptr;
        QWidget *m_widget = nullptr;
        QGridLayout *gridLayout_2 = nullptr;
        QVBoxLayout *verticalLayout = nullptr;
        QRadioButton *m_pBtnTotal = nullptr;
        QRadioButton *m_pBtnAverage = nullptr;
        QLabel *m_pLabTitle = nullptr;
    };

    explicit ydHollowPieChart(QWidget *parent = nullptr);
    ~ydHollowPieChart() override;

    void setPieData(QMap<quint64, double> values, double total, bool store);
    void setColors(const QList<QColor> &colours) { m_colors = colours; }
    void setTitle(const QString &text);
    void setLegendVisible(bool on) { m_showLegend = on; }
    // Legend names of single slices by key; a slice without one reads the
    // slice word and its key + 1 (a channel's name is no number: an IP
    // channel of a hybrid recorder is not the channel of its index).
    void setSliceNames(const QMap<quint64, QString> &names) { m_sliceNames = names; }
    void applyStaticStyle();
    void showAverageOnly();

    const Form &form() const { return m_form; }
    QMap<quint64, double> values() const { return m_values; }
    QMap<quint64, double> storedValues() const { return m_storedValues; }
    double total() const { return m_total; }
    qint64 sum() const { return m_sum; }

    // What one repaint draws, in the chart's own coordinates.
    struct Slice {
        QColor colour;
        int start = 0; // sixteenths of a degree, counter-clockwise from three o'clock
        int span = 0;
        bool disc = false; // the grey disc of a pie without slices
    };
    struct LegendLine {
        QColor colour;
        QRect swatch;
        QRect textRect;
        QString text;
    };
    struct Layout {
        QRect pie;
        QList<Slice> slices; // a single full grey disc when nothing is drawn
        QList<LegendLine> legend;
    };
    Layout layoutFor(const QRect &area) const;

    static QColor emptyColour() { return QColor(102, 102, 153); }
    static QColor fallbackColour() { return QColor(66, 233, 125); }

    // Text put in front of every legend line without a slice name.
    QString m_sliceWord;

signals:
    void getAverage(QMap<quint64, double> values, double total);

public slots:
    void setMovepos();
    void onTotalClicked();
    void onAverageClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setWindowColour(const QColor &colour);

    Form m_form;
    double m_total = 0;
    qint64 m_sum = 0; // 64-bit: counts of a year add up
    QMap<quint64, double> m_values;
    QList<QColor> m_colors;
    QMap<quint64, double> m_storedValues;
    bool m_showLegend = true;
    QMap<quint64, QString> m_sliceNames;
};
