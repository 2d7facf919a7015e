// The parts around the main window: the folder checks of Add Folders and its dialog,
// the call that hands work to the main thread, and the exception reporter.

#include "ui/AddFolderForm.h"
#include "ui/CheckableFolderModel.h"
#include "ui/ExceptionReporter.h"
#include "ui/MainThreadCall.h"
#include "ui/QtText.h"
#include "ui/UiTestSupport.h"

#include <QFileSystemModel>
#include <QListWidget>
#include <QTest>
#include <QTreeView>
#include <atomic>
#include <map>
#include <regex>
#include <thread>

namespace zelvic::test {

namespace fs = std::filesystem;
using ui::MiscText;

// Covers the tick logic without a dialog or a disk. The lister passed in stands for the folders
// read so far: /m and /m/a have known children, and any other path gives an empty list, which the
// checks must treat as "unknown" and not as "has no children".
TEST(FolderChecks, TickingFollowsTheTreeBothWays) {
    const std::map<QString, std::vector<QString>> tree = {
        {"/m", {"/m/a", "/m/b"}},
        {"/m/a", {"/m/a/1", "/m/a/2"}},
    };
    ui::TFolderChecks c([&](const QString& f) {
        const auto it = tree.find(f);
        return it == tree.end() ? std::vector<QString>() : it->second;
    });
    // Every source must be a whole folder tree, since a ticked folder stands for all that lies
    // below it. The paths come back in the order the expectations list them.
    auto sources = [&] {
        std::vector<std::string> out;
        for (const auto& s : c.Sources()) {
            EXPECT_EQ(s.Kind, TAddSource::akFolderTree);
            out.push_back(s.Path);
        }
        return out;
    };
    using V = std::vector<std::string>;
    c.SetChecked("/m/a/1", true);
    EXPECT_EQ(c.State("/m/a/1"), Qt::Checked);
    EXPECT_EQ(c.State("/m/a/2"), Qt::Unchecked);
    EXPECT_EQ(c.State("/m/a"), Qt::PartiallyChecked);
    EXPECT_EQ(c.State("/m"), Qt::PartiallyChecked);
    // "/" has no entry in the map, so its partial state can come solely from the ticked path below
    // it.
    EXPECT_EQ(c.State("/"), Qt::PartiallyChecked);
    EXPECT_EQ(c.State("/m/b"), Qt::Unchecked);
    // All children ticked: the parent is ticked, and stands for them.
    c.SetChecked("/m/a/2", true);
    EXPECT_EQ(c.State("/m/a"), Qt::Checked);
    EXPECT_EQ(sources(), (V{"/m/a"}));
    c.SetChecked("/m/b", true);
    EXPECT_EQ(c.State("/m"), Qt::Checked);
    EXPECT_EQ(c.State("/m/a/1/deep/below"), Qt::Checked) << "folders not read yet come along";
    // One tick folds two levels: /m/a was already complete, so /m/b completes /m, and one source
    // replaces both.
    EXPECT_EQ(sources(), (V{"/m"}));
    // Unticking one below a ticked folder: the rest stays ticked.
    c.SetChecked("/m/a/1", false);
    EXPECT_EQ(c.State("/m"), Qt::PartiallyChecked);
    EXPECT_EQ(c.State("/m/a"), Qt::PartiallyChecked);
    EXPECT_EQ(c.State("/m/b"), Qt::Checked);
    // Unticking /m/a/1 splits the single tick on /m into what remains: /m becomes /m/a and /m/b,
    // then /m/a becomes /m/a/2.
    EXPECT_EQ(sources(), (V{"/m/a/2", "/m/b"}));
    // A folder whose children are unknown is never "all children ticked".
    c.SetChecked("/other/x", true);
    EXPECT_EQ(c.State("/other"), Qt::PartiallyChecked);
    // /m is partly ticked here, not ticked itself, so this must also clear /m/a/2 and /m/b below
    // it; otherwise Empty() would fail.
    c.SetChecked("/m", false);
    c.SetChecked("/other/x", false);
    EXPECT_TRUE(c.Empty());
    EXPECT_EQ(c.State("/"), Qt::Unchecked);
}

// Drives accept() directly instead of running exec(), so each refusal can be checked while the
// form stays open. The ticks are set through the model and the list items, as a click would set
// them.
TEST_F(UiTest, AddFoldersDialogAsksForAFolderAndAFormat) {
    const fs::path music = dir / "music";
    fs::create_directories(music / "one");
    fs::create_directories(music / "two");
    std::vector<QString> complaints;
    ui::TAddFolderForm form(nullptr, QString::fromStdString(music.string()),
                            [&](QWidget*, const QString& text) { complaints.push_back(text); });
    form.show();
    // Nothing ticked: it says so and stays.
    form.accept();
    EXPECT_EQ(complaints, std::vector<QString>{MiscText(31)});
    EXPECT_EQ(form.result(), 0);

    // Check states belong to the proxy, while paths are looked up in the file system model beneath
    // it, so the index is found there and then mapped.
    auto* fs = qobject_cast<QFileSystemModel*>(form.Checks->sourceModel());
    const QModelIndex one =
        form.Checks->mapFromSource(fs->index(QString::fromStdString((music / "one").string())));
    ASSERT_TRUE(one.isValid());
    ASSERT_TRUE(form.Checks->setData(one, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(form.Checks->data(one, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(form.Checks->data(one.parent(), Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);

    // No format: nothing could be found.
    for (int i = 0; i < form.FormatsList->count(); ++i)
        form.FormatsList->item(i)->setCheckState(Qt::Unchecked);
    form.accept();
    EXPECT_EQ(complaints.back(), MiscText(212));
    // The format rows: their names and masks, as kept in the setting.
    ASSERT_EQ(form.FormatsList->count(), 10);
    EXPECT_EQ(form.FormatsList->item(0)->text(), ui::FormatName(1) + " (*.mp3, *.mp2)");
    EXPECT_EQ(form.FormatsList->item(9)->text(), QStringLiteral("AAC (*.aac)"));
    form.FormatsList->item(0)->setCheckState(Qt::Checked);
    form.FormatsList->item(6)->setCheckState(Qt::Checked);
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // accept() joins the masks of the ticked rows in row order, each followed by a semicolon: row
    // 0 gives "*.MP3;*.MP2;" and row 6 gives "*.APE;".
    EXPECT_EQ(ACGlobal().Reg().GetString("AddFolderFormats"), "*.MP3;*.MP2;*.APE;");
    ASSERT_EQ(form.Sources().size(), 1u);
    EXPECT_EQ(form.Sources()[0].Path, (music / "one").string());

    // The setting decides which rows start ticked.
    ui::TAddFolderForm again(nullptr, QString::fromStdString(music.string()),
                             [](QWidget*, const QString&) {});
    for (int i = 0; i < again.FormatsList->count(); ++i)
        EXPECT_EQ(again.FormatsList->item(i)->checkState() == Qt::Checked, i == 0 || i == 6) << i;
}

TEST(MainThreadCall, RunsOnTheMainThreadAndLetsGoWhenAbandoned) {
    QObject context;
    ui::TMainThreadCall call(&context);
    // Runs there while the worker waits.
    std::thread::id ranOn;
    // Atomic because the worker writes them while this thread polls. ranOn needs no such care: it
    // is read after join().
    std::atomic<bool> returned{false}, result{false};
    std::thread worker([&] {
        result = call.Run([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    // The call can run only while this thread handles events, so it waits in short steps, up to
    // 500 times 10 ms.
    for (int i = 0; i < 500 && !returned; ++i)
        QTest::qWait(10);
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // The main thread does not come round (it waits for the worker): abandoning lets
    // the worker go without running anything.
    bool ran = false;
    returned = false;
    std::thread stuck([&] {
        result = call.Run([&] { ran = true; });
        returned = true;
    });
    // A plain sleep handles no events, unlike qWait, so the worker's call stays queued and Run()
    // must still be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    call.Abandon();
    stuck.join();
    // result was left true by the first call, so false here shows that the abandoned Run() set it.
    EXPECT_FALSE(result);
    QTest::qWait(20); // the queued part comes round now and must do nothing
    EXPECT_FALSE(ran);
    std::thread later([&] { result = call.Run([&] { ran = true; }); });
    later.join();
    EXPECT_FALSE(result) << "later calls return at once";
    EXPECT_FALSE(ran);
}

namespace {

class TThrower : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("disk on fire");
        return QObject::event(e);
    }
};

} // namespace

TEST_F(UiTest, ExceptionsReachTheReporterAndItsReport) {
    std::vector<QString> boxes;
    ui::TExceptionReporter::SetBox([&](const QString& text) { boxes.push_back(text); });
    TThrower thrower;
    QEvent e(QEvent::User);
    // sendEvent delivers within this call, so the throw happens here. If nothing caught it, it
    // would leave this line and fail the test.
    QApplication::sendEvent(&thrower, &e);
    // Reset before the assertions: the box refers to the local vector, and a failed ASSERT would
    // return with that reference still installed.
    ui::TExceptionReporter::SetBox({});

    ASSERT_EQ(boxes.size(), 1u);
    const QString box = boxes[0];
    EXPECT_TRUE(box.startsWith(MiscText(201) + "\n")) << box.toStdString();
    EXPECT_TRUE(box.contains(MiscText(204, {"std::runtime_error"}))) << box.toStdString();
    EXPECT_TRUE(box.contains(MiscText(205, {"disk on fire"})));
    EXPECT_TRUE(box.contains(MiscText(203)));

    std::vector<fs::path> reports;
    // Filters by extension because the logs folder may hold other files besides the report.
    for (const auto& f : fs::directory_iterator(ACGlobal().GetLogsFolder()))
        if (f.path().extension() == ".txt") reports.push_back(f.path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string name = reports[0].filename().string();
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(exception \d{4}-\d\d-\d\d \d\d_\d\d_\d\d\.txt)")))
        << name;
    EXPECT_TRUE(box.contains(QString::fromStdString(reports[0].string())));
    const std::string report = ReadFile(reports[0]);
    EXPECT_NE(report.find("Class: std::runtime_error"), std::string::npos) << report;
    EXPECT_NE(report.find("Message: disk on fire"), std::string::npos);
    EXPECT_NE(report.find("Call stack:"), std::string::npos);
    // The colons of the time become underscores, since some file systems do not allow them in
    // names.
    EXPECT_EQ(ui::ExceptionReportName("2026-01-02 10:11:12"), "exception 2026-01-02 10_11_12.txt");
}

} // namespace zelvic::test
