// The text stream the trainer agent renders its commands into, kept from command to command.

#ifndef BRELA_TRAINER_COMMAND_STREAM_H
#define BRELA_TRAINER_COMMAND_STREAM_H

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <vector>

namespace brela {

// The characters of one command, in storage kept from command to command.
class CommandBuffer : public std::streambuf
{
private:
    std::vector<char> M_text;

public:
    CommandBuffer();

    //! empties the text; the storage stays
    void restart();

    std::size_t length() const { return static_cast<std::size_t>(pptr() - pbase()); }

    //! the text written since restart(), ended by a zero byte (room for it is always kept)
    const char* text();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    //! pbump() in steps that fit its int
    void advance(std::size_t n);
    //! room for n more characters and the zero byte
    void grow(std::size_t n);
};

/*!
  The stream a command is rendered into, kept from command to command: rendering allocates
  nothing once its buffer has grown to the longest command, where a fresh string stream costs
  its set-up and, for a longer command, the copy of its text. restart() gives back a fresh
  stream's format, so a command that changes it leaves nothing behind for the next one.
*/
class CommandStream : public std::ostream
{
private:
    CommandBuffer M_buffer;

public:
    CommandStream();

    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;

    //! an empty text and the format, flags and locale a fresh string stream would have
    void restart();

    std::size_t length() const { return M_buffer.length(); }
    //! the text rendered since restart(), ended by a zero byte
    const char* text() { return M_buffer.text(); }
};

} // namespace brela

#endif
