// Device-list import: every row is checked before anything is created;
// devices already configured are skipped, taken names get a suffix, and the
// rest reach the database in one go (per device with a new group, or with
// the file's groups and channels through the tree's import job). The result
// window says how many were added, skipped and refused, and why.
#include "yddevicelistfiles.h"

#include "bounded_file.h"
#include "databasewrap.h"
#include "dbevents.h"
#include "deviceiteminfo.h"
#include "devicelogintype.h"
#include "dialog_base.h"
#include "language_text.h"
#include "widget_device_table.h"
#include "widget_dialogbase.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydfiledialog.h"
#include "ydgroupdata.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QTableView>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <memory>
#include <QListWidget>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
constexpr int kTextWrongPin = 853, kTextNoDevices = 2414, kTextNoDeviceList = 1876;
constexpr int kTextImportFinished = 3402, kTextRow = 3403, kTextBadName = 3404, kTextBadAddress = 3405,
              kTextBadPort = 3406, kTextBadLoginType = 3407, kTextImportRefused = 3408, kTextResultTitle = 3409,
              kTextBadId = 3410, kTextLongCredential = 3411, kTextNoGroup = 3412, kTextSameId = 3413,
              kTextPrivateName = 567, kTextFileHoldsTooMany = 3380, kTextEntities = 3381, kTextReading = 3383,
              kTextDevicesRefused = 3472, kTextCannotBeRead = 1120;
// The tree's top device group; a file's group with this id is never created.
constexpr quint64 kFileTopGroup = 1;
constexpr int kMaxP2pKind = 12;
constexpr int kImportCredentialBytes = 32;
constexpr int kImportSpinnerSeconds = 35;
// Names in the result window are cut to stay readable.
constexpr int kShownNameChars = 32;
constexpr int kPerDeviceStoredEvent = QEvent::User + 1162;

bool knownLoginType(qint64 t)
{
    return t == 0 || t == 1 || t == 2 || t == 3 || t == 6 || t == 7;
}

