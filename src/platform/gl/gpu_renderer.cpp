// CGpuRenderer: targets, textures, the effect passes and presentation.
#include "platform/gl/gpu_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "gfx/resampler.h"
#include "gfx/rule_mask.h"

namespace korvane {

namespace {

// That is 2^28 = 268435456 pixels. Coordinates beyond it in either direction are pinned to it.
constexpr double kMaxCoordinate = double(1 << 28);  // as the software resampler clamps

// Floors to an int within ±2^28. The test is written negated so that NaN fails `v > -k` and goes
// to the low bound. For example, -3.2 gives -4, and 1e30 gives 268435456.
int FloorClamped(double v) {
    if (!(v > -kMaxCoordinate)) return -int(kMaxCoordinate);
    return v > kMaxCoordinate ? int(kMaxCoordinate) : int(std::floor(v));
}

// 16.16 fixed point as the software resampler rounds it, kept inside int
// for the shader (positions beyond ±32768 pixels sample nothing anyway).
GLint ToFixed(double v) {
    // Scaled by 65536 and rounded to the nearest step. For example, 1.25 gives 81920 and 0.5 gives
    // 32768. A clamped 2^28 would give 2^44, so the result is pinned again to the GLint range.
    const double fixed = std::round(std::clamp(v, -kMaxCoordinate, kMaxCoordinate) * 65536.0);
    return GLint(std::clamp(fixed, double(std::numeric_limits<GLint>::min()), double(std::numeric_limits<GLint>::max())));
}

bool IsCpuSurface32(const ISurface& surface) {
    return surface.GetPixelBits() == ISurface::kPixelBits32Opaque ||
           surface.GetPixelBits() == ISurface::kPixelBits32Alpha;
}

// Only CSurface-derived surfaces report a content stamp. Every other surface gets 0, which makes
// SourceTexture upload it on each use.
uint64_t StampOf(const ISurface& surface) {
    const auto* cpu = dynamic_cast<const CSurface*>(&surface);
    return cpu ? cpu->GetContentStamp() : 0;
}

void SetTextureParameters() {
    // texelFetch only, but an incomplete texture (mipmapped filter) reads 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The shader reads only in-range texels through texelFetch. Edge clamping only sets a defined
    // state.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// The renderer puts itself into the link it shares with its GPU surfaces. The destructor clears
// that pointer before anything else.
CGpuRenderer::CGpuRenderer(std::unique_ptr<IGlSurface> gl) : m_gl(std::move(gl)) { m_link->renderer = this; }

CGpuRenderer::~CGpuRenderer() {
    m_link->renderer = nullptr;
    m_target.reset();
    // MakeCurrent reports failure as true. Without a current context no GL name is deleted, since
    // deleting needs the context.
    if (!m_gl || m_gl->MakeCurrent()) return;
    m_backBuffer.reset();  // its names go to the link
    // This runs after the back buffer is released, so the texture and framebuffer it handed to the
    // link are deleted with the rest of the pending names.
    DropExpired();
    for (auto& [surface, cached] : m_cache) glDeleteTextures(1, &cached.texture);
    m_programs.Release();
    if (m_vertexArray) glDeleteVertexArrays(1, &m_vertexArray);
}

// True when a GL surface exists and MakeCurrent succeeded, which it reports by returning false.
bool CGpuRenderer::Current() { return m_gl && !m_gl->MakeCurrent(); }

// Returns true on failure and false on success. m_ready is cleared first and set only at the end,
// so any early return leaves the renderer on the CPU path of DrawLayer.
bool CGpuRenderer::Initialise(std::shared_ptr<IFramePresenter>, int width, int height) {
    m_ready = false;
    if (width <= 0 || height <= 0 || !Current()) return true;
    // libepoxy reports the version as major * 10 + minor, so 33 means 3.3, the version named in
    // the shaders' `#version 330 core`.
    if (epoxy_gl_version() < 33) {
        std::fprintf(stderr, "korvane: OpenGL %d.%d is older than 3.3\n", epoxy_gl_version() / 10,
                     epoxy_gl_version() % 10);
        return true;
    }
    // Building key 0 checks that the driver can compile and link the effect at all. A failed
    // result stays remembered in the program cache.
    if (m_programs.Check()) return true;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_description = std::string("OpenGL ") + (version ? version : "?") + " (" + (renderer ? renderer : "?") + ")";
    m_width = width;
    m_height = height;
    m_backBuffer = std::make_shared<CGpuSurface>(m_link);
    // The back buffer is an opaque 32-bit GPU surface the size of the scene. Create reports
    // failure as true.
    if (m_backBuffer->Create(width, height, ISurface::kPixelBits32Opaque, 1)) return true;
    m_ready = true;
    return false;
}

// Returns true for an empty size or before Initialise has made a back buffer. The same size
// returns false without recreating anything.
bool CGpuRenderer::Resize(int width, int height) {
    if (width <= 0 || height <= 0 || !m_backBuffer) return true;
    if (width == m_width && height == m_height) return false;
    m_width = width;
    m_height = height;
    return m_backBuffer->Create(width, height, ISurface::kPixelBits32Opaque, 1);
}

// Incrementing the generation makes StateOf reset each GPU surface's GL state the next time that
// surface is used, with no walk over all surfaces. The failed-program record is kept, since Forget
// clears only the programs.
void CGpuRenderer::OnContextLost() {
    // The old names died with the context: they are forgotten, not deleted.
    ++m_generation;
    m_cache.clear();
    m_programs.Forget();
    {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->textures.clear();
        m_link->framebuffers.clear();
    }
    m_vertexArray = 0;
}

// Every access to a surface's GL state goes through here. State stamped with an older generation
// holds names from a lost context, so it is replaced with defaults and never used or deleted.
CGpuSurface::SGl& CGpuRenderer::StateOf(const CGpuSurface& surface) {
    CGpuSurface::SGl& gl = surface.Gl();
    if (gl.generation != m_generation) {
        gl = CGpuSurface::SGl();
        gl.generation = m_generation;
    }
    return gl;
}

// Deletes the names that surfaces queued on the link, then the cached textures whose surfaces are
// gone. The lists are swapped out, so the mutex is held only for the swap, not for the GL calls.
void CGpuRenderer::DropExpired() {
    std::vector<GLuint> textures, framebuffers;
    {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        textures.swap(m_link->textures);
        framebuffers.swap(m_link->framebuffers);
    }
    if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
    if (!framebuffers.empty()) glDeleteFramebuffers(GLsizei(framebuffers.size()), framebuffers.data());
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
}

// Clearing m_target here, before any draw of the frame, makes the frame choose its target anew. It
// also releases names queued since the last frame. Nothing happens without a current context.
void CGpuRenderer::BeginFrame() {
    if (!Current()) return;
    m_target.reset();
    DropExpired();
}

// An 8-bit surface becomes an R8 texture. A 32-bit surface's B,G,R,A bytes are given as GL_BGRA,
// so the texture's .r is red, as the shader expects. An unpack alignment of 1 allows rows of any
// byte length, for example a 3-pixel R8 row of 3 bytes. With `allocate`, storage is first made
// empty at the surface's size.
void CGpuRenderer::Upload(GLuint texture, const ISurface& surface, bool allocate) {
    const int w = surface.GetWidth(), h = surface.GetHeight();
    const bool bytes = surface.GetPixelBits() == ISurface::kPixelBits8;
    const GLenum format = bytes ? GL_RED : GL_BGRA;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (allocate) {
        glTexImage2D(GL_TEXTURE_2D, 0, bytes ? GL_R8 : GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
        SetTextureParameters();
    }
    const uint8_t* first = surface.GetRow(0);
    // Without a first row nothing is uploaded, and the texture keeps whatever it held.
    if (!first) return;
    // CPU surfaces keep their rows in one block; others go row by row.
    const uint8_t* last = surface.GetRow(h - 1);
    // One call is used when the last row lies exactly pitch * (h - 1) bytes after the first. For
    // example, with h 4 and pitch 400, the last row is at first + 1200.
    if (dynamic_cast<const CSurface*>(&surface) && last == first + int64_t(surface.GetPitch()) * (h - 1)) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, first);
        return;
    }
    for (int y = 0; y < h; ++y) {
        if (const uint8_t* row = surface.GetRow(y)) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, 1, format, GL_UNSIGNED_BYTE, row);
        }
    }
}

