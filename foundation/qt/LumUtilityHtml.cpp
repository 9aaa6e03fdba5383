/*
 * Searches and strips feed HTML with regular expressions instead of a parser. Each expression is
 * compiled on a thread's first use and kept for that thread. Exceptions are logged and do not
 * reach the caller, who gets empty text for the image or the unchanged HTML for the plain text.
 */
#include "foundation/qt/LumUtilityHtml.h"

#include <QRegularExpression>
#include <stdexcept>

#include "foundation/HtmlDecoding.h"
#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"

namespace lumora::LumUtility {

namespace {

// \w and \W know every script, as in the feeds' own languages.
QRegularExpression Compile(const char* pattern, QRegularExpression::PatternOptions options) {
    QRegularExpression expression(QString::fromUtf8(pattern), options | QRegularExpression::UseUnicodePropertiesOption);
    // Qt reports a bad pattern only through isValid, and such an expression would simply never
    // match; throwing brings the mistake into the log.
    if (!expression.isValid()) throw std::logic_error(expression.errorString().toStdString());
    return expression;
}

}  // namespace

std::string FetchImgsFromSource(const std::string& html) {
    if (IsBlankText(html)) return {};
    try {
        thread_local const QRegularExpression firstImage =
            Compile(R"(<img[^>]*?src\s*=\s*["']?([^'" >]+?)[ '"][^>]*?>)",
                    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = firstImage.match(QString::fromStdString(html));
        if (!match.hasMatch()) return {};
        std::string address = match.captured(1).toStdString();
        return IsBlankText(address) ? std::string() : address;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "FetchImgsFromSource");
        return {};
    }
}

std::string HtmlToPlainText(const std::string& html) {
    try {
        constexpr auto options = QRegularExpression::MultilineOption;
        thread_local const QRegularExpression spaceBetweenTags = Compile(R"((>|$)(\W|\n|\r)+<)", options);
        thread_local const QRegularExpression lineBreakTag = Compile(R"(<(br|BR)\s{0,1}\/{0,1}>)", options);
        thread_local const QRegularExpression anyTag = Compile(R"(<[^>]*(>|$))", options);
        // Decoding comes first, so markup written as "&lt;b&gt;" becomes a tag and is removed with
        // the others.
        QString text = QString::fromStdString(HtmlDecode(html));
        text.replace(spaceBetweenTags, "><");
        // This has to follow the step above, which would drop a line break standing between two
        // tags, and precede the next, which would delete the br tags.
        text.replace(lineBreakTag, "\r\n");
        text.replace(anyTag, QString());
        return text.toStdString();
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "HtmlToPlainText");
        return html;
    }
}

}  // namespace lumora::LumUtility
