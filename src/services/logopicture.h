#pragma once
// A picture drawn stretched over the whole widget: from its file when a path
// is set, else from encoded image bytes (any format Qt's image reader knows).
// Without either, or with a picture past the outside picture bound, it draws
// nothing. The picture is decoded once per change.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

class LogoPicture : public QWidget {
    Q_OBJECT
public:
    explicit LogoPicture(QWidget *parent = nullptr);

    void setPicturePath(const QString &path);
    void setPictureBytes(const QByteArray &bytes);
    QString picturePath() const { return m_path; }
    QByteArray pictureBytes() const { return m_bytes; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_path;
    QByteArray m_bytes;
    QImage m_image;
    bool m_decoded = false;
};
