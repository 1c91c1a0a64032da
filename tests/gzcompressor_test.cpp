/*
 * Checks how messages are packed into zlib datagrams and unpacked again, and how such datagrams
 * are told from plain text. Captured datagrams with their known texts anchor the tests; generated
 * texts give control over size and level. Both directions return Z_BUF_ERROR for a message handled
 * in full, so the assertions take that code as success. Objects are reused across messages and
 * failures, since earlier input must not affect later results; what does carry over is the buffer
 * capacity.
 */
#include <brela/gz/gzcompressor.h>

#include "test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using brela::GZCompressor;
using brela::GZDecompressor;

namespace {

// A file of the captured compressed datagrams.
std::string readFile(const std::string& name)
{
    return brela_test::readFile(brela_test::fixturePath("compressed/" + name));
}

struct Datagram
{
    std::string z;
    std::string text;
};

// The order is fixed, so index 2 means dgram_03 wherever it is used. Each datagram can be inflated
// on its own, without those before it.
std::vector<Datagram> capturedDatagrams()
{
    std::vector<Datagram> result;
    for (const char* stem : {"dgram_01", "dgram_02", "dgram_03", "dgram_04"}) {
        result.push_back(
            {readFile(std::string(stem) + ".z"), readFile(std::string(stem) + ".txt")});
    }
    return result;
}

using brela_test::splitLines;

// A text long and repetitive enough for the levels to give different output.
std::string sampleText()
{
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += "((p \"LeftTeam\" " + std::to_string(i % 11 + 1) + ") " +
                std::to_string(i * 7 % 53) + " " + std::to_string(i * 13 % 34) + " 0 0 " +
                std::to_string(i * 31 % 360) + " 0) ";
    }
    text.push_back('\0');
    return text;
}

// Builds a new compressor on each call, so the result can serve as a reference for compressors
// that were used before or had their level changed.
std::string compressed(int level, const std::string& text)
{
    GZCompressor comp(level);
    std::string out;
    // In zlib this code means that no further progress is possible; here, that the input is used
    // up and flushed.
    EXPECT_EQ(Z_BUF_ERROR, comp.compress(text.data(), static_cast<int>(text.size()), out));
    return out;
}

} // namespace

