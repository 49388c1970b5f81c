/*
 * Drives LineInterpreter one line at a time through run() against a fresh CalculatorState and a
 * RecordingCommands, then checks the answer text, the success flag and the numeric result. The
 * Interpreter fixture's ask helper also checks two rules after every line: the status code is back
 * at 0, and any failed line answers with text that starts with "! ". State carries over from line
 * to line within a test, so each expectAnswers list is an ordered script. Variables, named slots,
 * formats, angle unit and solver settings all persist this way. The last test feeds random lines
 * to show that every input gets a bounded answer.
 */
#include "console/line_interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Failure answers are compared as whole strings; each starts with "! ", as ask demands of any
// failed line.
const QString kInvalid = QStringLiteral("! Invalid expression.");
const QString kNotSet = QStringLiteral("! Variable not set.");
const QString kReserved = QStringLiteral("! Name reserved.");
const QString kNameInvalid =
    QStringLiteral("! Variable name not valid. Choose another variable name.");
const QString kChooseAnother = QStringLiteral("! Variable not set. Choose another variable name.");
const QString kCannotSolve =
    QStringLiteral("! Cannot solve equation. Try to change the initial guess (a and b).");

// Stands in for the application: each command is logged as a short string in call order, so tests
// can check which commands ran and how often.
struct RecordingCommands : ApplicationCommands {
    void exitApplication() override { calls.push_back("exit"); }
    void saveDocument() override { calls.push_back("save"); }
    void newDocument() override { calls.push_back("new"); }
    // Both format strings go into one entry, for example "formats %.15f %.9e" after "format long".
    void displayFormatsChanged(const QString& fixed, const QString& sci) override {
        calls.push_back(("formats " + fixed + " " + sci).toStdString());
    }
    std::vector<std::string> calls;
};

struct Reply {
    bool ok;
    QString answer;
    double result;
};

class Interpreter : public ::testing::Test {
protected:
    Reply ask(const QString& line, LineInterpreter::Mode mode = LineInterpreter::Mode::Full,
              const QString& format = QString()) {
        // The result starts at -1 rather than 0, so a later expectation of 0 shows that run writes
        // the result even when the line fails.
        Reply r{false, QString(), -1};
        r.ok = interpreter.run(line, r.answer, &r.result, format, mode);
        // A line must not leave an error status pending, or the next line would start from it.
        EXPECT_EQ(state.status.code, 0) << "status left pending by " << line.toStdString();
        EXPECT_TRUE(r.ok || r.answer.startsWith(QStringLiteral("! "))) << r.answer.toStdString();
        return r;
    }
    QString answer(const QString& line) { return ask(line).answer; }

    // Runs lines in order; each must give its answer.
    void expectAnswers(std::initializer_list<std::pair<const char*, QString>> lines) {
        // Lines share the fixture's state, so a later line sees variables and settings from
        // earlier ones.
        for (const auto& [line, expected] : lines) {
            SCOPED_TRACE(line);
            EXPECT_EQ(answer(QString::fromUtf8(line)), expected);
        }
    }

    // Members are built in declaration order, so state and commands exist before interpreter takes
    // them.
    CalculatorState state;
    RecordingCommands commands;
    LineInterpreter interpreter{state, &commands};
};

TEST_F(Interpreter, RefusesLinesOfWrongLength) {
    // Lengths 0, 1 and 251 are all refused, with 0 written as the result.
    for (const QString& line : {QString(), QStringLiteral("7"), QString(251, u'1')}) {
        SCOPED_TRACE(line.size());
        Reply r = ask(line);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.answer, kInvalid);
        EXPECT_EQ(r.result, 0);
    }
    // 125 ones: 249 characters; a blank makes the line 250 long but not the text.
    QString sum = QStringLiteral("1");
    // One "1" plus 124 times "+1" gives 249 characters that sum to 125.
    for (int i = 0; i < 124; ++i) sum += QStringLiteral("+1");
    EXPECT_EQ(answer(sum), QStringLiteral("125"));
    EXPECT_EQ(answer(sum + u' '), QStringLiteral("125"));
    EXPECT_EQ(answer(sum + QStringLiteral("+")), kInvalid);  // 250 without blanks
}

