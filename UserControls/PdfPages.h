#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <cstddef>
#include <functional>
#include <vector>

// The pages of a PDF document rendered to pictures, for the PDF, Word and PowerPoint renderers.
namespace lumora::PdfPages {

// A page's size is given in points (1/72 inch); the views measure in device-independent pixels
// (1/96 inch).
inline constexpr double kPixelsPerPoint = 96.0 / 72.0;

// The size, in device-independent pixels, at which a page is shown, from the sizes of all pages
// (device-independent pixels) and the page's index.
using PageSizing = std::function<QSizeF(const std::vector<QSizeF>& pageSizes, std::size_t page)>;

// Every page of the document, rendered at its shown size times the device pixel ratio (the
// pictures carry the ratio). Throws std::runtime_error when the bytes are no readable document.
// Blocking: it runs on the pool.
std::vector<QImage> Render(const QByteArray& document, const PageSizing& sizing, double devicePixelRatio);

}  // namespace lumora::PdfPages
