// See tools/bench/check/ini_check.h. Divisions: reading the file's lines as the profile services
// do, the checks of one value, the whole check (a class, one method per kind of line), the meter
// slots of a scenario. The command is in ini_command.cpp.
//
// The lines are scanned here by the rules that platform/profile.h lists (headers, key lines, the
// first block of a section and the first of repeated keys counting), to say where each key is and
// what is never reached; the values themselves come from the platform's profile services, as the
// plug-in gets them. What a value means comes from the plug-in's own table of meanings.
#include "tools/bench/check/ini_check.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "platform/paths.h"
#include "platform/profile.h"
#include "tools/bench/error.h"
#include "tools/host/library_format.h"
#include "tools/host/temp_folder.h"

namespace bench {
namespace {

// ---- Lines ----------------------------------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\x1A'; }

// Strips isBlank characters from both ends, including the 0x1A end-of-file mark. Text made only of
// blanks becomes "".
std::string trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Removes one matching pair only, so "\"\"x\"\"" becomes "\"x\"". A lone quote, or quotes that do
// not match, are left as written.
std::string unquote(const std::string& text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

// Casts through unsigned char because std::tolower is undefined for negative char values other
// than EOF.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names match trimmed, ASCII letters without regard to case.
bool sameName(const std::string& a, const std::string& b) { return lower(trim(a)) == lower(trim(b)); }

// number counts from 1 and raw holds the line without its line ending. name and value are filled
// only for Header and Key lines.
struct Line {
    enum Kind { Blank, Comment, Header, BrokenHeader, Key, Other } kind = Blank;
    int number = 0;
    std::string name;   // the header's name or the key, trimmed
    std::string value;  // trimmed, one quote pair removed
    std::string raw;
};

// The order of the tests decides odd lines. "[a]=1" is a header because a ']' is found. "[a=1"
// with no ']' is a key, and "#a=1" is a key too, since '#' is a comment only when the line has no
// '='. A ';' at the start is always a comment.
Line::Kind kindOf(const std::string& body) {
    if (body.empty()) return Line::Blank;
    if (body[0] == ';') return Line::Comment;
    if (body[0] == '[' && body.rfind(']') != std::string::npos) return Line::Header;
    if (body.find('=') != std::string::npos) return Line::Key;
    if (body[0] == '[') return Line::BrokenHeader;
    if (body[0] == '#') return Line::Comment;
    return Line::Other;
}

// Skips a leading UTF-8 byte order mark and cuts each line at its first NUL before trimming. A
// final line ending does not add an empty line, so "a\nb\n" gives two lines.
std::vector<Line> scanLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int number = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        Line line;
        line.number = ++number;
        line.raw = text.substr(at, end - at);
        at = end;
        // CRLF counts as one break, but "\n\r" counts as two, leaving an empty line between them.
        if (at < text.size()) at += text.compare(at, 2, "\r\n") == 0 ? 2u : 1u;  // CRLF, LF or CR
        const std::string body = trim(line.raw.substr(0, line.raw.find('\0')));
        line.kind = kindOf(body);
        if (line.kind == Line::Header) {
            // The name lies between '[' and the last ']', and anything after that ']' is dropped:
            // "[Main] x" names Main.
            line.name = trim(body.substr(1, body.rfind(']') - 1));
        } else if (line.kind == Line::Key) {
            // Splits at the first '=', so a value may itself hold '=': "a = b=c" gives the name a
            // and the value b=c.
            const std::size_t equals = body.find('=');
            line.name = trim(body.substr(0, equals));
            line.value = unquote(trim(body.substr(equals + 1)));
        }
        lines.push_back(line);
    }
    return lines;
}

// Edit distance, for "did you mean".
std::size_t distance(const std::string& a, const std::string& b) {
    // Levenshtein distance kept in one row. Before row[j] is overwritten, diagonal holds the
    // previous row's entry at j-1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The closest of the names, if it is close enough to be a slip of the keyboard.
std::string closest(const std::string& word, const std::vector<std::string>& names) {
    // On a tie the first name in the list wins. The allowed distance is the larger of 2 and a
    // third of the shorter length. "Plugn" against "Plugin" is distance 1, allowed max(2, 5/3) =
    // 2, so it is suggested. No names gives "".
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& name : names) {
        const std::size_t d = distance(lower(word), lower(trim(name)));
        if (best.empty() || d < bestDistance) {
            best = trim(name);
            bestDistance = d;
        }
    }
    const std::size_t allowed = std::max<std::size_t>(2, std::min(word.size(), best.size()) / 3);
    return !best.empty() && bestDistance <= allowed ? best : std::string();
}

// ---- One value ------------------------------------------------------------------------------

// A plain whole number: an optional sign and decimal digits, within 32 bits.
bool plainNumber(const std::string& text) {
    // "-0007" passes, since leading zeros are skipped and then at most 10 digits are accepted
    // before the range test. "+", "" and "2147483648" are rejected.
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i >= text.size()) return false;
    while (i + 1 < text.size() && text[i] == '0') ++i;  // leading zeros stay decimal
    if (text.size() - i > 10) return false;
    std::int64_t number = 0;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
        number = number * 10 + (text[j] - '0');
    }
    // A sign can only be at text[0], so the first character decides negation.
    if (text[0] == '-') number = -number;
    return number >= INT32_MIN && number <= INT32_MAX;
}

