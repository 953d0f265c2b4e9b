// Who may reach the ranking's database, and as what: the cluster of
// tools/ranking-server.sh answers only its own users by peer authentication,
// and the role the service and its workers connect as may use the tables'
// rows and nothing else (no schema, no programs, no superuser).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ranking_harness.h"

namespace {

// The SQLSTATE of `sql` run on `connection`, "" when it succeeds.
std::string state_of(db::Connection& connection, const std::string& sql) {
    try {
        connection.exec(sql);
        return "";
    } catch (const db::Failed& failed) {
        return failed.state;
    }
}

}  // namespace

// As root the cluster runs as postgres and the service as varnholt-ranking:
// a process of any other user (nobody here) reaches no role, the service's
// user only its own, and root (the tests, migrate) the owner's and the
// service's. The superuser is PostgreSQL's own user's alone.
TEST(RankingAccess, OnlyTheClustersOwnUsersConnectEachAsItsRoles) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the users postgres, nobody and varnholt-ranking are compared";
    RankingServer server;
    server.start({"--workers", "0"});
    const std::string superuser = "host=" + server.folder() + " dbname=postgres user=postgres";
    struct Case {
        const char* user;  // "" for root itself
        const char* group;
        std::string database;
        bool connects;
    };
    const std::vector<Case> cases = {
        {"", "", server.database(), true},
        {"", "", server.service_database(), true},
        {"", "", superuser, false},
        {"nobody", "nogroup", server.database(), false},
        {"nobody", "nogroup", server.service_database(), false},
        {"nobody", "nogroup", superuser, false},
        {"varnholt-ranking", "varnholt-ranking", server.service_database(), true},
        {"varnholt-ranking", "varnholt-ranking", server.database(), false},
        {"varnholt-ranking", "varnholt-ranking", superuser, false},
        {"postgres", "postgres", superuser, true},
        {"postgres", "postgres", server.service_database(), false},
    };
    for (const Case& c : cases) {
        const std::string user = c.user;
        const std::string as_user = user.empty() ? ""
                                                 : "setpriv --reuid=" + user + " --regid=" + std::string(c.group) +
                                                       " --clear-groups --no-new-privs ";
        std::string out;
        const int status =
            run_shell(as_user + "psql -X -w -At -c 'SELECT current_user' " + shell_quoted(c.database), &out);
        SCOPED_TRACE(std::string(user.empty() ? "root" : user) + " with " + c.database + ": " + out);
        EXPECT_EQ(status == 0, c.connects);
        // The role it connected as: the connection string's last word.
        if (c.connects) {
            EXPECT_EQ(out, c.database.substr(c.database.rfind('=') + 1) + "\n");
        }
    }
}

