/*
 * Renders analysis results as HTML pages and writes the files those pages need. An MPEG report
 * goes through libxslt: CreateReport parses the XML, compiles the stylesheet from the template
 * folder, runs it under restricted rights and saves the result. FLAC results take a shorter path,
 * with the page put together directly as a string. All methods are static and share no state, so
 * the link between them is the template folder: the label file has to be written there before
 * CreateReport runs a stylesheet that refers to it.
 */
#include "analysis/MPEGReportProducer.h"

#include "base/FileIO.h"
#include "base/Log.h"
#include "base/XmlEscape.h"

#include <cstdio>
#include <filesystem>
#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <memory>

namespace zelvic {

// The extern is needed: a const pointer at namespace scope would otherwise be local to this source
// file and could not refer to the text defined elsewhere.
extern const char* const kReportStylesheet;

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kReportStylesheetName = "mpega.xsl";
constexpr const char* kLabelingName = "labeling.xsl";

// These deleters let unique_ptr release the libxml2 and libxslt objects on each early return of
// CreateReport.
struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
// Freeing a stylesheet also frees the document it was compiled from, which is why CreateReport
// gives up its own hold on that document.
struct TStyleFree {
    void operator()(xsltStylesheet* s) const { xsltFreeStylesheet(s); }
};
struct TContextFree {
    void operator()(xsltTransformContext* c) const { xsltFreeTransformContext(c); }
};
struct TPrefsFree {
    void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); }
};

