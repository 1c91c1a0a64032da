/*
 * Turns debug calls into one-line text records and gathers them in a single string that all Logger
 * objects share. Each add call first asks isWritable(), then formats a line of cycle, level, a
 * kind letter and the values, and appends it. Nothing reaches the disk until flush() runs, either
 * directly, from addText() once enough has piled up, or when an open Logger is reopened or
 * destroyed. A file must be open and setLogFlag() must have supplied a clock before any record is
 * kept. The shared string and scratch buffer have no lock, so calls must come from one thread at a
 * time.
 */
#include <brela/common/logger.h>

#include <cstdarg>

namespace brela {

namespace {

// Pending output and text scratch space, shared by every Logger.
// Defined before dlog so that they outlive its final flush at exit.
std::string g_str;
char g_buffer[2048];

// The gap between the two sizes is 0x2000, or 8192 bytes. A text record is at most about 2 KB, so
// one that tips the string over the flush size still fits in the reserved space without a
// reallocation.
constexpr std::size_t PENDING_RESERVE = 0x8000;
constexpr std::size_t AUTO_FLUSH_SIZE = 0x6000;
// Room for one shape line. snprintf cuts a longer one at 127 characters, and the newline is
// appended afterwards, so even a cut record ends its own line.
constexpr std::size_t SHAPE_BUFFER_SIZE = 128;

// %x takes an unsigned value; a negative component prints as its two's complement.
unsigned hex(int v)
{
    return static_cast<unsigned>(v);
}

// The case of the kind letter carries the fill state: 'c' is an outlined circle and 'C' a filled
// one. This works only for lower-case ASCII letters.
char kind(char lower, bool fill)
{
    return fill ? static_cast<char>(lower - 'a' + 'A') : lower;
}

// Returns the sweep in degrees from the left start to the right end. The plain difference cannot
// tell a narrow sector from its complement, so isLeftOf() decides: with a difference of 90, the
// result is 90 when the start lies left of the end, and 270 otherwise.
double sectorSpan(const Sector2D& sector)
{
    const AngleDeg& left = sector.angleLeftStart();
    const AngleDeg& right = sector.angleRightEnd();
    const double diff = (left - right).abs();
    return left.isLeftOf(right) ? diff : 360.0 - diff;
}

// Ends a shape record. A named colour follows directly, so numbers must already end in a space;
// callers with an RGB colour have it inside numbers and pass null here.
void appendShape(const char* numbers, const char* color)
{
    g_str += numbers;
    if (color) {
        g_str += color;
    }
    g_str += '\n';
}

// Ends a label record. The colour goes in front of the text as "(c red) ", because the text may
// itself contain spaces and runs to the end of the line. A null msg leaves an empty label.
void appendLabel(const char* header, const char* color, const char* msg)
{
    g_str += header;
    if (color) {
        g_str += "(c ";
        g_str += color;
        g_str += ") ";
    }
    if (msg) {
        g_str += msg;
    }
    g_str += '\n';
}

} // namespace

// Defined after g_str in the same source file, so it is constructed after the string it reserves
// and destroyed before it.
Logger dlog;

// Starts with no file, clock or levels, so every add call returns early until open() and
// setLogFlag() have both been called.
Logger::Logger()
    : M_time(nullptr)
    , M_fout(nullptr)
    , M_flags(0)
{
    g_str.reserve(PENDING_RESERVE);
    g_buffer[0] = '\0';
}

Logger::~Logger()
{
    // A Logger without a file skips flush(), which would otherwise empty records that another
    // Logger has pending in the shared string.
    if (M_fout) {
        flush();
        std::fclose(M_fout);
        M_fout = nullptr;
    }
}

bool Logger::open(const std::string& filepath)
{
    // Reopening would otherwise leak the first handle and strand its records.
    if (M_fout) {
        flush();
        std::fclose(M_fout);
        M_fout = nullptr;
    }
    // On failure M_fout stays null, which turns this Logger off, even if it had a working file
    // before the call.
    M_fout = std::fopen(filepath.c_str(), "w");
    return M_fout != nullptr;
}

void Logger::setLogFlag(const GameTime* time, int level, bool on)
{
    // Only the pointer is kept, so the clock must outlive its use here, and each record reads the
    // cycle current at that moment. The clock is replaced when switching levels off too, and a
    // null one stops all records.
    M_time = time;
    if (on) {
        M_flags |= level;
    }
    else {
        // Clears just the given bits: with flags 5, switching off level 1 leaves 4.
        M_flags &= ~level;
    }
}

void Logger::flush()
{
    if (M_fout && !g_str.empty()) {
        std::fwrite(g_str.data(), 1, g_str.size(), M_fout);
        // Pushes the data out of the stdio buffer as well, so records already flushed are not lost
        // if the process crashes later.
        std::fflush(M_fout);
    }
    // Runs without an open file too, so the pending text cannot be written later or twice.
    g_str.clear();
}

void Logger::clear()
{
    g_str.clear();
}

// The gate for every add call. Its check of M_time is what allows the callers to read
// M_time->cycle() without testing it again. One shared bit is enough: level 6 passes when only 2
// is enabled.
bool Logger::isWritable(int level) const
{
    return M_fout && (level & M_flags) != 0 && M_time;
}

void Logger::addText(int level, const char* msg, ...)
{
    if (!isWritable(level)) {
        return;
    }

    // The buffer still holds the text of the previous call, which a null msg would otherwise log
    // again.
    g_buffer[0] = '\0';
    if (msg) {
        va_list args;
        va_start(args, msg);
        // Text beyond 2047 characters is cut. A newline inside the text starts a line with no
        // header of its own.
        std::vsnprintf(g_buffer, sizeof(g_buffer), msg, args);
        va_end(args);
    }

    char header[32];
    std::snprintf(header, sizeof(header), "%ld %d M ", static_cast<long>(M_time->cycle()), level);

    g_str += header;
    g_str += g_buffer;
    g_str += '\n';

    // This is the only size check: shape and label records grow the string without flushing it,
    // and wait for the next kept text record or an explicit flush().
    if (g_str.size() > AUTO_FLUSH_SIZE) {
        flush();
    }
}

// At cycle 10, level 4, the point (1.5, -2) in red becomes "10 4 p 1.5000 -2.0000 red". Without a
// colour the line keeps its trailing space.
void Logger::addPoint(int level, const double& x, const double& y, const char* color)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d p %.4f %.4f ", static_cast<long>(M_time->cycle()),
                  level, x, y);
    appendShape(buf, color);
}

