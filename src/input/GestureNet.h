// The gesture recogniser's network: 16 inputs (cosine and sine of the
// directions of the 8 segments of a reduced stroke), 16 hidden neurons and
// 20 outputs (4 straight strokes, 8 clockwise and 8 counter-clockwise
// circles by starting direction). The first start without a usable weights
// file trains it from built-in direction templates and saves the result;
// later starts load it.
#pragma once

#include "input/NeuralNet.h"

#include <array>

class GestureNet : public NeuralNet {
public:
    static constexpr int c_inputs = 16;
    static constexpr int c_hidden = 16;
    static constexpr int c_outputs = 20;
    static constexpr int c_segments = 8;
    static constexpr int c_maxCycles = 12000;
    static constexpr int c_checkEvery = 128;
    static constexpr float c_convergedError = 0.025f;
    static constexpr const char* c_weightsFile = "/opt/qel/gesture.weights";

    // Loads the weights file, or trains and saves it.
    explicit GestureNet(const std::string& path = c_weightsFile);

    bool isUsable() const { return m_usable; }
    int trainingCycles() const { return m_cycles; }

    // The template row's segment directions, in degrees (0 right, 90 up).
    static std::array<float, c_segments> templateDirections(int row);
    // The network inputs of 8 segment directions in degrees.
    static std::vector<float> inputsOf(const std::array<float, c_segments>& degrees);
    // The jitter amplitude of a training cycle, in degrees.
    static float jitterAmplitude(int cycle);
    // The error over the template rows without jitter.
    float templateError() const;

protected:
    bool getTrainingPattern(int cycle, std::vector<float>& inputs, std::vector<float>& targets) override;

private:
    bool m_usable = false;
    int m_cycles = 0;
};