bool validAddress(const QString &text)
{
    if (!QHostAddress(text).isNull())
        return true;
    static const QRegularExpression domain(QStringLiteral(
        "^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    // A dotted text of digits only that is not an address is a typo, not a name.
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    return domain.match(text).hasMatch() && !digitsAndDots.match(text).hasMatch();
}

bool validP2pId(const QString &text)
{
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return id.match(text).hasMatch();
}

int suffixNumber()
{
    return int(QRandomGenerator::global()->bounded(10000));
}

// A few random suffixes, as the program always gave; after them a counter
// per name, so that a file of thousands of groups of one name still ends.
constexpr int kRandomSuffixTries = 8;

// Keys of the duplicate checks: an address with one of its ports.
QString addressKey(const QString &address, qint64 port)
{
    return address + QLatin1Char('\n') + QString::number(port);
}

// Posted to the importer once the database has answered a per-device batch.
class StoredEvent : public QEvent {
public:
    StoredEvent() : QEvent(QEvent::Type(kPerDeviceStoredEvent)) {}
};
} // namespace

YdDeviceListFiles::YdDeviceListFiles(widget_device_table *page)
    : QObject(page)
    , m_page(page)
{
    setObjectName(QStringLiteral("deviceListFiles"));
}

YdDeviceListFiles::~YdDeviceListFiles()
{
    // A workbook still being read holds this object; its answer is dropped.
    if (m_readThread)
        m_readThread->wait();
    resetImport();
    if (m_resultDialog)
        delete m_resultDialog;
}

void YdDeviceListFiles::resetImport()
{
    qDeleteAll(m_importDevices);
    qDeleteAll(m_importGroups);
    qDeleteAll(m_importChannels);
    m_importDevices.clear();
    m_importGroups.clear();
    m_importChannels.clear();
    m_skippedDevices.clear();
    m_renamedDevices.clear();
    m_accepted.clear();
    m_index = ImportIndex();
    m_staged.clear();
    m_rowOfDevice.clear();
}

void YdDeviceListFiles::importDevice()
{
    if (m_running)
        return; // the running import reports first
    YdFileDialog dlg;
    dlg.fileMode = QFileDialog::ExistingFile;
    dlg.nameFilters = QStringList{QStringLiteral("*.json"), QStringLiteral("*.xml"), QStringLiteral("*.xls")};
    dlg.directory = lastUsedFolder();
    dlg.useOption = true;
    dlg.option = QFileDialog::DontUseNativeDialog;
    dlg.exec();
    if (dlg.selectedFile.isEmpty())
        return;
    importFile(dlg.selectedFile);
}

void YdDeviceListFiles::importFile(const QString &path)
{
    if (m_running)
        return;
    resetImport();
    m_report = ImportReport();
    const QFileInfo info(path);
    lastUsedFolder() = info.absolutePath();
    YdDeviceList list;
    // "list.JSON" is the sealed form as "list.json" is.
    const QString suffix = info.suffix().toLower();
    using YdDeviceListFile::ReadResult;
    auto refusedFile = [this](ReadResult r) { return toastRefusedFile(int(r)); };
    if (suffix == QLatin1String("xls")) {
        readWorkbookAside(path);
        return;
    }
    // Bounded before it is read, and read whole or not at all: a cut read
    // would import the head of the list as if it were all of it.
    const boundedfile::Result file = boundedfile::readFile(path, YdDeviceListFile::kMaxImportFileBytes);
    if (!file.ok()) {
        qWarning().noquote() << "device list file" << path << "refused:" << file.reason();
        if (file.refusal == boundedfile::Refusal::TooLarge)
            refusedFile(ReadResult::TooLarge);
        else if (file.refusal != boundedfile::Refusal::Missing)
            YdTreeEnv::instance()->showToast(languageText(kTextCannotBeRead), false);
        return;
    }
    const QByteArray text = file.bytes;
    if (suffix == QLatin1String("json")) {
        const QString passPhrase = askDeviceListPassword(false);
        if (passPhrase.isEmpty())
            return;
        QJsonObject plain;
        switch (YdDeviceListFile::openDocument(text, passPhrase, plain)) {
        case YdDeviceListFile::OpenResult::Ok: break;
        case YdDeviceListFile::OpenResult::WrongPin:
            YdTreeEnv::instance()->showToast(languageText(kTextWrongPin), false);
            return;
        case YdDeviceListFile::OpenResult::TooShort:
            // Too short to hold a salt: not a device-list file of ours.
            YdTreeEnv::instance()->showToast(languageText(kTextNoDeviceList), false);
            return;
        default: return;
        }
        const ReadResult r = YdDeviceListFile::readPlainDocument(plain, YdTreeEnv::switches().oemVariants, list);
        switch (r) {
        case ReadResult::Ok: break;
        case ReadResult::NoDevices: YdTreeEnv::instance()->showToast(languageText(kTextNoDevices), false); return;
        default: refusedFile(r); return;
        }
        if (refusedFile(YdDeviceListFile::exceedsImportLimits(list) ? ReadResult::TooLarge : ReadResult::Ok))
            return;
        importList(list, Form::Json);
        return;
    }
    const ReadResult r = YdDeviceListFile::readXml(text, list);
    if (r != ReadResult::Ok) {
        refusedFile(r);
        return;
    }
    if (refusedFile(YdDeviceListFile::exceedsImportLimits(list) ? ReadResult::TooLarge : ReadResult::Ok))
        return;
    importList(list, Form::Xml);
}

bool YdDeviceListFiles::toastRefusedFile(int result)
{
    using YdDeviceListFile::ReadResult;
    if (result == int(ReadResult::TooLarge)) {
        YdTreeEnv::instance()->showToast(languageText(kTextFileHoldsTooMany)
                                             .arg(YdDeviceListFile::kMaxImportDevices)
                                             .arg(YdDeviceListFile::kMaxImportGroups)
                                             .arg(YdDeviceListFile::kMaxImportChannels),
                                         false);
        return true;
    }
    if (result == int(ReadResult::Refused)) {
        YdTreeEnv::instance()->showToast(languageText(kTextEntities), false);
        return true;
    }
    return false;
}

void YdDeviceListFiles::readWorkbookAside(const QString &path)
{
    // A big workbook takes seconds to inflate and parse: the GUI thread only
    // shows how far the reading is.
    m_running = true;
    auto *content = new Widget_DialogBase;
    content->setObjectName(QStringLiteral("readProgress"));
    auto *layout = new QVBoxLayout(content);
    auto *bar = new QProgressBar(content);
    bar->setObjectName(QStringLiteral("progress"));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setMinimumWidth(360);
    layout->addWidget(bar);
    delete m_progressDialog;
    m_progressDialog = new Dialog_Base(content, languageText(kTextReading), m_page);
    m_progressDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &YdDeviceListFiles::readProgress, bar, &QProgressBar::setValue);
    m_progressDialog->show();
    // The credential key comes from the settings, read on this thread.
    const QByteArray key = YdDeviceListFile::credentialKey();
    m_readThread = QThread::create([this, path, key] {
        auto list = std::make_shared<YdDeviceList>();
        const auto r = YdDeviceListFile::readWorkbook(path, *list, key, [this](int p) { emit readProgress(p); });
        // Dropped with the importer should it be gone by then.
        QMetaObject::invokeMethod(this, [this, r, list] { onWorkbookRead(int(r), *list); }, Qt::QueuedConnection);
    });
    connect(m_readThread, &QThread::finished, m_readThread, &QObject::deleteLater);
    connect(m_readThread, &QThread::finished, this, [this] { m_readThread = nullptr; });
    m_readThread->start();
}

