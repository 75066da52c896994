// A manual measurement, not a benchmark: the link server's threads, open descriptors and
// resident memory while a stranger floods it over loopback, and how long a phone with the code
// waits for its welcome meanwhile. The server runs in this process with the program's own
// listener; the stranger and the phone run in a second process, so the counts are the server's.
//
//   link_flood_probe [CHURN IDLE]     20,000 connect-and-close cycles, then 1,100 connections
//                                     held open for 10 s (the defaults)
//   link_flood_probe --stranger churn|idle COUNT PORT CODE     the second process
//
// Every connection goes to 127.0.0.1 only; the stranger stops after COUNT connections.
#include "link/ListeningPhoneLinkServer.hpp"
#include "link/PhoneLinkConnection.hpp"
#include "link/PhoneLinkListener.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "support/LinkTestClient.hpp"
#include "support/TempFolder.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the second
// process inherits the environment.
extern char** environ;

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;
// The server hands out this code, and measure() passes it to the second process as its last
// argument, so both sides agree.
const std::string kCode = "WXYZ-2345-6789-ABCD";

// Counts the names that do not begin with a dot, which leaves out "." and "..". Returns -1 if the
// folder cannot be opened.
int countEntries(const char* folder) {
    DIR* listing = ::opendir(folder);
    if (!listing) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(listing);
    return count;
}

// Reads the number behind "VmRSS:", which Linux gives in kB: std::stol skips the leading blanks
// and stops at the unit, so "VmRSS:  20480 kB" gives 20480. Returns -1 if the line is missing.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

double mebibytes(long kibibytes) { return static_cast<double>(kibibytes) / 1024.0; }

struct Sample {
    int threads = 0;
    int descriptors = 0;
    long residentKiB = 0;
    // Listing /proc/self/fd opens a descriptor that appears in the listing itself, hence the minus
    // one. The qualified name is needed because the member residentKiB hides the function.
    static Sample now() { return {countEntries("/proc/self/task"), countEntries("/proc/self/fd") - 1, quorvel::residentKiB()}; }
    // Takes the maximum of each figure separately, so the three peaks can come from different
    // moments.
    void takeMost(const Sample& other) {
        threads = std::max(threads, other.threads);
        descriptors = std::max(descriptors, other.descriptors);
        residentKiB = std::max(residentKiB, other.residentKiB);
    }
};

// Opens a loopback connection from a chosen source address. The caller owns the returned
// descriptor; -1 stands for any failure, a local one included, such as having no descriptors left.
int connectFrom(const std::string& source, std::uint16_t port, bool abortive) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Binding an address normally reserves a port at once. This option leaves the choice to
    // connect(), so a port can serve again as long as the whole address pair differs, and many
    // connections do not use up the range early.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    if (abortive) {
        // A scanner's close: no port left waiting behind on this side.
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // local.sin_port is still 0, so the system picks the port. bind() has to come before connect()
    // to fix the source address.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The second process: the flood, and a phone pairing every half second while it lasts.
