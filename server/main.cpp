// varnholt-ranking: the world ranking's service, workers and migrations.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <exception>
#include <vector>

#include "config.h"
#include "database.h"
#include "schema.h"
#include "service.h"
#include "worker.h"

namespace {

int migrate(const RankingConfig& config) {
    try {
        db::Connection connection(config.database);
        const int before = schema::migrate(connection);
        if (before == schema::current_version())
            std::printf("varnholt-ranking: the schema is at version %d already\n", before);
        else
            std::printf("varnholt-ranking: schema version %d -> %d\n", before, schema::current_version());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnholt-ranking: %s\n", e.what());
        return 1;
    }
}

// The service with its workers beside it; the workers stop with it.
int serve_with_workers(const RankingConfig& config) {
    std::vector<pid_t> workers(static_cast<std::size_t>(config.workers));
    start_workers(config, config.workers, workers.data());
    const int status = serve(config);
    for (const pid_t pid : workers) kill(pid, SIGTERM);
    for (const pid_t pid : workers) waitpid(pid, nullptr, 0);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    RankingConfig config;
    const std::string error = read_config(argc, argv, &config);
    if (config.help) {
        std::fputs(config_help(), stdout);
        return 0;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "varnholt-ranking: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (config.command == "migrate") return migrate(config);
    if (config.command == "worker") return run_worker(config);
    return serve_with_workers(config);
}
