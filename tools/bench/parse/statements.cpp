// See tools/bench/parse/statements.h. Divisions: words, the timed statements (after "at TIME"),
// expectations, the other statements, the table and the dispatch.
#include "tools/bench/parse/statements.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

#include "ats_plugins.h"
#include "tools/bench/error.h"
#include "tools/bench/parse/numbers.h"

namespace bench {
namespace {

using Words = std::vector<std::string>;

// Splits on any run of whitespace, so tabs and repeated spaces never make empty words; a blank or
// all-space line gives no words, which parseLine skips.
Words split(const std::string& text) {
    Words words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Refuses unless the line has exactly `count` words, naming the statement's written form in the
// message.
void expectCount(const Words& words, std::size_t count, const std::string& form) {
    if (words.size() != count) refuse("expected '" + form + "'");
}

// Sizes are compared first, so std::equal never reads past the end of b. Each char is cast to
// unsigned char before std::tolower, which needs a non-negative value.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Letters, digits, '-', '_' and '.': a plug-in's or a slot's name.
bool plainName(const std::string& name) {
    // Checks explicit ASCII ranges rather than the locale's classes, so letters outside ASCII are
    // never plain. An empty name passes, but split never yields an empty word.
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

// A single letter is upper-cased ("q" gives 'Q', 81), and an upper-case letter or digit is its own
// code. Only "0x"/"0X" with at least one more character is read as a number, and it must fall in 0
// to 255. Anything else, such as "+", "12" or "0x", is refused.
std::int32_t parseKey(const std::string& word) {
    if (word.size() == 1) {
        const char c = word[0];
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        const std::int32_t code = parseInt(word, "a virtual-key code");
        if (code >= 0 && code <= 255) return code;
    }
    // Nothing is returned after this call: refuse is relied on not to return.
    refuse("expected a key (a letter, a digit or a virtual-key code 0x00 to 0xFF), got " + quoted(word));
}

// ---- Timed statements -----------------------------------------------------------------------

// A timed statement: the words from `at` on (words[at] is the statement's word), its time.
struct Timed {
    // Held by reference: a Timed lives only inside parseAt's call, while its LineContext does.
    LineContext& context;
    std::int32_t timeMs;
    std::size_t at;
    // Indexes from the statement word, so word(0) is the statement's word and word(1) its first
    // argument. There is no bounds check: callers check count() or expect() first.
    const std::string& word(std::size_t i) const { return context.words[at + i]; }
    std::size_t count() const { return context.words.size() - at; }
    // `words` counts from the statement word. For "at 1000 power 3", at is 2, so expect(2, ...)
    // needs 4 words in all.
    void expect(std::size_t words, const std::string& rest) const {
        expectCount(context.words, at + words, "at TIME " + context.words[at] + rest);
    }
    // Fills only time, call, text and source line; kind, value and the other call values keep the
    // Event's defaults.
    Event event(frame::Call call, const std::string& text) const {
        Event e;
        e.timeMs = timeMs;
        e.call.call = call;
        e.text = text;
        e.line = context.line;
        return e;
    }
    // Events are appended in line order; nothing here sorts them by time.
    void add(Event e) const { context.scenario.events.push_back(std::move(e)); }
};

// An entry point that takes one whole number: "at TIME power 3" is SetPower 3.
template <frame::Call call>
void numberCall(const Timed& t) {
    // Each instantiation has its own static. HornBlow and SetSignal get their own nouns, and
    // power, brake and reverser all share "a notch".
    static const char* const what = call == frame::Call::HornBlow    ? "a horn number"
                                    : call == frame::Call::SetSignal ? "a signal aspect"
                                                                     : "a notch";
    t.expect(2, call == frame::Call::HornBlow    ? " NUMBER"
                : call == frame::Call::SetSignal ? " ASPECT"
                                                 : " NOTCH");
    // The parsed value goes into the call's first value. For "at 200 brake 0003", values[0] is 3.
    const std::int32_t value = parseInt(t.word(1), what);
    // The text from the value, not the word: "0003" is shown as 3.
    Event e = t.event(call, std::string(frame::callInfo(call).name) + " " + std::to_string(value));
    e.call.values[0] = value;
    t.add(std::move(e));
}

// A keyboard event rides on a Load call; its kind and value say what it is. down|up is checked
// before the key, so a wrong direction is reported even when the key is also bad.
void keyboard(const Timed& t) {
    t.expect(3, " KEY down|up");
    const std::string& how = t.word(2);
    if (how != "down" && how != "up") refuse("expected 'down' or 'up', got " + quoted(how));
    const std::int32_t key = parseKey(t.word(1));
    // 0x80 marks a key held down, 0x00 a released one, in the text keyText builds.
    Event e = t.event(frame::Call::Load, keyText(key, how == "down" ? 0x80 : 0x00));
    e.kind = how == "down" ? EventKind::KeyboardDown : EventKind::KeyboardUp;
    e.value = key;
    t.add(std::move(e));
}

// Unlike keyboard, any whole number is taken as the key: no range is checked here.
void hostKey(const Timed& t) {
    t.expect(3, " NUMBER down|up");
    const std::string& how = t.word(2);
    if (how != "down" && how != "up") refuse("expected 'down' or 'up', got " + quoted(how));
    const bool down = how == "down";
    const std::int32_t key = parseInt(t.word(1), "a key number");
    Event e = t.event(down ? frame::Call::KeyDown : frame::Call::KeyUp,
                      (down ? "KeyDown " : "KeyUp ") + std::to_string(key));
    e.call.values[0] = key;
    t.add(std::move(e));
}

// The word must be exactly "open" or "close"; each maps to its own call, with no value.
void doors(const Timed& t) {
    t.expect(2, " open|close");
    if (t.word(1) != "open" && t.word(1) != "close")
        refuse("expected 'open' or 'close', got " + quoted(t.word(1)));
    const bool open = t.word(1) == "open";
    t.add(t.event(open ? frame::Call::DoorOpen : frame::Call::DoorClose, open ? "DoorOpen" : "DoorClose"));
}

// Takes two or three words. "at 0 beacon 5" gives values[0] = 5, values[3] = 0 and the text
// "beacon 5 optional 0". The type is shown as written, the optional number as parsed.
void beacon(const Timed& t) {
    if (t.count() != 2 && t.count() != 3) refuse("expected 'at TIME beacon TYPE [OPTIONAL]'");
    Event e = t.event(frame::Call::SetBeaconData, "");
    e.call.values[0] = parseInt(t.word(1), "a beacon type");
    e.call.values[3] = t.count() == 3 ? parseInt(t.word(2), "the beacon's optional number") : 0;
    e.text = "beacon " + t.word(1) + " optional " + std::to_string(e.call.values[3]);
    t.add(std::move(e));
}

// The argument is optional and defaults to 0.
void initialize(const Timed& t) {
    if (t.count() != 1 && t.count() != 2) refuse("expected 'at TIME initialize [ARGUMENT]'");
    Event e = t.event(frame::Call::Initialize, "Initialize");
    e.call.values[0] = t.count() == 2 ? parseInt(t.word(1), "an argument") : 0;
    t.add(std::move(e));
}

// The message keeps the word as written, shortened by shown; the event's value is the clock parsed
// into its own form.
void clockJump(const Timed& t) {
    t.expect(2, " H:MM:SS");
    Event e = t.event(frame::Call::Load, "clock set to " + shown(t.word(1), 20));
    e.kind = EventKind::SetClock;
    e.value = parseClock(t.word(1));
    t.add(std::move(e));
}

// One row per event word after "at TIME", with the function that parses the rest of the line.
struct TimedWord {
    const char* word;
    void (*parse)(const Timed&);
};

// A timed "clock" is told apart from the top-level "clock" statement by its "at TIME" prefix. This
// table's order is the order wordList gives in parseAt's refusal.
const TimedWord kEventWords[] = {
    {"power", numberCall<frame::Call::SetPower>},
    {"brake", numberCall<frame::Call::SetBrake>},
    {"reverser", numberCall<frame::Call::SetReverser>},
    {"key", keyboard},
    {"host-key", hostKey},
    {"horn", numberCall<frame::Call::HornBlow>},
    {"doors", doors},
    {"signal", numberCall<frame::Call::SetSignal>},
    {"beacon", beacon},
    {"initialize", initialize},
    {"clock", clockJump},
};

// ---- Expectations ---------------------------------------------------------------------------

const std::string kExpectForm =
    "expect OUTPUT OP VALUE' or 'expect panel|sound SLOT OP VALUE' or 'expect panel|sound SLOT|all "
    "untouched' "
    "or 'expect clash panel|sound SLOT' or 'expect no clash";

// The slot after "panel" or "sound": a number or "all".
int parseSlot(const Words& words, std::size_t i) {
    // words[i - 1] is read when the slot is missing, so callers always pass i of at least 1. "all"
    // comes back as kAllSlots; numbers outside 0 to 255 are refused.
    if (i >= words.size()) refuse("expected a slot number (0 to 255) or 'all' after " + quoted(words[i - 1]));
    if (words[i] == "all") return kAllSlots;
    const std::int32_t slot = parseInt(words[i], "a slot number (0 to 255)");
    if (slot < 0 || slot > 255) refuse("expected a slot number (0 to 255), got " + quoted(words[i]));
    return slot;
}

// The value after the comparison, and how near it counts as equal.
void parseWanted(Expectation& expectation, const Words& words, std::size_t i) {
    // A command word is looked up first, so a named value wins over reading the word as a number.
    // Only decimal outputs get a tolerance derived from the digits written; integer outputs keep
    // whatever the Expectation already holds.
    const CommandWord* command = findCommand(words[i]);
    if (command != nullptr) {
        expectation.value = command->value;
    } else if (outputWord(expectation.output).decimal) {
        expectation.value = parseNumber(words[i], "a value");
        expectation.decimals = decimalsWritten(words[i]);
        // Half a unit of the last decimal written: "30.1" stands for anything that shows as 30.1.
        expectation.tolerance = 0.5 * std::pow(10.0, -expectation.decimals);
    } else {
        expectation.value = parseInt(words[i], "a value");
    }
    // Three words left from the value means "VALUE +- TOL"; parseExpect has already checked the
    // "+-". An explicit tolerance replaces the derived one. Decimals become the larger of the two:
    // "30 +- 0.25" shows two decimals.
    if (i + 3 == words.size()) {
        expectation.tolerance = parseNumber(words[i + 2], "a tolerance");
        expectation.toleranceGiven = true;
        if (expectation.tolerance < 0.0)
            refuse("a tolerance must not be negative, got " + quoted(words[i + 2]));
        expectation.decimals = std::max(expectation.decimals, decimalsWritten(words[i + 2]));
    }
}

// "clash panel|sound SLOT" (the chain reports a clash on the slot) or "no clash" (on no slot of
// either array) from words[i].
Expectation parseClash(const Words& words, std::size_t i) {
    // "no clash" keeps kAllSlots on Panel, meaning no slot of either array. "clash sound 12" gives
    // Sound, slot 12. i + 3 == size guarantees parseSlot finds its word.
    Expectation expectation{};
    expectation.slot = kAllSlots;
    expectation.output = Output::Panel;
    if (words[i] == "no") {
        if (i + 2 != words.size() || words[i + 1] != "clash") refuse("expected 'expect no clash'");
        expectation.compare = Compare::NoClash;
        return expectation;
    }
    if (i + 3 != words.size() || (words[i + 1] != "panel" && words[i + 1] != "sound"))
        refuse("expected 'expect clash panel|sound SLOT'");
    expectation.output = words[i + 1] == "panel" ? Output::Panel : Output::Sound;
    expectation.slot = parseSlot(words, i + 2);
    if (expectation.slot == kAllSlots) refuse("a clash is expected on one slot, not 'all'");
    expectation.compare = Compare::Clash;
    return expectation;
}

// Parses "expect OUTPUT [SLOT] OP VALUE", "expect panel|sound SLOT|all untouched" or a clash's form
// from words[i].
Expectation parseExpect(const Words& words, std::size_t i) {
    // i points at the output word. The result starts value-initialised; an unslotted output gets
    // slot 0.
    Expectation expectation{};
    if (i >= words.size()) refuse("expected '" + kExpectForm + "'");
    if (words[i] == "clash" || words[i] == "no") return parseClash(words, i);
    const OutputWord* output = findOutput(words[i]);
    if (output == nullptr)
        refuse("expected an output (" + wordList(kOutputWords) + "), 'clash' or 'no clash', got " +
               quoted(words[i]));
    expectation.output = output->output;
    ++i;
    expectation.slot = 0;
    if (output->slotted) expectation.slot = parseSlot(words, i++);
    // "untouched" is taken before the 'all' check below, because it is the only form 'all' may
    // use.
    if (i < words.size() && words[i] == "untouched") {
        if (!output->slotted) refuse("only panel and sound slots can be expected untouched");
        if (i + 1 != words.size()) refuse("expected nothing after 'untouched'");
        expectation.compare = Compare::Untouched;
        return expectation;
    }
    // Past this point one slot is compared against a value, so 'all' is refused.
    if (expectation.slot == kAllSlots) refuse("'all' slots can only be expected untouched");
    // After the comparison word, two words (OP VALUE) or four (OP VALUE +- TOL) must remain. For
    // "at 5 expect panel 3 == 1", i is 5 and the size is 7.
    if (i + 2 != words.size() && !(i + 4 == words.size() && words[i + 2] == "+-"))
        refuse("expected '" + kExpectForm + "', a value optionally followed by '+- TOLERANCE'");
    const CompareWord* compare = findCompare(words[i]);
    if (compare == nullptr) {
        // Rows not marked as listed are still accepted by findCompare; they are only left out of
        // this message.
        std::string list;
        for (const CompareWord& row : kCompareWords) {
            if (!row.listed) continue;
            if (!list.empty()) list += ' ';
            list += row.word;
        }
        refuse("expected a comparison (" + list + "), got " + quoted(words[i]));
    }
    expectation.compare = compare->compare;
    parseWanted(expectation, words, i + 1);
    return expectation;
}

// A single time: the range starts and ends at the same millisecond.
void expectAt(const Timed& t) {
    Expectation expectation = parseExpect(t.context.words, t.at + 1);
    expectation.line = t.context.line;
    expectation.fromMs = t.timeMs;
    expectation.toMs = t.timeMs;
    expectation.text = t.context.text;
    t.context.scenario.expectations.push_back(std::move(expectation));
}

// "at TIME ...": a keyframe, an event or an expectation.
void parseAt(LineContext& c, Seen&) {
    // words[1] is the time, so the statement word sits at index 2.
    if (c.words.size() < 2) refuse("expected 'at TIME ...'");
    const Timed t{c, parseTime(c.words[1], "a time"), 2};
    if (t.count() == 0) refuse("expected a keyframe, an event or 'expect' after the time");
    const std::string& what = t.word(0);
    // Channels are tried before "expect" and the event words, so a word in both tables would be
    // taken as a keyframe. The channel's own word names the value in an error.
    if (const std::optional<Channel> channel = findChannel(what)) {
        t.expect(2, " VALUE");
        c.scenario.keyframes[static_cast<std::size_t>(*channel)].push_back(
            {t.timeMs, parseNumber(t.word(1), what), c.line});
        return;
    }
    if (what == "expect") return expectAt(t);
    for (const TimedWord& row : kEventWords) {
        if (what == row.word) return row.parse(t);
    }
    refuse("expected a keyframe (" + wordList(kChannelWords) + "), an event (" + wordList(kEventWords) +
           ") or 'expect', got " + quoted(what));
}

// The fixed layout is "from T1 to T2|end expect ...", so the expectation's words start at index 5.
void parseFrom(LineContext& c, Seen&) {
    const Words& words = c.words;
    if (words.size() < 5 || words[2] != "to" || words[4] != "expect")
        refuse("expected 'from TIME to TIME|end expect ...'");
    Expectation expectation = parseExpect(words, 5);
    expectation.line = c.line;
    expectation.fromMs = parseTime(words[1], "a time");
    // "end" becomes the largest int32, so the range lasts to the end of any run.
    expectation.toMs =
        words[3] == "end" ? std::numeric_limits<std::int32_t>::max() : parseTime(words[3], "a time");
    // Checked only after the expectation parses, so a bad expectation is reported before a
    // reversed range. Equal ends are allowed.
    if (expectation.toMs < expectation.fromMs) refuse("the range ends before it starts");
    expectation.text = c.text;
    c.scenario.expectations.push_back(std::move(expectation));
}

// ---- Other statements -----------------------------------------------------------------------

void parseTitle(LineContext& c, Seen&) {
    // The line's first word is "title", so the first find lands on it. The rest keeps its inner
    // spacing, trimmed of spaces and tabs at both ends; a bare "title" gives an empty title.
    const std::size_t start = c.text.find("title") + 5;
    const std::size_t first = c.text.find_first_not_of(" \t", start);
    const std::size_t last = c.text.find_last_not_of(" \t");
    c.scenario.title = first == std::string::npos ? std::string() : c.text.substr(first, last + 1 - first);
}

// "plugin NAME...": the plug-in, or several run one after the other through the chain.
void parsePlugin(LineContext& c, Seen& seen) {
    // seen.plugin holds the line number of an earlier plugin line, and 0 means none yet.
    if (c.words.size() < 2) refuse("expected 'plugin NAME' or 'plugin NAME NAME...'");
    if (seen.plugin) refuse("the plug-in is already named on line " + std::to_string(seen.plugin));
    seen.plugin = c.line;  // refused or not, the line is there: no "expected a 'plugin NAME' line"
    // The count excludes the word "plugin" itself; it is checked before any name, so an over-long
    // list is refused whole.
    if (c.words.size() - 1 > kMaxPlugins) {
        refuse("the chain runs at most " + std::to_string(kMaxPlugins) + " plug-ins, got " +
               std::to_string(c.words.size() - 1));
    }
    std::vector<ScenarioPlugin> plugins;
    // Each name is checked in order: a forwarder is refused first, then anything that is not a
    // bare name, then a repeat of an earlier name.
    for (std::size_t i = 1; i < c.words.size(); ++i) {
        const std::string& name = c.words[i];
        if (const char* forwarder = forwarderNamed(name)) refuse(forwarderRefused(forwarder));
        if (!isBarePluginName(name)) {
            refuse("expected a plug-in name such as " + std::string(host::kPluginNames[0]) +
                   ", not a path, got " + quoted(name) +
                   ": the bench loads plug-ins from its own folder; run a library elsewhere with "
                   "'--plugin PATH' on the command line");
        }
        for (const ScenarioPlugin& earlier : plugins) {
            // One file, whatever the letter case on Windows: the chain loads a library once.
            if (sameNameIgnoringCase(earlier.name, name))
                refuse(quoted(name) + " is named twice: the chain loads a library once");
        }
        // Only the name is set here; the other members start empty.
        plugins.push_back({name, false, {}, {}, {}, {}});
    }
    c.scenario.plugins = std::move(plugins);
    // The first name is kept as scenario.plugin, and the whole list as scenario.plugins.
    c.scenario.plugin = c.words[1];
    c.scenario.pluginLine = c.line;
}

// "ini-for NAME": the "ini" lines that follow are NAME's INI file.
void parseIniFor(LineContext& c, Seen& seen) {
    // The name is recorded with its line; a name already given an INI is not refused here.
    expectCount(c.words, 2, "ini-for NAME");
    if (!isBarePluginName(c.words[1])) refuse("expected a plug-in name, got " + quoted(c.words[1]));
    seen.inis.push_back({c.words[1], c.line, {}, {}});
}

// "move panel|sound NAME SLOTS": NAME's slots moved, in the chain's notation ("200-207:120").
void parseMove(LineContext& c, Seen& seen) {
    // Needs at least four words. The slots are joined back from word 3 on with single spaces and
    // kept as text; they are not parsed here.
    const Words& words = c.words;
    if (words.size() < 4 || (words[1] != "panel" && words[1] != "sound"))
        refuse(
            "expected 'move panel|sound NAME FIRST-LAST:TARGET' (such as 'move panel Tavrel 200-207:120')");
    if (!isBarePluginName(words[2])) refuse("expected a plug-in name, got " + quoted(words[2]));
    std::string slots;
    for (std::size_t i = 3; i < words.size(); ++i) slots += (i > 3 ? " " : "") + words[i];
    seen.moves.push_back({words[1] == "sound", words[2], slots, c.line});
}

// seen.vehicle is set before any check, so a refused line still counts as written.
void parseVehicle(LineContext& c, Seen& seen) {
    seen.vehicle = c.line;
    const Words& words = c.words;
    frame::VehicleSpec& vehicle = c.scenario.vehicle;
    const struct {
        const char* word;
        std::int32_t frame::VehicleSpec::*field;
        bool notches;
    } fields[] = {
        {"brake-notches", &frame::VehicleSpec::brakeNotches, true},
        {"power-notches", &frame::VehicleSpec::powerNotches, true},
        {"extra1", &frame::VehicleSpec::extra1, false},
        {"extra2", &frame::VehicleSpec::extra2, false},
        {"extra3", &frame::VehicleSpec::extra3, false},
    };
    // The words after "vehicle" come in NAME VALUE pairs, so the total must be odd and at least 3:
    // "vehicle brake-notches 8 power-notches 5" has five.
    if (words.size() < 3 || words.size() % 2 == 0)
        refuse("expected 'vehicle NAME VALUE ...' (brake-notches, power-notches, ...)");
    for (std::size_t i = 1; i + 1 < words.size(); i += 2) {
        // The value is parsed before the name is looked up, so a bad number under an unknown name
        // is reported as a bad number.
        const std::int32_t value = parseInt(words[i + 1], shown(words[i], 40));
        bool known = false;
        for (const auto& field : fields) {
            if (words[i] != field.word) continue;
            // Notch counts must lie from 1 to kMaxNotches; extras take any whole number. A name
            // written twice keeps its last value.
            if (field.notches && (value < 1 || value > kMaxNotches)) {
                refuse(words[i] + " must lie between 1 and " + std::to_string(kMaxNotches) + ", got " +
                       quoted(words[i + 1]));
            }
            // A pointer to member picks the field from the table's row.
            vehicle.*field.field = value;
            known = true;
        }
        if (!known)
            refuse("expected brake-notches, power-notches, extra1, extra2 or extra3, got " +
                   quoted(words[i]));
    }
}

// A positive step is required; a refused step leaves stepMs as it was.
void parseStep(LineContext& c, Seen&) {
    expectCount(c.words, 2, "step TIME");
    const std::int32_t step = parseTime(c.words[1], "the frame step");
    if (step <= 0) refuse("the frame step must be at least 1 ms");
    c.scenario.stepMs = step;  // only a good step is kept: the checks below divide by it
}

// seen.end is set only after the time parses, while endWritten marks the line even when it is
// refused.
void parseEnd(LineContext& c, Seen& seen) {
    seen.endWritten = c.line;  // refused or not, the line is there: no "expected an 'end TIME' line"
    expectCount(c.words, 2, "end TIME");
    c.scenario.endMs = parseTime(c.words[1], "the end time");
    seen.end = c.line;
}

// A top-level clock sets the starting clock, unlike the timed "clock" event.
void parseClockLine(LineContext& c, Seen&) {
    expectCount(c.words, 2, "clock H:MM:SS");
    c.scenario.clockMs = parseClock(c.words[1]);
}

// Any number is taken as the starting position; no range is checked here.
void parseStartPosition(LineContext& c, Seen&) {
    expectCount(c.words, 2, "start-position METRES");
    c.scenario.startPosition = parseNumber(c.words[1], "a position in metres");
}

// At least one rate is needed, and none may be negative. The count is not compared with the
// vehicle's notches here.
std::vector<double> parseRates(const Words& words, std::size_t from, const std::string& what) {
    if (from >= words.size()) refuse("expected one " + what + " rate (km/h per second) per notch");
    std::vector<double> rates;
    for (std::size_t i = from; i < words.size(); ++i) {
        const double rate = parseNumber(words[i], what + " rate");
        if (rate < 0.0) refuse(what + " rates must not be negative, got " + quoted(words[i]));
        rates.push_back(rate);
    }
    return rates;
}

// enabled is set before the sub-word is checked, so even a refused model line turns the model on.
// firstLine keeps only the first model line; grade may be negative.
void parseModel(LineContext& c, Seen&) {
    const Words& words = c.words;
    TrainModel& model = c.scenario.model;
    if (words.size() < 2) refuse("expected 'model power|brake RATES...' or 'model grade RATE'");
    model.enabled = true;
    if (!model.firstLine) model.firstLine = c.line;
    // The line is noted first: a list refused here is not blamed again by the whole-model check.
    if (words[1] == "power") {
        model.powerLine = c.line;
        model.power = parseRates(words, 2, "power");
    } else if (words[1] == "brake") {
        model.brakeLine = c.line;
        model.brake = parseRates(words, 2, "brake");
    } else if (words[1] == "grade") {
        expectCount(words, 3, "model grade RATE");
        model.grade = parseNumber(words[2], "a grade rate");
    } else {
        refuse("expected 'power', 'brake' or 'grade' after 'model', got " + quoted(words[1]));
    }
}

// "label panel|sound SLOT NAME": a name for a slot, shown wherever the slot is.
void parseLabel(LineContext& c, Seen&) {
    // The slot must be below frame::kSlotCount; the message speaks of 0 to 255.
    const Words& words = c.words;
    if (words.size() != 4 || (words[1] != "panel" && words[1] != "sound"))
        refuse("expected 'label panel|sound SLOT NAME' (one word, such as doors-closed)");
    const std::int32_t slot = parseInt(words[2], "a slot number (0 to 255)");
    if (slot < 0 || slot >= frame::kSlotCount)
        refuse("expected a slot number (0 to 255), got " + quoted(words[2]));
    const std::string& name = words[3];
    if (name.size() > kMaxLabelLength) {
        refuse("a label has at most " + std::to_string(kMaxLabelLength) + " characters, got " +
               std::to_string(name.size()));
    }
    if (!plainName(name)) refuse("a label is letters, digits, '-', '_' and '.', got " + quoted(name));
    // Panel and sound labels are separate arrays indexed by slot.
    SlotLabel& label = (words[1] == "panel" ? c.scenario.panelLabels
                                            : c.scenario.soundLabels)[static_cast<std::size_t>(slot)];
    // A non-zero line means the slot already has a label.
    if (label.line)
        refuse(words[1] + " " + words[2] + " is already labelled on line " + std::to_string(label.line));
    label = {name, c.line};
}

}  // namespace

// Folds ASCII letters only. A name matches when it equals a forwarder's name in any case, or
// continues with '.' after it. The forwarder's spelling from the table is returned; nullptr means
// no match.
const char* forwarderNamed(std::string_view name) {
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    for (const char* forwarder : host::kForwarderNames) {
        const std::string_view known = forwarder;
        if (name.size() < known.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < known.size() && same; ++i) same = lower(name[i]) == lower(known[i]);
        // The name itself, or the name of its file ("Recorder.dll").
        if (same && (name.size() == known.size() || name[known.size()] == '.')) return forwarder;
    }
    return nullptr;
}

// Builds the refusal message for a forwarder found by forwarderNamed; it does not throw.
std::string forwarderRefused(const char* forwarder) {
    return std::string(forwarder) +
           " is a forwarding plug-in, which loads and writes the files its INI file names: the bench does "
           "not "
           "run it as a scenario's plug-in. To record a run, add --record FILE to the command line; to run "
           "several plug-ins on one vehicle, name them all on the plugin line";
}

// The order is the order messages list them in. "ini" lines are taken whole before the dispatch,
// and a recording's statements are read by its own parser (parse/replay.h).
const Statement kStatements[] = {
    {"title", parseTitle, false},     {"plugin", parsePlugin, false},
    {"ini", nullptr, false},          {"ini-for", parseIniFor, false},
    {"move", parseMove, false},       {"vehicle", parseVehicle, false},
    {"step", parseStep, false},       {"end", parseEnd, false},
    {"clock", parseClockLine, false}, {"start-position", parseStartPosition, false},
    {"model", parseModel, false},     {"label", parseLabel, false},
    {"at", parseAt, false},           {"from", parseFrom, false},
    {"recording", nullptr, true},     {"call", nullptr, true},
    {"keys", nullptr, true},          {"host", nullptr, true},
    {"frame", nullptr, true},         {"lost", nullptr, true},
    {"ended", nullptr, true},
};
// The number of rows in kStatements.
const std::size_t kStatementCount = std::size(kStatements);

// '#' starts a comment only at the line's start or after a space or tab, so "a#b" keeps its '#'.
// "power 3 # note" becomes "power 3 ", and the trailing space is dropped later by split.
std::string withoutComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    }
    return line;
}

// Comments are cut before splitting, so a '#' word ends the line.
void parseLine(Scenario& scenario, Seen& seen, const std::string& raw, int line) {
    const std::string text = withoutComment(raw);
    const Words words = split(text);
    if (words.empty()) return;
    LineContext context{scenario, words, text, line};
    // The first row whose word matches and has a parser takes the line. Words whose rows have no
    // parser, such as "ini" or a recording's statements, fall through to the refusal.
    for (const Statement& statement : kStatements) {
        if (words[0] == statement.word && statement.parse != nullptr) return statement.parse(context, seen);
    }
    refuse("expected a statement (" + wordList(kStatements) + "), got " + quoted(words[0]));
}

}  // namespace bench
