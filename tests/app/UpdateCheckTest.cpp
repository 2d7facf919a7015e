/*
 * Checks the update feature from its schedule to the finished download. The first cases are plain
 * function calls: when a check falls due, how a reply text is parsed and which file name an
 * address yields. The fixture cases talk to one HTTPS server shared by the suite: a test writes a
 * reply or payload below the server root, requests it, and then looks through its own temporary
 * folder for leftovers. Requests can only trust that server because SetUp first copies its CA file
 * into the settings.
 */
#include "app/UpdateCheck.h"

#include "app/Sha256.h"
#include "support/HttpsTestServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The lowercase or uppercase form that HexDigest picks does not matter to the reply, since the
// parser cases accept both.
std::string Sha256Of(const std::string& bytes) {
    TSha256 h;
    h.Update(bytes.data(), bytes.size());
    return h.HexDigest();
}

TEST(UpdateSchedule, DueOnceTheStoredDayHasCome) {
    // 46000.75: an evening; its nearest day is 46001.
    const double now = 46000.75;
    struct Case {
        bool autoCheck;
        int next;
        bool due;
    };
    // The due test cuts the clock down to its day while the scheduler rounds it: at 46000.75 a
    // stored 46001 is still tomorrow. The first case stores 46001 + 30 = 46031, so a fresh start
    // does not check at once.
    for (const Case& c : {
             Case{true, NextUpdateCheckDay(now, 30), false}, // the first start
             Case{true, 46001, false},                       // tomorrow, by the clock
             Case{true, 46000, true},                        // today
             Case{true, 45900, true},                        // a check missed long ago
             Case{false, 45900, false},                      // automatic checks off
         })
        EXPECT_EQ(UpdateCheckDue(c.autoCheck, c.next, now), c.due) << c.next;
    // The interval is added to the nearest day: 46000.75 rounds up to 46001 and gives 46008,
    // 46000.25 rounds down to 46000 and gives 46030.
    EXPECT_EQ(NextUpdateCheckDay(now, 7), 46008);
    EXPECT_EQ(NextUpdateCheckDay(46000.25, 30), 46030);
}

TEST(UpdateReply, ReadsTheAnswersOfTheService) {
    const std::string sha(64, 'a');
    struct Case {
        std::string body;
        TUpdateReply::TStatus status;
        std::string message;
    };
    // The "no updates" text matches in any letter case. An update needs both an https address and
    // a hash of 64 hex digits; with one missing or malformed the reply fails but keeps its
    // message. The message is trimmed, its CRLF becomes LF, and the download and sha256 lines are
    // taken out of it.
    for (const Case& c : {
             Case{" \tno updates FOUND.\r\n", TUpdateReply::usNoUpdate, "no updates FOUND."},
             Case{"", TUpdateReply::usFailed, ""},
             Case{"  \r\n", TUpdateReply::usFailed, ""},
             Case{"Version 2.0 is out.\r\nIt is faster.\r\ndownload: https://h.example/z_2.0.deb"
                  "\r\nSHA256: " +
                      std::string(64, 'A') + "\r\n",
                  TUpdateReply::usUpdate, "Version 2.0 is out.\nIt is faster."},
             Case{"Version 2.0\ndownload: http://h.example/z.deb\nsha256: " + sha,
                  TUpdateReply::usFailed, "Version 2.0"},
             Case{"Version 2.0\ndownload: https://h.example/z.deb\nsha256: 1234",
                  TUpdateReply::usFailed, "Version 2.0"},
             Case{"Version 2.0 without a download", TUpdateReply::usFailed,
                  "Version 2.0 without a download"},
         }) {
        const TUpdateReply r = ParseUpdateReply(c.body);
        EXPECT_EQ(r.Status, c.status) << c.body;
        EXPECT_EQ(r.Message, c.message) << c.body;
        // Error is filled exactly when the status is usFailed, so a caller may show it without a
        // further test.
        EXPECT_EQ(r.Error.empty(), c.status != TUpdateReply::usFailed) << c.body;
    }
    // The query stays part of the download address, although UpdateFileName leaves it out of the
    // file name.
    const TUpdateReply r =
        ParseUpdateReply("New\ndownload: https://h.example/a/z_2.0.deb?x=1\nsha256: " + sha);
    EXPECT_EQ(r.DownloadUrl, "https://h.example/a/z_2.0.deb?x=1");
    EXPECT_EQ(r.Sha256, sha);
}