TEST_F(Interpreter, ComputesExpressions) {
    // 2^3^2 is 64, so ^ groups from the left; -2^2 is 4, so the sign binds first; 7.9%2.9 is 1,
    // which matches 7%2 on whole parts. Results show 9 decimals, large values go to a trimmed
    // exponent form, 1/0 gives the infinity sign and 0/0 gives "?".
    expectAnswers({
        {"2*(3+4)", "14"},
        {"2^3^2", "64"},
        {"-2^2", "4"},
        {"7.9%2.9", "1"},
        {"10 % 4", "2"},
        {"1/3", "0.333333333"},
        {"1e-3*2", "0.002"},
        {"1E-3*2", "0.002"},
        {"2e5/4", "5e+4"},
        {"12345.6", "1.23456e+4"},
        {"pi", "3.141592654"},
        {"2*pi", "6.283185307"},
        {"_q", "1.60218e-19"},
        {"_e+1", "1"},
        {"sqrt(2)*sqrt(2)", "2"},
        {"1/0", QStringLiteral(u"\u221E")},
        {"0/0", "?"},
        {"help me", kInvalid},
        {"2*-3", kInvalid},
        {"kB", kInvalid},
    });
    // Checks the numeric result that run hands back, not only the text.
    Reply r = ask(QStringLiteral("hypot(3,4)"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result, 5);
}

TEST_F(Interpreter, AnswersCommandWords) {
    // The release answer joins these two fields with one blank.
    state.identity.releaseDate = QStringLiteral("Dec 30 2012");
    state.identity.releaseTime = QStringLiteral("01:21:10");
    expectAnswers({
        {"help", "For help, please click on the Help menu."},
        {"HELP", "For help, please click on the Help menu."},
        {"name", "Junctiometer"},
        {"version", "2.0.4"},
        {"Version", "2.0.4"},
        {"libmath version", "2.4.8"},
        {"libplot version", "2.4.8"},
        {"libfile version", "2.4.8"},
        {"release", "Dec 30 2012 01:21:10"},
        {"description", "Current-Voltage Characteristic Analysis software."},
        {"copyright", state.identity.notice},
        {"author", state.identity.author},
        {"tol ?", "1e-9"},
        {"iter ?", "256"},
        {"unit ?", "angle unit: radian."},
        {"set ?", "variable not set."},
        {"stop", "done."},
        {"format auto", "done."},
    });
    // The author text spans more than one line.
    EXPECT_TRUE(state.identity.author.contains(u'\n'));
    EXPECT_TRUE(state.autoFormat);
    // None of these words calls the application, so only exit, quit, save, new and the format
    // words do.
    EXPECT_TRUE(commands.calls.empty());
    // A command word is the whole line, blanks included.
    EXPECT_EQ(answer(QStringLiteral(" help")), kInvalid);
    EXPECT_EQ(answer(QStringLiteral("unit  ?")), kInvalid);
}

TEST_F(Interpreter, IssuesApplicationCommandsThroughTheSeam) {
    // exit and QUIT both log "exit", so quit is another spelling of the same command.
    expectAnswers({{"exit", "done."}, {"QUIT", "done."}, {"save", "done."}, {"new", "done."}});
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"exit", "exit", "save", "new"}));

    // With no ApplicationCommands, run still succeeds and answers "done.".
    LineInterpreter alone(state);  // no application: the commands only answer
    QString a;
    EXPECT_TRUE(alone.run(QStringLiteral("exit"), a));
    EXPECT_EQ(a, QStringLiteral("done."));
}

