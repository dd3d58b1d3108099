#pragma once

#include <string>

#include "simulator.h"

namespace vesk_sim {

// One --fault option of the program: WHERE:WHAT.
struct FaultOption {
    std::string where;  // an endpoint name, "endpoints", "stream" or a stream name
    std::string what;   // a status, empty, malformed, slow=MS, ignore-range, wrong-range,
                        // cut=BYTES, rate=BYTES_PER_SECOND, no-length or random
};

// Switches the fault on in the simulator; false, changing nothing, when it cannot be understood.
[[nodiscard]] bool ApplyFault(Simulator& simulator, const FaultOption& fault);

}  // namespace vesk_sim
