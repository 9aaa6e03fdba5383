#pragma once

#include <string>

#include "UserControls/OfficePagesControl.h"

namespace lumora {

// Shows one Word item as its pages, file_0 first.
class WordControl final : public OfficePagesControl {
public:
    explicit WordControl(std::string wordContentId = {});
};

}  // namespace lumora
