/*
 * Runs the one action named by the single argument and returns its ActionResult as the process's
 * exit code. A wrong number of arguments ends before anything is set up.
 */
#include <QCoreApplication>
#include <exception>
#include <string>

#include "companion/CompanionActions.h"
#include "companion/CompanionLog.h"
#include "platform/AppContext.h"
#include "platform/DiagnosticLog.h"

int main(int argc, char** argv) {
    using lumora::companion::ActionResult;
    if (argc != 2) {
        lumora::platform::WriteDiagnostic("usage: lumora-companion GROUP_ID");
        return static_cast<int>(ActionResult::UnknownGroup);
    }
    QCoreApplication application(argc, argv);
    // Covers the set-up as well as the action, so an exception from either is logged under the
    // group id and becomes the exit code for Failed.
    try {
        lumora::platform::AppContext::Install(lumora::platform::AppContext::FromEnvironment());
        return static_cast<int>(lumora::companion::CompanionActions{}.Run(argv[1]));
    } catch (const std::exception& failure) {
        lumora::companion::CompanionLog(std::string(argv[1]) + " failed: " + failure.what());
        return static_cast<int>(ActionResult::Failed);
    }
}
