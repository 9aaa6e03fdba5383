#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string_view>

#include "PlayerStartProcess.h"

// One application object for every test; the binary doubles as another start of the player.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("lumora-test");
    if (argc > 1 && std::string_view(argv[1]) == lumora::testing::PlayerStartProcess::kFlag) {
        return lumora::testing::PlayerStartProcess::Run(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
