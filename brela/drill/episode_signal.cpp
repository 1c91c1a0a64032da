/*
 * Renders episode signals as text, checks beforehand that a drill's names and lengths fit them,
 * and reads them back. The writers share the templates putHead, putShort and putEnd, which push
 * pieces into a sink: one appends to a string, the other fills a fixed buffer and reports its
 * result through finish(). Reading moves a Cursor over the fields in the order they were written
 * and gives up at the first that does not hold. The kind names, the name rule and the number
 * widths are shared between these parts, so a change of format must reach writer, reader and
 * length count together.
 */
#include <brela/drill/episode_signal.h>

#include <brela/drill/drill.h>
#include <brela/drill/outcome.h>

#include <climits>
#include <cstring>

namespace brela {

namespace {

// Stands for a missing outcome, side or unum. The length count relies on its four characters being
// wider than "l", "r" or a two-digit unum.
const char* const NONE = "none";
// In the order of EpisodeSignal::Kind: episodeSignalKindName indexes by the enum's value, while
// the writers and the reader use 0, 1 and 2 directly.
const char* const KIND_NAMES[] = {"setup", "launch", "end"};

// The widest forms of each number: an int episode and 10 digits of cycles.
const std::size_t EPISODE_WIDTH = 10;
// Ten digits go exactly up to EPISODE_SIGNAL_MAX_CYCLES, so for cycles the reader's digit limit is
// its range check too.
const std::size_t CYCLES_WIDTH = 10;

// Appends to a reused string: no allocation once its capacity suffices.
class StringSink
{
private:
    std::string& M_out;

public:
    explicit StringSink(std::string& out)
        : M_out(out)
    {
        // The old text goes before the drill name is read, so the target must not be the very
        // string that holds that name.
        M_out.clear();
    }
    void put(const char* text, std::size_t n) { M_out.append(text, n); }
};

// Appends to a caller's buffer, keeping room for the terminating zero.
class BufferSink
{
private:
    char* M_buf;
    std::size_t M_size;
    std::size_t M_length;
    // Once set it stays set: a short piece that would still fit after a dropped one must not be
    // added, or the text would have a hole in it.
    bool M_overflow;

public:
    BufferSink(char* buf, std::size_t size)
        : M_buf(buf)
        , M_size(size)
        , M_length(0)
        , M_overflow(buf == nullptr || size == 0)
    {}

    void put(const char* text, std::size_t n)
    {
        // M_length stays below M_size, so the subtraction cannot wrap. The test is >= and not > to
        // save a byte for the zero: with size 10 and 6 bytes written, a piece of 3 fits and a
        // piece of 4 does not.
        if (M_overflow || n >= M_size - M_length) {
            M_overflow = true;
            return;
        }
        std::memcpy(M_buf + M_length, text, n);
        M_length += n;
    }

