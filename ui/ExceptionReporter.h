#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <string>

namespace zelvic::ui {

// The class name of an exception as the report shows it ("std::runtime_error").
std::string ExceptionClassName(const std::exception& e);
// The call stack where it is asked for, one frame a line, names demangled.
std::string CurrentStackTrace();

// The text of the error box: what happened, where to tell the maker, the class and
// the message. reportFile names the saved report (empty when none could be saved).
QString ExceptionBoxText(const std::string& className, const std::string& message,
                         const std::string& reportFile);
// The report's text.
std::string ExceptionReportText(const std::string& className, const std::string& message,
                                const std::string& stackTrace, const std::string& timeStamp);
// "exception 2026-01-02 10_11_12.txt": the time stamp with the characters a file name
// cannot hold replaced.
std::string ExceptionReportName(const std::string& timeStamp);

// Shows an exception that reached the window's event handling in an error box and
// saves its report in the logs folder; the exception counts as handled.
class TExceptionReporter {
  public:
    using TBox = std::function<void(const QString& text)>;
    // Where the box goes (a message box unless a test puts something in its place).
    static void SetBox(TBox box);
    // Returns the report file written (empty when it could not be written).
    static std::string Report(const std::string& className, const std::string& message);
};

// The program's application object: exceptions of event handlers go to the reporter.
class TZelvicApplication : public QApplication {
    Q_OBJECT
  public:
    TZelvicApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace zelvic::ui