void YdDeviceListFiles::onWorkbookRead(int result, const YdDeviceList &read)
{
    using YdDeviceListFile::ReadResult;
    m_running = false;
    if (m_progressDialog)
        m_progressDialog->close();
    if (result != int(ReadResult::Ok)) {
        if (!toastRefusedFile(result))
            YdTreeEnv::instance()->showToast(languageText(kTextNoDeviceList), false);
        return;
    }
    if (YdDeviceListFile::exceedsImportLimits(read)) {
        toastRefusedFile(int(ReadResult::TooLarge));
        return;
    }
    YdDeviceList list = read;
    importList(list, Form::Workbook);
}

QString YdDeviceListFiles::refusalOf(const YdListDevice &d, Form form) const
{
    if (d.name.trimmed().isEmpty() || d.name.size() > kMaxDeviceNameChars)
        return languageText(kTextBadName).arg(kMaxDeviceNameChars);
    if (d.id < 0 || d.groupId < 0)
        return languageText(kTextBadId);
    // Port 0 is listed for a device added by its P2P ID without a port, and
    // for devices an earlier version stored with an empty port field: they
    // come along as they were listed.
    for (qint64 p : {d.port, d.webPort, d.mediaPort})
        if (p < 0 || p > 65535)
            return languageText(kTextBadPort).arg(p);
    // A JSON row's login-type word that is not known here (another build's
    // brand, an older spelling) makes a private device, as "private" does.
    if (form != Form::Json
        && (!knownLoginType(d.factoryType) || d.loginType < 0 || d.loginType > kMaxP2pKind || d.loginPortType < 0
            || d.loginPortType > 3))
        return languageText(kTextBadLoginType);
    if (d.user.toUtf8().size() > kImportCredentialBytes || d.password.toUtf8().size() > kImportCredentialBytes)
        return languageText(kTextLongCredential).arg(kImportCredentialBytes);
    return QString();
}

void YdDeviceListFiles::indexConfiguredDevices()
{
    // Built once per import: a check per row against every configured device
    // and every accepted row grew with the square of the file.
    m_index = ImportIndex();
    const QList<DeviceIteminfo *> all =
        YdEquipmentModel::instance() ? YdEquipmentModel::instance()->allDevices() : QList<DeviceIteminfo *>();
    for (int i = 0; i < all.size(); ++i) {
        const DeviceIteminfo *e = all.at(i);
        m_index.takenNames.insert(e->m_name);
        m_index.lastIndexOfName.insert(e->m_name, i);
        if (e->m_p2pType == 0) {
            m_index.loginPorts.insert(addressKey(e->m_address, e->m_port));
            m_index.otherPorts.insert(addressKey(e->m_address, e->m_webPort));
            m_index.otherPorts.insert(addressKey(e->m_address, e->m_mediaPort));
        } else {
            m_index.p2pIds.insert(e->m_p2pId);
        }
    }
}

bool YdDeviceListFiles::isDuplicate(const YdListDevice &d, Form form, int p2pKind, bool isAddress) const
{
    // The JSON form names one address for all of a device's ports; the others
    // compare the login port only.
    const bool anyPort = form == Form::Json;
    const QString &address = d.address;
    const QString id = form == Form::Json ? d.address : d.p2pId;
    const bool byAddress = !address.isEmpty() && isAddress;
    const bool byId = p2pKind != 0;
    const QString key = addressKey(address, d.port);
    if (byAddress && (m_index.loginPorts.contains(key) || (anyPort && m_index.otherPorts.contains(key))))
        return true;
    if (byId && m_index.p2pIds.contains(id))
        return true;
    // The same device twice in one file is added once.
    if (byAddress && m_index.acceptedAddresses.contains(key))
        return true;
    if (byId && m_index.acceptedIds.contains(id))
        return true;
    return false;
}

