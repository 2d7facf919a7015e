/*
 * Provides loopback servers for tests: a Python HTTPS server in a child process, and a bare socket
 * that listens but is never accepted from. The HTTPS constructor makes a certificate, starts the
 * script and waits for it to print its port. If a step fails, no positive port is stored and
 * FProblem says why.
 */
#include "support/HttpsTestServer.h"

#include "app/Process.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelvic::test {

THttpsTestServer::THttpsTestServer() {
    std::filesystem::create_directories(Root());
    // The address is given as subjectAltName because TLS clients match the host against that;
    // -nodes leaves the key without a passphrase.
    const ProcessResult cert = RunProcess(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", (FDir / "key.pem").string(), "-out", CAFile(), "-days", "2", "-subj",
         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    if (cert.exitCode != 0) {
        FProblem = "openssl: " + cert.err;
        return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        FProblem = "no pipe";
        return;
    }
    TSpawnOptions options;
    options.StdOut = fds[1];
    options.StdErr = kSpawnInherit;
    FPid = SpawnProcess({"/usr/bin/python3", ZELVIC_SOURCE_DIR "/tests/support/https_server.py",
                         CAFile(), (FDir / "key.pem").string(), Root().string()},
                        options);
    ::close(fds[1]);
    // The read blocks until a newline or the end of the pipe. The write end is closed here first,
    // otherwise a child that dies early would leave the loop waiting.
    std::string line;
    char c = 0;
    while (FPid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(fds[0]);
    FPort = line.empty() ? 0 : std::atoi(line.c_str());
    if (FPort <= 0) FProblem = "the server did not start";
}

THttpsTestServer::~THttpsTestServer() {
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        // FDir is destroyed after this body, so the child is dealt with before its folder goes.
        WaitProcess(FPid);
    }
}

std::string THttpsTestServer::Host() const {
    return "127.0.0.1:" + std::to_string(FPort);
}

TSilentServer::TSilentServer() {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 for bind, so the system picks a free one and getsockname reads it back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
        ::listen(FSocket, 8) != 0 ||
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return;
    FPort = ntohs(a.sin_port);
}

TSilentServer::~TSilentServer() {
    if (FSocket >= 0) ::close(FSocket);
}

} // namespace zelvic::test
