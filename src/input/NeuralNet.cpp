#include "input/NeuralNet.h"

#include "base/Logger.h"
#include "kv/KvFileReplacer.h"
#include "kv/kvSysRoot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

float logistic(float sum)
{
    return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(sum))));
}

} // namespace

NeuralNet::NeuralNet(int synapses, int neurons, int axons)
    : m_synapses(synapses < 0 ? 0 : synapses)
    , m_neurons(neurons < 0 ? 0 : neurons)
    , m_axons(axons < 0 ? 0 : axons)
{
    const std::size_t count = static_cast<std::size_t>((m_synapses + 1) * m_neurons + (m_neurons + 1) * m_axons);
    m_weights.assign(count, 0.0f);
    m_changes.assign(count, 0.0f);
    m_errors.assign(static_cast<std::size_t>(m_neurons + m_axons), 0.0f);
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "%s: synapses=%d neurons=%d axons=%d weights=%d", "NeuralNet",
        m_synapses, m_neurons, m_axons, static_cast<int>(count));
}

void NeuralNet::setWeights(const std::vector<float>& weights)
{
    if (weights.size() == m_weights.size())
        m_weights = weights;
}

uint32_t NeuralNet::random()
{
    // minstd gives 1 to 2^31 - 2: the range of a C library rand.
    return static_cast<uint32_t>(m_random());
}

void NeuralNet::forward(const std::vector<float>& inputs, std::vector<float>& hidden, std::vector<float>& outputs) const
{
    hidden.assign(static_cast<std::size_t>(m_neurons), 0.0f);
    outputs.assign(static_cast<std::size_t>(m_axons), 0.0f);
    const float* w = m_weights.data();
    for (int j = 0; j < m_neurons; ++j) {
        float sum = *w++ * c_biasInput;
        for (int i = 0; i < m_synapses; ++i, ++w)
            sum += (static_cast<std::size_t>(i) < inputs.size() ? inputs[static_cast<std::size_t>(i)] : 0.0f) * *w;
        hidden[static_cast<std::size_t>(j)] = logistic(sum);
    }
    for (int m = 0; m < m_axons; ++m) {
        float sum = *w++ * c_biasInput;
        for (int j = 0; j < m_neurons; ++j, ++w)
            sum += hidden[static_cast<std::size_t>(j)] * *w;
        outputs[static_cast<std::size_t>(m)] = logistic(sum);
    }
}

std::vector<float> NeuralNet::run(const std::vector<float>& inputs) const
{
    std::vector<float> hidden;
    std::vector<float> outputs;
    forward(inputs, hidden, outputs);
    return outputs;
}

void NeuralNet::trainPattern(const std::vector<float>& inputs, const std::vector<float>& targets, float rate)
{
    std::vector<float> hidden;
    std::vector<float> outputs;
    forward(inputs, hidden, outputs);
    const std::size_t H = static_cast<std::size_t>(m_neurons);
    const std::size_t I = static_cast<std::size_t>(m_synapses);
    const std::size_t O = static_cast<std::size_t>(m_axons);
    const std::size_t outputBase = (I + 1) * H;
    float* outputErrors = m_errors.data() + H;
    for (std::size_t m = 0; m < O; ++m) {
        const float o = outputs[m];
        const float t = m < targets.size() ? targets[m] : 0.0f;
        outputErrors[m] = (t - o) * o * (1.0f - o);
    }
    for (std::size_t j = 0; j < H; ++j) {
        float sum = 0.0f;
        for (std::size_t m = 0; m < O; ++m)
            sum += outputErrors[m] * m_weights[outputBase + m * (H + 1) + 1 + j];
        m_errors[j] = hidden[j] * (1.0f - hidden[j]) * sum;
    }
    const float eta = rate * 0.5f;
    auto change = [&](std::size_t index, float input, float delta) {
        const float step = input * delta * eta + 0.5f * m_changes[index];
        m_changes[index] = step;
        m_weights[index] += step;
    };
    for (std::size_t j = 0; j < H; ++j) {
        const std::size_t base = j * (I + 1);
        change(base, c_biasInput, m_errors[j]);
        for (std::size_t i = 0; i < I; ++i)
            change(base + 1 + i, i < inputs.size() ? inputs[i] : 0.0f, m_errors[j]);
    }
    for (std::size_t m = 0; m < O; ++m) {
        const std::size_t base = outputBase + m * (H + 1);
        change(base, c_biasInput, outputErrors[m]);
        for (std::size_t j = 0; j < H; ++j)
            change(base + 1 + j, hidden[j], outputErrors[m]);
    }
}

int NeuralNet::train(int maxCycles)
{
    for (float& weight : m_weights)
        weight = static_cast<float>(static_cast<double>(random()) * std::ldexp(1.0, -31)) * 0.5f - 0.25f;
    std::fill(m_changes.begin(), m_changes.end(), 0.0f);
    float rate = 0.9f;
    const float step = maxCycles > 0 ? 0.8f / static_cast<float>(maxCycles) : 0.0f;
    int cycles = 0;
    std::vector<float> inputs;
    std::vector<float> targets;
    for (int cycle = 0; cycles < maxCycles; ++cycle) {
        inputs.assign(static_cast<std::size_t>(m_synapses), 0.0f);
        targets.assign(static_cast<std::size_t>(m_axons), 0.0f);
        if (!getTrainingPattern(cycle, inputs, targets))
            break;
        trainPattern(inputs, targets, rate);
        ++cycles;
        rate -= step;
    }
    return cycles;
}

bool NeuralNet::loadWeights(const std::string& path)
{
    const std::string file = kvSysPath(path);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Error, "%s file open failure %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info { };
    const std::size_t expected = m_weights.size() * sizeof(float);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) != expected) {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error, "%s file size is %d expected %d", path.c_str(),
            static_cast<int>(info.st_size), static_cast<int>(expected));
        ::close(fd);
        return false;
    }
    std::vector<float> read(m_weights.size());
    std::size_t done = 0;
    auto* bytes = reinterpret_cast<char*>(read.data());
    while (done < expected) {
        const ssize_t n = ::read(fd, bytes + done, expected - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != expected) {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error, "%s file size is %d expected %d", path.c_str(),
            static_cast<int>(done), static_cast<int>(expected));
        return false;
    }
    // A damaged file must not make every output NaN for the whole run.
    for (float weight : read) {
        if (!std::isfinite(weight)) {
            Logger::Instance()->Log(
                LogCat::Misc, LogLevel::Error, "%s holds a weight that is not a number", path.c_str());
            return false;
        }
    }
    m_weights = std::move(read);
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "Successfully read data from %s", path.c_str());
    return true;
}

// Written to a temporary name and renamed, so a crash never leaves a short
// file that the next start would have to reject.
bool NeuralNet::saveWeights(const std::string& path) const
{
    const std::string file = kvSysPath(path);
    KvFileReplacer out(file);
    if (!out.ok()) {
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Error, "%s file open failure %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const std::size_t expected = m_weights.size() * sizeof(float);
    if (!out.write(m_weights.data(), expected)) {
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error,
            "NeuralNet::saveWeights wrote %d bytes, should have written %d", -1, static_cast<int>(expected));
        return false;
    }
    // A file that is missing gets 0664; one that exists keeps its mode.
    if (!out.commit(0664)) {
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Error, "%s file open failure %s", path.c_str(), std::strerror(errno));
        return false;
    }
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "NeuralNet::saveWeights successful file write");
    return true;
}