// A null meaning is of no kind.
bool isKind(const frame::SettingMeaning* meaning, frame::SettingKind kind) {
    return meaning != nullptr && meaning->kind == kind;
}

// A warning for a value the plug-in takes otherwise than written, or an empty string.
std::string misreadOf(const std::string& key, const std::string& text, std::int32_t read,
                      const frame::SettingMeaning* meaning) {
    // The tests run in order: plain, overflowing digits, a 0x/0o/0b prefix, no leading number, a
    // fraction, then trailing text. "0x10" is caught by the prefix test because its "0" is a
    // leading number. For a TimeMs setting, "15s" is read as 15 and gets the hint to write the
    // value in ms. Callers pass non-empty text only.
    if (plainNumber(text)) return {};
    const std::string unit = meaning != nullptr && meaning->unit[0] ? std::string(" ") + meaning->unit : "";
    const std::string head = key + "=" + shown(text) + " is read as " + std::to_string(read) + unit;
    std::size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    // Checking that the last scanned character is a digit keeps a lone sign such as "-x" from
    // counting as a number.
    const bool leadingNumber = digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]));
    // All digits and still not plain means more than 32 bits, e.g. "99999999999".
    if (leadingNumber && digits == text.size()) return head + ": the number is beyond 32 bits and wraps";
    if (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0o") == 0 || text.compare(0, 2, "0b") == 0)
        return head + ": a prefixed number; write it in decimal to be sure";
    if (!leadingNumber) {
        std::string hint = ": only a number counts, and a word reads as 0";
        if (isKind(meaning, frame::SettingKind::Flag)) hint += "; write 0 for off, 1 for on";
        return head + hint;
    }
    // digits < text.size() here, since the all-digit case already returned.
    if (text[digits] == '.' || text[digits] == ',' || text[digits] == 'e' || text[digits] == 'E')
        return head + ": only whole numbers count; the fraction is dropped";
    std::string hint =
        ": only the leading whole number counts, " + quoted(text.substr(digits)) + " is ignored";
    if (isKind(meaning, frame::SettingKind::TimeMs))
        hint += "; write the time in ms (1s is " + key + "=1000)";
    return head + hint;
}

// A warning for a value that makes no sense for the setting, or an empty string. The built-in
// value always makes sense.
std::string senseOfValue(const std::string& key, std::int32_t value, const SettingEntry& entry) {
    // low and high are inclusive bounds. A value outside them warns only when the table gives a
    // text for that side.
    const frame::SettingMeaning* meaning = entry.meaning;
    if (meaning == nullptr || value == entry.defaultInt) return {};
    const char* what = value < meaning->low    ? meaning->belowLow
                       : value > meaning->high ? meaning->aboveHigh
                                               : "";
    if (what[0] == '\0') return {};
    return key + "=" + std::to_string(value) + ": " + what;
}

// ---- The whole check ------------------------------------------------------------------------

class IniChecker {
public:
    // Sections are listed in their first order of appearance among the entries, using exact string
    // comparison. sectionList_ reads like "[A], [B]" for the warnings.
    IniChecker(const std::string& plugin, const std::string& shownName, const std::vector<int>* lineMap,
               bool lookUpFiles)
        : plugin_(plugin),
          shownName_(shownName),
          lineMap_(lineMap),
          lookUpFiles_(lookUpFiles),
          entries_(settingsOf(plugin)) {
        for (const SettingEntry& e : entries_) {
            if (std::find(sections_.begin(), sections_.end(), e.section) == sections_.end())
                sections_.push_back(e.section);
        }
        for (const std::string& s : sections_) sectionList_ += (sectionList_.empty() ? "[" : ", [") + s + "]";
    }

