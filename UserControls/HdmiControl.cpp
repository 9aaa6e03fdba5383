#include "UserControls/HdmiControl.h"

#include <QWidget>
#include <stdexcept>

namespace lumora {

namespace {

constexpr const char* kNotSupported = "Not Supported";

}  // namespace

HdmiControl::HdmiControl() : QtContentRenderer(new QWidget) {}

void HdmiControl::SetParameters(const RendererParameters& parameters) {
    parameters_ = parameters;
    hasParameters_ = true;
    ReportNotSupported();
}

void HdmiControl::Loaded() {
    isLoaded_ = true;
    ReportNotSupported();
}

// The record of a load: written once the control is in its region and knows its item.
void HdmiControl::ReportNotSupported() {
    if (!isLoaded_ || !hasParameters_ || isReported_) return;
    isReported_ = true;
    if (parameters_.ReportFailure) parameters_.ReportFailure(std::runtime_error(kNotSupported));
}

}  // namespace lumora
