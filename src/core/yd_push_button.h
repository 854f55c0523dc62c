#pragma once
// The flat picture button of the title bar and its tabs. Its look is one
// sprite holding three frames side by side (normal, hover, pressed); a small
// state machine follows the pointer and the mouse button and decides which
// frame is visible by setting the opacities o1, o2 and o3.

#include <QPushButton>
#include <QSize>
#include <QString>

class QStateMachine;
class QState;

class YdPushButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(double o1 READ o1 WRITE setO1)
    Q_PROPERTY(double o2 READ o2 WRITE setO2)
    Q_PROPERTY(double o3 READ o3 WRITE setO3)

public:
    YdPushButton(const QString &imagePath, const QSize &frameSize, QWidget *parent = nullptr);
    explicit YdPushButton(QWidget *parent = nullptr);

    // Changes the sprite; an empty tool tip keeps the previous one.
    void setImage(const QString &imagePath, const QSize &frameSize, const QString &toolTip = QString());

    double o1() const { return m_o1; }
    double o2() const { return m_o2; }
    double o3() const { return m_o3; }
    void setO1(double v) { m_o1 = v; update(); }
    void setO2(double v) { m_o2 = v; update(); }
    void setO3(double v) { m_o3 = v; update(); }

    QString imagePath() const { return m_imagePath; }
    QSize frameSize() const { return m_frameSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildStateMachine();

    double m_o1 = 1;
    double m_o2 = 0;
    double m_o3 = 0;
    QString m_imagePath;
    QSize m_frameSize;
    QStateMachine *m_machine = nullptr;
};
