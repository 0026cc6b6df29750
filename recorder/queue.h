// The host's side of the ring: each record goes in whole or is counted as lost, and the count goes
// in as a record of its own together with the next record that fits (both or neither), so the
// recording says once where records went missing. Never waits, allocates or enters the kernel; one
// producer thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recorder/records.h"
#include "recorder/ring.h"

namespace recorder {

class RecordQueue {
public:
    explicit RecordQueue(std::size_t bytes) : ring_(bytes) {}

    void push(const void* record, std::uint32_t size) {
        if (pendingLost_ == 0) {
            if (!ring_.push(record, size)) ++pendingLost_;
            return;
        }
        const LostRecord lost{RecordKind::Lost, pendingLost_};
        if (ring_.push(&lost, sizeof lost, record, size)) {
            pendingLost_ = 0;
        } else {
            ++pendingLost_;
        }
    }

    // The consumer's side.
    ByteRing& ring() { return ring_; }
    // Records lost since the last one that fitted: none of them is in the ring yet.
    std::uint32_t pendingLost() const { return pendingLost_; }

private:
    ByteRing ring_;
    std::uint32_t pendingLost_ = 0;
};

}  // namespace recorder