// Returns 0 for an empty surface. A GPU surface keeps its texture in its own generation-checked
// state. Any other surface's texture sits in m_cache, keyed by address.
GLuint CGpuRenderer::SourceTexture(const std::shared_ptr<const ISurface>& surface) {
    const int w = surface->GetWidth(), h = surface->GetHeight(), kind = surface->GetPixelBits();
    if (w <= 0 || h <= 0) return 0;
    if (const auto* gpu = dynamic_cast<const CGpuSurface*>(surface.get())) {
        CGpuSurface::SGl& gl = StateOf(*gpu);
        // A surface rendered on the GPU has a texture newer than its CPU pixels, so it is returned
        // without any upload.
        if (gl.gpuNewer) return gl.texture;  // a render target: its picture is on the GPU
        const uint64_t stamp = gpu->GetContentStamp();
        // Storage is remade when there is none yet, when the size changed, or when exactly one of
        // the stored and current kinds is 0.
        const bool allocate = !gl.texture || gl.width != w || gl.height != h || (gl.kind == 0) != (kind == 0);
        if (!gl.texture) glGenTextures(1, &gl.texture);
        if (allocate || gl.stamp != stamp) {
            Upload(gl.texture, *gpu, allocate);
            gl.width = w;
            gl.height = h;
            gl.kind = kind;
            gl.stamp = stamp;
        }
        return gl.texture;
    }
    // A new address inserts an empty entry. That entry has no texture, so the allocation path
    // below runs.
    SCached& cached = m_cache[surface.get()];
    const uint64_t stamp = StampOf(*surface);
    // The same address may hold another surface now: the owner tells.
    const bool sameOwner = !cached.owner.expired() && cached.owner.lock() == surface;
    const bool allocate = !cached.texture || cached.width != w || cached.height != h || (cached.kind == 0) != (kind == 0);
    if (!cached.texture) glGenTextures(1, &cached.texture);
    if (allocate || !sameOwner || stamp == 0 || cached.stamp != stamp) {
        Upload(cached.texture, *surface, allocate);
        cached.owner = surface;
        cached.width = w;
        cached.height = h;
        cached.kind = kind;
        cached.stamp = stamp;
    }
    return cached.texture;
}

