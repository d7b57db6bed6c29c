/*
 * Turns script text into a list of commands, one per non-blank line, and stops at the first line
 * that does not parse. Text comes from a file through load_script or straight into parse_script,
 * which splits it into lines, cuts comments, tokenizes, and hands the tokens to parse_line. The
 * first token picks the command, and the argument helpers check count, range and spelling. A
 * helper that refuses its input throws LineError, which parse_script catches and turns into a
 * message with file and line number. Commands that take free text go back to the raw line through
 * token offsets, so spacing inside the text survives.
 */
#include "app/script_parser.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

#include "platform/from_chars.h"

namespace tg::app {

namespace {

// The value has quotes and escapes already resolved, while the offsets count raw characters,
// quotes included. The value's length therefore need not equal end minus begin, and rest_of must
// work from the offsets.
struct Token {
    std::string value;
    std::size_t begin;  // offsets in the line
    std::size_t end;
};

// Carries only the reason; the helpers that throw it do not know the file or line number, which
// parse_script puts in front.
struct LineError {
    std::string message;
};

// Counting '\r' as space lets files with CRLF line ends parse, because lines are split on '\n'
// alone and the '\r' stays at the end.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Cuts the comment off a line: a '#' outside quotes at its start or after a space.
std::string_view strip_comment(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // Skips the escaped character, so \" inside quotes does not end the quoted part and expose
        // a later '#'.
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            // Quote state decides whether '#' is text: Level #3 is cut to "Level ", while Level#3
            // and "Level #3" stay whole.
            quoted = !quoted;
        } else if (!quoted && c == '#' && (i == 0 || is_space(line[i - 1]))) {
            return line.substr(0, i);
        }
    }
    return line;
}

