// The network and the gesture network: sizes and the weights file (exact
// size, bit-identical reload, damaged files refused), the forward pass
// against libfann on the same weights, reproducible training that converges
// in seconds and tells every template apart, and loading on the next start.
#include "input/GestureNet.h"
#include "support/ExamplesRoot.h"
#include "support/TempSysRoot.h"

#include <floatfann.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

namespace {

// A network whose patterns never come: for the file and forward tests.
class PlainNet : public NeuralNet {
public:
    // 16 inputs, 16 hidden neurons and 20 outputs.
    PlainNet()
        : NeuralNet(16, 16, 20)
    {
    }

protected:
    bool getTrainingPattern(int, std::vector<float>&, std::vector<float>&) override { return false; }
};

// The seed fixes the sequence, so a failing case fails again with the same weights.
std::vector<float> randomWeights(std::size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
    std::vector<float> weights(count);
    for (float& weight : weights)
        weight = spread(generator);
    return weights;
}

// The raw bytes are compared instead of the floats, because == would take 0 and -0 as equal and
// would never match a NaN.
std::string bytesOf(const std::vector<float>& weights)
{
    return std::string(reinterpret_cast<const char*>(weights.data()), weights.size() * sizeof(float));
}

class NeuralNetFiles : public SysRootTest {
protected:
    // Saving needs the folder to be there; the failed save test takes it away again.
    void SetUp() override { std::filesystem::create_directories(sysroot.path("/opt/qel")); }
    const std::string c_path = "/opt/qel/gesture.weights";
};

TEST(NeuralNet, SixteenSixteenTwentyHave612WeightsAndZeroWeightsGiveOneHalf)
{
    PlainNet net;
    // Each neuron has one weight per input and one for its bias: 16 * 17 + 20 * 17 = 272 + 340 =
    // 612.
    EXPECT_EQ(net.weightCount(), 612);
    // With every weight 0 each neuron's sum is 0 whatever the inputs, and the logistic of 0 is
    // exactly 0.5, so no tolerance is needed.
    for (const std::vector<float>& inputs : { std::vector<float>(16, 0.0f), std::vector<float>(16, 1.0f),
             GestureNet::inputsOf(GestureNet::templateDirections(7)) })
        for (float output : net.run(inputs))
            EXPECT_EQ(output, 0.5f);
}

TEST_F(NeuralNetFiles, SavedWeightsReloadBitIdenticalFromA2448ByteFile)
{
    PlainNet net;
    net.setWeights(randomWeights(612, 7));
    ASSERT_TRUE(net.saveWeights(c_path));
    // 612 floats of 4 bytes each, with no header or trailer around them.
    EXPECT_EQ(std::filesystem::file_size(sysroot.path(c_path)), 2448u);
    EXPECT_EQ(sysroot.read(c_path), bytesOf(net.weights()));
    PlainNet again;
    ASSERT_TRUE(again.loadWeights(c_path));
    EXPECT_EQ(bytesOf(again.weights()), bytesOf(net.weights()));
}

struct BadFileRow {
    const char* name;
    std::size_t size;
    int nanAt; // -1: none
};

class NeuralNetBadFiles : public NeuralNetFiles, public ::testing::WithParamInterface<BadFileRow> { };

TEST_P(NeuralNetBadFiles, AreRefusedAndTheWeightsStay)
{
    const BadFileRow& row = GetParam();
    // One float more than the division gives, so that there are always enough bytes to cut from:
    // 2447 / 4 + 1 is 612 floats, or 2448 bytes, cut to 2447, and 2449 needs 613. For size 0 the
    // single float is cut away whole.
    std::vector<float> content = randomWeights(row.size / sizeof(float) + 1, 3);
    if (row.nanAt >= 0)
        content[static_cast<std::size_t>(row.nanAt)] = std::numeric_limits<float>::quiet_NaN();
    sysroot.write(c_path, bytesOf(content).substr(0, row.size));
    PlainNet net;
    // Set to other values than those in the file, so a load that took over even part of it before
    // refusing would show.
    const std::vector<float> before = randomWeights(612, 9);
    net.setWeights(before);
    EXPECT_FALSE(net.loadWeights(c_path));
    EXPECT_EQ(bytesOf(net.weights()), bytesOf(before));
}

// Sizes one byte off either way are refused, and so is a file of the right size holding a NaN.
// Each neuron's bias comes before its 16 weights, so index 0 is the first hidden neuron's bias,
// while 100 = 5 * 17 + 15 is an ordinary weight of the sixth.
INSTANTIATE_TEST_SUITE_P(NeuralNet, NeuralNetBadFiles,
    ::testing::Values(BadFileRow { "oneByteShort", 2447, -1 }, BadFileRow { "oneByteLong", 2449, -1 },
        BadFileRow { "empty", 0, -1 }, BadFileRow { "aNaNWeight", 2448, 100 }, BadFileRow { "aNaNBias", 2448, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NeuralNetFiles, AMissingFileIsRefused)
{
    PlainNet net;
    EXPECT_FALSE(net.loadWeights("/opt/qel/none.weights"));
}

// libfann's sigmoid with steepness 0.5 is our logistic; its bias neuron gives
// 1 where ours gives 0.5, so its bias weights are ours halved.
TEST(NeuralNet, TheForwardPassAgreesWithLibfannOnTheSameWeights)
{
    PlainNet net;
    net.setWeights(randomWeights(612, 11));
    // Three layers; libfann adds the bias neurons itself, which is why its numbering below skips
    // 16 and 33.
    struct fann* ann = fann_create_standard(3, 16, 16, 20);
    ASSERT_NE(ann, nullptr);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    // libfann computes 1 / (1 + exp(-2 * steepness * x)), so a steepness of 0.5 cancels the 2.
    fann_set_activation_steepness_hidden(ann, 0.5f);
    fann_set_activation_steepness_output(ann, 0.5f);
    // Neurons: inputs 0-15 and bias 16, hidden 17-32 and bias 33, outputs 34-53.
    const std::vector<float>& w = net.weights();
    // Walks our weights once in their stored order, bias first and then the inputs, hidden layer
    // before output layer, and ends at 612. The loops must keep this order or the two networks get
    // different weights.
    std::size_t k = 0;
    for (unsigned j = 0; j < 16; ++j) {
        fann_set_weight(ann, 16, 17 + j, w[k++] * 0.5f);
        for (unsigned i = 0; i < 16; ++i)
            fann_set_weight(ann, i, 17 + j, w[k++]);
    }
    for (unsigned m = 0; m < 20; ++m) {
        fann_set_weight(ann, 33, 34 + m, w[k++] * 0.5f);
        for (unsigned j = 0; j < 16; ++j)
            fann_set_weight(ann, 17 + j, 34 + m, w[k++]);
    }
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    for (int pattern = 0; pattern < 50; ++pattern) {
        std::vector<float> inputs(16);
        for (float& input : inputs)
            input = spread(generator);
        const std::vector<float> ours = net.run(inputs);
        // The result lies in memory that belongs to ann and is written again by the next run, so
        // it is compared within the same turn of the loop.
        const fann_type* theirs = fann_run(ann, inputs.data());
        for (int m = 0; m < 20; ++m)
            EXPECT_NEAR(ours[static_cast<std::size_t>(m)], theirs[m], 1e-5f)
                << "pattern " << pattern << " output " << m;
    }
    fann_destroy(ann);
}

TEST(GestureNet, TemplatesAndJitterFollowTheirTable)
{
    using D = std::array<float, 8>;
    // The directions are degrees, one per segment. Rows 0 and 3 are straight strokes. Rows 4 to 11
    // turn by -45 at each segment and rows 12 to 19 by +45, wrapping at 360: row 4 goes from 0 to
    // 315. Within each group the starting direction differs, 180 for row 4 and 225 for row 11.
    EXPECT_EQ(GestureNet::templateDirections(0), (D { 90, 90, 90, 90, 90, 90, 90, 90 }));
    EXPECT_EQ(GestureNet::templateDirections(3), (D { 180, 180, 180, 180, 180, 180, 180, 180 }));
    EXPECT_EQ(GestureNet::templateDirections(4), (D { 180, 135, 90, 45, 0, 315, 270, 225 }));
    EXPECT_EQ(GestureNet::templateDirections(11), (D { 225, 180, 135, 90, 45, 0, 315, 270 }));
    EXPECT_EQ(GestureNet::templateDirections(12), (D { 180, 225, 270, 315, 0, 45, 90, 135 }));
    EXPECT_EQ(GestureNet::templateDirections(19), (D { 135, 180, 225, 270, 315, 0, 45, 90 }));
    EXPECT_FLOAT_EQ(GestureNet::jitterAmplitude(0), 45.0f);
    // The jitter starts at 45 degrees and shrinks as training goes on; 6.09 is 45 times e to the
    // power of -2.
    EXPECT_NEAR(GestureNet::jitterAmplitude(12000), 6.09f, 0.01f);
}

// The first start trains and writes the file; two trainings give the same
// weights; the next start loads them.
TEST_F(NeuralNetFiles, TheGestureNetTrainsReproduciblyTellsTheTemplatesApartAndLoadsNextTime)
{
    GestureNet first;
    ASSERT_TRUE(first.isUsable());
    EXPECT_GT(first.trainingCycles(), 0);
    // Staying below the limit shows that training ended because it converged, not because the
    // cycles ran out.
    EXPECT_LT(first.trainingCycles(), GestureNet::c_maxCycles);
    EXPECT_LT(first.templateError(), GestureNet::c_convergedError);
    for (int row = 0; row < 20; ++row) {
        const std::vector<float> outputs = first.run(GestureNet::inputsOf(GestureNet::templateDirections(row)));
        // The gesture is the index of the largest output, which must equal the template's row.
        EXPECT_EQ(std::max_element(outputs.begin(), outputs.end()) - outputs.begin(), row) << "template " << row;
    }
    EXPECT_EQ(sysroot.read(c_path), bytesOf(first.weights()));

    // Without the file the next net has to train again; leaving it in place would only test
    // loading.
    std::filesystem::remove(sysroot.path(c_path));
    GestureNet retrained;
    EXPECT_EQ(bytesOf(retrained.weights()), bytesOf(first.weights()));

    GestureNet loaded;
    EXPECT_TRUE(loaded.isUsable());
    // Zero cycles tell a net that was loaded from one that was trained.
    EXPECT_EQ(loaded.trainingCycles(), 0);
    EXPECT_EQ(bytesOf(loaded.weights()), bytesOf(first.weights()));
}

// The demo root's weights, built by tools/demo-root as a panel holds them
// after its first start: loaded as they are, and every template, straight or
// with each segment turned by up to 20 degrees, gives its own gesture.
TEST_F(NeuralNetFiles, TheDemoRootsWeightsLoadAndTellTheStrokesApart)
{
    // Has to come before the net is built, since its constructor looks for the weights file and
    // would train if it found none.
    ASSERT_EQ(installExamples(sysroot), "");
    GestureNet net;
    ASSERT_TRUE(net.isUsable());
    EXPECT_EQ(net.trainingCycles(), 0);
    EXPECT_LT(net.templateError(), GestureNet::c_convergedError);
    // Degrees added to the eight segments. They are used as they are, mirrored by the scale -1,
    // and left out by 0: the first segment of row 0, at 90, becomes 110, 70 and 90. Some sums
    // leave the range 0 to 360, such as 0 - 15 in row 4, and inputsOf must cope with them.
    constexpr float c_turns[8] = { 20, -15, 10, -20, 15, -10, 5, -5 };
    for (int row = 0; row < 20; ++row) {
        for (float scale : { 0.0f, 1.0f, -1.0f }) {
            std::array<float, GestureNet::c_segments> directions = GestureNet::templateDirections(row);
            for (int i = 0; i < GestureNet::c_segments; ++i)
                directions[i] += scale * c_turns[i];
            const std::vector<float> outputs = net.run(GestureNet::inputsOf(directions));
            const auto best = std::max_element(outputs.begin(), outputs.end());
            EXPECT_EQ(best - outputs.begin(), row) << "template " << row << " turned by " << scale;
            // Being the largest is not enough: the winning output must also be above 0.5, the
            // value an untrained net of zero weights gives.
            EXPECT_GT(*best, 0.5f) << "template " << row << " turned by " << scale;
        }
    }
}

TEST_F(NeuralNetFiles, AFailedSaveLeavesTheTrainedNetUsable)
{
    // With the folder gone there is no file to load and no place to save one, so the net trains
    // and its save fails. It must still be usable for this run.
    std::filesystem::remove_all(sysroot.path("/opt/qel"));
    GestureNet net;
    EXPECT_TRUE(net.isUsable());
    EXPECT_FALSE(std::filesystem::exists(sysroot.path(c_path)));
}

} // namespace
