// CResampler: a Kaiser-windowed sinc on an exact fractional position.
#include "media/resampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <utility>

namespace korvane {

namespace {

constexpr int kHalf = CResampler::kTaps / 2;
constexpr int kRowFloats = CResampler::kTaps * 2;
// Kaiser window shape: about 60 dB of stop band for this short a filter.
constexpr double kKaiserBeta = 6.0;
// The cut-off as a share of the lower Nyquist frequency: a short filter
// has a wide transition band, and starting it below Nyquist keeps most
// images and aliases out at the cost of the top of the band.
constexpr double kCutoffShare = 0.88;
// Consumed input frames kept before they are dropped from the queue's front.
constexpr size_t kDropFrames = 4096;

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double quarter = x * x / 4.0;
    for (int k = 1; k < 64; ++k) {
        term *= quarter / (double(k) * double(k));
        sum += term;
        if (term < sum * 1e-14) break;
    }
    return sum;
}

std::shared_ptr<const CResampler::STable> MakeTable(int inputRate, int outputRate) {
    auto table = std::make_shared<CResampler::STable>();
    table->rows.resize(size_t(CResampler::kPhases + 1) * kRowFloats);
    // Cycles per input frame at which the pass band ends.
    const double cutoff = 0.5 * std::min(1.0, double(outputRate) / double(inputRate)) * kCutoffShare;
    const double windowScale = 1.0 / BesselI0(kKaiserBeta);
    for (int phase = 0; phase <= CResampler::kPhases; ++phase) {
        const double fraction = double(phase) / CResampler::kPhases;
        double taps[CResampler::kTaps];
        double sum = 0.0;
        for (int j = 0; j < CResampler::kTaps; ++j) {
            // Distance in input frames from the output's position to this tap.
            const double distance = double(j - (kHalf - 1)) - fraction;
            const double x = 2.0 * cutoff * distance;
            const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double edge = distance / kHalf;
            const double window = edge * edge >= 1.0 ? windowScale : BesselI0(kKaiserBeta * std::sqrt(1.0 - edge * edge)) * windowScale;
            taps[j] = sinc * window;
            sum += taps[j];
        }
        // Every row sums to 1: a constant level comes out unchanged at every position.
        float* row = table->rows.data() + size_t(phase) * kRowFloats;
        for (int j = 0; j < CResampler::kTaps; ++j) row[j * 2] = row[j * 2 + 1] = float(taps[j] / sum);
    }
    return table;
}

// Tables shared between the sounds of one rate pair while any of them lives.
std::shared_ptr<const CResampler::STable> SharedTable(int inputRate, int outputRate) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::weak_ptr<const CResampler::STable>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = tables[{inputRate, outputRate}];
    std::shared_ptr<const CResampler::STable> table = slot.lock();
    if (!table) {
        table = MakeTable(inputRate, outputRate);
        slot = table;
    }
    return table;
}

// Rounds to nearest (halves up) without a library call or a branch: after
// the clamp, value + 32768.5 is positive, so truncation is the floor.
int16_t ToSample(float value) {
    value = std::min(std::max(value, -32768.0f), 32767.0f);
    return int16_t(int(value + 32768.5f) - 32768);
}

float Sample16(const uint8_t* p) { return float(int16_t(uint16_t(p[0] | p[1] << 8))); }
float Sample8(uint8_t value) { return float((int(value) - 128) * 256); }

}  // namespace

CResampler::CResampler(int channels, int bits, int inputRate, int outputRate)
    : m_channels(channels == 1 ? 1 : 2),
      m_bits(bits == 8 ? 8 : 16),
      m_inputRate(std::max(inputRate, 1)),
      m_outputRate(std::max(outputRate, 1)),
      m_lookahead(IsPassThrough() ? 0 : kHalf) {
    if (!IsPassThrough()) m_table = SharedTable(m_inputRate, m_outputRate);
    Reset();
}

void CResampler::Reset() {
    m_queue.clear();
    m_phase = 0;
    if (IsPassThrough()) {
        m_next = 0;
        return;
    }
    // Silence before the first frame, so output 0 can be centred on it.
    m_queue.assign(size_t(kHalf - 1) * 2, 0.0f);
    m_next = size_t(kHalf - 1);
}

