/*
 * Sets up a simulated IP speaker and the device record through which the manager reaches it. SetUp
 * starts the simulator first, because the port it returns becomes the manager's voice port, and
 * then fills a record marked online. Tests change reachability through setOnline and read back
 * what the speaker got through sessions. The voice port is static state shared by all managers, so
 * TearDown puts the default back.
 */
#include "speaker_fixture.h"

#include "deviceiteminfo.h"
#include "ipspeakermanager.h"
#include "ydequipmentmodel.h"

#include <QProcess>

namespace spktest {

QString makeTone(const yd::test::TempDir &dir, int hz, double seconds)
{
    // Pitch and milliseconds form the name, as in tone_650_200.wav, so different tones do not
    // overwrite each other.
    const QString out = dir.file(QStringLiteral("tone_%1_%2.wav").arg(hz).arg(int(seconds * 1000)));
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=16000").arg(hz).arg(seconds), "-ac", "1", out});
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? out : QString();
}

void SpeakerSim::SetUp()
{
    port = sim.startFace(QStringLiteral("ipspeaker"), QJsonObject{{"user", kUser}, {"password", kPassword}});
    ASSERT_NE(port, 0);
    devices = std::make_unique<YdEquipmentModel>();
    speaker = new DeviceIteminfo(false);
    speaker->m_id = 4242;
    speaker->m_devType = 1000;
    speaker->m_name = QStringLiteral("Hall speaker");
    speaker->m_address = QStringLiteral("127.0.0.1");
    // The record carries the port the speaker is managed on (the add
    // dialog's default); its voice link goes to the voice port.
    speaker->m_port = 80;
    IPSpeakerManager::setVoicePort(port);
    speaker->m_user = QString::fromLatin1(kUser);
    speaker->m_password = QString::fromLatin1(kPassword);
    speaker->m_connStatus = 1;
}

void SpeakerSim::TearDown()
{
    IPSpeakerManager::setVoicePort(IPSpeakerManager::kVoicePort);
    delete speaker;
    devices.reset();
}

QJsonArray SpeakerSim::sessions() { return sim.command(QStringLiteral("ipspeaker"), QStringLiteral("sessions"))["sessions"].toArray(); }

void SpeakerSim::setOnline(bool online)
{
    // The simulator and the record change before the signal goes out, so its receivers already
    // find the new state.
    sim.command(QStringLiteral("ipspeaker"), online ? QStringLiteral("online") : QStringLiteral("offline"));
    speaker->m_connStatus = online ? 1 : 0;
    devices->emitDevConnectStatusChange(quint64(speaker->m_id));
}

} // namespace spktest
