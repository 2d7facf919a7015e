#pragma once

#include "support/TestSupport.h"

#include <string>
#include <sys/types.h>

namespace zelvic::test {

// tests/support/https_server.py on 127.0.0.1 with a certificate made for it at test
// time: files written under Root() are served, and a few paths misbehave on purpose
// (see the script). Stopped when the object goes.
class THttpsTestServer {
  public:
    THttpsTestServer();
    ~THttpsTestServer();
    THttpsTestServer(const THttpsTestServer&) = delete;
    THttpsTestServer& operator=(const THttpsTestServer&) = delete;

    bool Running() const { return FPort > 0; }
    // "127.0.0.1:PORT": what setting WebHost takes.
    std::string Host() const;
    std::string Url(const std::string& path) const { return "https://" + Host() + path; }
    // The server's certificate, the only one a client of the tests trusts.
    std::string CAFile() const { return (FDir / "cert.pem").string(); }
    std::filesystem::path Root() const { return FDir / "root"; }
    // Why it did not start.
    const std::string& Problem() const { return FProblem; }

  private:
    TempDir FDir;
    pid_t FPid = -1;
    int FPort = 0;
    std::string FProblem;
};

// A port on 127.0.0.1 that takes connections and never says a word.
class TSilentServer {
  public:
    TSilentServer();
    ~TSilentServer();
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;
    std::string Host() const { return "127.0.0.1:" + std::to_string(FPort); }

  private:
    int FSocket = -1;
    int FPort = 0;
};

} // namespace zelvic::test
