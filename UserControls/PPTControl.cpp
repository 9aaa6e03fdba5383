/*
 * Binds the shared Office page renderer to PowerPoint by handing it a fixed description of that
 * kind.
 */
#include "UserControls/PPTControl.h"

#include "foundation/LumConstants.h"

namespace lumora {

namespace {

// The base class keeps its kind as a reference, so this object must outlive the controls.
const OfficeKind kPowerPoint{"ppt",
                             1,
                             {LumConstants::NOT_FOUND_PPT_PIC_URL, LumConstants::NO_PPT_PIC_URL},
                             "PPTControl",
                             "LoadPPTContent",
                             "ProcessPPTContent",
                             "PPT image folder not available."};

}  // namespace

PPTControl::PPTControl(std::string pptContentId) : OfficePagesControl(kPowerPoint, std::move(pptContentId)) {}

}  // namespace lumora
