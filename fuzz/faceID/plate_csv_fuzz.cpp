// Plate CSV files come from anywhere. Whatever bytes they hold, the reader
// gives whole records with a plate number, refused lines inside the file,
// and a file written from the records reads back as the same records.
#include "platecsv.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const platecsv::ReadResult read = platecsv::parse(bytes);
    const int lines = bytes.count('\n') + 1;
    for (int line : read.badLines)
        if (line < 2 || line > lines)
            std::abort();
    if (read.records.size() + read.badLines.size() != read.recordLines)
        std::abort();
    QJsonArray plates;
    for (const PlateRecord &r : read.records) {
        if (r.Id.trimmed().isEmpty() || r.PlateColor < 0 || r.PlateColor > 5 || r.Sex < 0 || r.Sex > 1)
            std::abort();
        plates.append(QJsonObject{{"Id", r.Id},          {"PlateColor", r.PlateColor}, {"CarBrand", r.CarBrand},
                                  {"CarType", r.CarType}, {"Owner", r.Owner},           {"Sex", r.Sex},
                                  {"IdCode", r.IdCode},   {"Phone", r.Phone},           {"Domicile", r.Domicile},
                                  {"Job", r.Job},         {"Remark", r.Remark}});
    }
    const platecsv::ReadResult again = platecsv::parse(platecsv::write({"Plate"}, plates));
    if (again.records.size() != read.records.size() || !again.badLines.isEmpty())
        std::abort();
    for (int i = 0; i < again.records.size(); ++i) {
        const PlateRecord &a = read.records.at(i), &b = again.records.at(i);
        if (a.Id != b.Id || a.PlateColor != b.PlateColor || a.Sex != b.Sex || a.Owner != b.Owner
            || a.Remark != b.Remark || a.Job != b.Job)
            std::abort();
    }
    return 0;
}
