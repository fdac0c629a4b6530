// The layer effect in GLSL: the software renderer's resampling and blend
// formulas in integer arithmetic, so both renderers give the same pixels.
#include "platform/gl/gpu_programs.h"

#include <cstdio>
#include <vector>

#include "gfx/layer_effect.h"

namespace korvane {

namespace {

// The quad is the destination rectangle itself (target pixels); every
// fragment finds its source position from its own pixel centre.
constexpr const char* kVertex = R"(#version 330 core
uniform vec4 uRect;        // left, top, right, bottom in target pixels
uniform vec2 uTargetSize;
void main() {
    vec2 corner = vec2((gl_VertexID & 1) != 0 ? uRect.z : uRect.x, (gl_VertexID & 2) != 0 ? uRect.w : uRect.y);
    gl_Position = vec4(corner / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Texture rows are the surfaces' rows top-down and targets are drawn the
// same way up, so gl_FragCoord is the target pixel (x + 0.5, y + 0.5).
constexpr const char* kFragmentBody = R"(
uniform sampler2D uImage;  // RGBA8 from B,G,R,A bytes: .r is red
uniform sampler2D uMask;   // R8
uniform sampler2D uBack;   // the target's pixels before this draw
uniform ivec2 uOrigin;     // destination rectangle's top-left
uniform ivec2 uStart;      // 16.16 source position of that pixel (minus 0.5)
uniform ivec4 uStepping;   // 16.16 steps: u per column, v per column, u per row, v per row
uniform ivec4 uSource;     // clip rectangle in the image: left, top, right, bottom (exclusive)
// NEAREST: identity linear part, the nearest pixel, else bilinear.
// OPAQUE_IMAGE: the image's alpha is ignored. COPY: copy-first, the
// prepared pixel as it is. MODE: 0 normal, 1 add, 2 multiply, 3 colour
// key, 4 screen. As constants they leave llvmpipe no branches to run.
const bool uNearest = NEAREST != 0;
const bool uOpaqueImage = OPAQUE_IMAGE != 0;
const bool uCopy = COPY != 0;
const int uMode = MODE;
uniform int uAlpha;        // constant alpha 0..255
uniform ivec3 uKey;        // colour key R, G, B
uniform int uVague;
uniform int uRuleStep;
uniform ivec3 uMultiply;   // colour multiply R, G, B
out vec4 outColour;

ivec4 Bytes(vec4 v) { return ivec4(floor(v * 255.0 + 0.5)); }

bool Inside(int x, int y) { return x >= uSource.x && x < uSource.z && y >= uSource.y && y < uSource.w; }

ivec4 Texel(int x, int y) {
    ivec4 p = Bytes(texelFetch(uImage, ivec2(x, y), 0));
    if (uOpaqueImage) p.a = 255;
    return p;
}

int MaskAt(int x, int y) {
    int m = Bytes(texelFetch(uMask, ivec2(x, y), 0)).r;
#if MASK_KIND == 2
    int lo = uRuleStep - uVague, hi = uRuleStep + uVague;
    m = m <= lo ? 255 : (m >= hi ? 0 : ((hi - m) * 256) / (2 * uVague));
#endif
    return m;
}

// The software renderer's resampled pixel: nearest or 8-bit bilinear with
// neighbours outside the clip transparent, then the mask.
ivec4 Prepared(out bool alphaSource) {
    ivec2 p = ivec2(gl_FragCoord.xy) - uOrigin;
    int u = uStart.x + p.x * uStepping.x + p.y * uStepping.z;
    int v = uStart.y + p.x * uStepping.y + p.y * uStepping.w;
    ivec4 c = ivec4(0);
    int m = 0;
    if (uNearest) {
        int x = (u + 0x8000) >> 16, y = (v + 0x8000) >> 16;
        if (Inside(x, y)) {
            c = Texel(x, y);
#if MASK_KIND != 0
            m = MaskAt(x, y);
#endif
        }
    } else {
        int fx = (u >> 8) & 255, fy = (v >> 8) & 255;
        int x0 = u >> 16, y0 = v >> 16;
        int w[4] = int[4](((256 - fx) * (256 - fy) >> 8) + 1, ((fx * (256 - fy)) >> 8) + 1,
                          (((256 - fx) * fy) >> 8) + 1, ((fx * fy) >> 8) + 1);
        ivec4 sum = ivec4(0);
        int maskSum = 0;
        for (int n = 0; n < 4; ++n) {
            int x = x0 + (n & 1), y = y0 + (n >> 1);
            if (!Inside(x, y)) continue;
            sum += w[n] * Texel(x, y);
#if MASK_KIND != 0
            maskSum += w[n] * MaskAt(x, y);
#endif
        }
        c = min(sum >> 8, ivec4(255));
        m = min(maskSum >> 8, 255);
    }
#if MASK_KIND != 0
    c.a = (c.a * (m + 1)) >> 8;
    alphaSource = true;
#else
    alphaSource = !uOpaqueImage;
#endif
    return c;
}

ivec3 Effects(ivec3 c) {
#if NEGATIVE
    c = ivec3(255) - c;
#endif
#if GRAYSCALE
    int g = int(float(c.r) * 0.298912 + float(c.g) * 0.586611 + float(c.b) * 0.114478);
    c = ivec3(min(g, 255));
#endif
#if MULTIPLY
    c = (c * uMultiply) / 255;
#endif
    return c;
}

ivec3 Sat(ivec3 x) { return min(x, ivec3(255)); }
ivec3 Mix(ivec3 s, ivec3 d, int k) { return ((256 - k) * d + k * s) >> 8; }

// Opaque target: the target's alpha byte is kept.
ivec3 OpaqueChannel(ivec3 s, ivec3 d, int A, bool alphaSource, bool faded) {
    int a = uAlpha;
    if (uMode == 0 || uMode == 3) {
        if (!alphaSource && !faded) return s;
        if (!alphaSource) return Mix(s, d, a);
        if (!faded) return Mix(s, d, A);
        return Mix(Mix(s, d, a), d, A);
    }
    if (uMode == 1) {
        if (!alphaSource && !faded) return Sat(s + d);
        if (!alphaSource) return Sat(d + ((a * s) >> 8));
        if (!faded) return Sat(d + ((s * A) >> 8));
        return Sat(d + ((A * ((a * s) >> 8)) >> 8));
    }
    if (uMode == 2) {
        if (!alphaSource && !faded) return (s * d) >> 8;
        if (!alphaSource) return (d * (255 - ((a * (255 - s)) >> 8))) >> 8;
        if (!faded) return (d * (255 - ((A * (255 - s)) >> 8))) >> 8;
        return (d * (255 - ((A * ((a * (255 - s)) >> 8)) >> 8))) >> 8;
    }
    ivec3 sp = s;
    if (!alphaSource && faded) sp = (a * s) >> 8;
    if (alphaSource && !faded) sp = (s * A) >> 8;
    if (alphaSource && faded) sp = (A * ((a * s) >> 8)) >> 8;
    return Sat(d + sp - ((d * sp) >> 8));
}

ivec3 ModeResult(ivec3 s, ivec3 d) {
    if (uMode == 1) return Sat(s + d);
    if (uMode == 2) return (s * d) >> 8;
    if (uMode == 4) return Sat(s + d - ((s * d) >> 8));
    return s;
}

ivec3 WeightedSource(ivec3 s, ivec3 d, int T) {
    if (uMode == 0 || uMode == 3) return s;
    return ((T * ModeResult(s, d)) >> 8) + ((s * (255 - T)) >> 8);
}

void main() {
    bool alphaSource;
    ivec4 c = Prepared(alphaSource);
    if (uCopy) {
        outColour = vec4(c) / 255.0;
        return;
    }
    ivec4 d = Bytes(texelFetch(uBack, ivec2(gl_FragCoord.xy), 0));
    if (uMode == 3) {
        // Colour key: keyed pixels are skipped, the source alpha ignored.
        if (c.rgb == uKey) discard;
        alphaSource = false;
    }
    ivec3 s = Effects(c.rgb);
    bool faded = uAlpha < 255;
#if ALPHA_TARGET
    int T = d.a;
    if (!alphaSource && !faded) {
        outColour = vec4(vec3(WeightedSource(s, d.rgb, T)), 255.0) / 255.0;
        return;
    }
    int A = c.a;
    int f = alphaSource ? (faded ? (A * uAlpha) >> 8 : A) : uAlpha;
    if (f == 0) discard;
    int newT = ((T * (255 - f)) >> 8) + f;
    float scale = float(newT) / 255.0;
    ivec3 num = ((((d.rgb * T) >> 8) * (255 - f)) >> 8) + ((f * WeightedSource(s, d.rgb, T)) >> 8);
    ivec3 result = min(ivec3(vec3(num) / scale), ivec3(255));
    outColour = vec4(vec3(result), float(newT)) / 255.0;
#else
    outColour = vec4(vec3(OpaqueChannel(s, d.rgb, c.a, alphaSource, faded)), float(d.a)) / 255.0;
#endif
}
)";

// Returns the compiled shader name, or 0 once the driver's log has been printed with the pass
// number and the shader deleted; callers treat 0 as failure. `pass` is used only in that message.
GLuint Compile(GLenum kind, const std::string& source, int pass) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The buffer is at least two bytes and zero-filled, and one byte less than its size is
        // offered to the driver, so the text always ends in a terminator, even when the reported
        // length is 0. For example, a length of 40 gives 41 bytes and at most 40 written.
        std::vector<char> log(size_t(length > 0 ? length : 1) + 1, '\0');
        glGetShaderInfoLog(shader, GLsizei(log.size() - 1), nullptr, log.data());
        std::fprintf(stderr, "korvane: effect pass %d does not compile: %s\n", pass, log.data());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

const char* CGpuPrograms::VertexSource() { return kVertex; }

// Turns a key into the preprocessor switches that come before the shader body. The `#version` line
// must come first, and the body reads these names in `#if` tests and in its constant initialisers.
// The low byte is the pass, read as group * 24 + mask kind * 8 + effect bits. For example, pass 77
// gives group 3 (alpha target), mask kind 77 / 8 % 3 = 0, and bits 5, so NEGATIVE 1, GRAYSCALE 0
// and MULTIPLY 1.
std::string CGpuPrograms::FragmentSource(int key) {
    const int pass = key & 0xFF;
    const int group = pass / 24;
    const int mask = pass / 8 % 3;
    std::string text = "#version 330 core\n";
    text += "#define ALPHA_TARGET " + std::to_string(group >= 3 ? 1 : 0) + "\n";
    text += "#define MASK_KIND " + std::to_string(mask) + "\n";
    text += "#define NEGATIVE " + std::to_string(pass & 4 ? 1 : 0) + "\n";
    text += "#define GRAYSCALE " + std::to_string(pass & 2 ? 1 : 0) + "\n";
    text += "#define MULTIPLY " + std::to_string(pass & 1) + "\n";
    // Bits 8 to 13 come from Key: nearest sampling, copy-first, opaque image and a three-bit mode.
    // The shader's comments name modes 0 to 4; `& 7` allows up to 7.
    text += "#define NEAREST " + std::to_string(key >> 8 & 1) + "\n";
    text += "#define COPY " + std::to_string(key >> 9 & 1) + "\n";
    text += "#define OPAQUE_IMAGE " + std::to_string(key >> 10 & 1) + "\n";
    text += "#define MODE " + std::to_string(key >> 11 & 7) + "\n";
    return text + kFragmentBody;
}

// Returns the cached program for a key, or compiles and links it. It returns null for a negative
// key, for a pass at or beyond kEffectPassCount, and for a key that has failed before.
const SGpuProgram* CGpuPrograms::Get(int key) {
    const int pass = key & 0xFF;
    if (key < 0 || pass >= kEffectPassCount) return nullptr;
    if (auto found = m_programs.find(key); found != m_programs.end()) return &found->second;
    // A failed key is remembered, so each broken variant is compiled and logged once, not on every
    // draw. Only Release clears this record.
    if (m_failed.count(key)) return nullptr;
    GLuint vertex = Compile(GL_VERTEX_SHADER, kVertex, pass);
    // The fragment shader is compiled only when the vertex shader compiled. The vertex shader is
    // compiled again for every key, since the programs share no shader object.
    GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, FragmentSource(key), pass) : 0;
    if (!fragment) {
        // When the vertex shader compiled but the fragment shader did not, the vertex shader is
        // deleted here. A failed Compile has already deleted its own shader.
        if (vertex) glDeleteShader(vertex);
        m_failed[key] = true;
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // GL deletes an attached shader only when its program goes, so both can be flagged here, right
    // after the link, whatever the link's outcome.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The link log is cut at 1023 characters. The zeroed buffer and the size passed one short
        // keep it terminated.
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "korvane: effect pass %d does not link: %s\n", pass, log);
        glDeleteProgram(program);
        m_failed[key] = true;
        return nullptr;
    }
    // The names match the shader's uniforms. A uniform that a variant never reads can get location
    // -1, for example uMask when MASK_KIND is 0. GL ignores glUniform calls at -1, so callers may
    // set every field for every variant.
    SGpuProgram p;
    p.program = program;
    p.rect = glGetUniformLocation(program, "uRect");
    p.targetSize = glGetUniformLocation(program, "uTargetSize");
    p.origin = glGetUniformLocation(program, "uOrigin");
    p.start = glGetUniformLocation(program, "uStart");
    p.stepping = glGetUniformLocation(program, "uStepping");
    p.source = glGetUniformLocation(program, "uSource");
    p.alpha = glGetUniformLocation(program, "uAlpha");
    p.key = glGetUniformLocation(program, "uKey");
    p.vague = glGetUniformLocation(program, "uVague");
    p.ruleStep = glGetUniformLocation(program, "uRuleStep");
    p.multiply = glGetUniformLocation(program, "uMultiply");
    p.image = glGetUniformLocation(program, "uImage");
    p.mask = glGetUniformLocation(program, "uMask");
    p.back = glGetUniformLocation(program, "uBack");
    // glUniform acts on the program in use, so the program is made current before the samplers are
    // fixed to units 0 (image), 1 (mask) and 2 (previous target pixels). DrawLayer binds its
    // textures to those units. The program stays in use after Get returns.
    glUseProgram(program);
    glUniform1i(p.image, 0);
    glUniform1i(p.mask, 1);
    glUniform1i(p.back, 2);
    // Pointers into the std::map stay valid when other keys are added later. They become invalid
    // only when Release or Forget clears the map.
    return &(m_programs[key] = p);
}

// Deletes every program's GL name, so it needs the owning context current. It also clears the
// failed set, so variants that failed are tried again on the next Get.
void CGpuPrograms::Release() {
    for (auto& [pass, program] : m_programs) glDeleteProgram(program.program);
    m_programs.clear();
    m_failed.clear();
}

}  // namespace korvane