    std::size_t finish()
    {
        // Tested before M_overflow, which is set for these buffers as well: here there is no byte
        // to put even the empty text's zero in.
        if (M_buf == nullptr || M_size == 0) {
            return 0;
        }
        if (M_overflow) {
            M_buf[0] = '\0';
            return 0;
        }
        M_buf[M_length] = '\0';
        return M_length;
    }
};

template<typename Sink>
void putText(Sink& sink, const char* text)
{
    sink.put(text, std::strlen(text));
}

// Fills the array from its end, as the digits come out lowest first, then sends the used tail in
// one piece. A long long needs at most 19 digits and a sign, which 24 bytes hold.
template<typename Sink>
void putNumber(Sink& sink, long long value)
{
    char digits[24];
    char* p = digits + sizeof(digits);
    // in unsigned arithmetic, so that the most negative value has a magnitude too
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    // The body runs once even for zero, which therefore gives "0" and not an empty field.
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0) {
        *--p = '-';
    }
    sink.put(p, static_cast<std::size_t>(digits + sizeof(digits) - p));
}

template<typename Sink>
void putHead(Sink& sink, const std::string& drill, int episode, const char* kind)
{
    putText(sink, "(drill ");
    sink.put(drill.data(), drill.size());
    putText(sink, " episode ");
    putNumber(sink, episode);
    sink.put(" ", 1);
    putText(sink, kind);
}

template<typename Sink>
void putShort(Sink& sink, const std::string& drill, int episode, const char* kind)
{
    putHead(sink, drill, episode, kind);
    sink.put(")", 1);
}

// Writes all five fields after the kind whatever is known, since the reader finds them by
// position. Without a known side the unum is dropped too, because the reader refuses a unum that
// has no side.
template<typename Sink>
void putEnd(Sink& sink, const std::string& drill, int episode, const char* outcome, SideID side,
            int unum, long long cycles)
{
    putHead(sink, drill, episode, KIND_NAMES[2]);
    sink.put(" ", 1);
    putText(sink, outcome ? outcome : NONE);
    const bool known_side = side == LEFT || side == RIGHT;
    sink.put(" ", 1);
    putText(sink, !known_side ? NONE : side == LEFT ? "l" : "r");
    sink.put(" ", 1);
    if (known_side && unum >= 1 && unum <= MAX_PLAYER) {
        putNumber(sink, unum);
    }
    else {
        putText(sink, NONE);
    }
    sink.put(" ", 1);
    putNumber(sink, cycles);
    sink.put(")", 1);
}

// A name that can stand as one field of a signal: printable ASCII, none of what cuts the
// text (':' '='), makes the server refuse it ('"') or splits the fields (blank, parentheses).
bool nameChar(unsigned char c)
{
    return c > ' ' && c < 0x7f && c != '(' && c != ')' && c != '"' && c != ':' && c != '=';
}

// Why c cannot stand in a name; null when it can.
const char* nameCharProblem(unsigned char c)
{
    // The characters with a reason of their own come first, so what is left for the nameChar test
    // is control characters, DEL and bytes from 0x80 up.
    if (c == ':' || c == '=') {
        return "would cut the text the players hear";
    }
    if (c == '"') {
        return "would make the server refuse the say";
    }
    if (c == ' ' || c == '(' || c == ')') {
        return "would break the signal's fields";
    }
    if (!nameChar(c)) {
        return "is not a printable ASCII character";
    }
    return nullptr;
}

// A name in an error line: whole when short, its beginning otherwise, and a '?' for each byte
// that could break the line.
std::string quotedName(const std::string& name)
{
    const std::size_t shown = 40;
    // A name of 40 characters is shown whole; one of 41 keeps its first 37 and gets "...", so the
    // shown part stays within 40.
    const std::size_t kept = name.size() <= shown ? name.size() : shown - 3;
    std::string out = "'";
    for (std::size_t i = 0; i < kept; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        out += (c >= ' ' && c < 0x7f) ? name[i] : '?';
    }
    if (kept < name.size()) {
        out += "...";
    }
    return out + "'";
}

std::string nameProblem(const char* what, const std::string& name)
{
    if (name.empty()) {
        return std::string(what) + " is empty: an episode signal needs one";
    }
    for (const char ch : name) {
        // Through unsigned char, since a plain char may be negative from 0x80 up and the shift
        // below would then index outside HEX. A tab, for example, is shown as "byte 0x09".
        const unsigned char c = static_cast<unsigned char>(ch);
        const char* const problem = nameCharProblem(c);
        if (problem) {
            std::string shown;
            if (c > ' ' && c < 0x7f) {
                shown = std::string("'") + ch + "'";
            }
            else if (c == ' ') {
                shown = "a blank";
            }
            else {
                static const char HEX[] = "0123456789abcdef";
                shown = std::string("byte 0x") + HEX[c >> 4] + HEX[c & 0xf];
            }
            return std::string(what) + " " + quotedName(name) +
                   " cannot go into an episode signal: " + shown + " " + problem;
        }
    }
    return std::string();
}

// Reading: a cursor over the text, every step bounded by its end.
class Cursor
{
private:
    const char* M_p;
    const char* M_end;

public:
    Cursor(const char* text, std::size_t size)
        : M_p(text)
        , M_end(text + size)
    {}

    bool atEnd() const { return M_p == M_end; }
    std::size_t left() const { return static_cast<std::size_t>(M_end - M_p); }
    const char* pos() const { return M_p; }

    // Moves on only after a full match. The reader depends on this for the unum, where it tries
    // "none" first and then reads a number from the same place.
    bool literal(const char* text)
    {
        const std::size_t n = std::strlen(text);
        if (left() < n || std::memcmp(M_p, text, n) != 0) {
            return false;
        }
        M_p += n;
        return true;
    }

