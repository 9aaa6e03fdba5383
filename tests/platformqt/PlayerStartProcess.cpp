/*
 * Starts the test binary again as a separate player process and follows it through its standard
 * output. The parent gathers that output whenever its event loop runs, and a wait searches
 * everything gathered so far, so a line printed before the wait still counts.
 */
#include "PlayerStartProcess.h"

#include <QCoreApplication>
#include <QTest>
#include <iostream>

#include "platform/qt/SingleInstanceChannel.h"

namespace lumora::testing {

namespace {
constexpr int kWaitMilliseconds = 10000;
}

int PlayerStartProcess::Run(int argc, char** argv) {
    // The four are the program, the flag, the folder and the launch argument. Exit code 2 keeps a
    // wrong call apart from a successful handover, which is 0.
    if (argc != 4) return 2;
    platform::SingleInstanceChannel channel(argv[2]);
    // Set before the start so that no early argument is missed. The output is a pipe, so each line
    // is flushed, or the parent would wait for text still in the buffer.
    channel.LaunchArgumentReceived = [](const std::string& argument) { std::cout << "received:" << argument << std::endl; };
    if (channel.Start(argv[3]) == platform::SingleInstanceChannel::Role::Second) return 0;
    std::cout << "first" << std::endl;
    return QCoreApplication::exec();
}

PlayerStartProcess::PlayerStartProcess(const std::filesystem::path& localFolder, const std::string& launchArgument) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { output_ += process_.readAllStandardOutput().toStdString(); });
    process_.start(QCoreApplication::applicationFilePath(),
                   {kFlag, QString::fromStdString(localFolder.string()), QString::fromStdString(launchArgument)});
    process_.waitForStarted(kWaitMilliseconds);
}

// A child that became the first player stays in its event loop, so it has to be killed here.
PlayerStartProcess::~PlayerStartProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    Kill();
}

bool PlayerStartProcess::WaitForLine(const std::string& line) {
    // The line break is part of the search, so a line that has arrived only in part does not match
    // yet.
    return QTest::qWaitFor([&] { return output_.find(line + "\n") != std::string::npos; }, kWaitMilliseconds);
}

bool PlayerStartProcess::WaitForExit() {
    return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, kWaitMilliseconds);
}

int PlayerStartProcess::ExitCode() const { return process_.exitCode(); }

bool PlayerStartProcess::ExitedNormally() const {
    // The state is asked as well because the exit status reads as normal before the process has
    // ended.
    return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit;
}

void PlayerStartProcess::Kill() {
    process_.kill();
    process_.waitForFinished(kWaitMilliseconds);
}

}  // namespace lumora::testing