TEST(GZDecompressorTest, CapturedDatagramsInflateInSequence)
{
    GZDecompressor decomp;
    std::string out;
    testing::internal::CaptureStderr();
    for (const Datagram& d : capturedDatagrams()) {
        ASSERT_FALSE(d.z.empty());
        EXPECT_EQ(Z_BUF_ERROR, decomp.decompress(d.z.data(), static_cast<int>(d.z.size()), out));
        EXPECT_EQ(d.text, out);
        EXPECT_EQ('\0', out.back());
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(GZCompressorTest, RoundTripKeepsZeroBytes)
{
    GZCompressor comp(6);
    GZDecompressor decomp;
    std::string packed;
    std::string unpacked;

    // Lengths are explicit because a string built from a bare literal stops at its first zero
    // byte. 20 is 19 visible characters plus the terminator; 7 is a, 0, b, 0, 0, c plus the
    // terminator.
    const std::string messages[] = {
        std::string("(init (version 13))", 20),
        std::string("a\0b\0\0c", 7),
        sampleText(),
        capturedDatagrams()[2].text,
    };
    for (const std::string& msg : messages) {
        EXPECT_EQ(Z_BUF_ERROR, comp.compress(msg.data(), static_cast<int>(msg.size()), packed));
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(Z_BUF_ERROR,
                  decomp.decompress(packed.data(), static_cast<int>(packed.size()), unpacked));
        EXPECT_EQ(msg, unpacked);
    }
}

TEST(GZCompressorTest, EveryMessageIsAFreshStream)
{
    GZCompressor comp(6);
    const std::string first = sampleText();
    const std::string second("(change_mode play_on)", 22);
    std::string packed_first;
    std::string packed_second;
    std::string packed_again;

    comp.compress(first.data(), static_cast<int>(first.size()), packed_first);
    comp.compress(second.data(), static_cast<int>(second.size()), packed_second);
    // If the compressor kept its history window, this repeat could be coded as references back to
    // the first message and would differ from packed_first.
    comp.compress(first.data(), static_cast<int>(first.size()), packed_again);

    for (const std::string* p : {&packed_first, &packed_second}) {
        ASSERT_GE(p->size(), 2u);
        // 0x78 stands for deflate with a 32 KB window. Read as one big-endian number, the two
        // header bytes must divide by 31: 0x789c is 30876 = 31 * 996.
        const unsigned char cmf = static_cast<unsigned char>((*p)[0]);
        const unsigned char flg = static_cast<unsigned char>((*p)[1]);
        EXPECT_EQ(0x78, cmf);
        EXPECT_EQ(0, (cmf * 256 + flg) % 31);
        // ends with the sync flush marker, not with a stream trailer
        EXPECT_EQ(std::string("\x00\x00\xff\xff", 4), p->substr(p->size() - 4));
    }
    // nothing of the first message leaks into the next one
    EXPECT_EQ(packed_first, packed_again);

    GZDecompressor fresh;
    std::string out;
    EXPECT_EQ(Z_BUF_ERROR,
              fresh.decompress(packed_second.data(), static_cast<int>(packed_second.size()), out));
    EXPECT_EQ(second, out);
}

TEST(GZCompressorTest, LevelIsClampedToOneToNine)
{
    const std::string text = sampleText();
    const std::string at1 = compressed(1, text);
    const std::string at9 = compressed(9, text);
    ASSERT_NE(at1, at9);
    // the zlib header records the level class
    EXPECT_EQ('\x01', at1[1]);
    // The top two bits hold the class: both clear in 0x01 (class 0), both set in 0xda (class 3).
    EXPECT_EQ('\xda', at9[1]);

    struct Case
    {
        int level;
        const std::string& expected;
    };
    // Levels below 1 become 1 and those above 9 become 9, so 0 does not select zlib's uncompressed
    // mode here.
    const Case cases[] = {{0, at1}, {-3, at1}, {1, at1}, {9, at9}, {12, at9}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, compressed(c.level, text)) << "level " << c.level;
    }

    GZCompressor comp(1);
    std::string out;
    EXPECT_EQ(Z_OK, comp.setLevel(12));
    comp.compress(text.data(), static_cast<int>(text.size()), out);
    EXPECT_EQ(at9, out);
    // zlib itself reads -1 as its default level, but here it is clamped to 1 like other negative
    // values.
    EXPECT_EQ(Z_OK, comp.setLevel(-1));
    comp.compress(text.data(), static_cast<int>(text.size()), out);
    EXPECT_EQ(at1, out);
}

TEST(GZCompressorTest, BufferIsSizedByFirstMessageAndGrowsByHalf)
{
    GZCompressor comp(6);
    GZDecompressor decomp;
    EXPECT_EQ(0, comp.bufferCapacity());

    std::string packed;
    std::string unpacked;
    const std::string ten("(look)\0\0\0\0", 10);
    comp.compress(ten.data(), 10, packed);
    EXPECT_EQ(22, comp.bufferCapacity());

    // Incompressible bytes: the compressed form is longer than the input.
    std::string noise;
    // The fixed seed and wrapping unsigned arithmetic give the same noise on every run. Bits 16 to
    // 23 are used because the low bits of such a generator repeat quickly.
    unsigned state = 12345;
    for (int i = 0; i < 40; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(state >> 16));
    }
    // Each size outgrows the previous capacity by one step, which adds half, rounded down: 22 + 11
    // = 33, 33 + 16 = 49, 49 + 24 = 73. The rows build on each other, so their order matters.
    const struct
    {
        int size;
        int capacity;
    } steps[] = {{16, 33}, {26, 49}, {40, 73}};
    for (const auto& step : steps) {
        comp.compress(noise.data(), step.size, packed);
        EXPECT_EQ(step.capacity, comp.bufferCapacity()) << "message of " << step.size;
        decomp.decompress(packed.data(), static_cast<int>(packed.size()), unpacked);
        EXPECT_EQ(noise.substr(0, step.size), unpacked);
    }

    // a small message later neither shrinks the buffer nor suffers from its size
    comp.compress(ten.data(), 10, packed);
    EXPECT_EQ(73, comp.bufferCapacity());
    decomp.decompress(packed.data(), static_cast<int>(packed.size()), unpacked);
    EXPECT_EQ(ten, unpacked);
}

