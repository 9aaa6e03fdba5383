#pragma once

#include <string>

#include "UserControls/OfficePagesControl.h"

namespace lumora {

// Shows one PowerPoint item as its slides, Slide1 first.
class PPTControl final : public OfficePagesControl {
public:
    explicit PPTControl(std::string pptContentId = {});
};

}  // namespace lumora
