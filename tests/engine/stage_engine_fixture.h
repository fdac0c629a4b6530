// An engine on a 320 × 240 software stage with a fake input device, for the
// tests of tags that draw, wait and read input.
#pragma once

#include <memory>
#include <string>

#include "display/tween_table.h"
#include "engine/engine_fixture.h"
#include "engine/expr/korvane_variables.h"
#include "gfx/software_renderer.h"
#include "input/fake_input_device.h"
#include "platform/headless/headless_presenter.h"

namespace korvane {

class CStageEngineTest : public CEngineTest {
protected:
    void SetUp() override {
        CEngineTest::SetUp();
        // The tween table is process-wide: no test sees another's tweens.
        CTweenTable::Global().Clear();
        ASSERT_FALSE(m_renderer->Initialise(std::make_shared<CHeadlessPresenter>(), 320, 240));
    }
    void TearDown() override {
        CEngineTest::TearDown();
        CTweenTable::Global().Clear();
    }
    // A fresh engine logging up to `level`, booted on `script` as main.iet
    // (no frame run yet).
    CKorvane& StartOnStage(const std::string& script, int level) {
        Write("main.iet", script);
        CKorvane& engine = Engine(level);
        engine.SetRenderer(m_renderer);
        engine.SetInputDevice(&m_device);
        EXPECT_FALSE(engine.Boot(false));
        m_frame = 0;
        return engine;
    }
    // Runs frames m_frame .. to − 1 (rendering each when m_render is set).
    void RunTo(CKorvane& engine, int to) {
        for (; m_frame < to; ++m_frame) {
            engine.Update(testing_input::FrameTime(m_frame));
            if (m_render) engine.Render();
        }
    }
    // `code` held for one frame, then released for one.
    void Press(CKorvane& engine, int code) {
        m_device.down.set(size_t(code));
        RunTo(engine, m_frame + 1);
        m_device.down.reset(size_t(code));
        RunTo(engine, m_frame + 1);
    }
    std::string Variable(CKorvane& engine, const std::string& name) {
        CVariant* value = engine.Variables().Find(name);
        return value ? value->GetString() : "<none>";
    }

    std::shared_ptr<CSoftwareRenderer> m_renderer = std::make_shared<CSoftwareRenderer>();
    testing_input::CFakeInputDevice m_device;
    int m_frame = 0;
    bool m_render = false;
};

}  // namespace korvane
