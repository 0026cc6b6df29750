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
