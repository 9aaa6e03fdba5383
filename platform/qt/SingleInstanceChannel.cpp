/*
 * Decides over a local socket whether this process is the running player or leaves its argument
 * with one that is. Start takes a lock file, tries HandOver, and listens only if that did not
 * succeed. On the listening side each connection gathers bytes until DecodeMessage finds a whole
 * message or a malformed one, then it is closed, which is what the sender waits for. Start blocks
 * on its waits, while receiving runs on the event loop.
 */
#include "platform/qt/SingleInstanceChannel.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtEndian>
#include <memory>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

namespace {

// Bounds every wait of a start on the running player.
constexpr int kWaitMilliseconds = 5000;
constexpr qsizetype kHeaderSize = sizeof(quint32);

// A message is the argument's UTF-8 bytes behind their count (4 bytes, big-endian).
QByteArray EncodeMessage(const std::string& argument) {
    // The text "abc" becomes 00 00 00 03 61 62 63; empty text becomes four zero bytes, which still
    // count as a whole message.
    QByteArray message(kHeaderSize, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(argument.size()), message.data());
    message.append(argument.data(), static_cast<qsizetype>(argument.size()));
    return message;
}

struct Decoded {
    enum class State { Incomplete, Complete, Malformed };
    State state = State::Incomplete;
    std::string argument;
    std::string problem;
};

// Takes everything received so far, so Incomplete means try again with more bytes. With 3 bytes
// announced, 6 in all are incomplete, 7 complete and 8 malformed.
Decoded DecodeMessage(const QByteArray& bytes) {
    if (bytes.size() < kHeaderSize) return {};
    const auto announced = qFromBigEndian<quint32>(bytes.constData());
    // Judged from the header alone, so an oversized message is refused without waiting for its
    // body.
    if (announced > SingleInstanceChannel::kMaxArgumentSize) {
        return {Decoded::State::Malformed, {}, "announces " + std::to_string(announced) + " bytes, more than allowed"};
    }
    const qsizetype end = kHeaderSize + static_cast<qsizetype>(announced);
    if (bytes.size() < end) return {};
    if (bytes.size() > end) return {Decoded::State::Malformed, {}, "has bytes beyond its announced length"};
    const QByteArray argument = bytes.mid(kHeaderSize);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder is lazy: the conversion to QString does the work, so hasError tells something
    // only after this line. Stateless makes a sequence cut off at the end an error too.
    const QString text = utf8(argument);
    if (utf8.hasError()) return {Decoded::State::Malformed, {}, "is not UTF-8"};
    return {Decoded::State::Complete, text.toStdString(), {}};
}

void ReportIgnored(const std::string& problem) {
    WriteDiagnostic("launch message of a later start ignored: it " + problem);
}

QString SocketPathFor(const std::filesystem::path& localFolder) {
    // Different spellings of one folder, such as a path through a symbolic link, lead to the same
    // key. Sixteen hex digits keep the socket path short, since Unix sockets limit its length.
    const std::string folder = std::filesystem::weakly_canonical(localFolder).string();
    const QByteArray key = QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256).toHex().left(16);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/lumora-" + QString::fromLatin1(key) + ".socket";
}

}  // namespace

SingleInstanceChannel::SingleInstanceChannel(const std::filesystem::path& localFolder, QObject* parent)
    : QObject(parent), socketPath_(SocketPathFor(localFolder)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceChannel::AcceptPending);
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

SingleInstanceChannel::Role SingleInstanceChannel::Start(const std::string& launchArgument) {
    // Two starts at the same moment must not both take the socket; a lock of a killed start is stale.
    QLockFile decision(socketPath_ + ".lock");
    // Held until Start returns, so a start waiting here finds the other one already listening. The
    // result is not checked: after the wait the start goes on even without the lock.
    decision.tryLock(kWaitMilliseconds);
    if (HandOver(launchArgument)) return Role::Second;
    Listen();
    return Role::First;
}

bool SingleInstanceChannel::HandOver(const std::string& launchArgument) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    // With no listener, or only a socket file left behind, the connection fails and Start goes on
    // to Listen.
    if (!socket.waitForConnected(kWaitMilliseconds)) return false;
    socket.write(EncodeMessage(launchArgument));
    socket.waitForBytesWritten(kWaitMilliseconds);
    if (socket.bytesToWrite() > 0) {
        WriteDiagnostic("the running player did not take the launch argument: " + socket.errorString().toStdString());
        return false;
    }
    // The running player closes the connection once it has read the message.
    socket.waitForDisconnected(kWaitMilliseconds);
    return true;
}

void SingleInstanceChannel::Listen() {
    // A leftover socket file would make listen fail because the address is in use.
    QLocalServer::removeServer(socketPath_);
    if (!server_.listen(socketPath_)) {
        WriteDiagnostic("later starts cannot reach this player: " + server_.errorString().toStdString());
    }
}

void SingleInstanceChannel::Close() {
    // A start that handed over never listened; without this check its Close would remove the
    // running player's socket.
    if (!server_.isListening()) return;
    server_.close();
    QLocalServer::removeServer(socketPath_);
}

void SingleInstanceChannel::AcceptPending() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Shared by both handlers below, because a message may arrive in several pieces and the
        // state must last until the socket is gone.
        auto received = std::make_shared<QByteArray>();
        auto finished = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received, finished] {
            if (*finished) return;
            received->append(socket->readAll());
            const Decoded message = DecodeMessage(*received);
            if (message.state == Decoded::State::Incomplete) return;
            *finished = true;
            // The flag is set first because the disconnected handler may run within this call and
            // would otherwise report an early end.
            socket->disconnectFromServer();
            if (message.state == Decoded::State::Malformed) {
                ReportIgnored(message.problem);
            } else if (LaunchArgumentReceived) {
                LaunchArgumentReceived(message.argument);
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [socket, finished] {
            if (!*finished) ReportIgnored("ended before its announced length");
            socket->deleteLater();
        });
    }
}

}  // namespace lumora::platform