    // Where each entry is set (the first key line of the first block), and what is never reached.
    void scan(const std::vector<Line>& lines) {
        // Must run before resolve, because it fills setAt_, which resolveOne reads. Blank and
        // comment lines are skipped.
        for (const Line& line : lines) {
            switch (line.kind) {
                case Line::Header:
                    header(line);
                    break;
                case Line::BrokenHeader:
                    // A broken header leaves the current section as it was, which is why the
                    // warning names that section.
                    warn(line.number, quoted(trim(line.raw)) +
                                          " is not a section (no ']'): the keys below it still belong to " +
                                          (inHeader_ ? "[" + section_ + "]" : "no section"));
                    break;
                case Line::Other:
                    warn(line.number, quoted(trim(line.raw)) + " is not a key (no '='): ignored");
                    break;
                case Line::Key:
                    key(line);
                    break;
                default:
                    break;
            }
        }
    }

    // The values, as the plug-in reads them through the profile services at path.
    void resolve(const std::string& path, IniCheck& check) {
        // One ResolvedSetting per entry, in the table's order. The checks across settings that
        // follow all read that finished list. Library lookups run only when lookUpFiles_ is set.
        for (std::size_t i = 0; i < entries_.size(); ++i) check.settings.push_back(resolveOne(i, path));
        slotClashes(check.settings);
        unmetNeeds(check.settings);
        movedSlots(check.settings);
        if (lookUpFiles_) libraries(check.settings, path);
    }

    void finish(IniCheck& check) {
        // The sort is stable, so messages on one line keep the order in which they were found.
        const auto byLine = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(warnings_.begin(), warnings_.end(), byLine);
        std::stable_sort(notes_.begin(), notes_.end(), byLine);
        // Messages are moved out, so finish is meant to be called once.
        for (auto& [line, message] : warnings_) check.warnings.push_back(std::move(message));
        for (auto& [line, message] : notes_) check.notes.push_back(std::move(message));
    }

private:
    std::string where(int line) const {
        if (line > 0 && lineMap_ != nullptr && static_cast<std::size_t>(line) <= lineMap_->size())
            line = (*lineMap_)[static_cast<std::size_t>(line) - 1];
        return located(shownName_, line, "");
    }
    void warn(int line, const std::string& what) {
        warnings_.emplace_back(line, where(line) + "warning: " + what);
    }
    void note(int line, const std::string& what) { notes_.emplace_back(line, where(line) + "note: " + what); }
    bool knownSection(const std::string& name) const {
        return std::any_of(sections_.begin(), sections_.end(),
                           [&](const std::string& s) { return sameName(s, name); });
    }

    // Sections are told apart by their lowercased names. A repeated known section warns once,
    // here, and its keys are then skipped in key(). A new unknown section warns with a suggestion,
    // and a repeated unknown one says nothing more. keysInBlock_ is cleared, so duplicate keys are
    // counted per block.
    void header(const Line& line) {
        section_ = line.name;
        inHeader_ = true;
        keysInBlock_.clear();
        const std::string id = lower(section_);
        repeatedBlock_ = seenSections_.count(id) > 0;
        if (!repeatedBlock_) firstBlockLine_[id] = line.number;
        seenSections_.insert(id);
        const bool known = knownSection(section_);
        if (repeatedBlock_ && known) {
            warn(line.number, "[" + section_ + "] again (first on line " +
                                  std::to_string(firstBlockLine_[id]) + "): " + plugin_ +
                                  " reads only the first [" + section_ +
                                  "] block, so no key below this line is read");
        } else if (!known && !repeatedBlock_) {
            const std::string near = closest(section_, sections_);
            warn(line.number, "unknown section " + quoted("[" + section_ + "]") + ": " + plugin_ + " reads " +
                                  sectionList_ + (near.empty() ? "" : "; did you mean [" + near + "]?"));
        }
    }