QString YdDeviceListFiles::freeName(const QString &name, Form form)
{
    const QSet<QString> &taken = m_index.takenNames;
    if (!taken.contains(name))
        return name;
    for (int tries = 0; tries < kRandomSuffixTries; ++tries) {
        QString candidate;
        if (form == Form::Json)
            candidate = name + QStringLiteral("(%1_%2)").arg(suffixNumber()).arg(m_index.lastIndexOfName.value(name));
        else
            candidate = name + QStringLiteral("(%1)").arg(suffixNumber());
        if (!taken.contains(candidate) && candidate.size() <= kMaxDeviceNameChars + 24)
            return candidate;
    }
    // Counted on from where this name stopped last time: each row costs a
    // few look-ups, however many rows share the name.
    int &next = m_index.nextSuffix[name];
    for (int tries = 0; tries <= YdDeviceListFile::kMaxImportDevices; ++tries) {
        const QString candidate = name + QStringLiteral("(%1)").arg(10000 + next++);
        if (!taken.contains(candidate))
            return candidate;
    }
    return name + QStringLiteral("(%1)").arg(QDateTime::currentMSecsSinceEpoch());
}

DeviceIteminfo *YdDeviceListFiles::makeDevice(const YdListDevice &d, Form form, int p2pKind, bool isAddress)
{
    YdDeviceRecord r;
    r.ID = d.id;
    r.Name = d.name;
    r.Port = quint16(d.port);
    r.User = d.user;
    r.Password = d.password;
    r.GroupID = d.groupId;
    if (form == Form::Json) {
        if (isAddress)
            r.Address = d.address;
        else
            r.P2PID = d.address;
        r.FactoryType = YdDeviceListFile::loginTypeOfWord(d.typeWord);
        r.LoginType = p2pKind;
        r.LoginPortType = int(d.loginPortType);
    } else {
        r.Address = d.address;
        r.P2PID = d.p2pId;
        r.FactoryType = int(d.factoryType);
        r.LoginType = p2pKind;
        r.ChannelNum = uint(qBound<qint64>(0, d.channelNum, 1024));
        r.DevType = int(d.devType);
        r.EquipmentType = d.equipmentType;
        r.LoginPortType = int(d.loginPortType);
        if (d.hasPortFields) {
            r.WebPort = int(d.webPort);
            r.MediaPort = int(d.mediaPort);
        } else {
            r.WebPort = 0;
            r.MediaPort = 0;
            r.LoginPortType = 3;
        }
    }
    const int type = r.FactoryType;
    if (type >= 0 && type <= 3)
        // texts: 567-570
        r.AgreementType = languageText(kTextPrivateName + type);
    else
        r.AgreementType = d.agreementType.isEmpty() ? languageText(kTextPrivateName) : d.agreementType;
    if (d.fromOldLayout)
        r.AgreementType = languageText(kTextPrivateName);
    auto *device = new DeviceIteminfo(true);
    device->loadFromRecord(r);
    if (form != Form::Json && !d.hasPortFields)
        m_page->UpdateImportPort(device);
    return device;
}

