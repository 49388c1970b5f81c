// junctiometer-cli calc: the calculator console's line interpreter, line by line.
#include <QString>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "console/line_interpreter.h"

namespace {

const char kUsage[] =
    "Usage: junctiometer-cli calc [-e LINE]... [--json]\n"
    "\n"
    "Hands each line (the -e lines in order, else every line of standard input) to the\n"
    "calculator's line interpreter and prints each answer on its own line. Variables,\n"
    "display formats, the angle unit and the solver's tolerances carry over from line\n"
    "to line. A failing line prints its \"! ...\" answer and the next line runs; the exit\n"
    "status is 0. \"exit\" and \"quit\" answer \"done.\" and stop reading; \"save\" and\n"
    "\"new\" answer \"done.\" and do nothing else.\n"
    "\n"
    "Examples: 2*(3+4)   a=2   3*a   speed=3   sin(30)   unit deg   x^2-2->0   set ?\n"
    "\n"
    "  -e LINE   a line to interpret (repeatable)\n"
    "  --json    {\"answers\": [...]} instead of text\n";

// The application commands of the command line: exit stops reading, save and new
// have nothing to act on.
// The interpreter takes lines of at most 250 characters (750 bytes of UTF-8):
// a standard-input line is read up to this many bytes and the rest of it
// skipped, so that a huge line costs no memory. What is kept is still too long,
// and the line answers as any over-long line does.
constexpr size_t kMaxLineBytes = 1024;

// Reads the next line of `in` without its line feed, keeping at most
// kMaxLineBytes + 1 bytes of it. False at the end of the input.
bool readLine(std::FILE* in, std::string& line) {
    line.clear();
    bool any = false;
    flockfile(in);
    for (int c = getc_unlocked(in); c != EOF; c = getc_unlocked(in)) {
        any = true;
        if (c == '\n') break;
        if (line.size() <= kMaxLineBytes) line.push_back(static_cast<char>(c));
    }
    funlockfile(in);
    return any;
}

class CalcCommands : public ApplicationCommands {
public:
    void exitApplication() override { exitRequested = true; }
    void saveDocument() override {}
    void newDocument() override {}
    bool exitRequested = false;
};

int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream&) {
    cli::Args args(argv, {"-e"}, {});
    if (!args.positional().empty())
        throw cli::UsageError{"unexpected argument '" + args.positional().front() +
                              "' (give lines with -e or on standard input)"};
    const std::vector<std::string> given = args.values("-e");
    const bool json = args.json();

    CalculatorState state;
    CalcCommands commands;
    LineInterpreter interpreter(state, &commands);
    std::vector<std::string> answers;

    // Interprets one line; false once the interpreter asked to stop.
    auto interpret = [&](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        QString answer;
        interpreter.run(QString::fromStdString(line), answer);
        const std::string text = answer.toStdString();
        if (json) {
            answers.push_back(text);
        } else {
            out << text << '\n';
            out.flush();
        }
        return !commands.exitRequested;
    };

    if (!given.empty()) {
        for (const std::string& line : given)
            if (!interpret(line)) break;
    } else {
        std::string line;
        while (readLine(stdin, line))
            if (!interpret(line)) break;
    }

    if (json) {
        cli::Json j(out);
        j.beginObject().key("answers").beginArray();
        for (const std::string& a : answers) j.value(a);
        j.endArray().endObject();
        out << '\n';
    }
    return cli::kExitOk;
}

const cli::CliRegistration registration({"calc", "interpret calculator lines", kUsage, run});

}  // namespace
