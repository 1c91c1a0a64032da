#ifndef BRELA_COMMON_LOGGER_H
#define BRELA_COMMON_LOGGER_H

#include <brela/geom/angle_deg.h>
#include <brela/geom/sector_2d.h>
#include <brela/util/game_time.h>

#include <cstdio>
#include <string>

namespace brela {

/*!
  \brief line-oriented debug log of text and drawing records in field coordinates.

  Each record is stamped with the cycle of the clock given to setLogFlag() and
  with its level bit. A record is kept only while the log is open, a clock is
  set and its level shares a bit with the enabled levels; otherwise the call
  returns before formatting anything. Records collect in memory, shared by all
  instances, and reach the file when flushed.
*/
class Logger
{
private:
    const GameTime* M_time;
    std::FILE* M_fout;
    int M_flags;

public:
    Logger();
    ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    //! truncates the file and makes it the output; false if it cannot be opened
    bool open(const std::string& filepath);

    void setLogFlag(const GameTime* time, int level, bool on = true);

    //! writes the pending records when open; always empties them
    void flush();
    //! drops the pending records
    void clear();

    void addText(int level, const char* msg, ...)
#if defined(__GNUC__) || defined(__clang__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    void addPoint(int level, const double& x, const double& y, const char* color = nullptr);
    void addPoint(int level, const double& x, const double& y, int r, int g, int b);

    void addLine(int level, const double& x1, const double& y1, const double& x2, const double& y2,
                 const char* color = nullptr);
    void addLine(int level, const double& x1, const double& y1, const double& x2, const double& y2,
                 int r, int g, int b);

    void addArc(int level, const double& x, const double& y, const double& radius,
                const AngleDeg& start_angle, const double& span_angle, const char* color = nullptr);
    void addArc(int level, const double& x, const double& y, const double& radius,
                const AngleDeg& start_angle, const double& span_angle, int r, int g, int b);

    void addCircle(int level, const double& x, const double& y, const double& radius,
                   const char* color = nullptr, bool fill = false);
    void addCircle(int level, const double& x, const double& y, const double& radius, int r, int g,
                   int b, bool fill = false);

    void addTriangle(int level, const double& x1, const double& y1, const double& x2,
                     const double& y2, const double& x3, const double& y3,
                     const char* color = nullptr, bool fill = false);
    void addTriangle(int level, const double& x1, const double& y1, const double& x2,
                     const double& y2, const double& x3, const double& y3, int r, int g, int b,
                     bool fill = false);

    void addRect(int level, const double& left, const double& top, const double& length,
                 const double& width, const char* color = nullptr, bool fill = false);
    void addRect(int level, const double& left, const double& top, const double& length,
                 const double& width, int r, int g, int b, bool fill = false);

    void addSector(int level, const double& x, const double& y, const double& min_radius,
                   const double& max_radius, const AngleDeg& start_angle, const double& span_angle,
                   const char* color = nullptr, bool fill = false);
    void addSector(int level, const double& x, const double& y, const double& min_radius,
                   const double& max_radius, const AngleDeg& start_angle, const double& span_angle,
                   int r, int g, int b, bool fill = false);
    //! swept from the left-start to the right-end direction
    void addSector(int level, const Sector2D& sector, const char* color = nullptr,
                   bool fill = false);
    void addSector(int level, const Sector2D& sector, int r, int g, int b, bool fill = false);

    //! a text label at (x, y)
    void addMessage(int level, const double& x, const double& y, const char* msg,
                    const char* color = nullptr);
    void addMessage(int level, const double& x, const double& y, const char* msg, int r, int g,
                    int b);

private:
    bool isWritable(int level) const;
};

//! the process-wide debug log
extern Logger dlog;

} // namespace brela

#endif