TEST_F(Interpreter, CalculationsOnlyModeRunsNoCommandWords) {
    // A document's stored formula or pasted text must not end the program.
    const auto calc = LineInterpreter::Mode::CalculationsOnly;
    // Every command word, including the read-only queries, is refused as an invalid expression in
    // this mode.
    for (const char* line : {"exit", "quit", "save", "new", "format long", "unit deg", "stop",
                             "unset a", "set ?", "tol ?", "help", "version"}) {
        SCOPED_TRACE(line);
        Reply r = ask(QString::fromUtf8(line), calc);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.answer, kInvalid);
    }
    EXPECT_TRUE(commands.calls.empty());
    // Nothing changed: the fixed format keeps its default and the angle unit stays radian.
    EXPECT_EQ(state.fixedFormat, QStringLiteral("%.9f"));
    EXPECT_EQ(state.angleUnit(), ML_ANGLE_RADIAN);
    // Calculations still work.
    EXPECT_EQ(ask(QStringLiteral("a=5"), calc).answer, QStringLiteral("5"));
    EXPECT_EQ(ask(QStringLiteral("a*2"), calc).result, 10);
}

TEST_F(Interpreter, FormatCommandsChangeTheAnswers) {
    // format long gives 15 decimals and short gives 9, while the exponent form goes from 5 to 9
    // digits and back. Each switch reports its pair of formats once through displayFormatsChanged.
    expectAnswers({
        {"format long", "done."},
        {"1/3", "0.333333333333333"},
        {"1e5/3", "3.333333333e+4"},
        {"format short", "done."},
        {"1/3", "0.333333333"},
        {"1e5/3", "3.33333e+4"},
    });
    EXPECT_EQ(commands.calls,
              (std::vector<std::string>{"formats %.15f %.9e", "formats %.9f %.5e"}));
}

TEST_F(Interpreter, WritesWithAGivenFormat) {
    // A format passed to run takes the place of the state's format for that line only.
    Reply r = ask(QStringLiteral("1/3"), LineInterpreter::Mode::Full, QStringLiteral("%.3f"));
    EXPECT_EQ(r.answer, QStringLiteral("0.333"));
    EXPECT_DOUBLE_EQ(r.result, 1.0 / 3);
    EXPECT_EQ(
        ask(QStringLiteral("1/3"), LineInterpreter::Mode::Full, QStringLiteral("%.2e")).answer,
        QStringLiteral("3.33e-1"));
    // A format that is not one floating conversion is never handed to printf.
    EXPECT_EQ(
        ask(QStringLiteral("1/3"), LineInterpreter::Mode::Full, QStringLiteral("%s%n")).answer,
        QStringLiteral("0.333"));
}

TEST_F(Interpreter, AngleUnitCommands) {
    // Both short and long unit names are accepted. In grad, 100 is a right angle, so sin(100) is
    // 1.
    expectAnswers({
        {"unit deg", "done."},
        {"unit ?", "angle unit: degree."},
        {"sin(90)", "1"},
        {"cos(90)", "0"},
        {"asin(1)", "90"},
        {"unit grad", "done."},
        {"unit ?", "angle unit: grad."},
        {"sin(100)", "1"},
        {"unit radian", "done."},
        {"unit ?", "angle unit: radian."},
        {"unit degree", "done."},
        {"unit rad", "done."},
        {"cos(pi)", "-1"},
    });
}

TEST_F(Interpreter, SingleLetterVariables) {
    // "a=" with nothing after it reads the variable, and "A" reads the same slot. "set ?" lists
    // the set names in slot order, separated by commas. Reading an unset lower-case letter fails,
    // but an upper-case one in an expression reads as 0.
    expectAnswers({
        {"a=2", "2"},
        {"3*a", "6"},
        {"a=", "2"},
        {"A=", "2"},
        {"set ?", "a"},
        {"b = a + 1", "3"},
        {"set ?", "a,b"},
        {"2*c", kNotSet},
        {"c=", kNotSet},
        {"c=d", kNotSet},
        {"2*x", kNotSet},
        {"x+1", kNotSet},
        {"2*D", "0"},  // upper-case letters are not checked, but read lower-cased
        {"unset a", "done."},
        {"a=", kNotSet},
        {"3*a", kNotSet},
    });
    // The answer text and the returned result agree, both giving 3.
    EXPECT_EQ(ask(QStringLiteral("b=")).result, 3);
    // A failed line changes no variable.
    EXPECT_EQ(answer(QStringLiteral("b=2*(")), kInvalid);
    EXPECT_EQ(answer(QStringLiteral("b=")), QStringLiteral("3"));
}