// An empty folder stays empty, so the file name appended to it is relative to the working
// directory; adding a slash would point at the root instead. "tpl" becomes "tpl/", and "tpl/" is
// left alone.
std::string Folder(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool SaveText(const std::string& file, const std::string& text) {
    const TFileStatus status =
        ReplaceFile(file, [&](int fd) { return WriteAll(fd, text.data(), text.size(), file); });
    if (!status) LogError(status.Error);
    return status.Ok();
}

// The report's stylesheet may read the label file beside it and nothing else:
// no writing, no network.
std::unique_ptr<xsltSecurityPrefs, TPrefsFree> RestrictedPrefs() {
    std::unique_ptr<xsltSecurityPrefs, TPrefsFree> prefs(xsltNewSecurityPrefs());
    if (!prefs) return prefs;
    for (const xsltSecurityOption option : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                            XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
    return prefs;
}

// Runs before XmlEscape: "<init>" becomes "init". After escaping there would be no angle brackets
// left to remove, only their entities.
std::string StripAngles(std::string text) {
    std::erase_if(text, [](char c) { return c == '<' || c == '>'; });
    return text;
}

} // namespace

std::string TMPEGReportProducer::ReportFileName(const std::string& folder,
                                                const std::string& source,
                                                std::set<std::string>& taken) {
    // The stem drops the extension, so a.mp3 and a.flac both want a.html; the second one becomes
    // "a (1).html". Only taken is consulted, so a report left on disk by an earlier run does not
    // change the name.
    const std::string stem = std::filesystem::path(source).stem().string();
    std::string name = stem + ".html";
    for (int n = 1; taken.count(name); ++n)
        name = stem + " (" + std::to_string(n) + ").html";
    // The set holds bare names without the folder, so one set serves one output folder.
    taken.insert(name);
    return (std::filesystem::path(folder) / name).string();
}

std::string TMPEGReportProducer::LoadXSLFromResource() {
    return kReportStylesheet;
}

std::string TMPEGReportProducer::LabelingStylesheet(const std::vector<std::string>& labels) {
    std::string xsl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                      "xmlns:color=\"urn:zelvic:color\" version=\"1.0\">\r\n";
    for (size_t i = 0; i < labels.size(); ++i) {
        char name[32];
        // The position in labels decides the variable name: index 0 gives T_001 and index 41 gives
        // T_042. Inserting or reordering labels therefore shifts the texts the stylesheet shows.
        // The 3 is a minimum width, so index 999 gives T_1000.
        std::snprintf(name, sizeof name, "T_%.3zu", i + 1);
        xsl += std::string("<xsl:variable name=\"") + name + "\">" + XmlEscape(labels[i]) +
               "</xsl:variable>\r\n";
    }
    return xsl + "</xsl:stylesheet>\r\n";
}

bool TMPEGReportProducer::CreateMP3ALabelingFile(const std::string& templateFolder,
                                                 const std::vector<std::string>& labels) {
    std::error_code ec;
    // The error code is not looked at here; if the folder could not be made, writing the file into
    // it is what reports the failure.
    std::filesystem::create_directories(templateFolder, ec);
    return SaveText(Folder(templateFolder) + kLabelingName,
                    kByteOrderMark + LabelingStylesheet(labels));
}

std::string TMPEGReportProducer::CreateReport(const std::string& reportXml,
                                              const std::string& outputFile,
                                              const std::string& templateFolder) {
    if (reportXml.empty()) return {};
    const std::string stylesheetFile = Folder(templateFolder) + kReportStylesheetName;
    std::error_code ec;
    // An existing stylesheet is used as it is, even when it differs from the built-in one. To get
    // the built-in copy back, the file has to be deleted first.
    if (!std::filesystem::exists(stylesheetFile, ec) &&
        !SaveText(stylesheetFile, LoadXSLFromResource()))
        return {};

    // No network access while parsing, and no messages printed by libxml2 itself: the LogError
    // lines below take their place. The same options apply to the report and the stylesheet.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
    std::unique_ptr<xmlDoc, TDocFree> report(xmlReadMemory(
        reportXml.data(), static_cast<int>(reportXml.size()), "report.xml", nullptr, kOptions));
    if (!report) {
        LogError("The analysis report is not well-formed XML");
        return {};
    }
    std::unique_ptr<xmlDoc, TDocFree> styleDoc(
        xmlReadFile(stylesheetFile.c_str(), nullptr, kOptions));
    if (!styleDoc) {
        LogError("Cannot read the report stylesheet " + stylesheetFile);
        return {};
    }
    // The stylesheet owns its document from here on.
    std::unique_ptr<xsltStylesheet, TStyleFree> style(xsltParseStylesheetDoc(styleDoc.get()));
    if (!style) {
        LogError("The report stylesheet " + stylesheetFile + " does not compile");
        return {};
    }
    // Released only after the null check: when compiling fails, styleDoc still owns the document
    // and frees it. Without the release, the document would be freed twice, once by style and once
    // by styleDoc.
    styleDoc.release();

    // Declared after report and style, so it is destroyed before the two objects it points to.
    std::unique_ptr<xsltTransformContext, TContextFree> context(
        xsltNewTransformContext(style.get(), report.get()));
    const auto prefs = RestrictedPrefs();
    // The rights must be attached before the transformation starts. The context only keeps a
    // pointer to them, so prefs has to live until the run is over.
    if (!context || !prefs || xsltSetCtxtSecurityPrefs(prefs.get(), context.get()) != 0) return {};
    std::unique_ptr<xmlDoc, TDocFree> page(xsltApplyStylesheetUser(
        style.get(), report.get(), nullptr, nullptr, nullptr, context.get()));
    // A page alone does not prove success: libxslt can return a partial result after an error or
    // an xsl:message that terminates. The state in the context tells these cases apart.
    if (!page || context->state != XSLT_STATE_OK) {
        LogError("The analysis report could not be rendered");
        return {};
    }
    xmlChar* text = nullptr;
    int size = 0;
    // Serialising through the stylesheet applies its xsl:output settings. An empty result leaves
    // text null with a return value of 0, hence the second test.
    if (xsltSaveResultToString(&text, &size, page.get(), style.get()) != 0 || !text) return {};
    std::string html(kByteOrderMark);
    html.append(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    // The buffer was allocated by libxml2, so it goes back through xmlFree once its bytes are
    // copied.
    xmlFree(text);
    return SaveText(outputFile, html) ? outputFile : std::string();
}

std::string TMPEGReportProducer::CreateFLACReport(const TMPEGNode& node,
                                                  const std::string& outputFile,
                                                  const TFLACReportTexts& texts) {
    // Block elements stand on their own: a table inside a paragraph is not HTML.
    const std::string title = XmlEscape(texts.Title);
    std::string html =
        "<!DOCTYPE html>\r\n<html><head><meta charset=\"UTF-8\"><title>" + title +
        "</title>\r\n"
        "<style>\r\nbody { font-family: sans-serif; font-size: 10pt; }\r\n"
        ".pgtitle { font-size: 14pt; font-weight: bold; }\r\n"
        ".clsTableHead { font-weight: bold; background: #dde4ee; }\r\n"
        ".clsTableHeadRed { font-weight: bold; background: #f0c8c8; color: #900000; }\r\n"
        ".clsTableHeadGreen { font-weight: bold; background: #c8f0c8; color: #006000; }\r\n"
        ".clsSectionHeader { font-weight: bold; }\r\n.bc { font-weight: bold; }\r\n"
        ".bcr { font-weight: bold; color: #b00000; }\r\n.nc { width: 40%; }\r\n"
        "table { border-collapse: collapse; } td { border: 1px solid #ccc; padding: 2px 6px; }\r\n"
        "</style></head>\r\n<body><p class=\"pgtitle\">" +
        title + "</p>\r\n";
    // Only the last part of the path is shown: /music/a.flac appears as a.flac.
    html += "<table><tr><td class=\"nc\">" + XmlEscape(texts.FileName) + "</td><td class=\"bc\">" +
            XmlEscape(std::filesystem::path(node.Filename).filename().string()) +
            "</td></tr></table>\r\n";
    // The error and state texts are used only in this branch; without the flag they are ignored,
    // whatever they hold.
    if (node.HasFLACError) {
        html += "<div class=\"clsTableHeadRed\">" + XmlEscape(texts.Failed) + "</div>\r\n";
        html += "<table><tr><td class=\"nc\">FLAC Error message: </td><td class=\"bcr\">" +
                XmlEscape(StripAngles(node.FLACError)) + "</td></tr>\r\n";
        html += "<tr><td class=\"nc\">FLAC Decoder state: </td><td class=\"bcr\">" +
                XmlEscape(StripAngles(node.FLACState)) + "</td></tr></table>\r\n";
    } else {
        html += "<div class=\"clsTableHeadGreen\">" + XmlEscape(texts.Passed) + "</div>\r\n";
    }
    html += "</body></html>\r\n";
    return SaveText(outputFile, html) ? outputFile : std::string();
}

} // namespace zelvic