TEST(UpdateReply, KeepsOnlyPlainFileNames) {
    // The query is cut off before the last slash is looked for; otherwise "?x=/y" would yield the
    // name "y".
    EXPECT_EQ(UpdateFileName("https://h.example/a/zelvic_2.0_amd64.deb?x=/y"),
              "zelvic_2.0_amd64.deb");
    // An empty name, "..", a leading dot, a leading dash (which a command line would read as an
    // option) and a percent escape fall back to one fixed name.
    for (const char* url :
         {"https://h.example/", "https://h.example", "https://h.example/a/..",
          "https://h.example/-rf", "https://h.example/a%2Fb", "https://h/.hidden"})
        EXPECT_EQ(UpdateFileName(url), "zelvic-update") << url;
}

// Against a real HTTPS server on the loopback address.
class UpdateServer : public ::testing::Test {
  protected:
    // Started once for the suite, so files written below its root outlive the test that wrote
    // them.
    static void SetUpTestSuite() { server = new test::THttpsTestServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // A fatal failure here keeps the test body from running, so no test sends requests to a server
    // that did not start.
    void SetUp() override {
        ASSERT_TRUE(server->Running()) << server->Problem();
        settings.CAFile = server->CAFile();
        fs::create_directories(tmp);
    }
    // What is left in the temporary folder.
    std::vector<std::string> Leftovers() const {
        // The walk is recursive and lists folders too, so even an empty download folder left
        // behind makes the result non-empty.
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(tmp))
            out.push_back(e.path().string());
        return out;
    }
    // Replaces the single check.php of the shared server; a test that depends on its content has
    // to call this first.
    void Reply(const std::string& body) { WriteFile(server->Root() / "check.php", body); }

    static test::THttpsTestServer* server;
    THttpSettings settings;
    TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    fs::path tmp = dir / "tmp";
};

test::THttpsTestServer* UpdateServer::server = nullptr;

TEST_F(UpdateServer, NoUpdate) {
    Reply("No updates found.\r\n");
    const TUpdateReply r = RequestUpdateInfo(server->Url("/check.php?zvl_version=1"), settings);
    EXPECT_EQ(r.Status, TUpdateReply::usNoUpdate) << r.Error;
    EXPECT_EQ(r.Message, "No updates found.");
}