    // Keys above any header, and keys under an unknown or repeated section, never reach setAt_.
    void key(const Line& line) {
        if (!inHeader_) {
            warn(line.number,
                 "key " + quoted(line.name) + " above any [section]: not read; put it under " + sectionList_);
            return;
        }
        if (!knownSection(section_) || repeatedBlock_) return;  // said once, at the header
        // operator[] inserts 0 for a new key. Since line numbers start at 1, 0 means not yet seen
        // in this block.
        int& earlier = keysInBlock_[lower(line.name)];
        if (earlier) {
            warn(line.number, quoted(line.name) + " again in [" + section_ + "] (first on line " +
                                  std::to_string(earlier) + "): only the first one is read");
            return;
        }
        earlier = line.number;
        bool found = false;
        // The loop does not stop at the first match, so every entry with this section and key is
        // marked as set here.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!sameName(entries_[i].section, section_) || !sameName(entries_[i].key, line.name)) continue;
            // Points into the scanned lines, which must outlive resolve.
            setAt_[i] = &line;
            found = true;
            // Both names matched by sameName, so a difference between the trimmed names is one of
            // letter case only.
            if (trim(entries_[i].key) != line.name)
                note(line.number, quoted(line.name) + " is read as " + trim(entries_[i].key) +
                                      " (letter case does not count)");
        }
        if (!found) unknownKey(line);
    }

    // Not a key of this section: another section's, or a slip.
    void unknownKey(const Line& line) {
        // If the key belongs to several other sections, the last matching entry's section is
        // named.
        std::string elsewhere;
        for (const SettingEntry& e : entries_) {
            if (sameName(e.key, line.name)) elsewhere = e.section;
        }
        if (!elsewhere.empty()) {
            warn(line.number,
                 quoted(line.name) + " belongs in [" + elsewhere + "], not [" + section_ + "]: not read");
            return;
        }
        std::vector<std::string> here;
        for (const SettingEntry& e : entries_) {
            if (sameName(e.section, section_)) here.push_back(e.key);
        }
        const std::string near = closest(line.name, here);
        warn(line.number, "unknown key " + quoted(line.name) + " in [" + section_ + "]: " + plugin_ +
                              " does not read it" + (near.empty() ? "" : "; did you mean " + near + "?"));
    }

    // There are three ways to read a value: integers through profileInt, whole-text entries
    // through profileUtf8, and others into a 256-byte buffer, which holds at most 255 characters.
    // number keeps the built-in value for non-integer entries. Only entries set in a first block
    // get a line, text and value warnings.
    ResolvedSetting resolveOne(std::size_t i, const std::string& path) {
        const SettingEntry& entry = entries_[i];
        ResolvedSetting resolved{entry, 0, "", ""};
        std::int32_t number = entry.defaultInt;
        if (entry.integer) {
            number = platform::profileInt(entry.section.c_str(), entry.key.c_str(), entry.defaultInt,
                                          path.c_str());
            resolved.value = std::to_string(number);
        } else if (entry.meaning != nullptr && entry.meaning->whole) {
            resolved.value = platform::profileUtf8(entry.section.c_str(), entry.key.c_str(),
                                                   entry.defaultText.c_str(), path.c_str());
        } else {
            char buffer[256];
            platform::profileString(entry.section.c_str(), entry.key.c_str(), entry.defaultText.c_str(),
                                    buffer, sizeof buffer, path.c_str());
            // The terminator is written so the copy stops inside the buffer whatever the call left
            // there.
            buffer[sizeof buffer - 1] = '\0';
            resolved.value = buffer;
        }
        const auto at = setAt_.find(i);
        if (at == setAt_.end()) return resolved;
        const Line& line = *at->second;
        resolved.line = line.number;
        resolved.text = line.value;
        valueWarnings(entry, line, number);
        return resolved;
    }

    // An empty integer value warns that the built-in value is kept. Any other integer value is
    // tested for misreading. The sense test runs on the number the profile services returned in
    // either case.
    void valueWarnings(const SettingEntry& entry, const Line& line, std::int32_t number) {
        const std::string key = trim(entry.key);
        if (entry.integer) {
            if (line.value.empty()) {
                warn(line.number, key + " is empty: the value in effect (" +
                                      std::to_string(entry.defaultInt) + " built in) is kept");
            } else {
                const std::string misread = misreadOf(key, line.value, number, entry.meaning);
                if (!misread.empty()) warn(line.number, misread);
            }
            const std::string odd = senseOfValue(key, number, entry);
            if (!odd.empty()) warn(line.number, odd);
        } else if (line.value.size() > 255 && (entry.meaning == nullptr || !entry.meaning->whole)) {
            warn(line.number, key + " is " + std::to_string(line.value.size()) +
                                  " characters long: only the first 255 are read");
        }
        // Unused settings get a note, not a warning.
        if (isKind(entry.meaning, frame::SettingKind::Unused))
            note(line.number, key + " is read but nothing in " + plugin_ + " depends on it");
    }

    // Two readings on one slot: the one written later shows. The plug-in lists its slots in the
    // order it writes them.
    void slotClashes(const std::vector<ResolvedSetting>& settings) {
        // owners maps a slot's value text to the key that last claimed it. Meanings are visited in
        // writing order, so the earlier owner is the one overwritten. If two slot keys both hold
        // 5, the second one's line warns that the slot shows the second. Values that atoi reads
        // outside 0..255 are skipped.
        std::map<std::string, std::string> owners;
        for (const frame::SettingMeaning* meaning : slotOrder()) {
            for (const ResolvedSetting& s : settings) {
                if (s.entry.meaning != meaning || s.value.empty()) continue;
                const std::int32_t slot = std::atoi(s.value.c_str());
                if (slot < 0 || slot > 255) continue;
                std::string& owner = owners[s.value];
                if (!owner.empty()) {
                    warn(s.line, owner + " and " + meaning->key + " both name panel slot " + s.value +
                                     ": the slot shows " + meaning->key + ", written after " + owner);
                }
                owner = meaning->key;
            }
        }
    }

    // A setting that needs another of its number (Panel3 needs Plugin3) is not read without it.
    void unmetNeeds(const std::vector<ResolvedSetting>& settings) {
        // Only settings written in the file are tested. A needed setting that is missing from the
        // list, or empty, counts as unmet.
        for (const ResolvedSetting& s : settings) {
            const frame::SettingMeaning* meaning = s.entry.meaning;
            if (meaning == nullptr || meaning->needs[0] == '\0' || s.line == 0) continue;
            const std::string key = bareKey(s.entry.key);
            // The needed key is the needs prefix followed by whatever this key has after the
            // meaning's own key, such as a trailing number.
            const std::string needed = meaning->needs + key.substr(std::string_view(meaning->key).size());
            const auto found = std::find_if(settings.begin(), settings.end(), [&](const ResolvedSetting& n) {
                return bareKey(n.entry.key) == needed;
            });
            if (found == settings.end() || found->value.empty())
                warn(s.line,
                     key + " is not read: there is no " + needed + " (" + plugin_ + " leaves it alone)");
        }
    }

    // Moved slots as the library reads them: a value it refuses moves nothing, and two settings whose
    // moves land on one slot of one array clash there.
    void movedSlots(const std::vector<ResolvedSetting>& settings) {
        // meaning->moves parses the value into target slots, or returns a problem. A problem warns
        // and claims no slot. Owners persist per array name across settings, and a later setting
        // takes each slot it targets.
        std::map<std::string, std::array<const ResolvedSetting*, 256>> owners;  // per array
        for (const ResolvedSetting& s : settings) {
            const frame::SettingMeaning* meaning = s.entry.meaning;
            if (!isKind(meaning, frame::SettingKind::SlotMoves) || meaning->moves == nullptr || s.line == 0)
                continue;
            const std::string key = bareKey(s.entry.key);
            std::bitset<256> targets;
            const std::string problem = meaning->moves(s.value, &targets);
            if (!problem.empty()) {
                warn(s.line, key + "=" + shown(s.value) + ": " + shown(problem, 2 * kMaxQuoted) + "; " +
                                 plugin_ + " moves none of these " + meaning->array + " slots");
                continue;
            }
            auto& owner = owners.try_emplace(meaning->array).first->second;
            std::set<const ResolvedSetting*> said;
            for (std::size_t slot = 0; slot < targets.size(); ++slot) {
                if (!targets[slot]) continue;
                const ResolvedSetting* earlier = owner[slot];
                owner[slot] = &s;
                // said makes each earlier setting warn at most once, at its lowest clashing slot,
                // since slots are visited in ascending order.
                if (earlier == nullptr || !said.insert(earlier).second) continue;
                warn(s.line, bareKey(earlier->entry.key) + " and " + key + " both move slots onto " +
                                 meaning->array + " slot " + std::to_string(slot) +
                                 ": their values will clash there");
            }
        }
    }

    // Libraries the file names, as the library resolves them: relative to the file's folder unless
    // full. One that is not there, not a file, the library itself or listed twice is left out.
    void libraries(const std::vector<ResolvedSetting>& settings, const std::string& path) {
        // The folder with its separator, as the library takes it from its own path.
        const std::string folder = path.substr(0, path.find_last_of("/\\") + 1);
        // The extension is cut only when the dot lies in the file name, not in a folder name.
        // "/x/Foo.ini" gives "/x/Foo", and then "/x/Foo.so" or "/x/Foo.dll".
        const std::size_t dot = path.rfind('.');
        const std::string stem =
            dot != std::string::npos && dot >= folder.size() ? path.substr(0, dot) : path;
        const std::string itself =
            platform::resolvedPath(stem + (host::thisProgram().windows ? ".dll" : ".so"));
        // The first key that names a resolved file owns it, and later keys naming the same file
        // warn.
        std::map<std::string, std::string> listed;  // resolved path: the key that names it
        for (const ResolvedSetting& s : settings) {
            if (!isKind(s.entry.meaning, frame::SettingKind::Library) || s.line == 0 || s.value.empty())
                continue;
            const std::string key = bareKey(s.entry.key);
            // A relative value is joined to the folder. When path has no separator, find_last_of
            // gives npos, npos + 1 wraps to 0, and the folder is empty.
            const std::string full = platform::isFullPath(s.value) ? s.value : folder + s.value;
            const std::string head = key + "=" + shown(s.value) + ": ";
            const std::string out = ": " + plugin_ + " leaves it out";
            // continue inside this switch moves on to the next setting, so only a regular file
            // reaches the resolution below.
            switch (platform::fileKind(full)) {
                case platform::FileKind::Missing:
                    warn(s.line, head + "there is no file " + shownName(full) + out);
                    continue;
                case platform::FileKind::Folder:
                    warn(s.line, head + shownName(full) + " is a folder, not a library" + out);
                    continue;
                case platform::FileKind::Other:
                    warn(s.line, head + shownName(full) +
                                     " is not a file but a device, a pipe or a broken link" + out);
                    continue;
                case platform::FileKind::Regular:
                    break;
            }
            const std::string resolved = platform::resolvedPath(full);
            // If the plug-in's own path could not be resolved, itself is empty and the self test
            // is skipped.
            if (!itself.empty() && resolved == itself) {
                warn(s.line, head + "this is " + plugin_ + " itself" + out);
            } else if (const auto [at, added] = listed.try_emplace(resolved, key); !added) {
                warn(s.line, head + "the same file as " + at->second + ": a library is loaded once" + out +
                                 " here (to run it twice, copy it under another name)");
            }
        }
    }

    // The plug-in's panel slots in the order of its table of meanings.
    std::vector<const frame::SettingMeaning*> slotOrder() const {
        // Comparing pointers gives the table's order only because the meanings lie in one array.
        std::vector<const frame::SettingMeaning*> order;
        for (const SettingEntry& e : entries_) {
            if (isKind(e.meaning, frame::SettingKind::PanelSlot)) order.push_back(e.meaning);
        }
        std::sort(order.begin(), order.end());  // the table's order is the order of addresses
        return order;
    }

    std::string plugin_;
    std::string shownName_;
    // Either null, or line numbers in the file as shown, indexed from the scanned line number
    // minus 1.
    const std::vector<int>* lineMap_;
    bool lookUpFiles_;  // the libraries named are looked for beside the file
    std::vector<SettingEntry> entries_;
    std::vector<std::string> sections_;
    std::string sectionList_;
    // Messages in line order; within a line, in the order found.
    std::vector<std::pair<int, std::string>> warnings_, notes_;
    // Entry index to the line that sets it. The pointers are valid while the scanned lines live.
    std::map<std::size_t, const Line*> setAt_;
    std::string section_;
    bool inHeader_ = false;  // a header has been seen
    bool repeatedBlock_ = false;
    // Lowercased names of the sections met so far; together with firstBlockLine_ they tell a
    // repeated block from a first one.
    std::set<std::string> seenSections_;
    std::map<std::string, int> firstBlockLine_;
    // Lowercased key to its line number within the current block, cleared at each header.
    std::map<std::string, int> keysInBlock_;
};

