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
    GLint alpha = -1, key = -1;
    GLint vague = -1, ruleStep = -1, multiply = -1;
    GLint image = -1, mask = -1, back = -1;
};

class CGpuPrograms {
public:
    CGpuPrograms() = default;
    CGpuPrograms(const CGpuPrograms&) = delete;
    CGpuPrograms& operator=(const CGpuPrograms&) = delete;
    ~CGpuPrograms() { Release(); }

    // The program of a variant of an effect pass (gfx/layer_effect.h),
    // compiled on first use; null when it does not compile (the log is on
    // stderr). Key: pass | nearest << 8 | copy << 9 | opaque image << 10 |
    // mode << 11 (what the pass leaves open, fixed for the shader compiler).
    static int Key(int pass, bool nearest, bool copy, bool opaqueImage, int mode) {
        return pass | (nearest ? 1 << 8 : 0) | (copy ? 1 << 9 : 0) | (opaqueImage ? 1 << 10 : 0) | (mode & 7) << 11;
    }
    const SGpuProgram* Get(int key);
    // Compiles pass 0 once: true when the driver cannot build the effect.
    bool Check() { return Get(0) == nullptr; }
    // Forgets every program (the context is going or was lost).
    void Release();
    void Forget() { m_programs.clear(); }

    // The GLSL text of `pass` (for tests and the compile log).
    static std::string FragmentSource(int key);
    static const char* VertexSource();

private:
    std::map<int, SGpuProgram> m_programs;
    std::map<int, bool> m_failed;
};

}  // namespace korvane
