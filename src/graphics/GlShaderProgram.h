// One shader program of the page transitions and the locations of its
// uniforms. The attributes sit at fixed locations for every program, so the
// effects set their arrays without asking: position 0, colour 2, first
// texture coordinate 3, second texture coordinate 4.
//
// Runs on the thread that owns the GL context; the destructor needs it too.
#pragma once

#include <GLES2/gl2.h>

class GlShaderProgram {
public:
    enum Kind : int { VertexColour = 0, UniformColour = 1, TwoTextures = 2 };
    enum Attribute : GLuint { c_vertex = 0, c_colour = 2, c_texCoord0 = 3, c_texCoord1 = 4 };

    GlShaderProgram() = default;
    ~GlShaderProgram();
    GlShaderProgram(const GlShaderProgram&) = delete;
    GlShaderProgram& operator=(const GlShaderProgram&) = delete;

    // Compiles, links and finds the uniforms of the kind. A missing uniform
    // is logged and left at -1; it does not fail the build.
    bool build(const char* vertexSource, const char* fragmentSource, int kind);
    // glUseProgram when built; false (and nothing done) otherwise.
    bool use();

    bool isBuilt() const { return m_built; }
    GLuint program() const { return m_program; }
    GLint modelViewLocation() const { return m_modelView; }
    GLint projectionLocation() const { return m_projection; }
    GLint colourLocation() const { return m_colour; }
    GLint blendRatioLocation() const { return m_blendRatio; }
    GLint texture0Location() const { return m_texture0; }
    GLint texture1Location() const { return m_texture1; }

private:
    GLint findUniform(const char* name);

    bool m_built = false;
    GLuint m_program = 0;
    GLuint m_vertexShader = 0;
    GLuint m_fragmentShader = 0;
    GLint m_modelView = -1;
    GLint m_projection = -1;
    GLint m_colour = -1;
    GLint m_blendRatio = -1;
    GLint m_texture0 = -1;
    GLint m_texture1 = -1;
};
