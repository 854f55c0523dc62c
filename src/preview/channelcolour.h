#pragma once

#include "json_document.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLatin1String>
#include <QVariant>

// The colour values of a channel as its parameter page reports them. The
// narrow fields keep only the bits the device gives them.
struct ChannelColourValues {
    quint8 chroma = 0, brightness = 0, contrast = 0, saturation = 0, sharpness = 0;
    quint8 colorMode = 0;   // 2 bits
    quint8 displayRule = 0; // 4 bits
    quint8 showDefault = 0; // 1 bit
    int gamma = 0;
    int sound = -1; // the local player's volume 0..100 the page reports, -1 when it does not
};

// Numbers may come as JSON numbers or as numeric text.
inline ChannelColourValues readChannelColour(const QJsonObject &o)
{
    const auto num = [&o](const char *key) { return o.value(QLatin1String(key)).toVariant().toInt(); };
    ChannelColourValues v;
    v.chroma = quint8(num("Chroma"));
    v.brightness = quint8(num("Brightness"));
    v.contrast = quint8(num("contrast"));
    v.saturation = quint8(num("saturation"));
    v.displayRule = quint8(num("DisplayRule") & 0x0F);
    v.showDefault = quint8(num("ShowDefault") & 0x01);
    v.sharpness = quint8(num("Sharpness"));
    v.colorMode = quint8(num("ColorMode") & 0x03);
    v.gamma = num("Gamma");
    if (o.contains(QLatin1String("sound")))
        v.sound = qBound(0, num("sound"), 100);
    return v;
}

// The parameter page's reply buffer of `size` bytes: JSON text up to its
// first NUL, or the whole buffer when it holds none. False when the text is
// not a JSON object; `out` is left as it was then.
inline bool readChannelColourReply(const char *buffer, int size, ChannelColourValues &out)
{
    if (!buffer || size <= 0)
        return false;
    const QByteArray text(buffer, int(qstrnlen(buffer, uint(size))));
    QJsonParseError err;
    const QJsonDocument doc = yd::json::parse(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = readChannelColour(doc.object());
    return true;
}
