// CSoundPlayer: streaming refill, end of play and the decibel units.
#include "media/sound_player.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Frames moved per step of a refill.
constexpr uint32_t kChunkFrames = 4096;
// A start position in a source of unknown length is read through up to
// this many seconds at most.
constexpr uint64_t kMaxUnwrappedSkipSeconds = 600;

// A source already in the device's channels, 16 bits and rate needs no resampler; Fill then copies
// its bytes straight into the voice.
bool IsDeviceFormat(const ISound& source) {
    return source.GetChannels() == IAudioDevice::kChannels && source.GetBitsPerSample() == 16 &&
           source.GetSampleRate() == IAudioDevice::kSampleRate;
}

}  // namespace

// This computes 2000·log10(v/1000): 500 gives -602.06, which rounds to -602, and 100 gives -2000.
// A volume of 1000 or more is 0, and 0 or less is kSilentCentibels.
int CSoundPlayer::VolumeToCentibels(int volume) {
    if (volume >= 1000) return 0;
    if (volume <= 0) return kSilentCentibels;
    return int(std::floor(2000.0 * std::log10(volume / 1000.0) + 0.5));
}

// A negative pan returns the cut for the right channel, and a positive pan returns the cut for the
// left as a positive number. -500 gives 2000·log10(0.5) ≈ -602, and 500 gives about +602. The end
// values are ±10000.
int CSoundPlayer::PanToCentibels(int pan) {
    if (pan >= 1000) return 10000;
    if (pan < -999) return -10000;
    if (pan <= 0) return int(std::floor(2000.0 * std::log10((pan + 1000) / 1000.0) + 0.5));
    return int(std::floor(-2000.0 * std::log10((1000 - pan) / 1000.0) + 0.5));
}

// This computes 10^(cB/2000), so -602 gives about 0.5. Any value at or below kSilentCentibels maps
// to exactly zero instead of a tiny amplitude.
float CSoundPlayer::CentibelsToAmplitude(int centibels) {
    if (centibels <= kSilentCentibels) return 0.0f;
    return float(std::pow(10.0, centibels / 2000.0));
}

CSoundPlayer::CSoundPlayer(std::shared_ptr<CAudioMixer> mixer) : m_mixer(std::move(mixer)) {}

CSoundPlayer::~CSoundPlayer() { Close(); }

// Returns true on failure. The player closes first, so reopening releases the previous voice. Only
// 1 or 2 channels, 8 or 16 bits and a positive rate are accepted. A resampler is made whenever the
// format differs from the device's, even when only the layout differs. The voice stays paused
// until Start.
bool CSoundPlayer::Open(std::unique_ptr<ISound> source, bool whole) {
    Close();
    if (!source || !m_mixer) return true;
    if (whole && source->LoadAll()) return true;
    const int channels = source->GetChannels();
    const int bits = source->GetBitsPerSample();
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || source->GetSampleRate() <= 0) return true;
    if (!IsDeviceFormat(*source)) {
        m_resampler = std::make_unique<CResampler>(channels, bits, source->GetSampleRate(), IAudioDevice::kSampleRate);
    }
    m_source = std::move(source);
    m_voice = m_mixer->AddVoice();
    m_voice->SetPaused(true);  // silent until Start
    ApplyGains();
    return false;
}

void CSoundPlayer::Close() {
    if (m_voice) m_mixer->RemoveVoice(m_voice);
    m_voice.reset();
    m_source.reset();
    m_resampler.reset();
    m_state = kStopped;
}

// Returns true on failure. The voice is paused and its queued frames are discarded before the
// rewind, so nothing from the previous play is heard. m_state is set before WrapFrame because
// WrapFrame only wraps a looping play. m_playedAtStart is the baseline that Position subtracts.
bool CSoundPlayer::Start(bool loop, uint32_t now, uint64_t fromFrame) {
    if (!m_source || !m_voice) return true;
    m_voice->SetPaused(true);
    m_mixer->DiscardVoice(*m_voice);
    if (m_resampler) m_resampler->Reset();
    if (m_source->Rewind()) return true;
    m_sourceEnded = false;
    m_finishFed = false;
    m_voice->SetStreaming(true);
    m_started = true;
    m_state = loop ? kLooping : kPlayingOnce;
    m_startTime = now;
    m_playedAtStart = m_voice->Played();
    // Sources only rewind: the frames before the start are read and dropped.
    const uint64_t block = uint64_t(std::max(m_source->GetBlockAlign(), 1));
    m_startFrame = WrapFrame(fromFrame);
    if (m_source->GetDataSize() == 0) {
        // With an unknown length, a start position could mean reading without end, so the skip is
        // capped at 600 seconds of source frames.
        m_startFrame = std::min(m_startFrame, kMaxUnwrappedSkipSeconds * uint64_t(m_source->GetSampleRate()));
    }
    uint64_t skip = m_startFrame * block;
    m_read.resize(size_t(kChunkFrames) * block);
    // Skipping reads chunks of up to 4096 frames. A looping read wraps through ReadSource, and the
    // skip stops early if the source runs dry.
    while (skip > 0) {
        const size_t got = ReadSource(m_read.data(), size_t(std::min<uint64_t>(skip, m_read.size())));
        if (got == 0) break;
        skip -= got;
    }
    Fill();
    m_voice->SetPaused(false);
    return false;
}

