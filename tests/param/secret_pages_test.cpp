// Credentials that pass through the network, service, mail, cloud and push
// pages (PPPoE, Wi-Fi, 3G, DDNS, VPN, 802.1X, SMTP, cloud, push, RTSP, SNMP)
// never reach a log: not the reasons the JSON layer logs, not the SDK
// wrapper's call log, not the process's error output, whether the set is
// taken, refused for a value of the wrong kind, or refused as too long for
// its field.

#include "netpages_fixture.h"

#include "ydjson.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace nettest;

namespace {

std::mutex g_secretLogMu;
std::string g_secretLog;
void collectReason(const std::string &reason)
{
    std::lock_guard<std::mutex> g(g_secretLogMu);
    g_secretLog += reason + "\n";
}

// Sends the process's error output to a file while it lives.
class StderrToFile {
public:
    explicit StderrToFile(const QString &path)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile()
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }

private:
    int m_saved;
};

class SecretPages : public NetPages {};

TEST_F(SecretPages, NoCredentialReachesALogWhateverBecomesOfItsSet)
{
    QJsonObject records;
    for (const char *family : {"network", "cloud", "netservice"}) {
        const QJsonObject f = goldenRecords(family);
        for (auto it = f.begin(); it != f.end(); ++it)
            records[it.key()] = it.value();
    }
    ASSERT_TRUE(startSim({{"param_records", records}}) && login());
    yd::test::TempDir dir;
    ASSERT_TRUE(ydw::open_call_log(dir.file("call.log").toStdString()));
    ydjson::set_log_sink(&collectReason);
    const struct {
        int message;
        const char *key;
        const char *badKey; // a key of the page given a value of the wrong kind
    } secrets[] = {
        {511, "Password", "Port"},        {511, "WirelessPwd", "Port"},     {511, "Pwd3G", "Port"}, // PPPoE, Wi-Fi, 3G
        {512, "UserPW", "ServerAddr"},    {872, "VpnPassword", "VpnPort"},  {819, "Password", "EapolVersion"},
        {514, "SendEmailPW", "Port"},     {813, "SendEmailPW", "Port"},     {564, "SendEmailPW", "Port"},
        {563, "secret_0", "Channel"},     {548, "RtspPassword", "RtspPort"}, {825, "writecommunity", "SnmpPort"},
        {804, "Password", "Switch"},      {596, "secret key", "push type"},
    };
    std::vector<std::string> used;
    {
        StderrToFile capture(dir.file("stderr.txt"));
        int n = 0;
        for (const auto &s : secrets) {
            // Within the narrowest field (16 bytes with its NUL): a longer
            // credential is refused, not cut.
            const std::string secret = ("S3cr3t-" + std::to_string(++n) + "-" + s.key).substr(0, 15);
            used.push_back(secret);
            // The basic network page takes a credential with the mode it belongs to.
            const char *group = std::strcmp(s.key, "Password") == 0 ? "1" : std::strcmp(s.key, "WirelessPwd") == 0 ? "4" : "3";
            const std::string mode = s.message == 511 ? std::string(R"(, "NetworkMode": )") + group : std::string();
            query(s.message, 1000);
            EXPECT_EQ(set(s.message, 2000, std::string("{\"") + s.key + "\": \"" + secret + "\"" + mode + "}"), 0)
                << s.message << " " << s.key;
            query(s.message, 1000);
            EXPECT_EQ(set(s.message, 2000, std::string("{\"") + s.key + "\": \"" + secret + "\", \"" + s.badKey + "\": \"x\"}"), -1)
                << s.message << " " << s.key;
            EXPECT_EQ(set(s.message, 2000, std::string("{\"") + s.key + "\": \"" + secret), -1);
            query(s.message, 1000);
            EXPECT_EQ(set(s.message, 2000, std::string("{\"") + s.key + "\": \"" + secret + std::string(300, 'x') + "\"" + mode + "}"),
                      -1)
                << s.message << " " << s.key << ": longer than its field";
            EXPECT_EQ(set(s.message, 2000, std::string("{\"") + s.key + "\": [\"" + secret + "\"]" + mode + "}"), -1);
        }
        configure({{"param_refuse", QJsonArray{511, 512, 872, 819, 514, 813, 564, 563, 548, 825, 804, 596}}});
        for (const auto &s : secrets) {
            query(s.message, 1000);
            set(s.message, 2000, std::string("{\"") + s.key + "\": \"" + used.front() + "\"}");
        }
    }
    ydjson::set_log_sink(nullptr);
    ydw::close_call_log();
    QFile callLog(dir.file("call.log")), err(dir.file("stderr.txt"));
    const std::string logged = (callLog.open(QIODevice::ReadOnly) ? callLog.readAll() : QByteArray()).toStdString();
    const std::string errors = (err.open(QIODevice::ReadOnly) ? err.readAll() : QByteArray()).toStdString();
    std::lock_guard<std::mutex> g(g_secretLogMu);
    for (const std::string &secret : used) {
        EXPECT_EQ(g_secretLog.find(secret), std::string::npos) << secret;
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
        EXPECT_EQ(errors.find(secret), std::string::npos) << secret;
    }
}

} // namespace
