// What every message costs on its way in or out: zlib compression both ways and one send over
// loopback UDP.

#include "alloc_counter.h"
#include "fixture_log.h"
#include "loopback_sink.h"

#include <brela/common/basic_client.h>
#include <brela/gz/gzcompressor.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// A global visual message with its terminating zero byte, as the client sends and receives it.
std::string typicalMessage()
{
    std::string msg = bench::fixtureMessage("v13_match_start.log", "(see_global 63 ");
    msg += '\0';
    return msg;
}

void BM_Compress(benchmark::State& state)
{
    const std::string msg = typicalMessage();
    brela::GZCompressor compressor(static_cast<int>(state.range(0)));
    std::string out;
    compressor.compress(msg.data(), static_cast<int>(msg.size()), out);
    {
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            compressor.compress(msg.data(), static_cast<int>(msg.size()), out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["ratio"] = static_cast<double>(msg.size()) / static_cast<double>(out.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}
BENCHMARK(BM_Compress)->Arg(1)->Arg(6)->Arg(9);

void BM_Decompress(benchmark::State& state)
{
    const std::string msg = typicalMessage();
    std::string packed;
    brela::GZCompressor(6).compress(msg.data(), static_cast<int>(msg.size()), packed);
    brela::GZDecompressor decompressor;
    std::string out;
    decompressor.decompress(packed.data(), static_cast<int>(packed.size()), out);
    if (out != msg) {
        state.SkipWithError("the message did not come back whole");
        return;
    }
    {
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            decompressor.decompress(packed.data(), static_cast<int>(packed.size()), out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    // the figure that matters is the text handed to the parser
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}
BENCHMARK(BM_Decompress);


// level 0 sends the text as it is; 1..9 compress it first
void BM_SendMessage(benchmark::State& state)
{
    const char* const command = "(move (ball) 0 0 0 0)";
    LoopbackSink sink;
    brela::BasicClient client;
    if (sink.port() < 0 || !client.connectTo("127.0.0.1", sink.port(), 100)) {
        state.SkipWithError("no loopback socket");
        return;
    }
    client.setCompressionLevel(static_cast<int>(state.range(0)));
    if (client.sendMessage(command) <= 0) {
        state.SkipWithError("the first send failed");
        return;
    }
    {
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            benchmark::DoNotOptimize(client.sendMessage(command));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (std::strlen(command) + 1)));
}
BENCHMARK(BM_SendMessage)->Arg(0)->Arg(6);

} // namespace