// The service's role, connected to directly: every change of the schema, a
// program run by the server and a read of the server's files are refused;
// it holds no role attribute above a plain login; and migrate has granted it
// the rows of every table (the schema's version to read only).
TEST(RankingAccess, TheServicesRoleMayUseTheRowsAndNothingMore) {
    RankingServer server;
    server.start({"--workers", "0"});
    db::Connection service(server.service_database());
    for (const char* sql : {
             "CREATE TABLE intruder (id integer)",
             "CREATE TEMP TABLE scratch (id integer)",
             "CREATE FUNCTION intruder() RETURNS integer LANGUAGE sql AS 'SELECT 1'",
             "ALTER TABLE runs ADD COLUMN intruder integer",
             "DROP TABLE board",
             "TRUNCATE runs",
             "CREATE INDEX intruder ON runs (address)",
             "UPDATE schema_version SET version = 0",
             "COPY (SELECT 1) TO PROGRAM 'true'",
             "COPY runs FROM '/etc/passwd'",
             "SELECT pg_read_file('/etc/passwd')",
             "CREATE ROLE intruder",
             "SET ROLE \"varnholt-ranking-owner\"",
         }) {
        EXPECT_EQ(state_of(service, sql), "42501") << sql;  // insufficient_privilege
    }
    const db::Result attributes = service.exec(
        "SELECT rolsuper OR rolcreaterole OR rolcreatedb OR rolreplication OR rolbypassrls OR "
        "pg_has_role(current_user, 'pg_execute_server_program', 'USAGE') OR "
        "pg_has_role(current_user, 'pg_read_server_files', 'USAGE') OR "
        "pg_has_role(current_user, 'pg_write_server_files', 'USAGE') "
        "FROM pg_roles WHERE rolname = current_user");
    EXPECT_EQ(attributes.get(0, 0), "f");

    // Every table and sequence, whichever migration made it: the owner's, and
    // the service's to use.
    // (has_table_privilege with several privileges asks whether any is held.)
    const db::Result tables = server.sql().exec(
        "SELECT tablename, tableowner, has_table_privilege('varnholt-ranking', t, 'SELECT'), "
        "has_table_privilege('varnholt-ranking', t, 'INSERT') AND has_table_privilege('varnholt-ranking', t, "
        "'UPDATE') AND has_table_privilege('varnholt-ranking', t, 'DELETE'), "
        "has_table_privilege('varnholt-ranking', t, 'INSERT, UPDATE, DELETE') FROM "
        "(SELECT tablename, tableowner, 'public.' || quote_ident(tablename) AS t FROM pg_tables "
        "WHERE schemaname = 'public') tables ORDER BY 1");
    ASSERT_GE(tables.rows(), 5);
    for (int i = 0; i < tables.rows(); ++i) {
        SCOPED_TRACE(tables.get(i, 0));
        EXPECT_EQ(tables.get(i, 1), "varnholt-ranking-owner");
        EXPECT_EQ(tables.get(i, 2), "t");
        if (tables.get(i, 0) == "schema_version") {
            EXPECT_EQ(tables.get(i, 4), "f");
        } else if (tables.get(i, 0) == "review_trail") {
            // Only ever added to: the service's role can neither change nor drop a step.
            EXPECT_EQ(tables.get(i, 3), "f");
            EXPECT_EQ(tables.get(i, 4), "t");
            EXPECT_EQ(state_of(service, "UPDATE review_trail SET reason = ''"), "42501");
            EXPECT_EQ(state_of(service, "DELETE FROM review_trail"), "42501");
        } else {
            EXPECT_EQ(tables.get(i, 3), "t");
        }
    }
    const db::Result sequences = server.sql().exec(
        "SELECT sequence_name, has_sequence_privilege('varnholt-ranking', 'public.' || quote_ident(sequence_name), "
        "'USAGE') FROM information_schema.sequences WHERE sequence_schema = 'public'");
    ASSERT_GE(sequences.rows(), 2);
    for (int i = 0; i < sequences.rows(); ++i) EXPECT_EQ(sequences.get(i, 1), "t") << sequences.get(i, 0);
    EXPECT_EQ(state_of(service, "SELECT version FROM schema_version"), "");
}

// The service and its workers connect as the service's role, never as the
// owner: every session but the test's own is the service's role's.
TEST(RankingAccess, TheServiceAndItsWorkersConnectAsTheServicesRole) {
    RankingServer server;
    server.start({"--workers", "2"});
    const std::string run = server.ticketed(source_file("tests/replays/three-stages.replay"), player_key(1));
    ASSERT_EQ(server.post_run(run, player_key(1)).status, 202);
    ASSERT_TRUE(server.wait_until_verified(120));
    // The front's pool and each verifying process's connection.
    const std::string others =
        "SELECT DISTINCT usename FROM pg_stat_activity WHERE datname = current_database() "
        "AND pid <> pg_backend_pid()";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server.count("SELECT count(*) FROM pg_stat_activity WHERE usename = 'varnholt-ranking'") < 3 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const db::Result roles = server.sql().exec(others);
    ASSERT_EQ(roles.rows(), 1);
    EXPECT_EQ(roles.get(0, 0), "varnholt-ranking");
}
