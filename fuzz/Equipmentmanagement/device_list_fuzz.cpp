// Device-list files come from anywhere an operator finds them: the XML reader
// and the reader of a decrypted JSON document must take any bytes without
// crashing, and what the XML reader accepts must survive writing and reading
// again with the same number of entries, within the rows one import accepts.
#include "devicelistfile.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QByteArray key = YdDeviceListFile::defaultCredentialKey();
    YdDeviceList xml;
    if (YdDeviceListFile::readXml(bytes, xml, key) == YdDeviceListFile::ReadResult::Ok) {
        if (YdDeviceListFile::exceedsImportLimits(xml))
            std::abort(); // the limits hold for whatever is accepted
        YdDeviceList again;
        if (YdDeviceListFile::readXml(YdDeviceListFile::writeXml(xml, key), again, key) == YdDeviceListFile::ReadResult::Ok
            && (again.devices.size() != xml.devices.size() || again.groups.size() != xml.groups.size()
                || again.channels.size() != xml.channels.size()))
            std::abort();
    }
    YdDeviceList json;
    if (YdDeviceListFile::readPlainDocument(QJsonDocument::fromJson(bytes).object(), true, json)
            == YdDeviceListFile::ReadResult::Ok
        && json.devices.isEmpty())
        std::abort(); // an accepted document always holds a device
    return 0;
}
