#pragma once
// The maps' person tracking reaches the devices' AI request hubs through
// this: the tracking replies and failures of a device's hub, the send
// through its SDK tunnel and the program-wide face search state.

// Installs the hub access of the tracking page (the program at start-up;
// tests that track against simulated recorders). Idempotent.
void installEmapTrackingHub();
