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
    // The camera the pad steers (its channel's id; 0 none). The centre
    // press starts and stops the auto scan of that camera: the flag it
    // carries is kept per camera, shared by every pad that steers it.
    void setSteeredKey(quint64 key) { m_steeredKey = key; }
    quint64 steeredKey() const { return m_steeredKey; }
    // The flag the next centre press carries for the steered camera.
    bool centreToggle() const;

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
    quint64 m_steeredKey = 0;
    // Zone of the press being held, 0 when none.
    int m_pressed = 0;
};
