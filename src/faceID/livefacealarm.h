#pragma once
// A live AI alarm as the hub queues it and the live face list keeps it on
// its card: the device's report without the base64 texts of its pictures,
// and each picture decoded once, to bytes, when the report came in. The
// text of a 100 KB picture is 133 KB as Latin-1 and 266 KB as a QString;
// the hub's queue and the list's 200 cards used to hold two per alarm, and
// every card decoded its copies again.
//
// Readers that want the device's text (the person dialogs, the block-list
// pop-up) get it rebuilt from the bytes: the same picture, in standard
// base64.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QMetaType>
#include <QString>
#include <QVector>

class LiveFaceAlarm {
public:
    // The report members that carry a picture as base64 text.
    static bool isPictureKey(QLatin1String key);
    static bool isPictureKey(const QString &key);

    // The raw JSON text of a picture member's string value (between its
    // quotes, escapes not yet undone), pointing into the report's text.
    struct RawText {
        QLatin1String key;
        const char *text = nullptr;
        int size = 0;
    };
    // The raw picture texts of the elements of each array of a report's
    // text (the root object's members that are arrays of objects): for
    // array name `array`, element `i`, the texts of its picture members.
    // A member whose raw text could name another value than the parsed
    // report's (a key or array name given twice or with escapes) is left
    // out: it is decoded from the parsed value instead. `json` must be a
    // JSON text that parsed.
    struct RawReportTexts {
        QVector<QByteArray> arrays;
        QVector<QVector<QVector<RawText>>> elements; // per array, per element
        const QVector<QVector<RawText>> *of(const char *array) const;
    };
    static RawReportTexts scanPictureTexts(const QByteArray &json);

    // The longest picture text decoded (base64 characters); a longer one is
    // kept as the text it came as.
    static constexpr int kMaxPictureText = 8 * 1024 * 1024;

    LiveFaceAlarm() = default;
    // Takes the pictures out of `report`: a picture member whose value is
    // text is decoded (from `raw` when it has that member's text, which
    // must be that value's JSON text); any other value (null, a number)
    // stays in the report as it is.
    explicit LiveFaceAlarm(const QJsonObject &report, const QVector<RawText> *raw = nullptr);

    bool isEmpty() const { return m_report.isEmpty() && m_pictures.isEmpty(); }
    // The report without its picture texts.
    const QJsonObject &report() const { return m_report; }
    QJsonValue value(QLatin1String key) const { return m_report.value(key); }
    QJsonValue value(const QString &key) const { return m_report.value(key); }
    // A member of the report or a picture.
    bool contains(QLatin1String key) const { return m_report.contains(key) || hasPicture(key); }
    void insert(QLatin1String key, const QJsonValue &value);
    void remove(QLatin1String key);

    bool hasPicture(QLatin1String key) const { return find(key) >= 0; }
    // The decoded bytes of picture `key`: empty when there is none or its
    // text decoded to nothing.
    QByteArray picture(QLatin1String key) const;
    // The length of the text the picture came as (0 without one).
    int pictureTextSize(QLatin1String key) const;
    // The value's text, as `report().value(key).toString()` of the whole
    // report: the picture's bytes in base64, or the member's own text
    // (empty when it is none).
    QString pictureText(QLatin1String key) const;
    // The whole report with its pictures as base64 text again.
    QJsonObject toJson() const;

private:
    struct Picture {
        QString key;
        QByteArray bytes;
        int textSize = 0;
    };
    int find(QLatin1String key) const;

    QJsonObject m_report;
    QVector<Picture> m_pictures;
};
Q_DECLARE_METATYPE(LiveFaceAlarm)
