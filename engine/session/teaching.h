// The teaching dialogue of /new.
#pragma once

#include "session.h"

// Asks for keywords and an answer through the edition I/O and appends the entry to the
// session's datafile; an empty reply to either prompt cancels. The end of input ends the
// program (shutdown), so that nothing half-typed is stored.
void teach_entry(session& conversation);
