#pragma once
// Pictures of picture maps live in the "E-Map" folder beside the user ini
// file. A picture the operator picks is copied in under a name of our own
// (never one made from the map's or the file's name), so no name can reach
// outside the folder or replace another map's picture.

#include <QString>

namespace emappicture {

// The "E-Map" folder beside the user ini file.
QString emapFolder();

// The text of a picture file past the bound of a picture's file; its %1 is
// the bound in MiB.
constexpr int kTooLargeText = 3485;

// Copies `source` into `folder` (made when missing) as "map_<random>.<kind>",
// the kind being what the file's content decodes as (png, jpg, bmp, gif); a
// file that decodes as no picture, or whose header claims a size past the
// outside picture bound, is refused. Returns the new file's path,
// or an empty string with `error` set (1088: cannot be read whole or is no
// picture; kTooLargeText: the file is larger than any picture within the
// bound; 1089: cannot be written).
QString importPicture(const QString &source, const QString &folder, int *error = nullptr);

// Whether `path` names an existing file inside `folder` after both are
// resolved (links and ".." followed).
bool liesInside(const QString &path, const QString &folder);

} // namespace emappicture
