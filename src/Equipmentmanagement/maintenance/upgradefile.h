#pragma once
// The firmware file that every upgrade job of a batch reads: mapped once,
// read-only, with the 1024-value header the HTTP transports announce.
//
// The process keeps one current file. A transport takes a reference to the
// file it announced to its device and uploads exactly that one, so loading
// another file (or releasing it) while an upload runs neither frees the
// bytes under it nor mixes two files into one upload.

#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QString>

#include <memory>

class UpgradeFile {
public:
    // Bytes of the file head that devices check before they take an upload.
    static constexpr qint64 kHeadBytes = 1024;

    ~UpgradeFile();
    UpgradeFile(const UpgradeFile &) = delete;
    UpgradeFile &operator=(const UpgradeFile &) = delete;

    // Maps `path`; null when it cannot be opened or mapped or is shorter than
    // the head.
    static std::shared_ptr<const UpgradeFile> open(const QString &path);

    QString path() const { return m_path; }
    QString fileName() const { return m_fileName; }
    qint64 size() const { return m_size; }
    const uchar *data() const { return m_data; }
    // The first 1024 bytes, each as a number 0 to 255, in file order.
    QJsonArray head() const { return m_head; }

private:
    UpgradeFile() = default;
    QFile m_file; // kept open: closing it would drop the mapping
    QString m_path;
    QString m_fileName;
    qint64 m_size = 0;
    uchar *m_data = nullptr;
    QJsonArray m_head;
};

// The upload body: reads the file's mapping without copying it, and keeps the
// file mapped for as long as the network stack holds the body. Positions and
// sizes are 64-bit, so firmware of 2 GiB or more is sent whole.
class UpgradeFileBody : public QIODevice {
public:
    UpgradeFileBody(std::shared_ptr<const UpgradeFile> file, QObject *parent = nullptr);
    ~UpgradeFileBody() override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<const UpgradeFile> m_file;
    qint64 m_at = 0;
};

// Loads the firmware file for every job that starts after it; false when the
// file cannot be used (then no file is current).
bool loadUpgradeFile(const QString &path);
// Drops the current file. Uploads that run keep the file they announced
// until they end.
void unmap_upgrade_file();
void release_upgrade_file();
// The current file, null when none is loaded.
std::shared_ptr<const UpgradeFile> currentUpgradeFile();
