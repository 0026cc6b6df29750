// What the chain does with the host's panel and sound arrays in each frame: moves a plug-in's
// slots around its Elapse, and finds the slots two plug-ins both changed (the clashes). Runs inside
// Elapse: no allocation, no file, no system call.
//
// The plug-ins are handed the host's own arrays, at the host's length (hosts that pass 1024 slots
// have plug-ins that write past 255). The chain looks at slots 0 to 255 only: it cannot know that
// a host's array is longer.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "chain/settings.h"

namespace chain {

// Around one plug-in's Elapse, in the host's array: before it, each moved slot of the plug-in
// holds what the host's array holds at its target, so the plug-in sees its own earlier value;
// after it, what the plug-in left there goes to the target (when it changed it) and the host's own
// value comes back to the slot.
class MovedSlots {
public:
    void set(const Moves& moves) { moves_ = moves; }
    const Moves& moves() const { return moves_; }
    void before(std::int32_t* slots);
    void after(std::int32_t* slots);

private:
    Moves moves_;
    std::array<std::int32_t, 256> kept_{};   // the host's own value of each moved slot
    std::array<std::int32_t, 256> shown_{};  // what the plug-in was shown there
};

// Two plug-ins that changed one slot in one frame: the earlier one left earlierValue, the later
// one then leftlaterValue, which stands.
struct Clash {
    bool sound;  // a sound slot, or a panel slot
    int slot;
    int earlier;  // the plug-ins' indices in the chain
    int later;
    std::int32_t earlierValue;
    std::int32_t laterValue;
    std::int32_t time;  // the host's clock in that frame
};

// Which plug-in changed each slot in the current frame. A plug-in changes a slot when the slot
// holds another value after its Elapse than before it (a plug-in handed the host's array cannot be
// seen writing the value a slot already holds). Each clash is noted once per slot and pair of
// plug-ins for the session; the notes wait until they are taken, outside Elapse.
class ClashFinder {
public:
    static constexpr std::size_t kMaxNotes = 256;
    static constexpr int kMaxPlugins = 16;

    // A new session: nothing noted.
    void reset();
    // At the start of a frame, with the host's arrays as the host hands them over.
    void beginFrame(const std::int32_t* panel, const std::int32_t* sound);
    // After the Elapse of the plug-in with this index.
    void afterPlugin(int index, const std::int32_t* panel, const std::int32_t* sound, std::int32_t time);

    // The clashes noted since the last take. Past kMaxNotes a clash is not noted, so it is found
    // again in a later frame.
    const Clash* notes() const { return notes_.data(); }
    std::size_t noteCount() const { return noteCount_; }
    void clearNotes() { noteCount_ = 0; }

private:
    struct Slots {
        std::array<std::int32_t, 256> seen{};    // after the last plug-in so far in this frame
        std::array<std::uint8_t, 256> writer{};  // the plug-in that changed the slot this frame, or kNone
    };
    static constexpr std::uint8_t kNone = 0xFF;

    void scan(Slots& slots, bool sound, int index, const std::int32_t* now, std::int32_t time);
    void note(bool sound, int slot, int earlier, int later, std::int32_t earlierValue,
              std::int32_t laterValue, std::int32_t time);

    Slots panel_;
    Slots sound_;
    std::bitset<2 * 256 * kMaxPlugins * kMaxPlugins> reported_;
    std::array<Clash, kMaxNotes> notes_{};
    std::size_t noteCount_ = 0;
};

}  // namespace chain
