// The ranking's tables, versioned: `varnholt-ranking migrate` brings a
// database of any earlier version (or an empty one) to SCHEMA_VERSION.
#pragma once

#include "database.h"

namespace schema {

// Applies every migration the database has not had yet, all in one
// transaction (a failure leaves the old version whole), under a lock so that
// two migrating processes take turns. Returns the version the database had
// before. Throws std::runtime_error for a database newer than this program.
int migrate(db::Connection& connection);

// The database's version (0 when it has no ranking tables yet).
int version(db::Connection& connection);

// The version this program writes and reads.
int current_version();

}  // namespace schema
