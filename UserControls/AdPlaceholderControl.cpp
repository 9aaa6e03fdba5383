/*
 * Gives the base renderer a bare widget to hold the place.
 */
#include "UserControls/AdPlaceholderControl.h"

#include <QWidget>

namespace lumora {

AdPlaceholderControl::AdPlaceholderControl() : QtContentRenderer(new QWidget) { Widget()->setObjectName("grdAd"); }

}  // namespace lumora
