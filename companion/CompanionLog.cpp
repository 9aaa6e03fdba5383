#include "companion/CompanionLog.h"

#include "foundation/LogHelper.h"
#include "platform/DiagnosticLog.h"

namespace lumora::companion {

void CompanionLog(std::string_view text) { platform::WriteDiagnostic("companion: " + LogHelper::AsOneLine(text)); }

}  // namespace lumora::companion
