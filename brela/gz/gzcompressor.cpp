#include <brela/gz/gzcompressor.h>

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <iostream>

namespace brela {

namespace {

// The state both directions keep between messages: the stream and a reused output buffer.
struct ZStreamBuffer
{
    z_stream M_stream;
    Bytef* M_out_buffer;
    int M_out_size;
    int M_out_avail;

    // A zeroed stream record selects the default allocators and counts as
    // "not initialised", so after a failed init every zlib call answers
    // Z_STREAM_ERROR instead of touching a missing state.
    ZStreamBuffer()
        : M_stream()
        , M_out_buffer(nullptr)
        , M_out_size(0)
        , M_out_avail(0)
    {}

    ~ZStreamBuffer() { std::free(M_out_buffer); }

    ZStreamBuffer(const ZStreamBuffer&) = delete;
    ZStreamBuffer& operator=(const ZStreamBuffer&) = delete;
};

} // namespace

struct GZCompressorImpl : public ZStreamBuffer
{
    ~GZCompressorImpl() { deflateEnd(&M_stream); }
};

struct GZDecompressorImpl : public ZStreamBuffer
{
    ~GZDecompressorImpl() { inflateEnd(&M_stream); }
};

namespace {

int clampLevel(int level)
{
    if (level < 1) {
        return 1;
    }
    if (level > 9) {
        return 9;
    }
    return level;
}

const char* zlibText(const z_stream& stream, int code)
{
    return stream.msg ? stream.msg : zError(code);
}

/*!
  First allocation of an output buffer. The capacity is computed in a wider
  type so that a huge message cannot overflow the int bookkeeping.
*/
bool allocateBuffer(z_stream& stream, Bytef*& buffer, int& capacity, long long wanted)
{
    if (wanted < 1 || wanted > INT_MAX) {
        return false;
    }
    Bytef* buf = static_cast<Bytef*>(std::malloc(static_cast<size_t>(wanted)));
    if (!buf) {
        return false;
    }
    buffer = buf;
    capacity = static_cast<int>(wanted);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(capacity);
    return true;
}

/*!
  Grows a full buffer by half its capacity, keeping what was written and
  letting zlib continue right after it.
*/
bool growBuffer(z_stream& stream, Bytef*& buffer, int& capacity)
{
    int extra = capacity / 2;
    if (extra < 1) {
        extra = 1;
    }
    if (capacity > INT_MAX - extra) {
        return false;
    }
    const ptrdiff_t written = stream.next_out - buffer;
    Bytef* buf = static_cast<Bytef*>(std::realloc(buffer, static_cast<size_t>(capacity) + extra));
    if (!buf) {
        return false;
    }
    buffer = buf;
    capacity += extra;
    stream.next_out = buffer + written;
    stream.avail_out += static_cast<uInt>(extra);
    return true;
}

bool validInput(const char* src_buf, int src_size, const char* who)
{
    if (src_size < 0 || (src_size > 0 && !src_buf)) {
        std::cerr << "***ERROR*** " << who << " invalid input size " << src_size << std::endl;
        return false;
    }
    return true;
}

/*!
  Points the stream at one message, making the output buffer on the first
  call only.
*/
bool startMessage(ZStreamBuffer& buf, const char* src_buf, int src_size, long long first_capacity,
                  const char* who)
{
    if (!buf.M_out_buffer &&
        !allocateBuffer(buf.M_stream, buf.M_out_buffer, buf.M_out_avail, first_capacity))
    {
        std::cerr << "***ERROR*** " << who << " out of memory" << std::endl;
        return false;
    }
    buf.M_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src_buf));
    buf.M_stream.avail_in = static_cast<uInt>(src_size);
    return true;
}

/*!
  Repeats a zlib step while it makes progress, growing the buffer whenever it
  is full.
*/
template<typename Step>
int drain(ZStreamBuffer& buf, Step step)
{
    int rc = Z_OK;
    do {
        if (buf.M_stream.avail_out == 0 &&
            !growBuffer(buf.M_stream, buf.M_out_buffer, buf.M_out_avail)) {
            return Z_MEM_ERROR;
        }
        rc = step(&buf.M_stream);
    } while (rc == Z_OK);
    return rc;
}

/*!
  Copies what the stream wrote. Counted from the buffer start rather than from
  total_out, so nothing the stream wrote outside deflate()/inflate() can shift
  the copied range.
*/
void takeOutput(ZStreamBuffer& buf, std::string& dest)
{
    buf.M_out_size = static_cast<int>(buf.M_stream.next_out - buf.M_out_buffer);
    dest.assign(reinterpret_cast<const char*>(buf.M_out_buffer), buf.M_out_size);
}

// After the stream's reset: no input, and the whole buffer free for the next message.
void rewind(ZStreamBuffer& buf)
{
    buf.M_stream.next_in = Z_NULL;
    buf.M_stream.avail_in = 0;
    buf.M_stream.next_out = buf.M_out_buffer;
    buf.M_stream.avail_out = static_cast<uInt>(buf.M_out_avail);
    buf.M_out_size = 0;
}

} // namespace