    //! a run of name characters, at least one
    bool token(const char*& begin, std::size_t& length)
    {
        begin = M_p;
        // nameChar excludes blanks and parentheses, so the run ends by itself at the next
        // separator.
        while (M_p != M_end && nameChar(static_cast<unsigned char>(*M_p))) {
            ++M_p;
        }
        length = static_cast<std::size_t>(M_p - begin);
        return length > 0;
    }

    //! a decimal number of at most max_digits digits, without sign or leading zero
    bool number(std::size_t max_digits, unsigned long long& value)
    {
        const char* begin = M_p;
        value = 0;
        while (M_p != M_end && *M_p >= '0' && *M_p <= '9') {
            // Reached only with one more digit at hand than allowed. With the limits used here, at
            // most 10 digits, value cannot overflow.
            if (static_cast<std::size_t>(M_p - begin) == max_digits) {
                return false;
            }
            value = value * 10 + static_cast<unsigned long long>(*M_p - '0');
            ++M_p;
        }
        const std::size_t digits = static_cast<std::size_t>(M_p - begin);
        // "0" passes, "07" does not, and neither does an empty run.
        return digits > 0 && !(digits > 1 && *begin == '0');
    }
};

bool fail(const char** why, const char* reason)
{
    if (why) {
        *why = reason;
    }
    return false;
}

// The token points into the text and has no terminating zero, so the lengths are compared before
// the bytes.
bool sameToken(const char* begin, std::size_t length, const char* word)
{
    return std::strlen(word) == length && std::memcmp(begin, word, length) == 0;
}

} // namespace

void writeSetupSignal(std::string& out, const std::string& drill, int episode)
{
    StringSink sink(out);
    putShort(sink, drill, episode, KIND_NAMES[0]);
}

void writeLaunchSignal(std::string& out, const std::string& drill, int episode)
{
    StringSink sink(out);
    putShort(sink, drill, episode, KIND_NAMES[1]);
}

void writeEndSignal(std::string& out, const std::string& drill, int episode, const char* outcome,
                    SideID side, int unum, long long cycles)
{
    StringSink sink(out);
    putEnd(sink, drill, episode, outcome, side, unum, cycles);
}

std::size_t writeSetupSignal(char* buf, std::size_t size, const std::string& drill, int episode)
{
    BufferSink sink(buf, size);
    putShort(sink, drill, episode, KIND_NAMES[0]);
    return sink.finish();
}

std::size_t writeLaunchSignal(char* buf, std::size_t size, const std::string& drill, int episode)
{
    BufferSink sink(buf, size);
    putShort(sink, drill, episode, KIND_NAMES[1]);
    return sink.finish();
}

std::size_t writeEndSignal(char* buf, std::size_t size, const std::string& drill, int episode,
                           const char* outcome, SideID side, int unum, long long cycles)
{
    BufferSink sink(buf, size);
    putEnd(sink, drill, episode, outcome, side, unum, cycles);
    return sink.finish();
}

void writeEndSignal(std::string& out, const Drill& drill, const Episode& episode, long long cycles)
{
    const char* outcome = outcomeName(episode.outcome);
    const std::vector<CustomCondition>& custom = drill.end.custom;
    // The condition's own name is used only if the index lies in the list and the name is not
    // empty. Otherwise, as with index -1, the plain "custom" stays, so the outcome field is not
    // left empty.
    if (episode.outcome == Outcome::CUSTOM && episode.custom_index >= 0 &&
        episode.custom_index < static_cast<int>(custom.size()) &&
        !custom[static_cast<std::size_t>(episode.custom_index)].name.empty())
    {
        outcome = custom[static_cast<std::size_t>(episode.custom_index)].name.c_str();
    }
    writeEndSignal(out, drill.name, episode.number, outcome, episode.side, episode.unum, cycles);
}

std::size_t longestEpisodeSignal(const std::string& drill, const std::vector<std::string>& outcomes)
{
    // "(drill " NAME " episode " N " launch)"
    const std::size_t head = 7 + drill.size() + 9 + EPISODE_WIDTH;
    // A set-up signal needs no count of its own, as "setup" is one character shorter than
    // "launch".
    std::size_t longest = head + 1 + std::strlen(KIND_NAMES[1]) + 1;
    for (const std::string& outcome : outcomes) {
        // " end " OUTCOME " none none " CYCLES ")"
        const std::size_t end = head + 5 + outcome.size() + 11 + CYCLES_WIDTH + 1;
        // For drill "kick" and outcome "goal" the head is 7 + 4 + 9 + 10 = 30, the launch signal
        // 38 and the end signal 30 + 5 + 4 + 11 + 10 + 1 = 61, so 61 is returned.
        if (end > longest) {
            longest = end;
        }
    }
    return longest;
}

