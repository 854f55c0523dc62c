#include "cgetsetparam.h"

#include "paramfile.h"
#include "parampage.h"
#include "yd_codepage.h"
#include "ydjson.h"

#include <cstring>

namespace {

const char kBackupSuc[] = "suc";

bool textOfBackup(const Json::Value &data, const char *key, std::string &out)
{
    const Json::Value *v = ydjson::present(data, key);
    out.clear();
    return !v || ydjson::to_string(*v, out);
}

// A record whose sizes agree and whose data fits.
bool wellFormedBackup(const ParamBackupRecord &r)
{
    return r.dataSize >= 0 && r.dataSize <= YDNET_BACKUP_MAX_DATA && r.totalSize == r.dataSize + YDNET_BACKUP_HEAD;
}

} // namespace

CGetSetParam::CGetSetParam() : m_backup(new ParamBackupRecord)
{
    std::memset(m_backup.get(), 0, sizeof *m_backup);
}

void CGetSetParam::onExport(const void *record, uint32_t length, void *user)
{
    if (!user || !record || length < 1 || length > sizeof(ParamBackupRecord))
        return;
    ParamBackupRecord &b = *static_cast<CGetSetParam *>(user)->m_backup;
    std::memset(&b, 0, sizeof b);
    std::memcpy(&b, record, length);
}

std::string CGetSetParam::queryWithData(std::string data)
{
    Json::Value v;
    std::string name, folder;
    if (!ydjson::parse(data, v) || !v.isObject() || !textOfBackup(v, "fileName", name) || !textOfBackup(v, "filePath", folder) ||
        folder.empty())
        return kErr;
    if (name.empty())
        name = kDefaultName;
    // The file goes inside the folder asked for, under a name of its own.
    if (!paramfile::isPlainName(name))
        return kErr;
    std::memset(m_backup.get(), 0, sizeof *m_backup);
    m_backupFor = nullptr;
    BackupExportRequest r{this, &CGetSetParam::onExport};
    if (YdNetExportBackupNew(sessionHandle(), &r) == 0 || !wellFormedBackup(*m_backup) || m_backup->dataSize == 0)
        return kErr;
    m_backupFor = context;
    m_backupSerial = parampage::contextSerial(context);
    if (!paramfile::writeInFolder(utf8ToLocalCodePage(folder), utf8ToLocalCodePage(name), m_backup->data,
                                  size_t(m_backup->dataSize)))
        return kErr;
    return kBackupSuc;
}

int32_t CGetSetParam::set(std::string data)
{
    Json::Value v;
    std::string path, name;
    if (!ydjson::parse(data, v) || !v.isObject() || !textOfBackup(v, "filePath", path) || !textOfBackup(v, "fileName", name))
        return 0;
    path = utf8ToLocalCodePage(path);
    name = utf8ToLocalCodePage(name);
    if (!path.empty() && !name.empty()) {
        if (name.size() > kMaxName || !paramfile::isPlainName(name))
            return 0;
        paramfile::Input file(path);
        if (!file.isOpen() || file.size() < 1 || file.size() > uint64_t(YDNET_BACKUP_MAX_DATA))
            return 0;
        auto record = std::make_unique<ParamBackupRecord>();
        std::memset(record.get(), 0, sizeof *record);
        if (!file.readAll(reinterpret_cast<char *>(record->data)))
            return 0;
        std::memcpy(record->fileName, name.data(), name.size());
        record->dataSize = int32_t(file.size());
        record->totalSize = record->dataSize + YDNET_BACKUP_HEAD;
        m_backup = std::move(record);
        m_backupFor = context;
        m_backupSerial = parampage::contextSerial(context);
    } else if (m_backup->dataSize == 0 || !m_backupFor || m_backupFor != context ||
               m_backupSerial != parampage::contextSerial(context)) {
        // Without a file the backup held is sent again, and only to the
        // device it was exported from or imported into: nothing held yet
        // (an empty backup would wipe the device's settings), or another
        // recorder's parameters, addresses and accounts.
        return 0;
    }
    // The SDK takes a copy, so the page's record stays as it is.
    auto copy = std::make_unique<ParamBackupRecord>(*m_backup);
    return YdNetRemoteParamImportNew(sessionHandle(), copy.get()) != 0 ? 1 : 0;
}
