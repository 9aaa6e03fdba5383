/*
 * Sets up the shared office pages control for Word content and leaves the loading and showing to
 * that base class.
 */
#include "UserControls/WordControl.h"

#include "foundation/LumConstants.h"

namespace lumora {

namespace {

// Apart from the content id, this is all the constructor passes on.
const OfficeKind kWord{"doc",
                       0,
                       {LumConstants::NOT_FOUND_DOC_PIC_URL, LumConstants::NO_DOC_PIC_URL},
                       "WordControl",
                       "LoadWordContent",
                       "ProcessWordContent",
                       "Word image folder not available."};

}  // namespace

WordControl::WordControl(std::string wordContentId) : OfficePagesControl(kWord, std::move(wordContentId)) {}

}  // namespace lumora