std::string checkEpisodeSignals(const std::string& drill, const std::vector<std::string>& outcomes)
{
    // Names are checked before lengths, so a drill with both troubles is told about the character
    // first.
    std::string problem = nameProblem("drill name", drill);
    if (!problem.empty()) {
        return problem;
    }
    const std::string* widest = nullptr;
    for (const std::string& outcome : outcomes) {
        problem = nameProblem("outcome name", outcome);
        if (!problem.empty()) {
            return problem + " (drill " + quotedName(drill) + ")";
        }
        // Kept for the message only. Any end signal is longer than the launch signal of the same
        // drill, so when there are outcomes the widest one is what sets the length.
        if (!widest || outcome.size() > widest->size()) {
            widest = &outcome;
        }
    }
    const std::size_t longest = longestEpisodeSignal(drill, outcomes);
    if (longest <= EPISODE_SIGNAL_MAX) {
        return std::string();
    }
    std::string reason = "drill " + quotedName(drill) + " is too long for episode signals: its ";
    if (widest) {
        reason += "end signal with outcome " + quotedName(*widest);
    }
    else {
        reason += "launch signal";
    }
    return reason + " could reach " + std::to_string(longest) + " of " +
           std::to_string(EPISODE_SIGNAL_MAX) + " characters";
}

std::string checkEpisodeSignals(const Drill& drill)
{
    std::vector<std::string> outcomes;
    for (int i = 0; i < OUTCOME_COUNT; ++i) {
        // "custom" is left out because the conditions' own names take its place below. Where the
        // writer falls back to it, its 6 characters are fewer than the 13 of "out_of_bounds", so
        // the length found still covers it.
        if (static_cast<Outcome>(i) != Outcome::CUSTOM) {
            outcomes.emplace_back(outcomeName(static_cast<Outcome>(i)));
        }
    }
    for (const CustomCondition& c : drill.end.custom) {
        outcomes.push_back(c.name);
    }
    return checkEpisodeSignals(drill.name, outcomes);
}

const char* episodeSignalKindName(EpisodeSignal::Kind kind)
{
    const int index = static_cast<int>(kind);
    // A value outside the enum gives "setup" instead of reading past the array.
    return (index >= 0 && index < 3) ? KIND_NAMES[index] : KIND_NAMES[0];
}