// Take 1000 intro frames and a 400-frame loop: frame 1500 maps to 1000 + 500 % 400 = 1100. Without
// a loop part, the whole sound repeats, so frame 2500 of 1000 maps to 500. A play that is not
// looping, or a sound of unknown length, returns the frame unchanged.
uint64_t CSoundPlayer::WrapFrame(uint64_t frame) const {
    const uint64_t block = uint64_t(std::max(m_source->GetBlockAlign(), 1));
    const uint64_t first = m_source->GetDataSize() / block;
    const uint64_t loop = m_source->GetLoopDataSize() / block;
    if (m_state != kLooping || first == 0 || frame < first) return frame;
    if (loop > 0) return first + (frame - first) % loop;
    return frame % first;
}

// Played device frames are scaled back to source frames by the rate ratio. For a source at half
// the device rate, 882 played frames give 441.
uint64_t CSoundPlayer::Position() const {
    if (!m_source || !m_voice || m_state == kStopped) return 0;
    const uint64_t played = m_voice->Played() - m_playedAtStart;
    // Device frames back to source frames: the same count unless resampled.
    const uint64_t frames = played * uint64_t(m_source->GetSampleRate()) / uint64_t(IAudioDevice::kSampleRate);
    return WrapFrame(m_startFrame + frames);
}

void CSoundPlayer::StopPlay() {
    m_state = kStopped;
    if (m_voice) {
        m_voice->SetPaused(true);
        m_voice->SetStreaming(false);
        m_mixer->DiscardVoice(*m_voice);
    }
}

void CSoundPlayer::SetPaused(bool paused) {
    if (m_voice && m_state != kStopped) m_voice->SetPaused(paused);
}

// The end comes only once the voice has played everything written up to the end mark, not when
// reading stops. The action is moved out and cleared before the call, so it runs once per end even
// if it starts the player again.
void CSoundPlayer::Refill() {
    if (m_state == kStopped || !m_voice) return;
    if (m_sourceEnded && m_voice->Played() >= m_endMark) {
        m_state = kStopped;
        CFinish finish = std::move(m_finish);
        m_finish = nullptr;
        if (finish) finish();
        return;
    }
    Fill();
}

// At the end of a looping play, the source rewinds and is read once more. If that read also yields
// nothing, as with an empty sound, 0 comes back and the play ends instead of spinning.
size_t CSoundPlayer::ReadSource(uint8_t* buffer, size_t bytes) {
    size_t got = m_source->Read(buffer, bytes);
    if (got > 0 || m_state != kLooping) return got;
    // A looping play goes round; a sound with nothing in it ends instead of spinning.
    if (m_source->Rewind()) return 0;
    return m_source->Read(buffer, bytes);
}

// Each pass moves at most one chunk until the voice is full or the source has ended. With a
// resampler, buffered output is drained first, then more source is fed in. At the end of the
// input, Finish is called once to flush the filter's lookahead, and only a drained resampler after
// that ends the source. The end mark records Written at that moment for Refill.
void CSoundPlayer::Fill() {
    const size_t block = size_t(std::max(m_source->GetBlockAlign(), 1));
    while (!m_sourceEnded) {
        const uint32_t room = std::min(m_voice->Free(), kChunkFrames);
        if (room == 0) return;
        m_frames.resize(size_t(room) * 2);
        if (!m_resampler) {
            m_read.resize(size_t(room) * block);
            const size_t got = ReadSource(m_read.data(), m_read.size());
            // The source's bytes are little-endian 16-bit stereo frames.
            for (size_t i = 0; i < got / 2; ++i) m_frames[i] = int16_t(uint16_t(m_read[i * 2] | m_read[i * 2 + 1] << 8));
            m_voice->Write(m_frames.data(), uint32_t(got / block));
            if (got == 0) m_sourceEnded = true;
        } else if (m_resampler->Available() > 0) {
            const uint32_t got = m_resampler->Get(m_frames.data(), room);
            m_voice->Write(m_frames.data(), got);
        } else if (m_finishFed) {
            m_sourceEnded = true;
        } else {
            // Just enough source for the room left, and never less than a
            // small read, so a refill does not read a few frames at a time.
            const uint64_t wanted = uint64_t(room) * uint64_t(m_source->GetSampleRate()) / IAudioDevice::kSampleRate + 1;
            m_read.resize(size_t(std::clamp<uint64_t>(wanted, 256, kChunkFrames)) * block);
            const size_t got = ReadSource(m_read.data(), m_read.size());
            if (got > 0) {
                m_resampler->Put(m_read.data(), got);
            } else {
                m_finishFed = true;
                m_resampler->Finish();
            }
        }
        if (m_sourceEnded) {
            m_endMark = m_voice->Written();
            m_voice->SetStreaming(false);
        }
    }
}

void CSoundPlayer::SetVolume(int volume) {
    m_volume = std::clamp(volume, 0, 1000);
    ApplyGains();
}

void CSoundPlayer::SetPan(int pan) {
    m_pan = std::clamp(pan, -1000, 1000);
    ApplyGains();
}

void CSoundPlayer::ApplyGains() {
    if (!m_voice) return;
    const int volume = VolumeToCentibels(m_volume);
    const int pan = PanToCentibels(m_pan);
    // A negative pan lowers only the right channel, a positive one only the left.
    const int left = pan > 0 ? volume - pan : volume;
    const int right = pan < 0 ? volume + pan : volume;
    m_voice->SetGains(CentibelsToAmplitude(left), CentibelsToAmplitude(right));
}

}  // namespace korvane
