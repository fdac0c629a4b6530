// The layer effect's GLSL programs: one per effect pass, compiled when first used.
#pragma once

#include <epoxy/gl.h>

#include <map>
#include <string>

namespace korvane {

// Uniform locations of one compiled pass.
struct SGpuProgram {
    GLuint program = 0;
    GLint rect = -1, targetSize = -1, origin = -1, start = -1, stepping = -1, source = -1;
    GLint nearest = -1, opaqueImage = -1, copy = -1, mode = -1, alpha = -1, key = -1;
    GLint vague = -1, ruleStep = -1, multiply = -1;
    GLint image = -1, mask = -1, back = -1;
};

class CGpuPrograms {
public:
    CGpuPrograms() = default;
    CGpuPrograms(const CGpuPrograms&) = delete;
    CGpuPrograms& operator=(const CGpuPrograms&) = delete;
    ~CGpuPrograms() { Release(); }

    // The program of `pass` (gfx/layer_effect.h), compiled on first use;
    // null when it does not compile (the log is on stderr).
    const SGpuProgram* Get(int pass);
    // Compiles pass 0 once: true when the driver cannot build the effect.
    bool Check() { return Get(0) == nullptr; }
    // Forgets every program (the context is going or was lost).
    void Release();
    void Forget() { m_programs.clear(); }

    // The GLSL text of `pass` (for tests and the compile log).
    static std::string FragmentSource(int pass);
    static const char* VertexSource();

private:
    std::map<int, SGpuProgram> m_programs;
    std::map<int, bool> m_failed;
};

}  // namespace korvane
