// Puts the tool's process-wide state and the test equipment back to program start, so each test
// starts as a fresh run of the program would.
#pragma once

#include <cstring>

#include "device/device_table.h"
#include "flash/region_passes.h"
#include "flash/update.h"
#include "platform/host/stand_in.h"
#include "platform/sim/sim.h"

inline void ResetProcessState() {
    sim::Reset();
    host::Reset();
    std::memset(&DeviceTable, 0, sizeof DeviceTable);
    LastProgress = 0;
    UpdateVerified = 0;
}
