/*
 * Turns scenario text into a list of steps, stopping at the first bad line. parseScenario cuts the
 * text into lines and hands each to a single Parser, which drops the comment, takes words off the
 * front, resolves the time and passes the rest to the method for that action. On success these
 * methods end in add(), which appends the step and remembers its time for the next line, so the
 * lines must go through the same Parser in file order. Names and values are checked against the
 * variable table, so parsing needs no running plant.
 */
#include "tools/scenario.h"

#include <cstring>

#include "link/plant_variables.h"
#include "platform/trim.h"
#include "tools/values.h"

namespace konsivo::plant {

namespace {

// The carriage return counts as a blank, so files with CRLF line ends parse the same: the split at
// '\n' leaves a '\r' that trimming removes.
constexpr std::string_view Blanks = " \t\r";

bool isBlank(char c) { return Blanks.find(c) != std::string_view::npos; }

// Cuts a trailing " # comment", outside double quotes.
std::string_view stripComment(std::string_view s)
{
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A # counts only at the start or after a blank, so "a#b" stays whole while "a # b"
        // becomes "a ". A quote that is never closed protects the rest of the line.
        if (s[i] == '"')
            quoted = !quoted;
        else if (s[i] == '#' && !quoted && (i == 0 || isBlank(s[i - 1])))
            return s.substr(0, i);
    }
    return s;
}

// Splits off the first word of s.
std::string_view nextWord(std::string_view& s)
{
    // Advances the caller's view past the word, so repeated calls walk the line: " at 5 end"
    // yields "at" and leaves " 5 end". An empty result means nothing is left, which words() uses
    // as its stop.
    s = trimmed(s, Blanks);
    std::size_t n = 0;
    while (n < s.size() && !isBlank(s[n]))
        ++n;
    std::string_view w = s.substr(0, n);
    s.remove_prefix(n);
    return w;
}

std::vector<std::string_view> words(std::string_view s)
{
    std::vector<std::string_view> out;
    for (std::string_view w = nextWord(s); !w.empty(); w = nextWord(s))
        out.push_back(w);
    return out;
}

// Exact, case-sensitive search. The result points into the table itself, or is null when the name
// is unknown, so callers test it before use.
const PlantVariable* findVariable(std::string_view name)
{
    for (const PlantVariable& v : PlantVariables)
        if (name == v.name)
            return &v;
    return nullptr;
}

// Builds from the static table the description that parseValue expects, so a value can be checked
// without asking a plant for it.
LibshVarInfo infoOf(const PlantVariable& v)
{
    LibshVarInfo info{};
    // The struct was zeroed and the copy stops one byte short, so the name stays terminated even
    // when it is cut.
    std::strncpy(info.name, v.name, sizeof info.name - 1);
    info.type = v.type;
    // Bytes and doubles get their fixed sizes here; only the other types take the capacity from
    // the table.
    info.capacity = v.type == LIBSH_TYPE_BYTE ? 1 : v.type == LIBSH_TYPE_DOUBLE ? 8 : v.capacity;
    return info;
}

// Carries the state between lines: the list being filled and the time of the last accepted step.
// It holds the Scenario by reference, so that must outlive it.
class Parser {
public:
    explicit Parser(Scenario& out)
        : out_(out)
    {}

    // One line; false with error set when it is wrong.
    bool line(int number, std::string_view text, std::string& error)
    {
        // The comment goes first, because cutting it can leave blanks at the end that the trim
        // then removes.
        text = trimmed(stripComment(text), Blanks);
        if (text.empty())
            return true;
        Step step;
        step.line = number;
        std::string_view rest = text;
        if (nextWord(rest) != "at")
            return fail(error, "a step begins with \"at TIME\"");
        // The time is resolved before the action is looked at, so a line wrong in both reports the
        // time.
        std::string_view time = nextWord(rest);
        if (!parseTime(time, step.time, error))
            return false;
        std::string_view action = nextWord(rest);
        if (action.empty())
            return fail(error, "nothing to do at " + std::string(time));
        // set gets the unsplit rest because its value may contain blanks; splitting into words
        // would lose their exact number.
        if (action == "set")
            return set(step, rest, error);
        auto args = words(rest);
        if (action == "mixer")
            return mixer(step, args, error);
        if (action == "degree")
            return degree(step, args, error);
        if (action == "consistency")
            return consistency(step, args, error);
        if (action == "ramp")
            return ramp(step, args, error);
        if (action == "offline" || action == "online")
            return offline(step, action == "offline", args, error);
        if (action == "repeat")
            return repeat(step, args, error);
        // An end step is stored like the others and does not stop the parsing, so later lines are
        // still checked and added.
        if (action == "end") {
            step.action = Action::End;
            return args.empty() ? add(step) : fail(error, "end takes no arguments");
        }
        return fail(error,
                    "unknown action \"" + std::string(action) +
                        "\" (mixer, degree, consistency, ramp, set, offline, online, repeat, end)");
    }

private:
    // Returns false so that a caller can set the message and leave in one return statement.
    static bool fail(std::string& error, std::string message)
    {
        error = std::move(message);
        return false;
    }
    // The only place that appends a step and moves previous_ on. It moves from step, so callers
    // must be done with it.
    bool add(Step& step)
    {
        previous_ = step.time;
        out_.steps.push_back(std::move(step));
        return true;
    }