TEST_F(UpdateServer, AnUpdateIsKeptOnlyWhenItsSha256Matches) {
    std::string payload;
    // A period of 251 does not line up with buffers sized in powers of two, so a lost or swapped
    // block changes the content. The payload also holds zero bytes.
    for (int i = 0; i < 300000; ++i)
        payload += static_cast<char>(i % 251);
    fs::create_directories(server->Root() / "download");
    WriteFile(server->Root() / "download" / "zelvic_2.0_amd64.deb", payload);
    Reply("Zelvic Audio Converter 2.0 is out.\ndownload: " +
          server->Url("/redirect-https/download/zelvic_2.0_amd64.deb") +
          "\nsha256: " + Sha256Of(payload) + "\n");
    const TUpdateReply r = RequestUpdateInfo(server->Url("/check.php"), settings);
    ASSERT_EQ(r.Status, TUpdateReply::usUpdate) << r.Error;
    EXPECT_EQ(r.Message, "Zelvic Audio Converter 2.0 is out.");

    // Both are overwritten on each progress call, so the checks below see the last report, which
    // must be 300000 of 300000 bytes.
    std::uint64_t last = 0, total = 0;
    const TUpdateDownload ok = DownloadUpdateFile(r.DownloadUrl, r.Sha256, tmp.string(), settings,
                                                  [&](std::uint64_t c, std::uint64_t t) {
                                                      last = c;
                                                      total = t;
                                                  });
    ASSERT_TRUE(ok.Ok) << ok.Error;
    EXPECT_EQ(fs::path(ok.File).filename(), "zelvic_2.0_amd64.deb");
    EXPECT_EQ(ReadFile(ok.File), payload);
    EXPECT_EQ(last, payload.size());
    EXPECT_EQ(total, payload.size());
    // The file lies in a folder of its own directly below the given one, open to its owner alone.
    struct stat folder {};
    ASSERT_EQ(::stat(fs::path(ok.File).parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "a private folder";
    EXPECT_EQ(fs::path(ok.File).parent_path().parent_path(), tmp);

    // One byte of the hash wrong: refused, and nothing of it stays.
    fs::remove_all(fs::path(ok.File).parent_path());
    std::string wrong = r.Sha256;
    // The changed character is still a hex digit, so the refusal comes from comparing the hashes
    // and not from the format.
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    const TUpdateDownload bad = DownloadUpdateFile(r.DownloadUrl, wrong, tmp.string(), settings);
    EXPECT_FALSE(bad.Ok);
    EXPECT_NE(bad.Error.find("SHA-256 does not match"), std::string::npos) << bad.Error;
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

TEST_F(UpdateServer, RefusesWhatIsNotSafe) {
    const std::string sha(64, '0');
    // 70 * 1024 = 71680 bytes, just over the 65536 that a reply may have.
    Reply(std::string(70 * 1024, 'x'));
    WriteFile(server->Root() / "small.deb", "abc");
    struct Case {
        const char* what;
        std::string url;
        bool download;
        long timeoutMs;
        bool useCA;
        // A part of the expected error text; it proves that the request failed for the intended
        // reason.
        std::string error;
    };
    for (const Case& c : {
             Case{"redirect to plain HTTP", server->Url("/redirect-plain/small.deb"), true, 15000,
                  true, "not HTTPS"},
             Case{"redirect of the check", server->Url("/redirect-plain/check.php"), false, 15000,
                  true, "not HTTPS"},
             Case{"plain HTTP address", "http://" + server->Host() + "/small.deb", true, 15000,
                  true, "only HTTPS"},
             Case{"600 MB download", server->Url("/huge"), true, 15000, true, "more than"},
             Case{"reply over 64 KB", server->Url("/check.php"), false, 15000, true, "more than"},
             Case{"server that never answers", server->Url("/silent"), false, 300, true,
                  "did not answer in time"},
             Case{"certificate nobody vouches for", server->Url("/small.deb"), true, 15000, false,
                  "certificate"},
         }) {
        THttpSettings s = settings;
        s.TimeoutMs = c.timeoutMs;
        // Points to a file this test never creates, so the server's own CA is unknown to the
        // request.
        if (!c.useCA) s.CAFile = fs::path(server->Root() / "none.pem").string();
        std::string error;
        if (c.download) {
            const TUpdateDownload d = DownloadUpdateFile(c.url, sha, tmp.string(), s);
            EXPECT_FALSE(d.Ok) << c.what;
            error = d.Error;
        } else {
            const TUpdateReply r = RequestUpdateInfo(c.url, s);
            EXPECT_EQ(r.Status, TUpdateReply::usFailed) << c.what;
            error = r.Error;
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(Leftovers(), std::vector<std::string>()) << c.what;
    }
}

TEST_F(UpdateServer, CancelledRequestsEndAndLeaveNothing) {
    // Set before the requests start, so both must notice it by themselves; otherwise /silent would
    // end as a timeout, not as usCancelled.
    const std::atomic<bool> cancel{true};
    const TUpdateReply r = RequestUpdateInfo(server->Url("/silent"), settings, &cancel);
    EXPECT_EQ(r.Status, TUpdateReply::usCancelled) << r.Error;
    const TUpdateDownload d = DownloadUpdateFile(server->Url("/huge"), std::string(64, '0'),
                                                 tmp.string(), settings, {}, &cancel);
    EXPECT_TRUE(d.Cancelled) << d.Error;
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

} // namespace
} // namespace zelvic
