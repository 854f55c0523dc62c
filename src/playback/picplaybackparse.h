#pragma once
// The picture tab's readers of what devices send back, pure functions over
// their input: the SDK road's picture page answer ("PIC_getPicture"), the
// web API's picture search and picture replies, the month answer of days
// with pictures, and the texts the tiles are labelled with. Nothing here
// touches a socket, a widget or a global.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace picplayback {

// Pictures per page: the SDK road's page size and the tab's paging.
constexpr int kPageSize = 30;

// One answer of the SDK road.
struct PicturePageAnswer {
    bool parsed = false;   // the bytes were a JSON object
    // An object without "msgType" is the session's own report, no answer:
    // its "status" text ("fail" when the session ended).
    bool report = false;
    QString status;
    bool success = false;  // "msgType" "PIC_getPicture" with "data"."Result" the number 0
    int count = 0;         // "data"."Count" (0 when missing or not an integer)
    // The picture objects of "data"."Picture", in order, each carrying only
    // the members of the right type: "Image" (text), "Channel" (integer),
    // "Time" (integers).
    QList<QJsonObject> pictures;
};
PicturePageAnswer parsePicturePage(const QByteArray &bytes);

// The request of one page of the SDK road.
QJsonObject picturePageRequest(const QString &start, const QString &end, const QJsonArray &channels,
                               quint64 typeBits, int page);

// Pages of a result of `total` pictures (0 for none or a negative total).
int pageCountOf(int total);
// The items of page `page` of `count` items: [first, first + size).
struct PageRange {
    int first = 0;
    int size = 0;
};
PageRange pageRange(int page, int count);

// The web API's day search reply: "data"."all_pic_num" and the "pic_info"
// texts of "data"."all_pic_info" (elements that are no objects, or whose
// reference is no text, are left out).
struct PictureSearchReply {
    bool good = false;     // transport 0 and "result" "success"
    bool busyElsewhere = false; // "reason" names a playing local device
    int total = 0;
    QStringList references;
};
PictureSearchReply readPictureSearch(const QJsonObject &reply, int transport);

// The month answer: the 1-based days of the month whose "is_has_rec" entry
// is the number 1, at most `daysInMonth` of them.
QList<int> markedDays(const QJsonObject &reply, int daysInMonth);

// The channel number (1-based) of a picture's "channel" text: "IP_CH3" and
// "CH3" give 3; 0 when no number is left.
int channelNumberOfText(const QString &text);

// Tile texts.
// A device picture's time from its "Time" array [year - 2000, month, day,
// hour, minute, second]; missing elements count 0, later ones are ignored.
QDateTime devicePictureTime(const QJsonArray &time);
// A channel name of at most 18 characters as it is, else its first 15 and "...".
QString shortChannelName(const QString &name);
// A local picture's name "<channel id>_..._<yyyyMMddhhmmss>.<ext>": the
// channel id and the time text "yyyy/MM/dd hh:mm:ss" when the base name has
// at least four "_" parts; `ok` false otherwise.
struct LocalPictureName {
    bool ok = false;
    quint64 channelId = 0;
    bool hasChannel = false;
    QString timeText;
};
LocalPictureName readLocalPictureName(const QString &fileName);
// The name a saved picture gets from its time text: "/", ":" and " " become "_".
QString savedPictureStem(const QString &timeText);

// Columns and size of the tiles for an available width `a`, layout spacing
// `s` and minimum tile width `m`: six, five or three columns, never four.
struct TileGeometry {
    int width = 0;
    int height = 0;
    int columns = 0;
};
TileGeometry tileGeometry(int a, int s, int m);

} // namespace picplayback
