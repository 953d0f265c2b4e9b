// The worker's supervisor and its verifying process (see worker.h).
#include "worker.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "database.h"
#include "runs.h"
#include "verification.h"

namespace {

constexpr int IDLE_WAIT_MS = 1000;       // between looks at the queue when nothing calls
constexpr int RECONNECT_WAIT_MS = 1000;  // while the database is away
constexpr int RESTART_WAIT_MS = 200;     // before a verifying process is started again
constexpr int WALL_LIMIT_FACTOR = 4;     // a verification may take this many times its CPU limit in real time
constexpr int STOP_CHECK_MS = 50;        // how often the supervisor looks at its child

std::atomic<bool> stopping{false};

void note_stop(int) { stopping = true; }

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void log_line(const std::string& line) { std::fprintf(stderr, "varnholt-ranking: %s\n", line.c_str()); }

std::string worker_name() {
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
    return std::string(host) + ":" + std::to_string(getpid());
}

void sleep_ms(int ms) {
    if (!stopping) poll(nullptr, 0, ms);
}

// Ends this process (SIGPROF) when one verification has used `cpu_ms` of
// CPU time, and (SIGALRM) when it has taken WALL_LIMIT_FACTOR times that in
// real time, a replay that waits rather than computes. Zero clears both.
void limit_verification(int cpu_ms) {
    const long long wall_ms = static_cast<long long>(cpu_ms) * WALL_LIMIT_FACTOR;
    itimerval cpu{};
    cpu.it_value.tv_sec = cpu_ms / 1000;
    cpu.it_value.tv_usec = static_cast<suseconds_t>(cpu_ms % 1000) * 1000;
    itimerval wall{};
    wall.it_value.tv_sec = static_cast<time_t>(wall_ms / 1000);
    wall.it_value.tv_usec = static_cast<suseconds_t>((wall_ms % 1000) * 1000);
    setitimer(ITIMER_PROF, &cpu, nullptr);
    setitimer(ITIMER_REAL, &wall, nullptr);
}

// This process's CPU time so far, to the nanosecond.
double cpu_ms_used() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1000.0 + static_cast<double>(used.tv_nsec) / 1e6;
}

// Waits until a submission calls (NOTIFY) or IDLE_WAIT_MS have passed.
void wait_for_runs(db::Connection& connection) {
    pollfd socket{connection.socket(), POLLIN, 0};
    if (!stopping) poll(&socket, 1, IDLE_WAIT_MS);
    connection.take_notifications();
}

// Asks the kernel to send `signal` to this (just forked) process when the
// process that forked it ends, however it ends. False when that process had
// ended already, before the request was made: then no signal would come.
bool end_with_parent(pid_t parent, int signal) {
    prctl(PR_SET_PDEATHSIG, signal);
    return getppid() == parent;
}

// The verifying process: claims, verifies, stores, until told to stop.
// Exits 0 when stopped.
int verify_runs(const RankingConfig& config, pid_t supervisor) {
    // With its supervisor gone, nobody would hand its run back: go too.
    if (!end_with_parent(supervisor, SIGKILL)) return 0;
    catch_stop_signals();
    const std::string name = worker_name();
    // The default action of both timers' signals ends the process.
    signal(SIGPROF, SIG_DFL);
    signal(SIGALRM, SIG_DFL);
    std::unique_ptr<db::Connection> connection;
    // A verdict reached while the database was away, stored once it is back.
    bool unstored = false;
    runs::Claim claim;
    runs::Outcome outcome;
    while (!stopping) {
        try {
            if (!connection || !connection->sound()) {
                connection = std::make_unique<db::Connection>(config.database);
                connection->exec("LISTEN varnholt_runs");
            }
            if (unstored) {
                runs::record_verdict(*connection, claim, name, outcome);
                unstored = false;
            }
            runs::refuse_exhausted(*connection);
            if (!runs::claim(*connection, name, config.lease_seconds, &claim)) {
                wait_for_runs(*connection);
                continue;
            }
            const double cpu_before = cpu_ms_used();
            limit_verification(config.verify_cpu_ms);
            outcome = verify_run(claim.replay);
            limit_verification(0);
            // The timer counts in the kernel's ticks: a verification that
            // went over its limit between two ticks ends its process alike.
            outcome.cpu_ms = cpu_ms_used() - cpu_before;
            if (outcome.cpu_ms > config.verify_cpu_ms) raise(SIGPROF);
            unstored = true;
            runs::record_verdict(*connection, claim, name, outcome);
            unstored = false;
        } catch (const db::Unavailable&) {
            // The database is away: wait for it. A run claimed but not yet
            // verified comes back to the queue when its lease runs out.
            connection.reset();
            sleep_ms(RECONNECT_WAIT_MS);
        }
    }
    return 0;
}

std::string describe_end(int status) {
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        if (number == SIGPROF) return "out of CPU time";
        if (number == SIGALRM) return "out of time";
        return std::string("ended by signal ") + std::to_string(number) + " (" + strsignal(number) + ")";
    }
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

// The runs the ended process held go back to the queue now rather than when
// their lease runs out (their try is counted).
void hand_back(const RankingConfig& config, pid_t child) {
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
    try {
        db::Connection connection(config.database);
        runs::release(connection, std::string(host) + ":" + std::to_string(child));
    } catch (const std::exception&) {
        // The database is away too: the lease hands the run back later.
    }
}

}  // namespace

int run_worker(const RankingConfig& config) {
    catch_stop_signals();
    const pid_t supervisor = getpid();
    while (!stopping) {
        const pid_t child = fork();
        if (child < 0) {
            log_line(std::string("worker: cannot start a process: ") + std::strerror(errno));
            sleep_ms(RECONNECT_WAIT_MS);
            continue;
        }
        if (child == 0) _exit(verify_runs(config, supervisor));
        // Looked at every STOP_CHECK_MS: a stop (whenever it came) is passed
        // on, and the child finishes its verification first.
        int status = 0;
        bool passed_on = false;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (stopping && !passed_on) {
                kill(child, SIGTERM);
                passed_on = true;
            }
            poll(nullptr, 0, STOP_CHECK_MS);
        }
        if (stopping && WIFEXITED(status)) break;
        log_line("worker " + std::to_string(child) + " " + describe_end(status) + "; starting another");
        hand_back(config, child);
        sleep_ms(RESTART_WAIT_MS);
    }
    return 0;
}

void start_workers(const RankingConfig& config, int count, pid_t* pids) {
    std::fflush(nullptr);
    const pid_t service = getpid();
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The workers end with their service however it ends, a SIGKILL
            // too: SIGTERM, so that a verification under way is finished and
            // stored, and the verifying process then ends with its supervisor.
            // (The signal follows the thread that forked: the service's main
            // thread, which lasts as long as the service.)
            if (!end_with_parent(service, SIGTERM)) _exit(0);
            _exit(run_worker(config));
        }
        pids[i] = pid;
    }
}
