#pragma once
// The circular direction pad of the PTZ panels: eight direction zones on a
// ring and a centre zone. A press or release at a position becomes a zone
// code and a command text; the pad shows the matching cell of its sprite
// picture and leaves it to the panel to decide what to send.

#include <QStringList>
#include <QWidget>

class PTZPushButton : public QWidget {
    Q_OBJECT
public:
    // The panels' sprites: two rows of five cells of this size.
    static constexpr int kCellSize = 144;
    explicit PTZPushButton(QWidget *parent = nullptr);

    // Sets the sprite picture and shows its cell 0.
    void setDiscImage(const QString &path, int cellSize);
    // Zone of a position in pad coordinates: 1..9, or 0 for none.
    int zoneAt(const QPointF &pos) const;
    QString discImage() const { return m_path; }
    QStringList cells() const { return m_cells; }
    // The cell currently shown (0 idle).
    int shownCell() const { return m_shown; }
    static QString commandOf(int zone);
    // The flag the next centre press carries (shared by every pad).
    static bool centreToggle();

signals:
    void posPtzCurise(int code, bool pressed, QString command);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void handlePointer(const QPointF &pos, bool pressed);
    void showCell(int cell);

    QString m_path;
    QStringList m_cells;
    QString m_template;
    int m_shown = 0;
    // Zone of the press being held, 0 when none.
    int m_pressed = 0;
};
