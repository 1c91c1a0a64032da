#ifndef BRELA_GZ_GZCOMPRESSOR_H
#define BRELA_GZ_GZCOMPRESSOR_H

#include <boost/scoped_ptr.hpp>

#include <string>

namespace brela {

struct GZCompressorImpl;
struct GZDecompressorImpl;

/*!
  \brief compresses one protocol message at a time into the zlib format.

  Every message starts a fresh stream and ends with a sync flush, so each
  compressed message can be inflated on its own.
*/
class GZCompressor
{
private:
    boost::scoped_ptr<GZCompressorImpl> M_impl;

public:
    //! the level is clamped to 1..9
    explicit GZCompressor(int level = 6);
    ~GZCompressor();

    GZCompressor(const GZCompressor&) = delete;
    GZCompressor& operator=(const GZCompressor&) = delete;

    //! \return zlib's result of changing the parameters (level clamped to 1..9)
    int setLevel(int level);

    /*!
      \brief compresses src_size bytes of src_buf into dest.
      \return zlib's last result; Z_BUF_ERROR (-5) after a complete flush
    */
    int compress(const char* src_buf, int src_size, std::string& dest);

    //! capacity in bytes of the reused output buffer (0 before the first message)
    int bufferCapacity() const;
};

/*!
  \brief inflates messages produced by GZCompressor or by the server.
*/
class GZDecompressor
{
private:
    boost::scoped_ptr<GZDecompressorImpl> M_impl;

public:
    GZDecompressor();
    ~GZDecompressor();

    GZDecompressor(const GZDecompressor&) = delete;
    GZDecompressor& operator=(const GZDecompressor&) = delete;

    /*!
      \brief inflates src_size bytes of src_buf into dest.
      \return zlib's last result: Z_BUF_ERROR (-5) or Z_STREAM_END (1) for a
      complete message, an error code otherwise (dest then holds what was
      inflated before the error)
    */
    int decompress(const char* src_buf, int src_size, std::string& dest);

    //! capacity in bytes of the reused output buffer (0 before the first message)
    int bufferCapacity() const;
};

/*!
  \brief whether data begins with the header of a zlib stream (RFC 1950): the deflate method,
  a valid check value and no preset dictionary, as every compressed message does. A plain
  message, which begins with "(", almost never passes; only inflating it can tell for sure.
*/
bool isZlibStream(const char* data, int size);

} // namespace brela

#endif
