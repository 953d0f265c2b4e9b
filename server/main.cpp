// varnholt-ranking: the world ranking's service, workers and migrations.
#include <cstdio>
#include <exception>

#include "config.h"
#include "database.h"
#include "review.h"
#include "schema.h"
#include "service.h"
#include "worker.h"

namespace {

int migrate(const RankingConfig& config) {
    try {
        // The connection is opened inside the try, so a failure to connect ends like a failed
        // migration: a message on stderr and status 1.
        db::Connection connection(config.database);
        const int before = schema::migrate(connection, config.service_role);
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

}  // namespace

int main(int argc, char** argv) {
    RankingConfig config;
    const std::string error = read_config(argc, argv, &config);
    // Help is looked at before the error, so a command line that sets both prints the help and
    // exits with 0.
    if (config.help) {
        std::fputs(config_help(), stdout);
        return 0;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "varnholt-ranking: %s (see --help)\n", error.c_str());
        // Status 2 marks a command line that could not be used; a migration that fails returns 1.
        return 2;
    }
    if (config.command == "migrate") return migrate(config);
    if (config.command == "worker") return run_worker(config);
    if (config.command == "review") return review::run_review(config);
    // Every command not matched above ends here, so a new one needs its own test before this line.
    return serve(config);
}
