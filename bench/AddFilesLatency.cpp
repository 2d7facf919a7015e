// How the main window copes with a large folder: the event loop's longest pause while
// the rows of every file are read and stream in (a probe timer fires every 2 ms and
// records the gaps between its shots, while the list is scrolled and repainted), the
// total time, how soon a cancel takes effect, and sorting the full list by a few
// columns. Run by bench/addfiles.sh.
//
//   bench_add_files FOLDER          the full report
//   bench_add_files --add-only FOLDER   adds the folder's files and ends (timed outside)

#include "app/ACGlobal.h"
#include "ui/ExceptionReporter.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/MainForm.h"
#include "ui/MainFormDialogs.h"
#include "ui/QtText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace zelvic;
using namespace zelvic::ui;

namespace {

struct TProbe {
    QElapsedTimer Clock;
    qint64 Last = 0;
    std::vector<qint64> Gaps; // microseconds
    QTimer Timer;

    void Start() {
        Gaps.clear();
        Clock.start();
        Last = Clock.nsecsElapsed();
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.setInterval(2);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const qint64 now = Clock.nsecsElapsed();
            Gaps.push_back((now - Last) / 1000);
            Last = now;
        });
        Timer.start();
    }
    void Stop() { Timer.stop(); }
    qint64 Longest() const {
        return Gaps.empty() ? 0 : *std::max_element(Gaps.begin(), Gaps.end());
    }
    qint64 Percentile(double p) const {
        if (Gaps.empty()) return 0;
        std::vector<qint64> g = Gaps;
        std::sort(g.begin(), g.end());
        return g[static_cast<std::size_t>(p * static_cast<double>(g.size() - 1))];
    }
};

// Adds folder and returns the milliseconds until the last row was in; cancelAfter > 0
// cancels once that many rows are in. The wait is the event loop's own, asleep between
// events as in the program (a processEvents loop would spin and take a core).
double AddFolder(TQRTMainForm& w, const std::string& folder, int cancelAfter = 0,
                 double* cancelMs = nullptr) {
    bool done = false;
    QEventLoop loop;
    const auto finished = QObject::connect(&w, &TQRTMainForm::AddingFinished, [&] {
        done = true;
        loop.quit();
    });
    QElapsedTimer sinceCancel;
    const auto rowsIn = QObject::connect(&w.Model(), &QAbstractItemModel::rowsInserted, [&] {
        if (cancelAfter > 0 && !sinceCancel.isValid() && w.Model().rowCount() >= cancelAfter) {
            sinceCancel.start();
            w.CancelAdding();
        }
    });
    QElapsedTimer t;
    t.start();
    w.AddSources({{folder, TAddSource::akFolderTree}});
    if (!done) loop.exec();
    if (cancelMs && sinceCancel.isValid())
        *cancelMs = static_cast<double>(sinceCancel.nsecsElapsed()) / 1e6;
    QObject::disconnect(finished);
    QObject::disconnect(rowsIn);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

class TQuietDialogs : public TQtMainFormDialogs {
  public:
    bool Confirm(QWidget*, const QString&) override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    const bool addOnly = argc > 2 && std::strcmp(argv[1], "--add-only") == 0;
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_add_files [--add-only] FOLDER\n");
        return 2;
    }
    const std::string folder = argv[argc - 1];
    auto logger = std::make_shared<TLogger>();
    TACGlobalScope context(std::make_unique<TACGlobal>(TACPaths::FromSystem(), logger));
    TZelvicApplication app(argc, argv);
    TQuietDialogs dialogs;
    TQRTMainForm w(dialogs);
    w.resize(1000, 660);
    w.show();
    QApplication::processEvents();

    if (addOnly) {
        AddFolder(w, folder);
        std::printf("%d rows\n", w.Model().rowCount());
        return 0;
    }

    // Scrolled to the end while the rows come in: what a user watching it sees.
    QTimer scroller;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        w.View().verticalScrollBar()->setValue(w.View().verticalScrollBar()->maximum());
    });
    scroller.start(30);
    TProbe probe;
    probe.Start();
    const double addMs = AddFolder(w, folder);
    probe.Stop();
    scroller.stop();
    const int rows = w.Model().rowCount();
    std::printf("Adding %d files: %.0f ms in all (%.3f ms per file)\n", rows, addMs,
                addMs / std::max(rows, 1));
    std::printf("Event loop while adding: longest pause %.1f ms, 99th percentile %.1f ms, "
                "median %.1f ms (%zu probes)\n",
                static_cast<double>(probe.Longest()) / 1000.0,
                static_cast<double>(probe.Percentile(0.99)) / 1000.0,
                static_cast<double>(probe.Percentile(0.5)) / 1000.0, probe.Gaps.size());

    // What one batch costs the window once the list is long: the rows, the layout and a
    // paint of the list.
    {
        std::vector<TFileListRow> batch(w.Model().Rows().begin(),
                                        w.Model().Rows().begin() + std::min(rows, 256));
        QElapsedTimer t;
        t.start();
        w.Model().AppendRows(batch);
        w.View().doItemsLayout();
        const double layout = static_cast<double>(t.nsecsElapsed()) / 1e6;
        t.restart();
        w.View().viewport()->repaint();
        const double paint = static_cast<double>(t.nsecsElapsed()) / 1e6;
        std::printf("One batch of %zu rows at %d rows: %.1f ms for the rows and the layout, "
                    "%.1f ms to paint the list\n",
                    batch.size(), rows, layout, paint);
        std::vector<int> added;
        for (int r = rows; r < w.Model().rowCount(); ++r)
            added.push_back(r);
        w.Model().RemoveRows(added);
    }

    // Sorting the full list, by the slowest column first (paths: long texts).
    for (int column : {flcFilename, flcTitle, flcSize}) {
        QElapsedTimer t;
        t.start();
        w.Model().sort(column, Qt::AscendingOrder);
        const double first = static_cast<double>(t.nsecsElapsed()) / 1e6;
        t.restart();
        w.Model().sort(column, Qt::DescendingOrder);
        const double second = static_cast<double>(t.nsecsElapsed()) / 1e6;
        std::printf("Sorting %d rows by %s: %.1f ms, the other way round %.1f ms\n", rows,
                    FromQ(w.Model().headerData(column, Qt::Horizontal).toString()).c_str(), first,
                    second);
    }

    // A cancel in the middle: how long until the reading stops.
    w.Model().Clear();
    double cancelMs = 0;
    AddFolder(w, folder, rows / 4, &cancelMs);
    std::printf("Cancel after %d rows: the reading stopped %.1f ms later (%d rows kept)\n",
                rows / 4, cancelMs, w.Model().rowCount());
    return 0;
}