int runStranger(const std::string& mode, int count, std::uint16_t port, const std::string& code) {
    std::atomic<bool> flooding{true};
    std::vector<double> waits;
    int failures = 0;
    std::thread phone([&] {
        while (flooding.load()) {
            // Taken before the connect, so the wait includes connection, TLS and pairing, not just
            // the answer to hello.
            const auto began = Clock::now();
            try {
                auto client = testing::LinkTestClient::connect(port, code, 60);
                client->send(PhoneLinkMessage::hello("Probe Phone"));
                client->expect(PhoneLinkMessage::Kind::welcome);
                waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
                client->send(PhoneLinkMessage::bye());
            } catch (const std::exception&) {
                // A failed pairing is counted and the loop goes on, so one refusal during the
                // flood does not end the measurement.
                ++failures;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    int refused = 0;
    if (mode == "churn") {
        for (int i = 0; i < count; ++i) {
            // Closed again at once with a reset, so the stranger holds at most one flood
            // connection at a time.
            const int fd = connectFrom("127.0.0.2", port, true);
            if (fd < 0) ++refused;
            else ::close(fd);
        }
    } else {
        std::vector<int> held;
        for (int i = 0; i < count; ++i) {
            const int fd = connectFrom("127.0.0." + std::to_string(2 + i % 4), port, false);
            if (fd < 0) ++refused;
            else held.push_back(fd);
        }
        // The connections stay open and silent meanwhile, so the server has to carry them all at
        // once while the phone goes on pairing.
        std::this_thread::sleep_for(std::chrono::seconds(10));
        for (const int fd : held) ::close(fd);
    }
    // At least one pairing after the flood's start.
    while (waits.empty() && failures == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The flag must fall before the join, because the phone's loop ends only when it sees it. The
    // phone may still finish a pairing and its pause.
    flooding = false;
    phone.join();
    double most = 0;
    for (const double wait : waits) most = std::max(most, wait);
    std::printf("  phone: %zu pairings, %d failed, longest wait for welcome %.1f ms; %d stranger connects refused\n",
                waits.size(), failures, most, refused);
    return 0;
}

// Runs one flood against the server and prints its figures.
void measure(ManualExecutor& executor, ListeningPhoneLinkServer& server, const char* self, const std::string& mode,
             int count) {
    // Keeps the server's posted work running for a fixed time; a plain sleep would leave it in the
    // queue.
    const auto pump = [&](double seconds, Sample* most) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            executor.drain();
            if (most) most->takeMost(Sample::now());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // A second of rest, so that work left from the start or from the previous flood is not counted
    // in the "before" figures.
    pump(1, nullptr);
    const Sample before = Sample::now();
    const std::string countText = std::to_string(count);
    const std::string portText = std::to_string(*server.port());
    // The array holds pointers into mode, countText, portText and kCode, so these strings must
    // live until posix_spawn returns. The order matches what main() expects after "--stranger",
    // and the null ends the list.
    std::vector<char*> arguments{const_cast<char*>(self),          const_cast<char*>("--stranger"),
                                 const_cast<char*>(mode.c_str()),  const_cast<char*>(countText.c_str()),
                                 const_cast<char*>(portText.c_str()), const_cast<char*>(kCode.c_str()), nullptr};
    std::printf("%s %d:\n", mode.c_str(), count);
    // The second process writes to the same output. Without the flush its line could appear above
    // this heading.
    std::fflush(stdout);
    pid_t child = 0;
    // posix_spawn does not search PATH, so self must be a path that leads to the program from the
    // current folder.
    if (::posix_spawn(&child, self, nullptr, nullptr, arguments.data(), environ) != 0) {
        std::printf("  cannot start the stranger\n");
        return;
    }
    // Starts from the quiet figures, so the peak is never below "before".
    Sample most = before;
    const auto began = Clock::now();
    int status = 0;
    // WNOHANG returns 0 while the stranger still runs. A blocking wait would stop the executor,
    // and with it the server's posted work, and leave no samples. Peaks shorter than the pause
    // between samples can be missed.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        executor.drain();
        most.takeMost(Sample::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    // Gives the server time to let go of the closed connections, so that "after" shows what it
    // keeps. The flood's duration is already taken above and does not include these five seconds.
    pump(5, nullptr);
    const Sample after = Sample::now();
    std::printf("  %.1f s; threads %d / %d / %d, descriptors %d / %d / %d, resident %.1f / %.1f / %.1f MiB "
                "(before / most during / 5 s after)\n",
                seconds, before.threads, most.threads, after.threads, before.descriptors, most.descriptors,
                after.descriptors, mebibytes(before.residentKiB), mebibytes(most.residentKiB),
                mebibytes(after.residentKiB));
    std::fflush(stdout);
}

int runServer(const char* self, int churn, int idle) {
    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    defaults.setBool(ListeningPhoneLinkServer::enabledKey, true);
    testing::TempFolder root;
    // The last member supplies the fixed code, the one the second process receives as an argument.
    PhoneLinkServerServices services{executor, defaults, root / "Library", tlsListenerFactory("127.0.0.1"), nullptr, {},
                                   root / "code", std::string("Probe Computer"),
                                   [] { return std::optional(kCode); }};
    // The phone's conversation up to welcome, then it waits for the phone to leave.
    services.runSession = [](PhoneLinkConnection& connection) {
        connection.open(20);
        connection.expect(PhoneLinkMessage::Kind::hello);
        connection.send(PhoneLinkMessage::welcome("Probe Computer", "4F1C2B3A-0000-4000-8000-00000000AB12"));
        // Blocks until the phone's next message, normally its bye. No photo is transferred, so the
        // figures reflect connections and not file work.
        connection.receive();
    };
    ListeningPhoneLinkServer server(std::move(services));
    server.start();
    // The port becomes known only while the executor is drained, so the wait does that for up to
    // ten seconds. measure() dereferences the port, so a server without one must not get past the
    // check below.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!server.port() && Clock::now() < end) {
        executor.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server.port()) {
        std::printf("the server did not start: %s\n", server.status().value_or("").c_str());
        return 1;
    }
    // Both floods meet the same server, one after the other, so anything the churn leaves behind
    // is part of the idle flood's "before" figures.
    measure(executor, server, self, "churn", churn);
    measure(executor, server, self, "idle", idle);
    // The drain runs what the stop has queued while the server still exists. As the last local
    // declared, the server is also destroyed before the executor, the defaults and the folder.
    server.stop();
    executor.drain();
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    // The program starts itself again with exactly these five arguments: mode, count, port and
    // code after the flag. Any other call runs the server side.
    if (argc == 6 && std::string(argv[1]) == "--stranger")
        return quorvel::runStranger(argv[2], std::atoi(argv[3]), static_cast<std::uint16_t>(std::atoi(argv[4])),
                                    argv[5]);
    // Both numbers count only together: with a single argument the two defaults apply. std::atoi
    // turns text that is not a number into 0, which makes a flood of no connections.
    const int churn = argc >= 3 ? std::atoi(argv[1]) : 20'000;
    const int idle = argc >= 3 ? std::atoi(argv[2]) : 1'100;
    return quorvel::runServer(argv[0], churn, idle);
}
