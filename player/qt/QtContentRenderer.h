#pragma once

#include <QWidget>

#include "player/IContentRenderer.h"
#include "player/qt/QtView.h"

namespace lumora {

// The base of every renderer widget's view: the renderer factory creates them and places them
// into their region.
class QtContentRenderer : public QtView<IContentRenderer> {
public:
    explicit QtContentRenderer(QWidget* widget) : QtView<IContentRenderer>(widget) {}
};

}  // namespace lumora