// Makes a 32-bit surface the draw framebuffer, covering the whole surface. It returns true when
// the surface is empty, is not 32-bit, or its framebuffer is incomplete.
bool CGpuRenderer::BindTarget(CGpuSurface& surface, bool keep) {
    CGpuSurface::SGl& gl = StateOf(surface);
    const int w = surface.GetWidth(), h = surface.GetHeight();
    if (w <= 0 || h <= 0 || !IsCpuSurface32(surface)) return true;
    // New storage invalidates the previous-pixels texture and the framebuffer, since both were
    // tied to the old texture and size. They are deleted and remade when needed.
    if (!gl.texture || gl.width != w || gl.height != h || gl.kind == 0) {
        if (!gl.texture) glGenTextures(1, &gl.texture);
        glBindTexture(GL_TEXTURE_2D, gl.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        SetTextureParameters();
        gl.width = w;
        gl.height = h;
        gl.kind = surface.GetPixelBits();
        gl.stamp = 0;  // holds nothing yet
        if (gl.back) {
            glDeleteTextures(1, &gl.back);
            gl.back = 0;
        }
        if (gl.framebuffer) {
            glDeleteFramebuffers(1, &gl.framebuffer);
            gl.framebuffer = 0;
        }
        gl.gpuNewer = false;
    }
    if (!gl.framebuffer) {
        glGenFramebuffers(1, &gl.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl.texture, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "korvane: a %dx%d render target is incomplete\n", w, h);
            return true;
        }
    }
    // With `keep`, CPU pixels that changed since the GPU last held the picture are uploaded first,
    // so drawing starts from them. FillTarget passes false because its clear overwrites
    // everything.
    if (keep && !gl.gpuNewer && gl.stamp != surface.GetContentStamp()) {
        Upload(gl.texture, surface, false);
    }
    // From here the GPU copy is authoritative until ReadBack or a CPU fill. The stamp records
    // which CPU content it started from.
    gl.stamp = surface.GetContentStamp();
    gl.gpuNewer = true;
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
    glViewport(0, 0, w, h);
    return false;
}

