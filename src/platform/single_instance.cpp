#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <unistd.h>

namespace {

constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 1000;
constexpr int kHashHexDigits = 12;
const char kActivateLine[] = "activate\n";
constexpr qint64 kMaxLineBytes = 256;

QString UserName() {
    for (const char *var : {"USER", "LOGNAME", "USERNAME"}) {
        const QString name = qEnvironmentVariable(var);
        if (!name.isEmpty())
            return name;
    }
    return QString::number(::getuid());
}

// Socket names become file names: keep them to safe characters.
QString SafeNamePart(const QString &text) {
    QString out;
    for (const QChar c : text)
        out += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'_' || c == u'-' || c == u'.'
                   ? c
                   : QChar(u'_');
    return out;
}

} // namespace

SingleInstance::SingleInstance(const QString &home, QObject *parent)
    : QObject(parent), m_name(ServerNameFor(home)) {}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

QString SingleInstance::ServerNameFor(const QString &home) {
    QString canonical = QFileInfo(home).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(home).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("ravlen-") + SafeNamePart(UserName()) + u'-' +
           QString::fromLatin1(hash.left(kHashHexDigits));
}

bool SingleInstance::IsListening() const {
    return m_server && m_server->isListening();
}

bool SingleInstance::Claim() {
    if (IsListening())
        return true;
    // Two attempts: a copy starting at the same moment may take the name between our connect and listen.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(kConnectMs)) {
            socket.write(kActivateLine);
            socket.waitForBytesWritten(kWriteMs);
            socket.disconnectFromServer();
            return false;
        }
        const auto error = socket.error();
        // A first copy too busy to accept still owns its name.
        if (error == QLocalSocket::SocketTimeoutError)
            return false;
        // A socket file nobody listens on is left from a copy that died.
        if (error == QLocalSocket::ConnectionRefusedError)
            QLocalServer::removeServer(m_name);

        auto *server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(m_name)) {
            m_server = server;
            connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
            return true;
        }
        delete server;
    }
    // Neither reachable nor claimable: run unguarded rather than refuse to start.
    return true;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        auto readLine = [this, client] {
            while (client->canReadLine()) {
                if (client->readLine(kMaxLineBytes).trimmed() == QByteArrayView(kActivateLine).trimmed())
                    Q_EMIT Activated();
            }
            // Only short lines are ever sent; anything else is not a copy of ours.
            if (client->bytesAvailable() > kMaxLineBytes)
                client->abort();
        };
        connect(client, &QLocalSocket::readyRead, this, readLine);
        connect(client, &QLocalSocket::disconnected, this, readLine);
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // The line may have arrived before the connection was taken.
        readLine();
    }
}
