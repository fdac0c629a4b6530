// Video tags: video (a movie in a layer with "id", or over the whole window
// without it; the full-window form waits in state 7). Also the engine's
// full-window player: its frame step, the state 7 checks, its drawing, and
// the check of `wait video=`.
#include "display/layer_path.h"
#include "display/stage.h"
#include "engine/expr/korvane_variables.h"
#include "engine/korvane.h"
#include "engine/tags/tag_attributes.h"
#include "fs/encoding.h"
#include "fs/file_factory.h"
#include "gfx/graphics_renderer.h"
#include "input/key_config.h"
#include "media/video/mja.h"
#include "media/video/theora.h"
#include "media/video/video_player.h"

namespace korvane {

namespace {

std::string MovieNotFound() { return FromUtf8("指定されたファイルは見つかりません。"); }
std::string MovieNotSupported() { return FromUtf8("指定されたファイルは非対応形式です。"); }
std::string LayerNotFound() { return FromUtf8("指定されたレイヤーが見つかりません。"); }

// The file as named, else with ".mja", else with ".ogv"; null when none opens.
std::unique_ptr<CFile> OpenMovie(const std::string& name) {
    const CKorvanePackFileFactory factory;
    for (const char* suffix : {"", ".mja", ".ogv"}) {
        std::unique_ptr<CFile> file = factory.Create();
        if (!file->Open(name + suffix)) return file;
    }
    return nullptr;
}

}  // namespace

// video: with "id" a movie layer (the script goes on); without it a movie
// over the whole window, waited for in state 7.
void CKorvane::TagVideo(CScriptBlock& command, bool restoring) {
    if (HasAttr(command, "id")) {
        PlayLayerMovie(command, restoring);
        return;
    }
    if (m_debugSkipTarget >= 0) return;
    CVariant* volume = m_variables->Find("s.videovol");
    m_videoSkip = HasAttr(command, "skip") ? AttrInt(command, "skip") : 1;
    if (!m_video) {
        MakeSound();
        m_video = std::make_unique<CVideo>(m_mixer);
    }
    const int width = m_renderer ? m_renderer->GetWidth() : m_config.width;
    const int height = m_renderer ? m_renderer->GetHeight() : m_config.height;
    std::unique_ptr<CFile> file = OpenMovie(AttrText(command, "file"));
    if (!file) {
        ReportError(kLevelError, command, MovieNotFound());
    } else if (m_video->Play(std::move(file), volume ? volume->GetInt() : 1000, width, height)) {
        ReportError(kLevelError, command, MovieNotSupported());
    }
    // Even a movie that did not start enters state 7: its first check ends it.
    if (m_caret.state != EState::Loading) SetState(EState::Video);
}

void CKorvane::PlayLayerMovie(const CScriptBlock& command, bool restoring) {
    if (!m_stage) return;  // no renderer: nothing can be shown
    std::shared_ptr<CFile> file = OpenMovie(AttrText(command, "file"));
    if (!file) {
        ReportError(kLevelError, command, MovieNotFound());
        return;
    }
    // The format is told by the content alone, whatever the extension.
    const bool loop = HasAttr(command, "loop") && AttrFlag(command, "loop");
    std::shared_ptr<ISurface> surface = m_stage->GetRenderer().CreateSurface();
    std::shared_ptr<IVideoLayer> movie = std::make_shared<CMja>();
    if (movie->Open(surface, file, loop)) {
        movie = std::make_shared<CTheora>();
        if (movie->Open(surface, file, loop)) {
            ReportError(kLevelError, command, MovieNotSupported());
            return;
        }
    }
    if (HasAttr(command, "delaymargin")) movie->SetDelayMargin(AttrInt(command, "delaymargin"));
    std::shared_ptr<CKorvaneLayer> layer = m_stage->CreateImageLayer(surface);
    // Rotation and scaling turn about the picture's centre.
    layer->SetAnchorX(float(surface->GetWidth()) / 2.0f);
    layer->SetAnchorY(float(surface->GetHeight()) / 2.0f);
    layer->SetAnimator(movie);
    // What stood at the id goes first, as with lydel; its movie stops with it.
    const std::string& id = AttrText(command, "id");
    CKorvaneLayer& root = *m_stage->GetRoot();
    const std::vector<std::string> removed = CollectLayerPaths(root, id);
    root.SetChild(id, nullptr);
    if (root.SetChild(id, layer)) {
        ReportError(kLevelError, command, LayerNotFound());
        return;
    }
    // The history of the id restarts with this tag, so a loaded game starts
    // the movie again from its beginning.
    if (!restoring) RecordLayerTag(command, removed);
}

bool CKorvane::LayerMoviePlays(const std::string& id) const {
    std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(id, false);
    return layer && layer->IsAnimatorPlaying();
}

// Frame step: the full-window movie takes the picture due and feeds its sound.
void CKorvane::UpdateVideo() {
    if (!m_video) return;
    const bool wasPlaying = m_video->IsPlaying();
    m_video->Update(m_now);
    const bool playing = m_video->IsPlaying();
    if (!m_stage) return;
    m_stage->SetFullWindowVideoPlaying(playing);
    if (wasPlaying && !playing) m_stage->RequestFrame();
}

// State 7: ends with the movie, or on a permitted skip.
void CKorvane::CheckVideoState() {
    if (!m_video || !m_video->IsPlaying()) {
        PopState();
        return;
    }
    const bool skip = (m_videoSkip == 1 && (Fires(kRoleAdvance) || IsSkipping())) ||
                      (m_videoSkip == 2 && Fires(kRoleOpenRightClick));
    if (!skip) return;
    StopFullWindowVideo();
    PopState();
    m_variables->SetInt("s.clickskip", 1);
}

void CKorvane::StopFullWindowVideo() {
    if (!m_video || !m_video->IsPlaying()) return;
    m_video->Stop();
    if (!m_stage) return;
    m_stage->SetFullWindowVideoPlaying(false);
    m_stage->RequestFrame();
}

bool CKorvane::RenderFullWindowVideo() {
    if (!m_video || !m_video->IsPlaying() || !m_renderer) return false;
    m_video->Render(*m_renderer);
    return true;
}

}  // namespace korvane
