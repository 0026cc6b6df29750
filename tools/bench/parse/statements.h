// The statements of the scenario form, one table each: the first words of a line, and the words
// after "at TIME". The parser dispatches on them, and its messages list them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bench/parse/scenario.h"

namespace bench {

// What a statement's parser reads and records: the line's words and where it is.
struct LineContext {
    Scenario& scenario;
    const std::vector<std::string>& words;
    const std::string& text;  // the line without its comment
    int line;
};

// What the whole-file checks need to know of the lines read.
struct Seen {
    int plugin = 0;
    int end = 0;         // a good "end" line
    int endWritten = 0;  // an "end" line, good or refused: no "expected an 'end TIME' line" then
    int vehicle = 0;     // the last vehicle line
    // The "ini" lines, a block per "ini-for NAME" (those before any in a block for no name), and
    // the move lines: whose they are is known once the whole file has named its plug-ins.
    struct IniBlock {
        std::string plugin;  // "" for the lines before any "ini-for"
        int forLine = 0;
        std::string text;  // lines ending in CRLF
        std::vector<int> lines;
    };
    std::vector<IniBlock> inis;
    struct Move {
        bool sound;
        std::string plugin;
        std::string slots;  // in the chain's notation
        int line;
    };
    std::vector<Move> moves;
};

struct Statement {
    const char* word;
    void (*parse)(LineContext& context, Seen& seen);
    bool replay;  // a statement of the replay form (recording, call, keys, host, frame, lost, ended)
};

extern const Statement kStatements[];
extern const std::size_t kStatementCount;

// Parses one line (not an "ini" line) into the scenario; refuses a bad one with a BenchError.
void parseLine(Scenario& scenario, Seen& seen, const std::string& raw, int line);

// Cuts a comment: '#' at the start of the line or after a blank.
std::string withoutComment(const std::string& line);

}  // namespace bench
