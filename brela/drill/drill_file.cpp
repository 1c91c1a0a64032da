// Drill files. toml++ is compiled into this one source, header-only and without exceptions
// (see CMakeLists.txt): nothing of it shows in the installed headers, and a parse error comes
// back as a value. The reader refuses what the types and the format rule out, at the key or
// value concerned; what Drill::check() refuses is placed at the key that its text names.

#include <brela/drill/drill_file.h>
#include <brela/drill/drill_text.h>
#include <brela/trainer/trainer_command.h>

#include <toml++/toml.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace brela {

namespace {

// A drill file is a page of text; a larger one is a wrong file, not a drill.
constexpr std::size_t MAX_FILE_SIZE = 1024 * 1024;
// Text of the file repeated in an error is cut to this many bytes.
constexpr std::size_t MAX_ECHO = 40;

// Inclusive upper bound for each unum the file may hold; readInt() is given 1 as the lower one, so
// 0 and 12 are both refused.
constexpr int MAX_UNUM = 11;
// Inclusive limit for launch.after, whose smallest value is 1.
constexpr int MAX_LAUNCH_AFTER = 1000;
constexpr int MAX_CAPTURED_CYCLES = 1000;
// Shared by end.untouched and end.out_of_time; changing it moves the limit of both.
constexpr int MAX_TIME_LIMIT = 100000;

// Both the keys readArea() searches a table for and the whole key list of end.out_of_region.
// readPlacement(), readParking() and readBall() spell the same four names in their own key lists,
// and readArea() treats whatever is not spot, rectangle or circle as a ring, so a new form has to
// be added in all of these places.
const std::initializer_list<std::string_view> SPOT_FORMS = {"spot", "rectangle", "circle", "ring"};

// An error is one line whatever the file holds: control characters are written as escapes.
std::string oneLine(const std::string& text)
{
    static const char* const HEX = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative,
        // pass the test for less than 0x20 and be escaped. As unsigned, bytes from 0x80 up are
        // copied unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        }
        else if (c == '\t') {
            out += "\\t";
        }
        else if (u < 0x20 || u == 0x7f) {
            // Two hex digits, high half first: byte 0x1B gives HEX[1] and HEX[11], written as
            // \x1b.
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 0xf];
        }
        else {
            out += c;
        }
    }
    return out;
}

std::string shorten(std::string_view text)
{
    if (text.size() <= MAX_ECHO) {
        return std::string(text);
    }
    // The dots come on top of the limit: a text of 41 bytes comes out as 40 bytes and three dots,
    // 43 in all.
    return std::string(text.substr(0, MAX_ECHO)) + "...";
}

// Builds the dotted path that error messages begin with: "setup" and "bal" give "setup.bal". At
// the root the path is empty and the key stands alone, without a leading dot. Only the key is
// shortened, since it may be any text from the file.
std::string join(const std::string& path, std::string_view key)
{
    return path.empty() ? shorten(key) : path + '.' + shorten(key);
}

// Indices count from 0, as in at_path(), so the second player is "setup.players[1]".
std::string indexed(const std::string& path, std::size_t index)
{
    return path + '[' + std::to_string(index) + ']';
}

// Words for the "found ..." half of failType()'s message, article included. There is no default
// case, so a compiler that checks switches over enums can point out a node type added later.
const char* typeName(const toml::node& node)
{
    switch (node.type()) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a floating-point number";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    case toml::node_type::none:
        break;
    }
    return "nothing";
}

