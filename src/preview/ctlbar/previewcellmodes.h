#pragma once
// The picture modes of a live cell that the control bar switches besides
// the cell's own digital zoom: 3D positioning (the operator draws a
// rectangle the camera then zooms to), the fisheye display mode handed to
// the player, and the mark that the fisheye window is open for the cell.
// One object per cell video, its child, made on first use.

#include <QObject>
#include <QPoint>
#include <QRect>

#include <array>

class PreviewVideo;

class PreviewCellModes : public QObject {
    Q_OBJECT
public:
    // No dewarping.
    static constexpr int kFisheyeOff = 41;

    // The modes of a cell video (made as its child on first use); null for null.
    static PreviewCellModes *of(PreviewVideo *video);

    PreviewVideo *video() const { return m_video; }

    bool threeDOn() const { return m_threeD; }
    // On: the cell's surface shows the 3D cursor and turns each rectangle the
    // operator drags into ptzBoundRect; off: back to the normal cursor.
    void set3DPositionMode(bool on);

    // Whether the cell's stream is dewarped, and with which mode (41 when
    // not). The cell's own fisheye state decides, so that a new stream
    // (which starts without dewarping) and its first fisheye picture (which
    // applies the channel's stored mode) are seen here as well.
    int fisheyeMode() const;
    bool fisheyeOn() const;
    // Applies a display mode to the cell's open session and, when the player
    // takes it (or no session is open), keeps it on the cell and its channel.
    // Returns the player's result; on a refusal the old mode stays.
    int setFisheyeMode(int mode);

    bool fisheyeWindowOpen() const { return m_fisheyeWindow; }
    void setFisheyeWindowOpen(bool open) { m_fisheyeWindow = open; }

    // The cell's colour, brightness, contrast, saturation and sharpness.
    std::array<uchar, 5> colorValues() const { return m_colour; }
    // The live picture's colours belong to the device (the channel settings
    // panel sets them); the cell itself keeps its values unchanged.
    void setVideoColor(uchar, uchar, uchar, uchar, uchar, bool) {}

signals:
    // A rectangle drawn in 3D positioning (the cell's ptzBoundRect): in
    // surface pixels of a surface of width x height; vertex is where the
    // drag ended: 0 right and below, 1 right and above, 2 left and above,
    // 3 left and below. A click gives a rectangle of size 0 at the point.
    void ptzBoundRect(QRect rect, int width, int height, int vertex);

private:
    explicit PreviewCellModes(PreviewVideo *video);

    PreviewVideo *m_video;
    bool m_threeD = false;
    int m_fisheyeMode = kFisheyeOff; // the last mode set, for a cell without a channel
    bool m_fisheyeWindow = false;
    std::array<uchar, 5> m_colour{{128, 128, 128, 128, 128}};
};
