// CDisplayContext: what every layer of one stage shares (renderer, pointer, event firing).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "display/layer_event.h"
#include "display/matrix_2d.h"
#include "display/pointer_state.h"
#include "gfx/graphics_renderer.h"

namespace korvane {

class CDisplayContext {
public:
    // Runs or defers a fired handler; the engine decides which (it defers
    // while the interpreter is in a state that must not be interrupted).
    // Without a runner the handler runs at once.
    using CHandlerRunner = std::function<void(const SLayerEventHandler&)>;

    explicit CDisplayContext(std::shared_ptr<IGraphicsRenderer> renderer) : m_renderer(std::move(renderer)) {}

    IGraphicsRenderer& GetRenderer() const { return *m_renderer; }
    const std::shared_ptr<IGraphicsRenderer>& GetRendererPtr() const { return m_renderer; }

    // Null: no pointer input (layers never see hover, clicks or drags).
    void SetPointerState(std::shared_ptr<const IPointerState> pointer) { m_pointer = std::move(pointer); }
    const IPointerState* GetPointerState() const { return m_pointer.get(); }
    // The stage's game-to-window matrix: world matrices include it while
    // the cursor is in game coordinates.
    void SetBaseMatrix(const CMatrix2D& base) { m_base = base; }
    const CMatrix2D& GetBaseMatrix() const { return m_base; }
    // The cursor in the coordinates world matrices map to.
    TPoint<float> GetCursorInWindow() const;

    void SetHandlerRunner(CHandlerRunner runner) { m_runner = std::move(runner); }
    // Forgets which click and rollover were taken; once per update pass.
    void BeginFrame() {
        m_clickTaken = false;
        m_rolloverTaken = false;
    }
    // Fires a layer's handler for `type` under the penetration rules;
    // returns true when it was passed to the runner.
    bool Fire(int type, const SLayerEventHandler& handler);

    // Nested redirection of the renderer's target (intermediate pictures,
    // captures); Pop restores the previous one.
    void PushTarget(std::shared_ptr<ISurface> target);
    void PopTarget();

private:
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<const IPointerState> m_pointer;
    CMatrix2D m_base;
    CHandlerRunner m_runner;
    bool m_clickTaken = false;
    bool m_rolloverTaken = false;
    std::vector<std::shared_ptr<ISurface>> m_targets;  // null entries: the back buffer
};

// Redirects drawing into `target` for its lifetime.
class CTargetScope {
public:
    CTargetScope(CDisplayContext& context, std::shared_ptr<ISurface> target) : m_context(context) {
        m_context.PushTarget(std::move(target));
    }
    ~CTargetScope() { m_context.PopTarget(); }
    CTargetScope(const CTargetScope&) = delete;
    CTargetScope& operator=(const CTargetScope&) = delete;

private:
    CDisplayContext& m_context;
};

}  // namespace korvane