// The scenario's INI text in a file of its own, where the profile services can read it.
struct IniFile {
    // Declared before path, so the folder exists when path is built from it, since members are
    // initialised in declaration order.
    host::TempFolder folder{"bench-ini"};
    std::string path;
    bool written;
    IniFile(const std::string& plugin, const std::string& text)
        : path(folder.file(plugin + ".ini")), written(host::writeFile(path, text)) {}
};

}  // namespace

// The order is fixed: scan, then resolve, then finish. lines stays alive through resolve because
// setAt_ points into it. text is scanned while values are read from path, so path is expected to
// hold the same text.
IniCheck checkIni(const std::string& plugin, const std::string& text, const std::string& path,
                  const std::string& shownName, const std::vector<int>* lineMap, bool lookUpFiles) {
    IniCheck check;
    check.plugin = plugin;
    IniChecker checker(plugin, shownName, lineMap, lookUpFiles);
    const std::vector<Line> lines = scanLines(text);
    checker.scan(lines);
    checker.resolve(path, check);
    checker.finish(check);
    return check;
}

// A file stem equal to a plug-in's name, ignoring case, wins outright. Otherwise each plug-in
// scores one point per key line matching one of its entry keys in any section. A unique highest
// score wins. A tie at the top, or no match at all, gives "": for scores 3, 5 and 5, no plug-in is
// guessed.
std::string guessPlugin(const std::string& fileName, const std::string& text) {
    const std::string stem = lower(platform::utf8Path(platform::filePath(fileName).stem()));
    for (const std::string& name : librariesWithSettings()) {
        if (stem == lower(name)) return name;
    }
    // By its keys: the one plug-in that reads the most of them.
    const std::vector<Line> lines = scanLines(text);
    std::string best;
    std::size_t bestCount = 0;
    bool tie = false;
    for (const std::string& name : librariesWithSettings()) {
        std::size_t count = 0;
        for (const SettingEntry& e : settingsOf(name)) {
            for (const Line& line : lines) count += line.kind == Line::Key && sameName(line.name, e.key);
        }
        if (count > bestCount) {
            best = name;
            bestCount = count;
            tie = false;
        } else if (count == bestCount && count > 0) {
            tie = true;
        }
    }
    return tie ? std::string() : best;
}