TEST(GZDecompressorTest, BufferStartsAtTwiceTheInputAndGrowsByHalf)
{
    const std::string text(200, 'x');
    const std::string packed = compressed(9, text);
    // At most 19 packed bytes mean a starting capacity of at most 38, so 200 bytes of output force
    // the buffer to grow.
    ASSERT_LT(packed.size(), 20u);

    GZDecompressor decomp;
    std::string out;
    EXPECT_EQ(Z_BUF_ERROR, decomp.decompress(packed.data(), static_cast<int>(packed.size()), out));
    EXPECT_EQ(text, out);

    // Repeats the growth rule because the packed size can vary between zlib builds. A packed size
    // of 16 would give 32, 48, 72, 108, 162, 243.
    int capacity = static_cast<int>(packed.size()) * 2;
    while (capacity < 200) {
        capacity += capacity / 2;
    }
    EXPECT_EQ(capacity, decomp.bufferCapacity());
}

TEST(GZDecompressorTest, GarbageAndBadArgumentsFailWithOneLine)
{
    GZDecompressor decomp;
    std::string out = "stale";

    // "he" is 0x6865 = 26725, which leaves 3 on division by 31, hence the header error. The third
    // case has a good header, but 0xff then announces block type 3, which deflate does not define.
    const struct
    {
        std::string input;
        // Kept apart from the string so that a case can claim fewer bytes than it holds, or a
        // negative count.
        int size;
        // Empty input returns the same code as a complete message; the stderr line and the empty
        // output set it apart.
        int rc;
        const char* line;
    } cases[] = {
        {"hello world", 11, Z_DATA_ERROR,
         "***ERROR*** GZDecompressor::decompress() zlib error -3 (incorrect header check)"},
        {"(init ok)", 9, Z_DATA_ERROR,
         "***ERROR*** GZDecompressor::decompress() zlib error -3 (incorrect header check)"},
        {std::string("\x78\x9c\xff\xff\xff\xff", 6), 6, Z_DATA_ERROR,
         "***ERROR*** GZDecompressor::decompress() zlib error -3 (invalid block type)"},
        {std::string("\x78\x9c", 2), 1, Z_DATA_ERROR,
         "***ERROR*** GZDecompressor::decompress() truncated data"},
        {"", 0, Z_BUF_ERROR, "***ERROR*** GZDecompressor::decompress() empty input"},
        {"abc", -1, Z_STREAM_ERROR,
         "***ERROR*** GZDecompressor::decompress() invalid input size -1"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.rc, decomp.decompress(c.input.data(), c.size, out)) << c.line;
        EXPECT_EQ(std::vector<std::string>{c.line},
                  splitLines(testing::internal::GetCapturedStderr()));
        EXPECT_EQ("", out);
    }

    // the failures leave the stream usable
    const Datagram d = capturedDatagrams()[0];
    EXPECT_EQ(Z_BUF_ERROR, decomp.decompress(d.z.data(), static_cast<int>(d.z.size()), out));
    EXPECT_EQ(d.text, out);
}

TEST(GZCompressorTest, InvalidSizeFailsWithOneLine)
{
    GZCompressor comp(6);
    std::string out = "stale";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Z_STREAM_ERROR, comp.compress("abc", -5, out));
    EXPECT_EQ(
        std::vector<std::string>{"***ERROR*** GZCompressor::compress() invalid input size -5"},
        splitLines(testing::internal::GetCapturedStderr()));
    EXPECT_EQ("", out);
    // Capacity is still 0 because the size is refused before a buffer is set up.
    EXPECT_EQ(0, comp.bufferCapacity());
}

