#pragma once
// A sine tone as a WAV file (16-bit mono PCM), for the tests that play a
// sound file through the program.

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QString>

#include <cmath>

namespace yd::test {

// `ms` of a `hz` tone at `amplitude` (of 32767), `rate` samples a second,
// written to `path`; false when the file cannot be written.
inline bool writeToneWave(const QString &path, int rate, int ms, double hz, int amplitude)
{
    QByteArray pcm;
    const int samples = int(qint64(rate) * ms / 1000);
    for (int i = 0; i < samples; ++i) {
        const auto v = qint16(amplitude * std::sin(2 * M_PI * hz * i / rate));
        pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + pcm.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(pcm.size());
    out.writeRawData(pcm.constData(), pcm.size());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

} // namespace yd::test