TEST_F(Interpreter, ExponentLetterAndVariableE) {
    // Once e is set, "e-1" is still read as number syntax and fails, while e*1e2 is the variable
    // times 100.
    expectAnswers({
        {"e=1", "1"},
        {"2*e", "2"},
        {"e-1", kInvalid},  // read as an exponent form
        {"e*1e2", "100"},
    });
}

TEST_F(Interpreter, NamedVariablesTakeSlotsInOrder) {
    // Each new name takes the next free letter slot, starting at a: speed takes a and rate takes
    // b. A letter whose slot holds a name cannot be assigned, but it can still be read. After
    // unset, the name is unknown (kInvalid) and its letter is merely unset, so a=7 works again.
    expectAnswers({
        {"speed=3", "3"},
        {"speed*2", "6"},
        {"a=", "3"},
        {"speed=", "3"},
        {"a=1", kChooseAnother},
        {"set ?", "speed"},
        {"rate=4", "4"},
        {"b=", "4"},
        {"speed*rate", "12"},
        {"speed2=5", "5"},
        {"speed2+speed", "8"},
        {"myspeed=1", "1"},
        {"myspeed+speed", "4"},  // a name inside another name is not that name
        {"unset speed", "done."},
        {"speed*2", kInvalid},
        {"speed=", kInvalid},
        {"a=", kNotSet},
        {"a=7", "7"},
        {"set ?", "a,rate,speed2,myspeed"},
    });
    // Four names have been given out, so the next one, fresh, takes the fifth slot, e, as the
    // following line shows.
    EXPECT_EQ(state.namedCount, 4);  // unset does not give the place back
    EXPECT_EQ(answer(QStringLiteral("fresh=1")), QStringLiteral("1"));
    EXPECT_EQ(answer(QStringLiteral("e=")), QStringLiteral("1"));
}

TEST_F(Interpreter, RefusesBadNames) {
    // Names start with a letter, hold only letters and digits, and have at most 15 characters. pi
    // and an underscore with one letter are reserved, while an underscore with two letters is
    // simply not a valid name.
    const std::pair<const char*, QString> cases[] = {
        {"_k=1", kReserved},
        {"_x=1", kReserved},
        {"pi=3", kReserved},
        {"_kk=1", kNameInvalid},
        {"2a=1", kNameInvalid},
        {"a1.5=1", kNameInvalid},
        {"ab_c=1", kNameInvalid},
        {"=5", kNameInvalid},
        {"abcdefghijklmnop=1", kNameInvalid},  // 16 characters: longer than a slot name
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(answer(QString::fromUtf8(line)), expected);
    }
    // No refused name used up a slot.
    EXPECT_EQ(state.namedCount, 0);
    EXPECT_EQ(answer(QStringLiteral("abcdefghijklmno=1")), QStringLiteral("1"));
    // A 16-character name was never stored, so reading it is an unknown name, not an unset
    // variable.
    EXPECT_EQ(answer(QStringLiteral("abcdefghijklmnop=")), kInvalid);
}

TEST_F(Interpreter, TwentySeventhNamedVariableDropsTheFirst) {
    // var1 to var26 fill the slots a to z.
    for (int i = 1; i <= 26; ++i) ASSERT_TRUE(ask(QStringLiteral("var%1=%1").arg(i)).ok);
    EXPECT_EQ(state.namedCount, 26);
    // The 27th name drops var1 and moves every other name down one slot: var2 now reads as a,
    // var26 as y, and var27 takes z.
    expectAnswers({
        {"var27=27", "27"},
        {"var1=", kInvalid},
        {"var2=", "2"},
        {"a=", "2"},
        {"y=", "26"},
        {"z=", "27"},
        {"var27+var26", "53"},
    });
    EXPECT_EQ(state.namedCount, 26);
}

