#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

namespace lumora::platform {

// One running player per user and data folder. The first start listens on an owner-only local
// socket; a later start hands its launch argument (a URI or empty text) to the running player
// and leaves. A socket left behind by a killed player is taken over. UI thread.
class SingleInstanceChannel final : public QObject {
    Q_OBJECT
public:
    enum class Role { First, Second };
    // The longest launch argument a later start may hand over, in bytes of UTF-8.
    static constexpr qsizetype kMaxArgumentSize = 64 * 1024;

    // The channel of the player whose local folder this is.
    explicit SingleInstanceChannel(const std::filesystem::path& localFolder, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // First: this process is the running player and listens. Second: the running player has the argument.
    Role Start(const std::string& launchArgument);
    // Stops listening and removes the socket; a player that ends calls it before it exits.
    void Close();
    const QString& SocketPath() const { return socketPath_; }

    // A later start's launch argument, delivered from the event loop.
    std::function<void(const std::string&)> LaunchArgumentReceived;

private:
    bool HandOver(const std::string& launchArgument);
    void Listen();
    void AcceptPending();

    QString socketPath_;
    QLocalServer server_;
};

}  // namespace lumora::platform
