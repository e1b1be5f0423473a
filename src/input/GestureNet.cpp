#include "input/GestureNet.h"

#include "base/Logger.h"

#include <cmath>

namespace {

constexpr double c_degree = M_PI / 180.0;

} // namespace

GestureNet::GestureNet(const std::string& path)
    : NeuralNet(c_inputs, c_hidden, c_outputs)
{
    if (loadWeights(path)) {
        m_usable = true;
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Neural net loaded.");
        return;
    }
    m_cycles = train(c_maxCycles);
    if (m_cycles >= c_maxCycles) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Error, "Neural net did not converge.");
        return;
    }
    m_usable = true;
    saveWeights(path);
    Logger::Instance()->Log(
        LogCat::Input, LogLevel::Diag, "%s: neural net converged after cycle=%d", "GestureNet", m_cycles);
}

std::array<float, GestureNet::c_segments> GestureNet::templateDirections(int row)
{
    std::array<float, c_segments> out {};
    for (int i = 0; i < c_segments; ++i) {
        int degrees = 0;
        if (row == 0)
            degrees = 90;
        else if (row == 1)
            degrees = 270;
        else if (row == 2)
            degrees = 0;
        else if (row == 3)
            degrees = 180;
        else if (row < 12)
            degrees = ((180 - 45 * (row - 4) - 45 * i) % 360 + 720) % 360;
        else
            degrees = (180 + 45 * (row - 12) + 45 * i) % 360;
        out[static_cast<std::size_t>(i)] = static_cast<float>(degrees);
    }
    return out;
}

std::vector<float> GestureNet::inputsOf(const std::array<float, c_segments>& degrees)
{
    std::vector<float> inputs(c_inputs, 0.0f);
    for (int k = 0; k < c_segments; ++k) {
        const double radians = static_cast<double>(degrees[static_cast<std::size_t>(k)]) * c_degree;
        inputs[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(radians));
        inputs[static_cast<std::size_t>(c_segments + k)] = static_cast<float>(std::sin(radians));
    }
    return inputs;
}

float GestureNet::jitterAmplitude(int cycle)
{
    return static_cast<float>(45.0 * std::exp(-2.0 * cycle / static_cast<double>(c_maxCycles)));
}

float GestureNet::templateError() const
{
    double total = 0.0;
    for (int row = 0; row < c_outputs; ++row) {
        const std::vector<float> outputs = run(inputsOf(templateDirections(row)));
        for (int m = 0; m < c_outputs; ++m) {
            const double difference = outputs[static_cast<std::size_t>(m)] - (m == row ? 1.0 : 0.0);
            total += difference * difference;
        }
    }
    return static_cast<float>(std::sqrt(total / 400.0));
}

bool GestureNet::getTrainingPattern(int cycle, std::vector<float>& inputs, std::vector<float>& targets)
{
    const int row = static_cast<int>(random() % c_outputs);
    std::array<float, c_segments> directions = templateDirections(row);
    const float amplitude = jitterAmplitude(cycle);
    for (float& direction : directions) {
        if (random() % 100 > 50) {
            direction += -amplitude + static_cast<float>(random() / 2147483647.0) * 2.0f * amplitude;
            if (direction > 360.0f)
                direction -= 360.0f;
            else if (direction < 0.0f)
                direction += 360.0f;
        }
    }
    inputs = inputsOf(directions);
    targets.assign(c_outputs, 0.0f);
    targets[static_cast<std::size_t>(row)] = 1.0f;
    if (cycle != 0 && cycle % c_checkEvery == 0 && templateError() < c_convergedError)
        return false;
    return true;
}