// The colour is formatted as two hex digits per component, so 255, 128, 0 gives #ff8000.
// Components should stay within 0 to 255, since %02x sets a minimum width and a larger value
// prints more digits.
void Logger::addPoint(int level, const double& x, const double& y, int r, int g, int b)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d p %.4f %.4f #%02x%02x%02x",
                  static_cast<long>(M_time->cycle()), level, x, y, hex(r), hex(g), hex(b));
    appendShape(buf, nullptr);
}

void Logger::addLine(int level, const double& x1, const double& y1, const double& x2,
                     const double& y2, const char* color)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d l %.4f %.4f %.4f %.4f ",
                  static_cast<long>(M_time->cycle()), level, x1, y1, x2, y2);
    appendShape(buf, color);
}

void Logger::addLine(int level, const double& x1, const double& y1, const double& x2,
                     const double& y2, int r, int g, int b)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d l %.4f %.4f %.4f %.4f #%02x%02x%02x",
                  static_cast<long>(M_time->cycle()), level, x1, y1, x2, y2, hex(r), hex(g),
                  hex(b));
    appendShape(buf, nullptr);
}

// The start is an angle object written in degrees, while the span is a plain number written as
// given, so it must be in degrees as well.
void Logger::addArc(int level, const double& x, const double& y, const double& radius,
                    const AngleDeg& start_angle, const double& span_angle, const char* color)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d a %.4f %.4f %.4f %.4f %.4f ",
                  static_cast<long>(M_time->cycle()), level, x, y, radius, start_angle.degree(),
                  span_angle);
    appendShape(buf, color);
}

void Logger::addArc(int level, const double& x, const double& y, const double& radius,
                    const AngleDeg& start_angle, const double& span_angle, int r, int g, int b)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d a %.4f %.4f %.4f %.4f %.4f #%02x%02x%02x",
                  static_cast<long>(M_time->cycle()), level, x, y, radius, start_angle.degree(),
                  span_angle, hex(r), hex(g), hex(b));
    appendShape(buf, nullptr);
}

void Logger::addCircle(int level, const double& x, const double& y, const double& radius,
                       const char* color, bool fill)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d %c %.4f %.4f %.4f ", static_cast<long>(M_time->cycle()),
                  level, kind('c', fill), x, y, radius);
    appendShape(buf, color);
}

void Logger::addCircle(int level, const double& x, const double& y, const double& radius, int r,
                       int g, int b, bool fill)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d %c %.4f %.4f %.4f #%02x%02x%02x",
                  static_cast<long>(M_time->cycle()), level, kind('c', fill), x, y, radius, hex(r),
                  hex(g), hex(b));
    appendShape(buf, nullptr);
}

// The corners are written in the order given, with no sorting or check that they form a real
// triangle.
void Logger::addTriangle(int level, const double& x1, const double& y1, const double& x2,
                         const double& y2, const double& x3, const double& y3, const char* color,
                         bool fill)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d %c %.4f %.4f %.4f %.4f %.4f %.4f ",
                  static_cast<long>(M_time->cycle()), level, kind('t', fill), x1, y1, x2, y2, x3,
                  y3);
    appendShape(buf, color);
}

