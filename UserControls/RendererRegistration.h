#pragma once

namespace lumora {

class QtRendererFactory;

// Registers the renderer of every content kind that has one with the factory.
void RegisterRenderers(QtRendererFactory& factory);

}  // namespace lumora