void YdDeviceListFiles::importList(YdDeviceList &list, Form form)
{
    indexConfiguredDevices();
    QList<DeviceIteminfo *> perDevice;
    int row = 0;
    for (YdListDevice d : list.devices) {
        ++row;
        bool isAddress = true;
        int kind = 0;
        if (form == Form::Json) {
            if (!d.address.isEmpty())
                setDeviceLoginType(isAddress, kind, d.address);
        } else if (d.address.isEmpty() || !d.p2pId.isEmpty()) {
            d.p2pId = d.p2pId.trimmed();
            bool idIsAddress = true;
            int idKind = 0;
            setDeviceLoginType(idIsAddress, idKind, d.p2pId);
            // A device that logs in by its address may report a P2P id too:
            // it keeps logging in by address and is matched by address.
            if (d.address.isEmpty() || d.loginType != 0 || d.fromOldLayout) {
                isAddress = false;
                kind = idKind;
                d.loginType = kind;
            }
        } else {
            kind = int(d.loginType);
        }
        QString reason = refusalOf(d, form);
        if (reason.isEmpty()) {
            const bool ok = isAddress ? validAddress(d.address) : validP2pId(form == Form::Json ? d.address : d.p2pId);
            if (!ok)
                reason = languageText(kTextBadAddress);
        }
        auto refuse = [&](const QString &why) {
            m_report.refused << languageText(kTextRow)
                                    .arg(row)
                                    .arg(d.name.size() > kShownNameChars ? d.name.left(kShownNameChars) + QChar(0x2026)
                                                                         : d.name,
                                         why);
        };
        if (reason.isEmpty() && list.treeWay && m_importDevices.contains(quint64(d.id))) {
            // The file's groups and channels name devices by id: the first row
            // with it keeps its channels, a later one would silently replace it.
            refuse(languageText(kTextSameId));
            continue;
        }
        if (!reason.isEmpty()) {
            refuse(reason);
            // Its group and channels do not come either.
            m_skippedDevices.insert(quint64(qMax<qint64>(d.groupId, 0)), quint64(qMax<qint64>(d.id, 0)));
            continue;
        }
        if (isDuplicate(d, form, kind, isAddress)) {
            ++m_report.duplicates;
            m_skippedDevices.insert(quint64(d.groupId), quint64(d.id));
            continue;
        }
        const QString name = freeName(d.name, form);
        if (name != d.name)
            m_renamedDevices.insert(quint64(d.id), name);
        d.name = name;
        YdListDevice accepted = d;
        accepted.loginType = kind;
        if (form == Form::Json && !isAddress)
            accepted.p2pId = d.address;
        m_accepted << accepted;
        m_index.takenNames.insert(accepted.name);
        if (accepted.loginType == 0)
            m_index.acceptedAddresses.insert(addressKey(accepted.address, accepted.port));
        else
            m_index.acceptedIds.insert(accepted.p2pId);
        DeviceIteminfo *device = makeDevice(d, form, kind, isAddress);
        m_rowOfDevice.insert(quint64(d.id), row);
        if (list.treeWay) {
            delete m_importDevices.value(quint64(d.id));
            m_importDevices.insert(quint64(d.id), device);
        } else {
            perDevice << device;
        }
    }
    m_running = true;
    if (!list.treeWay) {
        if (perDevice.isEmpty()) {
            m_running = false;
            showReport();
            return;
        }
        for (DeviceIteminfo *d : qAsConst(perDevice)) {
            m_staged << d;
            m_page->stageDevice(d);
        }
        // The import's own report names the devices the database refused.
        m_page->insertStaged(true, false);
        // Jobs of "base" run in order: this answer comes after the insert's.
        DataBaseWrap::instance(QStringLiteral("base"))->postSql([receiver = QPointer<QObject>(this)](ydDataBase *) {
            if (receiver)
                QCoreApplication::postEvent(receiver, new StoredEvent);
        });
        return;
    }
    finishTreeImport(list);
}

bool YdDeviceListFiles::event(QEvent *e)
{
    if (int(e->type()) == kPerDeviceStoredEvent) {
        onPerDeviceStored();
        return true;
    }
    return QObject::event(e);
}

void YdDeviceListFiles::onPerDeviceStored()
{
    YdEquipmentModel *model = YdEquipmentModel::instance();
    for (const QPointer<DeviceIteminfo> &d : qAsConst(m_staged)) {
        if (d && model && model->allDevices().contains(d))
            ++m_report.added;
        else
            ++m_report.notStored;
    }
    m_report.storeFailed = m_report.notStored > 0;
    m_staged.clear();
    m_running = false;
    showReport();
}

void YdDeviceListFiles::pruneOrphanGroups()
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (auto it = m_importGroups.begin(); it != m_importGroups.end();) {
            ydGroupData *g = it.value();
            if (!m_skippedDevices.contains(g->parentId)) {
                ++it;
                continue;
            }
            bool holdsDevice = false;
            for (DeviceIteminfo *d : qAsConst(m_importDevices))
                holdsDevice = holdsDevice || quint64(d->m_groupId) == g->id();
            if (holdsDevice) {
                // Its parent is gone: it hangs under the top group instead.
                g->parentId = kFileTopGroup;
                ++it;
            } else {
                m_skippedDevices.insert(g->id(), 0);
                delete g;
                it = m_importGroups.erase(it);
            }
            changed = true;
        }
    }
}

