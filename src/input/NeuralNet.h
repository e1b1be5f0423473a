// A small fully connected feed-forward network: one hidden layer, logistic
// activations and a constant bias input of 0.5, trained by back-propagation
// with momentum on patterns that a subclass supplies, and kept as a raw file
// of weights (the weights as 32-bit floats in the processor's byte order,
// no header). The gesture recogniser's GestureNet is its user.
//
// Weight order: for each hidden neuron its bias weight then its input
// weights, then for each output neuron its bias weight then its hidden
// weights. Training draws from the network's own generator, seeded with a
// fixed value, so two trainings of the same network give the same weights.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class NeuralNet {
public:
    static constexpr float c_biasInput = 0.5f;
    static constexpr uint32_t c_seed = 1;

    NeuralNet(int synapses, int neurons, int axons);
    virtual ~NeuralNet() = default;

    // The outputs for inputs (synapses values; missing ones count as 0).
    std::vector<float> run(const std::vector<float>& inputs) const;
    // At most maxCycles patterns; the number of cycles run.
    int train(int maxCycles);
    bool loadWeights(const std::string& path);
    bool saveWeights(const std::string& path) const;

    int synapses() const { return m_synapses; }
    int neurons() const { return m_neurons; }
    int axons() const { return m_axons; }
    int weightCount() const { return static_cast<int>(m_weights.size()); }
    const std::vector<float>& weights() const { return m_weights; }
    void setWeights(const std::vector<float>& weights);

protected:
    // Fills the pattern of a cycle; false ends training (converged).
    virtual bool getTrainingPattern(int cycle, std::vector<float>& inputs, std::vector<float>& targets) = 0;
    // A draw of the network's generator, as the C library's rand gives one:
    // 0 to 2^31 - 1.
    uint32_t random();

private:
    void trainPattern(const std::vector<float>& inputs, const std::vector<float>& targets, float rate);
    void forward(const std::vector<float>& inputs, std::vector<float>& hidden, std::vector<float>& outputs) const;

    std::vector<float> m_weights;
    std::vector<float> m_errors;
    std::vector<float> m_changes;
    int m_synapses;
    int m_neurons;
    int m_axons;
    std::minstd_rand m_random { c_seed };
};