// Reads a quoted word starting at `i` (on the opening quote); returns false if unterminated.
bool read_quoted(std::string_view line, std::size_t& i, std::string& out) {
    for (++i; i < line.size(); ++i) {
        char c = line[i];
        // A backslash makes the next character literal, so \" gives a quote and \n gives the
        // letter n, not a line break. A backslash that ends the line is kept as text, and the
        // quote then counts as unterminated.
        if (c == '\\' && i + 1 < line.size()) {
            out += line[++i];
        } else if (c == '"') {
            // Leaves `i` just past the closing quote; tokenize continues from there, and rest_of
            // uses it to see whether anything follows.
            ++i;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

std::vector<Token> tokenize(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        // Trailing spaces end here without adding an empty token, so a blank line gives no tokens
        // at all. An empty token can come only from "".
        if (i >= line.size()) break;
        Token t{{}, i, i};
        if (line[i] == '"') {
            if (!read_quoted(line, i, t.value)) throw LineError{"a quote is not closed"};
        } else {
            while (i < line.size() && !is_space(line[i])) t.value += line[i++];
        }
        t.end = i;
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// Everything after token `after`, trimmed; a fully quoted rest is unquoted.
std::string rest_of(std::string_view line, const std::vector<Token>& tokens, std::size_t after) {
    // `after` counts from 0 with the command itself as token 0. For `type Menu/Name two  words`,
    // after = 1 starts behind the path and yields "two  words" with both spaces kept.
    std::size_t from = after < tokens.size() ? tokens[after].end : line.size();
    std::string_view rest = line.substr(std::min(from, line.size()));
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && is_space(rest.back())) rest.remove_suffix(1);
    if (rest.size() >= 2 && rest.front() == '"') {
        std::string out;
        std::size_t i = 0;
        // Unquotes only when the closing quote is the last character: "a b" becomes a b, but "a" b
        // is returned as written, quotes included.
        if (read_quoted(rest, i, out) && i == rest.size()) return out;
    }
    return std::string(rest);
}

double number_arg(const std::vector<Token>& t, std::size_t i, const char* what,
                  bool allow_negative) {
    if (i >= t.size()) throw LineError{std::string("missing ") + what};
    const std::string& s = t[i].value;
    double v = 0;
    auto [ptr, ec] = tg::from_chars(s.data(), s.data() + s.size(), v);
    // The conversion must consume the whole word, so 1.5s is refused because parsing stops at the
    // s. The isfinite test keeps an infinite or NaN value from reaching a command.
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
        throw LineError{std::string(what) + " must be a number, got \"" + s + "\""};
    if (!allow_negative && v < 0)
        throw LineError{std::string(what) + " must not be negative, got " + s};
    return v;
}

int count_arg(const std::vector<Token>& t, std::size_t i, const char* what) {
    if (i >= t.size()) throw LineError{std::string("missing ") + what};
    const std::string& s = t[i].value;
    int v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A number too large for int sets ec, so 3000000000 is refused instead of wrapping; so are 2.5
    // and -1.
    if (ec != std::errc() || ptr != s.data() + s.size() || v < 0)
        throw LineError{std::string(what) + " must be a whole number of 0 or more, got \"" + s +
                        "\""};
    return v;
}

// An empty quoted word counts as missing. The result refers into the token vector, so it is valid
// only while that vector lives and is unchanged.
const std::string& word_arg(const std::vector<Token>& t, std::size_t i, const char* what) {
    if (i >= t.size() || t[i].value.empty()) throw LineError{std::string("missing ") + what};
    return t[i].value;
}

std::string path_arg(const std::vector<Token>& t, std::size_t i) {
    const std::string& p = word_arg(t, i, "PATH");
    // split_path returns nothing when any name is empty, so /A, A/ and A//B are all refused at
    // parse time, before the script runs.
    if (split_path(p).empty())
        throw LineError{"\"" + p + "\" is not a path of names joined by '/'"};
    return p;
}

// The keys the game reads; a misspelt one would be held without anything hearing it.
constexpr std::string_view kKeyNames[] = {"brake", "horn", "left", "right", "throttle"};

std::string key_name_arg(const std::vector<Token>& t, std::size_t i) {
    const std::string& name = word_arg(t, i, "NAME");
    // Gathers the names passed over during the search; by the time the loop ends without a match
    // it holds the full list for the error.
    std::string known;
    for (std::string_view k : kKeyNames) {
        if (k == name) return name;
        known += (known.empty() ? "" : ", ") + std::string(k);
    }
    throw LineError{"unknown key \"" + name + "\" (" + known + ")"};
}

// Returns true for the first word and false for the second, so the argument order fixes what the
// command's flag means: `key horn down` sets it, `key horn up` clears it.
bool choice_arg(const std::vector<Token>& t, std::size_t i, const char* yes, const char* no) {
    std::string what = std::string(yes) + " or " + no;
    const std::string& w = word_arg(t, i, what.c_str());
    if (w == yes) return true;
    if (w == no) return false;
    throw LineError{"expected " + what + ", got \"" + w + "\""};
}

// `count` is how many tokens the command uses, its own name included, so t[count] is the first
// surplus one.
void no_more(const std::vector<Token>& t, std::size_t count) {
    if (t.size() > count) throw LineError{"unexpected \"" + t[count].value + "\" at the end"};
}

// The spelling picks the type: 5 is an integer, text:5 is the string "5", and absent gives an
// empty optional. A stored string that reads "absent" is written text:absent.
std::optional<Prefs::Value> pref_value(const std::string& v) {
    if (v == "absent") return std::nullopt;
    static constexpr std::string_view kText = "text:";
    if (v.rfind(kText, 0) == 0) return Prefs::Value(v.substr(kText.size()));
    std::int32_t n = 0;
    // Parsing into a 32-bit type makes the range check: 2147483647 passes, 2147483648 sets ec and
    // is refused.
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || ptr != v.data() + v.size())
        throw LineError{"VALUE must be a 32-bit integer, text:..., or absent, got \"" + v + "\""};
    return Prefs::Value(n);
}

Command parse_expect(std::string_view line, const std::vector<Token>& t) {
    Command c;
    const std::string& what = word_arg(t, 1, "what to expect");
    if (what == "pref") {
        c.verb = Verb::ExpectPref;
        c.path = word_arg(t, 2, "KEY");
        // The token count, not the text, shows whether a value was given; rest_of would return an
        // empty string in either case.
        if (t.size() < 4) throw LineError{"missing VALUE"};
        c.pref = pref_value(rest_of(line, t, 2));
    } else if (what == "active" || what == "inactive") {
        c.verb = Verb::ExpectActive;
        c.flag = what == "active";
        c.path = path_arg(t, 2);
        no_more(t, 3);
    } else if (what == "text") {
        c.verb = Verb::ExpectText;
        c.path = path_arg(t, 2);
        // A written "" still makes a fourth token, so an intended empty text passes and a
        // forgotten one is reported.
        if (t.size() < 4) throw LineError{"missing TEXT (write \"\" for an empty text)"};
        c.text = rest_of(line, t, 2);
    } else if (what == "sprite") {
        c.verb = Verb::ExpectSprite;
        c.path = path_arg(t, 2);
        c.text = word_arg(t, 3, "NAME");
        no_more(t, 4);
    } else if (what == "scene") {
        c.verb = Verb::ExpectScene;
        c.number = count_arg(t, 2, "N");
        no_more(t, 3);
    } else if (what == "timescale") {
        c.verb = Verb::ExpectTimescale;
        c.number = number_arg(t, 2, "V", false);
        no_more(t, 3);
    } else if (what == "sound") {
        c.verb = Verb::ExpectSound;
        c.text = word_arg(t, 2, "NAME");
        no_more(t, 3);
    } else if (what == "log") {
        c.verb = Verb::ExpectLog;
        if (t.size() < 3) throw LineError{"missing TEXT"};
        // Free text starts right after the word log, hence token 1 here where text and pref use
        // token 2, which holds their path or key.
        c.text = rest_of(line, t, 1);
    } else if (what == "ad" && t.size() == 3 && t[2].value == "callbacks-once") {
        // Must come before the general ad case, which would otherwise take callbacks-once as a
        // format name and complain that "shown" is missing.
        c.verb = Verb::ExpectAdCallbacksOnce;
    } else if (what == "ad") {
        c.verb = Verb::ExpectAd;
        c.text = word_arg(t, 2, "FORMAT");
        if (t.size() < 4 || t[3].value != "shown")
            throw LineError{"expected: expect ad FORMAT shown, or expect ad callbacks-once"};
        no_more(t, 4);
    } else {
        throw LineError{
            "unknown expectation \"" + what +
            "\" (pref, active, inactive, text, sprite, scene, timescale, sound, log, ad)"};
    }
    return c;
}

// Needs at least one token, and `t` must come from this same `line`, since rest_of applies the
// token offsets to it.
Command parse_line(std::string_view line, const std::vector<Token>& t) {
    const std::string& verb = t[0].value;
    Command c;
    if (verb == "frames") {
        c.verb = Verb::Frames;
        c.number = count_arg(t, 1, "N");
        no_more(t, 2);
    } else if (verb == "wait") {
        c.verb = Verb::Wait;
        c.number = number_arg(t, 1, "S", false);
        no_more(t, 2);
    } else if (verb == "wait-until") {
        const std::string& what = word_arg(t, 1, "active, inactive or ads-idle");
        if (what == "ads-idle") {
            c.verb = Verb::WaitAdsIdle;
            c.number = number_arg(t, 2, "S", false);
            no_more(t, 3);
        } else if (what == "active" || what == "inactive") {
            c.verb = Verb::WaitActive;
            c.flag = what == "active";
            c.path = path_arg(t, 2);
            c.number = number_arg(t, 3, "S", false);
            no_more(t, 4);
        } else {
            throw LineError{"expected active, inactive or ads-idle, got \"" + what + "\""};
        }
    } else if (verb == "press" || verb == "teleport") {
        c.verb = verb == "press" ? Verb::Press : Verb::Teleport;
        c.path = path_arg(t, 1);
        no_more(t, 2);
    } else if (verb == "type") {
        c.verb = Verb::Type;
        c.path = path_arg(t, 1);
        if (t.size() < 3) throw LineError{"missing TEXT (write \"\" for an empty text)"};
        c.text = rest_of(line, t, 1);
    } else if (verb == "drag") {
        c.verb = Verb::Drag;
        c.path = path_arg(t, 1);
        // Both offsets may be negative, unlike the times in wait and wait-until, so a drag can go
        // either way on each axis.
        c.number = number_arg(t, 2, "DX", true);
        c.number2 = number_arg(t, 3, "DY", true);
        no_more(t, 4);
    } else if (verb == "key") {
        c.verb = Verb::Key;
        c.path = key_name_arg(t, 1);
        c.flag = choice_arg(t, 2, "down", "up");
        no_more(t, 3);
    } else if (verb == "autopilot") {
        c.verb = Verb::Autopilot;
        c.flag = choice_arg(t, 1, "on", "off");
        no_more(t, 2);
    } else if (verb == "app") {
        c.verb = Verb::AppState;
        c.flag = choice_arg(t, 1, "background", "foreground");
        no_more(t, 2);
    } else if (verb == "ad") {
        c.verb = Verb::AdFault;
        if (t.size() < 2) throw LineError{"missing FAULT"};
        // The fault is passed on as one piece of text, and its wording is not checked here.
        c.text = rest_of(line, t, 0);
    } else if (verb == "expect") {
        // Replaces the whole command, so anything set on `c` before this point would be lost.
        c = parse_expect(line, t);
    } else if (verb == "screenshot") {
        c.verb = Verb::Screenshot;
        c.path = word_arg(t, 1, "FILE");
        no_more(t, 2);
    } else if (verb == "dump") {
        c.verb = Verb::Dump;
        const std::string& what = word_arg(t, 1, "prefs, tree or log");
        if (what != "prefs" && what != "tree" && what != "log")
            throw LineError{"expected prefs, tree or log, got \"" + what + "\""};
        c.path = what;
        no_more(t, 2);
    } else {
        throw LineError{"unknown command \"" + verb +
                        "\" (frames, wait, wait-until, press, type, drag, key, autopilot, "
                        "teleport, app, ad, expect, screenshot, dump)"};
    }
    return c;
}

}  // namespace

std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // Runs one step past the last character so that the end of the path closes the final name like
    // a '/'. For "A/B", i = 1 adds A and i = 3 adds B; an empty path returns nothing at i = 0.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (i == start) return {};
            names.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

ParsedScript parse_script(std::string_view text, std::string file) {
    ParsedScript out;
    out.script.file = file;
    int number = 0;
    std::size_t pos = 0;
    // The last line sets pos to size + 1, which ends the loop. Text that ends in '\n' gives one
    // more empty line, which is skipped as blank.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view raw =
            text.substr(pos, nl == std::string_view::npos ? text.size() - pos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // Counted before blank and comment lines are skipped, so reported numbers match the file,
        // starting at 1.
        ++number;
        std::string_view line = strip_comment(raw);
        try {
            auto tokens = tokenize(line);
            if (tokens.empty()) continue;
            Command c = parse_line(line, tokens);
            c.line = number;
            out.script.commands.push_back(std::move(c));
        } catch (const LineError& e) {
            // Commands from earlier lines are still in the result, so a caller has to look at the
            // error before using the script.
            out.error = file + ":" + std::to_string(number) + ": " + e.message;
            return out;
        }
    }
    return out;
}

ParsedScript load_script(const std::filesystem::path& file) {
    ParsedScript out;
    std::error_code ec;
    // The error_code form does not throw; a path that does not exist gives false and is reported
    // by the open below.
    if (std::filesystem::is_directory(file, ec)) {
        out.error = file.string() + ": is a directory, not a script file";
        return out;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out.error = file.string() + ": cannot read the script";
        return out;
    }
    // One byte more than the limit is enough to tell a file that is too large from one exactly at
    // the limit, without reading the rest.
    std::string text(kMaxScriptBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
        out.error = file.string() + ": the script is larger than " +
                    std::to_string(kMaxScriptBytes >> 20) + " MB";
        return out;
    }
    // A file shorter than the buffer sets eof and fail on a normal read, so testing the stream
    // itself would reject good scripts; bad is set only by a real read error.
    if (in.bad()) {
        out.error = file.string() + ": cannot read the script";
        return out;
    }
    return parse_script(text, file.string());
}

}  // namespace tg::app
