#pragma once
// What the face editor's source files share: its text numbers, the tags of
// its requests, and the small helpers of its replies and files. Internal to
// the editor; nothing outside its files includes this.

#include "faceconfighooks.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "libraryreplies.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace changegroupface {
using libraryreplies::resultsOf;
inline constexpr int kTextInformation = 1543;
inline constexpr int kTextAddTo = 937;
inline constexpr int kTextGroup = 940;
inline constexpr int kTextName = 717;
inline constexpr int kTextSex = 941;
inline constexpr int kTextAge = 942;
inline constexpr int kTextCountry = 943;
inline constexpr int kTextNation = 944;
inline constexpr int kTextNative = 945;
inline constexpr int kTextIdCode = 947;
inline constexpr int kTextOccupation = 948;
inline constexpr int kTextPhone = 946;
inline constexpr int kTextEmail = 833;
inline constexpr int kTextResidence = 1234;
inline constexpr int kTextRemark = 950;
inline constexpr int kTextExtraPics = 952;
inline constexpr int kTextAlarm = 1425;
inline constexpr int kTextPrompts = 2233;
inline constexpr int kTextSaveToDevices = 1544;
inline constexpr int kTextSave = 221;
inline constexpr int kTextAll = 227;
inline constexpr int kTextAdd = 720;
inline constexpr int kTextRefresh = 1231;
inline constexpr int kTextDelete = 54;
inline constexpr int kTextImport = 758;
inline constexpr int kTextExport = 1156;
inline constexpr int kTextTemplate = 2275;
inline constexpr int kTextFirst = 2714;
inline constexpr int kTextPrev = 958;
inline constexpr int kTextNext = 959;
inline constexpr int kTextLast = 2715;
inline constexpr int kTextMale = 926;
inline constexpr int kTextFemale = 927;
inline constexpr int kTextNoGroups = 1203;
inline constexpr int kTextBadPage = 192;
inline constexpr int kTextDeviceNoAnswer = 1385;
inline constexpr int kTextTimeout = 1387;
inline constexpr int kTextRemoveFailed = 1417;
inline constexpr int kTextMoveFailed = 1418;
inline constexpr int kTextNoChecked = 1200;
inline constexpr int kTextChoosePictures = 610;
inline constexpr int kTextNoDevice = 621;
inline constexpr int kTextMoveTitle = 1419;
inline constexpr int kTextExportTitle = 2276;
inline constexpr int kTextNoPicture = 1204;
inline constexpr int kTextNoNameAge = 1205;
inline constexpr int kTextSelectDevice = 474;
inline constexpr int kTextTooMany = 2290;
inline constexpr int kTextLimit = 1420;
inline constexpr int kTextLibraryFull = 3096;
inline constexpr int kTextSucceeded = 222;
inline constexpr int kTextGroupUploadFailed = 1173;
inline constexpr int kTextStatusSucceeded = 1695;
inline constexpr int kTextRequestFailed = 226;
inline constexpr int kTextNoRight = 1752;
inline constexpr int kTextDeleteAsk = 21;
inline constexpr int kTextLeftOutOfFolder = 3433;
inline constexpr int kTextOnePicture = 1170;
inline constexpr int kTextPictureTooLarge = 3474;
inline constexpr int kTextImportRefused = 3475;
inline constexpr int kTextTemplateSaved = 2286;
inline constexpr int kTextTemplateFailed = 2287;
inline constexpr int kTextSexNotKnown = 3510;

inline constexpr char kExtraFacesTag[] = "FaceConfigImage_getExtraFaces_ZEZ";
inline constexpr char kModifyFacesTag[] = "FaceConfigImage_modifyFaces_ZEZ";
inline constexpr char kAddGroupTag[] = "FaceConfigImage_addGroup_ZEZ";
inline constexpr char kStatusUnsupported[] = "Device unsupport";
inline constexpr char kStatusEditing[] = "Editing face";
inline constexpr char kStatusFailed[] = "Failed to Edit";

// The row of a recorder a save could not be sent to: one reached only
// through the SDK session is not served by the editor; a web recorder whose
// request did not go out will never answer, so the edit has failed.
inline QString unsentStatus(const DeviceIteminfo *dev)
{
    return QLatin1String(dev->apiProtocol() == 2 ? kStatusUnsupported : kStatusFailed);
}

inline void toastText(const QString &text, bool success = false)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(text, success, 0);
}

inline void toast(int text, bool success = false)
{
    toastText(languageText(text), success);
}

enum class ReadResult { Done, Unopened, TooLarge };

// Reads `path` whole when it holds at most `limit` bytes; a larger file is
// refused before its contents are read. At most one byte past the limit is
// ever read, so neither a file growing meanwhile nor one without a size (a
// pipe, a device) makes the program read more. `bytes` is empty unless Done.
inline ReadResult readBounded(const QString &path, qint64 limit, QByteArray &bytes)
{
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Unopened;
    if (!file.isSequential() && file.size() > limit)
        return ReadResult::TooLarge;
    bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        bytes.clear();
        return ReadResult::TooLarge;
    }
    return ReadResult::Done;
}

inline void toastLeftOut(const QStringList &names)
{
    toastText(languageText(kTextLeftOutOfFolder).arg(names.join(QStringLiteral(", "))));
}

// Files refused for their size are told so, not as missing ones.
inline void toastTooLarge(const QStringList &names)
{
    toastText(languageText(kTextPictureTooLarge).arg(names.join(QStringLiteral(", "))));
}

inline QJsonObject versioned(const QJsonObject &data)
{
    return {{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}};
}


inline bool numericResultOk(const QJsonObject &data, int res)
{
    return res == 0 && data.value(QLatin1String("Result")).toInt(-1) == 0;
}

inline qint64 idOf(const QJsonObject &o)
{
    return qint64(o.value(QLatin1String("Id")).toDouble());
}

// Fields of the form and the record key each shows.
struct Field {
    const char *object;
    const char *key;
    int label;
};
inline constexpr Field kTextFields[] = {
    {"m_pLineCountry", "Country", kTextCountry},     {"m_pLineNation", "Nation", kTextNation},
    {"m_pLineNative", "NativePlace", kTextNative},   {"m_pLineIDcode", "IdCode", kTextIdCode},
    {"m_pLineOccupation", "Job", kTextOccupation},   {"m_pLinePhone", "Phone", kTextPhone},
    {"m_pLineEmail", "Email", kTextEmail},           {"m_pLineResidence", "Domicile", kTextResidence},
};
} // namespace changegroupface
