// OpenGLControlThread: what every effect routine draws with - the model-view,
// the page texture on unit 0, the arrays of one draw call.
#include "graphics/GlShaderProgram.h"
#include "graphics/OpenGLControlThread.h"

#include <GLES2/gl2.h>

namespace {

// Corners run bottom-left, bottom-right, top-right, top-left, the order a fan needs. The default
// m_quadTexCoords give v = 1 to the bottom pair, so the first texture row lands at the top of the
// screen.
constexpr float c_quad[8] = { -1, -1, 1, -1, 1, 1, -1, 1 };
constexpr float c_white[16] = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

} // namespace

// Uses m_program unchecked, so drawArrays and drawElements test it first. glUniform calls act on
// the program in use, which must therefore be m_program.
void OpenGLControlThread::setModelView(const GlMatrix& modelView)
{
    glUniformMatrix4fv(m_program->modelViewLocation(), 1, GL_FALSE, modelView.data());
}

void OpenGLControlThread::bindPage(int page)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_pageTextures[page]);
    glUniform1i(m_program->texture0Location(), 0);
}

void OpenGLControlThread::drawArrays(int page, const GlMatrix& modelView, unsigned mode, int count, int dimensions,
    const float* positions, const float* texCoords, const float* colours, float alpha)
{
    if (m_program == nullptr)
        return;
    setModelView(modelView);
    bindPage(page);
    // The location is -1 when the program has no such uniform; alpha then has no effect and
    // transparency has to come from the colours array.
    if (m_program->colourLocation() >= 0)
        glUniform4f(m_program->colourLocation(), 1, 1, 1, alpha);
    // With no array buffer bound these are plain pointers that GL reads during glDrawArrays, so an
    // effect may pass local arrays.
    glVertexAttribPointer(GlShaderProgram::c_vertex, dimensions, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GlShaderProgram::c_texCoord0, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    if (colours != nullptr)
        glVertexAttribPointer(GlShaderProgram::c_colour, 4, GL_FLOAT, GL_FALSE, 0, colours);
    glDrawArrays(mode, 0, count);
}

void OpenGLControlThread::drawQuad(int page, const GlMatrix& modelView, float alpha)
{
    // The vertex-colour program takes its colour per vertex: opaque white.
    const float* colours = m_program == m_programs[0].get() ? c_white : nullptr;
    drawArrays(page, modelView, GL_TRIANGLE_FAN, 4, 2, c_quad, m_quadTexCoords, colours, alpha);
}

void OpenGLControlThread::drawElements(int page, const GlMatrix& modelView, int count, const uint8_t* indices,
    const float* positions, const float* texCoords, float alpha)
{
    if (m_program == nullptr)
        return;
    setModelView(modelView);
    bindPage(page);
    if (m_program->colourLocation() >= 0)
        glUniform4f(m_program->colourLocation(), 1, 1, 1, alpha);
    glVertexAttribPointer(GlShaderProgram::c_vertex, 3, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GlShaderProgram::c_texCoord0, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    // Byte indices can reach vertices 0 to 255, and a strip of count indices makes count - 2
    // triangles.
    glDrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_BYTE, indices);
}
