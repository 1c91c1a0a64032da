/*
 * Collects formatted output in a vector whose storage outlives each command. Bulk writes arrive
 * through xsputn(), single characters that find the put area full through overflow(), and both
 * call grow() before storing. restart() rewinds for the next command.
 */
#include <brela/trainer/command_stream.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <locale>

namespace brela {

CommandBuffer::CommandBuffer()
    : M_text(256)
{
    restart();
}

void CommandBuffer::restart()
{
    // Ending one byte short leaves text() room for its zero byte: 256 bytes hold 255 characters.
    setp(M_text.data(), M_text.data() + M_text.size() - 1);
}

const char* CommandBuffer::text()
{
    *pptr() = '\0';
    return pbase();
}

CommandBuffer::int_type CommandBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    grow(1);
    *pptr() = traits_type::to_char_type(c);
    advance(1);
    return c;
}

std::streamsize CommandBuffer::xsputn(const char* s, std::streamsize n)
{
    if (n <= 0) {
        return 0;
    }
    grow(static_cast<std::size_t>(n));
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    advance(static_cast<std::size_t>(n));
    return n;
}

void CommandBuffer::advance(std::size_t n)
{
    while (n > 0) {
        const int step = static_cast<int>(std::min<std::size_t>(n, INT_MAX));
        pbump(step);
        n -= static_cast<std::size_t>(step);
    }
}

void CommandBuffer::grow(std::size_t n)
{
    const std::size_t used = length();
    if (used + n + 1 <= M_text.size()) {
        return;
    }
    // With 250 used and 10 more, 261 exceeds 256 and the size becomes 512; reallocation
    // invalidates pointers from an earlier text().
    M_text.resize(std::max(M_text.size() * 2, used + n + 1));
    setp(M_text.data(), M_text.data() + M_text.size() - 1);
    advance(used); // setp() starts the put area afresh
}

CommandStream::CommandStream()
    : std::ostream(nullptr)
{
    // The base is constructed before M_buffer, so it starts with a null buffer.
    rdbuf(&M_buffer);
    restart();
}

void CommandStream::restart()
{
    M_buffer.restart();
    exceptions(std::ios_base::goodbit);
    // An error state left by one command would otherwise block the next one's output.
    clear();
    flags(std::ios_base::skipws | std::ios_base::dec);
    precision(6);
    width(0);
    fill(widen(' '));
    // a fresh stream takes the global locale of the moment
    const std::locale global;
    if (getloc() != global) {
        imbue(global);
    }
}

} // namespace brela
