// The ranking's tables, versioned: `varnholt-ranking migrate` brings a
// database of any earlier version (or an empty one) to SCHEMA_VERSION.
#pragma once

#include <string>

#include "database.h"

namespace schema {

// The version this program writes and reads.
int current_version();

// Applies every migration the database has not had yet, all in one
// transaction (a failure leaves the old version whole), under a lock so that
// two migrating processes take turns, then grants `service_role` the rows of
// every table (see grant_rows in schema.cpp). Returns the version the
// database had before. Throws std::runtime_error for a database newer than
// this program, or a service role that does not exist. `up_to` stops at an
// earlier version (the tests' way to make a database as it stood before).
int migrate(db::Connection& connection, const std::string& service_role, int up_to = current_version());

// The database's version (0 when it has no ranking tables yet).
int version(db::Connection& connection);

}  // namespace schema
