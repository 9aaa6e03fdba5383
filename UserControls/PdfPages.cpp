/*
 * Turns the bytes of a PDF into one opaque picture per page. Render loads the document, collects
 * the page sizes, asks the caller's sizing function how large to show each page, and paints the
 * result on white. A failure at any stage throws, so a caller never gets part of a document.
 */
#include "UserControls/PdfPages.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lumora::PdfPages {

namespace {

std::string ErrorText(QPdfDocument::Error error) {
    switch (error) {
        case QPdfDocument::Error::DataNotYetAvailable: return "the document is incomplete";
        case QPdfDocument::Error::FileNotFound: return "the document was not found";
        case QPdfDocument::Error::InvalidFileFormat: return "the document is no PDF";
        case QPdfDocument::Error::IncorrectPassword: return "the document is protected by a password";
        case QPdfDocument::Error::UnsupportedSecurityScheme: return "the document's protection is not supported";
        default: return "the document could not be read";
    }
}

// The page as printed: what it draws over white paper (a page need not paint its background).
QImage OnPaper(const QImage& page, double ratio) {
    // This format has no transparency, so areas the page leaves unpainted stay white.
    QImage paper(page.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, page);
    painter.end();
    // Set after painting: with the ratio in place earlier, the painter would use logical
    // coordinates and enlarge the page.
    paper.setDevicePixelRatio(ratio);
    return paper;
}

}  // namespace

std::vector<QImage> Render(const QByteArray& document, const PageSizing& sizing, double devicePixelRatio) {
    // The buffer works on this copy and the document reads from the buffer, so they are declared
    // in this order and destroyed in reverse.
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    if (pdf.status() != QPdfDocument::Status::Ready) throw std::runtime_error("PDF: " + ErrorText(pdf.error()));
    if (pdf.pageCount() <= 0) throw std::runtime_error("PDF: the document has no pages");

    std::vector<QSizeF> sizes;
    // Collected before rendering because the sizing may depend on another page. A page of 612 by
    // 792 points becomes 816 by 1056.
    for (int page = 0; page < pdf.pageCount(); ++page) sizes.push_back(pdf.pagePointSize(page) * kPixelsPerPoint);
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    std::vector<QImage> images;
    for (std::size_t page = 0; page < sizes.size(); ++page) {
        const QSizeF shown = sizing(sizes, page);
        // Rounding could give 0 for a tiny page, so one pixel is the least.
        const QSize pixels(std::max(1, static_cast<int>(std::lround(shown.width() * ratio))),
                           std::max(1, static_cast<int>(std::lround(shown.height() * ratio))));
        const QImage rendered = pdf.render(static_cast<int>(page), pixels);
        if (rendered.isNull()) throw std::runtime_error("PDF: page " + std::to_string(page + 1) + " could not be rendered");
        images.push_back(OnPaper(rendered, ratio));
    }
    return images;
}

}  // namespace lumora::PdfPages
