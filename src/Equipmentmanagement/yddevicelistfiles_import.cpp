// Device-list import: every row is checked before anything is created;
// devices already configured are skipped, taken names get a suffix, and the
// rest reach the database in one go (per device with a new group, or with
// the file's groups and channels through the tree's import job). The result
// window says how many were added, skipped and refused, and why.
#include "yddevicelistfiles.h"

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
#include <QSet>
#include <QTableView>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
constexpr int kTextWrongPin = 853, kTextNoDevices = 2414, kTextBadWorkbook = 1876;
constexpr int kTextSummary = 3402, kTextRefusedRow = 3403, kTextBadName = 3404, kTextBadAddress = 3405,
              kTextBadPort = 3406, kTextBadLoginType = 3407, kTextStoreFailed = 3408, kTextResultTitle = 3409,
              kTextBadId = 3410, kTextLongCredential = 3411, kTextNoGroup = 3412, kTextSameId = 3413,
              kTextPrivateName = 567;
// The tree's top device group; a file's group with this id is never created.
constexpr quint64 kFileTopGroup = 1;
constexpr int kMaxP2pKind = 12;
constexpr int kCredentialBytes = 32;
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
    const QString suffix = info.suffix();
    using YdDeviceListFile::ReadResult;
    if (suffix == QLatin1String("xls")) {
        if (YdDeviceListFile::readWorkbook(path, list) != ReadResult::Ok) {
            YdTreeEnv::instance()->showToast(languageText(kTextBadWorkbook), false);
            return;
        }
        importList(list, Form::Workbook);
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = f.readAll();
    if (suffix == QLatin1String("json")) {
        const QString pin = askDeviceListPassword();
        if (pin.isEmpty())
            return;
        QJsonObject plain;
        switch (YdDeviceListFile::openDocument(text, pin, plain)) {
        case YdDeviceListFile::OpenResult::Ok: break;
        case YdDeviceListFile::OpenResult::WrongPin:
            YdTreeEnv::instance()->showToast(languageText(kTextWrongPin), false);
            return;
        case YdDeviceListFile::OpenResult::TooShort:
            // Too short to hold a salt: not a device-list file of ours.
            YdTreeEnv::instance()->showToast(languageText(kTextBadWorkbook), false);
            return;
        default: return;
        }
        switch (YdDeviceListFile::readPlainDocument(plain, YdTreeEnv::switches().oemVariants, list)) {
        case ReadResult::Ok: break;
        case ReadResult::NoDevices: YdTreeEnv::instance()->showToast(languageText(kTextNoDevices), false); return;
        default: return;
        }
        importList(list, Form::Json);
        return;
    }
    if (YdDeviceListFile::readXml(text, list) != ReadResult::Ok)
        return;
    importList(list, Form::Xml);
}

QString YdDeviceListFiles::refusalOf(const YdListDevice &d, Form form) const
{
    if (d.name.trimmed().isEmpty() || d.name.size() > kMaxNameChars)
        return languageText(kTextBadName).arg(kMaxNameChars);
    if (d.id < 0 || d.groupId < 0)
        return languageText(kTextBadId);
    if (d.port < 1 || d.port > 65535)
        return languageText(kTextBadPort).arg(d.port);
    for (qint64 p : {d.webPort, d.mediaPort})
        if (p < 0 || p > 65535)
            return languageText(kTextBadPort).arg(p);
    if (form == Form::Json) {
        if (!d.typeWord.isEmpty() && YdDeviceListFile::loginTypeOfWord(d.typeWord) == 0
            && d.typeWord != QLatin1String("private"))
            return languageText(kTextBadLoginType);
    } else if (!knownLoginType(d.factoryType) || d.loginType < 0 || d.loginType > kMaxP2pKind
               || d.loginPortType < 0 || d.loginPortType > 3) {
        return languageText(kTextBadLoginType);
    }
    if (d.user.toUtf8().size() > kCredentialBytes || d.password.toUtf8().size() > kCredentialBytes)
        return languageText(kTextLongCredential).arg(kCredentialBytes);
    return QString();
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
    if (YdEquipmentModel *model = YdEquipmentModel::instance()) {
        for (DeviceIteminfo *e : model->allDevices()) {
            if (byAddress && e->m_p2pType == 0 && e->m_address == address
                && (d.port == e->m_port || (anyPort && (d.port == e->m_webPort || d.port == e->m_mediaPort))))
                return true;
            if (byId && e->m_p2pType != 0 && e->m_p2pId == id)
                return true;
        }
    }
    // The same device twice in one file is added once.
    for (const YdListDevice &a : m_accepted) {
        if (byAddress && a.loginType == 0 && a.address == address && a.port == d.port)
            return true;
        if (byId && a.loginType != 0 && a.p2pId == id)
            return true;
    }
    return false;
}

QString YdDeviceListFiles::freeName(const QString &name, Form form) const
{
    QSet<QString> taken;
    if (YdEquipmentModel *model = YdEquipmentModel::instance())
        for (DeviceIteminfo *e : model->allDevices())
            taken.insert(e->m_name);
    for (const YdListDevice &a : m_accepted)
        taken.insert(a.name);
    if (!taken.contains(name))
        return name;
    const QList<DeviceIteminfo *> all =
        YdEquipmentModel::instance() ? YdEquipmentModel::instance()->allDevices() : QList<DeviceIteminfo *>();
    for (int tries = 0; tries < 100; ++tries) {
        QString candidate;
        if (form == Form::Json) {
            int index = 0;
            for (int i = 0; i < all.size(); ++i)
                if (all[i]->m_name == name)
                    index = i;
            candidate = name + QStringLiteral("(%1_%2)").arg(suffixNumber()).arg(index);
        } else {
            candidate = name + QStringLiteral("(%1)").arg(suffixNumber());
        }
        if (!taken.contains(candidate) && candidate.size() <= kMaxNameChars + 12)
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
            m_report.refused << languageText(kTextRefusedRow)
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
        m_page->insertStaged(true);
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
            m_report.storeFailed = true;
    }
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
        m_report.refused << languageText(kTextRefusedRow)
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
    for (ydGroupData *g : tree->groupItems())
        groupNames.insert(g->name());
    for (const YdListGroup &r : list.groups) {
        if (quint64(r.id) == kFileTopGroup || r.id <= 0 || m_skippedDevices.contains(quint64(r.id)))
            continue;
        QString name = r.name.left(kMaxNameChars);
        if (name.isEmpty())
            continue;
        while (groupNames.contains(name))
            name = r.name.left(kMaxNameChars) + QStringLiteral("(%1)").arg(suffixNumber());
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
    auto *summary = new QLabel(languageText(kTextSummary)
                                   .arg(m_report.added)
                                   .arg(m_report.duplicates)
                                   .arg(m_report.refused.size()),
                               content);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    layout->addWidget(summary);
    if (m_report.storeFailed) {
        auto *failed = new QLabel(languageText(kTextStoreFailed), content);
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
