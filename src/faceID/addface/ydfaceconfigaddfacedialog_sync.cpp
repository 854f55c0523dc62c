// A modify saved to further recorders ("Sync to Device"): each of them keeps
// the person under an id of its own, so the person is looked for there first,
// in the group of the person's name on the dialog's recorder (then in the
// chosen group), and changed where found; only a recorder that does not hold
// the person gets it added. Otherwise every edit would add one more copy.
#include "ydfaceconfigaddfacedialog.h"

#include "deviceiteminfo.h"
#include "ydapplytodevicemodel.h"
#include "ydcombobox.h"

RecorderPersonLookup YdFaceConfigAddFaceDialog::makeLookup()
{
    return RecorderPersonLookup(
        QStringLiteral("FaceConfigAddFaceDialog"),
        [this](DeviceIteminfo *device, const QString &path, const QJsonObject &body) {
            return send(device, path, body);
        },
        [this](DeviceIteminfo *device, const QJsonValue &personId) { return saveTo(device, personId); },
        [this](DeviceIteminfo *device) {
            for (YdApplyToDeviceEntry *row : m_pDevModel->getSelectedList())
                if (row->device == device && row->result == QLatin1String(kStatusEditing))
                    row->result = QString::fromLatin1(kStatusEditFailed);
            repaintTable();
        });
}

bool YdFaceConfigAddFaceDialog::startPersonLookup(DeviceIteminfo *device)
{
    const QString stored =
        m_pDev ? m_pDev->m_faceGroups.value(m_curFaceInfo.value(QLatin1String("GrpId")).toVariant().toLongLong())
                     .value(QLatin1String("Name"))
                     .toString()
               : QString();
    // Its row waits for the edit from now on; a failed lookup fails the edit.
    for (YdApplyToDeviceEntry *row : m_pDevModel->getSelectedList())
        if (row->online && row->device && row->device->m_id == device->m_id)
            row->result = QString::fromLatin1(kStatusEditing);
    repaintTable();
    return m_lookup.start(device, m_curFaceInfo, {stored, ui.m_pComboxGroup->currentText()});
}
