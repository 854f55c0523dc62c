#pragma once
// The group records of a recorder's AI API: face groups ("/API/AI/FDGroup/")
// and plate groups ("/API/AI/PlateGroup/") travel as the JSON objects the
// device sent, whole, with only "Name", "Policy" and "Enabled" changed by the
// operator; and one row of the AI model table ("/API/AI/Model/").

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

using FaceGroup = QJsonObject;
using PlateGroup = QJsonObject;

namespace facegroup {

// Groups a recorder keeps at most: an add beyond them is refused locally.
constexpr int kMaxFaceGroups = 16;
constexpr int kMaxPlateGroups = 64;
// The face group of the unknown faces, left out of the group choosers.
inline constexpr char kStrangerGroup[] = "Stranger";
// The plate group of unknown plates, never a move target (spelt as the
// device spells it).
inline constexpr char kUnknownPlateGroup[] = "Unkown";

// Policy codes, shown as a green, red or black square.
enum Policy { Allowed = 0, Refused = 1, Fixed = 2 };

// A member read as an integer: 0 when missing, no number, not whole or out of
// the 32-bit range.
int intOf(const QJsonObject &group, const char *key);
// The group's "Id" as the device maps key it (64-bit; 0 when unreadable).
qint64 idOf(const QJsonObject &group);

// Whether a save may go out: every name non-empty and no two alike (exact
// comparison). `failedText` gets the text number of the first problem:
// 284 an empty name, 1257 a repeated one.
bool namesValid(const QList<QJsonObject> &groups, int *failedText = nullptr);

// The device's group map from a reply's "Group" array: each object under
// its "Id" (a later one of the same "Id" replaces an earlier one).
QMap<qint64, QJsonObject> groupMap(const QJsonArray &groups);

} // namespace facegroup

// One channel's AI model switches, from an element of the "rows" of
// "/API/AI/Model/Get" and back into "/API/AI/Model/Set".
struct ModelConfigRow {
    QString channel;
    QString face_recognition;
    QString face_detection;
    bool enable_face_recognition = false;

    // Texts empty and the flag false when missing or of another type.
    static ModelConfigRow fromJson(const QJsonObject &row);
    QJsonObject toJson() const;
};
