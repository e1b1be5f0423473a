/*
 * Holds the GLSL text of three programs, which createShaderPrograms builds from a vertex and a
 * fragment shader of the same suffix. The varyings of a pair must agree in name and type, or the
 * program does not link.
 */
#include "graphics/GlShaderSources.h"

const char* gpVertexShaderSource_Txtr00 = R"(attribute vec4 gsaVertex;
attribute vec4 gsaColor;
attribute vec2 gsaTexCoord0;
uniform mat4 gsuMatModelView;
uniform mat4 gsuMatProj;
varying vec4 gsvColor;
varying vec2 gsvTexCoord;
void main()
{
    gl_Position = gsuMatProj * (gsuMatModelView * gsaVertex);
    gsvColor = gsaColor;
    gsvTexCoord = gsaTexCoord0;
}
)";

// GLSL ES gives fragment shaders no default precision for float, so without the first line this
// source does not compile.
const char* gpFragmentShaderSource_Txtr00 = R"(precision mediump float;
uniform sampler2D gsuTexture0;
varying vec4 gsvColor;
varying vec2 gsvTexCoord;
void main()
{
    gl_FragColor = gsvColor * texture2D(gsuTexture0, gsvTexCoord);
}
)";

const char* gpVertexShaderSource_Txtr01 = R"(attribute vec4 gsaVertex;
attribute vec2 gsaTexCoord0;
uniform mat4 gsuMatModelView;
uniform mat4 gsuMatProj;
varying vec2 gsvTexCoord;
void main()
{
    gl_Position = gsuMatProj * (gsuMatModelView * gsaVertex);
    gsvTexCoord = gsaTexCoord0;
}
)";

// The alpha of gsuColor scales that of each texel, so one uniform can fade a whole quad under the
// blending set in beginAnimation.
const char* gpFragmentShaderSource_Txtr01 = R"(precision mediump float;
uniform sampler2D gsuTexture0;
uniform vec4 gsuColor;
varying vec2 gsvTexCoord;
void main()
{
    gl_FragColor = gsuColor * texture2D(gsuTexture0, gsvTexCoord);
}
)";

const char* gpVertexShaderSource_TwoTextures = R"(attribute vec4 gsaVertex;
attribute vec2 gsaTexCoord0;
attribute vec2 gsaTexCoord1;
uniform mat4 gsuMatModelView;
uniform mat4 gsuMatProj;
varying vec2 gsvTexCoord0;
varying vec2 gsvTexCoord1;
void main()
{
    gl_Position = gsuMatProj * (gsuMatModelView * gsaVertex);
    gsvTexCoord0 = gsaTexCoord0;
    gsvTexCoord1 = gsaTexCoord1;
}
)";

// A ratio of 0 shows texture 0 alone and 1 shows texture 1; 0.25 gives three quarters of c0 and
// one quarter of c1.
const char* gpFragmentShaderSource_TwoTextures = R"(precision mediump float;
uniform sampler2D gsuTexture0;
uniform sampler2D gsuTexture1;
uniform float gsuBlendRatio;
varying vec2 gsvTexCoord0;
varying vec2 gsvTexCoord1;
void main()
{
    vec4 c0 = texture2D(gsuTexture0, gsvTexCoord0);
    vec4 c1 = texture2D(gsuTexture1, gsvTexCoord1);
    gl_FragColor = mix(c0, c1, gsuBlendRatio);
}
)";