TEST_F(Interpreter, ListsSetVariablesUpToTheAnswerLimit) {
    // Each name is "abcdefghijklm", one letter from a to z, then "z": 15 characters.
    for (int i = 0; i < 26; ++i) {
        const QString name = QStringLiteral("abcdefghijklm%1").arg(QChar(u'a' + i)) + u'z';
        ASSERT_TRUE(ask(name + QStringLiteral("=1")).ok);
    }
    // Names of 15 characters are added while the listing holds at most 221
    // characters: 14 of them, then "...".
    const QString list = answer(QStringLiteral("set ?"));
    EXPECT_TRUE(list.startsWith(QStringLiteral("abcdefghijklmaz,abcdefghijklmbz,")));
    EXPECT_TRUE(list.endsWith(QStringLiteral("abcdefghijklmnz,...")));
    EXPECT_EQ(list.size(), 14 * 16 + 3);
    EXPECT_LE(list.size(), LineInterpreter::kMaxAnswer);
}

TEST_F(Interpreter, UnsetOfAnUnknownNameFails) {
    // Unset of a name that was never set fails like an invalid expression.
    Reply r = ask(QStringLiteral("unset nothing"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.answer, kInvalid);
}

TEST_F(Interpreter, FailedFirstAssignmentLeavesTheNameUnset) {
    // The failed first assignment still binds speed to a slot, so later reads say "not set" rather
    // than "invalid", and speed=speed+1 cannot use the slot's old value.
    expectAnswers({
        {"a=2", "2"},
        {"speed=2*(", kInvalid},
        {"speed=", kNotSet},
        // The name holds slot a, whose old value is no value of speed.
        {"speed*2", kNotSet},
        {"speed=speed+1", kNotSet},
        {"speed=5", "5"},
        {"speed*2", "10"},
    });
}

TEST_F(Interpreter, SolverSettings) {
    // An out-of-range tol or maxiter is echoed but ignored: 5000, 512 and 1 leave the old value.
    // 100.7 is cut to 100. Settings are read with "?", not with "name=".
    expectAnswers({
        {"a=2", "2"},
        {"tol=1e-6", "1e-6"},
        {"tol ?", "1e-6"},
        {"tol=5000", "5000"},
        {"tol ?", "1e-6"},
        {"maxiter=512", "512"},
        {"iter ?", "256"},
        {"maxiter=100.7", "100.7"},
        {"iter ?", "100"},
        {"maxiter=1", "1"},
        {"iter ?", "100"},
        {"reltol=0.01", "0.01"},
        {"tol=", kInvalid},
    });
    EXPECT_EQ(state.status.rel_tolerance, 0.01);
    // Settings take no variable slot: a keeps its value and no name is used up.
    EXPECT_EQ(answer(QStringLiteral("a=")), QStringLiteral("2"));
    EXPECT_EQ(answer(QStringLiteral("set ?")), QStringLiteral("a"));
    EXPECT_EQ(state.namedCount, 0);
}

TEST_F(Interpreter, SolvesEquationsBetweenAAndB) {
    // An equation "expression->0" is solved for x, with a and b as the two starting guesses. The
    // answer shows x and the residual y, and stores both as variables.
    expectAnswers({{"a=1", "1"}, {"b=2", "2"}});
    Reply r = ask(QStringLiteral("x^2-2->0"));
    ASSERT_TRUE(r.ok) << r.answer.toStdString();
    EXPECT_NEAR(r.result, std::sqrt(2.0), 1e-9);
    EXPECT_TRUE(r.answer.startsWith(QStringLiteral("x = 1.414213562   y = ")))
        << r.answer.toStdString();
    EXPECT_NEAR(ask(QStringLiteral("y=")).result, 0, 1e-8);
    EXPECT_EQ(ask(QStringLiteral("x=")).result, r.result);
    EXPECT_EQ(state.calc.equation.size(), 0u);  // the equation code is released

    // The guesses need not bracket the root: the bracket grows.
    expectAnswers({{"a=0", "0"}, {"b=0.5", "0.5"}});
    r = ask(QStringLiteral("x^2 - 2 -> 0"));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.result, std::sqrt(2.0), 1e-9);
    // Degrees apply inside equations too; constants and functions may be used.
    expectAnswers({{"unit deg", "done."}, {"a=10", "10"}, {"b=80", "80"}});
    r = ask(QStringLiteral("sin(x)-0.5->0"));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.result, 30, 1e-7);
    r = ask(QStringLiteral("x*_k-2*_k->0"));
    ASSERT_TRUE(r.ok) << r.answer.toStdString();
    EXPECT_NEAR(r.result, 2, 1e-7);
}

