#pragma once
// A recorder's answer about its zero channel (the composite stream that
// shows several channels in one picture) and what a live cell does with it.
// Pure functions over the answer: the cell asks, these read and decide.

#include "json_document.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QtGlobal>
#include <QString>

// What the zero channel shows: its split (windows in the picture), whether
// one channel fills it (preview mode 1) and the channel of each window.
struct ZeroChannelState {
    int split = 0;
    int preview = 0;
    QList<int> channels;
};

namespace zerochannel {

// The encode channel that takes the zero channel back to its split picture.
constexpr int kBackToSplit = 200;
// SDK road: a window of the split picture that shows no channel.
constexpr int kEmptyWindow = 32;
// SDK road: the choice record handed to the parameter worker.
constexpr int kSetRecordSize = 32;

inline ZeroChannelState readState(const QJsonObject &o, const char *split, const char *preview, const char *list)
{
    ZeroChannelState s;
    s.split = o.value(QLatin1String(split)).toInt(0);
    s.preview = o.value(QLatin1String(preview)).toInt(0);
    for (const QJsonValue &v : o.value(QLatin1String(list)).toArray())
        s.channels << v.toInt();
    return s;
}

} // namespace zerochannel

// The web API's answer to "/API/PreviewChannel/ZeroChnState/Get" (the whole
// reply); false unless it reports success.
inline bool readZeroChannelHttpAnswer(const QJsonObject &reply, int result, ZeroChannelState &out)
{
    if (result != 0 || reply.value(QLatin1String("result")).toString() != QLatin1String("success"))
        return false;
    out = zerochannel::readState(reply.value(QLatin1String("data")).toObject(), "split_mode", "preview_mode",
                                 "chn_list");
    return true;
}

// The SDK road's answer: the device layer's JSON text of the state record.
// False for a text that is not a JSON object.
inline bool readZeroChannelSdkAnswer(const QByteArray &payload, ZeroChannelState &out)
{
    QJsonParseError err;
    const QJsonDocument doc = yd::json::parse(payload, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = zerochannel::readState(doc.object(), "SplitMode", "PreviewMode", "ChnList");
    return true;
}

// The window of a zero-channel split picture under the point (x, y) of a
// cell of w x h; -1 for split modes without a window map.
inline int zeroChannelWindow(int split, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return -1;
    auto cellOf = [](int v, int size, int n) {
        const int step = size / n;
        return step > 0 ? qBound(0, v / step, n - 1) : 0;
    };
    switch (split) {
    case 4:
        return cellOf(y, h, 2) * 2 + cellOf(x, w, 2);
    case 9:
    case 16: {
        const int n = split == 9 ? 3 : 4;
        return cellOf(y, h, n) * n + cellOf(x, w, n);
    }
    case 6:
    case 8: {
        // One big window at the top left, the others down the right and
        // along the bottom.
        const int n = split == 6 ? 3 : 4;
        const int col = cellOf(x, w, n), row = cellOf(y, h, n);
        if (row >= n - 1)
            return n + col;
        if (col < n - 1)
            return 0;
        return row + 1;
    }
    default:
        return -1;
    }
}

// What the cell does with a state: the choice it sends (encode channel and
// preview mode) and whether the wall then maximises or restores the cell.
struct ZeroChannelAction {
    bool send = false;
    int encode = 0;
    int previewMode = 0;
    bool maximiseOrRestore = false;
};

// `maximised`: the wall showed the cell alone when it asked; `window`: the
// window of the split picture under the operator's press (-1 for split
// modes without a window map: the first window).
inline ZeroChannelAction zeroChannelAction(const ZeroChannelState &s, bool maximised, int window, bool httpRoad)
{
    ZeroChannelAction a;
    if (s.split == 1) {
        a.maximiseOrRestore = s.preview == 1;
        return a;
    }
    if (s.preview == 1) {
        // One channel fills the zero channel: back to the split picture,
        // unless the cell is only to be shown alone.
        if (!maximised) {
            a.maximiseOrRestore = true;
            return a;
        }
        a.encode = zerochannel::kBackToSplit;
        a.previewMode = 0;
    } else {
        if (window < 0)
            window = 0;
        // A window the recorder's list does not cover shows no channel the
        // operator could have meant: nothing is chosen, as for an empty one.
        if (window >= s.channels.size())
            return a;
        a.encode = s.channels.at(window);
        if (!httpRoad && a.encode == zerochannel::kEmptyWindow)
            return a;
        // The SDK road's record always holds 32 windows, zero-filled where
        // the recorder gives none; a channel shows in one window only, so a
        // 0 repeating an earlier window's is such a filled window.
        if (!httpRoad && a.encode == 0 && s.channels.mid(0, window).contains(0))
            return a;
        a.previewMode = 1;
    }
    a.send = true;
    a.maximiseOrRestore = maximised || s.split < 2 || s.preview != 0;
    return a;
}

// The SDK road's 32-byte choice record: size word 32 (little endian), 1,
// the preview mode, the encode channel, the rest 0.
inline QByteArray zeroChannelSetRecord(int encode, int previewMode)
{
    QByteArray r(zerochannel::kSetRecordSize, '\0');
    r[0] = char(zerochannel::kSetRecordSize);
    r[4] = 1;
    r[5] = char(quint8(previewMode));
    r[6] = char(quint8(encode));
    return r;
}
