#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// One value for FormatText.
struct TFormatArg {
    enum TKind { fkInt, fkFloat, fkText };
    TKind Kind;
    long long Int = 0;
    double Float = 0;
    std::string Text;

    TFormatArg(int v) : Kind(fkInt), Int(v) {}
    TFormatArg(long v) : Kind(fkInt), Int(v) {}
    TFormatArg(long long v) : Kind(fkInt), Int(v) {}
    TFormatArg(unsigned v) : Kind(fkInt), Int(v) {}
    TFormatArg(double v) : Kind(fkFloat), Float(v) {}
    TFormatArg(const char* v) : Kind(fkText), Text(v ? v : "") {}
    TFormatArg(std::string v) : Kind(fkText), Text(std::move(v)) {}
    TFormatArg(std::string_view v) : Kind(fkText), Text(v) {}
};

// printf-style formatting for texts that come from language files, which are
// outside input: %d %i %u %x %X take whole numbers, %f %g %e floating point
// (whole numbers are accepted), %s text (numbers are written out), "%%" is a
// percent sign; flags, width and precision work as in printf, width and
// precision limited to 100. A conversion without a fitting argument is left
// in the result as written, so a bad translation shows up instead of
// misbehaving.
std::string FormatText(std::string_view format, std::initializer_list<TFormatArg> args);
std::string FormatText(std::string_view format, const std::vector<TFormatArg>& args);

} // namespace zelvic
