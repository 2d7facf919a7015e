/*
 * Turns an exception that escapes a Qt event handler into a log line, a saved report and an error
 * box. The application object wraps every event delivery; what it catches goes by class name and
 * message to the reporter. That logs first, then saves the report, and shows the box last, because
 * the box text names the file only if the save worked. The box function is shared static state,
 * and while it is empty a modal message box is used.
 */
#include "ui/ExceptionReporter.h"

#include "app/ACGlobal.h"
#include "app/Version.h"
#include "base/FileIO.h"
#include "engine/OutputNaming.h"
#include "ui/QtText.h"

#include <QDateTime>
#include <QMessageBox>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <new>
#include <typeinfo>

namespace zelvic::ui {

namespace {

// The demangled text comes from malloc, hence std::free as the deleter. A name that cannot be
// demangled is returned unchanged, so callers always have something to print.
std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

TExceptionReporter::TBox& Box() {
    static TExceptionReporter::TBox box;
    return box;
}

} // namespace

// typeid on a reference to a polymorphic class gives the dynamic type, so an exception caught as
// std::exception still reports its derived class.
std::string ExceptionClassName(const std::exception& e) {
    return Demangle(typeid(e).name());
}

std::string CurrentStackTrace() {
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    // One malloc block holds both the pointers and the strings, so only the outer pointer is
    // freed. It is null on failure, and each frame then becomes a "?" line.
    std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames, n), std::free);
    std::string out;
    for (int i = 0; i < n; ++i) {
        std::string line = symbols ? symbols.get()[i] : "?";
        // "module(mangled+0x12) [0x...]": the name between "(" and "+" is demangled.
        const auto open = line.find('('), plus = line.find('+', open);
        // For "app(_Z3foov+0x12)", open is 3 and plus is 11, so the 7 characters between them
        // become "foo()". In "app(+0x12)" nothing lies between, and the line stays as it is.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1)
            line = line.substr(0, open + 1) +
                   Demangle(line.substr(open + 1, plus - open - 1).c_str()) + line.substr(plus);
        out += "  " + line + "\n";
    }
    return out;
}

QString ExceptionBoxText(const std::string& className, const std::string& message,
                         const std::string& reportFile) {
    QString text = MiscText(201) + QStringLiteral("\n") +
                   MiscText(202, {ACGlobal().GetBaseURL() + "/contact"});
    if (!reportFile.empty()) text += QLatin1Char(' ') + MiscText(213, {reportFile});
    return text + QStringLiteral("\n\n") + MiscText(203) + QStringLiteral("\n") +
           MiscText(204, {className}) + QStringLiteral("\n") + MiscText(205, {message});
}

std::string ExceptionReportText(const std::string& className, const std::string& message,
                                const std::string& stackTrace, const std::string& timeStamp) {
    return std::string(kProductName) + " " + VersionUrlText() + "\n" + "Time: " + timeStamp + "\n" +
           "Class: " + className + "\n" + "Message: " + message + "\n\nCall stack:\n" + stackTrace;
}

std::string ExceptionReportName(const std::string& timeStamp) {
    return "exception " + ReplaceIllegalChars(timeStamp, "_") + ".txt";
}

void TExceptionReporter::SetBox(TBox box) {
    Box() = std::move(box);
}

std::string TExceptionReporter::Report(const std::string& className, const std::string& message) {
    TACGlobal& g = ACGlobal();
    g.Log("Exception " + className + ": " + message, TLogLevel::Error);
    const std::string stamp =
        FromQ(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    const std::string folder = g.GetLogsFolder();
    const std::string name = ExceptionReportName(stamp);
    // Two in one second get numbers rather than one replacing the other.
    const std::string file = GetUniqueFilenameAppendNumber(folder, name, "", ".txt");
    const std::string text = ExceptionReportText(className, message, CurrentStackTrace(), stamp);
    // Stays empty when saving fails; the reason is then logged, and the box still appears, without
    // its sentence about the file.
    std::string saved;
    const TFileStatus s =
        ReplaceFile(file, [&](int fd) { return WriteAll(fd, text.data(), text.size(), file); },
                    {TReplaceMode::MustNotExist, nullptr});
    if (s)
        saved = file;
    else
        g.Log("Exception report not saved: " + s.Error, TLogLevel::Error);
    const QString box = ExceptionBoxText(className, message, saved);
    if (Box())
        Box()(box);
    else
        QMessageBox::critical(QApplication::activeWindow(), QString::fromUtf8(kProductName), box);
    return saved;
}

TZelvicApplication::TZelvicApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// The bad_alloc clause must stand before the std::exception one, its base class, or running out of
// memory would be reported and survived. After a reported exception the result is false, as for an
// event nobody handled.
bool TZelvicApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // Never swallowed: there is no sound way on.
        throw;
    } catch (const std::exception& e) {
        TExceptionReporter::Report(ExceptionClassName(e), e.what());
    } catch (...) {
        TExceptionReporter::Report("unknown", "an exception of an unknown type");
    }
    return false;
}

} // namespace zelvic::ui
