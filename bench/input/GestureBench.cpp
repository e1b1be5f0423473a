// The gesture recogniser's figures: the time to recognise one stroke (a
// downward line and a circle of 37 points, reduction and network included),
// the network's forward pass against libfann's on the same weights, and the
// cold-start training of the gesture network.
#include "base/TimerInterface.h"
#include "event/Event.h"
#include "event/MouseEvent.h"
#include "input/Gesture.h"

#include <benchmark/benchmark.h>
#include <floatfann.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Trained once; the benchmarks share the weights.
const std::vector<float>& weights()
{
    // A function-local static: the net is built on the first call only, and the vector keeps a
    // copy of its weights after the temporary net is gone. The benchmarks that use it call it
    // before their timed loops, so this cost stays out of their figures.
    static const std::vector<float> trained = GestureNet("/nonexistent/gesture.weights").weights();
    return trained;
}

// A recogniser on the trained weights, its events dropped.
std::unique_ptr<Gesture> recogniser(int64_t& now)
{
    const std::string path = (std::filesystem::temp_directory_path() / "zev-bench-gesture.weights").string();
    {
        // A bare network of GestureNet's layer sizes, so that the weights fit its layout. It is
        // here only to write them to the file; it has no patterns to train on, hence the override
        // that returns false.
        class Saver : public NeuralNet {
        public:
            Saver()
                : NeuralNet(GestureNet::c_inputs, GestureNet::c_hidden, GestureNet::c_outputs)
            {
            }
            bool getTrainingPattern(int, std::vector<float>&, std::vector<float>&) override { return false; }
        } saver;
        saver.setWeights(weights());
        saver.saveWeights(path);
    }
    // The file is removed straight after this, so the net must be done with it once it is
    // constructed.
    auto gesture = std::make_unique<Gesture>(20, std::make_unique<GestureNet>(path), 480, programTimers());
    std::filesystem::remove(path);
    // The clock reads the caller's variable by reference: now has to outlive the recogniser, so
    // both benchmarks declare it first.
    gesture->setClock([&now] { return now; });
    // The poster receives a raw pointer and has to delete it, or events would pile up over the
    // iterations.
    gesture->setPoster([](Event* event) { delete event; });
    gesture->setReporter([](uint16_t, uint16_t, uint16_t, uint16_t, int32_t, int32_t, int32_t) {});
    return gesture;
}

// Sends the first point with 0x2, the inner ones with 0x8 and the last with 0x4, moving the clock
// by 10 before each point but the first. The 31 points of the line thus take 300 on that clock.
// The list must not be empty, because front() and back() are read unchecked.
void drawStroke(Gesture& gesture, int64_t& now, const std::vector<EventPoint>& points)
{
    gesture.processTouch(MouseEvent(0x2, points.front(), 1));
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        now += 10;
        gesture.processTouch(MouseEvent(0x8, points[i], 1));
    }
    now += 10;
    gesture.processTouch(MouseEvent(0x4, points.back(), 1));
    now += 2000; // no double tap with the next stroke
}

void BM_RecogniseLine(benchmark::State& state)
{
    int64_t now = 100000;
    auto gesture = recogniser(now);
    std::vector<EventPoint> points;
    for (int i = 0; i <= 30; ++i)
        points.push_back({ 100, 100 + i * 10, 1 });
    for (auto _ : state)
        drawStroke(*gesture, now, points);
}
BENCHMARK(BM_RecogniseLine);

void BM_RecogniseCircle(benchmark::State& state)
{
    int64_t now = 100000;
    auto gesture = recogniser(now);
    std::vector<EventPoint> points;
    for (int i = 0; i <= 36; ++i) {
        // Starts at the left and runs clockwise on the screen, as the sine is subtracted from y: i
        // = 0 gives (300, 240), i = 9 the top at (400, 140), i = 18 (500, 240), and i = 36 closes
        // the circle at (300, 240).
        const double a = (180.0 - 10.0 * i) * M_PI / 180.0;
        points.push_back({ 400 + static_cast<int>(std::lround(100 * std::cos(a))),
            240 - static_cast<int>(std::lround(100 * std::sin(a))), 1 });
    }
    for (auto _ : state)
        drawStroke(*gesture, now, points);
}
BENCHMARK(BM_RecogniseCircle);

std::vector<float> someInputs()
{
    return GestureNet::inputsOf(GestureNet::templateDirections(9));
}

void BM_ForwardPass(benchmark::State& state)
{
    class Plain : public NeuralNet {
    public:
        Plain()
            : NeuralNet(16, 16, 20)
        {
        }
        bool getTrainingPattern(int, std::vector<float>&, std::vector<float>&) override { return false; }
    } net;
    net.setWeights(weights());
    const std::vector<float> inputs = someInputs();
    for (auto _ : state)
        benchmark::DoNotOptimize(net.run(inputs));
}
BENCHMARK(BM_ForwardPass);

// libfann on the same weights (its bias neuron gives 1 where ours gives 0.5).
void BM_ForwardPassLibfann(benchmark::State& state)
{
    // libfann numbers the neurons through the layers with a bias after each but the last: inputs 0
    // to 15, bias 16, hidden 17 to 32, bias 33, outputs 34 to 53.
    struct fann* ann = fann_create_standard(3, 16, 16, 20);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    // libfann's sigmoid is 1 / (1 + exp(-2 * steepness * x)), so 0.5 makes it the plain logistic
    // function.
    fann_set_activation_steepness_hidden(ann, 0.5f);
    fann_set_activation_steepness_output(ann, 0.5f);
    const std::vector<float>& w = weights();
    // Runs once through the weights, the bias first and then 16 inputs for each neuron: hidden
    // neuron j starts at 17 * j, output m at 272 + 17 * m, 612 weights in total. The loops must
    // keep this order.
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
    std::vector<float> inputs = someInputs();
    for (auto _ : state)
        benchmark::DoNotOptimize(fann_run(ann, inputs.data()));
    fann_destroy(ann);
}
BENCHMARK(BM_ForwardPassLibfann);

void BM_ColdStartTraining(benchmark::State& state)
{
    int cycles = 0;
    for (auto _ : state) {
        GestureNet net("/nonexistent/gesture.weights");
        // Overwritten in each iteration, so the counter shows the last training's cycles.
        cycles = net.trainingCycles();
        benchmark::DoNotOptimize(net.weights().data());
    }
    state.counters["cycles"] = cycles;
}
BENCHMARK(BM_ColdStartTraining)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
