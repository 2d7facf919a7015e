/*
 * Formats text by a printf-like pattern while checking each conversion against the kind of its
 * argument. Both FormatText overloads pass their arguments as a pointer range to FormatRange,
 * which copies plain text and takes each conversion apart. It then builds a new conversion from
 * the parts and hands it to Print for numbers, or pads and cuts text itself. Arguments are used
 * strictly in order, one for each well-formed conversion.
 */
#include "app/TextFormat.h"

#include <algorithm>
#include <cstdio>

namespace zelvic {

namespace {

constexpr int kMaxWidth = 100;

// Reads a run of digits; false when it is longer than the limit allows.
bool ReadNumber(std::string_view s, std::size_t& i, int& value) {
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i] - '0');
        // Checked after each digit, so value cannot overflow however long the run is. With no
        // digits the result is 0 and true.
        if (value > kMaxWidth) return false;
        ++i;
    }
    return true;
}

template <typename T> std::string Print(const std::string& conversion, T value) {
    // The longest case is %f of a double near 1e308: 309 digits, a point, 100 decimals and a sign
    // make 411 characters.
    char buffer[512]; // width and precision are limited, so any output fits
    const int n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
    // snprintf returns the length it wanted to write, hence the cap at what the buffer holds.
    return n < 0
               ? std::string()
               : std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

} // namespace

namespace {

std::string FormatRange(std::string_view format, const TFormatArg* next, const TFormatArg* end) {
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        const std::size_t start = i++;
        std::string flags;
        while (i < format.size() &&
               std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            flags += format[i++];
        // A precision of -1 means none was given; "%.f" reads as 0, as in printf.
        int width = 0, precision = -1;
        bool ok = ReadNumber(format, i, width);
        if (ok && i < format.size() && format[i] == '.') {
            ++i;
            ok = ReadNumber(format, i, precision);
        }
        while (ok && i < format.size() && (format[i] == 'l' || format[i] == 'h'))
            ++i; // length modifiers carry no meaning here
        const char conv = i < format.size() ? format[i] : '\0';
        if (conv != '\0') ++i;
        // After a number over the limit this ends at the digit that broke it: "%101d" gives "%101"
        // here, and the "d" follows as plain text. No argument is used then.
        const std::string_view written = format.substr(start, i - start);

        // Length modifiers are left out, so "%hd" becomes "%lld" below and matches the long long
        // that Print receives.
        std::string conversion = "%" + flags;
        if (width > 0) conversion += std::to_string(width);
        if (precision >= 0) conversion += "." + std::to_string(precision);
        const bool haveArg = next != end;
        std::string piece;
        bool done = false;
        if (ok && haveArg) {
            const TFormatArg& a = *next;
            switch (conv) {
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
                // A float or text argument fails this test and leaves done false, so the
                // conversion is copied as written.
                if (a.Kind == TFormatArg::fkInt) {
                    piece = Print(conversion + "ll" +
                                      (conv == 'u'   ? 'u'
                                       : conv == 'i' ? 'd'
                                                     : conv),
                                  a.Int);
                    done = true;
                }
                break;
            case 'f':
            case 'g':
            case 'e':
            case 'G':
            case 'E':
                if (a.Kind != TFormatArg::fkText) {
                    // A whole number must become a double first, as snprintf reads the argument by
                    // the conversion letter alone.
                    piece =
                        Print(conversion + conv,
                              a.Kind == TFormatArg::fkInt ? static_cast<double>(a.Int) : a.Float);
                    done = true;
                }
                break;
            case 's': {
                const std::string text = a.Kind == TFormatArg::fkText  ? a.Text
                                         : a.Kind == TFormatArg::fkInt ? std::to_string(a.Int)
                                                                       : Print("%g", a.Float);
                // Long texts are not padded or cut by the fixed buffer.
                if (width == 0 && precision < 0) {
                    piece = text;
                } else {
                    // Precision cuts first, then width pads, both counted in bytes: "%5.2s" with
                    // "abc" gives three blanks and "ab", and "%-5.2s" puts the blanks after it.
                    std::string body =
                        precision >= 0 ? text.substr(0, static_cast<std::size_t>(precision)) : text;
                    if (static_cast<int>(body.size()) < width) {
                        const std::string pad(static_cast<std::size_t>(width) - body.size(), ' ');
                        body = flags.find('-') != std::string::npos ? body + pad : pad + body;
                    }
                    piece = body;
                }
                done = true;
                break;
            }
            default:
                break;
            }
        }
        // A mismatched argument is still used up, so the ones after it keep
        // their places.
        if (ok && haveArg) ++next;
        out += done ? piece : std::string(written);
    }
    return out;
}

} // namespace

std::string FormatText(std::string_view format, std::initializer_list<TFormatArg> args) {
    // An empty list gives next equal to end, so conversions stay as written while "%%" still
    // becomes "%".
    return FormatRange(format, args.begin(), args.end());
}

std::string FormatText(std::string_view format, const std::vector<TFormatArg>& args) {
    return FormatRange(format, args.data(), args.data() + args.size());
}

} // namespace zelvic
