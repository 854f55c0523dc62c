#pragma once
// What the voice-prompt dialogs read of outside input, as pure functions:
// the prompt URL a recorder announces, and the head of an audio file the
// operator picks for upload.

#include <QByteArray>
#include <QString>

namespace voiceprompt {

// Audio kinds a recorder takes as a prompt file.
enum class AudioKind { Unknown, Mp3, Wav, Wma };

// The kind a file name's suffix claims (any letter case); Unknown for other
// suffixes, so that a folder called "x.mp3" does not make "x.mp3/a.txt" pass.
AudioKind kindOfSuffix(const QString &path);
// The kind the first bytes of a file show: an ID3 tag or an MPEG audio frame
// sync, a RIFF/WAVE header, or the ASF header object of WMA.
AudioKind kindOfHead(const QByteArray &head);
// How many leading bytes kindOfHead needs at most.
constexpr int kHeadBytes = 16;

// The recorder's prompt URL turned into the client's template. The recorder
// writes its own address as the words "IP" and "Port"; only the host and the
// port of the URL are filled, the path is left as it stands (it keeps
// "FileName" for the rows). A URL whose host or port names any other peer
// than the recorder (host, port), a scheme other than http or https, a query,
// a fragment or user information gives an empty text: prompt files are fetched
// from the recorder itself or not at all.
QString fillUrlTemplate(const QString &url, const QString &host, int port);

// The file URL of one period: "FileName" in the template's last path
// segment becomes `fileName`; nothing else of the template changes.
QString fileUrl(const QString &urlTemplate, const QString &fileName);

} // namespace voiceprompt