void CGpuRenderer::FillTarget(CGpuSurface& surface, uint32_t value) {
    // Without a context or a usable target, the fill runs on the CPU pixels. gpuNewer is cleared
    // so those pixels become the picture. The qualified call runs CSurface's own Fill without
    // virtual dispatch.
    if (!Current() || BindTarget(surface, false)) {
        StateOf(surface).gpuNewer = false;
        surface.CSurface::Fill(value);
        return;
    }
    // A leftover scissor rectangle would limit glClear, so it is switched off to clear the whole
    // target.
    glDisable(GL_SCISSOR_TEST);
    // The value is read as 0xAARRGGBB. For example, 0x80FF0000 clears to red 1.0, green 0, blue 0
    // and alpha 128/255.
    glClearColor(float((value >> 16) & 0xFF) / 255.0f, float((value >> 8) & 0xFF) / 255.0f,
                 float(value & 0xFF) / 255.0f, float(value >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Copies the GPU picture into the CPU pixels only when the GPU copy is newer. The flag is cleared
// before the context check, so without a context the CPU pixels are taken as they are.
void CGpuRenderer::ReadBack(CGpuSurface& surface) {
    CGpuSurface::SGl& gl = StateOf(surface);
    if (!gl.gpuNewer) return;
    gl.gpuNewer = false;
    if (!Current() || !gl.framebuffer) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffer);
    // Pack alignment 1 writes rows back to back. Targets are drawn top-down, so framebuffer row 0
    // is surface row 0.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    uint8_t* pixels = surface.CpuRow(0);
    if (pixels) glReadPixels(0, 0, surface.GetWidth(), surface.GetHeight(), GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    gl.stamp = surface.GetContentStamp();  // texture and pixels agree again
}

// A GPU target is cleared to 0 on the GPU, or on its CPU pixels when that fails. Other targets
// clear themselves.
void CGpuRenderer::Clear() {
    ISurface& target = GetTarget();
    if (auto* gpu = dynamic_cast<CGpuSurface*>(&target)) {
        FillTarget(*gpu, 0);
        return;
    }
    target.Clear();
}

// Copies the back buffer's rows, width * 4 bytes each, into `surface` after recreating it at the
// scene size. It does nothing without a back buffer or when Create fails.
void CGpuRenderer::Capture(ISurface& surface) {
    if (!m_backBuffer || surface.Create(m_width, m_height, ISurface::kPixelBits32Opaque, 0)) return;
    const CGpuSurface& frame = *m_backBuffer;
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* row = frame.GetRow(y);
        uint8_t* to = surface.GetRow(y);
        if (row && to) std::memcpy(to, row, size_t(m_width) * 4);
    }
}

// Returns true when not ready, when there is no context, or after running out of memory. The
// window is cleared to black first, so any area outside the scene, or the whole window when the
// picture is not on the GPU, shows black.
bool CGpuRenderer::Present() {
    if (!m_ready || !Current()) return true;
    CGpuSurface::SGl& gl = StateOf(*m_backBuffer);
    const TPoint<int> drawable = m_gl->GetDrawableSize();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawable.x, drawable.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (gl.framebuffer && gl.gpuNewer) {
        // Rows are top-down in the scene, bottom-up in the window.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffer);
        // The destination rows run from drawable.y down to drawable.y - m_height, which flips the
        // scene upright at the window's top, unscaled. For example, with a 600-high window and a
        // 480-high scene, the scene fills 600 down to 120.
        glBlitFramebuffer(0, 0, m_width, m_height, 0, drawable.y, m_width, drawable.y - m_height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    m_gl->SwapBuffers();
    // Only GL_OUT_OF_MEMORY is acted on. OnContextLost forgets every name and cached state, and
    // the next frame rebuilds them.
    const GLenum error = glGetError();
    if (error == GL_OUT_OF_MEMORY) {
        std::fprintf(stderr, "korvane: OpenGL is out of memory; rebuilding\n");
        OnContextLost();
        return true;
    }
    return false;
}

// The software path, through PrepareImage and CopySurface or BlendSurface. A mask with vague >= 0
// is first turned into a rule coverage mask. If that surface cannot be created, request.mask stays
// empty and the draw is unmasked.
bool CGpuRenderer::DrawOnCpu(ISurface& target, const SLayerDraw& draw) {
    SResampleRequest request;
    request.image = std::const_pointer_cast<ISurface>(draw.image);
    std::shared_ptr<ISurface> coverage;
    if (draw.mask && draw.vague >= 0) {
        coverage = std::make_shared<CSurface>();
        if (!coverage->Create(draw.mask->GetWidth(), draw.mask->GetHeight(), ISurface::kPixelBits8, 0)) {
            BuildRuleMask(*coverage, *draw.mask, draw.vague, draw.step);
            request.mask = coverage;
        }
    } else {
        request.mask = draw.mask;
    }
    request.clip = draw.clip;
    request.world = draw.world;
    request.targetWidth = target.GetWidth();
    request.targetHeight = target.GetHeight();
    const SPreparedImage prepared = PrepareImage(request);
    if (prepared.empty || !prepared.surface) return true;
    const TPoint<int> at{prepared.dest.left, prepared.dest.top};
    // The first draw after m_copyFirst is set copies instead of blending. The target is cleared
    // first unless the prepared rectangle starts at (0,0) and is at least the target's size. For
    // example, a destination at (10,0) clears the target first.
    if (m_copyFirst) {
        m_copyFirst = false;
        if (at.x > 0 || at.y > 0 || prepared.dest.width < target.GetWidth() || prepared.dest.height < target.GetHeight()) {
            target.Clear();
        }
        return CopySurface(target, *prepared.surface, at);
    }
    SBlendOptions options;
    options.mode = draw.mode;
    options.alpha = draw.alpha;
    options.colourKey = draw.colourKey;
    return BlendSurface(target, *prepared.surface, at, options);
}

// Returns true, drawing nothing, without a 32-bit image, with alpha <= 0, or with a mode outside
// Normal..Screen. It falls back to the CPU when the target is not a 32-bit GPU surface or the GL
// side is unavailable.
bool CGpuRenderer::DrawLayer(const SLayerDraw& draw) {
    if (!draw.image || draw.alpha <= 0 || !IsCpuSurface32(*draw.image) || int(draw.mode) < 0 ||
        int(draw.mode) > int(ELayerMode::Screen)) {
        return true;
    }
    ISurface& target = GetTarget();
    auto* gpuTarget = dynamic_cast<CGpuSurface*>(&target);
    if (!gpuTarget || !IsCpuSurface32(target) || !m_ready || !Current()) return DrawOnCpu(target, draw);
    const ISurface& image = *draw.image;
    // A clip width of 0 means the whole image is drawn.
    const bool clipped = draw.clip.width != 0;
    const int w = clipped ? draw.clip.width : image.GetWidth();
    const int h = clipped ? draw.clip.height : image.GetHeight();
    SAffine2D inverse;
    // Invert reports a singular transform as true, and such a layer draws nothing.
    if (w <= 0 || h <= 0 || draw.world.Invert(inverse)) return true;
    // The destination rectangle: the bounding box of the corner pixel
    // centres, clamped to the target (as the software resampler makes it).
    const SAffine2D& m = draw.world;
    // For example, a pure translation by (10,20) with w 4 and h 3 puts the centres at x 10.5..13.5
    // and y 20.5..22.5. That gives left 10, right 13, top 20 and bottom 22: a 4 x 3 rectangle.
    const TPoint<double> corners[4] = {m.Apply(0.5, 0.5), m.Apply(w - 0.5, 0.5), m.Apply(w - 0.5, h - 0.5),
                                       m.Apply(0.5, h - 0.5)};
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const auto& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int left = std::max(FloorClamped(minX), 0), top = std::max(FloorClamped(minY), 0);
    const int right = std::min(FloorClamped(maxX), target.GetWidth() - 1);
    const int bottom = std::min(FloorClamped(maxY), target.GetHeight() - 1);
    if (right < left || bottom < top) return true;
    // A mask is used only when it is 8-bit and the image's full size. Otherwise the GPU path draws
    // unmasked, and the copy without the mask makes EffectPass choose the unmasked variant.
    const ISurface* mask = draw.mask.get();
    if (mask && (mask->GetPixelBits() != ISurface::kPixelBits8 || mask->GetWidth() != image.GetWidth() ||
                 mask->GetHeight() != image.GetHeight())) {
        mask = nullptr;
    }
    SLayerDraw pass = draw;
    if (!mask) pass.mask.reset();
    const bool targetAlpha = target.GetPixelBits() == ISurface::kPixelBits32Alpha;
    const bool copy = m_copyFirst;
    // The variant is chosen as follows: nearest sampling when the linear part is identity, copy
    // for the frame's first draw, and ignoring alpha for an opaque image. A variant that cannot be
    // built sends the draw to the CPU path.
    const SGpuProgram* program =
        m_programs.Get(CGpuPrograms::Key(EffectPass(pass, targetAlpha), draw.world.IsLinearIdentity(), copy,
                                         image.GetPixelBits() == ISurface::kPixelBits32Opaque, int(draw.mode)));
    if (!program) return DrawOnCpu(target, draw);

    const bool covers = left == 0 && top == 0 && right == target.GetWidth() - 1 && bottom == target.GetHeight() - 1;
    // The copy variant writes only the destination rectangle, so the rest of the target is zeroed
    // first, unless the rectangle covers the whole target.
    if (copy) {
        m_copyFirst = false;
        if (!covers) FillTarget(*gpuTarget, 0);
    }
    const GLuint imageTexture = SourceTexture(draw.image);
    const GLuint maskTexture = mask ? SourceTexture(pass.mask) : 0;
    // Binding with `keep` uploads newer CPU pixels, so the blend reads the current picture.
    if (!imageTexture || (mask && !maskTexture) || BindTarget(*gpuTarget, true)) return true;
    CGpuSurface::SGl& gl = StateOf(*gpuTarget);
    const int width = right - left + 1, height = bottom - top + 1;
    if (!copy) {
        // The blend reads the target's pixels before this draw.
        if (!gl.back) {
            glGenTextures(1, &gl.back);
            glBindTexture(GL_TEXTURE_2D, gl.back);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gl.width, gl.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            SetTextureParameters();
        }
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, gl.back);
        // A shader cannot sample the texture it is rendering into. Only the destination rectangle
        // is copied into the same place of the back texture, and each fragment reads its own pixel
        // there. The back texture has the target's size, and BindTarget drops it when the target
        // is reallocated.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, left, top, left, top, width, height);
    }
    // A core profile draws only with a vertex array bound. The shader takes corners from
    // gl_VertexID, so this vertex array holds no attributes. It is remade after a context loss.
    if (!m_vertexArray || m_vertexArrayGeneration != m_generation) {
        glGenVertexArrays(1, &m_vertexArray);
        m_vertexArrayGeneration = m_generation;
    }
    glBindVertexArray(m_vertexArray);
    glUseProgram(program->program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, imageTexture);
    glActiveTexture(GL_TEXTURE1);
    // The mask goes to unit 1, and name 0 there unbinds it when there is no mask. Unit 0 is left
    // active afterwards.
    glBindTexture(GL_TEXTURE_2D, maskTexture);
    glActiveTexture(GL_TEXTURE0);

    const int originX = clipped ? draw.clip.left : 0, originY = clipped ? draw.clip.top : 0;
    // The inverse maps the first pixel centre back to the source. Subtracting 0.5 turns a pixel
    // centre into a texel corner, and the origin makes it a full-image position. For example, with
    // translation (10,20) and clip origin 0, (10.5,20.5) maps to (0.5,0.5), giving start 0.
    // Nearest sampling then takes texel (0 + 0x8000) >> 16 = 0.
    const TPoint<double> start = inverse.Apply(left + 0.5, top + 0.5);
    glUniform4f(program->rect, float(left), float(top), float(right + 1), float(bottom + 1));
    glUniform2f(program->targetSize, float(target.GetWidth()), float(target.GetHeight()));
    glUniform2i(program->origin, left, top);
    glUniform2i(program->start, ToFixed(start.x - 0.5 + originX), ToFixed(start.y - 0.5 + originY));
    // These are passed in the order the shader adds them: u per column, v per column, u per row, v
    // per row.
    glUniform4i(program->stepping, ToFixed(inverse.a), ToFixed(inverse.b), ToFixed(inverse.c), ToFixed(inverse.d));
    // The clip's right and bottom are limited to the image, in 64 bits so that origin + w cannot
    // overflow. Left and top are raised to 0.
    const int64_t sourceRight = std::min<int64_t>(int64_t(originX) + w, image.GetWidth());
    const int64_t sourceBottom = std::min<int64_t>(int64_t(originY) + h, image.GetHeight());
    glUniform4i(program->source, std::max(originX, 0), std::max(originY, 0), GLint(sourceRight), GLint(sourceBottom));
    // Alpha is capped at 255. The shader treats any value below 255 as faded.
    glUniform1i(program->alpha, std::min(draw.alpha, 255));
    // The key and the multiply colour are split as 0xRRGGBB into bytes, to compare and multiply
    // with texel bytes.
    glUniform3i(program->key, GLint((draw.colourKey >> 16) & 0xFF), GLint((draw.colourKey >> 8) & 0xFF),
                GLint(draw.colourKey & 0xFF));
    glUniform1i(program->vague, draw.vague);
    glUniform1i(program->ruleStep, draw.step);
    glUniform3i(program->multiply, GLint((draw.colourMultiply >> 16) & 0xFF),
                GLint((draw.colourMultiply >> 8) & 0xFF), GLint(draw.colourMultiply & 0xFF));
    // The shader blends against the back texture itself, so GL blending stays off. The scissor is
    // off so that no part of the quad is dropped.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    // The four strip vertices take their corners from gl_VertexID's bits: 0 is (left,top), 1 is
    // (right,top), 2 is (left,bottom) and 3 is (right,bottom).
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return false;
}

}  // namespace korvane