bool readSignalText(const char* text, std::size_t size, EpisodeSignal& signal, const char** why)
{
    if (!text) {
        return fail(why, "no text");
    }
    if (size > EPISODE_SIGNAL_MAX) {
        return fail(why, "longer than the players ever hear");
    }
    if (size == 0 || text[size - 1] != ')') {
        // every signal ends with its parenthesis: without it the server cut the text
        return fail(why, "cut: no closing parenthesis");
    }
    // The closing parenthesis is already checked and left out, so atEnd() means that nothing
    // stands between the last field and it. A doubled parenthesis is therefore reported as extra
    // fields.
    Cursor in(text, size - 1);
    const char* begin = nullptr;
    std::size_t length = 0;
    unsigned long long number = 0;

    if (!in.literal("(drill ")) {
        return fail(why, "not a drill signal");
    }
    if (!in.token(begin, length)) {
        return fail(why, "no drill name");
    }
    signal.drill.assign(begin, length);
    if (!in.literal(" episode ")) {
        return fail(why, "no episode");
    }
    // Ten digits can reach 9999999999, beyond an int, so the range is tested before the cast.
    if (!in.number(EPISODE_WIDTH, number) || number < 1 || number > INT_MAX) {
        return fail(why, "malformed episode number");
    }
    signal.episode = static_cast<int>(number);
    if (!in.literal(" ") || !in.token(begin, length)) {
        return fail(why, "no kind");
    }
    // Reset before the kind is looked at, so that a signal object reused after an end does not
    // carry its outcome or cycles into a set-up or launch.
    signal.outcome.clear();
    signal.side = NEUTRAL;
    signal.unum = Unum_Unknown;
    signal.cycles = -1;
    if (sameToken(begin, length, KIND_NAMES[0]) || sameToken(begin, length, KIND_NAMES[1])) {
        signal.kind = sameToken(begin, length, KIND_NAMES[0]) ? EpisodeSignal::Kind::SETUP
                                                              : EpisodeSignal::Kind::LAUNCH;
        return in.atEnd() || fail(why, "extra fields");
    }
    if (!sameToken(begin, length, KIND_NAMES[2])) {
        return fail(why, "unknown kind");
    }
    signal.kind = EpisodeSignal::Kind::END;

    if (!in.literal(" ") || !in.token(begin, length)) {
        return fail(why, "no outcome");
    }
    signal.outcome.assign(begin, length);

    if (!in.literal(" ") || !in.token(begin, length)) {
        return fail(why, "no side");
    }
    if (sameToken(begin, length, "l") || sameToken(begin, length, "r")) {
        signal.side = *begin == 'l' ? LEFT : RIGHT;
    }
    else if (!sameToken(begin, length, NONE)) {
        return fail(why, "malformed side");
    }

    if (!in.literal(" ")) {
        return fail(why, "no unum");
    }
    // A known side with unum "none" is accepted; the reverse is refused below. Two digits let 12
    // to 99 through number(), and the MAX_PLAYER test stops them.
    if (!in.literal(NONE)) {
        if (!in.number(2, number) || number < 1 || number > MAX_PLAYER) {
            return fail(why, "malformed unum");
        }
        if (signal.side == NEUTRAL) {
            return fail(why, "a unum without a side");
        }
        signal.unum = static_cast<int>(number);
    }

    if (!in.literal(" ")) {
        return fail(why, "no cycles");
    }
    if (!in.number(CYCLES_WIDTH, number)) {
        return fail(why, "malformed cycles");
    }
    signal.cycles = static_cast<long long>(number);
    return in.atEnd() || fail(why, "extra fields");
}

bool readSignalText(const std::string& text, EpisodeSignal& signal, const char** why)
{
    return readSignalText(text.data(), text.size(), signal, why);
}

bool readHeardSignal(const char* message, std::size_t size, EpisodeSignal& signal, const char** why)
{
    if (!message) {
        return fail(why, "no message");
    }
    Cursor in(message, size);
    unsigned long long cycle = 0;
    if (!in.literal("(hear ")) {
        return fail(why, "not a hear message");
    }
    // The cycle only has to be well formed; its value is not handed to the caller.
    if (!in.number(CYCLES_WIDTH, cycle)) {
        return fail(why, "malformed hear cycle");
    }
    if (!in.literal(" coach \"")) {
        return fail(why, "not said by the trainer");
    }
    // the text runs to the next quote: a say text cannot hold one
    const char* const text = in.pos();
    const void* const quote = std::memchr(text, '"', in.left());
    if (!quote) {
        return fail(why, "cut: no closing quote");
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(quote) - text);
    // Starts at the closing quote, and exactly the quote and one parenthesis may remain. A line
    // end or a terminating zero counted in size is refused as extra text.
    Cursor rest(text + length, in.left() - length);
    if (!rest.literal("\")") || !rest.atEnd()) {
        return fail(why, "extra text after the quoted text");
    }
    // Only the quoted part is measured against EPISODE_SIGNAL_MAX, so the whole hear message may
    // be longer than that.
    return readSignalText(text, length, signal, why);
}

bool readHeardSignal(const std::string& message, EpisodeSignal& signal, const char** why)
{
    return readHeardSignal(message.data(), message.size(), signal, why);
}

bool readEpisodeSignal(const char* text, std::size_t size, EpisodeSignal& signal, const char** why)
{
    // The size is tested before the six bytes are compared. A null or shorter text goes on to
    // readSignalText, which gives the reason for refusing it.
    if (text && size >= 6 && std::memcmp(text, "(hear ", 6) == 0) {
        return readHeardSignal(text, size, signal, why);
    }
    return readSignalText(text, size, signal, why);
}

bool readEpisodeSignal(const std::string& text, EpisodeSignal& signal, const char** why)
{
    return readEpisodeSignal(text.data(), text.size(), signal, why);
}

} // namespace brela
