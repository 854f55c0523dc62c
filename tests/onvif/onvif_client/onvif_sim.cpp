/*
 * Drives a simulated ONVIF device and checks what the library sent to it. The simulator process
 * keeps the request log, and ops, auths and expectValidBodies each fetch it again, so they see
 * what arrived since the last clear. A device context is opened on the simulator's port, so the
 * simulator has to be started first; OpenedDevice joins both steps. RecordingListener plays a
 * second server, using one of two answer functions that work on the text received so far.
 */
#include "onvif_sim.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>


#include <cstring>

namespace onvif_test {

bool OnvifSim::start(const QJsonObject &config)
{
    const bool ok = m_sim.start({"onvif"}, QJsonObject{{"onvif", config}});
    EXPECT_TRUE(ok) << m_sim.error().toStdString();
    return ok;
}

QStringList OnvifSim::ops()
{
    QStringList out;
    for (const auto &r : requests())
        out << r.toObject().value("op").toString();
    return out;
}

// Gives one entry per request in the order of arrival, so an operation sent first without and then
// with credentials shows up as "none" followed by "digest".
QStringList OnvifSim::auths(const QString &op)
{
    QStringList out;
    for (const auto &r : requests())
        if (r.toObject().value("op").toString() == op)
            out << r.toObject().value("auth").toString();
    return out;
}

nvc_dev *OnvifSim::open(const char *user, const char *password, int *error)
{
    nvc_dev_open_param p{};
    p.port = port();
    p.timeout = 3;
    std::strcpy(p.address, "127.0.0.1");
    nvc_copy(p.user, user);
    nvc_copy(p.password, password);
    // The code goes into a local first, so callers may pass a null error pointer.
    int err = 0;
    nvc_dev *dev = nvc_dev_open(&p, &err);
    if (error)
        *error = err;
    return dev;
}

bool OpenedDevice::open(const QJsonObject &config, bool profiles)
{
    if (!sim.start(config))
        return false;
    dev = sim.open();
    // When only the profile read fails, dev stays set and the destructor closes it.
    return dev && (!profiles || NVC_Get_profiles(dev) == 0);
}

namespace {
bool answerFtp(int fd, std::string &pending)
{
    size_t eol;
    // A command can arrive in pieces, so only complete lines are answered and the rest stays in
    // pending. "USER a\r\nPA" gets the 331 reply and leaves "PA" for the next call.
    while ((eol = pending.find("\r\n")) != std::string::npos) {
        const std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 2);
        const char *reply = line.compare(0, 4, "USER") == 0   ? "331 password please\r\n"
                            : line.compare(0, 4, "PASS") == 0 ? "530 refused\r\n"
                                                              : "500 unknown\r\n";
        if (!yd::test::LoopbackListener::say(fd, reply))
            return false;
    }
    return true;
}

bool answerHttp(int fd, std::string &pending)
{
    // Waits for the blank line that ends the headers; a request body is not looked at before the
    // challenge goes out.
    if (pending.find("\r\n\r\n") == std::string::npos)
        return true;
    yd::test::LoopbackListener::say(fd, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"elsewhere\", "
                                        "nonce=\"0123456789abcdef\", qop=\"auth\"\r\nContent-Length: 0\r\n"
                                        "Connection: close\r\n\r\n");
    return false;
}
} // namespace

// Port 0 lets the system choose a free port. Only FTP has a greeting, because there the server
// speaks first.
RecordingListener::RecordingListener(const char *address, Kind kind)
    : LoopbackListener(address, 0, kind == Ftp ? answerFtp : answerHttp, kind == Ftp ? "220 ready\r\n" : "")
{
    if (!listening())
        ADD_FAILURE() << "cannot listen on " << address;
}

QString schemaDir()
{
    QStringList candidates;
    if (qEnvironmentVariableIsSet("ZEZ_ONVIF_SCHEMAS"))
        candidates << qEnvironmentVariable("ZEZ_ONVIF_SCHEMAS");
    candidates << yd::test::sourceDir() + "/../shared/onvif" << yd::test::sourceDir() + "/../../shared/onvif";
    // A folder counts only if it holds catalog.xml, and the first match wins, so the environment
    // variable goes before the source tree.
    for (const QString &c : candidates)
        if (QFileInfo::exists(c + "/catalog.xml"))
            return QDir(c).absolutePath();
    return {};
}

void expectValidBodies(OnvifSim &sim)
{
    const QString dir = schemaDir();
    if (dir.isEmpty())
        return;
    QJsonArray bodies;
    QStringList ops;
    for (const auto &r : sim.requests()) {
        bodies.append(r.toObject().value("body"));
        ops << r.toObject().value("op").toString();
    }
    if (bodies.isEmpty())
        return;
    QProcess p;
    p.start("/usr/bin/python3", {yd::test::sourceDir() + "/tools/devsim/onvif_validate.py", dir});
    ASSERT_TRUE(p.waitForStarted());
    p.write(QJsonDocument(bodies).toJson(QJsonDocument::Compact));
    // Closing the input tells the validator that the list is complete.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QJsonArray results = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // Results are matched to bodies and operation names by index, so the counts must agree before
    // the loop.
    ASSERT_EQ(results.size(), bodies.size()) << p.readAllStandardError().toStdString();
    for (int i = 0; i < results.size(); ++i) {
        const QJsonObject r = results[i].toObject();
        EXPECT_TRUE(r.value("ok").toBool()) << ops[i].toStdString() << ": " << r.value("error").toString().toStdString()
                                            << "\n" << bodies[i].toString().toStdString();
    }
}

} // namespace onvif_test
