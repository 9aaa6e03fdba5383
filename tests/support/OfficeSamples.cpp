/*
 * Makes Office files by writing a source that is easy to produce as text and having soffice
 * convert it. Both makers end in Convert, which leaves the result beside the source in the
 * caller's folder and returns none when the conversion fails.
 */
#include "support/OfficeSamples.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace lumora::testing {

namespace fs = std::filesystem;

namespace {

// Converts the source in its folder to the format; the converted file, or none.
std::optional<fs::path> Convert(const fs::path& source, const std::string& format) {
    // A profile of its own keeps the conversion apart from a LibreOffice that already runs with
    // the user's profile. It is removed after the run, whether or not that succeeded.
    const fs::path profile = source.parent_path() / ("profile-" + format);
    const std::string command = "soffice -env:UserInstallation=file://" + profile.string() +
                                " --headless --convert-to " + format + " --outdir '" + source.parent_path().string() +
                                "' '" + source.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    fs::remove_all(profile);
    fs::path converted = source;
    // soffice keeps the stem and changes the extension: document.txt becomes document.docx.
    converted.replace_extension(format);
    // The exit status alone is not enough, since soffice can end with 0 without having written a
    // file.
    if (status != 0 || !fs::exists(converted)) return std::nullopt;
    return converted;
}

// Makes slide text fit for XML: "A & B <1>" becomes "A &amp; B &lt;1&gt;".
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else if (c == '&') escaped += "&amp;";
        else escaped += c;
    }
    return escaped;
}

}  // namespace

bool HasSoffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

std::optional<fs::path> MakeWordDocument(const fs::path& folder, const std::vector<std::string>& pages) {
    const fs::path text = folder / "document.txt";
    {
        // The inner block closes the stream, so the whole text is on disk before soffice opens it.
        std::ofstream out(text, std::ios::binary);
        // A form feed starts each page after the first: pages "A" and "B" give "A\n\fB\n".
        for (std::size_t page = 0; page < pages.size(); ++page) out << (page > 0 ? "\f" : "") << pages[page] << "\n";
    }
    return Convert(text, "docx");
}

std::optional<fs::path> MakePresentation(const fs::path& folder, const std::vector<std::string>& slides) {
    const fs::path flat = folder / "slides.fodp";
    {
        std::ofstream out(flat, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
               " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
               " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
               " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
               "<office:body><office:presentation>";
        // Each string becomes one page, serving both as its name and as the text of its single
        // box.
        for (const std::string& slide : slides) {
            out << "<draw:page draw:name=\"" << Escaped(slide) << "\"><draw:frame svg:x=\"2cm\" svg:y=\"2cm\""
                << " svg:width=\"20cm\" svg:height=\"3cm\"><draw:text-box><text:p>" << Escaped(slide)
                << "</text:p></draw:text-box></draw:frame></draw:page>";
        }
        out << "</office:presentation></office:body></office:document>";
    }
    return Convert(flat, "pptx");
}

}  // namespace lumora::testing