bool contains(std::initializer_list<std::string_view> names, std::string_view name)
{
    for (const std::string_view n : names) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

/*!
  toml++ 3.3 reaches a point marked unreachable (undefined behaviour) when it asks whether one
  of these characters is whitespace, which it does wherever a key or the end of a value may
  come. A drill file has no use for them outside comments, where nothing reads them: every
  string it takes (names, sides, modes, the say text) and every key it knows is ASCII. They are
  read as U+FFFD instead, a character of the same width for lines and columns, so that the same
  files are accepted and refused at the same places.
*/
bool parserFault(char32_t c)
{
    // U+00A0, U+3000 and U+FEFF fall outside these ranges: the first two are real whitespace
    // characters and the last is the byte order mark, and all three still reach the parser as they
    // are.
    return (0xA1 <= c && c <= 0x499) || (0x2C5E <= c && c <= 0x3057 && c != 0x3000) ||
           (0xFB26 <= c && c <= 0xFEFE);
}

//! the text, with each well-formed UTF-8 sequence of such a character replaced
std::string withoutParserFaults(const std::string& text)
{
    static const char REPLACEMENT[] = "\xEF\xBF\xBD";
    std::string out;
    // Everything before this offset has already been written to out. Unchanged text is copied in
    // runs, when the next replacement or the end is reached, not byte by byte.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b0 = static_cast<unsigned char>(text[i]);
        // Only lead bytes of two-byte (0xC2..0xDF) and three-byte (0xE0..0xEF) sequences matter,
        // because parserFault() names nothing above U+FFFF. ASCII, continuation bytes, 0xC0, 0xC1
        // and four-byte leads stay as they are.
        if (b0 < 0xC2 || b0 > 0xEF) {
            continue;
        }
        const std::size_t length = b0 < 0xE0 ? 2 : 3;
        // A sequence cut off by the end of the text is left for the parser. Stopping here skips
        // nothing: a three-byte lead with one byte after it leaves no room for another whole
        // sequence.
        if (i + length > text.size()) {
            break;
        }
        // The lead byte gives the top bits and each continuation byte six more. For C3 A9: 0xC3 &
        // 0x1F is 3, then (3 << 6) | 0x29 is 0xE9, which lies in the first range of parserFault()
        // and is replaced.
        char32_t c = b0 & (length == 2 ? 0x1F : 0x0F);
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char b = static_cast<unsigned char>(text[i + k]);
            valid = valid && (b & 0xC0) == 0x80;
            c = (c << 6) | (b & 0x3F);
        }
        // shortest forms only: an overlong one stays for the parser to refuse
        if (!valid || (length == 3 && c < 0x800) || !parserFault(c)) {
            // Goes on at the very next byte, not after the supposed sequence, so a good sequence
            // that follows a stray lead byte is still found.
            continue;
        }
        out.append(text, copied, i - copied);
        out += REPLACEMENT;
        copied = i + length;
        // The loop's own ++i adds the last step, which puts i on the first byte after the
        // sequence.
        i += length - 1;
    }
    // Zero can only mean that nothing was replaced, as any replacement sets copied to at least 2;
    // out is then still empty and the text itself is the result.
    if (copied == 0) {
        return text;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// Where a key that the whole file lacks is reported: its root table starts there. Editors and
// scripts that read FILE:LINE:COLUMN then still find a place.
constexpr toml::source_position FILE_START = {1, 1};

// Turns the text of one drill file into a Drill, or into one error with its place. The methods
// report through fail() rather than through exceptions, and ok() tells whether anything has gone
// wrong so far. The error is not cleared again, so each text needs a Reader of its own.
class Reader
{
private:
    // A reference, not a copy: the string given to the constructor must outlive the Reader.
    const std::string& M_file;
    std::string M_error;
    toml::source_position M_where; //!< line 0: the whole file

public:
    explicit Reader(const std::string& file)
        : M_file(file)
        , M_where()
    {}

    // An empty M_error is the only sign of success, so a text handed to fail() must not be empty.
    bool ok() const { return M_error.empty(); }

    // Gives FILE:LINE:COLUMN: and the error, or FILE: and the error while the line is 0. The
    // escaping covers the finished text, because the file name as well as the echoed keys and
    // strings may hold control characters.
    std::string message() const
    {
        std::string text = M_file + ':';
        if (M_where.line > 0) {
            text += std::to_string(M_where.line) + ':' + std::to_string(M_where.column) + ':';
        }
        return oneLine(text + ' ' + M_error);
    }

    // Three stages, each run only if the one before succeeded: parse, convert with readDrill(),
    // then Drill::check() on the complete drill. On failure drill may be half filled and is not to
    // be used.
    bool read(const std::string& text, Drill& drill)
    {
        // Errors that echo the file take their text from this copy, so a replaced character shows
        // up in them as U+FFFD.
        const std::string safe = withoutParserFaults(text);
        toml::parse_result result = toml::parse(std::string_view(safe), std::string_view(M_file));
        if (!result) {
            const toml::parse_error& e = result.error();
            fail(e.source().begin, "not TOML: " + std::string(e.description()));
            return false;
        }
        // root refers into result, as do the node and key pointers taken from it further down, so
        // result has to stay alive until placeCheck() is done.
        const toml::table& root = result.table();
        readDrill(root, drill);
        if (ok()) {
            placeCheck(root, drill.check());
        }
        return ok();
    }

private:
    // The first error wins and later ones are dropped. That is why callers may carry on for a few
    // steps after a failure: a follow-up error caused by a half-read value can't hide the real
    // one.
    void fail(const toml::source_position& where, const std::string& what)
    {
        if (ok()) {
            M_where = where;
            M_error = what;
        }
    }

    // Points at the value. Errors about a key itself, such as an unknown one, pass the key's own
    // position to the other overload instead.
    void fail(const toml::node& node, const std::string& what) { fail(node.source().begin, what); }

    void failType(const toml::node& node, const std::string& path, const char* expected)
    {
        fail(node, path + ": expected " + expected + ", found " + typeName(node));
    }

    // Drill::check() names the key first; the place is that key's value, or the nearest
    // enclosing one the file has, or the start of the file.
    void placeCheck(const toml::table& root, const std::string& problem)
    {
        if (problem.empty()) {
            return;
        }
        // The path is the text before the first ": ", or the whole text if there is none.
        std::string path = problem.substr(0, problem.find(": "));
        while (!path.empty()) {
            const toml::node_view<const toml::node> node = root.at_path(path);
            if (node) {
                fail(*node.node(), problem);
                return;
            }
            // Drops the last step of the path and tries again. If "setup.players[2].unum" is not
            // in the file, "setup.players[2]" is looked up, then "setup.players", then "setup";
            // when nothing is left the loop ends. The message itself keeps the full path.
            const std::string::size_type cut = path.find_last_of(".[");
            path.erase(cut == std::string::npos ? 0 : cut);
        }
        fail(FILE_START, problem);
    }

    //! refuses the key of t, in the file's order the first, that is not one of names
    bool knownKeys(const toml::table& t, const std::string& path,
                   std::initializer_list<std::string_view> names)
    {
        // toml++ keeps a table sorted by key, not in the order of the file, so all keys are looked
        // at and the source positions decide which unknown one came first.
        const toml::key* unknown = nullptr;
        for (auto&& [key, value] : t) {
            (void)value;
            if (!contains(names, key.str()) &&
                (!unknown || key.source().begin < unknown->source().begin)) {
                unknown = &key;
            }
        }
        if (unknown) {
            fail(unknown->source().begin, join(path, unknown->str()) + ": unknown key");
            return false;
        }
        return true;
    }

    // Returns null after recording the error, so a caller needs only to test the pointer and
    // leave.
    const toml::table* table(const toml::node& node, const std::string& path)
    {
        if (!node.is_table()) {
            failType(node, path, "a table");
            return nullptr;
        }
        return node.as_table();
    }

    //! the value of a key that must be there
    const toml::node* required(const toml::table& t, const std::string& path, const char* key)
    {
        // A missing key has no position of its own, so the error is placed at the table that lacks
        // it.
        const toml::node* node = t.get(key);
        if (!node) {
            fail(t, path + ": " + key + " is required");
        }
        return node;
    }

    // Like the other scalar readers, leaves out as it was when the value is refused, so an
    // optional key's default is not overwritten.
    void readBool(const toml::node& node, const std::string& path, bool& out)
    {
        if (!node.is_boolean()) {
            failType(node, path, "true or false");
            return;
        }
        out = node.as_boolean()->get();
    }

    void readString(const toml::node& node, const std::string& path, std::string& out)
    {
        if (!node.is_string()) {
            failType(node, path, "a string");
            return;
        }
        out = node.as_string()->get();
    }

    // Both limits are inclusive. A floating-point value is refused even if it is whole: 5.0 is not
    // taken for 5.
    void readInt(const toml::node& node, const std::string& path, int lo, int hi, int& out)
    {
        if (!node.is_integer()) {
            failType(node, path, "an integer");
            return;
        }
        // Compared as 64 bits before it is narrowed: 4294967297 would typically become 1 when cast
        // to a 32-bit int, and then pass as a valid unum.
        const std::int64_t value = node.as_integer()->get();
        if (value < lo || value > hi) {
            fail(node, path + ": " + std::to_string(value) + " is outside " + std::to_string(lo) +
                           ".." + std::to_string(hi));
            return;
        }
        out = static_cast<int>(value);
    }

    //! integers are accepted where a number is expected
    bool readNumber(const toml::node& node, const std::string& path, double& out)
    {
        if (node.is_integer()) {
            out = static_cast<double>(node.as_integer()->get());
            return true;
        }
        if (node.is_floating_point()) {
            const double value = node.as_floating_point()->get();
            // TOML has inf and nan as ordinary floating-point values, so they parse without error
            // and have to be refused here. Integers can't hold them and need no such test.
            if (!std::isfinite(value)) {
                fail(node, path + ": " + numberText(value) + " is not a finite number");
                return false;
            }
            out = value;
            return true;
        }
        failType(node, path, "a number");
        return false;
    }

    //! [a, b] of two numbers; what names the pair in the error
    bool readPair(const toml::node& node, const std::string& path, const char* what, double& a,
                  double& b)
    {
        // as_array() gives null for any other type, so this is both the type test and the
        // conversion.
        const toml::array* array = node.as_array();
        if (!array) {
            failType(node, path, what);
            return false;
        }
        if (array->size() != 2) {
            fail(node, path + ": expected " + what + ", found " + std::to_string(array->size()) +
                           (array->size() == 1 ? " value" : " values"));
            return false;
        }
        // The second number is read only if the first was good, so a may already be set when this
        // returns false; callers use the pair only on true. The index goes into the path: a string
        // as y of setup.ball.spot is reported at setup.ball.spot[1].
        return readNumber(*array->get(0), indexed(path, 0), a) &&
               readNumber(*array->get(1), indexed(path, 1), b);
    }

    bool readPoint(const toml::node& node, const std::string& path, Vector2D& out)
    {
        double x = 0.0;
        double y = 0.0;
        if (!readPair(node, path, "a point [x, y]", x, y)) {
            return false;
        }
        // Reached only with both coordinates read; out is never left with a new x and an old y.
        out.assign(x, y);
        return true;
    }

    bool readRange(const toml::node& node, const std::string& path, double& lo, double& hi)
    {
        const toml::array* array = node.as_array();
        // An empty array would otherwise get readPair()'s message about 0 values. Arrays of any
        // other wrong length, and values that are no array, still go there.
        if (array && array->empty()) {
            fail(node, path + ": an empty range: expected [min, max]");
            return false;
        }
        return readPair(node, path, "a range [min, max]", lo, hi);
    }

    // Matches exactly, case included: "Left" is refused. "any" becomes NEUTRAL only where the
    // caller allows it; elsewhere it ends in the error like any unknown word.
    void readSide(const toml::node& node, const std::string& path, bool any_allowed, SideID& out)
    {
        if (!node.is_string()) {
            failType(node, path,
                     any_allowed ? "\"left\", \"right\" or \"any\"" : "\"left\" or \"right\"");
            return;
        }
        const std::string& text = node.as_string()->get();
        if (text == "left") {
            out = LEFT;
        }
        else if (text == "right") {
            out = RIGHT;
        }
        else if (any_allowed && text == "any") {
            out = NEUTRAL;
        }
        else {
            fail(node, path + ": \"" + shorten(text) + "\" is not a side (" +
                           (any_allowed ? "left, right or any" : "left or right") + ')');
        }
    }

    //! { side = "left" | "right", unum = 1..11 }, both required
    void readPlayer(const toml::node& node, const std::string& path, PlayerRef& out)
    {
        const toml::table* t = table(node, path);
        if (!t || !knownKeys(*t, path, {"side", "unum"})) {
            return;
        }
        // Both keys are looked up before either is read; if both are missing, only the message
        // about side is kept.
        const toml::node* side = required(*t, path, "side");
        const toml::node* unum = required(*t, path, "unum");
        if (side && unum) {
            readSide(*side, path + ".side", false, out.side);
            readInt(*unum, path + ".unum", 1, MAX_UNUM, out.unum);
        }
    }

    //! the one spot form of t; false when it has none
    bool readArea(const toml::table& t, const std::string& path, bool spot_allowed, Area& out)
    {
        // form and node point into t, which outlives this call. They are set together and stay
        // null when no key of t is a spot form.
        const toml::key* form = nullptr;
        const toml::node* node = nullptr;
        for (auto&& [key, value] : t) {
            if (!contains(SPOT_FORMS, key.str())) {
                continue;
            }
            if (form) {
                // the later of the two in the file is the one too many
                const toml::key& later = form->source().begin < key.source().begin ? key : *form;
                fail(later.source().begin, path + ": " + std::string(form->str()) + " and " +
                                               std::string(key.str()) +
                                               " exclude each other: give one spot form");
                return false;
            }
            form = &key;
            node = &value;
        }
        if (!form) {
            // No error is recorded here: whether a missing form matters is up to the caller.
            // readRequiredArea() refuses it, readBall() doesn't.
            return false;
        }
        const std::string form_path = join(path, form->str());
        if (form->str() == "spot") {
            if (!spot_allowed) {
                fail(form->source().begin,
                     form_path + ": a region needs a rectangle, a circle or a ring");
                return false;
            }
            Vector2D spot;
            if (readPoint(*node, form_path, spot)) {
                out = Area::point(spot);
            }
            // True means that a form was found, not that it was read well. With a bad value the
            // error is already recorded, and callers have to ask ok() as well.
            return true;
        }
        const toml::table* shape = table(*node, form_path);
        if (!shape) {
            return true;
        }
        if (form->str() == "rectangle") {
            const toml::node* min = nullptr;
            const toml::node* max = nullptr;
            Vector2D lo;
            Vector2D hi;
            // Each step runs only if the one before succeeded, so min and max are not null by the
            // time they are dereferenced, and the corners are compared only when both were read.
            if (knownKeys(*shape, form_path, {"min", "max"}) &&
                (min = required(*shape, form_path, "min")) &&
                (max = required(*shape, form_path, "max")) &&
                readPoint(*min, form_path + ".min", lo) && readPoint(*max, form_path + ".max", hi))
            {
                // Area::rectangle would swap the corners; a file's swapped corners are a mistake
                if (hi.x < lo.x || hi.y < lo.y) {
                    fail(*node, form_path + ": an inverted range: max " + pointText(hi) +
                                    " is below min " + pointText(lo));
                }
                out = Area::rectangle(lo, hi);
            }
            return true;
        }
        // Circle and ring have the same two keys and share the checks up to the center. They
        // differ in the radius: one number for a circle, an array [min, max] for a ring.
        const toml::node* center = nullptr;
        const toml::node* radius = nullptr;
        Vector2D c;
        if (!knownKeys(*shape, form_path, {"center", "radius"}) ||
            !(center = required(*shape, form_path, "center")) ||
            !(radius = required(*shape, form_path, "radius")) ||
            !readPoint(*center, form_path + ".center", c))
        {
            return true;
        }
        if (form->str() == "circle") {
            double r = 0.0;
            if (readNumber(*radius, form_path + ".radius", r)) {
                out = Area::circle(c, r);
            }
        }
        else {
            double r_min = 0.0;
            double r_max = 0.0;
            if (readRange(*radius, form_path + ".radius", r_min, r_max)) {
                out = Area::ring(c, r_min, r_max);
            }
        }
        return true;
    }

    void readRequiredArea(const toml::table& t, const std::string& path, bool spot_allowed,
                          Area& out)
    {
        // readArea() also returns false after refusing two forms or a spot in a region. The test
        // of ok() limits this message to the case where no form was there at all.
        if (!readArea(t, path, spot_allowed, out) && ok()) {
            fail(t, path + (spot_allowed ? ": needs one spot form: spot, rectangle, circle or ring"
                                         : ": needs a rectangle, a circle or a ring"));
        }
    }

    void readFacing(const toml::table& t, const std::string& path, Facing& out)
    {
        // face is optional; without it out keeps the value it came with.
        const toml::node* node = t.get("face");
        if (!node) {
            return;
        }
        const std::string face_path = path + ".face";
        if (node->is_string() && node->as_string()->get() == "ball") {
            out = Facing::towardsBall();
        }
        else if (node->is_number()) {
            double angle = 0.0;
            // The result needs no test: on inf or nan the angle stays 0.0 and the recorded error
            // rejects the whole file.
            readNumber(*node, face_path, angle);
            out = Facing::towardsAngle(angle);
        }
        else if (node->is_array()) {
            Vector2D point;
            if (readPoint(*node, face_path, point)) {
                out = Facing::towardsPoint(point);
            }
        }
        else if (node->is_string()) {
            fail(*node, face_path + ": \"" + shorten(node->as_string()->get()) +
                            "\" is not a facing: \"ball\", an angle or a point");
        }
        else {
            failType(*node, face_path, "\"ball\", an angle or a point");
        }
    }

    void readDrill(const toml::table& root, Drill& drill)
    {
        // Unknown keys come first, so a misspelt key is named as such: with "nmae" for name the
        // error is about nmae, not about a missing name.
        if (!knownKeys(root, "", {"name", "start", "signals", "setup", "launch", "end"})) {
            return;
        }
        // Doesn't go through required(), which would start its message with an empty path.
        const toml::node* name = root.get("name");
        if (!name) {
            fail(FILE_START, "name: a drill needs one");
            return;
        }
        readString(*name, "name", drill.name);
        // From here on each part is read only while ok() holds. With errors in several parts, the
        // one reported is the first in the order of this method, which need not be the first in
        // the file.
        if (const toml::node* start = root.get("start"); start && ok()) {
            std::string how;
            // If start is not a string, how stays empty and the last branch below calls fail()
            // again; the type error recorded first is the one that is kept.
            readString(*start, "start", how);
            if (how == "at_once") {
                drill.start = Drill::Start::AT_ONCE;
            }
            else if (how == "after_end") {
                drill.start = Drill::Start::AFTER_END;
            }
            else {
                fail(*start, "start: \"" + shorten(how) +
                                 "\" is not a way to start: \"at_once\" or \"after_end\"");
            }
        }
        if (const toml::node* signals = root.get("signals"); signals && ok()) {
            readBool(*signals, "signals", drill.signals);
        }
        if (const toml::node* setup = root.get("setup"); setup && ok()) {
            if (const toml::table* t = table(*setup, "setup")) {
                readSetup(*t, drill);
            }
        }
        if (const toml::node* launch = root.get("launch"); launch && ok()) {
            if (const toml::table* t = table(*launch, "launch")) {
                // The presence of the table switches the launch on: an empty [launch] does so too,
                // and the other settings keep their defaults.
                drill.launch.enabled = true;
                readLaunch(*t, drill.launch);
            }
        }
        if (const toml::node* end = root.get("end"); end && ok()) {
            if (const toml::table* t = table(*end, "end")) {
                readEnd(*t, drill.end);
            }
        }
    }

    void readSetup(const toml::table& t, Drill& drill)
    {
        if (!knownKeys(t, "setup", {"recover", "play_mode", "say", "ball", "players", "park"})) {
            return;
        }
        if (const toml::node* node = t.get("recover")) {
            readBool(*node, "setup.recover", drill.recover);
        }
        if (const toml::node* node = t.get("play_mode"); node && ok()) {
            std::string mode;
            readString(*node, "setup.play_mode", mode);
            // ok() keeps a failed readString() from being taken further: mode would then be empty
            // and be looked up as a name. "none" is handled before the lookup and stands for
            // PM_Null, no mode.
            if (ok() && mode == "none") {
                drill.play_mode = PM_Null;
            }
            else if (ok() && !playModeFromName(mode, drill.play_mode)) {
                fail(*node, "setup.play_mode: \"" + shorten(mode) +
                                "\" is not a play mode a trainer can set");
            }
        }
        if (const toml::node* node = t.get("say"); node && ok()) {
            readString(*node, "setup.say", drill.say);
        }
        if (const toml::node* node = t.get("players"); node && ok()) {
            readList(*node, "setup.players", [&](const toml::table& p, const std::string& path) {
                PlayerPlacement placement;
                readPlacement(p, path, placement);
                // Added even if readPlacement() failed. That does no harm, as readList() stops
                // after this item and the drill is discarded with the error.
                drill.players.push_back(placement);
            });
        }
        if (const toml::node* node = t.get("park"); node && ok()) {
            readList(*node, "setup.park", [&](const toml::table& p, const std::string& path) {
                Parking parking;
                readParking(p, path, parking);
                drill.parking.push_back(parking);
            });
        }
        if (const toml::node* node = t.get("ball"); node && ok()) {
            if (const toml::table* ball = table(*node, "setup.ball")) {
                readBall(*ball, drill.ball);
            }
        }
    }

    //! an array of tables ([[setup.players]] or an array of inline tables)
    template<typename Each>
    void readList(const toml::node& node, const std::string& path, Each each)
    {
        const toml::array* array = node.as_array();
        if (!array) {
            failType(node, path, "an array of tables");
            return;
        }
        // Testing ok() in the loop ends it at the first bad item, so nothing is read after an
        // error.
        for (std::size_t i = 0; i < array->size() && ok(); ++i) {
            const std::string item_path = indexed(path, i);
            if (const toml::table* item = table(*array->get(i), item_path)) {
                each(*item, item_path);
            }
        }
    }

    void readPlacement(const toml::table& t, const std::string& path, PlayerPlacement& out)
    {
        if (!knownKeys(t, path,
                       {"side", "unum", "goalie", "spot", "rectangle", "circle", "ring", "face"})) {
            return;
        }
        // side and unum are both looked up before either value is read, so a missing unum is
        // reported even if the side is wrong as well.
        const toml::node* side = required(t, path, "side");
        const toml::node* unum = side ? required(t, path, "unum") : nullptr;
        if (!side || !unum) {
            return;
        }
        readSide(*side, path + ".side", false, out.player.side);
        if (ok()) {
            readInt(*unum, path + ".unum", 1, MAX_UNUM, out.player.unum);
        }
        if (const toml::node* goalie = t.get("goalie"); goalie && ok()) {
            readBool(*goalie, path + ".goalie", out.goalie);
        }
        if (ok()) {
            // A player has to be given a place; a spot is allowed here, unlike in
            // end.out_of_region.
            readRequiredArea(t, path, true, out.area);
        }
        if (ok()) {
            readFacing(t, path, out.facing);
        }
    }

    // Same layout as a player's placement but for a whole side: there is no unum and no goalie,
    // and those keys are refused as unknown.
    void readParking(const toml::table& t, const std::string& path, Parking& out)
    {
        if (!knownKeys(t, path, {"side", "spot", "rectangle", "circle", "ring", "face"})) {
            return;
        }
        if (const toml::node* side = required(t, path, "side")) {
            readSide(*side, path + ".side", false, out.side);
        }
        if (ok()) {
            readRequiredArea(t, path, true, out.area);
        }
        if (ok()) {
            readFacing(t, path, out.facing);
        }
    }

    void readBall(const toml::table& t, BallPlacement& out)
    {
        const std::string path = "setup.ball";
        if (!knownKeys(t, path,
                       {"spot", "rectangle", "circle", "ring", "at_player", "offset", "velocity"}))
        {
            return;
        }
        // Unlike a player, the ball may come without a spot form, as at_player can place it
        // instead. has_area means something only together with ok().
        const bool has_area = readArea(t, path, true, out.area);
        const toml::node* at_player = t.get("at_player");
        if (ok() && at_player) {
            if (has_area) {
                fail(*at_player, "setup.ball.at_player: the ball is at a player or at a spot "
                                 "form, not both");
                return;
            }
            readPlayer(*at_player, "setup.ball.at_player", out.at_player);
        }
        if (const toml::node* offset = t.get("offset"); offset && ok()) {
            // Tests the presence of the key, so offset goes with at_player in whichever order the
            // file has them. A velocity has no such condition.
            if (!at_player) {
                fail(*offset, "setup.ball.offset: an offset is from at_player's spot; there is "
                              "no at_player");
                return;
            }
            readPoint(*offset, "setup.ball.offset", out.offset);
        }
        if (const toml::node* velocity = t.get("velocity"); velocity && ok()) {
            readPoint(*velocity, "setup.ball.velocity", out.velocity);
        }
    }

    void readLaunch(const toml::table& t, Launch& out)
    {
        if (!knownKeys(t, "launch",
                       {"after", "at_player", "at", "speed_min", "speed_max", "deviation",
                        "restart_on_touch"}))
        {
            return;
        }
        // No ok() is needed for the first key: knownKeys() has just passed, so no error can be
        // pending.
        if (const toml::node* node = t.get("after")) {
            readInt(*node, "launch.after", 1, MAX_LAUNCH_AFTER, out.after_cycles);
        }
        const toml::node* at_player = t.get("at_player");
        const toml::node* at = t.get("at");
        if (at_player && at && ok()) {
            // The two keys are a conflict only as a pair, so the error goes to whichever value the
            // file has second.
            const toml::node& later =
                at_player->source().begin < at->source().begin ? *at : *at_player;
            fail(later, "launch: at and at_player exclude each other: aim at one");
            return;
        }
        if (at_player && ok()) {
            // Records which target was chosen; with at alone the flag keeps its default and only
            // target_point is set.
            out.at_player = true;
            readPlayer(*at_player, "launch.at_player", out.target_player);
        }
        if (at && ok()) {
            readPoint(*at, "launch.at", out.target_point);
        }
        if (const toml::node* node = t.get("speed_min"); node && ok()) {
            readNumber(*node, "launch.speed_min", out.speed_min);
        }
        if (const toml::node* node = t.get("speed_max"); node && ok()) {
            // 0 is the C++ way to say "the server's"; in a file that is leaving the key out
            if (readNumber(*node, "launch.speed_max", out.speed_max) && !(out.speed_max > 0.0)) {
                fail(*node, "launch.speed_max: " + numberText(out.speed_max) +
                                " is not above 0 (leave it out for the server's maximum)");
            }
        }
        if (const toml::node* node = t.get("deviation"); node && ok()) {
            readRange(*node, "launch.deviation", out.deviation_min, out.deviation_max);
        }
        if (const toml::node* node = t.get("restart_on_touch"); node && ok()) {
            readBool(*node, "launch.restart_on_touch", out.restart_on_touch);
        }
    }

    // Each condition is optional and keeps its default when its key is missing. For captured,
    // reached and out_of_region the presence of the table switches the condition on, and its keys
    // give the details.
    void readEnd(const toml::table& t, EndConditions& out)
    {
        if (!knownKeys(t, "end",
                       {"goal", "captured", "reached", "untouched", "out_of_bounds",
                        "out_of_region", "out_of_time", "stopped"}))
        {
            return;
        }
        if (const toml::node* node = t.get("goal")) {
            readBool(*node, "end.goal", out.goal);
        }
        if (const toml::node* node = t.get("captured"); node && ok()) {
            const std::string path = "end.captured";
            const toml::table* captured = table(*node, path);
            if (captured && knownKeys(*captured, path, {"side", "cycles"})) {
                out.captured = true;
                // side is required and must be left or right; cycles is optional and keeps its
                // default.
                if (const toml::node* side = required(*captured, path, "side")) {
                    readSide(*side, path + ".side", false, out.captured_side);
                }
                if (const toml::node* cycles = captured->get("cycles"); cycles && ok()) {
                    readInt(*cycles, path + ".cycles", 1, MAX_CAPTURED_CYCLES, out.captured_cycles);
                }
            }
        }
        if (const toml::node* node = t.get("reached"); node && ok()) {
            const std::string path = "end.reached";
            const toml::table* reached = table(*node, path);
            if (reached && knownKeys(*reached, path, {"side", "unum"})) {
                // Both keys are optional here, so readPlayer() would be too strict: an empty table
                // is accepted and leaves reached_by at its defaults. This is also the one place
                // where the side may be "any".
                out.reached = true;
                if (const toml::node* side = reached->get("side")) {
                    readSide(*side, path + ".side", true, out.reached_by.side);
                }
                if (const toml::node* unum = reached->get("unum"); unum && ok()) {
                    readInt(*unum, path + ".unum", 1, MAX_UNUM, out.reached_by.unum);
                }
            }
        }
        if (const toml::node* node = t.get("untouched"); node && ok()) {
            readInt(*node, "end.untouched", 1, MAX_TIME_LIMIT, out.untouched);
        }
        if (const toml::node* node = t.get("out_of_bounds"); node && ok()) {
            readBool(*node, "end.out_of_bounds", out.out_of_bounds);
        }
        if (const toml::node* node = t.get("out_of_region"); node && ok()) {
            const std::string path = "end.out_of_region";
            const toml::table* region = table(*node, path);
            // spot passes as a known key and is then refused by readArea(), whose message says
            // what a region needs instead of calling the key unknown.
            if (region && knownKeys(*region, path, SPOT_FORMS)) {
                out.out_of_region = true;
                readRequiredArea(*region, path, false, out.region);
            }
        }
        if (const toml::node* node = t.get("out_of_time"); node && ok()) {
            readInt(*node, "end.out_of_time", 1, MAX_TIME_LIMIT, out.time_limit);
        }
        if (const toml::node* node = t.get("stopped"); node && ok()) {
            readBool(*node, "end.stopped", out.stopped);
        }
    }
};

// The whole file, or the system's reason why not.
bool readWhole(const std::string& path, std::string& text, std::string& reason)
{
    // Binary mode, so that no platform translates line ends and the parser gets the bytes as they
    // are.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof(buffer), file);
        text.append(buffer, n);
        // Checked after each block, so a huge or endless source is given up after at most one
        // block more than the limit. A file of exactly 1048576 bytes still passes.
        if (text.size() > MAX_FILE_SIZE) {
            reason =
                "larger than " + std::to_string(MAX_FILE_SIZE / 1024) + " KiB: not a drill file";
            ok = false;
            break;
        }
        // A short block means the end of the file or an error, and ferror() tells them apart. A
        // file whose size is a multiple of the buffer takes one more round, which reads 0 bytes.
        // On Linux a directory can be opened but not read, and is reported here.
        if (n < sizeof(buffer)) {
            if (std::ferror(file)) {
                // Taken before fclose(), which may change errno.
                reason = std::strerror(errno);
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    return ok;
}

} // namespace

bool readDrillText(const std::string& text, const std::string& path, Drill& drill,
                   std::string& error)
{
    try {
        // Read into a local drill, so the caller's is replaced only by one that is complete and
        // has passed Drill::check(). On failure the caller's drill is as before; on success error
        // is not touched.
        Drill read;
        // path serves only to name the text in messages; nothing is opened here.
        Reader reader(path);
        if (!reader.read(text, read)) {
            error = reader.message();
            return false;
        }
        drill = std::move(read);
        return true;
    }
    catch (const std::exception& e) {
        // For what is thrown outside the Reader's own errors, such as std::bad_alloc. No place in
        // the text is known then, so the message has the path alone.
        error = oneLine(path + ": " + e.what());
    }
    catch (...) {
        error = oneLine(path + ": cannot be read");
    }
    return false;
}

bool readDrillFile(const std::string& path, Drill& drill, std::string& error)
{
    try {
        std::string text;
        std::string reason;
        if (!readWhole(path, text, reason)) {
            // The file could not be read, so there is no line or column to give, only the path and
            // the reason.
            error = oneLine(path + ": cannot be read: " + reason);
            return false;
        }
        // From here the result, the error text and the rule that drill changes only on success are
        // those of readDrillText().
        return readDrillText(text, path, drill, error);
    }
    catch (const std::exception& e) {
        error = oneLine(path + ": " + e.what());
    }
    return false;
}

} // namespace brela
