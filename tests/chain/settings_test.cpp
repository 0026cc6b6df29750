// The chain's settings and its slot bookkeeping on their own: the keys of [Chain], the moved-slot
// syntax (accepted and refused rows), moving slots in the host's array, and finding clashes.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "chain/settings.h"
#include "chain/slots.h"

namespace {

TEST(ChainKeys, NamesAndPlaces) {
    struct Row {
        const char* key;
        chain::KeyKind kind;
        int place;
    };
    const Row rows[] = {
        {"Plugin1", chain::KeyKind::Plugin, 1},    {"plugin16", chain::KeyKind::Plugin, 16},
        {"PANEL2", chain::KeyKind::Panel, 2},      {"Sound10", chain::KeyKind::Sound, 10},
        {"Plugin0", chain::KeyKind::Unknown, 0},   {"Plugin17", chain::KeyKind::Unknown, 0},
        {"Plugin01", chain::KeyKind::Unknown, 0},  {"Plugin", chain::KeyKind::Unknown, 0},
        {"Plugin1x", chain::KeyKind::Unknown, 0},  {"Plugins", chain::KeyKind::Unknown, 0},
        {"Recording", chain::KeyKind::Unknown, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const chain::Key key = chain::parseKey(row.key);
        EXPECT_EQ(key.kind, row.kind);
        EXPECT_EQ(key.place, row.place);
    }
}

TEST(ChainMoves, AcceptedListsReadAsWritten) {
    struct Row {
        const char* text;
        const char* described;  // describeMoves of the result
    };
    const Row rows[] = {
        {"", ""},
        {"200-207:120", "200-207 at 120-127"},
        {" 200 - 207 : 120 ,20:119", "200-207 at 120-127, 20 at 119"},
        {"0:255", "0 at 255"},
        {"255:0", "255 at 0"},
        {"0-255:0,", "0-255 at 0-255"},  // the whole array onto itself is refused below; see rows
        {"5:6, 6:7", "5 at 6, 6 at 7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        chain::Moves moves;
        const std::string problem = chain::parseMoves(row.text, &moves);
        if (std::string(row.text) == "0-255:0," || std::string(row.text) == "5:6, 6:7") {
            EXPECT_NE(problem, "");  // slots that are both moved and targets
            EXPECT_EQ(moves.count, 0);
            continue;
        }
        EXPECT_EQ(problem, "");
        EXPECT_EQ(chain::describeMoves(moves), row.described);
    }
    // As the bench writes a scenario's moves into a Chain.ini: in ranges, read back as the same.
    chain::Moves moves;
    ASSERT_EQ(chain::parseMoves(" 200 - 207 : 120 ,20:119, 30:140, 31:141", &moves), "");
    EXPECT_EQ(chain::movesText(moves), "200-207:120, 20:119, 30-31:140");
}

TEST(ChainMoves, RefusedListsSayWhyAndMoveNothing) {
    struct Row {
        const char* text;
        const char* problem;
    };
    const Row rows[] = {
        {"200-207", "is not FIRST-LAST:TARGET"},
        {"a:b", "is not FIRST-LAST:TARGET"},
        {"1:2,,3:4", "is not FIRST-LAST:TARGET"},
        {"-1:2", "is not FIRST-LAST:TARGET"},
        {"1:2:3", "is not FIRST-LAST:TARGET"},
        {"0x10:2", "is not FIRST-LAST:TARGET"},
        {"1000:2", "is not FIRST-LAST:TARGET"},
        {"256:1", "slots are 0 to 255"},
        {"1:256", "slots are 0 to 255"},
        {"7-5:10", "ends before it starts"},
        {"250-255:251", "would end past 255"},
        {"1:9,1:10", "slot 1 is moved twice"},
        {"1:9,2:9", "two slots are moved onto slot 9"},
        {"1-4:3", "is both moved and a target"},
        {"3:3", "is both moved and a target"},
        {"1:9,9:20", "slot 9 is both moved and a target"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        chain::Moves moves;
        const std::string problem = chain::parseMoves(row.text, &moves);
        EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
        EXPECT_EQ(moves.count, 0);
    }
}

using Slots = std::array<std::int32_t, 256>;

// Around the plug-in's Elapse its moved slot shows the host's target value; afterwards what it
// left goes to the target only when it changed it, and the host's own value comes back.
TEST(ChainMovedSlots, ShowTheTargetAndCarryBackAChange) {
    chain::Moves moves;
    ASSERT_EQ(chain::parseMoves("10-11:20", &moves), "");
    chain::MovedSlots moved;
    moved.set(moves);
    Slots host{};
    host[10] = 1;  // the host's (or another plug-in's) own slots 10 and 11
    host[11] = 2;
    host[20] = 30;  // where the plug-in's 10 and 11 are shown
    host[21] = 31;
    moved.before(host.data());
    EXPECT_EQ(host[10], 30);
    EXPECT_EQ(host[11], 31);
    host[10] = 99;  // the plug-in changes its slot 10, leaves 11, and writes 20 of its own
    host[20] = 55;
    moved.after(host.data());
    EXPECT_EQ(host[10], 1);
    EXPECT_EQ(host[11], 2);
    EXPECT_EQ(host[20], 99);  // the moved value stands over its own write there
    EXPECT_EQ(host[21], 31);
}

class Clashes : public testing::Test {
protected:
    // One frame: each plug-in in turn sets the given slots of the panel.
    void frame(std::int32_t time, const std::vector<std::vector<std::pair<int, std::int32_t>>>& writes) {
        finder.beginFrame(panel.data(), sound.data());
        for (std::size_t plugin = 0; plugin < writes.size(); ++plugin) {
            for (const auto& [slot, value] : writes[plugin]) panel[static_cast<std::size_t>(slot)] = value;
            finder.afterPlugin(static_cast<int>(plugin), panel.data(), sound.data(), time);
        }
    }
    chain::ClashFinder finder;
    Slots panel{};
    Slots sound{};
};

TEST_F(Clashes, DifferentValuesInOneFrameClashOncePerSlotAndPair) {
    finder.reset();
    frame(100, {{{5, 1}}, {{5, 2}}});
    frame(200, {{{5, 1}}, {{5, 2}}});
    frame(300, {{{5, 1}}, {{5, 2}}, {{5, 3}}});
    ASSERT_EQ(finder.noteCount(), 2u);
    const chain::Clash& first = finder.notes()[0];
    EXPECT_EQ(first.slot, 5);
    EXPECT_EQ(first.earlier, 0);
    EXPECT_EQ(first.later, 1);
    EXPECT_EQ(first.earlierValue, 1);
    EXPECT_EQ(first.laterValue, 2);
    EXPECT_EQ(first.time, 100);
    EXPECT_FALSE(first.sound);
    EXPECT_EQ(finder.notes()[1].earlier, 1);  // the third plug-in clashes with the one before it
    EXPECT_EQ(finder.notes()[1].later, 2);
    EXPECT_EQ(finder.notes()[1].time, 300);
}

TEST_F(Clashes, NoClashWithoutTwoChangesOfOneSlotInOneFrame) {
    finder.reset();
    frame(100, {{{5, 1}}, {{6, 2}}});  // different slots
    frame(200, {{{5, 1}}, {{5, 1}}});  // the same value: the second changes nothing
    panel[7] = 40;                     // the host changes a slot between frames
    frame(300, {{{8, 1}}, {{7, 41}}});
    frame(400, {{{255, 1}}, {}});
    EXPECT_EQ(finder.noteCount(), 0u);
    frame(500, {{{255, 2}}, {{255, 3}}});  // the last slot is watched too
    ASSERT_EQ(finder.noteCount(), 1u);
    EXPECT_EQ(finder.notes()[0].slot, 255);
}

TEST_F(Clashes, SoundSlotsAndANewSession) {
    finder.reset();
    finder.beginFrame(panel.data(), sound.data());
    sound[0] = 1;
    finder.afterPlugin(0, panel.data(), sound.data(), 10);
    sound[0] = 0;
    finder.afterPlugin(3, panel.data(), sound.data(), 10);
    ASSERT_EQ(finder.noteCount(), 1u);
    EXPECT_TRUE(finder.notes()[0].sound);
    EXPECT_EQ(finder.notes()[0].later, 3);
    finder.clearNotes();
    finder.reset();  // a new session names the same clash again
    frame(20, {{{9, 1}}, {{9, 2}}});
    EXPECT_EQ(finder.noteCount(), 1u);
}

}  // namespace