void Logger::addTriangle(int level, const double& x1, const double& y1, const double& x2,
                         const double& y2, const double& x3, const double& y3, int r, int g, int b,
                         bool fill)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d %c %.4f %.4f %.4f %.4f %.4f %.4f #%02x%02x%02x",
                  static_cast<long>(M_time->cycle()), level, kind('t', fill), x1, y1, x2, y2, x3,
                  y3, hex(r), hex(g), hex(b));
    appendShape(buf, nullptr);
}

// Writes a corner and two sizes, not two corners; the values are not normalised, so a negative
// size goes into the log unchanged.
void Logger::addRect(int level, const double& left, const double& top, const double& length,
                     const double& width, const char* color, bool fill)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d %c %.4f %.4f %.4f %.4f ",
                  static_cast<long>(M_time->cycle()), level, kind('r', fill), left, top, length,
                  width);
    appendShape(buf, color);
}

void Logger::addRect(int level, const double& left, const double& top, const double& length,
                     const double& width, int r, int g, int b, bool fill)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d %c %.4f %.4f %.4f %.4f #%02x%02x%02x",
                  static_cast<long>(M_time->cycle()), level, kind('r', fill), left, top, length,
                  width, hex(r), hex(g), hex(b));
    appendShape(buf, nullptr);
}

// Both radii come before the two angles, and the second angle is a sweep from the start, not an
// end direction.
void Logger::addSector(int level, const double& x, const double& y, const double& min_radius,
                       const double& max_radius, const AngleDeg& start_angle,
                       const double& span_angle, const char* color, bool fill)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d %c %.4f %.4f %.4f %.4f %.4f %.4f ",
                  static_cast<long>(M_time->cycle()), level, kind('s', fill), x, y, min_radius,
                  max_radius, start_angle.degree(), span_angle);
    appendShape(buf, color);
}

void Logger::addSector(int level, const double& x, const double& y, const double& min_radius,
                       const double& max_radius, const AngleDeg& start_angle,
                       const double& span_angle, int r, int g, int b, bool fill)
{
    if (!isWritable(level)) {
        return;
    }
    char buf[SHAPE_BUFFER_SIZE];
    std::snprintf(buf, sizeof(buf), "%ld %d %c %.4f %.4f %.4f %.4f %.4f %.4f #%02x%02x%02x",
                  static_cast<long>(M_time->cycle()), level, kind('s', fill), x, y, min_radius,
                  max_radius, start_angle.degree(), span_angle, hex(r), hex(g), hex(b));
    appendShape(buf, nullptr);
}

void Logger::addSector(int level, const Sector2D& sector, const char* color, bool fill)
{
    // The overload called below tests the level again; testing here first avoids computing the
    // span for a record that would be dropped.
    if (!isWritable(level)) {
        return;
    }
    addSector(level, sector.center().x, sector.center().y, sector.radiusMin(), sector.radiusMax(),
              sector.angleLeftStart(), sectorSpan(sector), color, fill);
}

void Logger::addSector(int level, const Sector2D& sector, int r, int g, int b, bool fill)
{
    if (!isWritable(level)) {
        return;
    }
    addSector(level, sector.center().x, sector.center().y, sector.radiusMin(), sector.radiusMax(),
              sector.angleLeftStart(), sectorSpan(sector), r, g, b, fill);
}

// The header stops after the position, and appendLabel() adds colour and text straight to the
// string, so a long label is not limited by the header buffer.
void Logger::addMessage(int level, const double& x, const double& y, const char* msg,
                        const char* color)
{
    if (!isWritable(level)) {
        return;
    }
    char header[SHAPE_BUFFER_SIZE];
    std::snprintf(header, sizeof(header), "%ld %d m %.4f %.4f ", static_cast<long>(M_time->cycle()),
                  level, x, y);
    appendLabel(header, color, msg);
}

void Logger::addMessage(int level, const double& x, const double& y, const char* msg, int r, int g,
                        int b)
{
    if (!isWritable(level)) {
        return;
    }
    char header[SHAPE_BUFFER_SIZE];
    std::snprintf(header, sizeof(header), "%ld %d m %.4f %.4f ", static_cast<long>(M_time->cycle()),
                  level, x, y);
    // Exactly fits '#', six hex digits and the terminating zero, so components above 255 would
    // have their extra digits cut.
    char color[8];
    std::snprintf(color, sizeof(color), "#%02x%02x%02x", hex(r), hex(g), hex(b));
    appendLabel(header, color, msg);
}

} // namespace brela