    bool parseTime(std::string_view text, double& t, std::string& error)
    {
        // The sign must be noted here, since parseNumber drops a leading +. After a step at 10,
        // "+2.5" gives 12.5 while "2.5" means 2.5 and is refused as too early.
        bool relative = !text.empty() && text.front() == '+';
        double v = 0;
        if (!parseNumber(text, v) || v < 0)
            return fail(error,
                        "the time must be seconds such as 12.5 or +2, not \"" + std::string(text) +
                            "\"");
        t = relative ? previous_ + v : v;
        // Equal times pass, so several steps can share one moment and keep their order in the
        // file. Before the first step previous_ is 0, which makes "+3" and "3" the same.
        if (t < previous_)
            return fail(error,
                        "time " + formatDouble(t) + " comes before the line above (" +
                            formatDouble(previous_) + "); steps go in order of time");
        return true;
    }

    bool count(const std::vector<std::string_view>& args, std::size_t n, const char* usage,
               std::string& error)
    {
        return args.size() == n ? true : fail(error, std::string("usage: at TIME ") + usage);
    }

    bool mixer(Step& step, const std::vector<std::string_view>& args, std::string& error)
    {
        if (!count(args, 1, "mixer on|off", error))
            return false;
        // Starts at 0, so "off" and "0" need no branch of their own; the second test only rejects
        // other words.
        unsigned char v = 0;
        if (args[0] == "on" || args[0] == "1")
            v = 1;
        else if (args[0] != "off" && args[0] != "0")
            return fail(error, "mixer is on or off, not \"" + std::string(args[0]) + "\"");
        step.action = Action::Mixer;
        step.value = {v};
        return add(step);
    }

    bool degree(Step& step, const std::vector<std::string_view>& args, std::string& error)
    {
        if (!count(args, 1, "degree N", error))
            return false;
        step.action = Action::Degree;
        // Going through the variable's own table entry applies the same type and range checks as a
        // set of that variable would.
        if (!parseValue(infoOf(plantVariable(Var::W_Consistency_Degree)), args[0], step.value,
                        error))
            return false;
        return add(step);
    }

    bool consistency(Step& step, const std::vector<std::string_view>& args, std::string& error)
    {
        if (!count(args, 1, "consistency VALUE", error))
            return false;
        step.action = Action::Consistency;
        // The number is kept as a double in step.to, the field that also holds a ramp's end;
        // step.value stays empty.
        if (!parseNumber(args[0], step.to))
            return fail(error, "consistency takes a number, not \"" + std::string(args[0]) + "\"");
        return add(step);
    }

    bool ramp(Step& step, const std::vector<std::string_view>& args, std::string& error)
    {
        if (!count(args, 3, "ramp FROM TO SECONDS", error))
            return false;
        step.action = Action::Ramp;
        // FROM may be above TO for a falling ramp, and a duration of 0 is accepted. Only a
        // negative duration is refused.
        if (!parseNumber(args[0], step.from) || !parseNumber(args[1], step.to) ||
            !parseNumber(args[2], step.seconds) || step.seconds < 0)
            return fail(error, "ramp takes two numbers and a duration of 0 seconds or more");
        return add(step);
    }

    bool set(Step& step, std::string_view rest, std::string& error)
    {
        std::string_view name = nextWord(rest);
        const PlantVariable* v = findVariable(name);
        if (!v)
            return fail(error, "no variable \"" + std::string(name) + "\" in the plant's table");
        std::string_view value = trimmed(rest, Blanks);
        // Removes one outer pair of quotes. The pair "" has size 2 and becomes an empty text here,
        // so only a value that is really missing reaches the usage error; a lone quote has size 1
        // and is kept as it stands.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        else if (value.empty())
            return fail(error, "usage: at TIME set NAME VALUE (\"\" for an empty text)");
        step.action = Action::Set;
        step.name = name;
        if (!parseValue(infoOf(*v), value, step.value, error))
            return false;
        return add(step);
    }

    // Serves both offline and online, which differ only in the action stored and the usage text.
    bool offline(Step& step, bool off, const std::vector<std::string_view>& args,
                 std::string& error)
    {
        if (!count(args, 1, off ? "offline NAME" : "online NAME", error))
            return false;
        if (!findVariable(args[0]))
            return fail(error, "no variable \"" + std::string(args[0]) + "\" in the plant's table");
        step.action = off ? Action::Offline : Action::Online;
        step.name = args[0];
        return add(step);
    }

    bool repeat(Step& step, const std::vector<std::string_view>& args, std::string& error)
    {
        if (args.empty() || args.size() > 2)
            return fail(error, "usage: at TIME repeat FROM [COUNT]");
        // The target must lie strictly before this step, so each round covers some time: "at 10
        // repeat 4" is accepted, "at 10 repeat 10" is not. step.time is already absolute, even
        // when written with a +.
        if (!parseNumber(args[0], step.from) || step.from < 0 || step.from >= step.time)
            return fail(error,
                        "repeat goes back to an earlier time, 0 or more and before " +
                            formatDouble(step.time));
        // Without a count, step.count keeps its default of -1, which stands for repeating for
        // ever.
        if (args.size() == 2) {
            double n = 0;
            if (!parseNumber(args[1], n) || n < 1 || n != double(int(n)) || n > 1e6)
                return fail(error, "the repeat count is a whole number from 1");
            step.count = int(n);
        }
        step.action = Action::Repeat;
        return add(step);
    }

    Scenario& out_;
    double previous_ = 0;
};

}  // namespace

bool parseScenario(std::string_view text, Scenario& out, std::string& error)
{
    // Old steps are dropped first. After a failure, out holds the steps from the lines before the
    // bad one, so callers should go by the return value.
    out.steps.clear();
    Parser parser(out);
    int number = 0;
    while (!text.empty() || number == 0) {
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the file.
        ++number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; the rest then becomes empty and ends the loop. A
        // newline at the very end adds no extra line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string message;
        if (!parser.line(number, line, message)) {
            error = "line " + std::to_string(number) + ": " + message;
            return false;
        }
        if (text.empty())
            break;
    }
    return true;
}

}  // namespace konsivo::plant
