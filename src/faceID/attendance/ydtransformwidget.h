#pragma once
// A card that turns about its vertical axis: it paints its front or back
// page rotated by an animated angle. The make-up dialog turns its editing
// panel with it.

#include <QMap>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

class ydTransformWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double tranformY READ tranformY WRITE setTranformY NOTIFY tranformYChanged)
public:
    explicit ydTransformWidget(QWidget *parent = nullptr);

    void setFrontWidget(QWidget *w);
    void setBackWidget(QWidget *w);
    double tranformY() const { return m_tranformY; }
    void setTranformY(double angle);
    void startAnimation();

    QPropertyAnimation *animation() const { return m_animation; }
    // The page the current angle shows ("front" or "back").
    QString shownPage() const;

signals:
    void tranformYChanged();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    double m_tranformY = 0;
    QMap<QString, QPointer<QWidget>> m_pages;
    QPropertyAnimation *m_animation = nullptr;
};
