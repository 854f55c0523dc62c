#include "csingleapp.h"

#include <QDesktopWidget>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {
constexpr int kProbeTimeoutMs = 500;
constexpr unsigned kWmGetObject = 0x003D;

// The leading fields of a Windows MSG record.
struct NativeMessage {
    void *hwnd;
    unsigned int message;
};
} // namespace

CSingleApp::CSingleApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
    probe();
}

CSingleApp::~CSingleApp()
{
    delete m_server;
    m_server = nullptr;
}

QString CSingleApp::serverNameFor(const QString &exeName)
{
    // Qt makes the runtime folder when it is missing and insists on 0700.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(exeName);
}

void CSingleApp::probe()
{
    const QString exeName = QFileInfo(applicationFilePath()).fileName();
    const QString name = serverNameFor(exeName);
    auto *socket = new QLocalSocket;
    socket->connectToServer(name, QIODevice::ReadWrite);
    if (socket->waitForConnected(kProbeTimeoutMs)) {
        // The connection itself is the message; nothing is written.
        isRunning = true;
    } else {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &CSingleApp::newLocalSocketConnection);
        if (!m_server->listen(name) && m_server->serverError() == QAbstractSocket::AddressInUseError) {
            // A copy that crashed left its socket file behind.
            QLocalServer::removeServer(name);
            m_server->listen(name);
        }
    }
    mainWindow = nullptr;
    delete socket;
}

void CSingleApp::newLocalSocketConnection()
{
    if (QLocalSocket *c = m_server->nextPendingConnection())
        delete c;
    if (!mainWindow)
        return;
    const QRect desk = desktop()->geometry();
    mainWindow->move((desk.width() - mainWindow->width()) / 2, (desk.height() - mainWindow->height()) / 2);
    mainWindow->activateWindow();
    mainWindow->showNormal();
}

bool MyFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    // Only Windows messages have the MSG layout; other platforms' events
    // (xcb and the like) are never read as one.
    if (!message || !eventType.startsWith("windows_"))
        return false;
    return static_cast<const NativeMessage *>(message)->message == kWmGetObject;
}