GZCompressor::GZCompressor(int level)
    : M_impl(new GZCompressorImpl())
{
    level = clampLevel(level);
    int rc = deflateInit(&M_impl->M_stream, level);
    if (rc == Z_OK) {
        rc = deflateParams(&M_impl->M_stream, level, Z_DEFAULT_STRATEGY);
    }
    if (rc != Z_OK) {
        std::cerr << "***ERROR*** GZCompressor: zlib error " << rc << " ("
                  << zlibText(M_impl->M_stream, rc) << ")" << std::endl;
    }
}

GZCompressor::~GZCompressor() = default;

int GZCompressor::setLevel(int level)
{
    return deflateParams(&M_impl->M_stream, clampLevel(level), Z_DEFAULT_STRATEGY);
}

int GZCompressor::compress(const char* src_buf, int src_size, std::string& dest)
{
    GZCompressorImpl& impl = *M_impl;
    z_stream& stream = impl.M_stream;

    dest.clear();
    if (!validInput(src_buf, src_size, "GZCompressor::compress()")) {
        return Z_STREAM_ERROR;
    }

    const long long wanted = static_cast<long long>(src_size * 1.01 + 12);
    if (!startMessage(impl, src_buf, src_size, wanted, "GZCompressor::compress()")) {
        return Z_MEM_ERROR;
    }

    const int rc = drain(impl, [](z_stream* z) { return deflate(z, Z_SYNC_FLUSH); });

    takeOutput(impl, dest);

    if (rc != Z_BUF_ERROR) {
        std::cerr << "***ERROR*** GZCompressor::compress() zlib error " << rc << " ("
                  << zlibText(stream, rc) << ")" << std::endl;
    }

    deflateReset(&stream);
    rewind(impl);
    return rc;
}

int GZCompressor::bufferCapacity() const
{
    return M_impl->M_out_avail;
}

GZDecompressor::GZDecompressor()
    : M_impl(new GZDecompressorImpl())
{
    const int rc = inflateInit(&M_impl->M_stream);
    if (rc != Z_OK) {
        std::cerr << "***ERROR*** GZDecompressor: zlib error " << rc << " ("
                  << zlibText(M_impl->M_stream, rc) << ")" << std::endl;
    }
}

GZDecompressor::~GZDecompressor() = default;

int GZDecompressor::decompress(const char* src_buf, int src_size, std::string& dest)
{
    GZDecompressorImpl& impl = *M_impl;
    z_stream& stream = impl.M_stream;

    dest.clear();
    if (!validInput(src_buf, src_size, "GZDecompressor::decompress()")) {
        return Z_STREAM_ERROR;
    }
    if (src_size == 0) {
        // twice nothing would be a zero-sized buffer that could never grow
        std::cerr << "***ERROR*** GZDecompressor::decompress() empty input" << std::endl;
        return Z_BUF_ERROR;
    }

    if (!startMessage(impl, src_buf, src_size, 2LL * src_size, "GZDecompressor::decompress()")) {
        return Z_MEM_ERROR;
    }

    // Block-boundary flag (data_type bit 128) of the last call that made
    // progress; the final no-progress call no longer reports it.
    int at_boundary = 0;
    int rc = drain(impl, [&at_boundary](z_stream* z) {
        const int step = inflate(z, Z_SYNC_FLUSH);
        if (step == Z_OK) {
            at_boundary = z->data_type & 128;
        }
        return step;
    });

    takeOutput(impl, dest);

    if (rc == Z_BUF_ERROR) {
        // Every flush mode ends a message on a block boundary, after at least
        // one block; stopping inside the header or a block, or right after the
        // two header bytes, means the datagram was cut short.
        if (!at_boundary || stream.total_in <= 2) {
            std::cerr << "***ERROR*** GZDecompressor::decompress() truncated data" << std::endl;
            rc = Z_DATA_ERROR;
        }
    }
    else if (rc != Z_STREAM_END) {
        std::cerr << "***ERROR*** GZDecompressor::decompress() zlib error " << rc << " ("
                  << zlibText(stream, rc) << ")" << std::endl;
    }

    inflateReset(&stream);
    rewind(impl);
    return rc;
}

int GZDecompressor::bufferCapacity() const
{
    return M_impl->M_out_avail;
}

bool isZlibStream(const char* data, int size)
{
    if (!data || size < 2) {
        return false;
    }
    const unsigned cmf = static_cast<unsigned char>(data[0]);
    const unsigned flg = static_cast<unsigned char>(data[1]);
    const bool deflate_method = (cmf & 0x0fu) == 8u && (cmf >> 4) <= 7u;
    const bool check_ok = ((cmf << 8) | flg) % 31u == 0u;
    const bool preset_dictionary = (flg & 0x20u) != 0u;
    return deflate_method && check_ok && !preset_dictionary;
}

} // namespace brela
