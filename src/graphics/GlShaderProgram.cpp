/*
 * Compiles a vertex and a fragment shader, links them with fixed attribute slots and looks up the
 * uniforms that the chosen kind needs. build stops at the first compile or link failure, logs the
 * driver's message and leaves m_built false, so use then refuses the program. The ids stay in
 * members until the destructor deletes them.
 */
#include "graphics/GlShaderProgram.h"

#include "base/Logger.h"

namespace {

constexpr GLsizei c_logLength = 1024;

// The compiled shader, or 0 after logging the driver's message; the shader
// object is kept in *shader either way for the destructor.
bool compile(GLenum type, const char* source, GLuint* shader, const char* failure)
{
    *shader = glCreateShader(type);
    glShaderSource(*shader, 1, &source, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    // Zeroed so that it prints as an empty string if the driver writes nothing; a longer message
    // is cut to fit.
    char log[c_logLength] = {};
    glGetShaderInfoLog(*shader, c_logLength, nullptr, log);
    Logger::Instance()->Print(failure, log);
    return false;
}

} // namespace

// A build that failed part way leaves the later ids at 0. The order is free, since GL keeps an
// attached shader until its program goes.
GlShaderProgram::~GlShaderProgram()
{
    if (m_vertexShader != 0)
        glDeleteShader(m_vertexShader);
    if (m_fragmentShader != 0)
        glDeleteShader(m_fragmentShader);
    if (m_program != 0)
        glDeleteProgram(m_program);
}

// Meant for one call per object, as the ids are overwritten without being deleted.
bool GlShaderProgram::build(const char* vertexSource, const char* fragmentSource, int kind)
{
    if (!compile(GL_VERTEX_SHADER, vertexSource, &m_vertexShader, "Error - Compilation of vertex shader failed!\n%s"))
        return false;
    if (!compile(GL_FRAGMENT_SHADER, fragmentSource, &m_fragmentShader,
            "Error - Compilation of fragment shader failed! \n%s"))
        return false;
    m_program = glCreateProgram();
    glAttachShader(m_program, m_vertexShader);
    glAttachShader(m_program, m_fragmentShader);
    // Bindings take effect only at the next link, so they must come before glLinkProgram. Binding
    // a name the shader lacks is no error.
    glBindAttribLocation(m_program, c_vertex, "gsaVertex");
    glBindAttribLocation(m_program, c_colour, "gsaColor");
    glBindAttribLocation(m_program, c_texCoord0, "gsaTexCoord0");
    glBindAttribLocation(m_program, c_texCoord1, "gsaTexCoord1");
    glLinkProgram(m_program);
    GLint status = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        char log[c_logLength] = {};
        glGetProgramInfoLog(m_program, c_logLength, nullptr, log);
        Logger::Instance()->Print("Error - Link of shader failed!\n%s", log);
        return false;
    }
    // The program stays current after a successful build, so uniforms can be set at once.
    glUseProgram(m_program);
    // An unlisted kind looks up nothing: the locations stay at -1 and the build still succeeds.
    switch (kind) {
    case VertexColour:
        m_modelView = findUniform("gsuMatModelView");
        m_projection = findUniform("gsuMatProj");
        m_texture0 = findUniform("gsuTexture0");
        break;
    case UniformColour:
        m_modelView = findUniform("gsuMatModelView");
        m_projection = findUniform("gsuMatProj");
        m_texture0 = findUniform("gsuTexture0");
        m_colour = findUniform("gsuColor");
        break;
    case TwoTextures:
        m_modelView = findUniform("gsuMatModelView");
        m_projection = findUniform("gsuMatProj");
        m_texture0 = findUniform("gsuTexture0");
        m_texture1 = findUniform("gsuTexture1");
        m_blendRatio = findUniform("gsuBlendRatio");
        break;
    default:
        break;
    }
    m_built = true;
    return true;
}

GLint GlShaderProgram::findUniform(const char* name)
{
    // The location is also -1 for a uniform that is declared but not used, since the compiler may
    // drop it. GL ignores values set at -1, so drawing can go on.
    const GLint location = glGetUniformLocation(m_program, name);
    if (location < 0)
        Logger::Instance()->Print("Error - Failed to find shader uniform: %s\n", name);
    return location;
}

bool GlShaderProgram::use()
{
    if (!m_built || m_program == 0)
        return false;
    glUseProgram(m_program);
    return true;
}
