#pragma once
// The picture maps of a restored base database. A picture map keeps the
// full path of its picture, inside the "E-Map" folder of the installation
// that made it; a restore on another installation (another user, another
// folder) brings the pictures into its own "E-Map", so the maps are pointed
// there as well.

#include <QByteArray>
#include <QSet>
#include <QString>

namespace restoredmaps {

// Points every map of the base database at `baseDb` (encrypted with `key`)
// whose picture lies in a folder named "E-Map" and is one of `pictures`
// (file names) at that picture in `mapFolder`. Paths in the '\\' form of
// another system are read too. The number of maps changed goes to
// `changed`; false with the reason when the database cannot be updated.
bool repointPictures(const QString &baseDb, const QByteArray &key, const QString &mapFolder,
                     const QSet<QString> &pictures, int *changed, QString *error);

// The path `stored` points to in `mapFolder`, or empty when it does not name
// one of `pictures` in an "E-Map" folder.
QString repointedPath(const QString &stored, const QString &mapFolder, const QSet<QString> &pictures);

} // namespace restoredmaps