TEST_F(Interpreter, EquationFailures) {
    // Equal guesses give no interval, so the solve fails. An equation must contain x and no other
    // variable, and it must compile: x^-2 fails like 2*-3.
    expectAnswers({
        {"a=0", "0"},
        {"b=0", "0"},
        {"x^2-2->0", kCannotSolve},
        {"a->0", kInvalid},     // no x
        {"x^-2->0", kInvalid},  // does not compile
        {"x+a->0", kInvalid},   // only x is allowed
        {"b=1", "1"},
        {"x^2+1->0", kCannotSolve},      // no real root: the bracket never closes
        {"sqrt(x)+1->0", kCannotSolve},  // no value to bracket with
        {"x=", kNotSet},                 // failed solves set nothing
    });
}

TEST_F(Interpreter, StopClearsTheOperationFlag) {
    // "STOP" is matched without regard to case and clears the flag even while an operation runs.
    state.operationInProgress = true;
    EXPECT_EQ(answer(QStringLiteral("STOP")), QStringLiteral("done."));
    EXPECT_FALSE(state.operationInProgress);
}

TEST_F(Interpreter, ResetVariablesForgetsNamesAndValues) {
    // resetVariables forgets values and names alike, and slot a takes back its own letter as its
    // name.
    expectAnswers({{"speed=3", "3"}, {"b=4", "4"}});
    state.resetVariables();
    EXPECT_EQ(state.namedCount, 0);
    expectAnswers({{"set ?", "variable not set."}, {"speed*1", kInvalid}, {"a=", kNotSet}});
    EXPECT_EQ(state.slot('a').name, QStringLiteral("a"));
}

TEST_F(Interpreter, AnyLineGivesAnAnswer) {
    // Lines of any characters up to the length limit: an answer, never a crash.
    const QString alphabet = QStringLiteral("0123456789+-*/%^()=,. _>aAbxyzeEpi?") + QChar(0) +
                             QChar(0xE9) + QChar(0xD800) + QChar(0x2003);
    // A fixed seed makes the 3000 lines the same on every run; the update is a linear congruential
    // step.
    unsigned seed = 99;
    for (int round = 0; round < 3000; ++round) {
        QString line;
        seed = seed * 1103515245u + 12345u;
        // Lengths run from 0 to 259, so some lines pass the 250-character limit.
        const int n = static_cast<int>((seed >> 16) % 260);
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            line += alphabet[static_cast<qsizetype>((seed >> 16) % alphabet.size())];
        }
        QString a;
        const bool ok = interpreter.run(line, a);
        ASSERT_TRUE(ok || a.startsWith(QStringLiteral("! "))) << a.toStdString();
        // No answer, even for a random line, may be longer than kMaxAnswer.
        ASSERT_LE(a.size(), LineInterpreter::kMaxAnswer);
        ASSERT_EQ(state.status.code, 0);
    }
}

}  // namespace