void YdDeviceListFiles::refuseUnplacedDevices()
{
    // A device is stored in its group of the file, and a group only when it
    // hangs below the top group: a device whose group the file does not lead
    // to would be dropped silently, so it is refused with its reason.
    QSet<quint64> reachable{kFileTopGroup};
    for (bool grown = true; grown;) {
        grown = false;
        for (ydGroupData *g : qAsConst(m_importGroups))
            if (!reachable.contains(g->id()) && reachable.contains(g->parentId)) {
                reachable.insert(g->id());
                grown = true;
            }
    }
    for (auto it = m_importDevices.begin(); it != m_importDevices.end();) {
        DeviceIteminfo *d = it.value();
        const quint64 group = quint64(d->m_groupId);
        if (group != kFileTopGroup && reachable.contains(group)) {
            ++it;
            continue;
        }
        m_report.refused << languageText(kTextRow)
                                .arg(m_rowOfDevice.value(it.key()))
                                .arg(d->m_name, languageText(kTextNoGroup));
        m_skippedDevices.insert(group, it.key());
        delete d;
        it = m_importDevices.erase(it);
    }
}

void YdDeviceListFiles::dropEmptiedFolders(const YdDeviceList &list)
{
    // A folder of the file whose devices are all skipped or refused would come
    // back as an empty copy of a folder the operator already has: it is
    // dropped. Folders that held no device in the file are kept.
    QMap<qint64, qint64> parentOf;
    for (const YdListGroup &g : list.groups)
        parentOf.insert(g.id, g.parentId);
    auto markUp = [&parentOf](qint64 group, QSet<qint64> &marks) {
        for (int depth = 0; group > 0 && depth < 64 && !marks.contains(group); ++depth) {
            marks.insert(group);
            group = parentOf.value(group, 0);
        }
    };
    QSet<qint64> hadDevices, keepsDevices;
    for (const YdListDevice &d : list.devices)
        markUp(d.groupId, hadDevices);
    for (DeviceIteminfo *d : qAsConst(m_importDevices))
        markUp(d->m_groupId, keepsDevices);
    for (auto it = m_importGroups.begin(); it != m_importGroups.end();) {
        const qint64 id = qint64(it.key());
        if (hadDevices.contains(id) && !keepsDevices.contains(id)) {
            m_skippedDevices.insert(it.key(), 0);
            delete it.value();
            it = m_importGroups.erase(it);
        } else {
            ++it;
        }
    }
}