std::vector<std::string> scenarioIniWarnings(const std::string& plugin, const std::string& iniText,
                                             const std::vector<int>& iniLines, const std::string& file) {
    // A plug-in with no settings, empty text, or a file that could not be written yields no
    // warnings.
    if (settingsOf(plugin).empty() || iniText.empty()) return {};
    const IniFile ini(plugin, iniText);
    if (!ini.written) return {};
    // The libraries a scenario's chain lists are the bench's own, looked up beside the bench.
    return checkIni(plugin, iniText, ini.path, file, &iniLines, false).warnings;
}

// ---- Meter slots ----------------------------------------------------------------------------

std::vector<MeterSlot> meterSlots(const std::string& plugin, const std::string& iniText) {
    // Only integer panel-slot entries count. Each is read from a temporary copy of the text, in
    // table order. A value outside 0..255 is skipped, and a later entry on the same slot replaces
    // the earlier one at the end of the list.
    std::vector<MeterSlot> slots;
    const std::vector<SettingEntry> entries = settingsOf(plugin);
    const bool anySlot = std::any_of(entries.begin(), entries.end(), [](const SettingEntry& e) {
        return isKind(e.meaning, frame::SettingKind::PanelSlot) && e.integer;
    });
    if (!anySlot || iniText.empty()) return slots;
    const IniFile ini(plugin, iniText);
    if (!ini.written) return slots;
    // In the order the plug-in writes the slots: the order of its table of meanings.
    std::vector<const SettingEntry*> order;
    for (const SettingEntry& e : entries) {
        if (isKind(e.meaning, frame::SettingKind::PanelSlot) && e.integer) order.push_back(&e);
    }
    std::sort(order.begin(), order.end(),
              [](const SettingEntry* a, const SettingEntry* b) { return a->meaning < b->meaning; });
    for (const SettingEntry* e : order) {
        const std::int32_t slot =
            platform::profileInt(e->section.c_str(), e->key.c_str(), e->defaultInt, ini.path.c_str());
        if (slot < 0 || slot > 255) continue;
        // A later reading on the same slot is the one shown.
        std::erase_if(slots, [&](const MeterSlot& m) { return m.slot == static_cast<std::size_t>(slot); });
        slots.push_back({static_cast<std::size_t>(slot), e->meaning->key, e->meaning->reading});
    }
    return slots;
}

}  // namespace bench