void CResampler::Put(const uint8_t* data, size_t bytes) {
    const size_t block = size_t(m_channels) * size_t(m_bits / 8);
    const size_t frames = bytes / block;
    const size_t start = m_queue.size();
    m_queue.resize(start + frames * 2);
    float* out = m_queue.data() + start;
    // One loop per layout, so none of them tests the layout per sample.
    if (m_bits == 16 && m_channels == 2) {
        for (size_t i = 0; i < frames * 2; ++i) out[i] = Sample16(data + i * 2);
    } else if (m_bits == 16) {
        for (size_t i = 0; i < frames; ++i) out[i * 2] = out[i * 2 + 1] = Sample16(data + i * 2);
    } else if (m_channels == 2) {
        for (size_t i = 0; i < frames * 2; ++i) out[i] = Sample8(data[i]);
    } else {
        for (size_t i = 0; i < frames; ++i) out[i * 2] = out[i * 2 + 1] = Sample8(data[i]);
    }
}

void CResampler::Finish() { m_queue.resize(m_queue.size() + size_t(m_lookahead) * 2, 0.0f); }

uint32_t CResampler::Available() const {
    const size_t frames = m_queue.size() / 2;
    if (m_next + size_t(m_lookahead) >= frames) return 0;
    // Outputs k = 0, 1, … whose position next + (phase + k·in) / out still
    // leaves the lookahead inside the queue.
    const uint64_t steps = uint64_t(frames - size_t(m_lookahead) - m_next);  // input frames usable as positions
    const uint64_t count = (steps * uint64_t(m_outputRate) - m_phase + uint64_t(m_inputRate) - 1) / uint64_t(m_inputRate);
    return uint32_t(std::min<uint64_t>(count, std::numeric_limits<uint32_t>::max()));
}

uint32_t CResampler::Get(int16_t* out, uint32_t frames) {
    const size_t queued = m_queue.size() / 2;
    uint32_t done = 0;
    if (IsPassThrough()) {
        done = uint32_t(std::min<size_t>(frames, queued - m_next));
        const float* in = m_queue.data() + m_next * 2;
        for (size_t i = 0; i < size_t(done) * 2; ++i) out[i] = ToSample(in[i]);
        m_next += done;
        Drop();
        return done;
    }
    const float* rows = m_table->rows.data();
    const uint64_t in = uint64_t(m_inputRate);
    const uint64_t outRate = uint64_t(m_outputRate);
    // The nearest row is phase · kPhases / outRate rounded; a multiply by a
    // 32-bit fixed-point reciprocal instead of a division per frame (the
    // phase is below outRate, so the product stays below 2^40).
    const uint64_t rowScale = (uint64_t(kPhases) << 32) / outRate;
    // The position in locals: the loop's stores to `out` need not be
    // ordered with the members'.
    size_t next = m_next;
    uint64_t phase = m_phase;
    const float* queue = m_queue.data();
    const size_t last = queued - size_t(m_lookahead);  // positions below this have their lookahead
    for (; done < frames && next < last; ++done) {
        const size_t row = size_t((phase * rowScale + (uint64_t(1) << 31)) >> 32);
        const float* c = rows + row * kRowFloats;
        const float* x = queue + (next - size_t(kHalf - 1)) * 2;
        // Eight running sums over interleaved frames (left, right, left, …):
        // two independent vector chains.
        float acc[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (int j = 0; j < kRowFloats; j += 8) {
            for (int k = 0; k < 8; ++k) acc[k] += c[j + k] * x[j + k];
        }
        out[size_t(done) * 2] = ToSample((acc[0] + acc[2]) + (acc[4] + acc[6]));
        out[size_t(done) * 2 + 1] = ToSample((acc[1] + acc[3]) + (acc[5] + acc[7]));
        phase += in;
        while (phase >= outRate) {
            phase -= outRate;
            ++next;
        }
    }
    m_next = next;
    m_phase = phase;
    Drop();
    return done;
}

void CResampler::Drop() {
    const size_t history = IsPassThrough() ? 0 : size_t(kHalf - 1);
    if (m_next < history + kDropFrames) return;
    const size_t drop = m_next - history;
    m_queue.erase(m_queue.begin(), m_queue.begin() + ptrdiff_t(drop * 2));
    m_next -= drop;
}

uint64_t CResampler::OutputFrames(uint64_t inputFrames) const {
    return (inputFrames * uint64_t(m_outputRate) + uint64_t(m_inputRate) - 1) / uint64_t(m_inputRate);
}

}  // namespace korvane
