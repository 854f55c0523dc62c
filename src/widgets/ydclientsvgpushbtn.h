#pragma once
// Picture buttons: a push button drawn from one slice of a picture strip
// (SVG or bitmap) chosen by its state, with an optional caption.

#include <QPushButton>
#include <QRectF>

class QSvgRenderer;
class QPixmap;
class QTimer;

// Interface of the picture widgets.
class IWidgetBase {
public:
    virtual ~IWidgetBase() = default;
    virtual void setImage(const QString &path, const QString &text, int stateCount, int layout) = 0;
    virtual void setScale(double factor) = 0;
};

class YdClientSvgPushBtn : public QPushButton, public IWidgetBase {
    Q_OBJECT
public:
    // Sprite states.
    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    explicit YdClientSvgPushBtn(QWidget *parent = nullptr);
    ~YdClientSvgPushBtn() override;

    void setImage(const QString &path, const QString &text, int stateCount, int layout) override;
    void setScale(double factor) override;

    void setBtnChecked(bool checked);
    void refreshState();
    void updateSpriteState();
    // The slice of the current state, without a repaint.
    void selectSlice();
    // Sends a leave the window system missed, one second after an enter.
    void enableLeaveCheck();

    QSize sizeHint() const override;

    int spriteState() const { return m_state; }
    QRectF sliceRect() const { return m_slice; }
    QTimer *leaveCheckTimer() const { return m_leaveTimer; }

signals:
    void SendMouseEvent(bool bMouse);

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    int restingState() const;

    QPixmap *m_pixmap = nullptr;
    int m_state = 0;
    double m_sliceW = 48.0;
    double m_sliceH = 48.0;
    double m_baseW = 48.0;
    double m_baseH = 48.0;
    int m_layout = 2;
    int m_stateCount = 1;
    QString m_caption;
    QFont m_captionFont;
    QRectF m_picture;
    QRectF m_slice;
    QSvgRenderer *m_renderer = nullptr;
    bool m_hover = false;
    QTimer *m_leaveTimer = nullptr;
};
