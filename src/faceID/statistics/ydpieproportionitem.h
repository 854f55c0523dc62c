#pragma once
// One legend row beside a pie chart: colour swatch, group name, the group's
// share in percent and its count. The face statistics page shows all four;
// the crowd-control statistics page shows swatch and name only.

#include <QColor>
#include <QWidget>

class QGridLayout;
class QLabel;

class YdPieProportionItem : public QWidget {
    Q_OBJECT
public:
    struct Form {
        QGridLayout *gridLayout = nullptr;
        QLabel *labColor = nullptr;
        QLabel *labGroupName = nullptr;
        QLabel *labPercentage = nullptr;
        QLabel *labCount = nullptr;
    };

    static void setupForm(Form &form, QWidget *w);

    static constexpr int kMaxRowWidth = 300;

    // The full row: `share` is a fraction (1 of 8 faces: 0.125).
    YdPieProportionItem(const QColor &colour, const QString &groupName, double share, int count,
                        QWidget *parent = nullptr);
    // Swatch and name only.
    YdPieProportionItem(const QColor &colour, const QString &groupName, QWidget *parent = nullptr);

    const Form &form() const { return m_form; }

    // "12.50%" for 0.125.
    static QString shareText(double share);
    // The swatch's style sheet for `colour`.
    static QString swatchStyle(const QColor &colour);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillCommon(const QColor &colour, const QString &groupName);
    // Shows the full name, or the name cut to the label's present width
    // with the full name as tool tip.
    void fitName();

    Form m_form;
    QString m_name;
    bool m_cutsName = false;
};
