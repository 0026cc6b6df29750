// Finding the slots of a panel or sound array that differ from a reference, fast where most do not:
// what a forwarder does in Elapse to see what a plug-in wrote (the recorder, against its mark) or
// changed (the chain, against what the slots held before). No allocation, no system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/host.h"

namespace relay {

// Calls found(slot) for each slot 0 to 255, in order, whose value in slots differs from the one in
// reference. The arrays are compared in blocks of 16 slots, and a block without a difference costs
// one comparison.
template <class Found>
void forEachDifference(const std::int32_t* slots, const std::int32_t* reference, Found&& found) {
    constexpr std::size_t kBlock = 16;
    static_assert(frame::kSlotCount % kBlock == 0);
    for (std::size_t block = 0; block < frame::kSlotCount; block += kBlock) {
        if (std::memcmp(slots + block, reference + block, kBlock * sizeof(std::int32_t)) == 0) continue;
        for (std::size_t slot = block; slot < block + kBlock; ++slot) {
            if (slots[slot] != reference[slot]) found(static_cast<int>(slot));
        }
    }
}

}  // namespace relay
