#pragma once
// Device log entries as the three roads deliver them, turned into log rows:
// the device HTTP API's reply, the chunks of the maker's SDK JSON query, and
// the device log parameter page's answer. Pure functions over what arrived;
// an entry of a main type outside the tables is dropped.

#include <QList>
#include <QString>

class QJsonObject;
class YdLogBaseClass;

namespace devicelog {

// Main types as the page lists them (index) with the name sent over HTTP
// and the code sent to the SDK.
struct MainType {
    const char *httpName;
    int sdkCode;
};
const QList<MainType> &mainTypes();
// The HTTP name of a main type index; "All" for an index outside the list.
QString httpMainTypeName(int index);

// The text of a device "result_code"; the code itself when not in the table.
QString resultCodeText(const QString &code);

// Rows of the HTTP reply's "data"."log" (empty when it has none).
QList<YdLogBaseClass *> parseHttpReply(const QJsonObject &reply, const QString &deviceName);

// Rows of one SDK chunk appended to `out`; true when the chunk ends the
// answer ("SendOver" 1). A chunk that is not JSON adds nothing.
bool parseSdkChunk(const char *data, size_t length, const QString &deviceName, QList<YdLogBaseClass *> *out);

// Rows of the parameter page's answer ({"logArr": [...]}; "suc", "err" or
// anything not JSON gives none). `refused` tells a search the device did not
// carry out ("err", an empty or unreadable answer) from one that found
// nothing ("suc").
QList<YdLogBaseClass *> parseParamReply(const QByteArray &text, const QString &deviceName, bool *refused = nullptr);

} // namespace devicelog
