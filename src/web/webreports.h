#pragma once
// What the device web window turns into JSON for its embedded UI, and the
// records it hands to the device: status reports, the cloud certificate
// record, the upgrade request's texts, the Excel export and the small rules
// the window applies to the UI's requests. Plain functions, GUI thread free.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace webui {

// Status report 190 (long form when the device reports alarm channels, the
// short form only for device kind code 3; otherwise null).
QJsonValue report190(const QByteArray &bytes, bool alarmChannels, int kindCode);
// Status report 610; kind code 6 adds the version texts.
QJsonObject report610(const QByteArray &bytes, int kindCode);
// Report 611: one object per channel record that starts inside the buffer.
QJsonArray report611(const QByteArray &bytes, int channelCount);

// The 8304-byte cloud certificate record.
QByteArray certificateRecord(const QJsonObject &data);

// Upgrade request texts: the selected channels (empty when none) and the
// upgrade kind of the UI's file type. Each mask word is a number from 0 to
// 2^32 - 1 (`mask` channels 0-31, word n of `maskEx` channels 32n-32n+31);
// a word that is not one selects nothing.
QString upgradeChannels(const QJsonValue &mask, const QJsonArray &maskEx);
QString upgradeKind(int fileType);
// The file types that upgrade the cameras behind a recorder: only the
// selected cameras are upgraded, so they need a selection.
bool upgradeOfCameras(int fileType);

// Fills the automatic mail relay into an e-mail test's object.
struct MailRelay {
    QString server, user, password, sender;
};
void applyMailRelay(QJsonObject &test, const MailRelay &relay);

// The two values of an account file, as the UI reads them.
QJsonObject readAccountFile(const QByteArray &firstLine, const QByteArray &secondLine);

// The file dialog filter of a choice key.
QString chooseFilter(const QString &key, int clientType);

// Writes the UI's table as an .xlsx file into `folder`; the file's path, or
// empty when it could not be written.
QString writeExcel(const QString &folder, const QJsonObject &data);
// The base name the Excel file gets from the UI's "FileName": the text
// before its first "."; empty when it names a folder or nothing.
QString excelBaseName(const QString &fileName);

// Language code sent to the embedded UI.
QString uiLanguage(const QString &code);
// Brand number of a brand name (23 when unknown).
int clientTypeOfBrand(const QString &brand);

// The face-session message of the UI's alarm-parameter request: compact
// {"msgType": text, "data": object}; empty unless "Data" and its "data" are
// objects.
QByteArray faceRequest(const QJsonObject &val);

// The login reply as the page may see it: no password or secret fields.
QJsonObject pageLoginReply(const QJsonObject &reply);

// True for the only URLs the page may open in the system browser.
bool browsableUrl(const QString &url);

// ---- the embedded UI's messages, as the bridge reads them ----

// The text of an encoded message: base64, characters outside the alphabet
// skipped, a NUL ends it; the bytes as UTF-8.
QString decodeWebText(const QString &msg);
// A JSON message of the web view's channel: the object, or an empty one.
QJsonObject webJsonMessage(const QString &text);

// A request of the UI to the device page: its page number ("message") and
// operation ("optType": 0 query, 1 set); false unless the text is an object.
struct PageRequest {
    QJsonObject req;
    int page = 0;
    int opt = 0;
};
bool readPageRequest(const QString &msg, PageRequest *out);
// The files of a set request's data under `keys`: each one present must be
// a text naming nothing or a file `chosen` accepts (which it becomes in its
// canonical form); false, and the request refused, otherwise.
bool checkPageFiles(QJsonObject &data, const QStringList &keys, const std::function<bool(const QString &)> &chosen);

} // namespace webui
