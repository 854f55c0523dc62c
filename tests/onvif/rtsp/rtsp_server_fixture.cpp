#include "rtsp_server_fixture.h"

#include "test_support.h"

namespace rtsp_test {

rtsp_server::rtsp_server(QStringList args) : args_(std::move(args)) {}

rtsp_server::~rtsp_server() { kill(); }

bool rtsp_server::start(int port)
{
    kill();
    proc_ = std::make_unique<QProcess>();
    QStringList a{yd::test::sourceDir() + "/tools/rtspsim/rtspsim.py", "--port", QString::number(port)};
    a << args_;
    proc_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_->start("/usr/bin/python3", a);
    if (!proc_->waitForStarted(yd::test::kProcessStartGuardMs))
        return false;
    // Python, GStreamer and the media pipeline load in well under a second on
    // a quiet machine, but took over 13 s on two cores with the suite running
    // beside them: the wait ends as soon as the port is printed.
    QByteArray out;
    const bool up = yd::test::waitUntil(
        [&] {
            out += proc_->readAllStandardOutput();
            return out.contains("PORT ") && out.indexOf('\n', out.indexOf("PORT ")) > 0;
        },
        45000);
    if (!up)
        return false;
    const int at = out.indexOf("PORT ") + 5;
    const int lineEnd = out.indexOf('\n', at);
    port_ = out.mid(at, lineEnd - at).trimmed().toInt();
    partial_ = out.mid(lineEnd + 1); // what followed the port is read as usual
    replays_.clear();
    return port_ > 0;
}

void rtsp_server::read_output()
{
    if (!proc_)
        return;
    partial_ += proc_->readAllStandardOutput();
    const int end = partial_.lastIndexOf('\n');
    if (end < 0)
        return;
    for (const QByteArray &line : partial_.left(end).split('\n')) {
        if (line.startsWith("TALK "))
            talk_ = line.mid(5).trimmed().toLong();
        else if (line.startsWith("REPLAY "))
            replays_ << QString::fromUtf8(line.mid(7).trimmed());
    }
    partial_.remove(0, end + 1);
}

long rtsp_server::talk_bytes()
{
    read_output();
    return talk_;
}

QStringList rtsp_server::replays()
{
    read_output();
    return replays_;
}

void rtsp_server::kill()
{
    if (!proc_)
        return;
    // Closing its input ends the server cleanly (it removes its talk file);
    // a server that does not go in time is killed.
    proc_->closeWriteChannel();
    if (!proc_->waitForFinished(3000)) {
        proc_->kill();
        proc_->waitForFinished(5000);
    }
    proc_.reset();
}

challenging_peer::challenging_peer(const char *address, int port, const std::string &challenge)
    : LoopbackListener(address, port, [challenge](int fd, std::string &pending) {
          size_t head_end;
          while ((head_end = pending.find("\r\n\r\n")) != std::string::npos) {
              const std::string head = pending.substr(0, head_end);
              pending.erase(0, head_end + 4);
              std::string cseq = "0";
              const auto at = head.find("CSeq:");
              if (at != std::string::npos) {
                  const auto b = head.find_first_not_of(' ', at + 5);
                  cseq = head.substr(b, head.find("\r\n", b) - b);
              }
              if (!say(fd, "RTSP/1.0 401 Unauthorized\r\nCSeq: " + cseq + "\r\nWWW-Authenticate: " + challenge +
                               "\r\nContent-Length: 0\r\n\r\n"))
                  return false;
          }
          return true;
      })
{
}

} // namespace rtsp_test
