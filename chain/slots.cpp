// See chain/slots.h.
#include "chain/slots.h"

#include <cstring>

#include "relay/slots.h"

namespace chain {

// Before the plug-in runs, each of its moved slots is given the host's value at the target, so the
// plug-in reads what the host shows there. The slot's own value is kept for the host, and the
// target's value is kept so after can tell whether the plug-in changed it.
void MovedSlots::before(std::int32_t* slots) {
    for (int i = 0; i < moves_.count; ++i) {
        const std::size_t from = moves_.from[static_cast<std::size_t>(i)];
        const std::size_t to = moves_.to[static_cast<std::size_t>(i)];
        kept_[static_cast<std::size_t>(i)] = slots[from];
        shown_[static_cast<std::size_t>(i)] = slots[to];
        slots[from] = slots[to];
    }
}

void MovedSlots::after(std::int32_t* slots) {
    // Sources and targets are apart (chain/settings.h), so the order of the moves does not matter.
    for (int i = 0; i < moves_.count; ++i) {
        const std::size_t from = moves_.from[static_cast<std::size_t>(i)];
        const std::size_t to = moves_.to[static_cast<std::size_t>(i)];
        // The plug-in's slot gets back the host's value. Its target is written only when the
        // plug-in changed the value it was shown; otherwise the target stays as Elapse left it.
        const std::int32_t left = slots[from];
        slots[from] = kept_[static_cast<std::size_t>(i)];
        if (left != shown_[static_cast<std::size_t>(i)]) slots[to] = left;
    }
}

void ClashFinder::reset() {
    reported_.reset();
    noteCount_ = 0;
}

void ClashFinder::beginFrame(const std::int32_t* panel, const std::int32_t* sound) {
    // Called once per frame before the first plug-in: the starting arrays are the baseline, and no
    // slot has a writer yet.
    std::memcpy(panel_.seen.data(), panel, sizeof panel_.seen);
    std::memcpy(sound_.seen.data(), sound, sizeof sound_.seen);
    panel_.writer.fill(kNone);
    sound_.writer.fill(kNone);
}

void ClashFinder::afterPlugin(int index, const std::int32_t* panel, const std::int32_t* sound,
                              std::int32_t time) {
    scan(panel_, false, index, panel, time);
    scan(sound_, true, index, sound, time);
}

void ClashFinder::scan(Slots& slots, bool sound, int index, const std::int32_t* now, std::int32_t time) {
    // Most frames change nothing: one comparison of the whole array first.
    if (std::memcmp(now, slots.seen.data(), sizeof slots.seen) == 0) return;
    // Each changed slot is credited to this plug-in, and seen takes the new value, so the next
    // plug-in is compared against this one's result rather than the frame's start.
    relay::forEachDifference(now, slots.seen.data(), [&](int slot) {
        const auto at = static_cast<std::size_t>(slot);
        const std::uint8_t writer = slots.writer[at];
        // A plug-in that changes a slot it already changed in this frame is not a clash with
        // itself.
        if (writer != kNone && writer != index)
            note(sound, slot, writer, index, slots.seen[at], now[at], time);
        slots.writer[at] = static_cast<std::uint8_t>(index);
        slots.seen[at] = now[at];
    });
}

void ClashFinder::note(bool sound, int slot, int earlier, int later, std::int32_t earlierValue,
                       std::int32_t laterValue, std::int32_t time) {
    // One bit for each array, slot and ordered pair of plug-ins, so each clash is noted once until
    // reset.
    const std::size_t bit =
        ((static_cast<std::size_t>(sound) * 256 + static_cast<std::size_t>(slot)) * kMaxPlugins +
         static_cast<std::size_t>(earlier)) *
            kMaxPlugins +
        static_cast<std::size_t>(later);
    // Once kMaxNotes notes are waiting, further clashes are dropped without being marked as
    // reported.
    if (reported_.test(bit) || noteCount_ == kMaxNotes) return;
    reported_.set(bit);
    notes_[noteCount_++] = {sound, slot, earlier, later, earlierValue, laterValue, time};
}

}  // namespace chain
