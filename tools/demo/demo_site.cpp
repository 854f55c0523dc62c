// Writes a simulated site into a profile's device list, through the program's
// own database code: `scripts/run.sh --demo` runs it before the program so the
// demo profile starts with the simulator's devices.
//
//   zez_demo_site --folder DIR --templates DIR [--sdk NAME:HOST:PORT:CHANNELS]...
//                 [--onvif NAME:HOST:PORT]... [--switch NAME:HOST:PORT:PORTS]...
//                 [--web NAME:HOST:PORT:CHANNELS]...
//
// A web recorder is logged in through its web API over HTTP (port type 0) on
// PORT, which carries its login and its web API alike: the AI pages that
// only speak the web API (plates, attendance, statistics, arming) reach it.
//
// A switch is a managed PoE switch (device kind 7) logged in over HTTPS on
// PORT, where its web API answers too: the topology page asks the switches
// of the list that are online over HTTPS what hangs on their ports. PORTS
// counts its uplinks too (9 for an 8-port switch): the program keeps a
// channel per port, which the port alarms name.
//
// DIR is the folder of the profile's databases (beside its user ini). Devices
// whose address and port are already listed are left as they are.
#include "databasewrap.h"
#include "dbrecords.h"
#include "installation_keys.h"
#include "settings_startup.h"
#include "ydequipmenttable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

struct SiteDevice {
    QString name, host;
    quint16 port = 0;
    int channels = 1;
    int factoryType = 0;   // 0 the maker's SDK, 3 ONVIF
    bool isSwitch = false;
    bool isWeb = false;
};

enum class Kind { Sdk, Onvif, Switch, Web };

bool parseDevice(const QString &spec, Kind kind, SiteDevice *d)
{
    const QStringList p = spec.split(':');
    if (p.size() < 3)
        return false;
    bool ok = false;
    d->name = p[0];
    d->host = p[1];
    d->port = quint16(p[2].toUInt(&ok));
    d->factoryType = kind == Kind::Onvif ? 3 : 0;
    d->isSwitch = kind == Kind::Switch;
    d->isWeb = kind == Kind::Web;
    d->channels = p.size() > 3 ? p[3].toInt() : 1;
    return ok && d->port != 0 && d->channels > 0 && d->channels <= 256;
}

// Port types: 0 the web API over HTTP, 1 over HTTPS, 2 the SDK's media
// port, 3 automatic. An ONVIF camera is reached through the device layer
// (its ONVIF client), never through the maker's web API: automatic, as the
// program lists an ONVIF camera it found on the network.
constexpr int kOnvifPortType = 3;
constexpr int kHttpPortType = 0;
constexpr int kHttpsPortType = 1;
constexpr int kSwitchKind = 7;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"folder", "folder of the profile's databases", "dir"});
    parser.addOption({"templates", "folder of the template databases", "dir"});
    parser.addOption({"sdk", "a recorder of the maker's SDK: NAME:HOST:PORT:CHANNELS", "spec"});
    parser.addOption({"onvif", "an ONVIF camera: NAME:HOST:PORT", "spec"});
    parser.addOption({"switch", "a managed PoE switch over HTTPS: NAME:HOST:PORT:PORTS", "spec"});
    parser.addOption({"web", "a recorder over its web API (HTTP): NAME:HOST:PORT:CHANNELS", "spec"});
    parser.process(app);
    const QString folder = parser.value("folder");
    const QString templates = parser.value("templates");
    if (folder.isEmpty() || templates.isEmpty()) {
        std::fprintf(stderr, "zez_demo_site: --folder and --templates are needed\n");
        return 2;
    }
    QList<SiteDevice> devices;
    for (const auto &[option, kind] :
         {std::pair<QString, Kind>{"sdk", Kind::Sdk}, {"onvif", Kind::Onvif}, {"switch", Kind::Switch},
          {"web", Kind::Web}}) {
        for (const QString &spec : parser.values(option)) {
            SiteDevice d;
            if (!parseDevice(spec, kind, &d)) {
                std::fprintf(stderr, "zez_demo_site: bad device \"%s\"\n", qPrintable(spec));
                return 2;
            }
            devices << d;
        }
    }

    if (!QDir().mkpath(folder) || !yd::services::loadInstallationKeys(folder))
        return 1;
    const QString basePath = folder + "/base.db";
    DataBaseWrap *base = yddb::baseDb();
    if (!QFileInfo::exists(basePath))
        base->setCreateKey(true);
    if (prepareMainDatabase(basePath, templates + "/base.db", folder + "/no-backup") != 0)
        return 1;
    base->open(basePath);

    // Leave devices that are already listed.
    QList<YdDeviceRecord *> listed;
    YdEquipmentTable table;
    table.loadDevices(&listed, nullptr);
    base->sendSql({});
    YdEquipmentTable::NewDeviceMap entries;
    int key = 0;
    int corrected = 0;
    for (const SiteDevice &d : devices) {
        YdDeviceRecord *known = nullptr;
        for (YdDeviceRecord *r : listed)
            if (r->Address == d.host && r->Port == d.port)
                known = r;
        if (known) {
            // Earlier demo profiles listed the camera with the web API's
            // port type, which sends its PTZ and other commands to a web API
            // an ONVIF camera does not have.
            if (known->FactoryType == 3 && known->LoginPortType != kOnvifPortType) {
                known->LoginPortType = kOnvifPortType;
                corrected += table.updateDevice(known) ? 1 : 0;
            }
            continue;
        }
        auto *dev = new YdDeviceRecord;
        dev->Name = d.name;
        dev->Address = d.host;
        dev->Port = d.port;
        dev->User = QStringLiteral("admin");
        dev->Password = QStringLiteral("admin");
        dev->ChannelNum = uint(d.channels);
        dev->FactoryType = d.factoryType;
        dev->LoginPortType = d.factoryType == 3 ? kOnvifPortType : 2;
        dev->MediaPort = d.port;
        dev->WebPort = d.factoryType == 3 ? d.port : 80;
        if (d.isSwitch) {
            // Its login and its web API share the HTTPS port.
            dev->LoginPortType = kHttpsPortType;
            dev->WebPort = d.port;
            dev->MediaPort = 0;
            dev->DevType = kSwitchKind;
        }
        if (d.isWeb) {
            // Its login and its web API share the HTTP port.
            dev->LoginPortType = kHttpPortType;
            dev->WebPort = d.port;
        }
        dev->AutoLogin = true;
        auto *group = new YdGroupRecord;
        group->Name = d.name;
        group->parentID = 1;
        group->GroupType = 1;
        QList<YdChannelRecord *> channels;
        for (int c = 0; c < d.channels; ++c) {
            auto *ch = new YdChannelRecord;
            // Named as the program names a device's channels (a switch's ports
            // too), as a recorder names its own: the alarm list,
            // the tree and the logs put the device's name before a channel's.
            ch->Name = QStringLiteral("CH%1").arg(c + 1);
            ch->NO = quint64(c);
            channels << ch;
        }
        entries.insert(key++, {dev, group, channels});
    }
    table.addDevices(&entries, nullptr);
    base->sendSql({});   // runs after the insert job
    int written = 0;
    for (const auto &e : qAsConst(entries)) {
        written += e.device->ID > 0 ? 1 : 0;
        delete e.device;
        delete e.group;
        qDeleteAll(e.channels);
    }
    qDeleteAll(listed);
    DataBaseWrap::release(QStringLiteral("base"));
    std::printf("zez_demo_site: %d device(s) written, %d already listed (%d corrected)\n", written,
                int(devices.size()) - int(entries.size()), corrected);
    return written == entries.size() ? 0 : 1;
}
