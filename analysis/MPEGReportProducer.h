#pragma once

#include "analysis/MPEGCheckerObject.h"

#include <set>
#include <string>
#include <vector>

namespace zelvic {

// Texts of the FLAC report page in the active language.
struct TFLACReportTexts {
    std::string Passed = "The FLAC file passed the test.";
    std::string Failed = "The FLAC file failed the test.";
    std::string Title = "FLAC Analysis Report";
    std::string FileName = "File name";
};

// Turns analysis reports into HTML pages.
class TMPEGReportProducer {
  public:
    // Renders the report XML through templateFolder/mpega.xsl (written there
    // from the built-in copy when missing), which takes its labels from
    // labeling.xsl beside it, and saves the page as UTF-8 with a byte order
    // mark. Returns outputFile, or "" on any failure (logged).
    static std::string CreateReport(const std::string& reportXml, const std::string& outputFile,
                                    const std::string& templateFolder);
    // A fixed page that says whether the FLAC test passed, with the tool's
    // error and state texts when it failed.
    static std::string CreateFLACReport(const TMPEGNode& node, const std::string& outputFile,
                                        const TFLACReportTexts& texts = {});
    // Where the report of source goes in folder: its name with ".html", and
    // " (1)", " (2)", ... when an earlier report of the same run (in taken) has
    // that name. The name is added to taken.
    static std::string ReportFileName(const std::string& folder, const std::string& source,
                                      std::set<std::string>& taken);
    // The report stylesheet built into the program.
    static std::string LoadXSLFromResource();
    // The label stylesheet: one variable T_001, T_002, ... per label, each text
    // escaped, so that any translation keeps it well-formed.
    static std::string LabelingStylesheet(const std::vector<std::string>& labels);
    // Writes it as templateFolder/labeling.xsl; false on failure (logged).
    static bool CreateMP3ALabelingFile(const std::string& templateFolder,
                                       const std::vector<std::string>& labels);
};

} // namespace zelvic
