/*
 * Checks the shader sources twice over: first as text given to an external reference compiler,
 * then by building them into programs on a real GL context. The build tests share a fixture that
 * makes a small context for each test, and read the outcome from three places: the return value,
 * the collected log lines and GL's own state. Compile and link failures must fail the build, while
 * a uniform that is not found is only logged.
 */
#include "graphics/GlShaderProgram.h"
#include "graphics/GlContext.h"
#include "graphics/GlShaderSources.h"

#include "support/LineCollector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SourceRow {
    const char* name;
    // Holds the address of the source pointer, not its value: the global is read when the test
    // runs, so the table does not depend on the order in which the two files' globals are
    // initialised.
    const char* const* source;
    const char* stage; // glslangValidator's file extension
};

class GlShaderSource : public ::testing::TestWithParam<SourceRow> { };

// The Khronos reference compiler takes each source as GLSL ES 1.00 (no
// #version line), as the panel's driver does.
TEST_P(GlShaderSource, PassesTheReferenceCompiler)
{
    const SourceRow& row = GetParam();
    const char* tmp = std::getenv("TMPDIR");
    // The process id and the row name keep the files apart when several test processes run at
    // once; the extension tells the validator which stage to compile.
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/zev-shader-" + std::to_string(::getpid())
        + "-" + row.name + "." + row.stage;
    {
        // The inner scope closes the stream, and so flushes it, before the validator opens the
        // file by name.
        std::ofstream out(path);
        out << *row.source;
    }
    const std::string command = "glslangValidator " + path + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::remove(path.c_str());
    // system() returns a wait status, whose exit code means something only if the shell ended
    // normally. A validator that is not installed also fails the test, as the shell then exits
    // with 127.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "glslangValidator rejects " << row.name;
}

INSTANTIATE_TEST_SUITE_P(Sources, GlShaderSource,
    ::testing::Values(SourceRow { "vertexColourVertex", &gpVertexShaderSource_Txtr00, "vert" },
        SourceRow { "vertexColourFragment", &gpFragmentShaderSource_Txtr00, "frag" },
        SourceRow { "uniformColourVertex", &gpVertexShaderSource_Txtr01, "vert" },
        SourceRow { "uniformColourFragment", &gpFragmentShaderSource_Txtr01, "frag" },
        SourceRow { "twoTexturesVertex", &gpVertexShaderSource_TwoTextures, "vert" },
        SourceRow { "twoTexturesFragment", &gpFragmentShaderSource_TwoTextures, "frag" }),
    [](const auto& info) { return std::string(info.param.name); });

class GlShaderBuild : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no GL call is made
    // without a context.
    void SetUp() override { ASSERT_TRUE(m_context.create(16, 16)) << "no GL context (Mesa llvmpipe)"; }
    // As a fixture member the context outlives the programs, which are locals of the test bodies
    // and are destroyed first.
    GlContext m_context;
};

TEST_F(GlShaderBuild, EveryProgramBuildsAndFindsItsUniforms)
{
    LineCollector lines;
    GlShaderProgram vertexColour;
    GlShaderProgram uniformColour;
    GlShaderProgram twoTextures;
    ASSERT_TRUE(
        vertexColour.build(gpVertexShaderSource_Txtr00, gpFragmentShaderSource_Txtr00, GlShaderProgram::VertexColour));
    ASSERT_TRUE(uniformColour.build(
        gpVertexShaderSource_Txtr01, gpFragmentShaderSource_Txtr01, GlShaderProgram::UniformColour));
    ASSERT_TRUE(twoTextures.build(
        gpVertexShaderSource_TwoTextures, gpFragmentShaderSource_TwoTextures, GlShaderProgram::TwoTextures));
    EXPECT_TRUE(lines.with("Error -").empty());
    // GL reports a uniform that is not found as -1, so location 0 already counts as found.
    EXPECT_GE(vertexColour.modelViewLocation(), 0);
    EXPECT_GE(vertexColour.projectionLocation(), 0);
    EXPECT_GE(vertexColour.texture0Location(), 0);
    EXPECT_EQ(vertexColour.colourLocation(), -1) << "kind 0 does not look for it";
    EXPECT_GE(uniformColour.colourLocation(), 0);
    EXPECT_GE(twoTextures.texture1Location(), 0);
    EXPECT_GE(twoTextures.blendRatioLocation(), 0);
    // The attributes sit where the effects put their arrays.
    EXPECT_EQ(glGetAttribLocation(vertexColour.program(), "gsaColor"), 2);
    EXPECT_EQ(glGetAttribLocation(vertexColour.program(), "gsaTexCoord0"), 3);
    EXPECT_EQ(glGetAttribLocation(twoTextures.program(), "gsaTexCoord1"), 4);
    EXPECT_EQ(glGetAttribLocation(twoTextures.program(), "gsaVertex"), 0);
    EXPECT_TRUE(twoTextures.use());
    // Asks GL which program is current instead of relying on the return value of use() alone.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), twoTextures.program());
}

TEST_F(GlShaderBuild, AFailedCompileLogsAndUseLeavesTheCurrentProgram)
{
    LineCollector lines;
    GlShaderProgram good;
    // There is no use() call here: a successful build already leaves its program current. The two
    // failed builds and the refused use() below must not change that, which the last check reads
    // back from GL.
    ASSERT_TRUE(good.build(gpVertexShaderSource_Txtr01, gpFragmentShaderSource_Txtr01, GlShaderProgram::UniformColour));
    GlShaderProgram bad;
    // Only the vertex stage is broken and the fragment source is a good one; the second case swaps
    // this round. Each expected log line can then come from one stage only.
    EXPECT_FALSE(bad.build("void main() { gl_Position = undefinedThing; }", gpFragmentShaderSource_Txtr01,
        GlShaderProgram::UniformColour));
    EXPECT_FALSE(lines.with("Error - Compilation of vertex shader failed!").empty());
    EXPECT_FALSE(bad.isBuilt());
    GlShaderProgram badFragment;
    EXPECT_FALSE(badFragment.build(
        gpVertexShaderSource_Txtr01, "void main() { gl_FragColor = nope; }", GlShaderProgram::UniformColour));
    EXPECT_FALSE(lines.with("Error - Compilation of fragment shader failed! ").empty());
    EXPECT_FALSE(bad.use());
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), good.program());
}

TEST_F(GlShaderBuild, AMissingUniformIsLoggedButDoesNotFailTheBuild)
{
    LineCollector lines;
    GlShaderProgram program;
    // The vertex-colour sources have no gsuColor.
    EXPECT_TRUE(
        program.build(gpVertexShaderSource_Txtr00, gpFragmentShaderSource_Txtr00, GlShaderProgram::UniformColour));
    EXPECT_FALSE(lines.with("Error - Failed to find shader uniform: gsuColor").empty());
    // GL ignores a value set at location -1, so the program can still be used without the uniform.
    EXPECT_EQ(program.colourLocation(), -1);
    EXPECT_TRUE(program.isBuilt());
}

TEST_F(GlShaderBuild, AFailedLinkIsLogged)
{
    LineCollector lines;
    GlShaderProgram program;
    // A varying the vertex stage never writes but the fragment stage reads
    // with another type does not link.
    EXPECT_FALSE(program.build(gpVertexShaderSource_Txtr01,
        "precision mediump float; varying vec3 gsvTexCoord; void main() { gl_FragColor = vec4(gsvTexCoord, 1.0); }",
        GlShaderProgram::UniformColour));
    EXPECT_FALSE(lines.with("Error - Link of shader failed!").empty());
}

} // namespace
