#include <brela/gz/gzcompressor.h>

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <iostream>

namespace brela {

struct GZCompressorImpl
{
    z_stream M_stream;
    Bytef* M_out_buffer;
    int M_out_size;
    int M_out_avail;

    // A zeroed stream record selects the default allocators and counts as
    // "not initialised", so after a failed init every zlib call answers
    // Z_STREAM_ERROR instead of touching a missing state.
    GZCompressorImpl()
        : M_stream()
        , M_out_buffer(nullptr)
        , M_out_size(0)
        , M_out_avail(0)
    {}

    ~GZCompressorImpl()
    {
        deflateEnd(&M_stream);
        std::free(M_out_buffer);
    }

    GZCompressorImpl(const GZCompressorImpl&) = delete;
    GZCompressorImpl& operator=(const GZCompressorImpl&) = delete;
};

struct GZDecompressorImpl
{
    z_stream M_stream;
    Bytef* M_out_buffer;
    int M_out_size;
    int M_out_avail;

    GZDecompressorImpl()
        : M_stream()
        , M_out_buffer(nullptr)
        , M_out_size(0)
        , M_out_avail(0)
    {}

    ~GZDecompressorImpl()
    {
        inflateEnd(&M_stream);
        std::free(M_out_buffer);
    }

    GZDecompressorImpl(const GZDecompressorImpl&) = delete;
    GZDecompressorImpl& operator=(const GZDecompressorImpl&) = delete;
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

    if (!impl.M_out_buffer) {
        const long long wanted = static_cast<long long>(src_size * 1.01 + 12);
        if (!allocateBuffer(stream, impl.M_out_buffer, impl.M_out_avail, wanted)) {
            std::cerr << "***ERROR*** GZCompressor::compress() out of memory" << std::endl;
            return Z_MEM_ERROR;
        }
    }

    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src_buf));
    stream.avail_in = static_cast<uInt>(src_size);

    int rc = Z_OK;
    do {
        if (stream.avail_out == 0 && !growBuffer(stream, impl.M_out_buffer, impl.M_out_avail)) {
            rc = Z_MEM_ERROR;
            break;
        }
        rc = deflate(&stream, Z_SYNC_FLUSH);
    } while (rc == Z_OK);

    // Counted from the buffer start rather than from total_out, so nothing the
    // stream wrote outside deflate() can shift the copied range.
    impl.M_out_size = static_cast<int>(stream.next_out - impl.M_out_buffer);
    dest.assign(reinterpret_cast<const char*>(impl.M_out_buffer), impl.M_out_size);

    if (rc != Z_BUF_ERROR) {
        std::cerr << "***ERROR*** GZCompressor::compress() zlib error " << rc << " ("
                  << zlibText(stream, rc) << ")" << std::endl;
    }

    deflateReset(&stream);
    stream.next_in = Z_NULL;
    stream.avail_in = 0;
    stream.next_out = impl.M_out_buffer;
    stream.avail_out = static_cast<uInt>(impl.M_out_avail);
    impl.M_out_size = 0;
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

    if (!impl.M_out_buffer) {
        const long long wanted = 2LL * src_size;
        if (!allocateBuffer(stream, impl.M_out_buffer, impl.M_out_avail, wanted)) {
            std::cerr << "***ERROR*** GZDecompressor::decompress() out of memory" << std::endl;
            return Z_MEM_ERROR;
        }
    }

    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src_buf));
    stream.avail_in = static_cast<uInt>(src_size);

    // Block-boundary flag (data_type bit 128) of the last call that made
    // progress; the final no-progress call no longer reports it.
    int at_boundary = 0;
    int rc = Z_OK;
    do {
        if (stream.avail_out == 0 && !growBuffer(stream, impl.M_out_buffer, impl.M_out_avail)) {
            rc = Z_MEM_ERROR;
            break;
        }
        rc = inflate(&stream, Z_SYNC_FLUSH);
        if (rc == Z_OK) {
            at_boundary = stream.data_type & 128;
        }
    } while (rc == Z_OK);

    impl.M_out_size = static_cast<int>(stream.next_out - impl.M_out_buffer);
    dest.assign(reinterpret_cast<const char*>(impl.M_out_buffer), impl.M_out_size);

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
    stream.next_in = Z_NULL;
    stream.avail_in = 0;
    stream.next_out = impl.M_out_buffer;
    stream.avail_out = static_cast<uInt>(impl.M_out_avail);
    impl.M_out_size = 0;
    return rc;
}

int GZDecompressor::bufferCapacity() const
{
    return M_impl->M_out_avail;
}

} // namespace brela
