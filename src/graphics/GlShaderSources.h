// The GLSL ES 1.00 sources of the three transition programs: vertex colour
// (colour per vertex times the texel), uniform colour (one colour times the
// texel) and two textures (mixed by a blend ratio). tests/graphics runs
// glslangValidator over each of them.
#pragma once

extern const char* gpVertexShaderSource_Txtr00;
extern const char* gpFragmentShaderSource_Txtr00;
extern const char* gpVertexShaderSource_Txtr01;
extern const char* gpFragmentShaderSource_Txtr01;
extern const char* gpVertexShaderSource_TwoTextures;
extern const char* gpFragmentShaderSource_TwoTextures;
