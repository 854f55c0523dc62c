// Picture answers the Image tab tests build: a small JPEG and a web-API
// picture record.
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QString>

namespace playbacktest {


inline QByteArray imgtest_jpeg(int seed = 0)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40 + seed * 10, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

inline QJsonObject imgtest_httpRecord(const QString &time, const QString &channel = "CH1", bool checked = false)
{
    return QJsonObject{{"chk_state", checked},
                       {"data", QJsonObject{{"image", QString::fromLatin1(imgtest_jpeg().toBase64())},
                                            {"channel", channel},
                                            {"time", time}}}};
}

} // namespace playbacktest
