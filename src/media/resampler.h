// CResampler: one sound's PCM to 16-bit stereo at the device rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvane {

// Converts little-endian PCM (8-bit unsigned or 16-bit signed, mono or
// stereo, any rate) into interleaved 16-bit stereo at `outputRate`. The
// rate change is a windowed-sinc filter of kTaps taps read from a table of
// kPhases fractional positions; the position is kept as an exact fraction
// of the two rates, so it never drifts, and the input it still needs is
// kept between calls, so output produced in many calls is the same as in
// one. When the rates match, frames pass through exactly (only widened to
// 16-bit stereo). Output frame 0 sits on input frame 0: no delay, no lead.
// Main thread.
class CResampler {
public:
    static constexpr int kTaps = 16;
    static constexpr int kPhases = 256;

    CResampler(int channels, int bits, int inputRate, int outputRate);

    // Queues whole source frames of `bytes` (a trailing partial frame is ignored).
    void Put(const uint8_t* data, size_t bytes);
    // Ends the input: silence behind the end lets the last frames through.
    void Finish();
    // Output frames that can be produced from what is queued.
    uint32_t Available() const;
    // Writes up to `frames` output frames into `out`; returns how many.
    uint32_t Get(int16_t* out, uint32_t frames);
    // Back to the start: forgets everything queued (a rewind).
    void Reset();

    bool IsPassThrough() const { return m_inputRate == m_outputRate; }
    // Output frames a source of `inputFrames` frames becomes (after Finish).
    uint64_t OutputFrames(uint64_t inputFrames) const;

    // kPhases + 1 rows of kTaps pairs of coefficients (each repeated for
    // left and right so a row lines up with interleaved frames).
    struct STable {
        std::vector<float> rows;
    };

private:
    void Drop();

    int m_channels;
    int m_bits;
    int m_inputRate;
    int m_outputRate;
    int m_lookahead;  // input frames needed after an output's position
    std::shared_ptr<const STable> m_table;
    std::vector<float> m_queue;  // interleaved stereo input frames
    size_t m_next = 0;           // queue frame at or before the next output's position
    uint64_t m_phase = 0;        // the position's fraction, in 1/outputRate of an input frame
};

}  // namespace korvane
