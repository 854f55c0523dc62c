#pragma once
// The render surface of a playback window, local or remote: the player owns
// its pixels while it plays; idle, it shows the colour the build asks for.

#include <QColor>
#include <QWidget>

class Widget_Video : public QWidget {
    Q_OBJECT
public:
    explicit Widget_Video(QWidget *parent = nullptr);
    void setPlaying(bool playing);
    bool isPlaying() const { return m_playing; }
    QPaintEngine *paintEngine() const override;
    // The colour painted while idle (black unless a build option says otherwise).
    static QColor idleColour();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_playing = false;
};
