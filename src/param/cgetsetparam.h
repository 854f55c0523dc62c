#pragma once
// The parameter-file page: exports a device's whole parameter backup to a
// file (900, data {"fileName", "filePath"}: answers "suc" or "err") and
// imports such a file back into the device (2000, data {"fileName",
// "filePath"} where "filePath" is the file itself; without one, the backup
// held is sent again to the device it came from or went to). The file on
// disk is the backup's data part, with no header.

#include "cparambase.h"
#include "ydnet_paramjson.h"

#include <cstdint>
#include <memory>
#include <string>

class CGetSetParam : public CParamBase {
public:
    static constexpr int32_t kMessageId = 161121;
    // The name of an export that names none.
    static constexpr char kDefaultName[] = "ipcParamPage";
    // A file name must leave room for its NUL in the record's name field.
    static constexpr size_t kMaxName = sizeof(ParamBackupRecord::fileName) - 1;

    CGetSetParam();

    std::string queryWithData(std::string data) override;
    int32_t set(std::string data) override;

    // The record of the last export or import (all zero before the first).
    const ParamBackupRecord &backup() const { return *m_backup; }

private:
    static void onExport(const void *record, uint32_t length, void *user);

    std::unique_ptr<ParamBackupRecord> m_backup;
    // The device that record came from or went to (its context and the
    // context's serial): an import without a file sends it to that one only.
    const void *m_backupFor = nullptr;
    uint64_t m_backupSerial = 0;
};
