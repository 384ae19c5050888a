// Recording a live feed and replaying it: tickerloom-sim records another tickerloom-sim, then
// serves the recording, which a third run records again; both recordings must hold the same
// message texts in the same order, over WebSocket, TLS WebSocket and QUIC.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recording.hpp"
#include "support/deaf_ws_server.hpp"
#include "support/free_port.hpp"
#include "support/sim_process.hpp"
#include "support/cert_suite.hpp"

namespace tickerloom::sim {
namespace record_replay_test {

using namespace std::chrono_literals;
using test::SimProcess;

// A key with characters that must be percent-encoded in a query.
constexpr const char* kKey = "s3cret&key=1";
// Must equal the --speed given to the replaying simulator below, since the expected spacing and
// the length of the second recording are both worked out from it.
constexpr double kSpeed = 4;

// The status also stays -1 when a signal ended the process or the pipes could not be made, so a
// comparison with any real exit code fails in those cases too.
struct SimRun {
  int status = -1;     // exit status; -1 when it did not end in time
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs tickerloom-sim with args to its end (killed after timeout); with term_after, sends it
// SIGTERM once its standard output holds that text.
SimRun run_sim(const std::vector<std::string>& args, std::chrono::seconds timeout,
               std::optional<std::string> term_after = std::nullopt) {
  // argv points into the strings of all, so all must not change once the pointers are taken. Both
  // are built before the fork, which leaves the child nothing to allocate.
  std::vector<std::string> all{TICKERLOOM_SIM_BIN};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  int err[2];
  // With O_CLOEXEC the child's original pipe ends close at execv, while the copies dup2 makes do
  // not carry the flag and stay open as its standard output and error.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers copied
    // from the test process, which exit would run and flush a second time.
    _exit(127);
  }
  // The parent has to give up its write ends, or the reads below would never see end of file and
  // each run would last until its deadline.
  close(out[1]);
  close(err[1]);
  SimRun run;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool out_open = true;
  bool err_open = true;
  // Both streams are read side by side, because a child that filled one pipe while the parent
  // waited on the other would block. The loop ends when both have reached end of file, not when
  // the process exits.
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // poll skips a negative descriptor and sets its revents to 0, so a stream that has ended drops
    // out while the other is still read.
    pollfd p[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
    // The time left is worked out afresh each round, so the timeout bounds the whole run and a
    // child that keeps printing cannot stretch it.
    if (left.count() <= 0 || poll(p, 2, static_cast<int>(left.count())) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP, and the
      // read returning 0 is what marks the stream as ended.
      if (p[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n <= 0) {
        (i == 0 ? out_open : err_open) = false;
        continue;
      }
      (i == 0 ? run.output : run.errors).append(buf, static_cast<std::size_t>(n));
    }
    // The search covers all output so far, as the text may arrive split over two reads. Resetting
    // term_after makes sure the signal is sent once only.
    if (term_after && run.output.find(*term_after) != std::string::npos) {
      kill(pid, SIGTERM);
      term_after.reset();
    }
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  // Reaps the child on every path, also after SIGKILL, when WIFEXITED is false and the status
  // keeps its -1.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// The line of text that starts with prefix, without its line feed; empty when there is none.
std::string line_starting(const std::string& text, const std::string& prefix) {
  // The line feed put before prefix keeps a match in the middle of a line from counting. With
  // "a\nb x\n" and prefix "b", at is 1, begin is 2 and the next line feed is at 5, which gives the
  // three characters "b x". A last line without a line feed is returned to its end.
  const auto at = text.starts_with(prefix) ? 0 : text.find("\n" + prefix);
  if (at == std::string::npos) return {};
  const auto begin = at == 0 ? 0 : at + 1;
  return text.substr(begin, text.find('\n', begin) - begin);
}

// A file that cannot be opened reads as empty, so a check for emptiness holds both when the file
// was never made and when nothing was written to it.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Leaves the times out, since they differ between a recording and its replay even when the
// messages agree.
std::vector<std::string> texts_of(const std::vector<RecordedMessage>& messages) {
  std::vector<std::string> texts;
  for (const auto& m : messages) texts.push_back(m.text);
  return texts;
}

// Gives each test a directory of its own below the certificates' directory, so recordings of one
// test or transport cannot be mistaken for another's.
class RecordReplay : public test::TrustedCertificateSuite {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function. This check stops here as
    // well, before certs_ is used.
    ASSERT_NO_FATAL_FAILURE(test::TrustedCertificateSuite::SetUp());
    dir_ = certs_->dir + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test holds a slash, as in "Name/ws", so there may be two levels
    // to create.
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
};

// How a recorder reaches a simulator over one transport.
struct Transport {
  const char* name;
  bool tls;   // wss, or the QUIC listener's certificate
  bool quic;
};

// Names the parameter in test listings (otherwise its bytes, a pointer among them).
void PrintTo(const Transport& t, std::ostream* os) { *os << t.name; }

// Turns one transport into matching command lines for both ends, so that the test body is the same
// for all three. The port is known only once the simulator runs, which is why recording takes the
// started process and serving does not.
class RecordReplayOver : public RecordReplay, public ::testing::WithParamInterface<Transport> {
 protected:
  // Serving arguments for this transport.
  std::vector<std::string> serving(std::vector<std::string> args) const {
    const Transport& t = GetParam();
    if (t.tls) args.insert(args.end(), {"--cert", certs_->good.cert, "--key", certs_->good.key});
    // Port 0 lets the system choose a free port; recording reads it back through quic_port().
    if (t.quic) args.insert(args.end(), {"--quic", "127.0.0.1:0"});
    args.insert(args.end(), {"--api-key", kKey});
    return args;
  }
  // Recorder arguments for sim, writing to out for seconds.
  std::vector<std::string> recording(const SimProcess& sim, const std::string& out,
                                     double seconds) const {
    const Transport& t = GetParam();
    std::vector<std::string> args{"--out", out, "--duration", std::to_string(seconds),
                                  "--api-key", kKey};
    if (t.quic) {
      args.insert(args.end(), {"--protocol", "quic", "--quic-url",
                               "quic://127.0.0.1:" + std::to_string(sim.quic_port())});
    } else {
      args.insert(args.end(), {"--record-from", std::string(t.tls ? "wss" : "ws") +
                                                    "://127.0.0.1:" + std::to_string(sim.port()) +
                                                    "/api/ws/scanner"});
    }
    return args;
  }
};

TEST_P(RecordReplayOver, ReplayGivesTheSameTextsInOrderWithTheSpacingDividedBySpeed) {
  const std::string first = dir_ + "/first.jsonl";
  const std::string second = dir_ + "/second.jsonl";

  // The recording lasts only 1.2 s and must hold pings and after-hours messages as well as
  // updates, so both are asked for at short intervals.
  auto live = SimProcess::start(serving({"--symbols", "60", "--rate", "20", "--batch", "4",
                                         "--seed", "7", "--ping-every", "0.25",
                                         "--afterhours-every", "0.4", "--speed", "30"}));
  ASSERT_TRUE(live);
  const SimRun recorded = run_sim(recording(*live, first, 1.2), 30s);
  ASSERT_EQ(recorded.status, 0) << recorded.output;
  EXPECT_NE(recorded.output.find("record-connected"), std::string::npos) << recorded.output;
  EXPECT_EQ(recorded.output.find("record-failed"), std::string::npos) << recorded.output;
  // Where it records from, as a user may see it: the key's value hidden, never dropped.
  const std::string source =
      GetParam().quic ? "quic://127.0.0.1:" + std::to_string(live->quic_port())
                      : std::string(GetParam().tls ? "wss" : "ws") + "://127.0.0.1:" +
                            std::to_string(live->port()) + "/api/ws/scanner?api_key=***";
  // The API key shows up as a masked query parameter in the WebSocket address, while the QUIC
  // address has no query at all.
  EXPECT_EQ(line_starting(recorded.output, "recording from "),
            "recording from " + source + " to " + first);
  live.reset();
  const auto original = load_recording(first);
  ASSERT_TRUE(original) << original.error().message;
  // A snapshot first, then the live traffic of every kind.
  ASSERT_GE(original->size(), 10u);
  EXPECT_TRUE(original->front().text.starts_with(R"({"type":"snapshot")"));
  for (const char* kind : {R"({"type":"update")", R"({"type":"afterhours")", R"({"type":"ping"})"}) {
    EXPECT_TRUE(std::any_of(original->begin(), original->end(),
                            [&](const RecordedMessage& m) { return m.text.starts_with(kind); }))
        << kind;
  }

  auto replaying = SimProcess::start(serving({"--replay", first, "--speed", "4"}));
  ASSERT_TRUE(replaying);
  const double span = static_cast<double>(original->back().time_us - original->front().time_us) / 1e6;
  // The recorder runs for the time the replay needs plus 2 s for connecting and start-up. A span
  // of 1.2 s gives 1.2 / 4 + 2 = 2.3 s; too short a run would cut off the last messages and fail
  // the comparison of texts.
  const SimRun again = run_sim(recording(*replaying, second, span / kSpeed + 2), 30s);
  ASSERT_EQ(again.status, 0) << again.output;
  const auto replayed = load_recording(second);
  ASSERT_TRUE(replayed) << replayed.error().message;
  EXPECT_EQ(texts_of(*replayed), texts_of(*original));

  // Never earlier than the recorded spacing divided by the speed; clearly faster than the
  // original pace.
  if (replayed->size() == original->size()) {
    for (std::size_t i = 0; i < replayed->size(); ++i) {
      // Both offsets count from the first message of their own recording. One recorded 800 ms
      // after the first is due at 200,000 µs and accepted from 100,000 µs on. The 100 ms of slack
      // is there because a first message that arrives late makes all later ones look early.
      const double due = static_cast<double>((*original)[i].time_us - original->front().time_us) / kSpeed;
      const double got = static_cast<double>((*replayed)[i].time_us - replayed->front().time_us);
      ASSERT_GE(got, due - 100'000) << "message " << i;
    }
    const double replay_span =
        static_cast<double>(replayed->back().time_us - replayed->front().time_us) / 1e6;
    // At four times the speed the span should shrink to about a quarter. The limit of three
    // quarters leaves room for a slow machine and still fails a replay at the original pace.
    EXPECT_LT(replay_span, span * 0.75);
  }

  // The key travels to the server but is never written down or printed.
  for (const std::string& text : {read_file(first), read_file(second), recorded.output, again.output}) {
    // The part of the key searched for has only letters and digits, which percent-encoding leaves
    // alone, so it is found in the raw and in the encoded form.
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
  }
}

// The last argument names each instance after its transport. QUIC sets tls too, because its
// listener needs the certificate options.
INSTANTIATE_TEST_SUITE_P(Transports, RecordReplayOver,
                         ::testing::Values(Transport{"ws", false, false},
                                           Transport{"wss", true, false},
                                           Transport{"quic", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordReplay, UntrustedCertificatesAreRefusedLikeTheClientRefusesThem) {
  struct Case {
    const char* name;
    const test::CertFiles* files;
    bool quic;
    std::string reason;  // what the recorder says when it gives up (a prefix for the date)
  };
  // Both transports must give the same words for the same fault, hence one text for the two cases.
  const std::string untrusted = "certificate not trusted: unable to get local issuer certificate";
  const Case cases[] = {
      {"wss untrusted", &certs_->untrusted, false, untrusted},
      {"wss wrong name", &certs_->wrong_name, false,
       "the certificate is for other.invalid, not 127.0.0.1"},
      {"quic untrusted", &certs_->untrusted, true, untrusted},
      {"quic expired", &certs_->expired, true, "certificate expired on "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--cert", c.files->cert, "--key", c.files->key,
                                  "--symbols", "10", "--seed", "1"};
    if (c.quic) args.insert(args.end(), {"--quic", "127.0.0.1:0"});
    auto sim = SimProcess::start(args);
    ASSERT_TRUE(sim);
    const std::string out = dir_ + "/refused.jsonl";
    std::vector<std::string> rec{"--out", out, "--duration", "1.5"};
    if (c.quic) {
      rec.insert(rec.end(), {"--protocol", "quic", "--quic-url",
                             "quic://127.0.0.1:" + std::to_string(sim->quic_port())});
    } else {
      rec.insert(rec.end(), {"--record-from", "wss://127.0.0.1:" + std::to_string(sim->port())});
    }
    const SimRun run = run_sim(rec, 30s);
    // Nothing recorded is a failure, with the client's words for why.
    EXPECT_EQ(run.status, 1) << run.output;
    // When the line is missing, line_starting returns an empty string and the comparison fails, so
    // this also checks that the line was printed.
    EXPECT_TRUE(line_starting(run.output, "record-disconnected ")
                    .starts_with("record-disconnected " + c.reason))
        << run.output;
    EXPECT_TRUE(line_starting(run.output, "record-failed ").starts_with("record-failed " + c.reason))
        << run.output;
    // The certificate has to be turned down before the connection is announced, not after.
    EXPECT_EQ(run.output.find("record-connected"), std::string::npos) << run.output;
    EXPECT_TRUE(read_file(out).empty());
  }
}

// Regression: a recorder whose every attempt failed said "recorded 0 messages" and exited 0.
TEST_F(RecordReplay, ARecorderThatRecordedNothingSaysWhyAndFails) {
  // These two simulators expect a key other than the one the recorder presents, so each attempt is
  // answered with a refusal.
  auto sim = SimProcess::start({"--api-key", "OTHERKEY", "--symbols", "5"});
  auto quic = SimProcess::start({"--quic", "127.0.0.1:0", "--cert", certs_->good.cert, "--key",
                                 certs_->good.key, "--api-key", "OTHERKEY", "--symbols", "5"});
  ASSERT_TRUE(sim && quic);
  // The next two servers differ in how far they let the recorder get: with the stalled one the
  // first attempt is still unfinished when time runs out, with the deaf one the connection is made
  // but no message follows.
  auto stalled = SimProcess::start({"--stall"});
  ASSERT_TRUE(stalled);
  test::DeafWsServer deaf;
  ASSERT_NE(deaf.port(), 0);
  const std::string out = dir_ + "/empty.jsonl";
  const auto feed_at = [](std::uint16_t port) {
    return "ws://127.0.0.1:" + std::to_string(port) + "/api/ws/scanner";
  };
  const std::uint16_t nobody = test::free_tcp_port();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> term_after;  // stopped by SIGTERM then, not by --duration
    std::string reason;
  };
  // Four cases end by --duration. The one without it would run into the 30 s timeout, so it is
  // stopped by SIGTERM once the first "record-disconnected" is out, when the reason is already
  // known.
  const Case cases[] = {
      {"key refused, --duration ends it",
       {"--record-from", feed_at(sim->port()), "--api-key", "SECRETKEY123", "--out", out,
        "--duration", "1"},
       std::nullopt, "the server refused the API key (HTTP 401)"},
      {"nothing listens, SIGTERM ends it",
       {"--record-from", feed_at(nobody), "--api-key", "SECRETKEY123", "--out", out},
       "record-disconnected", "connection refused by 127.0.0.1:" + std::to_string(nobody)},
      {"still connecting when it ends",
       {"--record-from", feed_at(stalled->port()), "--out", out, "--duration", "1"}, std::nullopt,
       "stopped before the first attempt ended"},
      {"connected to a server that says nothing",
       {"--record-from", feed_at(deaf.port()), "--out", out, "--duration", "1"}, std::nullopt,
       "connected, but nothing arrived"},
      {"QUIC key refused",
       {"--protocol", "quic", "--quic-url", "quic://127.0.0.1:" + std::to_string(quic->quic_port()),
        "--api-key", "SECRETKEY123", "--out", out, "--duration", "1"},
       std::nullopt, R"(authentication refused: {"status":"error","message":"invalid api key"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SimRun run = run_sim(c.args, 30s, c.term_after);
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_EQ(line_starting(run.output, "record-failed "), "record-failed " + c.reason) << run.output;
    EXPECT_EQ(line_starting(run.output, "recorded "), "recorded 0 messages") << run.output;
    // Comparing the whole of standard error also rules out any further output there, the key
    // included; standard output is searched for the key separately.
    EXPECT_EQ(run.errors, "tickerloom-sim: nothing recorded: " + c.reason + "\n");
    EXPECT_EQ(run.output.find("SECRETKEY123"), std::string::npos) << run.output;
    EXPECT_TRUE(read_file(out).empty());
  }
}

TEST_F(RecordReplay, BadRecordingsAndCommandLinesAreRefused) {
  const std::string bad = dir_ + "/bad.jsonl";
  // The first line is valid and the second has no text, so the fault shows only if the file is
  // read beyond its start. The temporary stream closes at the end of the statement, before the
  // simulator opens the file.
  std::ofstream(bad) << recording_line({1, "x"}) << "{\"time_us\":2}\n";
  const SimRun replay = run_sim({"--port", "0", "--replay", bad}, 10s);
  EXPECT_EQ(replay.status, 1);

  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // A bad command line exits with 2, unlike the unreadable recording above, which exits with 1.
  const Case usage[] = {
      {"no --out", {"--record-from", "ws://127.0.0.1:1"}},
      {"no URL", {"--out", dir_ + "/x.jsonl"}},
      {"quic without --quic-url", {"--protocol", "quic", "--out", dir_ + "/x.jsonl"}},
      {"unknown protocol", {"--protocol", "tcp", "--record-from", "ws://h", "--out", "x"}},
      {"replay and record", {"--replay", bad, "--record-from", "ws://h", "--out", "x"}},
      {"bad clock", {"--clock", "25:00"}},
      {"zero speed", {"--speed", "0"}},
  };
  for (const Case& c : usage) {
    SCOPED_TRACE(c.name);
    // A run that accepted its arguments and kept going would be killed after 10 s and give -1, so
    // it fails here instead of hanging the test.
    EXPECT_EQ(run_sim(c.args, 10s).status, 2);
  }
}

}  // namespace
}  // namespace tickerloom::sim
