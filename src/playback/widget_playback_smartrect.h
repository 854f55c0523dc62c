#pragma once
// The motion-area selector: a translucent grid of 22 x 15 cells over the
// picture of a playback window in smart mode. The operator drags rectangles
// over it; every cell a drag covers is marked (marks only add until
// clearRect). The mask goes to the smart search as 18 words, word i for row
// i from the top, bit j for column j from the left. The selector has no
// mouse handlers: its window passes it the gestures.

#include <QFrame>
#include <QPoint>
#include <QSize>

#include <array>
#include <cstdint>

class widget_playback_SmartRect : public QFrame {
    Q_OBJECT
public:
    static constexpr int kColumns = 22;
    static constexpr int kRows = 15;
    static constexpr int kWords = 18;
    using Mask = std::array<quint32, kWords>;

    explicit widget_playback_SmartRect(QWidget *parent = nullptr);

    // The picture's size (the window places the overlay over its picture).
    void setGridSize(const QSize &size);
    void pressAt(const QPoint &point);
    void dragTo(const QPoint &point);
    void releaseGesture();

    const Mask &mask() const { return m_mask; }
    void setSmartFlag(bool on) { m_smart = on; }
    bool smartFlag() const { return m_smart; }
    void setOwner(QWidget *owner) { m_owner = owner; }

    int cellWidth() const { return m_cellW; }
    int cellHeight() const { return m_cellH; }
    int extraWidth() const { return m_extraW; }
    int extraHeight() const { return m_extraH; }
    bool dragging() const { return m_dragged; }

public slots:
    void clearRect();

signals:
    void systree();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void recompute();

    Mask m_mask{};
    bool m_pressing = false;
    bool m_dragged = false;
    QPoint m_press, m_current;
    QSize m_size{400, 300};
    int m_cellW = 0, m_cellH = 0, m_extraW = 0, m_extraH = 0;
    bool m_smart = false;
    QWidget *m_owner = nullptr;
};
