#pragma once
// The services' database jobs on a named connection of the database library:
// a job receives that connection's QSqlDatabase on the connection's own
// worker thread, queued (returns at once) or blocking (returns after it ran).
#include "mailsettingsstore.h" // DatabaseJobRunner

#include <QString>

// Runner over the connection `connection` ("base" is the main, encrypted
// database). The connection is looked up at each job, so a runner stays
// valid when the connection is released and opened again. A blocking job on
// a connection that is not running does not run.
DatabaseJobRunner databaseJobRunner(const QString &connection = QStringLiteral("base"));
