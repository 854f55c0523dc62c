#pragma once
// The customer looks of the pages that keep their own process-wide look
// flags (the AI scene boards, the PoE switch pages) and the theme flags of
// the shared widgets come from the settings record's customer flags.
// Start-up calls this once, right after the customer defaults are applied
// and before any of those pages is built.

class Model_Settings;

// Replaces the three flag sets by the record's: a flag the record does not
// set is cleared, so the standard build keeps the standard looks.
void applyCustomerLooks(const Model_Settings &record);