void YdDeviceListFiles::finishTreeImport(const YdDeviceList &list)
{
    ydTreeModel *tree = ydTreeModel::instance();
    if (!tree || tree->importRunning()) {
        m_running = false;
        resetImport();
        return;
    }
    QSet<QString> groupNames;
    QHash<QString, int> nextGroupSuffix;
    for (ydGroupData *g : tree->groupItems())
        groupNames.insert(g->name());
    for (const YdListGroup &r : list.groups) {
        if (quint64(r.id) == kFileTopGroup || r.id <= 0 || m_skippedDevices.contains(quint64(r.id)))
            continue;
        QString name = r.name.left(kMaxNameChars);
        if (name.isEmpty())
            continue;
        // Bounded: a few random suffixes, then a counter per name. A group
        // that finds no free name is left out (its devices are refused).
        for (int tries = 0; groupNames.contains(name) && tries < kRandomSuffixTries; ++tries)
            name = r.name.left(kMaxNameChars) + QStringLiteral("(%1)").arg(suffixNumber());
        if (groupNames.contains(name)) {
            int &next = nextGroupSuffix[r.name.left(kMaxNameChars)];
            for (int tries = 0; groupNames.contains(name) && tries <= YdDeviceListFile::kMaxImportGroups; ++tries)
                name = r.name.left(kMaxNameChars) + QStringLiteral("(%1)").arg(10000 + next++);
        }
        if (groupNames.contains(name)) {
            qWarning() << "device list import: no free name for group" << r.id;
            continue;
        }
        groupNames.insert(name);
        auto *g = new ydGroupData;
        g->setName(name);
        g->setId(quint64(r.id));
        g->parentId = quint64(qMax<qint64>(r.parentId, 0));
        g->groupType = 1;
        delete m_importGroups.value(quint64(r.id));
        m_importGroups.insert(quint64(r.id), g);
    }
    for (const YdListChannel &r : list.channels) {
        if (r.id <= 0 || r.number < 0 || r.groupId <= 0)
            continue;
        auto *c = new ydChannelData;
        c->row.GroupID = quint64(r.groupId);
        c->row.DeviceID = quint64(qMax<qint64>(r.deviceId, 0));
        c->row.Name = r.name.left(kMaxChannelNameChars);
        c->row.NO = quint64(r.number);
        c->sortNumber = quint64(r.number);
        c->row.StreamType = quint64(qMax<qint64>(r.streamType, 0));
        c->row.ID = quint64(r.id);
        delete m_importChannels.value(quint64(r.id));
        m_importChannels.insert(quint64(r.id), c);
    }
    if (!m_importGroups.isEmpty())
        pruneOrphanGroups();
    refuseUnplacedDevices();
    dropEmptiedFolders(list);
    const QSet<quint64> skippedDeviceIds(m_skippedDevices.cbegin(), m_skippedDevices.cend());
    for (auto it = m_importChannels.begin(); it != m_importChannels.end();) {
        if (skippedDeviceIds.contains(it.value()->row.DeviceID)) {
            delete it.value();
            it = m_importChannels.erase(it);
        } else {
            // The channel tables show the cached device name: a device renamed
            // on its way in is shown under its new name at once.
            const auto renamed = m_renamedDevices.constFind(it.value()->row.DeviceID);
            if (renamed != m_renamedDevices.cend())
                it.value()->deviceName = renamed.value();
            else if (DeviceIteminfo *d = m_importDevices.value(it.value()->row.DeviceID))
                it.value()->deviceName = d->m_name;
            ++it;
        }
    }
    qDebug() << "import dev:" << m_importDevices.size() << "import group:" << m_importGroups.size()
             << "import chs:" << m_importChannels.size();
    connect(tree, &ydTreeModel::importShown, this, &YdDeviceListFiles::onTreeImportShown,
            Qt::UniqueConnection);
    tree->postImportJob(m_importGroups, m_importDevices, m_importChannels);
    // The tree owns them now; what it hands back is its previous import's (none).
    m_importGroups.clear();
    m_importDevices.clear();
    m_importChannels.clear();
    QTableView *table = m_page->tableView();
    YdTreeEnv::instance()->showBusy(table->mapToGlobal(table->rect().center()), kImportSpinnerSeconds);
}

void YdDeviceListFiles::onTreeImportShown(int added, bool stored)
{
    if (!m_running)
        return;
    disconnect(ydTreeModel::instance(), &ydTreeModel::importShown, this, &YdDeviceListFiles::onTreeImportShown);
    YdTreeEnv::instance()->hideBusy();
    m_report.added = added;
    m_report.storeFailed = !stored;
    m_running = false;
    showReport();
}

void YdDeviceListFiles::showReport()
{
    m_report.finished = true;
    auto *content = new Widget_DialogBase;
    content->setObjectName(QStringLiteral("importResult"));
    auto *layout = new QVBoxLayout(content);
    auto *summary = new QLabel(languageText(kTextImportFinished)
                                   .arg(m_report.added)
                                   .arg(m_report.duplicates)
                                   .arg(m_report.refused.size()),
                               content);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    layout->addWidget(summary);
    if (m_report.storeFailed) {
        // Stored one by one, the others of the list are in: only these are not.
        const QString text = m_report.notStored > 0 ? languageText(kTextDevicesRefused).arg(m_report.notStored)
                                                    : languageText(kTextImportRefused);
        auto *failed = new QLabel(text, content);
        failed->setObjectName(QStringLiteral("storeFailed"));
        layout->addWidget(failed);
    }
    auto *refused = new QListWidget(content);
    refused->setObjectName(QStringLiteral("refused"));
    refused->addItems(m_report.refused);
    refused->setVisible(!m_report.refused.isEmpty());
    refused->setMinimumSize(520, 120);
    layout->addWidget(refused);
    if (m_resultDialog)
        delete m_resultDialog;
    m_resultDialog = new Dialog_Base(content, languageText(kTextResultTitle), m_page);
    m_resultDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_resultDialog->show();
    emit importFinished();
}
