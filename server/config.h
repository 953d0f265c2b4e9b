// The ranking service's settings: defaults, then a config file, then the
// command line, each overriding the one before.
#pragma once

#include <string>

struct RankingConfig {
    std::string command;  // "migrate", "serve", "worker" or "review"
    // review: its action ("list", "show", "approve", "hide"), the run's id
    // (64 hex digits) and --reason.
    std::string review_action, review_run, review_reason;
    std::string database = "dbname=varnholt_ranking";  // a libpq connection string or URL
    std::string listen = "127.0.0.1:8080";             // address:port of the HTTP service
    std::string service_role = "varnholt-ranking";     // serve's and worker's role: migrate grants it the rows
    int workers = 2;                                   // worker processes `serve` starts beside itself
    int http_threads = 32;                             // requests answered at once
    int db_connections = 8;                            // connections the HTTP service keeps to the database
    // The front's hold on client connections (see http_front.h).
    int max_connections = 1024;         // held at once, in all
    int address_connections = 32;       // held at once from one address (a trusted proxy's are not counted)
    int header_seconds = 10;            // for a request's headers, from its first byte
    int body_seconds = 30;              // for its body, after its headers
    int idle_seconds = 5;               // a kept-alive connection waits this long for its next request
    int requests_per_connection = 100;  // then the connection is closed
    // Addresses (comma-separated) of the reverse proxies whose
    // X-Forwarded-For names the player's address; empty: none.
    std::string trusted_proxy;
    // Submissions allowed per player key and per address: a bucket of
    // `burst` that fills at `per_minute`.
    int key_per_minute = 12;
    int key_burst = 30;
    int address_per_minute = 120;
    int address_burst = 240;
    // Run tickets allowed per player key and per address, as submissions.
    int ticket_key_per_minute = 6;
    int ticket_key_burst = 10;
    int ticket_address_per_minute = 60;
    int ticket_address_burst = 120;
    // Verification CPU time a minute per address and per player key, each
    // run charged what its length will cost (runs::verification_cost_ms).
    // Past it, a submission is answered 429.
    int address_cpu_ms_per_minute = 6000;
    int key_cpu_ms_per_minute = 6000;
    int lease_seconds = 60;     // a claimed run goes back to the queue after this
    int verify_cpu_ms = 10000;  // CPU time one verification may take before its worker is ended
    std::string web;            // the browser edition's folder, served at /play/; empty: none
    bool help = false;
};

// Reads the command line (and the config file it names with --config).
// Returns "" or one line saying what was wrong.
std::string read_config(int argc, char** argv, RankingConfig* config);

// The text of --help.
const char* config_help();