// Every cut and every single corrupted byte of a real datagram: the result is
// either a clean success or one error line, and never more than the message.
TEST(GZDecompressorTest, CutOrCorruptedDatagramsFailCleanly)
{
    const Datagram d = capturedDatagrams()[2];
    GZDecompressor decomp;
    std::string out;

    for (size_t n = 1; n < d.z.size(); ++n) {
        const std::string cut = d.z.substr(0, n);
        testing::internal::CaptureStderr();
        const int rc = decomp.decompress(cut.data(), static_cast<int>(n), out);
        const std::vector<std::string> err = splitLines(testing::internal::GetCapturedStderr());
        // True when out is a prefix of the message, the empty string included: partial output is
        // allowed, wrong output is not.
        EXPECT_EQ(0u, d.text.compare(0, out.size(), out)) << "cut at " << n;
        if (rc == Z_BUF_ERROR) {
            // only a cut inside the closing flush marker can pass, with the whole text
            EXPECT_GE(n, d.z.size() - 4);
            EXPECT_EQ(d.text, out) << "cut at " << n;
            EXPECT_TRUE(err.empty());
        }
        else {
            EXPECT_EQ(Z_DATA_ERROR, rc) << "cut at " << n;
            EXPECT_EQ(std::vector<std::string>{"***ERROR*** GZDecompressor::decompress() "
                                               "truncated data"},
                      err)
                << "cut at " << n;
        }
    }

    for (size_t i = 0; i < d.z.size(); ++i) {
        for (unsigned char mask : {0x01, 0x80, 0xff}) {
            std::string bad = d.z;
            bad[i] = static_cast<char>(bad[i] ^ mask);
            testing::internal::CaptureStderr();
            const int rc = decomp.decompress(bad.data(), static_cast<int>(bad.size()), out);
            const std::vector<std::string> err = splitLines(testing::internal::GetCapturedStderr());
            // A flushed message has no checksum trailer, so a changed byte can decode to different
            // text without an error. The text is therefore not compared, only the error lines and
            // the output size.
            const bool ok = rc == Z_BUF_ERROR || rc == Z_STREAM_END;
            EXPECT_EQ(ok ? 0u : 1u, err.size()) << "byte " << i << " rc " << rc;
            EXPECT_LT(out.size(), 4096u);
        }
    }

    EXPECT_EQ(Z_BUF_ERROR, decomp.decompress(d.z.data(), static_cast<int>(d.z.size()), out));
    EXPECT_EQ(d.text, out);
}

// A trainer waiting for a compression confirmation tells a compressed datagram by its head: the
// real server's compressed datagrams and those of every level pass, its plain messages do not.
TEST(ZlibStreamTest, TellsCompressedDatagramsFromPlainMessages)
{
    for (const Datagram& d : capturedDatagrams()) {
        EXPECT_TRUE(brela::isZlibStream(d.z.data(), static_cast<int>(d.z.size())));
    }
    // zlib writes four different second header bytes over these levels: 0x01 for 1, 0x5e for 2 to
    // 5, 0x9c for 6 and 0xda for 7 to 9.
    for (int level = 1; level <= 9; ++level) {
        const std::string z = compressed(level, sampleText());
        EXPECT_TRUE(brela::isZlibStream(z.data(), static_cast<int>(z.size()))) << level;
    }
    for (const char* log : {"v13_match_start.log", "v13_synch_start.log", "v13_replies.log"}) {
        // An opening parenthesis is 0x28, whose low four bits also name deflate, so that field
        // alone cannot rule out a message such as "(init". The check value can: "(i" is 10345,
        // which leaves 22 on division by 31.
        for (const std::string& msg : brela_test::fixtureMessages(log)) {
            EXPECT_FALSE(brela::isZlibStream(msg.data(), static_cast<int>(msg.size())))
                << log << ": " << msg;
        }
    }
    // Too short to hold a header, a preset dictionary (no server uses one), a bad check value.
    EXPECT_FALSE(brela::isZlibStream("\x78", 1));
    EXPECT_FALSE(brela::isZlibStream(nullptr, 2));
    // 0x78bb is 30907 = 31 * 997, so the check value is right and the dictionary bit 0x20 alone
    // must cause the refusal.
    EXPECT_FALSE(brela::isZlibStream("\x78\xbb", 2));
    EXPECT_FALSE(brela::isZlibStream("\x78\x9d", 2));
    EXPECT_TRUE(brela::isZlibStream("\x78\x9c", 2));
}
