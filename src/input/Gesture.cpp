#include "input/Gesture.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/MouseEvent.h"
#include "event/SensorEvent.h"
#include "event/StringCommandDispatcher.h"
#include "kv/kvClock.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

#include <cmath>
#include <cstring>

const GestureTableRow GestureTable[12] = {
    { 0, "invalid" },
    { 32, "up" },
    { 33, "down" },
    { 35, "right" },
    { 34, "left" },
    { 37, "circle" },
    { 36, "ccwcircle" },
    { 38, "doubletap" },
    { 39, "2fingerup" },
    { 40, "2fingerdown" },
    { 42, "2fingerright" },
    { 41, "2fingerleft" },
};

namespace {

constexpr uint32_t c_move = 0x100 | 0x8;
constexpr uint32_t c_press = 0x40 | 0x2;
constexpr uint32_t c_release = 0x80 | 0x4;

double distance(const EventPoint& a, const EventPoint& b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

Logger* log()
{
    return Logger::Instance();
}

} // namespace

Gesture::Gesture(uint16_t minLength, std::unique_ptr<GestureNet> net, int screenHeight, TimerManager& timers)
    : TimerInterface(timers)
    , m_net(std::move(net))
    , m_screenHeight(screenHeight)
    , m_minLength(minLength)
    , m_lineLength(static_cast<uint16_t>(1.5 * minLength))
{
    if (!m_net)
        m_net = std::make_unique<GestureNet>();
    if (m_net->isUsable())
        m_state = Ready;
}

// Asked at the first touch: the platform knows its screen by then.
int Gesture::screenHeight()
{
    if (m_screenHeight == 0) {
        PHAL* phal = PHALKeeper::getInstance()->phal();
        int width = 0;
        int height = 0;
        if (phal != nullptr)
            phal->verifyTouchResolution(&width, &height);
        m_screenHeight = height;
    }
    return m_screenHeight;
}

Gesture::~Gesture()
{
    timerStopAll();
}

int64_t Gesture::now() const
{
    return m_clock ? m_clock() : kvCurrentTimeGet();
}

void Gesture::post(Event* event)
{
    if (m_post)
        m_post(event);
    else
        App::getInstance()->postEvent(event);
}

void Gesture::setReportMode(const char* text)
{
    const bool on = text != nullptr
        && (std::strcmp(text, "on") == 0 || std::strcmp(text, "ON") == 0 || std::strcmp(text, "1") == 0);
    m_reportOn.store(on);
}

void Gesture::timerDone(int id)
{
    if (id == c_contactTimerId)
        m_collecting.store(false);
}

void Gesture::reset()
{
    if (m_state == NoNet)
        return;
    m_state = Ready;
    m_stroke.clear();
    m_contacts.clear();
    timerStop(c_contactTimerId);
    m_collecting.store(false);
    m_press = m_release = m_previousPress = m_previousRelease = EventPoint {};
    m_total = m_previousTotal = 0;
    m_pressTime = m_releaseTime = m_previousPressTime = 0;
}

void Gesture::processTouch(const MouseEvent& event)
{
    if (m_state == NoNet)
        return;
    const EventPoint& screen = event.getPoint();
    const EventPoint point { screen.x, screenHeight() - screen.y, screen.z };
    const uint32_t type = event.getType();
    if (type & c_move) {
        if (m_state == Stroke && !m_contacts.empty() && point.z == m_contacts.front().z)
            m_stroke.push_back(point);
        return;
    }
    if (type & c_press) {
        if (m_state == Ready) {
            m_previousPressTime = m_pressTime;
            m_pressTime = now();
            m_previousPress = m_press;
            m_press = point;
            m_stroke.assign(1, point);
            m_contacts.assign(1, point);
            m_collecting.store(true);
            timerStart(c_contactMs, 1, c_contactTimerId);
            m_state = Stroke;
        } else if (m_state == Stroke && m_collecting.load() && distance(m_contacts.back(), point) < c_contactDistance) {
            m_contacts.push_back(point);
        }
        return;
    }
    if (!(type & c_release) || m_contacts.empty() || point.z != m_contacts.front().z)
        return;
    m_releaseTime = now();
    m_previousTotal = m_total;
    m_previousRelease = m_release;
    m_release = point;
    m_stroke.push_back(point);
    timerStop(c_contactTimerId);
    m_collecting.store(false);
    if (m_state != Stroke)
        return;
    m_state = Ready;
    recognise();
}

double Gesture::pathLength(const std::vector<EventPoint>& stroke)
{
    double total = 0;
    for (std::size_t i = 1; i < stroke.size(); ++i)
        total += distance(stroke[i - 1], stroke[i]);
    return total;
}

void Gesture::reduce(std::vector<EventPoint>& stroke, std::size_t n)
{
    // Pairs (i, i + 1) with 1 <= i and i + 1 <= size - 2: the ends never move.
    while (stroke.size() > n && stroke.size() > 3) {
        std::size_t best = 1;
        double bestDistance = distance(stroke[1], stroke[2]);
        for (std::size_t i = 2; i + 2 < stroke.size(); ++i) {
            const double d = distance(stroke[i], stroke[i + 1]);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        stroke[best]
            = EventPoint { (stroke[best].x + stroke[best + 1].x) / 2, (stroke[best].y + stroke[best + 1].y) / 2, 0 };
        stroke.erase(stroke.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
}

void Gesture::recognise()
{
    reduce(m_stroke, c_maxPoints);
    m_total = pathLength(m_stroke);
    log()->Print("Gesture::processTouch total distance: %1.2f", m_total);
    log()->Print("Gesture::debugPoints");
    log()->Print(" Points:%i", static_cast<int>(m_stroke.size()));
    for (std::size_t i = 0; i < m_stroke.size(); ++i)
        log()->Print(
            "  Point %i: (%i,%i) (id=%d)", static_cast<int>(i + 1), m_stroke[i].x, m_stroke[i].y, m_stroke[i].z);
    int code = c_noGesture;
    uint32_t value = 0;
    if (m_total >= m_lineLength) {
        code = recognizeGesture(value);
        if (code == c_noGesture)
            code = tryBestLine();
    } else {
        code = tryDoubleTap(value);
    }
    log()->Log(LogCat::Input, LogLevel::Diag, "%s: Check for gesture type: %d  Contacts: %d", "checkMtGesture", code,
        static_cast<int>(m_contacts.size()));
    if (m_contacts.size() == 2)
        code = code >= 1 && code <= 4 ? code + 7 : c_noGesture;
    if (code == c_noGesture)
        return;
    log()->Print("Gesture::processTouch gesture recognized %i", code);
    const int speed = speedClass(code, value);
    if (m_reportOn.load()) {
        if (m_report)
            m_report(1, 1, 600, 0, code, speed, static_cast<int32_t>(value));
        else
            StringCommandDispatcher::getInstance()->sendCustomEvent(
                1, 1, 600, 0, code, speed, static_cast<int32_t>(value), nullptr);
    }
    submit(code);
    reset();
}

int Gesture::tryDoubleTap(uint32_t& value)
{
    const int64_t gap = m_releaseTime - m_previousPressTime;
    if (m_previousPressTime != 0 && m_previousTotal < m_minLength && distance(m_press, m_previousPress) < m_minLength
        && m_total < m_minLength && gap < c_doubleTapMs) {
        value = static_cast<uint32_t>(gap < 0 ? 0 : gap);
        m_previousPressTime = 0;
        return 7;
    }
    return c_noGesture;
}

int Gesture::tryBestLine()
{
    const double dx = static_cast<double>(m_release.x) - m_press.x;
    const double dy = static_cast<double>(m_release.y) - m_press.y;
    const double chord = std::sqrt(dx * dx + dy * dy);
    if (!(m_total <= 1.5 * chord && chord > m_lineLength))
        return c_noGesture;
    log()->Print("Gesture::tryBestLine() straight check D:%1.2f L:%1.2f M:%1.2f", m_total, chord, 1.5 * chord);
    if (std::fabs(dx) < std::fabs(dy))
        return dy > 0 ? 1 : 2;
    return dx > 0 ? 3 : 4;
}

int Gesture::recognizeGesture(uint32_t& value)
{
    const int64_t duration = m_releaseTime - m_pressTime;
    value = duration > 0 ? static_cast<uint32_t>(m_total / (static_cast<double>(duration) / 1000.0)) : 0;
    if (m_stroke.size() < static_cast<std::size_t>(c_netPoints))
        return c_noGesture;
    std::vector<EventPoint> points = m_stroke;
    reduce(points, c_netPoints);
    std::vector<float> inputs(GestureNet::c_inputs, 0.0f);
    for (int k = 0; k < GestureNet::c_segments; ++k) {
        const double dx = static_cast<double>(points[k + 1].x) - points[k].x;
        const double dy = static_cast<double>(points[k + 1].y) - points[k].y;
        const double length = std::sqrt(dx * dx + dy * dy);
        inputs[static_cast<std::size_t>(k)] = length > 0 ? static_cast<float>(dx / length) : 1.0f;
        inputs[static_cast<std::size_t>(8 + k)] = length > 0 ? static_cast<float>(dy / length) : 0.0f;
    }
    std::vector<float> outputs = m_net->run(inputs);
    double sum = 0;
    for (float output : outputs)
        sum += output;
    if (!(sum > 0))
        return c_noGesture;
    auto largest = [&] {
        std::size_t best = 0;
        for (std::size_t i = 1; i < outputs.size(); ++i)
            if (outputs[i] > outputs[best])
                best = i;
        return static_cast<int>(best);
    };
    const int top = largest();
    const double p1 = outputs[static_cast<std::size_t>(top)] / sum;
    outputs[static_cast<std::size_t>(top)] = 0;
    const int next = largest();
    const double p2 = outputs[static_cast<std::size_t>(next)] / sum;
    log()->Print("Gesture::recognizeGesture: topGesture=%i, topProbability=%2.3f (min=%2.3f)", top, p1, 0.5);
    log()->Print("Gesture::recognizeGesture: nextGesture=%i, nextProbability=%2.3f (minDif=%2.3f)", next, p2, 0.2);
    if (!(p1 > 0.5))
        return c_noGesture;
    auto clockwise = [](int i) { return i >= 4 && i <= 11; };
    auto counter = [](int i) { return i >= 12 && i <= 19; };
    if (p1 - p2 < 0.2) {
        if (clockwise(top) && clockwise(next))
            return 5;
        if (counter(top) && counter(next))
            return 6;
        return c_noGesture;
    }
    if (top <= 3)
        return top + 1;
    return clockwise(top) ? 5 : 6;
}

int Gesture::speedClass(int code, uint32_t value) const
{
    const int64_t duration = m_releaseTime - m_pressTime;
    if (code >= 1 && code <= 4)
        return duration <= 200 ? 1 : duration <= 500 ? 2 : 3;
    if (code == 5 || code == 6)
        return duration < 400 ? 1 : duration <= 700 ? 2 : 3;
    if (code == 7)
        return value <= 200 ? 1 : value <= 480 ? 2 : 3;
    return 0;
}

void Gesture::submit(int code)
{
    if (code < 1 || code > 11)
        return;
    const uint8_t button = GestureTable[code].button;
    log()->Log(LogCat::Input, LogLevel::Diag, "%s: submitting gesture %d as external button %d",
        "processAsExternalButton", code, button);
    post(new SensorEvent(Event::ExtButtonPress, button, 1));
    post(new SensorEvent(Event::ExtButtonRelease, button, 1));
}
